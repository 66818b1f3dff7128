#include "graphics/graphicsanchoritem.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "graphics/graphicsconnectoritem.h"

GraphicsAnchorItem::GraphicsAnchorItem(GraphicsSceneMap *map, Anchor *anchor)
    : GraphicsNodeItem(map, anchor)
{
    setZValue(ZValue::Anchor);
}

GraphicsAnchorItem::~GraphicsAnchorItem()
{
    const QList<GraphicsConnectorItem *> edges = m_edges;
    m_edges.clear();
    for (GraphicsConnectorItem *edge : edges) {
        if (edge->getNodeItem1() == this)
            edge->setNodeItem1(nullptr);
        if (edge->getNodeItem2() == this)
            edge->setNodeItem2(nullptr);
    }
}

Anchor *GraphicsAnchorItem::getAnchorData() const
{
    return dynamic_cast<Anchor *>(m_data);
}

QString GraphicsAnchorItem::getUID() const
{
    const Anchor *anchor = getAnchorData();
    return anchor ? anchor->getUID() : QString();
}

QString GraphicsAnchorItem::getName() const
{
    const Anchor *anchor = getAnchorData();
    return anchor ? anchor->getName() : QString();
}

QString GraphicsAnchorItem::getMac() const
{
    const Anchor *anchor = getAnchorData();
    if (!anchor)
        return QString();
    if (const DataNode *node = anchor->getChildNode())
        return node->getMac();
    return anchor->getString(QStringLiteral("mac_address"));
}

void GraphicsAnchorItem::appendEdge(GraphicsConnectorItem *edge)
{
    m_edges.append(edge);
}

void GraphicsAnchorItem::removeEdge(GraphicsConnectorItem *edge)
{
    m_edges.removeAll(edge);
}

void GraphicsAnchorItem::adjustConnectors()
{
    for (GraphicsConnectorItem *edge : qAsConst(m_edges))
        edge->adjust();
}

QVariant GraphicsAnchorItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged)
        adjustConnectors();
    return GraphicsNodeItem::itemChange(change, value);
}
