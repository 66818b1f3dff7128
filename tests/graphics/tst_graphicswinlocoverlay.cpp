/*
 * Checks how a scene in the WIN mode mirrors the module's tree as outlines, anchor nodes, range
 * lines, ghosts and estimate markers. Data runs from the tree's records into the scene through a
 * full pass, an update of one record or a selection pass; when a user picks a line, it runs back
 * from the scene to the module's selection. The module is a single instance shared by the tests,
 * so init() resets its root and the ghost switch before each one. A test sets the root and the
 * mode before a pass, and compares item pointers where an item must be reused rather than rebuilt.
 */
#include "app/actionmanager.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "graphics/graphicsclusteritem.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsclusterrangeitem.h"
#include "graphics/graphicsghostnode.h"
#include "graphics/graphicspotentialnode.h"
#include "graphics/graphicsrotateitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/contextmenu.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/winloctree.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QScopeGuard>
#include <QGraphicsLineItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The tree handed to the module and shown by a scene in the WIN mode.
struct Overlay
{
    Overlay()
    {
        // The full pass reads the module's current root, so the root is handed over first and the
        // pass comes last.
        WinLocModule::GetInstance()->setCurrentRoot(tree.root);
        scene.setMode(eWinlocMode);
        scene.handleWinlocItems();
    }

    // Declared before the scene so that it is destroyed after it: the scene goes while the records
    // are still there.
    WinLocTree tree;
    GraphicsScene scene;
};

int countOf(const QGraphicsScene &scene, int kind)
{
    // items() also lists child items, so an item counts whether or not it hangs under another one.
    int count = 0;
    for (const QGraphicsItem *item : scene.items())
        count += item->type() == kind;
    return count;
}

QStringList nodeUids(const QGraphicsScene &scene)
{
    // items() comes in stacking order, so the uids are sorted to make the lists comparable. The
    // type is tested before the static_cast, which would not notice a wrong class.
    QStringList uids;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == ClusterNodeItemType)
            uids << static_cast<GraphicsClusterNodeItem *>(item)->getUID();
    }
    uids.sort();
    return uids;
}

QStringList ghostUids(const QGraphicsScene &scene)
{
    // Works as nodeUids does; an empty list means that no ghost is shown.
    QStringList uids;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == GhostNodeItemType)
            uids << static_cast<GraphicsGhostNode *>(item)->getUID();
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
    void ghostsMarkTheSelectedAnchorsStart_data();
    void ghostsMarkTheSelectedAnchorsStart();
    void potentialsMarkEstimatedPositions();
    void rangesFollowTheSelectedAnchors();
    void chosenRangeLineStaysSelected();
    void openedTreeShowsOneItemPerRecord();
    void quarterTurnFromTheMenuMovesMarkersAndOutline();
    void overlayScreenshot();

private:
    QAction *m_showGhosts = nullptr;
};

void TestGraphicsWinlocOverlay::initTestCase()
{
    // Done once, before init() first asks for the instance.
    WinLocModule::InitInstance(nullptr);
    m_showGhosts = new QAction(this);
    // The scene reaches the switch through the action manager and not through this test, so the
    // action needs its name before it is bound.
    m_showGhosts->setObjectName(QStringLiteral("action_winloc_show_ghosts"));
    m_showGhosts->setCheckable(true);
    ActionManager::getInstance()->bindButton(nullptr, m_showGhosts);
}

// Runs before each test function and each data row, so neither a root nor a checked switch leaks
// from one case into the next.
void TestGraphicsWinlocOverlay::init()
{
    module()->setCurrentRoot(nullptr);
    m_showGhosts->setChecked(false);
}

