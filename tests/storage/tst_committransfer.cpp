/*
 * Runs a real CommitTransfer against a simulated server and checks what it sends and what it
 * leaves behind. Most tests start a ServerProject, which seeds the server, downloads into a
 * document and clears the request log. They then change or flag items through the document's
 * models, run the commit and compare the logged requests, the reported lines and errors, the
 * remaining change flags and the server's own state. Those flags are the link between document and
 * commit: they decide what is sent, and they must survive whatever the server did not confirm.
 * Request order is often part of the expectation, as contents go before their area and devices
 * before their cables.
 */
#include "common/ilog.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/networkmanager.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "support/capturedlog.h"
#include "support/coveragetesting.h"
#include "support/itdiagramtesting.h"
#include "support/nodeitemfactory.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include <QThread>
#include <QtTest>

#include <algorithm>

namespace {

// Written in upper case; the association tests call toUpper() on the server's address before
// comparing with these.
const QString kMac1 = QStringLiteral("00124B0000000001");
const QString kMac2 = QStringLiteral("00124B0000000002");
const QString kMac3 = QStringLiteral("00124B0000000003");
// Applied to the "METHOD /path" strings of requests(). It is open at the end, so it matches both
// the PUT, which has the project uid after the slash, and the POST, which stops there. The GET
// that reads the settings does not match.
const QRegularExpression kSettingsWrite(QStringLiteral("^(PUT|POST) /api/tdoa/settings/"));

// Corners (0,0), (1,0) and (0,1), the shape shared by the seeded zone and the seeded coverage
// layer.
QJsonArray triangle()
{
    return QJsonArray{QJsonObject{{"x", 0}, {"y", 0}}, QJsonObject{{"x", 1}, {"y", 0}},
                      QJsonObject{{"x", 0}, {"y", 1}}};
}

// A server project with one item of every collection, all in area A1 of site S1, downloaded
// into a bound document: anchor W1 holds node MAC1, anchor W2 none, trackable T1 holds MAC3,
// node N2 (MAC2) is free. The request log starts empty.
class ServerProject
{
public:
    // extra: more server data before the download.
    bool start(const std::function<void(SimState::Project &)> &extra = {})
    {
        // False from here or from a failed download leaves the fixture unusable, which is why the
        // tests wrap start() in QVERIFY.
        if (!sim.start())
            return false;
        SimServer &server = sim.server();
        const QString p = sim.projectUid();
        server.addItem(p, "locations", {{"uid", "S1"}, {"name", "Plant"}});
        server.addItem(p, "sublocations", {{"uid", "A1"}, {"name", "Hall"}, {"location_uid", "S1"}});
        // An anchor names its area inside "position" as "sl_uid"; zones, layers and diagram items
        // carry "sublocation_uid" at the top level. Added server data has to follow the form of
        // its own collection to land in A1.
        server.addItem(p, "win_anchors", {{"uid", "W1"}, {"name", "a1"}, {"position", QJsonObject{{"sl_uid", "A1"}}}});
        server.addItem(p, "win_anchors", {{"uid", "W2"}, {"name", "a2"}, {"position", QJsonObject{{"sl_uid", "A1"}}}});
        server.addItem(p, "trackable_objects", {{"uid", "T1"}, {"name", "t1"}});
        server.addItem(p, "nodes", {{"uid", "N1"}, {"name", "n1"}, {"mac_address", kMac1}});
        server.addItem(p, "nodes", {{"uid", "N2"}, {"name", "n2"}, {"mac_address", kMac2}});
        server.addItem(p, "nodes", {{"uid", "N3"}, {"name", "n3"}, {"mac_address", kMac3}});
        server.addItem(p, "zones", {{"uid", "Z1"}, {"name", "Dock"}, {"sublocation_uid", "A1"},
                                    {"zone_geometry", triangle()}});
        server.addItem(p, "location_service_coverage",
                       {{"uid", "L1"}, {"type", "2D"}, {"sublocation_uid", "A1"},
                        {"geometry", QJsonObject{{"shape", "POLYGON"}, {"points", triangle()}}}});
        server.addItem(p, "it_diagram_items", {{"uid", "D1"}, {"type", "SWITCH"}, {"sublocation_uid", "A1"}});
        // The flag tells the two kinds of association apart: true for an anchor as owner, false
        // for a trackable. openAssociationForOwner() takes the same flag when the tests look an
        // association up.
        server.openAssociation(p, true, "W1", kMac1);
        server.openAssociation(p, false, "T1", kMac3);
        // Runs after the standard items are in place, so a test can add to the collections or set
        // the TDOA settings, and before the download, so the document sees the result.
        if (extra)
            extra(sim.project());

        sim.bindDocument(&document);
        // This name comes back in the error text that projectCheckStopsTheCommit compares word for
        // word.
        document.setProjectName(QStringLiteral("Plant project"));
        DownloadTransfer download(&document);
        const TransferRun run = runTransfer(&download);
        // Callers see only a bool, so the download's errors are written to the test output here.
        if (!run.ok) {
            qWarning() << run.errors;
            return false;
        }
        // Drops the requests of the download; from here on requests() shows what the commit sends.
        server.clearRequestLog();
        return true;
    }

    TransferRun commit()
    {
        // Each call makes a new job, so a test can commit twice and see what the second run
        // repeats. Only the document and the server carry state from one run to the next.
        CommitTransfer job(&document);
        return runTransfer(&job);
    }

    // "METHOD /path" of every request since the log was last cleared.
    QStringList requests() const
    {
        QStringList list;
        // The cast lets requests() stay const; the log is only read through it.
        for (const SimRequest &request : const_cast<SimFixture &>(sim).server().requestLog())
            list << request.method + QLatin1Char(' ') + request.path;
        return list;
    }

    // A plain substring search over method and path together, so "DELETE " selects by method and
    // "/api/zones/" by path.
    QStringList requestsMatching(const QString &text) const { return requests().filter(text); }

    SimServer &server() { return sim.server(); }
    // These accessors look the item up in its model on each call instead of keeping a pointer.
    // After a commit that removed the item the lookup gives null, which the tests use as proof, as
    // in QVERIFY(!project.area()).
    Anchor *anchor(const QString &uid) const { return document.getNodesModel()->findAnchorByUID(uid); }
    DataNode *node(const QString &mac) const { return document.getNodesModel()->findNodeByMac(mac); }
    SubLocation *area() const { return document.getPlaceModel()->findSubLocationByUID("A1"); }
    Zone *zone() const { return document.getZoneModel()->getZones().value(0); }
    CoverageLayer *layer() const { return document.getCoverageModel()->findLayerByUID("L1"); }
    ITDiagramItem *device() const { return document.getITDiagramModel()->findItemByUID("D1"); }

