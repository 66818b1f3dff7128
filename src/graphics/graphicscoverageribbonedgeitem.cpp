/*
 * Draws an arrow from one slider handle to another and keeps its ends on them as they move. Sizes
 * are divided by the zoom factor so that the arrow looks the same at any scale. arrowGeometry
 * serves both paint and boundingRect, so what is drawn and what is announced stay in step, while
 * shape gives the mouse a band around the full line. Hovering changes only colour and width, and a
 * zoom change announces a new extent.
 */
#include "graphics/graphicscoverageribbonedgeitem.h"

#include "graphics/graphicscoverageitem.h"
#include "graphics/graphicscoverageslideritem.h"
#include "graphics/graphicsscene.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>

namespace {
// Half the opening of the head, in radians from its axis (seen from the base's corners).
constexpr double kHeadAngle = 1.35;
} // namespace

GraphicsCoverageRibbonEdgeItem::GraphicsCoverageRibbonEdgeItem(QGraphicsItem *parent,
                                                               GraphicsCoverageSliderItem *first,
                                                               GraphicsCoverageSliderItem *second)
    : QGraphicsLineItem(parent)
    , m_slider1(first)
    , m_slider2(second)
{
    // A missing slider leaves its end at the origin. The item itself still sits at (0, 0), so the
    // sliders' positions serve directly as line coordinates.
    setLine(QLineF(first ? first->pos() : QPointF(), second ? second->pos() : QPointF()));
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    setZValue(ZValue::CoverageEdge);
    QPen pen(Qt::black, 2, Qt::SolidLine);
    pen.setCosmetic(true);
    setPen(pen);
    for (GraphicsCoverageSliderItem *slider : {first, second}) {
        if (slider)
            connect(slider, &GraphicsCoverageSliderItem::ItemChange, this,
                    &GraphicsCoverageRibbonEdgeItem::onSliderItemChange, Qt::UniqueConnection);
    }
}

double GraphicsCoverageRibbonEdgeItem::getScale() const
{
    return GraphicsCoverageItem::zoomFactorOf(scene());
}

void GraphicsCoverageRibbonEdgeItem::onSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant)
{
    if (change != ItemPositionHasChanged)
        return;
    // sender() tells which end moved, so this slot has to be reached through a slider's signal.
    // Subtracting pos() keeps the end on its slider if this item has been moved.
    QObject *from = sender();
    QLineF l = line();
    if (from == m_slider1)
        l.setP1(m_slider1->pos() - pos());
    else if (from == m_slider2)
        l.setP2(m_slider2->pos() - pos());
    else
        return;
    setLine(l);
}

GraphicsCoverageRibbonEdgeItem::Arrow GraphicsCoverageRibbonEdgeItem::arrowGeometry(const QLineF &line, double f)
{
    QLineF l = line;
    const double length = l.length();
    // A line of no length has no direction to shorten along, so it is left as it is. p1 stays
    // fixed and only the tip draws back.
    if (length > 0)
        l.setLength(length - TipGap / f);
    const QPointF tip = l.p2();
    // For a line pointing right the angle is pi, and the two base corners land at about (-0.976a,
    // -0.219a) and (-0.976a, 0.219a) from the tip: behind it and mirrored about the axis.
    const double angle = std::atan2(tip.y() - l.p1().y(), -(tip.x() - l.p1().x()));
    const double a = HeadLength / f;
    Arrow arrow;
    arrow.head << tip << tip + a * QPointF(std::sin(angle + kHeadAngle), std::cos(angle + kHeadAngle))
               << tip + a * QPointF(std::sin(angle + M_PI - kHeadAngle), std::cos(angle + M_PI - kHeadAngle));
    const double shortened = l.length();
    // Cut back by the head's side length so that the thick line ends just behind the base instead
    // of showing through the pointed tip.
    if (shortened > 0)
        l.setLength(shortened - a);
    arrow.line = l;
    return arrow;
}

QRectF GraphicsCoverageRibbonEdgeItem::boundingRect() const
{
    const double f = getScale();
    // Uses the highlight width even at rest, so hovering does not change the extent and setLook
    // needs only update().
    const double penMargin = HighlightWidth / f;
    return shape().controlPointRect()
        | arrowGeometry(line(), f).head.boundingRect().adjusted(-penMargin, -penMargin, penMargin, penMargin);
}

QPainterPath GraphicsCoverageRibbonEdgeItem::shape() const
{
    QPainterPath path(line().p1());
    path.lineTo(line().p2());
    QPainterPathStroker stroker;
    // Divided by the zoom, the band keeps its width on screen: at zoom 2 it is half as wide in
    // scene units.
    stroker.setWidth(CatchWidth / getScale());
    return stroker.createStroke(path);
}

void GraphicsCoverageRibbonEdgeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const Arrow arrow = arrowGeometry(line(), getScale());
    QPen linePen(m_color, m_width);
    linePen.setCosmetic(true);
    QPen headPen(linePen);
    // The outline of the head stays thin, so a wider m_width thickens the line but not the head.
    headPen.setWidth(1);
    painter->setBrush(QBrush(m_color));
    painter->setPen(linePen);
    painter->drawLine(arrow.line);
    painter->setPen(headPen);
    painter->drawPolygon(arrow.head, Qt::OddEvenFill);
}

void GraphicsCoverageRibbonEdgeItem::followZoom(QGraphicsScene *scene)
{
    // Passing this as the context ends the connection when the item is destroyed, so the lambda
    // cannot run on a deleted edge.
    if (auto *planScene = qobject_cast<GraphicsScene *>(scene))
        connect(planScene, &GraphicsScene::viewScaleChanged, this, [this] { prepareGeometryChange(); });
}

QVariant GraphicsCoverageRibbonEdgeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // scene() is still the old scene here. A lambda cannot be named in disconnect, so every
    // connection from that scene to this item is dropped.
    if (change == ItemSceneChange && scene())
        disconnect(scene(), nullptr, this, nullptr);
    else if (change == ItemSceneHasChanged)
        followZoom(value.value<QGraphicsScene *>());
    // Every change that arrives is passed on, before the default handling, so listeners must
    // filter for the kind they want.
    emit ItemChange(change, value);
    return QGraphicsLineItem::itemChange(change, value);
}

void GraphicsCoverageRibbonEdgeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsLineItem::mousePressEvent(event);
    emit MousePressed(this);
}

void GraphicsCoverageRibbonEdgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    emit MouseReleased(this);
    QGraphicsLineItem::mouseReleaseEvent(event);
}

void GraphicsCoverageRibbonEdgeItem::setLook(const QColor &color, int width)
{
    m_color = color;
    m_width = width;
    update();
}

void GraphicsCoverageRibbonEdgeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    setLook(QColor(255, 255, 0), HighlightWidth);
    QGraphicsLineItem::hoverEnterEvent(event);
}

void GraphicsCoverageRibbonEdgeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setLook(Qt::black, NormalWidth);
    QGraphicsLineItem::hoverLeaveEvent(event);
}
