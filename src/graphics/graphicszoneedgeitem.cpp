/*
 * Paints one side of a zone as a line whose colour and width follow the pointer: the hover
 * handlers flip m_hovered and ask for a repaint, and paint() picks its pen from that flag.
 */
#include "graphics/graphicszoneedgeitem.h"

#include <QCursor>
#include <QPainter>

namespace {

QPen edgePen(const QColor &colour, double width)
{
    QPen pen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

GraphicsZoneEdgeItem::GraphicsZoneEdgeItem(QGraphicsItem *zone)
    : QGraphicsLineItem(zone)
{
    setZValue(ZValue::ZoneEdge);
    setAcceptHoverEvents(true);
    setCursor(Qt::ArrowCursor);
    // QGraphicsLineItem takes its shape and bounds from this pen, while paint() brings its own, so
    // hovering changes the look but not the geometry.
    setPen(edgePen(Qt::black, 5));
}

void GraphicsZoneEdgeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(m_hovered ? edgePen(Qt::darkCyan, 5) : edgePen(Qt::black, 1));
    painter->drawLine(line());
}

void GraphicsZoneEdgeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    m_hovered = true;
    update();
    QGraphicsLineItem::hoverEnterEvent(event);
}

void GraphicsZoneEdgeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    m_hovered = false;
    update();
    QGraphicsLineItem::hoverLeaveEvent(event);
}
