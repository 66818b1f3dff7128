#include "app/actionmanager.h"
#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "network/apiproject.h"
#include "graphics/imagemanager.h"
#include "project/autosaveservice.h"
#include "storage/autosavetransfer.h"
#include "storage/downloadtransfer.h"
#include "storage/fileconnector.h"
#include "storage/loadfiletransfer.h"
#include "storage/savefiletransfer.h"
#include "project/projecttokenwizard.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/homescreencloser.h"
#include "support/ktvbuilder.h"
#include "support/largeproject.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/tokenwizarddriver.h"
#include "support/transferrun.h"
#include "views/locationtreeview.h"

#include "simserver/simdemo.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QMenu>
#include <QtTest>

#include <algorithm>
#include <memory>

// The crash copy of projects whose floor-plan pictures have server or absolute names: a
// server download and a new project with a picture just added are auto-saved, and a start
// after a crash recovers them with their pictures.

namespace {
const QString kAdmin = QString::fromLatin1(SimDemo::AdminEmail);
constexpr int kEditedZMm = 3500;
constexpr int kDraggedXMm = 21750;

AutoSaveService *service()
{
    return AutoSaveService::GetInstance();
}

QString autoSavePath(AutoSaveService::eFileType type = AutoSaveService::AutoSaveFile)
{
    return service()->getPath(type);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Anchor *anchorNamed(const Document *document, const QString &name)
{
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (anchor->getName() == name)
            return anchor;
    }
    return nullptr;
}

// The floor plans' pictures by plan uid.
QHash<QString, QByteArray> planPictures(const Document *document)
{
    QHash<QString, QByteArray> pictures;
    for (const FloorPlan *plan : document->getPlaceModel()->getFloorPlans())
        pictures.insert(plan->getUID(), plan->getImageData());
    return pictures;
}

// The pictures alone, in a fixed order: the same demo seeded twice has other uids.
QList<QByteArray> sortedPictures(const Document *document)
{
    QList<QByteArray> pictures = planPictures(document).values();
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

// What a recent server item of the demo project carries, with working access.
IProperties demoItem(SimFixture &fixture, const QString &projectUid)
{
    const QString token = fixture.server().issueToken(kAdmin);
    return IProperties{{"url", fixture.url()},
                       {"login", kAdmin},
                       {"user_token", token},
                       {"access_login", kAdmin},
                       {"access_token", token},
                       {"project_token", projectUid},
                       {"project", QString::fromLatin1(SimDemo::ProjectName)}};
}

// The demo project read from the server with its pictures, as the download command leaves it.
bool downloadDemo(SimFixture &fixture, const QString &projectUid, Document *document)
{
    const IProperties item = demoItem(fixture, projectUid);
    document->setProperties(item);
    const QString token = item.getString(QStringLiteral("access_token"));
    document->appendHeader(QStringLiteral("X-User-Email"), kAdmin);
    document->appendHeader(QStringLiteral("X-User-Token"), token);
    document->appendHeader(QStringLiteral("X-User-Project"), projectUid);
    DownloadTransfer job(document);
    const TransferRun run = runTransfer(&job);
    if (!run.ok) {
        qWarning() << run.errors;
        return false;
    }
    document->open();
    ApiProject(document).requestImages();
    const QList<FloorPlan *> plans = document->getPlaceModel()->getFloorPlans();
    return QTest::qWaitFor([&] {
        return std::all_of(plans.begin(), plans.end(), [](const FloorPlan *plan) { return !plan->getImageData().isEmpty(); });
    }, 30000);
}

void editHeight(Document *document, const QString &anchorName, int zMm)
{
    Anchor *anchor = anchorNamed(document, anchorName);
    QVERIFY2(anchor, qPrintable(anchorName));
    anchor->insert(QStringLiteral("loc_z"), zMm);
    document->getNodesModel()->updateAnchor(anchor, true);
}

int heightOf(const Document *document, const QString &anchorName)
{
    const Anchor *anchor = anchorNamed(document, anchorName);
    return anchor ? qRound(anchor->getDouble(QStringLiteral("loc_z"))) : -1;
}

// Runs one auto-save of the current document now and waits for it.
void autoSaveNow()
{
    QSignalSpy finished(service(), &AutoSaveService::WriteFinished);
    service()->createFile();
    QVERIFY(finished.wait(30000));
}

// The archive written again with every entry under the plain form of its name, as zip tools
// and other readers give it ("home/ann/plan.png" for "/home/ann/plan.png").
bool repackWithPlainNames(const QString &path)
{
    KtvBuilder builder;
    {
        FileConnector archive(path, FileConnector::eRead);
        const QStringList names = archive.entryNames();
        if (names.isEmpty())
            return false;
        for (int i = 0; i < names.size(); ++i) {
            QString plain = names.at(i);
            while (plain.startsWith(QLatin1Char('/')))
                plain.remove(0, 1);
            builder.add(plain, archive.readEntryAt(i));
        }
    }
    return builder.write(path);
}

QStringList entryNamesOf(const QString &path)
{
    FileConnector archive(path, FileConnector::eRead);
    return archive.entryNames();
}

// The end of a process without shut-down: the files stay, the next start finds them.
void endWithoutShutDown()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    AutoSaveService::Shut();
}

// A start of the main window that answers the recovery question with Yes; the recovered
// document, now current and owned by the caller, or null.
std::unique_ptr<Document> startAndRecover(MainWindow &window, int *asked)
{
    HomeScreenCloser home;
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    // After the recovery the window says how to keep the work.
    prompts.answerMessage(QMessageBox::Ok);
    window.start();
    for (const ScriptedPrompts::Call &call : prompts.calls())
        *asked += call.title == QLatin1String("Auto-save");
    return std::unique_ptr<Document>(DocumentsManager::Instance()->getCurrentDocument());
}

// The child process of the killing test: downloads the demo from a server of its own, then
// auto-saves it over and over, each time with A06 at another height, and reports every step
// on its standard output ("saving <n>", "committed <n>").
int autoSaveInChildProcess(const QString &path)
{
    SimFixture fixture;
    if (!fixture.start())
        return 2;
    const QString projectUid = fixture.server().seedDemo();
    Document document;
    if (!downloadDemo(fixture, projectUid, &document))
        return 3;
    Anchor *anchor = anchorNamed(&document, QStringLiteral("A06"));
    if (!anchor)
        return 4;
    // Straight to the descriptor: a line must be in the pipe before the next step begins.
    QFile out;
    out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (int run = 1;; ++run) {
        anchor->insert(QStringLiteral("loc_z"), 3000 + run);
        AutoSaveTransfer job(&document, path);
        out.write(QStringLiteral("saving %1\n").arg(run).toUtf8());
        job.start();
        job.wait();
        if (!job.isCommitted()) {
            out.write(QStringLiteral("failed %1: %2\n").arg(run).arg(job.getErrors().value(0).getMessage()).toUtf8());
            return 5;
        }
        out.write(QStringLiteral("committed %1\n").arg(run).toUtf8());
    }
}

// The work of a session that ends abruptly, current and with one edit made: the demo
// downloaded with an anchor dragged, a project file with an anchor renamed, or a project made
// here. Null when it could not be made.
std::unique_ptr<Document> lostWork(const QString &kind, SimFixture &fixture, const QString &demoUid)
{
    auto document = std::make_unique<Document>();
    if (kind == QLatin1String("downloaded")) {
        if (!downloadDemo(fixture, demoUid, document.get()))
            return nullptr;
        document->setLoadFromServer();
    } else if (kind == QLatin1String("file")) {
        const QString path = QDir(TestEnvironment::makeTempDir("file-project")).filePath("Small depot.ktv");
        std::unique_ptr<Document> built = DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500}]})");
        built->setProjectName(QStringLiteral("Small depot"));
        SaveFileTransfer save(built.get(), QString(), path);
        if (!runTransfer(&save).ok)
            return nullptr;
        document->setFilePath(path);
        LoadFileTransfer load(document.get());
        if (!runTransfer(&load).ok)
            return nullptr;
    } else {
        document->setProjectName(QStringLiteral("New depot"));
        PlaceModel *places = document->getPlaceModel();
        SubLocation *area = places->insertSubLocation(places->insertLocation());
        area->insert(QStringLiteral("name"), QStringLiteral("Hall"));
    }
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    if (kind == QLatin1String("downloaded")) {
        Anchor *anchor = anchorNamed(document.get(), QStringLiteral("A06"));
        anchor->insert(QStringLiteral("loc_x"), kDraggedXMm);
        document->getNodesModel()->updateAnchor(anchor, true);
    } else if (kind == QLatin1String("file")) {
        Anchor *anchor = anchorNamed(document.get(), QStringLiteral("A1"));
        anchor->insert(QStringLiteral("name"), QStringLiteral("Gate 1"));
        document->getNodesModel()->updateAnchor(anchor, true);
    } else {
        auto *anchor = new Anchor();
        anchor->insert(QStringLiteral("name"), QStringLiteral("N1"));
        anchor->insert(QStringLiteral("sublocation_uid"), document->getPlaceModel()->getSubLocations().first()->getUID());
        document->getNodesModel()->insertAnchor(anchor, true);
    }
    return document;
}

