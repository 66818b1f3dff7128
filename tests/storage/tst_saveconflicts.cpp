#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/networkmanager.h"
#include "storage/itransfer.h"
#include "support/lostanswerfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simfault.h"

#include <QtTest>

#include <memory>

// Conflicts on "Save to server". One the program's own earlier request left behind (an open of
// the very association, carried out without its answer reaching the program) is settled, and
// the save ends as a clean one. Any other is the user's: the server refuses a node's MAC that
// somebody else's node holds, or a node is carried by somebody else's anchor (of whatever
// name), or an insert is refused as a conflict. It is said in words that name both sides and
// what to do, nothing of theirs is closed or changed, and the rest of the save goes on; once
// the conflict is gone the next save completes the project.

namespace {

const QString kOwnOpen = QStringLiteral("association our earlier open made");
const QString kNodeOnServer = QStringLiteral("node of the same MAC somebody else put on the server");
const QString kNamesakeAnchor = QStringLiteral("association on somebody else's anchor of our anchor's name");
const QString kOthersAnchor = QStringLiteral("association on somebody else's anchor");
const QString kRefusedZone = QStringLiteral("zone refused as a conflict");
const QString kRefusedSite = QStringLiteral("site refused as a conflict");

const QString kNewAnchor = QStringLiteral("D-anchor 1");

QString groundFloorUid(const SimState::Project &project)
{
    for (const QJsonObject &area : project.collections.value(QStringLiteral("sublocations"))) {
        if (area.value(QStringLiteral("name")).toString() == QLatin1String("Ground floor"))
            return area.value(QStringLiteral("uid")).toString();
    }
    return QString();
}

// An anchor put on the server beside the project, on the ground floor.
QString addServerAnchor(SimServer &server, const QString &project, const QString &name)
{
    const QString area = groundFloorUid(*server.state().project(project));
    return server
        .addItem(project, QStringLiteral("win_anchors"),
                 QJsonObject{{"name", name},
                             {"type", "ANCHOR"},
                             {"position", QJsonObject{{"x", 9000}, {"y", 2500}, {"z", 3000}, {"sl_uid", area}}}})
        .value(QStringLiteral("uid"))
        .toString();
}

// The collections that differ from the clean save's, but those named.
QStringList differences(const QMap<QString, QStringList> &content, const QMap<QString, QStringList> &clean,
                        const QStringList &except = {})
{
    QStringList differing;
    for (auto it = clean.cbegin(); it != clean.cend(); ++it) {
        if (!except.contains(it.key()) && content.value(it.key()) != it.value())
            differing << it.key();
    }
    return differing;
}

// The requests of the last run that change the server's items or associations.
QStringList changes(SimServer &server)
{
    QStringList lines;
    for (const SimRequest &request : server.requestLog()) {
        const QString path = request.apiPath();
        if (request.method != QLatin1String("GET") && !path.startsWith(QLatin1String("api/tdoa/settings")))
            lines << request.method + QLatin1Char(' ') + path;
    }
    return lines;
}

} // namespace

class TestSaveConflicts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void conflictLeftByAnEarlierRequestIsSettled_data();
    void conflictLeftByAnEarlierRequestIsSettled();
    void conflictForTheUserLetsTheSaveGoOn_data();
    void conflictForTheUserLetsTheSaveGoOn();

private:
    static void addPaths(const QStringList &scenarios);
    LostAnswerFixture &fixture(int path) { return path == 0 ? m_commit : m_recovered; }

    LostAnswerFixture m_commit{LostAnswerFixture::Path::Commit};
    LostAnswerFixture m_recovered{LostAnswerFixture::Path::RecoveredUpload};
};

void TestSaveConflicts::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_commit.start());
    QVERIFY(m_recovered.start());
}

void TestSaveConflicts::addPaths(const QStringList &scenarios)
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("scenario");
    for (const QString &scenario : scenarios) {
        QTest::newRow(qPrintable(QStringLiteral("commit, ") + scenario)) << 0 << scenario;
        QTest::newRow(qPrintable(QStringLiteral("recovered upload, ") + scenario)) << 1 << scenario;
    }
}

