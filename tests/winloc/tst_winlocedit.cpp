/*
 * Exercises the module's editing operations directly on small hand-built item trees, with no main
 * window or server. A typical test builds a Tree, hands its root to the module, selects or checks
 * items, runs one operation, and then reads back the working positions, the item states or the
 * NotifyClustersEvent signals. The module, the settings and the action registry are shared
 * singletons, so init() and cleanup() reset the first two around each run, while the three actions
 * are registered once and stay for the whole class. Geometry is judged by x2 and y2, which the
 * operations change.
 */
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "document/metatypes.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QLineF>
#include <QSignalSpy>
#include <QtTest>

// Lets a QVariant carry the pointer, which is how the signal spies hand it back through
// value<ClusterItem *>(). The macro specialises a Qt template and so has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

// An anchor as the test places it: name, working position and lock.
struct Placed
{
    QString name;
    QPoint at;
    // Unlocked by default, so table rows spell out the flag only for locked anchors.
    bool locked = false;
};
using Layout = QList<Placed>;
using Positions = QList<QPoint>;

} // namespace

// Test data columns need a registered type, and Qt derives the one for QList<Placed> from this
// declaration. It needs the complete struct at global scope, hence the namespace being closed and
// reopened around it.
Q_DECLARE_METATYPE(Placed)

namespace {

// Builds the item tree for one test below a fresh root. The struct has no destructor that deletes
// the root; the tests pass it to the module with setCurrentRoot().
struct Tree
{
    ClusterItem *root = new ClusterItem(ClusterItem::Root);

    // Adds the anchors in layout order, so index i in a layout matches index i in positionsOf()
    // and anchorsOf().
    ClusterItem *cluster(int id, const Layout &anchors = {})
    {
        auto *item = new ClusterItem(ClusterItem::Cluster, root);
        WinLocModule::updateClusterItem(item, id);
        for (const Placed &placed : anchors)
            anchor(item, placed);
        return item;
    }
    // Static and open about parent and type, so a test can also hang an unused anchor directly
    // under the root or add one to an existing cluster. The name doubles as the uid.
    static ClusterItem *anchor(IProperties *parent, const Placed &placed, int type = ClusterItem::ClusterAnchor)
    {
        auto *item = new ClusterItem(type, parent);
        item->insert("item_uid", placed.name);
        item->insert("item_name", placed.name);
        item->insert("mac", "00AA00000000" + placed.name);
        // Both coordinate pairs start out equal; a later difference between x1, y1 and x2, y2
        // comes from the operation or from the test itself.
        item->insert("x1", placed.at.x());
        item->insert("y1", placed.at.y());
        item->insert("x2", placed.at.x());
        item->insert("y2", placed.at.y());
        item->insert("item_locked", placed.locked);
        return item;
    }
};

// Collects the working positions in child order, skipping children that are not cluster anchors.
// Order matters because the expected lists are compared element by element.
Positions positionsOf(const ClusterItem *cluster)
{
    Positions out;
    for (IProperties *child : cluster->getChildren()) {
        auto *item = dynamic_cast<ClusterItem *>(child);
        if (item && item->getItemType() == ClusterItem::ClusterAnchor)
            out.append(QPoint(item->getInt("x2"), item->getInt("y2")));
    }
    return out;
}

// The cast is unchecked and relies on Tree, which puts nothing but ClusterItem objects under a
// cluster.
QList<ClusterItem *> anchorsOf(const ClusterItem *cluster)
{
    QList<ClusterItem *> out;
    for (IProperties *child : cluster->getChildren())
        out.append(static_cast<ClusterItem *>(child));
    return out;
}

} // namespace

class TestWinLocEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Qt Test calls the slot with the _data suffix to fill a table, then runs the slot of the same
    // name once per row, with init() and cleanup() around each row.
    void rotationTurnsUnlockedAnchors_data();
    void rotationTurnsUnlockedAnchors();
    void rotationRoundsHalvesUpward_data();
    void rotationRoundsHalvesUpward();
    void flipMirrorsUnlockedAnchors_data();
    void flipMirrorsUnlockedAnchors();
    void flipRefusals_data();
    void flipRefusals();
    void centreOfMassOfTheOutline();
    void boundRectCoversStoredAndWorkingPositions();
    void checkingKeepsOneClusterChecked();
    void uncheckingRecomputesTheCluster();
    void editActionStates_data();
    void editActionStates();
    void lockToggleLocksTheSelection();

