/*
 * Exercises the cluster, selection, range and menu handling of WinLocModule against item trees
 * built by hand. A test builds a Tree, gives its root to the module with setCurrentRoot, makes a
 * selection, calls the operation and then reads the result from the items, the actions or the
 * recorded NotifyClustersEvent signals. Two tests also need a live project, which openConnected
 * sets up on a simulated server before the tree goes in. The module, the current document, the
 * settings and the registered actions are shared process-wide, so init and cleanup reset the first
 * three around every test run.
 */
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "network/noderangesloader.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets a ClusterItem pointer travel inside a QVariant, which is how the signal spies hand back the
// item of a notice through value<ClusterItem *>().
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

// Builds trees by hand: clusters of anchor items and ranges between them.
struct Tree
{
    // Tree has no destructor, so the items outlive the local Tree of a test. They are still there
    // when cleanup() clears the module after the test function has returned.
    ClusterItem *root = new ClusterItem(ClusterItem::Root);

    ClusterItem *cluster(int id)
    {
        auto *item = new ClusterItem(ClusterItem::Cluster, root);
        WinLocModule::updateClusterItem(item, id);
        return item;
    }
    // An anchor is identified in several ways at once: "A001" is its uid, name and address, and
    // its mac is the fixed twelve digits followed by the name, 00AA00000000A001. The documents and
    // range reports in the tests use the same scheme, which is what lets them match these items.
    static ClusterItem *anchor(ClusterItem *cluster, const QString &name, bool locked = false, int checked = 0)
    {
        auto *item = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
        item->insert("item_uid", name);
        item->insert("item_name", name);
        item->insert("mac", "00AA00000000" + name);
        item->insert("addr", name);
        item->insert("item_locked", locked);
        item->insert("item_checked", checked);
        return item;
    }
    // The two ends are stored as plain mac and address values and no anchor is looked up, so a
    // range may name an end that has no item in the tree. The length is fixed at 1000, and the
    // dragging test depends on that number.
    static ClusterItem *range(ClusterItem *cluster, const QString &a, const QString &b)
    {
        auto *item = new ClusterItem(ClusterItem::Range, cluster);
        item->insert("mac_a", "00AA00000000" + a);
        item->insert("mac_b", "00AA00000000" + b);
        item->insert("addr_a", a);
        item->insert("addr_b", b);
        item->insert("range_a", 1000);
        return item;
    }
};

// Flattens a menu into comparable strings. Actions with an object name, such as the registered
// ones, appear by that name, the others by their text, and separators as "-", so one comparison
// covers both order and grouping.
QStringList menuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-")
                                           : (action->objectName().isEmpty() ? action->text() : action->objectName()));
    return texts;
}

// Accepts either the text or the object name, so the same lookup serves registered actions and
// entries created for the menu. The first match wins, and null means that no entry matched.
QAction *entry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text || action->objectName() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestWinLocSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectingAnnouncesOnlyChanges();
    void clusterLocksFollowTheirAnchors();
    void sharedItemsMoveTogether();
    void modifyBits_data();
    void modifyBits();
    void positionsNeedOneClusterOnAConnectedProject_data();
    void positionsNeedOneClusterOnAConnectedProject();
    void contextMenuOrderAndStates();
    void dismissingRefusesBadSelections_data();
    void dismissingRefusesBadSelections();
    void mergingReportsUpdatesRemovesAndCreates();
    void collectionAgainstTheServer();
    void draggingRebiasesAndReleaseRecalculates();

private:
    WinLocModule *module() const { return WinLocModule::GetInstance(); }
    // A server project of four anchors (A001..A004) on the hall, bound to the simulator with
    // its stream open, opened in the mode and then given the tree.
    void openConnected(ClusterItem *root);

    std::unique_ptr<SimFixture> m_sim;
    // Bound to the simulator in openConnected, so it has to be destroyed before m_sim. Declaring
    // it after m_sim gives the same order when the members are destroyed.
    std::unique_ptr<Document> m_document;
    QList<QAction *> m_actions;
};