void TestGraphicsWinlocOverlay::fullPassShowsVisibleClustersAndAnchors()
{
    WinLocTree tree;
    module()->setCurrentRoot(tree.root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);

    scene.handleWinlocItems();

    QCOMPARE(countOf(scene, ClusterItemType), 2);
    // The tree also holds a3 in cluster 1 and u2 outside clusters, both hidden, so neither gets a
    // node.
    QCOMPARE(nodeUids(scene), (QStringList{"a1", "a2", "b1", "b2", "u1"}));
    // Range lines appear with a selection, and nothing is selected yet.
    QCOMPARE(countOf(scene, ClusterRangeItemType), 0);
    QCOMPARE(scene.findWinlocNodeByUID("u1")->pos(), scene.mapFromModel(QPointF(-1000, 500)));
    QCOMPARE(scene.findWinlocNodeByMac("M2")->pos(), scene.mapFromModel(QPointF(3000, 1000)));
    QCOMPARE(scene.findWinlocNodeByUID(tree.a1), scene.findWinlocNodeByMac("M1"));
    // The cast picks the overload that takes a record; a null record finds nothing.
    QVERIFY(!scene.findWinlocNodeByUID(static_cast<ClusterItem *>(nullptr)));
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    QCOMPARE(outline->getId(), 1);
    QCOMPARE(scene.findClusterItemByID(tree.cluster2)->getId(), 2);
    // The hidden a3 is left out of the outline by a full pass; the next test shows when it comes
    // in.
    QCOMPARE(outline->getMembers().keys(), (QStringList{"a1", "a2"}));

    // A second pass reuses every item.
    QGraphicsItem *node = scene.findWinlocNodeByUID("a1");
    // Pointers are compared, not just counts, because deleting and remaking the items would leave
    // the counts the same.
    scene.handleWinlocItems();
    QCOMPARE(scene.findClusterItemByID(1), outline);
    QCOMPARE(scene.findWinlocNodeByUID("a1"), node);
    QCOMPARE(nodeUids(scene).size(), 5);
}

void TestGraphicsWinlocOverlay::hiddenMembersCountInTheOutlineOnceUpdated()
{
    WinLocTree tree;
    module()->setCurrentRoot(tree.root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);
    // Inserting takes in the visible members; the explicit update below is what adds the hidden
    // one.
    GraphicsClusterItem *outline = scene.insertWinlocClusterItem(tree.cluster1);
    QVERIFY(!outline->getMembers().contains("a3"));

    QCOMPARE(scene.updateWinlocClusterItem(outline, tree.cluster1), outline);

    QVERIFY(!scene.findWinlocNodeByUID("a3"));
    // Members are stored relative to the outline, hence the subtraction. a3 counts in the
    // outline's shape while it still has no node of its own.
    QCOMPARE(outline->getMembers().value("a3"), scene.mapFromModel(QPointF(2000, 4000)) - outline->pos());
}

void TestGraphicsWinlocOverlay::hidingAndShowingAClusterRebuildsIt()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;

    // Hiding the cluster takes its outline and its members' nodes with it, although a1 and a2
    // carry no hidden flag of their own.
    tree.cluster1->insert("item_hidden", true);
    scene.handleWinlocItems();
    QVERIFY(!scene.findClusterItemByID(1));
    QCOMPARE(nodeUids(scene), (QStringList{"b1", "b2", "u1"}));

    tree.cluster1->insert("item_hidden", false);
    tree.cluster1->insert("item_locked", true);
    // An update of the cluster's record alone has to bring back the outline and the nodes of a1
    // and a2; a3 keeps its own flag and stays away.
    scene.updateWinlocItem(tree.cluster1);
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    QVERIFY(outline);
    QVERIFY(outline->isLocked());
    QCOMPARE(nodeUids(scene), (QStringList{"a1", "a2", "b1", "b2", "u1"}));

    // Anchors outside clusters follow their own flag.
    tree.u1->insert("item_hidden", true);
    scene.updateWinlocItem(tree.u1);
    QVERIFY(!scene.findWinlocNodeByUID("u1"));
    // u2 had no node until now, so the update has to create one and not merely move it.
    tree.u2->insert("item_hidden", false);
    scene.updateWinlocItem(tree.u2);
    QCOMPARE(scene.findWinlocNodeByUID("u2")->pos(), scene.mapFromModel(QPointF(0, 0)));
}

void TestGraphicsWinlocOverlay::movedSelectedMemberIsFollowedByItsOutline()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    GraphicsClusterNodeItem *node = scene.findWinlocNodeByUID("a1");

    // Unselected: the node follows its new working position, the outline stays as it was.
    tree.a1->insert("x2", 5000);
    // The outline still holds x = 1000 for a1 after this, which shows that it was not refreshed
    // along the way.
    scene.updateWinlocItem(tree.a1);
    QCOMPARE(node->pos(), scene.mapFromModel(QPointF(5000, 0)));
    // Compared without subtracting the outline's position, which works because the outline sits at
    // (0, 0) here.
    QCOMPARE(outline->getMembers().value("a1"), scene.mapFromModel(QPointF(1000, 0)));

    // Selected (the user is moving it): the outline follows the node.
    module()->setSelection(nullptr, {tree.a1});
    QVERIFY(node->isSelected());
    tree.a1->insert("x2", 6000);
    // Created after the selection, so it counts what the update alone emits. A selection signal
    // here would read like a user's choice.
    QSignalSpy echoes(&scene, &QGraphicsScene::selectionChanged);
    scene.updateWinlocItem(tree.a1);
    QCOMPARE(outline->getMembers().value("a1"), scene.mapFromModel(QPointF(6000, 0)));
    QCOMPARE(echoes.count(), 0);
}

