/*
 * Runs LsbActions against a simulated server and checks what it writes to the nodes and how long
 * it waits for their reports. Most tests build a project from JSON with load(), open a captured
 * log, run one operation and then compare the parameter writes found in the log or received by the
 * server. The simulated nodes answer on the stream, which updates the document's nodes, and a
 * write hook makes chosen nodes drop or falsify a report. The simulator lives for the whole run,
 * while cleanup() discards the document, hooks, faults and request log between rows. A log has to
 * exist before the operation whose entries it is to hold.
 */
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/parameterwrites.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoasettings.h"
#include "simserver/simnodes.h"
#include "simserver/simstream.h"
#include "sync/lsbactions.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// The path parameter writes are posted to. It is compared as a whole with the API path in
// closedProjectEndsTheWait, so the trailing slash counts.
const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
// Every wait runs five times faster: check 140 ms, repeat 600 ms, time-outs 1.8 s and 3 s.
constexpr int kDivisor = 5;

// The writes the server received for one node, "name value" in arrival order.
QStringList writesReceived(SimServer &server, const QString &mac)
{
    // QJsonObject keeps its keys sorted, so two equal values give the same compact text whatever
    // order their fields were built in. That is what allows comparing writes as plain strings.
    QStringList out;
    for (const SimRequest &post : server.requests("POST", kQueue)) {
        const ParameterWrite write = ParameterWrite::fromBody(post.body);
        if (write.mac == mac)
            out << write.name + QLatin1Char(' ') + QJsonDocument(write.value.toObject()).toJson(QJsonDocument::Compact);
    }
    return out;
}

// The writes the program sent one node, "name value" in the order it sent them. Separate
// posts may reach the server in another order.
QStringList writesSent(const CapturedLog &log, const QString &mac)
{
    // Works from the program's own log, not from the server, so the order within one node can be
    // asserted here, for example sync_slot before sf.
    QStringList out;
    for (const ParameterWrite &write : ParameterWrite::made(log)) {
        if (write.mac == mac)
            out << write.name + QLatin1Char(' ') + QJsonDocument(write.value.toObject()).toJson(QJsonDocument::Compact);
    }
    return out;
}

// Takes the list by value, so the caller's list keeps its order. Used where arrival order is not
// guaranteed and only the set of writes, duplicates included, matters.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Gives an expected write the same form as writesSent() and writesReceived(). The separator and
// the JSON format must stay the same in all three or the comparisons fail.
QString writeText(const QString &name, const QJsonObject &value)
{
    return name + QLatin1Char(' ') + QJsonDocument(value).toJson(QJsonDocument::Compact);
}

// Matches the whole entry, not a part of it, so the node count in a text such as "Repeat (1
// nodes)" is part of what is asserted.
int countEntries(const CapturedLog &log, const QString &text)
{
    int count = 0;
    for (const QString &entry : log.debugEntries())
        count += entry == text ? 1 : 0;
    return count;
}

// Takes a list already extracted from the log, so a test can count several nodes and parameters
// without reading the log again.
int countWrites(const QList<ParameterWrite> &writes, const QString &mac, const QString &name)
{
    int count = 0;
    for (const ParameterWrite &write : writes)
        count += write.mac == mac && write.name == name ? 1 : 0;
    return count;
}

// The exact sf value expected when a master is started. As the whole object is compared, an extra
// or absent field fails the test.
QJsonObject startSf(const QString &addr, int bcs, int sfd, int tdoas)
{
    return QJsonObject{{"addr", addr}, {"bcs", bcs}, {"sfd", sfd}, {"tdoas", tdoas}};
}

// The exact sf value expected for a stop. It has two fields more than a start, bsd and tsd, and
// everything but the address is zero.
QJsonObject stopSf(const QString &addr)
{
    return QJsonObject{{"addr", addr}, {"bcs", 0}, {"bsd", 0}, {"sfd", 0}, {"tdoas", 0}, {"tsd", 0}};
}

// The sync_slot value, used both as a node's report and as the expected write. Masters carry their
// own address; the other roles use "FFFF" in these tests.
QJsonObject syncSlot(const QString &addr, int slot)
{
    return QJsonObject{{"addr", addr}, {"slot", slot}};
}

// Two masters on slots 0 and 3 with their own rates, a client and a distributor-less rest:
//   M0  node ...0011 (id 0x11), slot 0, 250
//   M3  node ...0013 (id 0x13), slot 3, 1000
//   C   node ...00C1 (id 0xC1), no sync configuration
const QString kM0 = QStringLiteral("00AA000000000011");
const QString kM3 = QStringLiteral("00AA000000000013");
const QString kC = QStringLiteral("00AA0000000000C1");

// Each argument is the sf record a master node already reports; left empty, the node counts as not
// running. The node ids determine the addresses the tests expect: id 0x11 is 17 in the JSON and
// appears as "0011" in the writes.
QString twoMasters(const QJsonObject &m0Sf = {}, const QJsonObject &m3Sf = {})
{
    // An empty record leaves the sf key out altogether, so the node looks as if it had not
    // reported one, which differs from reporting an empty record.
    auto params = [](const QJsonObject &sf) { return sf.isEmpty() ? QJsonObject() : QJsonObject{{"sf", sf}}; };
    const QJsonObject layout{
        {"anchors", QJsonArray{QJsonObject{{"name", "M0"}, {"area", "Hall"}, {"mac", kM0},
                                           {"sync_cfg", QJsonObject{{"role", 2}, {"slot", 0}, {"sfd", 250}}}},
                               QJsonObject{{"name", "M3"}, {"area", "Hall"}, {"mac", kM3},
                                           {"sync_cfg", QJsonObject{{"role", 2}, {"slot", 3}, {"sfd", 1000}}}},
                               QJsonObject{{"name", "C"}, {"area", "Hall"}, {"mac", kC}}}},
        {"nodes", QJsonArray{QJsonObject{{"mac", kM0}, {"id", 0x11}, {"params", params(m0Sf)}},
                             QJsonObject{{"mac", kM3}, {"id", 0x13}, {"params", params(m3Sf)}},
                             QJsonObject{{"mac", kC}, {"id", 0xC1}}}}};
    return QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact));
}

