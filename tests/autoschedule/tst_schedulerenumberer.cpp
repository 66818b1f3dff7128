/*
 * Checks how ScheduleRenumberer gives slots to the connectors of a schedule, from small layouts
 * worked out by hand to random ones drawn from fixed seeds. Most tests build anchors and a
 * schedule in a fixture, put the connectors in slot 9B, run the renumberer and read the slots back
 * from the same item pointers, so an item left alone still shows 9B. Others call single steps,
 * whose order matters: radii, degrees, sorting, then colouring. The random layouts are judged by
 * the rules between neighbours and by a slower second colouring kept here.
 */
#include "autoschedule/schedulerenumberer.h"
#include "document/anchor.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/testenvironment.h"

#include <QLineF>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Connector = ScheduleRenumberer::Connector;

// "A-B 1; C-C 0": connectors with their dimension, all in slot 9B to begin with.
QList<TDOAScheduleItem *> addConnectors(AutoScheduleFixture &fixture, TDOASchedule *schedule, const QString &text)
{
    QList<TDOAScheduleItem *> items;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() takes off the space left after a semicolon; without it the second entry of
        // "A-B 1; C-C 0" would split into an empty first field. An empty text gives no entries at
        // all, which the empty schedule row relies on.
        const QStringList fields = entry.simplified().split(QLatin1Char(' '));
        const QStringList ends = fields.at(0).split(QLatin1Char('-'));
        items.append(fixture.connect(schedule, ends.at(0), ends.at(1), fields.at(1).toInt(), QStringLiteral("9B")));
    }
    return items;
}

// Slots come in the order the items were added, not in the order they were coloured, so expected
// texts read like the connector texts.
QString slotsOf(const QList<TDOAScheduleItem *> &items)
{
    QStringList texts;
    for (const TDOAScheduleItem *item : items)
        texts.append(item->getSlot());
    return texts.join(QLatin1Char(' '));
}

// A random site: anchors scattered over a square, connectors between near anchors (1D and
// 2D) and on single anchors (0D).
struct RandomLayout
{
    QList<TDOAScheduleItem *> items;
};

RandomLayout makeRandomLayout(AutoScheduleFixture &fixture, TDOASchedule *schedule, quint32 seed, int connectorCount)
{
    // The seed alone decides the sequence of draws, so adding, dropping or moving a draw below
    // changes every layout made here, along with the check counts the stop test depends on.
    QRandomGenerator random(seed);
    const int anchorCount = connectorCount / 2;
    // The side grows with the root of the anchor count, so density stays about the same at any
    // size: 200 connectors give 100 anchors on a square of 400000 mm, 500 give 250 anchors on
    // 600000 mm.
    const int sideMm = 40000 * int(std::sqrt(double(anchorCount)));
    QVector<QPointF> positions;
    for (int a = 0; a < anchorCount; ++a) {
        const QPointF point(random.bounded(sideMm), random.bounded(sideMm));
        positions.append(point);
        fixture.addAnchor(QStringLiteral("a%1").arg(a), point.x(), point.y());
    }
    RandomLayout layout;
    // Counts accepted connectors, not draws: a rejected pair below just leads to another draw, so
    // the layout has exactly connectorCount items. The same pair of anchors may come up more than
    // once.
    while (layout.items.size() < connectorCount) {
        const int a = random.bounded(anchorCount);
        // One roll picks the dimension: 0 and 1 give 0D, 2 to 6 give 1D, 7 to 9 give 2D. As only
        // the last two kinds can be rejected below, the share of 0D in the finished layout is
        // above two in ten.
        const int roll = random.bounded(10);
        if (roll < 2) {
            layout.items.append(fixture.connect(schedule, QStringLiteral("a%1").arg(a), QStringLiteral("a%1").arg(a), 0));
            continue;
        }
        const int b = random.bounded(anchorCount);
        // An anchor joined to itself is the 0D case handled above. The limit of 90 m lies beyond
        // the 70 m radius many tests use, so some connectors are long enough to make the radii of
        // their anchors grow.
        if (a == b || QLineF(positions.at(a), positions.at(b)).length() > 90000)
            continue;
        layout.items.append(fixture.connect(schedule, QStringLiteral("a%1").arg(a), QStringLiteral("a%1").arg(b),
                                            roll < 7 ? 1 : 2));
    }
    return layout;
}

