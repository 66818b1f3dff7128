/*
 * Drives a circular coverage shape on a plan view with mouse events and direct moves, then checks
 * what it writes to its layer, what it reports and what it paints. An input travels from the item
 * into the layer and on to an UpdateData report, after which the fixture rebuilds the item from
 * the layer. A test that has to see the state between report and rebuild turns the rebuilding off
 * first. Scene y grows downwards and layer y upwards, so expected positions change sign in y.
 * Draft schedules arrive on a delay, so the tests that need one wait with the event loop running.
 */
#include "coverage/coveragevertexdialog.h"
#include "document/coveragelayer.h"
#include "graphics/graphicscoverage0ditem.h"
#include "graphics/graphicscoverageslideritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/autoschedulefixture.h"
#include "support/coverageshapes.h"
#include "support/coveragetesting.h"
#include "support/dialogdriver.h"
#include "support/imagechecks.h"
#include "support/testenvironment.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QLabel>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The two fills differ only in alpha, 100 against 150. A pixel check therefore has to pick the one
// that fits the current selection before it can tell bare fill from something painted over it.
const QColor kFill(166, 105, 233, 100);
const QColor kSelectedFill(166, 105, 233, 150);

// A circle on a fixed-size plan view at scale 0.1 with origin (0, 0): one scene unit is
// 10 mm, one view pixel at zoom 1. Like the coverage editor it rebuilds the circle from its
// layer after every update the circle reports.
struct CircleOnPlan
{
    // The layer gets its radius and drawing flag before the item is created, so the item's first
    // look at the layer already finds the final values. An empty centre list stands for a circle
    // that has not been placed yet.
    explicit CircleOnPlan(const QList<QPoint> &centre, int radiusMm, bool inProcess = false)
        : layer(makeCoverageLayer(QStringLiteral("0D"), centre))
    {
        layer->setRadius(radiusMm);
        if (inProcess)
            layer->setInProcessFlag(true);
        view.setFixedSize(400, 300);
        item = new GraphicsCoverage0DItem(layer.get(), scene());
        // Passes the address of the flag, not its value, so a test can stop the rebuilding later
        // by setting rebuilds to false.
        showOnPlan(item, scene(), &rebuilds);
    }

    GraphicsScene *scene() const { return view.getScene(); }
    GraphicsCoverageSliderItem *slider() const { return item->getSlider(); }
    QList<QPoint> positions() const { return layer->getPositions(); }
    void select() { selectShape(item); }

    // Declared ahead of the view so that it is destroyed after it: members go in reverse order,
    // and the item in the view's scene was given a bare pointer to this layer.
    std::unique_ptr<CoverageLayer> layer;
    bool rebuilds = true;
    GraphicsView view;
    GraphicsCoverage0DItem *item = nullptr;
};

QString pointText(const QPointF &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4);
}

// Searches the 3 by 3 block of pixels around the point, because a thin stroke can land a pixel
// beside its computed place. One hit is enough, so a negated call demands that none of the nine
// pixels is yellow.
bool yellowNear(const QImage &image, const QPointF &itemPoint)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (sameColor(pixelAt(image, itemPoint + QPointF(dx, dy)), QColor(Qt::yellow), 2))
                return true;
        }
    }
    return false;
}

// The connector names its anchors by index, and both of its ends are index 0. The single anchor is
// thus joined to itself, which the item paints as a loop around it.
ScheduleGenerator::Schedule loopAt(const QPoint &modelPoint)
{
    ScheduleGenerator::Schedule draft;
    draft.anchors = {{QStringLiteral("A1"), modelPoint, false}};
    draft.connectors = {{0, 0, false}};
    return draft;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data is not a test of its own but fills the table for the slot of the
// same name without the ending.
class TestGraphicsCoverage0DItem : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy keeps signal arguments by their metatype, so the pointer type has to be
    // registered before the first spy is created. This slot runs once, ahead of the tests.
    void initTestCase() { qRegisterMetaType<CoverageLayer *>("CoverageLayer*"); }
    void kindAndStacking();
    void nothingUntilTheFirstMove();
    void shortClickPlacesTheCircle();
    void longPressPlacesNothing();
    void draggingMovesTheCentre();
    void sliderSetsTheRadius_data();
    void sliderSetsTheRadius();
    void shapeOfRadius_data();
    void shapeOfRadius();
    void detailsOnlyWhileSelected();
    void draftFollowsThePreview();
    void draftOfTheGenerator();
    void doubleClickEditsTheCentre();
};

