#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/syncanchors.h"
#include "support/testenvironment.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "sync/staticsyncmatrix.h"
#include "sync/staticsyncslots.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using SyncAnchors::heard;
using SyncAnchors::slotOf;
using SyncAnchors::slotsOf;
using Lines = StaticSyncSlots::Lines;
using SlotsByName = QMap<QString, int>;

// Lets QTest carry a QList<SyncAnchor> in a data column, as selection_data() does. The macro has
// to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(SyncAnchor)

namespace {

// A calculation of the document's anchors, run to its end on its own thread.
struct Run
{
    // Sets the inputs first, then starts the thread and blocks until it ends, so a constructed Run
    // can be read from the test's thread without locking. Distances are in millimetres: the
    // default limit is 80 m. Without a selection the whole project is numbered.
    explicit Run(Document *document, StaticSyncSlots::eMethod method, int minDistance = 80000, int maxLqi = 5,
                 const QList<Anchor *> &selected = {}, const QJsonDocument &neighbors = {})
        : calculation(nullptr, document->getNodesModel()->getAnchors(), selected)
    {
        calculation.setMethod(method);
        calculation.setMinDistance(minDistance);
        calculation.setMaxLQI(maxLqi);
        calculation.addNeighbors(neighbors);
        calculation.addDinamicNeighbors();
        calculation.start();
        calculation.wait();
    }
    StaticSyncSlots calculation;
};

// Four upper-case digits, as the debug log writes node ids: 27 gives 001B.
QString hex4(int id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

// The result as the debug log writes it: "{0:0001},{1:0002,0003},".
QString linesText(const Lines &lines)
{
    QString text;
    for (int i = 0; i < lines.size(); ++i) {
        QStringList ids;
        for (const quint16 id : lines.at(i))
            ids.append(hex4(id));
        text += QStringLiteral("{%1:").arg(i) + ids.join(',') + QStringLiteral("},");
    }
    return text;
}

}

class TestStaticSyncSlots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matrix();

    void noReuseCloses_data();
    void noReuseCloses();
    void nothingToNumber_data();
    void nothingToNumber();
    void distance_data();
    void distance();
    void neighbourLinks_data();
    void neighbourLinks();
    void commonNeighbour_data();
    void commonNeighbour();
    void searchEndsAtTheBestLineCount();
    void randomLayouts_data();
    void randomLayouts();
    void selection_data();
    void selection();
    void statistic();
    void stopBeforeTheRunIsKept();
    void tooManyDistributors();
    void debugOutput();
};

void TestStaticSyncSlots::initTestCase()
{
    registerDocumentMetaTypes();
}

void TestStaticSyncSlots::matrix()
{
    StaticSyncMatrix matrix;
    // Reading a cell that was never set gives 0 and does not create its line, as the next check
    // shows.
    QCOMPARE(matrix.value(1, 2), quint8(0));
    QVERIFY(!matrix.hasLine(1));
    matrix.setValue(1, 2, 1);
    QVERIFY(matrix.hasLine(1));
    QVERIFY(!matrix.hasLine(2));
    QVERIFY(matrix.containsLink(2, 1));
    QVERIFY(!matrix.containsLink(2, 3));
    matrix.setValue(1, 3, 0);
    // A cell of value 0 still counts for the common-neighbour test.
    QVERIFY(matrix.containsInOneLine(2, 3));
    QVERIFY(!matrix.containsInOneLine(1, 2));
    // Replaces the whole line: cells 2 and 3 are gone and only 4 is left.
    matrix.setLine(1, {{4, 1}});
    QVERIFY(!matrix.containsInOneLine(2, 3));
    // A line without cells still counts as present.
    matrix.setLine(5, {});
    QVERIFY(matrix.hasLine(5));
    // The copy must keep its content when the original is cleared.
    StaticSyncMatrix copy = matrix;
    matrix.clear();
    QVERIFY(matrix.matrix().isEmpty());
    QCOMPARE(copy.value(1, 4), quint8(1));
}

