#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/terminationhandler.h"
#include "autoschedule/autoscheduledialog.h"
#include "autoschedule/iautoschedulemodule.h"
#include "app/actionmanager.h"
#include "common/ilog.h"
#include "common/log.h"
#include "common/runningjobs.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "importexport/anchorimport.h"
#include "project/autosaveservice.h"
#include "support/capturedlog.h"
#include "support/childcopy.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/homescreencloser.h"
#include "support/logfiles.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/unwritablefolder.h"
#include "support/widgetlookup.h"
#include "support/windowimport.h"
#include "views/anchorsviewwidget.h"
#include "views/csvimportrun.h"
#include "coverage/coveragedialog.h"
#include "storage/loadfiletransfer.h"
#include "support/transferrun.h"
#include "winloc/winlocmodule.h"

#include "simserver/simfault.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>

// Copies of the application side by side in one auto-save folder, and the program told to
// end by a signal: each copy a process of its own (children of this program, or the
// application itself), killed or signalled for real.

namespace {
// Rows of the import that a signal or a close interrupts; at the pause below it would take
// at least 30 s to the end.
constexpr int kImportRows = 3000;
constexpr int kRowPauseMs = 10;
constexpr int kInterruptAtRow = 100;
// How soon a program told to end, or closed during an import, must have ended; generous for
// a busy machine, far below what running the job to its end would take.
constexpr int kEndWithinMs = 15000;
// How long a check waits for a child that should end of itself before it counts as hung;
// whether the child ended early enough is told by what it reports, not by the time.
constexpr int kHangGuardMs = 120000;

QString autoSaveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QStringList autoSaveFiles()
{
    return QDir(autoSaveFolder()).entryList({"auto-save*.ktv", "auto-save*.bak"}, QDir::Files, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString anchorNames(const Document *document)
{
    QStringList names;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        names << anchor->getName();
    names.sort();
    return names.join(QLatin1Char(','));
}

// Each anchor's name, its "loc_x" and whether it is flagged updated: "A05=5000,A06=6700u".
QString anchorPlaces(const Document *document)
{
    QStringList places;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        places << QStringLiteral("%1=%2%3").arg(anchor->getName()).arg(anchor->getInt(QStringLiteral("loc_x")))
                      .arg(anchor->isChanged() ? QStringLiteral("u") : QString());
    places.sort();
    return places.join(QLatin1Char(','));
}

// The docks a window keeps open, by name.
QString openDocks(const MainWindow &window)
{
    QStringList names;
    for (const QDockWidget *dock : window.findChildren<QDockWidget *>()) {
        if (!dock->isHidden())
            names << dock->objectName();
    }
    names.sort();
    return names.join(QLatin1Char(','));
}

// A new anchor in the area "Hall", as a click on the plan adds one: an unsaved change.
void addAnchor(Document *document, const QString &name)
{
    auto *anchor = new Anchor();
    anchor->insert(QStringLiteral("name"), name);
    anchor->insert(QStringLiteral("sublocation_uid"), DocumentBuilder::area(document, "Hall")->getUID());
    document->getNodesModel()->insertAnchor(anchor, true);
}

// The plant "Auto-schedule" works on: columns of anchors 30 m apart, each column a corridor
// (a 1D coverage layer), in the area "Hall". Generating gives a chain of connectors per
// column; renumbering them takes many seconds (ten on 3,000 anchors on a quiet machine), far
// longer than a stop takes to arrive.
constexpr int kCorridors = 40;
constexpr int kAnchorsPerCorridor = 100;
constexpr int kSpacingMm = 30000;

void addCorridors(Document *document)
{
    const QString hall = DocumentBuilder::area(document, "Hall")->getUID();
    NodesModel *nodes = document->getNodesModel();
    for (int column = 0; column < kCorridors; ++column) {
        const int x = column * kSpacingMm;
        for (int row = 0; row < kAnchorsPerCorridor; ++row) {
            auto *anchor = new Anchor();
            anchor->insert(QStringLiteral("name"), QStringLiteral("C%1R%2").arg(column).arg(row));
            anchor->insert(QStringLiteral("sublocation_uid"), hall);
            anchor->insert(QStringLiteral("loc_x"), x);
            anchor->insert(QStringLiteral("loc_y"), row * kSpacingMm);
            nodes->insertAnchor(anchor, true);
        }
        const int end = (kAnchorsPerCorridor - 1) * kSpacingMm;
        CoverageLayer *corridor =
            makeCoverageLayer(QStringLiteral("1D"), {{x - 2000, -2000}, {x + 2000, -2000}, {x + 2000, end + 2000}, {x - 2000, end + 2000}},
                              hall);
        corridor->setRibbon({{x, 0}, {x, end}});
        corridor->setMargin(1000);
        document->getCoverageModel()->insertLayer(nullptr, corridor, false);
    }
}

// The names of the schedules a project file (or crash copy) holds.
QStringList scheduleNames(const QString &path)
{
    QZipReader reader(path);
    QStringList names;
    const QJsonObject member = QJsonDocument::fromJson(reader.fileData(QStringLiteral("tdoa/schedules.json"))).object();
    for (const QJsonValue &schedule : member.value(QStringLiteral("tdoa_schedules")).toArray())
        names.append(schedule.toObject().value(QStringLiteral("name")).toString());
    return names;
}

int anchorCount(const QString &path)
{
    QZipReader reader(path);
    const QJsonObject member = QJsonDocument::fromJson(reader.fileData(QStringLiteral("win_anchors.json"))).object();
    return member.value(QStringLiteral("win_anchors")).toArray().size();
}

// Passes every log line on to the parent as it is written ("@log <text>"): a child stuck
// in its end can still say how far it got.
class ReportingLog : public ILog
{
public:
    void error(const QString &text) override { reportToParent(QStringLiteral("log ") + text); }
    void warning(const QString &text) override { reportToParent(QStringLiteral("log ") + text); }
    void message(const QString &text) override { reportToParent(QStringLiteral("log ") + text); }
    void debug(const QString &) override {}
};

// A job of the project that never stops, whatever it is asked.
class StubbornJob : public QThread
{
public:
    StubbornJob()
        : m_running(this, [] {})
    {
        setObjectName(QStringLiteral("Stubborn"));
    }
    ~StubbornJob() override
    {
        m_end = true;
        wait();
    }

protected:
    void run() override
    {
        while (!m_end)
            msleep(5);
    }

private:
    std::atomic<bool> m_end{false};
    RunningJobs::Registration m_running;
};

// The checks the children run: each a copy of the application doing one thing.
class TerminationChecks : public QObject
{
    Q_OBJECT
private slots:
    // A copy with a project holding an unsaved anchor (named by the argument) and its crash
    // copy written, that runs until it is killed.
    void holdCrashCopy()
    {
        const QString name = screenCheckArguments().value(0);
        AutoSaveService *service = AutoSaveService::GetInstance();
        service->setIntervals(600000, 600000);
        std::unique_ptr<Document> document = DocumentBuilder::build();
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        addAnchor(document.get(), name);
        QSignalSpy written(service, &AutoSaveService::WriteFinished);
        service->createFile();
        QVERIFY(written.wait(30000));
        QCOMPARE(service->getStatus(), AutoSaveService::Saved);
        reportToParent(QStringLiteral("saved ") + service->getPath(AutoSaveService::AutoSaveFile));
        QTest::qWait(10 * 60 * 1000);
    }

    // A copy that starts as the application does, answering the recovery questions as the
    // arguments say ("yes", "no"), then edits its project, auto-saves it and ends normally.
    // It reports how often it was asked, what it recovered, where it auto-saved.
    void startAndEndNormally()
    {
        ScriptedPrompts prompts;
        for (const QString &answer : screenCheckArguments()) {
            prompts.answerMessage(answer == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No);
            if (answer == QLatin1String("yes"))
                prompts.answerMessage(QMessageBox::Ok); // how to keep the recovered work
        }
        AutoSaveService *service = AutoSaveService::GetInstance();
        service->setIntervals(600000, 600000);
        MainWindow window;
        CurrentDocumentOwner owner;
        {
            HomeScreenCloser home;
            window.start();
        }
        const int asked = int(std::count_if(prompts.calls().begin(), prompts.calls().end(),
                                            [](const ScriptedPrompts::Call &call) { return call.title == "Auto-save"; }));
        reportToParent(QStringLiteral("asked %1").arg(asked));
        Document *current = DocumentsManager::Instance()->getCurrentDocument();
        reportToParent(QStringLiteral("docks ") + openDocks(window));
        if (current) {
            reportToParent(QStringLiteral("recovered ") + anchorNames(current));
            reportToParent(QStringLiteral("places ") + anchorPlaces(current));
            reportToParent(QStringLiteral("anchors %1").arg(current->getNodesModel()->getAnchors().size()));
            reportToParent(QStringLiteral("coverage %1").arg(current->getCoverageModel()->getAllLayers().size()));
        } else {
            window.setCurrentDocument(DocumentBuilder::build().release(), false);
            current = DocumentsManager::Instance()->getCurrentDocument();
        }
        addAnchor(current, QStringLiteral("Later"));
        QSignalSpy written(service, &AutoSaveService::WriteFinished);
        service->createFile();
        QVERIFY(written.wait(30000));
        reportToParent(QStringLiteral("wrote ") + service->getPath(AutoSaveService::AutoSaveFile));
        // The normal end: the project closed, the crash copy removed.
        window.closeCurrentDocument();
        service->deleteFile();
        AutoSaveService::Shut();
    }

    // The application's run as main runs it, told to end or closed meanwhile, on the project
    // "Depot": "edit" adds an unsaved anchor "Unsaved"; "winloc" lays the docks out as at a
    // first start, enters the self-localisation mode and drags the anchor "A06" 1.2 m to the
    // right, nothing else unsaved; "import" imports rows into "Hall";
    // "import-close" closes the window at a row of the import, answering Yes to the question
    // about unsaved changes; "download" downloads the demo from a server that never answers
    // for its anchors. Any other question fails the check. The child reports "busy <rows>"
    // once the job is under way, and the project current at the end.
    void runAsTheApplication()
    {
        const QString scenario = screenCheckArguments().value(0);
        TerminationHandler termination;
        QVERIFY(termination.isInstalled());
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        ScriptedPrompts prompts;
        SimFixture server;
        std::unique_ptr<Document> document = DocumentBuilder::build(
            scenario == QLatin1String("winloc")
                ? QStringLiteral(R"({"anchors": [{"name": "A05", "area": "Hall", "x": 5000, "y": 2000},
                                                 {"name": "A06", "area": "Hall", "x": 6000, "y": 2000}]})")
                : QString());
        document->setProjectName(QStringLiteral("Depot"));
        Document *project = document.get();
        window->setCurrentDocument(document.release(), false);
        project->getPlaceModel()->setCurrentObject(DocumentBuilder::area(project, "Hall"));
        frame.show();

        std::atomic<bool> interrupted{false};
        std::atomic<bool> forgottenEnds{false};
        std::unique_ptr<QThread> forgotten;
        Document demo;
        if (scenario == QLatin1String("edit")) {
            addAnchor(project, QStringLiteral("Unsaved"));
            QTimer::singleShot(0, [] { reportToParent(QStringLiteral("busy 0")); });
        } else if (scenario == QLatin1String("winloc")) {
            window->setDefaultDockGeometry();
            QTimer::singleShot(0, window, [window, project] {
                child<QAction>(window, "action_winloc_main")->trigger();
                const Anchor *anchor = DocumentBuilder::anchor(project, QStringLiteral("A06"));
                WinLocModule *winloc = WinLocModule::GetInstance();
                // As the anchor's marker reports a drag, then its release.
                winloc->onClusterNodeLocationChanged(anchor->getUID(), QPoint(7200, 2000), true);
                winloc->onClusterNodeLocationChanged(anchor->getUID(), QPoint(7200, 2000), false);
                reportToParent(QStringLiteral("busy 0"));
            });
        } else if (scenario.startsWith(QLatin1String("autoschedule"))) {
            addCorridors(project);
            if (scenario == QLatin1String("autoschedule-close"))
                prompts.answerMessage(QMessageBox::Yes); // unsaved changes: close anyway
            QTimer::singleShot(0, window, [&, scenario] {
                ActionManager::getInstance()->findAction(QStringLiteral("action_auto_schedule"))->trigger();
                auto *dialog = window->findChild<AutoScheduleDialog *>();
                if (!dialog) {
                    reportToParent(QStringLiteral("no dialog"));
                    qApp->exit(1);
                    return;
                }
                IAutoScheduleModule *module = dialog->getModule();
                // Whether the run went to its end or was stopped at a step.
                connect(module, &QThread::finished, module,
                        [module] { reportToParent(QStringLiteral("runs %1").arg(module->getRunCount())); },
                        Qt::DirectConnection);
                connect(module, &IAutoScheduleModule::TopicChanged, module, [&, scenario](const QString &topic) {
                    if (topic != QLatin1String("Renumbering") || interrupted.exchange(true))
                        return;
                    reportToParent(QStringLiteral("busy 0"));
                    if (scenario == QLatin1String("autoschedule-close"))
                        QMetaObject::invokeMethod(&frame, [&frame] { frame.close(); }, Qt::QueuedConnection);
                }, Qt::DirectConnection);
            });
        } else if (scenario == QLatin1String("stubborn")) {
            addAnchor(project, QStringLiteral("Unsaved"));
            // Never stopped: the process ends without destroying it.
            (new StubbornJob)->start();
            Log::appendLogWidget(new ReportingLog);
            QTimer::singleShot(0, [] { reportToParent(QStringLiteral("busy 0")); });
        } else if (scenario == QLatin1String("unregistered")) {
            addAnchor(project, QStringLiteral("Unsaved"));
            forgotten.reset(QThread::create([&forgottenEnds] {
                while (!forgottenEnds)
                    QThread::msleep(5);
            }));
            forgotten->setObjectName(QStringLiteral("Forgotten"));
            forgotten->start();
            Log::appendLogWidget(new ReportingLog);
            QTimer::singleShot(0, [] { reportToParent(QStringLiteral("busy 0")); });
        } else if (scenario == QLatin1String("download")) {
            QVERIFY(server.start());
            server.bindDemoDocument(&demo, server.server().seedDemo());
            const QString anchors = QStringLiteral("api/anchors/");
            server.server().addFault(SimFault::silence(QStringLiteral("GET"), anchors));
            connect(&server.server(), &SimServer::requestReceived, &frame, [anchors](const SimRequest &request) {
                if (request.path.endsWith(QLatin1Char('/') + anchors))
                    reportToParent(QStringLiteral("busy 0"));
            });
            QTimer::singleShot(0, window, [window, &demo] { window->downloadProject(demo.getProperties(), false); });
        } else {
            prompts.answerMessage(QMessageBox::Yes); // the import's forecast: Continue
            if (scenario == QLatin1String("import-close"))
                prompts.answerMessage(QMessageBox::Yes); // unsaved changes: close anyway
            WindowImport::answerWizardWith(WindowImport::anchorRows(kImportRows));
            CsvImportRun::setJobFactory([&](QObject *parent, const QString &areaUid, const QString &path,
                                            const CsvImportRun::Fields &given) -> ImportThread * {
                auto *job = new AnchorImport(parent, areaUid, path, given);
                job->setRowPauseMs(kRowPauseMs);
                QObject::connect(job, &ImportThread::Step, job, [&, scenario](int done, int) {
                    if (done < kInterruptAtRow || interrupted.exchange(true))
                        return;
                    reportToParent(QStringLiteral("busy %1").arg(done));
                    if (scenario == QLatin1String("import-close"))
                        QMetaObject::invokeMethod(&frame, [&frame] { frame.close(); }, Qt::QueuedConnection);
                }, Qt::DirectConnection);
                return job;
            });
            auto *panel = window->findChild<AnchorsViewWidget *>(QStringLiteral("anchors_view"));
            QVERIFY(panel);
            QTimer::singleShot(0, panel, &AnchorsViewWidget::onImportCSV);
        }

        qApp->exec();
        if (Document *current = DocumentsManager::Instance()->getCurrentDocument())
            reportToParent(QStringLiteral("current ") + current->getProjectName());
        // The threads that run now and nobody registered: no stop reaches them.
        reportToParent(QStringLiteral("unknown ") + RunningJobs::unknownThreads().join(QLatin1Char(';')));
        if (forgotten) {
            forgottenEnds = true;
            forgotten->wait();
        }
        // As main ends the run.
        const bool terminated = termination.isEnding();
        if (!StartUp::endRun(frame, terminated)) {
            reportToParent(QStringLiteral("left ") + RunningJobs::describeRunning().join(QLatin1Char(';')));
            StartUp::endLeavingThreads();
        }
        CsvImportRun::setWizardFactory({});
        CsvImportRun::setJobFactory({});
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        delete project;
        if (!terminated)
            AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
        reportToParent(QStringLiteral("ended"));
        // As main ends the run: the logger destroys its sinks, this child's report among them.
        Log::clearLogWidgets();
    }
};

// The project of the questions below: the anchors A05 and A06 in "Hall", saved in the file
// given (a file project, claimed as open) or, without one, held only in memory.
class QuestionChecks : public QObject
{
    Q_OBJECT
private slots:
    // The application's run as main runs it, with the real questions, until one is open:
    // the child reports "asking <first line of its text>", and the parent's signal ends the
    // run there. Scenarios: "winloc-exit" (A06 dragged in the self-localisation mode, then
    // Exit mode), "close-unsaved" (an unsaved anchor, then the window closed),
    // "coverage-keep" (a coverage shape added in the coverage panel, then the panel closed),
    // "changed-on-disk" (the file written by someone else, an unsaved anchor, then Save),
    // "replaced-on-close" (the file written by someone else, then the window closed).
    void askThenSignal()
    {
        const QString scenario = screenCheckArguments().value(0);
        const QString file = screenCheckArguments().value(1);
        TerminationHandler termination;
        QVERIFY(termination.isInstalled());
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        const QString anchors = QStringLiteral(R"({"anchors": [{"name": "A05", "area": "Hall", "x": 5000, "y": 2000},
                                                               {"name": "A06", "area": "Hall", "x": 6000, "y": 2000}]})");
        if (file.isEmpty()) {
            std::unique_ptr<Document> document = DocumentBuilder::build(anchors);
            document->setProjectName(QStringLiteral("Depot"));
            window->setCurrentDocument(document.release(), false);
        } else {
            QVERIFY(window->openProject(file, false));
        }
        Document *project = DocumentsManager::Instance()->getCurrentDocument();
        QVERIFY(project);
        project->getPlaceModel()->setCurrentObject(DocumentBuilder::area(project, "Hall"));
        frame.show();