void TestGraphicsWinlocOverlay::rangeLinesFollowTheirEndsAndTheSelection_data()
{
    // "node" selects a2, one end of r12, and "range" selects r12 itself. "lineBefore" inserts the
    // line by hand; "lineAfter" is whether one exists after the update.
    QTest::addColumn<QString>("selected"); // "node", "range", "none"
    QTest::addColumn<bool>("lineBefore");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("lineAfter");
    QTest::newRow("end selected, new line") << "node" << false << false << true;
    QTest::newRow("end selected, line kept") << "node" << true << false << true;
    QTest::newRow("nothing selected, line dropped") << "none" << true << false << false;
    QTest::newRow("nothing selected, no line made") << "none" << false << false << false;
    QTest::newRow("range selected, line kept") << "range" << true << false << true;
    // In the last two rows deletion outweighs the selection, which would otherwise keep the line.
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
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    GraphicsClusterRangeItem *line = lineBefore ? scene.insertWinlocRangeItem(tree.r12) : nullptr;
    if (selected == "node")
        module()->setSelection(nullptr, {tree.a2});
    else if (selected == "range")
        module()->setSelection(nullptr, {tree.r12});
    // Selecting a2 already draws its ranges, so in the first row the line can exist before the
    // update even though the test did not insert it.
    scene.selectWinLocItems();
    // Changed after the selection, so a line that reports 4321 at the end has picked up the new
    // value since.
    tree.r12->insert("range", 4321);
    // Deletion is a flag on the record, which stays in memory, so r12 can still be used for the
    // lookup below.
    if (deleted)
        tree.r12->setChangedFlags(IProperties::DeletedFlag);

    scene.updateWinlocItem(tree.r12);

    GraphicsClusterRangeItem *after = scene.findWinlocRange(tree.r12);
    QCOMPARE(after != nullptr, lineAfter);
    QCOMPARE(countOf(scene, ClusterRangeItemType), lineAfter ? 1 : 0);
    // The same item must survive when a line was there before and after. Where it was dropped, the
    // old pointer may no longer be used, so it is not compared.
    if (lineBefore && lineAfter)
        QCOMPARE(after, line);
    // A selected range takes the range's new properties.
    if (after && selected == "range")
        QCOMPARE(after->getProperties().getInt("range"), 4321);
}

void TestGraphicsWinlocOverlay::rangeIsFoundWhicheverWayItsEndsAreGiven()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    // A record outside the tree with the ends of r12 swapped: M2 to M1 instead of M1 to M2.
    ClusterItem reversed(ClusterItem::Range);
    reversed.insert("mac_a", "M2");
    reversed.insert("mac_b", "M1");

    GraphicsClusterRangeItem *line = scene.insertWinlocRangeItem(&reversed);
    QVERIFY(line);
    // The lookup matches the pair of MACs in either order, so the tree's own record finds the line
    // made from the reversed one.
    QCOMPARE(scene.findWinlocRange(tree.r12), line);
    QCOMPARE(scene.findWinlocRange("M1", "M2"), line);
    QVERIFY(!scene.findWinlocRange("M1", "M3"));
    QVERIFY(!scene.findWinlocRange(static_cast<ClusterItem *>(nullptr)));
    // The line lies between its ends and follows them.
    GraphicsClusterNodeItem *end = scene.findWinlocNodeByMac("M1");
    // Moving the node by 10 has to change the line's geometry without any pass. The check maps the
    // end into the line's own coordinates, because its bounding rectangle is given there.
    end->setPos(end->pos() + QPointF(10, 0));
    QVERIFY(line->boundingRect().contains(line->mapFromScene(end->pos())));

    // An end without a node item (hidden a3): no line, the others are untouched.
    QVERIFY(!scene.insertWinlocRangeItem(tree.r23));
    // The failed insert leaves nothing half-made: the count is still the one line from before.
    QCOMPARE(countOf(scene, ClusterRangeItemType), 1);
    // Deleting an end leaves the line drawing nothing rather than a dangling end.
    scene.deleteWinlocNodeItem(end, tree.a1);
    // The line item itself outlives its end, so the pointer stays usable and an empty rectangle
    // shows that nothing is drawn.
    QVERIFY(line->boundingRect().isEmpty());
}

