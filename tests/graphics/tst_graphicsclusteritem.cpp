/*
 * Checks the cluster outline item, from its bare geometry up to its exchange with the module. The
 * geometry tests put an outline on a scene by hand; the others use ClusterOnPlan, which gives a
 * small tree to the module and lets the scene build its items from it. From there changes run both
 * ways: moving the outline or turning its lever has to reach the anchors in the tree, and the
 * markers have to follow. The module is a single shared instance, created once before the tests
 * and emptied before each of them.
 */
#include "graphics/graphicsclusteritem.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsrotateitem.h"
#include "graphics/graphicsscene.h"
#include "support/coverageshapes.h"
#include "support/testenvironment.h"
#include "support/winloctree.h"
#include "winloc/winlocmodule.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Points = QVector<QPointF>;

WinLocModule *module()
{
    return WinLocModule::GetInstance();
}

QMap<QString, QPointF> members(const Points &points)
{
    QMap<QString, QPointF> table;
    for (int i = 0; i < points.size(); ++i)
        table.insert(QStringLiteral("m%1").arg(i), points.at(i));
    return table;
}

// Cluster 1 with one anchor per position (plan millimetres), uids "c0", "c1", ..., the
// anchors whose index is listed locked; shown by a scene in the WIN mode.
struct ClusterOnPlan
{
    // The tree is complete, locks included, before the module gets it, because handleWinlocItems
    // builds the scene items from it and the outline can be looked up only after that. Plan y
    // grows upwards and scene y downwards, at 10 mm to the unit, so (0, -6000) ends up at scene
    // (0, 60).
    ClusterOnPlan(const QList<QPoint> &positions, const QList<int> &locked = {}, bool clusterLocked = false)
    {
        for (int i = 0; i < positions.size(); ++i) {
            anchors << treeItem(ClusterItem::ClusterAnchor, cluster,
                                {{"item_uid", QStringLiteral("c%1").arg(i)},
                                 {"mac", QStringLiteral("C%1").arg(i)},
                                 {"x2", positions.at(i).x()},
                                 {"y2", positions.at(i).y()},
                                 {"item_locked", locked.contains(i)}});
        }
        cluster->insert("item_locked", clusterLocked);
        module()->setCurrentRoot(root);
        scene.setMode(eWinlocMode);
        scene.handleWinlocItems();
        outline = scene.findClusterItemByID(1);
    }

    // These initialisers run in declaration order, ahead of the constructor body, so root has to
    // stay above cluster, which takes it as its parent.
    ClusterItem *root = new ClusterItem(ClusterItem::Root);
    ClusterItem *cluster = treeItem(ClusterItem::Cluster, root, {{"item_id", 1}});
    QList<ClusterItem *> anchors;
    GraphicsScene scene;
    GraphicsClusterItem *outline = nullptr;
};

} // namespace

class TestGraphicsClusterItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void outlineIsBuiltInUidOrderRelativeToItsPosition();
    void singleMemberIsACircleOfFixedScreenSize_data();
    void singleMemberIsACircleOfFixedScreenSize();
    void paintsTranslucentFillAndDarkerBorder_data();
    void paintsTranslucentFillAndDarkerBorder();
    void leverAndMovabilityFollowTheLocks_data();
    void leverAndMovabilityFollowTheLocks();
    void draggingMovesTheMembersAndStoresTheirPlaces();
    void leverTurnsTheSelectedCluster();
};

