#include "winloc/graphicsclusteritem.h"

GraphicsClusterItem::GraphicsClusterItem()
{
    setZValue(ZValue::Cluster);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
}

QRectF GraphicsClusterItem::boundingRect() const
{
    return QRectF();
}

void GraphicsClusterItem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}
