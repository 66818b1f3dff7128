/*
 * Tests the building blocks of OTAAutoProcess one by one: how it classifies nodes, what it sends,
 * which nodes and pairs it selects, and how single transfers end. A test describes its nodes as
 * JSON, has the shared fixture build them, and only then creates a process, which takes the
 * fixture's node list at construction. Calls that talk to the simulated server go through
 * onWorker; the checks then read the server's request log, the process's lists and the captured
 * log. The server and fixture live for the whole run, and cleanup tears the built nodes down after
 * each test.
 */
#include "common/log.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/apiparameters.h"
#include "ota/otaautoprocess.h"
#include "simserver/simfault.h"
#include "simserver/simnodes.h"
#include "simserver/simotafleet.h"
#include "support/capturedlog.h"
#include "support/otaautofixture.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
const QString kGit = QStringLiteral("00ABCDEF");
const QString kCrc = QStringLiteral("1234ABCD");
// GIT, CRC and Size match the defaults of target(), so a node with a default target is loading
// this component. ChipID 0 lets the module's own firmware count in firmwarePresent; the host case
// there replaces it with 3.
const QVariantMap kComponent{{"GIT", kGit}, {"CRC", kCrc}, {"Size", 1000}, {"ChipID", 0}, {"FileName", "image.bin"},
                             {"FileType", 1}};
// Handed to scaledPeriods by process(). A test that needs the real periods has to construct
// OTAAutoProcess directly, as applyListSpacingAndCancel does.
constexpr int kDivisor = 40;

// Builds an ota_fw value. With the defaults it names kComponent's image, so addr alone decides
// between passive, gateway and neighbor loading.
QJsonObject target(const QString &addr, const QString &git = kGit, const QString &crc = kCrc, int size = 1000)
{
    return QJsonObject{{"git", git}, {"crc", crc}, {"size", size}, {"addr", addr}};
}

// Builds an ota_s value. The crc is fixed to kCrc, so a status differs in its pages and, if asked,
// its git.
QJsonObject status(int received, int total, const QString &git = kGit)
{
    return QJsonObject{{"crc", kCrc}, {"git", git}, {"p_r", received}, {"p_t", total}};
}

// Takes a list of pairs and not a map, because the order of entries and repeated addresses matter
// in hearing_data.
QJsonArray neighbors(const QList<QPair<QString, int>> &links)
{
    QJsonArray out;
    for (const auto &link : links)
        out.append(QJsonObject{{"addr", link.first}, {"lqi", link.second}});
    return out;
}

// The id becomes the last four hex digits, so mac(41) is 001122330029. Upper-casing matters for
// ids with letters, as arg writes them in lower case.
QString mac(int i)
{
    return QStringLiteral("00112233%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

// A node of id i (short address "00" + two hex digits) with the given kind and parameters.
QJsonObject nodeDescription(int i, const QString &type, const QJsonObject &params, const QString &parent = QString(),
                     bool charging = true)
{
    // charging false describes a node on battery, which the process neither applies firmware to
    // nor picks for a gateway load. A parent equal to the node's own MAC makes it a bridge.
    QJsonObject description{{"mac", mac(i)}, {"id", i}, {"type", type}, {"charging", charging}, {"params", params}};
    if (!parent.isNull())
        description.insert("parent", parent);
    return description;
}

// The short address has the same four digits that end mac(i), which ties neighbor entries to the
// nodes of a test.
QString addr(int i)
{
    return QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

// A null node becomes the text "null", so a half-found pair shows up as a readable mismatch
// instead of a crash.
QStringList macsOf(const QList<DataNode *> &nodes)
{
    QStringList out;
    for (DataNode *node : nodes)
        out << (node ? node->getMac() : QStringLiteral("null"));
    return out;
}

// The apply and cancel commands posted (the model asks new nodes for their parameters too).
QList<SimRequest> commandPosts(const SimServer &server)
{
    QList<SimRequest> out;
    for (const SimRequest &post : server.requests("POST", kQueue)) {
        const QJsonValue message = QJsonDocument::fromJson(post.body).object().value("message");
        // Apply commands are posted as a frame string and cancels as an object whose plist has
        // ota_fw. Parameter requests without that key are dropped, so the counts in the tests
        // cover commands alone.
        if (message.isString() || message.toObject().value("plist").toObject().contains("ota_fw"))
            out.append(post);
    }
    return out;
}

} // namespace

class TestOtaAutoBlocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void nodeState_data();
    void nodeState();
    void fullNodeAndPages();
    void firmwarePresent_data();
    void firmwarePresent();
    void snapshotFollowsTheModel();

    void commandMessages();
    void applyListSpacingAndCancel();
    void failedStateCommandIsLogged();
    void neighborListsBySlices();
    void neighborSlicesStopOnCancelAndSurviveErrors();

    void hearing_data();
    void hearing();
    void gatewayNodePreference_data();
    void gatewayNodePreference();
    void notPassiveIncludesFallenBackCompletedNode();
    void pairSearches();
    void blackPairsBothOrders();
    void listMovesLogFiveMacsALine();

    void gatewayStateGivesUpSilentNodes();
    void gatewayTransferFillsOrBlackLists();
    void neighborStateAcceptsShortFormOnlyAtTheEnd();
    void cancelBatchOfOtherImageSendsNothing();

private:
    std::unique_ptr<OTAAutoProcess> process(const QVariantMap &component = kComponent);

    // Declared before m_fixture, which is built on it, so the members are destroyed in the reverse
    // order, fixture first.
    SimFixture m_sim;
    std::unique_ptr<OtaAutoFixture> m_fixture;
    QVariantMap m_record;
};

void TestOtaAutoBlocks::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_fixture = std::make_unique<OtaAutoFixture>(m_sim);
    m_record = OtaAutoFixture::moduleRecord("blocks");
    QVERIFY(!m_record.isEmpty());
    // Stays on for the whole run, since several tests compare debug entries.
    Log::setDebug(true);
}

