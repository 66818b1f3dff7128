/*
 * Runs the real main window through Qt Test: its commands, title, docks, log files, stored
 * preferences, the position mode and the recovery of auto-saved work. Most tests set preferences
 * or build a document, create a window of their own, act on it and read the result back from its
 * widgets or from the process-wide singletons. Those singletons, the log folder and QSettings
 * outlive a single window, so tests clear or restore what they change. Read-only checks share one
 * window. Qt Test runs the slots in declaration order, and the first test depends on that.
 */
#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/vornsetting.h"
#include "common/log.h"
#include "common/logtexteditwidget.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "importexport/modelreport.h"
#include "network/websocket.h"
#include "params/paramsconfigmanager.h"
#include "project/autosaveservice.h"
#include "project/binaryjson.h"
#include "storage/savefiletransfer.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/homescreencloser.h"
#include "support/logfiles.h"
#include "support/scriptedprompts.h"
#include "support/sharedmainwindow.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/widgetlookup.h"
#include "views/searchdialog.h"
#include "views/searchmanager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDockWidget>
#include <QLabel>
#include <QTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

namespace {
// Every command of the window in the order the form declares it: object name, text, tool
// tip, shortcut, icon and the icon of the checked state.
struct CatalogueEntry
{
    // Doubles as the data row's tag, so a test gets the object name back from
    // QTest::currentDataTag() and needs no column for it.
    const char *name;
    const char *text;
    // Empty means that the action has no tool tip of its own, and actionCatalogue() then derives
    // the expected one from the text.
    const char *toolTip;
    const char *shortcut;
    const char *icon;
    // Empty means that the row makes no claim about the checked state, so only the unchecked
    // picture is compared.
    const char *iconOn;
};

// The order of the rows is part of the test: catalogueListsEveryActionInDeclarationOrder()
// compares the whole list of names. A command added to, removed from or moved within the form
// needs the same change here. Names must stay unique, since each one is also the tag of a data row
// and the key for finding the action.
const CatalogueEntry kCatalogue[] = {
    {"action_new_project", "&New project", "Create new project", "", "new_16.png", ""},
    {"action_open_project", "Open project from file", "Open project offline", "", "open_16.png", ""},
    {"action_save_project", "&Save offline", "Save project offline", "Ctrl+S", "save_16.png", ""},
    {"action_save_project_as", "Save &as...", "Save project as ...", "", "save_as_16.png", ""},
    {"action_home", "&Home", "Home dialog", "", "home_16.png", ""},
    {"action_server_commit", "Save  to server", "", "", "commit_16.png", ""},
    {"action_append_location", "New &Site", "Add new site", "", "plus_16.png", ""},
    {"action_server_load", "Download project from server", "Connect to server and download project", "", "load_16.png", ""},
    {"action_append_sublocation", "New &Area", "Add new area", "", "plus_16.png", ""},
    {"action_append_floorplan", "New &Floorplan", "Add new floorplan", "", "plus_16.png", ""},
    {"action_remove_place_item", "&Delete structure item", "Remove selected item", "", "trash_16.png", ""},
    {"action_image_editor", "Move floorplan image", "Move floorplan image", "", "move_arrows_24.png", ""},
    {"action_zoom_ruller", "Scaling tool", "", "", "ruler_24.png", ""},
    {"action_append_anchor", "&New anchor", "", "", "plus_16.png", ""},
    {"action_remove_anchor", "&Delete anchors", "Delete selected anchors", "", "trash_16.png", ""},
    {"action_floorplan_grid_show", "Show grid", "", "", "grid_16.png", ""},
    {"action_floorplan_grid_properties", "Grid properties", "", "", "properties_16.png", ""},
    {"action_show_zones", "Show zones", "Show zones", "", "hide_16.png", "show_16.png"},
    {"action_show_schedule_edges", "Show connectors", "Show schedule", "", "hide_16.png", "show_16.png"},
    {"action_lock_schedule_edges", "Lock connectors", "Lock schedule edges", "", "unlock_16.png", "lock_16.png"},
    {"action_append_schedule", "Add &New Schedule", "", "", "plus_16.png", ""},
    {"action_clone_schedule", "&Clone", "Clone selected schedule", "", "clone_16.png", ""},
    {"action_remove_schedule", "&Delete", "Delete selected schedule", "", "trash_16.png", ""},
    {"action_default_schedule", "Set as &Default", "Set selected schedule as default", "", "", ""},
    {"action_server_update", "&Update from server", "", "", "update_16.png", ""},
    {"action_lsb", "LSB", "LSB (start/stop)", "", "flag_clear_24.png", ""},
    {"action_show_neighbors", "Show neighbors", "", "", "hide_16.png", "show_16.png"},
    {"action_show_live_schedule", "Show live schedule", "", "", "hide_16.png", "show_16.png"},
    {"action_show_compare_schedule", "Compare live schedule", "", "", "compare_16.png", ""},
    {"action_append_schedule_edge", "Add connectors", "Enables connector addition mode", "", "plus_16.png", ""},
    {"action_remove_schedule_edge", "Delete connectors", "Delete selected connectors", "", "trash_16.png", ""},
    {"action_dock_log", "&Log", "Show/Hide log dock window", "", "log_widget_16.png", ""},
    {"action_dock_anchors", "&Anchors", "Show/Hide win anchors dock window", "", "dock_widget_16.png", ""},
    {"action_dock_tracks", "&Trackables", "Show/Hide trackables dock window", "", "dock_widget_16.png", ""},
    {"action_dock_nodes", "&Nodes", "Show/Hide nodes dock window", "", "dock_widget_16.png", ""},
    {"action_dock_schedules", "&Schedule", "Show/Hide schedules dock window", "", "dock_widget_16.png", ""},
    {"action_dock_params", "&Parameters", "Show/Hide node parameters dock window", "", "dock_widget_16.png", ""},
    {"action_dock_serial", "S&erial port", "Show/Hide serial port dock window", "", "dock_widget_16.png", ""},
    {"action_default_layout", "&Default layout", "Set default geometry of all dock windows", "", "reset_16.png", ""},
    {"action_analytics_report", "&View", "", "", "report_24.png", ""},
    {"action_analytics_export", "&Export", "", "", "export_24.png", ""},
    {"action_about", "&About", "", "", "about_16.png", ""},
    {"action_ota", "&Firmware update", "", "", "firmware_16.png", ""},
    {"action_upgrade", "Upgrade", "Upgrade", "", "upgrade_16.png", ""},
    {"action_project_properties", "Project properties", "", "", "properties_16.png", ""},
    {"action_dock_clusters", "&Clusters window", "Show/Hide clusters of localisation dock window", "", "dock_widget_16.png", ""},
    {"action_dock_ranges", "&Ranges window", "Show/Hide ranges of localisation dock window", "", "dock_widget_16.png", ""},
    {"action_winloc_main", "Self-localization", "WIN localization mode", "", "localization_24.png", ""},
    {"action_winloc_commit", "&Save to server", "Save anchor's positions", "", "commit_16.png", ""},
    {"action_winloc_reset", "&Reset", "Clear loaded/calculated data", "", "reset_16.png", ""},
    {"action_winloc_positions", "New &positions", "Calculate new positions of checked anchors", "", "start_16.png", ""},
    {"action_winloc_errors", "Positioning &errors", "Show calc position errors", "", "error_24.png", ""},
    {"action_show_parents", "Show parents", "Show parents", "", "hide_16.png", "show_16.png"},
    {"action_dock_websocket", "We&b socket", "Show/Hide web socket dock window", "", "dock_widget_16.png", ""},
    {"action_auto_schedule", "&Auto-schedule", "", "", "schedule_24.png", ""},
    {"action_winloc_ranges", "&Range reports", "Request range reports for selected items", "", "load_16.png", ""},
    {"action_winloc_hflip", "&Horizontal flip cluster", "", "", "", ""},
    {"action_winloc_vflip", "FFlip cluster", "vertical flip cluster", "", "vflip_24.png", ""},
    {"action_winloc_lock_unlock", "&Lock anchor", "Lock/unlock anchor", "", "unlock_16.png", "lock_16.png"},
    {"action_winloc_show_ghosts", "&Original", "Show/Hide original position", "", "hide_16.png", "show_16.png"},
    {"action_winloc_save", "Save &offline", "Save project offline", "", "save_16.png", ""},
    {"action_winloc_save_as", "Save &as...", "Save project as ...", "", "save_as_16.png", ""},
    {"action_winloc_exit", " Exit mode ", "", "", "exit_24.png", ""},
    {"action_debug_log", "&Debug info", "", "", "debug_24.png", ""},
    {"action_debug_file", "&Export log", "Save log into file", "", "debug_log_24.png", ""},
    {"action_minimize_ribbon", "Minimize the Ribbon", "", "", "", ""},
    {"action_set_anchors_locked", "&Lock anchors", "Lock/Unlock anchors", "", "unlock_16.png", "lock_16.png"},
    {"action_winloc_lock", "Lock selected anchors/clusters", "Lock selected anchors/clusters", "", "lock_16.png", ""},
    {"action_winloc_unlock", "Unlock selected anchors/clusters", "Unlock selected anchors/clusters", "", "unlock_16.png", ""},
    {"action_show_coverage", "&Show", "", "", "hide_16.png", "show_16.png"},
    {"action_edit_coverage", "&Edit", "Edit coverage mode", "", "edit_24.png", ""},
    {"action_coverage_insert_shape_0D", "&0D shape", "", "", "", ""},
    {"action_coverage_insert_shape_1D", "&1D shape", "", "", "", ""},
    {"action_coverage_insert_shape_2D", "&2D shape", "Add new 2D shape", "", "", ""},
    {"action_coverage_delete_shape", "Delete", "Delete selected items", "", "", ""},
    {"action_coverage_insert_vertex", "Add coverage vertex", "Add coverage vertex", "", "", ""},
    {"action_coverage_delete_vertex", "Delete selected vertex(es)", "Delete coverage vertex(es)", "", "", ""},
    {"action_coverage_update_vertex", "Edit vertex coordinates", "Edit coverage vertex", "", "", ""},
    {"action_coverage_update_shape", "Edit shape position", "Edit shape geometry", "", "", ""},
    {"action_coverage_copy", "Copy", "Copy selected shapes", "Ctrl+C", "", ""},
    {"action_coverage_cut", "Cut", "Cut selected shapes", "Ctrl+X", "", ""},
    {"action_coverage_paste", "Paste", "Paste copied shapes", "Ctrl+V", "", ""},
    {"action_anchor_copy", "Copy anchors", "Copy selected anchors", "Ctrl+C", "", ""},
    {"action_anchor_cut", "Cut anchors", "Cut selected anchors", "Ctrl+X", "", ""},
    {"action_anchor_paste", "Paste anchors", "Paste selected anchors", "Ctrl+V", "", ""},
    {"action_style_ribbon", "Ribbon", "Ribbon style", "", "uncheck_16.png", "check_16.png"},
    {"action_style_standard", "Standard", "Standard style", "", "uncheck_16.png", "check_16.png"},
    {"action_coverage_insert_shape", "&New item", "Add new item", "", "", ""},
    {"action_dock_api", "AP&I", "Show/Hide API dock window", "", "dock_widget_16.png", ""},
    {"action_show_diagram", "&Show", "Show IT infrastructure", "", "hide_16.png", "show_16.png"},
    {"action_edit_diagram", "&Edit", "Edit IT infrastructure", "", "edit_24.png", ""},
    {"action_diagram_insert_switch", "POE &switch", "POE switch", "", "", ""},
    {"action_diagram_insert_injector", "POE &injector", "POE injector", "", "", ""},
    {"action_diagram_insert_cable", "&Cable segment", "Cable segment", "", "", ""},
    {"action_diagram_delete_item", "Delete selected items", "Delete selected items", "", "", ""},
    {"action_diagram_insert_vertex", "Add vertex", "Add vertex of cable segment", "", "", ""},
    {"action_diagram_delete_vertex", "Delete selected vertices", "Delete selected vertices", "", "", ""},
    {"action_diagram_update_vertex", "Edit vertex coordinates", "Edit vertex of cable segment", "", "", ""},
    {"action_diagram_create_item", "&New item", "Add new item of IT ifrastructure", "", "", ""},
    {"action_coverage_insert_shape_ED", "&Exclusion", "Add new exclusion 2D shape", "", "", ""},
    {"action_diagram_verify", "&Check", "Verify IT network", "", "", ""},
    {"action_diagram_insert_splitter", "&Splitter", "Splitter", "", "", ""},
    {"action_coverage_cancel", "Cancel", "", "Esc", "", ""},
    {"action_coverage_undo", "Undo", "", "Backspace", "", ""},
    {"action_coverage_finish", "Finish", "", "Enter", "", ""},
    {"action_show_trackables", "Show trackables", "Show trackables", "", "hide_16.png", "show_16.png"},
    {"actionStructure", "&Structure", "", "", "", ""},
    {"action_Firmware", "&Firmware", "", "", "", ""},
    {"action_testing", "Testin&g", "", "", "wizard_16.png", ""},
    {"action_help", "&User guide", "User Guide", "F1", "question_16.png", ""},
    {"action_neighbors_statistic", "&Neighbor statistics", "Neighbor Statistics", "", "", ""},
    {"action_neighbors_instant", "&Instant neighbors (max 50)", "Instant neighbors", "", "", ""},
    {"action_neighbors_syncmap", "Synchronization &hop map", "Show neighbors on hop map", "", "", ""},
    {"action_export_floorplan", "&Export floor plan", "Export floor plan", "", "export_24.png", ""},
    {"action_login", "Login", "", "", "login_24.png", ""},
    {"action_winloc_calc_potentials", "&Estimated coordinates", "Calculate estimated coordinates of selected anchors", "", "", ""},
    {"action_winloc_show_potentials", "&Estimated", "Show/Hide estimated position", "", "hide_16.png", "show_16.png"},
    {"action_coverage_join", "Join", "Join selected layers", "", "", ""},
    {"action_options", "Options", "Options", "", "gear_16.png", ""},
    {"action_dock_zones", "&Zones", "Show/Hide zones dock window", "", "dock_widget_16.png", ""},
};

// The form's commands; the view options' menu entries are actions of the window too.
QStringList directActionNames(const QMainWindow &window)
{
    // The names come out in the order in which the window got its children, which is what lets the
    // caller compare them with the catalogue row by row.
    QStringList names;
    // Direct children only: actions that belong to a dock, a menu or another child widget would
    // otherwise be mixed in with the window's own.
    for (const QAction *action : window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        // QWidgetAction derives from QAction, so the search returns such entries as well and they
        // have to be sorted out by type.
        if (!qobject_cast<const QWidgetAction *>(action))
            names.append(action->objectName());
    }
    return names;
}

QAction *action(const QMainWindow &window, const char *name)
{
    // Gives tests a non-const action from a const window, so the same call serves for reading a
    // state and for toggling it.
    return child<QAction>(&window, name);
}

// Whether the menu bar's menus, at any depth, hold the action.
bool menuBarHolds(const QMenuBar *bar, const QAction *action)
{
    // Works through the menus breadth first, with the list as a queue: an entry is taken from the
    // front and the entries of its submenu go to the back. With File and Setup on the bar, Setup
    // is looked at before anything inside File. No recursion is needed, and the search ends when
    // the queue runs empty.
    QList<QAction *> entries = bar->actions();
    while (!entries.isEmpty()) {
        const QAction *entry = entries.takeFirst();
        if (entry == action)
            return true;
        // An entry that opens a submenu is itself an action and has been compared above, so a
        // menu's own action can be found too.
        if (const QMenu *menu = entry->menu())
            entries.append(menu->actions());
    }
    return false;
}

QString autoSavePath()
{
    // Asks the service for the path, so the file a test writes or checks is the very one that the
    // window looks for at its start.
    return AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
}

QJsonObject savedPreferences()
{
    // Reads the persisted blob from QSettings, not the live VornSetting object, so a test sees
    // what a window really wrote on its way out. Without a stored value the byte array is empty.
    const QByteArray blob = QSettings().value(QStringLiteral("MorvandeSetting/setting")).toByteArray();
    return BinaryJson::FromBinaryData(blob).object();
}

quint16 closedPort()
{
    // Gets a port on which nothing listens, for tests whose connection has to fail. Listening
    // without a port number lets the system pick a free one.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    // The number has to be read before close(), because a server that is not listening reports
    // port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
}

// Qt Test calls the private slots one by one: init() before each test function and again before
// each of its data rows, cleanupTestCase() once at the end. A slot whose name ends in _data fills
// the table for the slot of the same name. Helpers stay outside the slots section, or they would
// be run as tests.
class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    static QString logFolder()
    {
        // Worked out at each call and not kept in a constant, since the location depends on the
        // application's name, which must be set first.
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
               + QStringLiteral("/Log");
    }