// Whether the project holds the edit that lostWork made to its kind.
bool holdsTheEdit(const Document *document, const QString &kind)
{
    if (kind == QLatin1String("downloaded")) {
        const Anchor *anchor = anchorNamed(document, QStringLiteral("A06"));
        return anchor && qRound(anchor->getDouble(QStringLiteral("loc_x"))) == kDraggedXMm;
    }
    return anchorNamed(document, kind == QLatin1String("file") ? QStringLiteral("Gate 1") : QStringLiteral("N1"));
}

bool autoSaveFilesExist()
{
    return QFile::exists(autoSavePath()) || QFile::exists(autoSavePath(AutoSaveService::BackupFile));
}

// Run in a child process of its own: a process asks once whether the application may close.
class QuitChecks : public QObject
{
    Q_OBJECT
private slots:
    // A project recovered after a crash is unsaved until it is saved to a file or to the
    // server: closing it or the application asks first, No keeps it with its auto-save files,
    // and once it is saved, or the user has let it go, the application closes without a word
    // more and the files go.
    void recoveredWorkIsKeptUntilSavedOrDropped()
    {
        const QString kind = screenCheckArguments().value(0);
        const QString end = screenCheckArguments().value(1);
        // As at start-up: the service lives on this thread, not on the first job's that asks it.
        service();
        SimFixture fixture;
        QVERIFY(fixture.start());
        const QString demoUid = fixture.server().seedDemo();
        {
            std::unique_ptr<Document> lost = lostWork(kind, fixture, demoUid);
            QVERIFY(lost);
            autoSaveNow();
            endWithoutShutDown();
        }

        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        frame.show();
        CurrentDocumentOwner owner;
        int asked = 0;
        const QPointer<Document> recovered = startAndRecover(*window, &asked).release();
        QVERIFY(recovered);
        QVERIFY(holdsTheEdit(recovered, kind));
        QVERIFY(QFile::exists(autoSavePath()));

        // Quitting asks, and so does closing the project (for a new one); No keeps it all.
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::No);
        QVERIFY(!frame.close());
        prompts.answerMessage(QMessageBox::No);
        QVERIFY(!window->newProject());
        QCOMPARE(prompts.calls().size(), 2);
        for (const ScriptedPrompts::Call &call : prompts.calls()) {
            QCOMPARE(call.title, QStringLiteral("Close Confirmation"));
            QCOMPARE(call.text, QStringLiteral("Current project has unsaved changes. Continue anyway?"));
            QCOMPARE(call.defaultButton, QMessageBox::No);
        }
        QVERIFY(frame.isVisible());
        QCOMPARE(DocumentsManager::Instance()->getCurrentDocument(), recovered.data());
        QVERIFY(QFile::exists(autoSavePath()));
        prompts.clearCalls();