void TestOtaAutoBlocks::cleanupTestCase()
{
    Log::setDebug(false);
    m_fixture.reset();
}

void TestOtaAutoBlocks::cleanup()
{
    m_fixture->tearDown();
}

std::unique_ptr<OTAAutoProcess> TestOtaAutoBlocks::process(const QVariantMap &component)
{
    // The node list is read here, so build() must come first, and a test that builds again needs a
    // new process.
    auto p = std::make_unique<OTAAutoProcess>(nullptr, m_fixture->nodes(), component);
    p->setTiming(OTA::AutoTiming().scaledPeriods(kDivisor));
    return p;
}

// ---- node state

void TestOtaAutoBlocks::nodeState_data()
{
    QTest::addColumn<QJsonValue>("otaFw");
    QTest::addColumn<int>("state");

    // Undefined means that the ota_fw key is left out altogether, which nodeState handles when it
    // fills params.
    QTest::newRow("no ota_fw") << QJsonValue(QJsonValue::Undefined) << int(OTA::Idle);
    // A git of eight zeros is what the cancel command writes, so it reads as no target even though
    // the address and crc are still there.
    QTest::newRow("cancelled git") << QJsonValue(target("FFFF", "00000000")) << int(OTA::Idle);
    QTest::newRow("empty crc") << QJsonValue(target("FFFF", kGit, "")) << int(OTA::Idle);
    // The image is compared with regard to case here, unlike in firmwarePresent. It also outranks
    // the address: FFFF with a foreign image is OtherFirmware, not Passive.
    QTest::newRow("git in lower case") << QJsonValue(target("FFFF", kGit.toLower())) << int(OTA::OtherFirmware);
    QTest::newRow("other size") << QJsonValue(target("FFFF", kGit, kCrc, 999)) << int(OTA::OtherFirmware);
    QTest::newRow("empty addr") << QJsonValue(target("")) << int(OTA::Passive);
    QTest::newRow("FFFF") << QJsonValue(target("FFFF")) << int(OTA::Passive);
    QTest::newRow("0000") << QJsonValue(target("0000")) << int(OTA::FromGateway);
    // Only the upper-case form means passive. Any other non-empty address except 0000 is taken for
    // a neighbor, and so is this one.
    QTest::newRow("ffff in lower case") << QJsonValue(target("ffff")) << int(OTA::FromNeighbor);
    QTest::newRow("a MAC") << QJsonValue(target("001122FFFE334455")) << int(OTA::FromNeighbor);
}

void TestOtaAutoBlocks::nodeState()
{
    QFETCH(QJsonValue, otaFw);
    QFETCH(int, state);
    QJsonObject params;
    if (!otaFw.isUndefined())
        params.insert("ota_fw", otaFw);
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", params)}, false));
    QCOMPARE(process()->getState(m_fixture->nodes().first()), state);
}

void TestOtaAutoBlocks::fullNodeAndPages()
{
    // The nodes in order: loading with no pages known, cancelled but complete, complete, partly
    // loaded from the gateway, and complete with another image.
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {{"ota_fw", target("FFFF")}, {"ota_s", status(0, 0)}}),
                              nodeDescription(2, "WIN", {{"ota_fw", target("FFFF", "00000000")}, {"ota_s", status(4, 4)}}),
                              nodeDescription(3, "WIN", {{"ota_fw", target("FFFF")}, {"ota_s", status(4, 4)}}),
                              nodeDescription(4, "WIN", {{"ota_fw", target("0000")}, {"ota_s", status(1, 4)}}),
                              nodeDescription(5, "WIN", {{"ota_fw", target("FFFF", "0BADF00D")}, {"ota_s", status(4, 4)}})},
                             false));
    auto p = process();
    const QList<DataNode *> n = m_fixture->nodes();
    QVERIFY(!p->isNodeFull(n[0])); // nothing received yet
    QVERIFY(!p->isNodeFull(n[1])); // all pages, but cancelled
    QVERIFY(p->isNodeFull(n[2]));
    QVERIFY(!p->isNodeFull(n[3]));

    // Started at -1 so that the zeros below prove that calcPages sets both results even for an
    // empty list.
    int received = -1;
    int total = -1;
    p->calcPages({}, received, total);
    QCOMPARE(received, 0);
    QCOMPARE(total, 0);
    p->calcPages({n[4]}, received, total); // another image adds nothing, however complete
    QCOMPARE(total, 0);
    p->calcPages(n, received, total);
    // Node 3 adds 4 of 4 and node 4 adds 1 of 4, giving 5 of 8. The cancelled node 2 and the
    // foreign image of node 5 are left out; counting either would raise the total to 12.
    QCOMPARE(received, 5);
    QCOMPARE(total, 8);
}

