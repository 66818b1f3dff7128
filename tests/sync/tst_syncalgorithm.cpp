/*
 * Runs sync::Algorithm on neighbour documents made in code and compares the slot rows it returns
 * and the lines it logs. Helpers turn ids and links into input JSON, calculate() makes one run and
 * gathers result, log and signal count in an Outcome, and entry() builds the expected rows. The
 * log is read only after the logger is destroyed, so the logger lives in an inner scope. Random
 * and fuzzed inputs use fixed seeds, so a failure can be repeated. logFormats() and
 * terminationStopsTheRun() build the algorithm themselves, for its print methods and a raised stop
 * flag.
 */
#include "support/testenvironment.h"

#include "sync/algorithm.h"
#include "sync/logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

struct Link
{
    int a;
    int b;
    QJsonValue lqiAB;  // as a reports b; null: a does not list b
    QJsonValue lqiBA;
};

// The neighbours document: anchors "u<id>" with their node ids and MACs "m<id>", in area
// "A" unless listed in others.
QJsonDocument neighbours(const QList<int> &ids, const QList<Link> &links, const QHash<int, QString> &areas = {})
{
    // Each link is split into at most two entries, one under each anchor that hears the other. A
    // reading of 0 is not null, so it is still written; symmetricLqi() relies on that.
    QMap<int, QJsonArray> heard;
    for (const Link &link : links) {
        if (!link.lqiAB.isNull())
            heard[link.a].append(QJsonObject{{"node_id", link.b}, {"lqi", link.lqiAB}});
        if (!link.lqiBA.isNull())
            heard[link.b].append(QJsonObject{{"node_id", link.a}, {"lqi", link.lqiBA}});
    }
    QJsonArray anchors;
    for (int id : ids) {
        anchors.append(QJsonObject{{"uid", QStringLiteral("u%1").arg(id)},
                                   {"mac", QStringLiteral("m%1").arg(id)},
                                   {"node_id", id},
                                   {"area_uid", areas.value(id, "A")},
                                   {"neighbors", heard.value(id)}});
    }
    return QJsonDocument(QJsonObject{{"anchors", anchors}});
}

// Writes an entry only for the MACs given, with the flag set to true. An anchor not in the list
// has no parameters at all, instead of a flag set to false.
QJsonDocument routers(const QList<QString> &macs)
{
    QJsonArray parameters;
    for (const QString &mac : macs)
        parameters.append(QJsonObject{{"mac_address", mac}, {"nwk_cfg", QJsonObject{{"value", QJsonObject{{"router", true}}}}}});
    return QJsonDocument(QJsonObject{{"node_parameters", parameters}});
}

// Both ends are included: chain(1, 5) gives 1-2, 2-3, 3-4 and 4-5. With from equal to to the list
// is empty.
QList<Link> chain(int from, int to, int lqi = 50)
{
    QList<Link> links;
    for (int id = from; id < to; ++id)
        links.append({id, id + 1, lqi, lqi});
    return links;
}

// One run with its log.
struct Outcome
{
    QJsonDocument result;
    QStringList log;
    int progressSignals = 0;
};

Outcome calculate(const QJsonDocument &neighbors, const QJsonDocument &parameters = {})
{
    // Keeps its value between calls and gives each run its own directory name, so the logs of two
    // runs in one test do not mix.
    static int runs = 0;
    const QString file = TestEnvironment::makeTempDir(QStringLiteral("algorithm%1").arg(++runs)) + "/run.log";
    Outcome outcome;
    {
        // Locals go in reverse order at the end of this block: the algorithm before the flag and
        // the logger it was given, and all of them before the file is read.
        sync::Logger logger(file);
        QAtomicInteger<bool> terminate(false);
        sync::Algorithm algorithm(neighbors, parameters, logger, terminate);
        QSignalSpy progress(&algorithm, &sync::Algorithm::Progress);
        algorithm.calc();
        outcome.result = algorithm.getResult();
        outcome.progressSignals = progress.size();
    }
    QFile log(file);
    log.open(QIODevice::ReadOnly);
    // A list of whole lines: contains() and indexOf() match a line exactly, trailing spaces
    // included. A newline at the end of the log leaves an empty last element.
    outcome.log = QString::fromUtf8(log.readAll()).split('\n');
    return outcome;
}

QJsonObject entry(int addr, int master, int slot)
{
    return QJsonObject{{"addr", addr}, {"uid", QStringLiteral("u%1").arg(addr)}, {"master", master}, {"slot", slot}};
}

