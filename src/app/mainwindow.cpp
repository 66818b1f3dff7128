// The main window: construction, the shared actions and the ribbon's buttons, the document's
// life (new, open, save, download, upload) and the commands of the menus. The view options and
// the layout and style live in mainwindow_viewoptions.cpp and mainwindow_layout.cpp, the server
// session of the current project in mainwindow_session.cpp.

#include "app/mainwindow.h"
#include "app/mainwindow_p.h"
#include "ui_mainwindow.h"

#include "app/aboutdialog.h"
#include "app/actionmanager.h"
#include "app/gridproperties.h"
#include "app/optionsdialog.h"
#include "app/vornsetting.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "common/promptservice.h"
#include "common/runningjobs.h"
#include "common/utils.h"
#include "console/testdialog.h"
#include "coverage/coveragedialog.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "importexport/analyticsmanager.h"
#include "importexport/modelreport.h"
#include "itdiagram/itdiagramverifydialog.h"
#include "network/apiproject.h"
#include "network/websocket.h"
#include "ota/otawindow.h"
#include "params/paramsconfigmanager.h"
#include "project/autosaveservice.h"
#include "project/dochistory.h"
#include "project/homedialog.h"
#include "project/newprojectwizard.h"
#include "project/projectpropertiesdialog.h"
#include "project/projecttokendialog.h"
#include "project/projecttokenwizard.h"
#include "project/transferdialog.h"
#include "storage/autouploadtransfer.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "storage/loadfiletransfer.h"
#include "storage/projectfileclaim.h"
#include "storage/savefiletransfer.h"
#include "storage/uploadtransfer.h"
#include "sync/neighborshandler.h"
#include "views/searchmanager.h"
#include "winloc/winlocmodule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>

using MainWindowDetail::kStateVersion;
using MainWindowDetail::preference;
using MainWindowDetail::storePreference;

namespace {
const char kDebugLogKey[] = "debug_log";
const char kDebugFileKey[] = "debug_file";
const char kExportDirKey[] = "export_dir";
const char kShowSceneGridKey[] = "show_scene_grid";
const char kShowScheduleEdgesKey[] = "show_schedule_edges";
const char kLockScheduleEdgesKey[] = "lock_schedule_edges";
const char kShowZonesKey[] = "show_zones";
const char kShowTrackablesKey[] = "show_trackables";
const char kDocumentsDirKey[] = "documents_dir";
const char kFilePathKey[] = "filepath";
const char kProjectTokenKey[] = "project_token";
const char kShowCoverageKey[] = "show_coverage";
const char kShowDiagramKey[] = "show_it_diagram";
// What the open and save choosers show of project files, the same in both.
const char kProjectFilter[] = QT_TRANSLATE_NOOP("MainWindow", "Data Project (*.ktv);;All files (*.*)");

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// File logging asked for on the command line: "-log" in first position only; anywhere else
// it is an ordinary argument.
bool logArgumentGiven()
{
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.size() > 1 && arguments.at(1) == QLatin1String("-log");
}

// The schedule the project's location-service settings name as the active one; none when
// they name none.
void selectActiveSchedule(Document *document)
{
    TDOAModel *tdoa = document->getTDOAModel();
    tdoa->selectSchedule(tdoa->findScheduleByUID(tdoa->getSettings().getActiveScheduleUID()));
}
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_history(new DocHistory)
    , m_fileClaim(std::make_unique<ProjectFileClaim>())
{
    WinLocModule::InitInstance(this);
    ui->setupUi(this);
    initRibbonTabs();

    m_logView = ui->logTextEdit;
    // The form's family is not found everywhere: any fixed-pitch face of the same size will do.
    QFont logFont = m_logView->font();
    logFont.setStyleHint(QFont::TypeWriter);
    logFont.setFixedPitch(true);
    m_logView->setFont(logFont);
    m_logView->setTimeTemplate(QStringLiteral("hh:mm:ss.zzz"));
    Log::appendLogWidget(m_logView);
    SearchManager::GetInstance()->appendEditor(ui->logTextEdit);
    qInstallMessageHandler(Log::msgHandler);
    // A run that logs to files from the start has its file begin with the run's first line.
    if (logArgumentGiven() || preference(kDebugFileKey, false))
        openLogFile();
    // What was said before the log existed (a data folder that cannot be written, say).
    Log::deliverHeldEntries();

    Log::log(LogMessage, tr("Start Morvande %1").arg(QCoreApplication::applicationVersion()),
             QStringLiteral("MainWindow"), __LINE__, false);

    connect(VornSetting::getInstance(), &VornSetting::SettingChanged, WinLocModule::GetInstance(),
            &WinLocModule::onVornSettingsChanged);

    ui->toolbar_ribbon->addWidget(ui->widget_toolbar);

    ActionManager::getInstance();
    if (!QApplication::windowIcon().isNull())
        setWindowIcon(QApplication::windowIcon());

    registerActions();
    initViewOptions();
    initStyleSwitch();
    initNeighbors();
    connectDocks();

    // The developer's test dialog is offered only to a run started with "-test".
    const bool testing = QCoreApplication::arguments().indexOf(QStringLiteral("-test"), 1) >= 1;
    if (testing)
        ActionManager::getInstance()->bindButton(nullptr, ui->action_testing);
    ui->action_testing->setVisible(testing);

    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &MainWindow::onCurrentDocumentChanged);

    applyStartStates();
    ui->tracks_view->open();
    updateWinloc(false);
    if (!AnalyticsManager::m_pManager)
        AnalyticsManager::m_pManager = new AnalyticsManager();
    m_constructing = false;

    wrapRibbonPages();
    letDockViewsShrink();
    initScreenHandling();

    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (QDockWidget *dock : docks)
        dock->hide();

    // F1 opens the user guide wherever the focus is in the window.
    addAction(ui->action_help);
    ModelReport::SetDir(VornSetting::getInstance()->getString(QLatin1String(kExportDirKey)));
}

