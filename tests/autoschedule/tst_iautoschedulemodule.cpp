/*
 * Checks the base auto-schedule module through its public methods: the HTML built for its dialog,
 * the lookup of areas, coverage layers and anchors, the point-in-shape counts and the run with its
 * stop. Tests that need data build a small document with AutoScheduleFixture and compare the exact
 * strings, sets or lists that come back. Data flows in one order: takeScheduleAreas or
 * loadCurrentAreas yields area uids, which select layers in loadCoverage and anchors in
 * loadAnchors, while the name pairs go back in through setAreas before the site and area labels
 * are read. The run is tested with a small subclass whose events a ModuleRecorder collects.
 */
#include "autoschedule/iautoschedulemodule.h"
#include "document/anchor.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QPolygon>
#include <QtTest>

namespace {

// The spaces around the equals sign belong to the expected text, since labels are compared
// character by character.
const QString kIndent = QStringLiteral("<td style = \"padding-left: 1em;\">");

// Expected second cell of a label row. The value goes in unescaped, so callers pass the bold tags
// along with it.
QString valueCell(const QString &value)
{
    return kIndent + value + QStringLiteral("</td>");
}

// A module whose run only steps through imitation().
class ImitatingModule : public IAutoScheduleModule
{
public:
    // The count is both what beginRun announces and the number of steps imitation is asked for.
    explicit ImitatingModule(int count) : m_count(count) {}
    // The wait has to happen in this destructor: run() uses m_count and stoppedAtEnd, which no
    // longer exist once destruction has moved on to the base class.
    ~ImitatingModule() override { stopAndWait(); }
    // Holds what imitation() returned: true after a stop, false when it went through all its
    // steps. run() writes it, so read it only after the run has finished.
    bool stoppedAtEnd = false;

protected:
    void run() override
    {
        beginRun(m_count);
        // A stop that arrives straight after the start skips imitation altogether, so neither a
        // topic nor a step is reported and stoppedAtEnd keeps the value of the run before.
        if (!isStopped())
            stoppedAtEnd = imitation(m_count, QStringLiteral("Imitating"));
        // Reached on both paths, so a stopped run is closed in the same way as a complete one.
        endRun(false);
    }

private:
    int m_count;
};

} // namespace

class TestIAutoScheduleModule : public QObject
{
    Q_OBJECT

private slots:
    void baseAdaptsTheDialogToNothing();
    void makeCell_data();
    void makeCell();
    void makeTable_data();
    void makeTable();
    void makePart();
    void connectorsLabel_data();
    void connectorsLabel();
    void calcSlotsCountsDimensionsZeroToTwo();
    void scheduleLabelMarksTheDefault();
    void unknownAnchorsGiveNoAreas();
    void scheduleAreasFollowTheConnectors();
    void areaWithoutSite();
    void currentAreas();
    void loadCoverageSortsLayersByType();
    void loadAnchorsTakesTheAreasAndUnplacedOnes();
    void hasCirclePoints_data();
    void hasCirclePoints();
    void polygonsUseTheOddEvenRule();
    void imitationStepsUntilStopped();
    void preparationWithoutDocument();
};

// Pins what a plain module answers before it has a document or a run. The label and start text are
// empty strings here, and showResult accepts a null argument and returns false.
void TestIAutoScheduleModule::baseAdaptsTheDialogToNothing()
{
    IAutoScheduleModule module;
    QCOMPARE(module.getTitle(), QStringLiteral("Auto-schedule"));
    QVERIFY(module.getStartText().isEmpty());
    QVERIFY(!module.isAutoStart());
    QVERIFY(module.hasAdjustments());
    QVERIFY(!module.hasVariables());
    QVERIFY(!module.showResult(nullptr));
    QVERIFY(module.makeLabel().isEmpty());
    QCOMPARE(module.getRadius(), 70);
    QCOMPARE(module.getRunCount(), 0);
}

void TestIAutoScheduleModule::makeCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("html");
    // Empty text wins over the indent: the cell collapses to its short form and the 3 is dropped.
    QTest::newRow("empty, indented") << "" << 3 << "<td/>";
    QTest::newRow("empty") << "" << 0 << "<td/>";
    QTest::newRow("no indent") << "x" << 0 << "<td>x</td>";
    // An indent of zero or less adds no style attribute; from 1 upwards the number is written as
    // em.
    QTest::newRow("negative indent") << "x" << -1 << "<td>x</td>";
    QTest::newRow("indent 1") << "x" << 1 << "<td style = \"padding-left: 1em;\">x</td>";
    // Markup in the text passes through unchanged, which the labels rely on for their bold values.
    // Text that must appear literally has to be escaped before it gets here.
    QTest::newRow("indent 12") << "<b>y</b>" << 12 << "<td style = \"padding-left: 12em;\"><b>y</b></td>";
}

