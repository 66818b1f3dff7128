/*
 * Checks how a document takes in live data: some messages travel over a WebSocket from a simulated
 * server, others are handed straight to the nodes model's handlers. One server runs for all tests,
 * while init builds a new document for each, connects recorders to the model signals and opens the
 * stream last. Tests that go through the stream have to wait with the QTRY macros, because
 * delivery needs the event loop; after a direct handler call the model can be checked at once.
 * cleanup deletes the document and waits until the server has no client left, since send expects
 * exactly one receiver in the next test.
 */
#include "support/simfixture.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"

#include "common/ilog.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/imodel.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/trackableobject.h"
#include "network/websocket.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {
// Registers itself with the log for as long as it lives, so a test has to declare it before the
// action whose output it wants to check. Errors, warnings and messages end up in one list in order
// of arrival, without their level.
class LogLines : public ILog
{
public:
    LogLines() { Log::appendLogWidget(this); }
    ~LogLines() override { Log::removeLogWidget(this); }
    void error(const QString &text) override { lines << text; }
    void warning(const QString &text) override { lines << text; }
    void message(const QString &text) override { lines << text; }
    // Debug text is dropped so that it can't disturb tests that compare the number of lines or
    // look at the last one.
    void debug(const QString &) override {}
    QStringList lines;
};

// The server's nodes and the document's nodes share these addresses, which is how a message sent
// by the server finds its node in the model.
const QString TagMac = QStringLiteral("00112233AA01");
const QString AnchorMac = QStringLiteral("00112233BB01");

// Builds the envelope the handlers expect, with the payload under params.data, so a test can call
// a handler without the socket. The subscription stays "notify" even for parameter reports,
// because the test picks the handler itself.
QJsonObject message(const QJsonObject &data)
{
    return QJsonObject{{"jsonrpc", "2.0"}, {"method", "notify"},
                       {"params", QJsonObject{{"subscription", "notify"}, {"data", data}}}};
}

// Serves both to fill the simulated server and as the body of messages that describe a node.
QJsonObject serverNode(const QString &uid, const QString &mac, const QString &name)
{
    return QJsonObject{{"uid", uid}, {"mac_address", mac}, {"node_type", "WIN"}, {"name", name}};
}
}

// A project on the simulated server with one trackable carrying a tag and one anchor carrying
// a node, open with its stream.
class TestLiveStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void positionsMoveTheTrace();
    void parameterReportsAreStoredOnce();
    void parameterReportsReplaceAnyStoredForm_data();
    void parameterReportsReplaceAnyStoredForm();
    void usbPowerChangesChargingOnly();
    void announcementAsksTheNode();
    void createdNodesJoinTheRegistry();
    void anchorSummaryAsksOnceResponsive();
    void nodeListMergesIntoTheRegistry();
    void loaderValuesFromWorkerThreads();
    void liveDataNeverChangesTheProject();

private:
    void waitForStream();
    void send(const QString &channel, const QJsonObject &data);

    // Shared by all tests. cleanup clears its request log but not its nodes, so a node created in
    // one test can still be active on the server during later ones.
    SimFixture m_sim;
    // Created by init and deleted by cleanup. The pointers below are set anew by init and are
    // valid only between the two; the test itself never deletes the nodes, trackable or anchor it
    // inserted.
    Document *m_document = nullptr;
    NodesModel *m_nodes = nullptr;
    TrackableObject *m_trackable = nullptr;
    Anchor *m_anchor = nullptr;
    // Holds the type name from each EntityChanged signal of the document's models; live data must
    // leave it empty.
    QStringList m_entityChanges;
    // One ParameterReceived signal. The recorder fills it by position, so the fields have to stay
    // in the order of the signal's arguments.
    struct Received
    {
        DataNode *node;
        QString key;
        QJsonValue value;
        bool changed;
    };
    QList<Received> m_received;
    // Grows by one for each signal, also for the same trackable, so its size counts moves and not
    // moved items.
    QList<TrackableObject *> m_moved;
    // Keeps the event codes without their nodes; tests compare the whole list, so an unexpected
    // extra event fails them too.
    QList<eNotify> m_nodeEvents;
};