        if (end == QLatin1String("dropped")) {
            prompts.answerMessage(QMessageBox::Yes);
            QVERIFY(frame.close());
            QVERIFY(!autoSaveFilesExist());
            return;
        }
        if (end == QLatin1String("saved-as")) {
            const QString path = QDir(TestEnvironment::makeTempDir("kept")).filePath("Kept.ktv");
            prompts.answerSaveFile(path);
            ActionManager::getInstance()->findAction(QStringLiteral("action_save_project_as"))->trigger();
            QCOMPARE(recovered->getFilePath(), path);
            Document reread;
            QString error;
            QVERIFY2(LargeProject::load(&reread, path, &error), qPrintable(error));
            QVERIFY(holdsTheEdit(&reread, kind));
        } else {
            // The demo's row names its address too.
            const SimState::Project *demo = fixture.server().state().project(demoUid);
            const QString row = demo->name + QStringLiteral(" (") + demo->userParams.value("address").toString() + ')';
            ModalScript script;
            script.on<ProjectTokenWizard>([&](ProjectTokenWizard *wizard) {
                logInAndPickProject(*wizard, fixture.url(), kAdmin, QString::fromLatin1(SimDemo::Password), row);
            });
            const bool inMode = end == QLatin1String("saved-to-server-in-mode");
            QMenu *fileMenu = window->findChild<QMenu *>(QStringLiteral("menu_File"));
            QVERIFY(fileMenu);
            if (inMode) {
                // The self-localisation mode on the edited anchor's area, and its own command.
                const Anchor *anchor = anchorNamed(recovered, QStringLiteral("A06"));
                recovered->getPlaceModel()->setCurrentObject(
                    recovered->getPlaceModel()->findSubLocationByUID(anchor->getString(QStringLiteral("sublocation_uid"))));
                ActionManager::getInstance()->findAction(QStringLiteral("action_winloc_main"))->trigger();
                QVERIFY(!fileMenu->isEnabled());
                ActionManager::getInstance()->findAction(QStringLiteral("action_winloc_commit"))->trigger();
            } else {
                ActionManager::getInstance()->findAction(QStringLiteral("action_server_commit"))->trigger();
            }
            QCOMPARE(script.pending(), 0);
            // The server's copy opens in normal editing: the mode, which worked on the project
            // that went, is left.
            QVERIFY(fileMenu->isEnabled());
            QVERIFY(!ActionManager::getInstance()->findAction(QStringLiteral("action_winloc_main"))->isChecked());
            // The server's copy is the project now, with the edit.
            Document *current = DocumentsManager::Instance()->getCurrentDocument();
            QVERIFY(current && current != recovered.data() && !current->isLoadFromFile());
            QVERIFY(holdsTheEdit(current, kind));
            QVERIFY(!autoSaveFilesExist());
        }
        // Nothing more is asked: the work is kept.
        const int questions = prompts.calls().size();
        QVERIFY(frame.close());
        QCOMPARE(prompts.calls().size(), questions);
        QVERIFY(!autoSaveFilesExist());
    }
};

