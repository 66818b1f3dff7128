#include "document/anchor.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/coveragelayer.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "storage/associationsync.h"
#include "storage/autosavetransfer.h"
#include "storage/autouploadtransfer.h"
#include "storage/downloadtransfer.h"
#include "storage/loadfiletransfer.h"
#include "support/coveragetesting.h"
#include "support/itdiagramtesting.h"
#include "support/simfixture.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include <QApplication>
#include <QMutex>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

const int kInserted = IProperties::InsertedFlag;
const int kUpdated = IProperties::UpdatedFlag;
const int kDeleted = IProperties::DeletedFlag;

using Run = TransferRun;

// Runs a job on its thread while this thread serves the network access point and the
// job's model changes; whileRunning runs once the job has started.
Run runJob(ITransfer *job, const std::function<void()> &whileRunning = {})
{
    return runTransfer(job, 60000, whileRunning);
}

// The requests that change the server: every one but the reads and the settings write,
// which every upload sends. Sorted, since the models keep downloaded items in no set order.
QStringList changeRequests(SimServer &server)
{
    QStringList list;
    for (const SimRequest &request : server.requestLog()) {
        if (request.method != "GET" && !request.path.startsWith("/api/tdoa/settings"))
            list << request.method + " " + request.path;
    }
    list.sort();
    return list;
}

bool wroteSettings(SimServer &server)
{
    return !server.requests("PUT", "api/tdoa/settings/*").isEmpty()
           || !server.requests("POST", "api/tdoa/settings/").isEmpty();
}

// Collects what reaches Qt's debug channel from any thread.
class DebugCapture
{
public:
    DebugCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handle);
        s_previous = m_previous;
    }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }

    QStringList messages() const
    {
        QMutexLocker locker(&s_mutex);
        return s_messages;
    }
    // The messages written by the upload's steps.
    QStringList uploadMessages() const { return messages().filter(QStringLiteral("AutoUploadTransfer::")); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtDebugMsg) {
            QMutexLocker locker(&s_mutex);
            s_messages << text;
            return;
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    QtMessageHandler m_previous = nullptr;
    static QtMessageHandler s_previous;
    static QMutex s_mutex;
    static QStringList s_messages;
};
QtMessageHandler DebugCapture::s_previous = nullptr;
QMutex DebugCapture::s_mutex;
QStringList DebugCapture::s_messages;

// A server project with one site "Plant" (S1), its area "Hall" (A1), anchors a1 (W1) and
// a2 (W2) in it, a trackable t1 (T1), three nodes n1..n3 (MAC M1..M3) of which M1 is
// associated with W1, and a document downloaded from it: every item without change flags.
class RecoveredProject
{
public:
    static const QString M1, M2, M3;

    bool start()
    {
        if (!sim.start())
            return false;
        SimServer &server = sim.server();
        const QString project = sim.projectUid();
        server.addItem(project, "locations", {{"uid", "S1"}, {"name", "Plant"}});
        server.addItem(project, "sublocations", {{"uid", "A1"}, {"name", "Hall"}, {"location_uid", "S1"}});
        for (const char *uid : {"W1", "W2"}) {
            server.addItem(project, "win_anchors", {{"uid", uid}, {"name", QString(uid).replace('W', 'a')},
                                                    {"position", QJsonObject{{"sl_uid", "A1"}}}});
        }
        server.addItem(project, "trackable_objects", {{"uid", "T1"}, {"name", "t1"}, {"type", "MOBILE"}});
        const QStringList macs{M1, M2, M3};
        for (int i = 0; i < macs.size(); ++i) {
            server.addItem(project, "nodes", {{"uid", QStringLiteral("N%1").arg(i + 1)},
                                              {"name", QStringLiteral("n%1").arg(i + 1)},
                                              {"mac_address", macs.at(i)}, {"node_type", "WIN"}});
        }
        return server.openAssociation(project, true, "W1", M1);
    }

    // A floor plan of the hall on the server, named and with a file.
    void addPlan(const QString &uid, const QString &name)
    {
        sim.server().addItem(sim.projectUid(), "floorplans",
                             {{"uid", uid}, {"display_name", name}, {"sublocation_uid", "A1"},
                              {"url", "uploads/floorplan/image/" + uid + ".png"}});
    }

