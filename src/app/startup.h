#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class MainFrame;
class QSettings;
class QTranslator;

// The steps of the application's start-up that main runs before the main window
// exists, and the reporting of an exception that reaches main.
class StartUp
{
public:
    // Organisation and application identity; the default settings store is located by
    // them, so this runs before anything reads settings.
    static void setIdentity();
    // Value types that travel through queued signals or QVariant, under fixed names.
    static void registerMetaTypes();
    // The stored "language", or the English locale name (written back) when none is.
    static QString initLanguage(QSettings &settings);
    // "translations" in the working folder when it exists, otherwise Qt's own folder.
    static QString translationFolder();
    // Installs Qt's, Qt base's and the application's translators for the language; the
    // application's own translation is looked for in the translation folder, then in the
    // working folder, then in the copy built into the program. False, with an error
    // logged, when it could not be installed.
    static bool installTranslators(QTranslator &qt, QTranslator &qtBase, QTranslator &application,
                                   const QString &language);
    // The palette with a light cyan selection in inactive windows, so that a selection
    // stays visible when its window loses the focus, and dark text on it, so that the
    // selected rows stay readable.
    static QPalette withInactiveHighlight(QPalette palette);
    // The folder of the auto-save files: the per-user application data folder.
    static QString autoSaveFolder();

    // The command line, read before the application object exists, so that no display is
    // needed to answer it: what the run does, and what is said on the way.
    struct CommandLine {
        enum Action {
            Run,     // start the program
            Help,    // "--help", "-help", "-h" or "-?": print the options (usage) and end
            Version, // "--version": print the program's name and version and end
            Refuse   // an argument the program does not take: say it (refusal) and end with 2
        };
        Action action = Run;
        QString refusal;
        // "-log" given after another argument of the program's: it writes no files there,
        // and this says so (empty when there is nothing to say).
        QString notice;
    };
    static CommandLine readCommandLine(const QStringList &arguments);
    static CommandLine readCommandLine(int argc, char *argv[]);
    // The options the program takes, as --help prints them.
    static QString usage();
    // "Morvande 2.8.6", as --version prints it.
    static QString versionText();
    // The first argument the program does not take, of those Qt left (it takes its own, such
    // as -platform): "-log" and "-test" are the program's; empty when every one is known.
    static QString unknownArgument(const QStringList &arguments);
    // The arguments without the options the application object takes for Qt (-platform
    // offscreen, -style=fusion, --reverse, ...) and their values: what the program sees of
    // its command line once that object exists.
    static QStringList withoutQtOptions(const QStringList &arguments);

    // The run's end once the event loop has returned: a run told to end keeps the unsaved
    // work (MainFrame::closeForTermination); the window closes; every thread the program
    // started, services included, stops. False (logged, naming them) when a thread did not
    // stop: what it uses must then not be destroyed, and the process ends with
    // endLeavingThreads().
    static bool endRun(MainFrame &frame, bool terminated);
    // Ends the process at once with exit code 1, the log written first: a thread that did
    // not stop is left to the system rather than destroying what it still uses.
    [[noreturn]] static void endLeavingThreads();

    // Runs the step; an exception that leaves it is logged and shown in a critical
    // message box (when widgets can be shown). False when that happened.
    static bool runGuarded(const std::function<void()> &step);
    static void reportStdException(const std::exception &exception);
    static void reportUnknownException();

    static const QRgb kInactiveHighlight = 0xFFAAFFFF;
    static const QRgb kInactiveHighlightedText = 0xFF000000;
};