void TestGraphicsCoverage0DItem::kindAndStacking()
{
    CircleOnPlan plan({{1000, -500}}, 300);
    QCOMPARE(plan.item->type(), 65564);
    QCOMPARE(plan.item->getShapeType(), QStringLiteral("0D"));
    QCOMPARE(plan.item->zValue(), 84.0);
    // Layer (1000, -500) divided by 10 mm per unit gives (100, -50), and the flipped y axis turns
    // that into (100, 50).
    QCOMPARE(plan.item->pos(), QPointF(100, 50));
    QCOMPARE(plan.item->getRadius(), 30.0);
    QCOMPARE(plan.item->boundingRect(), QRectF(-30, -30, 60, 60));
    QVERIFY(!plan.slider()->isVisible());

    plan.select();
    QCOMPARE(plan.item->zValue(), 85.0);
    QVERIFY(plan.slider()->isVisible());
    plan.scene()->clearSelection();
    // The z value and the slider are looked at only after updateSelection() has been called and
    // has answered false for the cleared selection.
    QVERIFY(!plan.item->updateSelection());
    QCOMPARE(plan.item->zValue(), 84.0);
    QVERIFY(!plan.slider()->isVisible());
}

// Starts with no centre at all. Bounds, shape and picture must then be empty even when the item is
// selected, and the first mouse move alone supplies a centre, without ending the drawing.
void TestGraphicsCoverage0DItem::nothingUntilTheFirstMove()
{
    CircleOnPlan plan({}, 300, true);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);
    QVERIFY(!plan.item->isPlaced());
    QVERIFY(plan.item->boundingRect().isEmpty());
    QVERIFY(plan.item->shape().isEmpty());
    plan.select();
    QVERIFY(isBlank(renderItem(plan.item)));

    // The circle follows the mouse and lets the scene handle the move too.
    QVERIFY(!sendMouse(plan.item, QEvent::GraphicsSceneMouseMove, QPointF(12, -7)));
    QVERIFY(plan.item->isPlaced());
    QCOMPARE(plan.item->pos(), QPointF(12, -7));
    QCOMPARE(plan.positions(), (QList<QPoint>{{120, 70}}));
    // Exactly one report is expected although the fixture rebuilds the circle while handling it. A
    // rebuild that reported its own repositioning would add a second code here, or keep calling
    // itself.
    QCOMPARE(codesOf(updates), QList<int>{eNotify::Update});
    QCOMPARE(plan.item->boundingRect(), QRectF(-30, -30, 60, 60));
    QVERIFY(plan.slider()->isVisible());
    QVERIFY(plan.item->inProcess());

    // A finished circle no longer follows.
    plan.layer->setInProcessFlag(false);
    QVERIFY(!sendMouse(plan.item, QEvent::GraphicsSceneMouseMove, QPointF(50, 50)));
    QCOMPARE(plan.item->pos(), QPointF(12, -7));
}

void TestGraphicsCoverage0DItem::shortClickPlacesTheCircle()
{
    CircleOnPlan plan({}, 300, true);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    QVERIFY(click(plan.item, QPointF(30, 40)));
    QCOMPARE(plan.item->pos(), QPointF(30, 40));
    QCOMPARE(plan.positions(), (QList<QPoint>{{300, -400}}));
    // Finishing removes the key from the layer instead of storing false under it, so its presence
    // is what is tested.
    QVERIFY(!plan.layer->contains(QStringLiteral("in_process")));
    QVERIFY(plan.item->isPlaced());
    QVERIFY(plan.slider()->isVisible());
    QVERIFY(!updates.isEmpty());
    // Only the last code is fixed, since press and release together may report more than once.
    QCOMPARE(codesOf(updates).last(), int(eNotify::Update));
    QVERIFY(!plan.item->isLongPress());

    // Once finished the drawing interface lets everything through.
    QVERIFY(!sendMouse(plan.item, QEvent::GraphicsSceneMousePress, QPointF(0, 0)));
    QVERIFY(!sendMouse(plan.item, QEvent::GraphicsSceneMouseRelease, QPointF(0, 0)));
    QCOMPARE(plan.positions(), (QList<QPoint>{{300, -400}}));
}