// Two anchors a schedule reaches, M0 and M3, and three it does not: one deleted, one whose
// node is not responsive, one without node.
const char *const kScheduleAnchors = R"({"anchors": [
    {"name": "M0", "mac": "00AA000000000011"}, {"name": "M3", "mac": "00AA000000000013"},
    {"name": "Gone", "mac": "00AA0000000000D1", "deleted": true}, {"name": "Quiet", "mac": "00AA0000000000D2"},
    {"name": "Bare"}]})";

// What a running master reports: a non-zero sfd together with the node's own address. The same
// record with another node's address marks a follower, which is how C is set up in the stop test.
QJsonObject runningSf(const QString &addr)
{
    return QJsonObject{{"addr", addr}, {"sfd", 500}};
}

} // namespace

// Qt Test runs each slot named like another with "_data" added first, to fill the table, and then
// the test once per row. cleanup() runs after each row, so rows do not see each other's document,
// hooks or requests.
class TestLsbActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void startSendsEachMasterItsSlotAndRate_data();
    void startSendsEachMasterItsSlotAndRate();
    void startResendsToANodeThatDoesNotSwitch();
    void startWithNothingToStart_data();
    void startWithNothingToStart();
    void stopSendsEveryRunningMasterTheStop_data();
    void stopSendsEveryRunningMasterTheStop();
    void syncSlotsSentUnlessTheNodeHasThem_data();
    void syncSlotsSentUnlessTheNodeHasThem();
    void scheduleSentToTheAnchors_data();
    void scheduleSentToTheAnchors();
    void clearWaitsUntilTheNodesReportIt_data();
    void clearWaitsUntilTheNodesReportIt();
    void refreshAsksForSavedReportsInBatches();
    void refreshLogsAFailedRead();
    void updateAnchorsStoresWellFormedRates_data();
    void updateAnchorsStoresWellFormedRates();
    void settingsReadAndWritten();
    void withoutDocumentNothingIsSent();
    void closedProjectEndsTheWait();

private:
    // The project as the location-service window sees it: the document current, its stream
    // open, its nodes on the simulated air, settings built from the anchors' configuration.
    Document *load(const QString &json, int lsbVersion, int projectRate = 0);
    // An active schedule whose largest slot is the given one.
    void addActiveSchedule(Document *document, int largestSlot);

    // The simulator is declared before the document, so at destruction the document goes first,
    // while the server it is bound to still exists.
    SimFixture m_sim;
    std::unique_ptr<Document> m_document;
};

// The divisor and the debug switch are static settings, which is why cleanupTestCase() puts them
// back.
void TestLsbActions::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
    // Ten milliseconds is far below the first check at 140 ms, so a node that obeys has normally
    // reported by then and the tests can expect exactly one check with 0 nodes left.
    m_sim.server().nodes()->setAnswerDelayMs(10);
    LsbActions::setTimerDivisorForTests(kDivisor);
    // Many tests count the "Check", "Repeat" and "TimeOut" debug entries, so debug output has to
    // be on before they run.
    Log::setDebug(true);
}

void TestLsbActions::cleanupTestCase()
{
    Log::setDebug(false);
    LsbActions::setTimerDivisorForTests(1);
}

// The order matters. The manager lets go of the document before it is destroyed, so it is not left
// pointing at a deleted one. Then the stream client has to be gone before the request log is
// cleared, so that the next row starts with an empty log. The nodes collection is emptied last, as
// the next project brings its own nodes.
void TestLsbActions::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    QTRY_COMPARE(m_sim.server().stream()->clientCount(), 0);
    m_sim.server().nodes()->setWriteHook({});
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    m_sim.project().collections["nodes"].clear();
}

// The returned pointer is owned by m_document and is valid until cleanup() or the next load. A
// projectRate of 0 suits tests in which the masters' own rates apply.
Document *TestLsbActions::load(const QString &json, int lsbVersion, int projectRate)
{
    m_document = DocumentBuilder::build(json);
    Document *document = m_document.get();
    m_sim.bindDocument(document);
    // This is a reference into the model, so the version, the rate and the devices taken from the
    // anchors all land in the document itself. Copying it instead would leave the document's
    // settings unchanged.
    TDOASettings &settings = document->getTDOAModel()->getSettings();
    settings.insert("lsb_version", lsbVersion);
    settings.setSFD(projectRate);
    settings.anchorsToDevices(document->getNodesModel()->getAnchors());
    DocumentsManager::Instance()->setCurrentDocument(document);
    // QVERIFY contains a plain return and cannot be used in a function that returns a value, so a
    // stream that fails to open is only reported here; the calling test then fails on its own
    // checks.
    if (!m_sim.goLive(document))
        qWarning("the stream did not open");
    return document;
}

// Gives the document one schedule with three connectors from M0 to M3. Callers pass 7, from which
// a start is expected to announce 7 + 1 = 8 TDOA slots.
void TestLsbActions::addActiveSchedule(Document *document, int largestSlot)
{
    auto *schedule = new TDOASchedule();
    schedule->setName("Active");
    // Already in the project's format, so that taking it in renumbers nothing.
    schedule->insert("tdoa_version", 2);
    // The largest slot stands in the middle, so code that took the first or the last connector's
    // slot for the maximum would be caught. The same order, 2, 7, 1, is expected again in
    // scheduleSentToTheAnchors.
    for (const int slot : {2, largestSlot, 1}) {
        auto *item = new TDOAScheduleItem(nullptr);
        item->insert("src_uid", "M0");
        item->insert("dst_uid", "M3");
        item->setSlotNumber(slot);
        schedule->appendItem(item);
    }
    // The schedule is handed to the model first and then made active by its UID, since the
    // settings refer to it by UID and not by pointer.
    document->getTDOAModel()->setSchedules({schedule});
    document->getTDOAModel()->getSettings().setActiveScheduleUID(schedule->getUID());
}