void TestGraphicsWinlocOverlay::selectionIsExactlyTheModules()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    // This line and u1 belong to an old selection that the module's new one has to replace in
    // full.
    GraphicsClusterRangeItem *line = scene.insertWinlocRangeItem(tree.rb);
    // Selecting the node rebuilds the range lines and drops an unselected one, so the line goes first.
    line->setSelected(true);
    scene.findWinlocNodeByUID("u1")->setSelected(true);
    // Four records are chosen, but a3 is hidden and has no item, so three items can be selected in
    // the scene.
    module()->setSelection(nullptr, {tree.cluster2, tree.a1, tree.r12, tree.a3});
    int announced = 0;
    // The scene is the context object, so the connection ends with it and the lambda cannot run
    // after the counter is gone.
    connect(module(), &WinLocModule::NotifyClustersEvent, &scene, [&] { ++announced; });
    QSignalSpy echoes(&scene, &QGraphicsScene::selectionChanged);

    scene.selectWinLocItems();

    // The selected range's line is drawn and selected; the other line is gone.
    QVERIFY(!scene.findWinlocRange(tree.rb));
    // selectedItems() promises no order, so both lists are sorted by pointer before they are
    // compared.
    QList<QGraphicsItem *> expected{scene.findClusterItemByID(2), scene.findWinlocNodeByUID("a1"),
                                    scene.findWinlocRange(tree.r12)};
    QList<QGraphicsItem *> selected = scene.selectedItems();
    std::sort(expected.begin(), expected.end());
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, expected);
    QCOMPARE(echoes.count(), 0);
    QCOMPARE(announced, 0);
    // The selection pass must not write back what the scene could show: the module still holds
    // four records, a3 among them, while the scene has three.
    QCOMPARE(module()->getSelection().size(), 4);
}

void TestGraphicsWinlocOverlay::selectedOutlineShowsItsLever()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    GraphicsClusterItem *outline = scene.findClusterItemByID(1);
    GraphicsRotateItem *lever = outline->getRotateItem();
    // As a child of the outline, the lever gives its pos() in the outline's coordinates.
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
    // The lock is set on the record alone, so the outline has to be refreshed before the pivot
    // moves from (2000, 500) to a2.
    outline->refresh();
    QCOMPARE(lever->pos(), scene.mapFromModel(QPointF(3000, 1000)));

    module()->setSelection(nullptr, {});
    scene.selectWinLocItems();
    QVERIFY(!lever->isVisible());
}

void TestGraphicsWinlocOverlay::clearingKeepsOnlyThePotentialMarkers()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    scene.insertWinlocRangeItem(tree.r12);
    // Both markers are added by hand so that each kind is present without any selection; addItem()
    // passes their ownership to the scene.
    scene.addItem(new GraphicsGhostNode(tree.a1));
    scene.addItem(new GraphicsPotentialNode(scene.findWinlocNodeByUID("a2")));

    // The marker's source node for a2 is deleted here while the marker stays, so the marker has to
    // cope with losing it.
    scene.clearWinlocItems();

    for (int kind : {ClusterItemType, ClusterNodeItemType, ClusterRangeItemType, GhostNodeItemType})
        QCOMPARE(countOf(scene, kind), 0);
    QCOMPARE(countOf(scene, PotentialNodeItemType), 1);
    // Estimate markers have a clearing call of their own, so removing the whole overlay takes
    // both.
    scene.clearWinlocPotentials();
    QCOMPARE(countOf(scene, PotentialNodeItemType), 0);
}

