#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QLineF>

class GraphicsAnchorItem;

// A line between two anchor markers: the parent link from an anchor to the anchor of its
// radio node's parent (kind ConnectorItemType), and the base of the schedule connector and
// the neighbour link. The connector registers itself with both markers, which lay it anew
// when they move and clear its end when they go; an end may therefore be null.
class GraphicsConnectorItem : public QGraphicsObject
{
    Q_OBJECT
public:
    GraphicsConnectorItem(GraphicsAnchorItem *node1, GraphicsAnchorItem *node2);
    ~GraphicsConnectorItem() override;

    enum { Type = ConnectorItemType };
    int type() const override { return Type; }

    GraphicsAnchorItem *getNodeItem1() const { return m_node1; }
    GraphicsAnchorItem *getNodeItem2() const { return m_node2; }
    // Only stores the end; the caller keeps the marker's connector list in step.
    void setNodeItem1(GraphicsAnchorItem *node) { m_node1 = node; }
    void setNodeItem2(GraphicsAnchorItem *node) { m_node2 = node; }
    // Follows the ends' positions.
    virtual void adjust();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    GraphicsAnchorItem *m_node1 = nullptr;
    GraphicsAnchorItem *m_node2 = nullptr;
    QLineF m_line;
    // The resting value, and the one taken while hovered or selected.
    int m_zNormal = int(ZValue::Connector);
    int m_zRaised = int(ZValue::ConnectorRaised);
};
