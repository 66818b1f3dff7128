/*
 * Checks the marker of a single anchor: its painting, stacking, label and tool tip, and how it is
 * dragged. Tests of looks use MarkerOnPlan, a scene without a view; the drag tests use TreeOnView,
 * which shows a whole tree in a window and sends mouse events to it. A press has to be held before
 * the marker moves, and LocationChanged then reports each step and the final place, which the
 * module stores. Module and preferences are shared by the tests, so init puts both back before
 * each one.
 */
#include "app/vornsetting.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsclusterrangeitem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicspotentialnode.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/coverageshapes.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"
#include "support/winloctree.h"
#include "winloc/winlocmodule.h"

#include <QGraphicsSceneHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {

WinLocModule *module()
{
    return WinLocModule::GetInstance();
}

void setPreference(const char *key, bool on)
{
    VornSetting::getInstance()->insert(QString::fromLatin1(key), on);
}

// An anchor outside clusters (type 4) or in one (type 8) on a scene of its own.
struct MarkerOnPlan
{
    // The given keys are written after the standard ones, so a test can replace them, such as with
    // an empty "mac". This happens before the module and scene see the tree, so the marker is
    // built from the final values.
    explicit MarkerOnPlan(int type, TreeKeys keys = {})
    {
        parent = type == ClusterItem::ClusterAnchor ? treeItem(ClusterItem::Cluster, root, {{"item_id", 1}}) : root;
        anchor = treeItem(type, parent, {{"item_uid", "x1"}, {"item_name", "X1"}, {"mac", "00AA000000000001"}});
        for (const auto &key : keys)
            anchor->insert(key.first, key.second);
        module()->setCurrentRoot(root);
        scene.setMode(eWinlocMode);
        scene.handleWinlocItems();
        node = scene.findWinlocNodeByUID("x1");
    }

    ClusterItem *root = new ClusterItem(ClusterItem::Root);
    ClusterItem *parent = nullptr;
    ClusterItem *anchor = nullptr;
    GraphicsScene scene;
    GraphicsClusterNodeItem *node = nullptr;
};

// The WIN tree on a view, as the user sees it; a1 selected, with an estimate.
struct TreeOnView
{
    // The estimate in x3 and y3 has to be in the tree before the scene is built. The view is shown
    // and exposed before centring, so that positions mapped to the screen stay valid for the mouse
    // events and leave room for a drag around the marker.
    TreeOnView()
    {
        tree.a1->insert("x3", 1500);
        tree.a1->insert("y3", 500);
        module()->setCurrentRoot(tree.root);
        view.setFixedSize(640, 480);
        scene()->setMode(eWinlocMode);
        scene()->handleWinlocItems();
        module()->setSelection(nullptr, {tree.a1});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        node = scene()->findWinlocNodeByUID("a1");
        view.centerOn(node);
    }

    GraphicsScene *scene() { return view.getScene(); }
    // Gives whole viewport pixels, the coordinates that the mouse events below take.
    QPoint onScreen(const QPointF &scenePoint) { return view.mapFromScene(scenePoint); }
    void mouse(QEvent::Type type, const QPoint &at)
    {
        // Follows Qt's convention: a move has no button of its own but lists the held one, and a
        // release names its button but no longer lists it as held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        // A graphics view receives its mouse input through the viewport. sendEvent returns after
        // the event is handled, so results can be checked at once.
        QApplication::sendEvent(view.viewport(), &event);
    }

    WinLocTree tree;
    GraphicsView view;
    GraphicsClusterNodeItem *node = nullptr;
};

// The arguments of one LocationChanged signal; moving is true for a step of a drag and false for
// the final place.
struct Report
{
    QString uid;
    QPoint position;
    bool moving;
};

QList<Report> reports(const QSignalSpy &spy)
{
    QList<Report> list;
    for (const QList<QVariant> &args : spy)
        list.append({args.at(0).toString(), args.at(1).toPoint(), args.at(2).toBool()});
    return list;
}

} // namespace

class TestGraphicsClusterNodeItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fillFollowsPlaceLevelAndSelection_data();
    void fillFollowsPlaceLevelAndSelection();
    void stackingAndSizeFollowPlaceSelectionAndHover_data();
    void stackingAndSizeFollowPlaceSelectionAndHover();
    void labelShowsNameAndMacAsSet_data();
    void labelShowsNameAndMacAsSet();
    void toolTipGivesMetresAfterTheAreaOffsetsAndType();
    void lockAndCheckMarks_data();
    void lockAndCheckMarks();
    void placeIsReportedInWholeMillimetres_data();
    void placeIsReportedInWholeMillimetres();
    void shortPressReportsTheUnchangedPlace();
    void heldPressDragsAndReportsEveryStep();
    void lockedMarkerNeverDrags();
};