void TestStaticSyncSlots::noReuseCloses_data()
{
    QTest::addColumn<QList<int>>("present");   // distributors' slots, -1 for none
    QTest::addColumn<QList<int>>("expected");

    // Slots 1, 3 and 5 belong to D2, D3 and D1, which get 1, 2 and 3 in that order.
    QTest::newRow("gaps close in the order of the present slots") << QList<int>{5, 1, 3} << QList<int>{3, 1, 2};
    // D3 has 1 and D2 has 3, so they get 1 and 2; D1 has none and gets 3.
    QTest::newRow("no slot comes last") << QList<int>{-1, 3, 1} << QList<int>{3, 2, 1};
    QTest::newRow("a slot still next is kept") << QList<int>{1, 2, 9} << QList<int>{1, 2, 3};
    // D1 to D3 have the ids 10, 11 and 12 here.
    QTest::newRow("equal slots go by node id") << QList<int>{4, 4, 4} << QList<int>{1, 2, 3};
}

void TestStaticSyncSlots::noReuseCloses()
{
    QFETCH(QList<int>, present);
    QFETCH(QList<int>, expected);

    // Name, node id, role and present slot. Role 2 is a master, 1 a distributor and 0 a client.
    // The master's 7 must become 0, and the client's 4 must stay.
    QList<SyncAnchor> anchors{{"M", 1, 2, 7}, {"C", 9, 0, 4}};
    for (int i = 0; i < present.size(); ++i)
        anchors.append({QStringLiteral("D%1").arg(i + 1), 10 + i, 1, present.at(i)});
    auto document = SyncAnchors::build(anchors);
    Run run(document.get(), StaticSyncSlots::NoReuse);
    QVERIFY(run.calculation.isComplete());
    run.calculation.setSlotNumbers();

    const QMap<QString, int> numbered = slotsOf(document.get());
    QCOMPARE(numbered.value("M"), 0);
    QCOMPARE(numbered.value("C"), 4);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(numbered.value(QStringLiteral("D%1").arg(i + 1)), expected.at(i));
}

void TestStaticSyncSlots::nothingToNumber_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("masters");
    QTest::addColumn<QString>("lines");

    for (int method : {0, 2}) {
        QTest::addRow("method %d, masters only", method) << method << true << "{0:0001,0002},";
        QTest::addRow("method %d, clients only", method) << method << false << "{0:},";
    }
}

void TestStaticSyncSlots::nothingToNumber()
{
    QFETCH(int, method);
    QFETCH(bool, masters);
    QFETCH(QString, lines);

    // M1 comes with slot 4 and M2 with none, and both must end at 0. The client's 6 is left alone.
    auto document = masters ? SyncAnchors::build({{"M1", 1, 2, 4}, {"M2", 2, 2}, {"C", 3, 0, 6}})
                            : SyncAnchors::build({{"C", 3, 0, 6}});
    Run run(document.get(), StaticSyncSlots::eMethod(method));
    QCOMPARE(linesText(run.calculation.getResult()), lines);
    run.calculation.setSlotNumbers();
    QCOMPARE(slotOf(DocumentBuilder::anchor(document.get(), "C")), 6);
    if (masters) {
        QCOMPARE(slotOf(DocumentBuilder::anchor(document.get(), "M1")), 0);
        QCOMPARE(slotOf(DocumentBuilder::anchor(document.get(), "M2")), 0);
    }
}

void TestStaticSyncSlots::distance_data()
{
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<int>>("expected");

    // D2 is 50 m from both others, too close for the 80 m limit. D1 and D3 are 100 m apart and may
    // both have slot 1.
    QTest::newRow("every 50 m") << QList<double>{0, 50000, 100000} << QList<int>{1, 2, 1};
    // Only a distance below the limit keeps two apart: exactly 80000 may share, 79999 may not.
    QTest::newRow("exactly the distance") << QList<double>{0, 80000} << QList<int>{1, 1};
    QTest::newRow("a millimetre closer") << QList<double>{0, 79999} << QList<int>{1, 2};
}