    static int countLinesEndingWith(const QString &text)
    {
        // Looks at the end of each line, so whatever stands before the message does not matter.
        // Callers put a tab in front of the text to pin its start too: "\tfirst entry" does not
        // match a line ending in "the first entry".
        return LogFiles::countLinesEndingWith(LogFiles::lines(logFolder()), text);
    }

    // For tests that leave the window as they found it. Take the reference anew in each test and
    // do not keep it, because init() may drop the window in between.
    MainWindow &sharedWindow() { return m_shared.get(); }

    SharedMainWindow m_shared;

private slots:
    void cleanupTestCase()
    {
        // Lets go of the shared window while the test run is still going on, instead of leaving
        // that to the destructor of the test object.
        m_shared.reset();
    }

    void init()
    {
        // Each data row starts without log files, so a count of 1 or 0 speaks only of entries
        // written by that row.
        m_shared.dropIfStale();
        QDir(logFolder()).removeRecursively();
        // A window reads this switch in its constructor. With the key gone, a new window starts
        // with file output off unless the test stores the key itself.
        VornSetting::getInstance()->remove(QStringLiteral("debug_file"));
    }

    void startLogsAFailedSavedSchemaSource()
    {
        // Read when the schema manager is first used: by the parameters dock of the first
        // window of the program, which is here. This test must come first.
        const QString missing = QDir::tempPath() + QStringLiteral("/no-such-schema.cfg");
        // Both keys must be stored before the window exists. The list holds a single path that
        // leads nowhere, so the start has to report the failure and end in mode 1 instead of the
        // stored mode 2.
        VornSetting::getInstance()->insert(QStringLiteral("params_config_mode"), 2);
        VornSetting::getInstance()->insert(QStringLiteral("params_config_recent"), QStringList{missing});
        MainWindow window;
        // Both helpers have to be in place before start(): one gathers the warnings that are
        // checked below, the other deals with a home screen that start() may open.
        CapturedLog log;
        HomeScreenCloser home;
        window.start();
        const QString message =
            QStringLiteral("Error opening the file ('%1'): No such file or directory").arg(missing);
        QVERIFY2(log.warnings.contains(message), qPrintable(log.warnings.join('\n')));
        // The failed source must leave a usable configuration behind: the mode has changed from 2
        // to 1, and the error list belongs to the configuration now in use, so it is empty.
        QCOMPARE(ParamsConfigManager::GetIstance()->getCurrentConfig().getMode(), 1);
        QVERIFY(ParamsConfigManager::GetIstance()->getErrors().isEmpty());
        // The settings object outlives this test, so the broken source is taken out again before
        // the next window is made.
        VornSetting::getInstance()->remove(QStringLiteral("params_config_mode"));
        VornSetting::getInstance()->remove(QStringLiteral("params_config_recent"));
    }

