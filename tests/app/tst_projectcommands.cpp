/*
 * Runs the project commands of a real MainWindow against files in temporary folders and a
 * simulated server that the test object holds. initTestCase() seeds the server and saves its demo
 * project to two shared files; init() then gives each test its own folder, an empty history, a
 * server without faults and new ScriptedPrompts, which cleanup() removes. A test queues its
 * answers and its ModalScript handlers first, because the command blocks in its dialogs, and then
 * checks the recorded calls, files, settings and requests. The current document, the history and
 * the crash copies are shared by the whole process, so cleanup() also checks that no document
 * stays current.
 */
#include "app/mainwindow.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagramverifydialog.h"
#include "network/networkmanager.h"
#include "ota/otaautoform.h"
#include "ota/otawindow.h"
#include "project/autosaveservice.h"
#include "project/dochistory.h"
#include "project/homedialog.h"
#include "project/newprojectwizard.h"
#include "project/projectpropertiesdialog.h"
#include "project/projecttokendialog.h"
#include "project/projecttokenwizard.h"
#include "project/recentdatamanager.h"
#include "storage/downloadtransfer.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "storage/projectfileclaim.h"
#include "storage/savefiletransfer.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/homescreencloser.h"
#include "support/liveobjects.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/tokenwizarddriver.h"
#include "support/transferrun.h"
#include "support/widgetlookup.h"

#include "simserver/simdemo.h"
#include "simserver/simfault.h"
#include "simserver/simserver.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QAbstractItemView>
#include <QClipboard>
#include <QDockWidget>
#include <QTextEdit>
#include <QSignalSpy>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

namespace {
const QString kAdmin = QString::fromLatin1(SimDemo::AdminEmail);
const QString kDemoPassword = QString::fromLatin1(SimDemo::Password);
const QString kDemoRow = QStringLiteral("Harbour depot (12 Quay Street, Harbourtown)");
const QString kDocumentsDir = QStringLiteral("documents_dir");
// Equal to the save filter but kept apart: each is compared with its own chooser, and either text
// may change alone.
const QString kOpenFilter = QStringLiteral("Data Project (*.ktv);;All files (*.*)");
const QString kSaveFilter = QStringLiteral("Data Project (*.ktv);;All files (*.*)");
// The question after a job that failed, naming what stopped it.
QString failureReport(const QString &cause)
{
    return QStringLiteral("Process aborted due to a critical error!\n%1\nDo you want to see the details?").arg(cause);
}

// The cause a failure report names: its lines between the heading and the question.
QString failureCause(const QString &report)
{
    const QString heading = QStringLiteral("Process aborted due to a critical error!\n");
    const QString question = QStringLiteral("\nDo you want to see the details?");
    // A message without the heading or the question gives an empty string, which fails the tests
    // that look for a cause.
    if (!report.startsWith(heading) || !report.endsWith(question))
        return QString();
    // The heading has 41 characters and the question 32, line breaks included. A report of 74
    // characters therefore has a cause of 74 - 41 - 32 = 1 character, taken from position 41.
    return report.mid(heading.size(), report.size() - heading.size() - question.size());
}

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

QString autoSavePath(AutoSaveService::eFileType type = AutoSaveService::AutoSaveFile)
{
    return AutoSaveService::GetInstance()->getPath(type);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty bytes, so comparing with known content also shows
    // that the file is there.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening for writing empties an existing file first. A short write gives false, the same as a
    // failed opening.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Stand-ins for a crash copy that the auto-save service would have written.
void writeAutoSaveFiles()
{
    // QVERIFY leaves this helper, not the test that called it: the failure is recorded, but the
    // test goes on.
    QVERIFY(writeFile(autoSavePath(), "crash copy"));
    QVERIFY(writeFile(autoSavePath(AutoSaveService::BackupFile), "older crash copy"));
}

bool autoSaveFilesExist()
{
    // Both files have to be there; when either is missing the answer is false.
    return QFile::exists(autoSavePath()) && QFile::exists(autoSavePath(AutoSaveService::BackupFile));
}

QString projectNameInFile(const QString &path)
{
    // Reads the name from the saved file and not from the document in memory, so a save that wrote
    // nothing can't pass. A file without the entry gives an empty string.
    FileConnector file(path, FileConnector::eRead);
    return file.getJsonDocument(FileActions::ProjectInfoMember).object().value(QStringLiteral("project")).toString();
}

QString preference(const QString &key)
{
    return VornSetting::getInstance()->getString(key);
}

DocHistory storedHistory()
{
    // Loaded anew at each call, so the tests see what was stored and not what the window has in
    // memory.
    DocHistory history;
    history.load();
    return history;
}

// A small file project as it stands after opening, made current in the window.
Document *makeCurrentProject(MainWindow &window, const QString &name = QStringLiteral("Depot work"))
{
    // release() gives up the unique_ptr's ownership, so nothing here deletes the document. Tests
    // put a CurrentDocumentOwner beside the window, and cleanup() expects no current document once
    // both are gone.
    Document *document = DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500}]})").release();
    document->setProjectName(name);
    window.setCurrentDocument(document, false);
    return document;
}

// An unsaved edit of the project's first anchor.
void editAnAnchor(Document *document)
{
    // first() needs a project with at least one anchor; the projects built here and the demo
    // project have one.
    Anchor *anchor = document->getNodesModel()->getAnchors().first();
    // Added to the present height, so the value differs whatever it was: 0 becomes 250, and a
    // second edit makes it 500.
    anchor->insert(QStringLiteral("z"), anchor->getInt(QStringLiteral("z")) + 250);
    document->getNodesModel()->updateAnchor(anchor, true);
}

QAction *action(const MainWindow &window, const char *name)
{
    return child<QAction>(&window, name);
}

// How often windows of a class were shown while it exists.
class ShownCount : public QObject
{
public:
    // Installed on the application, the filter sees the events of all windows in this thread, also
    // of those created later. The destructor takes it off again, so counting covers just the life
    // of this object.
    explicit ShownCount(const char *className) : m_className(className) { qApp->installEventFilter(this); }
    ~ShownCount() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // inherits() accepts derived classes too, so "QDialog" counts every kind of dialog. A
        // window hidden and shown again counts twice, which is how the home screen's return is
        // noticed.
        if (event->type() == QEvent::Show && watched->inherits(m_className))
            ++count;
        // Returning false passes the event on, so watching does not change how the windows behave.
        return false;
    }

private:
    const char *m_className;
};
} // namespace

class TestProjectCommands : public QObject
{
    Q_OBJECT
private:
    // The login properties a recent server item of the demo project carries, with working
    // access: the login wizard steps over its form for them.
    IProperties demoServerItem() { return ::demoServerItem(m_server, m_demoProject); }

    // The demo project read from the simulator and saved as a file; without an active
    // schedule named in its settings when asked.
    QString saveDemoFile(const QString &name, bool activeSchedule)
    {
        Document document;
        const IProperties item = demoServerItem();
        document.setProperties(item);
        // There is no login wizard on this path, so the user, the token and the project are put
        // into the request headers by hand before the transfer runs.
        document.appendHeader(QStringLiteral("X-User-Email"), kAdmin);
        document.appendHeader(QStringLiteral("X-User-Token"), item.getString(QStringLiteral("access_token")));
        document.appendHeader(QStringLiteral("X-User-Project"), m_demoProject);
        DownloadTransfer downloadJob(&document);
        const TransferRun download = runTransfer(&downloadJob);
        // A failure is just logged: QVERIFY contains a plain return and can't be used in a
        // function that returns a value. initTestCase() checks afterwards that the files exist.
        if (!download.ok)
            qWarning() << download.errors;
        // Taken out of the downloaded copy after the transfer, so the server's project and the
        // other demo file keep their active schedule.
        if (!activeSchedule)
            document.getTDOAModel()->getSettings().delActiveScheduleUID();
        const QString path = m_filesDir + QLatin1Char('/') + name;
        SaveFileTransfer saveJob(&document, QString(), path);
        const TransferRun save = runTransfer(&saveJob);
        if (!save.ok)
            qWarning() << save.errors;
        return path;
    }

