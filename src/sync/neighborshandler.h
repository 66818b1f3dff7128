#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QGraphicsScene;
class MyStatusBar;
class QToolButton;

// The process-wide controller of the neighbour links drawn between anchors on the floor
// plan. The main window hands it the "Neighbors" tool buttons with their mode actions and
// the status bar; the scene asks it to redraw the links.
class NeighborsHandler : public QObject
{
    Q_OBJECT
public:
    static NeighborsHandler *GetInstance();
    // Destroys the handler; the last step of the shut-down.
    static void Shut();

    // The first action switches the links on and off and is bound to every button; the
    // others choose the mode.
    void initButtons(const QList<QToolButton *> &buttons, const QList<QAction *> &actions);
    void initProgress(MyStatusBar *statusBar);

    // Redraws the links of the scene; while the scene is blocked the update waits until
    // it is released.
    void updateScene(QGraphicsScene *scene);
    void blockScene(bool block);
    void handleNeighbors();

signals:
    void NeighborsModeChanged();

private:
    NeighborsHandler() = default;

    static NeighborsHandler *m_instance;
    QList<QPointer<QToolButton>> m_buttons;
    QList<QPointer<QAction>> m_actions;
    QPointer<MyStatusBar> m_statusBar;
    bool m_blocked = false;
    QPointer<QGraphicsScene> m_pendingScene;
};
