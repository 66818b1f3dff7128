/*
 * Puts two slider items and the arrow between them on a plan scene, then checks how they look,
 * what they report and where the arrow is drawn. Each test function builds its own RibbonHandles,
 * drives the items by moving a slider, sending an event through the scene or changing the scene's
 * scale, and reads back properties or rendered pixels. The arrow takes its ends from the sliders'
 * position changes, and arrowGeometry() derives the shortened line and the head from those ends
 * and the scale.
 */
#include "graphics/graphicscoverageribbonedgeitem.h"
#include "graphics/graphicscoverageslideritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/coverageshapes.h"
#include "support/testenvironment.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QtTest>

#include <cmath>

namespace {

const QColor kYellow(255, 255, 0);
const QColor kOlive(178, 178, 18);

// Two sliders and the arrow between them on a stand-in shape on the plan scene.
struct RibbonHandles
{
    RibbonHandles(const QPointF &first, const QPointF &second)
    {
        view.getScene()->addItem(&shape);
        slider1 = new GraphicsCoverageSliderItem(&shape);
        slider2 = new GraphicsCoverageSliderItem(&shape);
        slider1->setPos(first);
        slider2->setPos(second);
        // Created once the sliders are in place: arrowGeometry() moves nothing afterwards and
        // still expects the line to run between the two given points.
        edge = new GraphicsCoverageRibbonEdgeItem(&shape, slider1, slider2);
    }

    // Delivers the event straight to the item, so no real pointer or shown window is needed.
    // QGraphicsScene::sendEvent() requires the item to be in this scene, which holds once the
    // shape has been added.
    void hover(QGraphicsItem *item, QEvent::Type type)
    {
        QGraphicsSceneHoverEvent event(type);
        view.getScene()->sendEvent(item, &event);
    }

    GraphicsView view;
    QGraphicsRectItem shape; // removed from the scene, with its children, before the view goes
    GraphicsCoverageSliderItem *slider1 = nullptr;
    GraphicsCoverageSliderItem *slider2 = nullptr;
    GraphicsCoverageRibbonEdgeItem *edge = nullptr;