    // An empty project of the demo company to upload into: its name.
    QString addUploadTarget(QString *uid = nullptr)
    {
        // Projects added to the simulator stay there for later tests. The test number keeps the
        // names apart, so the wizard's list has one row of this name.
        const QString name = QStringLiteral("Upload target %1").arg(m_testNumber);
        const QString added = m_server.addProject(m_server.state().user(kAdmin)->companyUid, name);
        // Callers that go by the name alone pass nothing; uploadOpensTheServersCopy also needs the
        // uid to look the project up on the server.
        if (uid)
            *uid = added;
        return name;
    }

    // A small project saved as a file.
    QString saveSmallFile(const QString &path)
    {
        std::unique_ptr<Document> document =
            DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500},
                                                   {"name": "A2", "area": "Annex", "x": 800}]})");
        document->setProjectName(QStringLiteral("Small depot"));
        SaveFileTransfer saveJob(document.get(), QString(), path);
        const TransferRun save = runTransfer(&saveJob);
        // As in saveDemoFile(), a failure is logged and not raised; a test notices it when it
        // opens or reads the file.
        if (!save.ok)
            qWarning() << save.errors;
        return path;
    }

    SimServer m_server;
    QString m_demoProject;
    QString m_filesDir;   // project files shared by the tests
    QString m_demoFile;
    QString m_demoFileWithoutActive;
    QString m_activeScheduleUid;
    QString m_dir;        // the test's own folder, also "documents_dir"
    // Created in init() and deleted in cleanup(), so answers and recorded calls don't carry over
    // to the next test.
    ScriptedPrompts *m_prompts = nullptr;
    // Raised by init(), which QtTest runs before each data row as well, so every row has its own
    // folder and its own upload name.
    int m_testNumber = 0;

