/*
 * Turns a layer's positions into vertex and edge handles, and mouse input back into positions.
 * While drawing, the mouse methods write only to the layer and emit UpdateData; the handles follow
 * when updatePositions is called with the changed layer. Once the shape is finished the flow
 * reverses: a handle or the shape moves first, then updateLayerPositions reads the handles into
 * the layer. inProcess chooses between the two directions, so closeOnFirstVertex clears it only
 * after the final positions are stored.
 */
#include "graphics/graphicscoveragemultisectionitem.h"

#include "document/coveragelayer.h"
#include "graphics/graphicscoverageedgeitem.h"
#include "graphics/graphicscoveragevertexitem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <utility>

GraphicsCoverageMultisectionItem::GraphicsCoverageMultisectionItem(CoverageLayer *layer, GraphicsSceneMap *map)
    : GraphicsCoverageItem(layer, map)
{
}

GraphicsCoverageMultisectionItem::~GraphicsCoverageMultisectionItem()
{
    // Taken out of the lists first: removing a child reaches itemChange, which reads them.
    const QList<GraphicsCoverageEdgeItem *> edges = std::exchange(m_edges, {});
    // The edges were given pointers to the vertices, so they go while those still exist.
    qDeleteAll(edges);
    const QList<GraphicsCoverageVertexItem *> vertices = std::exchange(m_vertices, {});
    qDeleteAll(vertices);
}

void GraphicsCoverageMultisectionItem::styleEdge(GraphicsCoverageEdgeItem *edge, bool hoverable) const
{
    edge->setAcceptHoverEvents(hoverable);
    QPen pen = edge->pen();
    pen.setStyle(isSelected() ? Qt::DashLine : Qt::SolidLine);
    pen.setWidth(GraphicsCoverageEdgeItem::RestWidth);
    edge->setPen(pen);
}

GraphicsCoverageEdgeItem *GraphicsCoverageMultisectionItem::appendEdge(GraphicsCoverageVertexItem *first,
                                                                      GraphicsCoverageVertexItem *second,
                                                                      bool visible)
{
    auto *edge = new GraphicsCoverageEdgeItem(this, first, second);
    if (!visible)
        edge->hide();
    m_edges.append(edge);
    return edge;
}

void GraphicsCoverageMultisectionItem::updatePositions(CoverageLayer *layer)
{
    if (!layer)
        return;
    const QList<QPoint> positions = layer->getPositions();
    const int n = positions.size();
    const bool drawing = inProcess();
    // Four positions give 3 edges while drawing and 4 once finished; two positions give 1 edge
    // either way, as two points enclose nothing.
    const bool closed = !drawing && n >= 3;
    const bool shown = isSelected() || drawing;

    // Edges first, so that none is left on a vertex handle deleted below.
    const int edgeCount = closed ? n : qMax(n - 1, 0);
    while (m_edges.size() > edgeCount)
        delete m_edges.takeLast();

    for (int i = 0; i < n; ++i) {
        // Handles live in the shape's own coordinates: for a shape dragged to (5, 0), a scene
        // point (12, 3) is stored as (7, 3). updateLayerPositions adds the offset back through
        // mapToScene.
        const QPointF point = toScene(positions.at(i)) - pos();
        // Each missing handle is appended as it is met, so the list is at most one short here and
        // the at(i) below is in range.
        if (i == m_vertices.size()) {
            auto *vertex = new GraphicsCoverageVertexItem(this, i, map());
            connect(vertex, &GraphicsCoverageVertexItem::ItemChange, this,
                    &GraphicsCoverageMultisectionItem::onVertexItemChange);
            connect(vertex, &GraphicsCoverageVertexItem::MousePressed, this, &GraphicsCoverageItem::MousePressed);
            connect(vertex, &GraphicsCoverageVertexItem::MouseReleased, this, &GraphicsCoverageItem::MouseReleased);
            if (!shown)
                vertex->hide();
            m_vertices.append(vertex);
        }
        GraphicsCoverageVertexItem *vertex = m_vertices.at(i);
        vertex->setFlag(ItemIsSelectable, !drawing);
        // Unblocked, setPos would reach onVertexItemChange, which would write a half-updated set
        // of vertices into the layer. The edges miss the move as well, which is why both their
        // ends are set again below.
        const bool blocked = vertex->blockSignals(true);
        vertex->setIndex(i);
        vertex->setPos(point);
        vertex->blockSignals(blocked);

        if (i > 0) {
            GraphicsCoverageEdgeItem *edge;
            if (i - 1 == m_edges.size()) {
                edge = appendEdge(m_vertices.at(i - 1), vertex, shown);
            } else {
                edge = m_edges.at(i - 1);
                edge->setVertex1(m_vertices.at(i - 1));
                edge->setVertex2(vertex);
            }
            styleEdge(edge, !drawing);
        }
    }

    if (closed) {
        GraphicsCoverageEdgeItem *edge;
        // The loop has left n - 1 or n edges. Growing from 3 to 4 positions, the old closing edge
        // has already been turned into the side from vertex 2 to 3, so a new one is appended.
        // Shrinking from 4 to 3, the last edge still ends at the surplus vertex and is turned to
        // vertex 0.
        if (m_edges.size() < n) {
            edge = appendEdge(m_vertices.at(n - 1), m_vertices.at(0), isSelected());
        } else {
            edge = m_edges.last();
            edge->setVertex1(m_vertices.at(n - 1));
            edge->setVertex2(m_vertices.at(0));
        }
        styleEdge(edge, true);
    }

    // Surplus vertices go last, once no remaining edge refers to them.
    while (m_vertices.size() > n)
        delete m_vertices.takeLast();
}