// A press that lasts too long must not place a centre. The press itself is accepted, but the
// release after the long press is let through, clears the long press state and leaves the layer
// and the report count untouched.
void TestGraphicsCoverage0DItem::longPressPlacesNothing()
{
    CircleOnPlan plan({}, 300, true);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    QVERIFY(sendMouse(plan.item, QEvent::GraphicsSceneMousePress, QPointF(30, 40)));
    // The long press is recognised while time passes, so the event loop has to run between press
    // and release. The 5000 ms are only the limit for giving up, not the length of the press.
    QTRY_VERIFY_WITH_TIMEOUT(plan.item->isLongPress(), 5000);
    QVERIFY(!sendMouse(plan.item, QEvent::GraphicsSceneMouseRelease, QPointF(30, 40)));
    QVERIFY(!plan.item->isLongPress());
    QVERIFY(plan.positions().isEmpty());
    QVERIFY(plan.item->inProcess());
    QVERIFY(!plan.item->isPlaced());
    QCOMPARE(updates.count(), 0);

    // The next short click places it.
    QVERIFY(click(plan.item, QPointF(30, 40)));
    QCOMPARE(plan.positions(), (QList<QPoint>{{300, -400}}));
}

// Each step of (2.5, -1) scene units is 25 mm to the right and 10 mm up, so the third one must
// leave the centre at (75, 30). One report per step also shows that the rebuild in between does
// not count as another move.
void TestGraphicsCoverage0DItem::draggingMovesTheCentre()
{
    CircleOnPlan plan({{0, 0}}, 300);
    plan.select();
    plan.item->setFlag(QGraphicsItem::ItemIsMovable); // as the editor does while the button is down
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    for (int step = 1; step <= 3; ++step) {
        plan.item->setPos(plan.item->pos() + QPointF(2.5, -1));
        QCOMPARE(plan.positions(), (QList<QPoint>{{25 * step, 10 * step}}));
        QCOMPARE(updates.count(), step);
    }
    // The slider travels with the circle, so the radius stays.
    QCOMPARE(plan.layer->getRadius(), 300);
    // The slider's position is relative to the circle's centre, so moving the circle leaves it at
    // the 45 degree point for radius 30, about (21.21, -21.21).
    QCOMPARE(plan.slider()->pos(), GraphicsCoverage0DItem::coordinateOnCircle45Degree(30));
}

// The new radius is the slider's distance from the centre, whatever the direction: (-18, 24) is 30
// units away, hence 300 mm at 10 mm per unit. At scale 0.37 a unit is 37 mm, so 10 units make 370
// mm. The putBack column holds the 45 degree point of that radius, where a rebuild returns the
// slider.
void TestGraphicsCoverage0DItem::sliderSetsTheRadius_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("dragTo");
    QTest::addColumn<int>("radiusMm");
    QTest::addColumn<QPointF>("putBack");
    QTest::newRow("right, scale 0.1") << 0.1 << QPointF(30, 0) << 300 << QPointF(21.2132, -21.2132);
    QTest::newRow("below left, scale 0.1") << 0.1 << QPointF(-18, 24) << 300 << QPointF(21.2132, -21.2132);
    QTest::newRow("scale 0.37") << 0.37 << QPointF(0, -10) << 370 << QPointF(7.0711, -7.0711);
    QTest::newRow("onto the centre") << 0.1 << QPointF(0, 0) << 0 << QPointF(0, 0);
}

void TestGraphicsCoverage0DItem::sliderSetsTheRadius()
{
    QFETCH(double, scale);
    QFETCH(QPointF, dragTo);
    QFETCH(int, radiusMm);
    QFETCH(QPointF, putBack);
    CircleOnPlan plan({{500, 500}}, 100);
    plan.scene()->imageScale = scale;
    // The scale was changed after the item had been built, so the scene-side radius is still the
    // one for 0.1 until this call recomputes it. The starting radius of 100 mm differs from every
    // row's result, which makes each drag a real change.
    plan.item->updateItem(plan.layer.get());
    plan.select();
    // With rebuilding on, the slider would be back at 45 degrees before the test could look at
    // where it was dragged.
    plan.rebuilds = false;
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    plan.slider()->setPos(dragTo);
    QCOMPARE(plan.layer->getRadius(), radiusMm);
    QCOMPARE(codesOf(updates), QList<int>{eNotify::Update});
    QCOMPARE(plan.item->boundingRect().width(), 2 * std::hypot(dragTo.x(), dragTo.y()));
    // Until the circle is rebuilt the slider stays where it was dragged.
    QCOMPARE(plan.slider()->pos(), dragTo);

    plan.item->updateItem(plan.layer.get());
    QCOMPARE(pointText(plan.slider()->pos()), pointText(putBack));
    QCOMPARE(plan.layer->getRadius(), radiusMm);
    // Still one report: the rebuild moved the slider, and that move must not be taken for another
    // drag.
    QCOMPARE(updates.count(), 1);
}