    // Downloads the server project into a fresh document and clears the request log.
    bool download()
    {
        document = std::make_unique<Document>();
        sim.bindDocument(document.get());
        DownloadTransfer job(document.get());
        const Run run = runJob(&job);
        sim.server().clearRequestLog();
        return run.ok;
    }

    Run upload(const std::function<void(AutoUploadTransfer &)> &whileRunning = {})
    {
        sim.server().clearRequestLog();
        AutoUploadTransfer job(document.get());
        return runJob(&job, whileRunning ? [&] { whileRunning(job); } : std::function<void()>());
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    PlaceModel *places() const { return document->getPlaceModel(); }
    Anchor *anchor(const QString &uid) const { return nodes()->findAnchorByUID(uid); }
    SubLocation *hall() const { return places()->findSubLocationByUID("A1"); }
    QJsonObject onServer(const QString &arrayKey, const QString &uid)
    {
        const QJsonObject *item = SimState::findItem(sim.project(), arrayKey, uid);
        return item ? *item : QJsonObject();
    }
    // A new anchor in the hall, flagged inserted as an edit would leave it.
    Anchor *insertAnchor(const QString &name)
    {
        auto *anchor = new Anchor();
        anchor->insert("name", name);
        anchor->setSubLocationUID("A1");
        nodes()->insertAnchor(anchor, true);
        return anchor;
    }

    SimFixture sim;
    std::unique_ptr<Document> document;
};
const QString RecoveredProject::M1 = QStringLiteral("00124B00FFFE0001");
const QString RecoveredProject::M2 = QStringLiteral("00124B00FFFE0002");
const QString RecoveredProject::M3 = QStringLiteral("00124B00FFFE0003");

} // namespace

class TestAutoUploadTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
    }

    void recoveryRoadSendsWhatTheFlagsMark();
    void unflaggedProjectSendsOnlyReadsAndSettings();
    void deletedPlaceTakesWhatItHoldsFirst_data();
    void deletedPlaceTakesWhatItHoldsFirst();
    void failedSiteInsertPassesOverItsChildren();
    void associationsFollowTheFlaggedItems_data();
    void associationsFollowTheFlaggedItems();
    void failuresKeepTheRecoveredDocument_data();
    void failuresKeepTheRecoveredDocument();
    void zonesAreSentByTheirFlags_data();
    void zonesAreSentByTheirFlags();
    void breakEndsEveryStepAndFails();
};

