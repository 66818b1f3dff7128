#pragma once

// Small helpers shared by the files that implement GraphicsScene; not part of its interface.

#include "app/actionmanager.h"
#include "document/datanode.h"

#include <QAction>
#include <QString>

namespace GraphicsSceneDetail {

inline QAction *findAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

inline QString upperMac(const QString &mac)
{
    return DataNode::normalizedMac(mac);
}

} // namespace GraphicsSceneDetail
