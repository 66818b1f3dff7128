/*
 * Drives a ScheduleTableWidget the way a user does, by clicks, keys, context menu and the window's
 * schedule actions, and checks the rows shown together with the project's TDOAModel behind them.
 * Each test builds its own ListFixture, which shows the list in a docked main window bound to a
 * project of three schedules. A message box or dialog holds up the call that opens it, so its
 * answer has to be arranged beforehand: message boxes through ScriptedPrompts, the merge dialog
 * through whenModal. A filled list ends with an empty row, into which a new schedule is typed.
 */
#include "app/actionmanager.h"
#include "autoschedule/autoschedulehandler.h"
#include "document/document.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "schedule/mergeschedulesdialog.h"
#include "schedule/scheduletablewidget.h"
#include "support/autoschedulefixture.h"
#include "support/contextmenu.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Each name starts with the seven characters "action_", which ScheduleActions cuts off to get the
// action's text. A name of another form would get a mangled text.
const QStringList kActionNames{"action_append_schedule", "action_clone_schedule", "action_remove_schedule",
                               "action_default_schedule"};

// The window's schedule actions, registered as the main window registers them.
struct ScheduleActions
{
    // Each action keeps its full name as object name, by which operator[] finds it, and gets the
    // shortened one as text, by which the menu tests recognise it: "action_clone_schedule" shows
    // as "clone_schedule".
    ScheduleActions()
    {
        for (const QString &name : kActionNames) {
            auto *action = new QAction(name.mid(7), &owner);
            action->setObjectName(name);
            ActionManager::getInstance()->bindButton(nullptr, action);
        }
    }
    // Gives null for a name that was not registered. Callers use the result unchecked, so the
    // names in the tests must match kActionNames exactly.
    QAction *operator[](const QString &name) const { return owner.findChild<QAction *>(name); }

    // Parent of the actions, so they are deleted together with this struct.
    QObject owner;
};

// The list as the schedule dock holds it: in the left pane of a splitter inside a dock of
// a shown main window, bound to a project with schedules A, C and B (C selected, B default).
struct ListFixture
{
    // Fills the project first and binds the document last, so the list meets a project that
    // already has its default and its selection. Pass false to leave the actions unregistered; the
    // context menu is then expected to show the list's own entries such as "&Clone".
    explicit ListFixture(bool registerActions = true)
    {
        if (registerActions)
            actions = std::make_unique<ScheduleActions>();
        // Added in the order A, C, B, so that rows reading A, B, C prove sorting and not just the
        // order of insertion.
        a = project.addSchedule("A", false);
        c = project.addSchedule("C", false);
        b = project.addSchedule("B", false);
        // Default and selection lie on different schedules, so a test can tell the bold row from
        // the current one.
        model()->setScheduleAsDefault(b, false);
        model()->selectSchedule(c);

        dock = new QDockWidget(&window);
        splitter = new QSplitter(Qt::Horizontal, dock);
        auto *files = new QWidget(splitter);
        list = new ScheduleTableWidget(files);
        (new QHBoxLayout(files))->addWidget(list);
        // A widget created with the splitter as parent becomes a pane, in order of creation: the
        // list's pane is index 0 and this plain one index 1.
        new QWidget(splitter);
        // Panes as narrow as asked and exactly 400 pixels between them.
        files->setMinimumWidth(1);
        // The handle takes its own width out of the splitter. With a handle of 5 pixels the
        // splitter is 405 wide and the panes still share 400, which appendCreatesAndRevealsTheList
        // counts on.
        splitter->setFixedWidth(400 + splitter->handleWidth());
        dock->setWidget(splitter);
        window.setCentralWidget(new QWidget);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);

