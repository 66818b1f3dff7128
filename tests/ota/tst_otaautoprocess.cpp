/*
 * Runs an automatic OTA update process against a simulated server and fleet of nodes, and checks
 * it from outside: by the labels it emits, its node counters, its debug trace and the messages the
 * server received. A test first builds nodes and a document through the shared fixture, then makes
 * the process, then runs it to the end while the main thread keeps its event loop going. Handlers
 * connected directly to the label signal run on the worker thread, which lets a test cancel or
 * sample state at an exact point of the run. Two tests start no run and call the batch ordering
 * and the percentage calculation directly. The simulation, the fixture and the firmware record
 * live for the whole class, while labels, violations and nodes are cleared after each test
 * function or data row.
 */
#include "common/log.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "network/apibase.h"
#include "ota/otaautoprocess.h"
#include "simserver/firmwarebuilder.h"
#include "simserver/simfault.h"
#include "simserver/simnodes.h"
#include "simserver/simotafleet.h"
#include "simserver/simrequest.h"
#include "simserver/simserver.h"
#include "support/capturedlog.h"
#include "support/otaautofixture.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Request path of the command queue; one test delays its answer here and waits for a request to
// arrive on it.
const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
// Shortens the periods of the process so that a run takes seconds at most. Simulated delays that
// must fit those periods are divided by it too: 3000 / 40 gives a lag of 75 ms.
constexpr int kDivisor = 40;