// The expected lists are in sending order, the slot before the rate. With master slots 0 and 3 the
// beacon slots are 3 + 1 = 4, and with schedule slot 7 the TDOA slots are 7 + 1 = 8.
void TestLsbActions::startSendsEachMasterItsSlotAndRate_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("projectRate");
    QTest::addColumn<QStringList>("toM0");
    QTest::addColumn<QStringList>("toM3");

    // Beacon slots: the largest master slot plus one; TDOA slots: the largest schedule slot plus one.
    QTest::newRow("each master its own rate")
        << 2 << 0 << QStringList{writeText("sync_slot", syncSlot("0011", 0)), writeText("sf", startSf("0011", 4, 250, 8))}
        << QStringList{writeText("sync_slot", syncSlot("0013", 3)), writeText("sf", startSf("0013", 4, 1000, 8))};
    // The anchors' own rates, 250 and 1000, are passed over: both masters get the project's 500
    // and a beacon slot count of 1, although M3 still receives slot 3. The TDOA slots stay at 8.
    QTest::newRow("version 1: the project's rate, one beacon slot")
        << 1 << 500 << QStringList{writeText("sync_slot", syncSlot("0011", 0)), writeText("sf", startSf("0011", 1, 500, 8))}
        << QStringList{writeText("sync_slot", syncSlot("0013", 3)), writeText("sf", startSf("0013", 1, 500, 8))};
}

// The normal start: both nodes echo what they are sent, the document learns it from the stream,
// and the first check ends the wait.
void TestLsbActions::startSendsEachMasterItsSlotAndRate()
{
    QFETCH(int, version);
    QFETCH(int, projectRate);
    QFETCH(QStringList, toM0);
    QFETCH(QStringList, toM3);

    Document *document = load(twoMasters(), version, projectRate);
    addActiveSchedule(document, 7);
    // Opened after the project is loaded and before LsbActions is built, so that only the
    // operation's own entries are counted.
    CapturedLog log(true);
    LsbActions actions(document);
    QCOMPARE(actions.getSettingsMasters().size(), 2);

    QVERIFY(actions.startMasters());
    // Both nodes echoed their start before the first repeat.
    QCOMPARE(countEntries(log, "LsbActions::startMasters: Repeat (0 nodes)"), 0);
    // One check that finds no node left over means that the wait ended at its first look.
    QCOMPARE(countEntries(log, "LsbActions::startMasters: Check (0 nodes)"), 1);
    QCOMPARE(writesSent(log, kM0), toM0);
    QCOMPARE(writesSent(log, kM3), toM3);
    // Compared sorted, because the two posts for one node can overtake each other on the way to
    // the server; the sending order was checked above from the log.
    QCOMPARE(sorted(writesReceived(m_sim.server(), kM0)), sorted(toM0));
    QCOMPARE(sorted(writesReceived(m_sim.server(), kM3)), sorted(toM3));
    // C has no sync configuration, so a start must not touch it at all, not even with a slot.
    QCOMPARE(writesReceived(m_sim.server(), kC), QStringList());
    // Both calls judge by what the nodes have reported to the document, so they also show that the
    // echoes arrived there.
    QVERIFY(actions.checkMasters());
    QCOMPARE(actions.findMasters().size(), 2);
}

// M3 ignores its sf write, so the start goes out at 0 and is repeated after 3 s and 6 s, until the
// time-out at 9 s. That gives 3 writes and 2 repeats, or 600, 1200 and 1800 ms once divided by 5.
void TestLsbActions::startResendsToANodeThatDoesNotSwitch()
{
    Document *document = load(twoMasters(), 2);
    // An undefined result makes the simulated node drop the write, so it reports nothing new. Only
    // sf on M3 is dropped; its sync_slot and everything for M0 pass through as they are.
    m_sim.server().nodes()->setWriteHook([](const QString &mac, const QString &name, const QJsonValue &kept) {
        return mac == kM3 && name == QLatin1String("sf") ? QJsonValue(QJsonValue::Undefined) : kept;
    });
    CapturedLog log(true);
    LsbActions actions(document);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!actions.startMasters());
    // 9000 / 5 - 5 = 1795 ms; the 5 ms allow for timers that fire slightly early.
    QVERIFY2(clock.elapsed() >= 9000 / kDivisor - 5, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(countEntries(log, "LsbActions::startMasters: TimeOut"), 1);
    QCOMPARE(countEntries(log, "LsbActions::startMasters: Repeat (1 nodes)"), 2);

    const QList<ParameterWrite> writes = ParameterWrite::made(log);
    // M0 switched at the first attempt, so it must not be written again. M3 gets its slot again
    // together with its rate at each repeat, hence three of both.
    QCOMPARE(countWrites(writes, kM0, "sync_slot"), 1);
    QCOMPARE(countWrites(writes, kM0, "sf"), 1);
    QCOMPARE(countWrites(writes, kM3, "sync_slot"), 3);
    QCOMPARE(countWrites(writes, kM3, "sf"), 3);

    // The repeats come 3 s apart (here divided). The stamps are the server's receipts, so a
    // loaded machine may deliver one late: the margin is a quarter of the interval, still far
    // from repeats sent back to back.
    QList<QDateTime> sent;
    for (const SimRequest &post : m_sim.server().requests("POST", kQueue)) {
        const ParameterWrite write = ParameterWrite::fromBody(post.body);
        if (write.mac == kM3 && write.name == QLatin1String("sf"))
            sent << post.receivedUtc;
    }
    QCOMPARE(sent.size(), 3);
    // 3000 / 5 / 4 = 150 ms, so two receipts have to lie at least 600 - 150 = 450 ms apart.
    const int margin = 3000 / kDivisor / 4;
    QVERIFY2(sent.at(0).msecsTo(sent.at(1)) >= 3000 / kDivisor - margin,
             qPrintable(QString::number(sent.at(0).msecsTo(sent.at(1)))));
    QVERIFY2(sent.at(1).msecsTo(sent.at(2)) >= 3000 / kDivisor - margin,
             qPrintable(QString::number(sent.at(1).msecsTo(sent.at(2)))));
    // After the failure the state must still name the culprit: M3 alone is listed as not running,
    // and M0 is not.
    QVERIFY(!actions.checkMasters());
    QCOMPARE(actions.findNotMasters(actions.getSettingsMasters()),
             QList<Anchor *>{DocumentBuilder::anchor(document, "M3")});
}

