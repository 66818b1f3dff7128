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
#include "document/tdoasettings.h"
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
// flags through the auto-save file, so nothing is sent twice under a new uid, and an area
// deleted with what it holds leaves nothing of it behind.

namespace {

const QString kDraggedAnchor = QStringLiteral("A06");
constexpr int kDragMm = 1500;
constexpr int kCoverageMarginMm = 4000;
const QString kGroundFloor = QStringLiteral("Ground floor");
const QString kMezzanine = QStringLiteral("Mezzanine");

// The edits tried: the drag and the widened coverage shape alone, and with the mezzanine
// deleted as well.
const QString kDrag = QStringLiteral("drag");
const QString kAreaDeleted = QStringLiteral("area deleted");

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

// The uid of the area an item of a server collection lies in: its own for an area, its
// position's for an anchor.
QString areaOf(const QString &collection, const QJsonObject &item)
{
    if (collection == "sublocations")
        return item.value("uid").toString();
    if (collection == "win_anchors")
        return item.value("position").toObject().value("sl_uid").toString();
    return item.value("sublocation_uid").toString();
}

// What the server holds of the project: per collection the items' uids, sorted; the open
// associations as "MAC@owner"; the TDOA settings and the dragged anchor's position as JSON
// text. Everything of the area leftOut (with its anchors' associations) is left out.
QMap<QString, QStringList> serverItems(const SimState::Project &project, const QString &leftOut = QString())
{
    QMap<QString, QStringList> items;
    QSet<QString> leftOutAnchors;
    for (auto it = project.collections.cbegin(); it != project.collections.cend(); ++it) {
        QStringList &uids = items[it.key()];
        for (const QJsonObject &item : it.value()) {
            if (!leftOut.isEmpty() && areaOf(it.key(), item) == leftOut) {
                leftOutAnchors.insert(item.value("uid").toString());
                continue;
            }
            uids << item.value("uid").toString();
        }
        uids.sort();
    }
    QStringList &associations = items["associations"];
    for (const QVector<SimState::Association> *list : {&project.anchorAssociations, &project.trackableAssociations}) {
        for (const SimState::Association &association : *list) {
            if (association.open && !leftOutAnchors.contains(association.ownerUid))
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

SubLocation *areaNamed(Document *document, const QString &name)
{
    for (SubLocation *area : document->getPlaceModel()->getSubLocations()) {
        if (area->getName() == name)
            return area;
    }
    return nullptr;
}

// What one edit left: the documents before and after the auto-save, the server after its
// commit and after the recovered upload, and the download that followed the upload.
struct Outcome
{
    QMap<QString, QStringList> editedItems;
    QMap<QString, QStringList> recoveredItems;
    QMap<QString, QStringList> serverAfterCommit;
    QMap<QString, QStringList> serverAfterRecovery;
    QStringList downloadErrors;
    // "collection uid" of every item the server still holds in the deleted area.
    QStringList leftInDeletedArea;
};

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
    void recoveredUploadThenDownloadIsClean_data();
    void recoveredUploadThenDownloadIsClean();
    void syncAnchorsLeaveTheSettingsWithTheirArea_data();
    void syncAnchorsLeaveTheSettingsWithTheirArea();

private:
    // The demo as downloaded, with one anchor dragged and one coverage shape widened, and for
    // kAreaDeleted the mezzanine deleted too.
    std::unique_ptr<Document> downloadAndEdit(const QString &edit);
    Outcome tryEdit(const QString &edit);
    static void addCollectionRows();
    // Runs the job that sends the document to the server; what the server holds then (nothing
    // when the job failed).
    QMap<QString, QStringList> sendToServer(ITransfer *job);

    SimFixture m_sim;
    QString m_project;
    QString m_mezzanine;
    SimState::Project m_seeded;
    QMap<QString, Outcome> m_outcomes;
};

void TestRecoveredUpload::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_sim.start());
    m_project = m_sim.server().seedDemo();
    // A diagram item as well, and the mezzanine holding one of every kind: every collection
    // then holds something to keep, and the mezzanine something of each kind to delete.
    const SimState::Project &demo = *m_sim.server().state().project(m_project);
    QString groundFloor;
    for (const QJsonObject &area : demo.collections.value("sublocations")) {
        (area.value("name").toString() == kMezzanine ? m_mezzanine : groundFloor) = area.value("uid").toString();
    }
    QVERIFY(!m_mezzanine.isEmpty() && !groundFloor.isEmpty());
    const QJsonArray square{QJsonObject{{"x", 1000}, {"y", 1000}}, QJsonObject{{"x", 5000}, {"y", 1000}},
                            QJsonObject{{"x", 5000}, {"y", 5000}}, QJsonObject{{"x", 1000}, {"y", 5000}}};
    for (const QString &area : {groundFloor, m_mezzanine}) {
        m_sim.server().addItem(m_project, "it_diagram_items",
                               {{"type", "SWITCH"}, {"name", "Core"}, {"sublocation_uid", area},
                                {"position", QJsonObject{{"x", 1000}, {"y", 1000}}}});
    }
    m_sim.server().addItem(m_project, "zones",
                           {{"name", "Stairs"}, {"sublocation_uid", m_mezzanine}, {"zone_type_name", "keep_out"},
                            {"zone_geometry", QJsonObject{{"positions", square}}}});
    m_sim.server().addItem(m_project, "location_service_coverage",
                           {{"sublocation_uid", m_mezzanine}, {"type", "2D"}, {"exclusion", false},
                            {"geometry", QJsonObject{{"shape", "POLYGON"}, {"points", square}, {"margin", 1000}}}});
    m_seeded = *m_sim.server().state().project(m_project);

    for (const QString &edit : {kDrag, kAreaDeleted})
        m_outcomes.insert(edit, tryEdit(edit));
}

Outcome TestRecoveredUpload::tryEdit(const QString &edit)
{
    Outcome outcome;
    // The edit committed as it is, no crash.
    *m_sim.server().state().project(m_project) = m_seeded;
    {
        std::unique_ptr<Document> document = downloadAndEdit(edit);
        if (!document)
            return outcome;
        CommitTransfer commit(document.get());
        outcome.serverAfterCommit = sendToServer(&commit);
    }

    // The same edit auto-saved, the program killed, the auto-save file recovered at the next
    // start and saved to the server, then downloaded again as the upload command does.
    *m_sim.server().state().project(m_project) = m_seeded;
    std::unique_ptr<Document> document = downloadAndEdit(edit);
    if (!document)
        return outcome;
    outcome.editedItems = documentItems(document.get());
    const QString path = AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
    AutoSaveTransfer save(document.get(), path);
    save.start();
    if (!save.wait(30000) || !save.isCommitted())
        return outcome;
    document.reset();

    auto recovered = std::make_unique<Document>();
    recovered->setFilePath(path);
    LoadFileTransfer load(recovered.get());
    const TransferRun loaded = runTransfer(&load);
    if (!loaded.ok || !AutoSaveService::GetInstance()->isAutoSaveFile(recovered.get())) {
        qWarning() << loaded.errors;
        return outcome;
    }
    outcome.recoveredItems = documentItems(recovered.get());

    m_sim.bindDemoDocument(recovered.get(), m_project);
    AutoUploadTransfer upload(recovered.get());
    outcome.serverAfterRecovery = sendToServer(&upload);
    QFile::remove(path);

    Document again;
    m_sim.bindDemoDocument(&again, m_project);
    DownloadTransfer download(&again);
    const TransferRun downloaded = runTransfer(&download);
    outcome.downloadErrors = downloaded.ok ? downloaded.errors : QStringList{"download failed"};
    const SimState::Project &server = *m_sim.server().state().project(m_project);
    for (auto it = server.collections.cbegin(); it != server.collections.cend(); ++it) {
        for (const QJsonObject &item : it.value()) {
            if (areaOf(it.key(), item) == m_mezzanine)
                outcome.leftInDeletedArea << it.key() + " " + item.value("uid").toString();
        }
    }
    return outcome;
}

QMap<QString, QStringList> TestRecoveredUpload::sendToServer(ITransfer *job)
{
    const TransferRun run = runTransfer(job);
    if (!run.ok)
        qWarning() << run.errors;
    return run.ok ? serverItems(*m_sim.server().state().project(m_project)) : QMap<QString, QStringList>();
}

std::unique_ptr<Document> TestRecoveredUpload::downloadAndEdit(const QString &edit)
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
    SubLocation *groundFloor = areaNamed(document.get(), kGroundFloor);
    SubLocation *mezzanine = areaNamed(document.get(), kMezzanine);
    CoverageModel *coverage = document->getCoverageModel();
    if (!dragged || !groundFloor || !mezzanine || coverage->getSublocationLayers(groundFloor->getUID()).size() != 2)
        return nullptr;
    dragged->insert("loc_x", dragged->getInt("loc_x") + kDragMm);
    document->getNodesModel()->updateAnchor(dragged, true);
    CoverageLayer *layer = coverage->getSublocationLayers(groundFloor->getUID()).first();
    layer->setMargin(kCoverageMarginMm);
    coverage->updateLayer(nullptr, layer, true);
    if (edit == kAreaDeleted) {
        mezzanine->setDeleteFlag(true);
        document->getPlaceModel()->updateSubLocation(mezzanine);
    }
    return document;
}