        // Someone else writes the file: another copy's save.
        const auto writtenElsewhere = [&file, &anchors] {
            std::unique_ptr<Document> other = DocumentBuilder::build(anchors);
            DocumentBuilder::anchor(other.get(), QStringLiteral("A05"))->insert(QStringLiteral("loc_x"), 5500);
            QThread::msleep(20); // a stamp of its own
            QVERIFY(saveToFile(other.get(), file));
        };
        QPointer<CoverageDialog> coverage;
        QTimer::singleShot(0, window, [&, window, project] {
            if (scenario == QLatin1String("winloc-exit")) {
                child<QAction>(window, "action_winloc_main")->trigger();
                const Anchor *anchor = DocumentBuilder::anchor(project, QStringLiteral("A06"));
                WinLocModule *winloc = WinLocModule::GetInstance();
                winloc->onClusterNodeLocationChanged(anchor->getUID(), QPoint(7200, 2000), true);
                winloc->onClusterNodeLocationChanged(anchor->getUID(), QPoint(7200, 2000), false);
                child<QAction>(window, "action_winloc_exit")->trigger();
            } else if (scenario == QLatin1String("close-unsaved")) {
                addAnchor(project, QStringLiteral("Unsaved"));
                frame.close();
            } else if (scenario == QLatin1String("coverage-keep")) {
                coverage = new CoverageDialog(window);
                coverage->setResult(QDialog::Accepted);
                coverage->show();
                const QString hall = DocumentBuilder::area(project, "Hall")->getUID();
                project->getCoverageModel()->insertLayer(nullptr, makeCoverageLayer("0D", {{3000, 3000}}, hall), true);
                coverage->reject();
            } else if (scenario == QLatin1String("changed-on-disk")) {
                writtenElsewhere();
                addAnchor(project, QStringLiteral("Unsaved"));
                window->saveProject(false);
            } else if (scenario == QLatin1String("replaced-on-close")) {
                writtenElsewhere();
                frame.close();
            }
        });
        // The question open: a message box that waits for its answer.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &watch, [&watch] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                reportToParent(QStringLiteral("asking ") + box->text().section(QLatin1Char('\n'), 0, 0));
                watch.stop();
            }
        });
        watch.start(20);

        qApp->exec();
        const bool terminated = termination.isEnding();
        reportToParent(QStringLiteral("terminated ") + (terminated ? "yes" : "no"));
        if (!StartUp::endRun(frame, terminated))
            StartUp::endLeavingThreads();
        delete coverage.data();
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        AutoSaveService::Shut();
        reportToParent(QStringLiteral("ended"));
        Log::clearLogWidgets();
    }
};

