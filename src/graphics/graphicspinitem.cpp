#include "graphics/graphicspinitem.h"

GraphicsPinItem::GraphicsPinItem(GraphicsSceneMap *map)
    : m_map(map)
{
    setZValue(ZValue::Pin);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
}

void GraphicsPinItem::setTarget(TrackableObject *target)
{
    m_target = target;
    adjust();
}

void GraphicsPinItem::adjust()
{
}
