/*
 * Checks the generator that drafts a schedule from one coverage layer: a circle picks its nearest
 * anchor and links it to itself, a corridor chains its anchors column by column, and the 2D
 * variant only lists anchors. Layers are built by hand, while the anchors go into the fixture's
 * document, where the generator finds its candidates, so the fixture must be alive during the
 * call. Results are compared as text through chain(), which also checks that the draft's indices
 * and flags agree. Positions are in millimetres, with y growing downwards.
 */
#include "autoschedule/schedulegenerator.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "support/autoschedulefixture.h"
#include "support/testenvironment.h"

#include <QLineF>
#include <QtTest>

namespace {

using Draft = ScheduleGenerator::Schedule;

// Coordinates are doubles so that rows can place an anchor between whole millimetres and test the
// rounding.
struct PlacedAnchor
{
    QString uid;
    double x;
    double y;
};
using PlacedAnchors = QList<PlacedAnchor>;

// Shared by layers and anchors, which are matched by this uid alone; no place of that name is
// created.
const QString kArea = QStringLiteral("hall");

// The layer is handed straight to the generator and is not inserted into the document's coverage
// model.
CoverageLayer makeLayer(const QString &type, const QList<QPoint> &points)
{
    CoverageLayer layer;
    layer.insert(QStringLiteral("type"), type);
    layer.insert(QStringLiteral("sublocation_uid"), kArea);
    layer.setPositions(points);
    return layer;
}

CoverageLayer makeCircle(const QPoint &centre, int radius)
{
    CoverageLayer layer = makeLayer(QStringLiteral("0D"), {centre});
    layer.setRadius(radius);
    return layer;
}

// The points outline the corridor, the ribbon gives the direction of the chain, and the margin
// decides which anchors share a column.
CoverageLayer makeCorridor(const QList<QPoint> &points, const QList<QPoint> &ribbon, int margin)
{
    CoverageLayer layer = makeLayer(QStringLiteral("1D"), points);
    layer.setRibbon(ribbon);
    layer.setMargin(margin);
    return layer;
}

// An axis-aligned rectangle from (left, top) to (right, bottom).
QList<QPoint> rectangle(int left, int top, int right, int bottom)
{
    // The side from the last point back to the first, here the left one, is not stored.
    // crossBorder does not count it as border, which matters for links that run across it.
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// Anchors enter the model in list order, and that order decides ties in the generator.
void addAnchors(AutoScheduleFixture &fixture, const PlacedAnchors &anchors)
{
    for (const PlacedAnchor &anchor : anchors)
        fixture.addAnchor(anchor.uid, anchor.x, anchor.y, kArea);
}

// "A>B" per connector, "!" appended when too long; the draft's anchors and connectors are
// checked to agree with each other.
QString chain(const Draft &draft)
{
    QStringList links;
    QSet<int> used;
    for (const ScheduleGenerator::Connector &connector : draft.connectors) {
        // The range is checked before the indices are used to look up uids. A problem is returned
        // as text because QtTest's checking macros return without a value and so cannot stand in
        // this function; the caller's comparison then shows the message.
        if (connector.source < 0 || connector.source >= draft.anchors.size() || connector.destination < 0
            || connector.destination >= draft.anchors.size())
            return QStringLiteral("connector out of range");
        used << connector.source << connector.destination;
        links.append(draft.source(connector).uid + QLatin1Char('>') + draft.destination(connector).uid
                     + (connector.tooLong ? QStringLiteral("!") : QString()));
    }
    for (int i = 0; i < draft.anchors.size(); ++i) {
        // The flag must be the opposite of "used", so equal values are the error. An anchor linked
        // to itself counts as used.
        if (draft.anchors.at(i).unlinked == used.contains(i))
            return QStringLiteral("unlinked flag of %1 wrong").arg(draft.anchors.at(i).uid);
    }
    // A draft without connectors gives an empty string, whether it has no anchors or only unlinked
    // ones. Tests that must tell these apart also look at the anchors.
    return links.join(QLatin1Char(' '));
}

QStringList uids(const QList<ScheduleGenerator::Anchor> &anchors)
{
    QStringList list;
    for (const ScheduleGenerator::Anchor &anchor : anchors)
        list.append(anchor.uid);
    return list;
}

QList<ScheduleGenerator::Anchor> draftAnchors(const PlacedAnchors &placed)
{
    QList<ScheduleGenerator::Anchor> anchors;
    // The cast cuts off fractions, unlike the rounding done for anchors from the document, so use
    // whole coordinates here. Anchors start as unlinked, just as the generator's own candidates
    // do.
    for (const PlacedAnchor &anchor : placed)
        anchors.append({anchor.uid, QPoint(int(anchor.x), int(anchor.y)), true});
    return anchors;
}

} // namespace

// QtTest needs these types registered before they can be test columns. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PlacedAnchors)
Q_DECLARE_METATYPE(CoverageLayer)

class TestScheduleGenerator : public QObject
{
    Q_OBJECT
private slots:
    void circleChoosesNearestAnchor_data();
    void circleChoosesNearestAnchor();
    void candidatesAreTheAreasAnchorsInModelOrder();
    void ribbonDirectionOrdersTheFirstColumn_data();
    void ribbonDirectionOrdersTheFirstColumn();
    void chainFlagsTooLongConnectors_data();
    void chainFlagsTooLongConnectors();
    void columnsRunAsASerpentine();
    void equalPositionsKeepModelOrder();
    void linksMeetingTheBorderAreLeftOut();
    void crossBorder_data();
    void crossBorder();
    void anchorsOutsideTheCorridorAreLeftOut();
    void badGeometryGivesConsistentDrafts_data();
    void badGeometryGivesConsistentDrafts();
    void noDocumentGivesEmptyDrafts();
    void draftCopiesStayValid();
};

void TestScheduleGenerator::circleChoosesNearestAnchor_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<PlacedAnchors>("anchors");
    QTest::addColumn<QString>("chosen");

