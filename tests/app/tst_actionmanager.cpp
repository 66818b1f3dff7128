/*
 * Checks the registry that ties actions to buttons: finding an action by name, passing clicks and
 * states between an action and its buttons, and forgetting either once it is destroyed. The tests
 * register actions through bindButton, then change one side and look at the other. The registry is
 * shared by the whole process, while the actions and buttons belong to owners local to a test and
 * go away with them.
 */
#include "app/actionmanager.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestActionManager : public QObject
{
    Q_OBJECT
private:
    // Each test registers actions under names of its own: the registry lives for the
    // whole process, like in the application.
    static QAction *makeAction(QObject *owner, const QString &name, bool checkable = false)
    {
        auto *action = new QAction(name, owner);
        action->setObjectName(name);
        action->setCheckable(checkable);
        return action;
    }

private slots:
    void findsOnlyRegisteredActionsByExactName()
    {
        QObject owner;
        QAction *commit = makeAction(&owner, QStringLiteral("action_find_commit"));
        makeAction(&owner, QStringLiteral("action_find_never_registered"));
        // A null button registers the action alone, with nothing to click.
        ActionManager::getInstance()->bindButton(nullptr, commit);

        ActionManager *registry = ActionManager::getInstance();
        QCOMPARE(registry->findAction(QStringLiteral("action_find_commit")), commit);
        QCOMPARE(registry->findAction(QStringLiteral("action_find_never_registered")), nullptr);
        // The lookup is case-sensitive, and an empty name finds nothing.
        QCOMPARE(registry->findAction(QStringLiteral("ACTION_FIND_COMMIT")), nullptr);
        QCOMPARE(registry->findAction(QString()), nullptr);
    }

    void bindingTwiceConnectsOnce()
    {
        QWidget window;
        QAction *action = makeAction(&window, QStringLiteral("action_bind_twice"));
        auto *button = new QToolButton(&window);
        ActionManager::getInstance()->bindButton(button, action);
        ActionManager::getInstance()->bindButton(button, action);

        // Had the second binding connected again, the one click would trigger the action twice.
        QSignalSpy triggered(action, &QAction::triggered);
        button->click();
        QCOMPARE(triggered.count(), 1);
    }

    void checkedButtonWinsAtBindingThenFollowsAction()
    {
        QWidget window;
        QAction *action = makeAction(&window, QStringLiteral("action_show_parents_test"), true);
        auto *network = new QToolButton(&window);
        auto *view = new QToolButton(&window);
        network->setCheckable(true);
        view->setCheckable(true);
        // Checked before binding, while the action is still unchecked: binding copies the button's
        // state to the action, not the other way round.
        network->setChecked(true);

        ActionManager::getInstance()->bindButton(network, action);
        QVERIFY(action->isChecked());
        ActionManager::getInstance()->bindButton(view, action);
        // The second button was unchecked when bound, and it wins too.
        QVERIFY(!action->isChecked());
        // The unchecked state went from the second button to the action and on to the first
        // button.
        QVERIFY(!network->isChecked());

        // A click on either button toggles that button, then the action, then the other button: on
        // through view here, off through network below.
        view->click();
        QVERIFY(action->isChecked());
        QVERIFY(network->isChecked());
        QVERIFY(view->isChecked());

        network->click();
        QVERIFY(!action->isChecked());
        QVERIFY(!view->isChecked());
    }

    void buttonsMirrorEnabledStateOnly()
    {
        QWidget window;
        QAction *action = makeAction(&window, QStringLiteral("action_mirror_enabled"));
        auto *first = new QToolButton(&window);
        auto *second = new QToolButton(&window);
        ActionManager::getInstance()->bindButton(first, action);
        ActionManager::getInstance()->bindButton(second, action);
        // A null binding after real ones must leave those in place; both buttons still follow
        // below.
        ActionManager::getInstance()->bindButton(nullptr, action);

        action->setEnabled(false);
        QVERIFY(!first->isEnabled());
        QVERIFY(!second->isEnabled());

        action->setEnabled(true);
        QVERIFY(first->isEnabled());
        QVERIFY(second->isEnabled());

        action->setVisible(false);
        // Visibility is not passed on. isHidden reads the button's own flag, since in a window
        // that was never shown isVisible would be false anyway.
        QVERIFY(!first->isHidden());
        QVERIFY(!second->isHidden());
    }

    // A command disabled before its button is bound: no change signal will ever tell the button.
    void bindingShowsTheCommandsStateAndADisabledCommandNeverRuns()
    {
        QWidget window;
        QAction *action = makeAction(&window, QStringLiteral("action_disabled_before_binding"), true);
        action->setEnabled(false);
        auto *button = new QToolButton(&window);
        button->setCheckable(true);
        ActionManager::getInstance()->bindButton(button, action);
        QVERIFY(!button->isEnabled());

        // Programmatically, as a script or an accessibility tool would.
        QSignalSpy triggered(action, &QAction::triggered);
        // A disabled button ignores click(), so it is enabled by hand to let the click get as far
        // as the command.
        button->setEnabled(true);
        button->click();
        QCOMPARE(triggered.count(), 0);
        QVERIFY(!action->isChecked());
        // The click checked the button for a moment; it has to fall back to the state of the
        // command that did not run.
        QVERIFY(!button->isChecked());

        // A checked state set while the command's signals were blocked reaches the button on request.
        {
            // The blocker lives only to the closing brace. Within it setChecked emits nothing, so
            // the button cannot follow until updateButtons is called.
            const QSignalBlocker blocker(action);
            action->setChecked(true);
        }
        QVERIFY(!button->isChecked());
        ActionManager::getInstance()->updateButtons(action);
        QVERIFY(button->isChecked());
        // The same call restores the enabled state too: the button enabled by hand above is
        // disabled again, like its command.
        QVERIFY(!button->isEnabled());
    }

    void getButtonsListsRealButtonsInBindingOrder()
    {
        QWidget window;
        QAction *action = makeAction(&window, QStringLiteral("action_buttons_listed"));
        QAction *other = makeAction(&window, QStringLiteral("action_buttons_other"));
        auto *first = new QToolButton(&window);
        auto *second = new QToolButton(&window);
        auto *third = new QToolButton(&window);
        ActionManager *registry = ActionManager::getInstance();
        QVERIFY(registry->getButtons(action).isEmpty());
        // Five bindings, but only two buttons for the action: the null one is not listed, the
        // third belongs to the other action, and the repeat of the first neither adds an entry nor
        // moves it.
        registry->bindButton(nullptr, action);
        registry->bindButton(first, action);
        registry->bindButton(third, other);
        registry->bindButton(second, action);
        registry->bindButton(first, action);

        QCOMPARE(registry->getButtons(action), (QList<QAbstractButton *>{first, second}));
        QCOMPARE(registry->getButtons(other), QList<QAbstractButton *>{third});
        // A deleted button leaves the list at once, so callers get no dangling pointer.
        delete first;
        QCOMPARE(registry->getButtons(action), QList<QAbstractButton *>{second});
        QVERIFY(registry->getButtons(nullptr).isEmpty());
    }

    void forgetsDestroyedActionsAndButtons()
    {
        // Held by pointer so that the window, and the action it owns, can be destroyed in the
        // middle of the test.
        auto window = std::make_unique<QWidget>();
        QAction *action = makeAction(window.get(), QStringLiteral("action_short_lived"));
        auto *button = new QToolButton(window.get());
        ActionManager::getInstance()->bindButton(button, action);

        // A button that goes first must not be touched when its action changes later.
        delete button;
        action->setEnabled(false);

        // Deletes the action through its parent; the registry must then answer null and not the
        // old pointer.
        window.reset();
        QCOMPARE(ActionManager::getInstance()->findAction(QStringLiteral("action_short_lived")), nullptr);
    }
};

MORVANDE_TEST_MAIN(TestActionManager)
#include "tst_actionmanager.moc"
