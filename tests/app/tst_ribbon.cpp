/*
 * Checks the main window's ribbon, menus, docks and tool bar, partly against tables of expected
 * texts and partly by clicking through a live window. In the button and menu tables the tag of a
 * data row is the object name of the widget under test, so the test finds its widget from the tag
 * and reads what to expect from the columns. Tests that merely look things up share one window,
 * while those that click, resize or switch documents build their own. Stored settings are cleared
 * before a test starts, so a window built inside it does not see what an earlier test saved. The
 * free helpers turn menus, arrows and icons into values that can be compared.
 */
#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "app/toolbarribbon.h"
#include "app/vornsetting.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/scriptedprompts.h"
#include "support/documentbuilder.h"
#include "support/sharedmainwindow.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QAbstractButton>
#include <QtTest>

#include <memory>

namespace {
// arrowsOf() tells the two arrow buttons apart by their text alone, so these characters must equal
// the button texts exactly. If the ribbon draws other characters, the pointers stay null and the
// tests that check them fail.
const QString kLeftArrow = QString(QChar(0x25C4));
const QString kRightArrow = QString(QChar(0x25BA));

// A menu as the user reads it: entry texts, "---" for a separator (consecutive ones
// collapse, as the menu shows them), a submenu as its object name followed by " >", and
// " (hidden)" after an entry that is not shown. Widget entries are left out.
QStringList menuEntries(const QMenu *menu)
{
    // Built so that "---" can stand neither first nor twice in a row: entries A, separator,
    // separator, B, separator come out as A, ---, B.
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        // Skipped before the separator rule below, so separators on either side of a widget entry
        // count as neighbours and collapse into one.
        if (qobject_cast<const QWidgetAction *>(action))
            continue;
        QString entry;
        if (action->isSeparator())
            entry = QStringLiteral("---");
        else if (action->menu())
            entry = action->menu()->objectName() + QStringLiteral(" >");
        else
            entry = action->text();
        // The comparison is with the plain "---", before the hidden mark is added. A hidden entry
        // still counts as an entry, so it keeps the separators on both sides of it: menu_Widgets
        // is expected to list ---, Testin&g (hidden), --- although the user sees one line there.
        if (entry == QLatin1String("---") && (entries.isEmpty() || entries.last() == QLatin1String("---")))
            continue;
        if (!action->isVisible())
            entry += QStringLiteral(" (hidden)");
        entries.append(entry);
    }
    // A separator with nothing after it was accepted above, because what follows was not known
    // yet. It is taken off here.
    while (!entries.isEmpty() && entries.last() == QLatin1String("---"))
        entries.removeLast();
    return entries;
}

// Borrowed pointers into a page's ribbon, owned by the window. A member stays null if its widget
// was not found, so callers check the ones they need before using them. The widgets are live: a
// struct fetched once keeps showing the current visibility and range while the window is resized.
struct RibbonArrows
{
    QToolButton *left = nullptr;
    QToolButton *right = nullptr;
    QScrollBar *bar = nullptr;
};

// Finds the arrows and the horizontal scroll bar of the ribbon inside a page. A page without a
// ribbon gives back a struct of null pointers, not a failure, so the verdict is left to the
// calling test.
RibbonArrows arrowsOf(const QWidget *page)
{
    RibbonArrows arrows;
    auto *ribbon = page->findChild<ToolBarRibbon *>();
    if (!ribbon)
        return arrows;
    // Direct children only, because the page's own tool buttons lie deeper, inside the scroll
    // area, and are not candidates for the arrows.
    for (QToolButton *button : ribbon->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (button->text() == kLeftArrow)
            arrows.left = button;
        else if (button->text() == kRightArrow)
            arrows.right = button;
    }
    if (auto *area = ribbon->findChild<QScrollArea *>())
        arrows.bar = area->horizontalScrollBar();
    return arrows;
}

// Lets pending layouts run, so that the scroll range is the one the user sees.
void settle()
{
    // The first call delivers events already posted, such as layout requests. The second handles
    // what is still waiting after that, so geometry read afterwards is up to date.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// QIcon has no equality operator, so icons are compared by the pixels they give. The size of 24 is
// the icon size that ribbonButtons() demands of the buttons, and both sides of a comparison go
// through here so that they are rendered alike.
QImage iconImage(const QIcon &icon, QIcon::State state)
{
    return icon.pixmap(24, QIcon::Normal, state).toImage();
}

// Compared character by character with the tool tip. The two literals join into one string, so the
// space at the end of the first one is needed between "nodes" and "to".
const char kParentsTip[] = "<html><head/><body><p>Show parents, or the anchors that gather information from nodes "
                           "to send to the server.</p></body></html>";
}

// Qt Test runs the private slots in the order they are declared, and a slot named like a test plus
// _data fills that test's rows first. init() runs before each test and again before each row,
// cleanupTestCase() once after the last.
class TestRibbon : public QObject
{
    Q_OBJECT
private:
    // For tests that look up and compare without changing anything: the window carries over from
    // row to row, so a click or a resize here would leak into later rows. It saves building a
    // window for each row of the long tables.
    MainWindow &sharedWindow() { return m_shared.get(); }

    SharedMainWindow m_shared;

private slots:
    // Both stores are emptied, since a value saved by one test would otherwise shape the start
    // state of the next window. A test that needs a stored value has to write it after this point
    // and before it builds its window, as exportLogShowsTheStoredSwitch() does.
    void init()
    {
        m_shared.dropIfStale();
        VornSetting::getInstance()->clear();
        QSettings().clear();
    }

    void cleanupTestCase()
    {
        // Lets go of the shared window while the test run is still active, instead of leaving it
        // to the destruction of this object.
        m_shared.reset();
    }