void TestRecoveredUpload::addCollectionRows()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("collection");
    for (const QString &edit : {kDrag, kAreaDeleted}) {
        for (const char *key : {"locations", "sublocations", "floorplans", "win_anchors", "trackable_objects",
                                "nodes", "associations", "zones", "tdoa_schedules", "location_service_coverage",
                                "it_diagram_items"})
            QTest::newRow(qPrintable(edit + "/" + key)) << edit << QString::fromLatin1(key);
    }
}

// The recovered document holds every item the edited one held, under the same uid and with
// the same change flags.
void TestRecoveredUpload::recoveryKeepsEveryItemAndItsFlags_data()
{
    addCollectionRows();
}

void TestRecoveredUpload::recoveryKeepsEveryItemAndItsFlags()
{
    QFETCH(QString, edit);
    QFETCH(QString, collection);
    const Outcome &outcome = m_outcomes[edit];
    QVERIFY(!outcome.editedItems.value(collection).isEmpty());
    QCOMPARE(outcome.recoveredItems.value(collection), outcome.editedItems.value(collection));
}

// Saved to the server, the recovered work leaves every collection as the commit of the same
// edit does: the same items under the same uids, none twice. The commit adds and drops
// nothing but what the deleted area held, whose anchors' associations are closed.
void TestRecoveredUpload::recoveredUploadLeavesTheServerAsACommit_data()
{
    addCollectionRows();
    for (const QString &edit : {kDrag, kAreaDeleted}) {
        for (const char *key : {"settings", "dragged anchor"})
            QTest::newRow(qPrintable(edit + "/" + key)) << edit << QString::fromLatin1(key);
    }
}