// The checks column tells two kinds of success apart: 0 means that startMasters() returned without
// waiting, 1 that it waited once and found nothing left to do.
void TestLsbActions::startWithNothingToStart_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<int>("checks");

    const QJsonObject m0Running = runningSf("0011");
    const QJsonObject m3Running = runningSf("0013");
    QTest::newRow("no configured master: at once")
        << QStringLiteral(R"({"anchors": [{"name": "C", "mac": "00AA0000000000C1", "sync_cfg": {"role": 1, "slot": 2}}]})")
        << 0;
    QTest::newRow("every master runs: the first check") << twoMasters(m0Running, m3Running) << 1;
    // Bare is configured as a master but has no MAC, so there is no node to start or to wait for.
    // M0 has id 17, which is 0x11, so its reported address "0011" is its own and it counts as
    // running.
    QTest::newRow("a master without node is left out")
        << QStringLiteral(R"({"anchors": [{"name": "M0", "mac": "00AA000000000011", "sync_cfg": {"role": 2, "slot": 0}},
                                          {"name": "Bare", "sync_cfg": {"role": 2, "slot": 1, "sfd": 250}}],
                              "nodes": [{"mac": "00AA000000000011", "id": 17, "params": {"sf": {"addr": "0011", "sfd": 500}}}]})")
        << 1;
}

// In each row the start succeeds without a single write, since a master that already runs is not
// sent its settings again.
void TestLsbActions::startWithNothingToStart()
{
    QFETCH(QString, project);
    QFETCH(int, checks);

    Document *document = load(project, 2);
    CapturedLog log(true);
    LsbActions actions(document);
    QVERIFY(actions.startMasters());
    QCOMPARE(ParameterWrite::made(log).size(), 0);
    QCOMPARE(countEntries(log, "LsbActions::startMasters: Check (0 nodes)"), checks);
    QVERIFY(actions.checkMasters());
}

// The last two columns are the number of sf writes expected for each master; C's count is fixed at
// 0 in the test itself.
void TestLsbActions::stopSendsEveryRunningMasterTheStop_data()
{
    QTest::addColumn<bool>("keepM3Running");
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("stopsToM0");
    QTest::addColumn<int>("stopsToM3");

    // C follows M0, so it is no master and is not stopped.
    const QString running = twoMasters(runningSf("0011"), runningSf("0013"));
    QTest::newRow("every running node") << false << running << true << 1 << 1;
    // Success with no writes at all, but only after one check, unlike a start without configured
    // masters, which returns at once.
    QTest::newRow("nothing running: after the first check") << false << twoMasters() << true << 0 << 0;
    // The initial stop and one every 3 s; the repeat due at the time-out's moment comes after it.
    QTest::newRow("a node that keeps running") << true << running << false << 1 << 5;
}

// A stop waits longer than a start: it repeats every 3 s and gives up at 15 s, here 600 ms and 3
// s. The stubborn node thus gets stops at 0, 3, 6, 9 and 12 s, five in all, four of them repeats.
void TestLsbActions::stopSendsEveryRunningMasterTheStop()
{
    QFETCH(bool, keepM3Running);
    QFETCH(QString, project);
    QFETCH(bool, stopped);
    QFETCH(int, stopsToM0);
    QFETCH(int, stopsToM3);

    Document *document = load(project, 2);
    // C is given M0's address straight in the document, because twoMasters() only takes reports
    // for the two masters. It has a rate, so only the address shows that it is a follower.
    DocumentBuilder::node(document, kC)->getParameters()->insert("sf", QJsonObject{{"addr", "0011"}, {"sfd", 500}});
    // Here the hook answers with a running record instead of dropping the write, so M3 actively
    // reports that it still runs after each stop.
    if (keepM3Running) {
        m_sim.server().nodes()->setWriteHook([](const QString &mac, const QString &name, const QJsonValue &kept) {
            return mac == kM3 && name == QLatin1String("sf") ? QJsonValue(runningSf("0013")) : kept;
        });
    }
    CapturedLog log(true);
    LsbActions actions(document);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(actions.stopMasters(), stopped);
    if (stopped) {
        QVERIFY(countEntries(log, "LsbActions::stopMasters: Check (0 nodes)") == 1);
    } else {
        // 15000 / 5 - 5 = 2995 ms, with the same 5 ms of slack as in the start test.
        QVERIFY(clock.elapsed() >= 15000 / kDivisor - 5);
        QCOMPARE(countEntries(log, "LsbActions::stopMasters: TimeOut"), 1);
        QCOMPARE(countEntries(log, "LsbActions::stopMasters: Repeat (1 nodes)"), 4);
    }
    const QList<ParameterWrite> writes = ParameterWrite::made(log);
    QCOMPARE(countWrites(writes, kM0, "sf"), stopsToM0);
    QCOMPARE(countWrites(writes, kM3, "sf"), stopsToM3);
    QCOMPARE(countWrites(writes, kC, "sf"), 0);
    // The two sf counts have to make up the whole list, so a stop may not write anything else,
    // such as a sync_slot, to any node.
    QCOMPARE(writes.size(), stopsToM0 + stopsToM3);
    for (const ParameterWrite &write : writes)
        QCOMPARE(write.value.toObject(), stopSf(write.mac == kM0 ? "0011" : "0013"));
}