int childMain(const QString &arguments)
{
    const QString checks = QStringLiteral("checks ");
    if (!arguments.startsWith(checks))
        return autoSaveInChildProcess(arguments);
    QuitChecks quitChecks;
    return runScreenChecks(quitChecks, arguments.mid(checks.size()));
}

// Runs the check in a child process of this program; empty when it passed, else its output.
QString runCheckInChild(const QString &check)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MORVANDE_TEST_CHILD", QStringLiteral("checks ") + check);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForStarted(30000) || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(5000);
        return QStringLiteral("the child did not run to its end: ") + QString::fromLocal8Bit(child.readAll());
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? QString() : output;
}

// The highest number reported on a line starting with the word, 0 when none.
int lastReported(const QByteArray &output, const QString &word)
{
    int last = 0;
    const QRegularExpression line(QStringLiteral("^%1 (\\d+)$").arg(word), QRegularExpression::MultilineOption);
    auto matches = line.globalMatch(QString::fromUtf8(output));
    while (matches.hasNext())
        last = qMax(last, matches.next().captured(1).toInt());
    return last;
}
} // namespace

class TestAutoSaveRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void serverProjectIsAutoSavedAndRecovered();
    void newProjectWithAnAddedPictureIsRecovered_data();
    void newProjectWithAnAddedPictureIsRecovered();
    void killedAutoSavesOfAServerProjectLoseNothing();
    void recoveredWorkIsKeptUntilSavedOrDropped_data();
    void recoveredWorkIsKeptUntilSavedOrDropped();

private:
    SimFixture m_fixture;
    QString m_demoUid;
};

void TestAutoSaveRecovery::initTestCase()
{
    QVERIFY(m_fixture.start());
    m_demoUid = m_fixture.server().seedDemo();
}

void TestAutoSaveRecovery::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    service()->deleteFile();
}

