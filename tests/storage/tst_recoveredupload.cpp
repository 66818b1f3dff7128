#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodeassociation.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "storage/autosavetransfer.h"
#include "storage/autouploadtransfer.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "storage/itransfer.h"
#include "storage/loadfiletransfer.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include "simserver/simdemo.h"

#include <QtTest>

#include <memory>

// Work recovered after a crash and saved to the server: the server ends up as it does when
// the same edit is committed without the crash. Every item keeps its uid and its change
// flags through the auto-save file, so nothing is sent twice under a new uid.

namespace {

const QString kDraggedAnchor = QStringLiteral("A06");
constexpr int kDragMm = 1500;
constexpr int kCoverageMarginMm = 4000;

// Every item of the document as "uid flags", sorted, by the server's collection key.
QMap<QString, QStringList> documentItems(Document *document)
{
    QMap<QString, QStringList> items;
    const auto add = [&](const QString &key, const IProperties *item, const QString &uid) {
        items[key] << QStringLiteral("%1 %2").arg(uid).arg(item->getChangedFlags());
    };
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();
    for (const Location *site : places->getLocations())
        add("locations", site, site->getUID());
    for (const SubLocation *area : places->getSubLocations())
        add("sublocations", area, area->getUID());
    for (const FloorPlan *plan : places->getFloorPlans())
        add("floorplans", plan, plan->getUID());
    for (const Anchor *anchor : nodes->getAnchors())
        add("win_anchors", anchor, anchor->getUID());
    for (const TrackableObject *trackable : nodes->getAllTracks())
        add("trackable_objects", trackable, trackable->getUID());
    for (const DataNode *node : nodes->getAllNodes())
        add("nodes", node, node->getUID());
    const QList<NodeAssociation *> associations = nodes->getAssociations();
    for (const NodeAssociation *association : associations) {
        add("associations", association,
            association->getString("mac_address") + "@" + association->getString("win_uid")
                + association->getString("obj_uid"));
    }
    qDeleteAll(associations);
    for (const Zone *zone : document->getZoneModel()->getZones())
        add("zones", zone, zone->getUID());
    for (const TDOASchedule *schedule : document->getTDOAModel()->getAllSchedules())
        add("tdoa_schedules", schedule, schedule->getUID());
    for (const CoverageLayer *layer : document->getCoverageModel()->getAllLayers())
        add("location_service_coverage", layer, layer->getUID());
    for (const ITDiagramItem *item : document->getITDiagramModel()->getAllItems())
        add("it_diagram_items", item, item->getUID());
    for (QStringList &list : items)
        list.sort();
    return items;
}

// What the server holds of the project: per collection the items' uids, sorted; the open
// associations as "MAC@owner"; the TDOA settings and the dragged anchor's position as JSON
// text.
QMap<QString, QStringList> serverItems(const SimState::Project &project)
{
    QMap<QString, QStringList> items;
    for (auto it = project.collections.cbegin(); it != project.collections.cend(); ++it) {
        QStringList &uids = items[it.key()];
        for (const QJsonObject &item : it.value())
            uids << item.value("uid").toString();
        uids.sort();
    }
    QStringList &associations = items["associations"];
    for (const QVector<SimState::Association> *list : {&project.anchorAssociations, &project.trackableAssociations}) {
        for (const SimState::Association &association : *list) {
            if (association.open)
                associations << association.macAddress.toUpper() + "@" + association.ownerUid;
        }
    }
    associations.sort();
    items["settings"] = QStringList{
        QString::fromUtf8(QJsonDocument(project.tdoaSettings).toJson(QJsonDocument::Compact))};
    for (const QJsonObject &anchor : project.collections.value("win_anchors")) {
        if (anchor.value("name").toString() == kDraggedAnchor)
            items["dragged anchor"] << QJsonDocument(anchor.value("position").toObject()).toJson(QJsonDocument::Compact);
    }
    return items;
}

Anchor *anchorNamed(Document *document, const QString &name)
{
    const QList<Anchor *> found = document->getNodesModel()->findAnchorsByName(name);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TestRecoveredUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recoveryKeepsEveryItemAndItsFlags_data();
    void recoveryKeepsEveryItemAndItsFlags();
    void recoveredUploadLeavesTheServerAsACommit_data();
    void recoveredUploadLeavesTheServerAsACommit();

private:
    // The demo as downloaded, with one anchor dragged and one coverage shape widened.
    std::unique_ptr<Document> downloadAndEdit();
    static void addCollectionRows();
    // Runs the job that sends the document to the server; what the server holds then (nothing
    // when the job failed).
    QMap<QString, QStringList> sendToServer(ITransfer *job);

    SimFixture m_sim;
    QString m_project;
    SimState::Project m_seeded;
    QMap<QString, QStringList> m_editedItems;
    QMap<QString, QStringList> m_recoveredItems;
    QMap<QString, QStringList> m_serverSeeded;
    QMap<QString, QStringList> m_serverAfterCommit;
    QMap<QString, QStringList> m_serverAfterRecovery;
};

void TestRecoveredUpload::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_sim.start());
    m_project = m_sim.server().seedDemo();
    // A diagram item as well: every collection then holds something to keep.
    const SimState::Project &demo = *m_sim.server().state().project(m_project);
    const QString groundFloor = demo.collections.value("sublocations").first().value("uid").toString();
    m_sim.server().addItem(m_project, "it_diagram_items",
                           {{"type", "SWITCH"}, {"name", "Core"}, {"sublocation_uid", groundFloor},
                            {"position", QJsonObject{{"x", 1000}, {"y", 1000}}}});
    m_seeded = *m_sim.server().state().project(m_project);
    m_serverSeeded = serverItems(m_seeded);

    // The edit committed as it is, no crash.
    {
        std::unique_ptr<Document> document = downloadAndEdit();
        QVERIFY(document);
        CommitTransfer commit(document.get());
        m_serverAfterCommit = sendToServer(&commit);
    }

    // The same edit auto-saved, the program killed, the auto-save file recovered at the next
    // start and saved to the server.
    *m_sim.server().state().project(m_project) = m_seeded;
    {
        std::unique_ptr<Document> document = downloadAndEdit();
        QVERIFY(document);
        m_editedItems = documentItems(document.get());
        const QString path = AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
        AutoSaveTransfer save(document.get(), path);
        save.start();
        QVERIFY(save.wait(30000));
        QVERIFY(save.isCommitted());
        document.reset();

        auto recovered = std::make_unique<Document>();
        recovered->setFilePath(path);
        LoadFileTransfer load(recovered.get());
        const TransferRun loaded = runTransfer(&load);
        QVERIFY2(loaded.ok, qPrintable(loaded.errors.join('\n')));
        QVERIFY(AutoSaveService::GetInstance()->isAutoSaveFile(recovered.get()));
        m_recoveredItems = documentItems(recovered.get());

        m_sim.bindDemoDocument(recovered.get(), m_project);
        AutoUploadTransfer upload(recovered.get());
        m_serverAfterRecovery = sendToServer(&upload);
        QFile::remove(path);
    }
}