int childMain(const QString &arguments)
{
    useParentFolders();
    if (arguments.startsWith(QLatin1String("askThenSignal"))) {
        QuestionChecks checks;
        return runScreenChecks(checks, arguments);
    }
    TerminationChecks checks;
    return runScreenChecks(checks, arguments);
}

// The application itself, with its own home and settings, sharing this program's data
// folder, its log written to files there.
class Application
{
public:
    Application()
        : m_root(TestEnvironment::makeTempDir(QStringLiteral("application")))
    {
        for (const char *folder : {"home", "config", "cache", "runtime"})
            QDir(m_root).mkpath(QLatin1String(folder));
        QFile::setPermissions(m_root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), TestEnvironment::rootPath() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_root + QStringLiteral("/home"));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/morvande"),
                        {QStringLiteral("-log")});
    }
    ~Application()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // Waits until the log has a line ending with text.
    bool waitForLog(const QString &text, int timeoutMs = 120000)
    {
        return QTest::qWaitFor([&] {
            return m_process.state() != QProcess::NotRunning
                   && LogFiles::anyLineEndsWith(LogFiles::lines(autoSaveFolder() + QStringLiteral("/Log")), text);
        }, timeoutMs);
    }
    void signal(int number) const { ::kill(pid_t(m_process.processId()), number); }
    bool endsWithin(int timeoutMs)
    {
        return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

private:
    QString m_root;
    QProcess m_process;
};
} // namespace

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void copiesShareOneAutoSaveFolder_data();
    void copiesShareOneAutoSaveFolder();
    void signalAtTheRecoveryQuestionKeepsTheFiles_data();
    void signalAtTheRecoveryQuestionKeepsTheFiles();
    void signalKeepsTheUnsavedWork_data();
    void signalKeepsTheUnsavedWork();
    void jobInterruptedEndsWithinSeconds_data();
    void jobInterruptedEndsWithinSeconds();
    void signalInSelfLocalisationKeepsTheMoveAndTheDocks();
    void readOnlyDataFolderAtStart();
    void autoScheduleInterruptedEndsWithinSeconds_data();
    void autoScheduleInterruptedEndsWithinSeconds();
    void signalAgainEndsAProgramWaitingForAJob();
    void signalAtAQuestionKeepsTheWork_data();
    void signalAtAQuestionKeepsTheWork();
    void lockRemovedUnderARunningCopy_data();
    void lockRemovedUnderARunningCopy();
    void threadNobodyRegisteredIsNamed();
};

