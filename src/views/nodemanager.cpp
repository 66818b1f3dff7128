#include "views/nodemanager.h"

#include "graphics/graphicsscene.h"

NodeManager::NodeManager(GraphicsScene *scene)
    : QObject(scene)
    , m_scene(scene)
{
    setObjectName(QStringLiteral("NodeManager"));
}

bool NodeManager::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}
