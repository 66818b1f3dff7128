#include "graphics/graphicsscheduleitem.h"

GraphicsScheduleItem::GraphicsScheduleItem(TDOAScheduleItem *item, GraphicsAnchorItem *source,
                                           GraphicsAnchorItem *destination)
    : GraphicsConnectorItem(source, destination)
    , m_scheduleItem(item)
{
    m_zNormal = int(ZValue::Schedule);
    m_zRaised = int(ZValue::ScheduleRaised);
    setZValue(m_zNormal);
    setCursor(Qt::ArrowCursor);
}