void TestSaveConflicts::conflictLeftByAnEarlierRequestIsSettled_data()
{
    addPaths({kOwnOpen});
}

void TestSaveConflicts::conflictLeftByAnEarlierRequestIsSettled()
{
    QFETCH(int, path);
    LostAnswerFixture &lost = fixture(path);
    std::unique_ptr<Document> document = lost.projectToSave();
    QVERIFY(document);
    SimServer &server = lost.server();
    const QString project = lost.target();
    // An earlier open of this very association reaches the server only now, after the save
    // read the associations: the save's own open meets it as a conflict.
    bool arrived = false;
    const QMetaObject::Connection late = QObject::connect(&server, &SimServer::requestReceived, &server,
                                                          [&](const SimRequest &request) {
        if (arrived || request.method != QLatin1String("POST")
            || request.apiPath() != QLatin1String("api/anchor_assoc/"))
            return;
        const QString owner = request.json().object().value(QStringLiteral("win_uid")).toString();
        const QString mac = request.json().object().value(QStringLiteral("mac_address")).toString();
        arrived = server.openAssociation(project, true, owner, mac);
    });
    std::unique_ptr<ITransfer> job = lost.saveJob(document.get());
    const TransferRun run = runTransfer(job.get());
    job.reset();
    QObject::disconnect(late);
    QVERIFY(arrived);
    QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
    QVERIFY2(run.errorsAt(ApiError::Error).isEmpty() && run.errorsAt(ApiError::Critical).isEmpty(),
             qPrintable(run.errors.join('\n')));
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());
    QCOMPARE(lost.itemsNotOnServer(document.get()), QStringList());
    QCOMPARE(differences(lost.content(), lost.clean()), QStringList());
    QCOMPARE(server.requests(QStringLiteral("PUT"), QStringLiteral("api/anchor_assoc/close")).size(), 0);

    // Nothing is left for the next save to send, and no conflict comes back.
    server.clearRequestLog();
    job = lost.saveJob(document.get());
    const TransferRun again = runTransfer(job.get());
    job.reset();
    QVERIFY2(again.ok && again.errors.filter(QStringLiteral("409")).isEmpty(), qPrintable(again.errors.join('\n')));
    if (path == 0)
        QCOMPARE(changes(server), QStringList());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestSaveConflicts::conflictForTheUserLetsTheSaveGoOn_data()
{
    addPaths({kOthersAnchor, kNamesakeAnchor, kNodeOnServer, kRefusedZone, kRefusedSite});
}