    void registersTheCommitActionForLookUp()
    {
        MainWindow window;
        QAction *commit = ActionManager::getInstance()->findAction(QStringLiteral("action_server_commit"));
        QVERIFY(commit);
        // The parent shows that the entry belongs to this window and is not left over from an
        // earlier one, which a plain check for non-null would miss.
        QCOMPARE(commit->parent(), &window);
        QCOMPARE(ActionManager::getInstance()->findAction(QStringLiteral("action_no_such_command")), nullptr);
    }

    void titleWithoutDocumentIsNameAndVersion()
    {
        MainWindow window;
        // Passing null asks for the bare title directly, without making any document current.
        window.setTitle(nullptr);
        QCOMPARE(window.windowTitle(), QStringLiteral("Morvande 2.8.6"));
    }

    void startsWithEveryDockHidden()
    {
        MainWindow window;
        // isHidden() tells a dock's own state, while isVisible() would also be false just because
        // the window is not shown. Showing the window first makes sure that this does not bring up
        // a dock.
        window.show();
        for (QDockWidget *dock : window.findChildren<QDockWidget *>())
            QVERIFY2(dock->isHidden(), qPrintable(dock->objectName()));
    }

    void logFilesFollowTheSwitch()
    {
        MainWindow window;
        window.setDebugFile(true);
        window.setDebugFile(true);
        // The fallback is the opposite of the expected value, here false and below true. If the
        // switch were not stored, the fallback would come back and the comparison would fail.
        QCOMPARE(VornSetting::getInstance()->getBool(QStringLiteral("debug_file"), false), true);

        Log::log(LogMessage, QStringLiteral("first entry"), QStringLiteral("test"), __LINE__, false);
        // The writer works through a queue, so the entry may reach the file a moment later.
        // QTRY_COMPARE keeps the event loop running and looks again until the count is right or
        // its time is up.
        QTRY_COMPARE(countLinesEndingWith(QStringLiteral("\tfirst entry")), 1);

        // Turning off writes what was queued: turned on twice, still one writer, so the entry
        // is in the file once.
        window.setDebugFile(false);
        QCOMPARE(VornSetting::getInstance()->getBool(QStringLiteral("debug_file"), true), false);
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tfirst entry")), 1);
        Log::log(LogMessage, QStringLiteral("while off"), QStringLiteral("test"), __LINE__, false);
        QCOMPARE(countLinesEndingWith(QStringLiteral("\twhile off")), 0);

        // Switching off must not be final: a second round has to open a working writer again.
        window.setDebugFile(true);
        Log::log(LogMessage, QStringLiteral("on again"), QStringLiteral("test"), __LINE__, false);
        QTRY_COMPARE(countLinesEndingWith(QStringLiteral("\ton again")), 1);
    }

    void storedLogFileSwitchIsAppliedAtConstruction()
    {
        // Stored before the window is constructed, because the constructor is where the switch is
        // applied. No call to setDebugFile() follows in this test.
        VornSetting::getInstance()->insert(QStringLiteral("debug_file"), true);
        QStringList shown;
        {
            MainWindow window;
            auto *dock = window.findChild<LogTextEditWidget *>(QStringLiteral("logTextEdit"));
            // The dock takes in its lines with a delay. Reading the text before the queue is empty
            // could miss lines that the file already has, and the comparison below would be out of
            // step.
            QTRY_COMPARE(dock->pendingLines(), 0);
            // Taken before the probe entry is logged, so the copy holds only what the dock had
            // shown up to then. It is kept outside the block because the dock goes away with the
            // window.
            shown = dock->toPlainText().split(QLatin1Char('\n'));
            Log::log(LogMessage, QStringLiteral("from a stored switch"), QStringLiteral("test"),
                     __LINE__, false);
        }
        // The window is gone by now and its writer has emptied its queue, so the count is compared
        // at once, without waiting.
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tfrom a stored switch")), 1);

        // The file starts with what the Log dock shows, from the run's first line to the one
        // that says where the files go.
        const QString whereFilesGo = QStringLiteral("Log file output = ")
                                     + QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY2(shown.first().endsWith(QStringLiteral(": Start Morvande 2.8.6")), qPrintable(shown.first()));
        int first = 0;
        // Finds the index of the line that names the folder. If no line matches, the index ends up
        // equal to the size and the next check fails with the dock's whole text, before any access
        // past the end.
        while (first < shown.size() && !shown.at(first).endsWith(QStringLiteral(": ") + whereFilesGo))
            ++first;
        QVERIFY2(first < shown.size(), qPrintable(shown.join(QLatin1Char('\n'))));
        const QStringList lines = LogFiles::lines(logFolder());
        QVERIFY(lines.size() > first);
        for (int i = 0; i <= first; ++i) {
            // Drops what stands before the first ": " and keeps the rest, even when it contains
            // the separator again: "x: a: b" gives "a: b". The file puts a tab, a colon and a tab
            // in front of the same text, so only the message part can be compared.
            const QString text = shown.at(i).section(QStringLiteral(": "), 1);
            QVERIFY2(lines.at(i).endsWith(QStringLiteral("\t:\t") + text),
                     qPrintable(QStringLiteral("%1 / %2").arg(lines.at(i), shown.at(i))));
        }

        // The window took its sinks with it: later entries reach no file and nothing crashes.
        Log::log(LogMessage, QStringLiteral("after the window"), QStringLiteral("test"), __LINE__,
                 false);
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tafter the window")), 0);
    }