MainWindow::~MainWindow()
{
    storePreference(QLatin1String(kShowSceneGridKey), ui->action_floorplan_grid_show->isChecked());
    storePreference(QLatin1String(kShowZonesKey), ui->action_show_zones->isChecked());
    storePreference(QLatin1String(kShowTrackablesKey), ui->action_show_trackables->isChecked());
    storePreference(QLatin1String(kShowScheduleEdgesKey), ui->action_show_schedule_edges->isChecked());
    storePreference(QLatin1String(kLockScheduleEdgesKey), ui->action_lock_schedule_edges->isChecked());
    storePreference(QLatin1String(kExportDirKey), ModelReport::GetDir());
    VornSetting::getInstance()->saveSetting();
    writeSettings();
    qInstallMessageHandler(nullptr);
    // The firmware-update window goes with the window's children, after the form.
    if (auto *ota = findChild<OTAWindow *>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(ota, &QObject::destroyed, this, &MainWindow::onOTADestroyed);

    // Normally main has already destroyed both sinks; a window that goes first must not
    // leave the logger holding widgets that no longer exist.
    if (m_logFile) {
        Log::removeLogWidget(m_logFile);
        delete m_logFile;
    }
    if (m_logView)
        Log::removeLogWidget(m_logView);
    delete m_history;
    delete ui;
}

void MainWindow::initRibbonTabs()
{
    m_lastRibbonTab = ui->toolbar_tab->currentIndex();
    connect(ui->toolbar_tab, &QTabWidget::currentChanged, this, &MainWindow::onToolBarTabChanged);
    connect(ui->toolbar_tab, &QTabWidget::tabBarClicked, this, &MainWindow::onToolBarTabClicked);
}

// Registers the commands that other parts of the application look up by name and puts
// the commands into their start state. A ribbon button takes over its command's state
// when they are bound, so the start states are applied after the binding.
void MainWindow::registerActions()
{
    bindRibbonButtons();

    VornSetting *setting = VornSetting::getInstance();
    ui->action_upgrade->setVisible(false);
    ui->action_show_coverage->setChecked(setting->getBool(QStringLiteral("show_coverage"), false));
    ui->action_edit_coverage->setChecked(false);
    ui->action_edit_coverage->setEnabled(false);
    ui->action_anchor_paste->setEnabled(false);
    ui->action_show_diagram->setChecked(setting->getBool(QStringLiteral("show_it_diagram"), false));
    ui->action_edit_diagram->setChecked(false);
    ui->action_edit_diagram->setEnabled(false);
    ui->action_diagram_verify->setVisible(false);
    ui->action_analytics_report->setEnabled(false);
    ui->action_analytics_export->setEnabled(false);
    ui->action_lsb->setEnabled(false);
    // Commands on a project wait for one; the site tree, the scene, the plan view, the anchor
    // operations and the schedule dock enable theirs as a project and its selection allow.
    for (QAction *command :
         {ui->action_append_location, ui->action_append_sublocation, ui->action_append_floorplan,
          ui->action_remove_place_item, ui->action_append_anchor, ui->action_set_anchors_locked,
          ui->action_remove_anchor, ui->action_image_editor, ui->action_zoom_ruller, ui->action_append_schedule,
          ui->action_auto_schedule, ui->action_clone_schedule, ui->action_remove_schedule,
          ui->action_default_schedule, ui->action_lock_schedule_edges, ui->action_remove_schedule_edge,
          ui->action_show_live_schedule, ui->action_show_compare_schedule})
        command->setEnabled(false);
    updateProjectCommands(nullptr);
    ui->action_winloc_show_ghosts->setChecked(setting->getBool(QStringLiteral("winloc_show_ghosts"), true));
    ui->action_winloc_show_potentials->setChecked(setting->getBool(QStringLiteral("winloc_show_potentials"), true));

    // Commands without a ribbon button that panels, the scene and the editors find by name.
    const QList<QAction *> unbound = {
        ui->action_server_commit,
        ui->action_save_project,
        ui->action_save_project_as,
        ui->action_export_floorplan,
        ui->action_coverage_insert_shape,
        ui->action_coverage_update_shape,
        ui->action_coverage_delete_shape,
        ui->action_coverage_insert_shape_0D,
        ui->action_coverage_insert_shape_1D,
        ui->action_coverage_insert_shape_2D,
        ui->action_coverage_insert_shape_ED,
        ui->action_coverage_insert_vertex,
        ui->action_coverage_delete_vertex,
        ui->action_coverage_update_vertex,
        ui->action_coverage_cut,
        ui->action_coverage_copy,
        ui->action_coverage_paste,
        ui->action_coverage_cancel,
        ui->action_coverage_undo,
        ui->action_coverage_finish,
        ui->action_coverage_join,
        ui->action_anchor_cut,
        ui->action_anchor_copy,
        ui->action_anchor_paste,
        ui->action_diagram_create_item,
        ui->action_diagram_delete_item,
        ui->action_diagram_insert_switch,
        ui->action_diagram_insert_injector,
        ui->action_diagram_insert_splitter,
        ui->action_diagram_insert_cable,
        ui->action_diagram_insert_vertex,
        ui->action_diagram_delete_vertex,
        ui->action_diagram_update_vertex,
        ui->action_default_schedule,
        ui->action_winloc_calc_potentials,
        ui->action_winloc_lock,
        ui->action_winloc_unlock,
    };
    ActionManager *actions = ActionManager::getInstance();
    for (QAction *action : unbound)
        actions->bindButton(nullptr, action);
    // The File menu is hidden under the ribbon: the window itself carries the save key.
    addAction(ui->action_save_project);
}

// Each ribbon button triggers its command and shows the command's state. The "Neighbors"
// buttons are handed to the neighbour links, the grid button to the view options.
void MainWindow::bindRibbonButtons()
{
    const QList<QPair<QAbstractButton *, QAction *>> pairs = {
        // Setup
        {ui->button_setup_append_location, ui->action_append_location},
        {ui->button_setup_append_sublocation, ui->action_append_sublocation},
        {ui->button_setup_append_floorplan, ui->action_append_floorplan},
        {ui->button_setup_remove_place_item, ui->action_remove_place_item},
        {ui->button_setup_image_editor, ui->action_image_editor},
        {ui->button_setup_zoom_ruller, ui->action_zoom_ruller},
        {ui->button_setup_append_anchor, ui->action_append_anchor},
        {ui->button_setup_lock_anchor, ui->action_set_anchors_locked},
        {ui->button_setup_remove_anchor, ui->action_remove_anchor},
        {ui->button_setup_diagram_show_mode, ui->action_show_diagram},
        {ui->button_setup_diagram_edit_mode, ui->action_edit_diagram},
        {ui->button_setup_reports, ui->action_analytics_report},
        {ui->button_setup_exports, ui->action_analytics_export},
        // Network
        {ui->button_winloc_main, ui->action_winloc_main},
        {ui->button_setup_show_parents, ui->action_show_parents},
        {ui->button_setup_coverage_show, ui->action_show_coverage},
        {ui->button_setup_coverage_edit, ui->action_edit_coverage},
        {ui->button_network_append_schedule, ui->action_append_schedule},
        {ui->button_network_auto_schedule, ui->action_auto_schedule},
        {ui->button_network_clone_schedule, ui->action_clone_schedule},
        {ui->button_network_remove_schedule, ui->action_remove_schedule},
        {ui->button_lsb, ui->action_lsb},
        {ui->button_network_append_schedule_edge, ui->action_append_schedule_edge},
        {ui->button_network_remove_schedule_edge, ui->action_remove_schedule_edge},
        {ui->button_network_show_schedule_edges, ui->action_show_schedule_edges},
        {ui->button_network_lock_schedule_edges, ui->action_lock_schedule_edges},
        {ui->button_network_show_live_schedule, ui->action_show_live_schedule},
        {ui->button_network_show_compare_schedule, ui->action_show_compare_schedule},
        {ui->button_network_firmware, ui->action_ota},
        // Position anchors
        {ui->button_winloc_positions, ui->action_winloc_positions},
        {ui->button_winloc_ranges, ui->action_winloc_ranges},
        {ui->button_winloc_errors, ui->action_winloc_errors},
        {ui->button_winloc_vflip, ui->action_winloc_vflip},
        {ui->button_winloc_reset, ui->action_winloc_reset},
        {ui->button_winloc_lock, ui->action_winloc_lock_unlock},
        {ui->button_winloc_show_ghosts, ui->action_winloc_show_ghosts},
        {ui->button_winloc_show_potentials, ui->action_winloc_show_potentials},
        {ui->button_winloc_clusters_wnd, ui->action_dock_clusters},
        {ui->button_winloc_ranges_wnd, ui->action_dock_ranges},
        {ui->button_winloc_log_wnd, ui->action_dock_log},
        {ui->button_winloc_commit, ui->action_winloc_commit},
        {ui->button_winloc_save, ui->action_winloc_save},
        {ui->button_winloc_save_as, ui->action_winloc_save_as},
        {ui->button_winloc_exit, ui->action_winloc_exit},
        // View
        {ui->button_view_show_zones, ui->action_show_zones},
        {ui->button_view_show_parents, ui->action_show_parents},
        {ui->button_view_show_trackables, ui->action_show_trackables},
        {ui->button_view_options, ui->action_options},
        {ui->button_view_debug_log, ui->action_debug_log},
        {ui->button_view_debug_file, ui->action_debug_file},
        {ui->button_style_ribbon, ui->action_style_ribbon},
        {ui->button_style_standard, ui->action_style_standard},
    };
    ActionManager *actions = ActionManager::getInstance();
    for (const auto &pair : pairs)
        actions->bindButton(pair.first, pair.second);

    // Commands that are not offered yet.
    ui->button_setup_diagram_verify->hide();
    ui->button_winloc_ranges->hide();
}

void MainWindow::initNeighbors()
{
    QList<QToolButton *> buttons;
    for (const char *name : {"button_setup_show_neighbors", "button_view_show_neighbors"}) {
        if (auto *button = findChild<QToolButton *>(QLatin1String(name)))
            buttons.append(button);
    }
    NeighborsHandler *neighbors = NeighborsHandler::GetInstance();
    neighbors->initButtons(buttons, {ui->action_show_neighbors, ui->action_neighbors_instant,
                                     ui->action_neighbors_statistic, ui->action_neighbors_syncmap});
    neighbors->initProgress(getStatusBar());
}

// Each dock's command shows whether the dock is open, also when the user closes the dock
// by its title bar.
void MainWindow::connectDocks()
{
    const QList<QPair<QDockWidget *, QAction *>> docks = {
        {ui->dock_clusters, ui->action_dock_clusters},
        {ui->dock_ranges, ui->action_dock_ranges},
        {ui->dock_log, ui->action_dock_log},
        {ui->dock_anchors, ui->action_dock_anchors},
        {ui->dock_tracks, ui->action_dock_tracks},
        {ui->dock_zones, ui->action_dock_zones},
        {ui->dock_nodes, ui->action_dock_nodes},
        {ui->dock_schedules, ui->action_dock_schedules},
        {ui->dock_params, ui->action_dock_params},
        {ui->dock_serial, ui->action_dock_serial},
        {ui->dock_websocket, ui->action_dock_websocket},
        {ui->dock_api, ui->action_dock_api},
    };
    for (const auto &dock : docks)
        connect(dock.first, &QDockWidget::visibilityChanged, dock.second, &QAction::setChecked);
}

void MainWindow::applyStartStates()
{
    ui->action_floorplan_grid_show->setChecked(preference(kShowSceneGridKey, false));
    ui->action_show_schedule_edges->setChecked(preference(kShowScheduleEdgesKey, false));
    ui->action_lock_schedule_edges->setChecked(preference(kLockScheduleEdgesKey, true));
    ui->action_show_zones->setChecked(preference(kShowZonesKey, true));
    ui->action_show_trackables->setChecked(preference(kShowTrackablesKey, true));

    const bool debugLog = preference(kDebugLogKey, true);
    Log::setDebug(debugLog);
    {
        // The stored value is applied as it is: nothing to store back.
        const QSignalBlocker blocker(ui->action_debug_log);
        ui->action_debug_log->setChecked(debugLog);
    }
    ActionManager::getInstance()->updateButtons(ui->action_debug_log);
    setDebugFile(logArgumentGiven() || preference(kDebugFileKey, false));
}

void MainWindow::start()
{
    m_history->load();
    // A save that a kill, a crash or a power cut ended half way left its temporary file
    // beside the project (next to a complete file: the save replaces it only at the end).
    for (const QString &left : ProjectFileClaim::removeUnfinishedSaves())
        Log::message(QStringLiteral("Removed %1, left by a save that did not end").arg(QDir::toNativeSeparators(left)));
    if (readSettings()) {
        // The self-localisation docks belong to a mode that every run starts without.
        ui->dock_clusters->hide();
        ui->dock_ranges->hide();
    } else {
        setDefaultDockGeometry();
    }

    if (recoverAutoSave())
        return;

    // A saved schema source that failed to load is reported in the log now; the built-in
    // schema has taken its place.
    ParamsConfigManager *schemas = ParamsConfigManager::GetIstance();
    schemas->getCurrentConfig();
    schemas->printErrors();

    on_action_home_triggered();
}

bool MainWindow::recoverAutoSave()
{
    AutoSaveService *autoSave = AutoSaveService::GetInstance();
    if (!autoSave->checkAutoSave(this))
        return false;

    auto *document = new Document();
    document->setFilePath(autoSave->getPath(AutoSaveService::AutoSaveFile));
    if (!runTransfer(new LoadFileTransfer(document))) {
        delete document;
        return false;
    }
    replaceCurrentDocument(document, true);
    // The auto-save file is no place to keep work: every normal end of the program removes it.
    PromptService::getInstance()->message(
        QMessageBox::Information, this, tr("Recovered project"),
        tr("The recovered project is kept only in the auto-save file, which is removed when the project or "
           "the application is closed. To keep the work, save it to a file with \"Save as\" or send it to a "
           "server project with \"Save to server\" (both in the \"File\" menu). Until then, closing the "
           "project or the application asks first."),
        QMessageBox::Ok);
    return true;
}

void MainWindow::replaceCurrentDocument(Document *document, bool record)
{
    Document *previous = DocumentsManager::Instance()->getCurrentDocument();
    // The mode works on the area of the project that goes: the one that comes (the server's
    // copy after the mode's own "Save to server" sent a file project) opens in normal
    // editing, not in a mode with an empty plan and no clusters. What the mode held was
    // saved into the anchors before the command ran.
    if (previous && previous != document && ui->widget->getMode() == eWinlocMode)
        leaveWinlocMode();
    setCurrentDocument(document, record);
    // Deferred: the receivers of the change may still have work queued for it.
    if (previous && previous != document)
        previous->deleteLater();
}

bool MainWindow::runTransfer(ITransfer *job)
{
    TransferDialog dialog(this, job);
    return dialog.exec() == QDialog::Accepted;
}

QString MainWindow::documentsFolder() const
{
    const QString folder = VornSetting::getInstance()->getString(QLatin1String(kDocumentsDirKey));
    if (!folder.isEmpty())
        return folder;
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
}

QString MainWindow::proposedFileName(const Document *document)
{
    QString name = document->getProjectName().trimmed();
    if (name.isEmpty())
        return document->getDefaultName();
    // Characters that no file name may hold on one of the desktops become "_".
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(forbidden, QStringLiteral("_"));
    return name + QStringLiteral(".ktv");
}

void MainWindow::setTitle(Document *document)
{
    QString title = QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion());
    if (!document) {
        setWindowTitle(title);
        return;
    }

    title += QStringLiteral(" | ");
    const QString project = document->getProjectProperty(QStringLiteral("project")).trimmed();
    const QString login = document->getProjectProperty(QStringLiteral("login"));
    const QString account = login.isEmpty() ? QString() : QStringLiteral(" (") + tr("account: ") + login + QLatin1Char(')');
    if (document->isLoadFromFile()) {
        // The file by its name and the project by its own, apart: a path joined to the
        // project's name would read as a path inside the file.
        // A new project has no file yet.
        QStringList parts;
        const QString fileName = QFileInfo(document->getFilePath()).fileName();
        // A recovered project still names its crash copy, which is not the user's file.
        if (AutoSaveService::GetInstance()->isAutoSaveFile(document))
            parts << AutoSaveService::recoveredText();
        else if (!fileName.isEmpty())
            parts << tr("Local file:") + QLatin1Char(' ') + fileName;
        if (!project.isEmpty())
            parts << project;
        if (parts.isEmpty())
            parts << document->getDefaultName();
        setWindowTitle(title + parts.join(QStringLiteral(" | ")) + account);
        return;
    }
    title += tr("Server connection:") + QLatin1Char(' ');
    const WebSocket *socket = document->getWebSocket();
    if (socket && socket->getStatus() == 0)
        title += QLatin1Char('[') + tr("DISCONNECTED") + QStringLiteral("] ");
    if (document->isSessionEnded())
        title += QLatin1Char('[') + tr("SESSION EXPIRED") + QStringLiteral("] ");
    const QString url = document->getProjectProperty(QStringLiteral("url"));
    title += fullHttpUrl(hostFromUrl(url), isSecureUrl(url));

    title = title.trimmed();
    if (!title.endsWith(QLatin1Char('/')))
        title += QLatin1Char('/');
    setWindowTitle(title + project + account);
}

