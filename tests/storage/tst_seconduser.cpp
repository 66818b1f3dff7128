#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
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
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "storage/autouploadtransfer.h"
#include "storage/committransfer.h"
#include "support/coveragetesting.h"
#include "support/lostanswerfixture.h"
#include "support/planpicture.h"
#include "support/seconduser.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simdemo.h"
#include "simserver/simfault.h"

#include <QFile>
#include <QtTest>

#include <memory>

// Another user of the same server project saves an item of the same name (in the same place)
// as one of ours while the answer to our insert is lost: refused by the server (a 502: never
// carried out), carried out without an answer, or the program killed before the insert left.
// Then our project is saved again, or recovered and uploaded, and the item deleted. Whatever
// the kind, nothing of the other user's is taken over, changed or deleted, and nothing of ours
// is on the server twice; a conflict the server refuses is said in words that name both.

namespace {

const QString kRefused = QStringLiteral("refused");
const QString kUnanswered = QStringLiteral("unanswered");
const QString kKilled = QStringLiteral("killed before sending");
const QString kAgain = QStringLiteral("again");
const QString kRecovered = QStringLiteral("recovered");

// A request's time limit is cut to a fifteenth; a job that waits on a lost answer is given
// minutes all the same.
constexpr int kDivisor = 15;
constexpr int kJobMs = 120000;

QString ourEmail()
{
    return QString::fromLatin1(SimDemo::AdminEmail);
}

// The kinds: our item (as UploadEdits makes it), the route of its insert, its collection.
struct Kind
{
    const char *name;
    const char *route;
    const char *collection;
    const char *ours; // the name our item and the other user's go by
};
const Kind kKinds[] = {
    {"site", "api/locations/", "locations", "Annex"},
    {"area", "api/sublocations/", "sublocations", "Annex hall"},
    {"floor plan", "api/floorplans/", "floorplans", "Annex plan"},
    {"anchor", "api/anchors/", "win_anchors", "D-anchor 1"},
    {"zone", "api/zones/", "zones", "Dock gate"},
    {"coverage shape", "api/location_service_coverage/", "location_service_coverage", "2D"},
    {"IT item", "api/it_diagram_items/", "it_diagram_items", "Switch 1"},
    {"trackable", "api/track_obj/", "trackable_objects", "Forklift 9"},
    {"schedule", "api/tdoa/schedules/", "tdoa_schedules", "Annex schedule"},
    {"node", "api/nodes/", "nodes", "Radio 1"},
    {"association", "api/anchor_assoc/", "associations", "D-anchor 1"},
};

const Kind *kindNamed(const QString &name)
{
    for (const Kind &kind : kKinds) {
        if (name == QLatin1String(kind.name))
            return &kind;
    }
    return nullptr;
}

template <class Item>
Item *named(const QList<Item *> &items, const QString &name)
{
    for (Item *item : items) {
        if (!item->isDeleted() && item->getString(QStringLiteral("name")) == name)
            return item;
    }
    return nullptr;
}

SubLocation *areaNamed(Document *document, const QString &name)
{
    return named(document->getPlaceModel()->getSubLocations(), name);
}

// The other user's item of the kind, named as ours and in the same place, with content of its
// own; for an association, our radio node given to an anchor of theirs.
bool addNamesake(Document *document, const QString &kind)
{
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();
    SubLocation *ground = areaNamed(document, QStringLiteral("Ground floor"));
    if (!ground)
        return false;
    // The model keeps names unique in one project; this user saw no such item of ours when
    // naming it, so the name is given as it was typed.
    const auto name = [](IProperties *item, const char *text) { item->insert(QStringLiteral("name"), QString::fromLatin1(text)); };
    if (kind == QLatin1String("site")) {
        Location *site = places->insertLocation();
        name(site, "Annex");
        site->insert(QStringLiteral("description"), QStringLiteral("The second user's annex"));
    } else if (kind == QLatin1String("area") || kind == QLatin1String("floor plan")) {
        Location *site = named(places->getLocations(), QStringLiteral("Annex"));
        if (!site)
            return false;
        if (kind == QLatin1String("area")) {
            SubLocation *area = places->insertSubLocation(site);
            name(area, "Annex hall");
            area->insert(QStringLiteral("description"), QStringLiteral("The second user's hall"));
        } else {
            SubLocation *area = areaNamed(document, QStringLiteral("Annex hall"));
            if (!area)
                return false;
            FloorPlan *plan = places->insertFloorPlan(area, false);
            plan->setDisplayName(QStringLiteral("Annex plan"));
            plan->insert(QStringLiteral("filename"), QStringLiteral("second.png"));
            plan->insert(QStringLiteral("image_scale"), 2.5);
            PlanPicture::attach(plan, QSize(40, 30), Qt::darkRed);
        }
    } else if (kind == QLatin1String("anchor")) {
        auto *anchor = new Anchor();
        name(anchor, "D-anchor 1");
        anchor->setSubLocationUID(ground->getUID());
        anchor->insert(QStringLiteral("loc_x"), 7000);
        anchor->insert(QStringLiteral("loc_y"), 4500);
        nodes->insertAnchor(anchor, true);
    } else if (kind == QLatin1String("zone")) {
        auto *zone = new Zone();
        zone->setName(QStringLiteral("Dock gate"));
        zone->setAreaUID(ground->getUID());
        zone->setPoints({QPointF(6000, 6000), QPointF(9000, 6000), QPointF(9000, 8000)});
        document->getZoneModel()->insertZone(zone);
    } else if (kind == QLatin1String("coverage shape")) {
        document->getCoverageModel()->insertLayer(
            nullptr, makeCoverageLayer(QStringLiteral("2D"), squareAt(6000, 6000, 2000), ground->getUID()), true);
    } else if (kind == QLatin1String("IT item")) {
        auto *device = new ITDiagramItem;
        device->setType(QStringLiteral("SWITCH"));
        device->setName(QStringLiteral("Switch 1"));
        device->setAreaUID(ground->getUID());
        device->setObjectPosition(8000, 6000, 0);
        document->getITDiagramModel()->insertItem(nullptr, device, true);
    } else if (kind == QLatin1String("trackable")) {
        auto *tag = new TrackableObject();
        name(tag, "Forklift 9");
        tag->insert(QStringLiteral("type"), QStringLiteral("MOBILE"));
        tag->insert(QStringLiteral("description"), QStringLiteral("The second user's forklift"));
        nodes->insertTrack(tag, true);
    } else if (kind == QLatin1String("schedule")) {
        TDOAModel *tdoa = document->getTDOAModel();
        const QList<TDOASchedule *> schedules = tdoa->getAllSchedules();
        if (schedules.isEmpty())
            return false;
        auto *schedule = new TDOASchedule;
        schedule->setName(QStringLiteral("Annex schedule"));
        schedule->setTDOAVersion(tdoa->getTDOAVersion());
        schedule->parseCSV(schedules.first()->collectCSV());
        tdoa->insertSchedule(schedule);
    } else if (kind == QLatin1String("node")) {
        auto *node = new DataNode();
        node->setMac(UploadEdits::newMac(1));
        node->insert(QStringLiteral("name"), QStringLiteral("Second user's radio"));
        node->insert(QStringLiteral("node_type"), QStringLiteral("WIN"));
        nodes->insertNode(node, true);
    } else if (kind == QLatin1String("association")) {
        DataNode *radio = nullptr;
        for (DataNode *node : nodes->getAllNodes()) {
            if (DataNode::normalizedMac(node->getMac()) == UploadEdits::newMac(1))
                radio = node;
        }
        if (!radio)
            return false;
        auto *anchor = new Anchor();
        name(anchor, "E-anchor");
        anchor->setSubLocationUID(ground->getUID());
        anchor->insert(QStringLiteral("loc_x"), 8000);
        anchor->insert(QStringLiteral("loc_y"), 1500);
        nodes->insertAnchor(anchor, true);
        nodes->createAssociation(anchor, radio);
    } else {
        return false;
    }
    return true;
}

// Our item of the kind, flagged deleted as the user's delete leaves it.
bool deleteOurs(Document *document, const QString &kind)
{
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();
    IProperties *item = nullptr;
    if (kind == QLatin1String("site"))
        item = named(places->getLocations(), QStringLiteral("Annex"));
    else if (kind == QLatin1String("area"))
        item = areaNamed(document, QStringLiteral("Annex hall"));
    else if (kind == QLatin1String("floor plan")) {
        for (FloorPlan *plan : places->getFloorPlans()) {
            if (plan->getDisplayName() == QLatin1String("Annex plan"))
                item = plan;
        }
    }
    if (item) {
        item->setDeleteFlag(true);
        return true;
    }
    if (kind == QLatin1String("anchor")) {
        Anchor *anchor = nodes->findAnchorsByName(QStringLiteral("D-anchor 1")).value(0);
        if (anchor)
            nodes->removeAnchor(anchor, true);
        return anchor;
    }
    if (kind == QLatin1String("trackable")) {
        TrackableObject *tag = named(nodes->getAllTracks(), QStringLiteral("Forklift 9"));
        if (tag)
            nodes->removeTrack(tag, true);
        return tag;
    }
    if (kind == QLatin1String("zone")) {
        Zone *zone = named(document->getZoneModel()->getZones(), QStringLiteral("Dock gate"));
        if (zone)
            document->getZoneModel()->removeZone(zone);
        return zone;
    }
    if (kind == QLatin1String("schedule")) {
        TDOASchedule *schedule = named(document->getTDOAModel()->getAllSchedules(), QStringLiteral("Annex schedule"));
        if (schedule)
            document->getTDOAModel()->removeSchedule(schedule);
        return schedule;
    }
    if (kind == QLatin1String("coverage shape")) {
        const QList<CoverageLayer *> layers = document->getCoverageModel()->getAllLayers();
        if (layers.isEmpty())
            return false;
        document->getCoverageModel()->deleteLayer(nullptr, layers.last(), true);
        return true;
    }
    if (kind == QLatin1String("node")) {
        for (DataNode *node : nodes->getAllNodes()) {
            if (node->getName() == QLatin1String("Radio 1") && !node->isDeleted()) {
                nodes->removeNode(node);
                return true;
            }
        }
        return false;
    }
    if (kind == QLatin1String("IT item")) {
        for (ITDiagramItem *device : document->getITDiagramModel()->getAllItems()) {
            if (device->getName() == QLatin1String("Switch 1")) {
                document->getITDiagramModel()->deleteItem(nullptr, device, true);
                return true;
            }
        }
    }
    return false;
}

// What the server holds but for the items and associations the other user made, as
// UploadEdits::serverContent writes it.
QMap<QString, QStringList> oursOnServer(SimServer &server, const QString &project, const QSet<QString> &seeded,
                                        const SecondUser &other)
{
    SimState::Project copy = *server.state().project(project);
    for (const QString &key : other.made()) {
        const QString collection = key.section(QLatin1Char(' '), 0, 0);
        const QString uid = key.section(QLatin1Char(' '), 1);
        if (collection == QLatin1String("association")) {
            const QString mac = uid.section(QLatin1Char('@'), 0, 0);
            const QString owner = uid.section(QLatin1Char('@'), 1);
            for (QVector<SimState::Association> *list : {&copy.anchorAssociations, &copy.trackableAssociations}) {
                for (SimState::Association &association : *list) {
                    if (association.macAddress.toUpper() == mac && association.ownerUid == owner)
                        association.open = false;
                }
            }
            continue;
        }
        QVector<QJsonObject> &items = copy.collections[collection];
        for (int i = items.size() - 1; i >= 0; --i) {
            if (items.at(i).value(QStringLiteral("uid")).toString() == uid)
                items.removeAt(i);
        }
    }
    return UploadEdits::serverContent(copy, seeded);
}

} // namespace