void TestStaticSyncSlots::distance()
{
    QFETCH(QList<double>, xs);
    QFETCH(QList<int>, expected);

    // The master stands on the same spot as D1 but has slot 0, so the distributors are numbered
    // from 1 whatever their distance to it.
    QList<SyncAnchor> anchors{{"M", 1, 2, 3, 0, 0}};
    for (int i = 0; i < xs.size(); ++i)
        anchors.append({QStringLiteral("D%1").arg(i + 1), 10 + i, 1, -1, xs.at(i), 0});
    auto document = SyncAnchors::build(anchors);
    Run run(document.get(), StaticSyncSlots::Distance, 80000);
    run.calculation.setSlotNumbers();
    const QMap<QString, int> numbered = slotsOf(document.get());
    QCOMPARE(numbered.value("M"), 0);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(numbered.value(QStringLiteral("D%1").arg(i + 1)), expected.at(i));
}

void TestStaticSyncSlots::neighbourLinks_data()
{
    // Two distributors 100 m apart share a slot unless a link keeps them apart.
    QTest::addColumn<QJsonArray>("store");
    // A second source of links, kept with D1 itself instead of in the store. A link from either
    // source is enough to keep the two apart.
    QTest::addColumn<QJsonArray>("nbrsOfD1");
    QTest::addColumn<bool>("linked");

    // D1 has id 11 and D2 has id 12, so this is D1 reporting that it hears D2 with the given lqi.
    const auto d1Hears = [](const QJsonValue &lqi) { return QJsonArray{heard("D1", 11, {{12, lqi}})}; };
    // Addresses in this list are hex text: 000c is 12, the id of D2.
    const auto nbrs = [](const QString &addr, const QJsonValue &lqi) {
        return QJsonArray{QJsonObject{{"addr", addr}, {"lqi", lqi}}};
    };
    // The test passes 5 as the limit, and a link counts only above it: 5 does not, 6 does.
    QTest::newRow("store: at the limit") << d1Hears(5) << QJsonArray() << false;
    QTest::newRow("store: above it") << d1Hears(6) << QJsonArray() << true;
    // One report is enough, whichever of the two made it.
    QTest::newRow("store: the other side reports it")
        << QJsonArray{heard("D2", 12, {{11, 6}})} << QJsonArray() << true;
    // Only the first entry decides: 90 followed by 1 makes a link, 5 followed by 90 does not.
    QTest::newRow("store: array form, first counts")
        << d1Hears(QJsonArray{QJsonObject{{"lqi", 90}, {"ts", "2024-03-03T14:05:09Z"}}, QJsonObject{{"lqi", 1}}})
        << QJsonArray() << true;
    QTest::newRow("store: array form, first at the limit")
        << d1Hears(QJsonArray{QJsonObject{{"lqi", 5}}, QJsonObject{{"lqi", 90}}}) << QJsonArray() << false;
    QTest::newRow("store: empty array") << d1Hears(QJsonArray()) << QJsonArray() << false;
    // The value has to be a number, or an array whose first entry holds one. The same 90 as text
    // or in a bare object is ignored.
    QTest::newRow("store: text") << d1Hears("90") << QJsonArray() << false;
    QTest::newRow("store: object") << d1Hears(QJsonObject{{"lqi", 90}}) << QJsonArray() << false;
    // Id 0 makes no link, whether it is heard or hearing, and neither does an id that no anchor
    // has.
    QTest::newRow("store: heard id 0") << QJsonArray{heard("D1", 11, {{0, 90}})} << QJsonArray() << false;
    QTest::newRow("store: unknown id") << QJsonArray{heard("D1", 11, {{77, 90}})} << QJsonArray() << false;
    QTest::newRow("store: hearing id 0") << QJsonArray{heard("D1", 0, {{12, 90}})} << QJsonArray() << false;
    QTest::newRow("nbrs: above the limit") << QJsonArray() << nbrs("000c", 6) << true;
    QTest::newRow("nbrs: upper case hex") << QJsonArray() << nbrs("000C", 90) << true;
    QTest::newRow("nbrs: at the limit") << QJsonArray() << nbrs("000c", 5) << false;
    QTest::newRow("nbrs: no hex") << QJsonArray() << nbrs("zz", 90) << false;
    QTest::newRow("nbrs: lqi as text") << QJsonArray() << nbrs("000c", "90") << false;
}