// Gives node i a fixed 12-digit address: 1 becomes "001122330001" and 10 becomes "00112233000A".
// The number is padded to four hex digits, so i has to stay within 0xFFFF to keep the length.
QString mac(int i)
{
    return QStringLiteral("00112233%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

// Short address in the same four-digit form as the tail of mac(i), so 10 gives "000A"; neighbour
// lists name nodes by it.
QString addr(int i)
{
    return QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

// Builds a neighbour list in which each given node is heard with the same link quality, so that no
// neighbour is preferred for its signal.
QJsonArray hears(const QList<int> &ids)
{
    QJsonArray out;
    for (int id : ids)
        out.append(QJsonObject{{"addr", addr(id)}, {"lqi", 90}});
    return out;
}

// Node i, on external power, with the neighbour list the simulated node reports.
QJsonObject nodeDescription(int i, const QString &type, const QString &parent, const QJsonArray &nbrs = {},
                     const QJsonObject &params = {})
{
    // A test makes a node the root of its tree by passing the node's own mac as parent, as in
    // nodeDescription(1, "WIN", mac(1)).
    return QJsonObject{{"mac", mac(i)}, {"id", i}, {"type", type}, {"parent", parent}, {"nbrs", nbrs},
                       {"params", params}};
}

// The targets of the generic frames of one command, in the order posted.
QStringList framesTo(const QList<QJsonValue> &messages, int command)
{
    QStringList out;
    for (const QJsonValue &message : messages) {
        // Frames are posted as strings and parameter writes as JSON objects, so objects are passed
        // over here. The addresses come out as the frame carries them, which is why callers
        // compare them with fullMacAddress(mac(i)) and not with mac(i).
        SimNodes::Frame frame;
        if (message.isString() && SimNodes::parseFrame(message.toString(), &frame) && frame.command == command)
            out << frame.mac;
    }
    return out;
}

// Looks for a parameter write that sets "ota_fw". A frame posted as a string is no object, so
// toObject() gives an empty one and the frame is passed over without a type check.
bool writesOtaFw(const QList<QJsonValue> &messages)
{
    for (const QJsonValue &message : messages) {
        if (message.toObject().value("plist").toObject().contains("ota_fw"))
            return true;
    }
    return false;
}

// Builds one entry of a package's component list around a freshly built block image. The same git
// number goes into the image and, as eight upper-case hex digits, into the entry: 0x00A70100
// becomes "00A70100".
QVariantMap component(int sn, const QString &arch, quint32 git, const QString &fileName)
{
    FirmwareBlockImage image;
    image.body = FirmwareBuilder::body(928);
    image.git = git;
    image.version = "1.0";
    const QByteArray content = FirmwareBuilder::blockImage(image);
    QVariantMap out{{"SN", sn},          {"ChipID", 0},      {"FileType", 1},
                    {"FileName", fileName}, {"Content", content}, {"Size", content.size()},
                    {"CRC", "0000CAFE"}, {"GIT", QStringLiteral("%1").arg(git, 8, 16, QLatin1Char('0')).toUpper()}};
    // A null arch leaves the key out altogether, which is a different input from an empty ArchId;
    // the cancel test passes QString() to get components bound to no architecture.
    if (!arch.isNull())
        out.insert("ArchId", arch);
    return out;
}

// One progress update as it was emitted, kept so that a test can look at the whole sequence once
// the run has ended.
struct Label {
    QString text;
    double percent;
};

} // namespace

// Each test function, or each row of its data, gets its own nodes and process. The checks common
// to all runs sit in process() and cleanup(), so a new test that makes its process through
// process() has them without further code.
class TestOtaAutoProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void fullRunFillsFromTheBridgeAndAppliesFromTheLeaves();
    void silentNodeStaysInactiveUntilRetry();
    void neighbourTargetWithoutPagesYetIsWatched();
    void nothingToDo_data();
    void nothingToDo();
    void componentsAndArchitectures();
    void cancelDuringLoading();
    void cancelDuringApply();
    void abortEndsTheRequestInFlight();
    void refusedRequestsEndTheRunAndSayWhy_data();
    void refusedRequestsEndTheRunAndSayWhy();

    void takeLastRelatives_data();
    void takeLastRelatives();
    void progress_data();
    void progress();

private:
    // A process on the fixture's nodes whose every progress update is checked on the worker
    // thread: the counters add up to the nodes and every node is listed once.
    std::unique_ptr<OTAAutoProcess> process(const QVariantMap &record);
    // Returns false if the process was still running after timeoutMs; by then it has been aborted
    // and waited for, so the caller may destroy it either way.
    bool runToEnd(OTAAutoProcess &p, int timeoutMs = 60000);

    SimFixture m_sim;
    std::unique_ptr<OtaAutoFixture> m_fixture;
    QVariantMap m_record;
    // Filled on the worker thread during a run without a lock, so read it only after the process
    // has finished.
    QList<Label> m_labels;
    // Counter mismatches seen during a run. They are collected because a QVERIFY inside the
    // handler would only return from the handler, not from the test; cleanup() turns them into a
    // failure.
    QStringList m_violations;
};

void TestOtaAutoProcess::initTestCase()
{
    // Comes before any node or process exists, since signals and variants can carry document types
    // only once these are known to the meta-type system.
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_fixture = std::make_unique<OtaAutoFixture>(m_sim);
    m_record = OtaAutoFixture::moduleRecord("process");
    QVERIFY(!m_record.isEmpty());
    // The tests read the debug trace of the process, so debug output stays on from here until
    // cleanupTestCase().
    Log::setDebug(true);
}

void TestOtaAutoProcess::cleanupTestCase()
{
    Log::setDebug(false);
    // The fixture holds on to m_sim, so it is released explicitly while the simulation still
    // exists.
    m_fixture.reset();
}

void TestOtaAutoProcess::cleanup()
{
    // Judges the progress updates of the test that has just ended, on top of that test's own
    // checks.
    QVERIFY2(m_violations.isEmpty(), qPrintable(m_violations.join('\n')));
    m_violations.clear();
    m_labels.clear();
    m_fixture->tearDown();
}

// Call it after the fixture has built its nodes: both the node list and the expected count are
// taken here, once. Checks and label recording are connected before the caller can connect its own
// handlers, so they run first for each label.
std::unique_ptr<OTAAutoProcess> TestOtaAutoProcess::process(const QVariantMap &record)
{
    auto p = std::make_unique<OTAAutoProcess>(nullptr, m_fixture->nodes(), record);
    p->setTiming(OTA::AutoTiming().scaledPeriods(kDivisor));
    // The handler keeps a plain pointer because ownership goes to the caller. The process is also
    // the context object of the connection, so the handler cannot outlive it.
    OTAAutoProcess *raw = p.get();
    const int count = m_fixture->nodes().size();
    connect(
        raw, &OTAAutoProcess::LabelStateChanged, raw,
        [this, raw, count](const QString &text, double percent) {
            const OTA::Statistic s = raw->getStatistic();
            const QList<DataNode *> nodes = raw->getNodes();
            const int sum = s.inProcess + s.inactive + s.updated + s.canceled;
            // Three ways to lose a node are told apart. With four nodes, one listed twice and
            // another missing still gives a list of 4, but the set has only 3 members.
            if (sum != count || nodes.size() != count || QSet<DataNode *>(nodes.begin(), nodes.end()).size() != count)
                m_violations << QStringLiteral("%1: counters %2, listed %3").arg(text).arg(sum).arg(nodes.size());
            m_labels.append({text, percent});
        },
        Qt::DirectConnection);
    return p;
}

bool TestOtaAutoProcess::runToEnd(OTAAutoProcess &p, int timeoutMs)
{
    p.start();
    // qWaitFor keeps handling events of the main thread while the worker runs; a plain wait() here
    // would block queued deliveries to this thread until the timeout.
    const bool ended = QTest::qWaitFor([&p] { return p.isFinished(); }, timeoutMs);
    if (!ended) {
        // A process that hangs must not be destroyed while its thread runs, so it is told to abort
        // and then joined before the failure is reported.
        p.setAction(OTA::Abort);
        p.wait();
    }
    // Delivers what the worker queued for this thread just before it ended, so that the caller's
    // checks see the final state.
    QCoreApplication::processEvents();
    return ended;
}

void TestOtaAutoProcess::fullRunFillsFromTheBridgeAndAppliesFromTheLeaves()
{
    // The firmware version each node reports before the update; the last check expects to find it
    // again in "ota_firmware_from".
    const QJsonObject before{{"fw_str", "0.9.1"}};
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1), {}, before), nodeDescription(2, "WIN", mac(1), hears({1}), before),
                              nodeDescription(3, "WIN", mac(1), hears({1}), before), nodeDescription(4, "TO", mac(2), hears({2}), before)},
                             true, m_record));
    auto p = process(m_record);
    CapturedLog log(true);
    QVERIFY(runToEnd(*p));

    // The tree is 1 on top, 2 and 3 below it, and 4 below 2. Each node hears only its parent, so
    // the image can travel only 1 -> 2, 1 -> 3 and 2 -> 4 once node 1 has it from the gateway.
    const QStringList trace = log.debugEntries();
    const QStringList gateway = trace.filter("Node is found for downloading from gateway");
    QVERIFY2(!gateway.isEmpty(), qPrintable(trace.join('\n')));
    QCOMPARE(gateway.first(), "\t\t Node is found for downloading from gateway (" + mac(1) + ")");
    const QString pair = QStringLiteral("\t\t Pair is found for downloading from neighbor (%1 -> %2)");
    QVERIFY(trace.contains(pair.arg(mac(1), mac(2))));
    QVERIFY(trace.contains(pair.arg(mac(1), mac(3))));
    QVERIFY(trace.contains(pair.arg(mac(2), mac(4))));

    const QStringList applied = framesTo(m_fixture->queueMessages(), 17);
    auto at = [&applied](int i) { return applied.indexOf(fullMacAddress(mac(i))); };
    // Presence is checked before order: indexOf() gives -1 for a missing node, and -1 would pass
    // as "earlier" in the comparisons below.
    QVERIFY2(at(1) >= 0 && at(2) >= 0 && at(3) >= 0 && at(4) >= 0, qPrintable(applied.join(' ')));
    // Children are applied before their parent, since a parent that restarts would cut them off
    // from their command. Only 4 before 2, and 2 and 3 before 1, is required; the order between 2
    // and 3 is left open.
    QVERIFY(at(4) < at(2));
    QVERIFY(at(2) < at(1) && at(3) < at(1));

    const OTA::Statistic s = p->getStatistic();
    QCOMPARE(QList<int>({s.inProcess, s.inactive, s.updated, s.canceled}), QList<int>({0, 0, 4, 0}));
    QVERIFY(!m_labels.isEmpty());
    QCOMPARE(m_labels.last().text, QString("Finish auto OTA process"));
    QCOMPARE(m_labels.last().percent, 100.0);
    for (DataNode *node : m_fixture->nodes()) {
        // The parameters may still change after the run has ended, so the value is polled with the
        // event loop running instead of read once.
        QTRY_COMPARE(NodeParameters::toHash(node->getParameters()->value("ota_fw")).value("git").toString(),
                     QString("00000000"));
        QCOMPARE(node->value("ota_firmware_from").toStringList(), QStringList{"0.9.1"});
    }
}