    void sixTabsWithTheSetupPageCurrent()
    {
        MainWindow window;
        auto *tabs = child<QTabWidget>(&window, "toolbar_tab");
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts.append(tabs->tabText(i));
        // The whole list is compared at once, so an extra, missing or moved tab fails as well as a
        // changed caption. The padding spaces and the & of the shortcut key are part of the text.
        QCOMPARE(texts, QStringList({"  &File  ", "  &Setup  ", "  &Network  ", " &View ", "  &Widgets  ",
                                     "  &Help  "}));
        QCOMPARE(tabs->currentWidget(), child<QWidget>(&window, "tab_setup"));
        QCOMPARE(tabs->maximumHeight(), 200);
        // The ribbon lives in the tool bar, the workspace alone in the central area.
        QCOMPARE(child<QWidget>(&window, "widget_toolbar")->parentWidget(), child<QWidget>(&window, "toolbar_ribbon"));
    }

    void commandsNotOfferedYetAreHidden()
    {
        MainWindow window;
        window.show();
        // isHidden() asks whether the button itself was hidden, whatever page is in front.
        // isVisible() would be false for any button on a page that is not current and so would
        // prove nothing here.
        for (const char *name : {"button_setup_diagram_verify", "button_winloc_ranges"})
            QVERIFY2(child<QToolButton>(&window, name)->isHidden(), name);
        window.updateWinloc(true);
        // This check means something only together with the next one. The positions button being
        // visible shows that the page is in front, so the ranges button is missing because it is
        // hidden itself and not because its page is.
        QVERIFY(!child<QToolButton>(&window, "button_winloc_ranges")->isVisible());
        QVERIFY(child<QToolButton>(&window, "button_winloc_positions")->isVisible());
    }