// Each row pairs an anchor's configuration with its node's report. A write is expected when the
// two differ in slot or address, when it is forced, or when the role is unknown; anchors that
// cannot be reached get none even when forced.
void TestLsbActions::syncSlotsSentUnlessTheNodeHasThem_data()
{
    QTest::addColumn<QJsonObject>("anchor");
    QTest::addColumn<QJsonObject>("node");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QJsonValue>("expected");   // null: nothing sent

    const QString mac = QStringLiteral("00AA0000000012CD");
    // A null configuration leaves out the sync_cfg key, which makes the anchor a plain client. The
    // extra fields go in last and would replace a default of the same name.
    auto anchor = [&mac](const QJsonValue &config, const QJsonObject &extra = {}) {
        QJsonObject fields{{"name", "A"}, {"mac", mac}};
        if (!config.isNull())
            fields.insert("sync_cfg", config);
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            fields.insert(it.key(), it.value());
        return fields;
    };
    // An undefined report gives a node without parameters, and id 0 gives a node without an id, so
    // both absences can be tested.
    auto node = [&mac](const QJsonValue &reported, int id = 0) {
        QJsonObject fields{{"mac", mac}, {"params", reported.isUndefined() ? QJsonObject{} : QJsonObject{{"sync_slot", reported}}}};
        if (id)
            fields.insert("id", id);
        return fields;
    };
    const QJsonObject distributor{{"role", 1}, {"slot", 5}};
    const QJsonObject master{{"role", 2}, {"slot", 3}, {"sfd", 500}};
    const QJsonValue none(QJsonValue::Null);

    QTest::newRow("distributor on its slot") << anchor(distributor) << node(syncSlot("FFFF", 5)) << false << none;
    QTest::newRow("distributor forced") << anchor(distributor) << node(syncSlot("FFFF", 5)) << true
                                        << QJsonValue(syncSlot("FFFF", 5));
    // Slot 4 is reported where 5 is configured, so the configured slot goes out even without
    // force.
    QTest::newRow("distributor on another slot") << anchor(distributor) << node(syncSlot("FFFF", 4)) << false
                                                 << QJsonValue(syncSlot("FFFF", 5));
    // 255 is sent to take a slot away: the node reports slot 3 although its anchor has none
    // configured. In the next row the node already reports 255, so nothing is sent.
    QTest::newRow("client without slot, node reports one") << anchor(none) << node(syncSlot("FFFF", 3)) << false
                                                           << QJsonValue(syncSlot("FFFF", 255));
    QTest::newRow("client without slot, node has none") << anchor(none) << node(syncSlot("FFFF", 255)) << false << none;
    // A report that is a bare number holds no slot to compare, so it counts as different and the
    // write goes out.
    QTest::newRow("client, report not a record") << anchor(none) << node(QJsonValue(0)) << false
                                                 << QJsonValue(syncSlot("FFFF", 255));
    // Node id 26 is 0x1A, so the master's address is "001A" and the report matches in both address
    // and slot.
    QTest::newRow("master with node id on its slot") << anchor(master) << node(syncSlot("001A", 3), 26) << false << none;
    QTest::newRow("master with node id, no report") << anchor(master) << node(QJsonValue::Undefined, 26) << false
                                                    << QJsonValue(syncSlot("001A", 3));
    // The slot agrees, but the address does not. Without a node id the address comes from the last
    // four digits of the MAC, here "12CD", and the reported "FFFF" therefore leads to a write.
    QTest::newRow("master without node id: MAC's end") << anchor(master) << node(syncSlot("FFFF", 3)) << false
                                                       << QJsonValue(syncSlot("12CD", 3));
    // The report equals what would be sent, and still it is sent: for a role the code does not
    // know, agreement is not taken as a reason to skip.
    QTest::newRow("unknown role always") << anchor(QJsonObject{{"role", 7}, {"slot", 2}}) << node(syncSlot("FFFF", 2))
                                         << false << QJsonValue(syncSlot("FFFF", 2));
    // The last three rows set force, to show that it overrides a matching report but not the
    // choice of anchors that can be reached.
    QTest::newRow("deleted anchor") << anchor(distributor, {{"deleted", true}}) << node(QJsonValue::Undefined) << true
                                    << none;
    QTest::newRow("inactive anchor") << anchor(distributor, {{"inactive", true}}) << node(QJsonValue::Undefined) << true
                                     << none;
    QTest::newRow("anchor without node")
        << QJsonObject{{"name", "A"}, {"sync_cfg", distributor}} << node(QJsonValue::Undefined) << true << none;
}

// The document is bound but its stream is not opened: sendSyncSlots() only sends and does not wait
// for reports, so the log is enough to judge it.
void TestLsbActions::syncSlotsSentUnlessTheNodeHasThem()
{
    QFETCH(QJsonObject, anchor);
    QFETCH(QJsonObject, node);
    QFETCH(bool, force);
    QFETCH(QJsonValue, expected);

    m_document = DocumentBuilder::build(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"anchors", QJsonArray{anchor}}, {"nodes", QJsonArray{node}}}).toJson()));
    m_sim.bindDocument(m_document.get());
    Anchor *built = DocumentBuilder::anchor(m_document.get(), "A");
    // The row's flag is turned into a node entry that says it is not responsive, which is the
    // state the test is about.
    if (anchor.value("inactive").toBool())
        built->insert("node", QVariantHash{{"responsive", false}});
    CapturedLog log(true);
    LsbActions actions(m_document.get());

    // The return value is the number of anchors written to, at most 1 here as there is a single
    // anchor.
    QCOMPARE(actions.sendSyncSlots(force), expected.isNull() ? 0 : 1);
    const QList<ParameterWrite> writes = ParameterWrite::made(log);
    if (expected.isNull()) {
        QCOMPARE(writes.size(), 0);
        return;
    }
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().mac, node.value("mac").toString());
    QCOMPARE(writes.first().name, QStringLiteral("sync_slot"));
    QCOMPARE(writes.first().value, expected);
}