void TestGraphicsWinlocOverlay::treeWithMissingKeysPlacesAtTheOrigin()
{
    // Each kind of record appears with keys missing: a cluster without an id, an anchor without
    // uid or MAC, a range without ends, and a record of type 0.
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
    // The second pass has to find the items of the first again despite the missing keys; a second
    // outline would make the count 2.
    scene.handleWinlocItems();

    QCOMPARE(countOf(scene, ClusterItemType), 1);
    // A cluster without "item_id" goes by id 0.
    QCOMPARE(scene.findClusterItemByID(0)->getId(), 0);
    // Only c1 can be told by its uid, so the number of nodes is bounded from below and their
    // positions are checked instead.
    QVERIFY(countOf(scene, ClusterNodeItemType) >= 1);
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == ClusterNodeItemType)
            QCOMPARE(item->pos(), scene.mapFromModel(QPointF(0, 0)));
    }
    // Each record, including the range without ends, also goes through the single update, followed
    // by a selection pass. Nothing is compared afterwards: getting through is the check.
    for (IProperties *child : cluster->getChildren())
        scene.updateWinlocItem(static_cast<ClusterItem *>(child));
    scene.selectWinLocItems();
}

void TestGraphicsWinlocOverlay::moduleNotificationsRebuildTheOverlay()
{
    WinLocTree tree;
    module()->setCurrentRoot(tree.root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);

    // The signal is emitted by hand and no pass is called, so the scene has to react by itself. It
    // names cluster 1, yet both outlines appear: an insertion leads to a full rebuild.
    emit module()->NotifyClustersEvent(nullptr, Insert, tree.cluster1);
    QCOMPARE(countOf(scene, ClusterItemType), 2);

    // Only x changes, so the expected point keeps y at -2500.
    tree.b2->insert("x2", 5000);
    emit module()->NotifyClustersEvent(nullptr, Update, tree.b2);
    QCOMPARE(scene.findWinlocNodeByUID("b2")->pos(), scene.mapFromModel(QPointF(5000, -2500)));

    // Clear comes with a null record, so the handler must not touch the item it is given.
    emit module()->NotifyClustersEvent(nullptr, Clear, nullptr);
    QCOMPARE(countOf(scene, ClusterItemType) + countOf(scene, ClusterNodeItemType), 0);
}

void TestGraphicsWinlocOverlay::ghostsMarkTheSelectedAnchorsStart_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("showGhosts");
    QTest::addColumn<QStringList>("ghosts");
    // The selected text is a key that the test turns into a record, and the list holds the uids
    // whose ghosts are expected afterwards.
    QTest::newRow("outside clusters") << "u1" << true << QStringList{"u1"};
    QTest::newRow("in a cluster") << "a1" << true << QStringList{"a1"};
    QTest::newRow("hidden member") << "a3" << true << QStringList{};
    QTest::newRow("hidden outside clusters") << "u2" << true << QStringList{};
    // "b1 hidden" stands for b1 with its cluster hidden; b1's own flag is left alone.
    QTest::newRow("in a hidden cluster") << "b1 hidden" << true << QStringList{};
    QTest::newRow("ghosts switched off") << "u1" << false << QStringList{};
}

void TestGraphicsWinlocOverlay::ghostsMarkTheSelectedAnchorsStart()
{
    QFETCH(QString, selected);
    QFETCH(bool, showGhosts);
    QFETCH(QStringList, ghosts);
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    m_showGhosts->setChecked(true);
    // The start point differs from the working position (-1000, 500), so a ghost placed at the
    // wrong one of the two would be noticed.
    tree.u1->insert("x1", -2000);
    tree.u1->insert("y1", 700);
    // A ghost of the anchor shown before: the switch or the hiding below must remove it.
    module()->setSelection(nullptr, {tree.u1, tree.a1});
    scene.selectWinLocItems();
    QCOMPARE(ghostUids(scene), (QStringList{"a1", "u1"}));

    // Whatever matches none of the four names falls through to b1, so a new row with another
    // anchor needs a branch here.
    ClusterItem *item = selected == "u1"   ? tree.u1
                        : selected == "u2" ? tree.u2
                        : selected == "a1" ? tree.a1
                        : selected == "a3" ? tree.a3
                                           : tree.b1;
    if (selected.endsWith("hidden"))
        tree.cluster2->insert("item_hidden", true);
    // Set before the selection pass, which is where ghosts are made or removed.
    m_showGhosts->setChecked(showGhosts);
    module()->setSelection(nullptr, {item});
    scene.selectWinLocItems();

    QCOMPARE(ghostUids(scene), ghosts);
    // Position is checked in the one row with a start point set by this test.
    if (ghosts == QStringList{"u1"}) {
        auto *ghost = static_cast<GraphicsGhostNode *>(scene.getFirstItemOfType(GhostNodeItemType));
        QCOMPARE(ghost->pos(), scene.mapFromModel(QPointF(-2000, 700)));
    }
}