void TestTermination::cleanup()
{
    // This program never holds a slot itself: its children are the copies.
    QDir(autoSaveFolder()).removeRecursively();
}

void TestTermination::copiesShareOneAutoSaveFolder_data()
{
    QTest::addColumn<QStringList>("holders");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("recovered");
    QTest::newRow("one copy runs, then is killed") << QStringList{"GateA"} << QStringList{"yes"} << "GateA";
    // Each killed copy's files are asked about in turn; the first is let go.
    QTest::newRow("two copies run, then are killed")
        << QStringList{"GateA", "GateB"} << QStringList{"no", "yes"} << "GateB";
}

// Copies run with their crash copies written; another copy starts and ends normally: it
// offers none of them, writes its own beside them and removes only its own. The running
// copies are then killed (-9): the next start offers their files and recovers one, which
// becomes its own crash copy until its normal end removes it with those it let go.
void TestTermination::copiesShareOneAutoSaveFolder()
{
    QFETCH(QStringList, holders);
    QFETCH(QStringList, answers);
    QFETCH(QString, recovered);

    std::vector<std::unique_ptr<ChildCopy>> running;
    QStringList held;
    for (const QString &name : holders) {
        running.push_back(std::make_unique<ChildCopy>(QStringLiteral("holdCrashCopy ") + name));
        const QString path = running.back()->waitForReport(QStringLiteral("saved"));
        QVERIFY2(!path.isEmpty(), qPrintable(running.back()->output()));
        QVERIFY(!held.contains(path));
        held << path;
    }
    QCOMPARE(QFileInfo(held.first()).fileName(), QStringLiteral("auto-save.ktv"));
    QHash<QString, QByteArray> copies;
    for (const QString &path : held)
        copies.insert(path, readFile(path));

    {
        ChildCopy second(QStringLiteral("startAndEndNormally"));
        QVERIFY2(second.endsWithin(120000), qPrintable(second.output()));
        QCOMPARE(second.reported(QStringLiteral("asked")), QStringLiteral("0"));
        const QString own = second.reported(QStringLiteral("wrote"));
        QVERIFY2(!held.contains(own), qPrintable(own));
        QVERIFY(!QFile::exists(own));
        for (const QString &path : held)
            QCOMPARE(readFile(path), copies.value(path));
    }

    for (const std::unique_ptr<ChildCopy> &copy : running)
        copy->kill();
    {
        ChildCopy next(QStringLiteral("startAndEndNormally ") + answers.join(QLatin1Char(' ')));
        QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
        QCOMPARE(next.reported(QStringLiteral("asked")), QString::number(answers.size()));
        QCOMPARE(next.reported(QStringLiteral("recovered")), recovered);
        // The recovered crash copy is the one it writes now.
        QCOMPARE(next.reported(QStringLiteral("wrote")), held.at(holders.indexOf(recovered)));
    }
    QCOMPARE(autoSaveFiles(), QStringList{});
}