    // Declared before the document, so it is destroyed after it: the simulated server outlives the
    // document bound to it.
    SimFixture sim;
    Document document;
};

// The threads on which a model announced something.
class ThreadLog : public QObject
{
public:
    // The lambda takes no arguments, so a signal of any signature can be watched.
    template <class Sender, class Signal>
    void watch(Sender *sender, Signal signal)
    {
        // A direct connection runs the lambda in the thread that emits the signal, so
        // currentThread() is the emitter. With a queued or automatic connection it would run in
        // this object's own thread, and an announcement from a worker thread would go unnoticed.
        connect(sender, signal, this, [this] { threads.insert(QThread::currentThread()); }, Qt::DirectConnection);
    }
    // Compared with a set that holds only the test's thread. One announcement from elsewhere adds
    // a second entry, and no announcement at all leaves the set empty; both fail the comparison.
    QSet<QThread *> threads;
};

// Takes the project out of the server's state while the list request keeps working, so the commit
// reads a valid list that lacks the uid.
void removeProject(SimState &state, const QString &uid)
{
    state.projects.erase(std::remove_if(state.projects.begin(), state.projects.end(),
                                        [&](const SimState::Project &p) { return p.uid == uid; }),
                         state.projects.end());
}

// The switch "Core" (D2) and cable C1 from it to anchor W1, in area A1, standing as if they
// were on the server already.
void insertSwitchAndCableOnServer(ITDiagramModel *diagram)
{
    ITDiagramItem *core = makeDevice("SWITCH", "D2", 0, 0, 0, "Core");
    core->setAreaUID("A1");
    // The document's model alone receives the switch and the cable; the simulated server's
    // collections are not given D2 or C1.
    diagram->insertItem(nullptr, core, false);
    ITDiagramItem *cable = makeCable("C1", {"SWITCH", "D2"}, {ITDiagramItem::WinAnchor, "W1"});
    cable->setAreaUID("A1");
    diagram->insertItem(nullptr, cable, false);
    // Clears whatever flags the steps above set. The commit chooses by these flags, so a leftover
    // one would get the item sent instead of skipped.
    core->setChangedFlags(0);
    cable->setChangedFlags(0);
}

} // namespace

