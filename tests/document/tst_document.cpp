/*
 * Drives a document through its models, its reply handlers and its web socket, and checks titles,
 * change tracking, notifications and stored data. Most tests create a document of their own, feed
 * it objects or hand-made replies and compare the models afterwards; the stream test talks to a
 * simulated server instead. The documents manager, the log and the image store are shared by the
 * whole process, so they have to be reset between tests. Document numbers are shared as well,
 * which is why they are checked in the setup step, before any other test creates a document.
 */
#include "support/simfixture.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"

#include "common/ilog.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/imagemanager.h"
#include "network/websocket.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
// Collects the log entries of a test.
class LogLines : public ILog
{
public:
    // Registration is tied to the object's lifetime, so the sink is detached even when a failed
    // check leaves the test early.
    LogLines() { Log::appendLogWidget(this); }
    ~LogLines() override { Log::removeLogWidget(this); }
    void error(const QString &text) override { lines << text; }
    void warning(const QString &text) override { lines << text; }
    void message(const QString &text) override { lines << text; }
    void debug(const QString &text) override { lines << text; }
    // All four levels end up in one list, in the order they arrive, without a mark of their level.
    QStringList lines;
};

// Inserts a new location on each call and puts the area into it. The properties are written
// directly into the object, not through Document::updateObject(), so setting up an area moves no
// content.
SubLocation *addArea(Document &document, const QString &name, bool moveContent)
{
    PlaceModel *places = document.getPlaceModel();
    SubLocation *area = places->insertSubLocation(places->insertLocation());
    area->insert(QStringLiteral("name"), name);
    area->insert(QStringLiteral("move_content"), moveContent);
    return area;
}

// Builds the reply the image handler expects. The plan is identified by the uid inside
// "parameters", and the image type has to come from the URL, since no other field carries it.
IProperties imageReply(const QString &uid, const QString &url, const QByteArray &bytes,
                       const QString &errorMessage = QString())
{
    IProperties reply;
    reply.insert(QStringLiteral("url"), url);
    reply.insert(QStringLiteral("parameters"), QVariantHash{{"uid", uid}});
    reply.insert(QStringLiteral("result"), bytes);
    // The "error" entry is present in a good reply too; an empty hash stands for success.
    QVariantHash error;
    if (!errorMessage.isEmpty())
        error.insert(QStringLiteral("message"), errorMessage);
    reply.insert(QStringLiteral("error"), error);
    return reply;
}
}

class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void shortTitle_data();
    void shortTitle();
    void currentDocumentChanges();
    void moveContentFollowsAreaOffsets_data();
    void moveContentFollowsAreaOffsets();
    void serverProjectCountsOnlySyncChanges();
    void currentObjectFollowsPlaceNotifications();
    void neighbourStore();
    void imageReplies_data();
    void imageReplies();
    void nodeListReplies();
    void openWebSocketNeedsUrlAndToken_data();
    void openWebSocketNeedsUrlAndToken();
    void streamIsConnectedOnceAndClosedWithTheDocument();
};

// Qt Test runs this before the other slots, so the numbers 1 to 3 can be checked exactly. A
// document created earlier in the process would shift them.
void TestDocument::initTestCase()
{
    registerDocumentMetaTypes();
    // Numbers count documents of the process and are never reused.
    auto *first = new Document();
    Document second;
    QCOMPARE(first->getDefaultName(), QStringLiteral("New Document (1)"));
    QCOMPARE(second.getDefaultName(), QStringLiteral("New Document (2)"));
    // Deleted before the third document is created: numbering by the count of live documents would
    // give 2 here instead of 3.
    delete first;
    Document third;
    QCOMPARE(third.getNumber(), 3);
}

// Runs after each test and each data row, also after a failed one. It switches debug logging off
// again for the test that turns it on.
void TestDocument::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    Log::setDebug(false);
}

// The file name takes precedence over the URL, and the numbered default name is the last resort.
// The base name ends at the first dot, so "site.plan.ktv" gives "site". "default" is a marker,
// because the real default name is not known before the document exists.
void TestDocument::shortTitle_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("baseName");
    QTest::newRow("file with two dots") << "site.plan.ktv" << "http://rtls" << "site.plan.ktv" << "site";
    QTest::newRow("server only") << "" << "https://rtls.example" << "https://rtls.example" << "";
    QTest::newRow("neither") << "" << "" << "default" << "";
}