void MainWindow::updateWinloc(bool on)
{
    if (on) {
        ui->dock_clusters->show();
        ui->dock_clusters->raise();
        ui->dock_ranges->show();
        ui->dock_ranges->raise();
        ui->clusters_view->setFocus();
        ui->ranges_view->setFocus();
    } else {
        ui->dock_clusters->hide();
        ui->dock_ranges->hide();
    }

    if (auto *exitButton = findChild<QAbstractButton *>(QStringLiteral("button_winloc_exit")))
        exitButton->setChecked(false);
    ui->action_winloc_exit->setChecked(false);
    if (auto *mainButton = findChild<QAbstractButton *>(QStringLiteral("button_winloc_main")))
        mainButton->setChecked(on);
    ui->action_winloc_main->setChecked(on);

    for (QMenu *menu : {ui->menu_File, ui->menu_Setup, ui->menu_Network, ui->menu_View, ui->menu_Style,
                        ui->menu_Widgets})
        menu->setEnabled(!on);
    ui->menu_Positions->menuAction()->setVisible(on);

    QTabWidget *tabs = ui->toolbar_tab;
    if (on) {
        int index = tabs->indexOf(ui->tab_winloc);
        if (index < 0) {
            index = tabs->currentIndex() + 1;
            tabs->insertTab(index, ui->tab_winloc, tr("  Position anchors  "));
        }
        tabs->setCurrentIndex(index);
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabEnabled(i, i == index);
        return;
    }

    const int index = tabs->indexOf(ui->tab_winloc);
    if (index >= 0) {
        // The page before it is shown instead; the tab widget on its own would choose the
        // page after it.
        if (tabs->currentIndex() == index && index > 0)
            tabs->setCurrentIndex(index - 1);
        tabs->removeTab(index);
    }
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabEnabled(i, true);
}