void TestAutoSaveRecovery::serverProjectIsAutoSavedAndRecovered()
{
    QHash<QString, QByteArray> pictures;
    {
        // Downloaded as the command does it: the pictures follow the project from the server.
        MainWindow window;
        QVERIFY(window.downloadProject(demoItem(m_fixture, m_demoUid), false));
        std::unique_ptr<Document> downloaded(DocumentsManager::Instance()->getCurrentDocument());
        CurrentDocumentReset reset;
        QVERIFY(downloaded);
        const QList<FloorPlan *> plans = downloaded->getPlaceModel()->getFloorPlans();
        QCOMPARE(plans.size(), 2);
        for (const FloorPlan *plan : plans) {
            QVERIFY2(plan->getUrl().startsWith(QStringLiteral("/media/floorplans/")), qPrintable(plan->getUrl()));
            QTRY_VERIFY(!plan->getImageData().isEmpty());
            QCOMPARE(plan->getImageData(), m_fixture.server().state().images.value(plan->getUrl()).bytes);
        }
        pictures = planPictures(downloaded.get());
        QCOMPARE(heightOf(downloaded.get(), QStringLiteral("A06")), 3000);

        editHeight(downloaded.get(), QStringLiteral("A06"), kEditedZMm);
        autoSaveNow();
        QVERIFY2(service()->getErrors().isEmpty(), qPrintable(service()->getErrors().value(0).getMessage()));
        QCOMPARE(service()->getStatus(), AutoSaveService::Saved);
        QVERIFY(QFile::exists(autoSavePath()));
        Document reread;
        QString error;
        QVERIFY2(LargeProject::load(&reread, autoSavePath(), &error), qPrintable(error));
        QCOMPARE(planPictures(&reread), pictures);
        QCOMPARE(heightOf(&reread, QStringLiteral("A06")), kEditedZMm);
        endWithoutShutDown();
    }
    const QByteArray firstCopy = readFile(autoSavePath());

    MainWindow window;
    int asked = 0;
    std::unique_ptr<Document> recovered = startAndRecover(window, &asked);
    CurrentDocumentReset reset;
    QCOMPARE(asked, 1);
    QVERIFY(recovered);
    QCOMPARE(recovered->getFilePath(), autoSavePath());
    QCOMPARE(planPictures(recovered.get()), pictures);
    QCOMPARE(heightOf(recovered.get(), QStringLiteral("A06")), kEditedZMm);
    // Still owed to the server: the recovered edit keeps its flag.
    QVERIFY(anchorNamed(recovered.get(), QStringLiteral("A06"))->getChangedFlags() != 0);

    // The recovered project's next auto-save keeps the first copy as the backup.
    editHeight(recovered.get(), QStringLiteral("A07"), 2800);
    autoSaveNow();
    QCOMPARE(service()->getStatus(), AutoSaveService::Saved);
    QCOMPARE(readFile(autoSavePath(AutoSaveService::BackupFile)), firstCopy);
    Document reread;
    QString error;
    QVERIFY2(LargeProject::load(&reread, autoSavePath(), &error), qPrintable(error));
    QCOMPARE(planPictures(&reread), pictures);
    QCOMPARE(heightOf(&reread, QStringLiteral("A06")), kEditedZMm);
    QCOMPARE(heightOf(&reread, QStringLiteral("A07")), 2800);

    window.setCurrentDocument(nullptr, false);
}

void TestAutoSaveRecovery::newProjectWithAnAddedPictureIsRecovered_data()
{
    QTest::addColumn<bool>("plainNames");
    QTest::newRow("as auto-saved") << false;
    // As a zip tool repacks it, or another reader lists it: "home/..." for "/home/...".
    QTest::newRow("entry names without their leading slash") << true;
}

