#include "app/actionmanager.h"
#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "app/terminationhandler.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "project/autosaveservice.h"
#include "project/projecttokenwizard.h"
#include "storage/autosavetransfer.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/homescreencloser.h"
#include "support/screenchecks.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/tokenwizarddriver.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simdemo.h"
#include "simserver/simfault.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

// "Save to server" ended by a termination signal, for real: the application in a process of
// its own, the server in this one. A commit whose association answers are slow, the upload of
// a recovered project and the upload of a file project are told to end part-way, or killed
// (SIGKILL) while an insert the server has taken waits for its answer; the next start
// recovers the crash copy the signal wrote, or the one the kill left on disk, and saves it to
// the server. The server then holds what a commit of the same edits holds when nothing ends
// it: every item once, every association once.

namespace {

// The environment that gives a child the parent's data folder (one auto-save folder) and the
// server: "<url> <project uid> <token> <project row>".
const char kDataVariable[] = "MORVANDE_TEST_DATA";
const char kServerVariable[] = "MORVANDE_TEST_SERVER";
// As the issue's session: twenty anchors imported on radios of their own.
constexpr int kNewAnchors = 20;
// The recovered upload is told to end at this anchor.
constexpr int kSignalAtAnchor = 8;
// How soon a program told to end must have ended: generous for a busy machine.
constexpr int kEndWithinMs = 30000;

const QString kAdmin = QString::fromLatin1(SimDemo::AdminEmail);

QString autoSaveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// A line of a child's report, straight to the descriptor so that the parent sees it at once.
void report(const QString &line)
{
    QFile out;
    if (out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered))
        out.write(QStringLiteral("@%1\n").arg(line).toUtf8());
}

// What the child learns of the parent's server.
struct ServerLink
{
    QString url;
    QString project;
    QString token;
    QString row; // the project's row in the login wizard

    static ServerLink fromEnvironment()
    {
        const QStringList parts = qEnvironmentVariable(kServerVariable).split(QLatin1Char('\t'));
        return {parts.value(0), parts.value(1), parts.value(2), parts.value(3)};
    }
    QString toText() const { return QStringList{url, project, token, row}.join(QLatin1Char('\t')); }
    // A recent server item of the demo project with working access.
    IProperties item() const
    {
        return IProperties{{"url", url},           {"login", kAdmin},         {"user_token", token},
                           {"access_login", kAdmin}, {"access_token", token}, {"project_token", project},
                           {"project", QString::fromLatin1(SimDemo::ProjectName)}};
    }
};

