#pragma once

#include "graphics/graphicsnodeitem.h"
#include "graphics/itemtype.h"

class TrackableObject;

// The marker of one trackable on the floor plan (kind TrackItemType, stacking
// ZValue::Track).
class GraphicsTrackItem : public GraphicsNodeItem
{
    Q_OBJECT
public:
    GraphicsTrackItem(GraphicsSceneMap *map, TrackableObject *trackable);

    enum { Type = TrackItemType };
    int type() const override { return Type; }

    // The data item as a trackable; null when it is none.
    TrackableObject *getTrackData() const;

    QString getUID() const override;
    QString getName() const override;
    QString getMac() const override;
    // Empty for now: the marker shows no position row yet.
    QList<double> getRealPos() const override;

    // A pin for a trackable that does not move; false for the moving marker.
    virtual bool isStationary() const { return false; }

    // Applies GraphicsTraceItem::_CAPACITY to the marker's trace.
    void updateTraceCapacity();

signals:
    // The glide to a new position has ended.
    void animationFinished();
};