void TestSaveConflicts::conflictForTheUserLetsTheSaveGoOn()
{
    QFETCH(int, path);
    QFETCH(QString, scenario);
    LostAnswerFixture &lost = fixture(path);
    std::unique_ptr<Document> document = lost.projectToSave();
    QVERIFY(document);
    SimServer &server = lost.server();
    const QString project = lost.target();
    QString others;
    // The words name the item in conflict, and the collections its conflict keeps from the
    // server (the item itself, what lies in it, an association).
    QStringList named;
    QStringList waiting;
    QStringList owed;
    QString othersNode;
    if (scenario == kOthersAnchor || scenario == kNamesakeAnchor) {
        const QString name = scenario == kOthersAnchor ? QStringLiteral("Z-9") : kNewAnchor;
        others = addServerAnchor(server, project, name);
        QVERIFY(server.openAssociation(project, true, others, UploadEdits::newMac(1)));
        named = QStringList{UploadEdits::newMac(1), QLatin1Char('"') + name + QLatin1Char('"'),
                            QStringLiteral("\"D-anchor 1\"")};
        waiting = QStringList{QStringLiteral("associations"), QStringLiteral("win_anchors")};
        owed = QStringList{kNewAnchor};
    } else if (scenario == kNodeOnServer) {
        othersNode = server
                         .addItem(project, QStringLiteral("nodes"),
                                  QJsonObject{{"mac_address", UploadEdits::newMac(1)},
                                              {"name", "Somebody's radio"},
                                              {"node_type", "WIN"}})
                         .value(QStringLiteral("uid"))
                         .toString();
        named = QStringList{QStringLiteral("\"Radio 1\""), QStringLiteral("\"Somebody's radio\"")};
        waiting = QStringList{QStringLiteral("nodes")};
        owed = QStringList{QStringLiteral("Radio 1")};
    } else if (scenario == kRefusedZone) {
        server.addFault(SimFault::withStatus(QStringLiteral("POST"), QStringLiteral("api/zones/"), 409));
        named = QStringList{QStringLiteral("\"Dock gate\"")};
        waiting = QStringList{QStringLiteral("zones")};
        owed = QStringList{QStringLiteral("Dock gate")};
    } else {
        server.addFault(SimFault::withStatus(QStringLiteral("POST"), QStringLiteral("api/locations/"), 409));
        named = QStringList{QStringLiteral("\"Annex\"")};
        waiting = QStringList{QStringLiteral("locations"), QStringLiteral("sublocations"), QStringLiteral("floorplans")};
        owed = QStringList{QStringLiteral("Annex"), QStringLiteral("Annex hall"), QStringLiteral("Annex plan")};
    }

    std::unique_ptr<ITransfer> job = lost.saveJob(document.get());
    const TransferRun run = runTransfer(job.get());
    job.reset();
    server.clearFaults();
    QVERIFY(run.finished);
    // Said once, in words that name it and say what to do; nothing worse.
    QStringList said = run.errorsAt(ApiError::Error);
    for (const QString &name : qAsConst(named))
        said = said.filter(name);
    QVERIFY2(said.size() == 1 && said.first().contains(QStringLiteral("save again")), qPrintable(run.errors.join('\n')));
    QVERIFY2(run.errorsAt(ApiError::Error).size() == 1 || path == 1, qPrintable(run.errors.join('\n')));
    QVERIFY2(run.errorsAt(ApiError::Critical).isEmpty(), qPrintable(run.errors.join('\n')));
    // Everything else reached the server: the steps after the conflict too.
    QCOMPARE(differences(lost.content(), lost.clean(), waiting), QStringList());
    QStringList stillOwed;
    for (const QString &line : UploadEdits::owedItems(document.get()))
        stillOwed << line.section(QLatin1String(" ("), 0, 0);
    stillOwed.sort();
    owed.sort();
    QCOMPARE(stillOwed, owed);

    if (!others.isEmpty()) {
        // Nothing of theirs was closed or changed; the user freed the node on the server.
        QCOMPARE(server.requests(QStringLiteral("PUT"), QStringLiteral("api/anchor_assoc/close")).size(), 0);
        QCOMPARE(server.requests(QString(), QStringLiteral("api/anchors/") + others).size(), 0);
        SimState::closeAssociationOfOwner(*server.state().project(project), true, others,
                                          server.state().nowMs());
    }
    if (!othersNode.isEmpty()) {
        // Nothing of theirs was taken over or changed; the user removed it on the server.
        QCOMPARE(server.requests(QString(), QStringLiteral("api/nodes/") + othersNode).size(), 0);
        QVERIFY(SimState::removeItem(*server.state().project(project), QStringLiteral("nodes"), othersNode));
    }
    // Once the conflict is gone, the next save completes the project.
    job = lost.saveJob(document.get());
    const TransferRun again = runTransfer(job.get());
    job.reset();
    QVERIFY2(again.ok && again.errorsAt(ApiError::Error).isEmpty(), qPrintable(again.errors.join('\n')));
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());
    QCOMPARE(differences(lost.content(), lost.clean(),
                         others.isEmpty() ? QStringList() : QStringList{QStringLiteral("win_anchors")}),
             QStringList());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

MORVANDE_TEST_MAIN(TestSaveConflicts)
#include "tst_saveconflicts.moc"
