/*
 * Edits a corridor polygon together with its ribbon and margin. The ribbon lives in the positions
 * of two end sliders, relative to the shape; band, margin slider and layer values are all worked
 * out from them. updateItem brings the layer's values into the scene, and the slots for sliders
 * and arrow carry drags back to the layer and emit UpdateData. Because placing a slider by code
 * looks like a drag, updateRibbon sets m_placingRibbon and updateSliderPos blocks signals.
 */
#include "graphics/graphicscoverage1ditem.h"

#include "document/coveragelayer.h"
#include "graphics/graphicscoverageribbonedgeitem.h"
#include "graphics/graphicscoverageslideritem.h"
#include "graphics/graphicscoveragevertexitem.h"
#include "graphics/graphicsscenemap.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {
// Pi divided by 180.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The unit vector at the given angle in degrees, counted counter-clockwise on the screen.
QPointF unitAt(double angleDeg)
{
    // The angle is negated because scene y grows downwards: 90 degrees gives (0, -1), which is up
    // on the screen. This matches the direction in which QLineF::angle counts.
    return QPointF(std::cos(angleDeg * -kRadiansPerDegree), std::sin(angleDeg * -kRadiansPerDegree));
}
} // namespace

GraphicsCoverage1DItem::GraphicsCoverage1DItem(CoverageLayer *layer, GraphicsSceneMap *map)
    : GraphicsCoverageMultisectionItem(layer, map)
{
    m_marginSlider = makeSlider();
    connect(m_marginSlider, &GraphicsCoverageSliderItem::ItemChange, this,
            &GraphicsCoverage1DItem::onSliderItemChange);
    m_ribbonSlider1 = makeSlider();
    m_ribbonSlider2 = makeSlider();
    // Both ends share one slot, since the ribbon is written as a pair whichever end moved.
    for (GraphicsCoverageSliderItem *slider : {m_ribbonSlider1, m_ribbonSlider2})
        connect(slider, &GraphicsCoverageSliderItem::ItemChange, this,
                &GraphicsCoverage1DItem::onRibbonSliderItemChange);

    // The arrow is built on the two end sliders, so they have to exist by now.
    m_ribbonEdge = new GraphicsCoverageRibbonEdgeItem(this, m_ribbonSlider1, m_ribbonSlider2);
    m_ribbonEdge->hide();
    connect(m_ribbonEdge, &GraphicsCoverageRibbonEdgeItem::ItemChange, this,
            &GraphicsCoverage1DItem::onRibbonEdgeItemChange);
    connect(m_ribbonEdge, &GraphicsCoverageRibbonEdgeItem::MousePressed, this, &GraphicsCoverageItem::MousePressed);
    connect(m_ribbonEdge, &GraphicsCoverageRibbonEdgeItem::MouseReleased, this,
            &GraphicsCoverageItem::MouseReleased);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GraphicsCoverage1DItem::onTimer);
    setCoverageZValue();
}

// Wires up what the three sliders have in common. ItemChange is left to the caller, because the
// margin slider and the ribbon's ends report to different slots.
GraphicsCoverageSliderItem *GraphicsCoverage1DItem::makeSlider()
{
    auto *slider = new GraphicsCoverageSliderItem(this);
    slider->hide();
    connect(slider, &GraphicsCoverageSliderItem::MousePressed, this, &GraphicsCoverageItem::MousePressed);
    connect(slider, &GraphicsCoverageSliderItem::MouseReleased, this, &GraphicsCoverageItem::MouseReleased);
    return slider;
}

QString GraphicsCoverage1DItem::getShapeType() const
{
    return QStringLiteral("1D");
}

void GraphicsCoverage1DItem::setCoverageZValue()
{
    setZValue(ZValue::Coverage1D);
}