    // The tag is the button's object name. An empty iconOn means that no second image is checked
    // for the checked state, and an empty actionName ends the test before the command checks.
    // Spaces and line breaks in a caption are part of what is compared.
    void ribbonButtons_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("iconOn");
        QTest::addColumn<QString>("actionName");
        // Takes the texts as UTF-8 and puts them in column order, so the rows below stay one call
        // each. The order of the arguments must follow the columns added above, because Qt Test
        // checks the type of a value but not its meaning, and all four are strings.
        auto row = [](const char *button, const char *caption, const char *icon, const char *iconOn,
                      const char *action) {
            QTest::newRow(button) << QString::fromUtf8(caption) << QString::fromUtf8(icon)
                                  << QString::fromUtf8(iconOn) << QString::fromUtf8(action);
        };
        // Setup
        row("button_setup_append_location", "New\n    site    ", "plus_24.png", "", "action_append_location");
        row("button_setup_append_sublocation", "New\n   area   ", "plus_24.png", "", "action_append_sublocation");
        row("button_setup_append_floorplan", "New\nfloor plan", "plus_24.png", "", "action_append_floorplan");
        row("button_setup_remove_place_item", "Delete/Restore\nstructure item", "trash_24.png", "",
            "action_remove_place_item");
        row("button_setup_image_editor", "Move\nfloor plan", "move_arrows_24.png", "", "action_image_editor");
        row("button_setup_zoom_ruller", "Scaling\ntool", "ruler_24.png", "", "action_zoom_ruller");
        row("button_setup_append_anchor", "New\nanchor", "plus_24.png", "", "action_append_anchor");
        row("button_setup_lock_anchor", "Lock\nanchors", "unlock_24.png", "lock_24.png", "action_set_anchors_locked");
        row("button_setup_remove_anchor", "Delete\nanchors", "trash_24.png", "", "action_remove_anchor");
        row("button_setup_diagram_show_mode", "Show\n", "hide_24.png", "show_24.png", "action_show_diagram");
        row("button_setup_diagram_edit_mode", "Edit\n        ", "edit_24.png", "", "action_edit_diagram");
        // No action name, so this row covers caption, icon and tool tip alone. That the button
        // stays hidden is checked in commandsNotOfferedYetAreHidden().
        row("button_setup_diagram_verify", "Check\n        ", "verify_24.png", "", "");
        row("button_setup_reports", " View \n", "report_24.png", "", "action_analytics_report");
        row("button_setup_exports", "Export\n", "export_24.png", "", "action_analytics_export");
        // Network
        row("button_winloc_main", "Self\nlocalization", "localization_24.png", "", "action_winloc_main");
        row("button_setup_show_parents", "Show\nparents", "hide_24.png", "show_24.png", "action_show_parents");
        row("button_setup_show_neighbors", "Neighbors\n(instant)", "hide_24.png", "show_24.png", "action_show_neighbors");
        row("button_setup_coverage_show", "Show\n", "hide_24.png", "show_24.png", "action_show_coverage");
        row("button_setup_coverage_edit", "Edit\n        ", "edit_24.png", "", "action_edit_coverage");
        row("button_network_append_schedule", "New\nschedule", "plus_24.png", "", "action_append_schedule");
        row("button_network_auto_schedule", "Auto-\nschedule", "schedule_24.png", "", "action_auto_schedule");
        row("button_network_clone_schedule", "Clone\nschedule", "clone_24.png", "", "action_clone_schedule");
        row("button_network_remove_schedule", "Delete\nschedule", "trash_24.png", "", "action_remove_schedule");
        row("button_lsb", "Location\nService", "flag_clear_24.png", "", "action_lsb");
        row("button_network_append_schedule_edge", "Add\nconnectors", "plus_24.png", "",
            "action_append_schedule_edge");
        row("button_network_remove_schedule_edge", "Delete\nconnectors", "trash_24.png", "",
            "action_remove_schedule_edge");
        row("button_network_show_schedule_edges", "Show\nconnectors", "hide_24.png", "show_24.png",
            "action_show_schedule_edges");
        row("button_network_lock_schedule_edges", "Lock\nconnectors", "unlock_24.png", "lock_24.png",
            "action_lock_schedule_edges");
        row("button_network_show_live_schedule", "Show live\nschedule", "hide_24.png", "show_24.png",
            "action_show_live_schedule");
        row("button_network_show_compare_schedule", "Compare live\nschedule", "compare_24.png", "",
            "action_show_compare_schedule");
        row("button_network_firmware", "Firmware\nupdate", "firmware_24.png", "", "action_ota");
        // Position anchors
        row("button_winloc_positions", "Position\n", "start_24.png", "", "action_winloc_positions");
        row("button_winloc_ranges", "Range\nreports", "load_24.png", "", "action_winloc_ranges");
        row("button_winloc_errors", "Positioning\nerrors", "error_24.png", "", "action_winloc_errors");
        row("button_winloc_vflip", "Flip\ncluster ", "vflip_24.png", "", "action_winloc_vflip");
        row("button_winloc_reset", " Reset \n", "reset_24.png", "", "action_winloc_reset");
        row("button_winloc_lock", " Lock \n anchors ", "unlock_24.png", "lock_24.png", "action_winloc_lock_unlock");
        row("button_winloc_show_ghosts", "  Original  \n", "hide_24.png", "show_24.png", "action_winloc_show_ghosts");
        row("button_winloc_show_potentials", "Estimated\n", "hide_24.png", "show_24.png",
            "action_winloc_show_potentials");
        row("button_winloc_clusters_wnd", "Clusters\nwindow", "dock_widget_24.png", "", "action_dock_clusters");
        row("button_winloc_ranges_wnd", "Ranges\nwindow", "dock_widget_24.png", "", "action_dock_ranges");
        row("button_winloc_log_wnd", "  Log    \n", "log_widget_24.png", "", "action_dock_log");
        row("button_winloc_commit", "Save to\nServer", "commit_24.png", "", "action_winloc_commit");
        row("button_winloc_save", "Save\nOffline ", "save_24.png", "", "action_winloc_save");
        row("button_winloc_save_as", "  Save  \nas ...  ", "save_as_24.png", "", "action_winloc_save_as");
        row("button_winloc_exit", " Exit \n  mode ", "exit_24.png", "", "action_winloc_exit");
        // View; the grid button is bound by the view options.
        row("button_view_floorplan_grid_show", "Show\ngrid ", "grid_24.png", "", "");
        row("button_view_show_zones", "Show\nzones", "hide_24.png", "show_24.png", "action_show_zones");
        // The same command as button_setup_show_parents on the Network page, and the neighbours
        // command below is shared in the same way. This is why the test asks whether a command's
        // buttons contain this one, not whether it is the sole button.
        row("button_view_show_parents", "Show\nparents", "hide_24.png", "show_24.png", "action_show_parents");
        row("button_view_show_neighbors", "Neighbors\n(instant)", "hide_24.png", "show_24.png", "action_show_neighbors");
        row("button_view_show_trackables", "Trackables\n-", "hide_24.png", "show_24.png", "action_show_trackables");
        row("button_view_options", "Options\n", "gear_24.png", "", "action_options");
        row("button_view_debug_log", "Debug\ninfo", "debug_24.png", "", "action_debug_log");
        row("button_view_debug_file", "Export\nlog", "debug_log_24.png", "", "action_debug_file");
        row("button_style_ribbon", "Ribbon\n", "uncheck_16.png", "check_16.png", "action_style_ribbon");
        row("button_style_standard", "Standard\n", "uncheck_16.png", "check_16.png", "action_style_standard");
    }

    void ribbonButtons()
    {
        QFETCH(QString, caption);
        QFETCH(QString, icon);
        QFETCH(QString, iconOn);
        QFETCH(QString, actionName);
        MainWindow &window = sharedWindow();
        auto *button = child<QToolButton>(&window, QTest::currentDataTag());
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->iconSize(), QSize(24, 24));
        const QString path = QStringLiteral(":/images/") + icon;
        // Must come before the icon comparison. A missing resource gives an empty image on both
        // sides, and two empty images are equal, so a wrong file name would pass.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        QCOMPARE(iconImage(button->icon(), QIcon::Off), iconImage(QIcon(path), QIcon::Off));
        if (!iconOn.isEmpty()) {
            const QString onPath = QStringLiteral(":/images/") + iconOn;
            QVERIFY2(!QImage(onPath).isNull(), qPrintable(onPath));
            // The expected side uses the Off state on purpose: an icon made from a single file
            // holds that file as its Off image, while the button carries the same file as its On
            // image.
            QCOMPARE(iconImage(button->icon(), QIcon::On), iconImage(QIcon(onPath), QIcon::Off));
        }
        // Matches two rows, button_setup_show_parents and button_view_show_parents. The other
        // buttons must have no tool tip at all.
        const bool parents = button->objectName().endsWith(QLatin1String("_show_parents"));
        QCOMPARE(button->toolTip(), parents ? QString::fromUtf8(kParentsTip) : QString());

        if (actionName.isEmpty())
            return;
        QAction *command = ActionManager::getInstance()->findAction(actionName);
        QVERIFY2(command, qPrintable(actionName));
        // The action manager is reached through one instance while the tests create many windows.
        // Comparing the pointers shows that the command found by name belongs to this window and
        // not to another.
        QCOMPARE(command, window.findChild<QAction *>(actionName));
        QVERIFY(ActionManager::getInstance()->getButtons(command).contains(button));
        QCOMPARE(button->isCheckable(), command->isCheckable());
    }

    void clickingAButtonTriggersItsCommandOnce_data()
    {
        QTest::addColumn<QString>("actionName");
        // True for commands that stay disabled until a document is open; the test opens the built
        // project for those rows before it clicks.
        QTest::addColumn<bool>("needsProject");
        QTest::newRow("button_setup_append_location") << "action_append_location" << true;
        QTest::newRow("button_network_auto_schedule") << "action_auto_schedule" << true;
        QTest::newRow("button_view_options") << "action_options" << false;
        QTest::newRow("button_setup_zoom_ruller") << "action_zoom_ruller" << true;
        QTest::newRow("button_winloc_clusters_wnd") << "action_dock_clusters" << false;
    }

    void clickingAButtonTriggersItsCommandOnce()
    {
        QFETCH(QString, actionName);
        QFETCH(bool, needsProject);
        // Declared ahead of the window so that it is destroyed after it. Locals go in reverse
        // order: first the reset object, then the window, then the project, so the window does not
        // outlive the document it was given.
        std::unique_ptr<Document> project = DocumentBuilder::build();
        // The scaling tool works on the floor plan of the area shown.
        project->getPlaceModel()->setCurrentObject(DocumentBuilder::area(project.get(), "Hall"));
        MainWindow window;
        CurrentDocumentReset reset;
        // A command on a project is enabled once one is open.
        if (needsProject)
            window.setCurrentDocument(project.get(), false);
        window.show();
        QAction *command = child<QAction>(&window, qPrintable(actionName));
        // Polls instead of checking once, so a state that is applied from the event loop has time
        // to arrive. A click on a button that is still disabled would do nothing and leave the
        // count at 0.
        QTRY_VERIFY(command->isEnabled());
        auto *button = child<QToolButton>(&window, QTest::currentDataTag());
        QSignalSpy triggered(command, &QAction::triggered);
        // Read before the click, since the expected result is the opposite of this value.
        const bool checked = command->isChecked();
        // The options open in a modal window of their own; auto-scheduling a project without
        // coverage says what it lacks.
        ModalScript script;
        if (actionName == QLatin1String("action_options"))
            script.on<OptionsDialog>([](OptionsDialog *dialog) { dialog->reject(); });
        ScriptedPrompts prompts;
        if (actionName == QLatin1String("action_auto_schedule"))
            prompts.answerMessage(QMessageBox::Ok);
        button->click();
        // Exactly one: a button wired to its command twice would give 2, and a checkable command
        // would be back where it started.
        QCOMPARE(triggered.count(), 1);
        // A checkable command must have turned over, while one that is not checkable must stay
        // unchecked.
        QCOMPARE(command->isChecked(), command->isCheckable() ? !checked : false);
        QCOMPARE(button->isChecked(), command->isChecked());
    }

    // The commands that start disabled, and "Debug info", whose start state is applied
    // quietly: each button shows its command's state from the start and follows it.
    void buttonsFollowTheirCommands_data()
    {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<bool>("enabledAtStart");
        QTest::addColumn<bool>("checkedAtStart");
        QTest::newRow("button_setup_diagram_edit_mode") << "action_edit_diagram" << false << false;
        QTest::newRow("button_setup_reports") << "action_analytics_report" << false << false;
        QTest::newRow("button_setup_exports") << "action_analytics_export" << false << false;
        QTest::newRow("button_setup_coverage_edit") << "action_edit_coverage" << false << false;
        QTest::newRow("button_lsb") << "action_lsb" << false << false;
        QTest::newRow("button_view_debug_log") << "action_debug_log" << true << true;
    }

    void buttonsFollowTheirCommands()
    {
        QFETCH(QString, actionName);
        QFETCH(bool, enabledAtStart);
        QFETCH(bool, checkedAtStart);
        MainWindow window;
        auto *button = child<QToolButton>(&window, QTest::currentDataTag());
        QAction *command = child<QAction>(&window, qPrintable(actionName));
        // Captures by reference and reads both objects at the time of the call, so the same lambda
        // serves after each change below.
        auto sameState = [&] {
            return button->isEnabled() == command->isEnabled() && button->isChecked() == command->isChecked();
        };
        QCOMPARE(command->isEnabled(), enabledAtStart);
        QCOMPARE(command->isChecked(), checkedAtStart);
        QVERIFY(sameState());

        // Tries the other enabled state first. A row that starts disabled is enabled here and the
        // next setEnabled(true) changes nothing; action_debug_log is disabled here and enabled
        // again there. Either way the command is enabled for the click that follows.
        command->setEnabled(!enabledAtStart);
        QVERIFY(sameState());
        command->setEnabled(true);
        if (command->isCheckable()) {
            command->setChecked(!checkedAtStart);
            QVERIFY(sameState());
            // Goes back to the start state, so that the result of the click below can be worked
            // out from checkedAtStart.
            command->setChecked(checkedAtStart);
            QVERIFY(sameState());
        }
        // One click turns an enabled command the other way, on the button too.
        QSignalSpy triggered(command, &QAction::triggered);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        // For a checkable command that started unchecked this expects true; for action_debug_log,
        // which starts checked, it expects false. For a command that is not checkable it is false
        // in any case.
        QCOMPARE(command->isChecked(), command->isCheckable() && !checkedAtStart);
        QVERIFY(sameState());
        // Undoes the click, because the checks after the disabled clicks compare with
        // checkedAtStart again.
        command->setChecked(checkedAtStart);

        // A disabled command runs from no button, not even one that is clicked anyway.
        command->setEnabled(false);
        QVERIFY(sameState());
        // Drops the one trigger recorded above, so the count of 0 below speaks for the disabled
        // command alone.
        triggered.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // A disabled button ignores clicks by itself, which would hide whether the command is
        // guarded. Enabling the button by hand, with the command still disabled, lets click() get
        // through to the connection between the two.
        button->setEnabled(true);
        button->click();
        QCOMPARE(triggered.count(), 0);
        QCOMPARE(command->isChecked(), checkedAtStart);
        // A checkable button turns itself over when clicked, even if its command refuses to run.
        // It has to end up showing the command's state again.
        QCOMPARE(button->isChecked(), checkedAtStart);
    }

    void bothParentsButtonsFollowTheCommand()
    {
        MainWindow window;
        auto *network = child<QToolButton>(&window, "button_setup_show_parents");
        auto *view = child<QToolButton>(&window, "button_view_show_parents");
        QAction *parents = child<QAction>(&window, "action_show_parents");
        QVERIFY(!network->isChecked() && !view->isChecked());
        // Switches on from one page and off from the other, so the path is tried in both
        // directions: from a button to the command, and from the command to the other button. The
        // last steps change the command directly, with no button involved.
        network->click();
        QVERIFY(parents->isChecked());
        QVERIFY(view->isChecked());
        view->click();
        QVERIFY(!parents->isChecked());
        QVERIFY(!network->isChecked());
        parents->setChecked(true);
        QVERIFY(network->isChecked() && view->isChecked());
        parents->setEnabled(false);
        QVERIFY(!network->isEnabled() && !view->isEnabled());
    }

    void exportLogShowsTheStoredSwitch_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void exportLogShowsTheStoredSwitch()
    {
        QFETCH(bool, stored);
        // Written before the window is built, since the test is about the state the window shows
        // from the start.
        VornSetting::getInstance()->insert(QStringLiteral("debug_file"), stored);
        MainWindow window;
        auto *button = child<QToolButton>(&window, "button_view_debug_file");
        QAction *command = child<QAction>(&window, "action_debug_file");
        QCOMPARE(button->isChecked(), stored);
        QCOMPARE(command->isChecked(), stored);

        // One click turns the log files the other way, and the menu entry shows it.
        button->click();
        QCOMPARE(button->isChecked(), !stored);
        QCOMPARE(command->isChecked(), !stored);
        // The second argument is the old value, so a lookup that merely handed it back would give
        // stored and fail here. The comparison passes only if the new value was really saved.
        QCOMPARE(VornSetting::getInstance()->getBool(QStringLiteral("debug_file"), stored), !stored);
        // In the row "off" the click has just switched the log files on. The call is made in both
        // rows, so neither ends with the switch on.
        window.setDebugFile(false);
    }

    void firmwareButtonFollowsTheFirmwareCommand()
    {
        // Two documents that differ just in setLoadFromServer(). Both are declared before the
        // window and so outlive it.
        Document file;
        Document downloaded;
        downloaded.setLoadFromServer();
        MainWindow window;
        CurrentDocumentReset reset;
        auto *firmware = child<QToolButton>(&window, "button_network_firmware");
        // Three cases in turn: no document, a document not loaded from the server, and one that
        // is. The button may be enabled in the last case alone.
        QVERIFY(!firmware->isEnabled());
        window.setCurrentDocument(&file, false);
        QVERIFY(!firmware->isEnabled());
        window.setCurrentDocument(&downloaded, false);
        QVERIFY(firmware->isEnabled());
        firmware->click();
        QVERIFY(child<QAction>(&window, "action_ota")->isChecked());
        // Switches away while the command is checked. Disabling alone would not be enough: the
        // button would stay pressed with no way for the user to release it, so the command has to
        // be unchecked too.
        window.setCurrentDocument(&file, false);
        QVERIFY(!firmware->isEnabled());
        QVERIFY(!firmware->isChecked());
    }

    void ribbonCommandsAreFoundByName_data()
    {
        // The test works from the tag alone, but Qt Test does not accept rows in a table without
        // columns, so one is added and filled with 0.
        QTest::addColumn<int>("unused");
        for (const char *name : {"action_dock_clusters", "action_dock_ranges", "action_dock_log", "action_show_zones",
                                 "action_append_location", "action_edit_coverage", "action_show_parents",
                                 "action_lsb", "action_ota", "action_style_ribbon", "action_winloc_exit"})
            QTest::newRow(name) << 0;
    }

    void ribbonCommandsAreFoundByName()
    {
        MainWindow &window = sharedWindow();
        const QString name = QLatin1String(QTest::currentDataTag());
        QAction *found = ActionManager::getInstance()->findAction(name);
        QVERIFY(found);
        // A name that is found must also lead to the action of this window, for the same reason as
        // in ribbonButtons().
        QCOMPARE(found, window.findChild<QAction *>(name));
    }

    void menus_data()
    {
        // The title is what the menu is called in the bar or in its parent, including the & of the
        // shortcut key. The entries are in the form that menuEntries() produces, so a submenu
        // appears by object name and has a row of its own for its contents.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries");
        // Two menus carry this same list, menu_Neighbors_2 under Network and menu_Neighbors under
        // View, so a change to one has to be made to the other.
        const QStringList neighbors = {"Show neighbors", "---", "&Instant neighbors (max 50)", "&Neighbor statistics",
                                       "Synchronization &hop map"};
        // The bar itself, with no title to compare. The Positions menu is expected to exist from
        // the start but to be hidden.
        QTest::newRow("menuBar") << QString()
                                 << QStringList{"menu_File >",   "menu_Setup >",   "menu_Network >",
                                                "menu_Positions > (hidden)",     "menu_View >",
                                                "menu_Widgets >", "menu_Help >"};
        QTest::newRow("menu_File") << "&File"
                                   << QStringList{"&Home",
                                                  "Login",
                                                  "---",
                                                  "&New project",
                                                  "Project properties",
                                                  "---",
                                                  "Download project from server",
                                                  "Save  to server",
                                                  "&Update from server",
                                                  "---",
                                                  "Open project from file",
                                                  "&Save offline",
                                                  "Save &as..."};
        QTest::newRow("menu_Setup") << "&Setup"
                                    << QStringList{"menu_Structure >", "menu_Image >", "---", "menu_Anchor >", "---",
                                                   "menuIT_ifrastructure >", "menu_Bill_of_Materials >"};
        QTest::newRow("menu_Structure") << "&Structure"
                                        << QStringList{"New &Site", "New &Area", "New &Floorplan", "---",
                                                       "&Delete structure item"};
        QTest::newRow("menu_Image") << "&Image" << QStringList{"Move floorplan image", "---", "Scaling tool"};
        QTest::newRow("menu_Anchor") << "&Anchor"
                                     << QStringList{"&New anchor", "---", "&Lock anchors", "&Delete anchors"};
        QTest::newRow("menuIT_ifrastructure") << "I&T Ifrastructure"
                                              << QStringList{"&Show", "&Edit", "---", "&Check (hidden)"};
        QTest::newRow("menu_Bill_of_Materials") << "&Bill of Materials" << QStringList{"&View", "&Export"};
        QTest::newRow("menu_Network") << "&Network"
                                      << QStringList{"menu_Anchors >", "---", "menuCo_verage >", "menu_Schedule >",
                                                     "menu_Connectors >", "menu_Live_Schedule >", "---", "LSB", "---",
                                                     "&Firmware update"};
        QTest::newRow("menu_Anchors") << "&Anchors"
                                      << QStringList{"Self-localization", "---", "Show parents", "menu_Neighbors_2 >"};
        QTest::newRow("menu_Neighbors_2") << "&Neighbors" << neighbors;
        QTest::newRow("menuCo_verage") << "Co&verage" << QStringList{"&Show", "&Edit"};
        QTest::newRow("menu_Schedule") << "&Schedule"
                                       << QStringList{"Add &New Schedule", "&Auto-schedule", "---", "&Clone",
                                                      "&Delete"};
        QTest::newRow("menu_Connectors") << "&Connectors"
                                         << QStringList{"Show connectors", "---", "Add connectors",
                                                        "Lock connectors", "Delete connectors"};
        QTest::newRow("menu_Live_Schedule") << "&Live Schedule"
                                            << QStringList{"Show live schedule", "Compare live schedule"};
        QTest::newRow("menu_Positions") << "&Position anchors"
                                        << QStringList{"menu_winloc_position >", "menu_winloc_edit_positions >", "---",
                                                       "menu_winloc_view >", "---", "menu_winloc_file >", "---",
                                                       " Exit mode "};
        QTest::newRow("menu_winloc_position") << "&Position"
                                              << QStringList{"New &positions", "Positioning &errors", "---",
                                                             "&Range reports"};
        QTest::newRow("menu_winloc_edit_positions") << "&Edit positions"
                                                    << QStringList{"FFlip cluster", "---", "&Lock anchor", "---",
                                                                   "&Reset"};
        QTest::newRow("menu_winloc_view") << "&View"
                                          << QStringList{"&Original", "&Estimated", "---", "&Clusters window",
                                                         "&Ranges window", "---", "&Log"};
        QTest::newRow("menu_winloc_file") << "&File"
                                          << QStringList{"&Save to server", "---", "Save &offline", "Save &as..."};
        QTest::newRow("menu_View") << "&View"
                                   << QStringList{"menu_Floorplan >", "menu_Zones >", "menu_Nodes >", "---",
                                                  "menu_Debug >", "---", "menu_Style >", "Options"};
        QTest::newRow("menu_Floorplan") << "&Floorplan" << QStringList{"Show grid", "Grid properties"};
        QTest::newRow("menu_Zones") << "&Zones" << QStringList{"Show zones"};
        QTest::newRow("menu_Nodes") << "&Nodes"
                                    << QStringList{"Show parents", "menu_Neighbors >", "Show trackables"};
        QTest::newRow("menu_Neighbors") << "&Neighbors" << neighbors;
        QTest::newRow("menu_Debug") << "&Debug" << QStringList{"&Debug info", "&Export log"};
        QTest::newRow("menu_Style") << "&Style" << QStringList{"Ribbon", "Standard"};
        QTest::newRow("menu_Widgets") << "&Widgets"
                                      << QStringList{"&Home",
                                                     "&Log",
                                                     "---",
                                                     "&Nodes",
                                                     "&Anchors",
                                                     "&Schedule",
                                                     "---",
                                                     "&Trackables",
                                                     "&Zones",
                                                     "&Firmware update",
                                                     "&Parameters",
                                                     "---",
                                                     "S&erial port",
                                                     "We&b socket",
                                                     "AP&I",
                                                     "---",
                                                     "Testin&g (hidden)",
                                                     "---",
                                                     "&Default layout"};
        QTest::newRow("menu_Help") << "&Help" << QStringList{"&User guide", "---", "Upgrade (hidden)", "&About"};
    }

    void menus()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        MainWindow &window = sharedWindow();
        const QString name = QLatin1String(QTest::currentDataTag());
        // QMenuBar is not a QMenu, so menuEntries() cannot read it. The loop writes the same
        // notation by hand, a trailing " >" and then " (hidden)", so both kinds of row read alike
        // in the table.
        if (name == QLatin1String("menuBar")) {
            QStringList menus;
            for (const QAction *action : child<QMenuBar>(&window, "menuBar")->actions())
                menus.append(action->menu()->objectName() + QStringLiteral(" >")
                             + (action->isVisible() ? QString() : QStringLiteral(" (hidden)")));
            QCOMPARE(menus, entries);
            return;
        }
        const QMenu *menu = child<QMenu>(&window, qPrintable(name));
        QCOMPARE(menu->title(), title);
        QCOMPARE(menuEntries(menu), entries);
    }

    void docksInTheirOrder()
    {
        MainWindow window;
        QStringList names;
        QStringList titles;
        QList<Qt::DockWidgetArea> areas;
        // findChildren() returns the docks in the order of the window's child list, which is what
        // makes the lists below a test of order. Direct children only, so a dock nested in some
        // other widget does not count.
        for (const QDockWidget *dock : window.findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            names.append(dock->objectName());
            titles.append(dock->windowTitle());
            // dockWidgetArea() wants a pointer to a non-const dock, though it only reads from it;
            // hence the cast.
            areas.append(window.dockWidgetArea(const_cast<QDockWidget *>(dock)));
            QCOMPARE(dock->allowedAreas(), Qt::AllDockWidgetAreas);
        }
        QCOMPARE(names, QStringList({"dock_log", "dock_anchors", "dock_clusters", "dock_nodes", "dock_params",
                                     "dock_ranges", "dock_schedules", "dock_serial", "dock_tracks", "dock_websocket",
                                     "dock_api", "dock_zones"}));
        QCOMPARE(titles, QStringList({"Log", "Anchors", "Clusters (localization)", "Nodes", "Node Parameters",
                                      "Ranges (localization)", "Schedules", "Serial Port", "Trackables", "Web Socket",
                                      "API", "Zones"}));
        const Qt::DockWidgetArea bottom = Qt::BottomDockWidgetArea;
        const Qt::DockWidgetArea right = Qt::RightDockWidgetArea;
        // Runs parallel to the names and titles above: the third and sixth places, dock_clusters
        // and dock_ranges, are on the right and the other ten at the bottom. A dock added in the
        // middle shifts all three lists.
        QCOMPARE(areas, QList<Qt::DockWidgetArea>({bottom, bottom, right, bottom, bottom, right, bottom, bottom,
                                                   bottom, bottom, bottom, bottom}));

        auto *log = child<QTextEdit>(&window, "logTextEdit");
        // Whatever face the system finds for it, every character is as wide as the next.
        const QFontMetrics metrics(log->font());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(log->font().styleHint(), QFont::TypeWriter);
        QCOMPARE(log->font().pointSize(), 9);
    }

    void toolBarAndMenuBar()
    {
        MainWindow window;
        auto *toolBar = child<QToolBar>(&window, "toolbar_ribbon");
        QCOMPARE(toolBar->windowTitle(), QStringLiteral("Tool bar"));
        QCOMPARE(toolBar->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
        QVERIFY(!toolBar->isFloatable());
        QCOMPARE(window.toolBarArea(toolBar), Qt::TopToolBarArea);
        // QMainWindow::menuBar() creates an empty bar when none is set. Comparing pointers shows
        // that the window uses the bar with this name and not such a substitute.
        QCOMPARE(window.menuBar(), child<QMenuBar>(&window, "menuBar"));
    }

    void scrollerArrowsFollowTheWidth()
    {
        MainWindow window;
        // Wide enough for the whole Network page, so the test begins with nothing to scroll.
        window.resize(3000, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *tabs = child<QTabWidget>(&window, "toolbar_tab");
        QWidget *network = child<QWidget>(&window, "tab_network");
        // The page has to be the current one. On a page in the background the arrows would not be
        // visible in any case, and the next checks would pass without proving anything.
        tabs->setCurrentWidget(network);
        const RibbonArrows arrows = arrowsOf(network);
        QVERIFY(arrows.left && arrows.right && arrows.bar);
        QTRY_VERIFY(!arrows.left->isVisible() && !arrows.right->isVisible());
        QCOMPARE(arrows.bar->maximum(), 0);

        window.resize(1000, 900);
        // Narrowing makes the page wider than its view. At the start of the range there is nothing
        // to the left, so just the right arrow may appear.
        QTRY_VERIFY(arrows.bar->maximum() > 0);
        QTRY_VERIFY(arrows.right->isVisible());
        QVERIFY(!arrows.left->isVisible());
        // The scroll bars are never shown: the arrows are the only way along the page.
        QVERIFY(!arrows.bar->isVisible());

        // Each arrow moves at most a page, forward, and the buttons its edge cut show whole.
        int clicks = 0;
        settle();
        while (arrows.right->isVisible()) {
            // Position and page step are read before the click, because the left arrow appears
            // with the first click and narrows the view, which changes the page step. With before
            // at 0 and a step of 900, a new value from 1 to 900 passes, while 0 and 901 fail.
            const int before = arrows.bar->value();
            const int step = arrows.bar->pageStep();
            QTest::mouseClick(arrows.right, Qt::LeftButton);
            QVERIFY(arrows.bar->value() > before && arrows.bar->value() <= before + step);
            QVERIFY(arrows.left->isVisible());
            // Turns an arrow that never goes away into a failure instead of an endless loop.
            QVERIFY(++clicks < 40);
            // The left arrow takes some of the width: the range grows once the layout catches up.
            settle();
        }
        // The loop ended because the right arrow vanished, which may happen only at the very end
        // of the range.
        QCOMPARE(arrows.bar->value(), arrows.bar->maximum());

        const int end = arrows.bar->value();
        const int step = arrows.bar->pageStep();
        QTest::mouseClick(arrows.left, Qt::LeftButton);
        // The mirror of the rule for the right arrow: backward, and by one page at most.
        QVERIFY(arrows.bar->value() < end && arrows.bar->value() >= end - step);
        QTRY_VERIFY(arrows.right->isVisible());

        // Scrolled to the end again, then wider than the page: the range goes, and both arrows.
        while (arrows.right->isVisible())
            QTest::mouseClick(arrows.right, Qt::LeftButton);
        window.resize(3000, 900);
        // With the maximum at 0 the scroll position has to fall back to 0 too, although it stood
        // at the end a moment ago. A left arrow that kept to the old position would still be
        // showing.
        QTRY_COMPARE(arrows.bar->maximum(), 0);
        QTRY_VERIFY(!arrows.left->isVisible() && !arrows.right->isVisible());
    }

    // On a narrow window every button of every page comes whole into view on the way along the
    // page and back: a step of the arrows never leaves a button cut at the other edge.
    void everyButtonComesIntoViewWhole_data()
    {
        QTest::addColumn<int>("width");
        // Here the tag is a plain description and the width comes from the column.
        QTest::newRow("800 wide, a screen of 800 x 600") << 800;
        QTest::newRow("1000 wide") << 1000;
        QTest::newRow("640 wide") << 640;
    }

    void everyButtonComesIntoViewWhole()
    {
        QFETCH(int, width);
        MainWindow window;
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *tabs = child<QTabWidget>(&window, "toolbar_tab");
        for (int page = 0; page < tabs->count(); ++page) {
            QWidget *shown = tabs->widget(page);
            // Those pages stand for menus, which they open.
            if (QStringList{"tab_file", "tab_windows", "tab_help"}.contains(shown->objectName()))
                continue;
            // Brought to the front and laid out before anything is measured, because button
            // positions and arrow visibility on a page in the background are not those the user
            // gets.
            tabs->setCurrentWidget(shown);
            settle();
            const RibbonArrows arrows = arrowsOf(shown);
            QVERIFY(arrows.left && arrows.right && arrows.bar);
            auto *area = shown->findChild<ToolBarRibbon *>()->findChild<QScrollArea *>();
            QStringList unseen;
            QList<QAbstractButton *> buttons;
            for (QAbstractButton *button : area->widget()->findChildren<QAbstractButton *>()) {
                // Asks whether the button would show if the page did. Buttons hidden on purpose
                // can never scroll into view and would otherwise stay in the unseen list.
                if (button->isVisibleTo(area->widget())) {
                    buttons.append(button);
                    // Object name and caption make the key, which also gives a readable failure
                    // message. simplified() flattens the padding, so "New\n    site    " becomes
                    // "New site".
                    unseen.append(button->objectName() + QLatin1Char(' ') + button->text().simplified());
                }
            }
            // Copied before the first look, so the way back starts with the full list and is
            // judged on its own.
            QStringList unseenBack = unseen;
            // Strikes out of the given list the buttons that lie entirely within the view at this
            // moment. Called after each step, it collects what the user has seen whole along the
            // way.
            const auto look = [&](QStringList &notYet) {
                const QRect inView = area->viewport()->rect();
                for (QAbstractButton *button : qAsConst(buttons)) {
                    // The button's rectangle in the coordinates of the view. In a view 600 wide,
                    // covering 0 to 599, a button of width 50 at 550 ends at 599 and counts; at
                    // 560 it would end at 609 and is cut, so it stays in the list.
                    const QRect at(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
                    if (inView.contains(at))
                        notYet.removeAll(button->objectName() + QLatin1Char(' ') + button->text().simplified());
                }
            };
            // Before any click, for the buttons that are in view from the start. A page that fits
            // entirely is finished with this look.
            look(unseen);
            int clicks = 0;
            // The limit ends the loop if the arrow does not go away, and buttons not reached are
            // then reported below. The counter runs on into the way back, whose limit of 120
            // leaves at least 59 clicks for it however many were used here.
            while (arrows.right->isVisible() && ++clicks < 60) {
                QTest::mouseClick(arrows.right, Qt::LeftButton);
                settle();
                look(unseen);
            }
            // The way back begins at the right end, so the buttons in view there are counted
            // before the first click to the left.
            look(unseenBack);
            while (arrows.left->isVisible() && ++clicks < 120) {
                QTest::mouseClick(arrows.left, Qt::LeftButton);
                settle();
                look(unseenBack);
            }
            QVERIFY2(unseen.isEmpty(), qPrintable(shown->objectName() + ": " + unseen.join(", ")));
            QVERIFY2(unseenBack.isEmpty(), qPrintable(shown->objectName() + " on the way back: " + unseenBack.join(", ")));
        }
    }

    void pagesThatStandForMenusShowNoArrow()
    {
        MainWindow window;
        window.resize(1000, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const char *name : {"tab_file", "tab_windows", "tab_help"}) {
            const RibbonArrows arrows = arrowsOf(child<QWidget>(&window, name));
            QVERIFY2(arrows.left && arrows.right, name);
            // These pages are not in front, so isVisible() would be false regardless. isHidden()
            // shows that the arrows themselves were hidden.
            QVERIFY2(arrows.left->isHidden() && arrows.right->isHidden(), name);
        }
        // Every page is wrapped, the self-localisation page too.
        QWidget *winloc = child<QWidget>(&window, "tab_winloc");
        // Brings up the self-localization page, which at this window width is expected to need its
        // right arrow. Polling gives the new layout time to settle.
        window.updateWinloc(true);
        const RibbonArrows arrows = arrowsOf(winloc);
        QVERIFY(arrows.right);
        QTRY_VERIFY(arrows.right->isVisible());
    }

    void menuPagesOpenTheirMenu_data()
    {
        // "shown" is the page in front beforehand, "page" the one chosen next, and "menu" the
        // object name of the menu that must open in its place.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("byClick");
        QTest::newRow("Help clicked on View") << "tab_view" << "tab_help" << "menu_Help" << true;
        QTest::newRow("File clicked on Network") << "tab_network" << "tab_file" << "menu_File" << true;
        QTest::newRow("Widgets clicked on Setup") << "tab_setup" << "tab_windows" << "menu_Widgets" << true;
        // Pages chosen by their keys change the page without a click.
        QTest::newRow("Help by key on Network") << "tab_network" << "tab_help" << "menu_Help" << false;
    }

    void menuPagesOpenTheirMenu()
    {
        QFETCH(QString, shown);
        QFETCH(QString, page);
        QFETCH(QString, menu);
        QFETCH(bool, byClick);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *tabs = child<QTabWidget>(&window, "toolbar_tab");
        QTabBar *bar = tabs->tabBar();
        QWidget *shownPage = child<QWidget>(&window, qPrintable(shown));
        const int shownIndex = tabs->indexOf(shownPage);
        // The starting page is reached in the same way as the menu page later, by mouse or by
        // index, so a row stays with one kind of input throughout.
        if (byClick)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(shownIndex).center());
        else
            tabs->setCurrentIndex(shownIndex);
        QCOMPARE(tabs->currentWidget(), shownPage);

        // A QPointer turns null by itself if the menu is destroyed, so the checks after closing
        // cannot follow a dangling pointer. It also stays null if no menu was open when the timer
        // fired.
        QPointer<QMenu> opened;
        QPoint openedAt;
        QWidget *shownWhileOpen = nullptr;
        // Started before the page is chosen, because a menu that runs its own event loop would
        // hold up the click until it closes. The timer fires inside that loop, notes what is on
        // screen and closes the menu. The lambda refers to locals of this function, which are
        // still alive because QTRY_VERIFY below waits for it.
        QTimer::singleShot(50, [&] {
            opened = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            shownWhileOpen = tabs->currentWidget();
            if (opened) {
                // The position is taken before close(), while the menu is still on screen.
                openedAt = opened->pos();
                opened->close();
            }
        });
        const int index = tabs->indexOf(child<QWidget>(&window, qPrintable(page)));
        if (byClick)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        else
            tabs->setCurrentIndex(index);
        // Also covers a menu that opens without blocking: the test then gets here before the 50 ms
        // are over, and the polling lets the timer run.
        QTRY_VERIFY(opened);
        QCOMPARE(opened->objectName(), menu);
        // The menu must hang from the lower left corner of the tab that was chosen, as a menu
        // hangs from its menu bar entry.
        QCOMPARE(openedAt, bar->mapToGlobal(bar->tabRect(index).bottomLeft()));
        // Looked at twice, while the menu was open and again after it closed. In the row "Help
        // clicked on View", tab_view must be in front both times, so the empty help page does not
        // even appear behind its menu.
        QCOMPARE(shownWhileOpen, shownPage);
        QCOMPARE(tabs->currentWidget(), shownPage);
    }
};

// The class with Q_OBJECT is defined in a source file, so the output of moc has to be included at
// the end. It holds the meta-object through which Qt Test finds the slots.
MORVANDE_TEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"