void TestLiveStream::initTestCase()
{
    // Has to come before signals cross threads: Qt can queue an argument for another thread only
    // if its type is registered.
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    // No test depends on a heartbeat timer; the one that reads a heartbeat asks for it with
    // heartbeat().
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
    // The uids and addresses match the nodes that init puts into each document, so an announcement
    // or heartbeat for them concerns a node known on both sides.
    m_sim.server().addItem(m_sim.projectUid(), "nodes", serverNode("tag-node", TagMac, "Tag 1"));
    m_sim.server().addItem(m_sim.projectUid(), "nodes", serverNode("anchor-node", AnchorMac, "Anchor 1"));
}

// The order matters: build the project, forget the changes this caused, empty the records, connect
// the recorders, and only then open the stream.
void TestLiveStream::init()
{
    m_document = new Document();
    m_sim.bindDocument(m_document);
    m_nodes = m_document->getNodesModel();
    // Nodes are inserted before the trackable and the anchor are tied to them by MAC, so both ends
    // are in the model when createAssociation runs.
    m_nodes->insertNode(NodeItemFactory::node("tag-node", TagMac), false);
    m_nodes->insertNode(NodeItemFactory::node("anchor-node", AnchorMac), false);
    m_trackable = NodeItemFactory::trackable("Forklift", "track-1");
    m_nodes->insertTrack(m_trackable, false);
    m_nodes->createAssociation(m_trackable, TagMac);
    m_anchor = NodeItemFactory::anchor("A1", "anchor-1");
    m_nodes->insertAnchor(m_anchor, false);
    m_nodes->createAssociation(m_anchor, AnchorMac);
    // Resets the document's change state after the setup, so that a later hasChanges() speaks only
    // about what the test did.
    m_document->clearFileChanges();
    // Qt Test runs all test functions on one object, so records from the previous test would
    // otherwise be counted in this one.
    m_entityChanges.clear();
    m_received.clear();
    m_moved.clear();
    m_nodeEvents.clear();
    // Connected after the setup, so the insertions above are not recorded. The connections end
    // when the model is destroyed with its document, which is why cleanup doesn't disconnect them.
    connect(m_nodes, &NodesModel::ParameterReceived, this,
            [this](DataNode *node, QString key, QJsonValue value, bool changed) {
                m_received.append({node, key, value, changed});
            });
    connect(m_nodes, &NodesModel::PositionChanged, this, [this](TrackableObject *item) { m_moved << item; });
    connect(m_nodes, &NodesModel::NotifyNodeEvent, this, [this](eNotify code, DataNode *) { m_nodeEvents << code; });
    // findChildren searches the whole object tree below the document, so models nested at a deeper
    // level are watched as well.
    const QList<IModel *> models = m_document->findChildren<IModel *>();
    for (IModel *model : models)
        connect(model, &IModel::EntityChanged, this, [this](const QString &type) { m_entityChanges << type; });
    // Comes last so that no live message can arrive before the recorders are connected.
    waitForStream();
}

void TestLiveStream::cleanup()
{
    delete m_document;
    m_document = nullptr;
    // The server learns of the closed socket only through the event loop. Without this wait the
    // old client could still be counted when the next test sends, and send would not get the 1 it
    // insists on.
    QTRY_COMPARE(m_sim.server().stream()->clientCount(), 0);
    m_sim.server().clearRequestLog();
}

// A failed QVERIFY leaves only this helper, not its caller, though the running test is still
// marked as failed.
void TestLiveStream::waitForStream()
{
    QVERIFY(m_document->openWebSocket());
    QVERIFY(m_sim.waitForOwnStream(m_document));
}

// Demanding a result of 1 makes a message without its single receiver fail here, instead of as a
// timeout further on.
void TestLiveStream::send(const QString &channel, const QJsonObject &data)
{
    QCOMPARE(m_sim.server().notify(m_sim.projectUid(), channel, data), 1);
}

void TestLiveStream::positionsMoveTheTrace()
{
    send("pos", QJsonObject{{"mac", TagMac}, {"x", 1200}, {"y", 3400}, {"z", 1500}, {"sl_id", "area-1"}});
    QTRY_COMPARE(m_moved.size(), 1);
    QCOMPARE(m_moved.first(), m_trackable);
    QCOMPARE(m_trackable->getPosition().value("x").toInt(), 1200);
    QCOMPARE(m_trackable->getPosition().value("y").toInt(), 3400);
    QVERIFY(m_nodes->findNodeByMac(TagMac)->getLastHeard().isValid());

    // A node on an anchor, and a MAC nobody has, move nothing.
    send("pos", QJsonObject{{"mac", AnchorMac}, {"x", 1}});
    send("pos", QJsonObject{{"mac", "FFFFFFFFFFFF"}, {"x", 1}});
    // Acts as an end marker: one stream delivers in order, so once x is 5 the two messages before
    // it have been handled. A move count of 2, for x = 1200 and x = 5, then proves that those two
    // moved nothing.
    send("pos", QJsonObject{{"mac", TagMac}, {"x", 5}});
    QTRY_COMPARE(m_trackable->getPosition().value("x").toInt(), 5);
    QCOMPARE(m_moved.size(), 2);
    // The anchor's node moved nothing, yet the message still counts as hearing from it.
    QVERIFY(m_nodes->findNodeByMac(AnchorMac)->getLastHeard().isValid());
}