void GraphicsCoverage1DItem::updateItem(CoverageLayer *layer)
{
    if (!layer)
        return;
    prepareGeometryChange();
    updatePositions(layer);
    m_margin = toSceneLength(*map(), layer->getMargin());
    updateSliderPos();
    updateRibbon();
    // The margin slider's place is measured from the end sliders, so it has to be set again once
    // updateRibbon has moved them.
    updateSliderPos();

    restartDraftSchedule(m_timer, layer->getSchedulePreview());
}

void GraphicsCoverage1DItem::updateMargin()
{
    if (!layer())
        return;
    prepareGeometryChange();
    m_margin = toSceneLength(*map(), layer()->getMargin());
    updateSliderPos();
}

void GraphicsCoverage1DItem::updateRibbon()
{
    if (!layer() || !layer()->hasRibbon())
        return;
    const QList<QPoint> ribbon = layer()->getRibbon();
    // The ribbon comes from the layer: writing it back after moving only the first end would
    // report a ribbon that is neither the old nor the new one. The arrow still follows.
    m_placingRibbon = true;
    // Slider positions are relative to the shape: a ribbon end at scene point (120, 80) with the
    // shape at (100, 50) puts the slider at (20, 30).
    m_ribbonSlider1->setPos(toScene(ribbon.at(0)) - pos());
    m_ribbonSlider2->setPos(toScene(ribbon.at(1)) - pos());
    m_placingRibbon = false;
}

void GraphicsCoverage1DItem::updateSliderPos()
{
    if (inProcess() || getVertices().size() < 2)
        return;
    const QPointF s1 = m_ribbonSlider1->pos();
    const QPointF s2 = m_ribbonSlider2->pos();
    const QPointF third = s1 + (s2 - s1) / 3;
    const QPointF normal = unitAt(QLineF(s1, s2).angle() + 90); // left of the ribbon
    const bool blocked = m_marginSlider->blockSignals(true);
    // With ends at (0, 0) and (90, 0) and a margin of 10, the third is (30, 0), the normal (0, -1)
    // and the slider lands on (30, -10). Unblocked, this move would reach onSliderItemChange and
    // be taken for a new margin.
    m_marginSlider->setPos(third + m_margin * normal);
    m_marginSlider->blockSignals(blocked);
}

void GraphicsCoverage1DItem::updateRibbonInLayer()
{
    if (!layer())
        return;
    // The sliders hold positions inside the shape, so they go through the scene before becoming
    // model points.
    layer()->setRibbon({toModel(mapToScene(m_ribbonSlider1->pos())), toModel(mapToScene(m_ribbonSlider2->pos()))});
}

QPainterPath GraphicsCoverage1DItem::GetRibbonShape() const
{
    QPainterPath band;
    if (getVertices().size() <= 1)
        return band;
    const QPointF s1 = m_ribbonSlider1->pos();
    const QPointF s2 = m_ribbonSlider2->pos();
    // Points to the ribbon's right, at the margin's length. For ends (0, 0) and (90, 0) and a
    // margin of 10 it is (0, 10), so the band spans y from -10 to 10. The first corner is repeated
    // below to close the outline.
    const QPointF across = m_margin * unitAt(QLineF(s1, s2).angle() - 90);
    band.setFillRule(Qt::WindingFill);
    band.addPolygon(QPolygonF({s1 + across, s2 + across, s2 - across, s1 - across, s1 + across}));
    return band;
}

void GraphicsCoverage1DItem::onSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value)
{
    if (change != ItemPositionHasChanged || !layer())
        return;
    const QPointF s1 = m_ribbonSlider1->pos();
    const QPointF s2 = m_ribbonSlider2->pos();
    const QPointF p = value.toPointF();
    const double dy = s1.y() - s2.y();
    const double dx = s2.x() - s1.x();
    const double length = std::hypot(dy, dx);
    // With both ribbon ends on one point there is no line to measure from: the margin stays.
    if (length > 0) {
        // Distance of a point from the endless line through both ribbon ends. For ends (0, 0) and
        // (90, 0) and the slider at (50, -20) it is |90 * -20| / 90 = 20. The absolute value makes
        // either side of the ribbon count alike.
        const double distance = std::abs(dy * p.x() + dx * p.y() + s1.x() * s2.y() - s2.x() * s1.y()) / length;
        prepareGeometryChange();
        layer()->setMargin(toModelLength(*map(), distance));
        // Read back from the layer, so that band and slider show the margin the layer really
        // holds.
        m_margin = toSceneLength(*map(), layer()->getMargin());
    }
    // Returns the slider to its place on the left, a third of the way along, since only its
    // distance counted. When the ribbon has no length, this undoes the drag and nothing is
    // reported.
    updateSliderPos();
    if (length > 0)
        emit UpdateData(eNotify::Update, layer());
}

