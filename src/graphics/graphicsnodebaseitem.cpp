#include "graphics/graphicsnodebaseitem.h"

#include <QPainter>

GraphicsNodeBaseItem::GraphicsNodeBaseItem()
{
    setCacheMode(QGraphicsItem::NoCache);
    setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIgnoresTransformations
             | QGraphicsItem::ItemSendsGeometryChanges);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
    setAcceptHoverEvents(true);
}

QRectF GraphicsNodeBaseItem::boundingRect() const
{
    const double r = getRadius();
    return QRectF(-r, -r, 2 * r, 2 * r);
}

double GraphicsNodeBaseItem::getRadius() const
{
    return m_radiusType == RadiusNormal ? 10.0 : 12.0;
}

void GraphicsNodeBaseItem::updateGraphicsItem()
{
    update();
}

void GraphicsNodeBaseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const double r = getRadius();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(isSelected() ? QColor(255, 200, 0) : QColor(80, 160, 230));
    painter->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
}