void TestTermination::signalAtTheRecoveryQuestionKeepsTheFiles_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The application starts after a crash and asks whether to recover; told to end before the
// answer, it ends and keeps both files for the next start.
void TestTermination::signalAtTheRecoveryQuestionKeepsTheFiles()
{
    QFETCH(int, signalNumber);
    QDir().mkpath(autoSaveFolder());
    const QString ktv = QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save.ktv"));
    const QString bak = QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save.bak"));
    for (const QString &path : {ktv, bak}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QFileInfo(path).fileName().toUtf8() + " of the session that crashed");
    }

    Application application;
    QVERIFY(application.waitForLog(QStringLiteral("Auto-save: offering ") + ktv + QStringLiteral(" for recovery")));
    application.signal(signalNumber);
    QVERIFY(application.endsWithin(60000));
    QCOMPARE(readFile(ktv), QByteArray("auto-save.ktv of the session that crashed"));
    QCOMPARE(readFile(bak), QByteArray("auto-save.bak of the session that crashed"));
}

void TestTermination::signalKeepsTheUnsavedWork_data()
{
    signalAtTheRecoveryQuestionKeepsTheFiles_data();
}

// A project with an unsaved change and no auto-save yet; a signal ends the program at once,
// without a question, and the next start recovers the change.
void TestTermination::signalKeepsTheUnsavedWork()
{
    QFETCH(int, signalNumber);
    {
        ChildCopy application(QStringLiteral("runAsTheApplication edit"));
        QVERIFY2(!application.waitForReport(QStringLiteral("busy")).isNull(), qPrintable(application.output()));
        QVERIFY(autoSaveFiles().isEmpty());
        application.signal(signalNumber);
        QVERIFY2(application.endsWithin(kEndWithinMs), qPrintable(application.output()));
        QVERIFY(!application.reported(QStringLiteral("ended")).isNull());
    }
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    ChildCopy next(QStringLiteral("startAndEndNormally yes"));
    QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
    QVERIFY2(next.reported(QStringLiteral("recovered")).split(QLatin1Char(',')).contains(QStringLiteral("Unsaved")),
             qPrintable(next.output()));
}