void GraphicsCoverageMultisectionItem::updateLayerPositions()
{
    if (!layer())
        return;
    QList<QPoint> positions;
    positions.reserve(m_vertices.size());
    for (const GraphicsCoverageVertexItem *vertex : qAsConst(m_vertices))
        positions.append(toModel(mapToScene(vertex->pos())));
    layer()->setPositions(positions);
}

QList<QPointF> GraphicsCoverageMultisectionItem::vertexPositions() const
{
    QList<QPointF> points;
    points.reserve(m_vertices.size());
    for (const GraphicsCoverageVertexItem *vertex : m_vertices)
        points.append(vertex->pos());
    return points;
}

QPainterPath GraphicsCoverageMultisectionItem::GetPolygonShape(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.size() <= 2)
        return path;
    QPolygonF polygon(points.toVector());
    polygon.append(points.first());
    path.addPolygon(polygon);
    return path;
}

bool GraphicsCoverageMultisectionItem::isPointInsideCircle(const QPointF &a, const QPointF &b, double r) const
{
    if (!scene() || scene()->views().isEmpty())
        return false;
    // Measuring in view pixels keeps the catch area the same size on screen at any zoom. For a
    // radius of 12, offsets of (7, 9) are inside at about 11.4 and (8, 9) outside at about 12.04.
    const QGraphicsView *view = scene()->views().first();
    const QPoint pa = view->mapFromScene(a);
    const QPoint pb = view->mapFromScene(b);
    return std::hypot(double(pa.x() - pb.x()), double(pa.y() - pb.y())) <= r;
}

bool GraphicsCoverageMultisectionItem::mousePress(QGraphicsSceneMouseEvent *)
{
    if (!inProcess())
        return false;
    // The press only starts the timer; the corner is fixed on release, when it is known whether
    // the button was held too long.
    startMousePressTimer();
    return true;
}

bool GraphicsCoverageMultisectionItem::mouseMove(QGraphicsSceneMouseEvent *event)
{
    if (!inProcess())
        return false;
    const QPoint p = toModel(event->scenePos());
    setPlaced();
    QList<QPoint> positions = layer()->getPositions();
    // The first move over an empty layer creates the rubber-band point; later moves replace it, so
    // the list does not grow here.
    if (positions.isEmpty())
        positions.append(p);
    else
        positions.last() = p;
    layer()->setPositions(positions);
    emit UpdateData(eNotify::Update, layer());
    return true;
}

