#pragma once

#include <QPointF>
#include <QVector>

// The closed outline drawn around a group of points on the canvas (a cluster of anchors).
class GraphicsBoundingPolygon
{
public:
    // The closed outline (last point repeats the first) around the points, given in a fixed
    // order. Up to three points are kept in their order; from four on it is the convex hull,
    // gift-wrapped from the first of the leftmost points over the top, clockwise on screen
    // (y grows downwards). Which collinear or equally leftmost points are used depends on the
    // order, so callers pass the points in a stable order.
    static QVector<QPointF> calcBoundingPolygon(const QVector<QPointF> &points);
};