// Answers every question as a person in a hurry would: Yes to the recovery of the crash copy,
// else Ok or No; reports each to the parent.
class AnsweringPrompts : public PromptService
{
public:
    AnsweringPrompts() : m_previous(PromptService::setInstance(this)) {}
    ~AnsweringPrompts() override { PromptService::setInstance(m_previous); }

    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget *, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton,
                                        Qt::TextFormat, const QMap<QMessageBox::StandardButton, QString> &) override
    {
        report(QStringLiteral("asked %1: %2").arg(title, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        if (title == QLatin1String("Auto-save"))
            return QMessageBox::Yes;
        return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    }

private:
    PromptService *m_previous;
};

// The login wizard of the upload of a recovered project, answered as a person would.
void answerUploadWizard(ModalScript &script, const ServerLink &server)
{
    script.on<ProjectTokenWizard>([server](ProjectTokenWizard *wizard) {
        logInAndPickProject(*wizard, server.url, kAdmin, QString::fromLatin1(SimDemo::Password), server.row);
    });
}

void saveToServer()
{
    ActionManager::getInstance()->findAction(QStringLiteral("action_server_commit"))->trigger();
}

// The checks the children run, each the application doing one thing.
class SignalChecks : public QObject
{
    Q_OBJECT
private slots:
    // The application's run as main runs it: "commit" downloads the demo, imports new anchors
    // and saves to the server; "recovered" recovers the crash copy the parent left and saves it
    // to the server; "file" opens the project file the parent names, imports new anchors and
    // uploads it. The parent ends it with a signal meanwhile.
    void saveUntilSignalled()
    {
        const QString kind = screenCheckArguments().value(0);
        const ServerLink server = ServerLink::fromEnvironment();
        TerminationHandler termination;
        QVERIFY(termination.isInstalled());
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        AnsweringPrompts prompts;
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        frame.show();
        ModalScript script;
        if (kind == QLatin1String("commit")) {
            QVERIFY(window->downloadProject(server.item(), false));
            Document *document = DocumentsManager::Instance()->getCurrentDocument();
            QVERIFY(document);
            QVERIFY(UploadEdits::apply(document, kNewAnchors, false));
        } else if (kind == QLatin1String("file")) {
            QVERIFY(window->openProject(screenCheckArguments().value(1), false));
            Document *document = DocumentsManager::Instance()->getCurrentDocument();
            QVERIFY(document && document->isLoadFromFile());
            QVERIFY(UploadEdits::apply(document, kNewAnchors, false));
            answerUploadWizard(script, server);
        } else {
            HomeScreenCloser home;
            window->start();
            QVERIFY(DocumentsManager::Instance()->getCurrentDocument());
            answerUploadWizard(script, server);
        }
        report(QStringLiteral("saving"));
        QTimer::singleShot(0, window, &saveToServer);

        qApp->exec();
        // As main ends the run.
        QVERIFY(termination.isEnding());
        frame.closeForTermination();
        frame.close();
        Document *document = DocumentsManager::Instance()->getCurrentDocument();
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        delete document;
        AutoSaveService::Shut();
        report(QStringLiteral("ended"));
    }

    // A start that recovers the crash copy and saves it to the server, then ends normally.
    void recoverAndSave()
    {
        const ServerLink server = ServerLink::fromEnvironment();
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        AnsweringPrompts prompts;
        MainWindow window;
        CurrentDocumentOwner owner;
        {
            HomeScreenCloser home;
            window.start();
        }
        Document *recovered = DocumentsManager::Instance()->getCurrentDocument();
        QVERIFY(recovered);
        report(QStringLiteral("owed %1").arg(UploadEdits::owedItems(recovered).join(QStringLiteral(", "))));
        ModalScript script;
        answerUploadWizard(script, server);
        saveToServer();
        QCOMPARE(script.pending(), 0);
        // The server's copy replaces the recovered project.
        Document *current = DocumentsManager::Instance()->getCurrentDocument();
        QVERIFY(current && current != recovered && !current->isLoadFromFile());
        report(QStringLiteral("anchors %1").arg(current->getNodesModel()->getAnchors().size()));
        window.closeCurrentDocument();
        AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
    }
};

int childMain(const QString &arguments)
{
    const QString data = qEnvironmentVariable(kDataVariable);
    if (!data.isEmpty())
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    SignalChecks checks;
    return runScreenChecks(checks, arguments);
}

// A child of this program. Its waits serve this thread's events: the server lives here.
class Child
{
public:
    Child(const QString &check, const ServerLink &server)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORVANDE_TEST_CHILD"), check);
        environment.insert(QLatin1String(kDataVariable), TestEnvironment::rootPath() + QStringLiteral("/data"));
        environment.insert(QLatin1String(kServerVariable), server.toText());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    void signal(int number) const { ::kill(pid_t(m_process.processId()), number); }
    // Whether the child is gone within the time, however it ended.
    bool goneWithin(int timeoutMs)
    {
        const bool gone = QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
        m_output += m_process.readAll();
        return gone;
    }
    // Whether the child ended within the time, with exit code 0 (its check passed).
    bool endsWithin(int timeoutMs)
    {
        const bool ended = QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
        m_output += m_process.readAll();
        if (!ended)
            return false;
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }
    // The text after "@<word> " of the first report line of that word; null when none came.
    QString reported(const QString &word) const
    {
        const QString prefix = QLatin1Char('@') + word;
        for (const QString &line : output().split(QLatin1Char('\n'))) {
            if (line == prefix)
                return QStringLiteral("");
            if (line.startsWith(prefix + QLatin1Char(' ')))
                return line.mid(prefix.size() + 1);
        }
        return QString();
    }
    QStringList questions() const
    {
        QStringList asked;
        for (const QString &line : output().split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("@asked ")))
                asked << line.mid(7);
        }
        return asked;
    }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestSignalledUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void signalledSaveIsCompletedOnce_data();
    void signalledSaveIsCompletedOnce();