void TestGraphicsClusterNodeItem::initTestCase()
{
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsClusterNodeItem::init()
{
    // Without the stored values each test starts from the default preferences, whatever an earlier
    // one has set.
    VornSetting::getInstance()->remove(QStringLiteral("show_winloc_name"));
    VornSetting::getInstance()->remove(QStringLiteral("show_winloc_mac"));
    module()->setCurrentRoot(nullptr);
    module()->setCurrentAreaOffsets(0, 0, 0);
}

// Outside clusters the fill is yellow. In a cluster the share of wrong ranges picks the level: 0,
// 2, 5 and 8 of 10 give levels 0 to 3, where 0 and 1 look alike. Selection brightens the colour in
// each case.
void TestGraphicsClusterNodeItem::fillFollowsPlaceLevelAndSelection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("wrongRanges"); // of 10
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("outside clusters") << 4 << 0 << false << QColor(255, 255, 128);
    QTest::newRow("outside clusters, selected") << 4 << 0 << true << QColor(255, 255, 0);
    QTest::newRow("level 0") << 8 << 0 << false << QColor(45, 173, 138);
    QTest::newRow("level 1") << 8 << 2 << false << QColor(45, 173, 138);
    QTest::newRow("level 1, selected") << 8 << 2 << true << QColor(0, 255, 185);
    QTest::newRow("level 2") << 8 << 5 << false << QColor(255, 128, 128);
    QTest::newRow("level 2, selected") << 8 << 5 << true << QColor(255, 188, 188);
    QTest::newRow("level 3") << 8 << 8 << false << QColor(255, 64, 64);
    QTest::newRow("level 3, selected") << 8 << 8 << true << QColor(255, 100, 100);
}

void TestGraphicsClusterNodeItem::fillFollowsPlaceLevelAndSelection()
{
    QFETCH(int, type);
    QFETCH(int, wrongRanges);
    QFETCH(bool, selected);
    QFETCH(QColor, fill);
    MarkerOnPlan plan(type, {{"ranges_error_count", wrongRanges}, {"ranges_total_count", 10}});
    plan.node->setSelected(selected);

    const QImage image = renderItem(plan.node);
    // (5, 3) is about 5.8 from the centre, inside the radius of 10 and off both axes, so the cross
    // checked below does not touch it.
    const QColor inside = pixelAt(image, QPointF(5, 3));
    QVERIFY2(sameColor(inside, fill), qPrintable(inside.name()));

    // While dragged the fill is gone and a cross marks the place.
    plan.node->setTransparent(true);
    const QImage dragged = renderItem(plan.node);
    QCOMPARE(pixelAt(dragged, QPointF(5, 3)).alpha(), 0);
    QVERIFY(pixelAt(dragged, QPointF(4, 0)).alpha() > 0);
    QVERIFY(pixelAt(dragged, QPointF(0, -4)).alpha() > 0);
}

// A resting marker in a cluster, at 47, stays above its outline even when that is selected at 43.
// One outside clusters, at 42, lies above a resting outline at 40 but below a selected one.
void TestGraphicsClusterNodeItem::stackingAndSizeFollowPlaceSelectionAndHover_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("resting");
    QTest::newRow("in a cluster") << 8 << 47.0;
    QTest::newRow("outside clusters") << 4 << 42.0;
}

void TestGraphicsClusterNodeItem::stackingAndSizeFollowPlaceSelectionAndHover()
{
    QFETCH(int, type);
    QFETCH(double, resting);
    MarkerOnPlan plan(type);
    GraphicsClusterNodeItem *node = plan.node;
    // QGraphicsItem::UserType + 23, a different number from the cluster outline's.
    QCOMPARE(node->type(), 65559);
    QCOMPARE(node->zValue(), resting);
    QCOMPARE(node->boundingRect(), QRectF(-10, -10, 20, 20));

    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    // The scene hands the event straight to the item, so no view or real pointer is needed.
    plan.scene.sendEvent(node, &enter);
    QCOMPARE(node->zValue(), 48.0);
    QCOMPARE(node->getRadius(), 14.0);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    plan.scene.sendEvent(node, &leave);
    QCOMPARE(node->zValue(), resting);
    QCOMPARE(node->getRadius(), 10.0);

    // Selection ranks above hovering, 49 against 48, while both enlarge the radius from 10 to 14.
    node->setSelected(true);
    QCOMPARE(node->zValue(), 49.0);
    QCOMPARE(node->getRadius(), 14.0);
    // Hovering a selected marker leaves it on top.
    plan.scene.sendEvent(node, &enter);
    plan.scene.sendEvent(node, &leave);
    QCOMPARE(node->zValue(), 49.0);
    // The last hover event was a leave, so the marker drops back to its resting level and not to
    // the hover level.
    node->setSelected(false);
    QCOMPARE(node->zValue(), resting);
}