    // The scene owns what is added to it, but the shape is a member here; removeItem() hands
    // ownership back, so the scene cannot delete it.
    ~RibbonHandles() { view.getScene()->removeItem(&shape); }
};

// Rounds to two decimals, so coordinates that come out of trigonometry can be compared as text
// despite tiny floating-point differences.
QString pointText(const QPointF &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

} // namespace

class TestGraphicsCoverageSliderItem : public QObject
{
    Q_OBJECT

private slots:
    void sliderLookFollowsTheMouse();
    void sliderReportsMovesAndClicks();
    void ribbonEdgeLookFollowsTheMouse();
    void arrowGeometry_data();
    void arrowGeometry();
    void arrowAsPainted();
    void arrowKeepsItsScreenSize();
    void endsFollowTheirSliders();
};

void TestGraphicsCoverageSliderItem::sliderLookFollowsTheMouse()
{
    RibbonHandles handles(QPointF(0, 0), QPointF(100, 0));
    GraphicsCoverageSliderItem *slider = handles.slider1;
    // Custom item types start at QGraphicsItem::UserType, 65536, so this one is UserType + 31 and
    // the arrow's is UserType + 32.
    QCOMPARE(slider->type(), 65567);
    QCOMPARE(slider->zValue(), 3.0);
    QVERIFY(slider->flags() & QGraphicsItem::ItemIgnoresTransformations);
    QVERIFY(slider->flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(!(slider->flags() & QGraphicsItem::ItemIsMovable));

    // Packs radius, centre colour and two sample points into one string. The point 9.5 from the
    // centre is outside a radius of 8 but inside 10, so it shows which disc was really painted;
    // the one at 11.5 must stay clear in both states.
    const auto look = [slider] {
        const QImage image = renderItem(slider, false, QSize(40, 40));
        return QStringLiteral("r %1 %2 rim %3 out %4")
            .arg(slider->getRadius())
            .arg(pixelAt(image, QPointF(0, 0)).name())
            .arg(qAlpha(pixelAt(image, QPointF(-9.5, 0)).rgba()) > 0 ? "painted" : "clear")
            .arg(qAlpha(pixelAt(image, QPointF(-11.5, 0)).rgba()) > 0 ? "painted" : "clear");
    };
    QCOMPARE(look(), QStringLiteral("r 8 #b2b212 rim clear out clear"));
    // Exactly twice the radius, so the extent has to change together with the radius on hover.
    QCOMPARE(slider->boundingRect(), QRectF(-8, -8, 16, 16));

    handles.hover(slider, QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(look(), QStringLiteral("r 10 #ffff00 rim painted out clear"));
    QCOMPARE(slider->getColor(), kYellow);
    QCOMPARE(slider->boundingRect(), QRectF(-10, -10, 20, 20));

    handles.hover(slider, QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(look(), QStringLiteral("r 8 #b2b212 rim clear out clear"));
    QCOMPARE(slider->getColor(), kOlive);
}

void TestGraphicsCoverageSliderItem::sliderReportsMovesAndClicks()
{
    RibbonHandles handles(QPointF(0, 0), QPointF(100, 0));
    GraphicsCoverageSliderItem *slider = handles.slider2;
    QVariant moved;
    connect(slider, &GraphicsCoverageSliderItem::ItemChange, this,
            [&moved](QGraphicsItem::GraphicsItemChange change, const QVariant &value) {
                // The signal carries other kinds of change too, such as selection; without this
                // test they would overwrite the position.
                if (change == QGraphicsItem::ItemPositionHasChanged)
                    moved = value;
            });
    QSignalSpy pressed(slider, &GraphicsCoverageSliderItem::MousePressed);
    QSignalSpy released(slider, &GraphicsCoverageSliderItem::MouseReleased);

    // A move reaches the shape with the new position in the shape's coordinates.
    slider->setPos(30, 40);
    QCOMPARE(moved.toPointF(), QPointF(30, 40));

    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    handles.view.getScene()->sendEvent(slider, &press);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().at(0).value<QGraphicsItem *>(), slider);
    // Selection comes from the press itself, so the slider's own press handling must still let the
    // item become selected besides emitting its signal.
    QVERIFY(slider->isSelected());
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(Qt::LeftButton);
    handles.view.getScene()->sendEvent(slider, &release);
    QCOMPARE(released.count(), 1);
}

void TestGraphicsCoverageSliderItem::ribbonEdgeLookFollowsTheMouse()
{
    RibbonHandles handles(QPointF(-50, 0), QPointF(50, 0));
    GraphicsCoverageRibbonEdgeItem *edge = handles.edge;
    QCOMPARE(edge->type(), 65568);
    QCOMPARE(edge->zValue(), 1.0);
    QVERIFY(edge->flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(edge->acceptHoverEvents());

    const auto look = [edge] {
        const QImage image = renderItem(edge);
        // Across the line half-way to the head: how many rows are painted, and in what.
        int rows = 0;
        for (int y = -6; y <= 6; ++y)
            rows += qAlpha(pixelAt(image, QPointF(-20, y)).rgba()) > 0 ? 1 : 0;
        return QStringLiteral("%1 %2 wide %3 rows")
            .arg(pixelAt(image, QPointF(-20, 0)).name())
            .arg(edge->getWidth())
            .arg(rows);
    };
    QCOMPARE(look(), QStringLiteral("#000000 3 wide 4 rows"));
    handles.hover(edge, QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(edge->getColor(), kYellow);
    QCOMPARE(look(), QStringLiteral("#ffff00 5 wide 6 rows"));
    handles.hover(edge, QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(look(), QStringLiteral("#000000 3 wide 4 rows"));
}

void TestGraphicsCoverageSliderItem::arrowGeometry_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("tip");
    QTest::addColumn<QLineF>("drawn");

    // The tip stops 8 / zoom short of the second slider's centre, which is the resting slider's
    // radius on the screen, and the line ends 20 / zoom before the tip. At zoom 2 that gives 100 -
    // 4 = 96 and 96 - 10 = 86. The start is not shortened.
    QTest::newRow("right, zoom 1") << QLineF(0, 0, 100, 0) << 1.0 << QPointF(92, 0) << QLineF(0, 0, 72, 0);
    QTest::newRow("right, zoom 2") << QLineF(0, 0, 100, 0) << 2.0 << QPointF(96, 0) << QLineF(0, 0, 86, 0);
    QTest::newRow("right, zoom 0.5") << QLineF(0, 0, 100, 0) << 0.5 << QPointF(84, 0) << QLineF(0, 0, 44, 0);
    QTest::newRow("up on the screen") << QLineF(10, 10, 10, -90) << 1.0 << QPointF(10, -82) << QLineF(10, 10, 10, -62);
    // Both sliders on one point: nothing to shorten, the tip on that point.
    QTest::newRow("one point") << QLineF(5, 5, 5, 5) << 1.0 << QPointF(5, 5) << QLineF(5, 5, 5, 5);
}

void TestGraphicsCoverageSliderItem::arrowGeometry()
{
    QFETCH(QLineF, line);
    QFETCH(double, zoom);
    QFETCH(QPointF, tip);
    QFETCH(QLineF, drawn);
    RibbonHandles handles(line.p1(), line.p2());
    // Set after the arrow exists, so the arrow has to pick up the scene's current scale; its line,
    // held in item coordinates, must not change with it.
    handles.view.getScene()->setScale(zoom);
    QCOMPARE(handles.edge->getScale(), zoom);
    QCOMPARE(handles.edge->line(), line);

    const GraphicsCoverageRibbonEdgeItem::Arrow arrow =
        GraphicsCoverageRibbonEdgeItem::arrowGeometry(handles.edge->line(), handles.edge->getScale());
    QCOMPARE(arrow.head.size(), 3);
    QCOMPARE(pointText(arrow.head.at(0)), pointText(tip));
    QCOMPARE(pointText(arrow.line.p1()), pointText(drawn.p1()));
    QCOMPARE(pointText(arrow.line.p2()), pointText(drawn.p2()));
    // The back corners lie 20 view pixels from the tip, symmetric about the line.
    for (int corner = 1; corner <= 2; ++corner)
        QCOMPARE(QString::number(QLineF(arrow.head.at(0), arrow.head.at(corner)).length() * zoom, 'f', 6),
                 QStringLiteral("20.000000"));
    // The head lies inside the item's extent, whatever the distance between the sliders.
    QVERIFY(handles.edge->boundingRect().contains(arrow.head.boundingRect()));
}

void TestGraphicsCoverageSliderItem::arrowAsPainted()
{
    RibbonHandles handles(QPointF(0, 0), QPointF(100, 0));
    const GraphicsCoverageRibbonEdgeItem::Arrow arrow =
        GraphicsCoverageRibbonEdgeItem::arrowGeometry(handles.edge->line(), 1);
    // The corners lie about 19.51 behind the tip at x = 92 and 4.38 to either side, which makes
    // their distance from the tip 20.
    QCOMPARE(pointText(arrow.head.at(1)), QStringLiteral("(72.49, -4.38)"));
    QCOMPARE(pointText(arrow.head.at(2)), QStringLiteral("(72.49, 4.38)"));

    // The line, the head's filled body, nothing at the second slider's centre.
    const QImage image = renderItem(handles.edge, false, QSize(240, 100));
    const auto painted = [&image](double x, double y) { return qAlpha(pixelAt(image, QPointF(x, y)).rgba()) > 0; };
    QVERIFY(painted(1, 0));
    QVERIFY(painted(60, 0));
    // At x = 80 the head is about 4.38 * 12 / 19.51 = 2.7 wide on each side of the axis, so y = 2
    // is inside it and y = -5, checked below, is outside.
    QVERIFY(painted(80, -2));
    QVERIFY(painted(80, 2));
    QVERIFY(painted(90, 0));
    QVERIFY(!painted(80, -5));
    QVERIFY(!painted(60, -4));
    // Just past the tip at 92, where a resting slider's disc would begin.
    QVERIFY(!painted(94, 0));
    QVERIFY(!painted(100, 0));
}

void TestGraphicsCoverageSliderItem::arrowKeepsItsScreenSize()
{
    RibbonHandles handles(QPointF(0, 0), QPointF(100, 0));
    // The band that catches the mouse is 16 view pixels wide at every zoom.
    for (double zoom : {1.0, 2.0, 0.5}) {
        handles.view.getScene()->setScale(zoom);
        const QPainterPath band = handles.edge->shape();
        // Half the band is 8 / zoom: 4 units at zoom 2, so 3.95 is caught and 4.05 is not. At zoom
        // 0.5 the drawn line already ends at x = 44, so the band must reach beyond it to contain x
        // = 50.
        QVERIFY2(band.contains(QPointF(50, 7.9 / zoom)), qPrintable(QString::number(zoom)));
        QVERIFY2(!band.contains(QPointF(50, 8.1 / zoom)), qPrintable(QString::number(zoom)));
        // Qt finds items by their bounding rectangle before asking for the shape, so any part of
        // the band outside it could miss the mouse.
        QVERIFY(handles.edge->boundingRect().contains(band.boundingRect()));
    }
}

void TestGraphicsCoverageSliderItem::endsFollowTheirSliders()
{
    RibbonHandles handles(QPointF(0, 0), QPointF(100, 0));
    GraphicsCoverageRibbonEdgeItem *edge = handles.edge;

    handles.slider2->setPos(120, 30);
    QCOMPARE(edge->line(), QLineF(0, 0, 120, 30));
    handles.slider1->setPos(-10, 5);
    QCOMPARE(edge->line(), QLineF(-10, 5, 120, 30));

    // A dragged arrow keeps its ends on the sliders, in its own coordinates.
    edge->setPos(10, 10);
    // In the arrow's coordinates (130, 40) is (120, 30), since the arrow now stands at (10, 10).
    // Only the moved slider's end is recomputed: the first end stays at (-10, 5), the value it had
    // before the arrow moved.
    handles.slider2->setPos(130, 40);
    QCOMPARE(edge->line(), QLineF(-10, 5, 120, 30));

    // A slider it was not made with moves nothing.
    auto *other = new GraphicsCoverageSliderItem(&handles.shape);
    // Connected by hand, so the slot really receives this position change and has to disregard it
    // because of where it comes from.
    connect(other, &GraphicsCoverageSliderItem::ItemChange, edge, &GraphicsCoverageRibbonEdgeItem::onSliderItemChange);
    other->setPos(500, 500);
    QCOMPARE(edge->line(), QLineF(-10, 5, 120, 30));
}

// The class has Q_OBJECT in a .cpp file, so its generated meta-object code is included right after
// this line.
MORVANDE_TEST_MAIN(TestGraphicsCoverageSliderItem)
#include "tst_graphicscoverageslideritem.moc"
