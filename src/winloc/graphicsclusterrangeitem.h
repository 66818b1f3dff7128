#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsItem>
#include <QString>

// The line of one measured range between two anchors in the WIN self-localisation view
// (kind ClusterRangeItemType, stacking ZValue::ClusterRange), known by the MACs of its ends.
class GraphicsClusterRangeItem : public QGraphicsItem
{
public:
    GraphicsClusterRangeItem(const QString &node1Mac, const QString &node2Mac);

    enum { Type = ClusterRangeItemType };
    int type() const override { return Type; }

    QString getNode1Mac() const { return m_node1Mac; }
    QString getNode2Mac() const { return m_node2Mac; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_node1Mac;
    QString m_node2Mac;
};
