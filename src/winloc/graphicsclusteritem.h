#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsItem>

// The outline of one cluster of anchors in the WIN self-localisation view (kind
// ClusterItemType, stacking ZValue::Cluster), known by its cluster number.
class GraphicsClusterItem : public QGraphicsItem
{
public:
    GraphicsClusterItem();

    enum { Type = ClusterItemType };
    int type() const override { return Type; }

    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    int m_id = 0;
};
