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
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/homescreencloser.h"
#include "support/logfiles.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/windowimport.h"
#include "views/anchorsviewwidget.h"
#include "views/csvimportrun.h"

#include "simserver/simfault.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
// The environment variable that gives every child the parent's data folder: one auto-save
// folder for all the copies.
const char kDataVariable[] = "MORVANDE_TEST_DATA";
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

// A line of a child's report, straight to the descriptor so that the parent sees it at once.
void report(const QString &line)
{
    QFile out;
    if (out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered))
        out.write(QStringLiteral("@%1\n").arg(line).toUtf8());
}

QString anchorNames(const Document *document)
{
    QStringList names;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        names << anchor->getName();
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
    void error(const QString &text) override { report(QStringLiteral("log ") + text); }
    void warning(const QString &text) override { report(QStringLiteral("log ") + text); }
    void message(const QString &text) override { report(QStringLiteral("log ") + text); }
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

// A child of this program in a process of its own: one check of TerminationChecks.
class Copy
{
public:
    explicit Copy(const QString &check)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORVANDE_TEST_CHILD"), check);
        environment.insert(QLatin1String(kDataVariable), TestEnvironment::rootPath() + QStringLiteral("/data"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    void signal(int number) const { ::kill(pid_t(m_process.processId()), number); }

    // The text after "@<word> " of the first report line of that word, waiting for it;
    // a null text when it did not come.
    QString waitForReport(const QString &word, int timeoutMs = 120000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const QString found = reported(word);
            if (!found.isNull())
                return found;
            if (m_process.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
                return QString();
            m_process.waitForReadyRead(200);
            m_output += m_process.readAll();
        }
    }
    // Waits until the child has reported the whole line ("@" and the line).
    bool waitForLine(const QString &line, int timeoutMs = 120000)
    {
        QElapsedTimer clock;
        clock.start();
        const QString wanted = QLatin1Char('@') + line;
        for (;;) {
            if (QString::fromUtf8(m_output).split(QLatin1Char('\n')).contains(wanted))
                return true;
            if (m_process.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
                return false;
            m_process.waitForReadyRead(200);
            m_output += m_process.readAll();
        }
    }
    QString reported(const QString &word) const
    {
        const QString prefix = QLatin1Char('@') + word;
        for (const QString &line : QString::fromUtf8(m_output).split(QLatin1Char('\n'))) {
            if (line == prefix)
                return QStringLiteral("");
            if (line.startsWith(prefix + QLatin1Char(' ')))
                return line.mid(prefix.size() + 1);
        }
        return QString();
    }

    // Whether the child ended within the time, with exit code 0 and its check passed.
    bool endsWithin(int timeoutMs)
    {
        const bool ended = m_process.waitForFinished(timeoutMs);
        m_output += m_process.readAll();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // Whether the child ended within the time, by its own exit (whatever the code).
    bool exitsWithin(int timeoutMs)
    {
        const bool ended = m_process.waitForFinished(timeoutMs);
        m_output += m_process.readAll();
        return ended && m_process.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return m_process.exitCode(); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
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
        report(QStringLiteral("saved ") + service->getPath(AutoSaveService::AutoSaveFile));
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
        report(QStringLiteral("asked %1").arg(asked));
        Document *current = DocumentsManager::Instance()->getCurrentDocument();
        if (current) {
            report(QStringLiteral("recovered ") + anchorNames(current));
            report(QStringLiteral("anchors %1").arg(current->getNodesModel()->getAnchors().size()));
        } else {
            window.setCurrentDocument(DocumentBuilder::build().release(), false);
            current = DocumentsManager::Instance()->getCurrentDocument();
        }
        addAnchor(current, QStringLiteral("Later"));
        QSignalSpy written(service, &AutoSaveService::WriteFinished);
        service->createFile();
        QVERIFY(written.wait(30000));
        report(QStringLiteral("wrote ") + service->getPath(AutoSaveService::AutoSaveFile));
        // The normal end: the project closed, the crash copy removed.
        window.closeCurrentDocument();
        service->deleteFile();
        AutoSaveService::Shut();
    }

    // The application's run as main runs it, told to end or closed meanwhile, on the project
    // "Depot": "edit" adds an unsaved anchor "Unsaved"; "import" imports rows into "Hall";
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
        std::unique_ptr<Document> document = DocumentBuilder::build();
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
            QTimer::singleShot(0, [] { report(QStringLiteral("busy 0")); });
        } else if (scenario.startsWith(QLatin1String("autoschedule"))) {
            addCorridors(project);
            if (scenario == QLatin1String("autoschedule-close"))
                prompts.answerMessage(QMessageBox::Yes); // unsaved changes: close anyway
            QTimer::singleShot(0, window, [&, scenario] {
                ActionManager::getInstance()->findAction(QStringLiteral("action_auto_schedule"))->trigger();
                auto *dialog = window->findChild<AutoScheduleDialog *>();
                if (!dialog) {
                    report(QStringLiteral("no dialog"));
                    qApp->exit(1);
                    return;
                }
                IAutoScheduleModule *module = dialog->getModule();
                // Whether the run went to its end or was stopped at a step.
                connect(module, &QThread::finished, module,
                        [module] { report(QStringLiteral("runs %1").arg(module->getRunCount())); },
                        Qt::DirectConnection);
                connect(module, &IAutoScheduleModule::TopicChanged, module, [&, scenario](const QString &topic) {
                    if (topic != QLatin1String("Renumbering") || interrupted.exchange(true))
                        return;
                    report(QStringLiteral("busy 0"));
                    if (scenario == QLatin1String("autoschedule-close"))
                        QMetaObject::invokeMethod(&frame, [&frame] { frame.close(); }, Qt::QueuedConnection);
                }, Qt::DirectConnection);
            });
        } else if (scenario == QLatin1String("stubborn")) {
            addAnchor(project, QStringLiteral("Unsaved"));
            // Never stopped: the process ends without destroying it.
            (new StubbornJob)->start();
            Log::appendLogWidget(new ReportingLog);
            QTimer::singleShot(0, [] { report(QStringLiteral("busy 0")); });
        } else if (scenario == QLatin1String("unregistered")) {
            addAnchor(project, QStringLiteral("Unsaved"));
            forgotten.reset(QThread::create([&forgottenEnds] {
                while (!forgottenEnds)
                    QThread::msleep(5);
            }));
            forgotten->setObjectName(QStringLiteral("Forgotten"));
            forgotten->start();
            Log::appendLogWidget(new ReportingLog);
            QTimer::singleShot(0, [] { report(QStringLiteral("busy 0")); });
        } else if (scenario == QLatin1String("download")) {
            QVERIFY(server.start());
            server.bindDemoDocument(&demo, server.server().seedDemo());
            const QString anchors = QStringLiteral("api/anchors/");
            server.server().addFault(SimFault::silence(QStringLiteral("GET"), anchors));
            connect(&server.server(), &SimServer::requestReceived, &frame, [anchors](const SimRequest &request) {
                if (request.path.endsWith(QLatin1Char('/') + anchors))
                    report(QStringLiteral("busy 0"));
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
                    report(QStringLiteral("busy %1").arg(done));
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
            report(QStringLiteral("current ") + current->getProjectName());
        // The threads that run now and nobody registered: no stop reaches them.
        report(QStringLiteral("unknown ") + RunningJobs::unknownThreads().join(QLatin1Char(';')));
        if (forgotten) {
            forgottenEnds = true;
            forgotten->wait();
        }
        // As main ends the run.
        const bool terminated = termination.isEnding();
        if (!StartUp::endRun(frame, terminated)) {
            report(QStringLiteral("left ") + RunningJobs::describeRunning().join(QLatin1Char(';')));
            StartUp::endLeavingThreads();
        }
        CsvImportRun::setWizardFactory({});
        CsvImportRun::setJobFactory({});
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        delete project;
        if (!terminated)
            AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
        report(QStringLiteral("ended"));
    }
};

int childMain(const QString &arguments)
{
    const QString data = qEnvironmentVariable(kDataVariable);
    if (!data.isEmpty())
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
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
    void autoScheduleInterruptedEndsWithinSeconds_data();
    void autoScheduleInterruptedEndsWithinSeconds();
    void signalAgainEndsAProgramWaitingForAJob();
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

    std::vector<std::unique_ptr<Copy>> running;
    QStringList held;
    for (const QString &name : holders) {
        running.push_back(std::make_unique<Copy>(QStringLiteral("holdCrashCopy ") + name));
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
        Copy second(QStringLiteral("startAndEndNormally"));
        QVERIFY2(second.endsWithin(120000), qPrintable(second.output()));
        QCOMPARE(second.reported(QStringLiteral("asked")), QStringLiteral("0"));
        const QString own = second.reported(QStringLiteral("wrote"));
        QVERIFY2(!held.contains(own), qPrintable(own));
        QVERIFY(!QFile::exists(own));
        for (const QString &path : held)
            QCOMPARE(readFile(path), copies.value(path));
    }

    for (const std::unique_ptr<Copy> &copy : running)
        copy->kill();
    {
        Copy next(QStringLiteral("startAndEndNormally ") + answers.join(QLatin1Char(' ')));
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
        Copy application(QStringLiteral("runAsTheApplication edit"));
        QVERIFY2(!application.waitForReport(QStringLiteral("busy")).isNull(), qPrintable(application.output()));
        QVERIFY(autoSaveFiles().isEmpty());
        application.signal(signalNumber);
        QVERIFY2(application.endsWithin(kEndWithinMs), qPrintable(application.output()));
        QVERIFY(!application.reported(QStringLiteral("ended")).isNull());
    }
    QCOMPARE(autoSaveFiles(), QStringList{"auto-save.ktv"});
    Copy next(QStringLiteral("startAndEndNormally yes"));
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
        Copy application(QStringLiteral("runAsTheApplication ") + scenario);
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
    Copy next(QStringLiteral("startAndEndNormally yes"));
    QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
    // The rows imported by then: at least those before the row at hand, far fewer than all.
    const int anchors = next.reported(QStringLiteral("anchors")).toInt();
    QVERIFY2(anchors >= interruptedAt && anchors < kImportRows, qPrintable(next.output()));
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
        Copy application(QStringLiteral("runAsTheApplication ") + scenario);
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
        Copy application(QStringLiteral("runAsTheApplication stubborn"));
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
    Copy next(QStringLiteral("startAndEndNormally yes"));
    QVERIFY2(next.endsWithin(120000), qPrintable(next.output()));
    QVERIFY2(next.reported(QStringLiteral("recovered")).split(QLatin1Char(',')).contains(QStringLiteral("Unsaved")),
             qPrintable(next.output()));
}

// A thread started without a registration is one no stop reaches: the program told to end
// names it in its log, and the census finds it.
void TestTermination::threadNobodyRegisteredIsNamed()
{
    Copy application(QStringLiteral("runAsTheApplication unregistered"));
    QVERIFY2(!application.waitForReport(QStringLiteral("busy")).isNull(), qPrintable(application.output()));
    application.signal(SIGTERM);
    QVERIFY2(application.endsWithin(kHangGuardMs), qPrintable(application.output()));
    QCOMPARE(application.reported(QStringLiteral("unknown")), QStringLiteral("QThread (Forgotten)"));
    QVERIFY2(application.output().contains(
                 QStringLiteral("@log A thread the program does not know still runs: QThread (Forgotten)")),
             qPrintable(application.output()));
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestTermination, childMain)
#include "tst_termination.moc"