void TestStaticSyncSlots::neighbourLinks()
{
    QFETCH(QJsonArray, store);
    QFETCH(QJsonArray, nbrsOfD1);
    QFETCH(bool, linked);

    // At 100 m the distance lets D1 and D2 share, so only a link can part them. The master is far
    // off and appears in none of the reports.
    auto document = SyncAnchors::build(
        {{"M", 1, 2, 0, 0, 500000}, {"D1", 11, 1, -1, 0, 0, nbrsOfD1}, {"D2", 12, 1, -1, 100000, 0}});
    Run run(document.get(), StaticSyncSlots::NeighborsDistributors, 80000, 5, {}, SyncAnchors::store(store));
    QCOMPARE(linesText(run.calculation.getResult()),
             linked ? QStringLiteral("{0:0001},{1:000B},{2:000C},") : QStringLiteral("{0:0001},{1:000B,000C},"));
}

void TestStaticSyncSlots::commonNeighbour_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("commonId");   // the anchor both distributors hear
    QTest::addColumn<bool>("apart");

    // Method 2 counts a common neighbour if it is a master or a distributor, method 3 counts
    // clients too, and method 1 does not look at links at all.
    QTest::newRow("client, distributors check") << 2 << 30 << false;
    QTest::newRow("client, all anchors check") << 3 << 30 << true;
    QTest::newRow("master, distributors check") << 2 << 1 << true;
    QTest::newRow("client, distance only") << 1 << 30 << false;
}

void TestStaticSyncSlots::commonNeighbour()
{
    QFETCH(int, method);
    QFETCH(int, commonId);
    QFETCH(bool, apart);

    auto document = SyncAnchors::build({{"M", 1, 2, 0, 0, 500000},
                                        {"D1", 11, 1, -1, 0, 0},
                                        {"D2", 12, 1, -1, 100000, 0},
                                        {"C", 30, 0, -1, 50000, 0}});
    // Both hear the same anchor at 50, well above the limit of 5, but not each other, so the
    // common neighbour is the only thing that can part them.
    const QJsonArray store{heard("D1", 11, {{commonId, 50}}), heard("D2", 12, {{commonId, 50}})};
    Run run(document.get(), StaticSyncSlots::eMethod(method), 80000, 5, {}, SyncAnchors::store(store));
    QCOMPARE(run.calculation.resultCount(), apart ? 3 : 2);
}

void TestStaticSyncSlots::searchEndsAtTheBestLineCount()
{
    // Three distributors that may all share: first fit puts them on line 1. The search then
    // tries the last one on a new line (complete, not better), and the second on a new line,
    // which reaches the best count and ends the whole search.
    auto document = SyncAnchors::build({{"M", 1, 2, 0, 0, 0},
                                        {"D1", 11, 1, -1, 100000, 0},
                                        {"D2", 12, 1, -1, 200000, 0},
                                        {"D3", 13, 1, -1, 300000, 0}});
    Run run(document.get(), StaticSyncSlots::Distance, 80000);
    QCOMPARE(linesText(run.calculation.getResult()), QStringLiteral("{0:0001},{1:000B,000C,000D},"));
    // The lines alone would be the same after first fit. The exact number of calls also pins down
    // where the search gives up, so a change to its pruning shows here.
    QCOMPARE(run.calculation.searchCalls(), qint64(6));
}

void TestStaticSyncSlots::randomLayouts_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<quint32>("seed");
    for (int method : {1, 2, 3}) {
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
            QTest::addRow("method %d, seed %u", method, seed) << method << seed;
    }
}