void TestWinLocSelection::initTestCase()
{
    registerDocumentMetaTypes();
    // The spies record signal arguments by their meta type, so the pointer type has to be
    // registered before the first QSignalSpy is created.
    qRegisterMetaType<ClusterItem *>();
    // A request group ends as soon as its nodes have answered: the wait only bounds how late
    // an answer may come, which on a busy machine under the sanitizers is far beyond 100 ms.
    NodeRangesLoader::setWaitDivisorForTests(10);
    // The mode's registered commands, as the main window has them.
    for (const char *name : {"action_winloc_lock", "action_winloc_unlock", "action_winloc_ranges",
                             "action_winloc_calc_potentials", "action_winloc_positions"}) {
        auto *action = new QAction(QString::fromLatin1(name), this);
        // This name is the key for everything later: findAction looks actions up by it, and
        // menuTexts and entry report registered actions by it.
        action->setObjectName(QString::fromLatin1(name));
        // Two of the five commands are toggles, those for ranges and for positions. The suffix
        // test picks them out of the list of names.
        action->setCheckable(QByteArray(name).endsWith("ranges") || QByteArray(name).endsWith("positions"));
        ActionManager::getInstance()->bindButton(nullptr, action);
        m_actions.append(action);
    }
}

void TestWinLocSelection::init()
{
    // Qt Test calls init before each data row as well as before each plain test, so every row
    // begins with this call and with cleared settings, and no row depends on what an earlier one
    // stored.
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
}

void TestWinLocSelection::cleanup()
{
    // The order matters: the module lets go first, then the manager gives up the raw pointer it
    // was handed, and only then is the document freed. The simulator goes last because the
    // document may still be bound to it.
    module()->clear();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.reset();
}

void TestWinLocSelection::openConnected(ClusterItem *root)
{
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_sim->server().nodes()->setHeartbeatIntervalMs(0);
    QString anchors;
    QString nodes;
    for (const char *addr : {"A001", "A002", "A003", "A004"}) {
        // One arg() call fills both places marked %1, so name and mac come from the same address
        // and agree with what Tree::anchor builds for it.
        anchors += QStringLiteral(R"({"name": "%1", "area": "Hall", "mac": "00AA00000000%1"},)").arg(addr);
        nodes += QStringLiteral(R"({"mac": "00AA00000000%1", "heard": 5, "params": {"sf": {"sfd": 0}}},)").arg(addr);
    }
    // Each entry was written with a trailing comma, which JSON does not allow before the closing
    // bracket. The address list is not empty, so there is a comma to cut from both strings.
    anchors.chop(1);
    nodes.chop(1);
    // The form of arg() with two strings replaces both markers in a single pass, so nothing inside
    // the anchor text can be mistaken for the second marker.
    m_document = DocumentBuilder::build(QStringLiteral(R"({"anchors": [%1], "nodes": [%2]})").arg(anchors, nodes));
    m_document->setLoadFromServer();
    m_sim->bindDocument(m_document.get());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QVERIFY(m_sim->goLive(m_document.get()));
    // The hall is made the current object before open() is called; the file project test keeps the
    // same sequence.
    m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
    QVERIFY(module()->open());
    QVERIFY(module()->isServerConnected());
    module()->setCurrentRoot(root);
}

void TestWinLocSelection::selectingAnnouncesOnlyChanges()
{
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    ClusterItem *a = Tree::anchor(c1, "A001");
    ClusterItem *b = Tree::anchor(c1, "A002");
    module()->setCurrentRoot(tree.root);
    // Created after setCurrentRoot, so whatever that call announces is not in the counts below.
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    module()->setSelection(this, {a, b});
    // Repeating the same list is silent and the count stays at 1. The same two items in another
    // order do count as a change, as the next call shows.
    module()->setSelection(this, {a, b});
    QCOMPARE(notices.size(), 1);
    module()->setSelection(this, {b, a});
    QCOMPARE(notices.size(), 2);
    // A notice carries the object that made the selection, the event and an item. The item here is
    // b, which now stands first in the list.
    QCOMPARE(notices.last().at(0).value<QObject *>(), this);
    QCOMPARE(notices.last().at(1).toInt(), int(Select));
    QCOMPARE(notices.last().at(2).value<ClusterItem *>(), b);
}