// Edits, a crash, the auto-save file reopened, the upload: the server gets a request for
// every flagged item and none for the others, and every item the server took is marked sent.
void TestAutoUploadTransfer::recoveryRoadSendsWhatTheFlagsMark()
{
    RecoveredProject p;
    QVERIFY(p.start());
    QVERIFY(p.download());

    p.hall()->setChangedFlags(kUpdated);
    Location *annex = p.places()->insertLocation();
    annex->insert("name", "Annex");
    SubLocation *yard = p.places()->insertSubLocation(annex);
    yard->insert("name", "Yard");
    p.anchor("W1")->setChangedFlags(kUpdated);
    p.nodes()->createAssociation(p.anchor("W1"), RecoveredProject::M3);
    p.insertAnchor("a4");
    p.anchor("W2")->setChangedFlags(kDeleted);
    p.nodes()->findTrackByUID("T1")->setChangedFlags(kUpdated);
    auto *ghost = new TrackableObject();
    ghost->insert("name", "ghost");
    p.nodes()->insertTrack(ghost, true);
    ghost->setChangedFlags(kInserted | kDeleted);
    p.nodes()->findNodeByUID("N1")->setChangedFlags(kUpdated);

    // The run that ended abnormally left its auto-save file; the next start reopens it.
    const QString path = AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
    AutoSaveTransfer save(p.document.get(), path);
    save.start();
    QVERIFY(save.wait(20000));
    QVERIFY(save.isCommitted());
    p.document = std::make_unique<Document>();
    p.document->setProjectProperty("filepath", path);
    LoadFileTransfer load(p.document.get());
    QVERIFY(runJob(&load).ok);
    QFile::remove(path);
    QCOMPARE(p.anchor("W1")->getChangedFlags(), kUpdated);
    QCOMPARE(p.anchor("W1")->getChildNode()->getMac(), RecoveredProject::M3);
    p.sim.bindDocument(p.document.get());

    const Run run = p.upload();
    QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
    SimServer &server = p.sim.server();
    const Anchor *a4 = p.nodes()->findAnchorsByName("a4").value(0);
    QVERIFY(a4);
    const QStringList expected{"DELETE /api/anchors/W2",
                               "POST /api/anchor_assoc/",
                               "POST /api/anchors/",
                               "POST /api/locations/",
                               "POST /api/sublocations/",
                               "PUT /api/anchor_assoc/close",
                               "PUT /api/anchors/W1",
                               "PUT /api/nodes/N1",
                               "PUT /api/sublocations/A1",
                               "PUT /api/track_obj/T1"};
    QCOMPARE(changeRequests(server), expected);
    QVERIFY(!server.requests("GET", "api/anchor_assoc/").isEmpty());
    QVERIFY(!server.requests("GET", "api/track_assoc/").isEmpty());
    QVERIFY(wroteSettings(server));

    // The new area went to the server under the uid the server gave the new site.
    const Location *annexNow = nullptr;
    for (const Location *site : p.places()->getLocations()) {
        if (site->getName() == "Annex")
            annexNow = site;
    }
    QVERIFY(annexNow);
    QVERIFY(!p.onServer("locations", annexNow->getUID()).isEmpty());
    const SubLocation *yardNow = annexNow->getSubLocations().value(0);
    QVERIFY(yardNow);
    QCOMPARE(p.onServer("sublocations", yardNow->getUID()).value("location_uid").toString(), annexNow->getUID());
    // W1 now carries its new node; the new anchor has the server's uid; what was sent owes
    // the server nothing more, and the deleted anchor is gone from both.
    const QJsonObject open = server.requests("POST", "api/anchor_assoc/").first().json().object();
    QCOMPARE(open.value("win_uid").toString(), QStringLiteral("W1"));
    QCOMPARE(open.value("mac_address").toString(), RecoveredProject::M3);
    QVERIFY(!p.onServer("win_anchors", a4->getUID()).isEmpty());
    for (const IProperties *sent : QList<const IProperties *>{p.anchor("W1"), a4, annexNow, yardNow,
                                                              p.nodes()->findTrackByUID("T1"),
                                                              p.nodes()->findNodeByUID("N1")}) {
        QVERIFY(sent);
        QCOMPARE(sent->getChangedFlags(), 0);
    }
    // Deleted anchors are not found by uid: the model's list holds it still.
    const QList<Anchor *> anchors = p.nodes()->getAnchors();
    const auto w2 = std::find_if(anchors.begin(), anchors.end(), [](const Anchor *a) { return a->getUID() == "W2"; });
    QVERIFY(w2 != anchors.end());
    QCOMPARE((*w2)->getChangedFlags(), kInserted | kDeleted);
    QCOMPARE(UploadEdits::owedItems(p.document.get()), QStringList());
}

// Nothing flagged: each step shows its start, one line per item and its end; only the
// association reads and the settings write reach the server. A plan without a picture
// cannot be sent and takes no place in the count.
void TestAutoUploadTransfer::unflaggedProjectSendsOnlyReadsAndSettings()
{
    RecoveredProject p;
    QVERIFY(p.start());
    p.addPlan("P1", "Ground");
    p.addPlan("P2", "Upper");
    QVERIFY(p.download());
    p.places()->findFloorPlanByUID("P1")->setImageData("PNG");

    const Run run = p.upload();
    QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
    SimServer &server = p.sim.server();
    QCOMPARE(changeRequests(server), QStringList());
    QVERIFY(!server.requests("GET", "api/anchor_assoc/").isEmpty());
    QVERIFY(wroteSettings(server));

    QStringList expected;
    const auto step = [&](const QStringList &names) {
        expected << "start 0/0";
        for (int i = 0; i < names.size(); ++i)
            expected << QStringLiteral("%1 %2/%3").arg(names.at(i)).arg(i).arg(names.size());
        expected << QStringLiteral("complited %1/%1").arg(names.size());
    };
    step({"Plant"});
    step({"Hall"});
    step({"Ground"});
    step({}); // zones
    QStringList names;
    for (const Anchor *anchor : p.nodes()->getAnchors())
        names << anchor->getName();
    step(names);
    step({"t1"});
    names.clear();
    for (const DataNode *node : p.nodes()->getAllNodes())
        names << node->getString("name");
    step(names);
    step({}); // associations
    step({}); // coverage
    step({}); // IT diagram
    names.clear();
    for (const TDOASchedule *schedule : p.document->getTDOAModel()->getAllSchedules())
        names << schedule->getName();
    step(names);
    expected << "start 0/0" << "complited 1/1"; // settings
    QCOMPARE(run.progress, expected);
    QCOMPARE(run.steps, (QStringList{"Upload sites...", "Upload areas...", "Upload floor plans...",
                                     "Upload zones...", "Upload anchors...", "Upload trackables...", "Upload nodes...",
                                     "Upload associations...", "Upload coverage...", "Upload IT diagram...",
                                     "Upload TDOA schedules...", "Upload TDOA settings..."}));
}