// Colouring as a plain reading of the pass rules, built from the renumberer's own list
// operations: what doRenumbering must reproduce connector for connector.
QList<Connector> referenceColouring(const ScheduleRenumberer &renumberer, const QList<Connector> &sorted)
{
    // One list per dimension, each in the sorted order, because that order decides which connector
    // gets a colour first. A dimension outside 0 to 2 falls out here and never reaches the result.
    QList<Connector> lists[3];
    for (const Connector &connector : sorted) {
        if (connector.dimension >= 0 && connector.dimension <= 2)
            lists[connector.dimension].append(connector);
    }
    QList<Connector> result;
    QList<Connector> blocked;
    auto removeAll = [](QList<Connector> &list, const QList<Connector> &taken) {
        for (const Connector &connector : taken)
            list.removeAll(connector);
    };
    // A colour may add nothing, for instance an odd one with only 2D connectors left, so an empty
    // pass must not end the loop. An even colour always starts with nothing blocked, so every
    // connector still waiting is a candidate then.
    for (int colour = 0;; ++colour) {
        if (lists[0].isEmpty() && lists[1].isEmpty() && lists[2].isEmpty() && blocked.isEmpty())
            break;
        // blocked holds the 2D connectors of the colour just before. They fill both halves of
        // their slot, so their neighbours sit out this colour too. In the row "2D blocks the odd
        // colour", R-S takes colour 0, Q-R is barred from colour 1 and gets colour 2, which is
        // slot 1A.
        QList<Connector> candidates[3];
        for (int d = 0; d < 3; ++d)
            candidates[d] = renumberer.removeAdjacent(lists[d], blocked);
        if (!candidates[0].isEmpty()) {
            const QList<Connector> set = renumberer.coloringAlgorithm(candidates[0], colour);
            result += set;
            removeAll(lists[0], set);
            // The neighbours of the set leave only the candidates of this colour. They stay in
            // lists and are tried again at the next colour; taking them out of lists would lose
            // them from the result.
            candidates[1] = renumberer.removeAdjacent(candidates[1], set);
            candidates[2] = renumberer.removeAdjacent(candidates[2], set);
        }
        if (!candidates[1].isEmpty()) {
            const QList<Connector> set = renumberer.coloringAlgorithm(candidates[1], colour);
            result += set;
            removeAll(lists[1], set);
            candidates[2] = renumberer.removeAdjacent(candidates[2], set);
        }
        // Cleared only after the candidates were filtered with it. A block so lasts for one
        // colour, the odd one that follows a 2D set.
        blocked.clear();
        // Colours 2n and 2n+1 are the halves of slot n. A 2D connector needs both, so it may only
        // start on the even one.
        if (!candidates[2].isEmpty() && colour % 2 == 0) {
            blocked = renumberer.coloringAlgorithm(candidates[2], colour);
            result += blocked;
            removeAll(lists[2], blocked);
        }
    }
    return result;
}

} // namespace

class TestScheduleRenumberer : public QObject
{
    Q_OBJECT

private slots:
    void renumbers_data();
    void renumbers();
    void radiiGrowToTheLongestConnector();
    void anchorPositionsRoundHalfUp_data();
    void anchorPositionsRoundHalfUp();
    void takesTheGivenScheduleNotTheSelectedOne();
    void itemsOutOfColouringKeepTheirSlots_data();
    void itemsOutOfColouringKeepTheirSlots();
    void nothingToColourReportsNothing();
    void sortKeepsScheduleOrderOnEqualDegrees();
    void randomLayoutsKeepColouringRules_data();
    void randomLayoutsKeepColouringRules();
    void colouringFollowsThePassRules_data();
    void colouringFollowsThePassRules();
    void stopEndsTheCalculationAtTheStepAtHand_data();
    void stopEndsTheCalculationAtTheStepAtHand();
};