private:
    WinLocModule *module() const { return WinLocModule::GetInstance(); }
    QAction *action(const char *name) const;
    // The three actions from initTestCase(), kept so that editActionStates() can preset them; the
    // test object is their parent.
    QList<QAction *> m_actions;
};

void TestWinLocEdit::initTestCase()
{
    registerDocumentMetaTypes();
    qRegisterMetaType<ClusterItem *>();
    // The module's edit actions have to be registered by name here, as there is no window to
    // supply them; action() finds them again under the same names.
    for (const char *name : {"action_winloc_hflip", "action_winloc_vflip", "action_winloc_lock_unlock"}) {
        auto *entry = new QAction(QString::fromLatin1(name), this);
        entry->setObjectName(QString::fromLatin1(name));
        // Only the lock action has a checked state to show. The two flip actions are plain
        // commands, and setChecked() leaves their isChecked() false.
        entry->setCheckable(QByteArray(name).endsWith("lock_unlock"));
        ActionManager::getInstance()->bindButton(nullptr, entry);
        m_actions.append(entry);
    }
}

void TestWinLocEdit::init()
{
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
}

void TestWinLocEdit::cleanup()
{
    module()->clear();
}

QAction *TestWinLocEdit::action(const char *name) const
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

void TestWinLocEdit::rotationTurnsUnlockedAnchors_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<double>("angle");
    // For +90 an offset (dx, dy) from the pivot becomes (dy, -dx); for -90 it becomes (-dy, dx).
    // In the first row the pivot is (0, 0), so A at (1000, 0) goes to (0, -1000).
    QTest::addColumn<Positions>("expected");
    // +90 turns clockwise on screen, where y grows downwards.
    QTest::newRow("about the centre of mass, locked stays")
        << Layout{{"A", {1000, 0}}, {"B", {-1000, 0}}, {"C", {0, 1000}}, {"D", {0, -1000}}} << 90.0
        << Positions{{0, -1000}, {0, 1000}, {1000, 0}, {-1000, 0}};
    // The pivot is A at (1000, 1000). B's offset (1000, 0) turns into (0, -1000) and lands at
    // (1000, 0); C's offset (0, 2000) turns into (2000, 0) and lands at (3000, 1000).
    QTest::newRow("one locked anchor is the pivot")
        << Layout{{"A", {1000, 1000}, true}, {"B", {2000, 1000}}, {"C", {1000, 3000}}} << 90.0
        << Positions{{1000, 1000}, {1000, 0}, {3000, 1000}};
    QTest::newRow("two anchors turn about their middle") << Layout{{"A", {0, 0}}, {"B", {2000, 0}}} << 90.0
                                                         << Positions{{1000, 1000}, {1000, -1000}};
    // The points have no area, so the pivot is the middle of the extent, x = 2000, and not the
    // mean of the three, about 1667. A's offset (-2000, 0) becomes (0, -2000) under -90.
    QTest::newRow("collinear anchors turn about their middle")
        << Layout{{"A", {0, 0}}, {"B", {1000, 0}}, {"C", {4000, 0}}} << -90.0
        << Positions{{2000, -2000}, {2000, -1000}, {2000, 2000}};
}

void TestWinLocEdit::rotationTurnsUnlockedAnchors()
{
    QFETCH(Layout, layout);
    QFETCH(double, angle);
    QFETCH(Positions, expected);
    Tree tree;
    ClusterItem *cluster = tree.cluster(1, layout);
    module()->setCurrentRoot(tree.root);
    QVERIFY(!module()->rotate(angle)); // nothing selected
    module()->setSelection(this, {cluster});
    // Attached after the selection, so it records only what rotate() announces.
    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    QVERIFY(module()->rotate(angle));
    QCOMPARE(positionsOf(cluster), expected);
    // Each moved anchor is announced, then the cluster.
    QCOMPARE(notified.last().at(2).value<ClusterItem *>(), cluster);
}

