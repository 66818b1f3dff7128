#include "graphics/graphicsghostnode.h"
#include "graphics/graphicsrotateitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/testenvironment.h"
#include "winloc/clusteritem.h"
#include "winloc/graphicsclusteritem.h"
#include "winloc/graphicsclusternodeitem.h"
#include "winloc/graphicsclusterrangeitem.h"
#include "winloc/graphicspotentialnode.h"
#include "winloc/winlocmodule.h"

#include <QSignalSpy>
#include <QtTest>

#include <initializer_list>

namespace {

using Keys = std::initializer_list<QPair<QString, QVariant>>;

ClusterItem *treeItem(int type, IProperties *parent, Keys keys)
{
    auto *item = new ClusterItem(type, parent);
    for (const auto &key : keys)
        item->insert(key.first, key.second);
    return item;
}

// The tree of an area as the WIN module holds it (positions in model millimetres):
//   cluster 1: a1 (M1), a2 (M2), a3 (M3, hidden); ranges M1-M2 and M2-M3
//   cluster 2: b1 (N1), b2 (N2); range N1-N2
//   outside clusters: u1 (U1), u2 (U2, hidden)
struct Tree
{
    ClusterItem *root = new ClusterItem(ClusterItem::Root);
    ClusterItem *cluster1 = treeItem(ClusterItem::Cluster, root, {{"item_id", 1}});
    ClusterItem *a1 = treeItem(ClusterItem::ClusterAnchor, cluster1,
                               {{"item_uid", "a1"}, {"item_name", "A1"}, {"mac", "M1"}, {"x2", 1000}, {"y2", 0}});
    ClusterItem *a2 = treeItem(ClusterItem::ClusterAnchor, cluster1,
                               {{"item_uid", "a2"}, {"item_name", "A2"}, {"mac", "M2"}, {"x2", 3000}, {"y2", 1000}});
    ClusterItem *a3 = treeItem(ClusterItem::ClusterAnchor, cluster1,
                               {{"item_uid", "a3"}, {"mac", "M3"}, {"x2", 2000}, {"y2", 4000}, {"item_hidden", true}});
    ClusterItem *r12 = treeItem(ClusterItem::Range, cluster1, {{"mac_a", "M1"}, {"mac_b", "M2"}});
    ClusterItem *r23 = treeItem(ClusterItem::Range, cluster1, {{"mac_a", "M2"}, {"mac_b", "M3"}});
    ClusterItem *cluster2 = treeItem(ClusterItem::Cluster, root, {{"item_id", 2}});
    ClusterItem *b1 = treeItem(ClusterItem::ClusterAnchor, cluster2,
                               {{"item_uid", "b1"}, {"mac", "N1"}, {"x2", -3000}, {"y2", -2000}});
    ClusterItem *b2 = treeItem(ClusterItem::ClusterAnchor, cluster2,
                               {{"item_uid", "b2"}, {"mac", "N2"}, {"x2", -1000}, {"y2", -2500}});
    ClusterItem *rb = treeItem(ClusterItem::Range, cluster2, {{"mac_a", "N1"}, {"mac_b", "N2"}});
    ClusterItem *u1 = treeItem(ClusterItem::UnusedAnchor, root,
                               {{"item_uid", "u1"}, {"mac", "U1"}, {"x2", -1000}, {"y2", 500}});
    ClusterItem *u2 = treeItem(ClusterItem::UnusedAnchor, root,
                               {{"item_uid", "u2"}, {"mac", "U2"}, {"item_hidden", true}});
};

// The tree handed to the module and shown by a scene in the WIN mode.
struct Overlay
{
    Overlay()
    {
        WinLocModule::GetInstance()->setCurrentRoot(tree.root);
        scene.setMode(eWinlocMode);
        scene.handleWinlocItems();
    }

    Tree tree;
    GraphicsScene scene;
};

int countOf(const QGraphicsScene &scene, int kind)
{
    int count = 0;
    for (const QGraphicsItem *item : scene.items())
        count += item->type() == kind;
    return count;
}

QStringList nodeUids(const QGraphicsScene &scene)
{
    QStringList uids;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == ClusterNodeItemType)
            uids << static_cast<GraphicsClusterNodeItem *>(item)->getUID();
    }
    uids.sort();
    return uids;
}

