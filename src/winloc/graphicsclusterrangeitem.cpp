#include "winloc/graphicsclusterrangeitem.h"

GraphicsClusterRangeItem::GraphicsClusterRangeItem(const QString &node1Mac, const QString &node2Mac)
    : m_node1Mac(node1Mac)
    , m_node2Mac(node2Mac)
{
    setZValue(ZValue::ClusterRange);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
}

QRectF GraphicsClusterRangeItem::boundingRect() const
{
    return QRectF();
}

void GraphicsClusterRangeItem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}
