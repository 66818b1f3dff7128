#include "graphics/graphicsnodeitem.h"

GraphicsNodeItem::GraphicsNodeItem(GraphicsSceneMap *map, IProperties *data)
    : m_map(map)
    , m_data(data)
{
}