void TestGraphicsClusterNodeItem::labelShowsNameAndMacAsSet_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("showName");
    QTest::addColumn<bool>("showMac");
    QTest::addColumn<QString>("label"); // empty: no label child
    QTest::newRow("both") << "00AA000000000001" << true << true << "X1\n00AA000000000001";
    QTest::newRow("name only") << "00AA000000000001" << true << false << "X1";
    QTest::newRow("MAC only") << "00AA000000000001" << false << true << "00AA000000000001";
    QTest::newRow("neither") << "00AA000000000001" << false << false << QString();
    // With nothing left to show there must be no label item at all, not an empty one.
    QTest::newRow("MAC only, anchor without MAC") << QString() << false << true << QString();
}

void TestGraphicsClusterNodeItem::labelShowsNameAndMacAsSet()
{
    QFETCH(QString, mac);
    QFETCH(bool, showName);
    QFETCH(bool, showMac);
    QFETCH(QString, label);
    // The preferences come first because the label is made while the scene builds the marker.
    setPreference("show_winloc_name", showName);
    setPreference("show_winloc_mac", showMac);
    MarkerOnPlan plan(ClusterItem::ClusterAnchor, {{"mac", mac}});

    QCOMPARE(plan.node->getLabelText(), label);
    QCOMPARE(plan.node->getLabel() != nullptr, !label.isEmpty());
    if (!label.isEmpty())
        QCOMPARE(plan.node->getLabel()->toPlainText(), label);
}

void TestGraphicsClusterNodeItem::toolTipGivesMetresAfterTheAreaOffsetsAndType()
{
    MarkerOnPlan plan(ClusterItem::ClusterAnchor, {{"x2", 3500}, {"y2", 2499}, {"z", 2000}, {"type", "<ANCHOR>"}});
    module()->setCurrentAreaOffsets(1000, 2000, 500);
    // The offsets change after the marker was built, so it has to be updated before its tip shows
    // them.
    plan.node->updateGraphicsItem();

    const QString tip = plan.node->toolTip();
    QVERIFY2(tip.startsWith("<table>") && tip.endsWith("</table>"), qPrintable(tip));
    QVERIFY(tip.contains("<tr><td><b>Name:</b></td><td>X1</td></tr>"));
    QVERIFY(tip.contains("<tr><td><b>MAC:</b></td><td>00AA000000000001</td></tr>"));
    // The offsets are subtracted in millimetres and the result shown in metres: 3500 - 1000 = 2500
    // gives 2.500, and 2499 - 2000 = 499 gives 0.499. Three decimals keep each millimetre.
    QVERIFY2(tip.contains("<tr><td><b>Pos (x,y,z):</b></td><td>2.500, 0.499, 1.500</td></tr>"), qPrintable(tip));
    // The tip is rich text, so the angle brackets are escaped; unescaped they would be read as a
    // tag and the type would not be shown.
    QVERIFY(tip.contains("<tr><td><b>Type:</b></td><td>&lt;ANCHOR&gt;</td></tr>"));

    // An anchor the module does not hold: no position, no type.
    module()->setCurrentRoot(nullptr);
    // The marker outlives the tree here and asks the module at each call, so these getters have to
    // cope with an anchor that is not found.
    QVERIFY(plan.node->getRealPos().isEmpty());
    QVERIFY(!plan.node->getToolTip().contains("Pos (x,y,z)"));
    QVERIFY(!plan.node->getToolTip().contains("Type"));
}

// A locked marker shows a lock image. When it is checked too, the image shrinks from 16 to 6 units
// a side to make room for the ring.
void TestGraphicsClusterNodeItem::lockAndCheckMarks_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QList<QRectF>>("lockImage");
    QTest::newRow("plain") << false << false << QList<QRectF>{};
    QTest::newRow("locked") << true << false << QList<QRectF>{QRectF(-8, -10, 16, 16)};
    QTest::newRow("locked and checked") << true << true << QList<QRectF>{QRectF(-3, -5, 6, 6)};
    QTest::newRow("checked") << false << true << QList<QRectF>{};
}

