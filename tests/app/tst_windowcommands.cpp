/*
 * Drives the main window through its named actions and buttons and reads back what a user would
 * notice: docks, check marks, modal windows, stored preferences and the URL handed to the desktop.
 * Each test builds its own MainWindow, some of them inside a ProjectWindow, and finds widgets by
 * object name. The preferences object and QSettings outlive a test, so init() empties both first.
 * A modal window would hold up the command that opens it, so its answer is registered with
 * ModalScript or ScriptedPrompts before the trigger, and the tests then check that it was used.
 * Docks move by posted events, so settle() runs between a change of layout and the reading of it.
 */
#include "app/aboutdialog.h"
#include "app/gridproperties.h"
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "app/vornsetting.h"
#include "console/testdialog.h"
#include "coverage/coveragedialog.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/plangeometry.h"
#include "itdiagram/itdiagramwidget.h"
#include "ota/otawindow.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/docwidget.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {
// The same object the window's commands write to, so a test can read a command's effect here. It
// lives as long as the process, not as long as a window.
VornSetting *preferences()
{
    return VornSetting::getInstance();
}

// Looks the action up by its object name, so a renamed action shows up when the test runs and not
// when it is compiled.
QAction *action(const MainWindow &window, const char *name)
{
    return child<QAction>(&window, name);
}

// The central widget carries the plain object name "widget"; its getMode() tells whether the
// window is in the normal or the WIN mode.
DocWidget *workspace(const MainWindow &window)
{
    return child<DocWidget>(&window, "widget");
}

// A page taken out of a QTabWidget is not deleted, so it can still be found by name while
// indexOf() gives -1 for it. That is why the index decides here and not the existence of the page.
bool winlocPageShown(const MainWindow &window)
{
    return child<QTabWidget>(&window, "toolbar_tab")->indexOf(child<QWidget>(&window, "tab_winloc")) >= 0;
}

// Lets the window lay its docks out.
void settle()
{
    // Posted events, layout requests among them, are delivered first; processEvents() then handles
    // what they set off in turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The docks that entering the WIN mode hides. The log is left out, as no test expects it to be
// hidden there, and so are dock_clusters and dock_ranges, which the mode opens.
const QStringList kNormalDocks = {"dock_anchors", "dock_tracks", "dock_zones",     "dock_nodes", "dock_schedules",
                                  "dock_params",  "dock_serial", "dock_websocket", "dock_api"};

// Where each dock is, as a person sees it: open or not, floating or in which area, and where
// (unless the docks beside it may differ).
QStringList dockPlaces(const MainWindow &window, const QStringList &names, bool withGeometry = true)
{
    // One line of text per dock, in the order of the names, for instance "dock_nodes open area 2
    // 900,400 300x380". Comparing two such lists makes a failure name the dock that moved.
    QStringList places;
    for (const QString &name : names) {
        const auto *dock = child<QDockWidget>(&window, qPrintable(name));
        // isHidden() rather than !isVisible(): in a window that was not shown yet isVisible() is
        // false for every dock, and winlocModeStaysOffWhenTheModuleRefuses() compares docks in
        // such a window.
        QString place = name + (dock->isHidden() ? QStringLiteral(" closed") : QStringLiteral(" open"));
        // A floating dock still has an area it would return to, so the text gives either
        // "floating" or the area and not both.
        if (dock->isFloating())
            place += QStringLiteral(" floating");
        else
            place += QStringLiteral(" area %1").arg(int(window.dockWidgetArea(const_cast<QDockWidget *>(dock))));
        // A closed dock keeps some earlier geometry that nobody sees. Comparing it would report
        // differences that do not matter.
        if (withGeometry && !dock->isHidden()) {
            const QRect r = dock->geometry();
            place += QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        places.append(place);
    }
    return places;
}

// The nine normal docks followed by the log and the two docks of the WIN mode. The order is fixed,
// because lists built from it are compared element by element.
QStringList allDocks()
{
    return kNormalDocks + QStringList{"dock_log", "dock_clusters", "dock_ranges"};
}

// A window with a current project, which the WIN mode needs, and its docks in the default
// layout.
// A file project with one anchor in its current area, so that the self-localisation mode opens
// without a question.
struct ProjectWindow
{
    // The order of the members matters: they are destroyed from the last to the first, so reset
    // goes while the document and the window still exist, and the document goes before the window.
    MainWindow window;
    std::unique_ptr<Document> document = DocumentBuilder::build(
        R"({"anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1500, "y": 2500}]})");
    CurrentDocumentReset reset;

    ProjectWindow()
    {
        // The area is made current before the window gets the document, and the window gets its
        // size before the docks are arranged, so the default layout is worked out for 1200 x 800.
        // The window stays unshown here; tests that compare positions call show().
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
        window.setCurrentDocument(document.get(), false);
        window.resize(1200, 800);
        window.setDefaultDockGeometry();
    }
    // Hands the result back instead of checking it, because QVERIFY returns without a value and so
    // fits only void functions. Callers wrap the call in QVERIFY.
    bool show()
    {
        window.show();
        const bool exposed = QTest::qWaitForWindowExposed(&window);
        settle();
        return exposed;
    }
};

