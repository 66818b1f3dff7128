/*
 * Exercises a corridor-shaped coverage item together with its ribbon, a directed line with a
 * margin on both sides, through the handles a user drags. A dragged handle changes the ribbon or
 * margin in the layer, the item reports it, and the fixture rebuilds the item, which puts its
 * handles back in line with the layer. The tests check both directions: drags must reach the
 * layer, and rebuilds must move the handles without writing or reporting anything. Drawing is
 * covered as well, where a click near the first vertex closes the corridor and gives it a default
 * ribbon. Drafts come after a delay, as they do for the circle.
 */
#include "document/coveragelayer.h"
#include "graphics/graphicscoverage1ditem.h"
#include "graphics/graphicscoverageribbonedgeitem.h"
#include "graphics/graphicscoverageslideritem.h"
#include "graphics/graphicscoveragevertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/autoschedulefixture.h"
#include "support/coverageshapes.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QImage>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

const QString kInProcess = QStringLiteral("in_process");

// A corridor from scene (-20, -30) to (320, 30) with its ribbon from (0, 0) to (300, 0)
// and a margin of 5 scene units.
const QList<QPoint> kCorridor = {{-200, 300}, {3200, 300}, {3200, -300}, {-200, -300}};
// Both ends stay 200 mm short of the corridor's ends, so no ribbon end coincides with a corner and
// the two cannot be mistaken for each other in the checks.
const QList<QPoint> kRibbon = {{0, 0}, {3000, 0}};
constexpr int kMarginMm = 50;

// A ribbon on a fixed-size plan view (or, without view, on a bare plan scene) at scale 0.1
// with origin (0, 0): one scene unit is 10 mm, one view pixel at zoom 1. Like the coverage
// editor it rebuilds the shape from its layer after every update the shape reports.
struct RibbonOnPlan
{
    // Ribbon, margin and drawing flag are in the layer before the item is built from it. Without a
    // view the item still has a scene, but nothing that could turn scene distances into pixels on
    // screen, which is what one of the closing cases needs.
    explicit RibbonOnPlan(const QList<QPoint> &points, const QList<QPoint> &ribbon = kRibbon, bool inProcess = false,
                          bool withView = true)
        : layer(makeCoverageLayer(QStringLiteral("1D"), points))
    {
        layer->setRibbon(ribbon);
        layer->setMargin(kMarginMm);
        if (inProcess)
            layer->setInProcessFlag(true);
        if (withView) {
            view = std::make_unique<GraphicsView>();
            view->setFixedSize(400, 300);
            planScene = view->getScene();
        } else {
            bareScene = std::make_unique<GraphicsScene>();
            planScene = bareScene.get();
        }
        item = new GraphicsCoverage1DItem(layer.get(), planScene);
        showOnPlan(item, planScene, &rebuilds);
    }
    // The item is deleted here because a destructor's body runs before the members are destroyed,
    // so scene and layer still exist. A graphics item takes itself out of its scene when it is
    // deleted, which keeps the scene from deleting it a second time.
    ~RibbonOnPlan() { delete item; }

    GraphicsCoverageSliderItem *margin() const { return item->getMarginSlider(); }
    GraphicsCoverageSliderItem *end1() const { return item->getRibbonSlider1(); }
    GraphicsCoverageSliderItem *end2() const { return item->getRibbonSlider2(); }
    GraphicsCoverageRibbonEdgeItem *arrow() const { return item->getRibbonEdge(); }
    QList<QPoint> positions() const { return layer->getPositions(); }
    void select() { selectShape(item); }

    // First member, hence destroyed last, after the view and the scene that worked with it.
    std::unique_ptr<CoverageLayer> layer;
    bool rebuilds = true;
    std::unique_ptr<GraphicsScene> bareScene;
    std::unique_ptr<GraphicsView> view;
    // Points into the view or to bareScene, whichever was created, and owns neither.
    GraphicsScene *planScene = nullptr;
    GraphicsCoverage1DItem *item = nullptr;
};

// Rounds to two decimals, so 73.333... matches a table value of 73.33. The threshold of 0.005 is
// half of the last digit shown: -0.004 becomes plain zero, while -0.006 is kept and prints as
// -0.01.
QString pointText(const QPointF &p)
{
    const auto clean = [](double v) { return std::abs(v) < 0.005 ? 0.0 : v; }; // no "-0.00"
    return QStringLiteral("(%1, %2)").arg(clean(p.x()), 0, 'f', 2).arg(clean(p.y()), 0, 'f', 2);
}