void TestLsbActions::scheduleSentToTheAnchors_data()
{
    QTest::addColumn<bool>("active");

    QTest::newRow("active schedule") << true;
    QTest::newRow("no active schedule clears") << false;
}

// Only M0 and M3 may be written to, in the order of the project's anchors. The deleted, the
// unresponsive and the node-less anchor are passed over.
void TestLsbActions::scheduleSentToTheAnchors()
{
    QFETCH(bool, active);

    m_document = DocumentBuilder::build(kScheduleAnchors);
    Document *document = m_document.get();
    m_sim.bindDocument(document);
    DocumentBuilder::anchor(document, "Quiet")->insert("node", QVariantHash{{"responsive", false}});
    addActiveSchedule(document, 7);
    // A UID that belongs to no schedule has the same effect as having none active, although the
    // project still contains a schedule.
    if (!active)
        document->getTDOAModel()->getSettings().setActiveScheduleUID("no-such-schedule");
    CapturedLog log(true);
    LsbActions actions(document);
    actions.sendSchedule();

    const QList<ParameterWrite> writes = ParameterWrite::made(log);
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes.at(0).mac, kM0);
    QCOMPARE(writes.at(1).mac, kM3);
    for (const ParameterWrite &write : writes) {
        QCOMPARE(write.name, QStringLiteral("tdoa_schedule"));
        // Without an active schedule the nodes are not left alone: each is sent an empty object,
        // which clears what it holds.
        if (!active) {
            QCOMPARE(write.value, QJsonValue(QJsonObject()));
            continue;
        }
        // The source anchor holds the three connectors of the active schedule.
        const QJsonArray elements = write.value.toArray();
        QList<int> numbers;
        for (const QJsonValue &element : elements)
            numbers << element.toObject().value("slot").toInt();
        // M3 is only the destination of the connectors, so its list is empty, while M0 as their
        // source gets 2, 7, 1 in the schedule's order and not sorted.
        QCOMPARE(numbers, (write.mac == kM0 ? QList<int>{2, 7, 1} : QList<int>{}));
    }
}

// An empty deafMac matches no node, so in those rows both nodes report the cleared schedule.
void TestLsbActions::clearWaitsUntilTheNodesReportIt_data()
{
    QTest::addColumn<int>("tdoaVersion");
    QTest::addColumn<QString>("deafMac");

    QTest::newRow("every node reports it") << 2 << QString();
    QTest::newRow("version 1: the old parameter") << 1 << QString();
    QTest::newRow("a node that keeps its schedule") << 2 << kM3;
}

// crearSchedule() returns the anchors that have not reported an empty schedule by the time-out, so
// an empty list means success.
void TestLsbActions::clearWaitsUntilTheNodesReportIt()
{
    QFETCH(int, tdoaVersion);
    QFETCH(QString, deafMac);

    Document *document = load(QString::fromLatin1(kScheduleAnchors), 2);
    // Set apart from the version given to load(): this one selects the parameter the schedule is
    // cleared through, "tdoa_schd" for 1 and "tdoa_schedule" for 2.
    document->getTDOAModel()->setTDOAVersion(tdoaVersion);
    DocumentBuilder::anchor(document, "Quiet")->insert("node", QVariantHash{{"responsive", false}});
    // The MAC is captured by value because the hook stays installed until cleanup(), after this
    // function's variables are gone.
    m_sim.server().nodes()->setWriteHook([deafMac](const QString &mac, const QString &, const QJsonValue &kept) {
        return mac == deafMac ? QJsonValue(QJsonValue::Undefined) : kept;
    });
    CapturedLog log(true);
    LsbActions actions(document);
    QCOMPARE(actions.getScheduleAnchors(),
             (QList<Anchor *>{DocumentBuilder::anchor(document, "M0"), DocumentBuilder::anchor(document, "M3")}));

    QElapsedTimer clock;
    clock.start();
    const QList<Anchor *> notCleared = actions.crearSchedule();
    const qint64 elapsed = clock.elapsed();

    const QString parameter = tdoaVersion == 1 ? QStringLiteral("tdoa_schd") : QStringLiteral("tdoa_schedule");
    const QList<ParameterWrite> writes = ParameterWrite::made(log);
    // The two counts must add up to all writes, which rules out other nodes and the other
    // version's parameter.
    QCOMPARE(countWrites(writes, kM0, parameter) + countWrites(writes, kM3, parameter), writes.size());
    if (deafMac.isEmpty()) {
        QVERIFY(notCleared.isEmpty());
        // Both nodes reported the empty schedule before the first repeat.
        QVERIFY2(elapsed < 3000 / kDivisor, qPrintable(QString::number(elapsed)));
        QCOMPARE(writes.size(), 2);
        return;
    }
    QCOMPARE(notCleared, QList<Anchor *>{DocumentBuilder::anchor(document, "M3")});
    QVERIFY2(elapsed >= 9000 / kDivisor - 5, qPrintable(QString::number(elapsed)));
    QCOMPARE(countEntries(log, "LsbActions::crearSchedule: TimeOut"), 1);
    // Cleared again at each repeat, the node that took it once only.
    QCOMPARE(countWrites(writes, kM0, parameter), 1);
    // The first clear and the repeats at 3 s and 6 s make three; the time-out at 9 s ends the wait
    // before a fourth.
    QCOMPARE(countWrites(writes, kM3, parameter), 3);
}