    // The anchor at (1000, 1000) is about 1414 mm away and beats the one at 3000, although it
    // comes later in the model.
    QTest::newRow("nearest inside") << 5000 << PlacedAnchors{{"far", 3000, 0}, {"near", 1000, 1000}} << "near";
    // 3000² + 4000² equals 5000², so the circle itself counts as inside; one millimetre more, in
    // the next row, does not.
    QTest::newRow("exactly on the circle") << 5000 << PlacedAnchors{{"edge", 3000, -4000}} << "edge";
    QTest::newRow("radius + 1 mm") << 5000 << PlacedAnchors{{"out", 5001, 0}} << "";
    // Both anchors are 3000 mm away, so model order decides. The next row swaps them and gets the
    // other one.
    QTest::newRow("equal distance, earlier wins") << 5000 << PlacedAnchors{{"first", 3000, 0}, {"second", 0, 3000}}
                                                  << "first";
    QTest::newRow("equal distance, other order") << 5000 << PlacedAnchors{{"second", 0, 3000}, {"first", 3000, 0}}
                                                 << "second";
    // Positions are rounded before the distance is tested: 4999.5 becomes 5000 and is in, while
    // 5000.5 in the next row becomes 5001 and is out.
    QTest::newRow("position rounds half up onto the circle") << 5000 << PlacedAnchors{{"edge", 4999.5, 0}} << "edge";
    QTest::newRow("position rounds half up off the circle") << 5000 << PlacedAnchors{{"out", 5000.5, 0}} << "";
    QTest::newRow("no anchor inside") << 5000 << PlacedAnchors{{"a", 9000, 0}, {"b", 0, -7000}} << "";
    QTest::newRow("no anchors") << 5000 << PlacedAnchors{} << "";
    // Not even an anchor at the centre is chosen. Comparing squares alone would accept it, since
    // (-1)² is 1. A radius of 0, by contrast, still takes the centre.
    QTest::newRow("negative radius") << -1 << PlacedAnchors{{"centre", 0, 0}} << "";
    QTest::newRow("zero radius, anchor at the centre") << 0 << PlacedAnchors{{"centre", 0, 0}} << "centre";
}