void TestLiveStream::parameterReportsAreStoredOnce()
{
    DataNode *node = m_nodes->findNodeByMac(AnchorMac);
    send("param_p", QJsonObject{{"mac", AnchorMac}, {"plist", QJsonObject{{"fw_str", "5.7.2"}}}});
    QTRY_COMPARE(m_received.size(), 1);
    QCOMPARE(m_received.first().node, node);
    QCOMPARE(m_received.first().key, QStringLiteral("fw_str"));
    QCOMPARE(m_received.first().value, QJsonValue("5.7.2"));
    QCOMPARE(m_received.first().changed, true);
    QCOMPARE(node->getParameters()->swVersion(), QStringLiteral("5.7.2"));

    // The same value again is still signalled, so the record grows to 2, but with changed set to
    // false.
    send("param_p", QJsonObject{{"mac", AnchorMac}, {"plist", QJsonObject{{"fw_str", "5.7.2"}}}});
    QTRY_COMPARE(m_received.size(), 2);
    QCOMPARE(m_received.last().changed, false);

    // An empty report still counts as hearing from the node.
    node->setLastHeard(QDateTime());
    // The time was reset just above, so a valid one can only come from this report. The count
    // stays at 2 because an empty plist has no value to signal.
    send("param_p", QJsonObject{{"mac", AnchorMac}, {"plist", QJsonObject{}}});
    QTRY_VERIFY(node->getLastHeard().isValid());
    QCOMPARE(m_received.size(), 2);
}

void TestLiveStream::parameterReportsReplaceAnyStoredForm_data()
{
    // Readers store a value either as it came (a JSON value) or converted to a variant; a
    // report is compared with either form and leaves the value in the reported form.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QJsonValue>("reported");
    QTest::addColumn<bool>("changed");
    const QJsonObject battery{{"pr", 50}};
    // An invalid variant stands for an absent key; the test then inserts nothing.
    QTest::newRow("nothing stored") << QVariant() << QJsonValue("5.7.2") << true;
    QTest::newRow("same text as JSON") << QVariant::fromValue(QJsonValue("5.7.2")) << QJsonValue("5.7.2") << false;
    QTest::newRow("other text as JSON") << QVariant::fromValue(QJsonValue("5.7.1")) << QJsonValue("5.7.2") << true;
    QTest::newRow("same text converted") << QVariant(QStringLiteral("5.7.2")) << QJsonValue("5.7.2") << false;
    QTest::newRow("other text converted") << QVariant(QStringLiteral("5.7.1")) << QJsonValue("5.7.2") << true;
    QTest::newRow("same object as JSON") << QVariant::fromValue(QJsonValue(battery)) << QJsonValue(battery) << false;
    QTest::newRow("other object as JSON") << QVariant::fromValue(QJsonValue(battery))
                                          << QJsonValue(QJsonObject{{"pr", 49}}) << true;
    // The object is stored as a QVariantHash here, so equality has to be judged after converting
    // it back to JSON.
    QTest::newRow("same object converted") << QVariant(battery.toVariantHash()) << QJsonValue(battery) << false;
    QTest::newRow("object stored as object") << QVariant(battery) << QJsonValue(battery) << false;
    // The type counts as well as the content: the number 3 and the text "3" are different values.
    QTest::newRow("number becomes text") << QVariant::fromValue(QJsonValue(3)) << QJsonValue("3") << true;
    // A stored null is a value of its own. Reading it as a number would also give 0, so comparing
    // converted numbers would miss this change.
    QTest::newRow("null becomes number") << QVariant::fromValue(QJsonValue()) << QJsonValue(0) << true;
}

