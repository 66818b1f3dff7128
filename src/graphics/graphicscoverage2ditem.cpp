/*
 * Shows a layer's positions as a filled polygon, coloured by whether the layer is an exclusion.
 * Vertices and editing come from the multisection base; updateItem refreshes them and drops any
 * draft, and shape then supplies the outline for painting, extent and hit testing.
 */
#include "graphics/graphicscoverage2ditem.h"

#include "graphics/graphicscoveragevertexitem.h"

#include <QPainter>

GraphicsCoverage2DItem::GraphicsCoverage2DItem(CoverageLayer *layer, GraphicsSceneMap *map)
    : GraphicsCoverageMultisectionItem(layer, map)
{
    setCoverageZValue();
}

void GraphicsCoverage2DItem::updateItem(CoverageLayer *layer)
{
    prepareGeometryChange();
    updatePositions(layer);
    clearDraftSchedule();
}

QString GraphicsCoverage2DItem::getShapeType() const
{
    return QStringLiteral("2D");
}

void GraphicsCoverage2DItem::setCoverageZValue()
{
    // Painting reads the exclusion afresh, but the stacking order is fixed here, so a changed
    // exclusion needs another call.
    setZValue(isExclusion() ? ZValue::Coverage2DExclusion : ZValue::Coverage2D);
}

QPainterPath GraphicsCoverage2DItem::shape() const
{
    // Two points enclose no area.
    if (!m_placed || getVertices().size() <= 2)
        return QPainterPath();
    return GetShape(vertexPositions());
}

QRectF GraphicsCoverage2DItem::boundingRect() const
{
    if (!m_placed)
        return QRectF();
    return shape().boundingRect().normalized();
}

void GraphicsCoverage2DItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_placed)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    painter->setBrush(GetShapeBrush2D(isExclusion(), selected));
    painter->setPen(GetShapePen2D(isExclusion(), selected));
    painter->drawPath(shape());
    if (selected)
        drawDraftSchedule(*painter, *map(), zoomFactor(), pos());
}