WinLocModule *module()
{
    return WinLocModule::GetInstance();
}

} // namespace

class TestGraphicsWinlocOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fullPassShowsVisibleClustersAndAnchors();
    void hiddenMembersCountInTheOutlineOnceUpdated();
    void hidingAndShowingAClusterRebuildsIt();
    void movedSelectedMemberIsFollowedByItsOutline();
    void rangeLinesFollowTheirEndsAndTheSelection_data();
    void rangeLinesFollowTheirEndsAndTheSelection();
    void rangeIsFoundWhicheverWayItsEndsAreGiven();
    void selectionIsExactlyTheModules();
    void selectedOutlineShowsItsLever();
    void clearingKeepsOnlyThePotentialMarkers();
    void treeWithMissingKeysPlacesAtTheOrigin();
    void moduleNotificationsRebuildTheOverlay();
    void overlayScreenshot();
};

void TestGraphicsWinlocOverlay::initTestCase()
{
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsWinlocOverlay::init()
{
    module()->setCurrentRoot(nullptr);
}

void TestGraphicsWinlocOverlay::fullPassShowsVisibleClustersAndAnchors()
{
    Tree tree;
    module()->setCurrentRoot(tree.root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);

    scene.handleWinlocItems();

    QCOMPARE(countOf(scene, ClusterItemType), 2);
    QCOMPARE(nodeUids(scene), (QStringList{"a1", "a2", "b1", "b2", "u1"}));
    QCOMPARE(countOf(scene, ClusterRangeItemType), 0);
    QCOMPARE(scene.findWinlocNodeByUID("u1")->pos(), scene.mapFromModel(QPointF(-1000, 500)));
    QCOMPARE(scene.findWinlocNodeByMac("M2")->pos(), scene.mapFromModel(QPointF(3000, 1000)));
    QCOMPARE(scene.findWinlocNodeByUID(tree.a1), scene.findWinlocNodeByMac("M1"));
    QVERIFY(!scene.findWinlocNodeByUID(static_cast<ClusterItem *>(nullptr)));
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    QCOMPARE(outline->getId(), 1);
    QCOMPARE(scene.findClusterItemByID(tree.cluster2)->getId(), 2);
    QCOMPARE(outline->getMembers().keys(), (QStringList{"a1", "a2"}));

    // A second pass reuses every item.
    QGraphicsItem *node = scene.findWinlocNodeByUID("a1");
    scene.handleWinlocItems();
    QCOMPARE(scene.findClusterItemByID(1), outline);
    QCOMPARE(scene.findWinlocNodeByUID("a1"), node);
    QCOMPARE(nodeUids(scene).size(), 5);
}

void TestGraphicsWinlocOverlay::hiddenMembersCountInTheOutlineOnceUpdated()
{
    Tree tree;
    module()->setCurrentRoot(tree.root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);
    GraphicsClusterItem *outline = scene.insertWinlocClusterItem(tree.cluster1);
    QVERIFY(!outline->getMembers().contains("a3"));

    QCOMPARE(scene.updateWinlocClusterItem(outline, tree.cluster1), outline);

    QVERIFY(!scene.findWinlocNodeByUID("a3"));
    QCOMPARE(outline->getMembers().value("a3"), scene.mapFromModel(QPointF(2000, 4000)) - outline->pos());
}

void TestGraphicsWinlocOverlay::hidingAndShowingAClusterRebuildsIt()
{
    Overlay overlay;
    Tree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;

    tree.cluster1->insert("item_hidden", true);
    scene.handleWinlocItems();
    QVERIFY(!scene.findClusterItemByID(1));
    QCOMPARE(nodeUids(scene), (QStringList{"b1", "b2", "u1"}));

    tree.cluster1->insert("item_hidden", false);
    tree.cluster1->insert("item_locked", true);
    scene.updateWinlocItem(tree.cluster1);
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    QVERIFY(outline);
    QVERIFY(outline->isLocked());
    QCOMPARE(nodeUids(scene), (QStringList{"a1", "a2", "b1", "b2", "u1"}));

    // Anchors outside clusters follow their own flag.
    tree.u1->insert("item_hidden", true);
    scene.updateWinlocItem(tree.u1);
    QVERIFY(!scene.findWinlocNodeByUID("u1"));
    tree.u2->insert("item_hidden", false);
    scene.updateWinlocItem(tree.u2);
    QCOMPARE(scene.findWinlocNodeByUID("u2")->pos(), scene.mapFromModel(QPointF(0, 0)));
}

void TestGraphicsWinlocOverlay::movedSelectedMemberIsFollowedByItsOutline()
{
    Overlay overlay;
    Tree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    GraphicsClusterNodeItem *node = scene.findWinlocNodeByUID("a1");

    // Unselected: the node follows its new working position, the outline stays as it was.
    tree.a1->insert("x2", 5000);
    scene.updateWinlocItem(tree.a1);
    QCOMPARE(node->pos(), scene.mapFromModel(QPointF(5000, 0)));
    QCOMPARE(outline->getMembers().value("a1"), scene.mapFromModel(QPointF(1000, 0)));

    // Selected (the user is moving it): the outline follows the node.
    module()->setSelection(nullptr, {tree.a1});
    QVERIFY(node->isSelected());
    tree.a1->insert("x2", 6000);
    QSignalSpy echoes(&scene, &QGraphicsScene::selectionChanged);
    scene.updateWinlocItem(tree.a1);
    QCOMPARE(outline->getMembers().value("a1"), scene.mapFromModel(QPointF(6000, 0)));
    QCOMPARE(echoes.count(), 0);
}

void TestGraphicsWinlocOverlay::rangeLinesFollowTheirEndsAndTheSelection_data()
{
    QTest::addColumn<QString>("selected"); // "node", "range", "none"
    QTest::addColumn<bool>("lineBefore");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("lineAfter");
    QTest::newRow("end selected, new line") << "node" << false << false << true;
    QTest::newRow("end selected, line kept") << "node" << true << false << true;
    QTest::newRow("nothing selected, line dropped") << "none" << true << false << false;
    QTest::newRow("nothing selected, no line made") << "none" << false << false << false;
    QTest::newRow("range selected, line kept") << "range" << true << false << true;
    QTest::newRow("deleted while its end is selected") << "node" << true << true << false;
    QTest::newRow("deleted while selected") << "range" << true << true << false;
}

void TestGraphicsWinlocOverlay::rangeLinesFollowTheirEndsAndTheSelection()
{
    QFETCH(QString, selected);
    QFETCH(bool, lineBefore);
    QFETCH(bool, deleted);
    QFETCH(bool, lineAfter);
    Overlay overlay;
    Tree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    GraphicsClusterRangeItem *line = lineBefore ? scene.insertWinlocRangeItem(tree.r12) : nullptr;
    if (selected == "node")
        module()->setSelection(nullptr, {tree.a2});
    else if (selected == "range")
        module()->setSelection(nullptr, {tree.r12});
    scene.selectWinLocItems();
    tree.r12->insert("range", 4321);
    if (deleted)
        tree.r12->setChangedFlags(IProperties::DeletedFlag);

    scene.updateWinlocItem(tree.r12);

    GraphicsClusterRangeItem *after = scene.findWinlocRange(tree.r12);
    QCOMPARE(after != nullptr, lineAfter);
    QCOMPARE(countOf(scene, ClusterRangeItemType), lineAfter ? 1 : 0);
    if (lineBefore && lineAfter)
        QCOMPARE(after, line);
    // A selected range takes the range's new properties.
    if (after && selected == "range")
        QCOMPARE(after->getProperties().getInt("range"), 4321);
}

void TestGraphicsWinlocOverlay::rangeIsFoundWhicheverWayItsEndsAreGiven()
{
    Overlay overlay;
    Tree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    ClusterItem reversed(ClusterItem::Range);
    reversed.insert("mac_a", "M2");
    reversed.insert("mac_b", "M1");

    GraphicsClusterRangeItem *line = scene.insertWinlocRangeItem(&reversed);
    QVERIFY(line);
    QCOMPARE(scene.findWinlocRange(tree.r12), line);
    QCOMPARE(scene.findWinlocRange("M1", "M2"), line);
    QVERIFY(!scene.findWinlocRange("M1", "M3"));
    QVERIFY(!scene.findWinlocRange(static_cast<ClusterItem *>(nullptr)));
    // The line lies between its ends and follows them.
    GraphicsClusterNodeItem *end = scene.findWinlocNodeByMac("M1");
    end->setPos(end->pos() + QPointF(10, 0));
    QVERIFY(line->boundingRect().contains(line->mapFromScene(end->pos())));

    // An end without a node item (hidden a3): no line, the others are untouched.
    QVERIFY(!scene.insertWinlocRangeItem(tree.r23));
    QCOMPARE(countOf(scene, ClusterRangeItemType), 1);
    // Deleting an end leaves the line drawing nothing rather than a dangling end.
    scene.deleteWinlocNodeItem(end, tree.a1);
    QVERIFY(line->boundingRect().isEmpty());
}

void TestGraphicsWinlocOverlay::selectionIsExactlyTheModules()
{
    Overlay overlay;
    Tree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    GraphicsClusterRangeItem *line = scene.insertWinlocRangeItem(tree.rb);
    scene.findWinlocNodeByUID("u1")->setSelected(true);
    line->setSelected(true);
    module()->setSelection(nullptr, {tree.cluster2, tree.a1, tree.r12, tree.a3});
    int announced = 0;
    connect(module(), &WinLocModule::NotifyClustersEvent, this, [&] { ++announced; });
    QSignalSpy echoes(&scene, &QGraphicsScene::selectionChanged);

    scene.selectWinLocItems();

    QList<QGraphicsItem *> expected{scene.findClusterItemByID(2), scene.findWinlocNodeByUID("a1")};
    QList<QGraphicsItem *> selected = scene.selectedItems();
    std::sort(expected.begin(), expected.end());
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, expected);
    QCOMPARE(echoes.count(), 0);
    QCOMPARE(announced, 0);
    QCOMPARE(module()->getSelection().size(), 4);
    disconnect(module(), nullptr, this, nullptr);
}