void TestDocument::shortTitle()
{
    QFETCH(QString, fileName);
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(QString, baseName);
    Document document;
    document.setProjectProperty("url", url);
    if (!fileName.isEmpty()) {
        const QString path = TestEnvironment::makeTempDir("title") + "/" + fileName;
        // An empty file is enough here: the document is given the path, and its "updated" property
        // must then hold a valid date.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        document.setFilePath(path);
        QCOMPARE(document.getProperties().value("updated").toDateTime().isValid(), true);
    }
    QCOMPARE(document.getShortTitle(), title == "default" ? document.getDefaultName() : title);
    QCOMPARE(document.getProjectProperty("filename"), baseName);

    // Switching to the server as source has to forget the file completely: the path is empty and
    // the "filename" property is gone, not merely blank.
    document.setLoadFromServer();
    QVERIFY(!document.isLoadFromFile());
    QVERIFY(document.getFilePath().isEmpty());
    QVERIFY(!document.getProperties().contains("filename"));
}

// Both documents get a place, and the first also gets a neighbour, so that closing a document has
// a visible effect.
void TestDocument::currentDocumentChanges()
{
    DocumentsManager *manager = DocumentsManager::Instance();
    QList<QPair<Document *, Document *>> changed;
    connect(manager, &DocumentsManager::CurrentDocumentChanged, this,
            [&](Document *current, Document *previous) { changed.append(qMakePair(current, previous)); });
    Document a;
    Document b;
    addArea(a, "Hall", false);
    addArea(b, "Store", false);
    a.addNeighbors(QJsonDocument(QJsonObject{{"anchors", QJsonArray{QJsonObject{{"uid", "x"}}}}}));

    manager->setCurrentDocument(&a);
    manager->setCurrentDocument(&b);
    QCOMPARE(changed.count(), 2);
    // The signal carries the new document first and the one it replaces second.
    QCOMPARE(changed.at(1), qMakePair(&b, &a));
    // The document that stopped being current is closed: no places, no neighbours.
    QVERIFY(a.getPlaceModel()->getFloorPlans().isEmpty());
    QVERIFY(a.getNeighbors().object().value("anchors").toArray().isEmpty());
    QCOMPARE(b.getPlaceModel()->getFloorPlans().size(), 1);

    // Making the current document current again changes nothing.
    manager->setCurrentDocument(&b);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(b.getPlaceModel()->getFloorPlans().size(), 1);

    // Having no current document is a change like any other: the signal is sent with a null first
    // argument, and the last document is closed too.
    manager->setCurrentDocument(nullptr);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(2), qMakePair(static_cast<Document *>(nullptr), &b));
    QVERIFY(b.getPlaceModel()->getFloorPlans().isEmpty());
}

// The values passed are 1000 and 1500 in each row, so a move shifts content by 500. The other two
// rows show that the area's flag and the right key are both needed.
void TestDocument::moveContentFollowsAreaOffsets_data()
{
    QTest::addColumn<bool>("moveContent");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expectedDy");
    QTest::newRow("offset_y moves") << true << "offset_y" << 500;
    QTest::newRow("move_content off") << false << "offset_y" << 0;
    QTest::newRow("other key") << true << "name" << 0;
}

