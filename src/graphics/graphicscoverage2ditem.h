#pragma once

#include "graphics/graphicscoverageschedule.h"
#include "graphics/graphicscoveragemultisectionitem.h"

#include <QPainterPath>

// A "2D" coverage layer on the floor plan: the polygon of the layer's positions, an
// inclusive area in green or an exclusion in white with a grey outline (the layer's
// "exclusion", read at every repaint). Drawing, dragging and vertex editing are those of
// every multi-vertex shape. It carries a draft schedule that nothing fills (a polygon gets
// no proposed connectors).
class GraphicsCoverage2DItem : public GraphicsCoverageMultisectionItem, public GraphicsCoverageSchedule
{
    Q_OBJECT
public:
    GraphicsCoverage2DItem(CoverageLayer *layer, GraphicsSceneMap *map);

    void updateItem(CoverageLayer *layer) override;
    QString getShapeType() const override;
    // ZValue::Coverage2DExclusion for an exclusion, else ZValue::Coverage2D.
    void setCoverageZValue() override;

    QRectF boundingRect() const override;
    // Empty until placed and while there are at most two vertices.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The closed polygon of more than two points, else the empty path (also the mask's).
    static QPainterPath GetShape(const QList<QPointF> &points) { return GetPolygonShape(points); }
};