void TestOtaAutoBlocks::firmwarePresent_data()
{
    QTest::addColumn<QVariantMap>("component");
    QTest::addColumn<QJsonObject>("params");
    QTest::addColumn<bool>("present");

    // A ChipID other than 0 makes this a host image, for which only the host_fw entries count and
    // hw_info is ignored.
    QVariantMap host = kComponent;
    host.insert("ChipID", 3);
    // The match is the second entry and in lower case, so a hit proves that the search goes past
    // the first entry and ignores case.
    const QJsonArray hosts{QJsonObject{{"git", "11111111"}, {"crc", "22222222"}},
                           QJsonObject{{"git", kGit.toLower()}, {"crc", kCrc.toLower()}}};
    QTest::newRow("module in lower case") << kComponent << QJsonObject{{"hw_info", QJsonObject{{"fw", kGit.toLower()}}}}
                                          << true;
    QTest::newRow("host entry") << kComponent << QJsonObject{{"host_fw", hosts}} << true;
    // A failed module test must not end the search: for ChipID 0 either source is enough.
    QTest::newRow("module test fails, host matches") << kComponent
                                                     << QJsonObject{{"hw_info", QJsonObject{{"fw", "0BADF00D"}}},
                                                                    {"host_fw", hosts}}
                                                     << true;
    QTest::newRow("host image ignores the module") << host << QJsonObject{{"hw_info", QJsonObject{{"fw", kGit}}}}
                                                   << false;
    // The git matches and the crc does not, so one of the two alone is not a match.
    QTest::newRow("host entry with another crc")
        << host << QJsonObject{{"host_fw", QJsonArray{QJsonObject{{"git", kGit}, {"crc", "0BADF00D"}}}}} << false;
    QTest::newRow("nothing reported") << kComponent << QJsonObject{} << false;
}

void TestOtaAutoBlocks::firmwarePresent()
{
    QFETCH(QVariantMap, component);
    QFETCH(QJsonObject, params);
    QFETCH(bool, present);
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", params)}, false));
    QCOMPARE(process(component)->hasNodeFirmware(m_fixture->nodes().first()), present);
}

void TestOtaAutoBlocks::snapshotFollowsTheModel()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {})}, false));
    auto p = process();
    DataNode *node = m_fixture->nodes().first();
    QCOMPARE(p->getState(node), int(OTA::Idle));
    // The process keeps its own picture of the nodes. A parameter loaded through the model updates
    // it without a further call, here from Idle to FromGateway.
    m_fixture->document()->getNodesModel()->onLoaderHandleByNode(node, "ota_fw", target("0000"), false);
    QCOMPARE(p->getState(node), int(OTA::FromGateway));
    node->setType("TO");
    QVERIFY(p->isNodeWin(node)); // a property change counts once the model announces it
    // This announcement refreshes the type in the process's picture; until then it still answers
    // with the old one.
    m_fixture->document()->getNodesModel()->notifyNodeEvent(Update, node, false);
    QVERIFY(!p->isNodeWin(node));
}

// ---- commands

void TestOtaAutoBlocks::commandMessages()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {})}, true, m_record));
    auto p = process();
    DataNode *node = m_fixture->nodes().first();
    // Each call posts one message, and their order here fixes the indices of sent below.
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] {
        p->sendPassiveStateCommand(node);
        p->sendCancelCommand(node);
        p->sendStatusRequest(node);
        p->sendFwRequest(node);
        p->sendApplyCommand(node);
        p->sendResetCommand(node);
    }));
    const QList<QJsonValue> sent = m_fixture->queueMessages();
    QCOMPARE(sent.size(), 6);
    const QString m = mac(1);
    // The passive target carries a null ota_s in the same message, the form in which the status
    // request below names the parameter too.
    QCOMPARE(sent[0], QJsonValue(QJsonObject{{"mac", m}, {"plist", QJsonObject{{"ota_fw", target("FFFF")},
                                                                               {"ota_s", QJsonValue::Null}}}}));
    // The cancel writes the zero git alone, without crc, size or address. nodeState reads such a
    // target as Idle.
    QCOMPARE(sent[1], QJsonValue(QJsonObject{{"mac", m}, {"plist", QJsonObject{{"ota_fw", QJsonObject{{"git", "00000000"}}}}}}));
    QCOMPARE(sent[2], QJsonValue(QJsonObject{{"mac", m}, {"plist", QJsonObject{{"ota_s", QJsonValue::Null},
                                                                               {"ota_fw", QJsonValue::Null}}}}));
    QCOMPARE(sent[3], QJsonValue(QJsonObject{{"mac", m},
                                             {"plist", QJsonObject{{"host_fw", QJsonValue::Null},
                                                                   {"fw_str", QJsonValue::Null},
                                                                   {"hw_info", QJsonValue::Null}}}}));
    // Apply and reset are not JSON objects but frame strings, so they are parsed before their
    // fields can be compared.
    SimNodes::Frame apply;
    QVERIFY(SimNodes::parseFrame(sent[4].toString(), &apply));
    QCOMPARE(apply.command, 17);
    QCOMPARE(apply.payloadHex, QByteArray());
    // The frame carries the full form of the address, while the parameter messages above use the
    // node's MAC as it stands.
    QCOMPARE(apply.mac, fullMacAddress(m));
    SimNodes::Frame reset;
    QVERIFY(SimNodes::parseFrame(sent[5].toString(), &reset));
    QCOMPARE(reset.command, 1);
    QCOMPARE(reset.payloadHex, QByteArray("0002FFFF"));
}