// A result without "slots" also gives an empty array here, which is why trees() checks the keys of
// the result separately.
QJsonArray slotsOf(const Outcome &outcome)
{
    return outcome.result.object().value("slots").toArray();
}

}

class TestSyncAlgorithm : public QObject
{
    Q_OBJECT

private slots:
    void chainOfFive();
    void trees_data();
    void trees();
    void symmetricLqi_data();
    void symmetricLqi();
    void weights_data();
    void weights();
    void sameNodeIdGivesOneRow();
    void routerFlagWhateverTheLetterCase_data();
    void routerFlagWhateverTheLetterCase();
    void randomInputs_data();
    void randomInputs();
    void fuzzedInputNeverCrashes();
    void logFormats();
    void terminationStopsTheRun();
};

// The links all have weight 1, from 30 up to 79. The ends 1 and 5 hear one neighbour each and only
// listen, so 2, 3 and 4 transmit. 3 reaches both others in one hop and becomes the master with
// slot 0; 2 and 4 take slots 1 and 2.
void TestSyncAlgorithm::chainOfFive()
{
    const Outcome outcome = calculate(neighbours({1, 2, 3, 4, 5}, {{1, 2, 30, 30}, {2, 3, 50, 50}, {3, 4, 79, 79},
                                                                   {4, 5, 40, 40}}));
    QCOMPARE(slotsOf(outcome), (QJsonArray{entry(2, 3, 1), entry(3, 3, 0), entry(4, 3, 2)}));
    for (const char *line : {"    C1 = { 1 5 };", "    C2 = { };", "max_summ=0", "sync_master:3", "Beacon slot:1 => 2",
                                "Beacon slot:0 => 3 (master)", "Beacon slot:2 => 4"})
        QVERIFY2(outcome.log.contains(line), qPrintable(line));
    QVERIFY(outcome.progressSignals > 0);
}

void TestSyncAlgorithm::trees_data()
{
    QTest::addColumn<QJsonDocument>("input");
    QTest::addColumn<QJsonDocument>("parameters");
    QTest::addColumn<QJsonArray>("expected");
    QTest::addColumn<QStringList>("logLines");

    QTest::newRow("empty document") << QJsonDocument() << QJsonDocument() << QJsonArray() << QStringList();
    QTest::newRow("a lone anchor") << neighbours({7}, {}) << QJsonDocument() << QJsonArray{entry(7, 7, 0)}
                                   << QStringList{"Remove the anchor 7 with summ value = 0"};
    // Either end could serve the other, but one transmitter is enough: 4 gets the row and 9 only
    // listens.
    QTest::newRow("two linked non-routers") << neighbours({4, 9}, {{4, 9, 30, 30}}) << QJsonDocument()
                                            << QJsonArray{entry(4, 4, 0)} << QStringList{"sync_master:4"};
    // One below the limit of 30 the link has weight 0, so neither end serves the other and both
    // become their own masters.
    QTest::newRow("too weak a link") << neighbours({4, 9}, {{4, 9, 29, 29}}) << QJsonDocument()
                                     << QJsonArray{entry(4, 4, 0), entry(9, 9, 0)} << QStringList();
    // 2 hears 1, 3 and 4; the router 1 hears only 2, yet it is taken first.
    QTest::newRow("a router first") << neighbours({1, 2, 3, 4}, {{1, 2, 50, 50}, {2, 3, 50, 50}, {2, 4, 50, 50}})
                                    << routers({"m1"}) << QJsonArray{entry(1, 1, 0), entry(2, 1, 1)}
                                    << QStringList{"Mark this anchor as SyncDistributor:1"};
    // Nothing links 5 to 11, so although the area is shared each chain gets its own master, and
    // its slot numbers start again at 0.
    QTest::newRow("two groups in one area")
        << neighbours({1, 2, 3, 4, 5, 11, 12, 13, 14, 15}, chain(1, 5) + chain(11, 15)) << QJsonDocument()
        << QJsonArray{entry(2, 3, 1), entry(3, 3, 0), entry(4, 3, 2), entry(12, 13, 1), entry(13, 13, 0),
                      entry(14, 13, 2)}
        << QStringList{"sync_master:13", "sync_master:3"};
    QTest::newRow("self and other-area links drop")
        << neighbours({1, 2}, {{1, 1, 90, 90}, {1, 2, 90, 90}}, {{2, "B"}}) << QJsonDocument()
        << QJsonArray{entry(1, 1, 0), entry(2, 2, 0)} << QStringList{"Remove the anchor 1 with summ value = 0"};
    // A weak link carries no weight but is a hop: 2 and 4 are distributors joined only by it.
    QTest::newRow("array form of lqi")
        << neighbours({4, 9}, {{4, 9, QJsonArray{QJsonObject{{"lqi", 90}, {"ts", "2024-03-03T14:05:09Z"}}}, QJsonValue()}})
        << QJsonDocument() << QJsonArray{entry(4, 4, 0)} << QStringList();
    // An array without elements counts as no reading, so 4 and 9 stay apart. In the row above, the
    // array holds one reading of 90, given by 4 alone, and that is enough to join them.
    QTest::newRow("empty array form")
        << neighbours({4, 9}, {{4, 9, QJsonArray(), QJsonValue()}}) << QJsonDocument()
        << QJsonArray{entry(4, 4, 0), entry(9, 9, 0)} << QStringList();
}

