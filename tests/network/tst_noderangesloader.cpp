/*
 * Drives a loader thread that collects range reports and neighbour lists for a set of nodes, first
 * from the server's stored data if the database flag is set, then by asking the nodes live in up
 * to three passes. Each test puts nodes on a simulated server and in a document, starts the
 * loader, and feeds it answers through the project's stream or through prepared server data.
 * Results are read in three places: the outstanding lists of the loader, the parameters of the
 * document's nodes, and the request log of the server. The loader works on its own thread, so the
 * test thread must keep its event loop running for queued values to reach the nodes model.
 */
#include "support/capturedlog.h"
#include "support/nodeitemfactory.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "common/log.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/noderangesloader.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Two kinds of request are posted to this route: range-report frames, whose "message" is a string,
// and parameter requests, whose "message" is an object. The helpers below tell them apart by that.
const QString QueuePath = QStringLiteral("api/win_message_que/create.json/");

// Twelve-digit MACs: the frames carry them in their 16-digit form.
QString macOf(int index)
{
    // The index becomes two upper-case hex digits: 1 gives 001122334401 and 0xaa gives
    // 0011223344AA. Indexes must stay below 256 to keep twelve digits; the highest used here is
    // 249. Zero padding also makes a list built by rising index already sorted, which several
    // comparisons rely on.
    return QStringLiteral("0011223344%1").arg(index, 2, 16, QLatin1Char('0')).toUpper();
}

// A notification of the stream as the nodes model receives it.
QJsonObject streamNotice(const QJsonObject &data)
{
    // Wraps the data in the envelope that is handed straight to onReceiveNotify, without passing
    // through the server. Tests that need the real stream use sendNotify instead.
    return QJsonObject{{"jsonrpc", "2.0"}, {"method", "notify"},
                       {"params", QJsonObject{{"subscription", "notify"}, {"data", data}}}};
}

// A node as the server describes it, in a "created" notice or the node list.
QJsonObject serverNode(int index, int nodeId)
{
    // The uid has the same form as the one addNode gives, so a reloaded list speaks of the nodes
    // the document already has. The node id is a separate argument, which lets a reload change the
    // address and keep the uid and MAC.
    return QJsonObject{{"uid", QStringLiteral("node-%1").arg(index)},
                       {"mac_address", macOf(index)},
                       {"node_type", "WIN"},
                       {"node_id", nodeId},
                       {"name", QStringLiteral("N%1").arg(index)}};
}

// Negative values lie in the past: isoUtc(-10) is ten seconds ago. The tests compare such times
// with a node's announcement time, also taken from the current clock.
QString isoUtc(qint64 secsFromNow)
{
    return QDateTime::currentDateTimeUtc().addSecs(secsFromNow).toString(Qt::ISODateWithMs);
}

// The MAC a range-report frame is addressed to, in the 12-digit form; empty for anything else.
QString rangeFrameMac(const SimRequest &request)
{
    // A parameter request has an object here, for which toString() gives an empty string, so the
    // length check below turns it away. The check also keeps mid() and right() within a frame that
    // is long enough.
    const QString frame = request.json().object().value("message").toString();
    if (frame.size() < 30 || frame.mid(10, 4) != QLatin1String("8000"))
        return {};
    // The last sixteen digits are the address; its first six and last six make the short form, and
    // the four in the middle are dropped.
    const QString mac = frame.right(16);
    return mac.left(6) + mac.right(6);
}

// The MACs of the ">>      Request ranges for:" entry of one request group.
QStringList groupMacs(const QString &entry)
{
    // Each run of twelve upper-case hex digits is taken as one MAC, in the order the entry lists
    // them. Lower-case MACs would not be found.
    QStringList macs;
    auto it = QRegularExpression(QStringLiteral("[0-9A-F]{12}")).globalMatch(entry);
    while (it.hasNext())
        macs.append(it.next().captured());
    return macs;
}
}

// Runs loaders against the simulated server: a document bound to the server's project, current
// and with its stream open; nodes exist both on the server and in the document.
class TestNodeRangesLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void calcInterval_data();
    void calcInterval();
    void generateMacs_data();
    void generateMacs();
    void constructionFillsTheLists();
    void nothingToDoMakesNoRequest_data();
    void nothingToDoMakesNoRequest();

    void silentNodesAreAskedInThreePasses();
    void answeringNodesEndEachGroupAtOnce();
    void liveRangeReportSettlesItsNodeOnce();
    void malformedRangeReportsAreReadSafely_data();
    void malformedRangeReportsAreReadSafely();
    void neighbourAnswerNeedsNbrs();
    void lastNeighbourAnswerEndsTheWait();
    void answersOnAReopenedStreamAreHeard();

    void storedRangesOfTheArea();
    void storedRangesInGroupsOfFifty();
    void storedNeighbours();
    void failedNeighbourGroupIsLoggedAndSkipped();
    void malformedStoredAnswersAreReadSafely();
    void storedAnswersMergeWhileTheNodesChange_data();
    void storedAnswersMergeWhileTheNodesChange();

    void stopEndsTheWait_data();
    void stopEndsTheWait();
    void stopEndsAHeldDatabaseRead();
    void stopAtAnyTimeEndsTheRun_data();
    void stopAtAnyTimeEndsTheRun();

    void endedSessionEndsTheRun_data();
    void endedSessionEndsTheRun();

private:
    // A node on the server and in the document; silent nodes never answer on the stream.
    DataNode *addNode(int index, bool silent);
    QList<DataNode *> addNodes(int count, bool silent);
    // Starts the loader unless it runs or ran, waits on this thread for its run to end and
    // applies every value it queued to the nodes model.
    void runToEnd(NodeRangesLoader &loader, int timeoutMs = 10000);
    QList<SimRequest> rangeFrames() const;
    void sendNotify(const QJsonObject &data);
    QJsonObject rangeReportOf(const QString &mac) const;

    // Made anew for each test, so stored data, faults and the request log do not carry over from
    // one test to the next.
    std::unique_ptr<SimFixture> m_sim;
    // Owned by the test and deleted in cleanup(). Tests that switch documents put the new one here
    // and delete the old one themselves.
    Document *m_document = nullptr;
    // Belongs to m_document. The merge test sets it to null when it deletes that document, and its
    // timer checks for that before each change.
    NodesModel *m_nodes = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestNodeRangesLoader::initTestCase()
{
    registerDocumentMetaTypes();
    // The application routes Qt messages into the log; the group entries are Qt messages.
    m_previousHandler = qInstallMessageHandler(Log::msgHandler);
    // Many checks count the loader's debug entries, so debug logging stays on for the whole class.
    Log::setDebug(true);
}

void TestNodeRangesLoader::cleanupTestCase()
{
    // The debug switch and the message handler both act on the whole process, so what initTestCase
    // changed is put back.
    Log::setDebug(false);
    qInstallMessageHandler(m_previousHandler);
}

void TestNodeRangesLoader::init()
{
    // The divisor is static and outlives a loader: a test that shortened the waits with 20 or 100
    // would otherwise shorten them for the next test too. With 1, a group of silent nodes is
    // waited for the full 10 s.
    NodeRangesLoader::setWaitDivisorForTests(1);
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_sim->server().nodes()->setHeartbeatIntervalMs(0);
    m_document = new Document();
    m_sim->bindDocument(m_document);
    m_nodes = m_document->getNodesModel();
    // The loader works for the current document and makes no request without one, so this has to
    // be set before a test starts a run.
    DocumentsManager::Instance()->setCurrentDocument(m_document);
    QVERIFY(m_document->openWebSocket());
    // Notices sent before the stream is up would have no receiver, so no test body begins until
    // the server knows this document's stream.
    QVERIFY(m_sim->waitForOwnStream(m_document));
}

void TestNodeRangesLoader::cleanup()
{
    // The manager must let go of the document before it is deleted. The server goes last, so the
    // document can still close its stream against a living server.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    delete m_document;
    m_document = nullptr;
    m_sim.reset();
}

// Puts the same node in two places: the server, which answers or stays silent for it, and the
// document, where the results land. The node id is 0x100 plus the index, so index 4 has the
// address 0104 and index 0x22 has 0122; the expected neighbour lists are built on this.
DataNode *TestNodeRangesLoader::addNode(int index, bool silent)
{
    const QString mac = macOf(index);
    m_sim->server().addItem(m_sim->projectUid(), "nodes",
                            QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}, {"node_id", 0x100 + index}});
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac, silent);
    DataNode *node = NodeItemFactory::node(QStringLiteral("node-%1").arg(index), mac, 0x100 + index);
    m_nodes->insertNode(node, false);
    return node;
}

QList<DataNode *> TestNodeRangesLoader::addNodes(int count, bool silent)
{
    QList<DataNode *> nodes;
    // Indexes start at 1, so sixty nodes have the MACs ending in 01 to 3C, and the list is in
    // rising MAC order.
    for (int i = 1; i <= count; ++i)
        nodes.append(addNode(i, silent));
    return nodes;
}