void TestScheduleGenerator::circleChoosesNearestAnchor()
{
    QFETCH(int, radius);
    QFETCH(PlacedAnchors, anchors);
    QFETCH(QString, chosen);
    AutoScheduleFixture fixture;
    addAnchors(fixture, anchors);

    const Draft draft = ScheduleGenerator::generate0DSchedule(makeCircle({0, 0}, radius));

    // An empty uid in the row stands for "no draft at all", and there is then no anchor to
    // compare.
    if (chosen.isEmpty()) {
        QVERIFY(draft.isEmpty());
        return;
    }
    QCOMPARE(uids(draft.anchors), QStringList{chosen});
    // A 0D draft has one connector, which leads from the chosen anchor back to itself.
    QCOMPARE(chain(draft), chosen + QLatin1Char('>') + chosen);
}

void TestScheduleGenerator::candidatesAreTheAreasAnchorsInModelOrder()
{
    AutoScheduleFixture fixture;
    fixture.addAnchor(QStringLiteral("other"), 0, 0, QStringLiteral("yard"));
    fixture.addAnchor(QStringLiteral("mine"), 10.5, -10.5, kArea);
    fixture.addAnchor(QStringLiteral("nowhere"), 1, 2);
    fixture.addAnchor(QStringLiteral("gone"), 0, 0, kArea)->setDeleteFlag(true);

    const QList<ScheduleGenerator::Anchor> anchors = ScheduleGenerator::getSublocationAnchors(kArea);

    // The anchor of another area and the deleted one are left out; the one without an area is
    // taken.
    QCOMPARE(uids(anchors), (QStringList{"mine", "nowhere"}));
    // Halves round up towards positive infinity, not away from zero: 10.5 becomes 11, but -10.5
    // becomes -10.
    QCOMPARE(anchors.at(0).position, QPoint(11, -10));
    QVERIFY(anchors.at(0).unlinked);
    // The circle's nearest candidate is the one of no area, not the nearer one of another.
    QCOMPARE(uids(ScheduleGenerator::generate0DSchedule(makeCircle({0, 0}, 100)).anchors), QStringList{"nowhere"});
}

void TestScheduleGenerator::ribbonDirectionOrdersTheFirstColumn_data()
{
    QTest::addColumn<QList<QPoint>>("ribbon");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QString>("expected");

    // Anchors a, b, c lie along the ribbon's line; the chain starts at the ribbon's first point.
    QTest::newRow("right") << QList<QPoint>{{0, 0}, {10000, 0}} << 90.0 << false << 90.0 << "a>b b>c";
    // In these rows the rotation equals the angle, less 180 when reversed: 180 becomes 0 here and
    // 135 becomes -45 below. The reversal then puts the start of the chain back at the ribbon's
    // first point.
    QTest::newRow("up") << QList<QPoint>{{0, 0}, {0, -10000}} << 180.0 << true << 0.0 << "a>b b>c";
    QTest::newRow("left") << QList<QPoint>{{10000, 0}, {0, 0}} << 270.0 << false << 270.0 << "c>b b>a";
    QTest::newRow("down") << QList<QPoint>{{0, -10000}, {0, 0}} << 0.0 << false << 0.0 << "c>b b>a";
    QTest::newRow("diagonal") << QList<QPoint>{{0, 0}, {10000, -10000}} << 135.0 << true << -45.0 << "a>b b>c";
}