void TestGraphicsClusterItem::initTestCase()
{
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsClusterItem::init()
{
    // The module outlives each test, so a tree or offsets set by one test would still be in force
    // in the next.
    module()->setCurrentRoot(nullptr);
    module()->setCurrentAreaOffsets(0, 0, 0);
}

void TestGraphicsClusterItem::outlineIsBuiltInUidOrderRelativeToItsPosition()
{
    GraphicsScene scene;
    auto *outline = new GraphicsClusterItem;
    scene.addItem(outline);
    // The position is set before members are added: they come in scene coordinates and are kept
    // relative to the item, so (110, 50) becomes (10, 0).
    outline->setPos(100, 50);
    // Added out of uid order: the triangle still starts with "a".
    outline->addUID("c", QPointF(110, 50));
    outline->addUID("a", QPointF(100, 60));
    outline->addUID("b", QPointF(100, 50));
    // Adding members alone leaves the outline empty; refresh builds it.
    QVERIFY(outline->getPolygon().isEmpty());
    outline->refresh();
    QCOMPARE(outline->getMembers().value("c"), QPointF(10, 0));
    QCOMPARE(outline->getPolygon(), (Points{QPointF(0, 10), QPointF(0, 0), QPointF(10, 0), QPointF(0, 10)}));

    // A member added again replaces its point.
    outline->addUID("a", QPointF(120, 70));
    outline->refresh();
    QCOMPARE(outline->getMembers().size(), 3);
    QCOMPARE(outline->getPolygon().first(), QPointF(20, 20));
    // QGraphicsItem::UserType is 65536, so this is UserType + 25. Items are told apart by this
    // number, and it has to differ between item classes.
    QCOMPARE(outline->type(), 65561);
}

void TestGraphicsClusterItem::singleMemberIsACircleOfFixedScreenSize_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoomed out") << 0.5;
    QTest::newRow("one to one") << 1.0;
    QTest::newRow("zoomed in") << 4.0;
}

void TestGraphicsClusterItem::singleMemberIsACircleOfFixedScreenSize()
{
    QFETCH(double, zoom);
    GraphicsScene scene;
    // The radius and pen are divided by the zoom so that they look the same on screen. At zoom 0.5
    // the radius is 80 and the pen 3 scene units, giving a rectangle from -78 with side 166; at
    // zoom 4 they are 10 and 0.375.
    scene.setScale(zoom);
    auto *outline = new GraphicsClusterItem(members({QPointF(5, 5)}));
    scene.addItem(outline);

    // 40 screen pixels of radius, the pen's 1.5 around it.
    const double r = 40 / zoom;
    const double w = 1.5 / zoom;
    QCOMPARE(outline->boundingRect(), QRectF(5 - r - w, 5 - r - w, 2 * (r + w), 2 * (r + w)));
    // The shape reaches to the outer side of the pen, 41.5 screen pixels from the centre, so 41 is
    // a hit and 42 a miss at each zoom.
    QVERIFY(outline->shape().contains(QPointF(5 + 41 / zoom, 5)));
    QVERIFY(!outline->shape().contains(QPointF(5 + 42 / zoom, 5)));
    QVERIFY(outline->shape().contains(QPointF(5, 5)));
    QVERIFY(outline->contains(QPointF(5, 5 - 39 / zoom)));
}

void TestGraphicsClusterItem::paintsTranslucentFillAndDarkerBorder_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("penWidth");
    QTest::newRow("normal") << false << QColor(Qt::red) << 1.5;
    QTest::newRow("selected") << true << QColor(Qt::green) << 3.0;
}

void TestGraphicsClusterItem::paintsTranslucentFillAndDarkerBorder()
{
    QFETCH(bool, selected);
    QFETCH(QColor, colour);
    QFETCH(double, penWidth);
    ClusterOnPlan plan({QPoint(0, 0), QPoint(6000, 0), QPoint(0, -6000)});
    GraphicsClusterItem *outline = plan.outline;
    outline->setSelected(selected);
    // Selection lifts the outline above unselected ones, so its border is not covered where
    // clusters overlap.
    QCOMPARE(outline->zValue(), selected ? 43.0 : 40.0);

    // Scene units: the triangle (0, 0), (60, 0), (0, 60).
    const QImage image = renderItem(outline, false, QSize(200, 200));
    // (15, 15) lies well inside the triangle, away from the border, so only the translucent fill
    // is sampled there.
    QColor fill = colour;
    fill.setAlpha(69);
    QVERIFY2(sameColor(pixelAt(image, QPointF(15, 15)), fill, 4), qPrintable(pixelAt(image, QPointF(15, 15)).name(QColor::HexArgb)));
    // The border is the colour darkened, 2 × pen width wide, centred on the edge.
    QVERIFY(sameColor(pixelAt(image, QPointF(30, 0)), colour.darker(150), 4));
    // Half a unit inside the border's outer side: y = -1 for the normal pen, -2.5 for the selected
    // one. The tolerance is wider here because smoothing can blend the edge pixel.
    const QColor beside = pixelAt(image, QPointF(30, -(penWidth - 0.5)));
    QVERIFY2(sameColor(beside, colour.darker(150), 40), qPrintable(beside.name(QColor::HexArgb)));
    // One unit beyond the border nothing may be painted: y = -2.5 or -4.
    QCOMPARE(pixelAt(image, QPointF(30, -(penWidth + 1))).alpha(), 0);
}

