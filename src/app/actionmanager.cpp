#include "app/actionmanager.h"

#include <QAbstractButton>
#include <QAction>

ActionManager *ActionManager::getInstance()
{
    // Never destroyed: panels may look actions up until the very end of the run.
    static ActionManager *instance = new ActionManager;
    return instance;
}

void ActionManager::bindButton(QAbstractButton *button, QAction *action)
{
    if (!action)
        return;
    if (m_buttons.contains(action, button))
        return;
    if (!m_actions.contains(action)) {
        m_actions.append(action);
        // Actions and buttons belong to a window that may go before the registry does:
        // forget them when they are destroyed so that no lookup reaches a dead object.
        connect(action, &QObject::destroyed, this, [this, action] {
            m_buttons.remove(action);
            m_actions.removeAll(action);
        });
    }
    m_buttons.insert(action, button);
    if (!button)
        return;
    connect(button, &QObject::destroyed, this, [this, button] {
        for (auto it = m_buttons.begin(); it != m_buttons.end();) {
            if (it.value() == button)
                it = m_buttons.erase(it);
            else
                ++it;
        }
    });

    if (button->isCheckable()) {
        // The button's state at binding time wins; later the action leads.
        action->setChecked(button->isChecked());
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
    } else {
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
    }
    connect(action, &QAction::changed, this, &ActionManager::onActionChanged, Qt::UniqueConnection);
}

QAction *ActionManager::findAction(const QString &name) const
{
    for (QAction *action : m_actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QList<QAbstractButton *> ActionManager::getButtons(QAction *action) const
{
    // A multi-hash hands the values of one key newest first.
    const QList<QAbstractButton *> newestFirst = m_buttons.values(action);
    QList<QAbstractButton *> buttons;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        if (*it)
            buttons.append(*it);
    }
    return buttons;
}

void ActionManager::onActionChanged()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const bool enabled = action->isEnabled();
    const QList<QAbstractButton *> buttons = m_buttons.values(action);
    for (QAbstractButton *button : buttons) {
        if (button)
            button->setEnabled(enabled);
    }
}
