/*
 * Shows a coverage layer as a circle and turns mouse edits into changes of that layer. Values flow
 * both ways: updateItem copies centre and radius from the layer into the scene, while itemChange
 * and onSliderItemChange write a moved centre or slider back and emit UpdateData. The cached
 * m_radius, in scene units, feeds boundingRect, shape and paint, so prepareGeometryChange has to
 * come before it changes. Updates restart m_timer, and onTimer then computes the draft schedule
 * that paint shows on a selected circle.
 */
#include "graphics/graphicscoverage0ditem.h"

#include "coverage/coveragevertexdialog.h"
#include "document/coveragelayer.h"
#include "graphics/graphicscoverageslideritem.h"
#include "graphics/graphicsscenemap.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

// The slider is a child item, so its position is counted from the circle's centre and it travels
// with the circle. It stays hidden until drawing gives the circle a place.
GraphicsCoverage0DItem::GraphicsCoverage0DItem(CoverageLayer *layer, GraphicsSceneMap *map)
    : GraphicsCoverageItem(layer, map)
    , m_slider(new GraphicsCoverageSliderItem(this))
{
    m_slider->hide();
    connect(m_slider, &GraphicsCoverageSliderItem::ItemChange, this, &GraphicsCoverage0DItem::onSliderItemChange);
    connect(m_slider, &GraphicsCoverageSliderItem::MousePressed, this, &GraphicsCoverageItem::MousePressed);
    connect(m_slider, &GraphicsCoverageSliderItem::MouseReleased, this, &GraphicsCoverageItem::MouseReleased);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GraphicsCoverage0DItem::onTimer);
    setCoverageZValue();
}

QString GraphicsCoverage0DItem::getShapeType() const
{
    return QStringLiteral("0D");
}

void GraphicsCoverage0DItem::setCoverageZValue()
{
    setZValue(ZValue::Coverage0D);
}

void GraphicsCoverage0DItem::updateItem(CoverageLayer *layer)
{
    if (!layer)
        return;
    prepareGeometryChange();
    // The radius comes first because the slider is placed from it further down.
    m_radius = toSceneLength(*map(), layer->getRadius());
    // A real move writes the centre back and reports it (itemChange).
    if (layer->hasPositions())
        setPos(toScene(layer->getPositions().first()));

    // Not a drag: the slider is only put back on the rim.
    const bool blocked = m_slider->blockSignals(true);
    m_slider->setPos(coordinateOnCircle45Degree(m_radius));
    // Puts back the earlier state instead of plain false, so a caller that had already blocked the
    // slider's signals keeps them blocked.
    m_slider->blockSignals(blocked);

    restartDraftSchedule(m_timer, layer->getSchedulePreview());
}

// Changes the circle alone: unlike updateItem, it neither moves the slider nor restarts the draft
// timer.
void GraphicsCoverage0DItem::updateRadius()
{
    if (!layer())
        return;
    prepareGeometryChange();
    m_radius = toSceneLength(*map(), layer()->getRadius());
}

QPointF GraphicsCoverage0DItem::coordinateOnCircle45Degree(double r)
{
    // The factor is the cosine of 45 degrees, and y is negative because scene y grows downwards. A
    // radius of 100 gives about (70.7, -70.7), whose distance from the centre is 100 again, so
    // onSliderItemChange would read back the same radius.
    return QPointF(r * 0.70710678118, -r * 0.70710678118);
}

QPainterPath GraphicsCoverage0DItem::GetShape(const QPointF &center, double radius)
{
    QPainterPath path;
    if (radius < 0)
        return path;
    if (radius == 0) {
        // Qt leaves out an ellipse of no size; the circle still marks its centre.
        path.moveTo(center);
        for (int quarter = 0; quarter < 4; ++quarter)
            path.cubicTo(center, center, center);
        path.closeSubpath();
        return path;
    }
    path.addEllipse(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius));
    return path;
}

void GraphicsCoverage0DItem::onTimer()
{
    if (!layer())
        return;
    // The draft reaches past the circle when an anchor lies near the rim.
    prepareGeometryChange();
    setDraftSchedule(ScheduleGenerator::generate0DSchedule(*layer()));
}