void TestOtaAutoProcess::silentNodeStaysInactiveUntilRetry()
{
    // 1 fills from the gateway, 2 never answers, 3 stalls and is black-listed.
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(2)), nodeDescription(3, "WIN", mac(3))}, true,
                             m_record));
    // Two different failures: node 2 answers nothing at all, while node 3 answers but its download
    // makes no headway. The first leads to the inactive list, the second to the black list.
    m_sim.server().nodes()->setNodeSilent(m_sim.projectUid(), mac(2), true);
    m_sim.server().otaFleet()->setPagingPaused(mac(3), true);
    auto p = process(m_record);
    CapturedLog log(true);
    QVERIFY(runToEnd(*p));
    QVERIFY(log.debugEntries().contains("\t\t Moved to inactive list (1 node): " + mac(2)));
    // With three nodes in total, one inactive and one updated, the black-listed node 3 is in
    // neither of these counters.
    QCOMPARE(p->getStatistic().inactive, 1);
    QCOMPARE(p->getStatistic().updated, 1);
    QCOMPARE(p->list(OTAAutoProcess::InactiveList), QList<DataNode *>{m_fixture->node(mac(2))});
    QCOMPARE(p->blackNodes(), QSet<QString>{mac(3)});

    // Retry: the silent node is asked again, and the run starts without black lists.
    m_sim.server().clearRequestLog();
    // The marker tells "no label came yet" from "the black lists were empty". The handler replaces
    // it on the first label only, so what is checked is the state at the start of the retry and
    // not what the run adds later.
    QSet<QString> blackAtStart{QStringLiteral("not read")};
    connect(
        p.get(), &OTAAutoProcess::LabelStateChanged, p.get(),
        [&, raw = p.get()] {
            if (blackAtStart.contains("not read"))
                blackAtStart = raw->blackNodes() + raw->blackPairs();
        },
        Qt::DirectConnection);
    // The same object is started a second time; setting the action back to Load comes before
    // start(), which runToEnd() calls.
    p->setAction(OTA::Load);
    QVERIFY(runToEnd(*p));
    QVERIFY(blackAtStart.isEmpty());
    // Counts messages addressed to node 2 since the request log was cleared, so those of the first
    // run cannot satisfy the check.
    int toSilent = 0;
    for (const QJsonValue &message : m_fixture->queueMessages())
        toSilent += message.toObject().value("mac").toString() == mac(2) ? 1 : 0;
    QVERIFY(toSilent > 0);
    QCOMPARE(p->getStatistic().inactive, 1);
}

