/*
 * Holds the steps that start and end the program: its identity, meta types, language, command
 * line, guarded running and shutdown. Reading the command line drops Qt's own options first, then
 * settles on help, version, a refusal or a normal run, in that order. The identity has to be set
 * before settings or standard paths are used, since Qt derives their locations from it. Failures
 * are written to the log, and exceptions are also shown in a message box when a widget application
 * exists.
 */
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
    // Null, and so false, both when no application object exists yet and when it is a plain
    // QCoreApplication; a window icon or message box needs the widget kind.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}
}

void StartUp::setIdentity()
{
    // Resources of a static library are only linked in when something refers to them.
    Q_INIT_RESOURCE(morvande);
    Q_INIT_RESOURCE(translations);

    // Organization and application name decide where a default QSettings and QStandardPaths look,
    // so the log folder printed by usage() depends on them as well.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelstane Positioning"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelstane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvande"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANDE_VERSION));
    if (canShowWidgets())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon_ktv.ico")));
}

// Must run before values of these types travel through queued connections, which look the types up
// by name at run time. The string has to match the spelling used in the signal, which is why a
// nested type can be registered under its short name.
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
        // On a first run this gives "en_US", which is stored at once, so later starts read the
        // same value instead of choosing again.
        language = QLocale(QLocale::English).name();
        settings.setValue(QLatin1String(kLanguageKey), language);
    }
    return language;
}

QString StartUp::translationFolder()
{
    // A relative name, so it is looked up in the current working directory, not beside the
    // executable. Without such an entry Qt's own translations folder is used.
    const QFileInfo local(QStringLiteral("translations"));
    if (local.exists())
        return local.absoluteFilePath();
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

// Qt searches the translator installed last first, so the application's catalogue goes in after
// Qt's two and wins over them. The application object does not own the translators: the caller
// must keep all three alive while texts are translated. The result speaks only for the
// application's catalogue.
bool StartUp::installTranslators(QTranslator &qt, QTranslator &qtBase, QTranslator &application,
                                 const QString &language)
{
    const QString folder = translationFolder();

    // Qt's own catalogues are optional: installed whether they loaded or not.
    qt.load(QStringLiteral("qt_") + language, folder);
    QCoreApplication::installTranslator(&qt);
    qtBase.load(QStringLiteral("qtbase_") + language, folder);
    QCoreApplication::installTranslator(&qtBase);

    // For "de_DE" the name is "Morvande_de_DE"; load() also tries shortened names, so a catalogue
    // for "de" alone is found too. The chosen folder comes first, then the working directory, then
    // the catalogues built into the program.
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

// Takes the palette by value, so the caller's copy stays as it is. Only the inactive group
// changes: selections in the window with focus keep their colours.
QPalette StartUp::withInactiveHighlight(QPalette palette)
{
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     QBrush(QColor::fromRgba(kInactiveHighlight), Qt::SolidPattern));
    // The styles' white selected text would be unreadable on light cyan.
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     QBrush(QColor::fromRgba(kInactiveHighlightedText), Qt::SolidPattern));
    return palette;
}

namespace {
// The command-line options Qt's application object takes for itself (the platform, the style,
// the X11 connection, QML debugging), without and with a value that follows them; a value may
// also come in the form -option=value. Qt reads them with one dash or two.
const char *const kQtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};
// Kept apart from the flags because withoutQtOptions() must also drop the argument after one of
// these when no "=" is present.
const char *const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "geometry", "qwindowtitle", "title",
                                       "qwindowicon", "icon", "display", "name", "session",
                                       "style", "stylesheet", "qmljsdebugger"};

// The name of a Qt option written as argument ("platform" for "--platform=xcb"), with whether a
// value came with it; empty when the argument is none of Qt's.
QString qtOptionName(const QString &argument, bool *hasValue)
{
    // A lone "-" is too short to name an option and counts as none of Qt's. The value flag is not
    // written on this path, so the caller has to initialise it.
    if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2)
        return QString();
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // For "--platform=xcb" the dashes are cut first, leaving "platform=xcb"; the sign is found at
    // 8, so the name becomes "platform" and the value counts as given.
    const int equals = name.indexOf(QLatin1Char('='));
    *hasValue = equals >= 0;
    if (equals >= 0)
        name.truncate(equals);
    for (const char *option : kQtValueOptions) {
        if (name == QLatin1String(option))
            return name;
    }
    // A flag takes no value, so "-sync=1" is not recognised as Qt's and stays among the program's
    // own arguments.
    for (const char *flag : kQtFlags) {
        if (name == QLatin1String(flag) && equals < 0)
            return name;
    }
    return QString();
}

bool isQtValueOption(const QString &name)
{
    for (const char *option : kQtValueOptions) {
        if (name == QLatin1String(option))
            return true;
    }
    return false;
}
} // namespace