void TestWinLocSelection::clusterLocksFollowTheirAnchors()
{
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    ClusterItem *a = Tree::anchor(c1, "A001");
    ClusterItem *b = Tree::anchor(c1, "A002");
    module()->setCurrentRoot(tree.root);
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    module()->setSelection(this, {a});
    module()->setLocked(true);
    // On a cluster this value is a count of locked anchors, not a flag: it goes to 1 with the
    // first anchor, to 2 with the second, and back to 0 when the whole cluster is unlocked.
    QCOMPARE(c1->getInt("item_locked"), 1);
    module()->setSelection(this, {b});
    module()->setLocked(true);
    QCOMPARE(c1->getInt("item_locked"), 2);
    // Only the cluster is selected here, yet both of its anchors lose their lock. Unlocking a
    // cluster reaches down to its anchors.
    module()->setSelection(this, {c1});
    module()->setLocked(false);
    QCOMPARE(c1->getInt("item_locked"), 0);
    QVERIFY(!a->isLocked() && !b->isLocked());
    // Locking what is locked announces nothing.
    module()->setSelection(this, {a});
    // Dropped because the earlier selections and locks have filled the spy. From here on, a single
    // entry would come from the redundant unlock.
    notices.clear();
    module()->setLocked(false);
    QVERIFY(notices.isEmpty());
}

void TestWinLocSelection::sharedItemsMoveTogether()
{
    Tree tree;
    ClusterItem *first = Tree::anchor(tree.cluster(1), "A001");
    auto *twin = new ClusterItem(ClusterItem::UnusedAnchor, tree.root);
    // The shared uid is the only link between the two items: they differ in type and in parent,
    // and the twin has no mac or address.
    twin->insert("item_uid", "A001");
    module()->setCurrentRoot(tree.root);
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    // The position is written straight to the item; notifyItemChanged is then what carries it over
    // to the twin and announces both, the changed item first.
    first->setPosition2(QPoint(1200, 3400));
    module()->notifyItemChanged(first);
    QCOMPARE(twin->getPosition2(), QPointF(1200, 3400));
    QCOMPARE(notices.size(), 2);
    for (const QList<QVariant> &notice : notices)
        QCOMPARE(notice.at(1).toInt(), int(Update));
    QCOMPARE(notices.at(0).at(2).value<ClusterItem *>(), first);
    QCOMPARE(notices.at(1).at(2).value<ClusterItem *>(), twin);
}

void TestWinLocSelection::modifyBits_data()
{
    QTest::addColumn<int>("locked");
    QTest::addColumn<bool>("rotate");
    QTest::addColumn<bool>("flip");
    // The limits follow from geometry. With one anchor fixed a cluster can still turn about it;
    // with two fixed it can only be mirrored across the line through them; with three that are not
    // in line it cannot move at all.
    QTest::newRow("one locked") << 1 << true << true;
    QTest::newRow("two locked") << 2 << false << true;
    QTest::newRow("three locked") << 3 << false << false;
}

void TestWinLocSelection::modifyBits()
{
    QFETCH(int, locked);
    QFETCH(bool, rotate);
    QFETCH(bool, flip);
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    QList<ClusterItem *> anchors;
    // The first anchors get the locks: with locked = 2, A001 and A002 are locked, A003 and A004
    // are free. At most three of the four are locked, so the last one is free in every row.
    for (int i = 0; i < 4; ++i)
        anchors.append(Tree::anchor(c1, QStringLiteral("A00%1").arg(i + 1), i < locked));
    ClusterItem *other = Tree::anchor(tree.cluster(2), "B001");
    module()->setCurrentRoot(tree.root);
    module()->setSelection(this, {anchors.last()});
    const int bits = module()->getModifyActionsEnabled();
    // Bit 512 stands for rotating and bit 1024 for flipping. Both depend on the locks in the whole
    // cluster, although only one free anchor is selected.
    QCOMPARE(bool(bits & 512), rotate);
    QCOMPARE(bool(bits & 1024), flip);
    QVERIFY(bits & 1);   // the anchor is not checked
    QVERIFY(bits & 4);   // nor locked
    QCOMPARE(module()->getCurrentCluster(), c1);
    // A cluster together with an anchor from another cluster leaves no single current cluster, so
    // the module returns null for it and offers neither rotating nor flipping.
    module()->setSelection(this, {c1, other});
    QVERIFY(!module()->getCurrentCluster());
    QVERIFY(!(module()->getModifyActionsEnabled() & (512 | 1024)));
}

void TestWinLocSelection::positionsNeedOneClusterOnAConnectedProject_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("checkedInBoth");
    QTest::addColumn<bool>("enabled");
    // The rows change one condition at a time: the first meets both, the second lacks the
    // connection, and the third has checked anchors in two clusters.
    QTest::newRow("connected server project") << true << false << true;
    QTest::newRow("file project") << false << false << false;
    QTest::newRow("checked in two clusters") << true << true << false;
}

