#include "sync/neighborshandler.h"

#include "app/actionmanager.h"
#include "app/mystatusbar.h"

#include <QAction>
#include <QGraphicsScene>
#include <QToolButton>

NeighborsHandler *NeighborsHandler::m_instance = nullptr;

NeighborsHandler *NeighborsHandler::GetInstance()
{
    if (!m_instance)
        m_instance = new NeighborsHandler;
    return m_instance;
}

void NeighborsHandler::Shut()
{
    delete m_instance;
    m_instance = nullptr;
}

void NeighborsHandler::initButtons(const QList<QToolButton *> &buttons, const QList<QAction *> &actions)
{
    m_buttons.clear();
    m_actions.clear();
    for (QToolButton *button : buttons)
        m_buttons.append(button);
    for (QAction *action : actions)
        m_actions.append(action);
    if (actions.isEmpty())
        return;
    for (QToolButton *button : buttons)
        ActionManager::getInstance()->bindButton(button, actions.first());
}

void NeighborsHandler::initProgress(MyStatusBar *statusBar)
{
    m_statusBar = statusBar;
}

void NeighborsHandler::updateScene(QGraphicsScene *scene)
{
    if (m_blocked) {
        m_pendingScene = scene;
        return;
    }
}

void NeighborsHandler::blockScene(bool block)
{
    m_blocked = block;
    if (block || !m_pendingScene)
        return;
    QGraphicsScene *scene = m_pendingScene;
    m_pendingScene = nullptr;
    updateScene(scene);
}

void NeighborsHandler::handleNeighbors()
{
}