void TestScheduleRenumberer::renumbers_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<QString>("anchors");
    QTest::addColumn<QString>("connectors");
    // A colour c shows as slot c / 2 with A for even and B for odd, so colours 0, 1 and 2 read 0A,
    // 0B and 1A. A 2D connector has the whole slot and no letter. The radius is in metres, the
    // anchor positions in millimetres.
    QTest::addColumn<QString>("expected");

    QTest::newRow("two far pairs share a slot half")
        << 30 << "A 0 0; B 50000 0; C 0 500000; D 50000 500000" << "A-B 1; C-D 1" << "0A 0A";
    QTest::newRow("sharing an anchor") << 30 << "A 0 0; B 50000 0; C 100000 0" << "A-B 1; B-C 1" << "0A 0B";
    // A-B takes colour 0 and keeps its neighbour B-C out of it. Colour 1 is free but odd, so the
    // 2D connector waits for colour 2 and gets slot 1.
    QTest::newRow("2D waits for an even colour") << 30 << "A 0 0; B 50000 0; C 100000 0" << "A-B 1; B-C 2"
                                                 << "0A 1";
    // P-Q and Q-R and R-S overlap; P-R does not, and Q-S touch exactly (not adjacent).
    QTest::newRow("2D blocks the odd colour") << 60 << "P 0 0; Q 100000 0; R 200000 0; S 300000 0"
                                              << "Q-R 1; P-P 0; R-S 2" << "1A 0A 0";
    // Two 0D connectors on the same anchor do not count as neighbours, unlike 1D connectors that
    // share an anchor, so both take the first colour.
    QTest::newRow("two 0D at one anchor") << 70 << "A 0 0" << "A-A 0; A-A 0" << "0A 0A";
    QTest::newRow("circles touching exactly") << 70 << "A 0 0; B 140000 0" << "A-A 0; B-B 0" << "0A 0A";
    QTest::newRow("circles overlapping by 1 mm") << 70 << "A 0 0; B 139999 0" << "A-A 0; B-B 0" << "0A 0B";
    QTest::newRow("empty schedule") << 70 << "A 0 0" << "" << "";
}

void TestScheduleRenumberer::renumbers()
{
    QFETCH(int, radius);
    QFETCH(QString, anchors);
    QFETCH(QString, connectors);
    QFETCH(QString, expected);

    AutoScheduleFixture fixture;
    fixture.addAnchors(anchors);
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    const QList<TDOAScheduleItem *> items = addConnectors(fixture, schedule, connectors);

    std::unique_ptr<ScheduleRenumberer> renumberer = ScheduleRenumberer::create();
    QVERIFY(renumberer);
    renumberer->run(radius);
    QCOMPARE(slotsOf(items), expected);
}

void TestScheduleRenumberer::radiiGrowToTheLongestConnector()
{
    AutoScheduleFixture fixture;
    fixture.addAnchors(QStringLiteral("A 0 0; B 80000 0; C 0 300000; D 10000 300000"));
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    addConnectors(fixture, schedule, QStringLiteral("A-B 1; C-D 1"));

    std::unique_ptr<ScheduleRenumberer> renumberer = ScheduleRenumberer::create();
    // The given radius is a lower bound for each anchor. A-B is 80 m long and lifts both its ends
    // from 70000 to 80000 mm; C-D is only 10 m long, so its ends stay at 70000.
    renumberer->calculateRadii(70);
    const QHash<QString, ScheduleRenumberer::Anchor> &table = renumberer->getAnchors();
    QCOMPARE(table.value("A").radius, 80000.0);
    QCOMPARE(table.value("B").radius, 80000.0);
    QCOMPARE(table.value("C").radius, 70000.0);
    QCOMPARE(table.value("D").radius, 70000.0);
}

void TestScheduleRenumberer::anchorPositionsRoundHalfUp_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("2.5") << 2.5 << 3;
    // This row tells rounding half up from std::round, which goes away from zero and would give
    // -3. Values too large for an int end at its limit, and one that is not a number becomes 0.
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("2.4") << 2.4 << 2;
    QTest::newRow("-2.6") << -2.6 << -3;
    QTest::newRow("beyond int") << 1e12 << std::numeric_limits<int>::max();
    QTest::newRow("not a number") << std::nan("") << 0;
}

