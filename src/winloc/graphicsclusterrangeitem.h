#pragma once

#include "document/iproperties.h"
#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QLineF>
#include <QPointer>
#include <QString>

class ClusterItem;
class GraphicsClusterNodeItem;

// The line of one measured range between two anchors in the WIN self-localisation view
// (kind ClusterRangeItemType, stacking ZValue::ClusterRange), known by the MACs of its ends.
// It follows its two node markers while they move and draws nothing once either is gone.
class GraphicsClusterRangeItem : public QGraphicsObject
{
    Q_OBJECT
public:
    GraphicsClusterRangeItem(ClusterItem *range, GraphicsClusterNodeItem *node1, GraphicsClusterNodeItem *node2);

    enum { Type = ClusterRangeItemType };
    int type() const override { return Type; }

    // The range's "mac_a" and "mac_b" as the line was made.
    QString getNode1Mac() const { return m_node1Mac; }
    QString getNode2Mac() const { return m_node2Mac; }
    using QGraphicsObject::update;
    // Takes a copy of the range's properties and renews the tool tip.
    void update(IProperties *range);
    const IProperties &getProperties() const { return m_properties; }
    // Follows the ends' positions.
    void adjust();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    double penWidth() const;

    QString m_node1Mac;
    QString m_node2Mac;
    QPointer<GraphicsClusterNodeItem> m_node1;
    QPointer<GraphicsClusterNodeItem> m_node2;
    IProperties m_properties;
    QLineF m_line;
    bool m_hovered = false;
};