void TestOtaAutoBlocks::applyListSpacingAndCancel()
{
    // The second node is on battery and stands in the middle, so the test also shows that the list
    // goes on after it.
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {}), nodeDescription(2, "WIN", {}, QString(), false), nodeDescription(3, "WIN", {})},
                             true, m_record));
    {
        OTAAutoProcess p(nullptr, m_fixture->nodes(), kComponent); // the real 50 ms spacing
        p.setAction(OTA::Apply);
        QVERIFY(OtaAutoFixture::onWorker(p, [&] { p.sendApplyCommand(m_fixture->nodes()); }));
    }
    const QList<SimRequest> posts = commandPosts(m_sim.server());
    // One post for each node: two apply frames and, between them, the cancel for the node on
    // battery.
    QCOMPARE(posts.size(), 3);
    SimNodes::Frame frame;
    QVERIFY(SimNodes::parseFrame(QJsonDocument::fromJson(posts[0].body).object().value("message").toString(), &frame));
    QCOMPARE(frame.command, 17);
    // The node on battery has its image cancelled instead.
    QCOMPARE(QJsonDocument::fromJson(posts[1].body).object().value("message"),
             QJsonValue(QJsonObject{{"mac", mac(2)}, {"plist", QJsonObject{{"ota_fw", QJsonObject{{"git", "00000000"}}}}}}));
    QVERIFY(SimNodes::parseFrame(QJsonDocument::fromJson(posts[2].body).object().value("message").toString(), &frame));
    QCOMPARE(frame.command, 17);
    QCOMPARE(frame.mac, fullMacAddress(mac(3)));
    // Measured by the server's receive times, between neighboring posts, so the pause also applies
    // around the cancel command.
    QVERIFY(posts[0].receivedUtc.msecsTo(posts[1].receivedUtc) >= 50);
    QVERIFY(posts[1].receivedUtc.msecsTo(posts[2].receivedUtc) >= 50);

    // A cancel set while the first command is on its way stops the list after it.
    m_sim.server().clearRequestLog();
    // Holds the answer to the first post for 300 ms. The cancel at 100 ms falls inside that wait,
    // before the second command can go out. With times at 1 later posts would pass at once, so a
    // missed cancel would show as more requests.
    SimFault held = SimFault::delay("POST", kQueue, 300);
    held.times = 1;
    m_sim.server().addFault(held);
    // The timer's lambda holds a reference to p. The held answer keeps onWorker busy past the 100
    // ms mark, so p still exists when the timer fires.
    OTAAutoProcess p(nullptr, m_fixture->nodes(), kComponent);
    p.setAction(OTA::Apply);
    QTimer::singleShot(100, [&p] { p.setAction(OTA::Cancel); });
    QVERIFY(OtaAutoFixture::onWorker(p, [&] { p.sendApplyCommand(m_fixture->nodes()); }));
    // Without the cancel this would be 3, as in the first half of the test.
    QCOMPARE(commandPosts(m_sim.server()).size(), 1);
}

void TestOtaAutoBlocks::failedStateCommandIsLogged()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {})}, true, m_record));
    m_sim.server().addFault(SimFault::withStatus("POST", kQueue, 500));
    auto p = process();
    CapturedLog log;
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->sendPassiveStateCommand(m_fixture->nodes().first()); }));
    // The text after the colon depends on the failed request, so the pattern only demands that
    // there is some.
    const QStringList errors = log.errorEntries().filter(QRegularExpression("^Set active \\(FFFF\\): .+"));
    QVERIFY2(errors.size() == 1, qPrintable(log.errorEntries().join('\n')));
}

// 41 nodes are one more than two full slices of 20, so the last request carries a single node.
void TestOtaAutoBlocks::neighborListsBySlices()
{
    QList<QJsonObject> descriptions;
    for (int i = 1; i <= 41; ++i)
        descriptions.append(nodeDescription(i, "WIN", {}));
    QVERIFY(m_fixture->build(descriptions, true, m_record));
    // The lists are written into the server's stored project after the build, so loadNeighbors has
    // something new to fetch. Each node hears the one with the next id, at 90.
    for (QJsonObject &stored : m_sim.project().collections["nodes"]) {
        // Two hex digits are enough to recover the id, because ids end at 41: a MAC ending in 29
        // gives 41.
        const int id = stored.value("mac_address").toString().right(2).toInt(nullptr, 16);
        stored.insert("parameters", QJsonObject{{"nbrs", neighbors({{addr(id + 1), 90}})}});
    }
    auto p = process();
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->loadNeighbors(m_fixture->nodes()); }));

    const QList<SimRequest> gets = m_sim.server().requests("GET", "api/hw_params.json");
    QCOMPARE(gets.size(), 3);
    QList<int> sizes;
    for (const SimRequest &get : gets) {
        const QUrlQuery query(get.query);
        sizes << query.allQueryItemValues("mac").size();
        QCOMPARE(query.allQueryItemValues("fields"), QStringList{"nbrs"});
        // Each request must ask for a forced update as well as name the one field it needs.
        QVERIFY(query.hasQueryItem("force_update"));
    }
    QCOMPARE(sizes, QList<int>({20, 20, 1}));
    // Each list reaches the node on the GUI thread, and the process reads it at once.
    for (int i : {1, 21, 41}) {
        DataNode *node = m_fixture->node(mac(i));
        // The lists arrive through the event loop, possibly after onWorker has returned, so this
        // polls instead of comparing once.
        QTRY_COMPARE(NodeParameters::jsonValue(node->getParameters()->value("nbrs")),
                     QJsonValue(neighbors({{addr(i + 1), 90}})));
        // Nodes 1 and 21 are checked against the next node, which they hear. Node 41 lists address
        // 002A, which no node has, and is checked against node 1, which it must not hear.
        QVERIFY(p->isNodeListenNeighbor(node, m_fixture->node(mac(i + 1 <= 41 ? i + 1 : 1))) == (i < 41));
    }
}

