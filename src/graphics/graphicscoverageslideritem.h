#pragma once

#include "graphics/itemtype.h"

#include <QColor>
#include <QGraphicsObject>
#include <QVariant>

// The round knob that sizes or directs a circle or ribbon: the circle's radius slider, the
// ribbon's margin slider and the ribbon's two end points (a child item of its shape, which
// owns it). Its size is in view pixels whatever the zoom: radius 8, or 10 and yellow while
// the mouse is over it. It reports every item change with ItemChange and leaves it to its
// shape to decide what a move means; it is movable only while the coverage editor allows
// it.
class GraphicsCoverageSliderItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum { Type = CoverageSliderItemType };
    static constexpr double NormalRadius = 8;
    static constexpr double HighlightRadius = 10;
    static const QColor NormalColor;
    static const QColor HighlightColor;

    explicit GraphicsCoverageSliderItem(QGraphicsItem *parent);

    int type() const override { return Type; }
    double getRadius() const { return m_radius; }
    QColor getColor() const { return m_color; }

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
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void setLook(double radius, const QColor &color);

    double m_radius = NormalRadius;
    QColor m_color = NormalColor;
};