void TestGraphicsWinlocOverlay::selectedOutlineShowsItsLever()
{
    Overlay overlay;
    Tree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    GraphicsRotateItem *lever = outline->getRotateItem();
    QCOMPARE(lever->parentItem(), outline);
    QVERIFY(!lever->isVisible());

    module()->setSelection(nullptr, {tree.cluster1});
    scene.selectWinLocItems();
    QVERIFY(lever->isVisible());
    // Two members, none locked: the lever turns about the middle of the line between them.
    const QPointF middle = (scene.mapFromModel(QPointF(1000, 0)) + scene.mapFromModel(QPointF(3000, 1000))) / 2;
    QCOMPARE(lever->pos(), middle);

    // With one member locked it turns about that member.
    tree.a2->insert("item_locked", true);
    outline->refresh();
    QCOMPARE(lever->pos(), scene.mapFromModel(QPointF(3000, 1000)));

    module()->setSelection(nullptr, {});
    scene.selectWinLocItems();
    QVERIFY(!lever->isVisible());
}

void TestGraphicsWinlocOverlay::clearingKeepsOnlyThePotentialMarkers()
{
    Overlay overlay;
    Tree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    scene.insertWinlocRangeItem(tree.r12);
    scene.addItem(new GraphicsGhostNode(tree.a1));
    scene.addItem(new GraphicsPotentialNode(tree.a2));

    scene.clearWinlocItems();

    for (int kind : {ClusterItemType, ClusterNodeItemType, ClusterRangeItemType, GhostNodeItemType})
        QCOMPARE(countOf(scene, kind), 0);
    QCOMPARE(countOf(scene, PotentialNodeItemType), 1);
    scene.clearWinlocPotentials();
    QCOMPARE(countOf(scene, PotentialNodeItemType), 0);
}