void TestOtaAutoBlocks::neighborSlicesStopOnCancelAndSurviveErrors()
{
    QList<QJsonObject> descriptions;
    for (int i = 1; i <= 41; ++i)
        descriptions.append(nodeDescription(i, "WIN", {}));
    QVERIFY(m_fixture->build(descriptions, true, m_record));

    SimFault failed = SimFault::withStatus("GET", "api/hw_params.json", 500);
    // Only the first request fails, so the two after it show whether the loop carries on.
    failed.times = 1;
    m_sim.server().addFault(failed);
    auto p = process();
    CapturedLog log;
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->loadNeighbors(m_fixture->nodes()); }));
    // Three requests are still made: a failed slice costs its own lists and one log entry, not the
    // rest of the load.
    QCOMPARE(m_sim.server().requests("GET", "api/hw_params.json").size(), 3);
    QVERIFY2(log.errorEntries().filter(QRegularExpression("^\tLoad neighbors: .+")).size() == 1,
             qPrintable(log.errorEntries().join('\n')));

    // Removes the three requests from above, which would otherwise be counted in the last check.
    m_sim.server().clearRequestLog();
    SimFault held = SimFault::delay("GET", "api/hw_params.json", 300);
    held.times = 1;
    m_sim.server().addFault(held);
    // The cancel arrives while the first slice is still held for 300 ms. That slice finishes, and
    // the process looks at the action before it asks for the next.
    QTimer::singleShot(100, p.get(), [&p] { p->setAction(OTA::Cancel); });
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->loadNeighbors(m_fixture->nodes()); }));
    QCOMPARE(m_sim.server().requests("GET", "api/hw_params.json").size(), 1);
}

// ---- selection

void TestOtaAutoBlocks::hearing_data()
{
    QTest::addColumn<QJsonArray>("nbrs");
    QTest::addColumn<bool>("hears");

    // The first entry for an address decides. Taking the best of both would give 90 and wrongly
    // count as hearing.
    QTest::newRow("first entry weak, second strong") << neighbors({{"1A2B", 70}, {"1A2B", 90}}) << false;
    QTest::newRow("lqi 79") << neighbors({{"1A2B", 79}}) << false;
    // The limit is inclusive: 80 is heard and 79 is not. The weak entry in front belongs to
    // another address and has no influence.
    QTest::newRow("lqi 80") << neighbors({{"0001", 50}, {"1A2B", 80}}) << true;
    QTest::newRow("not listed") << neighbors({{"1A2C", 99}}) << false;
}

void TestOtaAutoBlocks::hearing()
{
    QFETCH(QJsonArray, nbrs);
    QFETCH(bool, hears);
    // The id is chosen so that the first node's short address is 1A2B, the one used in the data
    // rows.
    QVERIFY(m_fixture->build({nodeDescription(0x1A2B, "WIN", {}), nodeDescription(2, "WIN", {{"nbrs", nbrs}})}, false));
    auto p = process();
    const QList<DataNode *> n = m_fixture->nodes();
    QCOMPARE(n[0]->getHexAddress(), QString("1A2B"));
    QCOMPARE(p->isNodeListenNeighbor(n[1], n[0]), hears);
    // The whole list is searched, the first node included, but that node has no neighbor list and
    // so does not add to the count.
    QCOMPARE(p->findNodeListeners(n[0], n).size(), hears ? 1 : 0);
}

void TestOtaAutoBlocks::gatewayNodePreference_data()
{
    QTest::addColumn<QList<QJsonObject>>("descriptions");
    QTest::addColumn<QString>("chosen");

    // Passive with 0 of 4 pages is what makes a node a candidate; the rows below differ in type,
    // parent, power or neighbors.
    const QJsonObject passive{{"ota_fw", target("FFFF")}, {"ota_s", status(0, 4)}};
    auto with = [](QJsonObject params, const QJsonArray &nbrs) {
        params.insert("nbrs", nbrs);
        return params;
    };
    // Node 2 names itself as its parent, which marks it as the bridge. It wins although node 1
    // comes earlier and is also a WIN node.
    QTest::newRow("bridge before other WIN nodes")
        << QList<QJsonObject>{nodeDescription(1, "WIN", passive), nodeDescription(2, "WIN", passive, mac(2))} << mac(2);
    QTest::newRow("WIN node before a tag")
        << QList<QJsonObject>{nodeDescription(1, "TO", passive), nodeDescription(2, "WIN", passive)} << mac(2);
    // Both WIN nodes are equal but for node 3, which hears node 2 at 90. One listener against none
    // outweighs the earlier place of node 1.
    QTest::newRow("more listeners first")
        << QList<QJsonObject>{nodeDescription(1, "WIN", passive), nodeDescription(2, "WIN", passive),
                              nodeDescription(3, "TO", with(passive, neighbors({{addr(2), 90}})))}
        << mac(2);
    QTest::newRow("earliest among equals")
        << QList<QJsonObject>{nodeDescription(1, "WIN", passive), nodeDescription(2, "WIN", passive)} << mac(1);
    // Node 1 is on battery, node 2 already has 4 of 4 pages and node 3 has no target. That leaves
    // node 4, though a tag ranks below WIN nodes.
    QTest::newRow("not on battery, full or idle")
        << QList<QJsonObject>{nodeDescription(1, "WIN", passive, QString(), false),
                              nodeDescription(2, "WIN", {{"ota_fw", target("FFFF")}, {"ota_s", status(4, 4)}}),
                              nodeDescription(3, "WIN", {}), nodeDescription(4, "TO", passive)}
        << mac(4);
    QTest::newRow("nobody") << QList<QJsonObject>{nodeDescription(1, "WIN", {})} << QString();
}

void TestOtaAutoBlocks::gatewayNodePreference()
{
    QFETCH(QList<QJsonObject>, descriptions);
    QFETCH(QString, chosen);
    QVERIFY(m_fixture->build(descriptions, false));
    auto p = process();
    DataNode *node = p->findNodeForLoadingFromGateway();
    // A null result is compared as an empty string, the value that the "nobody" row expects.
    QCOMPARE(node ? node->getMac() : QString(), chosen);
    if (node) {
        // After black-listing, the search must give another node or null. Otherwise the same
        // failing node would be picked again.
        p->addBlackNode(node);
        QVERIFY(p->findNodeForLoadingFromGateway() != node);
    }
}