void TestDocument::moveContentFollowsAreaOffsets()
{
    QFETCH(bool, moveContent);
    QFETCH(QString, key);
    QFETCH(int, expectedDy);
    Document document;
    SubLocation *area = addArea(document, "Hall", moveContent);
    Anchor *anchor = NodeItemFactory::anchor("A1", "anchor-1", area->getUID(), 100, 200);
    document.getNodesModel()->insertAnchor(anchor, false);
    auto *zone = new Zone();
    // Content belongs to an area by its UID. The anchor above and this zone both carry it, so both
    // should follow the area.
    zone->setAreaUID(area->getUID());
    zone->setPoints({QPointF(0, 0), QPointF(1000, 0), QPointF(0, 1000)});
    document.getZoneModel()->insertZone(zone);
    // Read after the insertion, so the check measures the shift and does not depend on where the
    // factory put the anchor.
    const int anchorY = anchor->value("loc_y").toInt();

    // Has to come before the update, because the line looked for below is a debug entry.
    Log::setDebug(true);
    LogLines log;
    // Takes the old and the new value. The difference, 1500 - 1000 = 500, is what is added to the
    // content's coordinates.
    document.updateObject(area, key, 1000, 1500);
    QCOMPARE(anchor->value("loc_y").toInt(), anchorY + expectedDy);
    // The zone's third point goes from (0, 1000) to (0, 1500) when the content moves.
    QCOMPARE(zone->getPoints().at(2), QPointF(0, 1000 + expectedDy));
    // The log line states the shift of 500, not the new offset of 1500, and it must be absent when
    // nothing moved.
    QCOMPARE(log.lines.contains("Move content for Hall: offset_y to 500 mm"), expectedDy != 0);
}

// For a plain document a file change is enough to count as changed. For one loaded from the
// server, hasChanges() looks past file changes.
void TestDocument::serverProjectCountsOnlySyncChanges()
{
    Document document;
    document.getNodesModel()->insertAnchor(NodeItemFactory::anchor("A1", "anchor-1"), false);
    document.getNodesModel()->updateAnchor(document.getNodesModel()->getAnchors().first(), true);
    QVERIFY(document.hasChanges());

    Document server;
    server.setLoadFromServer();
    Anchor *anchor = NodeItemFactory::anchor("A1", "anchor-1");
    server.getNodesModel()->insertAnchor(anchor, true);
    // Clears the anchor's own flags, which leaves the model's file change as the one remaining
    // difference. hasFileChanges() is true while hasChanges() is false.
    anchor->setChangedFlags(0);
    QVERIFY(server.getNodesModel()->hasFileChanges());
    QVERIFY(!server.hasChanges());
    document.clearFileChanges();
    QVERIFY(!document.hasChanges());
}

// The test emits the place model's signal itself, so it checks how the document reacts without
// depending on when the model would send it.
void TestDocument::currentObjectFollowsPlaceNotifications()
{
    Document document;
    SubLocation *hall = addArea(document, "Hall", false);
    SubLocation *store = addArea(document, "Store", false);
    QList<IProperties *> current;
    connect(&document, &Document::NotifyCurrentObject, this, [&](IProperties *item) { current << item; });
    PlaceModel *places = document.getPlaceModel();

    emit places->NotifyEvent(Select, hall);
    QCOMPARE(document.getCurrentObject(), hall);
    // None of these three events concerns the current object, so the count stays at 1, from the
    // selection of the hall.
    emit places->NotifyEvent(Update, store);
    emit places->NotifyEvent(Remove, store);
    emit places->NotifyEvent(Insert, store);
    QCOMPARE(current.count(), 1);
    // An update of the current object is passed on again, although the object itself stays the
    // same.
    emit places->NotifyEvent(Update, hall);
    QCOMPARE(current.count(), 2);
    // Removing the current object clears it, and listeners are told so with a third notification.
    emit places->NotifyEvent(Remove, hall);
    QCOMPARE(document.getCurrentObject(), nullptr);
    QCOMPARE(current.count(), 3);
    emit places->NotifyEvent(Select, store);
    // A refresh comes without an object and still drops the selection, so listeners receive null.
    emit places->NotifyEvent(Refresh, nullptr);
    QCOMPARE(document.getCurrentObject(), nullptr);
    QCOMPARE(current.last(), nullptr);
}