void TestSyncAlgorithm::trees()
{
    QFETCH(QJsonDocument, input);
    QFETCH(QJsonDocument, parameters);
    QFETCH(QJsonArray, expected);
    QFETCH(QStringList, logLines);

    const Outcome outcome = calculate(input, parameters);
    QCOMPARE(slotsOf(outcome), expected);
    QCOMPARE(outcome.result.object().keys(), QStringList{"slots"});
    for (const QString &line : logLines)
        QVERIFY2(outcome.log.contains(line), qPrintable(line + "\n" + outcome.log.join('\n')));
    if (expected.isEmpty())
        QCOMPARE(outcome.progressSignals, 0);
}

// The two directions are merged into one value: the smaller when both are above 0, otherwise the
// one that is not 0. So 100 and 40 give 40, while 0 and 90 give 90. Text is not converted: "90"
// counts as 0, and the 70 of the other side is used.
void TestSyncAlgorithm::symmetricLqi_data()
{
    QTest::addColumn<QJsonValue>("ab");
    QTest::addColumn<QJsonValue>("ba");
    QTest::addColumn<int>("both");

    QTest::newRow("the smaller") << QJsonValue(100) << QJsonValue(40) << 40;
    QTest::newRow("one side") << QJsonValue(100) << QJsonValue() << 100;
    QTest::newRow("zero and a value") << QJsonValue(0) << QJsonValue(90) << 90;
    QTest::newRow("text is 0") << QJsonValue("90") << QJsonValue(70) << 70;
}

void TestSyncAlgorithm::symmetricLqi()
{
    QFETCH(QJsonValue, ab);
    QFETCH(QJsonValue, ba);
    QFETCH(int, both);

    const Outcome outcome = calculate(neighbours({1, 2}, {{1, 2, ab, ba}}));
    // A cell is the number padded to four characters plus one space, so 40 is followed by three
    // spaces. The whole line is matched, so the padding counts.
    const QString cell = QString::number(both).leftJustified(4) + ' ';
    QVERIFY2(outcome.log.contains("1    - -- ---- " + cell), qPrintable(outcome.log.join('\n')));
    QVERIFY(outcome.log.contains("2    - -- " + cell + "---- "));
}

void TestSyncAlgorithm::weights_data()
{
    QTest::addColumn<int>("lqi");
    QTest::addColumn<int>("weight");
    for (const auto &pair : QList<QPair<int, int>>{{10, 0}, {29, 0}, {30, 1}, {79, 1}, {80, 2}, {119, 2}, {120, 3}})
        QTest::addRow("%d", pair.first) << pair.first << pair.second;
}

void TestSyncAlgorithm::weights()
{
    QFETCH(int, lqi);
    QFETCH(int, weight);
    const Outcome outcome = calculate(neighbours({1, 2}, {{1, 2, lqi, lqi}}));
    // The heading is followed by the line of column ids and then the row of anchor 1, hence line +
    // 2. A missing heading gives -1 and has to stop the test before that index is used.
    const int line = outcome.log.indexOf("Convert neighbor map to a Sync Estimation table.");
    QVERIFY(line >= 0);
    QCOMPARE(outcome.log.at(line + 2), QStringLiteral("1    - -- -    %1    %1").arg(weight));
}

