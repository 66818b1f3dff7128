#pragma once

#include "common/runningjobs.h"
#include "common/sharedsetting.h"

#include <QByteArray>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QRect>

#include <memory>

class DocHistory;
class Document;
class IProperties;
class ITransfer;
class LogFileWidget;
class LogTextEditWidget;
class MyStatusBar;
class ProjectFileClaim;
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QResizeEvent;
class QMenu;
class QScreen;
class QSlider;
class QToolButton;

namespace Ui {
class MainWindow;
}

// The application's working surface, embedded in MainFrame: the ribbon (or the menu bar),
// the document workspace with the floor-plan view, the docks and the status bar. Every
// command is an action of the form, found by the rest of the application through
// ActionManager by its object name.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Called once by main after the frame is shown: history, layout, the recovery offer
    // and the home screen.
    void start();
    // "Morvande 2.8.6" without a document, followed by where the project lives.
    void setTitle(Document *document);
    // Adapts the ribbon, the menus and the self-localisation docks to the WIN mode.
    void updateWinloc(bool on);
    // Turns the hourly log files on or off, as the "Export log" command does.
    void setDebugFile(bool on);
    MyStatusBar *getStatusBar() const;
    // Where Help, "User guide" looks for "UserGuide.pdf", in order: the working folder, then
    // the program's folder (the applicationFolder given), where the build puts it.
    static QStringList userGuideLocations(const QString &applicationFolder);

    // Makes the document (or none) current; record adds it to the recent history.
    void setCurrentDocument(Document *document, bool record);
    // True when the current project may be dropped: a project with unsaved work asks first.
    // Once it may, the jobs still running (an import, a transfer, a range collection) are
    // stopped and waited for, so that none touches the project that goes. The question goes
    // under title, the command that lets the project go (empty: closing it).
    bool confirmCloseDocument(const QString &title = QString());
    // Closes the current document before the application exits and removes the auto-save
    // files.
    void closeCurrentDocument();
    // Ends a run told to end from outside: asks nothing, stops every running thread (jobs and
    // services), writes the current project's unsaved work to the auto-save files, which stay
    // for the next start's recovery, and closes the project. A later close of the window asks
    // nothing either. False when a thread did not stop (logged): the project then stays open
    // under it, its work written all the same, and the program must end without destroying
    // what the thread may still use.
    bool closeForTermination();

    // The project commands. Each returns true when it did what the user asked; false when a
    // question, a chooser, a wizard or the transfer was declined or failed, which leaves the
    // current project as it was.
    bool newProject();
    // With ask, a file chooser picks the file; without, path must exist. A file that another
    // running copy has open is opened only when the user wants it all the same.
    bool openProject(const QString &path, bool ask);
    // A save over the project's file that someone else wrote since it was opened or last
    // saved here asks first: keep mine, reload the file, or save as another file.
    bool saveProject(bool saveAs);
    // properties name the server project; with ask the login wizard opens at its first page.
    // title names the window that asks for the server project (none: "Download Project").
    bool downloadProject(const IProperties &properties, bool ask, const QString &title = QString());
    // Puts a file project on a server, then opens the server's copy.
    bool uploadProject(Document *document);
    // Sends a server project's changes.
    bool commitProject(Document *document);
    // Opens the server login with the document's server and login filled in; once the log-in
    // is accepted and the server still has the project, a session the server had ended is
    // open again (stream and server commands). True when the document's session is open.
    bool logInAgain(Document *document);

    // Window layout: restores geometry, state and style (true when both a geometry and a
    // state were stored), saves them, and lays out the default docks.
    bool readSettings();
    void writeSettings();
    void setDefaultDockGeometry();
    // True when the screen under the window's centre is narrower than 1700 or lower than
    // 700 pixels; a window off every screen does not count as small.
    bool isLowResulitionScreen() const;

    // Enters (true) or leaves (false) the WIN self-localisation mode, when the WIN module
    // agrees; the docks of normal editing make way for the mode's and come back as they were.
    void setWinlocMode(bool on);
    // Hides the dock when sender is an action that is now unchecked; otherwise shows and
    // raises it and gives focus (when not null) the keyboard focus.
    void setDockVisible(QDockWidget *dock, QWidget *focus, QObject *sender);