class TestSecondUser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void namesakeOfAnotherUserIsNeverTaken_data();
    void namesakeOfAnotherUserIsNeverTaken();
    void associationAnotherUserMadeIsTheirs_data();
    void associationAnotherUserMadeIsTheirs();

private:
    // Our first save, which loses the answer to our first insert on the route as the loss
    // says; for a kill, *crashCopy is what was on the disk then. The document is then the one
    // to retry with.
    void firstSave(Document *document, const QString &route, const QString &loss, QString *crashCopy);
    // The save of our project after the first: the same save again, or the upload of it
    // recovered (from the crash copy a kill left, when given).
    TransferRun saveAgain(std::unique_ptr<Document> *document, const QString &retry, const QString &crashCopy);

    LostAnswerFixture m_lost{LostAnswerFixture::Path::Commit};
};

void TestSecondUser::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_lost.start());
}

void TestSecondUser::cleanup()
{
    m_lost.server().clearFaults();
    ApiBase::setTimeOutDivisorForTests(1);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestSecondUser::firstSave(Document *document, const QString &route, const QString &loss, QString *crashCopy)
{
    SimServer &server = m_lost.server();
    SimFault fault = loss == kUnanswered ? SimFault::silence(QStringLiteral("POST"), route)
                                         : SimFault::withStatus(QStringLiteral("POST"), route, 502);
    fault.times = 1;
    server.addFault(fault.forUser(ourEmail()));
    ApiBase::setTimeOutDivisorForTests(kDivisor);
    const QString copy = TestEnvironment::rootPath() + QStringLiteral("/second-user-crash-copy.ktv");
    QFile::remove(copy);
    std::unique_ptr<ITransfer> job = m_lost.saveJob(document);
    ITransfer *running = job.get();
    bool reached = false;
    const QMetaObject::Connection watch = QObject::connect(
        &server, &SimServer::requestReceived, running, [&, running](const SimRequest &request) {
            if (reached || request.method != QLatin1String("POST") || request.apiPath() != route)
                return;
            reached = true;
            // A kill leaves the crash copy as it is on the disk now, and nothing else.
            if (loss == kKilled) {
                QFile::copy(LostAnswerFixture::crashCopyPath(), copy);
                running->stop();
            }
        });
    const TransferRun run = runTransfer(job.get(), kJobMs);
    QObject::disconnect(watch);
    job.reset();
    server.clearFaults();
    ApiBase::setTimeOutDivisorForTests(1);
    QVERIFY2(reached, qPrintable(run.errors.join('\n')));
    if (loss == kKilled) {
        QVERIFY(QFile::exists(copy));
        *crashCopy = copy;
    }
}

TransferRun TestSecondUser::saveAgain(std::unique_ptr<Document> *document, const QString &retry, const QString &crashCopy)
{
    std::unique_ptr<ITransfer> job;
    if (!crashCopy.isEmpty()) {
        *document = m_lost.recoverFromDisk(crashCopy);
    } else if (retry == kRecovered) {
        *document = m_lost.recoverNow(document->get());
    }
    if (!*document)
        return TransferRun();
    if (!crashCopy.isEmpty() || retry == kRecovered)
        job = std::make_unique<AutoUploadTransfer>(document->get());
    else
        job = m_lost.saveJob(document->get());
    return runTransfer(job.get(), kJobMs);
}

void TestSecondUser::namesakeOfAnotherUserIsNeverTaken_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("loss");
    QTest::addColumn<QString>("retry");
    for (const Kind &kind : kKinds) {
        for (const QString &loss : {kRefused, kUnanswered, kKilled}) {
            for (const QString &retry : {kAgain, kRecovered}) {
                // A killed program has nothing left but its crash copy.
                if (loss == kKilled && retry == kAgain)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QLatin1String(kind.name), loss, retry)))
                    << QString::fromLatin1(kind.name) << loss << retry;
            }
        }
    }
}

