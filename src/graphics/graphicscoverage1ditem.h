#pragma once

#include "graphics/graphicscoveragemultisectionitem.h"
#include "graphics/graphicscoverageschedule.h"

#include <QPainterPath>
#include <QTimer>
#include <QVariant>

class GraphicsCoverageRibbonEdgeItem;
class GraphicsCoverageSliderItem;

// A "1D" coverage layer on the floor plan: a corridor polygon (drawn and edited like every
// multi-vertex shape) with its ribbon, the directed segment along which automatic
// scheduling lines up the corridor's anchors, and the margin, the half-width of the band
// round the ribbon within which anchors count as one column. The ribbon is an arrow between
// two end sliders; a third slider, on the ribbon's left one third of the way along, sets
// the margin by its distance from the ribbon's line. The band shows while selected. While
// the layer's schedule preview is on, the draft schedule follows one second after the last
// update. A new ribbon gets its default ribbon when its polygon is closed.
class GraphicsCoverage1DItem : public GraphicsCoverageMultisectionItem, public GraphicsCoverageSchedule
{
    Q_OBJECT
public:
    GraphicsCoverage1DItem(CoverageLayer *layer, GraphicsSceneMap *map);

    void updateItem(CoverageLayer *layer) override;
    QString getShapeType() const override;
    // ZValue::Coverage1D.
    void setCoverageZValue() override;

    // The margin in scene units from the layer, then the margin slider put in its place.
    void updateMargin();
    // The end sliders (and with them the arrow) moved to the layer's ribbon, when it has two
    // points.
    void updateRibbon();
    // The margin slider put on the ribbon's left, one third of the way along, at the margin's
    // distance (not while drawing or with fewer than two vertices).
    void updateSliderPos();
    // The layer's ribbon becomes the end sliders' points. Emits nothing.
    void updateRibbonInLayer();

    double getMargin() const { return m_margin; }
    GraphicsCoverageSliderItem *getMarginSlider() const { return m_marginSlider; }
    GraphicsCoverageSliderItem *getRibbonSlider1() const { return m_ribbonSlider1; }
    GraphicsCoverageSliderItem *getRibbonSlider2() const { return m_ribbonSlider2; }
    GraphicsCoverageRibbonEdgeItem *getRibbonEdge() const { return m_ribbonEdge; }
    bool isDraftPending() const { return m_timer.isActive(); }

    // The band of the margin's half-width round the ribbon, square at its ends; empty while
    // the shape has at most one vertex.
    QPainterPath GetRibbonShape() const;
    // The corridor's polygon (also the coverage mask's).
    static QPainterPath GetBodyShape(const QList<QPointF> &points) { return GetPolygonShape(points); }

    // The polygon with the band and, while it holds one, the draft; empty until placed.
    QRectF boundingRect() const override;
    // The polygon; empty until placed.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // The margin slider moved: its distance from the ribbon's line becomes the margin.
    void onSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);
    // An end slider moved: the ribbon follows.
    void onRibbonSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);
    // The arrow was dragged: both end sliders go to its ends, carrying the ribbon along.
    void onRibbonEdgeItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);
    void onTimer();

protected:
    // A moved finished shape writes its ribbon as well as its vertices.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // The closed corridor gets the default ribbon of its vertices.
    void completeLayer(const QList<QPoint> &positions) override;

private:
    GraphicsCoverageSliderItem *makeSlider();

    double m_margin = 0;
    // While updateRibbon moves the end sliders to the layer's ribbon.
    bool m_placingRibbon = false;
    GraphicsCoverageSliderItem *m_marginSlider = nullptr;
    GraphicsCoverageSliderItem *m_ribbonSlider1 = nullptr;
    GraphicsCoverageSliderItem *m_ribbonSlider2 = nullptr;
    GraphicsCoverageRibbonEdgeItem *m_ribbonEdge = nullptr;
    QTimer m_timer;
};