// 65 reachable anchors are read in requests of at most 30 nodes: 30 + 30 + 5. The deleted anchor
// and the one without node must not be asked for.
void TestLsbActions::refreshAsksForSavedReportsInBatches()
{
    QJsonArray anchors;
    // The index fills the last two digits in decimal, from ...00 to ...64, so the deleted anchor's
    // ...FF cannot collide with a generated MAC.
    for (int i = 0; i < 65; ++i)
        anchors.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i)}, {"mac", QStringLiteral("00BB0000000000%1").arg(i, 2, 10, QLatin1Char('0'))}});
    anchors.append(QJsonObject{{"name", "Gone"}, {"mac", "00BB0000000000FF"}, {"deleted", true}});
    anchors.append(QJsonObject{{"name", "Bare"}});
    Document *document = load(QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson()), 2);
    CapturedLog log(true);
    LsbActions actions(document);
    actions.refreshAnchors();

    const QList<SimRequest> reads = m_sim.server().requests("GET", "api/hw_params.json");
    QCOMPARE(reads.size(), 3);
    QList<int> batches;
    QStringList asked;
    for (const SimRequest &read : reads) {
        // The list of fields has to follow the MACs in each batch, not just in the first one.
        QVERIFY2(read.query.endsWith("&fields=sf&fields=sync_slot&fields=nwk_cfg&force_update"), qPrintable(read.query));
        const QStringList macs = QUrlQuery(read.query).allQueryItemValues("mac");
        batches << macs.size();
        asked << macs;
    }
    // The sizes are compared in order, and the first and last MAC below show that the anchors'
    // order is kept across the batches.
    QCOMPARE(batches, (QList<int>{30, 30, 5}));
    QCOMPARE(asked.first(), QStringLiteral("00BB000000000000"));
    QCOMPARE(asked.last(), QStringLiteral("00BB000000000064"));
    QVERIFY(!asked.contains("00BB0000000000FF"));
    int logged = 0;
    for (const QString &entry : log.debugEntries())
        logged += entry.startsWith("LsbActions::refreshAnchors()") ? 1 : 0;
    QCOMPARE(logged, 3);
    QVERIFY(log.errorEntries().isEmpty());

    // The nodes report what they were asked on the stream.
    DataNode *last = DocumentBuilder::node(document, "00BB000000000064");
    // The reports come over the stream after refreshAnchors() has returned, so this has to poll.
    // The last node belongs to the smallest, final batch; once its slot is there, the other two
    // fields are expected as well.
    QTRY_VERIFY(last->getParameters()->contains("sync_slot"));
    QVERIFY(last->getParameters()->contains("sf"));
    QVERIFY(last->getParameters()->contains("nwk_cfg"));
}

// A refused read should leave one error entry and one debug entry, and change nothing in the
// document.
void TestLsbActions::refreshLogsAFailedRead()
{
    Document *document = load(R"({"anchors": [{"name": "A", "mac": "00AA000000000011"}]})", 2);
    SimFault fault = SimFault::withStatus("GET", "api/hw_params.json", 500);
    fault.body = R"({"error": "parameter store is down"})";
    m_sim.server().addFault(fault);
    CapturedLog log(true);
    LsbActions actions(document);
    actions.refreshAnchors();

    QCOMPARE(m_sim.server().requests("GET", "api/hw_params.json").size(), 1);
    // The request's message as an error, the answer as JSON text for debugging, one each.
    const QStringList errors = log.errorEntries();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains("(status 500)"), qPrintable(errors.first()));
    // The body is parsed and printed again because the log holds the answer as indented JSON, not
    // in the form the server sent it.
    const QString answer = QString::fromUtf8(QJsonDocument::fromJson(fault.body).toJson(QJsonDocument::Indented));
    QCOMPARE(log.debugEntries().count(answer), 1);
    // Nothing was carried out, so no node reports anything.
    QTest::qWait(100);
    QVERIFY(!DocumentBuilder::node(document, "00AA000000000011")->getParameters()->contains("sf"));
}

// Only the first row is stored. The others each break one step on the way from node_parameters
// through the entry and its MAC to the value inside sf.
void TestLsbActions::updateAnchorsStoresWellFormedRates_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QJsonValue>("stored");   // undefined: nothing

    const QJsonObject sf{{"addr", "0011"}, {"sfd", 250}};
    // The entry's MAC is in lower case while the project has it in upper case, so the stored row
    // also shows that the node is found regardless of case.
    auto entry = [](const QJsonObject &fields) {
        QJsonObject out{{"mac_address", "00aa000000000011"}};
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            out.insert(it.key(), it.value());
        return QJsonObject{{"node_parameters", QJsonArray{out}}};
    };
    const QJsonValue nothing(QJsonValue::Undefined);
    // What is stored is the inner value alone; the elapsed time next to it must not end up in the
    // node's parameters.
    QTest::newRow("well formed, MAC in lower case") << entry({{"sf", QJsonObject{{"value", sf}, {"elapsed", 3}}}})
                                                    << QJsonValue(sf);
    QTest::newRow("no node_parameters") << QJsonObject{{"nodes", QJsonArray{}}} << nothing;
    QTest::newRow("sf without value") << entry({{"sf", QJsonObject{{"elapsed", 3}}}}) << nothing;
    QTest::newRow("null value") << entry({{"sf", QJsonObject{{"value", QJsonValue::Null}}}}) << nothing;
    QTest::newRow("sf not a record") << entry({{"sf", "fast"}}) << nothing;
    // A valid sync_slot in the answer is not stored either: the test requires the node's
    // parameters to stay empty.
    QTest::newRow("no sf") << entry({{"sync_slot", QJsonObject{{"value", syncSlot("FFFF", 3)}}}}) << nothing;
    QTest::newRow("unknown node")
        << QJsonObject{{"node_parameters", QJsonArray{QJsonObject{{"mac_address", "00AA0000000000EE"},
                                                                  {"sf", QJsonObject{{"value", sf}}}}}}}
        << nothing;
    QTest::newRow("entry not a record") << QJsonObject{{"node_parameters", QJsonArray{"00AA000000000011"}}} << nothing;
}