void TestNodeRangesLoader::runToEnd(NodeRangesLoader &loader, int timeoutMs)
{
    // Calling start() on a finished thread would run the whole load a second time. The check lets
    // tests call this after they have started or stopped the loader themselves, just to collect
    // its queued values.
    if (!loader.isRunning() && !loader.isFinished())
        loader.start();
    // Not the finished signal: a run that a stop has just ended may have sent it already.
    QTRY_VERIFY_WITH_TIMEOUT(loader.isFinished(), timeoutMs);
    // What the run queued to this thread before it ended, the values for the nodes model.
    QCoreApplication::sendPostedEvents();
}

// Keeps the order of the server's log, which the pass test uses to match frames to groups.
// Parameter requests on the same route are left out.
QList<SimRequest> TestNodeRangesLoader::rangeFrames() const
{
    QList<SimRequest> frames;
    for (const SimRequest &request : m_sim->server().requests("POST", QueuePath)) {
        if (!rangeFrameMac(request).isEmpty())
            frames.append(request);
    }
    return frames;
}

void TestNodeRangesLoader::sendNotify(const QJsonObject &data)
{
    // The 1 makes a test fail here, at the cause, if the notice does not reach exactly one stream,
    // rather than later in a time-out.
    QCOMPARE(m_sim->server().notify(m_sim->projectUid(), "notify", data), 1);
}

// Reads the value from the nodes model, not from the loader, so it shows only what the test thread
// has applied so far. The MAC must be that of a node in the model. A node without a report gives
// an empty object.
QJsonObject TestNodeRangesLoader::rangeReportOf(const QString &mac) const
{
    const DataNode *node = m_nodes->findNodeByMac(mac);
    return NodeParameters::jsonValue(node->getParameters()->value("range_report")).toObject();
}

// --- pure functions ------------------------------------------------------------------------

void TestNodeRangesLoader::calcInterval_data()
{
    // The option is a set of bits: 1 for neighbour lists, 2 for new-form reports, 4 for old-form
    // ones. The expected values match 95 ms an anchor for the new form (200 × 95 = 19000), 910 ms
    // for the old form (100 × 910 = 91000) and 3 ms for neighbours (4000 × 3 = 12000). The floors
    // are 10 s, 50 s and 10 s: 54 anchors of the old form would come to 49140 and are raised to
    // 50000.
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("anchors");
    QTest::addColumn<int>("expectedMs");
    QTest::newRow("new form, floor") << 2 << 100 << 10000;
    QTest::newRow("new form, 200 anchors") << 2 << 200 << 19000;
    QTest::newRow("old form, floor") << 4 << 54 << 50000;
    QTest::newRow("old form, 100 anchors") << 4 << 100 << 91000;
    QTest::newRow("neighbours, floor") << 1 << 3333 << 10000;
    QTest::newRow("neighbours, 4000 anchors") << 1 << 4000 << 12000;
    // The floor applies to each part before the sum: 10000 for neighbours, 10000 for the new form
    // and 91000 for the old form.
    QTest::newRow("all three add up") << 7 << 100 << 111000;
}

void TestNodeRangesLoader::calcInterval()
{
    QFETCH(int, option);
    QFETCH(int, anchors);
    QFETCH(int, expectedMs);
    QCOMPARE(NodeRangesLoader::calcInterval(option, anchors), expectedMs);
}

void TestNodeRangesLoader::generateMacs_data()
{
    // Full groups come first and the remainder last, so 25 MACs by 10 give 10, 10 and 5. An exact
    // multiple leaves no empty group at the end, and an empty list gives no group at all.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("groupSize");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("25 by 10") << 25 << 10 << QList<int>{10, 10, 5};
    QTest::newRow("20 by 10: the second group is what is left") << 20 << 10 << QList<int>{10, 10};
    QTest::newRow("fewer than a group") << 5 << 10 << QList<int>{5};
    QTest::newRow("60 by 50") << 60 << 50 << QList<int>{50, 10};
    QTest::newRow("nothing") << 0 << 10 << QList<int>{};
    QList<int> ones;
    for (int i = 0; i < 25; ++i)
        ones.append(1);
    QTest::newRow("25 by 1") << 25 << 1 << ones;
}

// Groups before the last may hold their MACs in any mixture, so the test does not expect a fixed
// content for them. It checks the sizes, then that the groups together hold each MAC once, and
// last that the final group is the remainder.
void TestNodeRangesLoader::generateMacs()
{
    QFETCH(int, count);
    QFETCH(int, groupSize);
    QFETCH(QList<int>, sizes);
    QStringList macs;
    for (int i = 1; i <= count; ++i)
        macs.append(macOf(i));

    const QList<QStringList> groups = NodeRangesLoader::generateMacs(macs, groupSize);
    QList<int> groupSizes;
    QStringList all;
    for (const QStringList &group : groups) {
        groupSizes.append(group.size());
        all += group;
    }
    QCOMPARE(groupSizes, sizes);
    QStringList sorted = all;
    // The input is already in sorted order, so sorting the joined groups must give it back; a lost
    // or doubled MAC would show here.
    sorted.sort();
    QCOMPARE(sorted, macs);
    // The checks below read the last group, which does not exist for an empty input.
    if (groups.isEmpty())
        return;
    // The last group holds what was left, in list order; with groups of one, all stay in order.
    QStringList left = macs;
    // Taking out the MACs of the earlier groups leaves the remainder in its original order.
    // Comparing it with the last group therefore checks order as well as content.
    for (int i = 0; i < groups.size() - 1; ++i) {
        for (const QString &mac : groups.at(i))
            left.removeOne(mac);
    }
    QCOMPARE(groups.last(), left);
    if (groupSize == 1)
        QCOMPARE(all, macs);
}

void TestNodeRangesLoader::constructionFillsTheLists()
{
    DataNode *fresh = addNode(0xaa, true);
    DataNode *old = addNode(0xab, true);
    // These two parameters make the node one of the old form. The node without them counts as new
    // form.
    old->getParameters()->insert("fw_str", QVariant::fromValue(QJsonValue("v5.7.1")));
    old->getParameters()->insert("hw_info", QVariant::fromValue(QJsonValue(QJsonObject{{"ver", 4}, {"rev", 3}})));
    // Both nodes start with values from an earlier load, so that it can be seen which of them the
    // constructor removes.
    for (DataNode *node : {fresh, old}) {
        node->getParameters()->insert("nbrs", QVariant::fromValue(QJsonValue(QJsonArray{1})));
        node->getParameters()->insert("range_report", QVariant::fromValue(QJsonValue(QJsonObject{{"ts", "x"}})));
    }

    // Neighbours only: the range reports are not touched.
    NodeRangesLoader neighbors(nullptr, {fresh, old}, NodeRangesLoader::Neighbors);
    // The constructor drops the old values of the kinds it is asked to load, before any thread
    // runs. A value found afterwards is therefore a fresh one.
    QVERIFY(!fresh->getParameters()->contains("nbrs"));
    QVERIFY(fresh->getParameters()->contains("range_report"));
    QCOMPARE(neighbors.getParamsCount(NodeRangesLoader::Neighbors), 2);
    QCOMPARE(neighbors.getParamsCount(NodeRangesLoader::NewRanges), 0);

    // A node listed twice: one entry in the node table, twice in its list, gone with one removal.
    NodeRangesLoader loader(nullptr, {fresh, old, fresh}, NodeRangesLoader::NewRanges);
    QVERIFY(!fresh->getParameters()->contains("range_report"));
    QVERIFY(!old->getParameters()->contains("range_report"));
    QCOMPARE(loader.getNodesCount(), 2);
    QCOMPARE(loader.getNodeMacs(), (QStringList{macOf(0xaa), macOf(0xab)}));
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::NewRanges), 2);
    // The old node is listed under OldRanges although only NewRanges was asked for: the node's
    // version picks the list, not the option alone.
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::OldRanges), 1);
    QVERIFY(loader.isParamsContain(NodeRangesLoader::OldRanges, macOf(0xab)));
    // The lists hold upper-case MACs and are searched by exact case, so callers must convert a MAC
    // first.
    QVERIFY(!loader.isParamsContain(NodeRangesLoader::OldRanges, macOf(0xab).toLower()));
    loader.removeParamInfo(NodeRangesLoader::NewRanges, macOf(0xaa));
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::NewRanges), 0);
    QSignalSpy progress(&loader, &NodeRangesLoader::Progress);
    loader.emitProgress();
    // The numbers are settled neighbour lists, settled range reports and nodes. No neighbour list
    // is outstanding, so the first equals the total of 2; the old node's report still is, so the
    // second is 2 - 1 = 1.
    QCOMPARE(progress.takeFirst(), (QVariantList{2, 1, 2}));
}

void TestNodeRangesLoader::nothingToDoMakesNoRequest_data()
{
    QTest::addColumn<bool>("withNodes");
    QTest::addColumn<bool>("withDocument");
    QTest::newRow("no nodes") << false << true;
    QTest::newRow("no current document") << true << false;
}

