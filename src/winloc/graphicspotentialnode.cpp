#include "winloc/graphicspotentialnode.h"

#include "document/iproperties.h"

#include <QPainter>

GraphicsPotentialNode::GraphicsPotentialNode(IProperties *source)
{
    if (source) {
        m_uid = source->getString(QStringLiteral("item_uid"));
        m_name = source->getString(QStringLiteral("item_name"));
        m_mac = source->getString(QStringLiteral("mac"));
    }
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setZValue(ZValue::PotentialNode);
}

void GraphicsPotentialNode::paintShape(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(63, 72, 204), 1.5, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    GraphicsNodeBaseItem::paintShape(painter);
}