void MainWindow::setDebugFile(bool on)
{
    // The command shows the state too, so that the next click on either turns it the
    // other way; the slot runs once, below.
    {
        const QSignalBlocker blocker(ui->action_debug_file);
        ui->action_debug_file->setChecked(on);
    }
    ui->button_view_debug_file->setChecked(on);
    on_action_debug_file_toggled(on);
}

MyStatusBar *MainWindow::getStatusBar() const
{
    return ui->status_bar;
}

void MainWindow::setCurrentDocument(Document *document, bool record)
{
    // A connector being drawn belongs to the project that is going.
    if (QAction *append = ActionManager::getInstance()->findAction(QStringLiteral("action_append_schedule_edge"))) {
        if (append->isChecked())
            append->setChecked(false);
    }
    DocumentsManager::Instance()->setCurrentDocument(document);
    if (document && record)
        m_history->insertDocument(document);
}

bool MainWindow::confirmCloseDocument(const QString &title)
{
    // A firmware update in progress talks to the project's nodes: it has the first word.
    if (auto *ota = findChild<OTAWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!ota->confirmCloseDocument())
            return false;
    }

    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return stopRunningJobs();

    // The file was replaced since this copy read or wrote it (another copy saved over it): the
    // project shown here is in no file any more, whatever its change flags say.
    if (isReplacedOnDisk(document)) {
        if (!confirmCloseReplaced(document))
            return false;
    } else if (hasUnsavedWork(document)) {
        // Closing removes the auto-save files too: the question comes first.
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Question, this, title.isEmpty() ? tr("Close Confirmation") : title,
            tr("Current project has unsaved changes. Continue anyway?"), QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    if (!stopRunningJobs())
        return false;

    restoreWinlocLayout();
    return true;
}

