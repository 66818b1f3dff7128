#pragma once

#include "graphics/itemtype.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QList>
#include <QPainterPath>
#include <QPen>

class GraphicsZoneEdgeItem;
class QGraphicsTextItem;
class Zone;
struct GraphicsSceneMap;

// The polygon of one zone on the floor plan (kind ZoneItemType), filled in the colour of
// its alarm level and named below, or of a zone being drawn click by click, which has no
// zone yet. The corners are numbered handles (GraphicsZoneVertexItem) and, while the zone
// is editable, the sides are edge lines (GraphicsZoneEdgeItem), all child items. Every
// change of shape or position is written straight into the zone's points (millimetres)
// with its update flag; when the user lets go of the zone or of a handle the change is
// reported once to the zone model. The zone and the map belong to others.
class GraphicsZoneItem : public QGraphicsItem
{
public:
    GraphicsZoneItem(GraphicsSceneMap *map, Zone *zone);
    // A zone being drawn, its first corner at a scene point; selected, so that its handles
    // show.
    GraphicsZoneItem(GraphicsSceneMap *map, const QPointF &first);

    enum { Type = ZoneItemType };
    int type() const override { return Type; }

    // Null while the zone is being drawn.
    Zone *getData() const { return m_zone; }
    int getVerticesCount() const { return m_vertices.size(); }
    QList<QGraphicsItem *> getVertices() const { return m_vertices; }
    QList<GraphicsZoneEdgeItem *> getEdges() const { return m_edges; }
    QGraphicsTextItem *getLabel() const { return m_label; }

    // Adds a corner at a scene point; the first one also places the item.
    void appendVertex(const QPointF &scenePos);
    // Moves the last corner (the one following the pointer while drawing) to a scene point.
    void setVertexPos(const QPointF &scenePos);
    // Whether a scene point lies on the first corner: within 10 scene units, 13 while that
    // handle is selected, whatever the zoom.
    bool isFirstVertex(const QPointF &scenePos) const;
    // Closes the polygon being drawn: drops the corner that followed the pointer and makes
    // the item's new zone (new uid, the plan's area) from the others. The caller owns it.
    Zone *createObject();
    // Editable: movable, selectable, with edge lines; or none of these.
    void setSelectable(bool on);
    void initEdges();
    void clearEdges();
    // After a corner moved or was added or removed: writes the points into the zone,
    // renumbers the handles and lays the edges and the name anew.
    void adjast();
    // The handles' positions in zone millimetres.
    QList<QPointF> getPoints() const;

    // Empty without corners; closed for a zone, open while drawing.
    QPainterPath getPath() const;
    QPainterPath shape() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    QPen getPen() const;
    QBrush getBrush() const;
    // By the zone's "zone_alarm_level"; black for another level or no zone.
    QColor getColor() const;
    void updateText();

    // Adds a corner at the middle of edge (the last edge for an index out of range).
    void insertVertex(int edge);
    // Removes the topmost handle at a scene point.
    void removeVertex(const QPointF &scenePos);
    void removeVertex(QGraphicsItem *handle);
    bool hasSelectedChild() const;

    // Reports the zone to the current project's zone model when its shape or place changed
    // since the last report; called when the user lets go of the zone or of a handle.
    void reportReshape();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // The zone takes the handles' points and its update flag.
    void storePoints();

    Zone *m_zone = nullptr;
    GraphicsSceneMap *m_map = nullptr;
    QList<QGraphicsItem *> m_vertices;
    QList<GraphicsZoneEdgeItem *> m_edges;
    QGraphicsTextItem *m_label = nullptr;
    // The zone's points changed since the model last heard of it.
    bool m_reshaped = false;
};
