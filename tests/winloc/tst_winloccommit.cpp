/*
 * Takes one worked-out anchor position through the commit action and checks both ends of it: the
 * request that reaches a simulated server and the anchor in the open document. The server and its
 * demo project are prepared once and stay up for the test. The test then logs in, downloads the
 * project, gives the module a one-item tree that refers to a real anchor, and triggers the
 * window's commit action. The order matters: the tree needs an anchor from the downloaded
 * document, and the module is connected to the window before the action fires.
 */
#include "app/mainwindow.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "project/homedialog.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include "simserver/simdemo.h"
#include "simserver/simserver.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

} // namespace

// The mode's commit, end to end: the worked-out position and lock reach the server.
class TestWinLocCommit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
        QVERIFY(m_server.listen());
        m_demoProject = m_server.seedDemo();
        // Long intervals keep autosave from firing during the test, where it could send requests
        // of its own.
        AutoSaveService::GetInstance()->setIntervals(3600 * 1000, 3600 * 1000);
        VornSetting::getInstance()->insert(QStringLiteral("documents_dir"), TestEnvironment::makeTempDir("docs"));
    }

    void commitSendsTheWorkedOutPosition()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        ModalScript script;
        // The scripted handler rejects the home dialog if start() opens it, so the test does not
        // wait for a user.
        script.on<HomeDialog>([](HomeDialog *home) { home->reject(); });
        window.start();
        const QString token = m_server.issueToken(QString::fromLatin1(SimDemo::AdminEmail));
        const IProperties login{{"url", m_server.baseUrl()},
                                {"login", QString::fromLatin1(SimDemo::AdminEmail)},
                                {"user_token", token},
                                {"access_login", QString::fromLatin1(SimDemo::AdminEmail)},
                                {"access_token", token},
                                {"project_token", m_demoProject},
                                {"project", QString::fromLatin1(SimDemo::ProjectName)}};
        QVERIFY(window.downloadProject(login, false));
        Document *document = currentDocument();
        QVERIFY(document);
        Anchor *anchor = document->getNodesModel()->getAnchors().first();
        // The height goes into the item unchanged, so the later check on z shows that the commit
        // carries it along with the new x and y.
        const int z = anchor->getInt("loc_z");

        WinLocModule *module = WinLocModule::GetInstance();
        auto *root = new ClusterItem(ClusterItem::Root);
        auto *item = new ClusterItem(ClusterItem::UnusedAnchor, root);
        // This uid ties the item to the document's anchor; the expected request path below ends in
        // the same uid.
        item->insert("item_uid", anchor->getUID());
        item->insert("x2", 4321);
        item->insert("y2", -1234);
        item->insert("z", z);
        item->insert("item_locked", true);
        module->setCurrentRoot(root);
        module->setConnection(true, &window);
        // Drops what login and download logged, leaving the commit's own requests to be counted.
        m_server.clearRequestLog();

        child<QAction>(&window, "action_winloc_commit")->trigger();

        const QList<SimRequest> puts =
            m_server.requests(QStringLiteral("PUT"), QStringLiteral("api/anchors/") + anchor->getUID());
        // The log is read straight after trigger(), so the request must have been made by then. A
        // count other than one ends the test here, before first() could run on an empty list.
        QCOMPARE(puts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(puts.first().body).object();
        const QJsonObject position = body.value("position").toObject();
        QCOMPARE(position.value("x").toInt(), 4321);
        QCOMPARE(position.value("y").toInt(), -1234);
        QCOMPARE(position.value("z").toInt(), z);
        QCOMPARE(body.value("locked").toBool(), true);
        // The commit also updates the local anchor, not just the server's copy.
        QCOMPARE(anchor->getInt("loc_x"), 4321);
        // Undone while the window still exists, since it is a local object destroyed at the end of
        // this function.
        module->setConnection(false, &window);
        module->clear();
    }

private:
    SimServer m_server;
    QString m_demoProject;
};

MORVANDE_TEST_MAIN(TestWinLocCommit)
#include "tst_winloccommit.moc"
