#pragma once

#include <QMultiHash>
#include <QObject>

class QAbstractButton;
class QAction;

// Process-wide registry of the main window's commands. Panels find a command by its
// object name instead of holding the main window, and every tool button registered
// with a command follows it: a click triggers the command, the command's checked state
// shows on the button and its enabled state enables the button.
//
// The registry owns neither actions nor buttons; both belong to the main window's
// widget tree. A pair (action, null) makes an action findable without a button.
class ActionManager : public QObject
{
    Q_OBJECT
public:
    static ActionManager *getInstance();

    // Registers the pair once; a real button is connected to the action.
    void bindButton(QAbstractButton *button, QAction *action);
    // The first registered action whose object name equals name (case-sensitive), or null.
    QAction *findAction(const QString &name) const;
    // The buttons bound to the action, in binding order; registrations without a button
    // are left out.
    QList<QAbstractButton *> getButtons(QAction *action) const;

    // Shows the action's enabled and checked state on its buttons; for a change made
    // while the action's signals were blocked.
    void updateButtons(QAction *action);

public slots:
    // Mirrors the sending action's enabled and checked state on its buttons.
    void onActionChanged();

private:
    ActionManager() = default;

    QMultiHash<QAction *, QAbstractButton *> m_buttons;
    // Registration order, so that a lookup is deterministic.
    QList<QAction *> m_actions;
};
