#pragma once

#include "graphics/graphicsclusternodeitem.h"
#include "graphics/itemtype.h"
#include "winloc/clusteritem.h"

#include <QGraphicsLineItem>
#include <QObject>
#include <QPointer>
#include <QString>

// The line of one measured range between two anchor markers in the WIN self-localisation
// view, known by the MACs of its ends and coloured by the range's state (dismissed, wrong
// bias, fine). It follows its two markers while they move and draws nothing once either is
// gone.
class GraphicsClusterRangeItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    GraphicsClusterRangeItem(const IProperties *range, GraphicsClusterNodeItem *node1,
                             GraphicsClusterNodeItem *node2);

    enum { Type = ClusterRangeItemType };
    int type() const override { return Type; }

    // The copied range's "mac_a", "mac_b", "name_a" and "name_b".
    QString getNode1Mac() const;
    QString getNode2Mac() const;
    QString getNode1Name() const;
    QString getNode2Name() const;
    using QGraphicsLineItem::update;
    // Takes a copy of the range's properties and renews the tool tip.
    void update(const IProperties *range);
    // Pen and stacking for the state; a selected line counts as highlighted.
    void update(bool highlighted);
    const IProperties &getProperties() const { return m_range; }
    // Ends, range and bias in metres, as an HTML table.
    QString getToolTip() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void onNode1PosChanged(QPointF position);
    void onNode2PosChanged(QPointF position);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool hasBothEnds() const { return m_node1 && m_node2; }
    // The pen is cosmetic: its reach in scene units shrinks as the view zooms in.
    double sceneReach() const;

    ClusterItem m_range{ClusterItem::Range};
    QPointer<GraphicsClusterNodeItem> m_node1;
    QPointer<GraphicsClusterNodeItem> m_node2;
};