// Compares by corners, which also works for a band without width, and hides the small rounding
// errors of a band turned to follow its ribbon.
QString rectText(const QRectF &r)
{
    return QStringLiteral("%1 to %2").arg(pointText(r.topLeft()), pointText(r.bottomRight()));
}

// Works on its own copy of the list, so the shared constants passed in stay as they are.
QList<QPoint> shifted(QList<QPoint> points, const QPoint &by)
{
    for (QPoint &p : points)
        p += by;
    return points;
}

} // namespace

class TestGraphicsCoverage1DItem : public QObject
{
    Q_OBJECT

private slots:
    // Needed here as well, since this is a separate test program with its own metatype registry.
    void initTestCase() { qRegisterMetaType<CoverageLayer *>("CoverageLayer*"); }
    void kindAndHandles();
    void marginSliderAndBand_data();
    void marginSliderAndBand();
    void marginDrag_data();
    void marginDrag();
    void closingClick_data();
    void closingClick();
    void draggingTheArrowMovesTheRibbon();
    void draggingAnEndMovesOnlyThatEnd();
    void movingTheWholeShape_data();
    void movingTheWholeShape();
    void rebuildingPlacesTheRibbonQuietly();
    void bandAndDraftOnlyWhileSelected();
    void draftFollowsThePreview();
};