signals:
    void ImageOpacityChanged(int value);
    void ZonesOpacityChanged(int value);
    void ShowAnchorNameChanged(bool on);
    void ShowAnchorMacChanged(bool on);
    void ShowTrackableNameChanged(bool on);
    void ShowTrackableMacChanged(bool on);
    void TracingChanged(int value);
    void InactivityChanged(int value);
    void ShowWinlocItemNameChanged(bool on);
    void ShowWinlocItemMacChanged(bool on);
    void ShowWinlocUnresponsiveChanged(bool on);
    void ShowWinlocUnassociatedChanged(bool on);

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onSocketStatusChanged(int status);
    // The server ended the current project's session: the title says so and the user is
    // asked, once, whether to log in again.
    void onSessionEnded();
    void onSessionResumed();
    // Switches between the ribbon and the menu bar; run by both style commands.
    void onStyleChanged();
    // A screen went away or another became primary: every saved window geometry is
    // forgotten, so that nothing opens where no screen is any more.
    void onHandleScreen(QScreen *screen);
    // The File, Widgets and Help pages stand for their menus: choosing one opens the menu
    // below its tab and keeps the page shown before.
    void onToolBarTabChanged(int index);
    void onToolBarTabClicked(int index);

    // The view options: each stores its new value, announces it and keeps every control of
    // the option in step. A value that is already stored changes nothing.
    void onShowAnchorName(bool on);
    void onShowAnchorMac(bool on);
    void onShowTrackableName(bool on);
    void onShowTrackableMac(bool on);
    void onShowWinlocItemName(bool on);
    void onShowWinlocItemMac(bool on);
    void onShowWinlocUnresponsive(bool on);
    void onShowWinlocUnassociated(bool on);
    void onImageOpacityChanged(int value);
    void onZonesOpacityChanged(int value);
    // Given the index chosen in the sending combo box.
    void onTracingChanged(int index);
    void onInactivityChanged(int index);

    void onOTADestroyed(QObject *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Narrowed, the window narrows the docks at its sides in proportion, not the plan alone;
    // widened back, it gives them back what it took (followSideDocks).
    void resizeEvent(QResizeEvent *event) override;

private slots:
    // Bound by name to the actions of the form.
    void on_action_new_project_triggered();
    void on_action_open_project_triggered();
    void on_action_save_project_triggered();
    void on_action_save_project_as_triggered();
    void on_action_server_load_triggered();
    void on_action_server_commit_triggered();
    void on_action_server_update_triggered();
    void on_action_project_properties_triggered();
    void on_action_diagram_verify_triggered();
    void on_action_login_triggered();
    void on_action_home_triggered();
    void on_action_dock_log_triggered();
    void on_action_dock_anchors_triggered();
    void on_action_dock_tracks_triggered();
    void on_action_dock_zones_triggered();
    void on_action_dock_nodes_triggered();
    void on_action_dock_schedules_triggered();
    void on_action_dock_params_triggered();
    void on_action_dock_serial_triggered();
    void on_action_dock_websocket_triggered();
    void on_action_dock_api_triggered();
    void on_action_dock_clusters_triggered();
    void on_action_dock_ranges_triggered();
    void on_action_default_layout_triggered();
    void on_action_testing_triggered();
    void on_action_floorplan_grid_properties_triggered();
    void on_action_winloc_main_triggered(bool checked);
    void on_action_winloc_exit_triggered(bool checked);
    void on_action_ota_triggered();
    void on_action_options_triggered();
    void on_action_about_triggered();
    void on_action_help_triggered();
    void on_action_show_coverage_toggled(bool on);
    void on_action_show_diagram_toggled(bool on);
    void on_action_show_parents_toggled(bool on);
    void on_action_show_schedule_edges_toggled(bool on);
    void on_action_append_schedule_edge_toggled(bool on);
    void on_action_debug_log_toggled(bool on);
    void on_action_debug_file_toggled(bool on);

private:
    // The docks at each side take their width for a window of the width given: in proportion
    // to it below the width at which they were last given theirs (by the user, a stored or
    // default layout), that width at or above it. A function of the width alone, so that a
    // resize and its inverse leave the docks, and the plan between them, as they were.
    // wasWidth: the window's width before this resize.
    void followSideDocks(int wasWidth, int nowWidth);
    // Steps of the construction, in the order the constructor runs them.
    void initRibbonTabs();
    void registerActions();
    void bindRibbonButtons();
    void initViewOptions();
    // The view-option controls: an init binds the given controls to their option; an append
    // builds a menu entry of fresh controls, binds them and inserts the entry before the
    // action, followed by a separator (with no action: a separator, then the entry, at the
    // end of the menu).
    void initShowAnchors(QCheckBox *name, QCheckBox *mac);
    void appendShowAnchors(QMenu *menu, QAction *before = nullptr);
    void initShowTracables(QCheckBox *name, QCheckBox *mac);
    void appendShowTracables(QMenu *menu, QAction *before = nullptr);
    void initShowWinlocAnchors(QCheckBox *name, QCheckBox *mac);
    void appendShowWinlocAnchors(QMenu *menu, QAction *before);
    void initFilterWinlocAnchors(QCheckBox *unresponsive, QCheckBox *unassociated);
    void appendFilterWinlocAnchors(QMenu *menu, QAction *before);
    void initOpacity(QSlider *image, QSlider *zones);
    void appendOpacity(QMenu *menu, QAction *before);
    void initTracing(QComboBox *box);
    QComboBox *appendTracing(QMenu *menu, QAction *before = nullptr);
    void initInactivity(QComboBox *box);
    QComboBox *appendInactivity(QMenu *menu, QAction *before = nullptr);
    void initShowFloorplanGrid(QToolButton *button);
    void initStyleSwitch();
    void initNeighbors();
    void connectDocks();
    void applyStartStates();
    // Creates and registers the hourly log file's sink, unless there is one.
    void openLogFile();
    // The window's own commands on a project: enabled exactly while one is current.
    void updateProjectCommands(const Document *current);
    void wrapRibbonPages();
    // Lets the lists and tables of the docks shrink down to their header, so that docks
    // stacked beside the plan fit a short screen (the ribbon takes much of its height).
    void letDockViewsShrink();
    void initScreenHandling();
    // Loads the project left by a run that did not end normally, when the user wants it;
    // true when it became current.
    bool recoverAutoSave();
    // Whether closing the project loses work: unsaved changes, a recovered project, WIN
    // results not yet applied.
    bool hasUnsavedWork(const Document *document) const;
    // Puts back the dock layout and the window's geometry kept when the WIN mode was entered.
    void restoreWinlocLayout();
    // Leaves the WIN mode without a question: back to normal editing and its layout.
    void leaveWinlocMode();
    // Stops every running job (and, up to the program's end, every service) and waits for
    // them; false (logged, naming them) when one did not stop.
    bool stopRunningJobs(RunningJobs::Lifetime upTo = RunningJobs::UntilProjectCloses);
    // After an upload or commit that did not send everything: what reached the server is
    // marked sent in the project, and the crash copy of the work left unsaved must say so
    // too, or a recovery would send it again.
    void refreshCrashCopy(const Document *document);
    // Makes a document that a command created current and deletes the one it replaces:
    // the window owns the projects its commands open.
    void replaceCurrentDocument(Document *document, bool record);
    // The download without the question about the current project.
    bool fetchServerProject(const IProperties &properties, bool ask, const QString &title = QString());
    // Reads the project file into a new document that becomes current; the file is claimed
    // as open here, with its state on disk before it was read.
    bool loadProjectFile(const QString &file);
    // How a question names the other running copy that has the file open ("another running
    // copy of Morvande (process 4242)", "... on the computer desk-2"); empty when none has.
    QString otherCopyHolding(const QString &file) const;
    // Whether to open a file that another running copy has open: says so and asks.
    bool confirmOpenElsewhere(const QString &file);
    // Whether to save over a file (not this copy's own) that another running copy has open:
    // says so and asks.
    bool confirmSaveOverOpenElsewhere(const QString &file);
    // A file that exists and this user may not write, or whose mode lets nobody write it (its
    // mode, not its folder's).
    static bool isReadOnlyFile(const QString &file);
    // Asks, naming the file read-only, whether a save may replace it.
    bool confirmSaveOverReadOnly(const QString &file);
    // Whether the file the document was read from or saved to was written by someone else
    // since this copy last read or wrote it.
    bool isReplacedOnDisk(const Document *document) const;
    // Before closing a project whose file was replaced under it: save it as another file,
    // close it anyway, or keep it open. True when it may close.
    bool confirmCloseReplaced(Document *document);
    // The question before a save over a file someone else wrote since this copy read or
    // wrote it: QMessageBox::Save keeps mine, Discard reloads, Apply saves as, Cancel stops.
    int askChangedOnDisk(const QString &file);
    // Drops the current project's changes and reads its file again as it is on disk.
    bool reloadProject(const QString &file);
    // Follows the server session of the current document only.
    void bindSession(Document *current, Document *previous);
    // The question after the server ended the session: log in again, or stay offline.
    void askToLogInAgain(Document *document);
    // Runs the job in the transfer dialog; true when it succeeded.
    bool runTransfer(ITransfer *job);
    // The folder the file choosers start in: the last one used, else the user's documents.
    QString documentsFolder() const;
    // The file name "Save as" proposes for a project that has no file yet (a new, recovered or
    // downloaded one): the project's name, else the document's default name.
    static QString proposedFileName(const Document *document);

    Ui::MainWindow *ui;
    DocHistory *m_history = nullptr;
    // The ribbon page shown before a page that stands for a menu was chosen.
    int m_lastRibbonTab = -1;
    // The log sinks are destroyed by the logger at shut-down (Log::clearLogWidgets),
    // possibly before this window: guarded so that the window never touches them twice.
    QPointer<LogFileWidget> m_logFile;
    QPointer<LogTextEditWidget> m_logView;
    // The dock layout saved when the WIN mode was entered; empty when none is saved.
    QByteArray m_winlocState;
    // The top-level window's geometry when the WIN mode was entered, given back when it is
    // left; invalid when none is kept.
    QRect m_winlocWindowGeometry;
    // The project file the current document was read from or saved to.
    std::unique_ptr<ProjectFileClaim> m_fileClaim;
    bool m_constructing = true;
    bool m_closeConfirmed = false;
    // The question about an ended session is open.
    bool m_askingSession = false;
    // Ribbon or menus, written when this copy changed it.
    SharedSetting m_storedRibbon{QStringLiteral("style")};
    // The widths of the docks beside the plan (the widest of each side, by dock area) as they
    // were last given, and the window's width then; and the widths followSideDocks last gave
    // them, which tell its own changes from the user's.
    int m_sideDocksWindowWidth = 0;
    QMap<int, int> m_sideDocksGiven;
    QMap<int, int> m_sideDocksSet;
};