void TestWinLocSelection::positionsNeedOneClusterOnAConnectedProject()
{
    QFETCH(bool, connected);
    QFETCH(bool, checkedInBoth);
    QFETCH(bool, enabled);
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    // Cluster 1 has its checked anchor in every row. Cluster 2 gets one only when checkedInBoth is
    // set, through A004, so that flag alone decides whether one or two clusters are involved.
    Tree::anchor(c1, "A001", false, 2);
    ClusterItem *c2 = tree.cluster(2);
    Tree::anchor(c2, "A002", true);
    Tree::anchor(c2, "A003", true);
    Tree::anchor(c2, "A004", false, checkedInBoth ? 2 : 0);
    if (connected) {
        openConnected(tree.root);
    } else {
        // A document built without openConnected has no server behind it. This branch therefore
        // opens the module and sets the root itself, as the helper does in the other one.
        m_document = DocumentBuilder::build();
        DocumentsManager::Instance()->setCurrentDocument(m_document.get());
        m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
        QVERIFY(module()->open());
        module()->setCurrentRoot(tree.root);
    }
    // Called explicitly so that the actions reflect the tree just installed before their state is
    // read.
    module()->updateCalculateActionsState();
    QAction *positions = ActionManager::getInstance()->findAction("action_winloc_positions");
    QCOMPARE(positions->isEnabled(), enabled);
    // Calculating stays available in all three rows, so neither the missing connection nor the
    // second checked cluster may switch it off.
    QVERIFY(ActionManager::getInstance()->findAction("action_winloc_calc_potentials")->isEnabled());
}

void TestWinLocSelection::contextMenuOrderAndStates()
{
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    ClusterItem *a = Tree::anchor(c1, "A001", true);
    // A002 has no anchor item here. The range is in the tree just to give the menu something to
    // dismiss.
    ClusterItem *range = Tree::range(c1, "A001", "A002");
    module()->setCurrentRoot(tree.root);
    // One locked, unchecked anchor and one range decide the states below: unlock and check are
    // possible, lock and uncheck are not, dismissing has its range, and hiding is off because no
    // cluster is selected.
    module()->setSelection(this, {a, range});
    QMenu menu;
    module()->initContextMenu(&menu);
    QCOMPARE(menuTexts(menu),
             (QStringList{"action_winloc_lock", "action_winloc_unlock", "-", "Check selected anchors/cluster",
                          "Uncheck selected anchors/cluster", "-", "Rotate cluster counterclockwise (90)",
                          "Rotate cluster clockwise (90)", "Hide selected clusters", "-", "action_winloc_ranges",
                          "Dismiss selected ranges", "action_winloc_calc_potentials"}));
    QVERIFY(!entry(menu, "action_winloc_lock")->isEnabled());
    QVERIFY(entry(menu, "action_winloc_unlock")->isEnabled());
    QVERIFY(entry(menu, "Check selected anchors/cluster")->isEnabled());
    QVERIFY(!entry(menu, "Uncheck selected anchors/cluster")->isEnabled());
    // Cluster 1 has one locked anchor, which still leaves it free to turn about that point.
    QVERIFY(entry(menu, "Rotate cluster clockwise (90)")->isEnabled());
    QVERIFY(!entry(menu, "Hide selected clusters")->isEnabled());
    QVERIFY(entry(menu, "Dismiss selected ranges")->isEnabled());

    // Hiding through the menu.
    module()->setSelection(this, {c1});
    // A second menu is filled because the entries take their state from the selection at the time
    // initContextMenu runs.
    QMenu again;
    module()->initContextMenu(&again);
    // With the cluster itself selected, locking is offered even though its one anchor is locked
    // already, unlike the anchor selection above.
    QVERIFY(entry(again, "action_winloc_lock")->isEnabled());
    entry(again, "Hide selected clusters")->trigger();
    QVERIFY(c1->isHidden());
}

void TestWinLocSelection::dismissingRefusesBadSelections_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no range") << "anchor"
                              << "Not ranges found to dismiss.";
    QTest::newRow("two clusters")
        << "both" << "You have selected ranges from two different clusters. Please work with only one cluster at a time.";
    // An empty warning marks the row in which the dismissal has to go through without a message.
    QTest::newRow("one cluster") << "first" << "";
}