void TestGraphicsClusterNodeItem::lockAndCheckMarks()
{
    QFETCH(bool, locked);
    QFETCH(bool, checked);
    QFETCH(QList<QRectF>, lockImage);
    MarkerOnPlan plan(ClusterItem::ClusterAnchor, {{"item_locked", locked}, {"item_checked", checked}});
    QCOMPARE(plan.node->isLocked(), locked);
    QCOMPARE(plan.node->isChecked(), checked);
    QVERIFY(!GraphicsClusterNodeItem::getLockImage().isNull());

    // Recording the drawing calls lets the test compare exact rectangles, pens and brushes,
    // independent of smoothing.
    RecordingPaintDevice device(QSize(200, 200));
    {
        // The block ends the painter before the recorded calls are read.
        QPainter painter(&device);
        QStyleOptionGraphicsItem option;
        plan.node->paint(&painter, &option, nullptr);
    }
    QCOMPARE(device.imageRects(), lockImage);
    bool disc = false;
    bool ring = false;
    // The disc is the translucent white backing of a locked marker. The ring has radius 7.5 and a
    // pen of 5, so it covers the band from 5 to 10, up to the marker's edge.
    for (const RecordingPaintDevice::Ellipse &ellipse : device.ellipses()) {
        disc = disc || (ellipse.bounds == QRectF(-10, -10, 20, 20) && ellipse.brush.color() == QColor(255, 255, 255, 64)
                        && ellipse.pen.color() == QColor(255, 255, 255, 120));
        ring = ring || (ellipse.bounds == QRectF(-7.5, -7.5, 15, 15) && ellipse.pen.widthF() == 5
                        && ellipse.pen.color() == QColor(33, 45, 37) && ellipse.brush.style() == Qt::NoBrush);
    }
    QCOMPARE(disc, locked);
    QCOMPARE(ring, checked);
}

void TestGraphicsClusterNodeItem::placeIsReportedInWholeMillimetres_data()
{
    // One scene unit is 10 mm at the default image scale; scene y points down.
    QTest::addColumn<QPointF>("scenePoint");
    QTest::addColumn<QPoint>("millimetres");
    // 0.05 units are 0.5 mm, which rounds to 1; with y turned over, -0.5 rounds to -1.
    QTest::newRow("halves away from zero") << QPointF(0.05, 0.05) << QPoint(1, -1);
    // -0.25 units are -2.5 mm and round to -3, not to -2.
    QTest::newRow("negative halves away from zero") << QPointF(-0.25, -0.05) << QPoint(-3, 1);
    QTest::newRow("below a half") << QPointF(0.149, -0.149) << QPoint(1, 1);
    // 1e12 units would be 1e13 mm, too much for the int in a QPoint, so the place is limited to
    // 2000000000 on each axis.
    QTest::newRow("beyond the plan") << QPointF(1e12, -1e12) << QPoint(2000000000, 2000000000);
}

void TestGraphicsClusterNodeItem::placeIsReportedInWholeMillimetres()
{
    QFETCH(QPointF, scenePoint);
    QFETCH(QPoint, millimetres);
    MarkerOnPlan plan(ClusterItem::UnusedAnchor);
    plan.node->setPos(scenePoint);
    // The spy starts after setPos, so it counts only what ending the transparent state reports.
    QSignalSpy spy(plan.node, &GraphicsClusterNodeItem::LocationChanged);

    // Leaving the transparent state is how a drag ends; it sends the final report even though no
    // drag took place here.
    plan.node->setTransparent(false);

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toPoint(), millimetres);
    QCOMPARE(spy.at(0).at(2).toBool(), false);
    QCOMPARE(plan.node->getPlanPosition(), millimetres);
}

void TestGraphicsClusterNodeItem::shortPressReportsTheUnchangedPlace()
{
    TreeOnView view;
    const QPointF before = view.node->pos();
    QSignalSpy spy(view.node, &GraphicsClusterNodeItem::LocationChanged);
    const QPoint at = view.onScreen(before);

    // The three events follow each other without waiting, so the press never lasts long enough to
    // become a drag.
    view.mouse(QEvent::MouseButtonPress, at);
    view.mouse(QEvent::MouseMove, at + QPoint(30, 0));
    view.mouse(QEvent::MouseButtonRelease, at + QPoint(30, 0));

    const QList<Report> sent = reports(spy);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).uid, QStringLiteral("a1"));
    // The place reported is the anchor's own, not that of the pointer 30 pixels away.
    QCOMPARE(sent.at(0).position, QPoint(1000, 0));
    QVERIFY(!sent.at(0).moving);
    QCOMPARE(view.node->pos(), before);
    QVERIFY(!view.node->isTransparent());
    QCOMPARE(view.tree.a1->getPosition2(), QPointF(1000, 0));
}

