#include "graphics/graphicsrasterimageitem.h"

GraphicsRasterImageItem::GraphicsRasterImageItem(const QString &floorPlanUid, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_floorPlanUid(floorPlanUid)
{
    setZValue(ZValue::Image);
}

void GraphicsRasterImageItem::updateImage()
{
}

QRectF GraphicsRasterImageItem::boundingRect() const
{
    return QRectF();
}

void GraphicsRasterImageItem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}