void TestIAutoScheduleModule::makeCell()
{
    QFETCH(QString, text);
    QFETCH(int, indent);
    QFETCH(QString, html);
    IAutoScheduleModule module;
    QCOMPARE(module.makeCell(text, indent), html);
}

void TestIAutoScheduleModule::makeTable_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("html");
    QTest::newRow("no rows") << QList<QStringList>{} << "<table>\n</table>\n";
    // Rows may differ in length: cells are joined as they are, with no separator and no padding to
    // the longest row.
    QTest::newRow("two rows") << QList<QStringList>{{"<td>a</td>", "<td>b</td>"}, {"<td/>"}}
                              << "<table>\n\t<tr><td>a</td><td>b</td></tr>\n\t<tr><td/></tr>\n</table>\n";
    // One row without cells still produces its pair of row tags, unlike a list without rows.
    QTest::newRow("empty row") << QList<QStringList>{{}} << "<table>\n\t<tr></tr>\n</table>\n";
}

void TestIAutoScheduleModule::makeTable()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, html);
    IAutoScheduleModule module;
    QCOMPARE(module.makeTable(rows), html);
}

void TestIAutoScheduleModule::makePart()
{
    IAutoScheduleModule module;
    QCOMPARE(module.makePart(QStringLiteral("x"), true), QStringLiteral("<b>x</b>"));
    QCOMPARE(module.makePart(QStringLiteral("x"), false), QStringLiteral("x"));
    // A number can be passed in place of text. Its sign is kept, and the 0 below is printed as a
    // value, not treated as missing.
    QCOMPARE(module.makePart(-12, true), QStringLiteral("<b>-12</b>"));
    QCOMPARE(module.makePart(0, false), QStringLiteral("0"));
}

void TestIAutoScheduleModule::connectorsLabel_data()
{
    QTest::addColumn<QList<int>>("dimensions");
    QTest::addColumn<QString>("value");
    // Three connectors of dimension 1 and one of dimension 2 give two entries. A dimension without
    // connectors is left out, so there is no "0D - 0".
    QTest::newRow("1D and 2D") << QList<int>{1, 1, 2, 1} << "<b>1D - 3, 2D - 1</b>";
    QTest::newRow("only 0D") << QList<int>{0, 0} << "<b>0D - 2</b>";
    // Entries are ordered by dimension, not by the order in which the connectors were added.
    QTest::newRow("all three") << QList<int>{2, 0, 1} << "<b>0D - 1, 1D - 1, 2D - 1</b>";
    QTest::newRow("empty") << QList<int>{} << "<b>-</b>";
    // Dimensions outside 0 to 2 are not counted, so a schedule that has nothing else shows the
    // same dash as an empty one.
    QTest::newRow("only other dimensions") << QList<int>{5, -1} << "<b>-</b>";
}

void TestIAutoScheduleModule::connectorsLabel()
{
    QFETCH(QList<int>, dimensions);
    QFETCH(QString, value);
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    // The same pair is connected once per entry, so repeated connectors between two anchors count
    // separately. No anchors are added to the document: this label needs only the dimensions.
    for (int dimension : dimensions)
        fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("B"), dimension);
    IAutoScheduleModule module;
    QCOMPARE(module.getLabelConnectors(schedule), (QStringList{"<td>Connectors:</td>", valueCell(value)}));
}

void TestIAutoScheduleModule::calcSlotsCountsDimensionsZeroToTwo()
{
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    // Each pair is a dimension and a slot text. By dimension they count 1, 2 and 1, with the 5
    // ignored. The highest slot number is 12, taken from "12B" without its letter and compared as
    // a number; compared as text, "7" would win.
    const QList<QPair<int, QString>> items{{0, "3A"}, {1, "12B"}, {1, "4A"}, {2, "7"}, {5, "1A"}};
    for (const auto &item : items)
        fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("B"), item.first, item.second);
    IAutoScheduleModule module;
    QCOMPARE(module.calcSlots(schedule), (QList<int>{1, 2, 1}));
    QCOMPARE(module.calcMaxNumber(schedule), 12);
    // A null schedule still gives three entries, so a caller can index the result by dimension
    // without checking its size.
    QCOMPARE(module.calcSlots(nullptr), (QList<int>{0, 0, 0}));
    QCOMPARE(module.calcMaxNumber(nullptr), 0);
    QCOMPARE(module.getLabelMaxNumber(schedule),
             (QStringList{"<td>Original max. slot number:</td>", valueCell("<b>12</b>")}));
    // A maximum of 0 without a schedule is shown as a dash, not as the number.
    QCOMPARE(module.getLabelMaxNumber(nullptr).at(1), valueCell("<b>-</b>"));
}