bool MainWindow::isReplacedOnDisk(const Document *document) const
{
    return document && document->isLoadFromFile() && m_fileClaim->isClaimed(document->getFilePath())
           && m_fileClaim->changedOnDisk();
}

bool MainWindow::confirmCloseReplaced(Document *document)
{
    const QString file = QDir::toNativeSeparators(document->getFilePath());
    QString text = tr("%1 has been changed on disk since this project was opened or last saved here (by another "
                      "copy of %2 or another program): the project shown here is no longer what the file holds.")
                       .arg(file, QCoreApplication::applicationName());
    if (hasUnsavedWork(document))
        text += QLatin1Char(' ') + tr("It also has unsaved changes.");
    text += QStringLiteral("\n\n") + tr("\"Save as\" keeps it in another file; \"Close anyway\" lets it go.");
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Close Confirmation"), text,
        QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Apply, Qt::PlainText,
        {{QMessageBox::Apply, tr("Save as...")}, {QMessageBox::Discard, tr("Close anyway")}});
    // Only "Close anyway" lets the project go; a question left without an answer keeps it.
    if (answer == QMessageBox::Apply)
        return saveProject(true);
    return answer == QMessageBox::Discard;
}

bool MainWindow::hasUnsavedWork(const Document *document) const
{
    // A project recovered from the auto-save file is held nowhere else until it is saved to
    // a file of the user's or to a server: it is unsaved whatever its change flags say. WIN
    // results not yet applied count as well: the auto-save keeps what it counts.
    return AutoSaveService::GetInstance()->hasUnsavedWork(document);
}

bool MainWindow::stopRunningJobs(RunningJobs::Lifetime upTo)
{
    if (RunningJobs::stopAll(RunningJobs::kStopWaitMs, upTo))
        return true;
    const QString running = RunningJobs::describeRunning(upTo).join(QStringLiteral(", "));
    // Told again to end, the program waits no longer: the jobs did not run out their time.
    if (RunningJobs::isWaitingStopped())
        Log::warning(QStringLiteral("Left running: %1").arg(running));
    else
        Log::warning(QStringLiteral("A running job did not stop within %1 s: %2")
                         .arg(RunningJobs::kStopWaitMs / 1000)
                         .arg(running));
    return false;
}

void MainWindow::closeCurrentDocument()
{
    if (Document *document = ui->widget->getDocument()) {
        document->close();
        AutoSaveService::GetInstance()->deleteFile();
    }
}

bool MainWindow::closeForTermination()
{
    const bool stopped = stopRunningJobs(RunningJobs::UntilProgramEnds);
    // The next start comes back to the layout of normal editing, not to the mode's.
    if (ui->widget->getMode() == eWinlocMode)
        restoreWinlocLayout();
    // A close the user confirmed before has let the work go already.
    if (m_closeConfirmed)
        return stopped;
    m_closeConfirmed = true;
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return stopped;
    AutoSaveService *autoSave = AutoSaveService::GetInstance();
    // A project whose file another copy replaced is in no file any more: kept as unsaved work
    // is, for the next start to offer.
    if (hasUnsavedWork(document) || isReplacedOnDisk(document)) {
        if (autoSave->writeNow())
            Log::message(QStringLiteral("The unsaved work is kept in %1").arg(autoSave->getPath(AutoSaveService::AutoSaveFile)));
        else if (!autoSave->hasSlot())
            Log::error(QStringLiteral("The unsaved work could not be kept: %1").arg(autoSave->getProblem()));
        else
            Log::error(QStringLiteral("The unsaved work could not be written to %1")
                           .arg(autoSave->getPath(AutoSaveService::AutoSaveFile)));
    } else if (autoSave->isAutoSaveKtvExist() || autoSave->isAutoSaveBakExist()) {
        // Written before the work was saved (an upload told to end after its last item):
        // offered at the next start, it would be sent again.
        autoSave->deleteFile();
    }
    // A thread that did not stop may still read the project.
    if (stopped)
        document->close();
    return stopped;
}

bool MainWindow::newProject()
{
    if (!confirmCloseDocument())
        return false;

    auto *document = new Document();
    NewProjectWizard wizard(this, document);
    if (wizard.exec() != QDialog::Accepted) {
        delete document;
        return false;
    }
    // Not in the history yet: it has no file until it is saved.
    replaceCurrentDocument(document, false);
    return true;
}

bool MainWindow::openProject(const QString &path, bool ask)
{
    if (!confirmCloseDocument())
        return false;

    QString file = path;
    if (ask) {
        file = PromptService::getInstance()->openFile(nullptr, tr("Open project"), documentsFolder(),
                                                      tr(kProjectFilter));
        if (file.isEmpty())
            return false;
        storePreference(QLatin1String(kDocumentsDirKey), QFileInfo(file).absolutePath());
    } else if (!QFileInfo::exists(file)) {
        PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Opening project..."),
                                              tr("The selected item \n('%1')\n does not exist!").arg(file),
                                              QMessageBox::Cancel);
        return false;
    }
    if (!confirmOpenElsewhere(file))
        return false;
    return loadProjectFile(file);
}

bool MainWindow::loadProjectFile(const QString &file)
{
    // Taken before the file is read: a version written while it is read counts as another.
    const ProjectFileClaim::Stamp stamp = ProjectFileClaim::stampOf(file);
    auto *document = new Document();
    document->setFilePath(file);
    if (!runTransfer(new LoadFileTransfer(document))) {
        delete document;
        return false;
    }
    replaceCurrentDocument(document, true);
    m_fileClaim->claim(file, stamp);
    selectActiveSchedule(document);
    return true;
}

QString MainWindow::otherCopyHolding(const QString &file) const
{
    qint64 pid = 0;
    QString host;
    if (!m_fileClaim->isOpenElsewhere(file, &pid, &host))
        return QString();
    const QString application = QCoreApplication::applicationName();
    // A process id of another computer names nothing here.
    if (!host.isEmpty())
        return tr("another running copy of %1 on the computer %2").arg(application, host);
    return pid > 0 ? tr("another running copy of %1 (process %2)").arg(application).arg(pid)
                   : tr("another running copy of %1").arg(application);
}

bool MainWindow::confirmOpenElsewhere(const QString &file)
{
    const QString copy = otherCopyHolding(file);
    if (copy.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Opening project..."),
        tr("%1 is open in %2.\n\nIf you open it here as well, each copy keeps its own changes; a copy that saves "
           "over the other's work is asked first whether to keep its own, reload the file or save as another "
           "file.\n\nOpen it here as well?")
            .arg(QDir::toNativeSeparators(file), copy),
        QMessageBox::Open | QMessageBox::Cancel, QMessageBox::Cancel, Qt::PlainText);
    return answer == QMessageBox::Open;
}