void TestWinLocSelection::dismissingRefusesBadSelections()
{
    QFETCH(QString, selected);
    QFETCH(QString, warning);
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    ClusterItem *a = Tree::anchor(c1, "A001");
    ClusterItem *r1 = Tree::range(c1, "A001", "A002");
    ClusterItem *r2 = Tree::range(tree.cluster(2), "B001", "B002");
    module()->setCurrentRoot(tree.root);
    if (selected == QLatin1String("anchor"))
        module()->setSelection(this, {a});
    else if (selected == QLatin1String("both"))
        module()->setSelection(this, {r1, r2});
    else
        module()->setSelection(this, {r1});
    ScriptedPrompts prompts;
    // The answer has to be queued before the call, since the message appears while
    // onDismissSelectedRanges is running. The accepted row queues none.
    if (!warning.isEmpty())
        prompts.answerMessage(QMessageBox::Cancel);
    module()->onDismissSelectedRanges();
    if (warning.isEmpty()) {
        QVERIFY(r1->isDismissed());
        return;
    }
    QCOMPARE(prompts.calls().first().title, QStringLiteral("Dismiss range measurements"));
    QCOMPARE(prompts.calls().first().text, warning);
    QCOMPARE(prompts.calls().first().buttons, QMessageBox::Cancel);
    // A refusal leaves everything as it was: with two clusters selected, not even the range of the
    // first one is dismissed.
    QVERIFY(!r1->isDismissed() && !r2->isDismissed());
}

void TestWinLocSelection::mergingReportsUpdatesRemovesAndCreates()
{
    m_document = DocumentBuilder::build(R"({"anchors": [
        {"name": "A", "area": "Hall", "mac": "00AA00000000A001"},
        {"name": "B", "area": "Hall", "mac": "00AA00000000A002"},
        {"name": "C", "area": "Hall", "mac": "00AA00000000A003"}]})");
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    Tree::anchor(c1, "A001");
    Tree::anchor(c1, "A002");
    Tree::anchor(c1, "A003");
    ClusterItem *ab = Tree::range(c1, "A001", "A002");
    // Stored with C as its first end, although the report below comes from A. A range missing from
    // a report is thus removed whichever end the reporting node has in it.
    ClusterItem *ca = Tree::range(c1, "A003", "A001");
    module()->setCurrentRoot(tree.root);
    // Selecting the range that is about to vanish makes the order of the notices visible: it has
    // to leave the selection before its removal is announced.
    module()->setSelection(this, {ca});
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);

    // A hears B again (updated), no longer C (removed, out of the selection first), and the
    // later of two elements for B counts.
    module()->handleRange("00AA00000000A001",
                          QJsonObject{{"ts", "2026-12-01T10:00:00.000Z"},
                                      {"ranges", QJsonArray{QJsonObject{{"addr", "A002"}, {"range", 1}, {"std", 1}},
                                                            QJsonObject{{"addr", "A002"}, {"range", 2500}, {"std", 9}},
                                                            QJsonObject{{"addr", "A00"}, {"range", 7}}}}});
    // Both elements for A002 name the same range, first with 1 and then with 2500, and the later
    // one stays. The element for "A00" matches none of the anchors.
    QCOMPARE(ab->getInt("range_a"), 2500);
    QCOMPARE(module()->getRangesByNodes("00AA00000000A001", "00AA00000000A003", true).size(), 0);
    QVERIFY(module()->getSelection().isEmpty());
    QCOMPARE(notices.at(0).at(1).toInt(), int(Select));
    QCOMPARE(notices.at(1).at(1).toInt(), int(Remove));

    // C now hears A: a new range, C its end A.
    module()->handleRange("00AA00000000A003",
                          QJsonObject{{"ts", "2026-12-01T10:00:01.000Z"},
                                      {"ranges", QJsonArray{QJsonObject{{"addr", "A001"}, {"range", 4000}}}}});
    const QList<ClusterItem *> created = module()->getRangesByNodes("00AA00000000A003", "00AA00000000A001", false);
    QCOMPARE(created.size(), 1);
    // The reporting node becomes the first end of a new range. This is again a range between A and
    // C, after the earlier one was removed.
    QCOMPARE(created.first()->getMacA(), QStringLiteral("00AA00000000A003"));
    QCOMPARE(created.first()->getInt("range_a"), 4000);

    // An empty report removes every range of the node.
    module()->handleRange("00AA00000000A001", QJsonObject{{"ts", "2026-12-01T10:00:02.000Z"}});
    QVERIFY(module()->getClusterItemsByTypes(c1, ClusterItem::Range).isEmpty());
}

