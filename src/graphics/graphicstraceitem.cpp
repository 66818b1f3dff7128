#include "graphics/graphicstraceitem.h"

int GraphicsTraceItem::_CAPACITY = 5;

GraphicsTraceItem::GraphicsTraceItem()
{
    setZValue(ZValue::Trace);
}

void GraphicsTraceItem::onCapacityChanged()
{
}

QRectF GraphicsTraceItem::boundingRect() const
{
    return QRectF();
}

void GraphicsTraceItem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}
