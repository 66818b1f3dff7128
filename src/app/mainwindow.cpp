#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "common/logtexteditwidget.h"
#include "params/paramsconfigmanager.h"

#include <QApplication>
#include <QDockWidget>
#include <QStandardPaths>

namespace {
const char kDebugLogKey[] = "debug_log";
const char kDebugFileKey[] = "debug_file";

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void storePreference(const QString &key, const QVariant &value)
{
    VornSetting *setting = VornSetting::getInstance();
    setting->insert(key, value);
    setting->notifyChanged(key, value);
}
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);

    m_logView = ui->logTextEdit;
    m_logView->setTimeTemplate(QStringLiteral("hh:mm:ss.zzz"));
    Log::appendLogWidget(m_logView);
    qInstallMessageHandler(Log::msgHandler);

    Log::log(LogMessage, tr("Start Morvande %1").arg(QCoreApplication::applicationVersion()),
             QStringLiteral("MainWindow"), __LINE__, false);

    ActionManager *actions = ActionManager::getInstance();
    if (!QApplication::windowIcon().isNull())
        setWindowIcon(QApplication::windowIcon());

    // Found by name by the panels that save the project to its server.
    actions->bindButton(nullptr, ui->action_server_commit);

    VornSetting *setting = VornSetting::getInstance();
    const bool debugLog = setting->getBool(QLatin1String(kDebugLogKey), true);
    Log::setDebug(debugLog);
    {
        const QSignalBlocker blocker(ui->action_debug_log);
        ui->action_debug_log->setChecked(debugLog);
    }
    setDebugFile(setting->getBool(QLatin1String(kDebugFileKey), false));

    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (QDockWidget *dock : docks)
        dock->hide();
}

MainWindow::~MainWindow()
{
    VornSetting::getInstance()->saveSetting();
    qInstallMessageHandler(nullptr);

    // Normally main has already destroyed both sinks; a window that goes first must not
    // leave the logger holding widgets that no longer exist.
    if (m_logFile) {
        Log::removeLogWidget(m_logFile);
        delete m_logFile;
    }
    if (m_logView)
        Log::removeLogWidget(m_logView);
    delete ui;
}

void MainWindow::start()
{
    // A saved schema source that failed to load (the docks load it as they are built) is
    // reported in the log now; the built-in schema has taken its place.
    ParamsConfigManager *schemas = ParamsConfigManager::GetIstance();
    schemas->getCurrentConfig();
    schemas->printErrors();
}

void MainWindow::setTitle(Document *document)
{
    Q_UNUSED(document)
    setWindowTitle(QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                              QCoreApplication::applicationVersion()));
}

void MainWindow::setDebugFile(bool on)
{
    {
        const QSignalBlocker blocker(ui->action_debug_file);
        ui->action_debug_file->setChecked(on);
    }
    on_action_debug_file_toggled(on);
}

bool MainWindow::confirmCloseDocument()
{
    return true;
}

void MainWindow::closeCurrentDocument()
{
}

void MainWindow::on_action_debug_file_toggled(bool on)
{
    storePreference(QLatin1String(kDebugFileKey), on);
    if (on) {
        const QString folder = userDataFolder();
        Log::log(LogMessage, QStringLiteral("Log file output = ") + folder,
                 QStringLiteral("on_action_debug_file_toggled"), __LINE__, false);
        if (!m_logFile) {
            m_logFile = new LogFileWidget(folder);
            Log::appendLogWidget(m_logFile);
        }
    } else if (m_logFile) {
        Log::removeLogWidget(m_logFile);
        delete m_logFile;
    }
}

void MainWindow::on_action_debug_log_toggled(bool on)
{
    storePreference(QLatin1String(kDebugLogKey), on);
    Log::setDebug(on);
}
