#pragma once

#include "graphics/graphicsnodebaseitem.h"

class IProperties;
struct GraphicsSceneMap;

// A node marker bound to a document item (anchor, trackable or WIN cluster node). The item
// and the scene map belong to others: the model and the scene outlive the marker.
class GraphicsNodeItem : public GraphicsNodeBaseItem
{
    Q_OBJECT
public:
    GraphicsNodeItem(GraphicsSceneMap *map, IProperties *data);

    IProperties *getData() const { return m_data; }
    GraphicsSceneMap *getSceneMap() const { return m_map; }

protected:
    GraphicsSceneMap *m_map = nullptr;
    IProperties *m_data = nullptr;
};