void GraphicsCoverage1DItem::onRibbonSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant)
{
    // The band follows its ends: announce the new extent before an end moves.
    if (change == ItemPositionChange)
        prepareGeometryChange();
    if (change != ItemPositionHasChanged || m_placingRibbon || !layer())
        return;
    // Reads both sliders, so the end that stayed put is written again unchanged.
    updateRibbonInLayer();
    emit UpdateData(eNotify::Update, layer());
}

void GraphicsCoverage1DItem::onRibbonEdgeItemChange(QGraphicsItem::GraphicsItemChange change, QVariant)
{
    if (change != ItemPositionHasChanged || !layer())
        return;
    // Position and line are copied before any slider moves: the arrow follows its end sliders, so
    // moving the first could alter the line before the second is placed. The line's points are in
    // the arrow's own coordinates, hence the added position.
    const QPointF e = m_ribbonEdge->pos();
    const QLineF line = m_ribbonEdge->line();
    m_ribbonSlider1->setPos(e + line.p1());
    m_ribbonSlider2->setPos(e + line.p2());
    updateRibbonInLayer();
    emit UpdateData(eNotify::Update, layer());
}

void GraphicsCoverage1DItem::onTimer()
{
    if (!layer())
        return;
    // The draft's dots may reach past the corridor's outline.
    prepareGeometryChange();
    setDraftSchedule(ScheduleGenerator::generate1DSchedule(*layer()));
}

// Moving the shape leaves the sliders' relative positions as they were, so their own slots stay
// silent. Their scene points have changed all the same, and the layer's ribbon has to be rewritten
// here.
QVariant GraphicsCoverage1DItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The end sliders moved with the shape. A shape being drawn has no ribbon yet.
    if (change == ItemPositionHasChanged && !inProcess())
        updateRibbonInLayer();
    return GraphicsCoverageMultisectionItem::itemChange(change, value);
}

// Needs a layer, as it does not test for one. Layers of another type get no ribbon.
void GraphicsCoverage1DItem::completeLayer(const QList<QPoint> &positions)
{
    if (layer()->getType() == QLatin1String("1D"))
        layer()->setRibbon(CoverageLayer::GetRibbonDefaultPos(positions));
}

QPainterPath GraphicsCoverage1DItem::shape() const
{
    if (!m_placed)
        return QPainterPath();
    // The polygon alone takes part in hit testing; the band does not, even where it sticks out.
    return GetBodyShape(vertexPositions());
}

QRectF GraphicsCoverage1DItem::boundingRect() const
{
    if (!m_placed)
        return QRectF();
    // The band is counted in even while it is not drawn, so selecting the shape does not change
    // its extent.
    const QRectF outline = shape().boundingRect() | GetRibbonShape().boundingRect();
    return outline.normalized() | draftBoundingRect(*map(), zoomFactor(), pos());
}

void GraphicsCoverage1DItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_placed)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    // A corridor is painted as a normal area whatever its layer's exclusion says.
    painter->setBrush(GetShapeBrush1D(false, selected));
    painter->setPen(GetShapePen1D(false, selected));
    painter->drawPath(shape());
    if (!selected)
        return;
    // The band uses the brush and pen already set for the selected polygon and lies over it.
    if (getVertices().size() > 1)
        painter->drawPath(GetRibbonShape());
    drawDraftSchedule(*painter, *map(), zoomFactor(), pos());
}