void TestNodeRangesLoader::nothingToDoMakesNoRequest()
{
    QFETCH(bool, withNodes);
    QFETCH(bool, withDocument);
    const QList<DataNode *> nodes = withNodes ? addNodes(3, true) : QList<DataNode *>();
    // The nodes are already in the document at this point, so the missing current document is the
    // one thing that keeps the run from asking.
    if (!withDocument)
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_sim->server().clearRequestLog();
    CapturedLog log(true);
    // All three kinds are asked for and the database flag is set, so both the stored reads and the
    // live passes would send something if the run got that far.
    NodeRangesLoader loader(nullptr, nodes, 7);
    loader.setDatabaseFlag(true);
    QSignalSpy progress(&loader, &NodeRangesLoader::Progress);
    runToEnd(loader);
    // Gives a request that was sent late time to reach the server before the log is checked.
    QTest::qWait(100);
    QCOMPARE(m_sim->server().requestLog().size(), 0);
    QCOMPARE(progress.size(), 0);
    QVERIFY(log.debugEntries().filter(">>  Range loader step").isEmpty());
    QCOMPARE(loader.getNodesCount(), nodes.size());
    // A run that ends for want of work is not a broken one; isBreak() is kept for runs that were
    // cut short.
    QVERIFY(!loader.isBreak());
}

// --- live passes ---------------------------------------------------------------------------

void TestNodeRangesLoader::silentNodesAreAskedInThreePasses()
{
    // Half a second a group: the requests are sent without waiting for their replies, so a
    // shorter wait lets a loaded machine deliver one group's frames after the next group's.
    NodeRangesLoader::setWaitDivisorForTests(20);
    // None of these nodes answers, so nothing gets settled and each of the three passes has to go
    // over all 25 again.
    const QList<DataNode *> nodes = addNodes(25, true);
    CapturedLog log(true);
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::NewRanges | NodeRangesLoader::OldRanges);
    // For 25 anchors the floor of 10 s applies. The log names this undivided time, while the real
    // wait is 10 s / 20 = 0.5 s. The flag for old-form reports adds nothing to the wait because no
    // node of that form is listed.
    loader.setTotalAnchors(25);
    QSignalSpy progress(&loader, &NodeRangesLoader::Progress);
    runToEnd(loader);

    QStringList entries = log.debugEntries().filter(QRegularExpression("^>>"));
    const QString timeout = QStringLiteral(">>        Timeout (10 sec)");
    QList<QStringList> groups;
    // Each pass writes a step entry, a count of what is left, and a request and a time-out for
    // each of the groups of 10, 10 and 5. That makes 8 entries a pass and 24 in all, and the list
    // must be empty once they are taken out.
    for (int pass = 1; pass <= 3; ++pass) {
        QCOMPARE(entries.takeFirst(), QStringLiteral(">>  Range loader step = %1/3").arg(pass));
        QCOMPARE(entries.takeFirst(), QStringLiteral(">>    Items left: Neighbors = 0, New Ranges = 25, Old Ranges = 0"));
        for (int size : {10, 10, 5}) {
            const QString request = entries.takeFirst();
            QVERIFY2(request.startsWith(">>      Request ranges for:"), qPrintable(request));
            groups.append(groupMacs(request));
            QCOMPARE(groups.last().size(), size);
            QCOMPARE(entries.takeFirst(), timeout);
        }
    }
    QVERIFY2(entries.isEmpty(), qPrintable(entries.join('\n')));
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::NewRanges), 25);
    // Progress is sent when something is settled; a time-out alone sends none.
    QCOMPARE(progress.size(), 0);
    QVERIFY(!loader.isBreak());

    // Each group's frames reached the server before the next group was asked.
    QTRY_COMPARE(rangeFrames().size(), 75);
    const QList<SimRequest> frames = rangeFrames();
    int next = 0;
    for (const QStringList &group : qAsConst(groups)) {
        // Frames of one group may arrive in any order, so they are compared as a set. The index
        // runs on through all 75 frames, which ties each group to its own stretch of the log.
        QSet<QString> posted;
        for (int i = 0; i < group.size(); ++i)
            posted.insert(rangeFrameMac(frames.at(next++)));
        QCOMPARE(posted, QSet<QString>(group.begin(), group.end()));
    }
    // Every pass asks every node once.
    for (int pass = 0; pass < 3; ++pass) {
        // The groups of all passes lie in one list, three to a pass: the second pass has numbers
        // 3, 4 and 5.
        QStringList asked = groups.at(3 * pass) + groups.at(3 * pass + 1) + groups.at(3 * pass + 2);
        asked.sort();
        QCOMPARE(asked, loader.getNodeMacs());
    }
}

void TestNodeRangesLoader::answeringNodesEndEachGroupAtOnce()
{
    // The full waits: a group that waited for its time-out would take 10 s.
    const QList<DataNode *> nodes = addNodes(25, false);
    CapturedLog log(true);
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::NewRanges | NodeRangesLoader::OldRanges);
    loader.setTotalAnchors(25);
    QList<QVariantList> progress;
    // A receiver on the emitting thread may ask the loader for its counts.
    connect(&loader, &NodeRangesLoader::Progress, this,
            [&](int neighbors, int ranges, int total) {
                // The receiver is called in the middle of the emission, so the node just settled
                // must already be off the list. With 24 reports left of 25, the signal has to say
                // 1.
                QCOMPARE(ranges, total - loader.getParamsCount(NodeRangesLoader::NewRanges));
                progress.append({neighbors, ranges, total});
            },
            Qt::DirectConnection);
    QSignalSpy reports(&loader, &NodeRangesLoader::ResponseRangeReport);
    // The limit is below the 10 s of a single time-out, so a run that waits out even one group
    // fails.
    runToEnd(loader, 9000);

    const QStringList entries = log.debugEntries();
    QVERIFY(entries.filter("Timeout").isEmpty());
    // One pass is enough, as nothing is left to ask. Together with the 25 frames below this shows
    // that no node was asked twice.
    QCOMPARE(entries.filter(">>  Range loader step").size(), 1);
    QCOMPARE(entries.filter(">>      Request ranges for:").size(), 3);
    QCOMPARE(reports.size(), 25);
    QCOMPARE(progress.size(), 25);
    // No neighbour lists were asked for, so their number stands at the total from the first signal
    // on.
    for (const QVariantList &numbers : qAsConst(progress))
        QCOMPARE(numbers.at(0), numbers.at(2));
    QCOMPARE(progress.last(), (QVariantList{25, 25, 25}));
    QCOMPARE(rangeFrames().size(), 25);
    for (DataNode *node : nodes) {
        const QJsonObject report = rangeReportOf(node->getMac());
        QVERIFY(report.value("ts").toString().endsWith('Z'));
        QCOMPARE(report.value("ranges"), QJsonValue(QJsonArray()));
    }
}

void TestNodeRangesLoader::liveRangeReportSettlesItsNodeOnce()
{
    DataNode *first = addNode(0xaa, true);
    DataNode *second = addNode(0xbb, true);
    // In the document but not given to the loader: its report must be ignored later on.
    addNode(0xcc, true);
    const QString firstMac = first->getMac();
    QCOMPARE(firstMac, QStringLiteral("0011223344AA"));
    NodeRangesLoader loader(nullptr, {first, second}, NodeRangesLoader::NewRanges);
    // One list takes both signals, so their order can be checked: the report has to come before
    // the progress that counts it. The connections name this object as context, so the lambdas run
    // on the test thread and need no lock.
    QStringList order;
    QList<QPair<QString, QJsonObject>> reports;
    connect(&loader, &NodeRangesLoader::ResponseRangeReport, this, [&](QString mac, QJsonObject report) {
        order << "report";
        reports.append({mac, report});
    });
    connect(&loader, &NodeRangesLoader::Progress, this,
            [&](int, int ranges, int total) { order << QStringLiteral("progress %1/%2").arg(ranges).arg(total); });
    // Collects what the nodes model announces as stored. A report that was wrongly accepted a
    // second time would show up as an extra entry.
    QList<QPair<QString, QJsonValue>> stored;
    connect(m_nodes, &NodesModel::ParameterReceived, this,
            [&](DataNode *node, QString key, QJsonValue value, bool) { stored.append({node->getMac() + key, value}); });
    bool done = false;
    connect(&loader, &QThread::finished, this, [&done]() { done = true; });
    loader.start();
    QTRY_COMPARE(rangeFrames().size(), 2);

    // The MAC is sent in lower case and must still match the listed one. The report is stored in
    // another shape than it arrives in: "dst" becomes "addr" in upper case, "delta" becomes "std",
    // and the 0 seconds become the text of the epoch.
    sendNotify(QJsonObject{{"action", "RNG_RPT"},
                           {"mac", "0011223344aa"},
                           {"rnglist", QJsonArray{QJsonObject{{"dst", "12ab"}, {"range", 1500}, {"delta", 20}}}},
                           {"ts", 0}});
    const QJsonObject expected{
        {"ts", "1970-01-01T00:00:00.000Z"},
        {"ranges", QJsonArray{QJsonObject{{"addr", "12AB"}, {"range", 1500}, {"std", 20}}}}};
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{"report", "progress 1/2"}));
    QCOMPARE(rangeReportOf(firstMac), expected);
    QCOMPARE(reports.first().first, firstMac);
    QCOMPARE(reports.first().second, expected);
    // One store for one report: the value reaches the model once, not once from the loader and
    // again from the model's own handling of the stream.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().first, firstMac + "range_report");

    // A second report of that node, and one of a node the loader does not wait for, change nothing.
    sendNotify(QJsonObject{{"action", "RNG_RPT"}, {"mac", firstMac}, {"rnglist", QJsonArray()}, {"ts", 99}});
    sendNotify(QJsonObject{{"action", "RNG_RPT"}, {"mac", macOf(0xcc)}, {"rnglist", QJsonArray()}, {"ts", 99}});
    sendNotify(QJsonObject{{"action", "HB"}, {"mac", second->getMac()}});
    // An empty list still settles the last node, which ends the group's wait.
    sendNotify(QJsonObject{{"action", "RNG_RPT"}, {"mac", second->getMac()}, {"rnglist", QJsonArray()}, {"ts", 60}});
    // The stream delivers notices in the order sent, so once the last report has ended the run,
    // the three before it have been handled too. The checks below can then tell that these changed
    // nothing.
    QTRY_VERIFY(done);
    QCOMPARE(order, (QStringList{"report", "progress 1/2", "report", "progress 2/2"}));
    QCOMPARE(rangeReportOf(firstMac), expected);
    QVERIFY(!m_nodes->findNodeByMac(macOf(0xcc))->getParameters()->contains("range_report"));
    QCOMPARE(rangeReportOf(second->getMac()),
             (QJsonObject{{"ts", "1970-01-01T00:01:00.000Z"}, {"ranges", QJsonArray()}}));
    QCOMPARE(stored.size(), 2);
}

