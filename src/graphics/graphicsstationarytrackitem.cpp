/*
 * Paints a trackable as a pin whose outline, sized by getRadius, serves both as the item's shape
 * and as the path that is filled.
 */
#include "graphics/graphicsstationarytrackitem.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

GraphicsStationaryTrackItem::GraphicsStationaryTrackItem(GraphicsSceneMap *map, TrackableObject *trackable)
    : GraphicsTrackItem(map, trackable)
{
}

QRectF GraphicsStationaryTrackItem::boundingRect() const
{
    const double r = getRadius();
    return QRectF(-r, -2.5 * r, 2 * r, 2.5 * r);
}

QPainterPath GraphicsStationaryTrackItem::shape() const
{
    const double r = getRadius();
    const QRectF circle(-r, -r, 2 * r, 2 * r);
    const QPointF tip(0, 1.5 * r);
    QPainterPath path;
    path.arcMoveTo(circle, -30);
    // Runs counter-clockwise from -30 over the top to 210, leaving the lower 120 degrees open for
    // the two sides that meet at the tip.
    path.arcTo(circle, -30, 240);
    path.lineTo(tip);
    path.arcMoveTo(circle, -30);
    path.lineTo(tip);
    // Lifts the tip from 1.5 r to the origin; the circle's top moves from -r to -2.5 r, the top of
    // boundingRect.
    path.translate(0, -1.5 * r);
    return path;
}

void GraphicsStationaryTrackItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const bool selected = option && (option->state & QStyle::State_Selected);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter->setBrush(QBrush(selected ? QColor(0xD4, 0xD4, 0xBF) : QColor(0xCC, 0xCC, 0xCC), Qt::SolidPattern));
    painter->drawPath(shape());
}