void TestGraphicsClusterNodeItem::heldPressDragsAndReportsEveryStep()
{
    TreeOnView view;
    GraphicsScene *scene = view.scene();
    view.tree.r12->insert("range_a", 2236); // the planned distance of a1 and a2
    GraphicsClusterRangeItem *line = scene->findWinlocRange(view.tree.r12);
    auto *estimate = static_cast<GraphicsPotentialNode *>(scene->getFirstItemOfType(PotentialNodeItemType));
    QVERIFY(line);
    QVERIFY(estimate);
    QVERIFY(view.node->getLabel());
    QSignalSpy spy(view.node, &GraphicsClusterNodeItem::LocationChanged);
    const QPoint at = view.onScreen(view.node->pos());

    view.mouse(QEvent::MouseButtonPress, at);
    // Runs the event loop until the hold time is over and the drag begins; a move sent earlier
    // would not move the marker.
    QTRY_VERIFY(view.node->isTransparent());
    // The label is taken away for the drag and comes back after the release.
    QVERIFY(!view.node->getLabel());
    view.mouse(QEvent::MouseMove, at + QPoint(20, 0));
    view.mouse(QEvent::MouseMove, at + QPoint(40, 10));
    // Taken before the release, so the checks below also show that letting go does not shift the
    // marker.
    const QPointF dropped = view.node->pos();
    // The range line and the estimate's link follow the marker while it moves.
    QCOMPARE(line->mapToScene(line->line().p1()), dropped);
    QCOMPARE(estimate->mapToScene(estimate->getLink()->line().p2()), dropped);
    view.mouse(QEvent::MouseButtonRelease, at + QPoint(40, 10));

    const QPoint place = view.node->getPlanPosition();
    QVERIFY(place != QPoint(1000, 0));
    const QList<Report> sent = reports(spy);
    // One report for each of the two moves and one for the release. The last repeats the place of
    // the second move, now marked as final.
    QCOMPARE(sent.size(), 3);
    QVERIFY(sent.at(0).moving && sent.at(1).moving && !sent.at(2).moving);
    QCOMPARE(sent.at(1).position, place);
    QCOMPARE(sent.at(2).position, place);
    QCOMPARE(view.tree.a1->getPosition2().toPoint(), place);
    QCOMPARE(view.node->pos(), dropped);
    QVERIFY(!view.node->isTransparent());
    // The marker is movable only during the drag, so a later short press cannot move it.
    QVERIFY(!(view.node->flags() & QGraphicsItem::ItemIsMovable));
    QVERIFY(view.node->getLabel());
    // The module recalculated the cluster: the range has its bias and its line is redrawn
    // from the dropped marker.
    QVERIFY(view.tree.r12->contains("bias"));
    // The planned distance stays at 2236 while the marker has moved, so the two no longer agree
    // and the bias cannot be zero.
    QVERIFY(view.tree.r12->getInt("bias") != 0);
    // Looked up again, because the redraw after the recalculation may have replaced the line item.
    line = scene->findWinlocRange(view.tree.r12);
    QCOMPARE(line->mapToScene(line->line().p1()), dropped);
}

void TestGraphicsClusterNodeItem::lockedMarkerNeverDrags()
{
    TreeOnView view;
    view.tree.a1->insert("item_locked", true);
    // Writing the lock into the tree does not reach the marker by itself; the scene has to update
    // it.
    view.scene()->updateWinlocItem(view.tree.a1);
    QVERIFY(view.node->isLocked());
    const QPointF before = view.node->pos();
    QSignalSpy spy(view.node, &GraphicsClusterNodeItem::LocationChanged);
    const QPoint at = view.onScreen(before);

    view.mouse(QEvent::MouseButtonPress, at);
    // Twice the hold time, so an unlocked marker would have started to drag by now.
    QTest::qWait(2 * GraphicsClusterNodeItem::PressHoldMs);
    QVERIFY(!view.node->isTransparent());
    view.mouse(QEvent::MouseMove, at + QPoint(30, 0));
    view.mouse(QEvent::MouseButtonRelease, at + QPoint(30, 0));

    QCOMPARE(view.node->pos(), before);
    // A locked marker still sends the one final report of a short press.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(2).toBool(), false);
}

MORVANDE_TEST_MAIN(TestGraphicsClusterNodeItem)
#include "tst_graphicsclusternodeitem.moc"
