#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QTimer>
#include <QVariant>

struct GraphicsSceneMap;

// The numbered disc on one bend point (vertex) of a selected cable: a child of the cable,
// made, numbered and deleted only by it, of constant size on screen (radius 12, 16 while
// selected, 14 while hovered). It reports every item change with ItemChange, so the cable
// writes a dragged vertex into its data. It can be dragged only after it has been held for
// LongPressMs: then every selected handle turns transparent (a cross, the blank cursor) and
// movable until the release. A double click opens the vertex dialog for it.
class GraphicsITDiagramVertexItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum { Type = ITDiagramVertexItemType };
    enum State { Plain = 0, Selected = 1, Hovered = 2 };
    static constexpr int LongPressMs = 500;

    GraphicsITDiagramVertexItem(QGraphicsItem *cable, GraphicsSceneMap *map);

    int type() const override { return Type; }
    int getIndex() const { return m_index; }
    void setIndex(int index);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    int getState() const { return m_state; }
    double getRadius() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void ItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);

public slots:
    // Every vertex handle among the scene's selected items (of any cable).
    void onSetSelectedVerticesTransparent(bool transparent = true);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void setState(int state);

    int m_index = 0;
    bool m_transparent = false;
    int m_state = Plain;
    QTimer m_pressTimer;
    GraphicsSceneMap *m_map = nullptr;
};