void TestOtaAutoBlocks::notPassiveIncludesFallenBackCompletedNode()
{
    // Node 1 is passive, node 2 is complete, node 3 loads another image, node 4 was cancelled
    // after completion, and node 5 is complete and passive.
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {{"ota_fw", target("FFFF")}}),
                              nodeDescription(2, "WIN", {{"ota_fw", target("0000")}, {"ota_s", status(4, 4)}}),
                              nodeDescription(3, "WIN", {{"ota_fw", target("FFFF", "0BADF00D")}}),
                              nodeDescription(4, "WIN", {{"ota_fw", target("FFFF", "00000000")}, {"ota_s", status(4, 4)}}),
                              nodeDescription(5, "WIN", {{"ota_fw", target("FFFF")}, {"ota_s", status(4, 4)}})},
                             false));
    auto p = process();
    const QList<DataNode *> n = m_fixture->nodes();
    p->setList(OTAAutoProcess::InProcessList, {n[0], n[1], n[2]});
    p->setList(OTAAutoProcess::CompletedList, {n[3], n[4]});
    // Node 3 counts because its target is foreign. Node 4 counts although it stands in the
    // completed list: its cancelled target means that its pages no longer make it full. Node 2 is
    // not passive either, but it is full and so left out.
    QCOMPARE(macsOf(p->findNotPassiveUnfullyNodes()), QStringList({mac(3), mac(4)}));
}

void TestOtaAutoBlocks::pairSearches()
{
    // Sources are given all 4 pages and targets none, so the pair searches differ only by type,
    // neighbor lists and list membership.
    const QJsonObject full{{"ota_fw", target("0000")}, {"ota_s", status(4, 4)}};
    const QJsonObject passive{{"ota_fw", target("FFFF")}, {"ota_s", status(0, 4)}};
    auto with = [](QJsonObject params, const QJsonArray &nbrs) {
        params.insert("nbrs", nbrs);
        return params;
    };
    // These addresses belong to none of the nodes. Tags are matched by the neighbors they have in
    // common, not by hearing each other.
    const QJsonArray shared = neighbors({{"0A01", 90}, {"0A02", 90}, {"0A03", 90}});

    // TT: sources 1 and 2 (completed tags), targets 3, 4, 5 (tags in process), one parent.
    QVERIFY(m_fixture->build({nodeDescription(1, "TO", with(full, shared), "P"), nodeDescription(2, "TO", with(full, shared), "P"),
                              nodeDescription(3, "TO", with(passive, neighbors({{"0A01", 90}})), "P"),
                              nodeDescription(4, "TO", with(passive, shared), "P"),
                              nodeDescription(5, "TO", with(passive, shared), "P"),
                              nodeDescription(6, "TO", with(full, {}), "P"), nodeDescription(7, "TO", with(passive, {}), "P")},
                             false));
    auto p = process();
    QList<DataNode *> n = m_fixture->nodes();
    p->setList(OTAAutoProcess::CompletedList, {n[0], n[1]});
    p->setList(OTAAutoProcess::InProcessList, {n[2], n[3], n[4]});
    // Node 3 shares one neighbor with the sources, nodes 4 and 5 share three each. Among equals
    // the later source and the earlier target are taken, which gives 2 and 4.
    QCOMPARE(macsOf({p->findNeighborPairTT().first, p->findNeighborPairTT().second}), QStringList({mac(2), mac(4)}));
    // With tags in both lists the general search ends at the same pair as the tag search.
    QCOMPARE(macsOf({p->findNeighborPair().first, p->findNeighborPair().second}), QStringList({mac(2), mac(4)}));
    // Two empty neighbour sets share nothing.
    p->setList(OTAAutoProcess::CompletedList, {n[5]});
    p->setList(OTAAutoProcess::InProcessList, {n[6]});
    // Nodes 6 and 7 have the same parent, but zero common neighbors do not make a pair.
    QCOMPARE(p->findNeighborPairTT().first, nullptr);

    // TW: the completed tag must hear the WIN target; WT and WW: the target hears the source.
    QVERIFY(m_fixture->build({nodeDescription(1, "TO", with(full, neighbors({{addr(2), 90}}))),
                              nodeDescription(2, "WIN", with(passive, {})),
                              nodeDescription(3, "TO", with(full, {})),
                              nodeDescription(4, "WIN", with(passive, neighbors({{addr(3), 90}}))),
                              nodeDescription(5, "WIN", with(full, {})),
                              nodeDescription(6, "TO", with(passive, neighbors({{addr(5), 85}}))),
                              nodeDescription(7, "WIN", with(passive, neighbors({{addr(5), 85}})))},
                             false));
    // The second build replaced the nodes, so the old process and the old pointers in n must not
    // be used any more.
    p = process();
    n = m_fixture->nodes();
    p->setList(OTAAutoProcess::CompletedList, {n[0]});
    p->setList(OTAAutoProcess::InProcessList, {n[1]});
    // Node 1, the source, lists node 2 at 90. The target's own list is empty and is not needed in
    // this direction.
    QCOMPARE(macsOf({p->findNeighborPairTW().first, p->findNeighborPairTW().second}), QStringList({mac(1), mac(2)}));
    p->setList(OTAAutoProcess::CompletedList, {n[2]});
    p->setList(OTAAutoProcess::InProcessList, {n[3]}); // the target hears the tag, not the other way
    QCOMPARE(p->findNeighborPairTW().first, nullptr);
    // Both targets hear node 5 at 85, so the choice between them depends on their type alone.
    p->setList(OTAAutoProcess::CompletedList, {n[4]});
    p->setList(OTAAutoProcess::InProcessList, {n[5], n[6]});
    QCOMPARE(macsOf({p->findNeighborPairWT().first, p->findNeighborPairWT().second}), QStringList({mac(5), mac(6)}));
    // The WIN target 7 is preferred to the tag 6, although the tag comes first in the list and the
    // WT search alone would return it.
    QCOMPARE(macsOf({p->findNeighborPair().first, p->findNeighborPair().second}), QStringList({mac(5), mac(7)}));
}