// Negative and zero radius are different cases. A negative one yields a path without elements,
// while zero yields a path that has elements but no extent, located at the centre. For five the
// box starts at (3 - 5, 4 - 5) = (-2, -1) and is 10 wide and high.
void TestGraphicsCoverage0DItem::shapeOfRadius_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QRectF>("bounds");
    QTest::newRow("negative") << QPointF(3, 4) << -1.0 << true << QRectF();
    QTest::newRow("zero") << QPointF(3, 4) << 0.0 << false << QRectF(3, 4, 0, 0);
    QTest::newRow("five") << QPointF(3, 4) << 5.0 << false << QRectF(-2, -1, 10, 10);
}

void TestGraphicsCoverage0DItem::shapeOfRadius()
{
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QFETCH(bool, empty);
    QFETCH(QRectF, bounds);
    const QPainterPath path = GraphicsCoverage0DItem::GetShape(centre, radius);
    QCOMPARE(path.elementCount() == 0, empty);
    if (!empty)
        QCOMPARE(path.boundingRect(), bounds);
}

// Renders the same circle unselected, selected and unselected again, and sums each picture up in
// one line of text, so that a failure shows at once which detail was wrong.
void TestGraphicsCoverage0DItem::detailsOnlyWhileSelected()
{
    CircleOnPlan plan({{0, 0}}, 600); // radius 60: cross arms 6
    plan.item->setDraftSchedule(loopAt(QPoint(-300, 0))); // anchor at (-30, 0)
    // The details are found by the absence of fill. (3, 0) and (0, 3) lie on the cross arms, (20,
    // -20) and (30, -30) on the line towards the slider. One covered point of a pair already
    // counts as the detail being there. (20, 30) is about 36 units from the centre, inside the rim
    // and away from both, so it must keep the plain fill.
    const auto look = [&plan] {
        const QImage image = renderItem(plan.item);
        const auto filled = [&image](double x, double y, const QColor &fill) {
            return sameColor(pixelAt(image, QPointF(x, y)), fill);
        };
        const QColor fill = plan.item->isSelected() ? kSelectedFill : kFill;
        return QStringLiteral("cross %1 radius line %2 draft %3 fill %4")
            .arg(filled(3, 0, fill) && filled(0, 3, fill) ? "no" : "yes")
            .arg(filled(20, -20, fill) && filled(30, -30, fill) ? "no" : "yes")
            .arg(yellowNear(image, QPointF(-30, 0)) ? "yes" : "no")
            .arg(filled(20, 30, fill) ? "yes" : "no");
    };
    QCOMPARE(look(), QStringLiteral("cross no radius line no draft no fill yes"));
    plan.select();
    QCOMPARE(look(), QStringLiteral("cross yes radius line yes draft yes fill yes"));
    // The extent takes in the draft's loop where it reaches past the rim.
    QVERIFY(plan.item->boundingRect().contains(QRectF(-30 - 45, -45, 90, 90)));
    plan.scene()->clearSelection();
    QCOMPARE(look(), QStringLiteral("cross no radius line no draft no fill yes"));
}

// The generator is handed only the layer, so the anchors it works with come from the document
// fixture, which has to exist before a draft is requested. The anchor at (200, 100) lies well
// within the 1000 mm radius.
void TestGraphicsCoverage0DItem::draftFollowsThePreview()
{
    AutoScheduleFixture document;
    document.addAnchor(QStringLiteral("near"), 200, 100);
    CircleOnPlan plan({{0, 0}}, 1000);
    plan.select();

    // Preview off: every rebuild drops the draft and asks for none.
    plan.item->setDraftSchedule(loopAt(QPoint(0, 0)));
    plan.item->updateItem(plan.layer.get());
    QVERIFY(plan.item->getDraftSchedule().isEmpty());
    QVERIFY(!plan.item->isDraftPending());

    plan.layer->setSchedulePreview(true);
    QElapsedTimer sinceUpdate;
    plan.item->updateItem(plan.layer.get());
    // The clock starts after updateItem() has returned, so time spent in the rebuild cannot help
    // to reach the lower bound checked below.
    sinceUpdate.start();
    QVERIFY(plan.item->isDraftPending());
    QVERIFY(plan.item->getDraftSchedule().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!plan.item->getDraftSchedule().isEmpty(), 5000);
    QVERIFY(sinceUpdate.elapsed() >= 900); // a coarse timer may fire 5 % early
    // Asks the generator directly with the same layer, so the delayed draft is compared with its
    // current answer and not with a fixed result.
    const ScheduleGenerator::Schedule expected = ScheduleGenerator::generate0DSchedule(*plan.layer);
    QCOMPARE(plan.item->getDraftSchedule().anchors.size(), 1);
    QCOMPARE(plan.item->getDraftSchedule().anchors.first().uid, expected.anchors.first().uid);
    QCOMPARE(plan.item->getDraftSchedule().connectors.size(), 1);

    // A move drops it at once and asks again.
    plan.item->setPos(plan.item->pos() + QPointF(1, 0));
    QVERIFY(plan.item->getDraftSchedule().isEmpty());
    QVERIFY(plan.item->isDraftPending());
    // Switched off meanwhile, the pending draft never comes.
    plan.layer->setSchedulePreview(false);
    plan.item->updateItem(plan.layer.get());
    QVERIFY(!plan.item->isDraftPending());
}