void TestIAutoScheduleModule::scheduleLabelMarksTheDefault()
{
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    IAutoScheduleModule module;
    QCOMPARE(module.getLabelSchedule(schedule), (QStringList{"<td>Schedule:</td>", valueCell("<b>Main</b>")}));
    // The flag is set on the same schedule after the first label was built, so the label must read
    // it afresh on each call. The suffix stands outside the bold part.
    schedule->insert(QStringLiteral("default"), true);
    QCOMPARE(module.getLabelSchedule(schedule).at(1), valueCell("<b>Main</b> (default)"));
    QCOMPARE(module.getLabelSchedule(nullptr).at(1), valueCell("<b>-</b>"));
}

void TestIAutoScheduleModule::unknownAnchorsGiveNoAreas()
{
    AutoScheduleFixture fixture;
    SubLocation *area = fixture.addArea(fixture.addSite(QStringLiteral("Plant")), QStringLiteral("Hall"));
    // A layer that must not be picked up: the schedule names only anchors the document does not
    // know, so nothing leads to this area.
    fixture.document()->getCoverageModel()->insertLayer(
        nullptr, makeCoverageLayer(QStringLiteral("2D"), squareAt(0, 0, 1000), area->getUID()), false);
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    fixture.connect(schedule, QStringLiteral("ghost-1"), QStringLiteral("ghost-2"), 1);

    IAutoScheduleModule module;
    // The stale entry shows that takeScheduleAreas empties the list it is given before filling it.
    // loadCurrentAreas differs when no place is current: it then leaves the list alone.
    IAutoScheduleModule::AreaList areas{{"stale", "entry"}};
    const QSet<QString> uids = module.takeScheduleAreas(areas, schedule);
    QVERIFY(uids.isEmpty());
    QVERIFY(areas.isEmpty());
    module.setAreas(areas);
    // An empty set of areas selects no layers; it does not mean "all areas".
    module.loadCoverage(uids);
    QVERIFY(module.getLayers().isEmpty());
    QCOMPARE(module.getLabelSite().at(1), valueCell("<b>-</b>"));
    QCOMPARE(module.getLabelAreas().at(1), valueCell("<b>-</b>"));
    QCOMPARE(module.getLabelCoverage(), (QStringList{"<td>Coverage segments:</td>", valueCell("<b>-</b>")}));
    QVERIFY(module.takeScheduleAreas(areas, nullptr).isEmpty());
}

void TestIAutoScheduleModule::scheduleAreasFollowTheConnectors()
{
    AutoScheduleFixture fixture;
    Location *site = fixture.addSite(QStringLiteral("Plant"));
    SubLocation *hall = fixture.addArea(site, QStringLiteral("Hall"));
    SubLocation *yard = fixture.addArea(site, QStringLiteral("Yard"));
    // Yard is reached through the first connector and Hall through the second, so the areas come
    // out in connector order although Hall was added to the site first.
    fixture.addAnchor(QStringLiteral("A"), 0, 0, yard->getUID());
    fixture.addAnchor(QStringLiteral("B"), 0, 0, hall->getUID());
    fixture.addAnchor(QStringLiteral("C"), 0, 0, QStringLiteral("gone-area"));
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("ghost"), 1);
    fixture.connect(schedule, QStringLiteral("B"), QStringLiteral("A"), 1);
    // C's area is not among the places, so it is listed as "Unknown" with site "?", yet its uid
    // stays in the returned set. The unknown anchor "ghost" adds nothing, and meeting A and B
    // again adds no second entry.
    fixture.connect(schedule, QStringLiteral("C"), QStringLiteral("B"), 1);

    IAutoScheduleModule module;
    IAutoScheduleModule::AreaList areas;
    const QSet<QString> uids = module.takeScheduleAreas(areas, schedule);
    QCOMPARE(uids, (QSet<QString>{yard->getUID(), hall->getUID(), "gone-area"}));
    QCOMPARE(areas, (IAutoScheduleModule::AreaList{{"Yard", "Plant"}, {"Hall", "Plant"}, {"Unknown", "?"}}));
    module.setAreas(areas);
    // The pairs hold Plant twice and one "?", but the label names Plant just once.
    QCOMPARE(module.getLabelSite(), (QStringList{"<td>Site:</td>", valueCell("<b>Plant</b>")}));
    QCOMPARE(module.getLabelAreas(), (QStringList{"<td>Areas:</td>", valueCell("<b>Yard, Hall, Unknown</b>")}));
}

