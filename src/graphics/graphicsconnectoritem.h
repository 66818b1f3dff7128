#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>

class GraphicsAnchorItem;

// A line between two anchor markers: the parent link from an anchor to the anchor of its
// radio node's parent (kind ConnectorItemType), and the base of the schedule connector and
// the neighbour link. It is drawn as an arrow from the edge of the first marker to the edge
// of the second, or as a loop of fixed screen size when both ends are one anchor; pen widths
// are device pixels whatever the zoom. Painting takes the colour and style of the painter's
// pen, so derived classes set them before calling paint.
//
// The connector registers itself with both markers, which lay it anew when they move and
// clear its end when they go; an end may therefore be null, and then nothing is drawn.
// The item's origin is always the first anchor's centre.
class GraphicsConnectorItem : public QGraphicsObject
{
    Q_OBJECT
public:
    GraphicsConnectorItem(GraphicsAnchorItem *node1, GraphicsAnchorItem *node2);
    // Leaves the connector lists of the ends it still has.
    ~GraphicsConnectorItem() override;

    enum { Type = ConnectorItemType };
    int type() const override { return Type; }
    // Moves the item to the first anchor's position.
    virtual void adjust();
    // 36 device pixels around the line; the loop's ring for a connector to its own anchor.
    QRectF boundingRect() const override;
    // 12 device pixels around the line, or a ring of radius 45 / zoom for the loop; empty
    // outside a GraphicsScene or at zoom 0.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // Selecting raises the connector, deselecting puts it back to rest.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // Widens and raises the connector and sets its tool tip while the pointer is over it.
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

public:
    // HTML rows for the hover tool tip; none here.
    virtual QString getToolTip() const;

    GraphicsAnchorItem *getNodeItem1() const { return m_node1; }
    GraphicsAnchorItem *getNodeItem2() const { return m_node2; }
    // Only stores the end; the caller keeps the marker's connector list in step.
    void setNodeItem1(GraphicsAnchorItem *node) { m_node1 = node; }
    void setNodeItem2(GraphicsAnchorItem *node) { m_node2 = node; }
    // The MAC of the anchor's radio node (upper case); empty without one.
    QString getMac(GraphicsAnchorItem *anchor) const;
    QString getMac1() const { return getMac(m_node1); }
    QString getMac2() const { return getMac(m_node2); }

    // How far from an anchor's centre a connector leaving it at angle degrees (counter-
    // clockwise) starts or ends: the edge of a square of half-side radius + 2 device pixels,
    // k being one device pixel in item units. 0 without an anchor.
    static double calcOffset(double angle, GraphicsAnchorItem *anchor, double k);

protected:
    // The outline of path drawn with a pen of width.
    static QPainterPath stroked(const QPainterPath &path, double width);
    // The straight arrow to d (item coordinates), cut back at the markers' edges; a plain
    // line when there is no room for the arrowhead, nothing when the markers overlap.
    void drawLine(QPainter *painter, const QPointF &d, GraphicsAnchorItem *a1, GraphicsAnchorItem *a2);
    // The loop of a connector from an anchor to itself, 45 device pixels in radius.
    void drawCircle(QPainter *painter);

    // The second anchor's centre in item coordinates.
    QPointF farEnd() const;
    // The view's zoom factor; 1 outside a GraphicsScene.
    double zoom() const;
    bool inGraphicsScene() const;

private slots:
    void onViewScaleChanged();

protected:

    GraphicsAnchorItem *m_node1 = nullptr;
    GraphicsAnchorItem *m_node2 = nullptr;
    bool m_hovered = false;
    // The resting value, and the one taken while hovered or selected.
    int m_zNormal = int(ZValue::Connector);
    int m_zRaised = int(ZValue::ConnectorRaised);
};