void TestSyncAlgorithm::sameNodeIdGivesOneRow()
{
    // Two anchors share node id 1 and each hears a different neighbour, while 2 and 3 list nobody.
    // If only one list survived, the neighbour in the other would be left alone and need a row of
    // its own. The uid that remains is "ua", although "ub" stands first in the input.
    QJsonArray anchors{
        QJsonObject{{"uid", "ub"}, {"mac", "mb"}, {"node_id", 1}, {"area_uid", "A"},
                    {"neighbors", QJsonArray{QJsonObject{{"node_id", 3}, {"lqi", 50}}}}},
        QJsonObject{{"uid", "ua"}, {"mac", "ma"}, {"node_id", 1}, {"area_uid", "A"},
                    {"neighbors", QJsonArray{QJsonObject{{"node_id", 2}, {"lqi", 50}}}}},
        QJsonObject{{"uid", "u2"}, {"mac", "m2"}, {"node_id", 2}, {"area_uid", "A"}},
        QJsonObject{{"uid", "u3"}, {"mac", "m3"}, {"node_id", 3}, {"area_uid", "A"}}};
    const Outcome outcome = calculate(QJsonDocument(QJsonObject{{"anchors", anchors}}));
    // Row 1 (of "ua") hears both, so it is the one distributor and the master.
    QCOMPARE(slotsOf(outcome), (QJsonArray{QJsonObject{{"addr", 1}, {"uid", "ua"}, {"master", 1}, {"slot", 0}}}));
}

void TestSyncAlgorithm::routerFlagWhateverTheLetterCase_data()
{
    QTest::addColumn<QString>("heardMac");
    QTest::addColumn<QString>("parameterMac");
    QTest::addColumn<bool>("router");
    // The server reports upper case; the generate action writes the parameters in lower case.
    QTest::newRow("server's upper case") << "70B3D5FFFE0A0003" << "70b3d5fffe0a0003" << true;
    QTest::newRow("lower case on both sides") << "70b3d5fffe0a0003" << "70b3d5fffe0a0003" << true;
    QTest::newRow("upper case on both sides") << "70B3D5FFFE0A0003" << "70B3D5FFFE0A0003" << true;
    QTest::newRow("mixed") << "70b3D5fffE0a0003" << "70B3d5FFFe0A0003" << true;
    QTest::newRow("another node") << "70B3D5FFFE0A0003" << "70b3d5fffe0a0004" << false;
}

void TestSyncAlgorithm::routerFlagWhateverTheLetterCase()
{
    QFETCH(QString, heardMac);
    QFETCH(QString, parameterMac);
    QFETCH(bool, router);
    // N1 - C2 - R3: counted, the router transmits beside the middle anchor; not counted, it
    // only listens.
    QJsonObject input = neighbours({1, 2, 3}, chain(1, 3)).object();
    // QJsonArray and QJsonObject hand out copies, so the changed anchor has to be put back into
    // the array and the array back into the document. Index 2 is anchor 3, as neighbours() keeps
    // the order of ids.
    QJsonArray anchors = input.value("anchors").toArray();
    QJsonObject last = anchors.at(2).toObject();
    last.insert("mac", heardMac);
    anchors.replace(2, last);
    input.insert("anchors", anchors);

    const Outcome outcome = calculate(QJsonDocument(input), routers({parameterMac}));
    QCOMPARE(outcome.log.contains("Mark this anchor as SyncDistributor:3"), router);
    // Either way 2 hears both ends and is the master; the flag decides only whether 3 transmits as
    // well, in slot 1.
    const QJsonArray expected = router ? QJsonArray{entry(2, 2, 0), entry(3, 2, 1)} : QJsonArray{entry(2, 2, 0)};
    QCOMPARE(slotsOf(outcome), expected);
}

