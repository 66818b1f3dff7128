/*
 * Checks how a motion trace stores its positions and what it draws from them. Most tests feed
 * positions through addPos and updateHeadPos, then read positions() or boundingRect(), or paint
 * the trace into a recording device and compare the discs and bands that come out. Capacity and
 * instance counter are static and shared between traces, so init and cleanup put the capacity back
 * around each test, and tests that depend on a particular start colour reset the counter before
 * building a trace. The repaint test needs a real, exposed view, since it watches the paint events
 * of the viewport.
 */
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"

#include <QGraphicsView>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

namespace {

using Points = QList<QPointF>;

// Points (1, 0), (2, 0), … as the marker would add them, oldest first.
Points moves(int count)
{
    Points points;
    for (int i = 1; i <= count; ++i)
        points << QPointF(i, 0);
    return points;
}

// The positions a trace keeps after the points were added in order: newest first.
Points newestFirst(const Points &added, int kept)
{
    Points result;
    // Walks back from the last point added and stops at whichever comes first, the limit or the
    // start of the list. Five points with a limit of 2 give (5, 0), (4, 0).
    for (int i = added.size() - 1; i >= 0 && result.size() < kept; --i)
        result << added.at(i);
    return result;
}

struct Drawing
{
    QList<RecordingPaintDevice::Ellipse> discs;
    QList<RecordingPaintDevice::Polygon> bands;
};

// Paints the trace with neither style option nor widget, so its paint must work without them.
// Discs and bands come back in separate lists, each in drawing order; how a disc is ordered
// against a band is not recorded here.
Drawing paintTrace(GraphicsTraceItem &trace)
{
    RecordingPaintDevice device(QSize(400, 400));
    QPainter painter(&device);
    trace.paint(&painter, nullptr, nullptr);
    painter.end();
    return {device.ellipses(), device.polygons()};
}

QColor gradientStop(const QBrush &brush, int index)
{
    // A brush without a gradient, or an index past the last stop, yields an invalid colour, so the
    // comparison fails instead of crashing.
    return brush.gradient() ? brush.gradient()->stops().value(index).second : QColor();
}

} // namespace

class TestGraphicsTraceItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keepsTheNewestPositionsUpToTheCapacity_data();
    void keepsTheNewestPositionsUpToTheCapacity();
    void loweringTheCapacityDropsTheOldestAtOnce();
    void headFollowsTheMarkerFromTheSecondPosition();
    void glidingHeadRepaintsOnlyItsSegment();
    void nothingIsDrawnBelowTwoPositions_data();
    void nothingIsDrawnBelowTwoPositions();
    void bandTapersAndFadesFromTheHead_data();
    void bandTapersAndFadesFromTheHead();
    void threePositionsFadeInThirds();
    void boundingRectCoversTheBandAtEveryZoom();
    void startColoursRepeatAfterFourteenTraces();
};

void TestGraphicsTraceItem::init()
{
    GraphicsTraceItem::_CAPACITY = 5;
}

void TestGraphicsTraceItem::cleanup()
{
    // Runs after a failed test too, so a capacity set halfway through does not outlive it.
    GraphicsTraceItem::_CAPACITY = 5;
}

void TestGraphicsTraceItem::keepsTheNewestPositionsUpToTheCapacity_data()
{
    // The first "filled" points are added under capacityWhileFilling, the seven that follow under
    // "capacity"; "kept" is the length expected at the end.
    QTest::addColumn<int>("capacityWhileFilling");
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("kept");

    QTest::newRow("0 keeps nothing") << 0 << 0 << 0 << 0;
    QTest::newRow("1 keeps only the newest") << 1 << 0 << 1 << 1;
    QTest::newRow("5 keeps the five newest") << 5 << 0 << 5 << 5;
    QTest::newRow("0 empties a filled trace") << 5 << 4 << 0 << 0;
    // A capacity lowered without onCapacityChanged (another scene wrote it): the next
    // position trims the list back at once, it does not keep growing.
    QTest::newRow("6 lowered to 5 unannounced") << 6 << 6 << 5 << 5;
    QTest::newRow("9 lowered to 2 unannounced") << 9 << 9 << 2 << 2;
}