void TestGraphicsCoverage1DItem::kindAndHandles()
{
    RibbonOnPlan plan(kCorridor);
    QCOMPARE(plan.item->type(), 65564);
    QCOMPARE(plan.item->getShapeType(), QStringLiteral("1D"));
    QCOMPARE(plan.item->zValue(), 83.0);
    QCOMPARE(plan.end1()->pos(), QPointF(0, 0));
    QCOMPARE(plan.end2()->pos(), QPointF(300, 0));
    QCOMPARE(plan.arrow()->line(), QLineF(0, 0, 300, 0));
    QCOMPARE(plan.item->shape().boundingRect(), QRectF(-20, -30, 340, 60));

    // Lists the type numbers of the visible children. They are sorted because childItems() returns
    // them in stacking order, which says nothing about what is shown.
    const auto shown = [&plan] {
        QStringList kinds;
        for (const QGraphicsItem *child : plan.item->childItems()) {
            if (child->isVisible())
                kinds.append(QString::number(child->type()));
        }
        kinds.sort();
        return kinds.join(QLatin1Char(' '));
    };
    QCOMPARE(shown(), QString());
    plan.select();
    QCOMPARE(plan.item->zValue(), 85.0);
    // For a closed corridor that makes four corners and four edges, then the three sliders for
    // margin and ribbon ends, and the arrow between the ends.
    QCOMPARE(shown(), QStringLiteral("65565 65565 65565 65565 65566 65566 65566 65566 65567 65567 65567 65568"));
    QVERIFY(plan.margin()->flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(plan.end1()->flags() & QGraphicsItem::ItemIsSelectable);

    // While a corridor is drawn its ribbon handles stay hidden.
    plan.layer->setInProcessFlag(true);
    plan.item->updateItem(plan.layer.get());
    // Asking for all the children outright must still leave the ribbon's handles hidden during
    // drawing. One edge fewer is expected too, because the outline is not yet closed from the last
    // corner to the first.
    plan.item->setChildrenVisible(true);
    QCOMPARE(shown(), QStringLiteral("65565 65565 65565 65565 65566 65566 65566"));

    plan.layer->setInProcessFlag(false);
    plan.planScene->clearSelection();
    QVERIFY(!plan.item->updateSelection());
    QCOMPARE(plan.item->zValue(), 83.0);
    QCOMPARE(shown(), QString());
}

// The slider sits a third of the way along the ribbon, offset by the margin to the left as seen
// from end 1 towards end 2. From (0, 0) to (300, 0) that is (100, -5), as up the screen is
// negative y. With the ends swapped it becomes (200, 5), while the band stays the same. Ends on
// one point have no direction, and the slider goes where a ribbon to the right would put it.
void TestGraphicsCoverage1DItem::marginSliderAndBand_data()
{
    QTest::addColumn<QList<QPoint>>("ribbon");
    QTest::addColumn<QPointF>("slider");
    QTest::addColumn<QRectF>("band");
    QTest::newRow("to the right") << kRibbon << QPointF(100, -5) << QRectF(0, -5, 300, 10);
    QTest::newRow("to the left") << QList<QPoint>{{3000, 0}, {0, 0}} << QPointF(200, 5) << QRectF(0, -5, 300, 10);
    QTest::newRow("up the screen") << QList<QPoint>{{0, 0}, {0, 3000}} << QPointF(-5, -100) << QRectF(-5, -300, 10, 300);
    QTest::newRow("ends on one point") << QList<QPoint>{{1000, 0}, {1000, 0}} << QPointF(100, -5) << QRectF(100, -5, 0, 10);
}

void TestGraphicsCoverage1DItem::marginSliderAndBand()
{
    QFETCH(QList<QPoint>, ribbon);
    QFETCH(QPointF, slider);
    QFETCH(QRectF, band);
    RibbonOnPlan plan(kCorridor, ribbon);
    QCOMPARE(plan.item->getMargin(), 5.0);
    QCOMPARE(pointText(plan.margin()->pos()), pointText(slider));
    QCOMPARE(rectText(plan.item->GetRibbonShape().boundingRect()), rectText(band));
    // The last row's band has no width and so no inside. The containment checks make sense only
    // for a band with an area.
    if (band.width() > 0 && band.height() > 0) {
        QVERIFY(plan.item->boundingRect().contains(plan.item->GetRibbonShape().boundingRect()));
        QVERIFY(plan.item->GetRibbonShape().contains(band.center()));
    }
}

// The margin is the distance at right angles to the ribbon's line, so how far along it the slider
// was dragged is ignored: (250, -12) gives 12 units, or 120 mm. The side does not matter either,
// and (250, 12) gives the same margin with the slider returned to the left side.
void TestGraphicsCoverage1DItem::marginDrag_data()
{
    QTest::addColumn<QList<QPoint>>("ribbon");
    QTest::addColumn<QPointF>("dragTo");
    QTest::addColumn<int>("marginMm");
    QTest::addColumn<QPointF>("putBack");
    QTest::addColumn<bool>("reported");
    QTest::newRow("out to the left") << kRibbon << QPointF(250, -12) << 120 << QPointF(100, -12) << true;
    QTest::newRow("across to the right") << kRibbon << QPointF(250, 12) << 120 << QPointF(100, -12) << true;
    QTest::newRow("onto the line") << kRibbon << QPointF(40, 0) << 0 << QPointF(100, 0) << true;
    // In the scene this ribbon runs from (0, 0) to (300, 400), in direction (0.6, 0.8). The point
    // (80, -60) is at right angles to it and 100 units away, hence 1000 mm. A third of the way is
    // (100, 133.33), and adding (80, -60) gives (180, 73.33).
    QTest::newRow("slanted ribbon") << QList<QPoint>{{0, 0}, {3000, -4000}} << QPointF(80, -60) << 1000
                                    << QPointF(180, 73.33) << true;
    // No line to measure from: the margin stays as it was.
    QTest::newRow("ends on one point") << QList<QPoint>{{1000, 0}, {1000, 0}} << QPointF(250, 12) << kMarginMm
                                       << QPointF(100, -5) << false;
}

void TestGraphicsCoverage1DItem::marginDrag()
{
    QFETCH(QList<QPoint>, ribbon);
    QFETCH(QPointF, dragTo);
    QFETCH(int, marginMm);
    QFETCH(QPointF, putBack);
    QFETCH(bool, reported);
    RibbonOnPlan plan(kCorridor, ribbon);
    plan.select();
    // Rebuilding is off, so when the slider turns up at its proper place it was the item itself
    // that put it back during the drag, unlike the circle's slider, which waits for a rebuild.
    plan.rebuilds = false;
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    plan.margin()->setPos(dragTo);
    QCOMPARE(plan.layer->getMargin(), marginMm);
    // Guards the row whose ends coincide: dividing by a ribbon length of zero would give a value
    // that is not finite.
    QVERIFY(std::isfinite(plan.item->getMargin()));
    QCOMPARE(plan.item->getMargin(), marginMm / 10.0);
    QCOMPARE(pointText(plan.margin()->pos()), pointText(putBack));
    QCOMPARE(codesOf(updates), reported ? QList<int>{eNotify::Update} : QList<int>{});
    // A margin drag must never touch the ribbon, not even when the slider crosses it.
    QCOMPARE(plan.layer->getRibbon(), ribbon);
}

// A click closes the corridor when at least three vertices are fixed and it falls within 12 pixels
// of vertex 1, the limit included. At zoom 1 a scene unit is one pixel, so the offsets can be read
// as either. Without a view the distance cannot be measured, and even a click exactly on vertex 1
// only adds a vertex.
void TestGraphicsCoverage1DItem::closingClick_data()
{
    QTest::addColumn<int>("fixed");
    QTest::addColumn<bool>("withView");
    QTest::addColumn<double>("offset"); // scene units right of vertex 1
    QTest::addColumn<bool>("closes");
    QTest::newRow("three fixed, on vertex 1") << 3 << true << 0.0 << true;
    QTest::newRow("three fixed, 12 pixels off") << 3 << true << 12.0 << true;
    QTest::newRow("three fixed, 13 pixels off") << 3 << true << 13.0 << false;
    QTest::newRow("four fixed") << 4 << true << 5.0 << true;
    QTest::newRow("two fixed") << 2 << true << 0.0 << false;
    QTest::newRow("no view to measure in") << 3 << false << 0.0 << false;
}

// Both outcomes report the same two codes in the same order, so the test has to look at the layer
// to tell them apart.
void TestGraphicsCoverage1DItem::closingClick()
{
    QFETCH(int, fixed);
    QFETCH(bool, withView);
    QFETCH(double, offset);
    QFETCH(bool, closes);
    QList<QPoint> points = kCorridor.mid(0, fixed);
    points.append(QPoint(1000, 1000)); // the rubber band, under the cursor
    RibbonOnPlan plan(points, {}, true, withView);
    plan.layer->remove(QStringLiteral("geometry")); // a new corridor: no ribbon, no margin yet
    // The positions go in again after the removal, and updateItem() has to follow, because the
    // item was built from what the layer held before.
    plan.layer->setPositions(points);
    plan.layer->setMargin(kMarginMm);
    plan.item->updateItem(plan.layer.get());
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    const QPointF vertex1 = plan.item->toScene(points.first());
    QVERIFY(click(plan.item, vertex1 + QPointF(offset, 0)));
    QCOMPARE(codesOf(updates), (QList<int>{eNotify::Update, eNotify::Select}));
    if (closes) {
        // Closing throws the rubber band vertex away: four points with three fixed leave three
        // corners. The default ribbon is then computed from those corners alone.
        const QList<QPoint> corners = kCorridor.mid(0, fixed);
        QCOMPARE(plan.positions(), corners);
        QCOMPARE(plan.layer->getRibbon(), CoverageLayer::GetRibbonDefaultPos(corners));
        QVERIFY(!plan.layer->contains(kInProcess));
        // Rebuilt: the ends on the new ribbon, the margin slider beside it.
        const QList<QPoint> ribbon = plan.layer->getRibbon();
        QCOMPARE(plan.end1()->pos(), plan.item->toScene(ribbon.at(0)));
        QCOMPARE(plan.end2()->pos(), plan.item->toScene(ribbon.at(1)));
        QCOMPARE(plan.arrow()->line(), QLineF(plan.end1()->pos(), plan.end2()->pos()));
        // An item that was never placed stays at the origin, so any other position shows that the
        // slider has been laid out.
        QVERIFY(plan.margin()->pos() != QPointF());
    } else {
        const QPoint at = plan.item->toModel(vertex1 + QPointF(offset, 0));
        // The rubber band vertex becomes fixed where the click was, and a new one is added at the
        // same spot, hence the point twice. With 13 units of offset the click is at scene (-7,
        // -30), which is (-70, 300) in the layer.
        QCOMPARE(plan.positions(), (kCorridor.mid(0, fixed) + QList<QPoint>{at, at}));
        QVERIFY(plan.item->inProcess());
        QVERIFY(!plan.layer->hasRibbon());
    }
}

// Moves the arrow alone and expects both ribbon ends to follow by the same amount. (10, 10) in the
// scene is 100 mm to the right and 100 mm down, so y becomes -100 in the layer.
void TestGraphicsCoverage1DItem::draggingTheArrowMovesTheRibbon()
{
    RibbonOnPlan plan(kCorridor);
    plan.select();
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    plan.arrow()->setPos(10, 10);
    QCOMPARE(plan.layer->getRibbon(), (QList<QPoint>{{100, -100}, {3100, -100}}));
    QCOMPARE(plan.end1()->pos(), QPointF(10, 10));
    QCOMPARE(plan.end2()->pos(), QPointF(310, 10));
    QVERIFY(codesOf(updates).contains(eNotify::Update));
    // The arrow stays on its sliders, and the corridor where it was.
    QCOMPARE(plan.arrow()->pos() + plan.arrow()->line().p1(), plan.end1()->pos());
    // Position and line are checked as a sum, since what counts is where the arrow's ends appear
    // within the shape, not which of the two carries the offset.
    QCOMPARE(plan.arrow()->pos() + plan.arrow()->line().p2(), plan.end2()->pos());
    QCOMPARE(plan.positions(), kCorridor);

    // A second step goes on from there.
    plan.arrow()->setPos(20, 0);
    // The arrow's position counts from its original line. Going from (10, 10) to (20, 0) is a step
    // of (10, -10), which gives 200 and 0. Had the rebuild set the position back to zero, the same
    // call would end at 300 and -100.
    QCOMPARE(plan.layer->getRibbon(), (QList<QPoint>{{200, 0}, {3200, 0}}));
    QCOMPARE(pointText(plan.margin()->pos()), pointText(QPointF(120, -5)));
}

// Drags one end after the other and checks that the opposite end keeps its place in the layer,
// while the arrow's line is redrawn between the two.
void TestGraphicsCoverage1DItem::draggingAnEndMovesOnlyThatEnd()
{
    RibbonOnPlan plan(kCorridor);
    plan.select();
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    plan.end2()->setPos(150, -200);
    QCOMPARE(plan.layer->getRibbon(), (QList<QPoint>{{0, 0}, {1500, 2000}}));
    QCOMPARE(plan.arrow()->line(), QLineF(0, 0, 150, -200));
    QCOMPARE(plan.end1()->pos(), QPointF(0, 0));
    QVERIFY(codesOf(updates).contains(eNotify::Update));
    // The band turns with the ribbon.
    QVERIFY(plan.item->GetRibbonShape().contains(QPointF(75, -100)));
    // This point is about 114 units from the turned ribbon, far outside the margin of 5, whereas
    // (75, -100) is the ribbon's midpoint.
    QVERIFY(!plan.item->GetRibbonShape().contains(QPointF(150, -10)));

    plan.end1()->setPos(-10, 20);
    QCOMPARE(plan.layer->getRibbon(), (QList<QPoint>{{-100, -200}, {1500, 2000}}));
    QCOMPARE(plan.arrow()->line(), QLineF(-10, 20, 150, -200));
}

void TestGraphicsCoverage1DItem::movingTheWholeShape_data()
{
    QTest::addColumn<bool>("drawing");
    QTest::newRow("finished") << false;
    QTest::newRow("being drawn") << true;
}

// Moving a finished shape by (10, 5) has to shift corners and ribbon together by (100, -50) mm.
// While it is being drawn, the same move must neither reach the layer nor be reported.
void TestGraphicsCoverage1DItem::movingTheWholeShape()
{
    QFETCH(bool, drawing);
    RibbonOnPlan plan(kCorridor, kRibbon, drawing);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    plan.item->setPos(10, 5);
    if (drawing) {
        QCOMPARE(plan.positions(), kCorridor);
        QCOMPARE(plan.layer->getRibbon(), kRibbon);
        QVERIFY(updates.isEmpty());
        return;
    }
    QCOMPARE(plan.positions(), shifted(kCorridor, QPoint(100, -50)));
    QCOMPARE(plan.layer->getRibbon(), shifted(kRibbon, QPoint(100, -50)));
    QVERIFY(codesOf(updates).contains(eNotify::Update));
    // Rebuilt from what it wrote, every handle stays with the shape.
    QCOMPARE(plan.end1()->scenePos(), QPointF(10, 5));
    // Scene positions are compared because the handles are children of the shape: their own
    // positions depend on how the rebuild splits the offset between parent and child, but the sum
    // must not.
    QCOMPARE(plan.end2()->scenePos(), QPointF(310, 5));
    QCOMPARE(pointText(plan.margin()->scenePos()), pointText(QPointF(110, 0)));
}

// The rebuild moves both end sliders, just as a drag would. If those moves were treated as drags,
// the ribbon in the layer could be overwritten with one new and one old end.
void TestGraphicsCoverage1DItem::rebuildingPlacesTheRibbonQuietly()
{
    RibbonOnPlan plan(kCorridor);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);
    const QList<QPoint> turned = {{1500, -1500}, {1500, 1500}}; // as the panel turns it

    plan.layer->setRibbon(turned);
    plan.item->updateItem(plan.layer.get());
    QCOMPARE(plan.end1()->pos(), QPointF(150, 150));
    QCOMPARE(plan.end2()->pos(), QPointF(150, -150));
    QCOMPARE(plan.arrow()->line(), QLineF(150, 150, 150, -150));
    // The ribbon now runs up the screen from (150, 150) over 300 units. A third of the way is
    // (150, 50), and the margin of 5 to the left gives (145, 50).
    QCOMPARE(pointText(plan.margin()->pos()), pointText(QPointF(145, 50)));
    QCOMPARE(plan.layer->getRibbon(), turned);
    QVERIFY(updates.isEmpty());
}

