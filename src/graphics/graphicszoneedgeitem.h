#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsLineItem>

// One side of an editable zone (kind ZoneEdgeItemType), from the corner of the same index
// to the next, a child of its zone item. Its 5-pixel pen makes a band around the side that
// the pointer hits and that lights up while hovered.
class GraphicsZoneEdgeItem : public QGraphicsLineItem
{
public:
    explicit GraphicsZoneEdgeItem(QGraphicsItem *zone);

    enum { Type = ZoneEdgeItemType };
    int type() const override { return Type; }

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    bool isHovered() const { return m_hovered; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    bool m_hovered = false;
    int m_index = 0;
};