void TestNodeRangesLoader::malformedRangeReportsAreReadSafely_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QJsonObject>("expected");
    // The base has no "rnglist". Rows that do not add one also show that a report without a list
    // counts as one with an empty list.
    const QJsonObject base{{"action", "RNG_RPT"}, {"mac", macOf(1)}, {"ts", 0}};
    const QString epoch = QStringLiteral("1970-01-01T00:00:00.000Z");
    QJsonObject data = base;
    data.insert("rnglist", "not a list");
    QTest::newRow("rnglist not an array") << data << QJsonObject{{"ts", epoch}, {"ranges", QJsonArray()}};
    data = base;
    // Entries that are not objects are skipped and do not spoil the rest: of four, one remains.
    data.insert("rnglist", QJsonArray{5, "text", QJsonArray{1}, QJsonObject{{"dst", "ab"}, {"range", 700}, {"delta", 3}}});
    QTest::newRow("elements not objects")
        << data << QJsonObject{{"ts", epoch}, {"ranges", QJsonArray{QJsonObject{{"addr", "AB"}, {"range", 700}, {"std", 3}}}}};
    data = base;
    // A member that cannot be read as an int or a string falls back to 0 or to an empty text, and
    // its entry is kept. The text "1500", the fraction 2.5 and 1e12, which does not fit an int,
    // all give 0; -4 is a valid int and stays.
    data.insert("rnglist", QJsonArray{QJsonObject{{"dst", 7}, {"range", "1500"}, {"delta", 2.5}},
                                      QJsonObject{{"range", 1e12}, {"delta", -4}}});
    QTest::newRow("members of the wrong kind")
        << data
        << QJsonObject{{"ts", epoch},
                       {"ranges", QJsonArray{QJsonObject{{"addr", ""}, {"range", 0}, {"std", 0}},
                                             QJsonObject{{"addr", ""}, {"range", 0}, {"std", -4}}}}};
    data = base;
    // Time sent as text is not converted: it reads as 0 and gives the epoch.
    data.insert("ts", "1700000000");
    QTest::newRow("ts as text") << data << QJsonObject{{"ts", epoch}, {"ranges", QJsonArray()}};
    data = base;
    data.insert("ts", 1700000000);
    QTest::newRow("a real time") << data
                                 << QJsonObject{{"ts", "2023-11-14T22:13:20.000Z"}, {"ranges", QJsonArray()}};
}

void TestNodeRangesLoader::malformedRangeReportsAreReadSafely()
{
    QFETCH(QJsonObject, data);
    QFETCH(QJsonObject, expected);
    DataNode *node = addNode(1, true);
    NodeRangesLoader loader(nullptr, {node}, NodeRangesLoader::NewRanges);
    loader.start();
    // The loader must be waiting for this node before the messages go out, or a report could
    // arrive with nobody to take it.
    QTRY_COMPARE(rangeFrames().size(), 1);
    // Messages without what a range report needs are passed over.
    sendNotify(QJsonObject{{"action", "RNG_RPT"}});
    // This one has a MAC and a list but no action. If it were taken, the node would be settled
    // with the wrong values and the data of the row would be ignored.
    sendNotify(QJsonObject{{"mac", macOf(1)}, {"rnglist", QJsonArray()}});
    QCOMPARE(m_sim->server().sendStreamMessage(QJsonObject{{"jsonrpc", "2.0"}, {"method", "notify"}, {"params", 5}},
                                               m_sim->projectUid()),
             1);
    sendNotify(data);
    // The row's data must settle the node: the limit of 5 s is shorter than the 10 s the loader
    // would otherwise wait.
    runToEnd(loader, 5000);
    QCOMPARE(rangeReportOf(macOf(1)), expected);
}

void TestNodeRangesLoader::neighbourAnswerNeedsNbrs()
{
    DataNode *node = addNode(1, true);
    const QString mac = node->getMac();
    // Two kinds are outstanding for the same node. They must be settled one by one, each by its
    // own kind of answer.
    NodeRangesLoader loader(nullptr, {node}, NodeRangesLoader::Neighbors | NodeRangesLoader::NewRanges);
    QSignalSpy progress(&loader, &NodeRangesLoader::Progress);
    bool done = false;
    connect(&loader, &QThread::finished, this, [&done]() { done = true; });
    loader.start();
    QTRY_COMPARE(rangeFrames().size(), 1);
    // The neighbour list was asked for as well.
    QList<QJsonObject> parameterRequests;
    for (const SimRequest &request : m_sim->server().requests("POST", QueuePath)) {
        // An object as message marks a parameter request; range frames carry a string there.
        if (request.json().object().value("message").isObject())
            parameterRequests.append(request.json().object().value("message").toObject());
    }
    QCOMPARE(parameterRequests,
             (QList<QJsonObject>{QJsonObject{{"mac", mac}, {"plist", QJsonObject{{"nbrs", QJsonValue::Null}}}}}));

    // A parameter answer from the right node but without "nbrs". It must not count as the
    // neighbour answer, so the node stays on the list and no progress is sent.
    QCOMPARE(m_sim->server().notify(m_sim->projectUid(), "param_p",
                                    QJsonObject{{"mac", mac}, {"plist", QJsonObject{{"fw_str", "5.7.2"}}}}),
             1);
    QTest::qWait(100);
    QVERIFY(loader.isParamsContain(NodeRangesLoader::Neighbors, mac));
    QCOMPARE(progress.size(), 0);

    // An empty list is a full answer, since a node may hear no others. The lower-case MAC must
    // match here as well.
    QCOMPARE(m_sim->server().notify(m_sim->projectUid(), "param_p",
                                    QJsonObject{{"mac", mac.toLower()}, {"plist", QJsonObject{{"nbrs", QJsonArray()}}}}),
             1);
    QTRY_COMPARE(progress.size(), 1);
    // One neighbour list of one is settled and no range report of one.
    QCOMPARE(progress.first(), (QVariantList{1, 0, 1}));
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::Neighbors), 0);
    QCOMPARE(NodeParameters::jsonValue(node->getParameters()->value("nbrs")), QJsonValue(QJsonArray()));
    // The range report is still outstanding: the group keeps waiting for it.
    QTest::qWait(100);
    QVERIFY(!done);
    sendNotify(QJsonObject{{"action", "RNG_RPT"}, {"mac", mac}, {"rnglist", QJsonArray()}, {"ts", 1}});
    QTRY_VERIFY(done);
}

void TestNodeRangesLoader::lastNeighbourAnswerEndsTheWait()
{
    // An old-form node waits 50 s for its range report, unless no neighbour list and no
    // new-form report is left outstanding once a neighbour answer comes in.
    DataNode *node = addNode(1, true);
    // Marks the node as old form, the same pair of parameters as in constructionFillsTheLists.
    node->getParameters()->insert("fw_str", QVariant::fromValue(QJsonValue("v5.7.1")));
    node->getParameters()->insert("hw_info", QVariant::fromValue(QJsonValue(QJsonObject{{"ver", 4}, {"rev", 3}})));
    CapturedLog log(true);
    NodeRangesLoader loader(nullptr, {node}, NodeRangesLoader::Neighbors | NodeRangesLoader::OldRanges);
    loader.start();
    QTRY_COMPARE(rangeFrames().size(), 1);
    QCOMPARE(m_sim->server().notify(m_sim->projectUid(), "param_p",
                                    QJsonObject{{"mac", node->getMac()}, {"plist", QJsonObject{{"nbrs", QJsonArray()}}}}),
             1);
    // The next pass asks again at once.
    QTRY_COMPARE(rangeFrames().size(), 2);
    // The second frame came from a new pass, and no time-out was logged before it. The wait was
    // therefore ended by the answer and not by the clock.
    QVERIFY(log.debugEntries().contains(">>  Range loader step = 2/3"));
    QVERIFY(log.debugEntries().filter("Timeout").isEmpty());
    // The old-form report never comes, so a pass with nothing to cut it short would wait 50 s,
    // longer than runToEnd allows.
    loader.stop();
    runToEnd(loader);
}

