#pragma once

#include "graphics/itemtype.h"

#include <QColor>
#include <QGraphicsLineItem>
#include <QLineF>
#include <QObject>
#include <QPolygonF>
#include <QVariant>

class GraphicsCoverageSliderItem;

// The ribbon's direction arrow, from its first end slider to its second (a child item of
// the ribbon; the sliders are the ribbon's too). Each end follows its own slider. Dragged,
// it moves itself and the ribbon moves both sliders to the ends of its line, carrying the
// whole ribbon along. Its sizes are in view pixels whatever the zoom: a line 3 wide, 5 and
// yellow while the mouse is over it, a head 20 long whose tip stops 8 before the second
// slider's centre, and a band 16 wide that catches the mouse.
class GraphicsCoverageRibbonEdgeItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    enum { Type = CoverageRibbonEdgeItemType };
    static constexpr int NormalWidth = 3;
    static constexpr int HighlightWidth = 5;
    // View pixels.
    static constexpr double TipGap = 8;
    static constexpr double HeadLength = 20;
    static constexpr double CatchWidth = 16;

    GraphicsCoverageRibbonEdgeItem(QGraphicsItem *parent, GraphicsCoverageSliderItem *first,
                                   GraphicsCoverageSliderItem *second);

    int type() const override { return Type; }
    QColor getColor() const { return m_color; }
    int getWidth() const { return m_width; }
    // The view's zoom factor on the floor-plan scene, else 1.
    double getScale() const;

    // What paint draws at zoom factor f, in the item's coordinates: the line up to the
    // head's base, and the head (tip first).
    struct Arrow
    {
        QLineF line;
        QPolygonF head;
    };
    static Arrow arrowGeometry(const QLineF &line, double f);

    // The catching band with the head (which reaches past the second end while the sliders
    // lie within 28 pixels of each other); both change with the zoom.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void ItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);
    void MousePressed(QGraphicsItem *item);
    void MouseReleased(QGraphicsItem *item);

public slots:
    // Follows an ItemPositionHasChanged of either end's slider.
    void onSliderItemChange(QGraphicsItem::GraphicsItemChange change, QVariant value);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void setLook(const QColor &color, int width);
    void followZoom(QGraphicsScene *scene);

    GraphicsCoverageSliderItem *m_slider1 = nullptr;
    GraphicsCoverageSliderItem *m_slider2 = nullptr;
    QColor m_color = Qt::black;
    int m_width = NormalWidth;
};