// A deleted site or area takes what it holds off the server first, whatever its flags (an
// item never sent needs nothing): the floor plan, zone, anchors, coverage layer and diagram
// item of the area, then the area, then the site. Nothing of it is sent again by the later
// steps and none of it is reported missing or unsent; what the server confirmed gone is
// marked as owing it nothing (inserted and deleted). Something the server does not confirm
// gone keeps its flags, and its area and site there, and the upload fails.
void TestAutoUploadTransfer::deletedPlaceTakesWhatItHoldsFirst_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("parents");
    QTest::newRow("site deleted") << "site" << ""
                                  << QStringList{"DELETE /api/sublocations/A1", "DELETE /api/locations/S1"};
    QTest::newRow("area deleted") << "area" << "" << QStringList{"DELETE /api/sublocations/A1"};
    QTest::newRow("anchor not confirmed gone") << "area" << "anchors/W1" << QStringList{};
    QTest::newRow("zone of a deleted site not confirmed gone") << "site" << "zones/Z1" << QStringList{};
}

void TestAutoUploadTransfer::deletedPlaceTakesWhatItHoldsFirst()
{
    QFETCH(QString, deleted);
    QFETCH(QString, refused);
    QFETCH(QStringList, parents);
    RecoveredProject p;
    QVERIFY(p.start());
    p.addPlan("P1", "Ground");
    SimServer &server = p.sim.server();
    const QJsonArray triangle{QJsonObject{{"x", 0}, {"y", 0}}, QJsonObject{{"x", 1000}, {"y", 0}},
                              QJsonObject{{"x", 0}, {"y", 1000}}};
    server.addItem(p.sim.projectUid(), "zones",
                   {{"uid", "Z1"}, {"name", "Dock"}, {"sublocation_uid", "A1"}, {"zone_geometry", triangle}});
    server.addItem(p.sim.projectUid(), "location_service_coverage",
                   {{"uid", "L1"}, {"type", "2D"}, {"sublocation_uid", "A1"},
                    {"geometry", QJsonObject{{"shape", "POLYGON"}, {"points", triangle}}}});
    server.addItem(p.sim.projectUid(), "it_diagram_items",
                   {{"uid", "D1"}, {"type", "SWITCH"}, {"sublocation_uid", "A1"}});
    QVERIFY(p.download());
    if (deleted == "site")
        p.places()->getLocations().first()->setChangedFlags(kDeleted);
    else
        p.hall()->setChangedFlags(kDeleted);
    FloorPlan *plan = p.places()->findFloorPlanByUID("P1");
    plan->setImageData("PNG");
    plan->setChangedFlags(kUpdated);
    p.document->getZoneModel()->getZones().first()->setChangedFlags(kUpdated);
    Anchor *w1 = p.anchor("W1");
    w1->setChangedFlags(kUpdated);
    p.insertAnchor("a4");
    p.document->getITDiagramModel()->findItemByUID("D1")->setChangedFlags(kDeleted);
    if (!refused.isEmpty())
        server.addFault(SimFault::withStatus("DELETE", "api/" + refused, 503));

    DebugCapture capture;
    const Run run = p.upload();
    QVERIFY(run.finished);
    QCOMPARE(run.ok, refused.isEmpty());
    QStringList sent;
    for (const SimRequest &request : server.requestLog()) {
        if (request.method != "GET" && !request.path.startsWith("/api/tdoa/settings"))
            sent << request.method + " " + request.path;
    }
    QStringList contents = sent.mid(0, 6);
    contents.sort();
    QCOMPARE(contents, (QStringList{"DELETE /api/anchors/W1", "DELETE /api/anchors/W2", "DELETE /api/floorplans/P1",
                                    "DELETE /api/it_diagram_items/D1", "DELETE /api/location_service_coverage/L1",
                                    "DELETE /api/zones/Z1"}));
    QCOMPARE(sent.mid(6), parents);
    QCOMPARE(capture.uploadMessages(), QStringList());
    QVERIFY2(run.errors.filter("not uploaded").isEmpty(), qPrintable(run.errors.join('\n')));
    QCOMPARE(plan->getChangedFlags(), kInserted | kDeleted);
    QCOMPARE(w1->getChangedFlags(), refused == "anchors/W1" ? kUpdated : kInserted | kDeleted);
    // An area deleted is not found by uid: the model's list holds it still.
    const SubLocation *hall = p.places()->getSubLocations().value(0);
    QVERIFY(hall && hall->getUID() == "A1");
    QCOMPARE(hall->getChangedFlags(), refused.isEmpty() ? kInserted | kDeleted : deleted == "area" ? kDeleted : 0);
}

