#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsLineItem>
#include <QObject>
#include <QVariant>

class GraphicsCoverageVertexItem;

// The line of one side of a ribbon or polygon, between two vertex handles of its shape (a
// child item of the shape, made, re-pointed and deleted only by the shape). Each end follows
// its own vertex handle's moves. Under the mouse it turns yellow and 3 wide; a double click
// asks "action_coverage_insert_vertex" to insert a vertex at the clicked point. It never
// draws Qt's dashed selection frame. The vertex handles are the shape's, not the edge's.
class GraphicsCoverageEdgeItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    enum { Type = CoverageEdgeItemType };
    // Width at rest on a ribbon or polygon, and under the mouse.
    static constexpr int RestWidth = 2;
    static constexpr int HoverWidth = 3;

    GraphicsCoverageEdgeItem(QGraphicsItem *parent, GraphicsCoverageVertexItem *first,
                             GraphicsCoverageVertexItem *second);

    int type() const override { return Type; }
    GraphicsCoverageVertexItem *getVertex1() const { return m_vertex1; }
    GraphicsCoverageVertexItem *getVertex2() const { return m_vertex2; }
    // Points an end at a vertex handle (listening to it alone from now on) and moves the end
    // to the handle's position.
    void setVertex1(GraphicsCoverageVertexItem *vertex);
    void setVertex2(GraphicsCoverageVertexItem *vertex);

    // A band 16 units wide along the line: what catches the mouse.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // Follows an ItemPositionHasChanged of either end's vertex handle.
    void onVertexItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void listenTo(GraphicsCoverageVertexItem *previous, GraphicsCoverageVertexItem *vertex);
    void setPenColorAndWidth(const QColor &color, int width);

    GraphicsCoverageVertexItem *m_vertex1 = nullptr;
    GraphicsCoverageVertexItem *m_vertex2 = nullptr;
};
