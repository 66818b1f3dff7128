/*
 * Draws a zone's corner as a numbered circle and passes the user's changes up to the zone item. A
 * new position reaches the zone through itemChange() and adjast(), and the mouse release that ends
 * a drag calls reportReshape(). Selection and hover share m_brush, with selection taking
 * precedence.
 */
#include "graphics/graphicszonevertexitem.h"

#include "graphics/graphicszoneitem.h"

#include <QCursor>
#include <QPainter>

namespace {

// Screen pixels.
const QRectF kRestRect(-10, -10, 20, 20);
const QRectF kSelectedRect(-13, -13, 26, 26);

} // namespace

GraphicsZoneVertexItem::GraphicsZoneVertexItem(GraphicsZoneItem *zone, int index)
    : QGraphicsEllipseItem(kRestRect, zone)
    , m_index(index)
    , m_brush(Qt::black)
{
    setZValue(ZValue::ZoneVertex);
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setAcceptHoverEvents(true);
    setCursor(Qt::CrossCursor);
}

GraphicsZoneItem *GraphicsZoneVertexItem::zoneItem() const
{
    QGraphicsItem *owner = parentItem();
    return owner && owner->type() == ZoneItemType ? static_cast<GraphicsZoneItem *>(owner) : nullptr;
}

bool GraphicsZoneVertexItem::isShown() const
{
    const GraphicsZoneItem *zone = zoneItem();
    return zone && (zone->isSelected() || zone->hasSelectedChild());
}

QPainterPath GraphicsZoneVertexItem::shape() const
{
    // An empty shape lets clicks through to the edges and the zone below; skipping only the
    // painting would leave an invisible handle that still catches the pointer.
    if (!isShown())
        return QPainterPath();
    return QGraphicsEllipseItem::shape();
}

void GraphicsZoneVertexItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!isShown())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setBrush(m_brush);
    painter->drawEllipse(rect());
    // Changed only after the circle, whose outline keeps the painter's previous pen.
    painter->setPen(QPen(Qt::white));
    painter->drawText(rect(), Qt::AlignCenter, QString::number(m_index + 1));
}

void GraphicsZoneVertexItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    if (!isSelected()) {
        m_brush = QBrush(Qt::darkCyan);
        update();
    }
    QGraphicsEllipseItem::hoverEnterEvent(event);
}

void GraphicsZoneVertexItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // A selected handle stays cyan when the pointer leaves; itemChange() blackens it once it is
    // deselected.
    if (!isSelected()) {
        m_brush = QBrush(Qt::black);
        update();
    }
    QGraphicsEllipseItem::hoverLeaveEvent(event);
}

// The handle grabs the mouse during its own drag, so the zone item's release handler does not run
// and the report is made here.
void GraphicsZoneVertexItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsEllipseItem::mouseReleaseEvent(event);
    if (GraphicsZoneItem *zone = zoneItem())
        zone->reportReshape();
}

QVariant GraphicsZoneVertexItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemSelectedHasChanged:
        if (value.toBool()) {
            m_brush = QBrush(Qt::darkCyan);
            setRect(kSelectedRect);
        } else {
            m_brush = QBrush(Qt::black);
            setRect(kRestRect);
        }
        break;
    // Sent after the move, so pos() already holds the new place when adjast() reads it.
    case ItemPositionHasChanged:
        if (GraphicsZoneItem *zone = zoneItem())
            zone->adjast();
        break;
    default:
        break;
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}