// A new site the server refuses keeps its local uid, and its new area and anchor are not
// sent; the job ends unsuccessfully so that the recovered document is kept.
void TestAutoUploadTransfer::failedSiteInsertPassesOverItsChildren()
{
    RecoveredProject p;
    QVERIFY(p.start());
    QVERIFY(p.download());
    Location *annex = p.places()->insertLocation();
    annex->insert("name", "Annex");
    SubLocation *yard = p.places()->insertSubLocation(annex);
    yard->insert("name", "Yard");
    Anchor *anchor = p.insertAnchor("a9");
    anchor->setSubLocationUID(yard->getUID());
    const QString localUid = annex->getUID();
    p.sim.server().addFault(SimFault::withStatus("POST", "api/locations/", 500));

    DebugCapture capture;
    const Run run = p.upload();
    QVERIFY(run.finished);
    QVERIFY(!run.ok);
    QCOMPARE(run.highestLevel, int(ApiError::Critical));
    QCOMPARE(changeRequests(p.sim.server()), QStringList{"POST /api/locations/"});
    QCOMPARE(annex->getUID(), localUid);
    QCOMPARE(yard->getLocationUID(), localUid);
    QCOMPARE(capture.uploadMessages(),
             (QStringList{QStringLiteral(R"(AutoUploadTransfer::uploadSubLocations: Area site not found , Area: "Yard" , Site UID: "%1")").arg(localUid),
                          QStringLiteral(R"(AutoUploadTransfer::uploadAnchors: Anchor area not found , Anchor: "a9" , Area UID: "%1")").arg(yard->getUID())}));
}

// Associations are closed and reopened only for flagged, kept items whose node differs
// from the server's; only an association the server has is closed. "%1" stands for the
// owner's uid after the upload. Afterwards the owner owes the server nothing.
void TestAutoUploadTransfer::associationsFollowTheFlaggedItems_data()
{
    QTest::addColumn<bool>("anchor");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("localMac");
    QTest::addColumn<QString>("serverMac");
    QTest::addColumn<QStringList>("expected");
    const QString m1 = RecoveredProject::M1;
    const QString m2 = RecoveredProject::M2;
    const QString m3 = RecoveredProject::M3;
    QTest::newRow("unflagged anchor, server has another node") << true << 0 << m2 << m1 << QStringList{};
    QTest::newRow("updated anchor, same node") << true << kUpdated << m1 << m1
                                               << QStringList{"PUT /api/anchors/%1"};
    QTest::newRow("updated anchor, node swapped")
        << true << kUpdated << m2 << m1
        << QStringList{"POST /api/anchor_assoc/", "PUT /api/anchor_assoc/close", "PUT /api/anchors/%1"};
    QTest::newRow("updated anchor, node removed")
        << true << kUpdated << QString() << m1 << QStringList{"PUT /api/anchor_assoc/close", "PUT /api/anchors/%1"};
    QTest::newRow("deleted anchor with a node") << true << kDeleted << m2 << m1
                                                << QStringList{"DELETE /api/anchors/%1"};
    // The server has no association of a new anchor to close.
    QTest::newRow("inserted anchor with a node")
        << true << kInserted << m2 << QString() << QStringList{"POST /api/anchor_assoc/", "POST /api/anchors/"};
    QTest::newRow("updated trackable, node removed")
        << false << kUpdated << QString() << m3 << QStringList{"PUT /api/track_assoc/close", "PUT /api/track_obj/%1"};
    QTest::newRow("unflagged trackable, node removed") << false << 0 << QString() << m3 << QStringList{};
    QTest::newRow("inserted trackable with a node")
        << false << kInserted << m2 << QString() << QStringList{"POST /api/track_assoc/", "POST /api/track_obj/"};
}