// Models the method's rules and a first-fit placement in the test. The first result in the log
// must equal that placement exactly; the final one is held only to the rules and the line count,
// since the search may end with a different arrangement.
void TestStaticSyncSlots::randomLayouts()
{
    QFETCH(int, method);
    QFETCH(quint32, seed);

    // A fixed seed gives the same layout on each run, so a failing row can be repeated. Adding or
    // moving a draw changes the layout of all draws after it.
    QRandomGenerator random(seed);
    const int minDistance = 30000;
    QList<SyncAnchor> anchors;
    QList<int> roles;
    const int count = 14;
    for (int i = 0; i < count; ++i) {
        // Ids are i + 1, so 1 and 2 are masters, 3 to 10 distributors and 11 to 14 clients. The
        // ranges used further down rely on this.
        const int role = i < 2 ? 2 : (i < 10 ? 1 : 0);
        roles.append(role);
        anchors.append({QStringLiteral("A%1").arg(i), i + 1, role, -1, double(random.bounded(100000)),
                        double(random.bounded(100000))});
    }
    // Links both ways between random pairs.
    QVector<QSet<int>> hears(count + 1);
    QJsonArray store;
    for (int i = 1; i <= count; ++i) {
        QList<QPair<int, QJsonValue>> links;
        for (int j = 1; j <= count; ++j) {
            // Each ordered pair is drawn separately with a chance of one in six; the pair of an
            // anchor with itself draws nothing.
            if (i != j && random.bounded(6) == 0) {
                links.append({j, 50});
                // The store gets only the report of i, but a link holds in both directions, so the
                // model notes it for both. The sets are indexed by id, which is why there is one
                // more of them than there are anchors.
                hears[i].insert(j);
                hears[j].insert(i);
            }
        }
        store.append(heard(QStringLiteral("A%1").arg(i - 1), i, links));
    }
    auto document = SyncAnchors::build(anchors);

    // Whether two distributors (by index) may share, as the method says.
    const auto counts = [&](int id) { return method == 3 || roles.at(id - 1) != 0; };
    // Takes node ids, so the lists are read at id - 1. Distance applies to each method tested
    // here. Method 1 stops there; the others also refuse a direct link and then a common
    // neighbour.
    const auto compatible = [&](int a, int b) {
        const SyncAnchor &first = anchors.at(a - 1);
        const SyncAnchor &second = anchors.at(b - 1);
        if (std::hypot(first.x - second.x, first.y - second.y) < minDistance)
            return false;
        if (method == 1)
            return true;
        // One lookup is enough, because the sets were filled both ways.
        if (hears[a].contains(b))
            return false;
        // The loop passes a and b as well, but they cannot match, as no set holds its own id.
        for (int common = 1; common <= count; ++common) {
            if (counts(common) && counts(a) && counts(b) && hears[common].contains(a) && hears[common].contains(b))
                return false;
        }
        return true;
    };
    Lines firstFit{{1, 2}};
    for (int d = 3; d <= 10; ++d) {
        bool placed = false;
        for (int line = 1; line < firstFit.size() && !placed; ++line) {
            bool fits = true;
            for (quint16 other : firstFit.at(line))
                fits = fits && compatible(other, d);
            if (fits) {
                firstFit[line].append(quint16(d));
                placed = true;
            }
        }
        if (!placed)
            firstFit.append({quint16(d)});
    }

    // Debug output is needed for the result lines captured below. It is switched off again before
    // the first check, because a failing check returns from the function and would leave it on for
    // the tests that follow.
    Log::setDebug(true);
    CapturedLog log(true);
    Run run(document.get(), StaticSyncSlots::eMethod(method), minDistance, 5, {}, SyncAnchors::store(store));
    Log::setDebug(false);

    const QStringList results = log.debugEntries().filter("New Result [");
    QVERIFY(!results.isEmpty());
    QCOMPARE(results.first(), QStringLiteral("New Result [%1] = %2").arg(firstFit.size()).arg(linesText(firstFit)));

    const Lines result = run.calculation.getResult();
    // The search may only improve on first fit, so the final result never has more lines.
    QVERIFY(result.size() <= firstFit.size());
    QList<quint16> numbered;
    QCOMPARE(result.at(0), (QList<quint16>{1, 2}));
    for (int line = 1; line < result.size(); ++line) {
        QVERIFY(!result.at(line).isEmpty());
        for (int i = 0; i < result.at(line).size(); ++i) {
            numbered.append(result.at(line).at(i));
            for (int j = i + 1; j < result.at(line).size(); ++j)
                QVERIFY(compatible(result.at(line).at(i), result.at(line).at(j)));
        }
    }
    // Sorted, the list must be exactly 3 to 10, which catches a distributor that was lost or
    // placed twice.
    std::sort(numbered.begin(), numbered.end());
    QCOMPARE(numbered, (QList<quint16>{3, 4, 5, 6, 7, 8, 9, 10}));
}