void TestTermination::jobInterruptedEndsWithinSeconds_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("signalNumber"); // 0: the window is closed instead
    QTest::newRow("import, SIGTERM") << "import" << int(SIGTERM);
    QTest::newRow("import, SIGHUP") << "import" << int(SIGHUP);
    QTest::newRow("import, window closed and its changes let go") << "import-close" << 0;
    QTest::newRow("download from a server that does not answer, SIGTERM") << "download" << int(SIGTERM);
}

// A long job runs: an import of thousands of rows, or a download the server keeps waiting.
// The program is told to end, or the user closes the window and lets the changes go: the job
// stops at the row or step at hand and the program ends within seconds. Told to end during an
// import, it keeps what was imported for the next start; closed, it leaves no crash copy; a
// download stopped leaves the project that was open as it was.
void TestTermination::jobInterruptedEndsWithinSeconds()
{
    QFETCH(QString, scenario);
    QFETCH(int, signalNumber);
    int interruptedAt = 0;
    {
        ChildCopy application(QStringLiteral("runAsTheApplication ") + scenario);
        const QString busy = application.waitForReport(QStringLiteral("busy"));
        QVERIFY2(!busy.isNull(), qPrintable(application.output()));
        interruptedAt = busy.toInt();
        if (signalNumber)
            application.signal(signalNumber);
        QVERIFY2(application.endsWithin(kEndWithinMs), qPrintable(application.output()));
        QVERIFY(!application.reported(QStringLiteral("ended")).isNull());
        QCOMPARE(application.reported(QStringLiteral("current")), QStringLiteral("Depot"));
        QCOMPARE(application.reported(QStringLiteral("unknown")), QStringLiteral(""));
    }
    if (scenario != QLatin1String("import")) {
        QCOMPARE(autoSaveFiles(), QStringList{});
        return;
    }
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    ChildCopy next(QStringLiteral("startAndEndNormally yes"));
    QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
    // The rows imported by then: at least those before the row at hand, far fewer than all.
    const int anchors = next.reported(QStringLiteral("anchors")).toInt();
    QVERIFY2(anchors >= interruptedAt && anchors < kImportRows, qPrintable(next.output()));
}

// An anchor dragged in the self-localisation mode, nothing else unsaved: a signal writes the
// move to the auto-save, the next start recovers it as a change to save, and it opens with
// the docks of normal editing, not with the mode's.
void TestTermination::signalInSelfLocalisationKeepsTheMoveAndTheDocks()
{
    {
        ChildCopy application(QStringLiteral("runAsTheApplication winloc"), true);
        QVERIFY2(!application.waitForReport(QStringLiteral("busy")).isNull(), qPrintable(application.output()));
        application.signal(SIGTERM);
        QVERIFY2(application.endsWithin(kEndWithinMs), qPrintable(application.output()));
    }
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    // The layout the next start finds is the one that run left.
    QSettings settings(ChildCopy::sharedSettingsFolder() + QStringLiteral("/Kelstane Positioning/Morvande.conf"),
                       QSettings::IniFormat);
    QVERIFY(!settings.value(QStringLiteral("MainWindow/state")).toByteArray().isEmpty());
    ChildCopy next(QStringLiteral("startAndEndNormally yes"), true);
    QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
    QCOMPARE(next.reported(QStringLiteral("places")), QStringLiteral("A05=5000,A06=7200u"));
    QCOMPARE(next.reported(QStringLiteral("docks")), QStringLiteral("dock_anchors,dock_nodes"));
}