void TestOtaAutoBlocks::blackPairsBothOrders()
{
    // The two nodes hear each other at 90, so signal strength cannot rule out either direction.
    const QJsonObject full{{"ota_fw", target("0000")}, {"ota_s", status(4, 4)}, {"nbrs", neighbors({{addr(2), 90}})}};
    const QJsonObject passive{{"ota_fw", target("FFFF")}, {"ota_s", status(0, 4)}, {"nbrs", neighbors({{addr(1), 90}})}};
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", full), nodeDescription(2, "WIN", passive)}, false));
    auto p = process();
    const QList<DataNode *> n = m_fixture->nodes();
    p->setList(OTAAutoProcess::CompletedList, {n[0]});
    p->setList(OTAAutoProcess::InProcessList, {n[1]});
    // Shows that the pair is found before it is black-listed, so the null results later are due to
    // the black list.
    QCOMPARE(p->findNeighborPair().second, n[1]);

    CapturedLog log(true);
    // One call enters both orders and logs each of them, which is why the exchange of roles below
    // is blocked as well.
    p->addBlackPair(n[0], n[1]);
    QCOMPARE(log.debugEntries(), QStringList({"Added into black pair: " + mac(1) + "-" + mac(2),
                                              "Added into black pair: " + mac(2) + "-" + mac(1)}));
    QCOMPARE(p->findNeighborPair().first, nullptr);
    // Nor the other way round.
    p->setList(OTAAutoProcess::CompletedList, {n[1]});
    p->setList(OTAAutoProcess::InProcessList, {n[0]});
    // Asked with the later node as source, the reverse of the order passed to addBlackPair.
    QVERIFY(p->isBlackPair(n[1], n[0]));
    QCOMPARE(p->findNeighborPair().first, nullptr);
}

void TestOtaAutoBlocks::listMovesLogFiveMacsALine()
{
    QList<QJsonObject> descriptions;
    for (int i = 1; i <= 7; ++i)
        descriptions.append(nodeDescription(i, "WIN", {}));
    QVERIFY(m_fixture->build(descriptions, false));
    auto p = process();
    const QList<DataNode *> n = m_fixture->nodes();
    CapturedLog log(true);
    p->moveToCompletedList(OTAAutoProcess::InProcessList, {});
    // Moving an empty list writes no entry at all, rather than one with 0 nodes.
    QCOMPARE(log.debugEntries(), QStringList());
    p->moveToCompletedList(OTAAutoProcess::InProcessList, n);
    // All seven MACs make one log entry of two lines: five, then a break without a comma, then the
    // remaining two.
    QCOMPARE(log.debugEntries(),
             QStringList("\t\t Moved to completed list (7 nodes): " + QStringList(macsOf(n.mid(0, 5))).join(", ")
                         + "\t\t\t\n" + macsOf(n.mid(5)).join(", ")));
    QCOMPARE(p->list(OTAAutoProcess::CompletedList), n);
    QVERIFY(p->list(OTAAutoProcess::InProcessList).isEmpty());
    // A node stands in one list only, whatever list the move names as its origin.
    p->moveToInactivesList(OTAAutoProcess::InProcessList, {n[0]});
    QCOMPARE(p->list(OTAAutoProcess::CompletedList).size(), 6);
    // The node came from the completed list although InProcessList was named as its origin, so
    // completed drops from 7 to 6.
    QCOMPARE(p->getStatistic().inactive, 1);
    // The statistic is not the size of InProcessList, which was just found empty: the six
    // completed nodes are counted here, and the inactive one is not.
    QCOMPARE(p->getStatistic().inProcess, 6);
}

// ---- transfers on the simulated fleet

void TestOtaAutoBlocks::gatewayStateGivesUpSilentNodes()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {}), nodeDescription(2, "WIN", {})}, true, m_record));
    // Node 2 no longer responds, while node 1 takes the state as usual. This separates a node that
    // gives no answer from a failure of the whole batch.
    m_sim.server().nodes()->setNodeSilent(m_sim.projectUid(), mac(2), true);
    auto p = process(m_record);
    CapturedLog log(true);
    QList<DataNode *> accepted;
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { accepted = p->setDownloadFromGatewayState(m_fixture->nodes()); }));
    // Lifted before the checks, because a failed QCOMPARE returns at once and would skip this
    // line.
    m_sim.server().nodes()->setNodeSilent(m_sim.projectUid(), mac(2), false);
    QCOMPARE(macsOf(accepted), QStringList{mac(1)});
    int toSilent = 0;
    // Counts the messages addressed to the silent node; the model's own requests would count too
    // if they were in this queue log.
    for (const QJsonValue &message : m_fixture->queueMessages())
        toSilent += message.toObject().value("mac").toString() == mac(2) ? 1 : 0;
    // Three attempts, after which the node goes to the inactive list and the batch carries on with
    // those that accepted.
    QCOMPARE(toSilent, 3);
    QCOMPARE(macsOf(p->list(OTAAutoProcess::InactiveList)), QStringList{mac(2)});
    QVERIFY(log.debugEntries().contains("\t\t In load from gateway state: 1/2 nodes"));
}

