#include "app/actionmanager.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>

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

    // A click runs the command only while it is enabled: a disabled command must not
    // run, nor change its checked state, from a button that was clicked programmatically
    // or before it learnt that its command is disabled. A checkable button that toggled
    // itself takes the command's state back.
    connect(button, &QAbstractButton::clicked, action, [action, button = QPointer<QAbstractButton>(button)] {
        if (action->isEnabled())
            action->trigger();
        // The command may have closed the window that held the button.
        if (button && button->isCheckable())
            button->setChecked(action->isChecked());
    });
    if (button->isCheckable()) {
        // The button's state at binding time wins; later the action leads.
        action->setChecked(button->isChecked());
        connect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
    }
    connect(action, &QAction::changed, this, &ActionManager::onActionChanged, Qt::UniqueConnection);
    // The action may have been disabled long before: no change signal will tell the button.
    updateButtons(action);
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
    if (auto *action = qobject_cast<QAction *>(sender()))
        updateButtons(action);
}

void ActionManager::updateButtons(QAction *action)
{
    const bool enabled = action->isEnabled();
    const QList<QAbstractButton *> buttons = m_buttons.values(action);
    for (QAbstractButton *button : buttons) {
        if (!button)
            continue;
        button->setEnabled(enabled);
        if (button->isCheckable() && action->isCheckable())
            button->setChecked(action->isChecked());
    }
}