QMap<QString, QStringList> TestRecoveredUpload::sendToServer(ITransfer *job)
{
    const TransferRun run = runTransfer(job);
    if (!run.ok)
        qWarning() << run.errors;
    return run.ok ? serverItems(*m_sim.server().state().project(m_project)) : QMap<QString, QStringList>();
}

std::unique_ptr<Document> TestRecoveredUpload::downloadAndEdit()
{
    auto document = std::make_unique<Document>();
    m_sim.bindDemoDocument(document.get(), m_project);
    DownloadTransfer download(document.get());
    const TransferRun run = runTransfer(&download);
    if (!run.ok) {
        qWarning() << run.errors;
        return nullptr;
    }
    document->setLoadFromServer();
    Anchor *dragged = anchorNamed(document.get(), kDraggedAnchor);
    CoverageModel *coverage = document->getCoverageModel();
    if (!dragged || coverage->getAllLayers().size() != 2)
        return nullptr;
    dragged->insert("loc_x", dragged->getInt("loc_x") + kDragMm);
    document->getNodesModel()->updateAnchor(dragged, true);
    CoverageLayer *layer = coverage->getAllLayers().first();
    layer->setMargin(kCoverageMarginMm);
    coverage->updateLayer(nullptr, layer, true);
    return document;
}

void TestRecoveredUpload::addCollectionRows()
{
    QTest::addColumn<QString>("collection");
    for (const char *key : {"locations", "sublocations", "floorplans", "win_anchors", "trackable_objects", "nodes",
                            "associations", "zones", "tdoa_schedules", "location_service_coverage",
                            "it_diagram_items"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

// The recovered document holds every item the edited one held, under the same uid and with
// the same change flags.
void TestRecoveredUpload::recoveryKeepsEveryItemAndItsFlags_data()
{
    addCollectionRows();
}

void TestRecoveredUpload::recoveryKeepsEveryItemAndItsFlags()
{
    QFETCH(QString, collection);
    QVERIFY(!m_editedItems.value(collection).isEmpty());
    QCOMPARE(m_recoveredItems.value(collection), m_editedItems.value(collection));
}

// Saved to the server, the recovered work leaves every collection as the commit of the same
// edit does: the same items under the same uids, none twice.
void TestRecoveredUpload::recoveredUploadLeavesTheServerAsACommit_data()
{
    addCollectionRows();
    QTest::newRow("settings") << QStringLiteral("settings");
    QTest::newRow("dragged anchor") << QStringLiteral("dragged anchor");
}

void TestRecoveredUpload::recoveredUploadLeavesTheServerAsACommit()
{
    QFETCH(QString, collection);
    QVERIFY(!m_serverAfterCommit.value(collection).isEmpty());
    // The commit adds and drops nothing: the dragged anchor moves (and the settings are
    // written anew).
    if (collection == "dragged anchor")
        QVERIFY(m_serverAfterCommit.value(collection) != m_serverSeeded.value(collection));
    else if (collection != "settings")
        QCOMPARE(m_serverAfterCommit.value(collection), m_serverSeeded.value(collection));
    QCOMPARE(m_serverAfterRecovery.value(collection), m_serverAfterCommit.value(collection));
}

MORVANDE_TEST_MAIN(TestRecoveredUpload)
#include "tst_recoveredupload.moc"
