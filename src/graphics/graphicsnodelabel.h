#pragma once

#include <QBrush>
#include <QGraphicsTextItem>
#include <QPen>

// The text under a node marker: a rounded white box with the marker's name and whatever its
// class adds, centred under the marker. A child of the marker, so it moves, hides and goes
// with it; bold while the marker is selected.
class GraphicsNodeLabel : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit GraphicsNodeLabel(QGraphicsObject *parent);

    // Does nothing when both the text and the bold state are those shown already.
    void setText(const QString &text, bool bold);
    bool isBold() const { return m_bold; }

    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The box's outline and fill.
    static QPen m_pen;
    static QBrush m_brush;

private:
    bool m_bold = false;
    // Below the marker's edge (20, or 22 for the larger bold marker); a stationary
    // trackable's pin ends at its position, so its label sits just 10 down.
    bool m_placedLow = true;
};