// Only one of three anchors qualifies. The one at 2500 mm is beyond the radius, and the nearest,
// at 100 mm, carries B instead of A. That leaves (400, -300), which is 500 mm from the centre.
void TestGraphicsCoverage0DItem::draftOfTheGenerator()
{
    AutoScheduleFixture document;
    document.addAnchor(QStringLiteral("far"), 2500, 0, QStringLiteral("A"));
    document.addAnchor(QStringLiteral("inside"), 400, -300, QStringLiteral("A"));
    document.addAnchor(QStringLiteral("other area"), 100, 0, QStringLiteral("B"));
    CircleOnPlan plan({{0, 0}}, 1000);
    plan.layer->setSchedulePreview(true);
    plan.item->updateItem(plan.layer.get());
    plan.select();
    QTRY_VERIFY_WITH_TIMEOUT(!plan.item->getDraftSchedule().isEmpty(), 5000);
    QCOMPARE(plan.item->getDraftSchedule().anchors.first().uid, QStringLiteral("inside"));

    // The anchor's dot at (40, 30) and its loop of 45 pixels, open at the top.
    const QImage image = renderItem(plan.item, false, QSize(300, 300));
    QVERIFY(sameColor(pixelAt(image, QPointF(40, 30)), QColor(Qt::yellow), 2));
    QVERIFY(yellowNear(image, QPointF(40 - 45, 30)));
    QVERIFY(yellowNear(image, QPointF(40, 30 + 45)));
    // The gap in the loop is checked too, because a closed circle of the same size would pass the
    // two checks before this one.
    QVERIFY(!yellowNear(image, QPointF(40, 30 - 45)));
}

// Double-clicks the circle and lets a script answer the dialog by rejecting it, after which the
// centre must be unchanged.
void TestGraphicsCoverage0DItem::doubleClickEditsTheCentre()
{
    CircleOnPlan plan({{12000, -3400}}, 1000);
    plan.select();
    QString seen;
    ModalScript script;
    // Registered before the double click is sent, because a modal dialog keeps the sender waiting
    // until it closes. The texts are gathered inside the handler, while the dialog is on screen
    // and isVisible() means something.
    script.on<CoverageVertexDialog>([&seen](CoverageVertexDialog *dialog) {
        seen = QStringLiteral("%1 circle label %2 vertex label %3 x %4 y %5")
                   .arg(dialog->windowTitle())
                   .arg(dialog->findChild<QLabel *>(QStringLiteral("label_circle"))->isVisible() ? "shown" : "hidden")
                   .arg(dialog->findChild<QLabel *>(QStringLiteral("label_poly"))->isVisible() ? "shown" : "hidden")
                   .arg(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("spin_box_x"))->value())
                   .arg(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("spin_box_y"))->value());
        dialog->reject();
    });

    // The event is assembled by hand so that its accepted state can be read afterwards. The offset
    // of (5, 5) is well inside the radius of 100 units.
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
    event.setScenePos(plan.item->scenePos() + QPointF(5, 5));
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    plan.scene()->sendEvent(plan.item, &event);

    // Nothing pending means that the dialog really opened; otherwise the handler would still be
    // waiting.
    QCOMPARE(script.pending(), 0);
    // The dialog shows metres where the layer holds millimetres: 12000 becomes 12 and -3400
    // becomes -3.4.
    QCOMPARE(seen, QStringLiteral("Edit Coverage Shape Vertex circle label shown vertex label hidden x 12 y -3.4"));
    QVERIFY(event.isAccepted());
    QCOMPARE(plan.positions(), (QList<QPoint>{{12000, -3400}}));
}

// The test class is declared in this source file with Q_OBJECT, so the moc include after this line
// has to stay: it brings in the meta-object from which Qt Test reads the slots.
MORVANDE_TEST_MAIN(TestGraphicsCoverage0DItem)
#include "tst_graphicscoverage0ditem.moc"
