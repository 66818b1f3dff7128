#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsPixmapItem>

class TrackableObject;
struct GraphicsSceneMap;

// The installer's badge pin on the floor plan (kind PinItemType, stacking ZValue::Pin): a
// point the installer dropped, compared with where the installer's badge (the target) was
// last reported.
class GraphicsPinItem : public QGraphicsPixmapItem
{
public:
    explicit GraphicsPinItem(GraphicsSceneMap *map);

    enum { Type = PinItemType };
    int type() const override { return Type; }

    TrackableObject *getTarget() const { return m_target; }
    // Null allowed.
    void setTarget(TrackableObject *target);
    // The target reported a new position.
    void adjust();

private:
    GraphicsSceneMap *m_map = nullptr;
    TrackableObject *m_target = nullptr;
};