void TestWinLocEdit::rotationRoundsHalvesUpward_data()
{
    QTest::addColumn<int>("anchorX");
    QTest::addColumn<double>("centreX");
    QTest::addColumn<int>("expectedY");
    // A horizontal arm of length L turned by +90 lands at y = -L (arm to the right) or +L.
    QTest::newRow("1234.5 -> 1235") << -1234 << 0.5 << 1235;
    // The arm is 1235 - 0.5 = 1234.5, so the exact y is -1234.5. The half goes up to -1234;
    // rounding away from zero would give -1235.
    QTest::newRow("-1234.5 -> -1234") << 1235 << 0.5 << -1234;
    // The arm is 3 - 0.4 = 2.6. The exact y of -2.6 goes to the nearest integer, -3, where
    // truncation would give -2.
    QTest::newRow("-2.6 -> -3") << 3 << 0.4 << -3;
}

void TestWinLocEdit::rotationRoundsHalvesUpward()
{
    QFETCH(int, anchorX);
    QFETCH(double, centreX);
    QFETCH(int, expectedY);
    Tree tree;
    ClusterItem *cluster = tree.cluster(1, {{"A", {anchorX, 0}}});
    module()->setCurrentRoot(tree.root);
    // This overload takes the cluster and the centre directly, so no selection is needed. The
    // fractional centre is what produces half values from integer anchor positions.
    QVERIFY(module()->rotate(cluster, centreX, 0, 90));
    QCOMPARE(positionsOf(cluster).first().y(), expectedY);
}

void TestWinLocEdit::flipMirrorsUnlockedAnchors_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<Positions>("expected");
    // Horizontal means that x is mirrored and y kept. The axis is the middle of the extent, x =
    // 500, so x becomes 1000 - x.
    QTest::newRow("left to right across the middle")
        << Layout{{"A", {0, 0}}, {"B", {1000, 0}}, {"C", {0, 500}}} << int(Qt::Horizontal)
        << Positions{{1000, 0}, {0, 0}, {1000, 500}};
    QTest::newRow("top to bottom across the middle")
        << Layout{{"A", {0, 0}}, {"B", {1000, 0}}, {"C", {0, 500}}} << int(Qt::Vertical)
        << Positions{{0, 500}, {1000, 500}, {0, 0}};
    // A single locked anchor puts the axis through itself, here y = 300. B goes from 500 to 600 -
    // 500 = 100, and C, already on the axis, stays.
    QTest::newRow("top to bottom through one locked")
        << Layout{{"A", {200, 300}, true}, {"B", {400, 500}}, {"C", {0, 300}}} << int(Qt::Vertical)
        << Positions{{200, 300}, {400, 100}, {0, 300}};
    QTest::newRow("left to right through one locked")
        << Layout{{"A", {200, 300}, true}, {"B", {400, 500}}} << int(Qt::Horizontal)
        << Positions{{200, 300}, {0, 500}};
    // The locked pair A and C defines the line y = x, and mirroring across it swaps the
    // coordinates: D at (3000, 1000) goes to (1000, 3000). The orientation no longer matters, so
    // both rows share one expected result.
    const Layout diagonal{{"A", {0, 0}, true}, {"B", {1000, 0}}, {"C", {1000, 1000}, true}, {"D", {3000, 1000}}};
    const Positions mirrored{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 3000}};
    QTest::newRow("two locked, left to right: their line") << diagonal << int(Qt::Horizontal) << mirrored;
    QTest::newRow("two locked, top to bottom: their line") << diagonal << int(Qt::Vertical) << mirrored;
}

void TestWinLocEdit::flipMirrorsUnlockedAnchors()
{
    QFETCH(Layout, layout);
    QFETCH(int, orientation);
    QFETCH(Positions, expected);
    Tree tree;
    ClusterItem *cluster = tree.cluster(2, layout);
    module()->setCurrentRoot(tree.root);
    // Selecting one anchor is enough for flip() to find its cluster, and the whole cluster is
    // mirrored, not just the selected anchor.
    module()->setSelection(this, {anchorsOf(cluster).first()});
    ScriptedPrompts prompts; // fails on any warning
    QVERIFY(module()->flip(Qt::Orientation(orientation)));
    QCOMPARE(positionsOf(cluster), expected);
    // A zero-length axis changes nothing.
    QVERIFY(!module()->flip(cluster, QLineF(5, 5, 5, 5)));
    QCOMPARE(positionsOf(cluster), expected);
}