bool MainWindow::confirmSaveOverOpenElsewhere(const QString &file)
{
    const QString copy = otherCopyHolding(file);
    if (copy.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Save file"),
        tr("%1 is open in %2.\n\nIf you save this project over it, the file holds this project from then on; "
           "the project it holds now is kept as its backup, and the other copy is told at its next save or "
           "close.\n\nSave over it?")
            .arg(QDir::toNativeSeparators(file), copy),
        QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel, Qt::PlainText);
    return answer == QMessageBox::Save;
}

bool MainWindow::isReadOnlyFile(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return false;
    // A mode that lets nobody write the file is read-only whoever saves, the administrator
    // included, whom the system lets write anything.
    const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || !(info.permissions() & writable);
}

bool MainWindow::confirmSaveOverReadOnly(const QString &file)
{
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Save file"),
        tr("%1 is read-only.\n\nIf you save this project over it, a new file holding this project takes its "
           "place, read-only as well; the project it holds now is kept as its backup.\n\nSave over the "
           "read-only file?")
            .arg(QDir::toNativeSeparators(file)),
        QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel, Qt::PlainText);
    return answer == QMessageBox::Save;
}

int MainWindow::askChangedOnDisk(const QString &file)
{
    return PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Save file"),
        tr("%1 has been changed on disk since this project was opened or last saved here (by another copy of %2 "
           "or another program).\n\n\"Keep mine\" replaces the file with this project: what was written there "
           "is lost.\n\"Reload\" opens the file as it is now: the changes made here are lost.\n\"Save as\" "
           "keeps both: this project goes to another file.")
            .arg(QDir::toNativeSeparators(file), QCoreApplication::applicationName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Apply | QMessageBox::Cancel, QMessageBox::Apply,
        Qt::PlainText,
        {{QMessageBox::Save, tr("Keep mine")}, {QMessageBox::Discard, tr("Reload")}, {QMessageBox::Apply, tr("Save as...")}});
}

bool MainWindow::reloadProject(const QString &file)
{
    // The user chose to drop this copy's changes: no question about them, but nothing may
    // still work on the project that goes.
    if (ui->widget->getMode() == eWinlocMode)
        setWinlocMode(false);
    if (!stopRunningJobs())
        return false;
    return loadProjectFile(file);
}

