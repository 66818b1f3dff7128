#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsItem>

// The trail of a trackable's last positions (kind TraceItemType, stacking ZValue::Trace),
// created by the trackable's marker.
class GraphicsTraceItem : public QGraphicsItem
{
public:
    GraphicsTraceItem();

    enum { Type = TraceItemType };
    int type() const override { return Type; }

    // Positions a trace keeps; 0 turns traces off. The scene writes it from the preference
    // "tko_tracing".
    static int _CAPACITY;

    // The capacity changed: drops the oldest positions beyond it.
    void onCapacityChanged();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};
