#include "app/mainwindow.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "project/homedialog.h"
#include "project/projecttokenwizard.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/tokenwizarddriver.h"
#include "support/transferrun.h"
#include "support/widgetlookup.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include "simserver/simdemo.h"
#include "simserver/simfault.h"
#include "simserver/simserver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

// Every kind of save, to a file or to a server: once it has succeeded, the crash copy of
// what it saved is gone and the lamp says there is nothing to save, also after the save
// time that the last edit had set.

namespace {
const QString kAdmin = QString::fromLatin1(SimDemo::AdminEmail);
// Long enough that the edit just before the save leaves a save time pending through it.
constexpr int kSoftMs = 1500;
constexpr int kHardMs = 6000;

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

// An unsaved move of the project's first anchor, announced as the plan announces one.
void moveFirstAnchor(Document *document, int byMm)
{
    Anchor *anchor = document->getNodesModel()->getAnchors().first();
    anchor->insert(QStringLiteral("loc_x"), anchor->getInt(QStringLiteral("loc_x")) + byMm);
    document->getNodesModel()->updateAnchor(anchor, true);
}

// The self-localisation mode's worked-out position of the project's first anchor, not yet
// saved into it.
void workOutFirstAnchor(MainWindow &window, Document *document)
{
    const Anchor *anchor = document->getNodesModel()->getAnchors().first();
    WinLocModule *module = WinLocModule::GetInstance();
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *item = new ClusterItem(ClusterItem::UnusedAnchor, root);
    item->insert("item_uid", anchor->getUID());
    item->insert("x2", anchor->getInt("loc_x") + 777);
    item->insert("y2", anchor->getInt("loc_y"));
    item->insert("z", anchor->getInt("loc_z"));
    item->insert("item_locked", anchor->getBool("locked"));
    module->setCurrentRoot(root);
    module->setConnection(true, &window);
    AutoSaveService::GetInstance()->noteChange(QStringLiteral("test"));
}
// An area that holds anchors, none of them a master or a distributor of the location
// settings: deleting it leaves settings the server takes without a warning. The areas come
// in no fixed order.
SubLocation *areaOutsideTheSchedule(Document *document)
{
    const TDOASettings &settings = document->getTDOAModel()->getSettings();
    QSet<QString> busy;
    for (const QVariant &entry : settings.getMastersVariant() + settings.getDistributorsVariant())
        busy.insert(entry.toMap().value(QStringLiteral("anchor_uid")).toString());
    for (SubLocation *area : document->getPlaceModel()->getSubLocations()) {
        bool holds = false;
        bool holdsBusy = false;
        for (const Anchor *anchor : document->getNodesModel()->getAnchors()) {
            if (anchor->getSubLocationUID() != area->getUID())
                continue;
            holds = true;
            holdsBusy = holdsBusy || busy.contains(anchor->getUID());
        }
        if (holds && !holdsBusy)
            return area;
    }
    return nullptr;
}

// The window as the application starts it, the home screen closed.
struct StartedWindow
{
    MainWindow window;
    CurrentDocumentOwner owner;
    ModalScript script;
    StartedWindow()
    {
        script.on<HomeDialog>([](HomeDialog *home) { home->reject(); });
        window.start();
    }
};
} // namespace

class TestSavedWorkCrashCopy : public QObject
{
    Q_OBJECT
private:
    SimServer m_server;
    QString m_demoProject;
    int m_round = 0;