void TestGraphicsTraceItem::keepsTheNewestPositionsUpToTheCapacity()
{
    QFETCH(int, capacityWhileFilling);
    QFETCH(int, filled);
    QFETCH(int, capacity);
    QFETCH(int, kept);

    GraphicsTraceItem trace;
    // Seven more than the filling uses, enough to overflow the largest capacity of 5. In the "9
    // lowered to 2" row there are 16 points and (16, 0), (15, 0) remain.
    const Points added = moves(filled + 7);
    GraphicsTraceItem::_CAPACITY = capacityWhileFilling;
    for (int i = 0; i < filled; ++i)
        trace.addPos(added.at(i));
    QCOMPARE(trace.positions().size(), qMin(filled, capacityWhileFilling));

    GraphicsTraceItem::_CAPACITY = capacity;
    for (int i = filled; i < added.size(); ++i) {
        trace.addPos(added.at(i));
        // Checked after each point: the first one added under the lower capacity must already
        // bring nine positions down to two, not just take one off.
        QVERIFY(trace.positions().size() <= qMax(capacity, 0));
    }
    QCOMPARE(trace.positions(), newestFirst(added, kept));
}

void TestGraphicsTraceItem::loweringTheCapacityDropsTheOldestAtOnce()
{
    GraphicsTraceItem trace;
    const Points added = moves(5);
    for (const QPointF &p : added)
        trace.addPos(p);

    GraphicsTraceItem::_CAPACITY = 2;
    // Writing the static value does not reach an existing trace by itself; this call trims it
    // without waiting for another position. Here (5, 0), (4, 0) stay.
    trace.onCapacityChanged();
    QCOMPARE(trace.positions(), newestFirst(added, 2));

    // Raising it keeps what is there and lets the trace grow again.
    GraphicsTraceItem::_CAPACITY = 4;
    trace.onCapacityChanged();
    QCOMPARE(trace.positions().size(), 2);
    trace.addPos(QPointF(9, 9));
    QCOMPARE(trace.positions().size(), 3);
}

void TestGraphicsTraceItem::headFollowsTheMarkerFromTheSecondPosition()
{
    GraphicsTraceItem trace;
    // With no position or just one there is no moving head yet: the single entry is the point
    // where the first move started and has to stay put.
    trace.updateHeadPos(QPointF(3, 3));
    QVERIFY(trace.positions().isEmpty());

    trace.addPos(QPointF(1, 1));
    trace.updateHeadPos(QPointF(3, 3));
    QCOMPARE(trace.positions(), Points({QPointF(1, 1)}));

    trace.addPos(QPointF(2, 2));
    // With two entries the newest is overwritten, not added to: (2, 2) becomes (3, 3) and (1, 1)
    // stays behind it.
    trace.updateHeadPos(QPointF(3, 3));
    QCOMPARE(trace.positions(), Points({QPointF(3, 3), QPointF(1, 1)}));
}

// The view repaints, in its viewport's pixels.
class Repaints : public QObject
{
public:
    explicit Repaints(QWidget *viewport) { viewport->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        // Letting the event pass keeps the viewport painting as usual; the filter just notes the
        // region.
        return false;
    }
};