// A copy starts while the data folder cannot be written: it takes no slot, so it writes,
// offers and removes nothing, and says so once. Once the folder can be written it takes a
// slot of its own under its lock, never the one holding an ended copy's crash copy (offered
// by no question yet), and writes there; another copy started then leaves that slot alone.
void TestTermination::readOnlyDataFolderAtStart()
{
    QDir().mkpath(autoSaveFolder());
    const QString ended = QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save.ktv"));
    {
        QFile file(ended);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an ended copy's crash copy");
    }
    auto log = std::make_unique<CapturedLog>();
    auto readOnly = std::make_unique<UnwritableFolder>(autoSaveFolder());
    if (!readOnly->refusesWrites())
        QSKIP("this process writes into read-only folders");

    AutoSaveService *service = AutoSaveService::GetInstance();
    service->setIntervals(100, 400);
    QVERIFY(!service->hasSlot());
    QVERIFY(service->getPath(AutoSaveService::AutoSaveFile).isEmpty());
    {
        ScriptedPrompts prompts; // any question fails
        QVERIFY(!service->checkAutoSave(nullptr));
    }
    std::unique_ptr<Document> document = DocumentBuilder::build();
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    QSignalSpy written(service, &AutoSaveService::WriteFinished);
    for (const char *name : {"First", "Second", "Third"}) {
        addAnchor(document.get(), QString::fromLatin1(name));
        QTest::qWait(600);
    }
    QCOMPARE(written.count(), 0);
    QCOMPARE(service->getStatus(), AutoSaveService::NoFile);
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    const QString folderText = QDir::toNativeSeparators(autoSaveFolder());
    QCOMPARE(log->warnings.size(), 1);
    QCOMPARE(log->warnings.first(),
             QStringLiteral("Auto-save is off: the folder %1 cannot be written. Unsaved work is not kept for recovery "
                            "after a crash until then; the application tries again every few seconds.")
                 .arg(folderText));
    QVERIFY(log->errors.isEmpty());

    readOnly->makeWritable();
    QVERIFY(written.wait(3 * AutoSaveService::kLockRetryMs));
    QVERIFY(service->hasSlot());
    const QString own = service->getPath(AutoSaveService::AutoSaveFile);
    QCOMPARE(QFileInfo(own).fileName(), QStringLiteral("auto-save-2.ktv"));
    QVERIFY(QFile::exists(QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save-2.lock"))));
    QCOMPARE(service->getStatus(), AutoSaveService::Saved);
    QCOMPARE(readFile(ended), QByteArray("an ended copy's crash copy"));
    QCOMPARE(log->warnings.size(), 1);
    QVERIFY2(log->messages.contains(QStringLiteral("Auto-save works again: the unsaved work is kept in ") + own),
             qPrintable(log->messages.join(QLatin1Char('\n'))));

    {
        // The next copy is asked about the ended copy's files only, and lets them go.
        ChildCopy next(QStringLiteral("startAndEndNormally no"));
        QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
        QCOMPARE(next.reported(QStringLiteral("asked")), QStringLiteral("1"));
        QVERIFY(next.reported(QStringLiteral("wrote")) != own);
    }
    QVERIFY(QFile::exists(own));

    // This copy's normal end.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    service->deleteFile();
    AutoSaveService::Shut();
    QCOMPARE(autoSaveFiles(), QStringList{});
}

void TestTermination::autoScheduleInterruptedEndsWithinSeconds_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("signalNumber"); // 0: the window is closed instead
    QTest::newRow("SIGTERM") << "autoschedule" << int(SIGTERM);
    QTest::newRow("SIGINT") << "autoschedule" << int(SIGINT);
    QTest::newRow("window closed and its changes let go") << "autoschedule-close" << 0;
}

// "Auto-schedule" on thousands of anchors is renumbering, a long calculation, when the
// program is told to end or the user closes the window and lets the changes go: it stops at
// the step at hand and the program ends within seconds. Told to end, it keeps the project's
// work in the crash copy, but not the unfinished schedule, which the user never kept.
void TestTermination::autoScheduleInterruptedEndsWithinSeconds()
{
    QFETCH(QString, scenario);
    QFETCH(int, signalNumber);
    {
        ChildCopy application(QStringLiteral("runAsTheApplication ") + scenario);
        QVERIFY2(!application.waitForReport(QStringLiteral("busy"), kHangGuardMs).isNull(), qPrintable(application.output()));
        if (signalNumber)
            application.signal(signalNumber);
        QVERIFY2(application.endsWithin(kHangGuardMs), qPrintable(application.output()));
        QVERIFY(!application.reported(QStringLiteral("ended")).isNull());
        QCOMPARE(application.reported(QStringLiteral("unknown")), QStringLiteral(""));
        // Stopped at the step at hand, not run to its end (minutes on these anchors).
        QCOMPARE(application.reported(QStringLiteral("runs")), QStringLiteral("0"));
    }
    if (!signalNumber) {
        QCOMPARE(autoSaveFiles(), QStringList{});
        return;
    }
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    const QString crashCopy = QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save.ktv"));
    QVERIFY2(!scheduleNames(crashCopy).contains(QStringLiteral("Auto-schedule")),
             qPrintable(scheduleNames(crashCopy).join(QLatin1Char(','))));
    QCOMPARE(anchorCount(crashCopy), kCorridors * kAnchorsPerCorridor);
}

// A job that does not stop keeps a program told to end waiting (at most RunningJobs::kStopWaitMs);
// told again, it waits no longer: it writes the unsaved work and ends at once, leaving the
// job to the system (exit code 1).
void TestTermination::signalAgainEndsAProgramWaitingForAJob()
{
    {
        ChildCopy application(QStringLiteral("runAsTheApplication stubborn"));
        QVERIFY2(!application.waitForReport(QStringLiteral("busy")).isNull(), qPrintable(application.output()));
        application.signal(SIGTERM);
        QVERIFY2(application.waitForLine(QStringLiteral("log The program was told to end (SIGTERM)")),
                 qPrintable(application.output()));
        QVERIFY2(application.waitForLine(QStringLiteral("unknown ")), qPrintable(application.output()));
        application.signal(SIGINT);
        QVERIFY2(application.exitsWithin(kHangGuardMs), qPrintable(application.output()));
        QCOMPARE(application.exitCode(), 1);
        // It stopped waiting when told again, not when the wait for the job ran out.
        QVERIFY2(application.reported(QStringLiteral("log The program was told again to end (SIGINT): it no longer waits for"))
                     .contains(QStringLiteral("QThread (Stubborn)")),
                 qPrintable(application.output()));
        QVERIFY2(!application.output().contains(QStringLiteral("did not stop within")),
                 qPrintable(application.output()));
        QVERIFY(application.reported(QStringLiteral("left")).contains(QStringLiteral("Stubborn")));
        QVERIFY2(application.output().contains(QStringLiteral("@log The unsaved work is kept in")),
                 qPrintable(application.output()));
    }
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    ChildCopy next(QStringLiteral("startAndEndNormally yes"));
    QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
    QVERIFY2(next.reported(QStringLiteral("recovered")).split(QLatin1Char(',')).contains(QStringLiteral("Unsaved")),
             qPrintable(next.output()));
}

// A thread started without a registration is one no stop reaches: the program told to end
// names it in its log, and the census finds it.
void TestTermination::threadNobodyRegisteredIsNamed()
{
    ChildCopy application(QStringLiteral("runAsTheApplication unregistered"));
    QVERIFY2(!application.waitForReport(QStringLiteral("busy")).isNull(), qPrintable(application.output()));
    application.signal(SIGTERM);
    QVERIFY2(application.endsWithin(kHangGuardMs), qPrintable(application.output()));
    QCOMPARE(application.reported(QStringLiteral("unknown")), QStringLiteral("QThread (Forgotten)"));
    QVERIFY2(application.output().contains(
                 QStringLiteral("@log A thread the program does not know still runs: QThread (Forgotten)")),
             qPrintable(application.output()));
}

void TestTermination::signalAtAQuestionKeepsTheWork_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("inFile");     // the project is a file project
    QTest::addColumn<QString>("question"); // the first line of the question the signal comes at
    QTest::addColumn<QString>("places");   // the anchors the next start recovers
    QTest::addColumn<int>("coverage");     // its coverage shapes
    QTest::newRow("self-localisation: exit without saving?")
        << "winloc-exit" << false << "Do you want to exit without saving your changes?" << "A05=5000,A06=7200u" << 0;
    QTest::newRow("window closed: unsaved changes, continue?")
        << "close-unsaved" << false << "Current project has unsaved changes. Continue anyway?"
        << "A05=5000,A06=6000,Unsaved=0" << 0;
    QTest::newRow("coverage panel closed: keep the changes?")
        << "coverage-keep" << false << "Would you like to keep the changes?" << "A05=5000,A06=6000" << 1;
    QTest::newRow("save over a file written elsewhere: keep mine, reload?")
        << "changed-on-disk" << true << "%1 has been changed on disk since this project was opened or last saved here "
                                        "(by another copy of Morvande or another program)."
        << "A05=5000,A06=6000,Unsaved=0" << 0;
    QTest::newRow("window closed on a file replaced elsewhere: close anyway?")
        << "replaced-on-close" << true << "%1 has been changed on disk since this project was opened or last saved "
                                          "here (by another copy of Morvande or another program): the project shown "
                                          "here is no longer what the file holds."
        << "A05=5000,A06=6000" << 0;
}