private:
    // The demo as downloaded and edited here, current for the auto-save service; null when
    // that failed.
    std::unique_ptr<Document> downloadAndEdit(int newAnchors = kNewAnchors);
    void resetServer();

    SimFixture m_sim;
    QString m_project;
    SimState::Project m_seeded;
    QSet<QString> m_seededUids;
    ServerLink m_link;
    QMap<QString, QStringList> m_clean;
};

void TestSignalledUpload::initTestCase()
{
    QVERIFY(m_sim.start());
    m_project = m_sim.server().seedDemo();
    m_seeded = *m_sim.server().state().project(m_project);
    m_seededUids = UploadEdits::itemUids(m_seeded);
    const SimState::Project *demo = m_sim.server().state().project(m_project);
    m_link = {m_sim.url(), m_project, m_sim.server().issueToken(kAdmin),
              demo->name + QStringLiteral(" (") + demo->userParams.value("address").toString() + QLatin1Char(')')};

    // The same edits committed without a hitch.
    std::unique_ptr<Document> document = downloadAndEdit();
    QVERIFY(document);
    CommitTransfer commit(document.get());
    const TransferRun run = runTransfer(&commit);
    QVERIFY2(run.ok && run.errorsAt(ApiError::Error).isEmpty(), qPrintable(run.errors.join('\n')));
    m_clean = UploadEdits::serverContent(*m_sim.server().state().project(m_project), m_seededUids);
    QCOMPARE(m_clean.value("associations").filter(UploadEdits::newMac(kNewAnchors)).size(), 1);
}

void TestSignalledUpload::cleanup()
{
    m_sim.server().clearFaults();
    QDir(autoSaveFolder()).removeRecursively();
}

void TestSignalledUpload::resetServer()
{
    *m_sim.server().state().project(m_project) = m_seeded;
}

std::unique_ptr<Document> TestSignalledUpload::downloadAndEdit(int newAnchors)
{
    resetServer();
    auto document = std::make_unique<Document>();
    document->setProperties(m_link.item());
    document->appendHeader(QStringLiteral("X-User-Email"), kAdmin);
    document->appendHeader(QStringLiteral("X-User-Token"), m_link.token);
    document->appendHeader(QStringLiteral("X-User-Project"), m_project);
    DownloadTransfer download(document.get());
    const TransferRun run = runTransfer(&download);
    if (!run.ok) {
        qWarning() << run.errors;
        return nullptr;
    }
    document->setLoadFromServer();
    return UploadEdits::apply(document.get(), newAnchors, false) ? std::move(document) : nullptr;
}

void TestSignalledUpload::signalledSaveIsCompletedOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("route"); // of the insert the signal comes at
    QTest::addColumn<int>("nth");
    QTest::newRow("commit with slow association answers") << "commit" << SIGTERM << "api/anchor_assoc/" << 1;
    QTest::newRow("upload of a recovered project") << "recovered" << SIGTERM << "api/anchors/" << kSignalAtAnchor;
    QTest::newRow("upload of a file project") << "file" << SIGTERM << "api/anchors/" << kSignalAtAnchor;
    // Killed while the server has taken an insert whose answer never comes: the crash copy on
    // disk is all that is left.
    QTest::newRow("commit killed at an anchor") << "commit" << SIGKILL << "api/anchors/" << kSignalAtAnchor;
    QTest::newRow("commit killed at a radio node") << "commit" << SIGKILL << "api/nodes/" << 3;
    QTest::newRow("commit killed at an association") << "commit" << SIGKILL << "api/anchor_assoc/" << 1;
    QTest::newRow("upload of a recovered project killed at an anchor")
        << "recovered" << SIGKILL << "api/anchors/" << kSignalAtAnchor;
    QTest::newRow("upload of a file project killed at an anchor")
        << "file" << SIGKILL << "api/anchors/" << kSignalAtAnchor;
}

