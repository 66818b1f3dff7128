#pragma once

#include <QList>

#include <initializer_list>

class QAction;
class QObject;

// The shared actions a test program needs, registered with ActionManager as the main window
// would register them (no button), owned by owner, in the order given:
//
//     m_actions = registerSharedActions(this, {"action_show_parents"}, {"action_append_anchor"});
//
// ActionManager finds them by object name for the whole program.
QList<QAction *> registerSharedActions(QObject *owner, std::initializer_list<const char *> checkable,
                                       std::initializer_list<const char *> plain = {});
// Back to unchecked, enabled and without data or "point", without any signal, before each test.
void resetSharedActions(const QList<QAction *> &actions);