void TestLiveStream::parameterReportsReplaceAnyStoredForm()
{
    QFETCH(QVariant, stored);
    QFETCH(QJsonValue, reported);
    QFETCH(bool, changed);
    DataNode *node = m_nodes->findNodeByMac(AnchorMac);
    NodeParameters *parameters = node->getParameters();
    // Skipping the insert leaves the key absent, which the later check of before.contains() relies
    // on.
    if (stored.isValid())
        parameters->insert("fw_str", stored);
    // A copy taken before (a project being saved, say) keeps what it had.
    const NodeParameters before = *parameters;
    // Brings both stored forms to JSON, so that the copy can be compared after the report in the
    // same way for each row.
    const QJsonValue storedJson = NodeParameters::jsonValue(stored);

    // Calls the handler directly, so the signal and the stored value can be checked without
    // waiting.
    m_nodes->onReceiveParam(message(QJsonObject{{"mac", AnchorMac}, {"plist", QJsonObject{{"fw_str", reported}}}}));
    QCOMPARE(m_received.size(), 1);
    QCOMPARE(m_received.first().value, reported);
    QCOMPARE(m_received.first().changed, changed);
    QCOMPARE(NodeParameters::jsonValue(parameters->value("fw_str")), reported);
    // Only a changed value is checked for its exact stored form; for an unchanged one it is enough
    // that it equals the report as JSON.
    if (changed)
        QCOMPARE(parameters->value("fw_str"), QVariant::fromValue(reported));
    // The report must not write through to the earlier copy: a key that was absent stays absent
    // there, and an old value stays old.
    QCOMPARE(before.contains("fw_str"), stored.isValid());
    QCOMPARE(NodeParameters::jsonValue(before.value("fw_str")), storedJson);

    // The next report of the same value is no change.
    m_nodes->onReceiveParam(message(QJsonObject{{"mac", AnchorMac}, {"plist", QJsonObject{{"fw_str", reported}}}}));
    QCOMPARE(m_received.size(), 2);
    QCOMPARE(m_received.last().changed, false);
}

void TestLiveStream::usbPowerChangesChargingOnly()
{
    DataNode *node = m_nodes->findNodeByMac(TagMac);
    node->setCharging(false);
    // Not on USB power and not charging: no change.
    m_nodes->onReceiveParam(message(QJsonObject{{"mac", TagMac}, {"plist", QJsonObject{{"usb", QJsonObject{{"pwr", "ON"}}}}}}));
    // The state stays at not charging, so there is no node event, but the parameter itself is
    // still signalled once.
    QCOMPARE(m_nodeEvents.size(), 0);
    QCOMPARE(m_received.size(), 1);
    // Now the state goes from false to true, which gives a single Update event next to the second
    // parameter signal.
    m_nodes->onReceiveParam(message(QJsonObject{{"mac", TagMac}, {"plist", QJsonObject{{"usb", QJsonObject{{"pwr", "CHG"}}}}}}));
    QCOMPARE(m_nodeEvents, QList<eNotify>{Update});
    QVERIFY(node->isCharging());
    QCOMPARE(m_received.size(), 2);
}

// Follows the whole round trip: the announcement arrives on the stream, the document posts a
// request for the node's parameters, and the simulated node's answer comes back on the stream.
void TestLiveStream::announcementAsksTheNode()
{
    DataNode *node = m_nodes->findNodeByMac(AnchorMac);
    LogLines log;
    m_sim.server().nodes()->announce(m_sim.projectUid(), AnchorMac);
    QTRY_COMPARE(m_sim.server().requests("POST", "api/win_message_que/create.json/").size(), 1);
    // Compares parsed JSON, so the order of the keys in the request doesn't matter, but an extra
    // or missing parameter does. A null value marks a parameter that is being asked for.
    QCOMPARE(m_sim.server().requests("POST", "api/win_message_que/create.json/").first().json(),
             QJsonDocument::fromJson(
                 QStringLiteral(R"({"message":{"mac":"%1","plist":{"fw_str":null,"hw_info":null,"sf":null,"nwk_cfg":null,"sync_slot":null}}})")
                     .arg(AnchorMac)
                     .toUtf8()));
    QVERIFY(log.lines.contains("Receive Announce: " + AnchorMac));
    QVERIFY(node->getAnnounceTs() > 0);

    // The simulated node answers on the stream, and its values land among its parameters.
    QTRY_VERIFY(node->getParameters()->contains("sync_slot"));
    // Only sync_slot was waited for; the other parameters must already be stored by the time it
    // is.
    for (const QString &name : NodesModel::announceParameters())
        QVERIFY2(node->getParameters()->contains(name), qPrintable(name));

    // "ts" 0 clears the announce time.
    m_nodes->onReceiveNotify(message(QJsonObject{{"action", "NA"}, {"mac", AnchorMac}, {"ts", 0}}));
    QCOMPARE(node->getAnnounceTs(), quint64(0));
}