void TestRecoveredUpload::recoveredUploadLeavesTheServerAsACommit()
{
    QFETCH(QString, edit);
    QFETCH(QString, collection);
    const Outcome &outcome = m_outcomes[edit];
    QVERIFY(!outcome.serverAfterCommit.value(collection).isEmpty());
    const QMap<QString, QStringList> expected = serverItems(m_seeded, edit == kAreaDeleted ? m_mezzanine : QString());
    // The dragged anchor moves, and the settings are written anew.
    if (collection == "dragged anchor")
        QVERIFY(outcome.serverAfterCommit.value(collection) != expected.value(collection));
    else if (collection != "settings")
        QCOMPARE(outcome.serverAfterCommit.value(collection), expected.value(collection));
    QCOMPARE(outcome.serverAfterRecovery.value(collection), outcome.serverAfterCommit.value(collection));
}

// The project downloaded after the recovered upload is whole: nothing on the server lost
// its place, and nothing is left of a deleted area.
void TestRecoveredUpload::recoveredUploadThenDownloadIsClean_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("drag") << kDrag;
    QTest::newRow("area deleted") << kAreaDeleted;
}

void TestRecoveredUpload::recoveredUploadThenDownloadIsClean()
{
    QFETCH(QString, edit);
    const Outcome &outcome = m_outcomes[edit];
    QVERIFY(!outcome.serverAfterRecovery.isEmpty());
    QCOMPARE(outcome.downloadErrors, QStringList());
    if (edit == kAreaDeleted)
        QCOMPARE(outcome.leftInDeletedArea, QStringList());
    else
        QVERIFY(!outcome.leftInDeletedArea.isEmpty());
}