// A marker's glide moves the trace's head every frame: with the glide's target taken into the
// bounds beforehand, each frame repaints the newest segment, not the whole trace, which may
// span much of a busy plan.
void TestGraphicsTraceItem::glidingHeadRepaintsOnlyItsSegment()
{
    QGraphicsScene scene(0, 0, 600, 400);
    auto *trace = new GraphicsTraceItem();
    scene.addItem(trace);
    for (const QPointF &p : {QPointF(20, 20), QPointF(300, 20), QPointF(500, 100)})
        trace->addPos(p);
    QGraphicsView view(&scene);
    // Without scroll bars the viewport keeps its size and the whole scene fits in it, so the pixel
    // computed for the far end stays valid through the test.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFixedSize(640, 440);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPoint far = view.mapFromScene(QPointF(20, 20));

    // The target has to be set before the bounds are noted. They then already reach to y 300, and
    // the frames below can leave them unchanged.
    trace->setHeadTarget(QPointF(500, 300));
    QVERIFY(trace->boundingRect().contains(QPointF(500, 300)));
    const QRectF bounds = trace->boundingRect();
    // Lets the repaints caused by showing the view and by the new target finish before the filter
    // starts to record.
    QTest::qWait(50);
    Repaints repaints(view.viewport());
    // Four frames, at y 120, 180, 240 and 300, the last one on the target.
    for (double y = 120; y <= 300; y += 60) {
        trace->updateHeadPos(QPointF(500, y));
        QTRY_VERIFY(!repaints.regions.isEmpty());
        QCOMPARE(trace->boundingRect(), bounds);
        for (const QRegion &region : qAsConst(repaints.regions))
            QVERIFY2(!region.contains(far), qPrintable(QStringLiteral("frame at y %1 repaints the far end").arg(y)));
        // Each frame is judged by its own repaints alone.
        repaints.regions.clear();
    }
}

void TestGraphicsTraceItem::nothingIsDrawnBelowTwoPositions_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("added");
    QTest::newRow("empty") << 5 << 0;
    QTest::newRow("one position") << 5 << 1;
    // Four points are added but one is kept, which is too few for a segment.
    QTest::newRow("capacity 1") << 1 << 4;
    QTest::newRow("capacity 0") << 0 << 4;
}

void TestGraphicsTraceItem::nothingIsDrawnBelowTwoPositions()
{
    QFETCH(int, capacity);
    QFETCH(int, added);
    GraphicsTraceItem::_CAPACITY = capacity;
    GraphicsTraceItem trace;
    for (const QPointF &p : moves(added))
        trace.addPos(p);
    const Drawing drawing = paintTrace(trace);
    QVERIFY(drawing.discs.isEmpty());
    QVERIFY(drawing.bands.isEmpty());
}

void TestGraphicsTraceItem::bandTapersAndFadesFromTheHead_data()
{
    QTest::addColumn<double>("viewScale");
    QTest::newRow("no zoom") << 1.0;
    QTest::newRow("zoom 2") << 2.0;
    QTest::newRow("zoom 0.5") << 0.5;
}

void TestGraphicsTraceItem::bandTapersAndFadesFromTheHead()
{
    QFETCH(double, viewScale);
    GraphicsScene scene;
    scene.setScale(viewScale);
    auto *trace = new GraphicsTraceItem;
    scene.addItem(trace);
    trace->addPos(QPointF(100, 0)); // where the first move started
    trace->addPos(QPointF(0, 0));   // the head

    const Drawing drawing = paintTrace(*trace);
    // Half-widths are divided by the scene's scale so that the band looks equally wide on screen:
    // at zoom 2 they are 3.5 and 1 scene units.
    const double head = 7 / viewScale;
    const double tail = 2 / viewScale;
    QCOMPARE(drawing.discs.size(), 1);
    QCOMPARE(drawing.discs.first().bounds, QRectF(-head, -head, 2 * head, 2 * head));
    const QColor start = trace->getColorStart();
    QCOMPARE(drawing.discs.first().brush.color(), start);

    QCOMPARE(drawing.bands.size(), 1);
    const RecordingPaintDevice::Polygon band = drawing.bands.first();
    // The corners run along one side from head to tail and back along the other, wide at the head
    // and narrow at the tail.
    QCOMPARE(band.polygon, QPolygonF({QPointF(0, -head), QPointF(100, -tail), QPointF(100, tail), QPointF(0, head)}));
    QCOMPARE(gradientStop(band.brush, 0), start);
    // Halfway towards white, truncated: the oldest end never reaches white.
    const QColor halfway(int(start.red() + (255 - start.red()) / 2.0), int(start.green() + (255 - start.green()) / 2.0),
                         int(start.blue() + (255 - start.blue()) / 2.0));
    // For a black start 255 / 2 is 127.5, which truncates to 127 in each channel.
    QCOMPARE(gradientStop(band.brush, 1), halfway);
}