// The number of locked anchors decides the pivot. With none the cluster turns about its centre,
// with one about that anchor, and with two no turn could keep both in place. Moving needs an
// unlocked cluster without locked anchors. The pivot is compared only in rows with a lever, so the
// others leave it as QPoint().
void TestGraphicsClusterItem::leverAndMovabilityFollowTheLocks_data()
{
    QTest::addColumn<QList<QPoint>>("positions");
    QTest::addColumn<QList<int>>("locked");
    QTest::addColumn<bool>("clusterLocked");
    QTest::addColumn<bool>("lever");
    QTest::addColumn<QPoint>("pivot"); // plan millimetres
    QTest::addColumn<bool>("movable");
    const QList<QPoint> triangle{QPoint(0, 0), QPoint(6000, 0), QPoint(0, 6000)};
    QTest::newRow("one anchor: no lever") << QList<QPoint>{QPoint(1000, 1000)} << QList<int>{} << false << false
                                          << QPoint() << true;
    QTest::newRow("two anchors: lever midway") << QList<QPoint>{QPoint(0, 0), QPoint(4000, 2000)} << QList<int>{}
                                               << false << true << QPoint(2000, 1000) << true;
    // The centroid is the mean of the corners: 6000 / 3 = 2000 on both axes.
    QTest::newRow("triangle: lever at the centroid") << triangle << QList<int>{} << false << true << QPoint(2000, 2000)
                                                     << true;
    QTest::newRow("one locked: lever on it, fixed") << triangle << QList<int>{1} << false << true << QPoint(6000, 0)
                                                    << false;
    QTest::newRow("two locked: no lever") << triangle << QList<int>{0, 2} << false << false << QPoint() << false;
    // The cluster's own lock stops moving only; the lever still appears at the centroid.
    QTest::newRow("locked cluster: turns, never moves") << triangle << QList<int>{} << true << true
                                                        << QPoint(2000, 2000) << false;
}

void TestGraphicsClusterItem::leverAndMovabilityFollowTheLocks()
{
    QFETCH(QList<QPoint>, positions);
    QFETCH(QList<int>, locked);
    QFETCH(bool, clusterLocked);
    QFETCH(bool, lever);
    QFETCH(QPoint, pivot);
    QFETCH(bool, movable);
    ClusterOnPlan plan(positions, locked, clusterLocked);
    GraphicsClusterItem *outline = plan.outline;
    GraphicsRotateItem *rotate = outline->getRotateItem();
    // The lever exists from the start but stays hidden until the outline is selected.
    QVERIFY(!rotate->isVisible());

    outline->setSelected(true);

    QCOMPARE(rotate->isVisible(), lever);
    // The lever's position is in the outline's coordinates and the pivot in plan millimetres, so
    // both are brought to scene coordinates before they are compared.
    if (lever)
        QVERIFY((outline->mapToScene(rotate->pos()) - plan.scene.mapFromModel(pivot)).manhattanLength() < 1e-9);
    // The Qt flag is what lets the mouse drag the item, and isMovable has to agree with it.
    QCOMPARE(bool(outline->flags() & QGraphicsItem::ItemIsMovable), movable);
    QCOMPARE(outline->isMovable(), movable);

    // Deselected: the lever goes, and selecting again brings it back in the same place.
    outline->setSelected(false);
    QVERIFY(!rotate->isVisible());
    QCOMPARE(outline->zValue(), 40.0);
    outline->setSelected(true);
    QCOMPARE(rotate->isVisible(), lever);

    // Locking a second anchor while selected takes the lever away.
    for (ClusterItem *anchor : plan.anchors)
        anchor->insert("item_locked", true);
    // The anchors' locks were written straight into the tree, so the outline does not know of them
    // yet. Calling setLocked with the cluster's unchanged value makes it look at them again.
    outline->setLocked(clusterLocked);
    QVERIFY(!rotate->isVisible() || positions.size() < 2);
    QVERIFY(!(outline->flags() & QGraphicsItem::ItemIsMovable));
}

