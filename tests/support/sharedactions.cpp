/*
 * Creates named actions, registers them with ActionManager and puts them back into a neutral state
 * between tests. Registration returns the checkable actions first, then the plain ones.
 */
#include "support/sharedactions.h"

#include "app/actionmanager.h"

#include <QAction>
#include <QSignalBlocker>

namespace {

QAction *registerAction(QObject *owner, const char *name, bool checkable)
{
    auto *action = new QAction(owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    ActionManager::getInstance()->bindButton(nullptr, action);
    return action;
}

} // namespace

QList<QAction *> registerSharedActions(QObject *owner, std::initializer_list<const char *> checkable,
                                       std::initializer_list<const char *> plain)
{
    QList<QAction *> actions;
    for (const char *name : checkable)
        actions.append(registerAction(owner, name, true));
    for (const char *name : plain)
        actions.append(registerAction(owner, name, false));
    return actions;
}

void resetSharedActions(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        // Keeps toggled() and changed() from reaching slots connected to the action.
        const QSignalBlocker blocker(action);
        action->setChecked(false);
        action->setEnabled(true);
        action->setData(QVariant());
        // Setting an invalid QVariant removes the dynamic property altogether.
        action->setProperty("point", QVariant());
    }
}