void TestGraphicsTraceItem::threePositionsFadeInThirds()
{
    GraphicsTraceItem::_INSTANCE_COUNTER = 0;
    GraphicsTraceItem trace; // black
    trace.addPos(QPointF(0, 200));
    trace.addPos(QPointF(0, 100));
    trace.addPos(QPointF(0, 0));

    const Drawing drawing = paintTrace(trace);
    // One disc for each segment, at its newer end; the oldest position gets none.
    QCOMPARE(drawing.discs.size(), 2);
    QCOMPARE(drawing.bands.size(), 2);
    // Oldest segment first, so that the newer one covers it: half-widths 2 → 4.5 → 7.
    QCOMPARE(drawing.discs.at(0).bounds.width() / 2, 4.5);
    QCOMPARE(drawing.discs.at(1).bounds.width() / 2, 7.0);
    // With three positions each step goes a third of the way to white, 255 / 3 = 85: head 0,
    // middle 85, tail 170. Neighbouring segments share the colour where they meet.
    QCOMPARE(gradientStop(drawing.bands.at(0).brush, 0), QColor(85, 85, 85));
    QCOMPARE(gradientStop(drawing.bands.at(0).brush, 1), QColor(170, 170, 170));
    QCOMPARE(gradientStop(drawing.bands.at(1).brush, 0), QColor(0, 0, 0));
    QCOMPARE(gradientStop(drawing.bands.at(1).brush, 1), QColor(85, 85, 85));
}

void TestGraphicsTraceItem::boundingRectCoversTheBandAtEveryZoom()
{
    GraphicsScene scene;
    auto *trace = new GraphicsTraceItem;
    scene.addItem(trace);
    QCOMPARE(trace->boundingRect(), QRectF());

    trace->addPos(QPointF(10, 20));
    trace->addPos(QPointF(-30, 40));
    // The points span x -30 to 10 and y 20 to 40. The head's half-width of 7 is added on each
    // side, giving x -37 to 17 and y 13 to 47.
    QCOMPARE(trace->boundingRect(), QRectF(-37, 13, 54, 34));
    scene.setScale(2);
    // At scale 2 the margin shrinks to 3.5, so the bounds must follow the scale without a new
    // position being added.
    QCOMPARE(trace->boundingRect(), QRectF(-33.5, 16.5, 47, 27));
}

void TestGraphicsTraceItem::startColoursRepeatAfterFourteenTraces()
{
    GraphicsTraceItem::_INSTANCE_COUNTER = 0;
    QList<QColor> colours;
    for (int i = 0; i < 15; ++i)
        colours << GraphicsTraceItem().getColorStart();
    // Each temporary trace is destroyed at once, yet the counter goes on to 15: it counts traces
    // built, not traces alive. The fifteenth, index 14, therefore takes the first colour again.
    QCOMPARE(GraphicsTraceItem::_INSTANCE_COUNTER, 15);
    QCOMPARE(colours.first(), QColor(Qt::black));
    QCOMPARE(colours.at(1), QColor(150, 100, 190));
    QCOMPARE(colours.at(13), QColor(153, 0, 0));
    QCOMPARE(colours.at(14), QColor(Qt::black));
}

MORVANDE_TEST_MAIN(TestGraphicsTraceItem)
#include "tst_graphicstraceitem.moc"