        // The schedule dock's form.
        list->horizontalHeader()->hide();
        list->verticalHeader()->hide();
        list->horizontalHeader()->setStretchLastSection(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        // type() depends on the double click opening an editor.
        list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

        handler = new AutoScheduleHandler(dock);
        list->setAutoScheduleHandler(handler);
        list->setDocument(project.document());
        window.resize(800, 400);
        window.show();
        window.activateWindow();
        // Focus needs an active window: type() finds its editor through
        // QApplication::focusWidget(), and the append test checks hasFocus().
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    TDOAModel *model() const { return project.tdoa(); }

    // Reads column 0 from top to bottom and includes the empty row as "". The item is used
    // unchecked, so each row must have one.
    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts.append(list->item(row, 0)->text());
        return texts;
    }

    // Includes the empty row, so three schedules give four weights, in the same order as rows().
    QList<int> weights() const
    {
        QList<int> result;
        for (int row = 0; row < list->rowCount(); ++row)
            result.append(list->item(row, 0)->font().weight());
        return result;
    }

    // Gives the first row with exactly this text, or -1 if there is none, which deleteAsksFirst
    // reads as "row gone". An empty text finds the empty row.
    int rowOf(const QString &text) const
    {
        const QStringList texts = rows();
        return texts.indexOf(text);
    }

    QString currentText() const { return list->currentItem() ? list->currentItem()->text() : QStringLiteral("<none>"); }

    // The model's side of the selection, while currentText() is the list's side. Tests compare
    // both to see that the two agree.
    QString selectedName() const
    {
        const TDOASchedule *selected = model()->getSelectedSchedule();
        return selected ? selected->getName() : QStringLiteral("<none>");
    }

    // The rectangle is in viewport coordinates, so mouse events at this point must go to
    // list->viewport() and not to the list itself.
    QPoint centreOf(int row) const { return list->visualItemRect(list->item(row, 0)).center(); }

    void click(int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row)); }

    // Double-clicks the row, types the text over the cell's text and presses Return.
    void type(int row, const QString &text)
    {
        // QTest's double click is the second press alone.
        click(row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row));
        QLineEdit *editor = nullptr;
        // The assignment is part of the condition, so each retry looks up the focus widget anew.
        // While another kind of widget has the focus the cast gives null and the wait goes on.
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        // With the whole text selected, the first key replaces the old name instead of adding to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // The delegate commits once the editor has had the key press.
        const QPointer<QLineEdit> open = editor;
        QTest::keyClick(editor, Qt::Key_Return);
        // A closed editor may be deleted or merely hidden. The QPointer turns null on deletion, so
        // either state ends the wait.
        QTRY_VERIFY(!open || !open->isVisible());
    }

    // Members are destroyed in reverse order: the window with the list goes first, then the
    // actions, the project and the prompts. The project is therefore still there while the list is
    // torn down.
    ScriptedPrompts prompts;
    AutoScheduleFixture project;
    std::unique_ptr<ScheduleActions> actions;
    TDOASchedule *a = nullptr;
    TDOASchedule *b = nullptr;
    TDOASchedule *c = nullptr;
    QMainWindow window;
    // The dock is a child of the window, and the splitter, the list and the handler hang below the
    // dock, so the window deletes them all. These pointers own nothing.
    QDockWidget *dock = nullptr;
    QSplitter *splitter = nullptr;
    ScheduleTableWidget *list = nullptr;
    AutoScheduleHandler *handler = nullptr;
};

// Right-clicks the row (the empty row included), reads the context menu's entries and
// clicks the one named (or closes the menu when none is).
QList<MenuEntry> runContextMenu(ListFixture &f, int row, const QString &click = QString())
{
    // The plain click makes the row current, and so selects its schedule, before the menu opens.
    // The menu then acts on that row.
    f.click(row);
    return runContextMenu(f.list->viewport(), f.centreOf(row), click);
}

