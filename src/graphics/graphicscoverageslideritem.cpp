/*
 * Draws a round knob and passes on what happens to it as signals, without judging a move itself.
 * Hovering changes radius and colour together through setLook, and the extent, the hit area and
 * the painting are all derived from the current radius.
 */
#include "graphics/graphicscoverageslideritem.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

const QColor GraphicsCoverageSliderItem::NormalColor(178, 178, 18);
const QColor GraphicsCoverageSliderItem::HighlightColor(255, 255, 0);

GraphicsCoverageSliderItem::GraphicsCoverageSliderItem(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    // Moves must reach itemChange as ItemPositionHasChanged (in the shape's coordinates),
    // which Qt sends only with ItemSendsGeometryChanges.
    setFlags(ItemIsSelectable | ItemIgnoresTransformations | ItemSendsGeometryChanges
             | ItemSendsScenePositionChanges);
    setCursor(Qt::PointingHandCursor);
    setAcceptHoverEvents(true);
    setZValue(ZValue::CoverageSlider);
}

QRectF GraphicsCoverageSliderItem::boundingRect() const
{
    return QRectF(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius);
}

QPainterPath GraphicsCoverageSliderItem::shape() const
{
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void GraphicsCoverageSliderItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(QBrush(m_color));
    painter->drawPath(shape());
}

QVariant GraphicsCoverageSliderItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Listeners hear of the change before the base class handles it. What Qt gets back is the base
    // class's answer, so a listener cannot alter a proposed value through the signal.
    emit ItemChange(change, value);
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsCoverageSliderItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mousePressEvent(event);
    emit MousePressed(this);
}

void GraphicsCoverageSliderItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The signal goes out before the base class handles the release; a press is reported after the
    // base class has handled it.
    emit MouseReleased(this);
    QGraphicsObject::mouseReleaseEvent(event);
}

void GraphicsCoverageSliderItem::setLook(double radius, const QColor &color)
{
    // Has to come before the radius changes, or the scene's index would keep the old extent. It
    // also brings the repaint that shows the new colour.
    prepareGeometryChange();
    m_radius = radius;
    m_color = color;
}

void GraphicsCoverageSliderItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    setLook(HighlightRadius, HighlightColor);
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsCoverageSliderItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setLook(NormalRadius, NormalColor);
    QGraphicsObject::hoverLeaveEvent(event);
}