bool MainWindow::saveProject(bool saveAs)
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return false;

    const QString source = document->getFilePath();
    // A project recovered from the auto-save file still names that file, which every normal
    // exit deletes: it is saved as a project that has no file yet.
    const bool hasFile = !source.isEmpty() && !AutoSaveService::GetInstance()->isAutoSaveFile(document);
    QString destination = source;
    // The name chosen under "All files" says another kind of file ("plan.pdf"): it is written
    // as a project all the same, under the name with ".ktv" added, and the user is told so.
    bool renamed = false;
    const auto writtenTo = [&destination] {
        return tr("The project is written as a project file (.ktv), to:\n'%1'").arg(destination);
    };
    if (!hasFile || saveAs) {
        const QString proposed = hasFile ? source : QDir(documentsFolder()).filePath(proposedFileName(document));
        const QString chosen = PromptService::getInstance()->saveFile(this, tr("Save file"), proposed,
                                                                      tr(kProjectFilter));
        if (chosen.isEmpty())
            return false;
        destination = PromptService::withWrittenSuffix(chosen, QStringLiteral("ktv"));
        renamed = destination != chosen;
        // The chooser asked about the name chosen, not about this one.
        if (renamed && QFileInfo::exists(destination)
            && PromptService::getInstance()->message(
                   QMessageBox::Question, this, tr("Save file"),
                   writtenTo() + QLatin1Char('\n') + tr("That file already exists. Do you want to replace it?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Qt::PlainText)
                   != QMessageBox::Yes)
            return false;
        // Another file than this copy's own: another running copy may have it open, and
        // would go on showing a project the file no longer holds.
        if (!m_fileClaim->isClaimed(destination) && !confirmSaveOverOpenElsewhere(destination))
            return false;
    }

    // A file the user may not write is replaced only when asked: a save puts a new file under
    // its name, which the folder allows whatever the file's own mode says.
    if (isReadOnlyFile(destination) && !confirmSaveOverReadOnly(destination))
        return false;

    // Someone else wrote the file since this copy read or wrote it: replacing it unasked
    // would lose their work without a trace.
    if (m_fileClaim->isClaimed(destination) && m_fileClaim->changedOnDisk()) {
        switch (askChangedOnDisk(destination)) {
        case QMessageBox::Save:
            break;
        case QMessageBox::Discard:
            reloadProject(destination);
            return false;
        case QMessageBox::Apply:
            return saveProject(true);
        default:
            return false;
        }
    }

    if (!runTransfer(new SaveFileTransfer(document, source, destination)))
        return false;

    storePreference(QLatin1String(kDocumentsDirKey), QFileInfo(destination).absolutePath());
    document->setFilePath(destination);
    m_fileClaim->claim(destination, ProjectFileClaim::stampOf(destination));
    m_history->insertDocument(document);
    setTitle(document);
    AutoSaveService::GetInstance()->projectSaved();
    if (renamed)
        PromptService::getInstance()->message(QMessageBox::Information, this, tr("Save file"), writtenTo(),
                                              QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
    return true;
}

bool MainWindow::downloadProject(const IProperties &properties, bool ask, const QString &title)
{
    // An update from the server asks under its own name: the project is replaced, not closed.
    return confirmCloseDocument(title) && fetchServerProject(properties, ask, title);
}

bool MainWindow::fetchServerProject(const IProperties &properties, bool ask, const QString &title)
{
    const QCursor cursor = this->cursor();
    setCursor(Qt::WaitCursor);

    auto *document = new Document();
    document->setProperties(properties);
    ProjectTokenWizard wizard(this, ProjectTokenWizard::Download, document, ask);
    if (!title.isEmpty())
        wizard.setWindowTitle(title);
    if (wizard.exec() != QDialog::Accepted) {
        setCursor(cursor);
        delete document;
        return false;
    }

    const bool downloaded = runTransfer(new DownloadTransfer(document));
    if (downloaded) {
        document->setLoadFromServer();
        replaceCurrentDocument(document, true);
        selectActiveSchedule(document);
        ApiProject(document).requestImages();
    } else {
        delete document;
    }
    setCursor(cursor);
    return downloaded;
}

bool MainWindow::uploadProject(Document *document)
{
    // When no upload happens, the project is still the unsaved file project: its auto-save
    // files are its crash copy and stay. Only the project the wizard chose is forgotten, which
    // costs nothing that reached it: a file project's upload derives what it owes from the
    // project chosen each time, so the next one may choose that project again or another.
    const auto forgetTarget = [document] {
        IProperties properties = document->getProperties();
        properties.remove(QLatin1String(kProjectTokenKey));
        document->setProperties(properties);
    };
    ProjectTokenWizard wizard(this, ProjectTokenWizard::Upload, document, true);
    if (wizard.exec() != QDialog::Accepted) {
        forgetTarget();
        return false;
    }

    ITransfer *job = nullptr;
    if (AutoSaveService::GetInstance()->isAutoSaveFile(document))
        job = new AutoUploadTransfer(document);
    else
        job = new UploadTransfer(document);
    if (!runTransfer(job)) {
        forgetTarget();
        // What the upload sent is marked now: the crash copy must say so too.
        refreshCrashCopy(document);
        return false;
    }

    // The server's copy becomes the project worked on. Nothing is asked about the file
    // project: its content is on the server now, and keeping it would leave a file project
    // bound to the server project.
    fetchServerProject(document->getProperties(), false);
    return true;
}

bool MainWindow::commitProject(Document *document)
{
    // After the server ended the session the user logs in again: the commit never goes on
    // silently with the credentials the server dropped.
    const bool sessionEnded = document->isSessionEnded();
    ProjectTokenDialog login(this, document, sessionEnded);
    if (sessionEnded)
        login.proposeDocumentLogin();
    if (login.exec() != QDialog::Accepted)
        return false;
    const bool committed = runTransfer(new CommitTransfer(document));
    // A commit can end with items the server refused: they are still unsent, and the crash
    // copy keeps them, and only them.
    if (committed)
        AutoSaveService::GetInstance()->projectSaved();
    else
        refreshCrashCopy(document);
    if (!committed)
        return false;
    // The commit logged in and found the project on the server.
    document->resumeSession();
    document->getNodesModel()->refresh();
    return true;
}

void MainWindow::onToolBarTabClicked(int index)
{
    Q_UNUSED(index)
    // The click arrives before the page changes.
    m_lastRibbonTab = ui->toolbar_tab->currentIndex();
}

void MainWindow::onToolBarTabChanged(int index)
{
    if (m_lastRibbonTab < 0)
        return;
    QTabWidget *tabs = ui->toolbar_tab;
    const QWidget *page = tabs->widget(index);
    QMenu *menu = nullptr;
    if (page == ui->tab_file)
        menu = ui->menu_File;
    else if (page == ui->tab_windows)
        menu = ui->menu_Widgets;
    else if (page == ui->tab_help)
        menu = ui->menu_Help;
    if (!menu) {
        // A page chosen by its key, not by a click, is the one to come back to as well.
        m_lastRibbonTab = index;
        return;
    }

    tabs->setCurrentIndex(m_lastRibbonTab);
    const QTabBar *bar = tabs->tabBar();
    menu->exec(bar->mapToGlobal(bar->tabRect(index).bottomLeft()));
}

void MainWindow::onCurrentDocumentChanged(Document *current, Document *previous)
{
    if (previous) {
        if (WebSocket *socket = previous->getWebSocket())
            disconnect(socket, &WebSocket::StatusChanged, this, &MainWindow::onSocketStatusChanged);
    }
    ui->widget->setDocument(current);
    bindSession(current, previous);
    // The file stays claimed while the project read from it is current; a command that
    // makes a project from a file current claims that file afterwards.
    if (!current || !current->isLoadFromFile() || !m_fileClaim->isClaimed(current->getFilePath()))
        m_fileClaim->release();
    if (current) {
        if (WebSocket *socket = current->getWebSocket())
            connect(socket, &WebSocket::StatusChanged, this, &MainWindow::onSocketStatusChanged,
                    Qt::UniqueConnection);
    }

    // The server features need a project that lives on a server.
    const bool server = current && !current->isLoadFromFile();
    ui->action_ota->setEnabled(server);
    ui->action_login->setEnabled(server);
    ui->action_ota->setChecked(false);

    ui->action_winloc_main->setEnabled(current != nullptr);
    ui->action_winloc_main->setChecked(false);
    updateProjectCommands(current);

    setTitle(current);
    if (WinLocModule *winloc = WinLocModule::GetInstance())
        winloc->clear();
}

void MainWindow::updateProjectCommands(const Document *current)
{
    for (QAction *command : {ui->action_save_project, ui->action_save_project_as, ui->action_project_properties,
                             ui->action_server_commit, ui->action_server_update})
        command->setEnabled(current != nullptr);
}

void MainWindow::onSocketStatusChanged(int status)
{
    Q_UNUSED(status)
    setTitle(DocumentsManager::Instance()->getCurrentDocument());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closeConfirmed) {
        if (!confirmCloseDocument()) {
            event->ignore();
            return;
        }
        m_closeConfirmed = true;
        if (Document *document = DocumentsManager::Instance()->getCurrentDocument())
            document->close();
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::on_action_new_project_triggered()
{
    newProject();
}

void MainWindow::on_action_open_project_triggered()
{
    openProject(QString(), true);
}

void MainWindow::on_action_save_project_triggered()
{
    saveProject(false);
}

void MainWindow::on_action_save_project_as_triggered()
{
    saveProject(true);
}

void MainWindow::on_action_server_load_triggered()
{
    downloadProject(IProperties(), true);
}

void MainWindow::on_action_server_commit_triggered()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;

    if (document->isConnected()) {
        commitProject(document);
        m_history->insertServer(document);
        m_history->save();
        return;
    }

    // A successful upload replaces the document by the server's copy, which is deleted
    // only once this command is over.
    if (uploadProject(document)) {
        AutoSaveService::GetInstance()->projectSaved();
        m_history->insertServer(document);
        m_history->save();
    }
}

void MainWindow::refreshCrashCopy(const Document *document)
{
    if (hasUnsavedWork(document))
        AutoSaveService::GetInstance()->createFile();
}

void MainWindow::on_action_server_update_triggered()
{
    // The window says what the user asked for: the project open is fetched again.
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument())
        downloadProject(document->getProperties(), false, ui->action_server_update->text().remove(QLatin1Char('&')));
}

void MainWindow::on_action_project_properties_triggered()
{
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument()) {
        ProjectPropertiesDialog dialog(this, document);
        dialog.exec();
    }
}

void MainWindow::on_action_diagram_verify_triggered()
{
    auto *action = qobject_cast<QAction *>(sender());
    {
        ITDiagramVerifyDialog dialog(this);
        dialog.exec();
    }
    if (action)
        action->setChecked(false);
}