// Runs action once a modal window of type T is open (the caller then opens it).
template <class T>
void whenModal(const std::function<void(T *)> &action)
{
    // The call that opens a modal window returns only when the window is closed, so nothing after
    // that call could operate it. A timer still fires in the window's own event loop and looks for
    // it every 10 ms.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        // A modal window of another type casts to null and is passed over; polling goes on until
        // one of type T is active.
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            // Stopped before the action runs, so that no further timeout calls it a second time if
            // it processes events.
            poll->stop();
            action(window);
        }
    });
    poll->start();
}

// Writes each item as connector text, space and slot, in item order, so two connectors read "a ->
// b 4A, c -> d 5B". A schedule without items gives an empty string.
QString connectorsOf(const TDOASchedule *schedule)
{
    QStringList texts;
    for (const TDOAScheduleItem *item : schedule->getItems())
        texts.append(item->connectorText() + QLatin1Char(' ') + item->getSlot());
    return texts.join(QStringLiteral(", "));
}

// The three ways to ask for a deletion. deleteAsksFirst holds them to the same prompts and the
// same outcome.
enum class Trigger { Key, Menu, Action };

// Deletes the current schedule the given way.
void deleteCurrent(ListFixture &f, Trigger trigger)
{
    // The menu path clicks the row it is given, so passing the current row keeps the selection
    // where the caller put it.
    const int row = f.list->currentRow();
    switch (trigger) {
    case Trigger::Key:
        QTest::keyClick(f.list, Qt::Key_Delete);
        break;
    case Trigger::Menu:
        runContextMenu(f, row, QStringLiteral("remove_schedule"));
        break;
    // Only for a fixture built with registered actions; f.actions is null otherwise.
    case Trigger::Action:
        (*f.actions)["action_remove_schedule"]->trigger();
        break;
    }
}

} // namespace

