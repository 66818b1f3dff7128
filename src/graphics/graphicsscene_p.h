#pragma once

// Small helpers shared by the files that implement GraphicsScene; not part of its interface.

#include "app/actionmanager.h"
#include "document/datanode.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QString>

namespace GraphicsSceneDetail {

// Tells each view of the scene to repaint all it shows: the many small places the items of a
// change of thousands of them then ask a view to repaint fall within it, where gathered one by
// one they would take time growing with the square of their number. (A repaint of the whole
// scene, QGraphicsScene::update(), would instead drop every change of an item until its turn
// comes, after which a view may have painted already.)
inline void repaintShown(QGraphicsScene *scene)
{
    for (QGraphicsView *view : scene->views())
        scene->update(view->mapToScene(view->viewport()->rect()).boundingRect());
}

inline QAction *findAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

inline QString upperMac(const QString &mac)
{
    return DataNode::normalizedMac(mac);
}

} // namespace GraphicsSceneDetail