void TestGraphicsWinlocOverlay::potentialsMarkEstimatedPositions()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    // a1 gets both coordinates and a2 just one. An estimate needs the pair, so two selected
    // anchors give a single marker.
    tree.a1->insert("x3", 1500);
    tree.a1->insert("y3", 500);
    tree.a2->insert("x3", 2500); // no "y3"
    module()->setSelection(nullptr, {tree.a1, tree.a2});
    scene.selectWinLocItems();

    QCOMPARE(countOf(scene, PotentialNodeItemType), 1);
    auto *marker = static_cast<GraphicsPotentialNode *>(scene.getFirstItemOfType(PotentialNodeItemType));
    QCOMPARE(marker->getUID(), QStringLiteral("a1"));
    QCOMPARE(marker->zValue(), 48.0);
    // The marker must not be selectable, or picking it would put an item into the scene's
    // selection that the module does not know as a record.
    QVERIFY(!(marker->flags() & QGraphicsItem::ItemIsSelectable));
    QCOMPARE(marker->pos(), scene.mapFromModel(QPointF(1500, 500)));
    GraphicsClusterNodeItem *source = scene.findWinlocNodeByUID("a1");
    // The link ends at the anchor's node, and its line is kept in the marker's coordinates, hence
    // the mapping.
    QCOMPARE(marker->mapToScene(marker->getLink()->line().p2()), source->pos());
    // The link follows its anchor.
    source->setPos(source->pos() + QPointF(7, 3));
    QCOMPARE(marker->mapToScene(marker->getLink()->line().p2()), source->pos());

    // The estimate is gone: so is the marker; the same selection again changes nothing.
    tree.a1->remove("y3");
    scene.selectWinLocItems();
    QCOMPARE(countOf(scene, PotentialNodeItemType), 0);
}

void TestGraphicsWinlocOverlay::rangesFollowTheSelectedAnchors()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    // A third anchor in cluster 1, with ranges to both others; one end without a node item.
    ClusterItem *a4 = treeItem(ClusterItem::ClusterAnchor, tree.cluster1,
                               {{"item_uid", "a4"}, {"mac", "m4"}, {"x2", 500}, {"y2", 2500}});
    // Its end is written "m4" and the next range's "M4", so the two reach the same anchor only if
    // case is ignored. M9 belongs to no anchor, so that range can have no line.
    ClusterItem *r41 = treeItem(ClusterItem::Range, tree.cluster1, {{"mac_a", "m4"}, {"mac_b", "M1"}});
    treeItem(ClusterItem::Range, tree.cluster1, {{"mac_a", "M4"}, {"mac_b", "M9"}});
    // The new anchor needs its node before the selection, since a range without both end nodes
    // gets no line.
    scene.handleWinlocItems();

    // Selecting a1 shows its ranges, whichever end it is (MACs in any case).
    module()->setSelection(nullptr, {tree.a1, a4});
    scene.selectWinLocItems();
    QVERIFY(scene.findWinlocRange("M1", "M2"));
    QVERIFY(scene.findWinlocRange("M1", "m4"));
    // Three ranges touch a1 or a4, namely r12, r41 and the one to M9; the last has no second end,
    // which leaves two.
    QCOMPARE(countOf(scene, ClusterRangeItemType), 2);

    // The same selection again: nothing is made or dropped.
    const QList<QGraphicsItem *> before = scene.items();
    scene.selectWinLocItems();
    QCOMPARE(scene.items(), before);

    // Deselecting the anchors drops their ranges except a selected one.
    module()->setSelection(nullptr, {r41});
    scene.selectWinLocItems();
    QCOMPARE(countOf(scene, ClusterRangeItemType), 1);
    QVERIFY(scene.findWinlocRange(r41)->isSelected());

    // A line drawn from the other end matches the stored range: no second line.
    scene.clearWinlocRanges();
    // The same pair as r41 with the ends swapped, so the selection pass meets a line that it did
    // not draw from the stored record.
    ClusterItem reversed(ClusterItem::Range);
    reversed.insert("mac_a", "M1");
    reversed.insert("mac_b", "m4");
    QVERIFY(scene.insertWinlocRangeItem(&reversed));
    // Deleting the selected line emptied the selection, as a user's deletion would.
    module()->setSelection(nullptr, {r41});
    scene.selectWinLocItems();
    // A pass that compared ends in order would miss the existing line and draw another, giving 2.
    QCOMPARE(countOf(scene, ClusterRangeItemType), 1);
}