void TestWinLocEdit::flipRefusals_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("text");
    const QString tooMany = QStringLiteral("The cluster cannot be flipped if there are more than two locked anchors.");
    QTest::newRow("three locked")
        << Layout{{"A", {0, 0}, true}, {"B", {1000, 0}, true}, {"C", {0, 1000}, true}, {"D", {900, 900}}} << true
        << tooMany;
    // A lone anchor is refused with the same text as three locked ones, although it is not locked.
    QTest::newRow("one anchor") << Layout{{"A", {500, 500}}} << true << tooMany;
    // Without a selection the module has no current cluster, which has a message of its own.
    QTest::newRow("no current cluster") << Layout{{"A", {0, 0}}, {"B", {1000, 0}}} << false
                                        << QStringLiteral("Please select a cluster to flip.");
}

void TestWinLocEdit::flipRefusals()
{
    QFETCH(Layout, layout);
    QFETCH(bool, select);
    QFETCH(QString, text);
    Tree tree;
    ClusterItem *cluster = tree.cluster(1, layout);
    module()->setCurrentRoot(tree.root);
    if (select)
        module()->setSelection(this, {cluster});
    const Positions before = positionsOf(cluster);
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        // A fresh object per orientation, so that calls() holds just the one warning of this
        // attempt.
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Cancel);
        QVERIFY(!module()->flip(orientation));
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Flip cluster"));
        QCOMPARE(prompts.calls().first().text, text);
        QCOMPARE(prompts.calls().first().icon, QMessageBox::Warning);
    }
    // A refused flip must leave the working positions as they were.
    QCOMPARE(positionsOf(cluster), before);
}

void TestWinLocEdit::centreOfMassOfTheOutline()
{
    Tree tree;
    // An L-shaped set whose hull is the triangle (0,0), (3000,0), (0,3000): the inner point
    // counts for nothing.
    ClusterItem *triangle =
        tree.cluster(1, {{"A", {0, 0}}, {"B", {3000, 0}}, {"C", {0, 3000}}, {"D", {500, 500}}});
    ClusterItem *empty = tree.cluster(2);
    module()->setCurrentRoot(tree.root);
    // The corners average to (0 + 3000 + 0) / 3 = 1000 on each axis. Counting D as well would give
    // 3500 / 4 = 875.
    QCOMPARE(module()->getClusterCenterOfMass(triangle), QPointF(1000, 1000));
    QCOMPARE(module()->getClusterRect(triangle), QRectF(0, 0, 3000, 3000));
    // A cluster without anchors and a null cluster both yield zero geometry. The zero-length line
    // matters to flipping, which refuses such an axis.
    QCOMPARE(module()->getClusterRect(empty), QRectF(0, 0, 0, 0));
    QCOMPARE(module()->getClusterRotationCentre(nullptr), QPointF(0, 0));
    QCOMPARE(module()->getClusterLine(empty, Qt::Horizontal), QLineF(0, 0, 0, 0));
}

void TestWinLocEdit::boundRectCoversStoredAndWorkingPositions()
{
    // With no root set there is nothing to measure, and the result is a null rectangle.
    QCOMPARE(module()->getItemsBoundRect(), QRectF());
    Tree tree;
    ClusterItem *cluster = tree.cluster(1, {{"A", {0, 0}}});
    Tree::anchor(tree.root, {"B", {2000, 1000}}, ClusterItem::UnusedAnchor);
    module()->setCurrentRoot(tree.root);
    // Only the working x moves, while x1 stays 0. The left edge must therefore follow x2 to -500,
    // while the unused anchor B supplies the right and bottom edges, 2000 and 1000.
    anchorsOf(cluster).first()->insert("x2", -500);
    QCOMPARE(module()->getItemsBoundRect(), QRectF(QPointF(-500, 0), QPointF(2000, 1000)));
}

