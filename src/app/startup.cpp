#include "app/startup.h"

#include "app/mainframe.h"
#include "project/autosaveservice.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/runningjobs.h"
#include "document/datanode.h"
#include "document/enotify.h"
#include "document/iproperties.h"
#include "document/metatypes.h"
#include "graphics/graphicsgroupmanager.h"
#include "network/apierror.h"
#include "sniffer/websocketdata.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMetaType>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdlib>

namespace {
const char kLanguageKey[] = "language";
const char kApplicationTranslation[] = "Morvande_";
const char kBuiltInTranslations[] = ":/translations";

bool canShowWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}
}

void StartUp::setIdentity()
{
    // Resources of a static library are only linked in when something refers to them.
    Q_INIT_RESOURCE(morvande);
    Q_INIT_RESOURCE(translations);

    QCoreApplication::setOrganizationName(QStringLiteral("Kelstane Positioning"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelstane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvande"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANDE_VERSION));
    if (canShowWidgets())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon_ktv.ico")));
}

void StartUp::registerMetaTypes()
{
    qRegisterMetaType<eNotify>("eNotify");
    qRegisterMetaType<ApiError>("ApiError");
    qRegisterMetaType<DataNode>("DataNode");
    qRegisterMetaType<IProperties>("IProperties");
    qRegisterMetaType<GraphicsGroupManager::GroupList>("GroupList");
    qRegisterMetaType<WebSocketData::PropetiesList>("WebSocketData::PropetiesList");
    // The document's own list, so that nothing it adds later is missed.
    registerDocumentMetaTypes();
}

QString StartUp::initLanguage(QSettings &settings)
{
    QString language = settings.value(QLatin1String(kLanguageKey)).toString();
    if (language.isEmpty()) {
        language = QLocale(QLocale::English).name();
        settings.setValue(QLatin1String(kLanguageKey), language);
    }
    return language;
}

QString StartUp::translationFolder()
{
    const QFileInfo local(QStringLiteral("translations"));
    if (local.exists())
        return local.absoluteFilePath();
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

bool StartUp::installTranslators(QTranslator &qt, QTranslator &qtBase, QTranslator &application,
                                 const QString &language)
{
    const QString folder = translationFolder();

    // Qt's own catalogues are optional: installed whether they loaded or not.
    qt.load(QStringLiteral("qt_") + language, folder);
    QCoreApplication::installTranslator(&qt);
    qtBase.load(QStringLiteral("qtbase_") + language, folder);
    QCoreApplication::installTranslator(&qtBase);

    const QString name = QLatin1String(kApplicationTranslation) + language;
    if (!application.load(name, folder) && !application.load(name, QDir::currentPath()))
        application.load(name, QLatin1String(kBuiltInTranslations));
    // Installing an empty translator fails, so this also catches a missing catalogue.
    if (QCoreApplication::installTranslator(&application))
        return true;
    Log::log(LogError,
             QCoreApplication::translate("main", "Failed to load application_translation %1%2")
                 .arg(QLatin1String(kApplicationTranslation), language),
             QStringLiteral("main"), __LINE__, false);
    return false;
}

QPalette StartUp::withInactiveHighlight(QPalette palette)
{
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     QBrush(QColor::fromRgba(kInactiveHighlight), Qt::SolidPattern));
    // The styles' white selected text would be unreadable on light cyan.
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     QBrush(QColor::fromRgba(kInactiveHighlightedText), Qt::SolidPattern));
    return palette;
}

bool StartUp::asksForHelp(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-help" || argument == "-h" || argument == "-?")
            return true;
    }
    return false;
}

QString StartUp::usage()
{
    const QString logFolder = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Log/"));
    return QCoreApplication::translate("StartUp",
                                       "Usage: morvande [-log] [-test]\n"
                                       "\n"
                                       "  -log     as the first argument: writes the log to a file per hour under\n"
                                       "           %1\n"
                                       "  -test    offers the Testing window (\"Widgets\", \"Testing\"), which tests the\n"
                                       "           server's endpoints\n"
                                       "  --help   prints these options and exits\n"
                                       "\n"
                                       "Qt's own options (-platform, -style, ...) are taken as well.\n")
        .arg(logFolder);
}

QString StartUp::unknownArgument(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // "-log" writes files only in first place; elsewhere it is taken and does nothing.
        if (argument == QLatin1String("-test") || argument == QLatin1String("-log"))
            continue;
        return argument;
    }
    return QString();
}

QString StartUp::autoSaveFolder()
{
    return AutoSaveService::GetInstance()->getDir();
}

bool StartUp::endRun(MainFrame &frame, bool terminated)
{
    bool stopped = true;
    if (terminated)
        stopped = frame.closeForTermination();
    frame.close();
    // The services beside the window end too, before anything they use goes.
    if (stopped && !RunningJobs::stopAll(RunningJobs::kStopWaitMs, RunningJobs::UntilProgramEnds)) {
        Log::error(QStringLiteral("A thread did not stop within %1 s: %2")
                       .arg(RunningJobs::kStopWaitMs / 1000)
                       .arg(RunningJobs::describeRunning().join(QStringLiteral(", "))));
        stopped = false;
    }
    return stopped;
}

void StartUp::endLeavingThreads()
{
    Log::clearLogWidgets();
    std::_Exit(1);
}

bool StartUp::runGuarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &exception) {
        reportStdException(exception);
    } catch (...) {
        reportUnknownException();
    }
    return false;
}

void StartUp::reportStdException(const std::exception &exception)
{
    const QString description = QString::fromLocal8Bit(exception.what());
    Log::log(LogError, QStringLiteral("App std error: ") + description, QStringLiteral("main"),
             __LINE__, false);
    if (canShowWidgets())
        PromptService::getInstance()->message(QMessageBox::Critical, nullptr, QStringLiteral("App std error"),
                                              description, QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
}

void StartUp::reportUnknownException()
{
    Log::log(LogError, QStringLiteral("App critical error"), QStringLiteral("main"), __LINE__,
             false);
    if (canShowWidgets())
        PromptService::getInstance()->message(QMessageBox::Critical, nullptr, QStringLiteral("App critical error"),
                                              QStringLiteral("undefined"), QMessageBox::Ok);
}