void TestScheduleRenumberer::anchorPositionsRoundHalfUp()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    const ScheduleRenumberer::Anchor anchor = ScheduleRenumberer::makeAnchor(QStringLiteral("A"), value, value);
    QCOMPARE(anchor.x, rounded);
    QCOMPARE(anchor.y, rounded);
}

void TestScheduleRenumberer::takesTheGivenScheduleNotTheSelectedOne()
{
    AutoScheduleFixture fixture;
    fixture.addAnchors(QStringLiteral("A 0 0; B 50000 0"));
    TDOASchedule *target = fixture.addSchedule(QStringLiteral("Target"), false);
    TDOASchedule *selected = fixture.addSchedule(QStringLiteral("Selected"));
    const QList<TDOAScheduleItem *> targetItems = addConnectors(fixture, target, QStringLiteral("A-B 1"));
    // Both schedules join the same two anchors, so a renumberer working on the wrong one would
    // also arrive at 0A. Only the 9B left in the selected schedule tells the two apart.
    const QList<TDOAScheduleItem *> selectedItems = addConnectors(fixture, selected, QStringLiteral("A-B 1"));

    ScheduleRenumberer::create(target)->run(70);
    QCOMPARE(slotsOf(targetItems), QStringLiteral("0A"));
    QCOMPARE(slotsOf(selectedItems), QStringLiteral("9B"));
}

void TestScheduleRenumberer::itemsOutOfColouringKeepTheirSlots_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // The bad connector joins A and C, beside the good connector A-B.
    QTest::newRow("missing anchor") << "dst_uid" << QVariant("nowhere");
    QTest::newRow("deleted anchor") << "dst_uid" << QVariant("Deleted");
    QTest::newRow("dimension 5") << "dimension" << QVariant(5);
    QTest::newRow("dimension -1") << "dimension" << QVariant(-1);
    // QVariant turns a text that is no number into 0, which is a valid dimension. The conversion
    // must be checked, or this item would be coloured as 0D.
    QTest::newRow("dimension as text") << "dimension" << QVariant("two");
    QTest::newRow("slot as text") << "slot_no" << QVariant("seven");
    QTest::newRow("empty source") << "src_uid" << QVariant("");
    QTest::newRow("empty ends") << "dst_uid" << QVariant("");
}

void TestScheduleRenumberer::itemsOutOfColouringKeepTheirSlots()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);

    AutoScheduleFixture fixture;
    fixture.addAnchors(QStringLiteral("A 0 0; B 50000 0; C 0 50000; Deleted 50000 50000"));
    // The anchor can still be found by its uid; only the flag marks it as gone. The row "deleted
    // anchor" points the connector at it.
    fixture.nodes()->findAnchorByUID(QStringLiteral("Deleted"))->setDeleteFlag(true);
    // An anchor without uid must not make connectors with empty ends look joined.
    fixture.addAnchor(QString(), 0, 0)->insert(QStringLiteral("uid"), QString());
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    const QList<TDOAScheduleItem *> items = addConnectors(fixture, schedule, QStringLiteral("A-B 1; A-C 1"));
    TDOAScheduleItem *bad = items.at(1);
    bad->insert(key, value);
    // The row "empty ends" needs both ends empty, so that they match the anchor with the empty
    // uid. The row "empty source" leaves the other end at C.
    if (key == QLatin1String("dst_uid") && value.toString().isEmpty())
        bad->insert(QStringLiteral("src_uid"), QString());
    using Bag = QHash<QString, QVariant>;
    // A copy of the item's properties as a plain hash. Comparing it afterwards covers each
    // property, so a changed dimension or end would show as well as a changed slot.
    const Bag before = *bad;

    ScheduleRenumberer::create()->run(70);
    QCOMPARE(items.at(0)->getSlot(), QStringLiteral("0A"));
    QCOMPARE(static_cast<const Bag &>(*bad), before);
}

