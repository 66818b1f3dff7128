/*
 * Runs whole uploads of a document against a simulated server, then checks both sides: the
 * requests the server logged, and the uids, flags and values left in the document. A test starts a
 * fixture, binds a document to it, fills document and server, calls upload() and compares the
 * returned Run with what it expects. Faults and server-side items have to be in place before
 * upload(), because that call returns only when the job has ended or the wait has run out. Where
 * the request log is cleared, this happens between setup and upload, so the later counts cover the
 * upload alone.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/networkmanager.h"
#include "storage/associationsync.h"
#include "storage/uploadtransfer.h"
#include "support/nodeitemfactory.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "simserver/simfault.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {
// What one upload reported. finished and ok are set only by the Finished signal, so a job that
// never emitted it leaves both false; tests check finished separately to tell a failed upload from
// one that reported no end.
struct Run {
    bool finished = false;
    bool ok = false;
    QStringList lines;  // Message1 as "<text> <current>/<total>"
    QStringList errors; // "<level> <object>/<name>: <message>"
    // The same errors as in the list above, in the same order, kept whole so that tests can
    // compare level, object and name. A timeout adds text to errors only, so the two sizes can
    // then differ.
    QList<ApiError> records;
};

// Runs the job on its thread while this thread serves the network access point and the
// document's model changes. whileRunning is called on the job's thread for every line.
Run upload(Document *document, const std::function<void(UploadTransfer *, const QString &)> &onLine = {})
{
    UploadTransfer job(document);
    Run run;
    // With no receiver object given, Qt calls the lambda directly on the thread that emits. The
    // recorders therefore fill run without a lock, and the tests read it only after the wait
    // below.
    QObject::connect(&job, &ITransfer::Finished, [&](bool ok) {
        run.finished = true;
        run.ok = ok;
    });
    QObject::connect(&job, &ITransfer::Message1, [&](const QString &text, int current, int total) {
        run.lines << QStringLiteral("%1 %2/%3").arg(text).arg(current).arg(total);
    });
    if (onLine) {
        // The job object belongs to the thread that created it, so a default connection could
        // queue the call until the job has moved on. The direct connection runs onLine inside the
        // emit, which lets a callback stop the job before its next item. It is connected after the
        // recorder, so the line is already in run.lines by then.
        QObject::connect(
            &job, &ITransfer::Message1, &job, [&](const QString &text, int, int) { onLine(&job, text); },
            Qt::DirectConnection);
    }
    QObject::connect(&job, &ITransfer::Error, [&](const ApiError &e) {
        run.errors << QStringLiteral("%1 %2/%3: %4").arg(e.getLevel()).arg(e.getObject(), e.getName(), e.getMessage());
        run.records << e;
    });
    job.start();
    // The wait has to process events. A blocking join would keep this thread from serving the
    // requests and model changes the job depends on, and the job could not end.
    if (!QTest::qWaitFor([&] { return job.isFinished(); }, 60000))
        run.errors << QStringLiteral("the job did not finish within 60 s");
    // Delivers what the job queued for this thread just before it ended, so that callers compare
    // the document in its final state.
    QCoreApplication::processEvents();
    return run;
}

// Whether a progress line shows text, whatever its counts.
bool hasLine(const Run &run, const QString &text)
{
    // The added space ends the match at a whole text: "Skip anchor: a1" finds "Skip anchor: a1
    // 0/2" but not "Skip anchor: a10 0/2".
    return std::any_of(run.lines.cbegin(), run.lines.cend(),
                       [&](const QString &line) { return line.startsWith(text + ' '); });
}

// Lists logged requests in order as "PUT /api/...", for one method or, with an empty method, for
// all of them. The path here starts with a slash, unlike the apiPath() used in settingsWritten().
QStringList requests(SimServer &server, const QString &method = QString())
{
    QStringList list;
    for (const SimRequest &request : server.requestLog()) {
        if (method.isEmpty() || request.method == method)
            list << request.method + " " + request.path;
    }
    return list;
}

// Accepts any method but GET, since settings are created with POST when the project has none and
// updated with PUT otherwise. The prefix also covers the route that ends in the project uid.
bool settingsWritten(SimServer &server)
{
    for (const SimRequest &request : server.requestLog()) {
        if (request.method != "GET" && request.apiPath().startsWith("api/tdoa/settings"))
            return true;
    }
    return false;
}

// Returns an empty object when nothing matched. A check that a key is absent would pass on that
// too, so callers need at least one check for a value that must be present.
QJsonObject lastBody(SimServer &server, const QString &method, const QString &route)
{
    const QList<SimRequest> found = server.requests(method, route);
    return found.isEmpty() ? QJsonObject() : found.last().json().object();
}

// A TDOA settings record as the server keeps it.
QJsonObject settingsRecord(int tdoaVersion, int lsbVersion)
{
    // The record carries the versions twice, at the top level and again under "values". For
    // example settingsRecord(1, 2) gives tdoa_version 1 and lsb_version 2 in both places.
    const QJsonObject versions{{"tdoa_version", tdoaVersion}, {"lsb_version", lsbVersion}};
    QJsonObject record = versions;
    record.insert("values", versions);
    return record;
}

// A simulated server whose project already has TDOA settings in the versions a new
// document uses, so that the upload reports nothing about them.
bool startWithSettings(SimFixture &sim)
{
    // Failure is returned rather than checked here, because a QVERIFY inside a helper would leave
    // only the helper and let the test run on.
    if (!sim.start())
        return false;
    sim.project().hasTdoaSettings = true;
    sim.project().tdoaSettings = settingsRecord(1, 1);
    return true;
}

// A new site with one new area, both unknown to the server.
SubLocation *newArea(Document &document, const QString &siteName = "Plant", const QString &areaName = "Hall")
{
    // Sets names but no uids, so the upload has to treat both items as new and replace whatever
    // uid they hold with the server's. Only the area is returned; a caller that needs the site
    // takes it from the model's locations.
    PlaceModel *places = document.getPlaceModel();
    Location *site = places->insertLocation();
    site->insert("name", siteName);
    SubLocation *area = places->insertSubLocation(site);
    area->insert("name", areaName);
    return area;
}

// Inserts an active polygon zone with the three corners (0,0), (5,0) and (5,5); the test of the
// "buffer" object counts these corners. The zone is handed to the zone model and not deleted here.
Zone *addZone(Document &document, const QString &uid, const QString &name, const QString &areaUid)
{
    auto *zone = new Zone;
    zone->parse(QJsonObject{{"uid", uid},
                            {"name", name},
                            {"active", true},
                            {"shape", "polygon"},
                            {"sublocation_uid", areaUid},
                            {"zone_geometry", QJsonObject{{"positions", QJsonArray{QJsonObject{{"x", 0}, {"y", 0}},
                                                                                   QJsonObject{{"x", 5}, {"y", 0}},
                                                                                   QJsonObject{{"x", 5}, {"y", 5}}}}}}});
    document.getZoneModel()->insertZone(zone);
    return zone;
}
} // namespace

// Every test builds its own fixture and document, so none depends on what another left behind. The
// fixture is declared first and is therefore destroyed last, which keeps the server there while
// the document goes away.
class TestUploadTransfer : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test. Signals queued between threads can carry only
    // registered types, and the network manager is asked for here before an upload's own thread
    // can do so.
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
    }

    // Each step still shows its start, read and completion lines; the settings are written.
    void emptyDocument()
    {
        SimFixture sim;
        // Uses start() instead of startWithSettings() because this project must have no settings,
        // which is the only case in which they are posted.
        QVERIFY(sim.start());
        Document document;
        sim.bindDocument(&document);
        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        // Comparing the whole list fixes the order of the steps as well as their texts: sites come
        // before areas and areas before what lies in them, while the settings are read before the
        // schedules but written last. The areas step counts 1/1 although this test adds no area.
        QCOMPARE(run.lines, (QStringList{"Read sites... 0/0",
                                         "Upload sites comlete... 0/0",
                                         "Read areas... 0/0",
                                         "Upload areas comlete... 1/1",
                                         "Read floorplans... 0/0",
                                         "Upload floorplans comlete... 0/0",
                                         "Read anchors... 0/0",
                                         "Upload anchors comlete... 0/0",
                                         "Read trackables... 0/0",
                                         "Upload trackables comlete... 0/0",
                                         "Read nodes... 0/0",
                                         "Upload nodes comlete... 0/0",
                                         "Read associations... 0/0",
                                         "Upload associations comlete... 0/0",
                                         "Read zones... 0/0",
                                         "Upload zones comlete... 0/0",
                                         "Read TDOA settings... 0/0",
                                         "Read TDOA schedules... 0/0",
                                         "Upload TDOA schedules comlete... 0/0",
                                         "Upload TDOA settings... 0/0",
                                         "Upload TDOA settings comlete... 1/1"}));
        // The project had no settings: they are created.
        QCOMPARE(sim.server().requests("POST", "api/tdoa/settings/").size(), 1);
    }

    // The upload merges: an identical site is passed over, a differing one updated, a new
    // one inserted with its area re-pointed at the uid the server gave; nothing is deleted.
    void mergesIntoTheServerProject()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        SimServer &server = sim.server();
        Document document;
        sim.bindDocument(&document);
        PlaceModel *places = document.getPlaceModel();
        Location *same = places->insertLocation();
        same->insert("uid", "S1");
        same->insert("name", "A");
        Location *changed = places->insertLocation();
        changed->insert("uid", "S2");
        changed->insert("name", "B");
        SubLocation *area = newArea(document, "C", "Hall");
        // newArea() returns the area, so its site is fetched as the last location in the model.
        // The uid is saved because the upload overwrites it.
        Location *fresh = places->getLocations().last();
        const QString localUid = fresh->getUID();
        // The three server sites cover the cases apart from a new one: S1 is built from the
        // document's own values and so is equal, S2 differs in its name, and S3 has no counterpart
        // in the document.
        server.addItem(sim.projectUid(), "locations", QJsonObject::fromVariantHash(*same));
        server.addItem(sim.projectUid(), "locations", {{"uid", "S2"}, {"name", "B before"}});
        server.addItem(sim.projectUid(), "locations", {{"uid", "S3"}, {"name", "Only on the server"}});
        server.clearRequestLog();

        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        // The first number is the item's index, starting at 0, and the second counts the
        // document's sites. S3 exists only on the server and does not count, so the total is 3 and
        // not 4.
        QVERIFY(run.lines.contains("Skip site: A 0/3"));
        QVERIFY(run.lines.contains("Save site (put): B 1/3"));
        QVERIFY(run.lines.contains("Save site (post): C 2/3"));
        QCOMPARE(server.requests("PUT", "api/locations/S2").size(), 1);
        QCOMPARE(server.requests("PUT", "api/locations/S1").size(), 0);
        QCOMPARE(server.requests("POST", "api/locations/").size(), 1);
        QCOMPARE(requests(server, "DELETE"), QStringList());

        QVERIFY(fresh->getUID() != localUid);
        // The area must follow its site's new uid before it is sent itself. If it still named the
        // local uid, the server would receive an area that belongs to no site it knows.
        QCOMPARE(area->getLocationUID(), fresh->getUID());
        QCOMPARE(lastBody(server, "POST", "api/sublocations/").value("location_uid").toString(), fresh->getUID());
        // The three sites added above plus the posted C make 4; S3 is still among them because the
        // upload deletes nothing.
        QCOMPARE(sim.project().collections.value("locations").size(), 4);
        QVERIFY(settingsWritten(server));
    }

    // An upload that ends part-way leaves the project saying what the server project still
    // lacks: what the server took, or already held alike, is marked sent (with the server's
    // uid), what it refused or was never reached stays owed, and an association stays owed
    // until it is opened. Loaded from a file, nothing was flagged before the upload.
    void marksWhatTheServerTookAndOwesTheRest()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        SimServer &server = sim.server();
        // The site is alike on both sides and needs no request, while the area differs in its name
        // and needs an update. Both must end up without flags, though by different ways.
        server.addItem(sim.projectUid(), "locations", {{"uid", "S1"}, {"name", "Plant"}});
        server.addItem(sim.projectUid(), "sublocations", {{"uid", "A1"}, {"name", "Hall before"}, {"location_uid", "S1"}});
        Document document;
        sim.bindDocument(&document);
        PlaceModel *places = document.getPlaceModel();
        Location *site = places->insertLocation();
        site->insert("uid", "S1");
        site->insert("name", "Plant");
        SubLocation *hall = places->insertSubLocation(site);
        hall->insert("uid", "A1");
        hall->insert("name", "Hall");
        NodesModel *nodes = document.getNodesModel();
        QList<Anchor *> anchors;
        for (int i = 1; i <= 3; ++i) {
            // The local uid is set explicitly so that a later comparison can show whether the
            // server's uid took its place.
            anchors << NodeItemFactory::anchor(QStringLiteral("a%1").arg(i), QStringLiteral("local-a%1").arg(i), "A1");
            nodes->insertAnchor(anchors.last(), true);
            nodes->insertNode(NodeItemFactory::node(QStringLiteral("N%1").arg(i), QStringLiteral("M%1").arg(i)), true);
            nodes->createAssociation(anchors.last(), QStringLiteral("M%1").arg(i));
        }
        TrackableObject *trackable = NodeItemFactory::trackable("t1", "local-t1");
        nodes->insertTrack(trackable, true);
        // As a project read from a file: nothing flagged.
        for (IProperties *item : QList<IProperties *>{site, hall, anchors.at(0), anchors.at(1), anchors.at(2), trackable})
            item->setChangedFlags(0);
        for (DataNode *node : nodes->getAllNodes())
            node->setChangedFlags(0);
        // The fault lets one POST through and answers the next with 500, so a1 is accepted, a2
        // refused and a3 never sent.
        server.addFault(SimFault::withStatusAfter("POST", "api/anchors/", 500, 1));

        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        // Held as an int because QCOMPARE needs both operands to have the same type; the enum
        // values below are cast for the same reason.
        const int pending = AssociationSync::PendingFlag;
        QCOMPARE(site->getChangedFlags(), 0);
        QCOMPARE(hall->getChangedFlags(), 0);
        QVERIFY(anchors.at(0)->getUID() != "local-a1");
        // The anchor itself has arrived, so its inserted flag is gone. The association step was
        // not reached, so the pending flag stays.
        QCOMPARE(anchors.at(0)->getChangedFlags(), pending);
        // The server's error leaves open whether it took the anchor: looked for next time.
        QCOMPARE(anchors.at(1)->getChangedFlags(), IProperties::InsertedFlag | IProperties::SentFlag | pending);
        // No request went out for a3, so the sent flag that marks a2 is missing here and the next
        // upload has no doubt to resolve.
        QCOMPARE(anchors.at(2)->getChangedFlags(), IProperties::InsertedFlag | pending);
        // The trackable and the nodes belong to steps after the anchors. They are owed as inserted
        // even though this run ended before their turn.
        QCOMPARE(trackable->getChangedFlags(), int(IProperties::InsertedFlag));
        for (const DataNode *node : nodes->getAllNodes())
            QCOMPARE(node->getChangedFlags(), int(IProperties::InsertedFlag));
    }

    // What is flagged deleted is skipped, and so is everything below a site or area that
    // did not reach the server.
    void skipsDeletedItemsAndTheirChildren()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        Document document;
        sim.bindDocument(&document);
        SubLocation *area = newArea(document, "Gone", "Orphan");
        // Only the site is flagged. The area, plan, anchor a1 and zone below it carry no delete
        // flag, so their skip lines show that a missing parent is enough.
        document.getPlaceModel()->getLocations().first()->setDeleteFlag(true);
        FloorPlan *plan = document.getPlaceModel()->insertFloorPlan(area, false);
        // The length of 9 is one byte for the escape, which ends at the P because that is no hex
        // digit, plus eight for "PNG-plan".
        plan->setImageData(QByteArray("\x89PNG-plan", 9));
        plan->setFilename("plan.png");
        plan->setDisplayName("Ground");
        document.getNodesModel()->insertAnchor(NodeItemFactory::anchor("a1", {}, area->getUID()), true);
        addZone(document, "Z1", "fence", area->getUID());
        Anchor *deleted = NodeItemFactory::anchor("a-deleted", {}, area->getUID());
        deleted->setDeleteFlag(true);
        document.getNodesModel()->insertAnchor(deleted, true);
        TrackableObject *trackable = NodeItemFactory::trackable("t-deleted");
        trackable->setDeleteFlag(true);
        document.getNodesModel()->insertTrack(trackable, true);
        sim.server().clearRequestLog();

        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        const QStringList skipped{"Skip site: Gone",  "Skip area: Orphan",      "Skip floorplan: Ground",
                                  "Skip anchor: a1", "Skip anchor: a-deleted", "Skip trackable: t-deleted",
                                  "Skip zone: fence"};
        for (const QString &line : skipped)
            QVERIFY2(hasLine(run, line), qPrintable(line));
        QCOMPARE(requests(sim.server(), "POST"), QStringList());
        // With no POST at all, the settings update is the one write left. The run still succeeds,
        // because skipped items are not errors.
        QCOMPARE(requests(sim.server(), "PUT"), QStringList{"PUT /api/tdoa/settings/" + sim.projectUid()});
    }

    // A plan without a picture, file name or display name is neither sent nor mentioned.
    void floorPlansWithoutImageAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<int>("posts");
        // The other rows each take one field away from this complete one, so a count of 0 can be
        // traced to that field alone.
        QTest::newRow("complete") << QByteArray("\x89PNG-plan", 9) << "plan.png" << "Ground" << 1;
        QTest::newRow("no image") << QByteArray() << "plan.png" << "Ground" << 0;
        QTest::newRow("no file name") << QByteArray("\x89PNG-plan", 9) << "" << "Ground" << 0;
        QTest::newRow("no display name") << QByteArray("\x89PNG-plan", 9) << "plan.png" << "" << 0;
    }

    void floorPlansWithoutImageAreIgnored()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, fileName);
        QFETCH(QString, displayName);
        QFETCH(int, posts);
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        Document document;
        sim.bindDocument(&document);
        SubLocation *area = newArea(document);
        FloorPlan *plan = document.getPlaceModel()->insertFloorPlan(area, false);
        // The "no image" row passes a null array, and the setter is then not called at all; the
        // plan keeps the image state it was inserted with.
        if (!image.isNull())
            plan->setImageData(image);
        plan->setFilename(fileName);
        plan->setDisplayName(displayName);

        const Run run = upload(&document);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QCOMPARE(sim.server().requests("POST", "api/floorplans/").size(), posts);
        // Counts save and skip lines together. An incomplete plan must produce neither, so the
        // expected number of lines equals the number of posts: 1 for the complete row, 0 for the
        // rest.
        const int mentioned = int(std::count_if(run.lines.cbegin(), run.lines.cend(), [](const QString &line) {
            return line.contains("floorplan (post)") || line.startsWith("Skip floorplan");
        }));
        QCOMPARE(mentioned, posts);
        // The plan was created under the area's local uid and must name the server's uid after the
        // upload.
        if (posts)
            QCOMPARE(plan->getSubLocationUID(), area->getUID());
    }

    // A new trackable carries its own zone as "buffer"; the zone itself is not sent.
    void trackableCarriesItsOwnZone()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        Document document;
        sim.bindDocument(&document);
        SubLocation *area = newArea(document);
        addZone(document, "Z1", "around t1", area->getUID());
        TrackableObject *trackable = NodeItemFactory::trackable("t1");
        // This reference makes Z1 the trackable's own zone. It is what turns the zone into a
        // "buffer" and keeps it out of the zones step.
        trackable->insert("self_zone_uid", "Z1");
        document.getNodesModel()->insertTrack(trackable, true);

        const Run run = upload(&document);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        const QJsonObject body = lastBody(sim.server(), "POST", "api/track_obj/");
        QVERIFY(!body.contains("self_zone_uid"));
        const QJsonObject buffer = body.value("buffer").toObject();
        QCOMPARE(buffer.value("active").toBool(), true);
        QCOMPARE(buffer.value("shape").toString(), QStringLiteral("polygon"));
        // The three corners come from addZone(). The zone stores them under "zone_geometry", while
        // the request carries them under "geometry".
        QCOMPARE(buffer.value("geometry").toObject().value("positions").toArray().size(), 3);
        QCOMPARE(sim.server().requests("POST", "api/zones/").size(), 0);
        QVERIFY(hasLine(run, "Skip zone: around t1"));
        // Once the server has accepted the trackable, the document's copy takes the form that was
        // sent: it holds the buffer and no longer names the zone.
        QVERIFY(trackable->contains("buffer"));
        QVERIFY(!trackable->contains("self_zone_uid"));
    }

    // A trackable already on the server is updated like any item and keeps naming its zone,
    // which then goes through the zones step.
    void trackableOnTheServerKeepsItsZoneUid()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        // The same uid with another name makes this an update. The change from zone to buffer
        // belongs to inserts only, so here the reference must survive.
        sim.server().addItem(sim.projectUid(), "trackable_objects", {{"uid", "T1"}, {"name", "t1 before"}});
        Document document;
        sim.bindDocument(&document);
        SubLocation *area = newArea(document);
        addZone(document, "Z1", "around t1", area->getUID());
        TrackableObject *trackable = NodeItemFactory::trackable("t1", "T1");
        trackable->insert("self_zone_uid", "Z1");
        document.getNodesModel()->insertTrack(trackable, true);

        const Run run = upload(&document);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QCOMPARE(sim.server().requests("PUT", "api/track_obj/T1").size(), 1);
        QCOMPARE(trackable->getString("self_zone_uid"), QStringLiteral("Z1"));
        QVERIFY(!trackable->contains("buffer"));
        // No buffer carried the zone this time, so it has to be posted by itself or the server
        // would not have it.
        QCOMPARE(sim.server().requests("POST", "api/zones/").size(), 1);
    }

    // The document takes the server's configuration version before its settings are written.
    void settingsFollowTheServerVersion()
    {
        SimFixture sim;
        QVERIFY(sim.start());
        sim.project().hasTdoaSettings = true;
        sim.project().tdoaSettings = settingsRecord(1, 2);
        Document document;
        sim.bindDocument(&document);
        // Checks the starting point: if a new document already held version 2, the comparison
        // after the upload would prove nothing.
        QCOMPARE(document.getTDOAModel()->getLSBVersion(), 1);

        const Run run = upload(&document);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QCOMPARE(document.getTDOAModel()->getLSBVersion(), 2);
        // Had the document written its own version first, the server's record would now say 1.
        QCOMPARE(sim.project().tdoaSettings.value("lsb_version").toInt(), 2);
    }

    // A trackable the server refused keeps naming its zone, with whatever "buffer" it had.
    void failedTrackableInsertKeepsItsZone_data()
    {
        QTest::addColumn<QVariant>("previousBuffer");
        // An invalid QVariant stands for "key not present", which differs from a buffer that
        // exists but is empty.
        QTest::newRow("no buffer before") << QVariant();
        QTest::newRow("buffer before") << QVariant(QVariantHash{{"shape", "circle"}});
    }

    void failedTrackableInsertKeepsItsZone()
    {
        QFETCH(QVariant, previousBuffer);
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        sim.server().addFault(SimFault::withStatus("POST", "api/track_obj/", 500));
        Document document;
        sim.bindDocument(&document);
        SubLocation *area = newArea(document);
        addZone(document, "Z1", "around t1", area->getUID());
        TrackableObject *trackable = NodeItemFactory::trackable("t1");
        trackable->insert("self_zone_uid", "Z1");
        if (previousBuffer.isValid())
            trackable->insert("buffer", previousBuffer);
        document.getNodesModel()->insertTrack(trackable, true);

        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        QCOMPARE(sim.server().requests("POST", "api/track_obj/").size(), 1);
        // The request did contain a buffer, so the trackable had been converted for sending. The
        // checks below show that the refusal left the document as it was before.
        QVERIFY(sim.server().requests("POST", "api/track_obj/").first().json().object().contains("buffer"));
        QCOMPARE(trackable->getString("self_zone_uid"), QStringLiteral("Z1"));
        QCOMPARE(trackable->contains("buffer"), previousBuffer.isValid());
        // For a missing key, value() returns an invalid QVariant, so this one comparison serves
        // both rows: nothing was left behind, or the old circle is back.
        QCOMPARE(trackable->value("buffer"), previousBuffer);
        QCOMPARE(run.records.size(), 1);
        QCOMPARE(int(run.records.first().getLevel()), int(ApiError::Critical));
        QVERIFY(!run.lines.contains("Upload trackables comlete... 1/1"));
        QVERIFY(!settingsWritten(sim.server()));
        // The run ended with the trackables step.
        QVERIFY(!hasLine(run, "Read nodes..."));
    }

    // Associations: an identical one is passed over, one the server gives another anchor is
    // a warning and stays as it is, a missing one is opened for the anchor's server uid.
    void opensMissingAssociationsOnly()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        SimServer &server = sim.server();
        // Anchor a1 is known to the server under W1 with another name, so it is updated and keeps
        // that uid. The association M1 opened for W1 therefore matches the document.
        server.addItem(sim.projectUid(), "win_anchors", {{"uid", "W1"}, {"name", "a1 before"}});
        QVERIFY(server.openAssociation(sim.projectUid(), true, "W1", "M1"));
        // M2 is taken by an anchor the document does not have, which sets up the conflict that
        // must end in a warning.
        QVERIFY(server.openAssociation(sim.projectUid(), true, "W-elsewhere", "M2"));
        Document document;
        sim.bindDocument(&document);
        SubLocation *area = newArea(document);
        NodesModel *nodes = document.getNodesModel();
        const QStringList names{"a1", "a2", "a3"};
        QList<Anchor *> anchors;
        for (int i = 0; i < names.size(); ++i) {
            // Only the first anchor gets a uid the server knows. The others start without one and
            // receive theirs when they are posted, before the associations are compared.
            anchors << NodeItemFactory::anchor(names.at(i), i == 0 ? "W1" : QString(), area->getUID());
            nodes->insertAnchor(anchors.last(), true);
            nodes->insertNode(NodeItemFactory::node(QStringLiteral("N%1").arg(i + 1), QStringLiteral("M%1").arg(i + 1)),
                              true);
            nodes->createAssociation(anchors.last(), QStringLiteral("M%1").arg(i + 1));
        }
        server.clearRequestLog();

        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QVERIFY(hasLine(run, "Skip association: M1"));
        // One record together with a successful run shows that a warning does not fail the upload
        // or stop it: M3 is opened after the conflict over M2.
        QCOMPARE(run.records.size(), 1);
        const ApiError warning = run.records.first();
        QCOMPARE(int(warning.getLevel()), int(ApiError::Warning));
        QCOMPARE(warning.getMessage(), QStringLiteral("Association already opened"));
        QCOMPARE(warning.getObject(), getObjectDisplayName("Association"));
        QCOMPARE(warning.getName(), QStringLiteral("M2"));
        QCOMPARE(warning.getActionName(), ApiError::actionName(ApiError::Open));
        const QList<SimRequest> opened = server.requests("POST", "api/anchor_assoc/");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().json().object().value("mac_address").toString(), QStringLiteral("M3"));
        // The association must name the uid the server gave a3 earlier in the same run, which is
        // why anchors go before associations.
        QCOMPARE(opened.first().json().object().value("win_uid").toString(), anchors.at(2)->getUID());
        QVERIFY(anchors.at(2)->getUID() != anchors.at(1)->getUID());
        // The conflict over M2 is not settled by closing the other anchor's association.
        QVERIFY(server.requests("PUT", "api/anchor_assoc/close").isEmpty());
    }

    // A list that cannot be read ends the upload: nothing more is sent, the settings
    // included, instead of posting every local item again as new.
    void failedReadEndsTheUpload_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        // The rows place the failure at different depths of the run, from the first step to the
        // two reads just before the settings are written.
        QTest::newRow("sites") << "api/locations/" << 500;
        QTest::newRow("anchors") << "api/anchors/" << 503;
        QTest::newRow("zones") << "api/zones/" << 500;
        QTest::newRow("TDOA settings") << "api/tdoa/settings/" << 500;
        QTest::newRow("TDOA schedules") << "api/tdoa/schedules/" << 502;
    }

    void failedReadEndsTheUpload()
    {
        QFETCH(QString, route);
        QFETCH(int, status);
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        sim.server().addFault(SimFault::withStatus("GET", route, status));
        Document document;
        sim.bindDocument(&document);
        // The area with its site, the anchor and the zone give these steps something to send, so a
        // missing POST means the step was ended and not that it had no work.
        SubLocation *area = newArea(document);
        document.getNodesModel()->insertAnchor(NodeItemFactory::anchor("a1", {}, area->getUID()), true);
        addZone(document, "Z1", "fence", area->getUID());
        sim.server().clearRequestLog();

        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        QCOMPARE(run.records.size(), 1);
        QCOMPARE(int(run.records.first().getLevel()), int(ApiError::Critical));
        QVERIFY(!settingsWritten(sim.server()));
        // The failed read is the last request apart from the settings write's own read.
        const QList<SimRequest> log = sim.server().requestLog();
        // Earlier steps may have sent their items: in the anchors row the site and area are
        // already posted. What counts is that no request follows the failed read and that nothing
        // was posted to its route.
        QCOMPARE(log.last().apiPath(), route);
        QCOMPARE(sim.server().requests("POST", route).size(), 0);
    }

    // Settings the server did not take are a failed upload.
    void failedSettingsWriteFailsTheUpload()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        // The asterisk covers the project uid at the end of the path. Only PUT is faulted, so the
        // settings can still be read and the run gets as far as the write.
        sim.server().addFault(SimFault::withStatus("PUT", "api/tdoa/settings/*", 500));
        Document document;
        sim.bindDocument(&document);
        const Run run = upload(&document);
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        // Exactly one request also shows that a refused write is not repeated.
        QCOMPARE(sim.server().requests("PUT", "api/tdoa/settings/*").size(), 1);
        QVERIFY(!run.lines.contains("Upload TDOA settings comlete... 1/1"));
        QCOMPARE(run.records.size(), 1);
    }

    // A stop between two anchors finishes the anchors step's messages and nothing follows.
    void stopEndsTheUploadAfterTheRunningStep()
    {
        SimFixture sim;
        QVERIFY(startWithSettings(sim));
        Document document;
        sim.bindDocument(&document);
        SubLocation *area = newArea(document);
        Anchor *first = NodeItemFactory::anchor("a1", {}, area->getUID());
        // A deleted anchor produces a skip line without a request, which gives the callback a
        // fixed point between the two anchors at which to stop.
        first->setDeleteFlag(true);
        document.getNodesModel()->insertAnchor(first, true);
        document.getNodesModel()->insertAnchor(NodeItemFactory::anchor("a2", {}, area->getUID()), true);
        // The trackable gives the following step work to do, so its absence from the log shows
        // that the step never ran.
        document.getNodesModel()->insertTrack(NodeItemFactory::trackable("t1"), true);
        sim.server().clearRequestLog();

        const Run run = upload(&document, [](UploadTransfer *job, const QString &text) {
            // The signal passes the text without its counts, so an exact comparison works here,
            // unlike in run.lines.
            if (text == QLatin1String("Skip anchor: a1"))
                job->stop();
        });
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        // The completion line reads 2/2 although a2 was not handled: after a stop the step still
        // closes its messages with the full total.
        QCOMPARE(run.lines.mid(run.lines.size() - 2),
                 (QStringList{"Skip anchor: a1 0/2", "Upload anchors comlete... 2/2"}));
        QCOMPARE(sim.server().requests("POST", "api/anchors/").size(), 0);
        // The anchors were read but none was sent, and the trackables list was not even requested.
        QCOMPARE(requests(sim.server()).last(), QStringLiteral("GET /api/anchors/"));
        QVERIFY(!settingsWritten(sim.server()));
        // A stop is reported only through ok being false; it adds no error, which sets it apart
        // from a failed upload.
        QVERIFY(run.errors.isEmpty());
    }
};

// The generated file included after this is needed because the class with Q_OBJECT is defined in a
// source file and not in a header.
MORVANDE_TEST_MAIN(TestUploadTransfer)
#include "tst_uploadtransfer.moc"