// A project made here and never saved: an area, a picture chosen for it through the area's
// command (its url is the file's absolute path until a save renames it), three anchors.
// After the crash the picture file is gone: the plan shows the picture from the crash copy,
// with its pixel size and its scale.
void TestAutoSaveRecovery::newProjectWithAnAddedPictureIsRecovered()
{
    QFETCH(bool, plainNames);
    const QString picturePath = QDir(TestEnvironment::makeTempDir("new-plan")).filePath("Hall ground floor.png");
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(picturePath, "PNG"));

    auto document = std::make_unique<Document>();
    CurrentDocumentReset documentReset;
    document->setProjectName(QStringLiteral("New depot"));
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    PlaceModel *places = document->getPlaceModel();
    SubLocation *area = places->insertSubLocation(places->insertLocation());
    area->insert(QStringLiteral("name"), QStringLiteral("Hall"));

    QObject actions;
    QAction *addPlan = ActionManager::getInstance()->findAction(QStringLiteral("action_append_floorplan"));
    if (!addPlan) {
        addPlan = new QAction(&actions);
        addPlan->setObjectName(QStringLiteral("action_append_floorplan"));
        ActionManager::getInstance()->bindButton(nullptr, addPlan);
    }
    {
        LocationTreeView tree;
        tree.setDocument(document.get());
        tree.refresh();
        tree.setCurrentItem(area);
        ScriptedPrompts prompts;
        prompts.answerOpenFile(picturePath);
        addPlan->trigger();
        QCOMPARE(prompts.calls().size(), 1);
    }
    FloorPlan *added = nullptr;
    for (FloorPlan *plan : area->getFloorPlans()) {
        if (plan->getUrl() == picturePath)
            added = plan;
    }
    QVERIFY(added);
    const QByteArray pictureBytes = added->getImageData();
    QCOMPARE(pictureBytes, readFile(picturePath));
    added->setImageScale(0.025);
    added->setImageOffsetX(-40.5);
    added->setImageOffsetY(12);
    for (int i = 1; i <= 3; ++i) {
        auto *anchor = new Anchor();
        anchor->insert(QStringLiteral("name"), QStringLiteral("N%1").arg(i));
        anchor->insert(QStringLiteral("sublocation_uid"), area->getUID());
        anchor->insert(QStringLiteral("loc_x"), 1000.0 * i);
        anchor->insert(QStringLiteral("loc_z"), 2500.0);
        document->getNodesModel()->insertAnchor(anchor, true);
    }

    autoSaveNow();
    QVERIFY2(service()->getErrors().isEmpty(), qPrintable(service()->getErrors().value(0).getMessage()));
    QCOMPARE(service()->getStatus(), AutoSaveService::Saved);
    // The picture is an entry of the archive's own, not one named by the user's path.
    const QStringList entries = entryNamesOf(autoSavePath());
    QVERIFY2(entries.contains(QStringLiteral("uploads/floorplan/image/Hall ground floor.png")),
             qPrintable(entries.join(QLatin1Char(','))));
    for (const QString &entry : entries)
        QVERIFY2(!entry.contains(QStringLiteral("new-plan")), qPrintable(entry));

    // The process is killed: nothing else is saved, and the picture file may be gone too.
    const QString planUid = added->getUID();
    endWithoutShutDown();
    document.reset();
    QVERIFY(QFile::remove(picturePath));
    if (plainNames)
        QVERIFY(repackWithPlainNames(autoSavePath()));
    MainWindow window;
    int asked = 0;
    std::unique_ptr<Document> recovered = startAndRecover(window, &asked);
    CurrentDocumentReset reset;
    QCOMPARE(asked, 1);
    QVERIFY(recovered);
    QCOMPARE(recovered->getProjectName(), QStringLiteral("New depot"));
    const QHash<QString, QByteArray> pictures = planPictures(recovered.get());
    QCOMPARE(pictures.value(planUid), pictureBytes);
    const FloorPlan *plan = nullptr;
    for (const FloorPlan *candidate : recovered->getPlaceModel()->getFloorPlans()) {
        if (candidate->getUID() == planUid)
            plan = candidate;
    }
    QVERIFY(plan);
    QCOMPARE(QSize(plan->getWidth(), plan->getHeight()), QSize(320, 240));
    QCOMPARE(plan->getDouble(QStringLiteral("image_scale")), 0.025);
    QCOMPARE(plan->getDouble(QStringLiteral("image_offset_x")), -40.5);
    QCOMPARE(plan->getDouble(QStringLiteral("image_offset_y")), 12.0);
    // What the plan view draws: the image store holds the picture and decodes it.
    ImageManager *images = ImageManager::getInstance();
    QTRY_COMPARE(images->getOriginalData(planUid), pictureBytes);
    QCOMPARE(images->getOriginalSize(planUid), QSize(320, 240));
    QTRY_VERIFY(!images->getPreviewImage(planUid).isNull());
    QStringList anchors;
    for (const Anchor *anchor : recovered->getNodesModel()->getAnchors())
        anchors << anchor->getName();
    anchors.sort();
    QCOMPARE(anchors, (QStringList{"N1", "N2", "N3"}));
    window.setCurrentDocument(nullptr, false);
}