// Receives the URLs the application hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order of arrival, so a test can tell one opened URL from none or several.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to remain a slot
    // called "open" that takes one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};
}

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the test of the same name, which then runs once per row.
class TestWindowCommands : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every row. Without it a layout, a style or a preference left by
    // one window would decide how the next one starts.
    void init()
    {
        QSettings().clear();
        preferences()->clear();
    }

    // The focus column names the widget that should take the keyboard focus when the dock opens.
    // It is empty for the ranges dock, whose command should leave the focus outside the dock.
    void dockCommandsCloseAndOpenTheirDock_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dock");
        QTest::addColumn<QString>("focus");
        QTest::newRow("log") << "action_dock_log" << "dock_log" << "logTextEdit";
        QTest::newRow("anchors") << "action_dock_anchors" << "dock_anchors" << "anchors_view";
        QTest::newRow("trackables") << "action_dock_tracks" << "dock_tracks" << "tracks_view";
        QTest::newRow("zones") << "action_dock_zones" << "dock_zones" << "zones_view";
        QTest::newRow("nodes") << "action_dock_nodes" << "dock_nodes" << "nodes_view";
        QTest::newRow("schedules") << "action_dock_schedules" << "dock_schedules" << "schedules_view";
        QTest::newRow("parameters") << "action_dock_params" << "dock_params" << "params_view";
        QTest::newRow("serial") << "action_dock_serial" << "dock_serial" << "serial_view";
        QTest::newRow("stream") << "action_dock_websocket" << "dock_websocket" << "websocket_view";
        QTest::newRow("API") << "action_dock_api" << "dock_api" << "api_view";
        QTest::newRow("clusters") << "action_dock_clusters" << "dock_clusters" << "clusters_view";
        QTest::newRow("ranges") << "action_dock_ranges" << "dock_ranges" << "";
    }

    // Takes one dock through open, closed and open again, with its command doing the last two
    // steps. The check mark has to follow the dock each time.
    void dockCommandsCloseAndOpenTheirDock()
    {
        QFETCH(QString, command);
        QFETCH(QString, dock);
        QFETCH(QString, focus);
        MainWindow window;
        window.resize(1200, 800);
        window.setDefaultDockGeometry();
        window.show();
        // Waits until the window is active and not merely exposed, since
        // QApplication::focusWidget() has something to report only while a window of the
        // application is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *dockWidget = child<QDockWidget>(&window, qPrintable(dock));
        QAction *toggle = action(window, qPrintable(command));
        // Most docks are closed in the default layout or share a tab group. The dock has to be
        // open and in front here, so that the first trigger closes it instead of bringing it
        // forward.
        dockWidget->show();
        dockWidget->raise();
        settle();
        QVERIFY(toggle->isChecked());

        toggle->trigger();
        settle();
        QVERIFY(dockWidget->isHidden());
        QVERIFY(!toggle->isChecked());

        // Something else has the focus before the dock comes back.
        QWidget *elsewhere = workspace(window);
        // Focus still left in the dock from its first opening could otherwise satisfy the last
        // check without the command doing anything.
        elsewhere->setFocus();
        toggle->trigger();
        settle();
        QVERIFY(dockWidget->isVisible());
        QVERIFY(toggle->isChecked());
        // isVisible() is also true for a dock behind another one's tab; only a visible region that
        // is not empty shows that it is in front.
        QVERIFY(!dockWidget->visibleRegion().isEmpty());
        if (focus.isEmpty()) {
            // isAncestorOf() gives false for a null pointer, so having no focus widget at all
            // counts as focus outside the dock.
            QVERIFY(!dockWidget->isAncestorOf(QApplication::focusWidget()));
        } else {
            // A floating dock is a window of its own: the widget has its focus.
            QWidget *target = child<QWidget>(&window, qPrintable(focus));
            QCOMPARE(target->window()->focusWidget(), target);
        }
    }

    // A dock behind another one's tab comes to the front.
    void dockCommandRaisesATabbedDock()
    {
        // In the default layout the trackables dock is closed but belongs to the tab group of the
        // anchors, which tabifiedDockWidgets() reports even so. Its command therefore has to open
        // it and bring it in front of the anchors.
        MainWindow window;
        window.resize(1200, 800);
        window.setDefaultDockGeometry();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        auto *anchors = child<QDockWidget>(&window, "dock_anchors");
        auto *tracks = child<QDockWidget>(&window, "dock_tracks");
        QVERIFY(window.tabifiedDockWidgets(anchors).contains(tracks));
        QVERIFY(!anchors->visibleRegion().isEmpty());

        action(window, "action_dock_tracks")->trigger();
        settle();
        // The check mark follows the tab in front: the anchors lose their visible region to the
        // trackables, and their command loses its mark with it.
        QVERIFY(!tracks->visibleRegion().isEmpty());
        QVERIFY(anchors->visibleRegion().isEmpty());
        QVERIFY(action(window, "action_dock_tracks")->isChecked());
        QVERIFY(!action(window, "action_dock_anchors")->isChecked());
    }

    // The command drops four stored "do not show again" answers, and the test also checks that the
    // docks go back to their default places.
    void defaultLayoutForgetsSilencedQuestions()
    {
        const QStringList silenced = {"do_not_show_commit", "do_not_show_reset", "do_not_show_calc",
                                      "do_not_show_old_version"};
        for (const QString &key : silenced)
            preferences()->insert(key, true);
        // A key with the same beginning that must survive, so the command has to remove the four
        // by name and not everything starting with "do_not_show_".
        preferences()->insert(QStringLiteral("do_not_show_other"), true);
        MainWindow window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both docks are put in the opposite of their default state, so the command has to close
        // one and open the other.
        child<QDockWidget>(&window, "dock_log")->show();
        child<QDockWidget>(&window, "dock_anchors")->hide();
        // Created after the inserts above, so it counts only what the command itself announces.
        // The expected count is 0: the keys go without a SettingChanged signal.
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);

        action(window, "action_default_layout")->trigger();
        settle();
        for (const QString &key : silenced)
            QVERIFY2(!preferences()->contains(key), qPrintable(key));
        QCOMPARE(preferences()->value(QStringLiteral("do_not_show_other")), QVariant(true));
        QCOMPARE(announcements.count(), 0);
        // Collected in the order of allDocks(), which puts dock_anchors before dock_nodes as the
        // comparison expects.
        QStringList open;
        for (const QString &name : allDocks()) {
            if (child<QDockWidget>(&window, qPrintable(name))->isVisible())
                open.append(name);
        }
        QCOMPARE(open, QStringList({"dock_anchors", "dock_nodes"}));
    }

    void defaultLayoutCentresTheEditingPanels()
    {
        MainWindow window;
        window.setGeometry(60, 40, 700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both panels are children of the window, which deletes them with itself. They start near
        // the screen's corner, well away from the centre they should move to.
        auto *coverage = new CoverageDialog(&window);
        coverage->resize(200, 100);
        coverage->move(5, 5);
        coverage->show();
        auto *diagram = new ITDiagramWidget(&window);
        diagram->resize(150, 300);
        diagram->move(7, 9);
        diagram->show();
        QVERIFY(QTest::qWaitForWindowExposed(coverage));
        QVERIFY(QTest::qWaitForWindowExposed(diagram));

        action(window, "action_default_layout")->trigger();
        // The panels are windows of their own, so the centre is needed in screen coordinates. A
        // 700 x 500 window at 60,40 has its centre at 349,249 inside and 409,289 on the screen; a
        // diagram of 150 x 300 then belongs at 334,139.
        const QPoint centre = window.mapToGlobal(window.rect().center());
        // The panel's own form does not shrink to 200 x 100.
        QCOMPARE(coverage->pos(), centre - QPoint(coverage->width() / 2, coverage->height() / 2));
        QCOMPARE(diagram->pos(), centre - QPoint(diagram->width() / 2, diagram->height() / 2));
    }

    // The rows spell out how the three switches depend on each other. Showing parents turns both
    // connector switches off, adding connectors turns their display on and the parents off, and
    // hiding connectors ends adding as well, while ending adding leaves the connectors shown.
    void displaySwitches_data()
    {
        // Check marks of Show parents, Show connectors and Add connector(s).
        QTest::addColumn<QVector<bool>>("before");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVector<bool>>("after");
        QTest::newRow("parents on while adding") << QVector<bool>{false, true, true} << "action_show_parents"
                                                 << QVector<bool>{true, false, false};
        QTest::newRow("parents off") << QVector<bool>{true, false, false} << "action_show_parents"
                                     << QVector<bool>{false, false, false};
        QTest::newRow("adding on while parents") << QVector<bool>{true, false, false} << "action_append_schedule_edge"
                                                 << QVector<bool>{false, true, true};
        QTest::newRow("adding off") << QVector<bool>{false, true, true} << "action_append_schedule_edge"
                                    << QVector<bool>{false, true, false};
        QTest::newRow("connectors on while parents") << QVector<bool>{true, false, false}
                                                     << "action_show_schedule_edges"
                                                     << QVector<bool>{false, true, false};
        QTest::newRow("connectors off while adding") << QVector<bool>{false, true, true}
                                                     << "action_show_schedule_edges"
                                                     << QVector<bool>{false, false, false};
    }

    void displaySwitches()
    {
        QFETCH(QVector<bool>, before);
        QFETCH(QString, command);
        QFETCH(QVector<bool>, after);
        MainWindow window;
        // In the same order as the before and after vectors, because the states are matched by
        // index.
        const QList<QAction *> switches = {action(window, "action_show_parents"),
                                           action(window, "action_show_schedule_edges"),
                                           action(window, "action_append_schedule_edge")};
        for (int i = 0; i < switches.size(); ++i) {
            // Without the blocker each setChecked() would set off the links under test and change
            // the switches already set. It lasts for one pass of the loop.
            const QSignalBlocker blocker(switches.at(i));
            switches.at(i)->setChecked(before.at(i));
        }

        // trigger() flips the switch from its prepared state and emits its signals, which now
        // reach the window again.
        action(window, qPrintable(command))->trigger();
        QVector<bool> states;
        for (const QAction *each : switches)
            states.append(each->isChecked());
        QCOMPARE(states, after);
    }

    void showSwitchesAreStored_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        QTest::newRow("coverage") << "action_show_coverage" << "show_coverage";
        QTest::newRow("IT diagram") << "action_show_diagram" << "show_it_diagram";
    }

    // Triggers the switch twice and compares the stored value with its check mark after each. The
    // announcements expected are true and then false, so with empty settings both switches have to
    // start off.
    void showSwitchesAreStored()
    {
        QFETCH(QString, command);
        QFETCH(QString, key);
        MainWindow window;
        QAction *toggle = action(window, qPrintable(command));
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        toggle->trigger();
        QCOMPARE(preferences()->value(key), QVariant(toggle->isChecked()));
        toggle->trigger();
        QCOMPARE(preferences()->value(key), QVariant(toggle->isChecked()));
        QCOMPARE(announcements.count(), 2);
        QCOMPARE(announcements.at(0), QVariantList({key, true}));
        QCOMPARE(announcements.at(1), QVariantList({key, false}));
    }

    // The window is not shown here, which is enough since dockPlaces() reads isHidden().
    void winlocModeStaysOffWhenTheModuleRefuses()
    {
        ProjectWindow project;
        MainWindow &window = project.window;
        const QStringList before = dockPlaces(window, allDocks());
        // Without an area the module says so and does not open.
        project.document->getPlaceModel()->setCurrentObject(nullptr);
        ModalScript script;
        // Runs while trigger() is still waiting for the dialog and cancels it, which lets
        // trigger() return. A pending count of 0 afterwards proves that the dialog did open.
        script.on<QDialog>([](QDialog *box) {
            box->findChild<QDialogButtonBox *>("buttons")->button(QDialogButtonBox::Cancel)->click();
        });

        QAction *mode = action(window, "action_winloc_main");
        QVERIFY(mode->isEnabled());
        mode->trigger();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(workspace(window)->getMode(), eNormalMode);
        QVERIFY(!winlocPageShown(window));
        // The trigger itself checks the action, so a refusal has to take the mark back, both on
        // the action and on the ribbon's button.
        QVERIFY(!mode->isChecked());
        QVERIFY(!child<QAbstractButton>(&window, "button_winloc_main")->isChecked());
        QCOMPARE(dockPlaces(window, allDocks()), before);
    }

    void winlocModeGivesTheDocksBackAsTheyWere()
    {
        ProjectWindow project;
        MainWindow &window = project.window;
        // Room for every dock arrangement below, so that no dock's minimum size grows the
        // window and stretches the docks beside it.
        window.resize(1400, 1000);
        QVERIFY(project.show());
        // More than the default: an open log below the nodes and a floating dock. Not the
        // parameters dock, which floats by default: it is wider than the test screen, and a
        // floating dock is pulled onto the screen when it is restored.
        child<QDockWidget>(&window, "dock_websocket")->setFloating(true);
        child<QDockWidget>(&window, "dock_websocket")->show();
        window.addDockWidget(Qt::LeftDockWidgetArea, child<QDockWidget>(&window, "dock_serial"));
        child<QDockWidget>(&window, "dock_serial")->show();
        settle();
        // Taken after settle() with every dock included. The layout differs from the default on
        // purpose, as otherwise leaving the mode by resetting to the default would pass too.
        const QStringList atEntry = dockPlaces(window, allDocks());

        action(window, "action_winloc_main")->trigger();
        settle();
        QCOMPARE(workspace(window)->getMode(), eWinlocMode);
        QVERIFY(winlocPageShown(window));
        QVERIFY(action(window, "action_winloc_main")->isChecked());
        for (const QString &name : kNormalDocks)
            QVERIFY2(child<QDockWidget>(&window, qPrintable(name))->isHidden(), qPrintable(name));
        QVERIFY(child<QDockWidget>(&window, "dock_clusters")->isVisible());
        QVERIFY(child<QDockWidget>(&window, "dock_ranges")->isVisible());

        // The user rearranges during the mode: opens, moves and closes docks.
        child<QDockWidget>(&window, "dock_anchors")->show();
        // What is done here has to be thrown away: leaving the mode restores the layout of the
        // entry and keeps nothing of the one built during the mode.
        child<QDockWidget>(&window, "dock_log")->setFloating(true);
        child<QDockWidget>(&window, "dock_log")->show();
        window.addDockWidget(Qt::BottomDockWidgetArea, child<QDockWidget>(&window, "dock_ranges"));
        child<QDockWidget>(&window, "dock_clusters")->close();
        settle();

        action(window, "action_winloc_exit")->trigger();
        settle();
        QCOMPARE(workspace(window)->getMode(), eNormalMode);
        QVERIFY(!winlocPageShown(window));
        QVERIFY(!action(window, "action_winloc_main")->isChecked());
        QCOMPARE(dockPlaces(window, allDocks()), atEntry);
    }

    // Both commands leave the mode, because the self-localization command works as a switch and
    // leaves it when it is triggered again.
    void refusedExitKeepsTheMode_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("exit mode") << "action_winloc_exit";
        QTest::newRow("self-localization") << "action_winloc_main";
    }

    // Answers No to the question first and expects the mode untouched, then answers Yes and
    // expects to be out of it.
    void refusedExitKeepsTheMode()
    {
        QFETCH(QString, command);
        ProjectWindow project;
        MainWindow &window = project.window;
        action(window, "action_winloc_main")->trigger();
        QCOMPARE(workspace(window)->getMode(), eWinlocMode);
        // The anchor was moved in the mode and not saved.
        WinLocModule *winloc = WinLocModule::GetInstance();
        const Anchor *anchor = DocumentBuilder::anchor(project.document.get(), "A1");
        // Puts an item for the anchor under the module's current root, with x2 500 beyond the
        // anchor's own position in millimetres and y2 equal to it. This difference from the
        // document is what leaving the mode asks about.
        auto *moved = new ClusterItem(ClusterItem::UnusedAnchor, winloc->getCurrentRoot());
        moved->insert("item_uid", anchor->getUID());
        moved->insert("x2", PlanGeometry::toMillimetres(anchor->value("loc_x")) + 500);
        moved->insert("y2", PlanGeometry::toMillimetres(anchor->value("loc_y")));
        ScriptedPrompts prompts;
        // Registered before the trigger, which would otherwise meet a question without an answer.
        prompts.answerMessage(QMessageBox::No);

        action(window, qPrintable(command))->trigger();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Exit"));
        QCOMPARE(workspace(window)->getMode(), eWinlocMode);
        QVERIFY(winlocPageShown(window));
        // Neither the button nor the action for leaving may keep a mark from the refused attempt,
        // or the command would look carried out.
        QVERIFY(!child<QAbstractButton>(&window, "button_winloc_exit")->isChecked());
        QVERIFY(!action(window, "action_winloc_exit")->isChecked());
        // In the second row the trigger has just unchecked this very action, so the refusal has to
        // check it again.
        QVERIFY(action(window, "action_winloc_main")->isChecked());
        for (const QString &name : kNormalDocks)
            QVERIFY(child<QDockWidget>(&window, qPrintable(name))->isHidden());

        // Ready to be pressed again.
        prompts.answerMessage(QMessageBox::Yes);
        // The second attempt goes through the ribbon's button instead of the action, so that way
        // out is covered as well.
        child<QAbstractButton>(&window, "button_winloc_exit")->click();
        QCOMPARE(workspace(window)->getMode(), eNormalMode);
        QVERIFY(!winlocPageShown(window));
    }

    void closingTheProjectDuringTheModeRestoresTheLayout()
    {
        ProjectWindow project;
        MainWindow &window = project.window;
        QVERIFY(project.show());
        // The layout saved at entry has the mode's docks open beside these.
        const QStringList atEntry = dockPlaces(window, kNormalDocks, false);
        action(window, "action_winloc_main")->trigger();
        settle();
        // Makes sure the mode really changed these docks; otherwise the last comparison would hold
        // without anything being restored.
        QVERIFY(dockPlaces(window, kNormalDocks, false) != atEntry);

        // The mode is still on when the project closes, so the layout has to come back without the
        // exit command being used.
        QVERIFY(window.confirmCloseDocument());
        settle();
        QCOMPARE(dockPlaces(window, kNormalDocks, false), atEntry);
    }

    // Triggers the command repeatedly and follows the one window it opens through being minimised,
    // brought back and closed.
    void firmwareUpdateWindowExistsOnce()
    {
        MainWindow window;
        QAction *ota = action(window, "action_ota");
        ota->trigger();
        ota->trigger();
        // Only direct children count. Two triggers should still give one window, and the action
        // should stay checked although each trigger flips its mark.
        const QList<OTAWindow *> windows = window.findChildren<OTAWindow *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(windows.size(), 1);
        // A QPointer turns null when its object is deleted, which is how the test notices the end
        // of the window after close().
        QPointer<OTAWindow> update = windows.first();
        QVERIFY(update->isVisible());
        QVERIFY(ota->isChecked());

        update->showMinimized();
        ota->trigger();
        QVERIFY(!update->isMinimized());
        QVERIFY(ota->isChecked());

        update->close();
        // The window is deleted from the event loop and not within close(), so the test keeps
        // trying until the pointer is null.
        QTRY_VERIFY(update.isNull());
        QVERIFY(!ota->isChecked());
    }

    // The same command is triggered without and then with a document: it opens nothing the first
    // time and the test dialog the second.
    void testingNeedsAProject()
    {
        MainWindow window;
        {
            // Records the modal windows opened within this block, so an empty list means the
            // command did nothing visible.
            ModalWatch none;
            action(window, "action_testing")->trigger();
            QCOMPARE(none.opened(), QStringList());
        }

        Document document;
        // Declared after the document so that it is destroyed before it.
        CurrentDocumentReset reset;
        window.setCurrentDocument(&document, false);
        ModalScript script;
        // Called while trigger() is held up by the dialog; reject() ends the dialog and lets the
        // test go on.
        script.on<TestDialog>([&window](TestDialog *dialog) {
            QCOMPARE(dialog->parentWidget(), &window);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Testing"));
            dialog->reject();
        });
        action(window, "action_testing")->trigger();
        QCOMPARE(script.pending(), 0);
    }

    // Each command runs its window modally on the main window.
    void commandsOpenTheirWindow()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ModalScript script;
        QStringList shown;
        // One handler serves all four windows. It takes a QDialog, but metaObject() gives the
        // class of the actual object, so the list shows what really opened.
        auto close = [&shown, &window](QDialog *dialog) {
            shown.append(QLatin1String(dialog->metaObject()->className()));
            QCOMPARE(dialog->parentWidget(), &window);
            dialog->reject();
        };
        script.on<OptionsDialog>(close);
        script.on<GridProperties>(close);
        script.on<AboutDialog>(close);
        // Listed twice because the grid's properties are reached in two ways, by the action and
        // from the button's menu.
        script.on<GridProperties>(close);
        action(window, "action_options")->trigger();
        action(window, "action_floorplan_grid_properties")->trigger();
        action(window, "action_about")->trigger();
        // The grid button's menu offers the grid's properties too.
        child<QToolButton>(&window, "button_view_floorplan_grid_show")->menu()->actions().first()->trigger();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(shown, QStringList({"OptionsDialog", "GridProperties", "AboutDialog", "GridProperties"}));
    }

    // A guide in the working folder opens as a local file, whatever its folder's name holds.
    void userGuideIsTheLocalFile_data()
    {
        // The third folder has signs with a meaning in URLs: "#" starts a fragment and "%" an
        // escape. A path read as URL text would be cut or changed there.
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "guide";
        QTest::newRow("blank") << "user guide";
        QTest::newRow("hash and percent") << "#2 100%";
    }

    void userGuideIsTheLocalFile()
    {
        QFETCH(QString, folder);
        const QString root = TestEnvironment::makeTempDir(QStringLiteral("help"));
        QVERIFY(QDir(root).mkpath(folder));
        const QString working = QDir(root).filePath(folder);
        const QString expected = QDir(working).absoluteFilePath(QStringLiteral("UserGuide.pdf"));
        QFile guide(expected);
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.write("%PDF-1.4\n");
        guide.close();
        // The working folder belongs to the whole process. It is put back before the checks, as a
        // failing check leaves the function at once and would keep later tests in the temporary
        // folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working));
        UrlCatcher catcher;
        // While it is set, file URLs go to the catcher and no viewer starts. It has to be unset
        // before the catcher goes out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        MainWindow window;
        action(window, "action_help")->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDir::setCurrent(previous);

        QCOMPARE(catcher.urls.size(), 1);
        const QUrl url = catcher.urls.first();
        QVERIFY(url.isLocalFile());
        // For "#2 100%" a URL parsed from text would end before the "#" and carry the rest as a
        // fragment. Both forms of the path have to hold the full name, and there must be no
        // fragment.
        QCOMPARE(url.toLocalFile(), expected);
        QCOMPARE(url.path(), expected);
        QVERIFY(!url.hasFragment());
    }

    // The build writes the guide beside the program, where it is found from any working folder.
    void userGuideIsFoundBesideTheProgram()
    {
        // Test programs are built beside the program's folder.
        const QString programFolder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        // An empty folder, so the guide cannot be found there and only the place beside the
        // program is left.
        const QString elsewhere = TestEnvironment::makeTempDir(QStringLiteral("help-elsewhere"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere));
        // The list depends on the working folder at the time of the call, so the old folder is
        // restored only afterwards.
        const QStringList locations = MainWindow::userGuideLocations(programFolder);
        QDir::setCurrent(previous);

        // The working folder comes first and the program's folder second, so a guide in the
        // working folder would win.
        QCOMPARE(locations.first(), QDir(elsewhere).absoluteFilePath(QStringLiteral("UserGuide.pdf")));
        QVERIFY(!QFileInfo::exists(locations.first()));
        const QString beside = QDir(programFolder).absoluteFilePath(QStringLiteral("UserGuide.pdf"));
        QCOMPARE(locations.value(1), beside);
        QFile guide(beside);
        QVERIFY2(guide.open(QIODevice::ReadOnly), qPrintable(beside));
        // A PDF starts with these five bytes, so an empty or wrong file under the right name
        // fails.
        QVERIFY(guide.read(5) == "%PDF-");
    }

    // No guide anywhere: the user is told where it was looked for, and nothing is opened.
    void missingUserGuideSaysWhereItLooked()
    {
        const QString working = TestEnvironment::makeTempDir(QStringLiteral("help-missing"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        // Asked for while the working folder is still the empty one, so the list matches what the
        // command will look through.
        const QStringList locations = MainWindow::userGuideLocations(QCoreApplication::applicationDirPath());
        {
            // The block ends the window's life before the URL handler and the working folder are
            // put back.
            MainWindow window;
            action(window, "action_help")->trigger();
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDir::setCurrent(previous);

        QVERIFY(catcher.urls.isEmpty());
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call &call = prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("User guide"));
        QCOMPARE(call.icon, QMessageBox::Warning);
        QVERIFY(call.text.contains(QStringLiteral("\"UserGuide.pdf\" was not found")));
        for (const QString &location : locations)
            QVERIFY2(call.text.contains(location), qPrintable(call.text));
        // Checked apart from the loop, which would pass without a single comparison if the list
        // were empty.
        QVERIFY(call.text.contains(QDir(working).absoluteFilePath(QStringLiteral("UserGuide.pdf"))));
    }
};

// Stands after the classes, as does the include of the moc output below it: classes with Q_OBJECT
// defined in a .cpp file need their generated code in the same file.
MORVANDE_TEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"

