#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsItem>
#include <QPolygonF>

class Zone;
struct GraphicsSceneMap;

// The polygon of one zone on the floor plan (kind ZoneItemType, stacking ZValue::Zone), or of
// a zone being drawn, which has no zone yet. The zone and the map belong to others.
class GraphicsZoneItem : public QGraphicsItem
{
public:
    GraphicsZoneItem(GraphicsSceneMap *map, Zone *zone);
    // A zone being drawn, starting at a scene point.
    GraphicsZoneItem(GraphicsSceneMap *map, const QPointF &first);

    enum { Type = ZoneItemType };
    int type() const override { return Type; }

    Zone *getZone() const { return m_zone; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    GraphicsSceneMap *m_map = nullptr;
    Zone *m_zone = nullptr;
    // Scene coordinates.
    QPolygonF m_polygon;
};