void TestSyncAlgorithm::randomInputs_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestSyncAlgorithm::randomInputs()
{
    QFETCH(quint32, seed);
    // The same seed repeats the same draws, so their order is part of the test: a draw added or
    // moved changes the inputs that follow it.
    QRandomGenerator random(seed);
    const int count = 6 + random.bounded(30);
    QList<int> ids;
    QHash<int, QString> areas;
    for (int i = 0; i < count; ++i) {
        ids.append(i + 1);
        areas.insert(i + 1, random.bounded(3) == 0 ? "B" : "A");
    }
    QList<Link> links;
    QMap<QPair<int, int>, int> symmetric;
    for (int a = 1; a <= count; ++a) {
        for (int b = a + 1; b <= count; ++b) {
            if (random.bounded(5) != 0)
                continue;
            // 0 stands for a direction not heard and becomes null in the link. When both are 0,
            // neighbours() writes nothing for the pair, and symmetric holds 0, which is under the
            // limit of 30.
            const int ab = random.bounded(3) == 0 ? 0 : random.bounded(140);
            const int ba = random.bounded(3) == 0 ? 0 : random.bounded(140);
            links.append({a, b, ab ? QJsonValue(ab) : QJsonValue(), ba ? QJsonValue(ba) : QJsonValue()});
            // Works out the merge a second time, independent of the algorithm: 100 and 40 give 40,
            // 100 and 0 give 100. Pairs across areas are left out because such links are dropped.
            if (areas.value(a) == areas.value(b))
                symmetric.insert({a, b}, ab && ba ? qMin(ab, ba) : qMax(ab, ba));
        }
    }
    QList<QString> routerMacs;
    for (int id : ids) {
        if (random.bounded(4) == 0)
            routerMacs.append(QStringLiteral("m%1").arg(id));
    }
    const QJsonDocument input = neighbours(ids, links, areas);
    const Outcome outcome = calculate(input, routers(routerMacs));

    QHash<int, QJsonObject> byAddr;
    for (const QJsonValue &value : slotsOf(outcome))
        byAddr.insert(value.toObject().value("addr").toInt(), value.toObject());
    QMap<int, QList<int>> slotsByMaster;
    // A row is either a master that names itself with slot 0 or points to such a master in its own
    // area, so masters never form a chain.
    for (const QJsonObject &item : qAsConst(byAddr)) {
        const int addr = item.value("addr").toInt();
        const int master = item.value("master").toInt();
        if (item.value("slot").toInt() == 0) {
            QCOMPARE(master, addr);
        } else {
            QVERIFY(byAddr.contains(master));
            QCOMPARE(byAddr.value(master).value("slot").toInt(), 0);
            QCOMPARE(areas.value(master), areas.value(addr));
        }
        slotsByMaster[master].append(item.value("slot").toInt());
    }
    // The slots under one master, once sorted, have to be 0, 1, 2 and so on. A number used twice
    // or skipped breaks this: 0, 1, 1 fails at index 2, and 0, 2 at index 1.
    for (auto it = slotsByMaster.begin(); it != slotsByMaster.end(); ++it) {
        std::sort(it->begin(), it->end());
        for (int i = 0; i < it->size(); ++i)
            QCOMPARE(it->at(i), i);
    }
    // An anchor with no link of 30 or more inside its area has nobody to serve it, so it needs a
    // row and is its own master, router or not.
    for (int id : ids) {
        bool linked = false;
        for (auto it = symmetric.constBegin(); it != symmetric.constEnd(); ++it)
            linked = linked || ((it.key().first == id || it.key().second == id) && it.value() >= 30);
        if (!linked) {
            QVERIFY2(byAddr.contains(id), qPrintable(QString::number(id)));
            QCOMPARE(byAddr.value(id).value("master").toInt(), id);
        }
    }

    // The order of the input plays no part.
    QJsonArray anchors = input.object().value("anchors").toArray();
    QJsonArray shuffled;
    // Each pass moves one randomly picked anchor across, so each arrives exactly once. The
    // neighbour lists inside the anchors and the router MACs keep their order.
    while (!anchors.isEmpty())
        shuffled.append(anchors.takeAt(random.bounded(anchors.size())));
    const Outcome again = calculate(QJsonDocument(QJsonObject{{"anchors", shuffled}}), routers(routerMacs));
    QCOMPARE(again.result.toJson(), outcome.result.toJson());
}

// Checks that a run ends and still returns a slots array, whatever the input; which slots come out
// is not compared.
void TestSyncAlgorithm::fuzzedInputNeverCrashes()
{
    QRandomGenerator random(99);
    const QList<QJsonValue> odd{QJsonValue("12"), QJsonValue(QJsonObject{{"lqi", 5}}), QJsonValue(QJsonArray()),
                                QJsonValue(-3), QJsonValue(1e12), QJsonValue(2.5), QJsonValue(), QJsonValue(true)};
    for (int round = 0; round < 30; ++round) {
        QJsonArray anchors;
        const int count = 1 + random.bounded(12);
        for (int i = 0; i < count; ++i) {
            QJsonArray heard;
            for (int j = 0; j < 4; ++j) {
                // Drawn ids go up to count + 1, while i stops at count - 1, so some neighbours do
                // not exist; others repeat or name the listing anchor itself.
                heard.append(QJsonObject{{"node_id", random.bounded(3) ? QJsonValue(random.bounded(count + 2)) : odd.at(random.bounded(odd.size()))},
                                         {"lqi", random.bounded(2) ? QJsonValue(random.bounded(200)) : odd.at(random.bounded(odd.size()))}});
            }
            QJsonObject anchor{{"uid", QStringLiteral("u%1").arg(random.bounded(count))},
                               {"node_id", random.bounded(3) ? QJsonValue(i) : odd.at(random.bounded(odd.size()))},
                               {"neighbors", random.bounded(5) ? QJsonValue(heard) : odd.at(random.bounded(odd.size()))}};
            if (random.bounded(3))
                anchor.insert("area_uid", "A");
            anchors.append(anchor);
        }
        const Outcome outcome = calculate(QJsonDocument(QJsonObject{{"anchors", anchors}}),
                                          QJsonDocument(QJsonObject{{"node_parameters", QJsonArray{QJsonObject{{"nwk_cfg", 3}}}}}));
        QVERIFY(outcome.result.object().value("slots").isArray());
    }
}

