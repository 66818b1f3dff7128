#pragma once

#include "graphics/graphicscoverageitem.h"
#include "graphics/graphicscoverageschedule.h"

#include <QPainterPath>
#include <QTimer>
#include <QVariant>

class GraphicsCoverageSliderItem;

// A "0D" coverage layer on the floor plan: a circle round the layer's first position with
// the layer's radius. The item's position is the centre (every move, dragged or drawn, is
// written into the layer at once); a slider on the rim at 45 degrees sets the radius. While
// the layer's schedule preview is on, the circle asks automatic scheduling for its draft
// one second after its last update and shows it while selected. Drawn by one short click
// (the circle follows the mouse until then); a double click opens the vertex dialog on the
// centre.
class GraphicsCoverage0DItem : public GraphicsCoverageItem, public GraphicsCoverageSchedule
{
    Q_OBJECT
public:
    GraphicsCoverage0DItem(CoverageLayer *layer, GraphicsSceneMap *map);

    QString getShapeType() const override;
    // ZValue::Coverage0D.
    void setCoverageZValue() override;
    void updateItem(CoverageLayer *layer) override;
    // The radius in scene units from the layer.
    void updateRadius();
    double getRadius() const { return m_radius; }
    GraphicsCoverageSliderItem *getSlider() const { return m_slider; }
    bool isDraftPending() const { return m_timer.isActive(); }

    // The point at 45 degrees up and right on a circle of radius r round the origin.
    static QPointF coordinateOnCircle45Degree(double r);
    // The circle (also the coverage mask's); the empty path for a negative radius.
    static QPainterPath GetShape(const QPointF &center, double radius);

    bool mousePress(QGraphicsSceneMouseEvent *event) override;
    bool mouseRelease(QGraphicsSceneMouseEvent *event) override;
    bool mouseMove(QGraphicsSceneMouseEvent *event) override;

    // The circle and, while it holds one, its draft; empty until placed.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // The slider moved: its distance from the centre becomes the radius.
    void onSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);
    void onTimer();

protected:
    // A move of the circle stores its new centre and reports it.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF circleRect() const;

    double m_radius = 0;
    GraphicsCoverageSliderItem *m_slider = nullptr;
    QTimer m_timer;
};