void TestDocument::neighbourStore()
{
    Document document;
    // Even an empty store has its "anchors" array, so readers need not test for the key.
    QCOMPARE(document.getNeighbors().object(), (QJsonObject{{"anchors", QJsonArray{}}}));
    // Entries are merged by uid. Of these five, the second "a" replaces the first, and the ones
    // with a missing or empty uid are dropped, which leaves "a" with n = 2 and "b".
    document.addNeighbors(QJsonDocument(QJsonObject{
        {"anchors", QJsonArray{QJsonObject{{"uid", "a"}, {"n", 1}}, QJsonObject{{"uid", "a"}, {"n", 2}},
                               QJsonObject{{"n", 3}}, QJsonObject{{"uid", ""}}, QJsonObject{{"uid", "b"}}}}}));
    QJsonArray stored = document.getNeighbors().object().value("anchors").toArray();
    QCOMPARE(stored.size(), 2);
    // Searches by uid because the order of the stored anchors is not part of the contract checked
    // here.
    for (const QJsonValue &anchor : stored) {
        if (anchor.toObject().value("uid") == "a")
            QCOMPARE(anchor.toObject().value("n").toInt(), 2);
    }
    // A null JSON document empties the store.
    document.setNeighbors(QJsonDocument());
    QVERIFY(document.getNeighbors().object().value("anchors").toArray().isEmpty());
}

// The type follows the last extension of the URL path: "a.b.jpg" gives JPEG, and "?v=2" does not
// get in the way of PNG. An error reply is rejected although it has a body, and an empty body is
// rejected although no error is reported.
void TestDocument::imageReplies_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("storedType"); // empty: the plan keeps what it had
    QTest::newRow("jpg") << "http://srv/media/floorplans/a.b.jpg" << QByteArray("jpeg bytes") << "" << "JPEG";
    QTest::newRow("png with query") << "http://srv/media/plan.png?v=2" << QByteArray("png bytes") << "" << "PNG";
    QTest::newRow("error reply") << "http://srv/media/plan.png" << QByteArray("{\"error\":1}") << "Not Found" << "";
    QTest::newRow("empty reply") << "http://srv/media/plan.png" << QByteArray() << "" << "";
}

void TestDocument::imageReplies()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QString, storedType);
    Document document;
    SubLocation *area = addArea(document, "Hall", false);
    FloorPlan *plan = document.getPlaceModel()->insertFloorPlan(area, false);
    // Gives the plan an earlier image and type, so a rejected reply can be told from one that
    // wiped the data.
    plan->setImageData("old image");
    plan->setDataType("GIF");
    // Clears what the setup marked as changed. Otherwise the last check could not tell whether the
    // reply itself marked the model.
    document.getPlaceModel()->clearFileChanges();
    QList<eNotify> notified;
    connect(document.getPlaceModel(), &PlaceModel::NotifyEvent, this,
            [&](eNotify code, IProperties *item) {
                if (item == plan)
                    notified << code;
            });

    // A reply for an unknown plan is ignored and must not touch the plan that does exist.
    document.onRequestReplyImage(imageReply("no such plan", url, bytes));
    QCOMPARE(notified.count(), 0);
    document.onRequestReplyImage(imageReply(plan->getUID(), url, bytes, error));
    ImageManager *store = ImageManager::getInstance();
    if (storedType.isEmpty()) {
        QCOMPARE(plan->value("image_data").toByteArray(), QByteArray("old image"));
        // An index of -1 means that the image store has no record for the plan.
        QCOMPARE(store->getRecordIndexByUID(plan->getUID()), -1);
        QCOMPARE(notified.count(), 0);
    } else {
        // An accepted image is kept in two places, the plan and the image store, and both must
        // hold the same bytes.
        QCOMPARE(plan->value("image_data").toByteArray(), bytes);
        QCOMPARE(store->getDataType(plan->getUID()), storedType);
        QCOMPARE(store->getOriginalData(plan->getUID()), bytes);
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.first(), Update);
    }
    // An image that arrives from the server is not an edit by the user, so the model must not ask
    // to be saved.
    QVERIFY(!document.getPlaceModel()->hasFileChanges());
    // The image store is shared by the process. Destroying it keeps this row's image out of the
    // next one.
    ImageManager::destroy();
}