// The document's stream is closed and opened again while the run waits: the old client is
// deleted under the run, which never touches it, and the run hears the answers on the new one.
void TestNodeRangesLoader::answersOnAReopenedStreamAreHeard()
{
    DataNode *node = addNode(1, true);
    node->getParameters()->insert("fw_str", QVariant::fromValue(QJsonValue("v5.7.1")));
    node->getParameters()->insert("hw_info", QVariant::fromValue(QJsonValue(QJsonObject{{"ver", 4}, {"rev", 3}})));
    NodeRangesLoader loader(nullptr, {node}, NodeRangesLoader::Neighbors | NodeRangesLoader::OldRanges);
    loader.start();
    QTRY_COMPARE(rangeFrames().size(), 1);
    // Several rounds, so that the run has to follow more than one change of client and not just
    // the first.
    for (int round = 0; round < 3; ++round) {
        m_document->closeWebSocket();
        // Deletes the clients marked for deletion at once. Without this the old one might live on
        // past the notice below, and the test would not show that the run gets by without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_document->openWebSocket());
        // The notice sent after the loop must reach the new stream, so each round waits until the
        // server knows it.
        QVERIFY(m_sim->waitForOwnStream(m_document));
    }
    QCOMPARE(m_sim->server().notify(m_sim->projectUid(), "param_p",
                                    QJsonObject{{"mac", node->getMac()}, {"plist", QJsonObject{{"nbrs", QJsonArray()}}}}),
             1);
    // The neighbour answer settles the last outstanding list but the old-form report: the
    // next pass asks at once instead of waiting out the 50 s.
    QTRY_COMPARE(rangeFrames().size(), 2);
    QVERIFY(!loader.isParamsContain(NodeRangesLoader::Neighbors, node->getMac()));
    loader.stop();
    runToEnd(loader);
}

// --- database step -------------------------------------------------------------------------

void TestNodeRangesLoader::storedRangesOfTheArea()
{
    // Turns the 10 s waits into 100 ms. Two nodes stay unsettled on purpose and are asked in three
    // passes, each of which ends in a time-out.
    NodeRangesLoader::setWaitDivisorForTests(100);
    DataNode *used = addNode(1, true);
    DataNode *future = addNode(2, true);
    DataNode *beforeAnnounce = addNode(3, true);
    DataNode *neverAnnounced = addNode(4, true);
    addNode(5, true);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Announced 100 s ago. A stored report counts if it is not older than this and not in the
    // future. The fourth node is left without an announcement.
    for (DataNode *node : {used, future, beforeAnnounce})
        node->setAnnounceTs(quint64(now - 100));

    // The address comes from "dest_node_id" if it is not 0: 26 is 0x1A and gives 001A, whatever
    // the destination says. With 0, the last four digits of "destination" are used, so 0012ab
    // gives 12AB.
    const QJsonArray ranges{QJsonObject{{"dest_node_id", 26}, {"destination", "0011223344ff"}, {"range", 2100}, {"delta", 7}},
                            QJsonObject{{"dest_node_id", 0}, {"destination", "0012ab"}, {"range", 900}, {"delta", 3}}};
    // Node 1 has two reports, and the first in the list is taken although the second is newer.
    // Node 2's lies an hour ahead and node 3's was made before its announcement, so both are
    // refused. Node 4 was never announced, so its unreadable time does no harm and is kept as
    // text. The rest belong to a node the loader was not given, to an unknown MAC, or to no
    // source.
    m_sim->project().rangeMeasurements = {
        QJsonObject{{"source", macOf(1).toLower()}, {"ts", isoUtc(-10)}, {"ranges", ranges}},
        QJsonObject{{"source", macOf(1)}, {"ts", isoUtc(-5)}, {"ranges", QJsonArray()}},
        QJsonObject{{"source", macOf(2)}, {"ts", isoUtc(3600)}, {"ranges", QJsonArray()}},
        QJsonObject{{"source", macOf(3)}, {"ts", isoUtc(-200)}, {"ranges", QJsonArray()}},
        QJsonObject{{"source", macOf(4)}, {"ts", "not a time"}, {"ranges", "not a list"}},
        QJsonObject{{"source", macOf(5)}, {"ts", isoUtc(-1)}, {"ranges", QJsonArray()}},
        QJsonObject{{"source", "FFEEDDCCBBAA"}, {"ts", isoUtc(-1)}, {"ranges", QJsonArray()}},
        QJsonObject{{"ts", isoUtc(-1)}}};
    m_sim->server().clearRequestLog();

    NodeRangesLoader loader(nullptr, {used, future, beforeAnnounce, neverAnnounced}, NodeRangesLoader::NewRanges);
    loader.setDatabaseFlag(true);
    loader.setAreaUID("area-1");
    QSignalSpy reports(&loader, &NodeRangesLoader::ResponseRangeReport);
    runToEnd(loader);

    const QList<SimRequest> reads = m_sim->server().requests("GET", "api/range_measurement");
    // With an area set, one read fetches the reports for all nodes and its query names no sources.
    // Without an area they are asked for by MAC, as the next test shows.
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads.first().query, QString());
    QCOMPARE(rangeReportOf(macOf(1)),
             (QJsonObject{{"ts", m_sim->project().rangeMeasurements.first().value("ts")},
                          {"ranges", QJsonArray{QJsonObject{{"addr", "001A"}, {"range", 2100}, {"std", 7}},
                                                QJsonObject{{"addr", "12AB"}, {"range", 900}, {"std", 3}}}}}));
    QCOMPARE(rangeReportOf(macOf(4)), (QJsonObject{{"ts", "not a time"}, {"ranges", QJsonArray()}}));
    QVERIFY(!m_nodes->findNodeByMac(macOf(5))->getParameters()->contains("range_report"));
    // Stored reports are not announced; the refused ones were asked live, in every pass.
    QCOMPARE(reports.size(), 0);
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::NewRanges), 2);
    QVERIFY(loader.isParamsContain(NodeRangesLoader::NewRanges, macOf(2)));
    QVERIFY(loader.isParamsContain(NodeRangesLoader::NewRanges, macOf(3)));
    // Two refused nodes, asked once in each of three passes.
    QTRY_COMPARE(rangeFrames().size(), 6);
    QSet<QString> asked;
    for (const SimRequest &frame : rangeFrames())
        asked.insert(rangeFrameMac(frame));
    QCOMPARE(asked, (QSet<QString>{macOf(2), macOf(3)}));
}

void TestNodeRangesLoader::storedRangesInGroupsOfFifty()
{
    QList<DataNode *> nodes = addNodes(60, true);
    // These nodes were never announced, so reports with an unreadable time are accepted, as for
    // node 4 in the test above.
    for (DataNode *node : nodes)
        m_sim->project().rangeMeasurements.append(
            QJsonObject{{"source", node->getMac()}, {"ts", "unreadable"}, {"ranges", QJsonArray()}});
    m_sim->server().clearRequestLog();
    CapturedLog log(true);
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::NewRanges);
    loader.setDatabaseFlag(true);
    QList<QVariantList> progress;
    connect(&loader, &NodeRangesLoader::Progress, this,
            [&](int neighbors, int ranges, int total) { progress.append({neighbors, ranges, total}); });
    runToEnd(loader);

    const QList<SimRequest> reads = m_sim->server().requests("GET", "api/range_measurement");
    QCOMPARE(reads.size(), 2);
    QStringList asked;
    QList<int> sizes;
    for (const SimRequest &read : reads) {
        // No area is set, so the query lists one "source=" for each node of the group. Counting
        // the parts gives the group's size, and cutting off these seven characters leaves the MAC.
        const QStringList sources = read.query.split('&');
        sizes.append(sources.size());
        for (const QString &source : sources) {
            QVERIFY(source.startsWith("source="));
            asked.append(source.mid(7));
        }
    }
    // Sixty nodes are read in one group of 50 and one with the 10 left.
    QCOMPARE(sizes, (QList<int>{50, 10}));
    asked.sort();
    QCOMPARE(asked, loader.getNodeMacs());
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::NewRanges), 0);
    QCOMPARE(progress.size(), 60);
    // All sixty reports are settled. The neighbour number is at the total too, since none were
    // asked for.
    QCOMPARE(progress.last(), (QVariantList{60, 60, 60}));
    QCOMPARE(log.debugEntries().filter("Update Ranges (from DB): MAC = ").size(), 60);
    // Nothing was left to ask the nodes.
    QVERIFY(log.debugEntries().filter(">>  Range loader step").isEmpty());
    QCOMPARE(m_sim->server().requests("POST", QueuePath).size(), 0);
}

