/*
 * Exercises the rotation handle without a user: places it, turns its lever with synthetic mouse
 * moves, and reads back the lever end, its length and the reported angle. Each test builds its own
 * handle, so no state carries over. Drags go through dragStep, which delivers a move straight to
 * the handle, while the last test presses points of a real view to see whether the scene makes the
 * handle its mouse grabber. A handle has to be placed away from the origin first, because until
 * then its lever end lies on the pivot.
 */
#include "graphics/graphicsrotateitem.h"
#include "support/testenvironment.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Moves the grabbed handle's cursor from one point to another (item coordinates), as a drag
// with the left button held.
void dragStep(QGraphicsScene &scene, GraphicsRotateItem *handle, const QPointF &from, const QPointF &to)
{
    // No press comes first: sendEvent delivers the move even though the handle is not the mouse
    // grabber. The scene positions are derived from the item ones, so both describe the same drag.
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setButtons(Qt::LeftButton);
    move.setLastPos(from);
    move.setPos(to);
    move.setLastScenePos(handle->mapToScene(from));
    move.setScenePos(handle->mapToScene(to));
    scene.sendEvent(handle, &move);
}

} // namespace

class TestGraphicsRotateItem : public QObject
{
    Q_OBJECT

private slots:
    void firstPlacementPutsTheLeverStraightUp_data();
    void firstPlacementPutsTheLeverStraightUp();
    void samePositionChangesNothing();
    void draggingTurnsTheLeverAndReportsTheAngle_data();
    void draggingTurnsTheLeverAndReportsTheAngle();
    void onlyTheIconTakesTheMouseAtAnyZoom();
};

void TestGraphicsRotateItem::firstPlacementPutsTheLeverStraightUp_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("reset") << true;
    QTest::newRow("no reset") << false;
}

void TestGraphicsRotateItem::firstPlacementPutsTheLeverStraightUp()
{
    QFETCH(bool, reset);
    GraphicsRotateItem handle;
    const int width = handle.getRotationCircleImage().width();
    QVERIFY(width > 0);

    // A new item already stands at the origin, so this is no change of position and the lever end
    // stays on the pivot.
    handle.updatePosition(QPointF(0, 0), reset);
    QCOMPARE(handle.leverEnd(), QPointF(0, 0));

    handle.updatePosition(QPointF(30, -12), reset);
    QCOMPARE(handle.pos(), QPointF(30, -12));
    // The lever is six icon widths long and the icon is centred on its end. With a width of 32 the
    // end is (0, -192) and the icon covers (-16, -208) to (16, -176).
    QCOMPARE(handle.leverEnd(), QPointF(0, -6 * width));
    QCOMPARE(handle.leverLength(), 6 * width);
    QVERIFY(handle.boundingRect().contains(QRectF(-width / 2, -6.5 * width, width, width)));
}

void TestGraphicsRotateItem::samePositionChangesNothing()
{
    QGraphicsScene scene;
    auto *handle = new GraphicsRotateItem;
    scene.addItem(handle);
    handle->updatePosition(QPointF(5, 5), false);
    const QPointF up = handle->leverEnd();
    dragStep(scene, handle, up, QPointF(40, 0));
    const QPointF turned = handle->leverEnd();
    QVERIFY(turned != up);

    // Reset alone does not raise the lever; the position has to differ as well.
    handle->updatePosition(QPointF(5, 5), true);
    QCOMPARE(handle->leverEnd(), turned);
    QCOMPARE(handle->pos(), QPointF(5, 5));

    // Another position with reset puts the lever up again.
    handle->updatePosition(QPointF(6, 5), true);
    QCOMPARE(handle->leverEnd(), up);
}

void TestGraphicsRotateItem::draggingTurnsTheLeverAndReportsTheAngle_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("leverEnd"); // in lever lengths
    QTest::addColumn<double>("angle");
    // Angles grow clockwise from straight up. The values equal 90 minus the counter-clockwise
    // angle from the x axis: 90 - 0 on the right, 90 - 180 on the left, 90 - 270 for down, hence
    // -180 and not 180. The pivot row expects the same 90 as a direction of 0.
    QTest::newRow("quarter right") << QPointF(40, 0) << QPointF(1, 0) << 90.0;
    QTest::newRow("quarter left, far out") << QPointF(-500, 0) << QPointF(-1, 0) << -90.0;
    QTest::newRow("down, close in") << QPointF(0, 3) << QPointF(0, 1) << -180.0;
    QTest::newRow("onto the pivot") << QPointF(0, 0) << QPointF(0, 0) << 90.0;
}

void TestGraphicsRotateItem::draggingTurnsTheLeverAndReportsTheAngle()
{
    QFETCH(QPointF, to);
    QFETCH(QPointF, leverEnd);
    QFETCH(double, angle);
    QGraphicsScene scene;
    auto *handle = new GraphicsRotateItem;
    scene.addItem(handle);
    handle->updatePosition(QPointF(100, 100), false);
    const int length = handle->leverLength();
    QSignalSpy turned(handle, &GraphicsRotateItem::AngleChanged);

    dragStep(scene, handle, handle->leverEnd(), to);

    QCOMPARE(turned.count(), 1);
    QCOMPARE(turned.first().first().toDouble(), angle);
    // The tolerance is absolute because QCOMPARE's relative one would reject a tiny rounding error
    // against an expected 0.
    QVERIFY(qAbs(handle->leverEnd().x() - leverEnd.x() * length) < 1e-9);
    QVERIFY(qAbs(handle->leverEnd().y() - leverEnd.y() * length) < 1e-9);
    QCOMPARE(handle->leverLength(), length);
}

void TestGraphicsRotateItem::onlyTheIconTakesTheMouseAtAnyZoom()
{
    QGraphicsScene scene(-1000, -1000, 2000, 2000);
    QGraphicsView view(&scene);
    view.setFixedSize(400, 400);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    auto *handle = new GraphicsRotateItem;
    scene.addItem(handle);
    handle->updatePosition(QPointF(10, 10), false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.centerOn(handle);

    const QRectF rect = handle->boundingRect();
    const QSizeF onScreen = handle->deviceTransform(view.viewportTransform()).mapRect(rect).size();
    view.scale(4, 4);
    view.centerOn(handle);
    // An equal size in device pixels at four times the zoom shows that the view's scale does not
    // reach the handle.
    QCOMPARE(handle->deviceTransform(view.viewportTransform()).mapRect(rect).size(), onScreen);

    const auto viewPoint = [&](const QPointF &itemPoint) {
        return handle->deviceTransform(view.viewportTransform()).map(itemPoint).toPoint();
    };
    // Half way along the lever: the line, not the icon.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, viewPoint(handle->leverEnd() / 2));
    QVERIFY(scene.mouseGrabberItem() != handle);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, viewPoint(handle->leverEnd() / 2));

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, viewPoint(handle->leverEnd()));
    QCOMPARE(scene.mouseGrabberItem(), handle);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, viewPoint(handle->leverEnd()));
}

MORVANDE_TEST_MAIN(TestGraphicsRotateItem)
#include "tst_graphicsrotateitem.moc"