void TestGraphicsWinlocOverlay::chosenRangeLineStaysSelected()
{
    Overlay overlay;
    WinLocTree &tree = overlay.tree;
    GraphicsScene &scene = overlay.scene;
    // Selecting one end draws r12, so the line the user is about to pick exists because of a2.
    module()->setSelection(nullptr, {tree.a2});
    GraphicsClusterRangeItem *line = scene.findWinlocRange(tree.r12);
    QVERIFY(line);

    // The user picks the line alone: a click clears the selection without a word, then
    // selects the line.
    {
        // With signals blocked, the module does not hear that a2 was deselected and keeps it until
        // the line's own selection is announced.
        const QSignalBlocker quiet(&scene);
        scene.clearSelection();
    }
    // This announces the change. The range lines are then rebuilt for a selection without a2, and
    // the line being picked must not be dropped in the process.
    line->setSelected(true);

    QCOMPARE(scene.findWinlocRange(tree.r12), line);
    QVERIFY(line->isSelected());
    QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{line});
    // The choice reaches the module as the stored record r12, which takes the place of a2.
    QCOMPARE(module()->getSelection(), QList<ClusterItem *>{tree.r12});
}

void TestGraphicsWinlocOverlay::openedTreeShowsOneItemPerRecord()
{
    WinLocTree tree;
    // A complete estimate for a2 against an incomplete one for b1, so selecting both should give
    // one marker.
    tree.a2->insert("x3", 2500);
    tree.a2->insert("y3", 1500);
    tree.b1->insert("x3", -2500); // no "y3": no estimate
    module()->setCurrentRoot(tree.root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);
    // The overlay is drawn from this notification; the test calls no full pass itself.
    emit module()->NotifyClustersEvent(module(), Refresh, tree.root);

    // a2 touches r12 and the range to the hidden a3, and b1 touches rb, which is also chosen
    // itself. rb must still get one line and not two, which makes two lines in all.
    module()->setSelection(nullptr, {tree.a2, tree.b1, tree.rb});

    // Two visible clusters; five visible anchors; the ranges of the selection whose ends are
    // both shown (M2-M3 ends at a hidden anchor); one estimate.
    QCOMPARE(countOf(scene, 65561), 2);
    // The item types are written as plain numbers, so renumbering them in the enum makes this test
    // fail where the named constants would follow along.
    QCOMPARE(countOf(scene, 65559), 5);
    QCOMPARE(countOf(scene, 65560), 2);
    QCOMPARE(countOf(scene, 65563), 1);
    QVERIFY(scene.findWinlocRange(tree.r12));
    QVERIFY(scene.findWinlocRange(tree.rb)->isSelected());
}