void TestLiveStream::createdNodesJoinTheRegistry()
{
    LogLines log;
    m_sim.server().nodes()->createNode(m_sim.projectUid(),
                                 QJsonObject{{"mac_address", "00112233CC01"}, {"node_type", "TO"}, {"name", "New tag"}});
    // Compares the whole list, so the new node has to cause exactly one Insert event and no other.
    QTRY_COMPARE(m_nodeEvents, QList<eNotify>{Insert});
    DataNode *created = m_nodes->findNodeByMac("00112233CC01");
    QVERIFY(created);
    // The node came from the server, so it must not carry changes to be sent back. The test gave
    // it no uid, so the one checked next was assigned on the way.
    QCOMPARE(created->getChangedFlags(), 0);
    QVERIFY(!created->getUID().isEmpty());
    // Other simulated nodes may announce themselves meanwhile: count only this node's requests.
    const auto requestsFor = [this](const QByteArray &mac) {
        int count = 0;
        for (const SimRequest &request : m_sim.server().requests("POST", "api/win_message_que/create.json/"))
            count += request.body.contains(mac) ? 1 : 0;
        return count;
    };
    // A created node is asked for its parameters like an announced one, and just once.
    QTRY_COMPARE(requestsFor("00112233CC01"), 1);
    QVERIFY(log.lines.last().startsWith("NOTIFY (insert new node):\n"));

    // The same MAC again: nothing happens, nothing is logged.
    const int logged = log.lines.size();
    const int count = m_nodes->getAllNodes().size();
    // The MAC alone decides that the node is known, even though this message brings another uid
    // and another name.
    m_nodes->onReceiveNotify(message(QJsonObject{
        {"action", "created"}, {"object", "NODE"}, {"plist", serverNode("other", "00112233CC01", "Again")}}));
    QCOMPARE(m_nodes->getAllNodes().size(), count);
    QCOMPARE(log.lines.size(), logged);

    // A node that does not parse is logged as an error.
    m_nodes->onReceiveNotify(message(QJsonObject{{"action", "created"}, {"object", "NODE"}, {"plist", QJsonObject{}}}));
    QCOMPARE(m_nodes->getAllNodes().size(), count);
    QVERIFY(log.lines.last().startsWith("Node parse error:\n"));
}

// Of the five messages only the second leads to a request. The first says not responsive, the
// third repeats what is already known, the fourth names an unknown anchor and the fifth concerns a
// trackable.
void TestLiveStream::anchorSummaryAsksOnceResponsive()
{
    auto updated = [](const QString &object, const QString &uid, bool responsive) {
        return message(QJsonObject{{"action", "updated"},
                                   {"object", object},
                                   {"plist", QJsonObject{{"uid", uid}, {"node", QJsonObject{{"responsive", responsive}}}}}});
    };
    m_nodes->onReceiveNotify(updated("WIN_ANCHOR", "anchor-1", false));
    m_nodes->onReceiveNotify(updated("WIN_ANCHOR", "anchor-1", true));
    m_nodes->onReceiveNotify(updated("WIN_ANCHOR", "anchor-1", true));
    m_nodes->onReceiveNotify(updated("WIN_ANCHOR", "no-such-anchor", true));
    m_nodes->onReceiveNotify(updated("TRACKABLE_OBJECT", "track-1", true));
    QTRY_COMPARE(m_sim.server().requests("POST", "api/win_message_que/create.json/").size(), 1);
    // QTRY_COMPARE succeeds as soon as the first request is there. This pause gives any surplus
    // request time to arrive before the count is taken again.
    QTest::qWait(100);
    QCOMPARE(m_sim.server().requests("POST", "api/win_message_que/create.json/").size(), 1);
    // The message names the anchor by uid, but the request has to go to the node tied to that
    // anchor, hence the node's MAC.
    QCOMPARE(m_sim.server().requests("POST", "api/win_message_que/create.json/").first().json()
                 .object().value("message").toObject().value("mac").toString(),
             AnchorMac);
}