void TestGraphicsCoverage1DItem::bandAndDraftOnlyWhileSelected()
{
    RibbonOnPlan plan(kCorridor);
    ScheduleGenerator::Schedule draft;
    draft.anchors = {{QStringLiteral("A1"), QPoint(500, -200), true}}; // scene (50, 20), unjoined: red
    plan.item->setDraftSchedule(draft);
    // Both points lie inside the corridor, but only y = 0 is within the band's 5 units, so without
    // a band they have the same colour. Comparing them with each other avoids naming a colour for
    // the band. The draft's anchor at y = 20 is outside the band and does not disturb the check.
    const auto look = [&plan] {
        const QImage image = renderItem(plan.item, false, QSize(700, 100));
        const QColor onBand = pixelAt(image, QPointF(150, 0));
        const QColor offBand = pixelAt(image, QPointF(150, 20));
        return QStringLiteral("band %1 draft %2")
            .arg(onBand == offBand ? "no" : "yes")
            .arg(sameColor(pixelAt(image, QPointF(50, 20)), QColor(Qt::red), 2) ? "yes" : "no");
    };
    QCOMPARE(look(), QStringLiteral("band no draft no"));
    plan.select();
    QCOMPARE(look(), QStringLiteral("band yes draft yes"));
    plan.planScene->clearSelection();
    QCOMPARE(look(), QStringLiteral("band no draft no"));
}