void TestScheduleRenumberer::nothingToColourReportsNothing()
{
    AutoScheduleFixture fixture;
    fixture.addAnchors(QStringLiteral("A 0 0; B 50000 0"));
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    // Both connectors are left out for different reasons: 5 is no valid dimension, and X is not an
    // anchor.
    const QList<TDOAScheduleItem *> items = addConnectors(fixture, schedule, QStringLiteral("A-B 5; A-X 1"));

    std::unique_ptr<ScheduleRenumberer> renumberer = ScheduleRenumberer::create();
    QSignalSpy updated(renumberer.get(), &ScheduleRenumberer::Updated);
    renumberer->run(70);
    QCOMPARE(updated.count(), 0);
    QVERIFY(renumberer->getConnectors().isEmpty());
    QCOMPARE(slotsOf(items), QStringLiteral("9B 9B"));
}

void TestScheduleRenumberer::sortKeepsScheduleOrderOnEqualDegrees()
{
    QList<Connector> connectors;
    // Sized once and never grown, so the pointers stay valid and rising addresses stand for
    // schedule order. With 66 or 67 items on each of three degrees, a sort that is not stable
    // would hardly keep that order by luck.
    std::vector<TDOAScheduleItem> items(200);
    for (size_t i = 0; i < items.size(); ++i) {
        Connector connector;
        connector.item = &items[i];
        connector.degree = int(i % 3);
        connectors.append(connector);
    }
    ScheduleRenumberer renumberer({}, connectors);
    renumberer.sortConnectors();
    const QList<Connector> sorted = renumberer.getConnectors();
    for (int i = 1; i < sorted.size(); ++i) {
        const Connector &a = sorted.at(i - 1);
        const Connector &b = sorted.at(i);
        QVERIFY(a.degree > b.degree || (a.degree == b.degree && a.item < b.item));
    }
}

void TestScheduleRenumberer::stopEndsTheCalculationAtTheStepAtHand_data()
{
    // The checks come per anchor of the pair loop (250 here), per anchor end of each of the
    // two adjacency tables, then per start of the colouring: the stop falls into each step.
    QTest::addColumn<int>("checksBeforeStop");
    QTest::newRow("before the first pair") << 0;
    QTest::newRow("in the anchor pairs") << 100;
    QTest::newRow("in the degrees' adjacency table") << 350;
    QTest::newRow("in the colouring's adjacency table") << 600;
    QTest::newRow("in the colouring") << 900;
}

// A stop request ends the calculation within a check or two of coming, whichever step it is
// in; the schedule keeps the slots it had. Without one the same layout is coloured whole.
void TestScheduleRenumberer::stopEndsTheCalculationAtTheStepAtHand()
{
    QFETCH(int, checksBeforeStop);
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Random"));
    const RandomLayout layout = makeRandomLayout(fixture, schedule, 41u, 500);
    const QString before = slotsOf(layout.items);

    std::unique_ptr<ScheduleRenumberer> renumberer = ScheduleRenumberer::create();
    int checks = 0;
    int checksAfterStop = 0;
    renumberer->setStopCheck([&] {
        // Counts each call and lets the first checksBeforeStop of them pass: with 100, the call
        // numbered 101 is the first to answer true, and later ones do too. With 0 the very first
        // call stops.
        if (checks++ < checksBeforeStop)
            return false;
        ++checksAfterStop;
        return true;
    });
    renumberer->run(70);
    // Without this a calculation that finished early would meet the limit below with no stop ever
    // asked for, and the row would test nothing.
    QVERIFY2(checks > checksBeforeStop, "the calculation ended before the stop came");
    QVERIFY2(checksAfterStop <= 3, qPrintable(QString::number(checksAfterStop)));
    QCOMPARE(slotsOf(layout.items), before);

    std::unique_ptr<ScheduleRenumberer> whole = ScheduleRenumberer::create();
    int wholeChecks = 0;
    whole->setStopCheck([&] {
        ++wholeChecks;
        return false;
    });
    QVERIFY(whole->calculate(70));
    // 900 is the latest stop in the rows, so a full calculation must ask more often than that.
    // Raise both together when a row with a later stop is added.
    QVERIFY2(wholeChecks > 900, qPrintable(QString::number(wholeChecks)));
    QCOMPARE(whole->getConnectors().size(), layout.items.size());
    whole->assignSlots();
    QVERIFY(slotsOf(layout.items) != before);
}

void TestScheduleRenumberer::randomLayoutsKeepColouringRules_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::newRow("200") << 11u << 200;
    QTest::newRow("300") << 23u << 300;
    QTest::newRow("500") << 37u << 500;
}