void TestWinLocEdit::checkingKeepsOneClusterChecked()
{
    // The second cluster consists of just the two anchors to be checked in one pass, and has an
    // extra anchor E in the other. That decides whether it ends up checked or partially checked.
    for (bool onlyThose : {false, true}) {
        Tree tree;
        ClusterItem *first = tree.cluster(1, {{"A", {}}, {"B", {}}});
        ClusterItem *second = tree.cluster(2, {{"C", {}}, {"D", {}}});
        if (!onlyThose)
            Tree::anchor(second, {"E", {}});
        ClusterItem *unused = Tree::anchor(tree.root, {"F", {}}, ClusterItem::UnusedAnchor);
        module()->setCurrentRoot(tree.root);
        // Checking the cluster item also checks its anchors, as the loop below confirms.
        module()->setChecked(this, {first}, first);
        for (ClusterItem *item : QList<ClusterItem *>{first} + anchorsOf(first))
            QCOMPARE(item->getInt("item_checked"), int(Qt::Checked));
        // Written straight into the item, so that the next setChecked() finds a checked item
        // outside any cluster to clear.
        unused->insert("item_checked", int(Qt::Checked));

        QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
        // C and D in both passes; E, when present, comes third and is left out.
        const QList<ClusterItem *> two = anchorsOf(second).mid(0, 2);
        module()->setChecked(module(), two, second);

        for (ClusterItem *item : QList<ClusterItem *>{first, unused} + anchorsOf(first))
            QCOMPARE(item->getInt("item_checked"), int(Qt::Unchecked));
        for (ClusterItem *item : two)
            QCOMPARE(item->getInt("item_checked"), int(Qt::Checked));
        QCOMPARE(second->getInt("item_checked"), int(onlyThose ? Qt::Checked : Qt::PartiallyChecked));
        // One update per changed item, carrying the sender; E and the range-less rest are quiet.
        QSet<ClusterItem *> announced;
        for (const QList<QVariant> &args : qAsConst(notified)) {
            QCOMPARE(args.at(0).value<QObject *>(), module());
            QCOMPARE(args.at(1).toInt(), int(Update));
            announced.insert(args.at(2).value<ClusterItem *>());
        }
        // The set drops duplicates, so equal sizes prove that no item was announced twice.
        QCOMPARE(notified.size(), announced.size());
        // Seven items in either pass: the two clusters, the unused anchor, A and B losing their
        // check, and C and D gaining it.
        const QList<ClusterItem *> changed = QList<ClusterItem *>{first, unused, second} + anchorsOf(first) + two;
        QCOMPARE(announced, QSet<ClusterItem *>(changed.begin(), changed.end()));
        // The loop builds another tree within the same test run, and cleanup() comes only after
        // the whole run.
        module()->clear();
    }
}

void TestWinLocEdit::uncheckingRecomputesTheCluster()
{
    Tree tree;
    ClusterItem *cluster = tree.cluster(1, {{"A", {}}, {"B", {}}});
    module()->setCurrentRoot(tree.root);
    module()->setChecked(this, {cluster}, cluster);
    const QList<ClusterItem *> anchors = anchorsOf(cluster);

    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    // Two events are expected: one for A, and one for the cluster, which drops from checked to
    // partially checked because B keeps its check.
    module()->setUnchecked(this, {anchors.at(0)});
    QCOMPARE(anchors.at(0)->getInt("item_checked"), int(Qt::Unchecked));
    QCOMPARE(cluster->getInt("item_checked"), int(Qt::PartiallyChecked));
    QCOMPARE(notified.size(), 2);
    QCOMPARE(notified.first().at(0).value<QObject *>(), this);

    // A is passed again although already unchecked, to show that an item without a change causes
    // no event.
    module()->setUnchecked(this, {anchors.at(0), anchors.at(1)});
    QCOMPARE(cluster->getInt("item_checked"), int(Qt::Unchecked));
    QCOMPARE(notified.size(), 4); // the second anchor and the cluster; the first was unchecked

    // Unchecking a whole cluster, or items of no concern, announces nothing new.
    module()->setUnchecked(this, {cluster, tree.root});
    QCOMPARE(notified.size(), 4);
}