void TestAutoUploadTransfer::associationsFollowTheFlaggedItems()
{
    QFETCH(bool, anchor);
    QFETCH(int, flags);
    QFETCH(QString, localMac);
    QFETCH(QString, serverMac);
    QFETCH(QStringList, expected);
    RecoveredProject p;
    QVERIFY(p.start());
    if (!anchor && !serverMac.isEmpty())
        QVERIFY(p.sim.server().openAssociation(p.sim.projectUid(), false, "T1", serverMac));
    QVERIFY(p.download());

    IProperties *owner = nullptr;
    TDOAScheduleItem *connector = nullptr;
    if (flags == kInserted && anchor) {
        owner = p.insertAnchor("a-new");
        // A connector from the new anchor follows it to the server's uid.
        auto *schedule = new TDOASchedule;
        schedule->insert("name", "Main");
        connector = TDOAFixture::addConnector(*schedule, owner->value("uid").toString(), "W1", "1");
        p.document->getTDOAModel()->setSchedules({schedule});
    } else if (flags == kInserted) {
        auto *trackable = new TrackableObject();
        trackable->insert("name", "t-new");
        trackable->insert("type", "MOBILE");
        p.nodes()->insertTrack(trackable, true);
        owner = trackable;
    } else {
        owner = anchor ? static_cast<IProperties *>(p.anchor("W1")) : p.nodes()->findTrackByUID("T1");
    }
    const QString localUid = owner->value("uid").toString();
    if (anchor) {
        auto *a = static_cast<Anchor *>(owner);
        localMac.isEmpty() ? p.nodes()->deleteAssociation(a) : p.nodes()->createAssociation(a, localMac);
    } else {
        auto *t = static_cast<TrackableObject *>(owner);
        localMac.isEmpty() ? p.nodes()->deleteAssociation(t) : p.nodes()->createAssociation(t, localMac);
    }
    if (flags != kInserted)
        owner->setChangedFlags(flags);
    // Only the owner's flags are under test: an association edit may flag its node too.
    for (DataNode *node : p.nodes()->getAllNodes())
        node->setChangedFlags(0);

    const Run run = p.upload();
    QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
    const QString uid = owner->value("uid").toString();
    if (flags == kInserted)
        QVERIFY(uid != localUid); // the server's uid, under which the association is sent
    if (connector)
        QCOMPARE(connector->getString("src_uid"), uid);
    for (QString &line : expected)
        line = line.arg(uid);
    SimServer &server = p.sim.server();
    QCOMPARE(changeRequests(server), expected);
    const QString ownerKey = anchor ? "win_uid" : "obj_uid";
    const QString assoc = anchor ? "api/anchor_assoc/" : "api/track_assoc/";
    for (const SimRequest &request : server.requests("PUT", assoc + "close"))
        QCOMPARE(request.json().object().value(ownerKey).toString(), uid);
    for (const SimRequest &request : server.requests("POST", assoc)) {
        QCOMPARE(request.json().object().value(ownerKey).toString(), uid);
        QCOMPARE(request.json().object().value("mac_address").toString(), localMac);
        QVERIFY(run.progress.contains(localMac + " 0/1"));
    }
    QCOMPARE(owner->getChangedFlags(), flags == kDeleted ? kInserted | kDeleted : 0);
}