void TestDocument::nodeListReplies()
{
    Document document;
    // The same valid list is used for the refused and the accepted reply, so the error entry alone
    // explains the first refusal.
    const QByteArray nodes =
        R"({"nodes":[{"uid":"n1","mac_address":"0011223344AA","node_type":"WIN","name":"N1"}]})";
    IProperties reply;
    reply.insert("result", nodes);
    reply.insert("error", QVariantHash{{"message", "Internal Server Error"}});
    document.onRequestReplyNodes(reply);
    QVERIFY(document.getNodesModel()->getAllNodes().isEmpty());
    reply.insert("error", QVariantHash{});
    // This is valid JSON, but an array where an object with "nodes" is expected, so no node may be
    // created.
    reply.insert("result", QByteArray("[1,2]"));
    document.onRequestReplyNodes(reply);
    QVERIFY(document.getNodesModel()->getAllNodes().isEmpty());
    reply.insert("result", nodes);
    document.onRequestReplyNodes(reply);
    QCOMPARE(document.getNodesModel()->getAllNodes().size(), 1);
    // Nodes that came in through a reply do not count as changes made in the document.
    QVERIFY(!document.hasChanges());
}

// The URL and the project token are both required; each row leaves out at least one of them.
void TestDocument::openWebSocketNeedsUrlAndToken_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");
    QTest::newRow("neither") << "" << "";
    QTest::newRow("no token") << "http://127.0.0.1:1" << "";
    QTest::newRow("no url") << "" << "project";
}

void TestDocument::openWebSocketNeedsUrlAndToken()
{
    QFETCH(QString, url);
    QFETCH(QString, token);
    Document document;
    document.setProjectProperty("url", url);
    document.setProjectProperty("project_token", token);
    QSignalSpy opened(&document, &Document::WebSoketOpened);
    QCOMPARE(document.openWebSocket(), nullptr);
    QCOMPARE(document.getWebSocket(), nullptr);
    QCOMPARE(opened.count(), 0);
    // Closing is harmless when no socket was opened, and it must not announce a close that did not
    // happen.
    QSignalSpy closed(&document, &Document::WebSoketClosed);
    document.closeWebSocket();
    QCOMPARE(closed.count(), 0);
}

void TestDocument::streamIsConnectedOnceAndClosedWithTheDocument()
{
    SimFixture sim;
    QVERIFY(sim.start());
    SimServer &server = sim.server();
    // On the heap so that the test can destroy the document while the simulated server keeps
    // running and can see the client leave.
    auto *document = new Document();
    sim.bindDocument(document);
    // The node's MAC equals the one in the parameter message below, which gives that message a
    // node to belong to.
    DataNode *node = NodeItemFactory::node("n1", "0011223344AA");
    document->getNodesModel()->insertNode(node, false);

    WebSocket *socket = document->openWebSocket();
    QVERIFY(socket);
    // A second request returns the open socket instead of starting another connection.
    QCOMPARE(document->openWebSocket(), socket);
    QCOMPARE(socket->getSubscribers(), QStringList({"param_p", "pos", "notify"}));
    // A message sent before the client is connected would be missed, so the test waits for the
    // stream first.
    QVERIFY(sim.waitForOwnStream(document));

    QSignalSpy parameters(document->getNodesModel(), &NodesModel::ParameterReceived);
    QSignalSpy notifications(document, &Document::ReceiveNotify);
    server.notify(sim.projectUid(), "param_p",
                  QJsonObject{{"mac", "0011223344AA"}, {"plist", QJsonObject{{"fw_str", "5.7.2"}}}});
    // Sent second on purpose. Messages on one stream arrive in order, so once this one is seen,
    // the parameter message before it has been handled as well.
    server.notify(sim.projectUid(), "notify", QJsonObject{{"action", "other"}});
    QVERIFY(notifications.wait(5000));
    QCOMPARE(parameters.count(), 1);
    QCOMPARE(notifications.count(), 1);

    // The credentials of a token refresh reach the open stream.
    IProperties properties = document->getProperties();
    properties.insert("access_token", "renewed");
    document->setProperties(properties);

    // The spy has to exist before the deletion, or the disconnect could pass unnoticed and the
    // wait would run into its timeout of 5000 ms.
    QSignalSpy gone(server.stream(), &SimStream::clientDisconnected);
    delete document;
    QVERIFY(gone.wait(5000));
    // Zero clients also confirms that the repeated open call left no second connection behind.
    QCOMPARE(server.stream()->clientCount(), 0);
}

MORVANDE_TEST_MAIN(TestDocument)
#include "tst_document.moc"