void TestNodeRangesLoader::storedNeighbours()
{
    // From the collection: an anchor's node hearing a node of the document and one that is
    // not, and an anchor's node hearing nothing the document has.
    DataNode *hearing = addNode(1, true);
    DataNode *hearingNothing = addNode(2, true);
    addNode(0x22, true);
    // The server keeps the collected lists under the uid of an anchor, while the loader knows
    // nodes by MAC. The association opened here is what connects the two.
    const auto anchorFor = [this](const QString &name, const QString &mac) {
        const QString uid =
            m_sim->server().addItem(m_sim->projectUid(), "win_anchors", QJsonObject{{"name", name}}).value("uid").toString();
        m_sim->server().openAssociation(m_sim->projectUid(), true, uid, mac);
        return uid;
    };
    // The heard node 0x22 has the id 0x122, which becomes the address 0122 in the result. The
    // other MAC has no node in the document and is dropped.
    m_sim->project().neighbors.insert(anchorFor("A1", macOf(1)),
                                      QJsonArray{QJsonObject{{"mac", macOf(0x22).toLower()}, {"lqi", 180}, {"ts", "t1"}},
                                                 QJsonObject{{"mac", "FFEEDDCCBBAA"}, {"lqi", 90}}});
    m_sim->project().neighbors.insert(anchorFor("A2", macOf(2)),
                                      QJsonArray{QJsonObject{{"mac", "FFEEDDCCBBAA"}, {"lqi", 90}}});

    // From the stored parameters, by age ("elapsed" is the time since the node was heard).
    struct Stored
    {
        int index;
        int heardSecAgo;
        int announcedSecAgo;   // 0: never
    };
    // A stored list counts if the node was heard within 86400 s, or later than its last
    // announcement. Node 3 is just on the limit and node 7 well inside it. Nodes 4 to 6 are one
    // second over: node 4 was announced before it was last heard and is accepted, node 5 was
    // announced after that and is refused, and node 6 has no announcement to help it.
    const QList<Stored> stored{{3, 86400, 0}, {4, 86401, 86402}, {5, 86401, 86000}, {6, 86401, 0}, {7, 5, 0}};
    QList<DataNode *> nodes{hearing, hearingNothing};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const Stored &entry : stored) {
        DataNode *node = addNode(entry.index, true);
        if (entry.announcedSecAgo)
            node->setAnnounceTs(quint64(now - entry.announcedSecAgo));
        nodes.append(node);
        // markHeard uses the server's clock, so the clock is set back to make it record a time in
        // the past: 5 s ago is an offset of -5100 ms.
        m_sim->server().state().clockOffsetMs = -qint64(entry.heardSecAgo) * 1000 - 100;
        m_sim->server().nodes()->markHeard(m_sim->projectUid(), macOf(entry.index));
    }
    // The clock must be right again before the run, or the elapsed times the server reports would
    // be measured from the wrong moment.
    m_sim->server().state().clockOffsetMs = 0;
    for (QJsonObject &node : m_sim->project().collections["nodes"])
        node.insert("parameters", QJsonObject{{"nbrs", QJsonArray{QJsonObject{{"addr", "STORED"}}}}});
    // Node 1 was heard just now, so its stored list would be accepted as well. This makes the
    // check below a true contest between the stored and the collected list.
    m_sim->server().nodes()->markHeard(m_sim->projectUid(), macOf(1));
    m_sim->server().clearRequestLog();

    CapturedLog log(true);
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::Neighbors);
    loader.setDatabaseFlag(true);
    runToEnd(loader);

    const auto nbrsOf = [this](int index) {
        return NodeParameters::jsonValue(m_nodes->findNodeByMac(macOf(index))->getParameters()->value("nbrs"));
    };
    QCOMPARE(m_sim->server().requests("GET", "api/anchors/neighbors").size(), 1);
    QCOMPARE(m_sim->server().requests("GET", "api/hw_params.json").size(), 1);
    // The collection came first: its value wins over the stored one.
    QCOMPARE(nbrsOf(1), QJsonValue(QJsonArray{QJsonObject{{"addr", "0122"}, {"lqi", 180}, {"ts", "t1"}}}));
    // A collected list with no known MAC in it still settles its node, with an empty list.
    QCOMPARE(nbrsOf(2), QJsonValue(QJsonArray()));
    const QJsonValue storedValue(QJsonArray{QJsonObject{{"addr", "STORED"}}});
    QCOMPARE(nbrsOf(3), storedValue);
    QCOMPARE(nbrsOf(4), storedValue);
    QCOMPARE(nbrsOf(7), storedValue);
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::Neighbors), 2);
    QVERIFY(loader.isParamsContain(NodeRangesLoader::Neighbors, macOf(5)));
    QVERIFY(loader.isParamsContain(NodeRangesLoader::Neighbors, macOf(6)));
    QVERIFY(!m_nodes->findNodeByMac(macOf(5))->getParameters()->contains("nbrs"));
    // Two from the collection and three from the stored parameters settle five of the seven nodes;
    // nodes 5 and 6 are left.
    QCOMPARE(log.debugEntries().filter("Update Neighbors (from collector): MAC = ").size(), 2);
    QCOMPARE(log.debugEntries().filter("Update Neighbors (from DB): MAC = ").size(), 3);
    // Neighbour lists alone never start a pass.
    QVERIFY(log.debugEntries().filter(">>  Range loader step").isEmpty());
    QCOMPARE(m_sim->server().requests("POST", QueuePath).size(), 0);
}

void TestNodeRangesLoader::failedNeighbourGroupIsLoggedAndSkipped()
{
    const QList<DataNode *> nodes = addNodes(60, true);
    m_sim->server().addFault([] {
        SimFault fault = SimFault::withStatus("GET", "api/hw_params.json", 500);
        // The fault hits the first read only, so the second group is answered normally.
        fault.times = 1;
        return fault;
    }());
    m_sim->server().clearRequestLog();
    CapturedLog log;
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::Neighbors);
    loader.setDatabaseFlag(true);
    runToEnd(loader);

    const QList<SimRequest> reads = m_sim->server().requests("GET", "api/hw_params.json");
    QCOMPARE(reads.size(), 2);
    QCOMPARE(reads.first().status, 500);
    // The failure is logged once, and the run goes on to the next group instead of ending.
    QCOMPARE(log.errorEntries().filter(QRegularExpression("^Request saved neighbors: .+")).size(), 1);
    // Only the second group's nodes are settled.
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::Neighbors), 50);
    // The query may hold other items, so only those with a MAC are kept; the four characters of
    // "mac=" are cut off below.
    const QStringList second = reads.last().query.split('&').filter("mac=");
    QCOMPARE(second.size(), 10);
    for (const QString &item : second)
        QVERIFY(!loader.isParamsContain(NodeRangesLoader::Neighbors, item.mid(4)));
}

void TestNodeRangesLoader::malformedStoredAnswersAreReadSafely()
{
    const QList<DataNode *> nodes = addNodes(4, true);
    // Replaces the answer of a route with a body of the test's choice but with status 200, so the
    // loader takes it for a good answer and has to cope with the content.
    const auto answer = [this](const QString &route, const QJsonObject &body) {
        SimFault fault = SimFault::withStatus("GET", route, 200);
        fault.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        m_sim->server().addFault(fault);
    };
    // Entries that are not objects or whose MAC is not text are skipped. A list that is no array
    // counts as empty and settles node 1. In node 2's list, the text "high" gives 0 and the number
    // 12 as time gives an empty text, while the entry itself stays.
    answer("api/anchors/neighbors",
           QJsonObject{{"anchors", QJsonArray{5, QJsonObject{{"mac", 7}},
                                              QJsonObject{{"mac", macOf(1)}, {"neighbors", "none"}},
                                              QJsonObject{{"mac", macOf(2)},
                                                          {"neighbors", QJsonArray{5, QJsonObject{{"mac", macOf(4)},
                                                                                                  {"lqi", "high"},
                                                                                                  {"ts", 12}}}}}}}});
    // Node 3's "nbrs" is not a record, so the node stays unsettled. Node 4's age is text and reads
    // as 0, which makes its list fresh; the number 99999 would have been over the limit of 86400 s
    // for a node that was never announced.
    answer("api/hw_params.json",
           QJsonObject{{"node_parameters",
                        QJsonArray{"text", QJsonObject{{"mac_address", macOf(3)}, {"nbrs", "not a record"}},
                                   QJsonObject{{"mac_address", macOf(4)},
                                               {"nbrs", QJsonObject{{"value", QJsonArray{1}}, {"elapsed", "99999"}}}}}}});
    // In node 1's report none of the members has the right kind, so its entry ends up with an
    // empty address and zeros. Node 3 has neither time nor ranges and still gets settled. Node 4's
    // source is an array and not a MAC, so nothing is settled for it.
    answer("api/range_measurement",
           QJsonObject{{"range_measurement",
                        QJsonArray{5,
                                   QJsonObject{{"source", macOf(1)},
                                               {"ts", 12},
                                               {"ranges", QJsonArray{7, QJsonObject{{"dest_node_id", "26"},
                                                                                    {"destination", 5},
                                                                                    {"range", "1"},
                                                                                    {"delta", 1.5}}}}},
                                   QJsonObject{{"source", macOf(2)}, {"ts", "garbage"}, {"ranges", "none"}},
                                   QJsonObject{{"source", macOf(3)}},
                                   QJsonObject{{"source", QJsonArray{macOf(4)}}}}}});
    // Node 4 still lacks a range report after the stored reads and is asked live; short waits keep
    // those passes brief.
    NodeRangesLoader::setWaitDivisorForTests(100);
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::Neighbors | NodeRangesLoader::NewRanges);
    loader.setDatabaseFlag(true);
    loader.setAreaUID("area-1");
    runToEnd(loader);

    const auto nbrsOf = [this](int index) {
        return NodeParameters::jsonValue(m_nodes->findNodeByMac(macOf(index))->getParameters()->value("nbrs"));
    };
    QCOMPARE(nbrsOf(1), QJsonValue(QJsonArray()));
    QCOMPARE(nbrsOf(2), QJsonValue(QJsonArray{QJsonObject{{"addr", "0104"}, {"lqi", 0}, {"ts", ""}}}));
    QCOMPARE(nbrsOf(4), QJsonValue(QJsonArray{1}));
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::Neighbors), 1);
    QVERIFY(loader.isParamsContain(NodeRangesLoader::Neighbors, macOf(3)));
    QCOMPARE(rangeReportOf(macOf(1)),
             (QJsonObject{{"ts", 12}, {"ranges", QJsonArray{QJsonObject{{"addr", ""}, {"range", 0}, {"std", 0}}}}}));
    QCOMPARE(rangeReportOf(macOf(2)), (QJsonObject{{"ts", "garbage"}, {"ranges", QJsonArray()}}));
    // A report without a time is stored without one; no time is made up for it.
    QCOMPARE(rangeReportOf(macOf(3)), (QJsonObject{{"ranges", QJsonArray()}}));
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::NewRanges), 1);
    QVERIFY(loader.isParamsContain(NodeRangesLoader::NewRanges, macOf(4)));
}