void TestIAutoScheduleModule::areaWithoutSite()
{
    AutoScheduleFixture fixture;
    SubLocation *area = fixture.addArea(fixture.addSite(QStringLiteral("Plant")), QStringLiteral("Loose"));
    // Still listed by its site, but no longer linked to it.
    area->setParent(nullptr);
    fixture.addAnchor(QStringLiteral("A"), 0, 0, area->getUID());
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    // A connector from an anchor to itself leads to one area, not two.
    fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("A"), 0);

    IAutoScheduleModule module;
    IAutoScheduleModule::AreaList fromSchedule;
    module.takeScheduleAreas(fromSchedule, schedule);
    // The two lookups mark a missing site differently: "?" when coming from a schedule, an empty
    // string when coming from the current place. Code that tests for a missing site must know
    // which call filled the list.
    QCOMPARE(fromSchedule, (IAutoScheduleModule::AreaList{{"Loose", "?"}}));

    fixture.places()->setCurrentObject(area);
    IAutoScheduleModule::AreaList fromPlace;
    QCOMPARE(module.loadCurrentAreas(fromPlace), QSet<QString>{area->getUID()});
    QCOMPARE(fromPlace, (IAutoScheduleModule::AreaList{{"Loose", ""}}));
}

void TestIAutoScheduleModule::currentAreas()
{
    AutoScheduleFixture fixture;
    Location *site = fixture.addSite(QStringLiteral("Plant"));
    SubLocation *hall = fixture.addArea(site, QStringLiteral("Hall"));
    SubLocation *yard = fixture.addArea(site, QStringLiteral("Yard"));
    IAutoScheduleModule module;

    IAutoScheduleModule::AreaList areas{{"kept", "entry"}};
    // Nothing is current yet, so the set is empty and the existing entry survives.
    QVERIFY(module.loadCurrentAreas(areas).isEmpty());
    QCOMPARE(areas.size(), 1);

    // A site stands for all the areas added to it here, in the order they were added.
    fixture.places()->setCurrentObject(site);
    areas.clear();
    QCOMPARE(module.loadCurrentAreas(areas), (QSet<QString>{hall->getUID(), yard->getUID()}));
    QCOMPARE(areas, (IAutoScheduleModule::AreaList{{"Hall", "Plant"}, {"Yard", "Plant"}}));

    // A floor plan leads to the one area that holds it, so Hall is absent although it belongs to
    // the same site.
    FloorPlan *plan = fixture.places()->insertFloorPlan(yard, false);
    fixture.places()->setCurrentObject(plan);
    areas.clear();
    QCOMPARE(module.loadCurrentAreas(areas), QSet<QString>{yard->getUID()});
    QCOMPARE(areas, (IAutoScheduleModule::AreaList{{"Yard", "Plant"}}));
}

void TestIAutoScheduleModule::loadCoverageSortsLayersByType()
{
    AutoScheduleFixture fixture;
    CoverageModel *coverage = fixture.document()->getCoverageModel();
    // Returns the inserted layer so that a flag can still be set on it afterwards. The area is a
    // bare uid; no place with that uid has to exist.
    auto add = [&](const QString &type, const QString &area, bool exclusion = false) {
        CoverageLayer *layer = makeCoverageLayer(type, squareAt(0, 0, 1000), area, exclusion);
        coverage->insertLayer(nullptr, layer, false);
        return layer;
    };
    add(QStringLiteral("1D"), QStringLiteral("hall"));
    add(QStringLiteral("0D"), QStringLiteral("hall"))->setDeleteFlag(true);
    // Of the six layers, this exclusion layer and the one on "roof" are left out, which leaves
    // four. The 0D layer still counts with its delete flag set, unlike an anchor flagged that way
    // in loadAnchors.
    add(QStringLiteral("2D"), QStringLiteral("hall"), true);
    add(QStringLiteral("1D"), QStringLiteral("yard"));
    add(QStringLiteral("3D"), QStringLiteral("yard"));
    add(QStringLiteral("2D"), QStringLiteral("roof"));

    IAutoScheduleModule module;
    module.loadCoverage({QStringLiteral("hall"), QStringLiteral("yard")});
    QCOMPARE(module.getLayers().size(), 4);
    // The lists by dimension hold 1, 2 and 0 layers against 4 in total: the 3D layer is loaded but
    // has neither a list nor a label entry of its own.
    QCOMPARE(module.getLayers0D().size(), 1);
    QCOMPARE(module.getLayers1D().size(), 2);
    QVERIFY(module.getLayers2D().isEmpty());
    QCOMPARE(module.getLabelCoverage().at(1), valueCell("<b>0D - 1, 1D - 2</b>"));
}