void TestScheduleGenerator::ribbonDirectionOrdersTheFirstColumn()
{
    QFETCH(QList<QPoint>, ribbon);
    QFETCH(double, angle);
    QFETCH(bool, reversed);
    QFETCH(double, rotation);
    QFETCH(QString, expected);
    AutoScheduleFixture fixture;
    // The ribbon's line through the origin; a, b, c from the origin outwards along it.
    const QPoint far = ribbon.at(0) == QPoint(0, 0) ? ribbon.at(1) : ribbon.at(0);
    addAnchors(fixture, {{"a", 0, 0}, {"b", far.x() / 2.0, far.y() / 2.0}, {"c", double(far.x()), double(far.y())}});
    // The outline is 40 m wide and the anchors reach at most 10 m from its middle, so the border
    // plays no part and only the ribbon decides the order.
    const CoverageLayer layer = makeCorridor(rectangle(-20000, -20000, 20000, 20000), ribbon, 1000);

    // qFuzzyCompare works with a relative tolerance and is no use around zero, so both sides are
    // shifted by 1.
    QVERIFY(qFuzzyCompare(layer.getAngle() + 1, angle + 1));
    QCOMPARE(ScheduleGenerator::isReversed(layer.getAngle()), reversed);
    QVERIFY(qFuzzyCompare(ScheduleGenerator::rotationFor(layer.getAngle()) + 1, rotation + 1));
    QCOMPARE(chain(ScheduleGenerator::generate1DSchedule(layer)), expected);
}

void TestScheduleGenerator::chainFlagsTooLongConnectors_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");
    QTest::newRow("within") << 15000 << "1>2 2>3";
    // Neighbours are exactly 10000 mm apart, and the maximum itself is still allowed.
    QTest::newRow("exactly the maximum") << 10000 << "1>2 2>3";
    // A connector that is too long stays in the chain and is only flagged, so the draft still
    // shows the whole order.
    QTest::newRow("beyond") << 8000 << "1>2! 2>3!";
}

void TestScheduleGenerator::chainFlagsTooLongConnectors()
{
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    AutoScheduleFixture fixture;
    // Model order unlike the chain's: the sort puts them in line.
    addAnchors(fixture, {{"3", 0, 20000}, {"1", 0, 0}, {"2", 0, 10000}});
    const CoverageLayer corridor = makeCorridor(rectangle(-2000, -2000, 2000, 22000), {{0, 0}, {0, 20000}}, 1000);

    QCOMPARE(chain(ScheduleGenerator::generate1DSchedule(corridor, ScheduleGenerator::getSublocationAnchors(kArea),
                                                         maxLength)),
             expected);
}