void MainWindow::on_action_login_triggered()
{
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument())
        logInAgain(document);
}

void MainWindow::on_action_home_triggered()
{
    // As stored now: with the projects another copy of the program recorded meanwhile.
    m_history->load();
    HomeDialog home(this, *m_history);
    for (;;) {
        if (home.exec() != QDialog::Accepted)
            return;
        bool done = false;
        switch (home.getResult()) {
        case HomeDialog::NoChoice:
            return;
        case HomeDialog::NewProject:
            done = newProject();
            break;
        case HomeDialog::OpenProject:
            done = openProject(QString(), true);
            break;
        case HomeDialog::LoadProject:
            done = downloadProject(home.getProperties(), true);
            break;
        case HomeDialog::RecentProject: {
            const IProperties item = home.getProperties();
            const QString path = item.getString(QLatin1String(kFilePathKey));
            done = path.isEmpty() ? downloadProject(item, false) : openProject(path, false);
            break;
        }
        default:
            break;
        }
        if (done)
            return;
    }
}

void MainWindow::setWinlocMode(bool on)
{
    WinLocModule *winloc = WinLocModule::GetInstance();
    if (on) {
        // Entering twice would save the mode's own layout over the one to come back to.
        if (ui->widget->getMode() == eWinlocMode)
            return;
        if (!winloc || !WinLocModule::pre_open() || !winloc->open()) {
            updateWinloc(false);
            return;
        }
        // The layout to come back to is the one before the mode's own docks appear, in a
        // window of the size it had then.
        m_winlocState = saveState(kStateVersion);
        m_winlocWindowGeometry = window()->geometry();
        // The other docks go first: beside them the mode's docks would need more room than
        // a small screen has, and the window would grow past it.
        for (QDockWidget *dock : {ui->dock_anchors, ui->dock_tracks, ui->dock_zones, ui->dock_nodes,
                                  ui->dock_schedules, ui->dock_params, ui->dock_serial, ui->dock_websocket,
                                  ui->dock_api})
            dock->hide();
        updateWinloc(true);
        ui->widget->setMode(eWinlocMode);
        winloc->post_open();
        return;
    }

    if (winloc && !winloc->confirmCommitExit(this)) {
        // Ready to be pressed again; the mode and its command stay on.
        if (auto *exitButton = findChild<QAbstractButton *>(QStringLiteral("button_winloc_exit")))
            exitButton->setChecked(false);
        ui->action_winloc_exit->setChecked(false);
        ui->action_winloc_main->setChecked(ui->widget->getMode() == eWinlocMode);
        return;
    }
    leaveWinlocMode();
}

void MainWindow::leaveWinlocMode()
{
    if (WinLocModule *winloc = WinLocModule::GetInstance())
        winloc->close();
    ui->widget->setMode(eNormalMode);
    restoreWinlocLayout();
    m_winlocState.clear();
    updateWinloc(false);
}

void MainWindow::restoreWinlocLayout()
{
    if (!m_winlocState.isEmpty())
        restoreState(m_winlocState, kStateVersion);
    QWidget *top = window();
    if (m_winlocWindowGeometry.isValid() && !(top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        top->setGeometry(m_winlocWindowGeometry);
    m_winlocWindowGeometry = QRect();
}

void MainWindow::on_action_testing_triggered()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    TestDialog dialog(this, document);
    dialog.exec();
}

void MainWindow::on_action_floorplan_grid_properties_triggered()
{
    GridProperties dialog(this);
    dialog.exec();
}

void MainWindow::on_action_winloc_main_triggered(bool checked)
{
    setWinlocMode(checked);
}

void MainWindow::on_action_winloc_exit_triggered(bool checked)
{
    if (checked)
        setWinlocMode(false);
}

void MainWindow::on_action_ota_triggered()
{
    ui->action_ota->setChecked(true);
    auto *window = findChild<OTAWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new OTAWindow(this);
        connect(window, &QObject::destroyed, this, &MainWindow::onOTADestroyed);
    }
    window->show();
    if (window->isMinimized())
        window->showNormal();
    window->activateWindow();
}

void MainWindow::onOTADestroyed(QObject *window)
{
    Q_UNUSED(window)
    ui->action_ota->setChecked(false);
}

void MainWindow::on_action_options_triggered()
{
    OptionsDialog dialog(this);
    dialog.exec();
}

void MainWindow::on_action_about_triggered()
{
    AboutDialog dialog(this, ui->widget->getDocument());
    dialog.exec();
}

QStringList MainWindow::userGuideLocations(const QString &applicationFolder)
{
    const QString name = QStringLiteral("UserGuide.pdf");
    QStringList locations{QDir::current().absoluteFilePath(name)};
    const QString beside = QDir(applicationFolder).absoluteFilePath(name);
    if (!locations.contains(beside))
        locations.append(beside);
    return locations;
}

void MainWindow::on_action_help_triggered()
{
    // A guide in the working folder comes first; the one built beside the program is found
    // from any folder the program is started from.
    const QStringList locations = userGuideLocations(QCoreApplication::applicationDirPath());
    for (const QString &path : locations) {
        if (!QFileInfo(path).isFile())
            continue;
        // Built from the local path, so that the URL's path is the file's path exactly.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
            PromptService::getInstance()->message(
                QMessageBox::Warning, this, tr("User guide"),
                tr("The user guide '%1' could not be opened: no program to show PDF files was found.").arg(path),
                QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
        }
        return;
    }
    PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("User guide"),
        tr("The user guide \"UserGuide.pdf\" was not found. Morvande looked for it here:\n%1")
            .arg(locations.join(QLatin1Char('\n'))),
        QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
}

void MainWindow::on_action_show_coverage_toggled(bool on)
{
    storePreference(QLatin1String(kShowCoverageKey), on);
}

void MainWindow::on_action_show_diagram_toggled(bool on)
{
    storePreference(QLatin1String(kShowDiagramKey), on);
}

void MainWindow::on_action_debug_file_toggled(bool on)
{
    storePreference(QLatin1String(kDebugFileKey), on);
    if (on) {
        // The sink first, so that the file has the line saying where the files go.
        openLogFile();
        Log::log(LogMessage, QStringLiteral("Log file output = ") + userDataFolder(),
                 QStringLiteral("on_action_debug_file_toggled"), __LINE__, false);
    } else if (m_logFile) {
        Log::removeLogWidget(m_logFile);
        delete m_logFile;
    }
}

void MainWindow::openLogFile()
{
    if (m_logFile)
        return;
    m_logFile = new LogFileWidget(userDataFolder());
    Log::appendLogWidget(m_logFile);
}

void MainWindow::on_action_debug_log_toggled(bool on)
{
    storePreference(QLatin1String(kDebugLogKey), on);
    Log::setDebug(on);
}
