#pragma once

#include <QObject>

class GraphicsScene;

// The anchor operations of one floor-plan scene (delete, lock, cut, copy and paste through
// the anchor clipboard), a child of the scene named "NodeManager" that follows the current
// document. It is the scene's event filter in normal editing.
//
// Only what the scene needs is built yet: the filter passes every event on.
class NodeManager : public QObject
{
    Q_OBJECT
public:
    explicit NodeManager(GraphicsScene *scene);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Asks the scene for a weak refresh.
    void RefreshScene(bool strong);

private:
    GraphicsScene *m_scene = nullptr;
};