// Needs neither the server nor an open stream, since updateAnchors() works on the answer it is
// handed.
void TestLsbActions::updateAnchorsStoresWellFormedRates()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QJsonValue, stored);

    m_document = DocumentBuilder::build(R"({"anchors": [{"name": "A", "mac": "00AA000000000011"}]})");
    LsbActions actions(m_document.get());
    actions.updateAnchors(QJsonDocument(answer));
    const NodeParameters *parameters = DocumentBuilder::node(m_document.get(), "00AA000000000011")->getParameters();
    if (stored.isUndefined()) {
        QVERIFY(parameters->isEmpty());
        return;
    }
    QCOMPARE(NodeParameters::jsonValue(parameters->value("sf")), stored);
}

// Follows the settings from the local copy through the document to the server and back, then
// through a failed read.
void TestLsbActions::settingsReadAndWritten()
{
    Document *document = load(twoMasters(), 2);
    addActiveSchedule(document, 7);
    const QString active = document->getTDOAModel()->getSettings().getActiveScheduleUID();
    LsbActions actions(document);
    // This is a copy; the change to it takes effect in actions only through setSettings(), and in
    // the document only through writeSettings().
    TDOASettings settings = actions.getSettings();
    settings.setAutoStart(true);
    actions.setSettings(settings);
    QCOMPARE(actions.writeSettings().getLevel(), 0);
    QVERIFY(document->getTDOAModel()->getSettings().getAutoStart());
    QCOMPARE(m_sim.server().requests("POST", "api/tdoa/settings/").size(), 1);

    // The local settings are emptied first, so whatever is found after readConfig() must have been
    // read back and cannot be left over.
    actions.setSettings(TDOASettings());
    QCOMPARE(actions.readConfig().getLevel(), 0);
    QVERIFY(actions.getSettings().getAutoStart());
    QCOMPARE(actions.getSettings().getActiveScheduleUID(), active);
    QCOMPARE(actions.getSettings().getMastersVariant().size(), 2);

    // A failed read gives a level above 0 and leaves the settings empty. The values read
    // successfully just before must not remain, or they would pass for current ones.
    m_sim.server().addFault(SimFault::withStatus("GET", "api/tdoa/settings/", 500));
    QVERIFY(actions.readConfig().getLevel() > 0);
    QVERIFY(actions.getSettings().getActiveScheduleUID().isEmpty());
    QVERIFY(actions.getSettings().getMastersVariant().isEmpty());
}

// Without a document the operations report success, as there are no masters to wait for, and both
// slot counts fall back to 1, the "largest plus one" of nothing.
void TestLsbActions::withoutDocumentNothingIsSent()
{
    CapturedLog log(true);
    LsbActions actions(nullptr);
    QVERIFY(actions.getDocument() == nullptr);
    QCOMPARE(actions.readConfig().getLevel(), 0);
    QVERIFY(actions.readConfig().getMessage().isEmpty());
    QVERIFY(actions.getSettings().isEmpty());
    QCOMPARE(actions.writeSettings().getLevel(), 0);
    QVERIFY(actions.getSettingsMasters().isEmpty());
    QVERIFY(actions.startMasters());
    QVERIFY(actions.checkMasters());
    QCOMPARE(actions.getBeaconSlotsNumber(), 1);
    QCOMPARE(actions.getTdoaSlotsNumber(), 1);
    QCOMPARE(ParameterWrite::made(log).size(), 0);
    // Looks at all requests and not just parameter writes, so reading and writing the settings
    // must not have reached the server either.
    QVERIFY(m_sim.server().requestLog().isEmpty());
}

// The project is closed while startMasters() is still waiting. The wait has to notice this and
// return false early, without touching the deleted document.
void TestLsbActions::closedProjectEndsTheWait()
{
    Document *document = load(twoMasters(), 2);
    // Dropping sf for both masters keeps the wait going, as otherwise it would end at the first
    // check, before the timer fires.
    m_sim.server().nodes()->setWriteHook([](const QString &, const QString &name, const QJsonValue &kept) {
        return name == QLatin1String("sf") ? QJsonValue(QJsonValue::Undefined) : kept;
    });
    LsbActions actions(document);
    // 3000 / 5 + 50 = 650 ms, just after the first repeat at 600 ms and well before the time-out
    // at 1800 ms. It fires inside startMasters(), which processes events while it waits.
    QTimer::singleShot(3000 / kDivisor + 50, this, [this] {
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        m_document.reset();
    });

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!actions.startMasters());
    // Returning before 1800 ms shows that the closing ended the wait and not the time-out.
    QVERIFY2(clock.elapsed() < 9000 / kDivisor, qPrintable(QString::number(clock.elapsed())));
    // The object notices that its document was destroyed, so it can be used further without a
    // dangling pointer.
    QVERIFY(actions.getDocument() == nullptr);

    // Later operations do nothing.
    m_sim.server().clearRequestLog();
    CapturedLog log(true);
    // The result differs from an object built without a document: there startMasters() and
    // checkMasters() give true, here false, because a project was lost.
    QVERIFY(!actions.startMasters());
    QVERIFY(!actions.stopMasters());
    QVERIFY(!actions.checkMasters());
    QCOMPARE(actions.sendSyncSlots(true), 0);
    actions.sendSchedule();
    actions.crearSchedule();
    actions.refreshAnchors();
    QCOMPARE(actions.writeSettings().getLevel(), 0);
    QCOMPARE(actions.readConfig().getLevel(), 0);
    QCOMPARE(ParameterWrite::made(log).size(), 0);
    // Messages of the last repeat may still arrive; nothing else does.
    QTest::qWait(50);
    // Posts to the queue are let through because they may stem from the last repeat; a GET or a
    // post to the settings would show that a later call still reached the server.
    for (const SimRequest &request : m_sim.server().requestLog())
        QCOMPARE(request.method + ' ' + request.apiPath(), "POST " + kQueue);
}

// The test class is declared in a source file, so its moc output has to be included here, after
// the class definition, for its slots and signals to be linked.
MORVANDE_TEST_MAIN(TestLsbActions)
#include "tst_lsbactions.moc"
