#pragma once

#include "graphics/graphicsconnectoritem.h"

class TDOAScheduleItem;

// The connector of one TDOA schedule item from its source to its destination anchor
// marker (kind ScheduleItemType, stacking ZValue::Schedule, raised ZValue::ScheduleRaised).
class GraphicsScheduleItem : public GraphicsConnectorItem
{
    Q_OBJECT
public:
    GraphicsScheduleItem(TDOAScheduleItem *item, GraphicsAnchorItem *source, GraphicsAnchorItem *destination);

    enum { Type = ScheduleItemType };
    int type() const override { return Type; }

    // The schedule item drawn (not owned); may be null.
    TDOAScheduleItem *getScheduleItem() const { return m_scheduleItem; }

private:
    TDOAScheduleItem *m_scheduleItem = nullptr;
};
