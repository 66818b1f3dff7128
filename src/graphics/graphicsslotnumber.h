#pragma once

#include <QFont>
#include <QGraphicsRectItem>
#include <QSize>
#include <QString>

class TDOAScheduleItem;

// The white box with a connector's slot ("5A") at the middle of the connector, or above the
// anchor of a loop. It ignores the view's zoom, so its rectangle is in screen pixels.
class GraphicsSlotNumber : public QGraphicsRectItem
{
public:
    explicit GraphicsSlotNumber(QGraphicsItem *parent);

    // Takes the slot of item and sits halfway from source to destination (in the parent's
    // coordinates, whose origin is the source); without an item, an end or a slot it shows
    // nothing and sits at the parent's origin.
    void adjust(TDOAScheduleItem *item, QGraphicsItem *source, QGraphicsItem *destination);
    QString text() const { return m_text; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_text;
    // The text's size in the font it was measured in: measuring is most of the cost of
    // laying out a connector, and most layouts keep the text.
    QSize m_measured;
    QFont m_measuredFont;
};