void TestIAutoScheduleModule::loadAnchorsTakesTheAreasAndUnplacedOnes()
{
    AutoScheduleFixture fixture;
    fixture.addAnchor(QStringLiteral("in-hall"), 0, 0, QStringLiteral("hall"));
    fixture.addAnchor(QStringLiteral("unplaced"), 0, 0);
    fixture.addAnchor(QStringLiteral("in-yard"), 0, 0, QStringLiteral("yard"));
    // The flagged anchor is left out although its area matches, and the unplaced one is taken
    // although it has no area. That leaves two.
    fixture.addAnchor(QStringLiteral("deleted"), 0, 0, QStringLiteral("hall"))->setDeleteFlag(true);

    IAutoScheduleModule module;
    QCOMPARE(module.getLabelAnchors(), (QStringList{"<td>Anchors:</td>", valueCell("<b>-</b>")}));
    module.loadAnchors({QStringLiteral("hall")}, nullptr);
    QCOMPARE(QSet<QString>(module.getAnchors().keyBegin(), module.getAnchors().keyEnd()),
             (QSet<QString>{"in-hall", "unplaced"}));
    QCOMPARE(module.getLabelAnchors().at(1), valueCell("<b>2</b>"));

    // The table holds copies: a later edit of the model's anchor does not reach it.
    fixture.nodes()->findAnchorByUID(QStringLiteral("in-hall"))->insert(QStringLiteral("loc_x"), 999);
    QCOMPARE(module.getAnchors().value(QStringLiteral("in-hall")).getInt(QStringLiteral("loc_x")), 0);
}

void TestIAutoScheduleModule::hasCirclePoints_data()
{
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("count");
    const QList<QPoint> fiveInside{{0, 0}, {1, 1}, {-3, 4}, {5, 0}, {0, -5}};
    // 3² + 4² is exactly 5², so the border belongs to the circle; the next row has 32 against 25.
    QTest::newRow("on the circle counts") << QList<QPoint>{{3, 4}} << 5 << 1;
    QTest::newRow("just outside") << QList<QPoint>{{4, 4}} << 5 << 0;
    // The count is capped at n: five points lie inside, but 2 is the answer. When n exceeds the
    // number of hits, the true count comes back.
    QTest::newRow("n 2, five inside") << fiveInside << 2 << 2;
    QTest::newRow("n above the count") << fiveInside << 9 << 5;
    // The first point lies outside and does not use up the limit of 1.
    QTest::newRow("n 1, some inside") << (QList<QPoint>{{9, 9}} + fiveInside) << 1 << 1;
    // A limit of 0 gives the same answer as a limit of 1 when a point is inside, so 0 means
    // neither "no limit" nor "count nothing".
    QTest::newRow("n 0, some inside") << fiveInside << 0 << 1;
    QTest::newRow("n 0, none inside") << QList<QPoint>{{9, 9}} << 0 << 0;
    QTest::newRow("empty") << QList<QPoint>{} << 3 << 0;
    // Each square is 4e18 and their sum 8e18: far beyond an int, but still within a signed 64-bit
    // integer, which reaches about 9.2e18.
    QTest::newRow("far points do not overflow") << QList<QPoint>{{2000000000, -2000000000}} << 3 << 0;
}

void TestIAutoScheduleModule::hasCirclePoints()
{
    QFETCH(QList<QPoint>, points);
    QFETCH(int, n);
    QFETCH(int, count);
    IAutoScheduleModule module;
    QCOMPARE(module.hasCirclePoints(Circle{0, 0, 5}, points, n), count);
}