// Returns the program name and the arguments that are not Qt's, in their order. From "morvande
// -style fusion -test" it leaves "morvande -test".
QStringList StartUp::withoutQtOptions(const QStringList &arguments)
{
    // The program name is kept untested, and mid() on an empty list gives an empty list, so no
    // arguments at all is fine too.
    QStringList left = arguments.mid(0, 1);
    for (int i = 1; i < arguments.size(); ++i) {
        bool hasValue = false;
        const QString name = qtOptionName(arguments.at(i), &hasValue);
        if (name.isEmpty()) {
            left.append(arguments.at(i));
            continue;
        }
        // The value that follows belongs to the option, whatever it looks like.
        if (!hasValue && isQtValueOption(name) && i + 1 < arguments.size())
            ++i;
    }
    return left;
}

StartUp::CommandLine StartUp::readCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    // The arguments arrive in the system's local encoding, so file names with non-ASCII letters
    // survive into the refusal text.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return readCommandLine(arguments);
}

// Help wins over everything, then version, then a refusal: "-bogus --help" prints the help and
// refuses nothing. Only a line that passes all three keeps the default action, perhaps with a
// notice.
StartUp::CommandLine StartUp::readCommandLine(const QStringList &arguments)
{
    CommandLine line;
    // Qt's options go first, so that their values are not taken for the program's own arguments:
    // in "-title --help" the second word is a title, not a call for help.
    const QStringList own = withoutQtOptions(arguments);
    for (int i = 1; i < own.size(); ++i) {
        const QString &argument = own.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-help") || argument == QLatin1String("-h")
            || argument == QLatin1String("-?")) {
            line.action = CommandLine::Help;
            return line;
        }
    }
    for (int i = 1; i < own.size(); ++i) {
        if (own.at(i) == QLatin1String("--version")) {
            line.action = CommandLine::Version;
            return line;
        }
    }
    const QString unknown = unknownArgument(own);
    if (!unknown.isEmpty()) {
        line.action = CommandLine::Refuse;
        // A name without a dash is most likely a project file: the program opens none from
        // its command line, and says where it does.
        line.refusal = unknown.startsWith(QLatin1Char('-'))
                           ? QCoreApplication::translate("StartUp", "morvande: unknown option \"%1\"").arg(unknown)
                           : QCoreApplication::translate("StartUp",
                                                         "morvande: unknown argument \"%1\": the program opens no "
                                                         "file named on its command line; open a project from its "
                                                         "home screen or its \"File\" menu")
                                 .arg(unknown);
        return line;
    }
    // Index 0 is the program and 1 the first argument, so the search starts at 2: "-test -log"
    // gets the notice, "-log -test" does not. The run goes on either way.
    if (own.indexOf(QStringLiteral("-log"), 2) >= 2)
        line.notice = QCoreApplication::translate("StartUp",
                                                  "morvande: \"-log\" writes the log to files only as the first "
                                                  "argument (morvande -log -test): this run writes none");
    return line;
}

QString StartUp::usage()
{
    // Filled in at run time, because the folder depends on the user and on the identity set by
    // setIdentity().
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
                                       "  --version  prints the program's version and exits\n"
                                       "\n"
                                       "Qt's own options (-platform, -style, ...) are taken as well.\n")
        .arg(logFolder);
}

QString StartUp::versionText()
{
    return QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
}

// Expects a list already freed of Qt's options, or those would be reported as well. Stops at the
// first argument it does not know, so a refusal names just that one.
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

// Ends the window first and the background jobs after it, and returns true only when everything
// stopped. The window's own stop is asked for only on termination; an ordinary end just closes the
// frame.
bool StartUp::endRun(MainFrame &frame, bool terminated)
{
    bool stopped = true;
    if (terminated)
        stopped = frame.closeForTermination();
    // Closed in both cases, also when the stop for termination failed.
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

// Leaves the process while threads may still be running. std::_Exit() runs no destructors of
// static objects and no atexit handlers, so those threads do not lose shared objects under them;
// nothing that relies on such clean-up happens either. The exit status is 1.
void StartUp::endLeavingThreads()
{
    Log::clearLogWidgets();
    std::_Exit(1);
}

// Runs one step and turns an escaping exception into a report and false, so the caller can decide
// how to go on. Standard exceptions are caught first because they carry a text; the catch-all
// behind them takes whatever else was thrown.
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
    // Logged before the box is shown, so the record exists without a widget application and while
    // the box waits for an answer.
    Log::log(LogError, QStringLiteral("App std error: ") + description, QStringLiteral("main"),
             __LINE__, false);
    // Plain text is asked for because the description comes from outside: a "<" in it would
    // otherwise be read as markup.
    if (canShowWidgets())
        PromptService::getInstance()->message(QMessageBox::Critical, nullptr, QStringLiteral("App std error"),
                                              description, QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
}

void StartUp::reportUnknownException()
{
    // Nothing can be read from an exception of unknown type, so log and box carry fixed texts.
    Log::log(LogError, QStringLiteral("App critical error"), QStringLiteral("main"), __LINE__,
             false);
    if (canShowWidgets())
        PromptService::getInstance()->message(QMessageBox::Critical, nullptr, QStringLiteral("App critical error"),
                                              QStringLiteral("undefined"), QMessageBox::Ok);
}