void TestOtaAutoBlocks::gatewayTransferFillsOrBlackLists()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {}), nodeDescription(2, "WIN", {})}, true, m_record));
    // Node 2 still answers commands but gets no pages, so its transfer starts and then makes no
    // progress.
    m_sim.server().otaFleet()->setPagingPaused(mac(2), true);
    auto p = process(m_record);
    const QList<DataNode *> n = m_fixture->nodes();
    // As in a run, the nodes are passive and have told their download status first.
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->sendPassiveStateCommand(n); }));
    QTRY_VERIFY(p->findNodesByEmptyStatus(n).isEmpty());
    CapturedLog log(true);
    // Two separate transfers, so the stalled node cannot affect the outcome of the first.
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] {
        p->downloadFromGateway({n[0]});
        p->downloadFromGateway({n[1]});
    }));
    const QStringList trace = log.debugEntries();
    QVERIFY(trace.contains("\t\t Node is moved to completed list (" + mac(1) + ")"));
    QVERIFY(trace.contains("\t\t Node is added to black gateway list (" + mac(2) + ")"));
    QVERIFY(p->isNodeFull(n[0]));
    QCOMPARE(p->list(OTAAutoProcess::CompletedList), QList<DataNode *>{n[0]});
    // The stalled node stays in process. The black list only keeps it from further gateway loads,
    // and as a member of this list it can still be the target of a neighbor pair.
    QCOMPARE(p->list(OTAAutoProcess::InProcessList), QList<DataNode *>{n[1]});
    // The set holds MACs and not node pointers.
    QCOMPARE(p->blackNodes(), QSet<QString>{mac(2)});

    // Nobody takes the gateway state: all inactive, none black-listed.
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {}), nodeDescription(2, "WIN", {})}, true, m_record));
    // Both nodes are silent from the start, so the transfer cannot begin, unlike the stalled one
    // above.
    for (int i : {1, 2})
        m_sim.server().nodes()->setNodeSilent(m_sim.projectUid(), mac(i), true);
    auto q = process(m_record);
    QVERIFY(OtaAutoFixture::onWorker(*q, [&] { q->downloadFromGateway(m_fixture->nodes()); }));
    for (int i : {1, 2})
        m_sim.server().nodes()->setNodeSilent(m_sim.projectUid(), mac(i), false);
    QCOMPARE(q->list(OTAAutoProcess::InactiveList), m_fixture->nodes());
    // Silence leads to the inactive list and not to the black list, which is for nodes that
    // accepted the gateway state and then failed to load.
    QVERIFY(q->blackNodes().isEmpty());
}

void TestOtaAutoBlocks::neighborStateAcceptsShortFormOnlyAtTheEnd()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", {}), nodeDescription(2, "WIN", {}), nodeDescription(3, "WIN", {})}, true, m_record));
    const QList<DataNode *> n = m_fixture->nodes();
    auto p = process(m_record);
    bool taken = false;
    QElapsedTimer timer;
    timer.start();
    // The first of the pair is the source and the second the target, whose ota_fw is checked
    // below.
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { taken = p->setDownloadFromNaighborState({n[0], n[1]}); }));
    QVERIFY(taken);
    QCOMPARE(NodeParameters::toHash(n[1]->getParameters()->value("ota_fw")).value("addr").toString(),
             fullMacAddress(mac(1)));
    // Kept as a measure for the second half, where the same call has to go through its repeated
    // attempts.
    const qint64 fullFormMs = timer.elapsed();

    // This node reports its source by the short address: only the last test takes it.
    m_sim.server().nodes()->setWriteHook([](const QString &, const QString &name, const QJsonValue &kept) {
        // Other parameters must pass unchanged, or the node's status and the rest of its data
        // would be altered too.
        if (name != "ota_fw")
            return kept;
        QJsonObject object = kept.toObject();
        // Replaces the source's full address by its short one, so the report never equals the full
        // form that was sent. Other targets are kept as they are.
        if (object.value("addr").toString() == fullMacAddress(mac(1)))
            object.insert("addr", addr(1));
        return QJsonValue(object);
    });
    CapturedLog log(true);
    // Restarted so that the two times cover one call each.
    timer.restart();
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { taken = p->setDownloadFromNaighborState({n[0], n[2]}); }));
    QVERIFY(taken);
    // The short form is not accepted early: the state is sent three times, as for a silent node,
    // and only then does the reported address count.
    QCOMPARE(log.debugEntries().filter("Send load from neighbor state").size(), 3);
    QVERIFY(timer.elapsed() > fullFormMs);
    // A node accepted at the last test must not have been given up on the way.
    QVERIFY(p->list(OTAAutoProcess::InactiveList).isEmpty());
}

void TestOtaAutoBlocks::cancelBatchOfOtherImageSendsNothing()
{
    const QJsonObject other{{"ota_fw", target("0000", "0BADF00D")}};
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", other), nodeDescription(2, "WIN", other)}, true, m_record));
    auto p = process(m_record);
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->cancelFirmware(m_fixture->nodes()); }));
    // None of the nodes holds the process's image, so a foreign download is left alone and not
    // even a status request is sent.
    QVERIFY(m_fixture->queueMessages().isEmpty());

    // A batch that holds the image is cancelled until it reports no target.
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->sendPassiveStateCommand(m_fixture->nodes()); }));
    // Waits until the report has reached the process; cancelling earlier could still see nodes
    // without the image and send nothing, as above.
    QTRY_COMPARE(p->getState(m_fixture->nodes().last()), int(OTA::Passive));
    QVERIFY(OtaAutoFixture::onWorker(*p, [&] { p->cancelFirmware(m_fixture->nodes()); }));
    // Compared once, without polling: cancelFirmware must not return before the nodes have
    // reported that the target is gone.
    QCOMPARE(p->getState(m_fixture->nodes().first()), int(OTA::Idle));
    QCOMPARE(p->getState(m_fixture->nodes().last()), int(OTA::Idle));
}

MORVANDE_TEST_MAIN(TestOtaAutoBlocks)
#include "tst_otaautoblocks.moc"