void TestGraphicsWinlocOverlay::treeWithMissingKeysPlacesAtTheOrigin()
{
    auto *root = new ClusterItem(ClusterItem::Root);
    ClusterItem *cluster = treeItem(ClusterItem::Cluster, root, {});
    treeItem(ClusterItem::ClusterAnchor, cluster, {{"item_uid", "c1"}, {"mac", "C1"}});
    treeItem(ClusterItem::ClusterAnchor, cluster, {});
    treeItem(ClusterItem::UnusedAnchor, root, {});
    treeItem(ClusterItem::Range, cluster, {});
    treeItem(0, root, {});
    module()->setCurrentRoot(root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);

    scene.handleWinlocItems();
    scene.handleWinlocItems();

    QCOMPARE(countOf(scene, ClusterItemType), 1);
    QCOMPARE(scene.findClusterItemByID(0)->getId(), 0);
    QVERIFY(countOf(scene, ClusterNodeItemType) >= 1);
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == ClusterNodeItemType)
            QCOMPARE(item->pos(), scene.mapFromModel(QPointF(0, 0)));
    }
    for (IProperties *child : cluster->getChildren())
        scene.updateWinlocItem(static_cast<ClusterItem *>(child));
    scene.selectWinLocItems();
}

void TestGraphicsWinlocOverlay::moduleNotificationsRebuildTheOverlay()
{
    Tree tree;
    module()->setCurrentRoot(tree.root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);

    emit module()->NotifyClustersEvent(nullptr, Insert, tree.cluster1);
    QCOMPARE(countOf(scene, ClusterItemType), 2);

    tree.b2->insert("x2", 5000);
    emit module()->NotifyClustersEvent(nullptr, Update, tree.b2);
    QCOMPARE(scene.findWinlocNodeByUID("b2")->pos(), scene.mapFromModel(QPointF(5000, -2500)));

    emit module()->NotifyClustersEvent(nullptr, Clear, nullptr);
    QCOMPARE(countOf(scene, ClusterItemType) + countOf(scene, ClusterNodeItemType), 0);
}