// The slider may be dragged in any direction, as only its distance counts: at (30, -40) the radius
// becomes 50. Nothing here returns it to 45 degrees; the next updateItem does.
void GraphicsCoverage0DItem::onSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value)
{
    if (change != ItemPositionHasChanged || !layer())
        return;
    prepareGeometryChange();
    const QPointF p = value.toPointF();
    m_radius = std::hypot(p.x(), p.y());
    layer()->setRadius(toModelLength(*map(), m_radius));
    emit UpdateData(eNotify::Update, layer());
}

// Qt skips this call when setPos gets the position the item already has, so an updateItem with an
// unchanged centre writes and reports nothing.
QVariant GraphicsCoverage0DItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && layer()) {
        layer()->setPositions({toModel(value.toPointF())});
        emit UpdateData(eNotify::Update, layer());
    }
    return GraphicsCoverageItem::itemChange(change, value);
}

bool GraphicsCoverage0DItem::mousePress(QGraphicsSceneMouseEvent *)
{
    if (!inProcess())
        return false;
    // The timer lets mouseRelease tell a short click from a long press.
    startMousePressTimer();
    return true;
}

bool GraphicsCoverage0DItem::mouseMove(QGraphicsSceneMouseEvent *event)
{
    if (inProcess()) {
        // Until the circle is placed, boundingRect and shape are empty and paint draws nothing.
        setPlaced();
        setPos(event->scenePos());
        m_slider->show();
    }
    // The scene goes on handling the move.
    return false;
}

bool GraphicsCoverage0DItem::mouseRelease(QGraphicsSceneMouseEvent *event)
{
    if (!inProcess())
        return false;
    // A long press does not finish the circle: the layer stays in process and the circle goes on
    // following the mouse.
    if (isLongPress()) {
        stopMousePressTimer();
        return false;
    }
    setPlaced();
    setPos(event->scenePos());
    // Written explicitly because setPos reports no change when the last mouse move already put the
    // circle on this point.
    layer()->setPositions({toModel(event->scenePos())});
    // Cleared before the signal goes out, so receivers see a finished layer, and later mouse moves
    // no longer carry the circle along.
    layer()->setInProcessFlag(false);
    m_slider->show();
    emit UpdateData(eNotify::Update, layer());
    stopMousePressTimer();
    return true;
}

QRectF GraphicsCoverage0DItem::circleRect() const
{
    if (m_radius < 0)
        return QRectF();
    return QRectF(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius);
}

QRectF GraphicsCoverage0DItem::boundingRect() const
{
    if (!m_placed)
        return QRectF();
    // Both parts are in the circle's own coordinates, with the centre at the origin: a radius of
    // 50 gives a square from -50 to 50 each way, widened by the draft.
    return circleRect() | draftBoundingRect(*map(), zoomFactor(), pos());
}

QPainterPath GraphicsCoverage0DItem::shape() const
{
    if (!m_placed)
        return QPainterPath();
    // Hit testing uses the circle alone, so a draft reaching past the rim does not catch the
    // mouse.
    return GetShape(QPointF(), m_radius);
}

void GraphicsCoverage0DItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_placed)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    painter->setBrush(GetShapeBrush0D(isExclusion(), selected));
    painter->setPen(GetShapePen0D(isExclusion(), selected));
    painter->drawPath(GetShape(QPointF(), m_radius));
    if (!selected)
        return;

    painter->setPen(QPen(QColor(QStringLiteral("grey"))));
    // The centre cross scales with the circle: a radius of 50 gives arms of 5, so 10 from end to
    // end.
    const double arm = m_radius / 10;
    painter->drawLine(QPointF(arm, 0), QPointF(-arm, 0));
    painter->drawLine(QPointF(0, -arm), QPointF(0, arm));
    painter->drawLine(QPointF(), m_slider->pos());
    drawDraftSchedule(*painter, *map(), zoomFactor(), pos());
}

void GraphicsCoverage0DItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Index 0 is the centre, the one position this shape uses.
    CoverageVertexDialog dialog(this, layer(), 0, map());
    dialog.exec();
}