// QTest keeps table data in QVariants, so both types must be known as metatypes before addColumn
// and QFETCH can use them. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestScheduleTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void listsSchedulesSortedWithDefaultInBold()
    {
        ListFixture f;
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C", ""}));
        // The fourth weight belongs to the empty row; mid(0, 3) leaves those of A, B and C.
        QCOMPARE(f.weights().mid(0, 3), (QList<int>{QFont::Normal, QFont::Bold, QFont::Normal}));
        QCOMPARE(f.currentText(), QStringLiteral("C"));
        QCOMPARE(ScheduleTableWidget::getData(f.list->item(3, 0)), nullptr);

        // Making a row current selects its schedule; the empty row selects none.
        f.click(f.rowOf("A"));
        QCOMPARE(f.model()->getSelectedSchedule(), f.a);
        f.click(3);
        QCOMPARE(f.model()->getSelectedSchedule(), nullptr);
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C", ""}));

        // And the other way round.
        f.model()->selectSchedule(f.b);
        QCOMPARE(f.currentText(), QStringLiteral("B"));
        // A null selection in the model takes the current item away altogether and does not move
        // it to the empty row.
        f.model()->selectSchedule(nullptr);
        QCOMPARE(f.list->currentItem(), nullptr);
    }

    void followsModelNotifications_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("pressF5");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"A", "B", "C", ""};
        QTest::newRow("clear empties the list") << int(Clear) << false << QStringList{};
        // Only the notification is sent and B stays in the model, so the missing row comes from
        // the list handling the code itself.
        QTest::newRow("remove drops the row") << int(Remove) << false << QStringList{"A", "C", ""};
        QTest::newRow("insert rebuilds") << int(Insert) << false << all;
        QTest::newRow("update rebuilds") << int(Update) << false << all;
        QTest::newRow("refresh rebuilds") << int(Refresh) << false << all;
        // F5 has no notification code. The -1 only differs from Clear and Remove, so that the list
        // is emptied first, and is never passed to the model.
        QTest::newRow("F5 rebuilds") << -1 << true << all;
    }

    void followsModelNotifications()
    {
        QFETCH(int, code);
        QFETCH(bool, pressF5);
        QFETCH(QStringList, expected);
        ListFixture f;
        // Codes that rebuild are seen on a list that lost its rows.
        if (code != Clear && code != Remove) {
            f.model()->notifyScheduleEvent(Clear, nullptr);
            QCOMPARE(f.list->rowCount(), 0);
        }
        if (pressF5)
            QTest::keyClick(f.list, Qt::Key_F5);
        else
            f.model()->notifyScheduleEvent(eNotify(code), code == Remove ? f.b : nullptr);
        QCOMPARE(f.rows(), expected);
        // Neither a rebuild nor a clear selects anything of its own.
        QCOMPARE(f.model()->getSelectedSchedule(), f.c);
    }

    void typingIntoRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("selected");
        QTest::newRow("new schedule, trimmed") << "" << "  X  " << QStringList{"A", "B", "C", "X", ""} << "X";
        QTest::newRow("new schedule sorted in") << "" << "Bb" << QStringList{"A", "B", "Bb", "C", ""} << "Bb";
        // A already holds the name, so the renamed schedule gets a counter and becomes "A (2)";
        // the number of rows does not change.
        QTest::newRow("rename to a taken name") << "B" << "A" << QStringList{"A", "A (2)", "C", ""} << "A (2)";
        // Blanks trim to nothing. The old name stays and the schedule must not even count as
        // changed.
        QTest::newRow("rename to blanks") << "B" << "   " << QStringList{"A", "B", "C", ""} << "B";
    }

    void typingIntoRows()
    {
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QFETCH(QString, selected);
        ListFixture f;
        f.type(f.rowOf(row), typed);
        QCOMPARE(f.rows(), expected);
        QCOMPARE(f.selectedName(), selected);
        QCOMPARE(f.currentText(), selected);
        // The empty row exists in the list alone, so five expected rows mean four schedules in the
        // model.
        QCOMPARE(f.model()->getShowSchedules().size(), expected.size() - 1);
        if (typed.trimmed().isEmpty())
            QVERIFY(!f.b->isChanged());
    }

    void appendCreatesAndRevealsTheList()
    {
        ListFixture f;
        f.dock->hide();
        // A size of 0 collapses the pane in spite of its minimum width, as dragging the handle to
        // the edge would.
        f.splitter->setSizes({0, 400});
        QCOMPARE(f.splitter->sizes().at(0), 0);

        (*f.actions)["action_append_schedule"]->trigger();
        QCOMPARE(f.selectedName(), QStringLiteral("New schedule"));
        QVERIFY(f.dock->isVisible());
        // The collapsed pane is given 50 pixels and the other keeps 400 - 50 = 350.
        QCOMPARE(f.splitter->sizes(), (QList<int>{50, 350}));
        QVERIFY(f.list->hasFocus());

        (*f.actions)["action_append_schedule"]->trigger();
        QCOMPARE(f.selectedName(), QStringLiteral("New schedule (2)"));
        QCOMPARE(f.currentText(), QStringLiteral("New schedule (2)"));
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C", "New schedule", "New schedule (2)", ""}));
        QVERIFY(f.model()->findSchedule("New schedule (2)")->isInserted());
    }

    void cloneCopiesTheCurrentSchedule()
    {
        ListFixture f;
        f.project.connect(f.b, "a", "b", 1, "4A");
        f.project.connect(f.b, "c", "d", 1, "5B");
        f.click(f.rowOf("B"));

        (*f.actions)["action_clone_schedule"]->trigger();
        TDOASchedule *copy = f.model()->getSelectedSchedule();
        QVERIFY(copy != f.b);
        QCOMPARE(copy->getName(), QStringLiteral("B (2)"));
        QVERIFY(copy->getUID() != f.b->getUID());
        // Copying the default schedule must not produce a second default.
        QVERIFY(!copy->getBool("default"));
        QVERIFY(copy->isInserted());
        QCOMPARE(connectorsOf(copy), QStringLiteral("a -> b 4A, c -> d 5B"));
        // Equal connector texts with different item pointers: the copy has items of its own, so
        // editing one schedule does not reach into the other.
        QVERIFY(copy->getItems().first() != f.b->getItems().first());
        QCOMPARE(f.rows(), (QStringList{"A", "B", "B (2)", "C", ""}));
        QCOMPARE(f.currentText(), QStringLiteral("B (2)"));
        // Row 1 is B and row 2 its copy.
        QCOMPARE(f.weights().at(1), int(QFont::Bold));
        QCOMPARE(f.weights().at(2), int(QFont::Normal));
    }

    void actionsOnTheEmptyRowDoNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("clone") << "action_clone_schedule";
        QTest::newRow("remove") << "action_remove_schedule";
        QTest::newRow("default") << "action_default_schedule";
    }

    void actionsOnTheEmptyRowDoNothing()
    {
        QFETCH(QString, action);
        ListFixture f;
        f.click(3);
        (*f.actions)[action]->trigger();
        // Pressed in each data row besides the action, since the key must stay as silent on the
        // empty row as the action does.
        QTest::keyClick(f.list, Qt::Key_Delete);
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C", ""}));
        QCOMPARE(f.model()->getAllSchedules().size(), 3);
        QCOMPARE(f.model()->getDefaultSchedule(), QStringLiteral("B"));
        QVERIFY(f.prompts.calls().isEmpty());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("removed");
        const QString refusal = "The selected item ('B') is the default schedule and cannot be deleted.";
        const QString question = "Do you want to delete selected item ('C')?";
        // Ok serves twice in this table: it answers the refusal box and it tells the test below to
        // expect a refusal with a single button instead of a question.
        QTest::newRow("default by key") << Trigger::Key << "B" << QMessageBox::Ok << refusal << false;
        QTest::newRow("default by menu") << Trigger::Menu << "B" << QMessageBox::Ok << refusal << false;
        QTest::newRow("default by action") << Trigger::Action << "B" << QMessageBox::Ok << refusal << false;
        QTest::newRow("yes by key") << Trigger::Key << "C" << QMessageBox::Yes << question << true;
        QTest::newRow("yes by menu") << Trigger::Menu << "C" << QMessageBox::Yes << question << true;
        QTest::newRow("yes by action") << Trigger::Action << "C" << QMessageBox::Yes << question << true;
        QTest::newRow("no by key") << Trigger::Key << "C" << QMessageBox::No << question << false;
        QTest::newRow("no by menu") << Trigger::Menu << "C" << QMessageBox::No << question << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(Trigger, trigger);
        QFETCH(QString, name);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, text);
        QFETCH(bool, removed);
        ListFixture f;
        TDOASchedule *target = f.model()->findSchedule(name);
        f.click(f.rowOf(name));
        f.prompts.answerMessage(answer);

        deleteCurrent(f, trigger);
        QCOMPARE(f.prompts.calls().size(), 1);
        const ScriptedPrompts::Call &call = f.prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Deleting..."));
        QCOMPARE(call.text, text);
        QCOMPARE(call.icon, QMessageBox::Warning);
        if (answer == QMessageBox::Ok) {
            QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        } else {
            QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
            // No is preselected, so a hasty Return deletes nothing.
            QCOMPARE(call.defaultButton, QMessageBox::No);
        }

        // Deleting only flags the schedule. It stays in getAllSchedules() with isDeleted() set,
        // and just its row goes, which turns four rows into three.
        QCOMPARE(target->isDeleted(), removed);
        QVERIFY(f.model()->getAllSchedules().contains(target));
        QCOMPARE(f.rowOf(name) < 0, removed);
        QCOMPARE(f.rows().size(), removed ? 3 : 4);
        QCOMPARE(f.model()->getDefaultSchedule(), QStringLiteral("B"));
    }

    void setAsDefault_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }

    void setAsDefault()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        ListFixture f;
        const QString activeBefore = f.model()->getSettings().getActiveScheduleUID();
        f.click(f.rowOf("A"));
        f.prompts.answerMessage(answer);

        (*f.actions)["action_default_schedule"]->trigger();
        const ScriptedPrompts::Call &call = f.prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Set as default..."));
        QCOMPARE(call.text, QStringLiteral("Do you want to set selected item ('A') as default schedule?"));
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::Yes);

        const bool yes = answer == QMessageBox::Yes;
        // Yes moves the bold weight from B to A, so the weights read bold, normal, normal, normal.
        // The last one is the empty row.
        QCOMPARE(f.weights(), (QList<int>{yes ? QFont::Bold : QFont::Normal, yes ? QFont::Normal : QFont::Bold,
                                          QFont::Normal, QFont::Normal}));
        // A new default also becomes the active schedule in the project's settings; a No leaves
        // the old UID there.
        QCOMPARE(f.model()->getSettings().getActiveScheduleUID(), yes ? f.a->getUID() : activeBefore);
        QCOMPARE(f.currentText(), QStringLiteral("A"));
    }

    void contextMenuEntries_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("schedules");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("enabled");
        const QStringList all{"clone_schedule", "remove_schedule", "&Merge", "Calculate &Slots", "&Verify",
                              "default_schedule"};
        QTest::newRow("another schedule") << true << 3 << "A" << all;
        // The default cannot be made default again, so that entry is disabled. Deleting stays
        // enabled, because the refusal comes as a message, as deleteAsksFirst checks.
        QTest::newRow("the default") << true << 3 << "B"
                                     << QStringList{"clone_schedule", "remove_schedule", "&Merge",
                                                    "Calculate &Slots", "&Verify"};
        QTest::newRow("the empty row") << true << 3 << "" << QStringList{};
        QTest::newRow("two schedules") << true << 2 << "A" << all;
        // A single schedule has no other to merge with, so "&Merge" alone is disabled.
        QTest::newRow("one schedule") << true << 1 << "A"
                                      << QStringList{"clone_schedule", "remove_schedule", "Calculate &Slots",
                                                     "&Verify", "default_schedule"};
        QTest::newRow("own entries") << false << 3 << "A"
                                     << QStringList{"&Clone", "&Delete", "&Merge", "Calculate &Slots", "&Verify",
                                                    "Set as &Default"};
    }

    void contextMenuEntries()
    {
        QFETCH(bool, registered);
        QFETCH(int, schedules);
        QFETCH(QString, row);
        QFETCH(QStringList, enabled);
        ListFixture f(registered);
        // Without B (the default) and C as asked.
        if (schedules < 3)
            f.model()->removeSchedule(f.c);
        // The removals add up: two schedules are A and B, one is A alone. A exists in each case,
        // so its row can always be looked up.
        if (schedules < 2)
            f.model()->removeSchedule(f.b);

        const QList<MenuEntry> entries = runContextMenu(f, f.rowOf(row));
        QStringList texts;
        for (const MenuEntry &entry : entries)
            texts.append(entry.text);
        const QStringList clone{registered ? "clone_schedule" : "&Clone"};
        const QStringList remove{registered ? "remove_schedule" : "&Delete"};
        const QStringList setDefault{registered ? "default_schedule" : "Set as &Default"};
        // The order of the entries and the separators, read as "-", is the same with and without
        // registered actions. Only the texts of clone, delete and default differ.
        QCOMPARE(texts, (clone + remove + QStringList{"&Merge", "-", "Calculate &Slots", "&Verify", "-"} + setDefault));
        QCOMPARE(enabledEntries(entries), enabled);
        // The registered actions keep the state the menu gave them.
        if (registered)
            QCOMPARE((*f.actions)["action_clone_schedule"]->isEnabled(), !row.isEmpty());
    }

    void ownMenuEntriesWork()
    {
        ListFixture f(false);
        f.prompts.answerMessage(QMessageBox::Yes);
        runContextMenu(f, f.rowOf("A"), "Set as &Default");
        QCOMPARE(f.model()->getDefaultSchedule(), QStringLiteral("A"));

        // Cloning asks nothing, so no answer is queued for it.
        runContextMenu(f, f.rowOf("A"), "&Clone");
        QCOMPARE(f.selectedName(), QStringLiteral("A (2)"));

        f.prompts.answerMessage(QMessageBox::Yes);
        runContextMenu(f, f.rowOf("C"), "&Delete");
        QVERIFY(f.c->isDeleted());
        QCOMPARE(f.rows(), (QStringList{"A", "A (2)", "B", ""}));
    }

    void mergeRunsTheMergeDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void mergeRunsTheMergeDialog()
    {
        QFETCH(bool, accept);
        ListFixture f;
        // The same slot with different anchors, so both connectors can stand side by side in the
        // merged schedule.
        f.project.connect(f.a, "a", "b", 1, "4A");
        f.project.connect(f.c, "c", "d", 1, "4A");
        QString title;
        // Must be set up before the menu entry is clicked. The locals are captured by reference,
        // which holds because the lambda runs while runContextMenu is still waiting for the
        // dialog. The title stays empty if no dialog came.
        whenModal<MergeSchedulesDialog>([&](MergeSchedulesDialog *dialog) {
            title = dialog->windowTitle();
            auto *table = child<QTableWidget>(dialog, "otherScheduleTable");
            const QList<QTableWidgetItem *> found = table->findItems("C", Qt::MatchExactly);
            if (!found.isEmpty())
                QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  table->visualItemRect(found.first()).center());
            auto *box = child<QDialogButtonBox>(dialog, "buttonBox");
            QTest::mouseClick(box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        runContextMenu(f, f.rowOf("A"), "&Merge");
        QCOMPARE(title, QStringLiteral("Merge Schedules"));
        if (accept) {
            // Merging makes a new schedule named after A and selects it; A and C keep their own
            // rows.
            QCOMPARE(f.selectedName(), QStringLiteral("A (2)"));
            QCOMPARE(connectorsOf(f.model()->getSelectedSchedule()), QStringLiteral("a -> b 4A, c -> d 4A"));
            QCOMPARE(f.rows(), (QStringList{"A", "A (2)", "B", "C", ""}));
            QCOMPARE(f.currentText(), QStringLiteral("A (2)"));
        } else {
            QCOMPARE(f.selectedName(), QStringLiteral("A"));
            QCOMPARE(f.model()->getAllSchedules().size(), 3);
        }
    }

    void anotherDocumentMovesTheList()
    {
        ListFixture f;
        AutoScheduleFixture other;
        other.addSchedule("Z");
        f.list->setDocument(other.document());
        QCOMPARE(f.rows(), (QStringList{"Z", ""}));
        QCOMPARE(f.currentText(), QStringLiteral("Z"));

        // The first project no longer reaches the list; the actions work on the second.
        f.model()->notifyScheduleEvent(Clear, nullptr);
        QCOMPARE(f.rows(), (QStringList{"Z", ""}));
        (*f.actions)["action_append_schedule"]->trigger();
        QVERIFY(other.tdoa()->findSchedule("New schedule"));
        QVERIFY(!f.model()->findSchedule("New schedule"));

        // other was declared after the fixture and is destroyed before it, so the list also has to
        // let go of that document here.
        f.list->setDocument(nullptr);
        QCOMPARE(f.list->rowCount(), 0);
        (*f.actions)["action_append_schedule"]->trigger();
        // These are Z and the one "New schedule" from above: without a document the action adds
        // nothing.
        QCOMPARE(other.tdoa()->getAllSchedules().size(), 2);
    }
};

MORVANDE_TEST_MAIN(TestScheduleTableWidget)
#include "tst_scheduletablewidget.moc"