void TestSecondUser::namesakeOfAnotherUserIsNeverTaken()
{
    QFETCH(QString, kind);
    QFETCH(QString, loss);
    QFETCH(QString, retry);
    const Kind *row = kindNamed(kind);
    QVERIFY(row);
    SimServer &server = m_lost.server();
    const QString project = m_lost.target();
    std::unique_ptr<Document> document = m_lost.projectToSave();
    QVERIFY(document);

    QString crashCopy;
    firstSave(document.get(), QString::fromLatin1(row->route), loss, &crashCopy);
    if (QTest::currentTestFailed())
        return;

    // Meanwhile the other user saves an item of the same name, in the same place.
    SecondUser other(m_lost.sim(), project);
    QVERIFY(other.download());
    QVERIFY(addNamesake(other.document(), kind));
    QStringList theirErrors;
    const bool theirsSaved = other.save(&theirErrors);
    // A radio node is its device: the server keeps one record of a MAC, and the other user is
    // refused one that our unanswered insert made.
    const bool theirsRefused = kind == QLatin1String("node") && loss == kUnanswered;
    QVERIFY2(theirsSaved || theirsRefused, qPrintable(theirErrors.join('\n')));
    QVERIFY2(!other.saved().isEmpty() || theirsRefused, qPrintable(theirErrors.join('\n')));

    // Our project saved again: what was ours and carried out is taken over, nothing else.
    server.clearRequestLog();
    const TransferRun again = saveAgain(&document, retry, crashCopy);
    QVERIFY(document);
    QVERIFY(again.finished);
    QCOMPARE(other.takenOrChanged(), QStringList());
    // No request of ours named an item of theirs, nor built on one.
    for (const SimRequest &request : server.requestLog()) {
        if (request.method == QLatin1String("GET"))
            continue;
        for (const QString &key : other.made()) {
            const QString uid = key.section(QLatin1Char(' '), 1).section(QLatin1Char('@'), -1);
            QVERIFY2(!request.apiPath().endsWith(uid) && !request.body.contains(uid.toUtf8()),
                     qPrintable(request.method + QLatin1Char(' ') + request.apiPath()));
        }
    }

    // A conflict the server refuses (the node's MAC, the node carried by the other user's
    // anchor) is said in words that name both, and ours waits; anything else is on the
    // server once, as after a save that nothing disturbed.
    const bool conflict = kind == QLatin1String("association") || (kind == QLatin1String("node") && !theirsRefused);
    QMap<QString, QStringList> expected = m_lost.clean();
    if (conflict) {
        QStringList said = again.errorsAt(ApiError::Error);
        const QString theirName =
            kind == QLatin1String("node") ? QStringLiteral("Second user's radio") : QStringLiteral("E-anchor");
        said = said.filter(QLatin1String(row->ours)).filter(theirName);
        QVERIFY2(said.size() == 1, qPrintable(again.errors.join('\n')));
        if (kind == QLatin1String("node"))
            expected[QStringLiteral("nodes")].removeAll(QStringLiteral("new Radio 1"));
        else
            expected[QStringLiteral("associations")].removeAll(UploadEdits::newMac(1) + QStringLiteral("@D-anchor 1"));
        QCOMPARE(server.requests(QStringLiteral("PUT"), QStringLiteral("api/anchor_assoc/close")).size(), 0);
    } else {
        QVERIFY2(again.ok && again.errorsAt(ApiError::Error).isEmpty() && again.errorsAt(ApiError::Critical).isEmpty(),
                 qPrintable(again.errors.join('\n')));
        QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());
    }
    const QMap<QString, QStringList> ours = oursOnServer(server, project, m_lost.seededUids(), other);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(ours.value(it.key()), it.value());
    if (conflict)
        return;

    // Ours deleted: only ours goes.
    QVERIFY(deleteOurs(document.get(), kind));
    server.clearRequestLog();
    std::unique_ptr<ITransfer> job;
    if (retry == kAgain && crashCopy.isEmpty())
        job = m_lost.saveJob(document.get());
    else
        job = std::make_unique<AutoUploadTransfer>(document.get());
    const TransferRun deleted = runTransfer(job.get(), kJobMs);
    job.reset();
    QVERIFY2(deleted.ok && deleted.errorsAt(ApiError::Error).isEmpty(), qPrintable(deleted.errors.join('\n')));
    QCOMPARE(other.takenOrChanged(), QStringList());
    const QString collection = QString::fromLatin1(row->collection);
    const QStringList left = oursOnServer(server, project, m_lost.seededUids(), other).value(collection);
    QVERIFY2(!left.contains(QStringLiteral("new ") + QLatin1String(row->ours)), qPrintable(left.join(", ")));
}