void TestOtaAutoProcess::neighbourTargetWithoutPagesYetIsWatched()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(1), hears({1}))}, true, m_record));
    // Three idle polls of the watch read 0 of 0 pages.
    m_sim.server().otaFleet()->setNeighborStatusLagMs(mac(2), 3000 / kDivisor);
    auto p = process(m_record);
    CapturedLog log(true);
    QVERIFY(runToEnd(*p));
    const QStringList trace = log.debugEntries();
    QVERIFY(trace.contains("\t\t Pair is found for downloading from neighbor (" + mac(1) + " -> " + mac(2) + ")"));
    // A target that reports no pages yet must be neither given up as a pair nor sent to the
    // gateway instead; either would show in the trace.
    QVERIFY(trace.filter("Added into black pair").isEmpty());
    QVERIFY(!trace.contains("\t\t Node is found for downloading from gateway (" + mac(2) + ")"));
    QCOMPARE(p->getStatistic().updated, 2);
}

// Each row takes away exactly one thing that a run needs and leaves the other two in place.
void TestOtaAutoProcess::nothingToDo_data()
{
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("nodes");
    QTest::addColumn<bool>("components");

    QTest::newRow("no document") << false << true << true;
    QTest::newRow("no nodes") << true << false << true;
    QTest::newRow("empty component list") << true << true << false;
}

void TestOtaAutoProcess::nothingToDo()
{
    QFETCH(bool, document);
    QFETCH(bool, nodes);
    QFETCH(bool, components);
    QList<QJsonObject> descriptions;
    if (nodes)
        descriptions = {nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(1), hears({1}))};
    QVERIFY(m_fixture->build(descriptions, true, m_record));
    QVariantMap record = m_record;
    if (!components)
        record = QVariantMap{{"FileType", 0}, {"FileName", "empty.fw"}, {"Components", QVariantList()}};
    // The process works for the project current when it is made.
    if (!document)
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    auto p = process(record);
    CapturedLog log;
    QVERIFY(runToEnd(*p));
    // Put back before the remaining checks, because a failing check returns from the function at
    // once.
    DocumentsManager::Instance()->setCurrentDocument(m_fixture->document());

    const QList<QJsonValue> sent = m_fixture->queueMessages();
    QVERIFY(!writesOtaFw(sent));
    QVERIFY(framesTo(sent, 17).isEmpty() && framesTo(sent, 1).isEmpty());
    // Without a document the run stops before its first label. The other two rows still go through
    // to the final label at 100 percent, which the code after this branch checks.
    if (!document) {
        QVERIFY(log.errorEntries().contains("OTAAutoProcess::run() : document is null"));
        QVERIFY(m_labels.isEmpty());
        return;
    }
    QVERIFY(!m_labels.isEmpty());
    QCOMPARE(m_labels.last().text, QString("Finish auto OTA process"));
    QCOMPARE(m_labels.last().percent, 100.0);
}

