#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QVariant>

class GraphicsCoverageMultisectionItem;
struct GraphicsSceneMap;

// The numbered disc on one vertex of a ribbon or polygon (a child item of its shape, made,
// renumbered and deleted only by the shape). Its size is in view pixels: radius 12, or 16
// while the mouse is over it or while it is selected, unless its shape is being drawn. It
// reports every item change with ItemChange, so its shape writes a moved vertex into the
// layer and the two adjoining edges follow it. A double click opens the vertex dialog for
// its point. Movable only while the coverage editor allows it; selectable unless the shape
// is being drawn.
class GraphicsCoverageVertexItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum { Type = CoverageVertexItemType };
    static constexpr double NormalRadius = 12;
    static constexpr double HighlightRadius = 16;

    GraphicsCoverageVertexItem(GraphicsCoverageMultisectionItem *owner, int index, GraphicsSceneMap *map);

    int type() const override { return Type; }
    // The vertex's index in the layer's positions; the disc shows index + 1.
    int getIndex() const { return m_index; }
    void setIndex(int index);
    double getRadius() const { return m_radius; }
    GraphicsCoverageMultisectionItem *getOwner() const { return m_owner; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void ItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);
    void MousePressed(QGraphicsItem *item);
    void MouseReleased(QGraphicsItem *item);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void setRadius(double radius);
    bool ownerInProcess() const;

    int m_index = 0;
    double m_radius = NormalRadius;
    GraphicsCoverageMultisectionItem *m_owner = nullptr;
    GraphicsSceneMap *m_map = nullptr;
};