void TestSyncAlgorithm::logFormats()
{
    const QString file = TestEnvironment::makeTempDir("formats") + "/format.log";
    {
        sync::Logger logger(file);
        QAtomicInteger<bool> terminate(false);
        sync::Algorithm algorithm(QJsonDocument(), QJsonDocument(), logger, terminate);
        sync::Algorithm::Table table;
        table.insert(1, sync::Anchor("a", true));
        table.insert(2, sync::Anchor("b", false));
        table.insert(12, sync::Anchor("c", false));
        // Printed in full as "90  2(2)1": the LQI padded to four, then value, initial_value in
        // brackets and hop.
        sync::Element link(90);
        link.value = 2;
        link.initial_value = 2;
        link.hop = 1;
        table[1].neighbors.insert(2, link);
        table[2].neighbors.insert(1, link);
        sync::Element own(0);
        // An element for the anchor itself prints as a cell of zeros, while a missing one, as in
        // row 1, prints dashes.
        table[2].neighbors.insert(2, own);
        table[1].role = sync::Anchor::Distributor;
        table[2].role = sync::Anchor::Master;
        table[12].role = sync::Anchor::Client;
        algorithm.print_anchors(table, true, true, true, true);
        algorithm.print_anchors(table, false, false, true, false);
        algorithm.printC1C2({1, 5}, {});
        sync::Algorithm::SlotMap slotMap;
        // Entered as 3, 2, 7 but printed by ascending key. The entry with master 65535 and slot
        // 255 is not printed at all.
        slotMap.insert(3, sync::SyncSlot("u3", 3, 0));
        slotMap.insert(2, sync::SyncSlot("u2", 3, 1));
        slotMap.insert(7, sync::SyncSlot("u7", 65535, 255));
        logger << slotMap;
    }
    QFile log(file);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
    // The whole log is compared, so spaces at line ends and the blank line after each table count.
    // The last empty string comes from the final newline.
    QCOMPARE(lines, (QStringList{
                        // All four: W = 10, one space after each cell.
                        "          1          2          12         ",
                        "1    r sd ---------- 90  2(2)1  ---------- 2(2) 1-1",
                        "2    - sm 90  2(2)1  0   0(0)0  ---------- 2(2) 1-1",
                        "12   - sc ---------- ---------- ---------- 0(0) 0-0",
                        "",
                        // Initial alone: W = 3, two spaces after each cell.
                        "          1    2    12   ",
                        "1    r sd ---  (2)  ---  (2) ",
                        "2    - sm (2)  (0)  ---  (2) ",
                        "12   - sc ---  ---  ---  (0) ",
                        "",
                        "    C1 = { 1 5 };",
                        "    C2 = { };",
                        "node slot  master",
                        "2     1     3     ",
                        "3     0     3     ",
                        ""}));
}

void TestSyncAlgorithm::terminationStopsTheRun()
{
    // The same shape as in chainOfFive(), where a full run makes 3 the master.
    const QJsonDocument input = neighbours({1, 2, 3, 4, 5}, chain(1, 5));
    sync::Logger logger{QString()};
    QAtomicInteger<bool> terminate(true);
    sync::Algorithm algorithm(input, QJsonDocument(), logger, terminate);
    algorithm.calc();
    // The single area is left at the first checkpoint: no master was chosen.
    for (const QJsonValue &value : algorithm.getResult().object().value("slots").toArray())
        QVERIFY(value.toObject().value("slot").toInt() != 0 || value.toObject().value("addr").toInt() != 3);
}

MORVANDE_TEST_MAIN(TestSyncAlgorithm)
#include "tst_syncalgorithm.moc"