void TestOtaAutoProcess::componentsAndArchitectures()
{
    // Node 1 is of architecture 701, node 2 of 702; the third component's 705 matches nobody.
    const QJsonObject arch701{{"hw_info", QJsonObject{{"ver", 7}, {"rev", 1}}}};
    const QJsonObject arch702{{"hw_info", QJsonObject{{"ver", 7}, {"rev", 2}}}};
    QVariantMap package{{"FileType", 0},
                        {"FileName", "package.fw"},
                        {"Components", QVariantList{component(1, "701", 0x00A70100, "a701.bin"),
                                                    component(1, "702", 0x00A70200, "a702.bin"),
                                                    component(2, "705", 0x00A70500, "a705.bin")}}};
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1), {}, arch701), nodeDescription(2, "WIN", mac(2), {}, arch702)}, true,
                             package));
    auto p = process(package);
    // Sampled on the worker thread while the first component is loading, as the lists are dealt
    // out anew for the next component. Node 2 has to be skipped at that moment although it is
    // updated later.
    QList<DataNode *> skippedWhileFirst;
    connect(
        p.get(), &OTAAutoProcess::LabelStateChanged, p.get(),
        [&, raw = p.get()](const QString &text) {
            if (text.startsWith("a701.bin (1/3): Downloading firmware") && skippedWhileFirst.isEmpty())
                skippedWhileFirst = raw->list(OTAAutoProcess::SkippedList);
        },
        Qt::DirectConnection);
    CapturedLog log(true);
    QVERIFY(runToEnd(*p));

    QStringList prefixes;
    for (const Label &label : qAsConst(m_labels)) {
        // "a701.bin (1/3): Downloading firmware" gives "a701.bin (1/3)". The test for ": " is
        // needed because section() returns the whole text when the separator is absent.
        const QString prefix = label.text.section(": ", 0, 0);
        if (label.text.contains(": ") && !prefixes.contains(prefix))
            prefixes << prefix;
    }
    // The third component is skipped before any progress, and the run's last label names no component.
    QCOMPARE(prefixes, QStringList({"a701.bin (1/3)", "a702.bin (2/3)"}));
    QCOMPARE(skippedWhileFirst, QList<DataNode *>{m_fixture->node(mac(2))});
    // Components are handled one after the other, so node 1 gets its apply command before node 2,
    // and neither gets a second one from the component of the other architecture.
    QCOMPARE(framesTo(m_fixture->queueMessages(), 17),
             QStringList({fullMacAddress(mac(1)), fullMacAddress(mac(2))}));

    const QStringList trace = log.debugEntries();
    const int third = trace.indexOf("<< Start: 3/3 a705.bin");
    QVERIFY(third > 0);
    // mid() with a length of 1 gives an empty list if the start entry is the last, so the
    // comparison fails cleanly instead of reading past the end.
    QCOMPARE(trace.mid(third + 1, 1), QStringList("<< Skip all nodes for: a705.bin"));
    QVERIFY(trace.mid(third).filter("\t Apply firmware").isEmpty());
    QVERIFY(trace.mid(third).filter("\t Cancel firmware").isEmpty());
}

void TestOtaAutoProcess::cancelDuringLoading()
{
    QVariantMap package{{"FileType", 0},
                        {"FileName", "package.fw"},
                        {"Components", QVariantList{component(1, QString(), 0x00B10000, "b1.bin"),
                                                    component(2, QString(), 0x00B20000, "b2.bin")}}};
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(1), hears({1}))}, true, package));
    auto p = process(package);
    connect(
        p.get(), &OTAAutoProcess::LabelStateChanged, p.get(),
        [raw = p.get()](const QString &text) {
            // The cancel is given from inside the label signal, on the worker thread, so it lands
            // while the first component is loading, whatever the speed of the machine.
            if (text.startsWith("b1.bin (1/2): Downloading firmware"))
                raw->setAction(OTA::Cancel);
        },
        Qt::DirectConnection);
    CapturedLog log(true);
    QVERIFY(runToEnd(*p));
    const QStringList trace = log.debugEntries();
    QVERIFY(framesTo(m_fixture->queueMessages(), 17).isEmpty());
    // One cancel for the component being loaded is enough; the second component must not even be
    // started.
    QCOMPARE(trace.filter("\t Cancel firmware for ").size(), 1);
    QVERIFY(!trace.contains("<< Start: 2/2 b2.bin"));
    QCOMPARE(p->getStatistic().canceled, 2);
    // The last word of an aborted run of two components names no component.
    QCOMPARE(m_labels.last().text, QString("Finish auto OTA process"));
    QCOMPARE(m_labels.last().percent, 100.0);
}