// Any insert, update, delete or association open that fails keeps the recovered document
// (Finished(false)); a DELETE of something already gone and a failed close do not. What the
// server took is marked sent, what it did not keeps its mark for the next upload: the
// anchor's own change, or its association alone.
void TestAutoUploadTransfer::failuresKeepTheRecoveredDocument_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("swapNode");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("carriedOut"); // the server did the work but answered the status
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("after"); // the anchor's flags after the upload
    const int association = AssociationSync::PendingFlag;
    // A server error does not say that nothing was created: the insert stays marked sent, to
    // be looked for on the server before it is sent again.
    QTest::newRow("insert fails") << kInserted << false << "POST" << "api/anchors/" << 500 << false << false << 3
                                  << (kInserted | IProperties::SentFlag);
    QTest::newRow("insert refused") << kInserted << false << "POST" << "api/anchors/" << 400 << false << false << 3
                                    << kInserted;
    QTest::newRow("update fails") << kUpdated << false << "PUT" << "api/anchors/W1" << 500 << false << false << 2
                                  << kUpdated;
    QTest::newRow("delete fails") << kDeleted << false << "DELETE" << "api/anchors/W1" << 503 << false << false
                                  << 2 << kDeleted;
    QTest::newRow("delete answered 404") << kDeleted << false << "DELETE" << "api/anchors/W1" << 404 << false
                                         << true << 1 << (kInserted | kDeleted);
    QTest::newRow("delete answered 410") << kDeleted << false << "DELETE" << "api/anchors/W1" << 410 << false
                                         << true << 1 << (kInserted | kDeleted);
    QTest::newRow("open fails") << kUpdated << true << "POST" << "api/anchor_assoc/" << 500 << false << false << 2
                                << association;
    // The node then stays with the server's anchor and the open is refused in turn.
    QTest::newRow("close refused") << kUpdated << true << "PUT" << "api/anchor_assoc/close" << 500 << false
                                   << false << 2 << association;
    QTest::newRow("close done, answer lost") << kUpdated << true << "PUT" << "api/anchor_assoc/close" << 500
                                             << true << true << 2 << 0;
    // The recovered settings did not reach the server: a download would replace them.
    QTest::newRow("settings write fails") << 0 << false << "POST" << "api/tdoa/settings/" << 500 << false << false
                                          << 2 << 0;
}

void TestAutoUploadTransfer::failuresKeepTheRecoveredDocument()
{
    QFETCH(int, flags);
    QFETCH(bool, swapNode);
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(bool, carriedOut);
    QFETCH(bool, ok);
    QFETCH(int, level);
    QFETCH(int, after);
    RecoveredProject p;
    QVERIFY(p.start());
    QVERIFY(p.download());
    Anchor *anchor = flags == kInserted ? p.insertAnchor("a-new") : p.anchor("W1");
    if (swapNode)
        p.nodes()->createAssociation(anchor, RecoveredProject::M2);
    anchor->setChangedFlags(flags);
    SimFault fault = SimFault::withStatus(method, route, status);
    fault.carryOut = carriedOut;
    p.sim.server().addFault(fault);

    const Run run = p.upload();
    QVERIFY(run.finished);
    QCOMPARE(run.ok, ok);
    QCOMPARE(run.highestLevel, level);
    QVERIFY(!p.sim.server().requests(method, route).isEmpty());
    QVERIFY(p.nodes()->getAnchors().contains(anchor));
    QCOMPARE(anchor->getChangedFlags(), after);
}

// Zones go as the commit sends them. One the server refuses, or whose area is not on the
// server, keeps its flags and the recovered document, and is named in the report; one
// inserted and deleted again owes the server nothing.
void TestAutoUploadTransfer::zonesAreSentByTheirFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("request"); // %1: the zone's uid before the upload
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("after");
    QTest::newRow("inserted") << kInserted << "A1" << false << "POST /api/zones/" << true << 0;
    QTest::newRow("updated") << kUpdated << "A1" << false << "PUT /api/zones/%1" << true << 0;
    QTest::newRow("deleted") << kDeleted << "A1" << false << "DELETE /api/zones/%1" << true
                             << (kInserted | kDeleted);
    QTest::newRow("inserted and deleted") << (kInserted | kDeleted) << "A1" << false << "" << true
                                          << (kInserted | kDeleted);
    QTest::newRow("unflagged") << 0 << "A1" << false << "" << true << 0;
    QTest::newRow("inserted, refused") << kInserted << "A1" << true << "POST /api/zones/" << false
                                       << (kInserted | IProperties::SentFlag);
    QTest::newRow("inserted, area not on the server") << kInserted << "gone" << false << "" << false << kInserted;
}