void TestGraphicsWinlocOverlay::overlayScreenshot()
{
    Tree tree;
    tree.a1->insert("x1", 2000);
    tree.a1->insert("y1", -2000);
    module()->setCurrentRoot(tree.root);
    GraphicsView view;
    view.setFixedSize(640, 480);
    GraphicsScene *scene = view.getScene();
    scene->setMode(eWinlocMode);
    scene->handleWinlocItems();
    scene->insertWinlocRangeItem(tree.r12);
    auto *ghost = new GraphicsGhostNode(tree.a1);
    ghost->setPos(scene->mapFromModel(QPointF(2000, -2000)));
    scene->addItem(ghost);
    module()->setSelection(nullptr, {tree.cluster1});
    scene->selectWinLocItems();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.centerOn(QPointF(0, 0));
    QApplication::processEvents();

    const QImage shot = view.viewport()->grab().toImage();
    const QString folder = qEnvironmentVariable("MORVANDE_SHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(shot.save(folder + "/winloc-overlay.png"));
    // The ghost's grey fill, a range line's blue over the selected outline, and the border of
    // the other (two-anchor) outline.
    const QPoint ghostAt = view.mapFromScene(ghost->pos());
    QCOMPARE(QColor(shot.pixel(ghostAt)), QColor(226, 226, 226));
    const auto middle = [&](const char *mac1, const char *mac2) {
        return view.mapFromScene((scene->findWinlocNodeByMac(mac1)->pos() + scene->findWinlocNodeByMac(mac2)->pos()) / 2);
    };
    QCOMPARE(QColor(shot.pixel(middle("M1", "M2"))), QColor(18, 73, 124));
    QCOMPARE(QColor(shot.pixel(middle("N1", "N2"))), QColor(Qt::red).darker(150));
    GraphicsRotateItem *lever = scene->findClusterItemByID(1)->getRotateItem();
    QVERIFY(lever->isVisible());
}

MORVANDE_TEST_MAIN(TestGraphicsWinlocOverlay)
#include "tst_graphicswinlocoverlay.moc"