void TestOtaAutoProcess::cancelDuringApply()
{
    // A chain 1 <- 2 <- 3: three batches, leaves first.
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(1), hears({1})),
                              nodeDescription(3, "WIN", mac(2), hears({2}))},
                             true, m_record));
    auto p = process(m_record);
    // Touched only by the handler on the worker thread. The count grows only for the "Updating
    // devices" text, because && stops before the increment for other labels.
    int applyLabels = 0;
    connect(
        p.get(), &OTAAutoProcess::LabelStateChanged, p.get(),
        [&applyLabels, raw = p.get()](const QString &text) {
            // The second label of the apply comes after the first batch's commands.
            if (text == "Updating devices" && ++applyLabels == 2)
                raw->setAction(OTA::Cancel);
        },
        Qt::DirectConnection);
    QVERIFY(runToEnd(*p));
    // Node 3 is the only leaf and so forms the first batch alone; the cancel comes before the
    // batches of 2 and 1.
    QCOMPARE(framesTo(m_fixture->queueMessages(), 17), QStringList{fullMacAddress(mac(3))});
    const OTA::Statistic s = p->getStatistic();
    // Node 3 counts as canceled too, although its apply command had already been sent.
    QCOMPARE(QList<int>({s.inProcess, s.inactive, s.updated, s.canceled}), QList<int>({0, 0, 0, 3}));
    bool cancelShown = false;
    for (const Label &label : qAsConst(m_labels))
        cancelShown = cancelShown || (label.text == "Canceling OTA" && label.percent == 0.0);
    QVERIFY(cancelShown);
}

void TestOtaAutoProcess::abortEndsTheRequestInFlight()
{
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1))}, true, m_record));
    m_sim.server().addFault(SimFault::delay("POST", kQueue, 10000));
    auto p = process(m_record);
    p->start();
    // The abort has to meet a request that is already waiting for its answer; given earlier, it
    // could end the run before anything was sent.
    QTRY_VERIFY(!m_sim.server().requests("POST", kQueue).isEmpty());
    QElapsedTimer held;
    held.start();
    p->setAction(OTA::Abort);
    // The answer is held back for 10 s, so ending within 5 s shows that the request was cut off
    // and not waited out.
    QVERIFY(p->wait(5000));
    QVERIFY(held.elapsed() < 5000);
    QCoreApplication::processEvents();
    QCOMPARE(m_labels.last().text, QString("Finish auto OTA process"));
    QCOMPARE(m_labels.last().percent, 100.0);
}

// The server ends the session (a restart that forgets its sessions): before the run, or while
// the firmware is loading. The run stops at the first refusal instead of asking on (the
// nodes would never answer), says why, and can run again once the session is back.
void TestOtaAutoProcess::refusedRequestsEndTheRunAndSayWhy_data()
{
    QTest::addColumn<bool>("beforeTheRun");
    QTest::newRow("ended before the run") << true;
    QTest::newRow("ended while loading") << false;
}

void TestOtaAutoProcess::refusedRequestsEndTheRunAndSayWhy()
{
    QFETCH(bool, beforeTheRun);
    QVERIFY(m_fixture->build({nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(1), hears({1})),
                              nodeDescription(3, "WIN", mac(1), hears({1}))},
                             true, m_record));
    SimServer &server = m_sim.server();
    // The fixture's account logs in with the same token in every test: it comes back after.
    struct SessionsBack {
        SimServer &server;
        const decltype(SimState::tokens) tokens;
        // Runs on every way out of the test, including a failed check that returns early. The copy
        // is taken before the sessions are ended, and the process, declared later, is destroyed
        // before the tokens return.
        ~SessionsBack() { server.state().tokens = tokens; }
    } sessionsBack{server, server.state().tokens};
    if (beforeTheRun)
        server.endSessions();
    auto p = process(m_record);
    // Lets the handler end the sessions once only; further downloading labels must not end a
    // session that was opened again since.
    bool ended = false;
    connect(
        p.get(), &OTAAutoProcess::LabelStateChanged, &server,
        [&server, &ended](const QString &text) {
            if (!ended && text.contains("Downloading firmware")) {
                ended = true;
                server.endSessions();
            }
        },
        Qt::QueuedConnection);
    // Comes after the nodes are built, so that the search for the first refusal below sees only
    // requests of this run.
    server.clearRequestLog();
    QVERIFY(runToEnd(*p, 20000));

    const QString refusal = p->getRefusal();
    QVERIFY2(refusal.contains("The server refused the request") && refusal.contains("401")
                 && refusal.contains("\"Login\" in the \"File\" menu"),
             qPrintable(refusal));
    QCOMPARE(p->getAction(), OTA::Abort);
    // Refused, the run asks nothing more: no firmware is applied, and the requests after the
    // first refusal are those of the token's repair.
    QVERIFY(framesTo(m_fixture->queueMessages(), 17).isEmpty());
    const QList<SimRequest> log = server.requestLog();
    // Index of the first request answered with 401. The limit below counts that request too: with
    // the refusal at index 5 the log may hold 8 entries at most, the refused one and two after it.
    int first = 0;
    while (first < log.size() && log.at(first).status != 401)
        ++first;
    QVERIFY(first < log.size());
    QVERIFY2(log.size() - first <= 3, qPrintable(server.requestLines().mid(first).join('\n')));
    QCOMPARE(m_labels.last().text, QString("Finish auto OTA process"));
}