void TestIAutoScheduleModule::polygonsUseTheOddEvenRule()
{
    IAutoScheduleModule module;
    // Two nested squares: the inner one is a hole under the odd-even rule.
    QPolygon ring(QVector<QPoint>{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {25, 25}, {75, 25}, {75, 75},
                                  {25, 75}, {25, 25}});
    // (10, 10) and (90, 90) lie between the squares, (50, 50) in the hole and (200, 200) outside,
    // hence 2. The path runs from the outer square to the inner one and back along the same line,
    // so these two edges cancel out.
    const QList<QPoint> points{{10, 10}, {50, 50}, {90, 90}, {200, 200}};
    QCOMPARE(module.hasPolygonPoints(ring, points, 5), 2);
    QCOMPARE(module.hasPolygonPoints(ring, points, 1), 1);

    Anchor inRing;
    inRing.insert(QStringLiteral("loc_x"), 10);
    inRing.insert(QStringLiteral("loc_y"), 10);
    Anchor inHole;
    inHole.insert(QStringLiteral("loc_x"), 50);
    inHole.insert(QStringLiteral("loc_y"), 50);
    Anchor unplaced;
    QVERIFY(module.isAnchorInPolygons(&inRing, {ring}));
    QVERIFY(!module.isAnchorInPolygons(&inHole, {ring}));
    // Being inside any one polygon is enough. The hole of the ring does not cut into the second
    // square, which covers (50, 50).
    QVERIFY(module.isAnchorInPolygons(&inHole, {ring, QPolygon(QRect(40, 40, 20, 20))}));
    // An empty list contains no anchor; it does not mean "anywhere".
    QVERIFY(!module.isAnchorInPolygons(&unplaced, {}));
    // This anchor has no coordinates. The square starts at (10, 10), so the check says nothing
    // about polygons that cover the origin.
    QVERIFY(!module.isAnchorInPolygons(&unplaced, {QPolygon(QRect(10, 10, 20, 20))}));
}

void TestIAutoScheduleModule::imitationStepsUntilStopped()
{
    // The count is large so that the run is still stepping when the stop arrives; the later check
    // for fewer than 100000 steps depends on it.
    ImitatingModule module(100000);
    ModuleRecorder recorder(&module);
    module.startRun();
    // Processes events until the first step has reached the recorder, which guarantees that the
    // stop falls into imitation and not before it.
    QTRY_VERIFY(!recorder.steps.isEmpty());
    module.stop();
    module.waitForFinished();
    // Delivers what the run posted before it ended; otherwise the last steps or the final event
    // could still be queued when the lists are compared.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!module.isRunning());
    QCOMPARE(recorder.withoutSteps(),
             (QStringList{"Started 100000", "Label", "Topic Imitating", "Finished"}));
    QVERIFY(module.stoppedAtEnd);
    QVERIFY(recorder.steps.size() < 100000);
    // Steps must arrive in order, from 0 and without gaps, up to wherever the stop fell.
    for (int i = 0; i < recorder.steps.size(); ++i)
        QCOMPARE(recorder.steps.at(i), i);

    // A stop right after the start is kept: nothing is imitated.
    recorder.events.clear();
    // The same module is started again. The absence of a topic event below proves that imitation
    // was skipped; stoppedAtEnd could not, as it is still true from the first run.
    module.startRun();
    module.stop();
    module.waitForFinished();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(recorder.events, (QStringList{"Started 100000", "Label", "Finished"}));

    // A stop before the start does not reach the run.
    ImitatingModule shortRun(3);
    ModuleRecorder shortRecorder(&shortRun);
    shortRun.stop();
    shortRecorder.runOnce();
    // All three steps ran and imitation returned false, so the earlier stop left no trace.
    QCOMPARE(shortRecorder.steps, (QList<int>{0, 1, 2}));
    QVERIFY(!shortRun.stoppedAtEnd);
}

void TestIAutoScheduleModule::preparationWithoutDocument()
{
    // No fixture is built here, so there is no document. Preparation and each loader must then
    // return with nothing loaded instead of relying on one.
    IAutoScheduleModule module;
    module.preparation();
    QVERIFY(!module.getDocument());
    QVERIFY(!module.getSourceSchedule());
    IAutoScheduleModule::AreaList areas;
    QVERIFY(module.loadCurrentAreas(areas).isEmpty());
    module.loadCoverage({QStringLiteral("hall")});
    module.loadAnchors({QStringLiteral("hall")}, nullptr);
    QVERIFY(module.getAnchors().isEmpty());
}

MORVANDE_TEST_MAIN(TestIAutoScheduleModule)
#include "tst_iautoschedulemodule.moc"
