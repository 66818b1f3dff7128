#include "graphics/graphicszoneitem.h"

#include "document/zone.h"
#include "graphics/graphicsscenemap.h"

#include <QPainter>

GraphicsZoneItem::GraphicsZoneItem(GraphicsSceneMap *map, Zone *zone)
    : m_map(map)
    , m_zone(zone)
{
    setZValue(ZValue::Zone);
    if (m_zone && m_map) {
        for (const QPointF &point : m_zone->getPoints())
            m_polygon.append(m_map->mapFromModel(point));
    }
}

GraphicsZoneItem::GraphicsZoneItem(GraphicsSceneMap *map, const QPointF &first)
    : m_map(map)
{
    setZValue(ZValue::Zone);
    m_polygon.append(first);
}

QRectF GraphicsZoneItem::boundingRect() const
{
    return m_polygon.boundingRect().adjusted(-1, -1, 1, 1);
}

void GraphicsZoneItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(QPen(QColor(0, 120, 0), 0));
    painter->setBrush(QColor(0, 160, 0, 60));
    painter->drawPolygon(m_polygon);
}