void TestLiveStream::nodeListMergesIntoTheRegistry()
{
    LogLines log;
    const int before = m_nodes->getAllNodes().size();
    // Five entries add one node: a known one, a new one, the same new one again, a known MAC under
    // a foreign uid, and an empty object. The last two must not enter the registry or stop the
    // rest.
    m_nodes->onReceiveNodes(QJsonObject{
        {"nodes", QJsonArray{serverNode("tag-node", TagMac, "Renamed"), serverNode("fresh", "00112233DD01", "First"),
                             serverNode("fresh", "00112233DD01", "Second"),
                             serverNode("impostor", AnchorMac, "Same radio, other uid"), QJsonObject{}}}});
    QCOMPARE(m_nodes->getAllNodes().size(), before + 1);
    // The second entry for the same node updates the one just inserted, so the later name wins.
    QCOMPARE(m_nodes->findNodeByUID("fresh")->getName(), QStringLiteral("Second"));
    QCOMPARE(m_nodes->findNodeByMac(AnchorMac)->getUID(), QStringLiteral("anchor-node"));
    QVERIFY(!m_nodes->findNodeByUID("impostor"));
    // Only the insertion raises an event; the updates in the same list raise none.
    QCOMPARE(m_nodeEvents, QList<eNotify>{Insert});
    // Searches all lines because the empty entry that follows may have logged something of its
    // own.
    QVERIFY(std::any_of(log.lines.cbegin(), log.lines.cend(),
                        [](const QString &line) { return line.contains("impostor"); }));
    QVERIFY(!m_document->hasChanges());
}

void TestLiveStream::loaderValuesFromWorkerThreads()
{
    // A value for an unknown MAC is dropped without a signal.
    m_nodes->onLoaderHandleByMac("FFFFFFFFFFFF", "sf", 1, false);
    QCOMPARE(m_received.size(), 0);

    QThread *worker = QThread::create([this]() {
        m_nodes->onLoaderHandleByMac(AnchorMac, "nbrs", QJsonArray{QJsonObject{{"addr", "0001"}}}, false);
        m_nodes->onLoaderHandleByNode(m_nodes->findNodeByMac(TagMac), "range_report", QJsonObject{{"ts", 5}}, false);
    });
    worker->start();
    // While this thread waits its event loop stands still, so a handler that blocked until the
    // main thread had answered would run into the five second limit.
    QVERIFY(worker->wait(5000));
    delete worker;
    // Running the event loop here lets calls queued by the worker be delivered; both values have
    // to arrive.
    QTRY_COMPARE(m_received.size(), 2);
    QVERIFY(m_nodes->findNodeByMac(AnchorMac)->getParameters()->contains("nbrs"));
    QVERIFY(m_nodes->findNodeByMac(TagMac)->getParameters()->contains("range_report"));
}

// Sends one message of each live kind to items that belong to the project, then checks that none
// of them counts as an edit.
void TestLiveStream::liveDataNeverChangesTheProject()
{
    send("pos", QJsonObject{{"mac", TagMac}, {"x", 10}, {"y", 20}});
    send("param_p", QJsonObject{{"mac", AnchorMac}, {"plist", QJsonObject{{"fw_str", "5.7.2"}, {"sync_slot", 3}}}});
    m_sim.server().nodes()->heartbeat(m_sim.projectUid(), AnchorMac);
    send("notify", QJsonObject{{"action", "updated"},
                               {"object", "TRACKABLE_OBJECT"},
                               {"plist", QJsonObject{{"uid", "track-1"}, {"node", QJsonObject{{"responsive", true}}}}}});
    m_sim.server().nodes()->announce(m_sim.projectUid(), TagMac);
    // The tag gets its fw_str only after the round trip of announcement, request and answer. As
    // this was started last, the messages sent before it have been handled by then.
    QTRY_VERIFY(m_nodes->findNodeByMac(TagMac)->getParameters()->contains("fw_str"));
    // Proves that the heartbeat did arrive, so the checks below are not passed merely because
    // nothing happened.
    QVERIFY(!m_nodes->findNodeByMac(AnchorMac)->getHB().isEmpty());
    QVERIFY(!m_document->hasChanges());
    QVERIFY2(m_entityChanges.isEmpty(), qPrintable(m_entityChanges.join(',')));
}

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included after
// it.
MORVANDE_TEST_MAIN(TestLiveStream)
#include "tst_livestream.moc"