void TestOtaAutoProcess::takeLastRelatives_data()
{
    QTest::addColumn<QStringList>("parents"); // node i + 1 names this parent
    QTest::addColumn<QList<QList<int>>>("batches");
    QTest::addColumn<QList<int>>("left");

    // Each batch lists the nodes that one call must take, in order; "left" is what remains in the
    // list after the last call.
    QTest::newRow("router and two nodes below") << QStringList{mac(3), mac(3), QString()}
                                                << QList<QList<int>>{{1, 2}, {3}} << QList<int>{};
    // A node naming itself as parent must not count as its own child, or the bridge would never
    // become a leaf.
    QTest::newRow("bridge is its own parent") << QStringList{mac(1), mac(1)} << QList<QList<int>>{{2}, {1}}
                                              << QList<int>{};
    QTest::newRow("parents in lower case") << QStringList{QString(), mac(1).toLower()}
                                           << QList<QList<int>>{{2}, {1}} << QList<int>{};
    // Node 3 is a leaf and goes first. Nodes 1 and 2 each remain a parent of the other, so the
    // next call takes nothing; a caller has to treat an empty batch as the end, not as a reason to
    // try again.
    QTest::newRow("two nodes parent of each other")
        << QStringList{mac(2), mac(1), mac(1)} << QList<QList<int>>{{3}, {}} << QList<int>{1, 2};
}

void TestOtaAutoProcess::takeLastRelatives()
{
    QFETCH(QStringList, parents);
    QFETCH(QList<QList<int>>, batches);
    QFETCH(QList<int>, left);
    QList<QJsonObject> descriptions;
    for (int i = 0; i < parents.size(); ++i)
        descriptions.append(nodeDescription(i + 1, "WIN", parents.at(i)));
    QVERIFY(m_fixture->build(descriptions, false));
    OTAAutoProcess p(nullptr, m_fixture->nodes(), m_record);
    QList<DataNode *> nodes = m_fixture->nodes();
    // A null entry must be dropped along the way: it is expected neither in a batch nor among the
    // remaining nodes.
    nodes.append(nullptr);
    for (const QList<int> &expected : batches) {
        QList<DataNode *> batch;
        for (int i : expected)
            batch.append(m_fixture->node(mac(i)));
        // Each call removes what it returns from the list passed in, so the next expected batch
        // depends on the calls before it.
        QCOMPARE(p.takeLastRelatives(nodes), batch);
    }
    QList<DataNode *> remaining;
    for (int i : left)
        remaining.append(m_fixture->node(mac(i)));
    QCOMPARE(nodes, remaining);
}