void TestWinLocSelection::collectionAgainstTheServer()
{
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    Tree::anchor(c1, "A001");
    Tree::anchor(c1, "A002");
    ClusterItem *ab = Tree::range(c1, "A001", "A002");
    openConnected(tree.root);
    module()->setSelection(this, {ab});
    QSignalSpy started(module(), &WinLocModule::StartProgress);
    QSignalSpy values(module(), &WinLocModule::ValueProgress);
    QSignalSpy finished(module(), &WinLocModule::FinishProgress);
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);

    // The call returns while the collection is still running; the answers arrive through the event
    // loop, which the waiting check below keeps turning.
    module()->loadRanges({"00AA00000000A001", "00AA00000000A002"});
    QVERIFY(module()->isLoadingRanges());
    module()->loadRanges({"00AA00000000A003"});   // ignored while one runs
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QVERIFY(!module()->isLoadingRanges());
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first(), (QList<QVariant>{"Range Reports:", 2, true}));
    // One progress step per requested node: two nodes give two signals, and the last one carries
    // the count 2.
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.last().at(1).toInt(), 2);
    // The simulated nodes heard no neighbour: the range went, out of the selection first.
    QVERIFY(module()->getClusterItemsByTypes(c1, ClusterItem::Range).isEmpty());
    QCOMPARE(notices.first().at(1).toInt(), int(Select));
    QVERIFY(!module()->findRangeReport("00AA00000000A002").isEmpty());
    // The cluster is refreshed once for the whole run, not once for each node that answered.
    QCOMPARE(refreshed.size(), 1);

    started.clear();
    module()->loadRanges({"00AA00000000A003"});
    // The finished spy was not cleared along with started, so the second run brings its count to
    // 2.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
    // A003 exists in the project but has no item in this tree. The announced total is 0, and the
    // run still starts and finishes.
    QCOMPARE(started.first().at(1).toInt(), 0);
}

void TestWinLocSelection::draggingRebiasesAndReleaseRecalculates()
{
    Tree tree;
    ClusterItem *c1 = tree.cluster(1);
    ClusterItem *a = Tree::anchor(c1, "A001");
    Tree::anchor(c1, "A002");
    ClusterItem *ab = Tree::range(c1, "A001", "A002");
    module()->setCurrentRoot(tree.root);
    module()->updateClusterItems(true);
    // The bias here is the measured length less the distance between the ends. No positions have
    // been set, so the distance is 0 and the full 1000 remains.
    QCOMPARE(ab->getDouble("bias"), 1000.0);
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);

    module()->onClusterNodeLocationChanged("A001", QPoint(600, 800), true);
    QCOMPARE(a->getPosition2(), QPointF(600, 800));
    // The anchor moved to (600, 800), which is sqrt(360000 + 640000) = 1000 away from the other
    // end. That equals the measured range, so the bias drops to 0.
    QCOMPARE(ab->getDouble("bias"), 0.0);
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices.at(0).at(2).value<ClusterItem *>(), a);
    QCOMPARE(notices.at(1).at(2).value<ClusterItem *>(), ab);
    // While the drag flag is true, just the moved anchor and its range are announced. The cluster
    // refresh waits for the release, which triggers it even though the position has not changed
    // since.
    QVERIFY(refreshed.isEmpty());
    // The same position again changes nothing; the release recalculates the cluster.
    module()->onClusterNodeLocationChanged("A001", QPoint(600, 800), true);
    QCOMPARE(notices.size(), 2);
    module()->onClusterNodeLocationChanged("A001", QPoint(600, 800), false);
    QCOMPARE(refreshed.size(), 1);
    // A uid that no item has is ignored without a notice.
    module()->onClusterNodeLocationChanged("nobody", QPoint(1, 1), true);
    QCOMPARE(notices.size(), 2);
}

// The Q_OBJECT class is defined in a source file, so the code that moc generates for it has to be
// included at the end.
MORVANDE_TEST_MAIN(TestWinLocSelection)
#include "tst_winlocselection.moc"
