#pragma once

#include "graphics/graphicscoverageitem.h"

#include <QList>
#include <QVariant>

class GraphicsCoverageEdgeItem;
class GraphicsCoverageVertexItem;

// The base of the shapes given by the layer's list of vertices: the ribbon ("1D") and the
// polygon ("2D"). It keeps one vertex handle per position and one edge handle per side,
// draws a new shape click by click, and writes the vertices back into the layer whenever
// the finished shape or one of its vertices is dragged.
//
// Drawing: the layer's last position is a rubber-band vertex that follows the cursor; a
// short click fixes it and starts a new one (a release after a long press adds nothing),
// and a click within ClosingRadius view pixels of the first vertex, with at least three
// fixed vertices, drops the rubber band and finishes the shape (completeLayer, then
// "in_process" goes). A click on the view pixel of the last fixed vertex adds no second
// vertex there.
//
// After updatePositions with n positions: n vertex handles, handle i with index i at the
// scene point of position i (relative to the shape, so moving the shape moves them all);
// edge i joins vertex i and i + 1; n - 1 edges while drawing (none for n = 0), and once
// finished with at least three vertices n, the last closing from vertex n - 1 to vertex 0.
// A finished layer with fewer than three positions keeps n - 1 edges, so no edge ever
// points at a deleted vertex. Rebuilding never writes the layer back.
class GraphicsCoverageMultisectionItem : public GraphicsCoverageItem
{
    Q_OBJECT
public:
    // View pixels around the first vertex that take a click as the closing one.
    static constexpr double ClosingRadius = 12;

    GraphicsCoverageMultisectionItem(CoverageLayer *layer, GraphicsSceneMap *map);
    // Edge handles go first, then the vertex handles.
    ~GraphicsCoverageMultisectionItem() override;

    const QList<GraphicsCoverageVertexItem *> &getVertices() const { return m_vertices; }
    const QList<GraphicsCoverageEdgeItem *> &getEdges() const { return m_edges; }

    // Makes the handles match the layer (see above); the subclasses' updateItem calls it.
    void updatePositions(CoverageLayer *layer);
    // The layer's positions become the model points of the vertex handles, in order.
    // Emits nothing.
    void updateLayerPositions();

    bool mousePress(QGraphicsSceneMouseEvent *event) override;
    bool mouseRelease(QGraphicsSceneMouseEvent *event) override;
    bool mouseMove(QGraphicsSceneMouseEvent *event) override;

    // Whether the two scene points lie at most r integer pixels apart in the first view of
    // the scene; false without a view.
    bool isPointInsideCircle(const QPointF &a, const QPointF &b, double r) const;
    // A closed path through the points (the first repeated at the end) when there are more
    // than two, else the empty path.
    static QPainterPath GetPolygonShape(const QList<QPointF> &points);
    // The vertex handles' positions, in the shape's coordinates.
    QList<QPointF> vertexPositions() const;

public slots:
    // A vertex handle moved: a finished shape writes its vertices into the layer and
    // reports it.
    void onVertexItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);

protected:
    // A moved finished shape writes its vertices into the layer and reports it; selection
    // dashes the edges' lines (solid when deselected); then the base's handling.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // Called by the closing click once the rubber-band point has left the stored positions
    // and before "in_process" is removed; nothing here (the ribbon adds its default
    // ribbon).
    virtual void completeLayer(const QList<QPoint> &positions);

private:
    // Whether the scene point stands where the model point does: the same model point, or
    // the same pixel of the first view.
    bool samePlace(const QPointF &scenePoint, const QPoint &modelPoint) const;
    // The closing click: finishes the shape and answers true, or answers false.
    bool closeOnFirstVertex(QGraphicsSceneMouseEvent *event);
    void styleEdge(GraphicsCoverageEdgeItem *edge, bool hoverable) const;
    GraphicsCoverageEdgeItem *appendEdge(GraphicsCoverageVertexItem *first, GraphicsCoverageVertexItem *second,
                                         bool visible);

    QList<GraphicsCoverageVertexItem *> m_vertices;
    QList<GraphicsCoverageEdgeItem *> m_edges;
};