void TestNodeRangesLoader::storedAnswersMergeWhileTheNodesChange_data()
{
    // Each word selects a branch of changeOnce in the test. The last two, "stop" and "close", cut
    // the run short, while the others let it finish under constant change.
    QTest::addColumn<QString>("change");
    QTest::newRow("the stream announces new nodes") << "created";
    QTest::newRow("nodes are removed, as a commit removes them") << "removed";
    QTest::newRow("the node list is reloaded with new addresses") << "reloaded";
    QTest::newRow("the nodes restart and announce themselves") << "announced";
    QTest::newRow("the views are refreshed") << "refresh";
    QTest::newRow("an import adds and renames nodes") << "import";
    QTest::newRow("the run is stopped") << "stop";
    QTest::newRow("the project is closed") << "close";
}

// Fifty anchors' nodes and 8,600 stored range reports, with the neighbour lists the server
// collected: the database step merges them while the GUI thread changes the nodes under it,
// as the stream, a reload, a commit, a refresh, an import or a close do. The run never reads
// a node from its own thread, so nothing it merges belongs to another node, and what it
// settled is on the node that bears the MAC.
void TestNodeRangesLoader::storedAnswersMergeWhileTheNodesChange()
{
    QFETCH(QString, change);
    NodeRangesLoader::setWaitDivisorForTests(100);
    constexpr int kNodes = 50;
    // 50 nodes with 172 reports each make the 8,600. The number must stay below 1000, because the
    // range values keep the round in their last three digits.
    constexpr int kReportsPerNode = 172;
    const QList<DataNode *> nodes = addNodes(kNodes, true);
    // Announced an hour ago, while the oldest stored report is 60 + 171 = 231 s old, so all are
    // accepted at first. An announcement during the run moves this time past the reports, and they
    // are then refused.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (DataNode *node : nodes)
        node->setAnnounceTs(quint64(now - 3600));
    // Each node's reports name it in their range: a report merged into another node shows.
    for (int round = 0; round < kReportsPerNode; ++round) {
        for (int i = 1; i <= kNodes; ++i) {
            // The range carries the node's index in its thousands: node 7 in round 12 has 7012,
            // and 7012 / 1000 gives 7 again. The target is the next node, and the last one wraps
            // round to the first.
            const QJsonArray ranges{QJsonObject{{"dest_node_id", 0x100 + (i % kNodes) + 1}, {"range", 1000 * i + round}, {"delta", 1}}};
            m_sim->project().rangeMeasurements.append(
                QJsonObject{{"source", macOf(i)}, {"ts", isoUtc(-60 - round)}, {"ranges", ranges}});
        }
    }
    // Ten anchors' nodes heard every node of the project and some the project never had.
    QJsonArray heard;
    for (int i = 1; i <= kNodes; ++i)
        heard.append(QJsonObject{{"mac", macOf(i).toLower()}, {"lqi", 100 + i}, {"ts", "t"}});
    // Twenty MACs from FFEEDDCCBB00 to FFEEDDCCBB19 that no node has. The loader has to pass over
    // them among the known ones.
    for (int i = 0; i < 20; ++i)
        heard.append(QJsonObject{{"mac", QStringLiteral("FFEEDDCCBB%1").arg(i, 2, 10, QLatin1Char('0'))}, {"lqi", 1}});
    for (int i = 1; i <= 10; ++i) {
        const QString uid = m_sim->server()
                                .addItem(m_sim->projectUid(), "win_anchors", QJsonObject{{"name", QStringLiteral("A%1").arg(i)}})
                                .value("uid")
                                .toString();
        m_sim->server().openAssociation(m_sim->projectUid(), true, uid, macOf(i));
        m_sim->project().neighbors.insert(uid, heard);
    }
    // The other nodes' lists come from the stored parameters.
    for (QJsonObject &node : m_sim->project().collections["nodes"])
        node.insert("parameters", QJsonObject{{"nbrs", QJsonArray{QJsonObject{{"addr", "STORED"}}}}});
    // The stored reports come after a while, with the changes well under way.
    m_sim->server().addFault(SimFault::delay("GET", "api/range_measurement", 300));

    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::Neighbors | NodeRangesLoader::NewRanges);
    loader.setDatabaseFlag(true);
    bool done = false;
    connect(&loader, &QThread::finished, this, [&done]() { done = true; });

    // The changes, a few at each turn of the GUI thread's loop while the run works.
    int round = 0;
    // The MACs taken out during the run, so the final check can tell a node that should be gone
    // from one that was lost.
    QSet<QString> removed;
    Document *closed = nullptr;
    const auto changeOnce = [&] {
        ++round;
        if (change == "created") {
            for (int k = 0; k < 5; ++k) {
                // Indexes 100 to 249 lie outside the fifty nodes of the loader. They repeat after
                // 30 turns, so later notices announce nodes that already exist.
                const int index = 100 + (round * 5 + k) % 150;
                m_nodes->onReceiveNotify(streamNotice(QJsonObject{{"action", "created"}, {"object", "NODE"},
                                                                  {"plist", serverNode(index, 0x400 + index)}}));
            }
        } else if (change == "removed") {
            // The odd ones, one a turn.
            const int index = 1 + (2 * round) % kNodes;
            // The step of two runs through the odd indexes from 1 to 49, beginning with 3. After
            // 25 turns they are all gone, and the lookup finds nothing more to remove.
            if (DataNode *node = m_nodes->findNodeByMac(macOf(index))) {
                removed.insert(macOf(index));
                m_nodes->removeNode(node);
                // The node is destroyed while the loader may still have an answer for its MAC.
                // That answer must find no node, not an old pointer.
                m_nodes->deleteNode(node);
            }
        } else if (change == "reloaded") {
            QJsonArray list;
            // Ten more nodes than before, and ids that depend on the turn, so the addresses of the
            // known nodes change with each reload while their MACs stay.
            for (int i = 1; i <= kNodes + 10; ++i)
                list.append(serverNode(i, 0x1000 + round * 100 + i));
            m_nodes->onReceiveNodes(QJsonObject{{"nodes", list}});
        } else if (change == "announced") {
            for (int k = 0; k < 5; ++k)
                m_nodes->onReceiveNotify(streamNotice(QJsonObject{
                    {"action", "NA"}, {"mac", macOf(1 + (round * 5 + k) % kNodes)}, {"ts", double(now - round % 3)}}));
        } else if (change == "refresh") {
            m_nodes->refresh();
        } else if (change == "import") {
            m_nodes->beginBulkChange();
            for (int k = 0; k < 5; ++k) {
                const int index = 100 + (round * 5 + k) % 150;
                if (!m_nodes->findNodeByMac(macOf(index)))
                    m_nodes->insertNode(NodeItemFactory::node(QStringLiteral("imported-%1").arg(index), macOf(index)), true);
            }
            // Always one of the first fifty, which this branch never removes, so the lookup finds
            // it.
            DataNode *renamed = m_nodes->findNodeByMac(macOf(1 + round % kNodes));
            renamed->setName(QStringLiteral("renamed %1").arg(round));
            m_nodes->updateNode(renamed);
            m_nodes->endBulkChange();
        } else if (change == "stop" && round == 3) {
            loader.stop();
        } else if (change == "close" && round == 3) {
            // The order matters: the new document becomes current first, which has to end the run
            // before that call returns, and only then is the old one deleted. cleanup() deletes
            // the new one.
            closed = m_document;
            m_document = new Document();
            DocumentsManager::Instance()->setCurrentDocument(m_document);
            // The run is over once the change has been announced: the old document may go.
            QVERIFY(loader.isFinished());
            delete closed;
            // The model went with the document. The null tells the timer to make no further
            // changes.
            m_nodes = nullptr;
        }
    };
    // With an interval of 0 it fires at each turn of the event loop, between the values the loader
    // queues to this thread.
    QTimer churn;
    connect(&churn, &QTimer::timeout, this, [&] {
        if (m_nodes)
            changeOnce();
    });
    loader.start();
    // From the first stored read on, while the run waits for the server and merges.
    QTRY_VERIFY(!m_sim->server().requests("GET", "api/anchors/neighbors").isEmpty());
    churn.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    churn.stop();
    runToEnd(loader);
    // Shows that the changes really overlapped with the run. It also proves that "stop" and
    // "close", which act on the third turn, took place.
    QVERIFY(round >= 3);

    // A run that was cut short promises nothing about which nodes it settled, and after "close"
    // there is no model left to look at.
    if (change == "close" || change == "stop") {
        QVERIFY(loader.isBreak());
        return;
    }
    QVERIFY(!loader.isBreak());
    for (int i = 1; i <= kNodes; ++i) {
        const QString mac = macOf(i);
        const DataNode *node = m_nodes->findNodeByMac(mac);
        // Just the nodes taken out on purpose may be missing.
        QCOMPARE(!node, removed.contains(mac));
        if (!node)
            continue;
        const QJsonObject report = NodeParameters::jsonValue(node->getParameters()->value("range_report")).toObject();
        // A node that restarted after its reports were stored waits for a live report
        // instead; every other node there is took its own stored one.
        if (loader.isParamsContain(NodeRangesLoader::NewRanges, mac)) {
            QVERIFY2(change == "announced", qPrintable(mac));
            QVERIFY2(report.isEmpty(), qPrintable(mac));
            continue;
        }
        const int range = report.value("ranges").toArray().first().toObject().value("range").toInt();
        // The integer division gives back the index of the node the report was made for. Any other
        // result means it was stored on the wrong node.
        QVERIFY2(range / 1000 == i, qPrintable(QStringLiteral("%1 holds range %2").arg(mac).arg(range)));
        QVERIFY(!loader.isParamsContain(NodeRangesLoader::Neighbors, mac));
        QVERIFY(node->getParameters()->contains("nbrs"));
    }
}

