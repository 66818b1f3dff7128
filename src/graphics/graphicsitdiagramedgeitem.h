#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsLineItem>

// One straight stretch of a selected cable (a child of the cable, made and numbered only by
// it): index k ends at the cable's bend point k, index 0 starts at link point 1. A double
// click asks the editor to insert a bend point there ("action_diagram_insert_vertex" with the
// click's "point" and this "index"). A single click selects the cable, which is what the
// panel shows.
class GraphicsITDiagramEdgeItem : public QGraphicsLineItem
{
public:
    enum { Type = ITDiagramEdgeItemType };

    explicit GraphicsITDiagramEdgeItem(QGraphicsItem *cable);

    int type() const override { return Type; }
    int getIndex() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    int m_index = 0;
};