void TestRecoveredUpload::syncAnchorsLeaveTheSettingsWithTheirArea_data()
{
    QTest::addColumn<bool>("recovered");
    QTest::newRow("commit") << false;
    QTest::newRow("recovered upload") << true;
}

// The ground floor holds the demo's master and distributors. Deleted with its anchors and
// saved to the server, it takes them out of the device lists, on the server and in the
// project, and the settings written name no anchor that is gone.
void TestRecoveredUpload::syncAnchorsLeaveTheSettingsWithTheirArea()
{
    QFETCH(bool, recovered);
    *m_sim.server().state().project(m_project) = m_seeded;
    auto document = std::make_unique<Document>();
    m_sim.bindDemoDocument(document.get(), m_project);
    DownloadTransfer download(document.get());
    QVERIFY(runTransfer(&download).ok);
    document->setLoadFromServer();
    SubLocation *groundFloor = areaNamed(document.get(), kGroundFloor);
    QVERIFY(groundFloor);
    QSet<QString> gone;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (anchor->getSubLocationUID() == groundFloor->getUID())
            gone.insert(anchor->getUID());
    }
    const TDOASettings &before = document->getTDOAModel()->getSettings();
    QCOMPARE(before.getMastersVariant().size(), 1);
    QVERIFY(!before.getDistributorsVariant().isEmpty());
    groundFloor->setDeleteFlag(true);
    document->getPlaceModel()->updateSubLocation(groundFloor);

    const QString path = AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
    std::unique_ptr<ITransfer> job;
    if (recovered) {
        AutoSaveTransfer save(document.get(), path);
        save.start();
        QVERIFY(save.wait(30000) && save.isCommitted());
        document = std::make_unique<Document>();
        document->setFilePath(path);
        LoadFileTransfer load(document.get());
        QVERIFY(runTransfer(&load).ok);
        m_sim.bindDemoDocument(document.get(), m_project);
        job = std::make_unique<AutoUploadTransfer>(document.get());
    } else {
        job = std::make_unique<CommitTransfer>(document.get());
    }
    const TransferRun run = runTransfer(job.get());
    QFile::remove(path);
    QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
    QVERIFY2(run.errors.filter("list of").isEmpty(), qPrintable(run.errors.join('\n')));

    const QJsonObject stored = m_sim.server().state().project(m_project)->tdoaSettings.value("values").toObject();
    const TDOASettings &after = document->getTDOAModel()->getSettings();
    const QList<QVariant> kept = after.getMastersVariant() + after.getDistributorsVariant();
    QVERIFY(kept.isEmpty());
    for (const char *list : {"masters", "distributors"}) {
        for (const QJsonValue &entry : stored.value(QLatin1String(list)).toArray())
            QVERIFY2(!gone.contains(entry.toObject().value("anchor_uid").toString()), list);
    }
}

MORVANDE_TEST_MAIN(TestRecoveredUpload)
#include "tst_recoveredupload.moc"