void TestScheduleGenerator::columnsRunAsASerpentine()
{
    AutoScheduleFixture fixture;
    // Columns 5 m apart, wider than the 1 m margin: (a, b), (c, d), e alone, then (f, g)
    // whose link touches the tip of a notch in the corridor, then (h, i). Only columns that
    // give a connector turn the direction.
    addAnchors(fixture, {{"a", 0, 0},
                         {"b", 500, 8000},
                         {"c", 5000, 0},
                         {"d", 5000, 8000},
                         {"e", 10000, 4000},
                         {"f", 15000, 0},
                         {"g", 15000, 8000},
                         {"h", 20000, 8000},
                         {"i", 20000, 0}});
    // The notch comes in from the side at y = 9000, and its tip at (15000, 4000) lies exactly on
    // the line from f to g. The link only touches the border there, which is enough to drop it.
    const QList<QPoint> zone{{-1000, -1000}, {21000, -1000}, {21000, 9000}, {12000, 9000}, {14000, 5000},
                             {15000, 4000},  {13500, 5000},  {11000, 9000}, {-1000, 9000}};
    const CoverageLayer corridor = makeCorridor(zone, {{0, 0}, {0, 8000}}, 1000);

    const Draft draft = ScheduleGenerator::generate1DSchedule(corridor);

    // The first column runs with rising y (a>b), which turns the direction, so the second runs
    // back (d>c) and turns it again. Neither e nor the dropped link f>g gives a connector, so the
    // last column still runs with rising y: i at 0, then h at 8000.
    QCOMPARE(chain(draft), QStringLiteral("a>b d>c i>h"));
    // Anchors that got no connector remain in the draft.
    QCOMPARE(uids(draft.anchors), (QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    QVERIFY(draft.anchors.at(4).unlinked);
}

void TestScheduleGenerator::equalPositionsKeepModelOrder()
{
    AutoScheduleFixture fixture;
    // Same X in one column, two anchors at the same Y: the sorts are stable.
    addAnchors(fixture, {{"p", 0, 5000}, {"q", 200, 0}, {"r", 100, 5000}, {"s", 0, 0}});
    const CoverageLayer corridor = makeCorridor(rectangle(-1000, -1000, 1000, 6000), {{0, 0}, {0, 5000}}, 1000);

    const QString first = chain(ScheduleGenerator::generate1DSchedule(corridor));

    // Y decides first: q and s at 0, then p and r at 5000. Ties follow model order, not X, since q
    // at x = 200 comes before s at x = 0.
    QCOMPARE(first, QStringLiteral("q>s s>p p>r"));
    QCOMPARE(chain(ScheduleGenerator::generate1DSchedule(corridor)), first);
}

void TestScheduleGenerator::linksMeetingTheBorderAreLeftOut()
{
    AutoScheduleFixture fixture;
    addAnchors(fixture, {{"a", 0, 0}, {"b", 0, 10000}, {"c", 0, 20000}});
    // A notch from the right whose tip touches the line of the anchors between a and b.
    const QList<QPoint> zone{{-3000, -1000}, {3000, -1000}, {3000, 4000}, {0, 5000},
                             {3000, 6000},   {3000, 21000}, {-3000, 21000}};
    const CoverageLayer corridor = makeCorridor(zone, {{0, 0}, {0, 20000}}, 1000);

    const Draft draft = ScheduleGenerator::generate1DSchedule(corridor);

    // Dropping a>b does not break the chain off: b still starts the next link, and a stays in the
    // draft as unlinked.
    QCOMPARE(chain(draft), QStringLiteral("b>c"));
    QVERIFY(draft.anchors.at(0).unlinked);

    // The closing side (last point back to the first) is no border: a link across it stays.
    QList<ScheduleGenerator::Anchor> anchors = draftAnchors({{"a", 0, 0}, {"b", 0, 10000}});
    // The closing side of this outline would run along y = 5000, right across the link from a to
    // b. Anchor b lies outside the outline, which is possible because the connector step takes the
    // anchors as given and does not filter them.
    const QList<QPoint> open{{-3000, 5000}, {-3000, -1000}, {3000, -1000}, {3000, 5000}};
    const QList<ScheduleGenerator::Connector> connectors =
            ScheduleGenerator::generate1DConnectors(anchors, 0.0, 1000, 80000, open);
    // chain() would report a wrong unlinked flag here, so the call above must also have cleared
    // the flags in the list it was given.
    QCOMPARE(chain(Draft{anchors, connectors}), QStringLiteral("a>b"));
}

void TestScheduleGenerator::crossBorder_data()
{
    QTest::addColumn<QLineF>("segment");
    QTest::addColumn<QList<QPoint>>("zone");
    QTest::addColumn<bool>("crosses");

    // Its closing side is the left one at x = 0; the other three are border.
    const QList<QPoint> square = rectangle(0, 0, 10000, 10000);
    QTest::newRow("inside") << QLineF(1000, 1000, 9000, 9000) << square << false;
    QTest::newRow("through an edge") << QLineF(5000, 5000, 5000, 15000) << square << true;
    // Touching counts as crossing, at an edge as well as at a corner.
    QTest::newRow("end on an edge") << QLineF(5000, 5000, 5000, 10000) << square << true;
    QTest::newRow("through a corner") << QLineF(5000, 15000, 15000, 5000) << square << true;
    QTest::newRow("only the closing side") << QLineF(-5000, 5000, 5000, 5000) << square << false;
    // A segment that lies along a side does not count as crossing it.
    QTest::newRow("along an edge") << QLineF(2000, 0, 8000, 0) << square << false;
    // A single point has no side, so there is nothing to meet.
    QTest::newRow("one point") << QLineF(-5000, 5000, 5000, 5000) << QList<QPoint>{{0, 0}} << false;
    QTest::newRow("no points") << QLineF(-5000, 5000, 5000, 5000) << QList<QPoint>{} << false;
    QTest::newRow("fractional ends through an edge") << QLineF(5000.5, 5000.5, 5000.5, 10000.25) << square << true;
    // Fractional ends are compared as they are. Rounded to whole millimetres, both this end and
    // the one at 10000.25 would lie on the edge, and the two rows could not differ.
    QTest::newRow("fractional ends short of an edge") << QLineF(5000.5, 5000.5, 5000.5, 9999.75) << square << false;
    // Products beyond what doubles hold exactly: still decided exactly.
    QTest::newRow("huge coordinates, touching an end")
            << QLineF(-1000000000, 1000000000, 1000000000, -1000000000)
            << QList<QPoint>{{0, 0}, {0, -2000000000}} << true;
    // Along this segment x + y is 1, so it passes x = 0 at y = 1, just beyond the side's end at 0.
    // Products here reach about 4e18, whereas doubles hold all whole numbers only up to about
    // 9e15.
    QTest::newRow("huge coordinates, 1 mm past an end")
            << QLineF(-1000000000, 1000000001, 1000000000, -999999999)
            << QList<QPoint>{{0, 0}, {0, -2000000000}} << false;
}

void TestScheduleGenerator::crossBorder()
{
    QFETCH(QLineF, segment);
    QFETCH(QList<QPoint>, zone);
    QFETCH(bool, crosses);
    QCOMPARE(ScheduleGenerator::crossBorder(segment, zone), crosses);
    // The answer must not depend on which way the segment is drawn.
    QCOMPARE(ScheduleGenerator::crossBorder(QLineF(segment.p2(), segment.p1()), zone), crosses);
}

void TestScheduleGenerator::anchorsOutsideTheCorridorAreLeftOut()
{
    AutoScheduleFixture fixture;
    addAnchors(fixture, {{"in1", 0, 0}, {"out", 5000, 5000}, {"in2", 0, 10000}, {"edge", 2001, 5000}});
    // The margin of 100 m puts all the anchors into one column, so only the outline can exclude
    // any. "edge" stands at 2001, one millimetre past the side at 2000; a position exactly on the
    // side is not tested here.
    const CoverageLayer corridor = makeCorridor(rectangle(-2000, -1000, 2000, 11000), {{0, 0}, {0, 10000}}, 100000);

    const Draft draft = ScheduleGenerator::generate1DSchedule(corridor);

    QCOMPARE(uids(draft.anchors), (QStringList{"in1", "in2"}));
    QCOMPARE(chain(draft), QStringLiteral("in1>in2"));
    // The 2D variant selects anchors by the same outline but gives no connectors.
    QCOMPARE(uids(ScheduleGenerator::generate2DSchedule(corridor).anchors), (QStringList{"in1", "in2"}));
    QVERIFY(ScheduleGenerator::generate2DSchedule(corridor).connectors.isEmpty());
}

void TestScheduleGenerator::badGeometryGivesConsistentDrafts_data()
{
    QTest::addColumn<CoverageLayer>("layer");
    QTest::addColumn<QString>("expected");

    const QList<QPoint> ribbon{{0, 0}, {0, 10000}};
    QTest::newRow("circle without points") << makeLayer(QStringLiteral("0D"), {}) << "";
    QTest::newRow("corridor without points") << makeCorridor({}, ribbon, 1000) << "";
    QTest::newRow("corridor of one point") << makeCorridor({{0, 0}}, ribbon, 1000) << "";
    // Fewer than three points enclose no area, so no link comes out, although the margin and
    // ribbon are valid.
    QTest::newRow("corridor of two points") << makeCorridor({{-1000, 0}, {1000, 10000}}, ribbon, 1000) << "";
    // A ribbon without a direction does not prevent a chain: the order is that of a ribbon running
    // down, from a at 0 to b at 10000. A missing ribbon in the next row gives the same.
    QTest::newRow("zero-length ribbon")
            << makeCorridor(rectangle(-1000, -1000, 1000, 11000), {{5, 5}, {5, 5}}, 100000) << "a>b";
    QTest::newRow("no ribbon") << makeCorridor(rectangle(-1000, -1000, 1000, 11000), {}, 1000) << "a>b";
    // a and b have the same x, yet a negative margin keeps even them from being linked.
    QTest::newRow("negative margin") << makeCorridor(rectangle(-1000, -1000, 1000, 11000), ribbon, -5000) << "";
    // The bow tie's crossing lies between a and b: their link meets its border.
    QTest::newRow("self-intersecting corridor")
            << makeCorridor({{-1000, -1000}, {1000, -1000}, {-1000, 11000}, {1000, 11000}}, ribbon, 1000) << "";
}

// An empty expectation only says that there are no connectors, so a draft with unlinked anchors
// passes too. In the bow tie one of the two crossing sides is the closing one, which is no border;
// the other alone cuts the link at (0, 5000).
void TestScheduleGenerator::badGeometryGivesConsistentDrafts()
{
    QFETCH(CoverageLayer, layer);
    QFETCH(QString, expected);
    AutoScheduleFixture fixture;
    addAnchors(fixture, {{"a", 0, 0}, {"b", 0, 10000}});

    const Draft draft = layer.getType() == QLatin1String("0D") ? ScheduleGenerator::generate0DSchedule(layer)
                                                                : ScheduleGenerator::generate1DSchedule(layer);
    QCOMPARE(chain(draft), expected);
}

// No fixture is built, so there is no document to take candidates from. A valid layer alone must
// then give an empty draft of each kind.
void TestScheduleGenerator::noDocumentGivesEmptyDrafts()
{
    const CoverageLayer corridor = makeCorridor(rectangle(-1000, -1000, 1000, 11000), {{0, 0}, {0, 10000}}, 1000);
    QVERIFY(ScheduleGenerator::getSublocationAnchors(kArea).isEmpty());
    QVERIFY(ScheduleGenerator::generate0DSchedule(makeCircle({0, 0}, 5000)).isEmpty());
    QVERIFY(ScheduleGenerator::generate1DSchedule(corridor).isEmpty());
    QVERIFY(ScheduleGenerator::generate2DSchedule(corridor).isEmpty());
}

void TestScheduleGenerator::draftCopiesStayValid()
{
    AutoScheduleFixture fixture;
    addAnchors(fixture, {{"a", 0, 0}, {"b", 0, 10000}, {"c", 0, 20000}});
    const CoverageLayer corridor = makeCorridor(rectangle(-1000, -1000, 1000, 21000), {{0, 0}, {0, 20000}}, 1000);

    Draft copy;
    {
        // The original is destroyed at the end of this block. The copy stays usable because
        // connectors refer to anchors by index, which resolves within the copy's own list.
        const Draft original = ScheduleGenerator::generate1DSchedule(corridor);
        copy = original;
    }
    QCOMPARE(chain(copy), QStringLiteral("a>b b>c"));
    // The last connector is b>c, so its destination must give c's position out of the copy.
    QCOMPARE(copy.destination(copy.connectors.last()).position, QPoint(0, 20000));
}

MORVANDE_TEST_MAIN(TestScheduleGenerator)
#include "tst_schedulegenerator.moc"
