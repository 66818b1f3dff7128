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

// Sets the scene's index aside for as long as it lives, and builds it anew once at the end, so
// that thousands of markers can be given a new transform without the index taking each out of
// every cell it covers and back in, scanning each cell's list for it (which grows with the
// square of the markers in the same cells). The views repaint all they show (repaintShown).
// Nested, only the outermost one acts.
class IndexSetAside
{
public:
    explicit IndexSetAside(QGraphicsScene *scene)
        : m_scene(scene)
        , m_depth(scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex ? scene->bspTreeDepth() : -1)
    {
        if (m_depth < 0)
            return;
        repaintShown(scene);
        scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    }
    ~IndexSetAside()
    {
        if (m_depth < 0)
            return;
        m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
        // A new index learns the scene's rectangle only when it changes: without it, its cells
        // all split at the scene's origin, and every item reaching across the origin is filed
        // in every cell (thousands of markers times tens of thousands of cells at a deep zoom,
        // gigabytes, and seconds for each look-up).
        for (QObject *child : m_scene->children()) {
            if (child->inherits("QGraphicsSceneIndex"))
                QMetaObject::invokeMethod(child, "updateSceneRect", Qt::DirectConnection, Q_ARG(QRectF, m_scene->sceneRect()));
        }
        m_scene->setBspTreeDepth(m_depth);
    }
    IndexSetAside(const IndexSetAside &) = delete;
    IndexSetAside &operator=(const IndexSetAside &) = delete;

private:
    QGraphicsScene *m_scene;
    int m_depth;
};

inline QAction *findAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

inline QString upperMac(const QString &mac)
{
    return DataNode::normalizedMac(mac);
}

} // namespace GraphicsSceneDetail