void TestStaticSyncSlots::selection_data()
{
    QTest::addColumn<QList<SyncAnchor>>("anchors");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("lines");
    // The slots of all the anchors afterwards, the unselected ones included.
    QTest::addColumn<SlotsByName>("written");

    // Far apart: any two distributors may share.
    const QList<SyncAnchor> project{{"M", 1, 2, 0, 0, 0},
                                    {"D1", 11, 1, 1, 100000, 0},
                                    {"D2", 12, 1, -1, 200000, 0},
                                    {"D3", 13, 1, 2, 300000, 0},
                                    {"C", 30, 0, -1, 400000, 0}};
    // Selecting only a client renumbers no distributor: D1 and D3 keep 1 and 2. D2, which has no
    // slot, is written as 255, while the client stays at -1. The empty lines text makes
    // selection() skip that comparison.
    SlotsByName written{{"M", 0}, {"D1", 1}, {"D2", 255}, {"D3", 2}, {"C", -1}};
    QTest::newRow("only a client selected") << project << QStringList{"C"} << "" << written;

    QString lines = QStringLiteral("{0:0001},{1:000B,000D},");
    for (int i = 2; i < 255; ++i)
        lines += QStringLiteral("{%1:},").arg(i);
    lines += QStringLiteral("{255:000C},");
    QTest::newRow("unselected without slot sits on 255")
        << project << QStringList{"D3"} << lines
        << SlotsByName{{"M", 0}, {"D1", 1}, {"D2", 255}, {"D3", 1}, {"C", -1}};

    // Close together: no two may share; the selection fills the empty lines from 1.
    const QList<SyncAnchor> close{{"M", 1, 2, 0, 0, 0},
                                  {"D1", 11, 1, 3, 10, 0},
                                  {"D2", 12, 1, 9, 20, 0},
                                  {"D3", 13, 1, 9, 30, 0}};
    QTest::newRow("into empty lines from 1")
        << close << QStringList{"D2", "D3"} << "{0:0001},{1:000C},{2:000D},{3:000B},"
        << SlotsByName{{"M", 0}, {"D1", 3}, {"D2", 1}, {"D3", 2}};

    const QList<SyncAnchor> onlySelected{{"D1", 11, 1, 3, 10, 0}, {"D2", 12, 1, 9, 20, 0}};
    QTest::newRow("no masters, nothing else") << onlySelected << QStringList{"D2", "D1"} << "{0:000B},{1:000C},"
                                              << SlotsByName{{"D1", 0}, {"D2", 1}};
}

void TestStaticSyncSlots::selection()
{
    QFETCH(QList<SyncAnchor>, anchors);
    QFETCH(QStringList, selected);
    QFETCH(QString, lines);
    QFETCH(SlotsByName, written);

    auto document = SyncAnchors::build(anchors);
    QList<Anchor *> selection;
    for (const QString &name : selected)
        selection.append(DocumentBuilder::anchor(document.get(), name));
    Run run(document.get(), StaticSyncSlots::Distance, 80000, 5, selection);
    if (!lines.isEmpty())
        QCOMPARE(linesText(run.calculation.getResult()), lines);
    QVERIFY(!run.calculation.exceedsSlots());
    run.calculation.setSlotNumbers();
    // Compares the whole map, so a change to an anchor that should have kept its slot fails as
    // well.
    QCOMPARE(slotsOf(document.get()), written);
}

void TestStaticSyncSlots::statistic()
{
    // Bare has node id 0, and Odd has a role that is none of the three.
    auto document = SyncAnchors::build({{"M1", 1, 2}, {"M2", 2, 2}, {"D1", 11, 1}, {"C1", 30, 0},
                                        {"Bare", 0, 1}, {"Odd", 40, 7}});
    // M2, C1 and Bare have no report. Gone has one but is not in the document, so it counts
    // nowhere. That leaves M1, D1 and Odd as received: 3 of 6.
    const QJsonDocument store = SyncAnchors::store(
        {heard("M1", 1, {}), heard("D1", 11, {}), heard("Odd", 40, {}), heard("Gone", 99, {})});
    const StaticSyncSlots::Statistic statistic =
        StaticSyncSlots::CalcNeighborStatistic(document->getNodesModel()->getAnchors(), store);
    const auto pair = [](const StaticSyncSlots::Statistic::Item &item) { return qMakePair(item.received, item.total); };
    QCOMPARE(pair(statistic.masters), qMakePair(1, 2));
    // Bare is a distributor by role, but without a node it is left out here, so the total is 1 and
    // not 2.
    QCOMPARE(pair(statistic.distributors), qMakePair(1, 1));
    QCOMPARE(pair(statistic.clients), qMakePair(0, 1));
    // The anchor without a node counts in the total only; the odd role counts there too.
    QCOMPARE(pair(statistic.all), qMakePair(3, 6));
}

