#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "graphics/imagemanager.h"
#include "project/autosaveservice.h"
#include "project/recentdatamanager.h"
#include "sync/neighborshandler.h"
#include "app/terminationhandler.h"
#include "common/log.h"
#include "common/runningjobs.h"
#include "common/popuptrail.h"
#include "common/windowgeometry.h"
#include "document/documentsmanager.h"

#include <QApplication>
#include <QSettings>
#include <QSslSocket>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

// The objects of the run are held here rather than as plain locals so that an exception
// is reported while the application object still exists, and the shut-down below runs
// in the same order whether the run ended normally or not.
int main(int argc, char *argv[])
{
    // Answered before anything starts, so that no display is needed to read the options.
    const StartUp::CommandLine commandLine = StartUp::readCommandLine(argc, argv);
    switch (commandLine.action) {
    case StartUp::CommandLine::Help:
        StartUp::setIdentity();
        std::fputs(StartUp::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case StartUp::CommandLine::Version:
        StartUp::setIdentity();
        std::fputs(StartUp::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case StartUp::CommandLine::Refuse: {
        StartUp::setIdentity();
        const QString text = commandLine.refusal + QStringLiteral("\n\n") + StartUp::usage();
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return 2;
    }
    case StartUp::CommandLine::Run:
        break;
    }
    if (!commandLine.notice.isEmpty())
        std::fputs((commandLine.notice + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);

    std::unique_ptr<QApplication> app;
    std::unique_ptr<TerminationHandler> termination;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<QTranslator> qtTranslator;
    std::unique_ptr<QTranslator> qtBaseTranslator;
    std::unique_ptr<QTranslator> appTranslator;
    std::unique_ptr<MainFrame> frame;
    std::unique_ptr<QPalette> palette;
    int exitCode = 0;
    // Told to end by a signal: the auto-save files keep the unsaved work for the next start.
    bool terminated = false;
    // A thread did not stop: nothing it may use is destroyed, the process just ends.
    bool threadLeft = false;
    // An argument the program does not take: said, and nothing is started.
    bool refused = false;

    // From the first object on, so that a thread nobody registered is found (and logged)
    // when the program is told to end.
    RunningJobs::watchThreads();
    const bool ran = StartUp::runGuarded([&] {
        app = std::make_unique<QApplication>(argc, argv);
        // Qt has taken its own options; what is left must be the program's. Read above
        // already: this only catches an option of the X11 platform's (-display, -sync, ...)
        // given to another platform, which leaves it.
        const QString unknown = StartUp::unknownArgument(QCoreApplication::arguments());
        if (!unknown.isEmpty()) {
            StartUp::setIdentity();
            const QString text = QCoreApplication::translate("StartUp", "morvande: unknown option \"%1\"").arg(unknown)
                                 + QStringLiteral("\n\n") + StartUp::usage();
            std::fputs(text.toLocal8Bit().constData(), stderr);
            refused = true;
            exitCode = 2;
            return;
        }
        termination = std::make_unique<TerminationHandler>();
        StartUp::setIdentity();
        StartUp::registerMetaTypes();
        // Every window and dialog opens inside its screen, a small one included.
        WindowGeometry::fitEveryWindow();
        // A menu's picture never stays on a window while the entry chosen in it works.
        PopupTrail::repaintUnderClosedPopups();

        settings = std::make_unique<QSettings>();
        const QString language = StartUp::initLanguage(*settings);
        qtTranslator = std::make_unique<QTranslator>();
        qtBaseTranslator = std::make_unique<QTranslator>();
        appTranslator = std::make_unique<QTranslator>();
        StartUp::installTranslators(*qtTranslator, *qtBaseTranslator, *appTranslator, language);
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

        frame = std::make_unique<MainFrame>();
        MainWindow *window = frame->getMainWindow();

        palette = std::make_unique<QPalette>(StartUp::withInactiveHighlight(QApplication::palette()));
        QApplication::setPalette(*palette);

        Log::log(LogDebug, QStringLiteral("SSL: ") + QSslSocket::sslLibraryVersionString(),
                 QStringLiteral("main"), __LINE__, false);
        Log::log(LogMessage, QStringLiteral("Auto-save: ") + StartUp::autoSaveFolder(),
                 QStringLiteral("main"), __LINE__, false);
        // Said in the window's log too: a program started from a menu has no terminal.
        if (!commandLine.notice.isEmpty())
            Log::log(LogWarning, commandLine.notice, QStringLiteral("main"), __LINE__, false);

        window->setTitle(nullptr);
        frame->show();
        // From inside the event loop: the home screen that start() ends in is modal, and a
        // close requested meanwhile (a session that ends) must be able to end every loop.
        QTimer::singleShot(0, window, &MainWindow::start);
        exitCode = app->exec();

        // Every dialog's loop has returned and its job has stopped. A run told to end asks
        // nothing and keeps the unsaved work; otherwise the user has normally confirmed
        // already, so this passes without a question.
        terminated = termination->isEnding();
        if (!StartUp::endRun(*frame, terminated)) {
            threadLeft = true;
            return;
        }
        ImageManager::destroy();
        RecentDataManager::Shut();
        DocumentsManager::Shut();
    });
    if (refused)
        return exitCode;
    // The unsaved work is in the auto-save files already (or was let go by the user);
    // destroying the objects a running thread still uses would end in a crash, and waiting
    // on in a process that never ends.
    if (threadLeft)
        StartUp::endLeavingThreads();
    const bool cleared = StartUp::runGuarded([] { Log::clearLogWidgets(); });

    palette.reset();
    frame.reset();
    appTranslator.reset();
    qtBaseTranslator.reset();
    qtTranslator.reset();
    settings.reset();
    termination.reset();
    // After a failed run, or one told to end, the auto-save files stay, so that the next
    // start offers recovery.
    if (ran && !terminated)
        StartUp::runGuarded([] { AutoSaveService::GetInstance()->deleteFile(); });
    StartUp::runGuarded([] { AutoSaveService::Shut(); });
    StartUp::runGuarded([] { NeighborsHandler::Shut(); });
    app.reset();

    // A failed run keeps its exit code non-zero so that scripts and the session notice it.
    return ran && cleared ? exitCode : 1;
}