void TestScheduleRenumberer::randomLayoutsKeepColouringRules()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);

    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Random"));
    const RandomLayout layout = makeRandomLayout(fixture, schedule, seed, count);

    std::unique_ptr<ScheduleRenumberer> renumberer = ScheduleRenumberer::create();
    QSignalSpy updated(renumberer.get(), &ScheduleRenumberer::Updated);
    renumberer->run(70);
    const QList<Connector> coloured = renumberer->getConnectors();
    QCOMPARE(coloured.size(), count);
    QVERIFY(!updated.isEmpty());
    // The last report has to be complete, with the number done equal to the total. Each connector
    // made by the layout is valid, so none may be missing from either number.
    QCOMPARE(updated.last(), (QVariantList{count, count}));

    for (int i = 0; i < coloured.size(); ++i) {
        const Connector &a = coloured.at(i);
        if (a.dimension == 2)
            QVERIFY2(a.colour % 2 == 0, "a 2D connector takes a whole slot");
        // Starts behind i so that each pair is looked at once: 500 connectors make 124750 pairs.
        for (int j = i + 1; j < coloured.size(); ++j) {
            const Connector &b = coloured.at(j);
            if (!renumberer->isAdjacent(a, b))
                continue;
            QVERIFY2(a.colour != b.colour, "adjacent connectors share a colour");
            // Different colours are not enough beside a 2D connector. With colour 4 it fills slot
            // 2, so a neighbour with colour 5, the other half of slot 2, breaks the rule; two 1D
            // neighbours may have 4 and 5.
            if (a.dimension == 2 || b.dimension == 2)
                QVERIFY2(a.colour / 2 != b.colour / 2, "a neighbour of a 2D connector shares its slot");
        }
    }

    // The same input again gives the same slots.
    QStringList first;
    for (const TDOAScheduleItem *item : layout.items)
        first.append(item->getSlot());
    // Puts the input back to what the first run saw. Otherwise a second run that wrote nothing
    // would pass by leaving the old slots in place.
    for (TDOAScheduleItem *item : layout.items)
        item->setSlot(QStringLiteral("9B"));
    ScheduleRenumberer::create()->run(70);
    QStringList second;
    for (const TDOAScheduleItem *item : layout.items)
        second.append(item->getSlot());
    QCOMPARE(second, first);
}

void TestScheduleRenumberer::colouringFollowsThePassRules_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("radius");
    // The layout has 35 anchors on a square of 200 m. Circles of 20 m leave many connectors apart
    // unless a long one widens them, while circles of 150 m overlap for most pairs, which takes
    // many more colours.
    QTest::newRow("sparse") << 5u << 20;
    QTest::newRow("default radius") << 7u << 70;
    QTest::newRow("dense") << 13u << 150;
}

void TestScheduleRenumberer::colouringFollowsThePassRules()
{
    QFETCH(quint32, seed);
    QFETCH(int, radius);

    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Random"));
    makeRandomLayout(fixture, schedule, seed, 70);

    std::unique_ptr<ScheduleRenumberer> renumberer = ScheduleRenumberer::create();
    // Each step builds on the one before: overlapping circles make neighbours, neighbours make the
    // degrees, and the degrees make the order in which connectors are coloured.
    renumberer->calculateRadii(radius);
    renumberer->calculateDegrees();
    renumberer->sortConnectors();
    // Taken before doRenumbering(), which replaces the sorted list with the coloured one. Both
    // colourings so start from the same order and the same radii.
    const QList<Connector> expected = referenceColouring(*renumberer, renumberer->getConnectors());
    renumberer->doRenumbering();
    const QList<Connector> actual = renumberer->getConnectors();
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // The position counts as well as the colour: connectors must come out colour by colour
        // and, within a colour, in the order 0D, 1D, 2D, just as the reference appends them.
        QVERIFY2(actual.at(i) == expected.at(i), qPrintable(QStringLiteral("order differs at %1").arg(i)));
        QCOMPARE(actual.at(i).colour, expected.at(i).colour);
    }
}

MORVANDE_TEST_MAIN(TestScheduleRenumberer)
#include "tst_schedulerenumberer.moc"