void TestSecondUser::associationAnotherUserMadeIsTheirs_data()
{
    QTest::addColumn<QString>("retry");
    QTest::newRow("saved") << kAgain;
    QTest::newRow("recovered and uploaded") << kRecovered;
}

void TestSecondUser::associationAnotherUserMadeIsTheirs()
{
    QFETCH(QString, retry);
    SimServer &server = m_lost.server();
    const QString project = m_lost.target();
    std::unique_ptr<Document> document = m_lost.projectToSave();
    QVERIFY(document);
    const auto spareIn = [](Document *project) -> DataNode * {
        for (DataNode *node : project->getNodesModel()->getAllNodes()) {
            if (node->getName() == QLatin1String("WIN spare"))
                return node;
        }
        return nullptr;
    };

    // After our download the other user gives the spare radio to A03 and saves.
    SecondUser other(m_lost.sim(), project);
    QVERIFY(other.download());
    DataNode *theirSpare = spareIn(other.document());
    QVERIFY(theirSpare);
    Anchor *a03 = other.document()->getNodesModel()->findAnchorsByName(QStringLiteral("A03")).value(0);
    QVERIFY(a03);
    const QString a03Uid = a03->getUID();
    other.document()->getNodesModel()->createAssociation(a03, theirSpare);
    QStringList theirErrors;
    QVERIFY2(other.save(&theirErrors), qPrintable(theirErrors.join('\n')));
    const SimState::Association *held =
        SimState::openAssociationForMac(*server.state().project(project), theirSpare->getMac());
    QVERIFY(held && held->ownerUid == a03Uid);

    // Our user gives the same radio to a new anchor N1 and saves.
    DataNode *ourSpare = spareIn(document.get());
    QVERIFY(ourSpare);
    NodesModel *nodes = document->getNodesModel();
    auto *n1 = new Anchor();
    n1->insert(QStringLiteral("name"), QStringLiteral("N1"));
    n1->setSubLocationUID(nodes->findAnchorsByName(QStringLiteral("A03")).value(0)->getSubLocationUID());
    n1->insert(QStringLiteral("loc_x"), 3000);
    n1->insert(QStringLiteral("loc_y"), 7000);
    nodes->insertAnchor(n1, true);
    nodes->createAssociation(n1, ourSpare);
    const QString spareMac = ourSpare->getMac();
    if (retry == kRecovered) {
        document = m_lost.recoverNow(document.get());
        QVERIFY(document);
    }
    server.clearRequestLog();
    std::unique_ptr<ITransfer> job;
    if (retry == kRecovered)
        job = std::make_unique<AutoUploadTransfer>(document.get());
    else
        job = m_lost.saveJob(document.get());
    const TransferRun run = runTransfer(job.get(), kJobMs);
    job.reset();
    QVERIFY(run.finished);

    // Said once, naming the radio and both anchors; nothing of theirs closed, the rest saved.
    const QStringList said =
        run.errorsAt(ApiError::Error).filter(spareMac).filter(QStringLiteral("\"A03\"")).filter(
            QStringLiteral("\"N1\""));
    QVERIFY2(said.size() == 1 && said.first().contains(QStringLiteral("Update the project from the server")),
             qPrintable(run.errors.join('\n')));
    QCOMPARE(server.requests(QStringLiteral("PUT"), QStringLiteral("api/anchor_assoc/close")).size(), 0);
    held = SimState::openAssociationForMac(*server.state().project(project), spareMac);
    QVERIFY(held && held->ownerUid == a03Uid);
    QCOMPARE(other.takenOrChanged(), QStringList());
    int n1Saved = 0;
    for (const QJsonObject &anchor : server.state().project(project)->collections.value(QStringLiteral("win_anchors")))
        n1Saved += anchor.value(QStringLiteral("name")).toString() == QLatin1String("N1");
    QCOMPARE(n1Saved, 1);
}

MORVANDE_TEST_MAIN(TestSecondUser)
#include "tst_seconduser.moc"
