/*
 * Checks that the nodes model keeps its lookups, change marks, announcements, associations, names
 * and free ids in step while radio nodes are added, edited, removed and deleted. A test builds
 * nodes and their owners with the factory, registers them in a local model, acts on them and
 * compares the model's answers, often along with the event strings a recorder collected. The
 * recorder is mostly attached after the setup, so its list holds just what the calls under test
 * announce, in order. Removal has two stages that many tests rely on: removeNode hides a node from
 * the lookups but keeps it listed, and deleteNode then drops it. One randomized test compares the
 * model's id bookkeeping with a plain scan of the nodes after thousands of mixed steps.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "support/nodeitemfactory.h"
#include "support/nodesmodelrecorder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

using F = NodeItemFactory;

// The node ids of a project as a walk over its nodes finds them: the id the next node gets
// (one above the highest, else the lowest free of 1 to 0xFFFE, else 0), how many of those are
// free, and the highest.
struct ScannedIds
{
    // Zero doubles as "none found yet": the search loop below runs while it is 0 and leaves it at
    // 0 when every id is taken.
    int next = 0;
    int free = 0;
    int highest = 0;

    static ScannedIds of(const NodesModel &model)
    {
        // Ids above this still count towards the highest but never towards the held ones. With ids
        // 5 and 0x10001 the highest is 0x10001, 65533 ids are free, and the next id is searched
        // from below and comes out as 1.
        constexpr int kLast = 0xFFFE;
        ScannedIds ids;
        QSet<int> held;
        // The walk covers removed nodes too, since getAllNodes lists them until deleteNode, so a
        // removed node still occupies its id.
        for (const DataNode *node : model.getAllNodes()) {
            ids.highest = qMax(ids.highest, node->getNodeID());
            if (node->getNodeID() >= 1 && node->getNodeID() <= kLast)
                held.insert(node->getNodeID());
        }
        // Held ids form a set, so two nodes sharing an id use up one id, not two.
        ids.free = kLast - held.size();
        // Strictly below the limit: a highest id of 0xFFFD still gives 0xFFFE, while 0xFFFE itself
        // leads to the search for a gap. Without nodes the highest is 0 and the next id is 1.
        if (ids.highest < kLast) {
            ids.next = ids.highest + 1;
            return ids;
        }
        for (int id = 1; id <= kLast && ids.next == 0; ++id) {
            if (!held.contains(id))
                ids.next = id;
        }
        return ids;
    }
};

} // namespace

// The radio-node side of the nodes model: node edits, associations and the MAC check.
class TestNodesModelNodes : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is no test
    // of its own: it fills the table whose rows the slot of the same name is then run with.
    void insertNodeFillsUidAndMarks_data();
    void insertNodeFillsUidAndMarks();
    void selectNeverMarks();
    void updateNodeRefilesChangedMac();
    void removedNodeStaysForCommitButIsNotFound();
    void removedNodeMacCanBeReused();
    void lookupsFindLiveNodeBehindRemovedOne();
    void setNodesKeepsRegisteredNodes();
    void heartbeatIsLiveData();
    void updateNodeParentAnnouncesOwner();
    void createAssociationReplacesPreviousNode();
    void createAssociationWithUnknownMacStillDissolves();
    void createAssociationTakesNodeFromOtherItem();
    void trackableAssociationKeepsCallersText();
    void deleteAssociationOfNode();
    void firstSelectedNodePrefersAnchors();
    void firstAndCountByFullMacFollowTheProject();
    void checkNodeMacAddresses_data();
    void checkNodeMacAddresses();
    void checkClearsEveryErrorBitFirst();
    void nodeNamesFollowTheProject();
    void fullMacLookupFollowsTheProject();
    void associationsFollowMovesAndRemovals();
    void nodeIdsFollowTheProject_data();
    void nodeIdsFollowTheProject();
};

void TestNodesModelNodes::insertNodeFillsUidAndMarks_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("events");
    // An event string names the kind of item, the event number and the item's name. Both rows
    // expect the node's insertion, but just the edit also expects the entity event that goes with
    // a change to be saved.
    QTest::newRow("edit") << true << QStringList{"node:1:N", "entity:Node"};
    QTest::newRow("from the server") << false << QStringList{"node:1:N"};
}

void TestNodesModelNodes::insertNodeFillsUidAndMarks()
{
    QFETCH(bool, changed);
    QFETCH(QStringList, events);
    NodesModel model;
    NodesModelRecorder recorder(&model);
    // The uid is left empty so that insertNode has to supply one.
    DataNode *node = F::node(QString(), "001122FFFE3344AB");
    node->insert("name", "N");

    model.insertNode(node, changed);

    // 16 bytes in unpadded URL-safe base64 take 22 characters. The first 21 carry 126 bits, so the
    // last one holds 2 bits followed by four zeros, which leaves the values 0, 16, 32 and 48,
    // written A, Q, g and w.
    QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{21}[AQgw]$").match(node->getUID()).hasMatch());
    QCOMPARE(recorder.events, events);
    QCOMPARE(node->isInserted(), changed);
    QCOMPARE(model.hasFileChanges(), changed);
    QCOMPARE(model.findNodeByUID(node->getUID()), node);
    // The MAC was given in upper case and is looked up in lower case; the short address below is
    // its last four digits, also regardless of case.
    QCOMPARE(model.findNodeByMac("001122fffe3344ab"), node);
    QCOMPARE(model.findNodeByAddr("44ab"), node);
}

void TestNodesModelNodes::selectNeverMarks()
{
    NodesModel model;
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setNodes({node});
    NodesModelRecorder recorder(&model);

    // Both calls pass true for the changed argument, yet neither may mark the project: selecting
    // and refreshing alter no data. The expected strings also show the event numbers, 0 for Select
    // and 5 for Refresh, and that a null node is recorded as "null".
    model.notifyNodeEvent(Select, node, true);
    model.notifyNodeEvent(Refresh, nullptr, true);

    QCOMPARE(recorder.events, (QStringList{"node:0:n", "node:5:null"}));
    QVERIFY(!model.hasFileChanges());
}

void TestNodesModelNodes::updateNodeRefilesChangedMac()
{
    NodesModel model;
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setNodes({node});
    NodesModelRecorder recorder(&model);

    // Writing into the node bypasses the model, whose lookups still file it under the old MAC.
    // updateNode has to move it to the new key and drop the old one, for the full MAC and for the
    // short address.
    node->insert("mac_address", "001122FFFE3344CD");
    model.updateNode(node);

    QCOMPARE(model.findNodeByMac("001122FFFE3344CD"), node);
    QCOMPARE(model.findNodeByMac("001122FFFE3344AB"), nullptr);
    QCOMPARE(model.findNodeByAddr("44CD"), node);
    QVERIFY(node->isChanged());
    QCOMPARE(recorder.events, (QStringList{"node:3:n", "entity:Node"}));
}

void TestNodesModelNodes::removedNodeStaysForCommitButIsNotFound()
{
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    DataNode *node = F::node("n", "001122FFFE3344AB", 0x1A);
    model.setAnchors({anchor});
    model.setNodes({node});
    model.createAssociation(anchor, node);
    // Creating the association marked items as changed. Clearing the flags here makes the sync
    // change checked below the work of removeNode alone.
    anchor->setChangedFlags(0);
    node->setChangedFlags(0);
    NodesModelRecorder recorder(&model);

    model.removeNode(node);

    // take() returns the events and empties the list, so the check at the end of the test covers
    // deleteNode by itself, which must announce nothing.
    QCOMPARE(recorder.take(), (QStringList{"node:2:n", "entity:Node", "anchor:3:A"}));
    QVERIFY(node->isDeleted());
    // The removed node has to stay listed, because the commit still needs it to report the
    // deletion, while the lookups below must already act as if it were gone.
    QCOMPARE(model.getAllNodes(), QList<DataNode *>{node});
    QVERIFY(model.hasSyncChanges());
    QCOMPARE(model.findNodeByUID("n"), nullptr);
    QCOMPARE(model.findNodeByMac("001122FFFE3344AB"), nullptr);
    QCOMPARE(model.findNodeByAddr("001A"), nullptr);
    QCOMPARE(model.getAssociation(anchor), nullptr);

    // The commit's confirmation releases it.
    model.deleteNode(node);
    QVERIFY(model.getAllNodes().isEmpty());
    QCOMPARE(anchor->getChildNode(), nullptr);
    QVERIFY(recorder.events.isEmpty());
}

void TestNodesModelNodes::removedNodeMacCanBeReused()
{
    NodesModel model;
    DataNode *old = F::node("old", "001122FFFE3344AB");
    model.setNodes({old});
    // The old node stays in the model as removed, so its MAC is present twice once the replacement
    // is inserted.
    model.removeNode(old);

    DataNode *replacement = F::node("new", "001122FFFE3344AB");
    model.insertNode(replacement, true);

    QCOMPARE(model.findNodeByMac("001122FFFE3344AB"), replacement);
    QCOMPARE(model.findNodeByAddr("44AB"), replacement);
    QCOMPARE(model.getAllNodes().size(), 2);
    // Deleting the old node must clear the lookup entries that point to it without taking away the
    // replacement, which is filed under the same MAC.
    model.deleteNode(old);
    QCOMPARE(model.findNodeByMac("001122FFFE3344AB"), replacement);
    QCOMPARE(model.getAllNodes(), QList<DataNode *>{replacement});
}

void TestNodesModelNodes::lookupsFindLiveNodeBehindRemovedOne()
{
    // Two registered objects for one device: the later one holds the lookups' keys.
    NodesModel model;
    DataNode *live = F::node("same", "001122FFFE3344AB");
    DataNode *stale = F::node("same", "001122FFFE3344AB");
    model.setNodes({live, stale});
    QCOMPARE(model.findNodeByMac("001122FFFE3344AB"), stale);

    // The removed node held the keys, so the model has to hand uid, MAC and short address back to
    // the earlier node instead of just erasing them.
    model.removeNode(stale);

    QCOMPARE(model.findNodeByUID("same"), live);
    QCOMPARE(model.findNodeByMac("001122FFFE3344AB"), live);
    QCOMPARE(model.findNodeByAddr("44AB"), live);

    TrackableObject *trackable = F::trackable("T", "t");
    model.setTrackableObjects({trackable});
    // The flags are swapped directly on the nodes, without telling the model, so the two change
    // roles. The association by MAC must judge the flags as they are now: it passes over the first
    // node, now deleted, and takes the second.
    live->setDeleteFlag(true);
    stale->setDeleteFlag(false);
    model.createAssociation(trackable, "001122fffe3344ab");
    QCOMPARE(trackable->getChildNode(), stale);
}

void TestNodesModelNodes::setNodesKeepsRegisteredNodes()
{
    NodesModel model;
    DataNode *first = F::node("1", "001122FFFE3344A1");
    DataNode *second = F::node("2", "001122FFFE3344A2");
    model.setNodes({first});
    // A second setNodes adds to the registered nodes and does not replace them, so both can be
    // found and the count is 2.
    model.setNodes({second});

    QCOMPARE(model.findNodeByUID("1"), first);
    QCOMPARE(model.findNodeByUID("2"), second);
    QCOMPARE(model.getAllNodes().size(), 2);
}

void TestNodesModelNodes::heartbeatIsLiveData()
{
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setAnchors({anchor});
    model.setNodes({node});
    model.createAssociation(anchor, node);
    // Cleared so that the check for zero flags below proves the heartbeat set none.
    node->setChangedFlags(0);
    NodesModelRecorder recorder(&model);

    model.updateHB(QJsonObject{{"mac", "001122fffe3344ab"},
                               {"plist", QJsonObject{{"parent", "aabb"}, {"charging", true}}}});
    // No node has this address, so the call must be ignored: the expected events come from the
    // first heartbeat alone, one for the node and one for the anchor that holds it.
    model.updateHB(QJsonObject{{"mac", "00000000000000"}});

    QCOMPARE(recorder.events, (QStringList{"node:3:n", "anchor:3:A"}));
    QVERIFY(node->getLastHeard().isValid());
    QCOMPARE(node->getChangedFlags(), 0);
    QVERIFY(!model.hasFileChanges());
}

void TestNodesModelNodes::updateNodeParentAnnouncesOwner()
{
    NodesModel model;
    TrackableObject *trackable = F::trackable("T", "t");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    DataNode *free = F::node("f", "001122FFFE3344AC");
    model.setTrackableObjects({trackable});
    model.setNodes({node, free});
    model.createAssociation(trackable, node);
    NodesModelRecorder recorder(&model);

    // Just the first call leads to an event, and it names the owner, not the node. A node without
    // an owner and a null node are both accepted and announce nothing.
    model.updateNodeParent(node);
    model.updateNodeParent(free);
    model.updateNodeParent(nullptr);

    QCOMPARE(recorder.events, QStringList{"track:3:T"});
}

void TestNodesModelNodes::createAssociationReplacesPreviousNode()
{
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    DataNode *first = F::node("first", "001122FFFE3344A1");
    DataNode *second = F::node("second", "001122FFFE3344A2");
    // Starts with the type a trackable gives its node, so that the change to "WIN" below is the
    // anchor's doing.
    second->insert("node_type", "TO");
    model.setAnchors({anchor});
    model.setNodes({first, second});
    model.createAssociation(anchor, first);
    NodesModelRecorder recorder(&model);

    model.createAssociation(anchor, "001122fffe3344a2");

    // The old node is let go before the new one is announced, then the anchor follows, and a
    // single association event closes the whole exchange.
    QCOMPARE(recorder.events,
             (QStringList{"node:3:first", "node:3:second", "anchor:3:A", "entity:Association"}));
    QVERIFY(!first->parent());
    QCOMPARE(anchor->getChildNode(), second);
    QCOMPARE(model.getAssociation(anchor), second);
    // The caller passed lower case, but the anchor stores the MAC as the node spells it. A
    // trackable keeps the caller's text instead.
    QCOMPARE(anchor->value("mac_address").toString(), QStringLiteral("001122FFFE3344A2"));
    QCOMPARE(second->value("node_type").toString(), QStringLiteral("WIN"));
    // An association marks the anchor itself as changed but not the project file, so the two
    // checks must differ.
    QVERIFY(anchor->isChanged());
    QVERIFY(!model.hasFileChanges());
}

void TestNodesModelNodes::createAssociationWithUnknownMacStillDissolves()
{
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    DataNode *node = F::node("n", "001122FFFE3344A1");
    model.setAnchors({anchor});
    model.setNodes({node});
    model.createAssociation(anchor, node);
    NodesModelRecorder recorder(&model);

    // No node has this MAC. The anchor still loses its former node and its stored address, so an
    // unknown MAC leaves it empty rather than unchanged.
    model.createAssociation(anchor, "FFFFFFFFFFFFFFFF");

    QCOMPARE(recorder.events, (QStringList{"node:3:n", "anchor:3:A", "entity:Association"}));
    QVERIFY(!anchor->contains("mac_address"));
    QCOMPARE(anchor->getChildNode(), nullptr);
}

void TestNodesModelNodes::createAssociationTakesNodeFromOtherItem()
{
    NodesModel model;
    Anchor *holder = F::anchor("Holder", "h");
    Anchor *anchor = F::anchor("A", "a");
    DataNode *node = F::node("n", "001122FFFE3344A1");
    model.setAnchors({holder, anchor});
    model.setNodes({node});
    model.createAssociation(holder, node);
    holder->setChangedFlags(0);
    NodesModelRecorder recorder(&model);

    // The node already belongs to another anchor, so the call works in two rounds. The first three
    // events release it from the holder, in the order deleteAssociation gives for a node, and the
    // last three attach it to the new anchor.
    model.createAssociation(anchor, node);

    // The former holder is told it lost its node and no longer claims its address.
    QCOMPARE(recorder.events, (QStringList{"node:3:n", "entity:Association", "anchor:3:Holder", "node:3:n",
                                           "anchor:3:A", "entity:Association"}));
    QVERIFY(!holder->contains("mac_address"));
    QVERIFY(holder->isChanged());
    QCOMPARE(holder->getChildNode(), nullptr);
    QCOMPARE(anchor->getChildNode(), node);
    QCOMPARE(model.findAnchorByMac("001122FFFE3344A1"), anchor);
}

void TestNodesModelNodes::trackableAssociationKeepsCallersText()
{
    NodesModel model;
    TrackableObject *trackable = F::trackable("T", "t");
    DataNode *node = F::node("n", "001122FFFE3344A1");
    model.setTrackableObjects({trackable});
    model.setNodes({node});
    NodesModelRecorder recorder(&model);

    model.createAssociation(trackable, "001122fffe3344a1");

    QCOMPARE(recorder.events, (QStringList{"node:3:n", "track:3:T", "entity:Association"}));
    // The stored text stays in lower case as passed in, although the node's own MAC is in upper
    // case; the node is found regardless.
    QCOMPARE(trackable->value("mac_address").toString(), QStringLiteral("001122fffe3344a1"));
    QCOMPARE(model.getAssociation(trackable), node);
    QCOMPARE(node->value("node_type").toString(), QStringLiteral("TO"));
}

void TestNodesModelNodes::deleteAssociationOfNode()
{
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    DataNode *node = F::node("n", "001122FFFE3344A1");
    model.setAnchors({anchor});
    model.setNodes({node});
    model.createAssociation(anchor, node);
    anchor->setChangedFlags(0);
    NodesModelRecorder recorder(&model);

    model.deleteAssociation(node);
    QCOMPARE(recorder.take(), (QStringList{"node:3:n", "entity:Association", "anchor:3:A"}));
    QVERIFY(anchor->isChanged());
    QVERIFY(!anchor->contains("mac_address"));
    QVERIFY(!model.hasFileChanges());

    // The node has no owner any more, so repeating the call must stay silent, as must a null node.
    // The cast gives the null its pointer type, so the call is clear about which kind of item it
    // means.
    model.deleteAssociation(node);
    model.deleteAssociation(static_cast<DataNode *>(nullptr));
    QVERIFY(recorder.events.isEmpty());
}

void TestNodesModelNodes::firstSelectedNodePrefersAnchors()
{
    NodesModel model;
    Anchor *bare = F::anchor("bare", "b");
    Anchor *anchor = F::anchor("A", "a");
    TrackableObject *trackable = F::trackable("T", "t");
    DataNode *anchorNode = F::node("an", "001122FFFE3344A1");
    DataNode *tagNode = F::node("tn", "001122FFFE3344A2");
    model.setAnchors({bare, anchor});
    model.setTrackableObjects({trackable});
    model.setNodes({anchorNode, tagNode});
    model.createAssociation(trackable, tagNode);
    QObject view;

    model.setSelectedTrackables(&view, {trackable});
    // The selected anchor has no node, so the search must go on to the trackable instead of
    // stopping at the first selected item.
    model.setSelectedAnchors(&model, {bare});
    QCOMPARE(model.findFirstSelectedNode(), tagNode);
    model.createAssociation(anchor, anchorNode);
    // Now an anchor with a node is selected as well. It wins over the trackable selected earlier,
    // and the bare anchor ahead of it in the list is skipped.
    model.setSelectedAnchors(&model, {bare, anchor});
    QCOMPARE(model.findFirstSelectedNode(), anchorNode);
}

void TestNodesModelNodes::nodeIdsFollowTheProject_data()
{
    QTest::addColumn<quint32>("seed");
    // Fixed seeds make each run repeat the same steps, so a failure can be reproduced from the
    // row's name.
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

// The free node id the model keeps is the one a walk over the nodes finds, whatever happens to
// the nodes in between: nodes added with and without ids (from an edit or from the server),
// ids changed and then reported by an edit, the server or a new uid, nodes removed and
// deleted, nodes set and the list refreshed. The ids crowd near 0xFFFE, so the next id comes
// from below as often as from above.
void TestNodesModelNodes::nodeIdsFollowTheProject()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    NodesModel model;
    // The test's own list of nodes it may still pick. It must leave out deleted nodes, since their
    // pointers may no longer be used.
    QList<DataNode *> registered;
    int made = 0;
    const auto randomId = [&random] {
        // Draws 0 to 4. One in five each gives a low id from 1 to 39, no id, or one of 0x10000 to
        // 0x10002; the remaining two in five give 0xFFD7 to 0xFFFE, so that collisions and a full
        // upper end are frequent.
        switch (random.bounded(5)) {
        case 0:
            return int(random.bounded(1, 40));
        case 1:
            return 0;
        case 2:
            return 0x10000 + int(random.bounded(3)); // past the addresses a radio has
        default:
            return 0xFFFE - int(random.bounded(40));
        }
    };
    const auto newNode = [&](int id) {
        // The counter makes uid and MAC unique: number 26 gives "n26" and "00112233001a". At most
        // 30 + 2 * 3000 = 6030 nodes are made, so four hexadecimal digits suffice and the MAC
        // keeps its 12 characters.
        DataNode *node = F::node(QStringLiteral("n%1").arg(made), QStringLiteral("00112233%1").arg(made, 4, 16, QLatin1Char('0')));
        ++made;
        // An id of 0 is not written at all, so the node goes to the model without the key.
        if (id > 0)
            node->insert("node_id", id);
        return node;
    };
    QList<DataNode *> start;
    for (int at = 0; at < 30; ++at)
        start.append(newNode(randomId()));
    model.setNodes(start);
    registered = start;
    for (int step = 0; step < 3000; ++step) {
        // Taken before the step's action, so the three comparisons check what the previous step
        // left behind, and the value can also predict the id an insertion hands out.
        const ScannedIds before = ScannedIds::of(model);
        QCOMPARE(model.freeNodeId(), before.next);
        QCOMPARE(model.freeNodeIdCount(), before.free);
        QCOMPARE(model.highestNodeId(), before.highest);
        DataNode *some = registered.isEmpty() ? nullptr : registered.at(random.bounded(int(registered.size())));
        const int action = random.bounded(9);
        // Also the way out when no node is left to pick; the step then acts as an edit without an
        // id, whatever number was drawn.
        if (action <= 2 || !some) {
            // Added by an edit without an id, then it takes the free one; or with one of its own,
            // from an edit or from the server.
            const bool withId = action == 1;
            DataNode *node = newNode(withId ? randomId() : 0);
            // Actions 0 and 1 insert as an edit, action 2 as coming from the server. Only action 1
            // draws an id, which may itself turn out to be 0.
            const bool changed = action != 2;
            model.insertNode(node, changed);
            registered.append(node);
            // An edit without an id must receive exactly the id the scan predicted before the
            // insertion.
            if (!withId && changed)
                QCOMPARE(node->getNodeID(), before.next);
        } else if (action == 3) {
            some->insert("node_id", randomId());
            model.updateNode(some);
        } else if (action == 4) {
            some->insert("node_id", randomId());
            // Same change as above, but reported as not being an edit; the id bookkeeping must
            // follow either way.
            model.notifyNodeEvent(Update, some, false);
        } else if (action == 5) {
            // The former uid has to be copied before setUID overwrites it, because reindex needs
            // it to find the entry to move.
            const QString uid = some->getUID();
            some->insert("node_id", randomId());
            some->setUID(uid + QStringLiteral("-s"));
            model.reindex(some, uid);
        } else if (action == 6) {
            // Removal takes two picks: the first marks the node, a later one deletes it. In
            // between its id still counts as held.
            if (some->isDeleted()) {
                // Taken off the list before the deletion so that no later step can pick the
                // pointer.
                registered.removeOne(some);
                model.deleteNode(some);
            } else {
                model.removeNode(some);
            }
        } else if (action == 7) {
            model.setNodes({newNode(randomId()), newNode(randomId())});
            // setNodes adds to what is there, so the list is read back from the model and covers
            // the old nodes and the two new ones.
            registered = model.getAllNodes();
        } else {
            some->insert("node_id", randomId());
            // No node is named, so the model cannot know which id changed and has to take a fresh
            // look at the whole list.
            model.notifyNodeEvent(Refresh, nullptr, true);
        }
    }
}

void TestNodesModelNodes::checkNodeMacAddresses_data()
{
    // A MAC starting with "!" belongs to a node flagged deleted.
    QTest::addColumn<QStringList>("macs");
    QTest::addColumn<bool>("nodeIdUsed");
    // One bit mask per MAC, in the same order. As the rows show: 1 is a wrong length, 2 a shared
    // ending of four digits, 4 a shared full address, 8 an excluded ending, 16 a middle other than
    // FFFE and 32 a character that is no hexadecimal digit.
    QTest::addColumn<QList<int>>("errors");

    QTest::newRow("valid forms") << QStringList{"001122FFFE3344AB", "0011223344AC", "001122fffe3344ad"} << true
                                 << QList<int>{0, 0, 0};
    QTest::newRow("middle is not FFFE") << QStringList{"00112200013344AB"} << true
                                        << QList<int>{16};
    // FFFF, 0000 and FFFD are refused in the 12 and the 16 digit form alike, while FFFE, tested
    // next, lies between two of them and is accepted.
    QTest::newRow("excluded endings") << QStringList{"00112233FFFF", "001122FFFE330000", "00112233FFFD"} << true
                                      << QList<int>{8, 8, 8};
    QTest::newRow("FFFE ending is allowed") << QStringList{"00112233FFFE"} << true << QList<int>{0};
    QTest::newRow("empty") << QStringList{""} << true << QList<int>{1};
    // Length and digits are judged separately: "ABC" is just too short, whereas "XYZ" also has no
    // valid digit and gets 1 | 32 = 33.
    QTest::newRow("too short") << QStringList{"ABC", "XYZ"} << false << QList<int>{1, 1 | 32};
    QTest::newRow("wrong length") << QStringList{"0011223344ABC"} << true << QList<int>{1};
    QTest::newRow("not hexadecimal") << QStringList{"001122FFFE3344AG", "00112233G4AB"} << true
                                     << QList<int>{32, 32};
    // Each text has 12 characters, so the length passes. Number parsers commonly accept a sign, a
    // prefix or a leading space, so the check must look at every character.
    QTest::newRow("sign or prefix is no digit") << QStringList{"+01122334455", "0X1122334455", " 01122334455"}
                                                << true << QList<int>{32, 32, 32};
    // With node ids unused, the last four digits must be unique: 44AB occurs twice and marks both
    // nodes, 44AC stays free of errors.
    QTest::newRow("same ending, ids unused") << QStringList{"0011223344AB", "FFEEDDCC44AB", "0011223344AC"}
                                             << false << QList<int>{2, 2, 0};
    QTest::newRow("same ending, ids used") << QStringList{"0011223344AB", "FFEEDDCC44AB"} << true
                                           << QList<int>{0, 0};
    // The 12 digit form is compared with FFFE put in its middle: 0011223344AB becomes
    // 001122FFFE3344AB, so both spell one address. With ids unused, the next row, the same pair is
    // reported as a shared ending instead.
    QTest::newRow("12 and 16 forms, ids used") << QStringList{"0011223344AB", "001122FFFE3344AB"} << true
                                               << QList<int>{4, 4};
    QTest::newRow("12 and 16 forms, ids unused") << QStringList{"0011223344AB", "001122FFFE3344AB"} << false
                                                 << QList<int>{2, 2};
    QTest::newRow("letter case does not hide a duplicate")
        << QStringList{"001122FFFE3344ab", "001122FFFE3344AB"} << true << QList<int>{4, 4};
    // A deleted node neither gets errors for its own MAC nor makes a live node with the same MAC a
    // duplicate.
    QTest::newRow("deleted nodes never count") << QStringList{"0011223344AB", "!0011223344AB", "!XYZ"} << true
                                               << QList<int>{0, 0, 0};
    QTest::newRow("several findings on one node") << QStringList{"00112200013344AB", "00112200013344AB"}
                                                  << true << QList<int>{16 | 4, 16 | 4};
}

void TestNodesModelNodes::checkNodeMacAddresses()
{
    QFETCH(QStringList, macs);
    QFETCH(bool, nodeIdUsed);
    QFETCH(QList<int>, errors);
    NodesModel model;
    QList<DataNode *> nodes;
    for (int i = 0; i < macs.size(); ++i) {
        QString mac = macs.at(i);
        // The mark is cut off before the node is made, so its MAC is the plain text and the flag
        // alone tells it is deleted.
        const bool deleted = mac.startsWith('!');
        if (deleted)
            mac.remove(0, 1);
        DataNode *node = F::node(QString::number(i), mac);
        node->setDeleteFlag(deleted);
        nodes << node;
    }
    model.setNodes(nodes);
    // Set before the check, since it decides whether short endings or full addresses have to be
    // unique.
    model.setNodeIDUsed(nodeIdUsed);

    const bool ok = model.checkNodeMacAddresses();

    QList<int> actual;
    for (const DataNode *node : qAsConst(nodes))
        actual << node->getErrors();
    QCOMPARE(actual, errors);
    // The return value must be true exactly when no node in the row is expected to carry an error.
    QCOMPARE(ok, !std::any_of(errors.cbegin(), errors.cend(), [](int bits) { return bits != 0; }));
}

void TestNodesModelNodes::checkClearsEveryErrorBitFirst()
{
    NodesModel model;
    DataNode *node = F::node("n", "00112233FFFF");
    DataNode *deleted = F::node("d", "bad");
    deleted->setDeleteFlag(true);
    node->addError(255);
    // 255 fills the eight low bits and 256 is one beyond them. The check clears the low eight even
    // on a deleted node, whose short MAC then earns no new error, and leaves the 256 in place.
    deleted->addError(255 | 256);
    model.setNodes({node, deleted});

    QVERIFY(!model.checkNodeMacAddresses());
    // Of the eight bits set beforehand just 8 is left, for the ending FFFF, which shows the old
    // bits were cleared and not added to.
    QCOMPARE(node->getErrors(), 8);
    QCOMPARE(deleted->getErrors(), 256);

    // Once corrected, a second check leaves nothing behind.
    node->insert("mac_address", "0011223344AB");
    QVERIFY(model.checkNodeMacAddresses());
    QCOMPARE(node->getErrors(), 0);
}

void TestNodesModelNodes::nodeNamesFollowTheProject()
{
    NodesModel model;
    DataNode *gate = F::node("g", "001122FFFE3344AB");
    gate->setName("Gate");
    model.setNodes({gate});

    DataNode *added = F::node("a", "001122FFFE3344CD");
    added->setName("Gate");
    // The name is made unique before the insertion: "Gate" is taken, so the node enters the model
    // as "Gate (2)".
    model.checkNodeName(added);
    model.insertNode(added, true);
    QCOMPARE(added->getName(), QStringLiteral("Gate (2)"));

    // Renaming the first node frees "Gate" once updateNode reports it. "Gate (2)" is a different
    // name and does not block it.
    gate->setName("Door");
    model.updateNode(gate);
    DataNode *third = F::node("t", "001122FFFE3344EF");
    third->setName("Gate");
    model.checkNodeName(third);
    QCOMPARE(third->getName(), QStringLiteral("Gate"));
    model.insertNode(third, true);

    // Removing is enough to free a name; the node is still listed in the model when "Gate (2)" is
    // given out again below.
    model.removeNode(added);
    // Nodes only checked, never inserted, stay the test's to delete.
    const std::unique_ptr<DataNode> fourth(F::node("f", "001122FFFE334401"));
    fourth->setName("Gate (2)");
    model.checkNodeName(fourth.get());
    QCOMPARE(fourth->getName(), QStringLiteral("Gate (2)"));

    // A node the server lists is named among the others as well.
    model.onReceiveNodes(QJsonObject{
            {"nodes", QJsonArray{QJsonObject{{"uid", "s"}, {"mac_address", "001122fffe334402"}, {"name", "Door (2)"}}}}});
    QVERIFY(model.findNodeByUID("s"));
    const std::unique_ptr<DataNode> fifth(F::node("v", "001122FFFE334403"));
    fifth->setName("Door");
    model.checkNodeName(fifth.get());
    // "Door" belongs to the renamed first node and "Door (2)" to the one from the server, so 3 is
    // the first free number.
    QCOMPARE(fifth->getName(), QStringLiteral("Door (3)"));
}

void TestNodesModelNodes::fullMacLookupFollowsTheProject()
{
    NodesModel model;
    DataNode *shortForm = F::node("s", "AABBCC112233");
    DataNode *other = F::node("o", "AABBCC445566");
    model.setNodes({shortForm, other});
    // A 12 digit MAC must be found under its 16 digit spelling too, and regardless of case.
    QCOMPARE(model.findNodesByFullMac("aabbccfffe112233"), QList<DataNode *>{shortForm});
    QCOMPARE(model.findNodesByFullMac("AABBCC112233"), QList<DataNode *>{shortForm});

    DataNode *longForm = F::node("l", "AABBCCFFFE112233");
    model.insertNode(longForm, true);
    // Both spellings count as one address here, so either node matches; the result follows the
    // order in which the nodes were registered.
    QCOMPARE(model.findNodesByFullMac("aabbcc112233"), (QList<DataNode *>{shortForm, longForm}));

    other->insert("mac_address", "AABBCC778899");
    model.updateNode(other);
    QVERIFY(model.findNodesByFullMac("AABBCC445566").isEmpty());
    QCOMPARE(model.findNodesByFullMac("AABBCCFFFE778899"), QList<DataNode *>{other});

    model.removeNode(shortForm);
    QCOMPARE(model.findNodesByFullMac("AABBCC112233"), QList<DataNode *>{longForm});
    // Deleted without being removed first, so deleteNode must clean up the lookup on its own.
    model.deleteNode(longForm);
    QVERIFY(model.findNodesByFullMac("AABBCC112233").isEmpty());

    model.onReceiveNodes(QJsonObject{{"nodes", QJsonArray{QJsonObject{{"uid", "n"}, {"mac_address", "ddeeff000111"}}}}});
    QCOMPARE(model.findNodesByFullMac("DDEEFFFFFE000111"), QList<DataNode *>{model.findNodeByUID("n")});
}

void TestNodesModelNodes::firstAndCountByFullMacFollowTheProject()
{
    NodesModel model;
    DataNode *shortForm = F::node("s", "AABBCC112233");
    DataNode *other = F::node("o", "AABBCC445566");
    model.setNodes({shortForm, other});
    QCOMPARE(model.findFirstNodeByFullMac("aabbccfffe112233"), shortForm);
    QCOMPARE(model.countNodesByFullMac("AABBCCFFFE112233"), 1);
    // The second argument lists nodes to pass over, so excluding the sole match yields null.
    // Callers can use this to look for another node with the same address.
    QCOMPARE(model.findFirstNodeByFullMac("AABBCC112233", {shortForm}), nullptr);

    // Two spellings of one address, in the registry's order; passing the first finds the second.
    DataNode *longForm = F::node("l", "AABBCCFFFE112233");
    model.insertNode(longForm, true);
    QCOMPARE(model.countNodesByFullMac("aabbcc112233"), 2);
    QCOMPARE(model.findFirstNodeByFullMac("aabbcc112233"), shortForm);
    QCOMPARE(model.findFirstNodeByFullMac("aabbcc112233", {shortForm}), longForm);
    QCOMPARE(model.findFirstNodeByFullMac("aabbcc112233", {shortForm, longForm}), nullptr);

    // A MAC changed through the model moves the node; one changed unseen is no longer found
    // under its former address.
    other->insert("mac_address", "AABBCC778899");
    model.updateNode(other);
    QCOMPARE(model.countNodesByFullMac("AABBCC445566"), 0);
    QCOMPARE(model.findFirstNodeByFullMac("AABBCC445566"), nullptr);
    QCOMPARE(model.findFirstNodeByFullMac("AABBCCFFFE778899"), other);
    // Changed without updateNode, so the model still has the node filed under the former address.
    // The lookup must compare the node's present MAC before returning or counting it.
    other->insert("mac_address", "AABBCC000001");
    QCOMPARE(model.findFirstNodeByFullMac("AABBCC778899"), nullptr);
    QCOMPARE(model.countNodesByFullMac("AABBCC778899"), 0);

    // Removed and deleted nodes are passed over.
    model.removeNode(shortForm);
    QCOMPARE(model.findFirstNodeByFullMac("AABBCC112233"), longForm);
    QCOMPARE(model.countNodesByFullMac("AABBCC112233"), 1);
    model.deleteNode(longForm);
    QCOMPARE(model.findFirstNodeByFullMac("AABBCC112233"), nullptr);
    QCOMPARE(model.countNodesByFullMac("AABBCC112233"), 0);

    // A node the stream announces is found under either spelling.
    model.onReceiveNodes(QJsonObject{{"nodes", QJsonArray{QJsonObject{{"uid", "n"}, {"mac_address", "ddeeff000111"}}}}});
    QCOMPARE(model.findFirstNodeByFullMac("DDEEFF000111"), model.findNodeByUID("n"));
    // The count proves the node exists; the comparison above would also hold if both lookups gave
    // null.
    QCOMPARE(model.countNodesByFullMac("ddeefffffe000111"), 1);
}

void TestNodesModelNodes::associationsFollowMovesAndRemovals()
{
    NodesModel model;
    Anchor *first = F::anchor("A", "a");
    Anchor *second = F::anchor("B", "b");
    TrackableObject *tag = F::trackable("T", "t");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    // Shares its MAC with the node registered before it, which lets the end of the test tell which
    // of the two an association picks.
    DataNode *twin = F::node("w", "001122FFFE3344AB");
    DataNode *moved = F::node("m", "001122FFFE3344CD");
    model.setAnchors({first, second});
    model.setTrackableObjects({tag});
    model.setNodes({node, twin, moved});

    model.createAssociation(first, moved);
    QCOMPARE(model.getAssociation(first), moved);
    // Attaching the node to the second anchor must also end the first anchor's association, as a
    // node has one owner at a time.
    model.createAssociation(second, moved);
    QCOMPARE(model.getAssociation(first), nullptr);
    QCOMPARE(model.getAssociation(second), moved);
    model.removeNode(moved);
    QCOMPARE(model.getAssociation(second), nullptr);

    // The trackable form takes the first live node of the MAC in the registry's order.
    model.createAssociation(tag, QStringLiteral("001122fffe3344ab"));
    // The earlier of the two nodes is expected here, whereas findNodeByMac returns the one
    // registered later, so the two must not be exchanged.
    QCOMPARE(model.getAssociation(tag), node);
    model.removeNode(node);
    // The twin has the same MAC but does not step in by itself. A new createAssociation is needed,
    // and it then skips the removed node.
    QCOMPARE(model.getAssociation(tag), nullptr);
    model.createAssociation(tag, QStringLiteral("001122FFFE3344AB"));
    QCOMPARE(model.getAssociation(tag), twin);
    QCOMPARE(twin->parent(), tag);
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file;
// without it the meta-object code would be missing at link time.
MORVANDE_TEST_MAIN(TestNodesModelNodes)
#include "tst_nodesmodelnodes.moc"