private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
        QVERIFY(m_server.listen());
        m_demoProject = m_server.seedDemo();
        const QJsonObject settings = m_server.state().project(m_demoProject)->tdoaSettings.value("values").toObject();
        // Taken from the server's own state, so the tests compare the selected schedule with what
        // the server holds and not with a uid written down here.
        m_activeScheduleUid = settings.value("active_schedule_uid").toString();
        QVERIFY(!m_activeScheduleUid.isEmpty());
        // The crash copies of these tests are written by the tests themselves.
        AutoSaveService::GetInstance()->setIntervals(3600 * 1000, 3600 * 1000);

        m_filesDir = TestEnvironment::makeTempDir(QStringLiteral("files"));
        // Needs the server listening and seeded, since both files are made from a real download.
        m_demoFile = saveDemoFile(QStringLiteral("demo.ktv"), true);
        m_demoFileWithoutActive = saveDemoFile(QStringLiteral("demo-no-active.ktv"), false);
        QVERIFY(QFile::exists(m_demoFile));
        QVERIFY(QFile::exists(m_demoFileWithoutActive));
    }

    void init()
    {
        // The number is raised before use, so the first test works in "test-1". Upload names in
        // the same test then carry the same number.
        m_dir = TestEnvironment::makeTempDir(QStringLiteral("test-%1").arg(++m_testNumber));
        VornSetting::getInstance()->insert(kDocumentsDir, m_dir);
        QSettings().remove(QStringLiteral("DocHistory"));
        // Shut down before its settings are removed: in this order a write made while shutting
        // down is wiped as well.
        RecentDataManager::Shut();
        QSettings().remove(QStringLiteral("RecentManager"));
        // The simulator lives through all tests. A fault left over would fail the next transfer,
        // and old requests would spoil the counts.
        m_server.clearFaults();
        m_server.clearRequestLog();
        m_prompts = new ScriptedPrompts;
    }

    void cleanup()
    {
        delete m_prompts;
        m_prompts = nullptr;
        // Several tests leave crash copies on purpose. Left in place, they could make a later
        // window.start() ask about recovery and use up an answer meant for something else.
        AutoSaveService::GetInstance()->deleteFile();
        // The test's window and owner were local and are gone by now, so a document that is still
        // current was left behind by the test.
        QCOMPARE(currentDocument(), nullptr);
    }

    // --- save ---------------------------------------------------------------------------

    void newProjectIsSavedWhereTheUserSaysThenInPlace()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *document = makeCurrentProject(window, QStringLiteral("Quay"));
        const QString path = m_dir + QStringLiteral("/sites/quay.ktv");
        // The chooser is scripted and creates no folders, so the destination has to exist before
        // the save.
        QVERIFY(QDir(m_dir).mkpath(QStringLiteral("sites")));

        m_prompts->answerSaveFile(path);
        // The argument is false for "Save" and true for "Save as". This project has no file yet,
        // so plain "Save" has to ask as well.
        QVERIFY(window.saveProject(false));

        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call chooser = m_prompts->calls().first();
        QCOMPARE(chooser.kind, ScriptedPrompts::Kind::SaveFile);
        QCOMPARE(chooser.parent, &window);
        QCOMPARE(chooser.title, QStringLiteral("Save file"));
        QCOMPARE(chooser.filter, kSaveFilter);
        // The project's name is proposed for its file.
        QCOMPARE(chooser.path, m_dir + QStringLiteral("/Quay.ktv"));

        QCOMPARE(projectNameInFile(path), QStringLiteral("Quay"));
        QCOMPARE(document->getFilePath(), path);
        // The folder preference moves from the test's folder to the one chosen, so the next
        // chooser starts there.
        QCOMPARE(preference(kDocumentsDir), m_dir + QStringLiteral("/sites"));
        QVERIFY2(window.windowTitle().endsWith(QStringLiteral("Local file: quay.ktv | Quay")),
                 qPrintable(window.windowTitle()));
        QVERIFY(storedHistory().findFileItem(document->getProperties()) >= 0);

        // "Save offline" of a project that has its file: no chooser, the previous file kept.
        const QByteArray first = readFile(path);
        document->setProjectName(QStringLiteral("Quay, second edition"));
        QVERIFY(window.saveProject(false));
        // Still the one call from the first save: the second save went to the known path without
        // asking.
        QCOMPARE(m_prompts->calls().size(), 1);
        QCOMPARE(projectNameInFile(path), QStringLiteral("Quay, second edition"));
        // The backup is compared byte by byte with the file as it was before the second save, so
        // it has to be the previous file and not a fresh copy of the project.
        QCOMPARE(readFile(m_dir + QStringLiteral("/sites/quay.bak")), first);
    }

    // A project is written as a project file whatever name the chooser gives: one that says
    // another kind of file under "All files" gets ".ktv", the user is told where the project
    // went, and a file of that name is replaced only when the user agrees.
    void nameOfAnotherKindIsWrittenAsAProject_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("selected"); // the kind of file selected; none: the first
        QTest::addColumn<QString>("existing"); // a file already there
        QTest::addColumn<int>("replace");      // the answer about it; 0: not asked
        QTest::addColumn<QString>("written");  // empty: nothing saved
        QTest::addColumn<bool>("told");
        const QString every = QStringLiteral("All files (*.*)");
        // The ending is added to the whole name and replaces nothing: "a.pdf.html" becomes
        // "a.pdf.html.ktv". The user did not choose that name, so a message tells where the
        // project went.
        QTest::newRow("another kind under All files") << "a.pdf.html" << every << "" << 0 << "a.pdf.html.ktv" << true;
        QTest::newRow("a project's name under All files") << "a.ktv" << every << "" << 0 << "a.ktv" << false;
        // The dot at the end is not doubled: "plan." becomes "plan.ktv". This counts as the name
        // the user meant, so no message follows.
        QTest::newRow("a dot at the end") << "plan." << "" << "" << 0 << "plan.ktv" << false;
        QTest::newRow("a dot at the end under All files") << "plan." << every << "" << 0 << "plan.ktv" << false;
        QTest::newRow("its project file replaced") << "a.pdf" << every << "a.pdf.ktv" << int(QMessageBox::Yes)
                                                   << "a.pdf.ktv" << true;
        // The refusal leaves the written name empty, which the test reads as: the save returns
        // false, and the file already there keeps its bytes.
        QTest::newRow("its project file kept") << "a.pdf" << every << "a.pdf.ktv" << int(QMessageBox::No) << ""
                                               << false;
    }

    void nameOfAnotherKindIsWrittenAsAProject()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, selected);
        QFETCH(QString, existing);
        QFETCH(int, replace);
        QFETCH(QString, written);
        QFETCH(bool, told);
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *document = makeCurrentProject(window, QStringLiteral("Quay"));
        const QString folder = m_dir + QStringLiteral("/kinds");
        QDir(folder).removeRecursively();
        QVERIFY(QDir(m_dir).mkpath(QStringLiteral("kinds")));
        if (!existing.isEmpty()) {
            // This QFile is closed at the end of the block, so its bytes are on disk before the
            // save looks at the folder.
            QFile earlier(folder + QLatin1Char('/') + existing);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier bytes");
        }
        m_prompts->answerSaveFile(folder + QLatin1Char('/') + chosen, selected);
        // Queued in the order the boxes come: first the question about replacing, then the note
        // about the place. A refusal ends the save, so that row queues no second answer.
        if (replace != 0)
            m_prompts->answerMessage(QMessageBox::StandardButton(replace));
        if (told)
            m_prompts->answerMessage(QMessageBox::Ok);
        QCOMPARE(window.saveProject(true), !written.isEmpty());

        // With nothing written, the path is that of the existing file, the one named in the
        // question and checked for its old bytes.
        const QString path = folder + QLatin1Char('/') + (written.isEmpty() ? existing : written);
        const QString tellsWhere = "The project is written as a project file (.ktv), to:\n'" + path + "'";
        QStringList texts;
        for (const ScriptedPrompts::Call &call : m_prompts->calls()) {
            // The chooser is recorded among the calls too; it is left out here so that the list
            // holds message texts alone.
            if (call.kind == ScriptedPrompts::Kind::Message)
                texts << call.text;
        }
        // For "a.pdf" replaced by agreement this becomes two texts, the question and then the
        // note; for the refused one just the question; for "plan." it stays empty, so an
        // unexpected message fails the comparison.
        QStringList expected;
        if (replace != 0)
            expected << tellsWhere + "\nThat file already exists. Do you want to replace it?";
        if (told)
            expected << tellsWhere;
        QCOMPARE(texts, expected);
        // Nothing ever gets the chosen name when that is not a project file's.
        if (chosen != written)
            QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + chosen));
        if (written.isEmpty()) {
            QCOMPARE(readFile(path), QByteArray("earlier bytes"));
            // A refused save must not give the document a path, or the next "Save" would write
            // there without asking.
            QVERIFY(document->getFilePath().isEmpty());
        } else {
            QCOMPARE(projectNameInFile(path), QStringLiteral("Quay"));
            QCOMPARE(document->getFilePath(), path);
        }
    }

    // "Save as" of a project that has no file yet proposes a server project's name, made
    // fit for a file name; other projects get the default name.
    void saveAsProposesTheProjectsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QString>("proposed"); // empty: the default name
        QTest::newRow("server project") << "Harbour depot" << true << "Harbour depot.ktv";
        // The outer spaces go, and the slash, the colon and the question mark each become an
        // underscore: " Hall 3/4: north? " gives "Hall 3_4_ north_.ktv".
        QTest::newRow("server project, name no file takes") << " Hall 3/4: north? " << true << "Hall 3_4_ north_.ktv";
        QTest::newRow("server project without a name") << "" << true << "";
        // A project that is not from the server is proposed by its name as well; in these rows the
        // default name is for projects without one.
        QTest::newRow("new project") << "Harbour depot" << false << "Harbour depot.ktv";
        QTest::newRow("new project without a name") << "" << false << "";
    }

    void saveAsProposesTheProjectsName()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromServer);
        QFETCH(QString, proposed);
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *document = makeCurrentProject(window, name);
        if (fromServer) {
            // The address, the token and the load mark turn the built project into one from the
            // server without a download.
            document->setProjectProperty(QStringLiteral("url"), m_server.baseUrl());
            document->setProjectProperty(QStringLiteral("project_token"), m_demoProject);
            document->setLoadFromServer();
        }
        // An empty path stands for a cancelled chooser. The save then returns false, but the
        // proposed path has been recorded, and that is all this test needs.
        m_prompts->answerSaveFile(QString());
        QVERIFY(!window.saveProject(true));
        QCOMPARE(m_prompts->calls().size(), 1);
        const QString expected = proposed.isEmpty() ? document->getDefaultName() : proposed;
        QCOMPARE(m_prompts->calls().first().path, m_dir + QLatin1Char('/') + expected);
    }

    void ctrlSSavesAFileProject()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *document = makeCurrentProject(window, QStringLiteral("Quay"));
        const QString path = m_dir + QStringLiteral("/quay.ktv");
        m_prompts->answerSaveFile(path);
        QVERIFY(window.saveProject(false));
        window.show();
        // Key shortcuts work in the active window, so the window is activated and waited for
        // before the key is sent.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        document->setProjectName(QStringLiteral("Quay, by key"));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        // keyClick() delivers the key before it returns and the save runs inside it, so the file
        // can be read at once.
        QCOMPARE(projectNameInFile(path), QStringLiteral("Quay, by key"));
        QCOMPARE(m_prompts->calls().size(), 1);
    }

    // Ctrl+C copies what has the focus: the Log's text there, the selected anchors in the plan
    // and in the anchors table (a copy of anchors makes Paste available).
    void copyKeyActsWhereTheFocusIs()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *document = makeCurrentProject(window);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A place has to be current for the plan to show something that can take the focus.
        document->getPlaceModel()->setCurrentObject(document->getPlaceModel()->getSubLocations().first());
        // A hidden panel can't take the focus, so the anchors panel is opened before its table is
        // tried.
        child<QDockWidget>(&window, "dock_anchors")->show();
        NodesModel *nodes = document->getNodesModel();
        nodes->setSelectedAnchors(nullptr, {nodes->getAnchors().first()});
        QAction *paste = action(window, "action_anchor_paste");

        auto *log = child<QTextEdit>(&window, "logTextEdit");
        log->setPlainText(QStringLiteral("12:00:01 Saved"));
        log->selectAll();
        log->setFocus();
        QTRY_VERIFY(log->hasFocus());
        // Emptied first, so the text compared below can come from nothing but this key press.
        QApplication::clipboard()->clear();
        QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12:00:01 Saved"));
        // Copied text is not a copy of anchors, although an anchor is selected all the while:
        // Paste has to stay off.
        QVERIFY(!paste->isEnabled());

        for (const char *name : {"view_sublocation", "anchors_view"}) {
            // The plan itself, or the anchors panel's table.
            QWidget *target = child<QWidget>(&window, name);
            // For the anchors panel the key goes to the table inside it, because the panel found
            // by name is just the widget around it. The plan goes through the same lookup and
            // stays the target when it holds no item view.
            if (auto *table = target->findChild<QAbstractItemView *>())
                target = table;
            window.activateWindow();
            target->setFocus();
            QTRY_VERIFY2(target->hasFocus(), name);
            // Switched off by hand in each round, since the round before has switched it on;
            // otherwise the second widget would pass without copying.
            paste->setEnabled(false);
            QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
            QVERIFY2(paste->isEnabled(), name);
        }
        QVERIFY(m_prompts->calls().isEmpty());
    }

    void saveThatDoesNotHappenChangesNothing_data()
    {
        QTest::addColumn<QString>("answer"); // %1: the test's folder
        QTest::addColumn<qint64>("diskSpace"); // bytes a new file may take; -1: no limit
        QTest::addColumn<QString>("cause");    // what the report says, after the file's name
        QTest::newRow("chooser cancelled") << QString() << qint64(-1) << QString();
        // The test writes "plain" as an ordinary file, so a path below it can't be created and the
        // system gives this cause.
        QTest::newRow("destination below a regular file")
            << QStringLiteral("%1/plain/copy.ktv") << qint64(-1) << QStringLiteral("Not a directory");
        // The file may take 300 bytes, so the write starts and then fails, unlike the row above,
        // where no file can be created.
        QTest::newRow("disk full") << QStringLiteral("%1/copy.ktv") << qint64(300)
                                   << QStringLiteral("No space left on device");
    }

    void saveThatDoesNotHappenChangesNothing()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, diskSpace);
        QFETCH(QString, cause);
        // A cancelled chooser has no cause and must stay without a report; the two failures each
        // bring one message.
        const bool reported = !cause.isEmpty();
        const QString path = saveSmallFile(m_dir + QStringLiteral("/site.ktv"));
        QVERIFY(writeFile(m_dir + QStringLiteral("/plain"), "a regular file"));
        const QByteArray before = readFile(path);
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(window.openProject(path, false));
        Document *document = currentDocument();
        editAnAnchor(document);
        // Set after opening to a folder that is neither the project's nor the destination's. A
        // failed save that stored its folder all the same would show in the last check.
        VornSetting::getInstance()->insert(kDocumentsDir, m_filesDir);

        // The cancelled row has a null answer without a marker, and arg() on such a string prints
        // a warning, so it is passed as it is.
        m_prompts->answerSaveFile(answer.contains(QLatin1String("%1")) ? answer.arg(m_dir) : answer);
        if (reported)
            m_prompts->answerMessage(QMessageBox::No);
        FileConnector::setDiskSpaceForTests(diskSpace);
        const bool saved = window.saveProject(true);
        // The limit holds for the whole process. It is lifted before the result is checked,
        // because a failing QVERIFY returns at once and would leave it on for later tests.
        FileConnector::setDiskSpaceForTests(-1);
        QVERIFY(!saved);

        // "Save as" of a project that has a file starts from that file's path, not from the
        // documents folder.
        QCOMPARE(m_prompts->calls().first().path, path);
        if (reported) {
            // The message names the file the user chose and the cause the system gave.
            const QString destination = QDir::toNativeSeparators(answer.arg(m_dir));
            QCOMPARE(m_prompts->calls().last().text,
                     failureReport(QStringLiteral("Could not write %1: %2").arg(destination, cause)));
        }
        QCOMPARE(document->getFilePath(), path);
        // The edit has to stay marked as unsaved, or the user could close the project and lose it
        // without a question.
        QVERIFY(document->hasChanges());
        QCOMPARE(readFile(path), before);
        // The full listing shows that the failed write left no partial or temporary file and no
        // backup beside the project.
        QCOMPARE(QDir(m_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("plain"), QStringLiteral("site.ktv")}));
        QCOMPARE(preference(kDocumentsDir), m_filesDir);
    }

    // A file the user may not write, though its folder may be written: "Save" and "Save as"
    // onto it ask first, naming it read-only. Saved all the same, a new file takes its place,
    // read-only as well, the previous one kept as the backup; refused, the file and the work
    // stay as they were.
    void saveOntoAReadOnlyFileAsksFirst_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("save, agreed") << false << true;
        QTest::newRow("save, refused") << false << false;
        QTest::newRow("save as, agreed") << true << true;
        QTest::newRow("save as, refused") << true << false;
    }

    void saveOntoAReadOnlyFileAsksFirst()
    {
        QFETCH(bool, saveAs);
        QFETCH(bool, agreed);
        const QString opened = saveSmallFile(m_dir + QStringLiteral("/site.ktv"));
        // With "Save as" the locked file is a second project and the opened one stays writable;
        // with "Save" both names mean the same file.
        const QString target = saveAs ? saveSmallFile(m_dir + QStringLiteral("/locked.ktv")) : opened;
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(window.openProject(opened, false));
        Document *document = currentDocument();
        editAnAnchor(document);
        // A change the file shows whatever order its lists come in and however soon it is written.
        document->setProjectName(QStringLiteral("Small depot, read-only"));
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(target, readOnly));
        const QByteArray before = readFile(target);
        // Taken after the permissions are set, so that the refused case can compare the whole
        // stamp and find it unchanged.
        const ProjectFileClaim::Stamp stamp = ProjectFileClaim::stampOf(target);

        // "Save as" raises the chooser before the question, so its answer is queued first; plain
        // "Save" brings the question alone.
        if (saveAs)
            m_prompts->answerSaveFile(target);
        m_prompts->answerMessage(agreed ? QMessageBox::Save : QMessageBox::Cancel);
        QCOMPARE(window.saveProject(saveAs), agreed);

        QVERIFY(!m_prompts->calls().isEmpty());
        const ScriptedPrompts::Call question = m_prompts->calls().last();
        QCOMPARE(question.title, QStringLiteral("Save file"));
        QVERIFY2(question.text.startsWith(QDir::toNativeSeparators(target) + QStringLiteral(" is read-only.")),
                 qPrintable(question.text));
        // Return must not replace a protected file, so the default button is the one that leaves
        // it alone.
        QCOMPARE(question.defaultButton, QMessageBox::Cancel);
        // Holds for both answers: the refused file was not touched, and the new one has taken over
        // the missing write permission.
        QCOMPARE(QFile::permissions(target) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        if (agreed) {
            // Another inode proves that a new file took the place of the old one; writing into the
            // old file would have kept its number.
            QVERIFY(ProjectFileClaim::stampOf(target).inode != stamp.inode);
            QVERIFY(readFile(target) != before);
            QCOMPARE(readFile(FileConnector::backupPath(target)), before);
            QVERIFY(!document->hasChanges());
            QCOMPARE(document->getFilePath(), target);
        } else {
            QCOMPARE(ProjectFileClaim::stampOf(target), stamp);
            QCOMPARE(readFile(target), before);
            QVERIFY(document->hasChanges());
            // After a refused "Save as" the project still belongs to the file it was opened from,
            // not to the one that was chosen.
            QCOMPARE(document->getFilePath(), opened);
        }
        // Gives the owner write access back, so no protected file is left behind in the temporary
        // folder.
        QFile::setPermissions(target, readOnly | QFile::WriteOwner);
    }

    // The crash copy is no file of the user's: the save asks for one, and once the work is
    // there the crash copy has nothing left to keep.
    void recoveredProjectIsSavedAsANewFile()
    {
        // A real project is written to the crash copy's path, because the "crash copy" text of
        // writeAutoSaveFiles() could not be opened.
        saveSmallFile(autoSavePath());
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(window.openProject(autoSavePath(), false));
        Document *document = currentDocument();
        const QString path = m_dir + QStringLiteral("/rescued.ktv");

        m_prompts->answerSaveFile(path);
        QVERIFY(window.saveProject(false));

        QCOMPARE(m_prompts->calls().size(), 1);
        QCOMPARE(m_prompts->calls().first().title, QStringLiteral("Save file"));
        // The proposal joins the documents folder with the project's name. The folder and file
        // name of the crash copy must not show up in it.
        QCOMPARE(m_prompts->calls().first().path, m_dir + QStringLiteral("/Small depot.ktv"));
        QCOMPARE(projectNameInFile(path), QStringLiteral("Small depot"));
        QCOMPARE(document->getFilePath(), path);
        QVERIFY(!QFile::exists(autoSavePath()));
        QCOMPARE(AutoSaveService::GetInstance()->getStatus(), AutoSaveService::NotSaved);
    }

    // --- open ---------------------------------------------------------------------------

    void openAsksForAFileAndRemembersItsFolder()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        // A QPointer turns null when its object is deleted, which is how the end of the replaced
        // project is seen below.
        QPointer<Document> previous = makeCurrentProject(window);

        m_prompts->answerOpenFile(m_demoFile);
        // An empty path makes the command ask for the file. The project replaced has no unsaved
        // edit, so the first call recorded is the chooser and not a question about changes.
        QVERIFY(window.openProject(QString(), true));

        const ScriptedPrompts::Call chooser = m_prompts->calls().first();
        QCOMPARE(chooser.kind, ScriptedPrompts::Kind::OpenFile);
        QCOMPARE(chooser.parent, nullptr);
        QCOMPARE(chooser.title, QStringLiteral("Open project"));
        QCOMPARE(chooser.filter, kOpenFilter);
        QCOMPARE(chooser.path, m_dir);
        QCOMPARE(preference(kDocumentsDir), m_filesDir);

        Document *document = currentDocument();
        QCOMPARE(document->getFilePath(), m_demoFile);
        QCOMPARE(document->getNodesModel()->getAnchors().size(), 20);
        QVERIFY(storedHistory().findFileItem(document->getProperties()) >= 0);
        // The window owns the projects its commands open: the one replaced is gone.
        QTRY_VERIFY(previous.isNull());
    }

    void openedProjectSelectsItsActiveSchedule_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("settings name an active schedule") << true;
        QTest::newRow("settings name none") << false;
    }

    void openedProjectSelectsItsActiveSchedule()
    {
        QFETCH(bool, named);
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(window.openProject(named ? m_demoFile : m_demoFileWithoutActive, false));
        const TDOASchedule *selected = currentDocument()->getTDOAModel()->getSelectedSchedule();
        if (named) {
            QVERIFY(selected);
            QCOMPARE(selected->getUID(), m_activeScheduleUid);
        } else {
            // Without a name in the settings no schedule may be picked in its place, even though
            // the file has schedules.
            QCOMPARE(selected, nullptr);
        }
    }

    // With connectors shown, the ones of the opened project's active schedule are on its plan
    // at once, without a click on the schedule: on the floor the user picks after opening, and
    // on the floor the project comes back to from the last session.
    void openedProjectShowsItsActiveConnectors_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::newRow("floor picked after opening") << false;
        QTest::newRow("floor remembered from the last session") << true;
    }

    void openedProjectShowsItsActiveConnectors()
    {
        QFETCH(bool, remembered);
        MainWindow window;
        CurrentDocumentOwner owner;
        window.resize(1400, 900);
        // Switched on before the project is opened, so the connectors have to come from the
        // opening and not from the switch.
        action(window, "action_show_schedule_edges")->setChecked(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Looks in the current document at each call. The second opening replaces the document, so
        // a floor kept from the first would point into a deleted project.
        const auto groundFloor = [] {
            for (SubLocation *area : currentDocument()->getPlaceModel()->getSubLocations()) {
                if (area->getName() == QStringLiteral("Ground floor"))
                    return area;
            }
            // The cast gives both returns the same type, which the lambda needs to deduce its own.
            return static_cast<SubLocation *>(nullptr);
        };
        QVERIFY(window.openProject(m_demoFile, false));
        if (remembered) {
            // Closing keeps the floor shown last; the next opening shows it again.
            currentDocument()->getPlaceModel()->setCurrentObject(groundFloor());
            // The same file is opened a second time: closing the first document stores its floor,
            // and the new document has to come back to it.
            QVERIFY(window.openProject(m_demoFile, false));
            QCOMPARE(currentDocument()->getPlaceModel()->getCurrentObject(), groundFloor());
        } else {
            QVERIFY(groundFloor());
            currentDocument()->getPlaceModel()->setCurrentObject(groundFloor());
        }
        auto *view = child<GraphicsView>(&window, "view_sublocation");
        const TDOASchedule *active = currentDocument()->getTDOAModel()->getSelectedSchedule();
        QVERIFY(active);
        // Without items the last comparison would be 0 with 0 and pass on an empty plan.
        QVERIFY(!active->getItems().isEmpty());
        QTRY_COMPARE(view->getScene()->getConnectors().size(), active->getItems().size());
    }

    void fileThatIsNoProjectEndsInTheFailureReport()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *previous = makeCurrentProject(window);
        const QString path = m_dir + QStringLiteral("/x.ktv");
        QVERIFY(writeFile(path, "just some text, not a project archive"));

        // Started after the first project was built, so it counts documents created from here on:
        // a count of 0 means the failed opening left none behind.
        LiveObjects live;
        m_prompts->answerMessage(QMessageBox::No);
        QVERIFY(!window.openProject(path, false));

        QCOMPARE(m_prompts->calls().size(), 1);
        QCOMPARE(m_prompts->calls().first().icon, QMessageBox::Critical);
        QVERIFY2(!failureCause(m_prompts->calls().first().text).isEmpty(), qPrintable(m_prompts->calls().first().text));
        QCOMPARE(currentDocument(), previous);
        QCOMPARE(live.count<Document>(), 0);
        // Closing a project empties its places. That they are still there shows that the old
        // project was not closed before the new one was known to be readable.
        QVERIFY(!previous->getPlaceModel()->getLocations().isEmpty());
    }

    // Opening or recovering a file that is no project archive names the cause.
    void unreadableFileNamesItsCause_data()
    {
        QTest::addColumn<bool>("recover");
        QTest::addColumn<QByteArray>("content");
        QByteArray picture;
        {
            // The picture is made in memory, so the test needs no image file. It is a valid PNG,
            // which shows that a well-formed file of another kind is refused as well.
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkRed);
            QBuffer buffer(&picture);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        QTest::newRow("open a picture") << false << picture;
        QTest::newRow("open a text file") << false << QByteArray("Harbour depot\n");
        QTest::newRow("recover a picture") << true << picture;
    }

    void unreadableFileNamesItsCause()
    {
        QFETCH(bool, recover);
        QFETCH(QByteArray, content);
        MainWindow window;
        CurrentDocumentOwner owner;
        if (recover) {
            QVERIFY(writeFile(autoSavePath(), content));
            // The first answer accepts the recovery, the second declines the details of its
            // failure.
            m_prompts->answerMessage(QMessageBox::Yes);
            m_prompts->answerMessage(QMessageBox::No);
            // After the failed recovery start() goes on to the home screen, which would wait for a
            // person unless this closes it.
            HomeScreenCloser home;
            window.start();
        } else {
            m_prompts->answerMessage(QMessageBox::No);
            const QString path = m_dir + QStringLiteral("/harbour.ktv");
            QVERIFY(writeFile(path, content));
            QVERIFY(!window.openProject(path, false));
        }
        // After the recovery question, when the start asked it.
        QCOMPARE(m_prompts->calls().size(), recover ? 2 : 1);
        QCOMPARE(failureCause(m_prompts->calls().last().text), QStringLiteral("not a project file (no zip archive)"));
        QCOMPARE(currentDocument(), nullptr);
    }

    void goneRecentFileIsReportedAndTheHomeScreenComesBack()
    {
        const QString gone = m_dir + QStringLiteral("/moved-away.ktv");
        {
            DocHistory history;
            // Stored before the window is built, so that the home screen lists an item whose file
            // was never written.
            history.insertFileItem(IProperties{{"filepath", gone}, {"project", "Moved away"}});
            QVERIFY(history.save());
        }
        MainWindow window;
        CurrentDocumentOwner owner;
        HomeDialog *first = nullptr;
        ModalScript script;
        // The handlers run in the order they are added, one for each time the home screen opens.
        // This one keeps the dialog's address, so the next can check that the same dialog came
        // back.
        script.on<HomeDialog>([&](HomeDialog *home) {
            first = home;
            auto *list = child<QListWidget>(home, "listRecent");
            list->setCurrentRow(0);
            QTest::keyClick(list, Qt::Key_Return);
        });
        // The warning comes between the two openings. It offers a single button, Cancel, which is
        // therefore the answer.
        m_prompts->answerMessage(QMessageBox::Cancel);
        script.on<HomeDialog>([&](HomeDialog *home) {
            QCOMPARE(home, first);
            home->reject();
        });
        window.start();

        // Zero pending means that both handlers ran, so the home screen really came back after the
        // warning.
        QCOMPARE(script.pending(), 0);
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call warning = m_prompts->calls().first();
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.parent, &window);
        QCOMPARE(warning.title, QStringLiteral("Opening project..."));
        QCOMPARE(warning.text, QStringLiteral("The selected item \n('%1')\n does not exist!").arg(gone));
        QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
        QCOMPARE(currentDocument(), nullptr);
    }

    // --- home loop and new project --------------------------------------------------------

    void rejectedHomeScreenEndsTheLoop()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        // Placed before start(), so it sees the first showing too; a count of 1 means that
        // rejecting did not bring the home screen back.
        ShownCount homes("HomeDialog");
        ModalScript script;
        script.on<HomeDialog>([](HomeDialog *home) { home->reject(); });
        window.start();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(homes.count, 1);
    }

    void homeScreenComesBackUntilACommandSucceeds()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        ShownCount homes("HomeDialog");
        ModalScript script;
        HomeDialog *first = nullptr;
        script.on<HomeDialog>([&](HomeDialog *home) {
            first = home;
            QTest::mouseClick(child<QToolButton>(home, "button_projects_open"), Qt::LeftButton);
        });
        // A cancelled chooser makes the open command fail, and that brings the home screen back
        // for a second try.
        m_prompts->answerOpenFile(QString());
        script.on<HomeDialog>([&](HomeDialog *home) {
            QCOMPARE(home, first);
            QTest::mouseClick(child<QToolButton>(home, "button_projects_open"), Qt::LeftButton);
        });
        m_prompts->answerOpenFile(m_demoFile);
        window.start();

        QCOMPARE(script.pending(), 0);
        // Two showings of one dialog: the first, and the return after the cancelled chooser. The
        // successful opening ends the loop, or there would be a third.
        QCOMPARE(homes.count, 2);
        QCOMPARE(currentDocument()->getFilePath(), m_demoFile);
    }

    void newProjectComesFromTheWizard_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("finished") << true;
        QTest::newRow("cancelled") << false;
    }

    void newProjectComesFromTheWizard()
    {
        QFETCH(bool, accepted);
        MainWindow window;
        CurrentDocumentOwner owner;
        QPointer<Document> previous = makeCurrentProject(window);
        LiveObjects live;
        ModalScript script;
        script.on<NewProjectWizard>([accepted](NewProjectWizard *wizard) {
            if (!accepted) {
                clickWizardButton(*wizard, QWizard::CancelButton);
                return;
            }
            auto *name = child<QLineEdit>(wizard, "input_project");
            // The field may hold a proposed name. Typed keys would be added to it and the project
            // would not be called "Pier".
            name->clear();
            QTest::keyClicks(name, QStringLiteral("Pier"));
            clickWizardButton(*wizard, QWizard::NextButton);
            clickWizardButton(*wizard, QWizard::FinishButton);
        });
        QCOMPARE(window.newProject(), accepted);
        QCOMPARE(script.pending(), 0);

        if (!accepted) {
            QCOMPARE(currentDocument(), previous.data());
            // A document begun for the cancelled wizard must be gone again; the previous one is
            // older than the counter and is not included.
            QCOMPARE(live.count<Document>(), 0);
            return;
        }
        Document *document = currentDocument();
        QCOMPARE(document->getProjectName(), QStringLiteral("Pier"));
        QTRY_VERIFY(previous.isNull());
        // A project that has not been saved yet must not be listed, since its file doesn't exist.
        QVERIFY(storedHistory().getItems().isEmpty());

        // The wizard named the file: saving writes it there and records it.
        const QString path = m_dir + QStringLiteral("/Pier.ktv");
        QCOMPARE(document->getFilePath(), path);
        QVERIFY(!QFile::exists(path));
        // No chooser answer is queued, so this save has to use the path that the wizard set.
        QVERIFY(window.saveProject(false));
        QCOMPARE(projectNameInFile(path), QStringLiteral("Pier"));
        QCOMPARE(storedHistory().getItems().size(), 1);
        QCOMPARE(storedHistory().getItems().first().getString(QStringLiteral("filepath")), path);
    }

    // --- confirmation before the project is replaced ---------------------------------------

    void replacingCommandsAskFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("firmwareUpdateRuns");
        // Four commands with two situations each give eight rows, so every replacing command is
        // tried with both questions.
        for (const char *command : {"new", "open", "download", "update"}) {
            QTest::addRow("%s, unsaved changes kept", command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s, firmware update running", command) << QString::fromLatin1(command) << true;
        }
    }

    void replacingCommandsAskFirst()
    {
        QFETCH(QString, command);
        QFETCH(bool, firmwareUpdateRuns);
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *document = makeCurrentProject(window);
        // Gives the project its server data, so that the update command has a project on the
        // server to work with.
        document->setProperties(demoServerItem());
        editAnAnchor(document);
        QPointer<OTAAutoForm> automatic;
        if (firmwareUpdateRuns) {
            // A firmware window with its automatic update window, as a running update keeps them.
            auto *firmware = new OTAWindow(&window);
            automatic = new OTAAutoForm(firmware, {}, firmware->fileRecord());
            m_prompts->answerMessage(QMessageBox::Ok);
        } else {
            m_prompts->answerMessage(QMessageBox::No);
        }

        LiveObjects live;
        // The counters start after the firmware windows are made, so they see what the command
        // does. Scripted prompts open no window, which is why the count can be 0 although a
        // question was asked.
        ShownCount windows("QDialog");
        if (command == QLatin1String("new")) {
            QVERIFY(!window.newProject());
        } else if (command == QLatin1String("open")) {
            QVERIFY(!window.openProject(QString(), true));
        } else if (command == QLatin1String("download")) {
            QVERIFY(!window.downloadProject(IProperties(), true));
        } else {
            // The update is started through its menu action and gives no result to check; the
            // checks below have to show that nothing happened.
            action(window, "action_server_update")->trigger();
        }

        QCOMPARE(windows.count, 0);
        QCOMPARE(currentDocument(), document);
        QVERIFY(document->hasChanges());
        QCOMPARE(live.count<Document>(), 0);
        // The question comes before any contact with the server, so a refusal must leave the
        // request log empty.
        QVERIFY(m_server.requestLog().isEmpty());
        // One question in either case: with a firmware update running, the unsaved changes are not
        // asked about as well.
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call question = m_prompts->calls().first();
        if (firmwareUpdateRuns) {
            QCOMPARE(question.kind, ScriptedPrompts::Kind::Message);
            // The message belongs to the automatic update window, the one that blocks the command,
            // and not to the main window.
            QCOMPARE(question.parent, automatic.data());
            QCOMPARE(question.icon, QMessageBox::Question);
            QCOMPARE(question.title, QStringLiteral("Auto OTA"));
            QCOMPARE(question.text, QStringLiteral("The application cannot be closed because automatic firmware is "
                                                   "currently being executed!"));
            QCOMPARE(question.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            return;
        }
        QCOMPARE(question.kind, ScriptedPrompts::Kind::Message);
        QCOMPARE(question.parent, &window);
        // Asked under the command that replaces the project.
        QCOMPARE(question.title, command == QLatin1String("update") ? QStringLiteral("Update from server")
                                                                     : QStringLiteral("Close Confirmation"));
        QCOMPARE(question.text, QStringLiteral("Current project has unsaved changes. Continue anyway?"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        // Return answers No: a keystroke never throws the changes away.
        QCOMPARE(question.defaultButton, QMessageBox::No);
    }

    void firmwareWindowThatAgreesClosesAndNothingIsAsked()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        makeCurrentProject(window);
        QPointer<OTAWindow> ota = new OTAWindow(&window);
        ota->show();
        // The window agrees to close because no automatic update runs in it. That alone must not
        // cause a question, and the project has no unsaved edit either.
        QVERIFY(window.confirmCloseDocument());
        QVERIFY(m_prompts->calls().isEmpty());
        QTRY_VERIFY(ota.isNull());
    }

    void closingForExitRemovesTheCrashCopy()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *document = makeCurrentProject(window);
        // Both files are written, so the test shows that the backup goes too and not just the
        // newest copy.
        writeAutoSaveFiles();
        window.closeCurrentDocument();
        QVERIFY(!QFile::exists(autoSavePath()));
        QVERIFY(!QFile::exists(autoSavePath(AutoSaveService::BackupFile)));
        // Closing a document empties its places.
        QVERIFY(document->getPlaceModel()->getLocations().isEmpty());
    }

    // --- server projects ----------------------------------------------------------------

    void downloadMakesTheServerProjectCurrent()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        QPointer<Document> previous = makeCurrentProject(window);
        // An unusual shape, so that the check below can tell a restored cursor from one merely
        // reset to the arrow.
        window.setCursor(Qt::CrossCursor);

        QVERIFY(window.downloadProject(demoServerItem(), false));

        Document *document = currentDocument();
        QVERIFY(document != previous.data());
        QVERIFY(!document->isLoadFromFile());
        QCOMPARE(document->getProjectToken(), m_demoProject);
        QCOMPARE(document->getNodesModel()->getAnchors().size(), 20);
        QVERIFY(action(window, "action_ota")->isEnabled());
        QVERIFY(action(window, "action_login")->isEnabled());
        QVERIFY(document->getTDOAModel()->getSelectedSchedule());
        QCOMPARE(document->getTDOAModel()->getSelectedSchedule()->getUID(), m_activeScheduleUid);
        QCOMPARE(window.cursor().shape(), Qt::CrossCursor);
        // Index 0 is the top of the history: the project used last comes first.
        QCOMPARE(storedHistory().findServerItem(document->getProperties()), 0);
        QTRY_VERIFY(previous.isNull());

        // Then the plans' pictures, one request per floor plan that has a picture.
        QStringList expected;
        for (const FloorPlan *plan : document->getPlaceModel()->getFloorPlans()) {
            if (!plan->getUrl().isEmpty())
                expected << QUrl(plan->getUrl()).path();
        }
        // Guards the comparison below: with no pictures expected, an empty request list would
        // pass.
        QCOMPARE(expected.size(), 2);
        // The pictures may be requested in any order, so both lists are sorted before they are
        // compared.
        std::sort(expected.begin(), expected.end());
        // A function and not a list, because QTRY_COMPARE has to read the request log again each
        // time until the last picture has been asked for.
        const auto imageRequests = [this] {
            QStringList paths;
            for (const SimRequest &request : m_server.requests(QStringLiteral("GET"), QStringLiteral("media/*")))
                paths << request.path;
            std::sort(paths.begin(), paths.end());
            return paths;
        };
        QTRY_COMPARE(imageRequests(), expected);
    }

    void rejectedDownloadKeepsThePreviousProject()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        Document *previous = makeCurrentProject(window);
        window.setCursor(Qt::CrossCursor);
        // The project's data is refused partway, after the command has begun its work, so the test
        // covers cleaning up a started download and not a refused start.
        m_server.addFault(SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/locations/"), 500));

        LiveObjects live;
        m_prompts->answerMessage(QMessageBox::No);
        QVERIFY(!window.downloadProject(demoServerItem(), false));

        QCOMPARE(m_prompts->calls().size(), 1);
        // The report names the read that the server refused.
        const QString cause = failureCause(m_prompts->calls().first().text);
        QVERIFY2(cause.contains(QStringLiteral("api/locations/")) && cause.contains(QStringLiteral("500")),
                 qPrintable(m_prompts->calls().first().text));
        QCOMPARE(currentDocument(), previous);
        // The document that was being filled must be gone, or each failed download would leave one
        // in memory.
        QCOMPARE(live.count<Document>(), 0);
        // The cursor has to come back on the failing path as well, not just after a successful
        // download.
        QCOMPARE(window.cursor().shape(), Qt::CrossCursor);
        QVERIFY(window.windowTitle().contains(QStringLiteral("Depot work")));
    }

    // A person's way from the home screen to the demo project on the server.
    void homeScreenToADownloadedProject()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        ShownCount wizards("ProjectTokenWizard");
        ModalScript script;
        script.on<HomeDialog>([](HomeDialog *home) {
            QTest::mouseClick(child<QToolButton>(home, "button_projects_connect"), Qt::LeftButton);
        });
        // The button's click opens the wizard, and this handler logs in and picks the row by its
        // full text, address included.
        script.on<ProjectTokenWizard>([this](ProjectTokenWizard *wizard) {
            logInAndPickProject(*wizard, m_server.baseUrl(), kAdmin, kDemoPassword, kDemoRow);
        });
        window.start();

        QCOMPARE(script.pending(), 0);
        // One wizard for the whole way: a second one would mean that the user had to log in again
        // for the download.
        QCOMPARE(wizards.count, 1);
        Document *document = currentDocument();
        QVERIFY(document);
        QCOMPARE(document->getProjectName(), QString::fromLatin1(SimDemo::ProjectName));
        QCOMPARE(document->getNodesModel()->getAnchors().size(), 20);
        QVERIFY2(window.windowTitle().startsWith(QStringLiteral("Morvande 2.8.6 | Server connection: ")),
                 qPrintable(window.windowTitle()));
    }

    void commitSendsTheEditedAnchor_data()
    {
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("accepted") << false;
        QTest::newRow("server fails") << true;
    }

    void commitSendsTheEditedAnchor()
    {
        QFETCH(bool, serverFails);
        {
            Document elsewhere;
            // Another server is put into the history first, so the last check can show that the
            // commit's server moves ahead of it.
            elsewhere.setProjectProperty(QStringLiteral("url"), QStringLiteral("http://other.example"));
            DocHistory history;
            history.insertServer(&elsewhere);
            QVERIFY(history.save());
        }
        MainWindow window;
        CurrentDocumentOwner owner;
        ModalScript script;
        script.on<HomeDialog>([](HomeDialog *home) { home->reject(); });
        window.start();
        QVERIFY(window.downloadProject(demoServerItem(), false));
        Document *document = currentDocument();
        editAnAnchor(document);
        const QString anchorUid = document->getNodesModel()->getAnchors().first()->getUID();
        writeAutoSaveFiles();
        // Forgets the download's requests, so the count below holds what the commit sent.
        m_server.clearRequestLog();
        const QString route = QStringLiteral("api/anchors/") + anchorUid;
        if (serverFails) {
            // The fault is set for this anchor's own address, so the commit fails at exactly the
            // change that was edited.
            m_server.addFault(SimFault::withStatus(QStringLiteral("PUT"), route, 500));
            m_prompts->answerMessage(QMessageBox::No);
        }

        action(window, "action_server_commit")->trigger();

        // One request in both rows: a refused change is not sent a second time.
        QCOMPARE(m_server.requests(QStringLiteral("PUT"), route).size(), 1);
        // A failed commit has the crash copy written again (what it sent is marked now).
        QTRY_VERIFY(!AutoSaveService::GetInstance()->isWriting());
        // Success removes the crash copies because the server has the work; failure has to leave
        // both. The same goes for the mark of unsaved changes in the next check.
        QCOMPARE(autoSaveFilesExist(), serverFails);
        QCOMPARE(document->hasChanges(), serverFails);
        QCOMPARE(storedHistory().getUrls(), (QStringList{m_server.baseUrl(), QStringLiteral("http://other.example")}));
    }

    void uploadOpensTheServersCopy()
    {
        const QString path = saveSmallFile(m_dir + QStringLiteral("/small.ktv"));
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(window.openProject(path, false));
        // Watched because the upload replaces this project by the server's copy, after which the
        // file project has to be deleted.
        QPointer<Document> fileProject = currentDocument();
        QString target;
        // An empty project of its own, so the two anchors counted on the server below can come
        // from this upload alone.
        const QString targetName = addUploadTarget(&target);
        ShownCount wizards("ProjectTokenWizard");
        ModalScript script;
        script.on<ProjectTokenWizard>([&](ProjectTokenWizard *wizard) {
            logInAndPickProject(*wizard, m_server.baseUrl(), kAdmin, kDemoPassword, targetName);
        });
        // A new project has no location-service settings on the server yet: a warning.
        m_prompts->answerMessage(QMessageBox::No);

        action(window, "action_server_commit")->trigger();

        QCOMPARE(script.pending(), 0);
        QCOMPARE(wizards.count, 1);
        Document *document = currentDocument();
        QVERIFY(document != fileProject.data());
        QVERIFY(!document->isLoadFromFile());
        // The uid tells the chosen project from others of the company, so an upload into the wrong
        // one can't pass.
        QCOMPARE(document->getProjectToken(), target);
        QCOMPARE(document->getNodesModel()->getAnchors().size(), 2);
        // Counted on the server itself, while the line above counts what was read back into the
        // window.
        QCOMPARE(m_server.state().project(target)->collections.value(QStringLiteral("win_anchors")).size(), 2);
        QCOMPARE(storedHistory().getUrls().value(0), m_server.baseUrl());
        QTRY_VERIFY(fileProject.isNull());
    }

    void uploadThatDoesNotHappenKeepsTheProject_data()
    {
        QTest::addColumn<bool>("recovered");
        QTest::addColumn<QString>("method"); // of the request the server refuses; none: wizard cancelled
        QTest::addColumn<QString>("route");
        QTest::newRow("wizard cancelled") << false << QString() << QString();
        QTest::newRow("server refuses the upload") << false << "GET" << "api/locations/";
        QTest::newRow("server refuses a recovered project") << true << "POST" << "api/tdoa/settings/";
    }

    void uploadThatDoesNotHappenKeepsTheProject()
    {
        QFETCH(bool, recovered);
        QFETCH(QString, method);
        QFETCH(QString, route);
        // The recovered project is opened straight from the crash copy's path; the others come
        // from a file of their own.
        const QString path = saveSmallFile(recovered ? autoSavePath() : m_dir + QStringLiteral("/small.ktv"));
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(window.openProject(path, false));
        Document *document = currentDocument();
        if (!recovered)
            writeAutoSaveFiles();
        // Read after either way of making the copy, so that the end of the test can tell whether
        // it was left alone or written again.
        const QByteArray crashCopy = readFile(autoSavePath());
        const QString targetName = addUploadTarget();

        ModalScript script;
        script.on<ProjectTokenWizard>([&](ProjectTokenWizard *wizard) {
            if (method.isEmpty()) {
                clickWizardButton(*wizard, QWizard::CancelButton);
                return;
            }
            logInAndPickProject(*wizard, m_server.baseUrl(), kAdmin, kDemoPassword, targetName);
        });
        if (!method.isEmpty()) {
            // The login and the choice of project still succeed. Just the one named request is
            // refused, so the failure falls into the upload itself.
            m_server.addFault(SimFault::withStatus(method, route, 500));
            m_prompts->answerMessage(QMessageBox::No);
        }

        action(window, "action_server_commit")->trigger();

        QCOMPARE(script.pending(), 0);
        QCOMPARE(currentDocument(), document);
        QVERIFY(document->isLoadFromFile());
        // The wizard brought a server project with it. Were its token left on the file project,
        // later commands could take it for one on that server.
        QVERIFY(!document->getProperties().contains(QStringLiteral("project_token")));
        if (recovered) {
            // Written again with what the upload sent marked: the project as the window now
            // holds it.
            QTRY_VERIFY(!AutoSaveService::GetInstance()->isWriting());
            QVERIFY(readFile(autoSavePath()) != crashCopy);
            QCOMPARE(projectNameInFile(autoSavePath()), document->getProjectName());
        } else {
            // For a project from its own file the crash copy has to be byte for byte as before,
            // after a cancelled wizard as after a refused upload.
            QCOMPARE(readFile(autoSavePath()), crashCopy);
        }
        if (!method.isEmpty()) {
            // The refused request was really sent, and sent once, so the failure comes from the
            // fault and not from something earlier.
            QCOMPARE(m_server.requests(method, route).size(), 1);
            // A recovered project sends what it owes, without reading the server's lists.
            QCOMPARE(m_server.requests(QStringLiteral("GET"), QStringLiteral("api/locations/")).isEmpty(), recovered);
        }
    }

    // --- dialogs on the current project ---------------------------------------------------

    void networkCheckRunsAndItsCommandIsUncheckedAfterwards()
    {
        MainWindow window;
        QAction *verify = action(window, "action_diagram_verify");
        ModalScript script;
        bool checkedWhileOpen = false;
        script.on<ITDiagramVerifyDialog>([&](ITDiagramVerifyDialog *dialog) {
            // Read while the dialog is open: trigger() returns after it has closed, too late to
            // see the checked state.
            checkedWhileOpen = verify->isChecked();
            dialog->reject();
        });
        verify->trigger();
        QCOMPARE(script.pending(), 0);
        QVERIFY(checkedWhileOpen);
        QVERIFY(!verify->isChecked());
    }

    void projectDialogsOpenOnlyWithAProject_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("login") << "action_login" << "ProjectTokenDialog";
        QTest::newRow("properties") << "action_project_properties" << "ProjectPropertiesDialog";
    }

    void projectDialogsOpenOnlyWithAProject()
    {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        MainWindow window;
        CurrentDocumentOwner owner;
        QAction *commandAction = action(window, command.toLatin1().constData());
        // trigger() does nothing on a disabled action, so it is enabled by hand; the command
        // itself has to notice that there is no project.
        commandAction->setEnabled(true);
        {
            ShownCount shown(dialog.toLatin1().constData());
            commandAction->trigger();
            QCOMPARE(shown.count, 0);
        }

        Document *document = makeCurrentProject(window);
        // The login command works on a project of the server, so the built project gets the demo
        // project's data first.
        document->setProperties(demoServerItem());
        QString shown;
        ModalScript script;
        // Registered for QDialog, so it takes whatever dialog opens. A wrong one is closed too and
        // fails in the comparison of names instead of blocking the test.
        script.on<QDialog>([&](QDialog *opened) {
            shown = QString::fromLatin1(opened->metaObject()->className());
            opened->reject();
        });
        commandAction->trigger();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(shown, dialog);
    }
};

MORVANDE_TEST_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