    void debugEntriesFollowTheStoredSwitch_data()
    {
        // A QVariant column can express three cases: an invalid value stands for a key that is not
        // stored, which is different from a stored false.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent: on") << QVariant() << true;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("on") << QVariant(true) << true;
    }

    void debugEntriesFollowTheStoredSwitch()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        VornSetting *setting = VornSetting::getInstance();
        // The row for the absent key has to remove it, since a value left over from another row or
        // test would be read instead of the default.
        if (stored.isValid())
            setting->insert(QStringLiteral("debug_log"), stored);
        else
            setting->remove(QStringLiteral("debug_log"));

        MainWindow window;
        QAction *debugLog = window.findChild<QAction *>(QStringLiteral("action_debug_log"));
        QVERIFY(debugLog);
        QCOMPARE(debugLog->isChecked(), expected);

        // File output is needed only as the place to look for the debug entry. Whether that entry
        // gets there is decided by the debug switch read at construction.
        window.setDebugFile(true);
        Log::log(LogDebug, QStringLiteral("debug probe"), QStringLiteral("test"), __LINE__, false);
        window.setDebugFile(false); // writes what the file's writer still holds
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tdebug probe")), expected ? 1 : 0);
        // Taken out again so that later windows start with the default for debug entries.
        setting->remove(QStringLiteral("debug_log"));
    }

    void destructionSavesThePreferences()
    {
        // Removing the group also removes the keys below it, so the blob found afterwards can only
        // have been written by the window in the block.
        QSettings().remove(QStringLiteral("MorvandeSetting"));
        {
            MainWindow window;
            window.setDebugFile(true);
        }
        const QByteArray blob = QSettings().value(QStringLiteral("MorvandeSetting/setting")).toByteArray();
        // Reads the blob with Qt's own reader and not with the project's BinaryJson, so the stored
        // format is checked as well. With validation on, a damaged blob gives an empty document,
        // and the missing value then differs from true.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QJsonObject stored = QJsonDocument::fromBinaryData(blob, QJsonDocument::Validate).object();
        QT_WARNING_POP
        QCOMPARE(stored.value(QStringLiteral("debug_file")), QJsonValue(true));
    }

    void catalogueListsEveryActionInDeclarationOrder()
    {
        MainWindow window;
        QStringList expected;
        for (const CatalogueEntry &entry : kCatalogue)
            expected.append(QLatin1String(entry.name));
        // One comparison of the whole list finds a missing, an extra and a misplaced command
        // alike. A lookup by name would not notice an extra one.
        QCOMPARE(directActionNames(window), expected);
    }

    void actionCatalogue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("iconOn");
        // One row per command, so a failure names the command and the remaining ones are still
        // checked.
        for (const CatalogueEntry &entry : kCatalogue) {
            QTest::newRow(entry.name) << QString::fromUtf8(entry.text) << QString::fromUtf8(entry.toolTip)
                                      << QString::fromUtf8(entry.shortcut) << QString::fromUtf8(entry.icon)
                                      << QString::fromUtf8(entry.iconOn);
        }
    }

    void actionCatalogue()
    {
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, shortcut);
        QFETCH(QString, icon);
        QFETCH(QString, iconOn);
        // The table has more than a hundred rows and each only reads, so one window serves for
        // them instead of a new one per row.
        MainWindow &window = sharedWindow();
        const QAction *command = window.findChild<QAction *>(QLatin1String(QTest::currentDataTag()));
        QVERIFY(command);
        QCOMPARE(command->parent(), &window);
        QCOMPARE(command->text(), text);
        // Without a tool tip of its own an action shows its text, less the mnemonic and the
        // spaces around it.
        QCOMPARE(command->toolTip(), toolTip.isEmpty() ? QString(text).remove(QLatin1Char('&')).trimmed() : toolTip);
        // An empty text gives an empty key sequence, so rows without a shortcut also assert that
        // the action has none.
        QCOMPARE(command->shortcut(), QKeySequence(shortcut));

        if (icon.isEmpty()) {
            // For these rows the action must have no icon at all, and there is no picture left to
            // compare.
            QVERIFY(command->icon().isNull());
            return;
        }
        const QString path = QStringLiteral(":/images/") + icon;
        // Checks that the picture exists before comparing. A wrong path gives an empty pixmap, and
        // two empty pixmaps would compare as equal and hide the mistake.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        // Both sides go through QIcon at 16 pixels, so a 24 pixel picture is scaled in the same
        // way on either side. They are compared as images because that compares the pixels.
        QCOMPARE(command->icon().pixmap(16, QIcon::Normal, QIcon::Off).toImage(),
                 QIcon(path).pixmap(16).toImage());
        if (!iconOn.isEmpty()) {
            const QString onPath = QStringLiteral(":/images/") + iconOn;
            // The picture of the checked state is held to the same two steps: it has to exist, and
            // the icon has to show it when on.
            QVERIFY2(!QImage(onPath).isNull(), qPrintable(onPath));
            QCOMPARE(command->icon().pixmap(16, QIcon::Normal, QIcon::On).toImage(),
                     QIcon(onPath).pixmap(16).toImage());
        }
    }

    void sharedShortcutsStayOutOfTheWindow()
    {
        // Copy, cut and paste of anchors and of coverage shapes share their keys: each pair
        // may only act where its own editor puts it, never in the window itself.
        MainWindow window;
        // A shortcut works through the widgets to which its action has been added. Two actions
        // with Ctrl+C in one window would be ambiguous, and Qt would trigger neither, so at this
        // point these six must not be attached to any widget.
        for (const char *name : {"action_coverage_copy", "action_coverage_cut", "action_coverage_paste",
                                 "action_anchor_copy", "action_anchor_cut", "action_anchor_paste"})
            QVERIFY2(action(window, name)->associatedWidgets().isEmpty(), name);
        // The counterpart: the help key is meant to work across the window, so its action has to
        // be attached there.
        QVERIFY(window.actions().contains(action(window, "action_help")));
    }

    void logViewOpensTheFindWithItsSelection()
    {
        MainWindow &window = sharedWindow();
        auto *log = window.findChild<QTextEdit *>(QStringLiteral("logTextEdit"));
        QVERIFY(log);
        // Adds its own text, so the search does not depend on what earlier tests happened to log.
        log->append(QStringLiteral("a needle in the log"));
        QTextCursor cursor = log->document()->find(QStringLiteral("needle"));
        // A search without a hit gives a null cursor. Setting that would select nothing, and the
        // check of the find text would fail for the wrong reason.
        QVERIFY(!cursor.isNull());
        log->setTextCursor(cursor);
        // The key goes straight to the log view, so it is the view itself that has to react and to
        // become the dialog's parent.
        QTest::keyClick(log, Qt::Key_F, Qt::ControlModifier);
        SearchManager *find = SearchManager::GetInstance();
        QVERIFY(find->dialog());
        QCOMPARE(find->dialog()->parentWidget(), log);
        QCOMPARE(find->dialog()->getText(), QStringLiteral("needle"));
        // Escape is sent to the log view and not to the dialog. It also leaves the shared window
        // without an open find dialog for the tests that follow.
        QTest::keyClick(log, Qt::Key_Escape);
        QVERIFY(!find->dialog());
    }

    void registryAfterConstruction_data()
    {
        // The tag is the name to look up, and the column says whether the registry should know it.
        QTest::addColumn<bool>("registered");
        for (const char *name :
             {"action_server_commit", "action_save_project", "action_save_project_as", "action_export_floorplan",
              "action_coverage_insert_shape", "action_coverage_update_shape", "action_coverage_delete_shape",
              "action_coverage_insert_shape_0D", "action_coverage_insert_shape_1D",
              "action_coverage_insert_shape_2D", "action_coverage_insert_shape_ED", "action_coverage_insert_vertex",
              "action_coverage_delete_vertex", "action_coverage_update_vertex", "action_coverage_cut",
              "action_coverage_copy", "action_coverage_paste", "action_coverage_cancel", "action_coverage_undo",
              "action_coverage_finish", "action_coverage_join", "action_anchor_cut", "action_anchor_copy",
              "action_anchor_paste", "action_diagram_create_item", "action_diagram_delete_item",
              "action_diagram_insert_switch", "action_diagram_insert_injector", "action_diagram_insert_splitter",
              "action_diagram_insert_cable", "action_diagram_insert_vertex", "action_diagram_delete_vertex",
              "action_diagram_update_vertex", "action_default_schedule", "action_winloc_calc_potentials",
              "action_winloc_lock", "action_winloc_unlock"})
            QTest::newRow(name) << true;
        // All but the last of these are real commands of the window. They show that being in the
        // catalogue does not put an action into the registry; the last one is a name that exists
        // nowhere.
        for (const char *name : {"action_home", "action_new_project", "action_open_project", "action_upgrade",
                                 "action_winloc_hflip", "action_testing", "action_not_in_the_catalogue"})
            QTest::newRow(name) << false;
    }

    void registryAfterConstruction()
    {
        QFETCH(bool, registered);
        // Fetched even for the rows that expect nothing, because constructing a window is what
        // fills the registry. Without it those rows would pass for lack of any registration.
        MainWindow &window = sharedWindow();
        const QString name = QLatin1String(QTest::currentDataTag());
        QAction *found = ActionManager::getInstance()->findAction(name);
        if (!registered) {
            QCOMPARE(found, nullptr);
            return;
        }
        QVERIFY(found);
        // Compares pointers: the registry has to hand out the action of this very window, not one
        // of the same name from another window.
        QCOMPARE(found, window.findChild<QAction *>(name));
    }

    void testingCommandNeedsTheCommandLineSwitch()
    {
        // This program runs without "-test": the command stays hidden and unregistered.
        MainWindow window;
        QVERIFY(!action(window, "action_testing")->isVisible());
        QCOMPARE(ActionManager::getInstance()->findAction(QStringLiteral("action_testing")), nullptr);
    }

    void startStatesWithEmptyPreferences_data()
    {
        // The three states are listed separately because they are independent: a command can be
        // checked and yet disabled, as the row for locking the connectors shows.
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        for (const char *name : {"action_show_zones", "action_show_trackables", "action_debug_log",
                                 "action_winloc_show_ghosts", "action_winloc_show_potentials"})
            QTest::newRow(name) << true << true << true;
        // Locked as the user left it, with no connectors to lock until a project is open.
        QTest::newRow("action_lock_schedule_edges") << true << false << true;
        // Off at the start but ready for use: nothing has to be opened before these can be
        // switched on.
        for (const char *name : {"action_floorplan_grid_show", "action_show_schedule_edges", "action_show_coverage",
                                 "action_show_diagram", "action_debug_file"})
            QTest::newRow(name) << false << true << true;
        // Shown greyed out until something makes them apply. action_winloc_main, for example,
        // becomes enabled with any current document, action_ota and action_login only with a
        // downloaded one, as serverCommandsFollowTheCurrentDocument() shows.
        for (const char *name : {"action_edit_coverage", "action_edit_diagram", "action_anchor_paste",
                                 "action_analytics_report", "action_analytics_export", "action_lsb",
                                 "action_winloc_main", "action_ota", "action_login", "action_append_schedule_edge"})
            QTest::newRow(name) << false << false << true;
        // Commands on a project, without one.
        for (const char *name : {"action_append_location", "action_append_sublocation", "action_append_floorplan",
                                 "action_remove_place_item", "action_append_anchor", "action_set_anchors_locked",
                                 "action_remove_anchor", "action_save_project", "action_save_project_as",
                                 "action_project_properties", "action_server_commit", "action_server_update",
                                 "action_image_editor", "action_zoom_ruller", "action_append_schedule",
                                 "action_auto_schedule", "action_clone_schedule", "action_remove_schedule",
                                 "action_remove_schedule_edge", "action_show_live_schedule",
                                 "action_show_compare_schedule"})
            QTest::newRow(name) << false << false << true;
        // A hidden action counts as disabled too.
        for (const char *name : {"action_upgrade", "action_diagram_verify", "action_testing"})
            QTest::newRow(name) << false << false << false;
    }

    void startStatesWithEmptyPreferences()
    {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        // Empties the settings before the window is built, so the states checked below are the
        // built-in defaults.
        VornSetting::getInstance()->clear();
        MainWindow window;
        const QAction *command = action(window, QTest::currentDataTag());
        QCOMPARE(command->isChecked(), checked);
        QCOMPARE(command->isEnabled(), enabled);
        QCOMPARE(command->isVisible(), visible);
    }

    void startStatesFollowStoredPreferences_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("actionName");
        // Each stored value is the opposite of the default in the table above: zones start on and
        // are stored as off, the grid starts off and is stored as on. A window that ignored the
        // key would fail in each row.
        QTest::newRow("zones off") << "show_zones" << false << "action_show_zones";
        QTest::newRow("grid on") << "show_scene_grid" << true << "action_floorplan_grid_show";
        QTest::newRow("connectors on") << "show_schedule_edges" << true << "action_show_schedule_edges";
        QTest::newRow("connectors unlocked") << "lock_schedule_edges" << false << "action_lock_schedule_edges";
        QTest::newRow("trackables off") << "show_trackables" << false << "action_show_trackables";
        QTest::newRow("coverage on") << "show_coverage" << true << "action_show_coverage";
        QTest::newRow("diagram on") << "show_it_diagram" << true << "action_show_diagram";
        QTest::newRow("originals off") << "winloc_show_ghosts" << false << "action_winloc_show_ghosts";
        QTest::newRow("estimates off") << "winloc_show_potentials" << false << "action_winloc_show_potentials";
    }

    void startStatesFollowStoredPreferences()
    {
        QFETCH(QString, key);
        QFETCH(bool, stored);
        QFETCH(QString, actionName);
        // Leaves just the key of this row, so no other stored preference can affect the result.
        VornSetting::getInstance()->clear();
        VornSetting::getInstance()->insert(key, stored);
        MainWindow window;
        QCOMPARE(window.findChild<QAction *>(actionName)->isChecked(), stored);
    }

    void destructionWritesTheDisplaySwitchesBack()
    {
        VornSetting *setting = VornSetting::getInstance();
        setting->clear();
        const QString exportDir = QDir::tempPath() + QStringLiteral("/exports");
        setting->insert(QStringLiteral("export_dir"), exportDir);
        // Clears what earlier windows have persisted, so the values read at the end come from the
        // window in this block.
        QSettings().remove(QStringLiteral("MorvandeSetting"));
        {
            MainWindow window;
            // The constructor passes the stored folder on to the report class, whose value is
            // static and can be read without an instance.
            QCOMPARE(ModelReport::GetDir(), exportDir);
            // Each switch the other way round from its start state.
            for (const char *name : {"action_floorplan_grid_show", "action_show_zones", "action_show_trackables",
                                     "action_show_schedule_edges", "action_lock_schedule_edges"})
                action(window, name)->toggle();
        }
        // Read once the block has ended, because the destructor does the saving. The grid shows
        // the path: off by default, toggled to on, stored as true. Zones go the other way, from on
        // to false.
        const QJsonObject stored = savedPreferences();
        QCOMPARE(stored.value(QStringLiteral("show_scene_grid")), QJsonValue(true));
        QCOMPARE(stored.value(QStringLiteral("show_zones")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("show_trackables")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("show_schedule_edges")), QJsonValue(true));
        QCOMPARE(stored.value(QStringLiteral("lock_schedule_edges")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("export_dir")), QJsonValue(exportDir));
        // The folder was not changed in the window, so it has to survive the saving both in the
        // persisted blob and in the live settings.
        QCOMPARE(setting->getString(QStringLiteral("export_dir")), exportDir);
    }

    void titleOfAFileProject_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("suffix");
        // The file by its name and the project by its own, each once.
        QTest::newRow("named") << "Proj" << "" << " | Proj";
        // Spaces around the name are dropped in the title, so the expected suffix is the same as
        // in the row above.
        QTest::newRow("name trimmed") << "  Proj " << "" << " | Proj";
        // Without a name the separator goes too, and the title ends after the file.
        QTest::newRow("no name") << "" << "" << "";
        QTest::newRow("with account") << "Proj" << "ann@test" << " | Proj (account: ann@test)";
    }

    void titleOfAFileProject()
    {
        QFETCH(QString, project);
        QFETCH(QString, login);
        QFETCH(QString, suffix);
        // Only the path matters here and no file is created at it. The folder part must not show
        // up in the title, which is expected to hold just "p.ktv".
        const QString path = TestEnvironment::makeTempDir(QStringLiteral("title")) + QStringLiteral("/p.ktv");
        Document document;
        document.setFilePath(path);
        document.setProjectName(project);
        document.setLogin(login);
        MainWindow window;
        // Declared after the document and the window, so it is destroyed first, while both still
        // exist. The other tests that make a document current keep the same order.
        CurrentDocumentReset reset;
        window.setCurrentDocument(&document, false);
        // For the row with an account the whole title is "Morvande 2.8.6 | Local file: p.ktv |
        // Proj (account: ann@test)".
        QCOMPARE(window.windowTitle(), QStringLiteral("Morvande 2.8.6 | Local file: p.ktv") + suffix);
    }

    void titleOfAServerProjectFollowsItsStream()
    {
        // Nothing listens on this port, so the stream cannot connect by itself and its status
        // changes only when the test sets it.
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        Document server;
        server.setProjectProperty(QStringLiteral("url"), url);
        // The token is what gives the document a stream; serverAddressInTheTitle() leaves it out
        // to get a title without a connection state.
        server.setProjectProperty(QStringLiteral("project_token"), QStringLiteral("token"));
        server.setProjectName(QStringLiteral("Proj"));
        server.setLogin(QStringLiteral("user@test"));
        server.setLoadFromServer();
        Document other;
        other.setProjectName(QStringLiteral("Other"));
        MainWindow window;
        CurrentDocumentReset reset;

        window.setCurrentDocument(&server, false);
        // A QPointer turns null when its object is deleted, so the test can later tell whether the
        // stream is still there before it calls it.
        QPointer<WebSocket> stream = server.getWebSocket();
        QVERIFY(stream);
        // The %1 is kept open and filled twice: with the marker while there is no connection, and
        // with an empty text afterwards. The rest of the title has to stay the same.
        const QString title = QStringLiteral(" | Server connection: %1") + url + QStringLiteral("/Proj (account: user@test)");
        QCOMPARE(window.windowTitle(), QStringLiteral("Morvande 2.8.6") + title.arg(QStringLiteral("[DISCONNECTED] ")));

        // No call to setTitle() follows: the window has to notice the change of the stream by
        // itself and drop the marker.
        stream->setStatus(2);
        QCOMPARE(window.windowTitle(), QStringLiteral("Morvande 2.8.6") + title.arg(QString()));

        window.setCurrentDocument(&other, false);
        // Remembered as it is and not spelled out, since the point is only that it does not change
        // any more.
        const QString otherTitle = window.windowTitle();
        // The first document still exists and so must its stream. Otherwise the next call would
        // have no object, and the check after it would prove nothing.
        QVERIFY(stream);
        // For the first document this status would bring the marker back. It is no longer current,
        // so the title of the other one must not react.
        stream->setStatus(0);
        QCOMPARE(window.windowTitle(), otherTitle);
    }

    void serverAddressInTheTitle_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain scheme kept") << "http://rtls.local" << "http://rtls.local";
        QTest::newRow("secure scheme kept") << "https://rtls.local" << "https://rtls.local";
        QTest::newRow("bare host is secure") << "rtls.local:8080" << "https://rtls.local:8080";
        // A stream address is shown as the web address of the same host, so "ws" turns into
        // "http".
        QTest::newRow("stream scheme") << "ws://rtls.local" << "http://rtls.local";
    }

    void serverAddressInTheTitle()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        // Without a project token there is no stream, so nothing is reported disconnected.
        Document document;
        document.setProjectProperty(QStringLiteral("url"), url);
        document.setProjectName(QStringLiteral("Proj"));
        document.setLoadFromServer();
        MainWindow window;
        // Sets the title only and does not make the document current, which is why this test needs
        // no reset of the current document.
        window.setTitle(&document);
        QCOMPARE(window.windowTitle(), QStringLiteral("Morvande 2.8.6 | Server connection: ") + shown + QStringLiteral("/Proj"));
    }

    void serverCommandsFollowTheCurrentDocument()
    {
        Document file;
        Document downloaded;
        downloaded.setLoadFromServer();
        MainWindow window;
        CurrentDocumentReset reset;
        QAction *ota = action(window, "action_ota");
        QAction *login = action(window, "action_login");
        QAction *winloc = action(window, "action_winloc_main");

        // A project from a file can use the position mode but has no server behind it, so the two
        // server commands stay disabled.
        window.setCurrentDocument(&file, false);
        QVERIFY(!ota->isEnabled());
        QVERIFY(!login->isEnabled());
        QVERIFY(winloc->isEnabled());
        QVERIFY(!winloc->isChecked());

        // Puts the commands into a used state by hand. If they were unchecked already, the checks
        // after the change of document could not show that the window unchecks them.
        ota->setEnabled(true);
        ota->setChecked(true);
        winloc->setChecked(true);
        // A change of document ends the modes of the previous one: the commands stay available but
        // come back unchecked.
        window.setCurrentDocument(&downloaded, false);
        QVERIFY(ota->isEnabled());
        QVERIFY(!ota->isChecked());
        QVERIFY(login->isEnabled());
        QVERIFY(winloc->isEnabled());
        QVERIFY(!winloc->isChecked());

        // Checked once more, so closing the document has to clear the mark as well as disable the
        // command.
        winloc->setChecked(true);
        window.setCurrentDocument(nullptr, false);
        QVERIFY(!ota->isEnabled());
        QVERIFY(!login->isEnabled());
        QVERIFY(!winloc->isEnabled());
        QVERIFY(!winloc->isChecked());
        QCOMPARE(window.windowTitle(), QStringLiteral("Morvande 2.8.6"));
    }

    // A command on a project is disabled without one, on the ribbon and in the menus alike,
    // and enabled as the open project, its current area and its selection allow.
    void projectCommandsFollowTheCurrentDocument_data()
    {
        QTest::addColumn<QString>("button"); // its ribbon button, when it has one
        QTest::addColumn<QString>("needs");  // what enables it once the project is open; "" nothing
        // The tag is the command. Rows with an empty second column have to be enabled by opening
        // the project alone.
        QTest::newRow("action_append_location") << "button_setup_append_location" << "";
        QTest::newRow("action_append_sublocation") << "button_setup_append_sublocation" << "";
        QTest::newRow("action_append_floorplan") << "button_setup_append_floorplan" << "";
        QTest::newRow("action_append_anchor") << "button_setup_append_anchor" << "";
        QTest::newRow("action_set_anchors_locked") << "button_setup_lock_anchor" << "an anchor selected";
        QTest::newRow("action_remove_anchor") << "button_setup_remove_anchor" << "an anchor selected";
        QTest::newRow("action_save_project") << "" << "";
        QTest::newRow("action_save_project_as") << "" << "";
        QTest::newRow("action_project_properties") << "" << "";
        QTest::newRow("action_server_commit") << "" << "";
        QTest::newRow("action_server_update") << "" << "";
        // The area's floor plan is shown, the project's schedule selected.
        QTest::newRow("action_image_editor") << "button_setup_image_editor" << "";
        QTest::newRow("action_zoom_ruller") << "button_setup_zoom_ruller" << "";
        QTest::newRow("action_append_schedule") << "button_network_append_schedule" << "";
        QTest::newRow("action_auto_schedule") << "button_network_auto_schedule" << "";
        QTest::newRow("action_clone_schedule") << "button_network_clone_schedule" << "";
        QTest::newRow("action_remove_schedule") << "button_network_remove_schedule" << "";
        QTest::newRow("action_lock_schedule_edges") << "button_network_lock_schedule_edges" << "";
        QTest::newRow("action_show_live_schedule") << "button_network_show_live_schedule" << "";
        // These last two need a further step after opening. The text in the second column is not
        // just a description: the test compares it to choose the step, so both places must use the
        // same words.
        QTest::newRow("action_remove_schedule_edge")
            << "button_network_remove_schedule_edge" << "a connector unlocked and selected";
        QTest::newRow("action_show_compare_schedule")
            << "button_network_show_compare_schedule" << "the live schedule shown";
    }

    void projectCommandsFollowTheCurrentDocument()
    {
        QFETCH(QString, button);
        QFETCH(QString, needs);
        // Two anchors in one area are the least that allows a connector between them, and A1 is
        // also the anchor that some rows select.
        std::unique_ptr<Document> document = DocumentBuilder::build(R"({"anchors": [
            {"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1000},
            {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 3000}]})");
        TDOAModel *tdoa = document->getTDOAModel();
        // A schedule with one connector, selected, and a current area are set up before the window
        // sees the document. The rows without a further need rely on this, for example cloning,
        // which needs a selected schedule.
        auto *schedule = new TDOASchedule;
        schedule->setName("S");
        TDOAScheduleItem *connector = TDOAFixture::addConnector(*schedule, "A1", "A2", "1");
        tdoa->insertSchedule(schedule);
        tdoa->selectSchedule(schedule);
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
        MainWindow window;
        CurrentDocumentReset reset;
        QAction *command = action(window, QTest::currentDataTag());
        // Stays null for commands without a ribbon button, and the state below then depends on the
        // action alone.
        const QAbstractButton *ribbon = button.isEmpty() ? nullptr : child<QAbstractButton>(&window, qPrintable(button));
        QVERIFY(menuBarHolds(window.menuBar(), command));
        // The command as its menu entry shows it, and as its ribbon button.
        const auto state = [&] {
            // The answer for a mismatch equals neither of the two expected words, so any
            // comparison fails and prints what is wrong.
            if (ribbon && ribbon->isEnabled() != command->isEnabled())
                return QStringLiteral("ribbon and menu differ");
            return command->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
        };
        const QString disabled = QStringLiteral("disabled");
        const QString enabled = QStringLiteral("enabled");
        // Checked before the document is handed over: the selected schedule and current area it
        // already has must not enable anything yet.
        QCOMPARE(state(), disabled);

        window.setCurrentDocument(document.get(), false);
        // Waits, since the window may update its commands only after further turns of the event
        // loop. A row with a need still has to be disabled here.
        QTRY_COMPARE(state(), needs.isEmpty() ? enabled : disabled);

        // What the user does before the command applies.
        QAction *lock = action(window, "action_lock_schedule_edges");
        // Remembered because the window writes this switch to the preferences when it is
        // destroyed, and the next row's window would start from the changed value.
        const bool locked = lock->isChecked();
        QAction *live = action(window, "action_show_live_schedule");
        if (needs == QLatin1String("an anchor selected")) {
            document->getNodesModel()->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(document.get(), "A1")});
        } else if (needs == QLatin1String("a connector unlocked and selected")) {
            // Unlocked first and then selected, because the command needs both: a connector
            // selected while locked is not enough.
            lock->setChecked(false);
            tdoa->selectScheduleItem(connector);
        } else if (needs == QLatin1String("the live schedule shown")) {
            live->setChecked(true);
        }
        QTRY_COMPARE(state(), enabled);
        // Both switches go back only after the command has been seen enabled, since two of the
        // needs depend on them.
        live->setChecked(false);
        lock->setChecked(locked);

        // Closed again: nothing to act on.
        window.setCurrentDocument(nullptr, false);
        QTRY_COMPARE(state(), disabled);
    }

    void winlocModeSwitchesTheRibbonAndMenus()
    {
        MainWindow window;
        // The window has to be shown, because isVisible() on the docks below is false as long as
        // their window is not.
        window.show();
        auto *tabs = child<QTabWidget>(&window, "toolbar_tab");
        QWidget *setup = child<QWidget>(&window, "tab_setup");
        QWidget *winloc = child<QWidget>(&window, "tab_winloc");
        auto *clusters = child<QDockWidget>(&window, "dock_clusters");
        auto *ranges = child<QDockWidget>(&window, "dock_ranges");
        const QList<QMenu *> lockedMenus = {child<QMenu>(&window, "menu_File"), child<QMenu>(&window, "menu_Setup"),
                                            child<QMenu>(&window, "menu_Network"), child<QMenu>(&window, "menu_View"),
                                            child<QMenu>(&window, "menu_Style"), child<QMenu>(&window, "menu_Widgets")};
        QMenu *positions = child<QMenu>(&window, "menu_Positions");
        QCOMPARE(tabs->count(), 6);
        // The page already exists as a child of the window but is not among the tabs. Entering the
        // mode adds it, and leaving takes it out again without deleting it.
        QCOMPARE(tabs->indexOf(winloc), -1);
        QCOMPARE(tabs->currentWidget(), setup);
        QVERIFY(!positions->menuAction()->isVisible());

        // Called twice on purpose: the second call must change nothing. With a second insertion
        // the count would be 8 and not 7.
        window.updateWinloc(true);
        window.updateWinloc(true);
        // The new tab goes directly to the right of the setup tab. If setup is at 0, the new one
        // is expected at 1 and the tabs after it move up by one, while the index of setup stays as
        // it was.
        const int at = tabs->indexOf(setup) + 1;
        QCOMPARE(tabs->count(), 7);
        QCOMPARE(tabs->indexOf(winloc), at);
        QCOMPARE(tabs->tabText(at), QStringLiteral("  Position anchors  "));
        QCOMPARE(tabs->currentWidget(), winloc);
        // In the mode only its own tab can be used, so the user has to leave the mode before
        // working elsewhere.
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->isTabEnabled(i), i == at);
        QVERIFY(positions->menuAction()->isVisible());
        for (QMenu *menu : lockedMenus)
            QVERIFY2(!menu->menuAction()->isEnabled(), qPrintable(menu->objectName()));
        QVERIFY(clusters->isVisible());
        QVERIFY(ranges->isVisible());
        QVERIFY(action(window, "action_winloc_main")->isChecked());
        QVERIFY(action(window, "action_dock_clusters")->isChecked());

        // Leaves the exit command checked, as a click by the user would, so that the later check
        // shows it being cleared for the next round.
        action(window, "action_winloc_exit")->setChecked(true);
        window.updateWinloc(false);
        // From here on the starting state is checked again point by point: leaving must undo what
        // entering did to the tabs, menus, docks and check marks.
        QCOMPARE(tabs->count(), 6);
        QCOMPARE(tabs->indexOf(winloc), -1);
        QCOMPARE(tabs->currentWidget(), setup);
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(tabs->isTabEnabled(i));
        QVERIFY(!positions->menuAction()->isVisible());
        for (QMenu *menu : lockedMenus)
            QVERIFY2(menu->menuAction()->isEnabled(), qPrintable(menu->objectName()));
        QVERIFY(!clusters->isVisible());
        QVERIFY(!ranges->isVisible());
        QVERIFY(!action(window, "action_winloc_main")->isChecked());
        QVERIFY(!action(window, "action_winloc_exit")->isChecked());
        QVERIFY(!action(window, "action_dock_clusters")->isChecked());
    }

    void closingADockUnchecksItsAction_data()
    {
        QTest::addColumn<QString>("actionName");
        // The tag is the dock's object name and the column that of its command: "log" gives
        // "dock_log" and "action_dock_log".
        for (const char *dock : {"log", "anchors", "clusters", "nodes", "params", "ranges", "schedules", "serial",
                                 "tracks", "websocket", "api"})
            QTest::newRow(qPrintable(QStringLiteral("dock_") + QLatin1String(dock)))
                << QStringLiteral("action_dock_") + QLatin1String(dock);
    }

    void closingADockUnchecksItsAction()
    {
        QFETCH(QString, actionName);
        MainWindow window;
        window.show();
        // Waits until the window is really on the screen, so the dock gets its layout and the
        // click further down reaches the button.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dock = child<QDockWidget>(&window, QTest::currentDataTag());
        QAction *command = window.findChild<QAction *>(actionName);
        // Checked before the dock is shown, so the mark that appears afterwards can only come from
        // showing it.
        QVERIFY(!command->isChecked());
        dock->show();
        QTRY_VERIFY(command->isChecked());

        // This is the object name that Qt gives to the close button in a dock's title bar; the
        // project does not set it.
        auto *close = dock->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
        QVERIFY(close);
        // Clicks the button instead of calling close(), so the test takes the same way as the
        // user.
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(dock->isHidden());
        QVERIFY(!command->isChecked());
    }

    void closeRequestClosesTheCurrentDocument()
    {
        std::unique_ptr<Document> document = DocumentBuilder::build();
        MainWindow window;
        CurrentDocumentReset reset;
        window.show();
        window.setCurrentDocument(document.get(), false);
        // Makes sure that there are places to begin with. Otherwise the check that they are gone
        // after closing would pass with an empty document.
        QVERIFY(!document->getPlaceModel()->getLocations().isEmpty());
        // close() returns true only if the window accepted the request, so a window that refused
        // to close fails here.
        QVERIFY(window.close());
        // Closing a document empties its places: they are saved with the document's view state.
        QVERIFY(document->getPlaceModel()->getLocations().isEmpty());
    }

    void recoveryOffer_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("declined") << false;
    }

    void recoveryOffer()
    {
        QFETCH(bool, accepted);
        {
            // Writes a real auto-save file by the normal save path. The block ends before the
            // window is made, so the project found at the start can only come from that file.
            std::unique_ptr<Document> lost = DocumentBuilder::build();
            lost->setProjectName(QStringLiteral("Lost work"));
            SaveFileTransfer save(lost.get(), QString(), autoSavePath());
            const TransferRun saved = runTransfer(&save);
            QVERIFY2(saved.ok, qPrintable(saved.errors.join('\n')));
        }
        AutoSaveService *autoSave = AutoSaveService::GetInstance();
        MainWindow window;
        CurrentDocumentReset reset;
        HomeScreenCloser home;
        ScriptedPrompts prompts;
        // The answers are queued before start(), because the message boxes appear while that call
        // is still running and the test cannot act until it returns.
        prompts.answerMessage(accepted ? QMessageBox::Yes : QMessageBox::No);
        // Accepting leads to a second message, the hint on how to keep the work. Declining does
        // not, so no answer is queued for it.
        if (accepted)
            prompts.answerMessage(QMessageBox::Ok);
        window.start();

        QVERIFY(!prompts.calls().isEmpty());
        const ScriptedPrompts::Call offer = prompts.calls().first();
        QCOMPARE(offer.title, QStringLiteral("Auto-save"));
        QCOMPARE(offer.parent, &window);
        Document *current = DocumentsManager::Instance()->getCurrentDocument();
        // Declining opens nothing and keeps the file, so the work is not lost by a wrong click.
        // The test then removes it, or the next start would make the offer again.
        if (!accepted) {
            QCOMPARE(prompts.calls().size(), 1);
            QCOMPARE(current, nullptr);
            QVERIFY(QFile::exists(autoSavePath()));
            autoSave->deleteFile();
            return;
        }
        // Takes over the document that the window has opened, so it is freed at the end of the
        // test. As the last of the locals it is destroyed first, before the window.
        std::unique_ptr<Document> recovered(current);
        QVERIFY(current);
        QCOMPARE(current->getProjectName(), QStringLiteral("Lost work"));
        QCOMPARE(current->getFilePath(), autoSavePath());
        // The crash copy is not the project's file: the title says what the project is.
        QVERIFY2(window.windowTitle().startsWith(QStringLiteral("Morvande 2.8.6 | Recovered work, not saved yet")),
                 qPrintable(window.windowTitle()));
        // With a recovered project on screen the home screen must not appear.
        QCOMPARE(home.shown(), 0);
        // The window says how to keep the recovered work.
        QCOMPARE(prompts.calls().size(), 2);
        const ScriptedPrompts::Call told = prompts.calls().at(1);
        QCOMPARE(told.parent, &window);
        QCOMPARE(told.icon, QMessageBox::Information);
        QCOMPARE(told.title, QStringLiteral("Recovered project"));
        QVERIFY2(told.text.contains(QStringLiteral("\"Save as\"")) && told.text.contains(QStringLiteral("\"Save to server\"")),
                 qPrintable(told.text));
        // The window has to let go of the document here, since the smart pointer deletes it before
        // the window is destroyed.
        window.setCurrentDocument(nullptr, false);
        autoSave->deleteFile();
    }

    void corruptAutoSaveFileIsReportedAndKept()
    {
        QFile file(autoSavePath());
        // Plain text in place of an archive: the file exists, so the offer is made, but loading it
        // has to fail.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a project archive");
        // Closing writes out the buffered text, so the file is complete before the window reads
        // it.
        file.close();

        AutoSaveService *autoSave = AutoSaveService::GetInstance();
        ScriptedPrompts prompts;
        QString shownState;
        // The first answer accepts the offer and thereby starts the loading; the second belongs to
        // the error report that follows.
        prompts.answerMessage(QMessageBox::Yes);
        prompts.answerMessage(QMessageBox::No, [&](const ScriptedPrompts::Call &call) {
            // Reads the label while the message is open, because the dialog behind it need not
            // exist after start() has returned. Without a parent or a label the text stays empty,
            // and the comparison at the end fails.
            if (auto *label = call.parent ? call.parent->findChild<QLabel *>(QStringLiteral("label_state_2")) : nullptr)
                shownState = label->text();
        });
        MainWindow window;
        CurrentDocumentReset reset;
        HomeScreenCloser home;
        window.start();

        // Exactly the offer and the report: no further message may follow a failed recovery.
        QCOMPARE(prompts.calls().size(), 2);
        const ScriptedPrompts::Call &report = prompts.calls().at(1);
        QCOMPARE(report.icon, QMessageBox::Critical);
        QVERIFY2(report.text.startsWith(QStringLiteral("Process aborted due to a critical error!")),
                 qPrintable(report.text));
        QCOMPARE(shownState, QStringLiteral("Process aborted..."));
        // A failed load must not leave a half-read project as the current one, and the file stays
        // on disk so that nothing is lost.
        QCOMPARE(DocumentsManager::Instance()->getCurrentDocument(), nullptr);
        QVERIFY(QFile::exists(autoSavePath()));
        // Removed by the test itself, since the window keeps it and a later start would offer it
        // again.
        autoSave->deleteFile();
    }
};

// Supplies the program's entry point for this class. The include after it is needed because a
// Q_OBJECT class declared in a source file has its generated code compiled into that same file.
MORVANDE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