// Qt Test calls each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Each test or row builds its own server and document, so none depends on what
// another left behind.
class TestCommitTransfer : public QObject
{
    Q_OBJECT
private slots:
    // Called once before the first test. Both calls are made for their effect alone, ahead of any
    // transfer.
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
    }

    // Without flags only the project list, the associations and the TDOA settings travel;
    // the settings are written whether or not they changed.
    void unflaggedProjectSendsOnlyChecksAndSettings_data()
    {
        // "%1" in the PUT row is replaced by the project uid in the test, since the uid differs
        // between servers. The POST row has no placeholder and is compared as it stands.
        QTest::addColumn<bool>("serverHasSettings");
        QTest::addColumn<QString>("settingsWrite");
        QTest::newRow("settings on the server") << true << "PUT /api/tdoa/settings/%1";
        QTest::newRow("no settings yet") << false << "POST /api/tdoa/settings/";
    }

    void unflaggedProjectSendsOnlyChecksAndSettings()
    {
        QFETCH(bool, serverHasSettings);
        QFETCH(QString, settingsWrite);
        ServerProject project;
        // The lambda's parameter is the project's state on the server. Only the flag differs
        // between the rows; the settings content is set in both.
        QVERIFY(project.start([&](SimState::Project &server) {
            server.hasTdoaSettings = serverHasSettings;
            server.tdoaSettings = QJsonObject{{"tdoa_version", 1}, {"lsb_version", 1}};
        }));

        const TransferRun run = project.commit();
        QVERIFY(run.finished);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        // The full list is compared, so an extra request or a changed order fails. The settings
        // are read last before the write, and whether they exist decides between PUT with the uid
        // and POST without it.
        QCOMPARE(project.requests(),
                 (QStringList{"GET /api/projects/", "GET /api/anchor_assoc/", "GET /api/track_assoc/",
                              "GET /api/tdoa/settings/", settingsWrite.arg(project.sim.projectUid())}));
        // Steps with nothing to send are still reported. Adding a step to the commit or removing
        // one changes this number.
        QCOMPARE(run.steps.size(), 14);
        // The layer has no name and is reported by its type, "2D". The entries of run.lines are
        // bare texts, while run.progress also carries the counter, as in "Delete: Hall 1/1".
        for (const QString &name : QStringList{"Plant", "Hall", "a1", "a2", "t1", "n1", "Dock", "2D"})
            QVERIFY2(run.lines.contains("Skip: " + name), qPrintable(name));
        QVERIFY(run.lines.filter(QRegularExpression("^(Insert|Update|Delete|Close association): ")).isEmpty());
        // Level 2 is a reported failure that the commit goes past and level 3 one that ends it, as
        // the rows of failedRequests show. Messages of level 1 are not examined here.
        QVERIFY(run.errorsAt(2).isEmpty() && run.errorsAt(3).isEmpty());
    }

    // Only a project list that was read and lacks the project says it is gone; any failed
    // project read stops the commit before anything is sent.
    void projectCheckStopsTheCommit_data()
    {
        // Status 0 stands for no fault at all: the test then removes the project from the server
        // instead. The other rows answer the project read with the given status.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("saysGone");
        QTest::newRow("removed from the server") << 0 << true;
        QTest::newRow("unauthorised") << 401 << false;
        QTest::newRow("server error") << 503 << false;
    }

    void projectCheckStopsTheCommit()
    {
        QFETCH(int, status);
        QFETCH(bool, saysGone);
        ServerProject project;
        QVERIFY(project.start());
        Anchor *anchor = project.anchor("W2");
        // Gives the commit something to send. Without a pending change, the absence of writes
        // would not show that the check stopped it.
        project.document.getNodesModel()->updateAnchor(anchor, true);
        if (status)
            project.server().addFault(SimFault::withStatus("GET", "api/projects/", status));
        else
            removeProject(project.server().state(), project.sim.projectUid());

        const TransferRun run = project.commit();
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        // Error strings start with the level, then the name of the step or item, then the message.
        // Here that is level 3, the document's project name, and the text.
        const QString gone = QStringLiteral("3 Plant project: Project 'Plant project' no longer exists, use 'Save "
                                            "offline' action if you want keep loaded project.");
        // With 401 or 503 the list was not read, so nothing is known about the project and this
        // message must not appear.
        QCOMPARE(run.errors.contains(gone), saysGone);
        QVERIFY(!run.errors.isEmpty());
        // Besides the project read only a token refresh is allowed, which an answer of 401 may set
        // off.
        for (const QString &request : project.requests())
            QVERIFY2(request.endsWith("/api/projects/") || request.contains("refresh_token"), qPrintable(request));
        // The stopped commit must not clear the flag, or the change would be lost to the next one.
        QVERIFY(anchor->isChanged());
    }

    // The site is posted first; the server's uid reaches the area before it is posted, and
    // every model change is announced on the GUI thread.
    void newAreaCarriesTheNewSiteUid()
    {
        // Uses the bare fixture without seeding or downloading, so the site and area created below
        // are the first entries of the server's collections, and value(0) finds them later.
        SimFixture sim;
        QVERIFY(sim.start());
        Document document;
        sim.bindDocument(&document);
        PlaceModel *places = document.getPlaceModel();
        Location *site = places->insertLocation();
        SubLocation *area = places->insertSubLocation(site);
        // Copied before the commit, which overwrites the uid in this same object.
        const QString localSiteUid = site->getString("uid");
        ThreadLog threads;
        // Watching starts after the local inserts, so only announcements made from here on, the
        // commit's, are recorded.
        threads.watch(places, &PlaceModel::NotifyEvent);
        sim.server().clearRequestLog();

        CommitTransfer job(&document);
        const TransferRun run = runTransfer(&job);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));

        const QList<SimRequest> posts = sim.server().requests("POST", "api/*");
        // A lower bound, because other posts, such as one for the settings, may follow the two
        // that matter.
        QVERIFY(posts.size() >= 2);
        QCOMPARE(posts.at(0).path, QStringLiteral("/api/locations/"));
        QCOMPARE(posts.at(1).path, QStringLiteral("/api/sublocations/"));
        const QString serverSiteUid = sim.project().collections.value("locations").value(0).value("uid").toString();
        QVERIFY(serverSiteUid != localSiteUid);
        // This shows the uid was replaced between the two posts: an area body built too early
        // would still hold localSiteUid.
        QCOMPARE(posts.at(1).json().object().value("location_uid").toString(), serverSiteUid);
        QCOMPARE(site->getString("uid"), serverSiteUid);
        QCOMPARE(area->getString("location_uid"), serverSiteUid);
        QCOMPARE(area->getString("uid"),
                 sim.project().collections.value("sublocations").value(0).value("uid").toString());
        // The two values are joined with OR, so the result is 0 only if both items have no flag
        // left.
        QCOMPARE(site->getChangedFlags() | area->getChangedFlags(), 0);
        QCOMPARE(threads.threads, QSet<QThread *>{QThread::currentThread()});
    }

    // A changed anchor whose node was swapped: the anchor is put, its old association closed
    // at once and the new one opened after the nodes. An unchanged anchor is not examined.
    void swappedNodeMovesTheAssociation_data()
    {
        QTest::addColumn<bool>("anchorChanged");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("anchor changed") << true
                                        << QStringList{"PUT /api/anchors/W1", "PUT /api/anchor_assoc/close",
                                                       "POST /api/anchor_assoc/"};
        QTest::newRow("anchor unchanged") << false << QStringList{};
    }

    void swappedNodeMovesTheAssociation()
    {
        QFETCH(bool, anchorChanged);
        QFETCH(QStringList, expected);
        ServerProject project;
        QVERIFY(project.start());
        NodesModel *nodes = project.document.getNodesModel();
        Anchor *anchor = project.anchor("W1");
        QCOMPARE(anchor->getChildNode(), project.node(kMac1));
        // W1 still has an open association with the first node on the server, while the document
        // now gives it the second.
        nodes->createAssociation(anchor, project.node(kMac2));
        // Overwrites whatever createAssociation() left in the flags, so the row alone decides
        // whether the anchor counts as changed.
        anchor->setChangedFlags(anchorChanged ? IProperties::UpdatedFlag : 0);

        const TransferRun run = project.commit();
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QStringList sent = project.requests().filter(QRegularExpression("/api/anchors/|/api/anchor_assoc/"));
        // The list of associations is read in both rows. Taking it out leaves the writes, which
        // are three for the changed anchor and none for the unchanged one.
        sent.removeAll("GET /api/anchor_assoc/");
        QCOMPARE(sent, expected);
        const SimState::Association *open =
            SimState::openAssociationForOwner(project.sim.project(), true, QStringLiteral("W1"));
        QVERIFY(open);
        // In the unchanged row the server keeps the first node although the document already says
        // the second: the flag decides, not a comparison of the nodes.
        QCOMPARE(open->macAddress.toUpper(), anchorChanged ? kMac2 : kMac1);
        if (anchorChanged) {
            // value(0) gives an empty request if no POST was logged, so the comparison below fails
            // instead of reading past the list.
            const QJsonObject body = project.server().requests("POST", "api/anchor_assoc/").value(0).json().object();
            QCOMPARE(body.value("win_uid").toString(), QStringLiteral("W1"));
        }
    }

    // A node moved from one changed anchor to another: the first one's association is
    // closed, the second one's opened.
    void nodeMovedBetweenChangedAnchors()
    {
        ServerProject project;
        QVERIFY(project.start());
        NodesModel *nodes = project.document.getNodesModel();
        Anchor *from = project.anchor("W1");
        Anchor *to = project.anchor("W2");
        // Giving the node to W2 also takes it away from W1, as the next check confirms.
        nodes->createAssociation(to, project.node(kMac1));
        QVERIFY(!from->getChildNode());
        // Both anchors need the flag, since the commit does not examine the associations of an
        // unchanged one.
        nodes->updateAnchor(from, true);
        nodes->updateAnchor(to, true);

        const TransferRun run = project.commit();
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        const QList<SimRequest> closes = project.server().requests("PUT", "api/anchor_assoc/close");
        // Only W1 had an open association; W2 started without a node, so there is nothing to close
        // for it.
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.at(0).json().object().value("win_uid").toString(), QStringLiteral("W1"));
        QVERIFY(!SimState::openAssociationForOwner(project.sim.project(), true, QStringLiteral("W1")));
        const SimState::Association *open =
            SimState::openAssociationForOwner(project.sim.project(), true, QStringLiteral("W2"));
        QVERIFY(open);
        QCOMPARE(open->macAddress.toUpper(), kMac1);
    }

    // Items created and deleted again before the commit never reached the server: they
    // leave their models without a request.
    void insertedThenDeletedSendsNothing()
    {
        ServerProject project;
        QVERIFY(project.start());
        Document &document = project.document;
        // Counted rather than assumed, because the document may hold schedules of its own. The
        // same number must be left after the commit.
        const int schedules = document.getTDOAModel()->getAllSchedules().size();
        // Sets the two flags directly for the site, the layer and the device. The other items get
        // them by going through their model's insert and remove calls.
        const auto flagBoth = [](IProperties *item) {
            item->setChangedFlags(IProperties::InsertedFlag | IProperties::DeletedFlag);
        };
        Location *site = document.getPlaceModel()->insertLocation();
        flagBoth(site);
        Anchor *anchor = NodeItemFactory::anchor("a9", QString(), "A1");
        document.getNodesModel()->insertAnchor(anchor, true);
        document.getNodesModel()->removeAnchor(anchor, true);
        TrackableObject *trackable = NodeItemFactory::trackable("t9");
        document.getNodesModel()->insertTrack(trackable, true);
        document.getNodesModel()->removeTrack(trackable, true);
        auto *zone = new Zone;
        zone->insert("sublocation_uid", "A1");
        document.getZoneModel()->insertZone(zone);
        document.getZoneModel()->removeZone(zone);
        auto *schedule = new TDOASchedule;
        document.getTDOAModel()->insertSchedule(schedule);
        document.getTDOAModel()->removeSchedule(schedule);
        CoverageLayer *layer = makeCoverageLayer("2D", squareAt(0, 0, 1000), "A1");
        document.getCoverageModel()->insertLayer(nullptr, layer, true);
        flagBoth(layer);
        ITDiagramItem *device = makeDevice("SWITCH", QString());
        device->setAreaUID("A1");
        document.getITDiagramModel()->insertItem(nullptr, device, true);
        flagBoth(device);
        // Confirms that an insert followed by a remove keeps the item in this double state. If a
        // model dropped the item or one of its flags at once, the commit would not be put to the
        // test.
        for (IProperties *item : QList<IProperties *>{site, anchor, trackable, zone, schedule})
            QCOMPARE(item->getChangedFlags(), IProperties::InsertedFlag | IProperties::DeletedFlag);

        const TransferRun run = project.commit();
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        const QStringList writes = project.requests().filter(QRegularExpression("^(POST|PUT|DELETE) "));
        // The settings are written whether or not anything changed, so one write is the least a
        // successful commit sends.
        QCOMPARE(writes.size(), 1);
        QVERIFY(writes.at(0).contains("/api/tdoa/settings/"));
        // The counts from here on are those of the seeded items: one site, two anchors, one
        // trackable, one zone, one layer and one device.
        QCOMPARE(document.getPlaceModel()->getLocations().size(), 1);
        QCOMPARE(document.getNodesModel()->getAnchors().size(), 2);
        QCOMPARE(document.getNodesModel()->getAllTracks().size(), 1);
        QCOMPARE(document.getZoneModel()->getZones().size(), 1);
        QCOMPARE(document.getTDOAModel()->getAllSchedules().size(), schedules);
        QCOMPARE(document.getCoverageModel()->getAllLayers().size(), 1);
        QCOMPARE(document.getITDiagramModel()->getAllItems().size(), 1);
    }

    // A deleted area takes what it holds off the server before it: its floor plan, zone,
    // anchors, coverage layer and diagram item. A deleted site takes its areas first, each
    // with what it holds. A zone without an area (a personal zone) is passed over and keeps
    // its flags.
    void itemsOfADeletedArea_data()
    {
        // The last row deletes nothing; it takes the area away from the zone instead.
        QTest::addColumn<QString>("deleted");
        QTest::newRow("area deleted") << "area";
        QTest::newRow("site deleted") << "site";
        QTest::newRow("zone without an area") << "";
    }

    void itemsOfADeletedArea()
    {
        QFETCH(QString, deleted);
        ServerProject project;
        // The standard project has no floor plan, so one is added to area A1 for this test.
        QVERIFY(project.start([](SimState::Project &p) {
            p.collections["floorplans"].append(QJsonObject{{"uid", "P1"}, {"display_name", "Ground"},
                                                           {"sublocation_uid", "A1"}});
        }));
        PlaceModel *places = project.document.getPlaceModel();
        QVERIFY(places->findFloorPlanByUID("P1"));
        if (deleted == "site")
            places->getLocations().first()->setDeleteFlag(true);
        else if (deleted == "area")
            project.area()->setDeleteFlag(true);
        else
            project.zone()->setAreaUID(QString());
        // The zone is flagged as changed in all three rows. In the last one it is therefore passed
        // over because it has no area, not because there was nothing to send.
        project.document.getZoneModel()->updateZone(project.zone());

        const TransferRun run = project.commit();
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join('\n')));
        const QStringList deletes = project.requestsMatching(QStringLiteral("DELETE "));
        if (deleted.isEmpty()) {
            QVERIFY(project.requestsMatching("/api/zones/").isEmpty());
            QVERIFY(run.lines.contains("Skip deleted area / personal: Dock"));
            QVERIFY(project.zone()->isChanged());
            QCOMPARE(deletes, QStringList());
            return;
        }
        // Six items hang on A1: the floor plan, the zone, two anchors, the layer and the diagram
        // item. Their order among themselves is left open, hence the sort; what matters is that
        // all six come before the area.
        QStringList contents = deletes.mid(0, 6);
        contents.sort();
        QCOMPARE(contents, (QStringList{"DELETE /api/anchors/W1", "DELETE /api/anchors/W2",
                                        "DELETE /api/floorplans/P1", "DELETE /api/it_diagram_items/D1",
                                        "DELETE /api/location_service_coverage/L1", "DELETE /api/zones/Z1"}));
        QStringList parents{"DELETE /api/sublocations/A1"};
        if (deleted == "site")
            parents << "DELETE /api/locations/S1";
        // Compared unsorted from index 6 on: the area has to go before the site that holds it, and
        // no further delete may follow.
        QCOMPARE(deletes.mid(6), parents);
        QVERIFY(!project.area());
        QVERIFY(!places->findFloorPlanByUID("P1"));
        // The site leaves the document only when it was itself deleted; with just the area deleted
        // it stays.
        QCOMPARE(places->getLocations().isEmpty(), deleted == "site");
        QVERIFY(project.document.getNodesModel()->getAnchors().isEmpty());
        QVERIFY(project.document.getZoneModel()->getZones().isEmpty());
        QVERIFY(!project.layer());
        QVERIFY(!project.device());
        const SimState::Project &server = *project.server().state().project(project.sim.projectUid());
        // These are the server's collection names, which can differ from the routes: anchors are
        // kept under "win_anchors" but deleted through /api/anchors/.
        for (const char *key : {"win_anchors", "zones", "floorplans", "location_service_coverage", "it_diagram_items"})
            QVERIFY2(server.collections.value(key).isEmpty(), key);
    }

    // Something of a deleted area that the server does not confirm gone keeps the area,
    // still flagged deleted, for the next commit: nothing is left on the server without its
    // area. The next commit deletes the rest, then the area.
    void areaWaitsForWhatItHolds_data()
    {
        // The text is the route after "api/". It serves both to place the fault and to build the
        // DELETE expected from the second commit.
        QTest::addColumn<QString>("refused");
        QTest::newRow("floor plan") << "floorplans/P1";
        QTest::newRow("zone") << "zones/Z1";
        QTest::newRow("anchor") << "anchors/W1";
        QTest::newRow("coverage layer") << "location_service_coverage/L1";
        QTest::newRow("diagram item") << "it_diagram_items/D1";
    }

    void areaWaitsForWhatItHolds()
    {
        QFETCH(QString, refused);
        ServerProject project;
        QVERIFY(project.start([](SimState::Project &p) {
            p.collections["floorplans"].append(QJsonObject{{"uid", "P1"}, {"display_name", "Ground"},
                                                           {"sublocation_uid", "A1"}});
        }));
        project.area()->setDeleteFlag(true);
        // The fault stays in place during the whole first commit and is lifted by clearFaults()
        // before the second.
        project.server().addFault(SimFault::withStatus("DELETE", "api/" + refused, 503));

        const TransferRun run = project.commit();
        // A refused delete is reported but does not fail the run, so the state of the area has to
        // be checked separately.
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QVERIFY(project.requestsMatching("DELETE /api/sublocations/").isEmpty());
        QVERIFY(project.area());
        QVERIFY(project.area()->isDeleted());
        QVERIFY(!project.server().state().project(project.sim.projectUid())->collections.value(
                     "sublocations").isEmpty());

        project.server().clearFaults();
        project.server().clearRequestLog();
        const TransferRun again = project.commit();
        QVERIFY2(again.ok, qPrintable(again.errors.join('\n')));
        // The first commit got five of the six contents confirmed, and they left the models. For
        // the "zones/Z1" row, for example, the second commit sends just DELETE /api/zones/Z1 and
        // then DELETE /api/sublocations/A1.
        QCOMPARE(project.requestsMatching("DELETE /api/"),
                 (QStringList{"DELETE /api/" + refused, "DELETE /api/sublocations/A1"}));
        QVERIFY(!project.area());
    }

    // The demo's "Mezzanine", deleted with its anchors and committed: the next download of
    // the project reports nothing that lost its place, and none of its anchors is left.
    void demoAreaDeletedDownloadsCleanly()
    {
        SimFixture sim;
        QVERIFY(sim.start());
        const QString demo = sim.server().seedDemo();
        Document document;
        sim.bindDemoDocument(&document, demo);
        DownloadTransfer download(&document);
        QVERIFY(runTransfer(&download).ok);
        document.setLoadFromServer();
        SubLocation *mezzanine = nullptr;
        for (SubLocation *area : document.getPlaceModel()->getSubLocations()) {
            if (area->getName() == "Mezzanine")
                mezzanine = area;
        }
        QVERIFY(mezzanine);
        // The area's uid and those of its anchors are copied now, because the commit takes these
        // items out of the models and their pointers should not be used afterwards.
        const QString areaUid = mezzanine->getUID();
        QSet<QString> anchorUids;
        for (const Anchor *anchor : document.getNodesModel()->getAnchors()) {
            if (anchor->getSubLocationUID() == areaUid)
                anchorUids.insert(anchor->getUID());
        }
        // Without anchors in the area, the checks on them further down would pass without proving
        // anything.
        QVERIFY(!anchorUids.isEmpty());
        const int anchorsBefore = document.getNodesModel()->getAnchors().size();
        mezzanine->setDeleteFlag(true);
        document.getPlaceModel()->updateSubLocation(mezzanine);

        CommitTransfer commit(&document);
        const TransferRun run = runTransfer(&commit);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        // The number drops by exactly the anchors of the deleted area, so those of the other area
        // are untouched.
        QCOMPARE(document.getNodesModel()->getAnchors().size(), anchorsBefore - anchorUids.size());

        const SimState::Project &server = *sim.server().state().project(demo);
        for (const QJsonObject &anchor : server.collections.value("win_anchors"))
            QVERIFY(!anchorUids.contains(anchor.value("uid").toString()));
        // A closed association of a removed anchor may remain on the server as a record; an open
        // one may not.
        for (const SimState::Association &association : server.anchorAssociations)
            QVERIFY(!association.open || !anchorUids.contains(association.ownerUid));
        for (const char *key : {"floorplans", "location_service_coverage", "it_diagram_items", "zones"}) {
            for (const QJsonObject &item : server.collections.value(key))
                QVERIFY2(item.value("sublocation_uid").toString() != areaUid, key);
        }

        // A fresh document, so what it holds after the download comes from the server and not from
        // the models that were just committed.
        Document again;
        sim.bindDemoDocument(&again, demo);
        DownloadTransfer second(&again);
        const TransferRun downloaded = runTransfer(&second);
        QVERIFY(downloaded.ok);
        // Checked besides ok, because a download can succeed and still report errors, such as an
        // item whose area is gone.
        QVERIFY2(downloaded.errors.isEmpty(), qPrintable(downloaded.errors.join('\n')));
        QCOMPARE(again.getNodesModel()->getAnchors().size(), anchorsBefore - anchorUids.size());
        QCOMPARE(again.getPlaceModel()->getSubLocations().size(), 1);
    }

    // Cables go after the devices they join, carrying the uid the server gave the device.
    void cableIsSentAfterItsSwitch()
    {
        ServerProject project;
        QVERIFY(project.start());
        ITDiagramModel *diagram = project.document.getITDiagramModel();
        ITDiagramItem *device = makeDevice("SWITCH", "localSwitch");
        device->setAreaUID("A1");
        ITDiagramItem *cable =
            makeCable("localCable", {"SWITCH", "localSwitch"}, {ITDiagramItem::WinAnchor, "W1"});
        cable->setAreaUID("A1");
        // The cable is inserted first on purpose. If the commit sent the items in the order of
        // insertion, the cable would go out before its switch and the checks below would fail.
        diagram->insertItem(nullptr, cable, true);
        diagram->insertItem(nullptr, device, true);

        const TransferRun run = project.commit();
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        const QList<SimRequest> posts = project.server().requests("POST", "api/it_diagram_items/");
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.at(0).json().object().value("type").toString(), QStringLiteral("SWITCH"));
        QCOMPARE(posts.at(1).json().object().value("type").toString(), ITDiagramItem::Cable);
        // The server gave the switch its own uid, so the cable's first end, made with
        // "localSwitch", has to be rewritten too.
        QVERIFY(device->getUID() != "localSwitch");
        QCOMPARE(cable->getLinkPoint1().uid, device->getUID());
        // Looks in the raw body for the new uid: the end must be updated before the cable is
        // posted, not only in the document afterwards.
        QVERIFY(QString::fromUtf8(posts.at(1).body).contains(device->getUID()));
        QCOMPARE(device->getChangedFlags() | cable->getChangedFlags(), 0);
    }

    // Whether anybody reads the item lines changes nothing that is sent: the same requests
    // in the same order, the same outcome. With debug logging on and no listener, the log
    // still receives every item line a listener would have had.
    void unreadItemLinesChangeNothingSent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("heard");
        // The line ends with position and total. In "Insert:  - a1 9/9" the total is one seeded
        // device plus four switches and four cables, and the two spaces come from the new switches
        // having no name to put before the dash.
        QTest::newRow("area deleted") << "area"
                                      << "Delete: Hall 1/1";
        QTest::newRow("new switch and cable") << "diagram"
                                              << "Insert:  - a1 9/9";
        // Nothing of the diagram is sent, yet a reader still hears every item skipped.
        QTest::newRow("diagram already on the server") << "none"
                                                       << "Skip: Core - a1 ";
    }

    void unreadItemLinesChangeNothingSent()
    {
        QFETCH(QString, change);
        QFETCH(QString, heard);
        // The enumerators are also the indexes into the two arrays below, one slot for each way of
        // running the commit.
        enum Reader { Listener, DebugLog, Nobody };
        QStringList sent[3];
        QStringList lines[3];
        // Each reader gets a project of its own, so the three runs start from the same state and
        // can be compared.
        for (const Reader reader : {Listener, DebugLog, Nobody}) {
            ServerProject project;
            QVERIFY(project.start());
            if (change == "area") {
                project.area()->setDeleteFlag(true);
                project.document.getZoneModel()->updateZone(project.zone());
            } else if (change == "none") {
                insertSwitchAndCableOnServer(project.document.getITDiagramModel());
            } else {
                // Enough pairs that the model's own order is unlikely to put the switches first.
                ITDiagramModel *diagram = project.document.getITDiagramModel();
                for (int i = 1; i <= 4; ++i) {
                    const QString switchUid = QStringLiteral("localSwitch%1").arg(i);
                    // Within each pair the cable is again inserted before its switch, so the order
                    // of insertion alone would give the wrong result.
                    ITDiagramItem *cable = makeCable(QStringLiteral("localCable%1").arg(i), {"SWITCH", switchUid},
                                                     {ITDiagramItem::WinAnchor, "W1"});
                    cable->setAreaUID("A1");
                    diagram->insertItem(nullptr, cable, true);
                    ITDiagramItem *device = makeDevice("SWITCH", switchUid);
                    device->setAreaUID("A1");
                    diagram->insertItem(nullptr, device, true);
                }
            }
            if (reader == Listener) {
                const TransferRun run = project.commit();
                QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
                lines[reader] = run.progress;
            } else {
                // On for DebugLog and off for Nobody. These two start the job by hand, as a run
                // through runTransfer() would have a reader for the item lines.
                Log::setDebug(reader == DebugLog);
                CapturedLog log(true);
                CommitTransfer job(&project.document);
                QSignalSpy finished(&job, &ITransfer::Finished);
                job.start();
                // Processes events while it waits, for at most 60 seconds, so a commit that hangs
                // becomes a failed test.
                const bool ended = QTest::qWaitFor([&job] { return job.isFinished(); }, 60000);
                // Switched off before the checks: a failing QVERIFY returns from the test at once
                // and would leave debug logging on for those that follow.
                Log::setDebug(false);
                QVERIFY(ended);
                QCOMPARE(finished.size(), 1);
                QVERIFY(finished.first().first().toBool());
                // "    <current>/<total> <text>" back into the listener's "<text> <current>/<total>".
                const QRegularExpression itemLine(QStringLiteral("^    (\\d+/\\d+) (.*)$"));
                // For example, "    9/9 Insert:  - a1" gives the captures "9/9" and "Insert:  -
                // a1" and becomes "Insert:  - a1 9/9". Entries of any other form are ignored.
                for (const QString &entry : log.debugEntries()) {
                    const QRegularExpressionMatch match = itemLine.match(entry);
                    if (match.hasMatch())
                        lines[reader] << match.captured(2) + QLatin1Char(' ') + match.captured(1);
                }
            }
            // What was posted is told by its type; the diagram probe asks for a uid made up for it.
            for (const SimRequest &request : project.server().requestLog()) {
                QString line = request.method + QLatin1Char(' ') + request.path;
                // The path of a POST is the same for a switch and a cable. With the type added, a
                // change in their order shows up in the comparison.
                if (request.method == "POST")
                    line += QLatin1Char(' ') + request.json().object().value("type").toString();
                // The project uid and the probe's uid differ from run to run; fixed words in their
                // place make the three lists comparable.
                sent[reader] << line.replace(project.sim.projectUid(), QStringLiteral("<project>"))
                                    .replace(QRegularExpression(QStringLiteral("^GET /api/it_diagram_items/.+")),
                                             QStringLiteral("GET /api/it_diagram_items/<probe>"));
            }
        }
        // Checked first, since the comparisons below would also hold if all lists were empty. It
        // compares only the start of the line, so a row may leave out the counter, as "Skip: Core
        // - a1 " does.
        QVERIFY2(std::any_of(lines[Listener].cbegin(), lines[Listener].cend(),
                             [&heard](const QString &line) { return line.startsWith(heard); }),
                 qPrintable(lines[Listener].join('\n')));
        QCOMPARE(lines[DebugLog], lines[Listener]);
        // With neither a listener nor debug logging, no item line may reach the log.
        QVERIFY(lines[Nobody].isEmpty());
        QCOMPARE(sent[DebugLog], sent[Listener]);
        QCOMPARE(sent[Nobody], sent[Listener]);
    }

    // Every diagram item is reported with its label, whether it is sent or skipped; a
    // cable's label names the devices and anchors at its ends.
    void diagramItemsAreReportedWithTheirLabels()
    {
        ServerProject project;
        QVERIFY(project.start());
        ITDiagramModel *diagram = project.document.getITDiagramModel();
        insertSwitchAndCableOnServer(diagram);
        // D1 was seeded without a name, so the first half of this cable's label is empty. That
        // explains the two spaces in the expected "Insert:  - renamed".
        ITDiagramItem *added = makeCable("C2", {"SWITCH", "D1"}, {ITDiagramItem::WinAnchor, "W2"});
        added->setAreaUID("A1");
        diagram->insertItem(nullptr, added, true);
        // Renamed after the cable was inserted, so the label has to come from the anchor's name at
        // the time of the commit and not from one stored with the cable.
        project.anchor("W2")->insert("name", QStringLiteral("renamed"));

        const TransferRun run = project.commit();
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        for (const QString &line : {QStringLiteral("Skip: Core"), QStringLiteral("Skip: Core - a1"),
                                    QStringLiteral("Insert:  - renamed")})
            QVERIFY2(run.lines.contains(line), qPrintable(line + QLatin1String(" in\n") + run.lines.join('\n')));
        // Only C2 is flagged as new; the other items are reported but not posted.
        QCOMPARE(project.server().requests("POST", "api/it_diagram_items/").size(), 1);
    }

    // A switch deleted with its cable: the switch leaves the model before the cable's line
    // is written, which still names both ends.
    void deletedCableIsNamedByBothEnds()
    {
        ServerProject project;
        QVERIFY(project.start());
        ITDiagramModel *diagram = project.document.getITDiagramModel();
        insertSwitchAndCableOnServer(diagram);
        // Deleting the switch also flags the cable attached to it, which the next line confirms,
        // so both go out in this commit.
        diagram->deleteItem(nullptr, diagram->findItemByUID("D2"), true);
        QVERIFY(diagram->findItemByUID("C1")->isDeleted());

        const TransferRun run = project.commit();
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        for (const QString &line : {QStringLiteral("Delete: Core"), QStringLiteral("Delete: Core - a1")})
            QVERIFY2(run.lines.contains(line), qPrintable(line + QLatin1String(" in\n") + run.lines.join('\n')));
        QCOMPARE(project.server().requests("DELETE", "api/it_diagram_items/D2").size(), 1);
        QCOMPARE(project.server().requests("DELETE", "api/it_diagram_items/C1").size(), 1);
    }

    // A server without IT diagram answers the probe with 404: reported, nothing of the
    // diagram is sent, and the commit still succeeds with everything else committed.
    void serverWithoutITDiagram()
    {
        ServerProject project;
        QVERIFY(project.start());
        // Turned off after the download, so the document already holds a diagram that the server
        // now refuses to handle.
        project.server().setItDiagramSupported(false);
        ITDiagramItem *device = makeDevice("SWITCH", QString());
        device->setAreaUID("A1");
        project.document.getITDiagramModel()->insertItem(nullptr, device, true);
        // A change outside the diagram, to show that the commit carries on past the failed probe.
        project.document.getZoneModel()->updateZone(project.zone());

        const TransferRun run = project.commit();
        QVERIFY(run.finished);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        // Reported at level 1, which does not make the run fail.
        QVERIFY2(run.errors.contains("1 Support: The server does not support the IT infrastructure feature. [404]"),
                 qPrintable(run.errors.join('\n')));
        QCOMPARE(project.server().requests("POST", "api/it_diagram_items/").size(), 0);
        QCOMPARE(project.server().requests("PUT", "api/zones/Z1").size(), 1);
        // Still flagged as new, so a later commit to a server that supports diagrams can send it.
        QVERIFY(device->isInserted());
        QVERIFY(!project.zone()->isChanged());
    }

    // How one refused or failed request of an anchor ends: a failed update or delete is
    // reported and the item keeps its flags; a delete of something already gone counts as
    // done; a failed insert stops the commit.
    void failedRequests_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("flags");
        // The flags are enumerators and the column is int, hence the casts. In rows where the item
        // is not kept, the last column is only a filler and is not compared.
        QTest::newRow("update refused") << "update" << 500 << true << 2 << true << int(IProperties::UpdatedFlag);
        QTest::newRow("delete refused") << "delete" << 503 << true << 2 << true << int(IProperties::DeletedFlag);
        QTest::newRow("delete, already gone") << "delete" << 404 << true << 1 << false << 0;
        QTest::newRow("delete, gone for good") << "delete" << 410 << true << 1 << false << 0;
        // A server error leaves open whether the item was created: it is looked for next time.
        QTest::newRow("insert failed") << "insert" << 500 << false << 3 << true
                                       << int(IProperties::InsertedFlag | IProperties::SentFlag);
        // With 422 the server has clearly turned the item down and created nothing, so SentFlag is
        // not set and only InsertedFlag remains.
        QTest::newRow("insert refused") << "insert" << 422 << false << 3 << true << int(IProperties::InsertedFlag);
    }

    void failedRequests()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(int, level);
        QFETCH(bool, kept);
        QFETCH(int, flags);
        ServerProject project;
        QVERIFY(project.start());
        NodesModel *nodes = project.document.getNodesModel();
        Anchor *anchor = project.anchor("W2");
        // Method and route start out as those of an update. The delete changes the method alone,
        // and the insert changes both, because a new item is posted to the collection.
        QString method = "PUT";
        QString route = "api/anchors/W2";
        if (change == "update") {
            nodes->updateAnchor(anchor, true);
        } else if (change == "delete") {
            nodes->removeAnchor(anchor, true);
            method = "DELETE";
        } else {
            anchor = NodeItemFactory::anchor("a9", QString(), "A1");
            nodes->insertAnchor(anchor, true);
            method = "POST";
            route = "api/anchors/";
        }
        project.server().addFault(SimFault::withStatus(method, route, status));

        const TransferRun run = project.commit();
        QVERIFY(run.finished);
        QCOMPARE(run.ok, ok);
        // The HTTP status stands in brackets in the message, for example "[500]". Exactly one
        // message with it must appear at the expected level.
        QCOMPARE(run.errorsAt(level).filter(QStringLiteral("[%1]").arg(status)).size(), 1);
        // Compares the pointer without following it. The flags are read only if the item is still
        // in the model, because after a confirmed delete the pointer may no longer be valid.
        QCOMPARE(nodes->getAnchors().contains(anchor), kept);
        if (kept)
            QCOMPARE(anchor->getChangedFlags(), flags);
        // A failed insert ends the run: the settings are never written.
        QCOMPARE(project.requestsMatching("/api/tdoa/settings/").isEmpty(), !ok);
    }

    // Two anchors of one name on the server (another user saved a namesake): every commit warns
    // of them, and the warning says which names, not only that something is wrong.
    void duplicateNamesAreNamed()
    {
        ServerProject project;
        // W9 takes the name of the seeded W2, which makes the "(2 items)" in the expected text.
        // Nothing in the document is flagged, so the warning does not depend on a change to these
        // anchors.
        QVERIFY(project.start([](SimState::Project &server) {
            server.collections["win_anchors"].append(
                QJsonObject{{"uid", "W9"}, {"name", "a2"}, {"position", QJsonObject{{"sl_uid", "A1"}}}});
        }));
        const TransferRun run = project.commit();
        QVERIFY(run.ok);
        const QStringList warned = run.errorsAt(ApiError::Warning).filter(QStringLiteral("Duplication"));
        QCOMPARE(warned.size(), 1);
        QVERIFY2(warned.first().contains(QStringLiteral("The following anchors have duplicate names: \"a2\" (2 items)")),
                 qPrintable(warned.first()));
    }

    // The server ends the session while the commit sends its items (as a restart that keeps
    // sessions in memory does): the first refused request ends the commit, which says why
    // once, sends nothing after it, and leaves every unsent item flagged for the next commit.
    // One refused item (a 409) is not the session: the commit goes past it.
    void endedSessionStopsTheCommit_data()
    {
        // These routes start with a slash because they are compared with request.path; the routes
        // given to addFault() have none.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("route");
        QTest::newRow("refused update") << "PUT" << "/api/anchors/W1";
        QTest::newRow("refused insert") << "POST" << "/api/anchors/";
        QTest::newRow("refused delete") << "DELETE" << "/api/zones/Z1";
    }

    void endedSessionStopsTheCommit()
    {
        QFETCH(QString, method);
        QFETCH(QString, route);
        ServerProject project;
        QVERIFY(project.start());
        NodesModel *nodes = project.document.getNodesModel();
        // The changes cover two anchor updates, an anchor insert, a zone delete and a trackable
        // update. Each row thus finds its request to react to, and some changes are still waiting
        // when the session ends.
        nodes->updateAnchor(project.anchor("W1"), true);
        nodes->updateAnchor(project.anchor("W2"), true);
        Anchor *added = NodeItemFactory::anchor("a9", QString(), "A1");
        nodes->insertAnchor(added, true);
        project.document.getZoneModel()->removeZone(project.zone());
        nodes->updateTrack(nodes->getAllTracks().first(), true);
        CommitTransfer job(&project.document);
        // The session ends at the moment the server receives the chosen request, so requests
        // before it are answered normally. With the job as context, the connection goes away
        // together with it.
        QObject::connect(&project.server(), &SimServer::requestReceived, &job, [&](const SimRequest &request) {
            if (request.method == method && request.path == route)
                project.server().endSessions();
        });

        const TransferRun run = runTransfer(&job);
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        const QStringList said = run.errorsAt(ApiError::Critical).filter("no longer accepts this session's log-in");
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains("Log in again"), qPrintable(said.first()));
        // After the refused request only the repair of the token was tried.
        const QStringList requests = project.requests();
        const int refused = requests.indexOf(method + QLatin1Char(' ') + route);
        // Has to hold before the next check: with -1 for "not found", mid(refused + 1) would start
        // at 0 and examine the whole log.
        QVERIFY2(refused >= 0, qPrintable(requests.join('\n')));
        // The lookahead leaves out paths under /api/auth/, so the attempt to renew the token does
        // not count as a write.
        QVERIFY2(requests.mid(refused + 1).filter(QRegularExpression("^(PUT|POST|DELETE) /api/(?!auth/)")).isEmpty(),
                 qPrintable(requests.join('\n')));
        QVERIFY(requests.filter(kSettingsWrite).isEmpty());
        // What was not sent keeps its flags; the trackables' step never came.
        QVERIFY(added->isInserted());
        QVERIFY(nodes->getAllTracks().first()->isChanged());
    }

    // A conflict on one item is that item's: the commit reports it and sends the rest.
    void conflictOnOneItemLetsTheCommitGoOn()
    {
        ServerProject project;
        QVERIFY(project.start());
        NodesModel *nodes = project.document.getNodesModel();
        nodes->updateAnchor(project.anchor("W1"), true);
        nodes->updateAnchor(project.anchor("W2"), true);
        // Unlike an ended session, this fault concerns a single route, so the update of W2 is
        // answered normally.
        project.server().addFault(SimFault::withStatus("PUT", "api/anchors/W1", 409));

        const TransferRun run = project.commit();
        QVERIFY(run.finished);
        QVERIFY(run.ok);
        QVERIFY(run.errors.filter("no longer accepts").isEmpty());
        QCOMPARE(project.server().requests("PUT", "api/anchors/W2").size(), 1);
        // The flags are settled item by item: the refused anchor stays changed for the next
        // commit, the accepted one is clear.
        QVERIFY(project.anchor("W1")->isChanged());
        QVERIFY(!project.anchor("W2")->isChanged());
        QCOMPARE(project.requests().filter(kSettingsWrite).size(), 1);
    }

    // A delete the server did not confirm is sent again by the next commit.
    void refusedDeleteIsSentAgain()
    {
        ServerProject project;
        QVERIFY(project.start());
        NodesModel *nodes = project.document.getNodesModel();
        Anchor *anchor = project.anchor("W2");
        nodes->removeAnchor(anchor, true);
        SimFault fault = SimFault::withStatus("DELETE", "api/anchors/W2", 500);
        // Only the first DELETE gets the 500. The second commit reaches the normal answer without
        // the faults being cleared.
        fault.times = 1;
        project.server().addFault(fault);

        QVERIFY(project.commit().ok);
        // The document and the server must agree that the anchor still exists; dropping it from
        // the model here would leave it on the server for good.
        QVERIFY(nodes->getAnchors().contains(anchor));
        QVERIFY(anchor->isDeleted());
        QVERIFY(project.sim.server().state().findItem(project.sim.project(), "win_anchors", "W2"));

        QVERIFY(project.commit().ok);
        // The log is not cleared between the commits, so the two are the refused request and the
        // accepted one.
        QCOMPARE(project.server().requests("DELETE", "api/anchors/W2").size(), 2);
        QVERIFY(!nodes->getAnchors().contains(anchor));
        QVERIFY(!project.sim.server().state().findItem(project.sim.project(), "win_anchors", "W2"));
    }

    // A stop during a request ends the run as failed: the item in flight, whose answer comes
    // after the stop's grace for a write, and every later collection keep their flags for
    // the next commit, and nothing more is sent.
    void stopEndsTheRunAsFailed()
    {
        ServerProject project;
        QVERIFY(project.start());
        Anchor *anchor = project.anchor("W2");
        project.document.getNodesModel()->updateAnchor(anchor, true);
        project.document.getZoneModel()->updateZone(project.zone());
        // The answer comes 3000 ms after the grace for a write has run out. With a shorter delay
        // the PUT could still be confirmed in time, and the anchor would lose its flag.
        project.server().addFault(SimFault::delay("PUT", "api/anchors/W2", ITransfer::kStopWriteGraceMs + 3000));
        CommitTransfer job(&project.document);
        // The stop is called when the server has already received the PUT, so it falls in the
        // middle of a request and not between two.
        QObject::connect(&project.server(), &SimServer::requestReceived, &job, [&](const SimRequest &request) {
            if (request.method == "PUT" && request.path == "/api/anchors/W2")
                job.stop();
        });

        const TransferRun run = runTransfer(&job);
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        QVERIFY(anchor->isChanged());
        // Zones are committed before anchors, so this change was already confirmed when the stop
        // came, and it stays confirmed.
        QVERIFY(!project.zone()->isChanged());
        const QStringList requests = project.requests();
        QCOMPARE(requests.last(), QStringLiteral("PUT /api/anchors/W2"));
        QVERIFY(requests.filter("/api/tdoa/settings/").isEmpty());
    }

    // Confirmed deletes leave their models for good, on the GUI thread: a second commit
    // sends no DELETE again, coverage layers and diagram items included.
    void confirmedDeletesAreNotRepeated()
    {
        ServerProject project;
        QVERIFY(project.start());
        Document &document = project.document;
        CoverageModel *coverage = document.getCoverageModel();
        ITDiagramModel *diagram = document.getITDiagramModel();
        // The deletes are made in a different order from the one expected in the requests, which
        // shows that the commit follows its own order of collections.
        coverage->deleteLayer(nullptr, project.layer(), true);
        diagram->deleteItem(nullptr, project.device(), true);
        document.getNodesModel()->removeAnchor(project.anchor("W2"), true);
        document.getZoneModel()->removeZone(project.zone());
        // Created after the local deletes, so that their announcements, made on this thread
        // anyway, do not count as the commit's.
        ThreadLog threads;
        threads.watch(coverage, &CoverageModel::NotifyCoverageEvent);
        threads.watch(diagram, &ITDiagramModel::NotifyITDiagramEvent);

        const TransferRun first = project.commit();
        QVERIFY2(first.ok, qPrintable(first.errors.join('\n')));
        // An exact list: zone, anchor, layer, diagram item, each deleted once and nothing else
        // with them.
        QCOMPARE(project.requests().filter("DELETE "),
                 (QStringList{"DELETE /api/zones/Z1", "DELETE /api/anchors/W2", "DELETE /api/location_service_coverage/L1",
                              "DELETE /api/it_diagram_items/D1"}));
        QVERIFY(coverage->getAllLayers().isEmpty());
        QVERIFY(diagram->getAllItems().isEmpty());
        QVERIFY(document.getZoneModel()->getZones().isEmpty());
        QVERIFY(!project.anchor("W2"));
        // Also fails if neither model announced anything, since the set would then be empty.
        QCOMPARE(threads.threads, QSet<QThread *>{QThread::currentThread()});

        // Without this the DELETE requests of the first commit would still be in the log and the
        // last check would fail.
        project.server().clearRequestLog();
        const TransferRun second = project.commit();
        QVERIFY2(second.ok, qPrintable(second.errors.join('\n')));
        QVERIFY(project.requests().filter("DELETE ").isEmpty());
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header; its meta-object code needs to see the full class definition.
MORVANDE_TEST_MAIN(TestCommitTransfer)
#include "tst_committransfer.moc"