void TestWinLocEdit::editActionStates_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QList<int>>("selected"); // indexes into the cluster's anchors; -1 the cluster
    // In these rows flipping needs a selection and at most two locked anchors in the cluster,
    // which need not be the selected ones.
    QTest::addColumn<bool>("flipEnabled");
    // The lock action is checked only when every selected anchor is locked: indexes 0 and 1 give
    // true, 0 and 2 give false because C is unlocked.
    QTest::addColumn<bool>("lockChecked");
    // Locking works on selected anchors, so an empty selection or the cluster item alone leaves
    // the action disabled.
    QTest::addColumn<bool>("lockEnabled");
    const Layout twoLocked{{"A", {0, 0}, true}, {"B", {9, 0}, true}, {"C", {0, 9}}};
    const Layout threeLocked{{"A", {0, 0}, true}, {"B", {9, 0}, true}, {"C", {0, 9}, true}};
    QTest::newRow("nothing selected") << twoLocked << QList<int>{} << false << false << false;
    QTest::newRow("cluster with two locked") << twoLocked << QList<int>{-1} << true << false << false;
    QTest::newRow("cluster with three locked") << threeLocked << QList<int>{-1} << false << false << false;
    QTest::newRow("locked anchors only") << twoLocked << QList<int>{0, 1} << true << true << true;
    QTest::newRow("locked and unlocked") << twoLocked << QList<int>{0, 2} << true << false << true;
    QTest::newRow("unlocked anchor") << twoLocked << QList<int>{2} << true << false << true;
}

void TestWinLocEdit::editActionStates()
{
    QFETCH(Layout, layout);
    QFETCH(QList<int>, selected);
    QFETCH(bool, flipEnabled);
    QFETCH(bool, lockChecked);
    QFETCH(bool, lockEnabled);
    Tree tree;
    ClusterItem *cluster = tree.cluster(1, layout);
    module()->setCurrentRoot(tree.root);
    QList<ClusterItem *> selection;
    for (int index : selected)
        selection.append(index < 0 ? cluster : anchorsOf(cluster).at(index));
    // From the opposite states, so that each must be set.
    for (QAction *entry : qAsConst(m_actions)) {
        entry->setEnabled(!flipEnabled);
        entry->setChecked(!lockChecked);
    }
    module()->setSelection(this, selection);
    module()->updateEditActionsState();
    QCOMPARE(action("action_winloc_hflip")->isEnabled(), flipEnabled);
    QCOMPARE(action("action_winloc_vflip")->isEnabled(), flipEnabled);
    QCOMPARE(action("action_winloc_lock_unlock")->isChecked(), lockChecked);
    QCOMPARE(action("action_winloc_lock_unlock")->isEnabled(), lockEnabled);
}

void TestWinLocEdit::lockToggleLocksTheSelection()
{
    Tree tree;
    ClusterItem *cluster = tree.cluster(1, {{"A", {}}, {"B", {}}, {"C", {}}});
    const QList<ClusterItem *> anchors = anchorsOf(cluster);
    module()->setCurrentRoot(tree.root);
    // Connects the module to the actions, so that trigger() below reaches it; a null window is
    // accepted here.
    module()->setConnection(true, nullptr);
    module()->setSelection(this, {anchors.at(0), anchors.at(1)});
    QAction *toggle = action("action_winloc_lock_unlock");
    // The state is read right after setSelection(), without a call to updateEditActionsState(), so
    // it must follow the selection by itself.
    QVERIFY(toggle->isEnabled());
    QVERIFY(!toggle->isChecked());
    toggle->trigger();
    QVERIFY(anchors.at(0)->isLocked() && anchors.at(1)->isLocked() && !anchors.at(2)->isLocked());
    // The cluster's own value is 1 here even though C is still unlocked.
    QCOMPARE(cluster->getInt("item_locked"), 1);
    QVERIFY(toggle->isChecked());
    // With the whole selection now locked, the same action unlocks it again.
    toggle->trigger();
    QVERIFY(!anchors.at(0)->isLocked() && !anchors.at(1)->isLocked());
    QVERIFY(!toggle->isChecked());
    // Pairs with the connection made above, as the registered actions outlive this test.
    module()->setConnection(false, nullptr);
}

MORVANDE_TEST_MAIN(TestWinLocEdit)
#include "tst_winlocedit.moc"