    QString smallFile(const QString &path)
    {
        std::unique_ptr<Document> document = DocumentBuilder::build(
            R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500}, {"name": "A2", "area": "Annex", "x": 800}]})");
        return saveToFile(document.get(), path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
        QVERIFY(m_server.listen());
        m_demoProject = m_server.seedDemo();
    }

    void cleanup()
    {
        if (WinLocModule *module = WinLocModule::GetInstance())
            module->clear();
        AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
    }

    void noCrashCopyOutlivesASave_data()
    {
        QTest::addColumn<QString>("save");
        QTest::newRow("save of a new project to a file") << "new file";
        QTest::newRow("save over its file") << "file";
        QTest::newRow("save as another file") << "save as";
        QTest::newRow("self-localisation save") << "winloc save";
        QTest::newRow("commit") << "commit";
        QTest::newRow("self-localisation commit") << "winloc commit";
        QTest::newRow("commit of an area deleted with what it holds") << "area deleted";
        QTest::newRow("upload of a file project") << "upload";
    }

    void noCrashCopyOutlivesASave()
    {
        QFETCH(QString, save);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("round-%1").arg(++m_round));
        AutoSaveService *service = AutoSaveService::GetInstance();
        service->setIntervals(kSoftMs, kHardMs);
        ScriptedPrompts prompts;
        StartedWindow started;
        MainWindow &window = started.window;
        ModalScript &script = started.script;

        const bool fromServer = save == QLatin1String("commit") || save == QLatin1String("winloc commit")
                                || save == QLatin1String("area deleted");
        if (fromServer) {
            QVERIFY(window.downloadProject(demoServerItem(m_server, m_demoProject), false));
        } else if (save == QLatin1String("new file")) {
            window.setCurrentDocument(DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall"}]})").release(),
                                      false);
        } else {
            const QString path = smallFile(QDir(folder).filePath(QStringLiteral("small.ktv")));
            QVERIFY(!path.isEmpty());
            QVERIFY(window.openProject(path, false));
        }
        Document *document = currentDocument();
        QVERIFY(document);

        // The work, and its crash copy written.
        QSignalSpy written(service, &AutoSaveService::WriteFinished);
        if (save.startsWith(QLatin1String("winloc"))) {
            workOutFirstAnchor(window, document);
        } else if (save == QLatin1String("area deleted")) {
            SubLocation *area = areaOutsideTheSchedule(document);
            QVERIFY(area);
            area->setDeleteFlag(true);
            document->getPlaceModel()->updateSubLocation(area);
        } else {
            moveFirstAnchor(document, 250);
        }
        service->createFile();
        QVERIFY(written.wait(10000));
        QVERIFY(service->isAutoSaveKtvExist());
        QCOMPARE(service->getStatus(), AutoSaveService::Saved);
        // One more edit just before the save: its save time comes after the save.
        if (!save.startsWith(QLatin1String("winloc")) && save != QLatin1String("area deleted"))
            moveFirstAnchor(document, 10);
        written.clear();

        if (save == QLatin1String("new file")) {
            prompts.answerSaveFile(QDir(folder).filePath(QStringLiteral("new.ktv")));
            QVERIFY(window.saveProject(false));
        } else if (save == QLatin1String("file")) {
            QVERIFY(window.saveProject(false));
        } else if (save == QLatin1String("save as")) {
            prompts.answerSaveFile(QDir(folder).filePath(QStringLiteral("other.ktv")));
            QVERIFY(window.saveProject(true));
        } else if (save == QLatin1String("winloc save")) {
            child<QAction>(&window, "action_winloc_save")->trigger();
        } else if (save == QLatin1String("winloc commit")) {
            child<QAction>(&window, "action_winloc_commit")->trigger();
        } else if (save == QLatin1String("upload")) {
            const QString target =
                m_server.addProject(m_server.state().user(kAdmin)->companyUid, QStringLiteral("Target %1").arg(m_round));
            script.on<ProjectTokenWizard>([&](ProjectTokenWizard *wizard) {
                logInAndPickProject(*wizard, m_server.baseUrl(), kAdmin, QString::fromLatin1(SimDemo::Password),
                                    QStringLiteral("Target %1").arg(m_round));
            });
            // A new project has no location-service settings on the server yet: a warning.
            prompts.answerMessage(QMessageBox::No);
            child<QAction>(&window, "action_server_commit")->trigger();
            QVERIFY(currentDocument() != document);
            QCOMPARE(currentDocument()->getProjectToken(), target);
            document = currentDocument();
        } else {
            child<QAction>(&window, "action_server_commit")->trigger();
        }

        QVERIFY(!service->hasUnsavedWork(currentDocument()));
        QCOMPARE(service->getStatus(), AutoSaveService::NotSaved);
        QVERIFY(!service->isAutoSaveKtvExist());
        QVERIFY(!service->isAutoSaveBakExist());
        // A save to the server has its crash copy written before it sends anything; once it is
        // over, the save time of the last edit passes, and the check after it: nothing comes back.
        written.clear();
        QTest::qWait(kSoftMs + 2 * AutoSaveService::kCheckIntervalMs);
        QCOMPARE(written.count(), 0);
        QCOMPARE(service->getStatus(), AutoSaveService::NotSaved);
        QVERIFY(!service->isAutoSaveKtvExist());
        QVERIFY(!service->isAutoSaveBakExist());
    }

    // A commit the server refuses in part keeps a crash copy of what it could not send, and
    // of nothing else.
    void refusedItemKeepsItsCrashCopy()
    {
        AutoSaveService *service = AutoSaveService::GetInstance();
        service->setIntervals(kSoftMs, kHardMs);
        ScriptedPrompts prompts;
        StartedWindow started;
        MainWindow &window = started.window;
        QVERIFY(window.downloadProject(demoServerItem(m_server, m_demoProject), false));
        Document *document = currentDocument();
        moveFirstAnchor(document, 250);
        const QString route = QStringLiteral("api/anchors/") + document->getNodesModel()->getAnchors().first()->getUID();
        m_server.addFault(SimFault::withStatus(QStringLiteral("PUT"), route, 500));
        prompts.answerMessage(QMessageBox::No); // the details of the failure

        QSignalSpy written(service, &AutoSaveService::WriteFinished);
        child<QAction>(&window, "action_server_commit")->trigger();
        m_server.clearFaults();
        QVERIFY(document->hasChanges());
        QTRY_VERIFY_WITH_TIMEOUT(written.count() >= 1 && !service->isWriting(), 10000);
        QCOMPARE(service->getStatus(), AutoSaveService::Saved);
        QVERIFY(service->isAutoSaveKtvExist());
    }
};

MORVANDE_TEST_MAIN(TestSavedWorkCrashCopy)
#include "tst_savedworkcrashcopy.moc"