void TestGraphicsWinlocOverlay::quarterTurnFromTheMenuMovesMarkersAndOutline()
{
    // The menu belongs to a plan of an open project.
    std::unique_ptr<Document> document = DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall"}]})");
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // Declared after the document, so it runs before the document is destroyed and the manager is
    // not left with a dangling pointer. The view comes later still and is gone by then.
    const auto closeProject = qScopeGuard([] { DocumentsManager::Instance()->setCurrentDocument(nullptr); });
    WinLocTree tree;
    module()->setCurrentRoot(tree.root);
    GraphicsView view;
    view.setFixedSize(640, 480);
    view.setDocument(document.get());
    // The plan is found by the name of the area in the JSON above, so the two must match.
    view.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    GraphicsScene *scene = view.getScene();
    scene->setMode(eWinlocMode);
    scene->handleWinlocItems();
    module()->setSelection(nullptr, {tree.cluster2});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    GraphicsClusterItem *outline = scene->findClusterItemByID(2);
    // Brings the outline's middle into the viewport, where the menu is opened.
    view.centerOn(outline);

    // Cluster 2, b1 (-3000, -2000) and b2 (-1000, -2500), turns about the middle of its
    // rectangle, (-2000, -2250): a quarter turn clockwise on screen.
    const QList<MenuEntry> menu = runContextMenu(view.viewport(), view.mapFromScene(outline->sceneBoundingRect().center()),
                                                 QStringLiteral("Rotate cluster clockwise (90)"));
    // The entry has to be offered as enabled; the positions below then show that it was carried
    // out.
    QVERIFY(enabledEntries(menu).contains(QStringLiteral("Rotate cluster clockwise (90)")));

    // From the centre (-2000, -2250), b1 lies at (-1000, 250). With y pointing up, a clockwise
    // quarter turn takes (x, y) to (y, -x), here (250, 1000), which gives (-1750, -1250). b2 goes
    // from (1000, -250) to (-250, -1000) and so to (-2250, -3250).
    QCOMPARE(tree.b1->getPosition2(), QPointF(-1750, -1250));
    QCOMPARE(tree.b2->getPosition2(), QPointF(-2250, -3250));
    // The records are the reference: the node and the outline's member each have to agree with
    // them, so neither may lag behind the turn.
    for (const ClusterItem *anchor : {tree.b1, tree.b2}) {
        const QPointF at = scene->mapFromModel(anchor->getPosition2());
        QCOMPARE(scene->findWinlocNodeByUID(anchor->getItemUID())->pos(), at);
        QCOMPARE(outline->mapToScene(outline->getMembers().value(anchor->getItemUID())), at);
    }
    // The turned rectangle spans x from -2250 to -1750 and y from -3250 to -1250, so its middle,
    // and with it the lever, stays where it was.
    QCOMPARE(outline->mapToScene(outline->getRotateItem()->pos()), scene->mapFromModel(QPointF(-2000, -2250)));
}

void TestGraphicsWinlocOverlay::overlayScreenshot()
{
    WinLocTree tree;
    // Puts the ghost at (2000, -2000), away from a1 at (1000, 0), so that the sampled pixel is not
    // under the anchor's marker.
    tree.a1->insert("x1", 2000);
    tree.a1->insert("y1", -2000);
    module()->setCurrentRoot(tree.root);
    // Checked before the selection below, which is what creates the ghost.
    m_showGhosts->setChecked(true);
    GraphicsView view;
    view.setFixedSize(640, 480);
    GraphicsScene *scene = view.getScene();
    scene->setMode(eWinlocMode);
    scene->handleWinlocItems();
    // The cluster and one of its anchors: the lever, the anchor's ghost and its range.
    module()->setSelection(nullptr, {tree.cluster1, tree.a1});
    auto *ghost = static_cast<GraphicsGhostNode *>(scene->getFirstItemOfType(GhostNodeItemType));
    // The cast lets a null lookup through, so it is caught here, before the position is read.
    QVERIFY(ghost);
    QCOMPARE(ghost->pos(), scene->mapFromModel(QPointF(2000, -2000)));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.centerOn(QPointF(0, 0));
    // Lets the pending layout and paint events run, so that the grab matches the centred view.
    QApplication::processEvents();

    const QImage shot = view.viewport()->grab().toImage();
    // Saving is optional: without the variable the pixel checks still run and no file is written.
    const QString folder = qEnvironmentVariable("MORVANDE_SHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(shot.save(folder + "/winloc-overlay.png"));
    // The ghost's grey fill, a range line's blue over the selected outline, and the border of
    // the other (two-anchor) outline.
    const QPoint ghostAt = view.mapFromScene(ghost->pos());
    // Compared exactly, with no tolerance. Building a QColor from the pixel value drops its alpha,
    // so only red, green and blue matter.
    QCOMPARE(QColor(shot.pixel(ghostAt)), QColor(226, 226, 226));
    // Ends are given by MAC. M1 and M2 have a range line between them because a1 is selected.
    const auto middle = [&](const char *mac1, const char *mac2) {
        return view.mapFromScene((scene->findWinlocNodeByMac(mac1)->pos() + scene->findWinlocNodeByMac(mac2)->pos()) / 2);
    };
    QCOMPARE(QColor(shot.pixel(middle("M1", "M2"))), QColor(18, 73, 124));
    // Nothing in cluster 2 is selected, so no range line covers the border between its two
    // anchors.
    QCOMPARE(QColor(shot.pixel(middle("N1", "N2"))), QColor(Qt::red).darker(150));
    GraphicsRotateItem *lever = scene->findClusterItemByID(1)->getRotateItem();
    QVERIFY(lever->isVisible());
}

MORVANDE_TEST_MAIN(TestGraphicsWinlocOverlay)
#include "tst_graphicswinlocoverlay.moc"