// A child auto-saving a downloaded server project over and over is killed at random
// instants: each time the auto-save file loads whole, with both pictures, and holds at
// least the last write the child saw committed.
void TestAutoSaveRecovery::killedAutoSavesOfAServerProjectLoseNothing()
{
    constexpr int kRuns = 12;
    Document reference;
    QVERIFY(downloadDemo(m_fixture, m_demoUid, &reference));
    const QList<QByteArray> pictures = sortedPictures(&reference);
    const QString path = QDir(TestEnvironment::makeTempDir("killed-autosave")).absoluteFilePath("auto-save.ktv");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", TestEnvironment::makeTempDir("children"));
    environment.insert("MORVANDE_TEST_CHILD", path);
    int onFile = 0; // the height step the file holds
    qint64 writeUs = 0;
    for (int run = 1; run <= kRuns; ++run) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(30000));
        QByteArray output;
        while (!output.contains("saving 1\n")) {
            QVERIFY2(child.waitForReadyRead(60000), "the child never started to auto-save");
            output += child.readAllStandardOutput();
        }
        if (writeUs == 0) {
            // How long one write takes here, from the child's own pace.
            QElapsedTimer clock;
            clock.start();
            while (!output.contains("committed 1\n")) {
                QVERIFY2(child.waitForReadyRead(60000), output.constData());
                output += child.readAllStandardOutput();
            }
            writeUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);
        }
        QThread::usleep(ulong(QRandomGenerator::global()->bounded(int(qMin<qint64>(writeUs * 3, 2000000)))));
        child.kill();
        child.waitForFinished(30000);
        output += child.readAllStandardOutput();
        QVERIFY2(!output.contains("failed"), output.constData());

        const int committed = lastReported(output, QStringLiteral("committed"));
        const int started = lastReported(output, QStringLiteral("saving"));
        if (onFile == 0 && committed == 0 && !QFile::exists(path) && !QFile::exists(AutoSaveTransfer::backupPath(path)))
            continue;
        // As the recovery at start does: without the file, its backup is what is offered (a
        // kill between the two renames of a write leaves only the backup).
        const QString recoverable = QFile::exists(path) ? path : AutoSaveTransfer::backupPath(path);
        Document loaded;
        QString error;
        QVERIFY2(LargeProject::load(&loaded, recoverable, &error),
                 qPrintable(QString("run %1: %2").arg(run).arg(error)));
        QCOMPARE(sortedPictures(&loaded), pictures);
        const int step = heightOf(&loaded, QStringLiteral("A06")) - 3000;
        // A newer child starts its steps at 1 again: the file holds one of its steps once it
        // committed one, else the file the earlier children left or the step being written.
        if (committed > 0)
            QVERIFY2(step >= committed && step <= started, qPrintable(QString("run %1: step %2 of %3..%4")
                                                                          .arg(run).arg(step).arg(committed).arg(started)));
        else
            QVERIFY2(step == onFile || step == 1, qPrintable(QString("run %1: step %2").arg(run).arg(step)));
        onFile = step;
    }
}

void TestAutoSaveRecovery::recoveredWorkIsKeptUntilSavedOrDropped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("end");
    QTest::newRow("downloaded, saved to the server") << "downloaded" << "saved-to-server";
    QTest::newRow("downloaded, saved to the server from the self-localisation mode")
        << "downloaded" << "saved-to-server-in-mode";
    QTest::newRow("downloaded, dropped") << "downloaded" << "dropped";
    QTest::newRow("project file, saved as a file") << "file" << "saved-as";
    QTest::newRow("project file, dropped") << "file" << "dropped";
    QTest::newRow("new project, saved as a file") << "new" << "saved-as";
    QTest::newRow("new project, dropped") << "new" << "dropped";
}

void TestAutoSaveRecovery::recoveredWorkIsKeptUntilSavedOrDropped()
{
    QFETCH(QString, kind);
    QFETCH(QString, end);
    const QString failure = runCheckInChild(QStringLiteral("recoveredWorkIsKeptUntilSavedOrDropped %1 %2").arg(kind, end));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestAutoSaveRecovery, childMain)
#include "tst_autosaverecovery.moc"
