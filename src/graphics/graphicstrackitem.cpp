#include "graphics/graphicstrackitem.h"

#include "document/datanode.h"
#include "document/trackableobject.h"

GraphicsTrackItem::GraphicsTrackItem(GraphicsSceneMap *map, TrackableObject *trackable)
    : GraphicsNodeItem(map, trackable)
{
    setZValue(ZValue::Track);
}

TrackableObject *GraphicsTrackItem::getTrackData() const
{
    return dynamic_cast<TrackableObject *>(m_data);
}

QString GraphicsTrackItem::getUID() const
{
    const TrackableObject *trackable = getTrackData();
    return trackable ? trackable->getUID() : QString();
}

QString GraphicsTrackItem::getName() const
{
    const TrackableObject *trackable = getTrackData();
    return trackable ? trackable->getName() : QString();
}

QString GraphicsTrackItem::getMac() const
{
    const TrackableObject *trackable = getTrackData();
    if (!trackable)
        return QString();
    for (IProperties *child : trackable->getChildren()) {
        if (const auto *node = dynamic_cast<const DataNode *>(child))
            return node->getMac();
    }
    return QString();
}

QList<double> GraphicsTrackItem::getRealPos() const
{
    return {};
}

void GraphicsTrackItem::updateTraceCapacity()
{
}