// A question whose answer throws work away is open when the program is told to end: the
// question decides nothing, the program ends within seconds, and the next start recovers the
// work the question was about. A file someone else wrote stays as they wrote it.
void TestTermination::signalAtAQuestionKeepsTheWork()
{
    QFETCH(QString, scenario);
    QFETCH(bool, inFile);
    QFETCH(QString, question);
    QFETCH(QString, places);
    QFETCH(int, coverage);
    QString file;
    if (inFile) {
        file = QDir(TestEnvironment::makeTempDir(QStringLiteral("question"))).filePath(QStringLiteral("depot.ktv"));
        std::unique_ptr<Document> project = DocumentBuilder::build(
            R"({"anchors": [{"name": "A05", "area": "Hall", "x": 5000, "y": 2000},
                            {"name": "A06", "area": "Hall", "x": 6000, "y": 2000}]})");
        QVERIFY(saveToFile(project.get(), file));
        question = question.arg(QDir::toNativeSeparators(file));
    }
    {
        ChildCopy application(QStringLiteral("askThenSignal %1 %2").arg(scenario, file));
        QCOMPARE(application.waitForReport(QStringLiteral("asking"), kHangGuardMs), question);
        application.signal(SIGTERM);
        QVERIFY2(application.endsWithin(kEndWithinMs), qPrintable(application.output()));
        QCOMPARE(application.reported(QStringLiteral("terminated")), QStringLiteral("yes"));
    }
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    ChildCopy next(QStringLiteral("startAndEndNormally yes"));
    QVERIFY2(next.endsWithin(kHangGuardMs), qPrintable(next.output()));
    QCOMPARE(next.reported(QStringLiteral("places")), places);
    QCOMPARE(next.reported(QStringLiteral("coverage")).toInt(), coverage);
    if (inFile) {
        // Read once the copies are done: a load here asks the auto-save service, which would
        // take a slot in the folder they share.
        Document written;
        written.setFilePath(file);
        LoadFileTransfer load(&written);
        QVERIFY(runTransfer(&load).ok);
        QCOMPARE(DocumentBuilder::anchor(&written, QStringLiteral("A05"))->getInt(QStringLiteral("loc_x")), 5500);
        AutoSaveService::Shut();
    }
}

void TestTermination::lockRemovedUnderARunningCopy_data()
{
    QTest::addColumn<QString>("second"); // how the second copy runs and ends
    QTest::newRow("second ends normally") << "startAndEndNormally";
    QTest::newRow("second told to end") << "runAsTheApplication edit";
}

// Copy 1 runs with unsaved work in its crash copy; its lock file is removed under it (a
// cleaner, a user). A second copy starts: it offers nothing, takes a slot of its own and
// leaves copy 1's files alone, whether it ends normally or is told to end. Copy 1 takes its
// lock again.
void TestTermination::lockRemovedUnderARunningCopy()
{
    QFETCH(QString, second);
    ChildCopy first(QStringLiteral("holdCrashCopy Mine"));
    const QString saved = first.waitForReport(QStringLiteral("saved"));
    QVERIFY2(saved.endsWith(QStringLiteral("/auto-save.ktv")), qPrintable(first.output()));
    const QByteArray work = readFile(saved);
    const QString lock = QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save.lock"));
    QVERIFY(QFile::remove(lock));
    {
        ChildCopy copy(second);
        if (second.startsWith(QLatin1String("runAsTheApplication"))) {
            QVERIFY2(!copy.waitForReport(QStringLiteral("busy")).isNull(), qPrintable(copy.output()));
            copy.signal(SIGTERM);
            QVERIFY2(copy.endsWithin(kEndWithinMs), qPrintable(copy.output()));
            QCOMPARE(autoSaveFiles(), (QStringList{"auto-save-2.ktv", "auto-save.ktv"}));
        } else {
            QVERIFY2(copy.endsWithin(kHangGuardMs), qPrintable(copy.output()));
            QCOMPARE(copy.reported(QStringLiteral("asked")), QStringLiteral("0"));
            QVERIFY(copy.reported(QStringLiteral("wrote")).endsWith(QStringLiteral("/auto-save-2.ktv")));
            QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
        }
    }
    QCOMPARE(readFile(saved), work);
    // Copy 1's lock stands again, naming it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 10000);
    QFile content(lock);
    QVERIFY(content.open(QIODevice::ReadOnly));
    QCOMPARE(content.readLine().trimmed().toLongLong(), first.pid());
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestTermination, childMain)
#include "tst_termination.moc"