bool GraphicsCoverageMultisectionItem::mouseRelease(QGraphicsSceneMouseEvent *event)
{
    // Tried before the long-press test, so even a long hold on the first vertex closes the shape.
    if (closeOnFirstVertex(event))
        return true;
    if (!inProcess())
        return false;
    if (isLongPress()) {
        // Clears the flag as well, so that it does not carry over to the next release.
        stopMousePressTimer();
        return false;
    }
    const QPoint p = toModel(event->scenePos());
    setPlaced();
    QList<QPoint> positions = layer()->getPositions();
    // A click where the last fixed vertex stands (the second click of a double click, a
    // click that only meant to finish) moves the rubber band there and adds no corner.
    const bool repeated = positions.size() >= 2 && samePlace(event->scenePos(), positions.at(positions.size() - 2));
    // With A, B and the rubber band stored, a click at C leaves A, B, C, C: the first C is fixed,
    // the second is the new rubber band. A click at B leaves A, B and the band at B.
    if (!positions.isEmpty())
        positions.last() = p;
    if (!repeated)
        positions.append(p);
    layer()->setPositions(positions);
    emit UpdateData(eNotify::Update, layer());
    emit UpdateData(eNotify::Select, layer());
    stopMousePressTimer();
    return true;
}

bool GraphicsCoverageMultisectionItem::samePlace(const QPointF &scenePoint, const QPoint &modelPoint) const
{
    // The model comparison works without a view. The pixel test also catches clicks when zoomed
    // out, where one pixel can span several millimetres; radius 0 means the very same pixel.
    return toModel(scenePoint) == modelPoint || isPointInsideCircle(scenePoint, toScene(modelPoint), 0);
}

bool GraphicsCoverageMultisectionItem::closeOnFirstVertex(QGraphicsSceneMouseEvent *event)
{
    // Besides the rubber-band vertex at least three fixed ones.
    if (!inProcess() || m_vertices.size() <= 3)
        return false;
    if (!isPointInsideCircle(event->scenePos(), mapToScene(m_vertices.first()->pos()), ClosingRadius))
        return false;

    QList<QPoint> positions = layer()->getPositions();
    if (!positions.isEmpty())
        positions.removeLast();
    layer()->setPositions(positions);
    // The order matters: completeLayer finds the positions stored without the rubber band, and the
    // signals go out only after the flag is cleared, so their receivers see a finished layer.
    completeLayer(positions);
    layer()->setInProcessFlag(false);
    stopMousePressTimer();
    emit UpdateData(eNotify::Update, layer());
    emit UpdateData(eNotify::Select, layer());
    return true;
}

void GraphicsCoverageMultisectionItem::completeLayer(const QList<QPoint> &)
{
}

void GraphicsCoverageMultisectionItem::onVertexItemChange(QGraphicsItem::GraphicsItemChange change, QVariant)
{
    // The outline follows its vertices: announce the new extent before a vertex moves.
    if (change == ItemPositionChange)
        prepareGeometryChange();
    // While drawing, the layer leads and the handles follow, so a handle's move must not be
    // written back.
    if (change != ItemPositionHasChanged || inProcess())
        return;
    updateLayerPositions();
    emit UpdateData(eNotify::Update, layer());
}

QVariant GraphicsCoverageMultisectionItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        const Qt::PenStyle style = value.toBool() ? Qt::DashLine : Qt::SolidLine;
        for (GraphicsCoverageEdgeItem *edge : qAsConst(m_edges)) {
            QPen pen = edge->pen();
            pen.setStyle(style);
            edge->setPen(pen);
        }
    } else if (change == ItemPositionHasChanged && !inProcess()) {
        // Moving the shape leaves the vertices' local positions alone, but mapToScene now includes
        // the new offset. At imageScale 2, a move of 0.5 scene units to the right adds 100 to each
        // model x.
        updateLayerPositions();
        emit UpdateData(eNotify::Update, layer());
    }
    return GraphicsCoverageItem::itemChange(change, value);
}