void TestGraphicsClusterItem::draggingMovesTheMembersAndStoresTheirPlaces()
{
    ClusterOnPlan plan({QPoint(0, 0), QPoint(4000, 0), QPoint(0, 3000)});
    GraphicsClusterItem *outline = plan.outline;
    GraphicsClusterNodeItem *first = plan.scene.findWinlocNodeByUID("c0");
    GraphicsClusterNodeItem *last = plan.scene.findWinlocNodeByUID("c2");
    const QPointF lastBefore = last->pos();
    QSignalSpy steps(outline, &GraphicsClusterItem::PositionChange);

    // Two steps of a drag; one scene unit is 10 mm at the default image scale.
    outline->setPos(outline->pos() + QPointF(30, -20));
    outline->setPos(outline->pos() + QPointF(5, 5));

    QCOMPARE(steps.count(), 2);
    // The signal carries the old position minus the new one, so a step of (30, -20) is reported as
    // (-30, 20). The sign matters to whoever applies it to the markers.
    QCOMPARE(steps.at(0).at(0).toPointF(), QPointF(-30, 20));
    QCOMPARE(steps.at(1).at(0).toPointF(), QPointF(-5, -5));
    QCOMPARE(last->pos(), lastBefore + QPointF(35, -15));
    // The module keeps where the anchors were put, so a later rebuild leaves them there.
    QCOMPARE(plan.anchors.at(0)->getPosition2(), QPointF(350, 150));
    QCOMPARE(plan.anchors.at(2)->getPosition2(), QPointF(350, 3150));
    // The rebuild places the items from the tree again. The outline and marker pointers are used
    // after it, so the scene has to keep these items instead of replacing them.
    plan.scene.handleWinlocItems();
    QCOMPARE(first->pos(), plan.scene.mapFromModel(QPointF(350, 150)));
    QCOMPARE(outline->mapToScene(outline->getMembers().value("c2")), last->pos());
}

void TestGraphicsClusterItem::leverTurnsTheSelectedCluster()
{
    // Two anchors without locks turn about their middle, (2000, 0).
    ClusterOnPlan plan({QPoint(0, 0), QPoint(4000, 0)});
    GraphicsClusterItem *outline = plan.outline;
    // Selecting through the module, not on the item, also checks that the scene passes the
    // selection on to the outline.
    module()->setSelection(nullptr, {plan.cluster});
    QVERIFY(outline->isSelected());
    GraphicsRotateItem *lever = outline->getRotateItem();
    QVERIFY(lever->isVisible());

    // A quarter turn clockwise on screen, as dragging the lever's icon reports it.
    emit lever->AngleChanged(90);

    // c0 lies 2000 mm left of the pivot, and clockwise takes left to up, which is larger y on the
    // plan. c1 goes from right to down.
    QCOMPARE(plan.anchors.at(0)->getPosition2(), QPointF(2000, 2000));
    QCOMPARE(plan.anchors.at(1)->getPosition2(), QPointF(2000, -2000));
    // The markers and the outline follow the module; the lever stays on the pivot.
    GraphicsClusterNodeItem *first = plan.scene.findWinlocNodeByUID("c0");
    QCOMPARE(first->pos(), plan.scene.mapFromModel(QPointF(2000, 2000)));
    QCOMPARE(outline->mapToScene(outline->getMembers().value("c0")), first->pos());
    QCOMPARE(outline->mapToScene(lever->pos()), plan.scene.mapFromModel(QPointF(2000, 0)));

    // Not selected, nothing turns.
    module()->setSelection(nullptr, {});
    emit lever->AngleChanged(90);
    // A second quarter turn would have put c0 at (4000, 0).
    QCOMPARE(plan.anchors.at(0)->getPosition2(), QPointF(2000, 2000));
}

MORVANDE_TEST_MAIN(TestGraphicsClusterItem)
#include "tst_graphicsclusteritem.moc"