// Three of the four anchors lie inside the corridor; the one at x = 9000 is far past its end at
// 3200 and must be missing from the draft.
void TestGraphicsCoverage1DItem::draftFollowsThePreview()
{
    AutoScheduleFixture document;
    document.addAnchors(QStringLiteral("a 500 0; b 1500 100; c 2500 0; outside 9000 0"));
    RibbonOnPlan plan(kCorridor);
    plan.select();

    plan.item->updateItem(plan.layer.get());
    QVERIFY(!plan.item->isDraftPending());
    QVERIFY(plan.item->getDraftSchedule().isEmpty());

    plan.layer->setSchedulePreview(true);
    plan.item->updateItem(plan.layer.get());
    QVERIFY(plan.item->isDraftPending());
    QTRY_VERIFY_WITH_TIMEOUT(!plan.item->getDraftSchedule().isEmpty(), 5000);
    const ScheduleGenerator::Schedule expected = ScheduleGenerator::generate1DSchedule(*plan.layer);
    // Turns connectors into text such as a>b. They are resolved to anchor names, so two schedules
    // compare equal by what they join, even if their anchors were listed in a different order.
    const auto text = [](const ScheduleGenerator::Schedule &schedule) {
        QStringList parts;
        for (const ScheduleGenerator::Connector &c : schedule.connectors)
            parts.append(schedule.source(c).uid + QLatin1String(">") + schedule.destination(c).uid);
        return parts.join(QLatin1Char(' '));
    };
    // Without this, two schedules lacking connectors would give equal empty texts and the
    // comparison would prove nothing.
    QVERIFY(!expected.connectors.isEmpty());
    QCOMPARE(text(plan.item->getDraftSchedule()), text(expected));
    QCOMPARE(plan.item->getDraftSchedule().anchors.size(), 3);

    // Every update drops it at once; switched off, none comes back.
    plan.end2()->setPos(300, 10);
    QVERIFY(plan.item->getDraftSchedule().isEmpty());
    // The drag just before may have led to a new request through the rebuild. Turning the preview
    // off takes effect on the next updateItem(), which has to withdraw whatever is still pending.
    plan.layer->setSchedulePreview(false);
    plan.item->updateItem(plan.layer.get());
    QVERIFY(!plan.item->isDraftPending());
}

MORVANDE_TEST_MAIN(TestGraphicsCoverage1DItem)
#include "tst_graphicscoverage1ditem.moc"