void TestStaticSyncSlots::stopBeforeTheRunIsKept()
{
    auto document = SyncAnchors::build({{"M", 1, 2}, {"D1", 11, 1, 4}, {"D2", 12, 1, 3}});
    for (int method : {0, 1}) {
        StaticSyncSlots calculation(nullptr, document->getNodesModel()->getAnchors(), {});
        calculation.setMethod(StaticSyncSlots::eMethod(method));
        // Comes before start(), which must not clear it: otherwise a stop that arrives just ahead
        // of the thread would be lost.
        calculation.stop();
        calculation.start();
        // The limit turns a thread that does not end into a failed check instead of a hanging
        // test.
        QVERIFY(calculation.wait(5000));
        QVERIFY(calculation.isStopped());
        QVERIFY(!calculation.isComplete());
    }
}

void TestStaticSyncSlots::tooManyDistributors()
{
    QList<SyncAnchor> anchors{{"M", 1, 2}};
    // Placed 1 mm apart, so the farthest two are 254 mm from each other and no two may share under
    // the 80 m limit.
    for (int i = 0; i < 255; ++i)
        anchors.append({QStringLiteral("D%1").arg(i), 100 + i, 1, -1, double(i), 0});
    auto document = SyncAnchors::build(anchors);
    for (int method : {0, 1}) {
        Run run(document.get(), StaticSyncSlots::eMethod(method), 80000);
        QCOMPARE(run.calculation.resultCount(), 256);
        QVERIFY(run.calculation.exceedsSlots());
    }
    // With one distributor fewer the last slot is 254, which is still within the range. The change
    // reaches only the list, so a second document is built from it.
    anchors.removeLast();
    auto fewer = SyncAnchors::build(anchors);
    Run run(fewer.get(), StaticSyncSlots::NoReuse);
    QCOMPARE(run.calculation.resultCount(), 255);
    QVERIFY(!run.calculation.exceedsSlots());
}

void TestStaticSyncSlots::debugOutput()
{
    // The distributors are listed as 001B, 000A, 000C. The table below sorts them by id, while the
    // result keeps the order of the list.
    auto document = SyncAnchors::build({{"M", 1, 2, 0, 0, 0},
                                        {"Far", 0x1b, 1, -1, 100000, 0},
                                        {"Near", 0xa, 1, -1, 0, 10},
                                        {"Other", 0xc, 1, -1, 200000, 0}});
    Log::setDebug(true);
    CapturedLog log(true);
    Run run(document.get(), StaticSyncSlots::Distance, 80000);
    Log::setDebug(false);
    const QStringList entries = log.debugEntries();
    // The table follows its title as seven separate log entries.
    const int title = entries.indexOf("Distributors table:");
    QVERIFY(title >= 0);
    // As wide as the heading: 11 characters and two more for each of the three columns.
    const QString separator(17, '-');
    // The three are at least 100 m apart, so each cell off the diagonal has an X. Columns are
    // numbered by row, not by node id.
    QCOMPARE(entries.mid(title + 1, 7),
             (QStringList{separator, "   MAC ADDR 1 2 3", separator, "1.000A 000A:   X X1.Near",
                          "2.000C 000C: X   X2.Other", "3.001B 001B: X X  3.Far", separator}));
    QVERIFY(entries.contains("New Result [2] = {0:0001},{1:001B,000A,000C},"));
}

MORVANDE_TEST_MAIN(TestStaticSyncSlots)
#include "tst_staticsyncslots.moc"
