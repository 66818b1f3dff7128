#pragma once

#include "graphics/itemtype.h"

#include <QBrush>
#include <QGraphicsEllipseItem>

class GraphicsZoneItem;

// A numbered corner handle of a zone (kind ZoneVertexItemType), a child of its zone item.
// It keeps its size on screen and is drawn and hit only while its zone or one of the zone's
// handles is selected; moving it reshapes the zone.
class GraphicsZoneVertexItem : public QGraphicsEllipseItem
{
public:
    GraphicsZoneVertexItem(GraphicsZoneItem *zone, int index);

    enum { Type = ZoneVertexItemType };
    int type() const override { return Type; }

    // Its place in the polygon; shown as index + 1.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    QBrush brush() const { return m_brush; }
    // Whether the zone or one of its handles is selected.
    bool isShown() const;

    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    GraphicsZoneItem *zoneItem() const;

    int m_index = 0;
    QBrush m_brush;
};
