/*
 * Checks the nodes model from the anchor side: inserting, flagging and destroying anchors,
 * look-ups by uid, MAC, address and name, name checks, and the selection shared between anchors,
 * trackables and nodes. The tests build a model from factory items, often attach a recorder once
 * the preparation is done, make a call and compare the events, the change flags and the lists. Two
 * distinctions run through them: an edit marks the anchor and the file while view state is just
 * announced, and removeAnchor keeps the object in the list while deleteAnchor destroys it. Once
 * handed to the model, an anchor belongs to it.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "support/nodeitemfactory.h"
#include "support/nodesmodelrecorder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

using F = NodeItemFactory;

// Counts destroyed anchors, so tests can tell that the model released what it owned.
class CountedAnchor : public Anchor
{
public:
    explicit CountedAnchor(const QString &uid) { insert(QStringLiteral("uid"), uid); }
    ~CountedAnchor() override { ++destroyed; }
    static int destroyed;
};
// Shared by the tests of this class, so a test that counts sets it to 0 before creating its
// anchors.
int CountedAnchor::destroyed = 0;

} // namespace

// The anchor side of the nodes model, the model as a whole and the linked selection.
class TestNodesModel : public QObject
{
    Q_OBJECT
private slots:
    void insertAnchorFillsDefaultsAndMarks_data();
    void insertAnchorFillsDefaultsAndMarks();
    void notifyWithoutEditCodeNeverMarks();
    void removeAnchorDissolvesAssociationFirst_data();
    void removeAnchorDissolvesAssociationFirst();
    void deleteAnchorReleasesSelectionAndNode();
    void setAnchorsDestroysOnlyReplacedAnchors();
    void areaQueriesIncludeAnchorsWithoutArea();
    void moveContentShiftsAreaAnchors();
    void moveContentIgnoresOtherKeys();
    void reindexAreaRewritesDeletedAnchorsToo();
    void lookupsSkipDeletedAnchors();
    void findAnchorByUidFollowsTheList();
    void findAnchorByUidFollowsNewUids();
    void findAnchorByMacUsesOwnProperty();
    void findAnchorByAddressSkipsTrackableParents();
    void duplicateAnchorsText();
    void duplicateAnchorsTextGroupsUnnamed();
    void duplicateAnchorsTextAmongMany_data();
    void duplicateAnchorsTextAmongMany();
    void checkAnchorNameUniqueness_data();
    void checkAnchorNameUniqueness();
    void setSelectedNodesSelectsOwners();
    void setSelectedNodesFromModelOnlyAnnouncesNodes();
    void emptyAnchorSelectionKeepsTrackableNodes();
    void refreshEmptiesSelectionsInOrder();
    void blockAnchorsIsViewStateOnly();
    void anchorDraggedOnPlanIsAnEdit();
    void syncChangesCoverEveryCollection();
    void anchorNamesFollowTheProject();
    void anchorsRenamedUnseenCountInNameChecks();
};

void TestNodesModel::insertAnchorFillsDefaultsAndMarks_data()
{
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QStringList>("events");
    // The anchor event tells the views, and the entity event follows when the call counts as an
    // edit.
    QTest::newRow("edit") << true << QStringList{"anchor:1:A", "entity:Anchor"};
    QTest::newRow("view state") << false << QStringList{"anchor:1:A"};
}

void TestNodesModel::insertAnchorFillsDefaultsAndMarks()
{
    QFETCH(bool, mark);
    QFETCH(QStringList, events);
    NodesModel model;
    NodesModelRecorder recorder(&model);
    Anchor *anchor = F::anchor("A");

    model.insertAnchor(anchor, mark);

    // The pattern is 16 bytes in URL-safe base64 without padding. 21 characters carry 126 of the
    // 128 bits; the last one holds the remaining 2 bits followed by four zero bits, which leaves
    // the values 0, 16, 32 and 48, written A, Q, g and w.
    QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{21}[AQgw]$").match(anchor->getUID()).hasMatch());
    QCOMPARE(anchor->getType(), QStringLiteral("ANCHOR"));
    QCOMPARE(model.getAnchors(), QList<Anchor *>{anchor});
    QCOMPARE(recorder.events, events);
    QCOMPARE(anchor->isInserted(), mark);
    QCOMPARE(model.hasFileChanges(), mark);

    // A uid and a type that are already set must survive, since other items may refer to the uid.
    Anchor *bridge = F::anchor("B", "kept-uid");
    bridge->setType("BRIDGE");
    model.insertAnchor(bridge, mark);
    QCOMPARE(bridge->getUID(), QStringLiteral("kept-uid"));
    QCOMPARE(bridge->getType(), QStringLiteral("BRIDGE"));
}

void TestNodesModel::notifyWithoutEditCodeNeverMarks()
{
    NodesModel model;
    NodesModelRecorder recorder(&model);
    Anchor *anchor = F::anchor("A", "a");
    model.setAnchors({anchor});

    // Selecting and refreshing change no data, so the mark argument has no effect with these
    // codes. With the update code the same argument decides whether the call is an edit.
    model.notifyAnchorEvent(Select, anchor, true);
    model.notifyAnchorEvent(Refresh, nullptr, true);
    model.updateAnchor(anchor, false);
    QCOMPARE(recorder.take(), (QStringList{"anchor:0:A", "anchor:5:null", "anchor:3:A"}));
    QVERIFY(!model.hasFileChanges());
    QCOMPARE(anchor->getChangedFlags(), 0);

    model.updateAnchor(anchor, true);
    QCOMPARE(recorder.take(), (QStringList{"anchor:3:A", "entity:Anchor"}));
    QVERIFY(anchor->isChanged());
    QVERIFY(model.hasFileChanges());
    model.clearFileChanges();
    QVERIFY(!model.hasFileChanges());
}

void TestNodesModel::removeAnchorDissolvesAssociationFirst_data()
{
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QStringList>("events");
    // The link is dissolved while the anchor is still a normal member of the list: first the node
    // is announced, then the association, then the anchor without its MAC, and last the removal.
    // The association event comes even without a mark, because mark governs just the anchor's own
    // part.
    QTest::newRow("edit") << true
                          << QStringList{"node:3:n", "entity:Association", "anchor:3:A", "anchor:2:A",
                                         "entity:Anchor"};
    QTest::newRow("view state") << false
                                << QStringList{"node:3:n", "entity:Association", "anchor:3:A", "anchor:2:A"};
}

void TestNodesModel::removeAnchorDissolvesAssociationFirst()
{
    QFETCH(bool, mark);
    QFETCH(QStringList, events);
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setAnchors({anchor});
    model.setNodes({node});
    model.createAssociation(anchor, node->getMac());
    QCOMPARE(anchor->value("mac_address").toString(), QStringLiteral("001122FFFE3344AB"));
    NodesModelRecorder recorder(&model);

    model.removeAnchor(anchor, mark);

    QCOMPARE(recorder.events, events);
    QVERIFY(!node->parent());
    QVERIFY(!anchor->contains("mac_address"));
    // Removal does not take the anchor out of the list. With a mark it carries the delete flag and
    // look-ups pass over it; without one it can still be found, hence the comparison with mark.
    QCOMPARE(model.getAnchors(), QList<Anchor *>{anchor});
    QCOMPARE(anchor->isDeleted(), mark);
    QCOMPARE(model.findAnchorByUID("a") == nullptr, mark);
}

void TestNodesModel::deleteAnchorReleasesSelectionAndNode()
{
    NodesModel model;
    CountedAnchor::destroyed = 0;
    auto *gone = new CountedAnchor("gone");
    auto *kept = new CountedAnchor("kept");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setAnchors({gone, kept});
    model.setNodes({node});
    model.createAssociation(gone, node);
    model.setSelectedAnchors(nullptr, {gone, kept});
    NodesModelRecorder recorder(&model);

    // Destroying is silent, so the model itself must take the anchor out of the list and the
    // selection and unlink its node; no listener gets a chance to do it. The null call after it
    // must change nothing, and the count stays at 1.
    model.deleteAnchor(gone);
    model.deleteAnchor(nullptr);

    QCOMPARE(CountedAnchor::destroyed, 1);
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(model.getAnchors(), QList<Anchor *>{kept});
    QCOMPARE(model.getSelectedAnchors(), QList<Anchor *>{kept});
    QCOMPARE(model.getCurrentAnchor(), kept);
    // The node outlives its anchor and no longer points at it.
    QVERIFY(!node->parent());
    QCOMPARE(model.findNodeByUID("n"), node);
}

void TestNodesModel::setAnchorsDestroysOnlyReplacedAnchors()
{
    CountedAnchor::destroyed = 0;
    {
        // The model lives in this inner block so that its destruction can be counted as well.
        // Replacing the list destroys the first anchor, and the end of the block the second and
        // third: 1, then 3.
        NodesModel model;
        auto *first = new CountedAnchor("1");
        auto *second = new CountedAnchor("2");
        auto *third = new CountedAnchor("3");
        DataNode *node = F::node("n", "001122FFFE3344AB");
        model.setNodes({node});
        model.setAnchors({first, second});
        model.createAssociation(first, node);
        QObject view;
        model.setSelectedAnchors(&view, {first});
        NodesModelRecorder recorder(&model);

        // The second anchor is in both the old and the new list and must not be destroyed while
        // the old list is cleared. The first one is selected and linked, so both references to it
        // have to go before it does.
        model.setAnchors({second, third});

        QCOMPARE(CountedAnchor::destroyed, 1);
        QVERIFY(recorder.events.isEmpty());
        QCOMPARE(model.getAnchors(), (QList<Anchor *>{second, third}));
        QVERIFY(model.getSelectedAnchors().isEmpty());
        QVERIFY(!node->parent());
    }
    QCOMPARE(CountedAnchor::destroyed, 3);
}

void TestNodesModel::areaQueriesIncludeAnchorsWithoutArea()
{
    NodesModel model;
    Anchor *inHall = F::anchor("hall", "1", "H");
    Anchor *inYard = F::anchor("yard", "2", "Y");
    Anchor *nowhere = F::anchor("nowhere", "3");
    Anchor *deleted = F::anchor("deleted", "4", "H");
    deleted->setDeleteFlag(true);
    model.setAnchors({inHall, inYard, nowhere, deleted});

    // An anchor without an area belongs to any area asked for, and even to an empty set of areas.
    // The result keeps the order of the model's list, whatever the order of the set, and leaves
    // deleted anchors out; the query without an argument includes them, hence 4.
    QCOMPARE(model.getAnchors(QSet<QString>{"H"}), (QList<Anchor *>{inHall, nowhere}));
    QCOMPARE(model.getAnchors(QSet<QString>{"Y", "H"}), (QList<Anchor *>{inHall, inYard, nowhere}));
    QCOMPARE(model.getAnchors(QSet<QString>{}), QList<Anchor *>{nowhere});
    QCOMPARE(model.getAnchors().size(), 4);
}

void TestNodesModel::moveContentShiftsAreaAnchors()
{
    NodesModel model;
    Anchor *inHall = F::anchor("hall", "1", "H", 100, 1000);
    Anchor *inYard = F::anchor("yard", "2", "Y", 100, 1000);
    Anchor *nowhere = F::anchor("nowhere", "3", {}, 100, 1000.6);
    model.setAnchors({inHall, inYard, nowhere});
    NodesModelRecorder recorder(&model);

    // The offset is added to one coordinate of the anchors in area H and of those without an area:
    // 1000 - 250 = 750. For the anchor at 1000.6 the result 750.6 has to read as 751, not be cut
    // to 750.
    model.moveContent("H", "offset_y", -250);

    QCOMPARE(inHall->value("loc_y").toInt(), 750);
    QCOMPARE(nowhere->value("loc_y").toInt(), 751);
    QCOMPARE(inYard->value("loc_y").toDouble(), 1000.0);
    QCOMPARE(inHall->value("loc_x").toDouble(), 100.0);
    // Unlike a change of the block state, a shift is an edit, so each moved anchor is marked and
    // announced while the one in the yard stays untouched.
    QVERIFY(inHall->isChanged() && nowhere->isChanged() && !inYard->isChanged());
    QCOMPARE(recorder.events,
             (QStringList{"anchor:3:hall", "entity:Anchor", "anchor:3:nowhere", "entity:Anchor"}));
    QVERIFY(model.hasFileChanges());
}

void TestNodesModel::moveContentIgnoresOtherKeys()
{
    NodesModel model;
    Anchor *anchor = F::anchor("hall", "1", "H", 100, 1000);
    model.setAnchors({anchor});
    NodesModelRecorder recorder(&model);

    model.moveContent("H", "offset_w", 500);
    // The key has to be an offset of the area. Even loc_x, which is a property of the anchor
    // itself, moves nothing.
    model.moveContent("H", "loc_x", 500);

    QCOMPARE(anchor->value("loc_x").toDouble(), 100.0);
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(!model.hasFileChanges());
}

void TestNodesModel::reindexAreaRewritesDeletedAnchorsToo()
{
    NodesModel model;
    Anchor *live = F::anchor("live", "1", "old");
    Anchor *deleted = F::anchor("deleted", "2", "old");
    deleted->setDeleteFlag(true);
    Anchor *other = F::anchor("other", "3", "elsewhere");
    model.setAnchors({live, deleted, other});
    SubLocation area;
    area.insert("uid", "new");
    NodesModelRecorder recorder(&model);

    // The area already carries its new uid, and the second argument is the one its anchors still
    // refer to. Deleted anchors are rewritten too, as they remain in the list and would otherwise
    // point to an area that no longer exists under that uid. Changing the reference is no edit: no
    // event, no flag.
    model.reindex(&area, "old");

    QCOMPARE(live->getSubLocationUID(), QStringLiteral("new"));
    QCOMPARE(deleted->getSubLocationUID(), QStringLiteral("new"));
    QCOMPARE(other->getSubLocationUID(), QStringLiteral("elsewhere"));
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(live->getChangedFlags(), 0);
}

void TestNodesModel::lookupsSkipDeletedAnchors()
{
    NodesModel model;
    Anchor *deleted = F::anchor("Hall", "same");
    deleted->insert("mac_address", "AA");
    deleted->setDeleteFlag(true);
    Anchor *live = F::anchor("Hall", "same");
    live->insert("mac_address", "AA");
    Anchor *gone = F::anchor("Gone", "gone");
    gone->setDeleteFlag(true);
    // The deleted twin comes first in the list, so a look-up that ignored the flag would return it
    // instead of the live anchor.
    model.setAnchors({deleted, live, gone});

    QCOMPARE(model.findAnchorByUID("same"), live);
    QCOMPARE(model.findAnchorByUID("SAME"), nullptr);
    QCOMPARE(model.findAnchorByMac("AA"), live);
    // An empty MAC matches nothing, although the list holds an anchor without any MAC.
    QCOMPARE(model.findAnchorByMac(""), nullptr);
    QCOMPARE(model.findAnchorsByName("Hall"), QList<Anchor *>{live});
    QCOMPARE(model.findAnchorsByName("Gone"), QList<Anchor *>{});
    // The anchor passed in is left out of the comparison, so it does not clash with its own name.
    // With null nobody is left out and the same name counts as taken.
    QVERIFY(model.isAnchorNameUnique(live, "Hall"));
    QVERIFY(!model.isAnchorNameUnique(nullptr, "Hall"));
}

// The uid look-up answers from an index: every change of the list between two look-ups
// must reach it.
void TestNodesModel::findAnchorByUidFollowsTheList()
{
    NodesModel model;
    Anchor *first = F::anchor("First", "u1");
    Anchor *second = F::anchor("Second", "u2");
    model.insertAnchor(first, true);
    model.insertAnchor(second, true);
    // Asking before the next insertion matters: an index filled at this point has to learn about
    // the anchor added afterwards.
    QCOMPARE(model.findAnchorByUID("u1"), first);

    Anchor *later = F::anchor("Later", "u3");
    model.insertAnchor(later, true);
    QCOMPARE(model.findAnchorByUID("u3"), later);

    // The second anchor is destroyed here. An index entry left behind would hand out a pointer to
    // freed memory.
    model.deleteAnchor(second);
    QCOMPARE(model.findAnchorByUID("u2"), nullptr);

    // Flagged deleted: passed over, and a new anchor under the same uid is found instead.
    model.removeAnchor(first, true);
    QCOMPARE(model.findAnchorByUID("u1"), nullptr);
    Anchor *again = F::anchor("Again", "u1");
    model.insertAnchor(again, true);
    QCOMPARE(model.findAnchorByUID("u1"), again);

    // Two live anchors under one uid: the first in the list.
    Anchor *twin = F::anchor("Twin", "u3");
    model.insertAnchor(twin, true);
    QCOMPARE(model.findAnchorByUID("u3"), later);

    // Replacing the list invalidates all that the index knew, including the uid that two anchors
    // shared.
    Anchor *replacement = F::anchor("Replacement", "u9");
    model.setAnchors({replacement});
    QCOMPARE(model.findAnchorByUID("u3"), nullptr);
    QCOMPARE(model.findAnchorByUID("u1"), nullptr);
    QCOMPARE(model.findAnchorByUID("u9"), replacement);
}

void TestNodesModel::findAnchorByUidFollowsNewUids()
{
    Document document;
    NodesModel *model = document.getNodesModel();
    Anchor *anchor = F::anchor("A", "local");
    Anchor *other = F::anchor("B", "other");
    model->insertAnchor(anchor, true);
    model->insertAnchor(other, true);
    QCOMPARE(model->findAnchorByUID("local"), anchor);

    // The server's uid, as a commit files it.
    anchor->setUID("server");
    // The anchor has its new uid before this call; the old one is passed along so that the entry
    // filed under it can be found and moved.
    document.reindex(anchor, "local");
    QCOMPARE(model->findAnchorByUID("server"), anchor);
    QCOMPARE(model->findAnchorByUID("local"), nullptr);
    QCOMPARE(model->findAnchorByUID("other"), other);

    // A uid changed without telling the model is not answered under its old value.
    other->setUID("renamed");
    // No reindex announced this change. A hit therefore has to be compared with the uid the anchor
    // has now, and a uid unknown to the index must still lead to the anchor.
    QCOMPARE(model->findAnchorByUID("other"), nullptr);
    QCOMPARE(model->findAnchorByUID("renamed"), other);
}

void TestNodesModel::findAnchorByMacUsesOwnProperty()
{
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setAnchors({anchor});
    model.setNodes({node});
    model.createAssociation(anchor, node);
    QCOMPARE(model.findAnchorByMac("001122FFFE3344AB"), anchor);

    // The look-up by MAC reads the anchor's own mac_address, which createAssociation wrote, and
    // not the linked node. Without the property the anchor is not found, though the node is still
    // its child.
    anchor->remove("mac_address");
    QCOMPARE(model.findAnchorByMac("001122FFFE3344AB"), nullptr);
    QCOMPARE(anchor->getChildNode(), node);
}

void TestNodesModel::findAnchorByAddressSkipsTrackableParents()
{
    NodesModel model;
    Anchor *anchor = F::anchor("A", "a");
    TrackableObject *trackable = F::trackable("T", "t");
    // Both nodes share the node id 0x1A, written 001A in the look-up. The tag's node stands first
    // and belongs to a trackable, so the search has to go on to the next node instead of giving
    // up.
    DataNode *tagNode = F::node("tag", "0011223344AB", 0x1A);
    DataNode *anchorNode = F::node("win", "0011223344CD", 0x1A);
    model.setAnchors({anchor});
    model.setTrackableObjects({trackable});
    model.setNodes({tagNode, anchorNode});
    model.createAssociation(trackable, tagNode);
    model.createAssociation(anchor, anchorNode);

    QCOMPARE(model.findAnchorByAddress("001A"), anchor);
    anchor->setDeleteFlag(true);
    QCOMPARE(model.findAnchorByAddress("001A"), nullptr);
}

void TestNodesModel::duplicateAnchorsText()
{
    NodesModel model;
    Anchor *first = F::anchor("Hall", "1");
    Anchor *second = F::anchor("Hall", "2");
    Anchor *third = F::anchor("Hall", "3");
    Anchor *single = F::anchor("Yard", "4");
    Anchor *deleted = F::anchor("Yard", "5");
    deleted->setDeleteFlag(true);
    model.setAnchors({first, second, third, single, deleted});
    model.setNodes({F::node("n1", "001122FFFE3344AB"), F::node("n3", "001122fffe3344ac")});
    model.createAssociation(first, model.findNodeByUID("n1"));
    model.createAssociation(third, model.findNodeByUID("n3"));

    QCOMPARE(model.getDuplicateAnchorsText(),
             QStringLiteral("\"Hall\" (3 items): 001122FFFE3344AB, 001122FFFE3344AC, ...\n"));

    // Names and flags are read anew on each call: Hall shrinks to two anchors, both with a MAC and
    // so without dots, and Yard becomes a pair without any node, shown by dots alone. Atrium
    // occurs once and is not listed.
    deleted->setDeleteFlag(false);
    second->insert("name", "Atrium");
    QCOMPARE(model.getDuplicateAnchorsText(),
             QStringLiteral("\"Hall\" (2 items): 001122FFFE3344AB, 001122FFFE3344AC\n"
                            "\"Yard\" (2 items): ...\n"));

    deleted->setDeleteFlag(true);
    QCOMPARE(NodesModel().getDuplicateAnchorsText(), QString());
}

void TestNodesModel::duplicateAnchorsTextGroupsUnnamed()
{
    NodesModel model;
    // A null name, an empty one and the literal N/A fall into one group of three, shown as N/A.
    model.setAnchors({F::anchor(QString(), "1"), F::anchor("", "2"), F::anchor("N/A", "3"),
                      F::anchor("B", "4"), F::anchor("B", "5"), F::anchor("a", "6"), F::anchor("a", "7")});

    // Sorted case-sensitively: capitals before lower case.
    QCOMPARE(model.getDuplicateAnchorsText(),
             QStringLiteral("\"B\" (2 items): ...\n\"N/A\" (3 items): ...\n\"a\" (2 items): ...\n"));
}

void TestNodesModel::duplicateAnchorsTextAmongMany_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("repeatOf");
    // An index gives the anchor that takes over the name numbered repeatOf, -1 means no repeat,
    // and -2 adds a further anchor with that name that is flagged deleted.
    QTest::addColumn<int>("repeatAt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all different") << 3000 << -1 << -1 << QString();
    // Anchor 2999 is renamed to "Anchor 0", so two anchors at opposite ends of the list share it
    // and 2999 different names remain.
    QTest::newRow("the last repeats the first") << 3000 << 0 << 2999 << "\"Anchor 0\" (2 items): ...\n";
    QTest::newRow("neighbours") << 3000 << 1500 << 1501 << "\"Anchor 1500\" (2 items): ...\n";
    QTest::newRow("a deleted one does not count") << 3000 << 7 << -2 << QString();
}

// Enough names that many share a slot of the table the check keeps their hashes in.
void TestNodesModel::duplicateAnchorsTextAmongMany()
{
    QFETCH(int, count);
    QFETCH(int, repeatOf);
    QFETCH(int, repeatAt);
    QFETCH(QString, expected);
    QList<Anchor *> anchors;
    for (int i = 0; i < count; ++i)
        anchors << F::anchor(QStringLiteral("Anchor %1").arg(i), QString::number(i));
    if (repeatAt >= 0) {
        anchors[repeatAt]->insert("name", QStringLiteral("Anchor %1").arg(repeatOf));
    } else if (repeatAt == -2) {
        Anchor *copy = F::anchor(QStringLiteral("Anchor %1").arg(repeatOf), "copy");
        copy->setDeleteFlag(true);
        anchors << copy;
    }
    NodesModel model;
    // The list is handed over after the renaming, so the model sees the finished names and takes
    // ownership of the extra copy too.
    model.setAnchors(anchors);
    QCOMPARE(model.getDuplicateAnchorsText(), expected);
}

void TestNodesModel::checkAnchorNameUniqueness_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{"Yard"} << "Hall" << "Hall";
    QTest::newRow("taken") << QStringList{"Hall"} << "Hall" << "Hall (2)";
    // The number counts up from 2 until the name is free: Hall and Hall (2) are taken, so Hall (3)
    // results. An empty name follows the same rule and becomes the bare suffix with its leading
    // blank.
    QTest::newRow("taken twice") << QStringList{"Hall", "Hall (2)"} << "Hall" << "Hall (3)";
    QTest::newRow("empty and unique") << QStringList{"Hall"} << "" << "";
    QTest::newRow("empty and taken") << QStringList{""} << "" << " (2)";
}

void TestNodesModel::checkAnchorNameUniqueness()
{
    QFETCH(QStringList, others);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    NodesModel model;
    for (const QString &name : others)
        model.insertAnchor(F::anchor(name), true);
    // A deleted anchor with the wanted name is present in all rows and must not block it;
    // otherwise the row "free" would give Hall (2).
    Anchor *deletedTwin = F::anchor(wanted);
    model.insertAnchor(deletedTwin, true);
    model.removeAnchor(deletedTwin, true);
    Anchor *anchor = F::anchor(wanted);
    model.insertAnchor(anchor, true);
    NodesModelRecorder recorder(&model);

    // This call just proposes a name, and the anchor still has the old one afterwards.
    // checkAnchorNameUniqueness writes the proposal into the anchor but announces nothing, so
    // telling the views is left to the caller.
    QCOMPARE(model.findUniqueAnchorName(anchor), expected);
    QCOMPARE(anchor->getName(), wanted);
    model.checkAnchorNameUniqueness(anchor);
    QCOMPARE(anchor->getName(), expected);
    QVERIFY(recorder.events.isEmpty());
}

void TestNodesModel::setSelectedNodesSelectsOwners()
{
    NodesModel model;
    Anchor *a1 = F::anchor("A1", "a1");
    Anchor *a2 = F::anchor("A2", "a2");
    TrackableObject *t = F::trackable("T", "t");
    DataNode *nA1 = F::node("nA1", "001122FFFE3344A1");
    DataNode *nA2 = F::node("nA2", "001122FFFE3344A2");
    DataNode *nT = F::node("nT", "001122FFFE3344A3");
    DataNode *free = F::node("free", "001122FFFE3344A4");
    model.setAnchors({a1, a2});
    model.setTrackableObjects({t});
    model.setNodes({nA1, nA2, nT, free});
    model.createAssociation(a1, nA1);
    model.createAssociation(a2, nA2);
    model.createAssociation(t, nT);
    NodesModelRecorder recorder(&model);
    QObject view;

    // Selecting nodes from a view selects their owners as well. There is one event per kind,
    // naming the first item, and the free node has no owner to add. The node selection keeps the
    // order given.
    model.setSelectedNodes(&view, {nA1, free, nA2, nT});

    QCOMPARE(recorder.events, (QStringList{"node:0:nA1", "anchor:0:A1", "track:0:T"}));
    QCOMPARE(model.getSelectedAnchors(), (QList<Anchor *>{a1, a2}));
    QCOMPARE(model.getSelectedTrackables(), QList<TrackableObject *>{t});
    QCOMPARE(model.getSelectedNodes(), (QList<DataNode *>{nA1, free, nA2, nT}));
    QCOMPARE(model.findFirstSelectedNode(), nA1);

    // Selecting the trackable from a view puts its node first, anchors' nodes after.
    recorder.take();
    model.setSelectedTrackables(&view, {t});
    QCOMPARE(recorder.events, (QStringList{"track:0:T", "node:0:nT"}));
    // The node selection is rebuilt from the selected owners. The nodes of the kind just chosen
    // lead, and the free node drops out because no selected item owns it.
    QCOMPARE(model.getSelectedNodes(), (QList<DataNode *>{nT, nA1, nA2}));
}

void TestNodesModel::setSelectedNodesFromModelOnlyAnnouncesNodes()
{
    NodesModel model;
    Anchor *a1 = F::anchor("A1", "a1");
    DataNode *nA1 = F::node("nA1", "001122FFFE3344A1");
    model.setAnchors({a1});
    model.setNodes({nA1});
    model.createAssociation(a1, nA1);
    NodesModelRecorder recorder(&model);

    // With the model itself as the sender the selection is not passed on to the owners. That is
    // what ends the round trip between linked selections.
    model.setSelectedNodes(&model, {nA1});

    QCOMPARE(recorder.events, QStringList{"node:0:nA1"});
    QVERIFY(model.getSelectedAnchors().isEmpty());
    QCOMPARE(model.getSelectedNodes(), QList<DataNode *>{nA1});
}

void TestNodesModel::emptyAnchorSelectionKeepsTrackableNodes()
{
    NodesModel model;
    Anchor *a = F::anchor("A", "a");
    TrackableObject *t = F::trackable("T", "t");
    DataNode *nA = F::node("nA", "001122FFFE3344A1");
    DataNode *nT = F::node("nT", "001122FFFE3344A2");
    model.setAnchors({a});
    model.setTrackableObjects({t});
    model.setNodes({nA, nT});
    model.createAssociation(a, nA);
    model.createAssociation(t, nT);
    QObject view;
    model.setSelectedAnchors(&view, {a});
    // Sent by the model, this sets the trackable without touching the nodes. Selecting the anchor
    // again from the view then collects the nodes of both kinds, the anchor's first.
    model.setSelectedTrackables(&model, {t});
    model.setSelectedAnchors(&view, {a});
    QCOMPARE(model.getSelectedNodes(), (QList<DataNode *>{nA, nT}));
    NodesModelRecorder recorder(&model);

    // Emptying one kind must not empty the other. The trackable stays selected, and its node
    // becomes the first and sole one in the rebuilt node selection.
    model.setSelectedAnchors(&view, {});

    QCOMPARE(recorder.events, (QStringList{"anchor:0:null", "node:0:nT"}));
    QCOMPARE(model.getSelectedNodes(), QList<DataNode *>{nT});
    QCOMPARE(model.getSelectedTrackables(), QList<TrackableObject *>{t});
}

void TestNodesModel::refreshEmptiesSelectionsInOrder()
{
    NodesModel model;
    Anchor *a = F::anchor("A", "a");
    TrackableObject *t = F::trackable("T", "t");
    DataNode *nA = F::node("nA", "001122FFFE3344A1");
    model.setAnchors({a});
    model.setTrackableObjects({t});
    model.setNodes({nA});
    model.createAssociation(a, nA);
    QObject view;
    model.setSelectedAnchors(&view, {a});
    model.setSelectedTrackables(&model, {t});
    NodesModelRecorder recorder(&model);

    model.refresh(&view);

    // For each kind the selection is emptied before the refresh is announced, so a view that
    // reloads finds no stale selection. The node events come once, at the end: emptying the
    // anchors must not set off a node selection in between.
    QCOMPARE(recorder.events, (QStringList{"anchor:0:null", "anchor:5:null", "track:0:null",
                                           "track:5:null", "node:0:null", "node:5:null"}));
    QVERIFY(model.getSelectedAnchors().isEmpty());
    QVERIFY(model.getSelectedTrackables().isEmpty());
    QVERIFY(model.getSelectedNodes().isEmpty());
}

void TestNodesModel::blockAnchorsIsViewStateOnly()
{
    NodesModel model;
    Anchor *a = F::anchor("A", "a");
    Anchor *deleted = F::anchor("D", "d");
    deleted->setDeleteFlag(true);
    model.setAnchors({a, deleted});
    NodesModelRecorder recorder(&model);

    model.blockAnchors(true);
    QVERIFY(a->value("blocked").toBool());
    QVERIFY(deleted->value("blocked").toBool());
    // Unblocking removes the property instead of storing false, so the anchor looks as it did
    // before. Deleted anchors are covered in both directions.
    model.blockAnchors(false);

    QVERIFY(!a->contains("blocked"));
    QVERIFY(!deleted->contains("blocked"));
    QCOMPARE(recorder.events, (QStringList{"anchor:3:A", "anchor:3:D", "anchor:3:A", "anchor:3:D"}));
    QCOMPARE(a->getChangedFlags(), 0);
    QVERIFY(!model.hasFileChanges());
}

void TestNodesModel::anchorDraggedOnPlanIsAnEdit()
{
    NodesModel model;
    Anchor *a = F::anchor("A", "a");
    model.setAnchors({a});
    NodesModelRecorder recorder(&model);

    model.onAnchorPositionChanged("a", QPointF(1250.5, -40));
    // The plan names the anchor by its uid, and an unknown one is ignored without an event. The
    // position is stored with its fraction, as 1250.5 shows.
    model.onAnchorPositionChanged("unknown", QPointF(1, 1));

    QCOMPARE(a->value("loc_x").toDouble(), 1250.5);
    QCOMPARE(a->value("loc_y").toDouble(), -40.0);
    QVERIFY(a->isChanged());
    QCOMPARE(recorder.events, (QStringList{"anchor:3:A", "entity:Anchor"}));
}

void TestNodesModel::syncChangesCoverEveryCollection()
{
    NodesModel model;
    Anchor *a = F::anchor("A", "a");
    TrackableObject *t = F::trackable("T", "t");
    DataNode *n = F::node("n", "001122FFFE3344A1");
    model.setAnchors({a});
    model.setTrackableObjects({t});
    model.setNodes({n});
    QVERIFY(!model.hasSyncChanges());

    a->setDeleteFlag(true);
    QVERIFY(model.hasSyncChanges());
    // Resetting all flags takes back the deletion, so that the next check depends on the trackable
    // alone; the same is done before the node's turn. Each of the three flags is thus tried on a
    // different collection.
    a->setChangedFlags(0);
    t->setInsertFlag(true);
    QVERIFY(model.hasSyncChanges());
    t->setChangedFlags(0);
    n->setUpdateFlag(true);
    QVERIFY(model.hasSyncChanges());
    // Loading never counts as a change of the file.
    QVERIFY(!model.hasFileChanges());
}

void TestNodesModel::anchorNamesFollowTheProject()
{
    // Renamed, deleted, destroyed and reloaded: the name look-ups answer for the project as it
    // stands after each change.
    NodesModel model;
    Anchor *hall = F::anchor("Hall", "h");
    Anchor *yard = F::anchor("Yard", "y");
    model.setAnchors({hall, yard});

    yard->setName("Dock");
    model.updateAnchor(yard, true);
    QCOMPARE(model.findAnchorsByName("Dock"), QList<Anchor *>{yard});
    QVERIFY(model.findAnchorsByName("Yard").isEmpty());
    QVERIFY(model.isAnchorNameUnique(nullptr, "Yard"));
    // Asked on behalf of Hall, the name belongs to another anchor and counts as taken.
    QVERIFY(!model.isAnchorNameUnique(hall, "Dock"));

    Anchor *second = F::anchor("Dock", "d2");
    model.insertAnchor(second, true);
    model.checkAnchorNameUniqueness(second);
    QCOMPARE(second->getName(), QStringLiteral("Dock (2)"));
    QCOMPARE(model.findAnchorsByName("Dock (2)"), QList<Anchor *>{second});

    // The removed anchor is still in the list but gives its name back, so the third one may be
    // called Dock although the second is still Dock (2).
    model.removeAnchor(yard, true);
    QVERIFY(model.findAnchorsByName("Dock").isEmpty());
    Anchor *third = F::anchor("Dock", "d3");
    model.insertAnchor(third, true);
    model.checkAnchorNameUniqueness(third);
    QCOMPARE(third->getName(), QStringLiteral("Dock"));

    // Destroying the second anchor frees Dock (2). The fourth clashes with the third and gets that
    // same suffix again instead of going on to 3.
    model.deleteAnchor(second);
    Anchor *fourth = F::anchor("Dock", "d4");
    model.insertAnchor(fourth, true);
    model.checkAnchorNameUniqueness(fourth);
    QCOMPARE(fourth->getName(), QStringLiteral("Dock (2)"));

    Anchor *reloaded = F::anchor("Hall", "r");
    // The fourth anchor is in both lists and survives with its name. The third is destroyed, so
    // Dock itself is no longer in use.
    model.setAnchors({reloaded, fourth});
    QCOMPARE(model.findAnchorsByName("Hall"), QList<Anchor *>{reloaded});
    QVERIFY(model.findAnchorsByName("Dock").isEmpty());
    // An anchor only asked about stays the test's: the model owns what it was given.
    const std::unique_ptr<Anchor> probe(F::anchor("Dock (2)"));
    // The suffix is appended to the full wanted name. A number already in it is not raised, so the
    // result is Dock (2) (2) and not Dock (3).
    QCOMPARE(model.findUniqueAnchorName(probe.get()), QStringLiteral("Dock (2) (2)"));
}

void TestNodesModel::anchorsRenamedUnseenCountInNameChecks()
{
    // As a batch rename does it: every anchor takes its new name first, then each is checked.
    NodesModel model;
    Anchor *kept = F::anchor("Yard", "k");
    Anchor *first = F::anchor("One", "a");
    Anchor *second = F::anchor("Two", "b");
    model.setAnchors({kept, first, second});

    // Neither rename is announced, so an index of names that relied on updates would still hold
    // One and Two here.
    second->setName("Yard (2)");
    first->setName("Yard");
    // Yard belongs to the untouched anchor, and Yard (2) was just given to the second one, so the
    // first must go on to Yard (3). The second is then alone with its name and keeps it, whereas a
    // check against the old names would have produced Yard (2) twice.
    model.checkAnchorNameUniqueness(first);
    model.checkAnchorNameUniqueness(second);

    QCOMPARE(first->getName(), QStringLiteral("Yard (3)"));
    QCOMPARE(second->getName(), QStringLiteral("Yard (2)"));
    QCOMPARE(model.findAnchorsByName("Yard"), QList<Anchor *>{kept});

    // A name typed into an anchor that nobody announced yet counts for a dialog's check too.
    kept->setName("Dock");
    QVERIFY(!model.isAnchorNameUnique(first, "Dock"));
    QCOMPARE(model.findAnchorsByName("Dock"), QList<Anchor *>{kept});
    const std::unique_ptr<Anchor> probe(F::anchor("Dock"));
    // The probe is not part of the model, yet its name is measured against the model's anchors,
    // including the one renamed a moment ago.
    QCOMPARE(model.findUniqueAnchorName(probe.get()), QStringLiteral("Dock (2)"));
}

MORVANDE_TEST_MAIN(TestNodesModel)
#include "tst_nodesmodel.moc"