// --- stopping ------------------------------------------------------------------------------

void TestNodeRangesLoader::stopEndsTheWait_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stop") << "stop";
    QTest::newRow("another document becomes current") << "document";
    QTest::newRow("destroyed") << "destroy";
}

void TestNodeRangesLoader::stopEndsTheWait()
{
    QFETCH(QString, how);
    const QList<DataNode *> nodes = addNodes(25, true);
    // Held by a pointer so that the "destroyed" row can delete it in the middle of the run.
    auto loader = std::make_unique<NodeRangesLoader>(nullptr, nodes, NodeRangesLoader::NewRanges);
    bool done = false;
    connect(loader.get(), &QThread::finished, this, [&done]() { done = true; });
    loader->start();
    // The first group is asked and waited for, 10 s at most.
    QTRY_COMPARE(rangeFrames().size(), 10);

    if (how == "stop") {
        loader->stop();
        // Far below the 10 s of the group's wait, so the stop has to wake the loader and not just
        // be noticed after the time-out.
        QTRY_VERIFY_WITH_TIMEOUT(done, 3000);
        QVERIFY(loader->isBreak());
    } else if (how == "document") {
        Document *previous = m_document;
        // Takes the place of the old document, so cleanup() deletes the new one and this branch
        // the old.
        m_document = new Document();
        DocumentsManager::Instance()->setCurrentDocument(m_document);
        // The run is over once the change has been announced: the old document may go.
        QVERIFY(loader->isFinished());
        QVERIFY(loader->isBreak());
        delete previous;
    } else {
        // Qt ends the program if a QThread object is destroyed while its thread runs, so the
        // destructor has to stop the run and wait for it.
        loader.reset();
    }
    QTest::qWait(200);
    // Still the ten frames of the first group: after the end, the second group must not be asked.
    QCOMPARE(rangeFrames().size(), 10);
}

void TestNodeRangesLoader::stopEndsAHeldDatabaseRead()
{
    const QList<DataNode *> nodes = addNodes(1, true);
    // The server takes the request and does not answer, which holds the loader inside its stored
    // read.
    m_sim->server().addFault(SimFault::silence("GET", "api/range_measurement"));
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::NewRanges);
    loader.setDatabaseFlag(true);
    loader.setAreaUID("area-1");
    bool done = false;
    connect(&loader, &QThread::finished, this, [&done]() { done = true; });
    CapturedLog log;
    loader.start();
    QTRY_COMPARE(m_sim->server().requests("GET", "api/range_measurement").size(), 1);
    loader.stop();
    // Without the stop the read would wait 60 s for its time-out.
    QTRY_VERIFY_WITH_TIMEOUT(done, 3000);
    QVERIFY(loader.isBreak());
    // A stop during the stored read must also skip the live passes that would follow it.
    QCOMPARE(m_sim->server().requests("POST", QueuePath).size(), 0);
    // A read that ended because of the stop is not a failure and must not be logged as one.
    QVERIFY(log.errorEntries().filter("Request saved ranges").isEmpty());
}

void TestNodeRangesLoader::stopAtAnyTimeEndsTheRun_data()
{
    QTest::addColumn<bool>("beforeStart");
    // The frames the server may have seen in the end: none if the stop came first, and the single
    // one already sent otherwise.
    QTest::addColumn<int>("framesAsked");
    QTest::newRow("stop before the thread runs") << true << 0;
    QTest::newRow("stop during the wait for a node") << false << 1;
}

// Without the stop the silent node's wait alone lasts 10 s, and the run three times that.
void TestNodeRangesLoader::stopAtAnyTimeEndsTheRun()
{
    QFETCH(bool, beforeStart);
    QFETCH(int, framesAsked);
    const QList<DataNode *> nodes = addNodes(1, true);
    m_sim->server().clearRequestLog();
    NodeRangesLoader loader(nullptr, nodes, 7);
    if (beforeStart) {
        // The stop comes before start(), so run() must respect it and not clear it when it begins.
        loader.stop();
        loader.start();
    } else {
        loader.start();
        QTRY_COMPARE(rangeFrames().size(), 1);
        loader.stop();
    }
    // wait() blocks this thread without running its event loop, so the stopped run must be able to
    // end without any help from here.
    QVERIFY(loader.wait(5000));
    QVERIFY(loader.isBreak());
    // Lets the server handle whatever was sent while this thread was blocked, so that a frame too
    // many would be counted.
    QTest::qWait(100);
    QCOMPARE(rangeFrames().size(), framesAsked);
}

void TestNodeRangesLoader::endedSessionEndsTheRun_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("while the stored ranges are read") << true;
    QTest::newRow("while the nodes are asked") << false;
}

// The server ends the session in the middle of the run: the run stops there, instead of
// reading group after group that is refused or asking nodes whose answers no longer come,
// and the loader says why.
void TestNodeRangesLoader::endedSessionEndsTheRun()
{
    QFETCH(bool, database);
    const QList<DataNode *> nodes = addNodes(60, true);
    m_sim->server().clearRequestLog();
    // Ends the sessions once only, at the first request that matters for the row. Later requests
    // then meet a server that has already ended them.
    bool ended = false;
    connect(&m_sim->server(), &SimServer::requestReceived, this, [&](const SimRequest &request) {
        // Either the first stored-range read or the first range frame, so the session ends in the
        // middle of the step the row is about.
        const bool first = database ? request.path.endsWith("api/range_measurement") : !rangeFrameMac(request).isEmpty();
        if (first && !ended) {
            ended = true;
            m_sim->server().endSessions();
        }
    });
    NodeRangesLoader loader(nullptr, nodes, NodeRangesLoader::NewRanges);
    loader.setDatabaseFlag(database);
    runToEnd(loader, 40000);

    QVERIFY(ended);
    QVERIFY(loader.isBreak());
    QVERIFY2(loader.getRefusal().contains("Log in again"), qPrintable(loader.getRefusal()));
    if (database) {
        // The first group's read, refused, was the last: no node was asked either.
        const QList<SimRequest> reads = m_sim->server().requests("GET", "api/range_measurement");
        QVERIFY(!reads.isEmpty());
        // The same group may have been asked for again, so the number of reads is left open. What
        // must not happen is a read for the second group, which would have another query.
        for (const SimRequest &read : reads)
            QCOMPARE(read.query, reads.first().query);
        QVERIFY(rangeFrames().isEmpty());
    } else {
        // Far from the three passes over six groups of ten.
        QVERIFY2(rangeFrames().size() < 60, qPrintable(QString::number(rangeFrames().size())));
    }
    // Neither a refused read nor an unanswered frame settles a node, so all sixty are still
    // outstanding.
    QCOMPARE(loader.getParamsCount(NodeRangesLoader::NewRanges), 60);
}

MORVANDE_TEST_MAIN(TestNodeRangesLoader)
#include "tst_noderangesloader.moc"