void TestAutoUploadTransfer::zonesAreSentByTheirFlags()
{
    QFETCH(int, flags);
    QFETCH(QString, area);
    QFETCH(bool, refused);
    QFETCH(QString, request);
    QFETCH(bool, ok);
    QFETCH(int, after);
    RecoveredProject p;
    QVERIFY(p.start());
    const QJsonArray triangle{QJsonObject{{"x", 0}, {"y", 0}}, QJsonObject{{"x", 1000}, {"y", 0}},
                              QJsonObject{{"x", 0}, {"y", 1000}}};
    p.sim.server().addItem(p.sim.projectUid(), "zones",
                           {{"uid", "Z1"}, {"name", "Dock"}, {"sublocation_uid", "A1"}, {"zone_geometry", triangle}});
    QVERIFY(p.download());
    Zone *zone = p.document->getZoneModel()->getZones().value(0);
    QVERIFY(zone);
    if (flags & kInserted) {
        zone = new Zone();
        zone->setName("Gate");
        zone->setPoints({QPointF(0, 0), QPointF(1000, 0), QPointF(0, 1000)});
        p.document->getZoneModel()->insertZone(zone);
    }
    zone->setAreaUID(area);
    zone->setChangedFlags(flags);
    const QString uid = zone->getUID();
    if (refused)
        p.sim.server().addFault(SimFault::withStatus("POST", "api/zones/", 500));

    const Run run = p.upload();
    QVERIFY(run.finished);
    QCOMPARE(run.ok, ok);
    QCOMPARE(run.errors.contains("2 Upload zones: The changes of 1 zone were not uploaded"), !ok);
    QStringList sent;
    for (const SimRequest &sentRequest : p.sim.server().requests(QString(), "api/zones/*")) {
        if (sentRequest.method != "GET")
            sent << sentRequest.method + " " + sentRequest.path;
    }
    QCOMPARE(sent, request.isEmpty() ? QStringList() : QStringList{request.arg(uid)});
    QCOMPARE(zone->getChangedFlags(), after);
    if (flags == kInserted && ok)
        QCOMPARE(p.onServer("zones", zone->getUID()).value("name").toString(), QStringLiteral("Gate"));
}

// A stop during the floor plans: every later step shows only its start and end, the
// association read and the settings write are not made, and the job reports no success.
void TestAutoUploadTransfer::breakEndsEveryStepAndFails()
{
    RecoveredProject p;
    QVERIFY(p.start());
    p.addPlan("P1", "Ground");
    p.addPlan("P2", "Upper");
    QVERIFY(p.download());
    for (FloorPlan *plan : p.places()->getFloorPlans()) {
        plan->setImageData("PNG");
        plan->setChangedFlags(kUpdated);
    }
    p.anchor("W1")->setChangedFlags(kUpdated);
    SimServer &server = p.sim.server();
    server.addFault(SimFault::delay("PUT", "api/floorplans/*", 3000));

    const Run run = p.upload([&](AutoUploadTransfer &job) {
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests("PUT", "api/floorplans/*").isEmpty(), 30000);
        job.stop();
    });
    QVERIFY(run.finished);
    QVERIFY(!run.ok);
    QCOMPARE(server.requests("PUT", "api/floorplans/*").size(), 1);
    QCOMPARE(changeRequests(server).size(), 1);
    QVERIFY(server.requests("GET", "api/anchor_assoc/").isEmpty());
    QVERIFY(!wroteSettings(server));
    const int schedules = p.document->getTDOAModel()->getAllSchedules().size();
    QCOMPARE(run.progress.mid(8), (QStringList{"complited 2/2", "start 0/0", "complited 0/0", "start 0/0",
                                            "complited 2/2", "start 0/0", "complited 1/1",
                                            "start 0/0", "complited 3/3", "start 0/0", "complited 0/0", "start 0/0",
                                            "complited 0/0", "start 0/0", "complited 0/0", "start 0/0",
                                            QStringLiteral("complited %1/%1").arg(schedules)}));
    QVERIFY(!run.steps.contains("Upload TDOA settings..."));
    QCOMPARE(run.steps.last(), QStringLiteral("Upload TDOA schedules..."));
}

MORVANDE_TEST_MAIN(TestAutoUploadTransfer)
#include "tst_autouploadtransfer.moc"