void TestSignalledUpload::signalledSaveIsCompletedOnce()
{
    QFETCH(QString, kind);
    QFETCH(int, signalNumber);
    QFETCH(QString, route);
    QFETCH(int, nth);
    resetServer();
    SimServer &server = m_sim.server();
    const QString signalAt = QLatin1Char('/') + route;
    const int signalAfter = nth;
    const bool killed = signalNumber == SIGKILL;
    QString arguments = kind;
    if (killed) {
        // The server takes the insert; its answer never comes.
        SimFault silent = SimFault::silence("POST", route);
        silent.skip = nth - 1;
        silent.times = 1;
        server.addFault(silent);
    }
    if (kind == QLatin1String("commit")) {
        // Every association answers 4 s late: the program is told to end while it waits.
        if (!killed)
            server.addFault(SimFault::delay("POST", "api/anchor_assoc/", 4000));
    } else if (kind == QLatin1String("recovered")) {
        // The crash copy of an earlier session holding the edits.
        std::unique_ptr<Document> edited = downloadAndEdit();
        QVERIFY(edited);
        resetServer();
        QDir().mkpath(autoSaveFolder());
        AutoSaveTransfer save(edited.get(), QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save.ktv")));
        save.start();
        QVERIFY(save.wait(30000) && save.isCommitted());
        if (!killed)
            server.addFault(SimFault::delay("POST", "api/anchors/", 200));
    } else {
        // The demo saved to a file, uploaded into the project it came from: it merges.
        std::unique_ptr<Document> downloaded = downloadAndEdit(0);
        QVERIFY(downloaded);
        const QString path = TestEnvironment::rootPath() + QStringLiteral("/demo.ktv");
        QVERIFY(saveToFile(downloaded.get(), path));
        arguments += QLatin1Char(' ') + path;
        if (!killed)
            server.addFault(SimFault::delay("POST", "api/anchors/", 200));
    }

    {
        Child application(QStringLiteral("saveUntilSignalled ") + arguments, m_link);
        int seen = 0;
        QMetaObject::Connection watch =
            connect(&server, &SimServer::requestReceived, this, [&](const SimRequest &request) {
                if (request.method == QLatin1String("POST") && request.path.endsWith(signalAt) && ++seen == signalAfter)
                    application.signal(signalNumber);
            });
        const bool ended = killed ? application.goneWithin(5 * 60 * 1000) : application.endsWithin(5 * 60 * 1000);
        disconnect(watch);
        QVERIFY2(ended, qPrintable(application.output()));
        QCOMPARE(seen >= signalAfter, true);
        QVERIFY2(killed || !application.reported(QStringLiteral("ended")).isNull(), qPrintable(application.output()));
    }
    server.clearFaults();
    // Some of it reached the server, not all.
    QVERIFY(UploadEdits::serverContent(*server.state().project(m_project), m_seededUids) != m_clean);
    QVERIFY(QFile::exists(QDir(autoSaveFolder()).filePath(QStringLiteral("auto-save.ktv"))));

    Child next(QStringLiteral("recoverAndSave"), m_link);
    QVERIFY2(next.endsWithin(5 * 60 * 1000), qPrintable(next.output()));
    // The recovered project knew what was still owed.
    QVERIFY2(!next.reported(QStringLiteral("owed")).isEmpty(), qPrintable(next.output()));
    // No upload was refused. After the commit, whose nodes all reached the server, the
    // recovery itself finds nothing wrong either (its nodes have their server ids): asked only
    // about the crash copy, told how to keep it.
    QVERIFY2(next.questions().filter(QStringLiteral("aborted")).isEmpty(), qPrintable(next.output()));
    if (kind == QLatin1String("commit") && !killed)
        QVERIFY2(next.questions().size() == 2, qPrintable(next.output()));

    const QMap<QString, QStringList> content = UploadEdits::serverContent(*server.state().project(m_project), m_seededUids);
    for (const QString &collection : m_clean.keys()) {
        QVERIFY2(content.value(collection) == m_clean.value(collection),
                 qPrintable(collection + ": " + content.value(collection).join(", ") + "\nexpected: "
                            + m_clean.value(collection).join(", ")));
    }
    QCOMPARE(next.reported(QStringLiteral("anchors")).toInt(), m_clean.value("win_anchors").size());
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestSignalledUpload, childMain)
#include "tst_signalledupload.moc"
