#pragma once

#include "graphics/graphicstrackitem.h"

// The marker of a trackable whose tag is configured as stationary: a grey map pin whose tip
// stands on the trackable's position, without trace, inner dot, badge or warning icon.
// Label, tool tip, node drops and moves are those of GraphicsTrackItem.
class GraphicsStationaryTrackItem : public GraphicsTrackItem
{
    Q_OBJECT
public:
    GraphicsStationaryTrackItem(GraphicsSceneMap *map, TrackableObject *trackable);

    // (-r, -2.5 r, 2 r, 2.5 r), r the marker's radius.
    QRectF boundingRect() const override;
    // The pin: a circle centred 1.5 r above the tip, open at the bottom towards the tip.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    bool isStationary() const override { return true; }
};