void TestOtaAutoProcess::progress_data()
{
    QTest::addColumn<int>("task");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QJsonObject>>("inProcess"); // node parameters
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("canceled");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("percent");

    // Read from the record loaded in initTestCase(), which Qt Test runs before the data functions,
    // so that the simulated status matches the image of the process.
    const QString git = m_record.value("GIT").toString();
    const QString crc = m_record.value("CRC").toString();
    const int size = m_record.value("Size").toInt();
    // Parameters of a node told to load this image, with "received" of 4 pages there. loading(1)
    // and loading(3) together make 4 of 8 pages.
    auto loading = [&](int received) {
        return QJsonObject{{"ota_fw", QJsonObject{{"git", git}, {"crc", crc}, {"size", size}, {"addr", "0000"}}},
                           {"ota_s", QJsonObject{{"git", git}, {"crc", crc}, {"p_r", received}, {"p_t", 4}}}};
    };
    const QJsonObject nbrs{{"nbrs", QJsonArray()}};

    // A component's own share is scaled as share x 95 + 5. With no node in process the loading
    // share is 0.94, giving 0.94 x 95 + 5 = 94.3.
    QTest::newRow("nothing in process") << int(OTA::TaskFromGateway) << 0 << 1 << QList<QJsonObject>{} << 0 << 0
                                        << "Downloading firmware" << 94.3;
    QTest::newRow("neighbour lists 2 of 4") << int(OTA::TaskNeighbors) << 0 << 1
                                            << QList<QJsonObject>{nbrs, nbrs, {}, {}} << 0 << 0
                                            << "Initializing update" << 4.0;
    QTest::newRow("second of two components") << int(OTA::TaskApply) << 1 << 2 << QList<QJsonObject>{} << 0 << 0
                                              << "image.bin (2/2): Updating devices" << (0.94 + 1) * 95 / 2 + 5;
    // Both loading, both with a status: 5 + 5 + 84 x 4/8; one completed of one: + 4.
    QTest::newRow("half the pages") << int(OTA::TaskFromNeighbor) << 0 << 1
                                    << QList<QJsonObject>{loading(1), loading(3)} << 1 << 0 << "Downloading firmware"
                                    << (56.0 / 100) * 95 + 5;
    QTest::newRow("cancel with a canceled node") << int(OTA::TaskCancel) << 1 << 2
                                                 << QList<QJsonObject>{loading(1)} << 0 << 1 << "Canceling OTA" << 0.0;
    QTest::newRow("final") << int(OTA::TaskFinish) << 0 << 1 << QList<QJsonObject>{loading(1)} << 0 << 0
                           << "Finish auto OTA process" << 100.0;
    // The end of the run is no component's: no prefix.
    QTest::newRow("final of two components") << int(OTA::TaskFinish) << 1 << 2 << QList<QJsonObject>{loading(1)} << 0
                                             << 0 << "Finish auto OTA process" << 100.0;
    // Nodes that report more pages than the image has count as full, never past it.
    QTest::newRow("more pages than in total") << int(OTA::TaskFromGateway) << 0 << 1
                                              << QList<QJsonObject>{loading(9), loading(40)} << 1 << 0
                                              << "Downloading firmware" << (98.0 / 100) * 95 + 5;
    // 40 pages count as 4 of 4, so the share is 5 + 5 + 84 + 4 = 98. As the second of two
    // components that is 1.98 x 95 / 2 + 5 = 99.05, still below the 100 kept for the end.
    QTest::newRow("more pages than in total, last component")
        << int(OTA::TaskFromGateway) << 1 << 2 << QList<QJsonObject>{loading(40)} << 1 << 0
        << "image.bin (2/2): Downloading firmware" << (0.98 + 1) * 95 / 2 + 5;
}

void TestOtaAutoProcess::progress()
{
    QFETCH(int, task);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QList<QJsonObject>, inProcess);
    QFETCH(int, completed);
    QFETCH(int, canceled);
    QFETCH(QString, label);
    QFETCH(double, percent);

    QList<QJsonObject> descriptions;
    int id = 1;
    for (const QJsonObject &params : inProcess)
        descriptions.append(nodeDescription(id++, "WIN", QString(), {}, params));
    // Nodes are numbered from 1 but listed from 0: with two nodes in process this is 3, so the
    // list splits at index 2. The split relies on the fixture keeping the order of the
    // descriptions.
    const int firstOther = id;
    for (int i = 0; i < completed + canceled; ++i)
        descriptions.append(nodeDescription(id++, "WIN", QString()));
    QVERIFY(m_fixture->build(descriptions, false));
    OTAAutoProcess p(nullptr, m_fixture->nodes(), m_record);
    const QList<DataNode *> nodes = m_fixture->nodes();
    p.setList(OTAAutoProcess::InProcessList, nodes.mid(0, firstOther - 1));
    p.setList(OTAAutoProcess::CompletedList, nodes.mid(firstOther - 1, completed));
    p.setList(OTAAutoProcess::CanceledList, nodes.mid(firstOther - 1 + completed));
    p.m_componentIndex = index;
    p.m_componentCount = count;
    QSignalSpy spy(&p, &OTAAutoProcess::LabelStateChanged);
    // Called directly on a process that was never started, so the signal is emitted in this thread
    // and the spy is filled when the call returns.
    p.updateUI(OTA::eTask(task));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toString(), label);
    // An absolute tolerance also works for the expected 0.0 of the cancel row, where Qt's relative
    // comparison of doubles does not.
    QVERIFY2(qAbs(spy.first().at(1).toDouble() - percent) < 1e-9,
             qPrintable(QString::number(spy.first().at(1).toDouble(), 'f', 6)));
}

MORVANDE_TEST_MAIN(TestOtaAutoProcess)
#include "tst_otaautoprocess.moc"
