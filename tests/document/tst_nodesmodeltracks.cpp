/*
 * Drives a NodesModel through trackable operations and compares the resulting objects, node links
 * and recorded events with exact expected values. Each test builds its own model on the stack and
 * fills it with objects that the model then owns, apart from plain helpers such as a selection
 * sender. Where events matter, the recorder is attached right before the call under test, so setup
 * noise stays out of the ordered list. Event strings read "track:code:name" or "node:code:name",
 * while "entity:Type" reports a change that counts as an edit. The clock and the settings
 * singleton outlive a test and are reset after it.
 */
#include "app/vornsetting.h"
#include "common/clock.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "support/nodeitemfactory.h"
#include "support/nodesmodelrecorder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

namespace {

using F = NodeItemFactory;

// Counts destructions in a static member, so a test can tell whether the model destroyed an object
// without touching a pointer that may be gone. The count carries over between tests, so a test
// sets it to 0 before creating instances.
class CountedTrackable : public TrackableObject
{
public:
    explicit CountedTrackable(const QString &uid) { insert(QStringLiteral("uid"), uid); }
    ~CountedTrackable() override { ++destroyed; }
    static int destroyed;
};
int CountedTrackable::destroyed = 0;

} // namespace

// The trackable side of the nodes model.
class TestNodesModelTracks : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void insertTrackFillsDefaults_data();
    void insertTrackFillsDefaults();
    void removeBadgeTrackableClearsBadgeFirst();
    void removeWithoutNodeOnlyAnnouncesRemoval();
    void removedTrackableLeavesLookups();
    void deleteTrackReleasesSelectionNodeAndBadge();
    void setTrackableObjectsDestroysOnlyReplaced();
    void areaQueryListsTrackablesWithoutPosition();
    void freeTracksFollowInactivityTimeout();
    void moveContentMovesStationaryTrackablesOnly();
    void trackableNameUniqueness_data();
    void trackableNameUniqueness();
    void checkTrackableNameKeepsUniqueEmptyName();
    void duplicateTrackablesText();
    void selectionFromModelKeepsNodeSelection();
    void reindexAreaRewritesTraces();
    void trackableNamesFollowTheProject();
};

// QtTest runs this after each test function and data row, even when a failed QCOMPARE has returned
// early. Without it the 600 second timeout of one test would change the free trackables seen by
// later ones.
void TestNodesModelTracks::cleanup()
{
    Clock::reset();
    VornSetting::getInstance()->remove("inactivity_timeout");
}

void TestNodesModelTracks::insertTrackFillsDefaults_data()
{
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QStringList>("events");
    // With mark set, the insertion counts as an edit: a second event follows, the trackable is
    // flagged as inserted and the model reports file changes. Without it only the views are told.
    QTest::newRow("edit") << true << QStringList{"track:1:T", "entity:Trackable"};
    QTest::newRow("view state") << false << QStringList{"track:1:T"};
}

void TestNodesModelTracks::insertTrackFillsDefaults()
{
    QFETCH(bool, mark);
    QFETCH(QStringList, events);
    NodesModel model;
    NodesModelRecorder recorder(&model);
    TrackableObject *trackable = F::trackable("T");
    // Type and category are present but empty here, so the defaults have to replace empty values
    // and not just missing keys.
    trackable->insert("type", "");
    trackable->insert("category", "");

    model.insertTrack(trackable, mark);

    QCOMPARE(trackable->getType(), QStringLiteral("NAV"));
    QCOMPARE(trackable->getCategory(), QStringLiteral("UNSPECIFIED"));
    // The pattern fits 16 bytes written as unpadded URL-safe base64. 21 characters carry 126 bits,
    // and the last one holds the remaining 2 bits in its upper positions, which leaves only A, Q,
    // g and w for it.
    QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{21}[AQgw]$").match(trackable->getUID()).hasMatch());
    QCOMPARE(model.getAllTracks(), QList<TrackableObject *>{trackable});
    QCOMPARE(recorder.events, events);
    QCOMPARE(trackable->isInserted(), mark);
    QCOMPARE(model.hasFileChanges(), mark);
}

void TestNodesModelTracks::removeBadgeTrackableClearsBadgeFirst()
{
    NodesModel model;
    TrackableObject *badge = F::trackable("Badge", "b");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setTrackableObjects({badge});
    model.setNodes({node});
    model.createAssociation(badge, node);
    model.setUserBadge(badge);
    QCOMPARE(model.getUserBadgeUID(), QStringLiteral("b"));
    NodesModelRecorder recorder(&model);

    model.removeTrack(badge, true);

    // The order is the contract: the badge is withdrawn first, then the node is released, and only
    // then is the trackable reported as updated (3) and removed (2). A listener is thus never told
    // of the removal while the badge or the node link still refers to the trackable.
    QCOMPARE(recorder.events, (QStringList{"badge:null", "node:3:n", "entity:Association", "track:3:Badge",
                                           "track:2:Badge", "entity:Trackable"}));
    QVERIFY(model.getUserBadgeUID().isEmpty());
    // removeTrack only flags the trackable as deleted, so reading it after the call is valid.
    // Compare deleteTrack, which destroys it.
    QVERIFY(badge->isDeleted());
    QVERIFY(!node->parent());
    QVERIFY(!badge->contains("mac_address"));
}

// Without a node or badge to release, the association events and the update event drop out of the
// list.
void TestNodesModelTracks::removeWithoutNodeOnlyAnnouncesRemoval()
{
    NodesModel model;
    TrackableObject *trackable = F::trackable("T", "t");
    model.setTrackableObjects({trackable});
    NodesModelRecorder recorder(&model);

    model.removeTrack(trackable, true);
    // A null trackable is accepted and adds nothing to the events compared below.
    model.removeTrack(nullptr, true);

    QCOMPARE(recorder.events, (QStringList{"track:2:T", "entity:Trackable"}));
}

void TestNodesModelTracks::removedTrackableLeavesLookups()
{
    NodesModel model;
    TrackableObject *trackable = F::trackable("T", "t", "H");
    model.setTrackableObjects({trackable});
    // Checked before the removal as well, so that the empty result afterwards is known to come
    // from the removal.
    QCOMPARE(model.getFreeTracks(), QList<TrackableObject *>{trackable});

    model.removeTrack(trackable, true);

    // The flagged trackable stays in the full list, while the lookups by uid and by area and the
    // free list skip it. Code that walks getAllTracks() therefore has to expect deleted entries.
    QCOMPARE(model.getAllTracks(), QList<TrackableObject *>{trackable});
    QCOMPARE(model.findTrackByUID("t"), nullptr);
    QVERIFY(model.getTracks({"H"}).isEmpty());
    QVERIFY(model.getFreeTracks().isEmpty());
}

// deleteTrack destroys the object at once, so everything that points to it must let go: the
// selection, the node's parent link and the badge.
void TestNodesModelTracks::deleteTrackReleasesSelectionNodeAndBadge()
{
    NodesModel model;
    CountedTrackable::destroyed = 0;
    auto *gone = new CountedTrackable("gone");
    auto *kept = new CountedTrackable("kept");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    model.setTrackableObjects({gone, kept});
    model.setNodes({node});
    model.createAssociation(gone, node);
    model.setUserBadge(gone);
    QObject view;
    model.setSelectedTrackables(&view, {gone, kept});
    NodesModelRecorder recorder(&model);

    model.deleteTrack(gone);
    model.deleteTrack(nullptr);

    QCOMPARE(CountedTrackable::destroyed, 1);
    // Only the badge change is announced. Unlike removeTrack, this path emits no track, node or
    // entity event, so views learn of the deletion in no other way here.
    QCOMPARE(recorder.events, QStringList{"badge:null"});
    QCOMPARE(model.getAllTracks(), QList<TrackableObject *>{kept});
    QCOMPARE(model.getSelectedTrackables(), QList<TrackableObject *>{kept});
    QVERIFY(!node->parent());
    QCOMPARE(model.findNodeByUID("n"), node);
}

// The new list is compared with the old one by object: one present in both survives, one missing
// from the new list is destroyed. The replacement itself emits no events.
void TestNodesModelTracks::setTrackableObjectsDestroysOnlyReplaced()
{
    CountedTrackable::destroyed = 0;
    {
        // The inner scope ends the model's life before the last check. The count goes from 1
        // (first, replaced) to 2 (second, destroyed with its owner).
        NodesModel model;
        auto *first = new CountedTrackable("1");
        auto *second = new CountedTrackable("2");
        DataNode *node = F::node("n", "001122FFFE3344AB");
        model.setNodes({node});
        model.setTrackableObjects({first, second});
        model.createAssociation(first, node);
        NodesModelRecorder recorder(&model);

        model.setTrackableObjects({second});

        QCOMPARE(CountedTrackable::destroyed, 1);
        QVERIFY(recorder.events.isEmpty());
        // The node outlives the trackable it was associated with, so the link has to be cut before
        // that trackable is destroyed.
        QVERIFY(!node->parent());
    }
    QCOMPARE(CountedTrackable::destroyed, 2);
}

void TestNodesModelTracks::areaQueryListsTrackablesWithoutPosition()
{
    NodesModel model;
    TrackableObject *inHall = F::trackable("hall", "1", "H");
    TrackableObject *inYard = F::trackable("yard", "2", "Y");
    TrackableObject *unplaced = F::trackable("unplaced", "3");
    TrackableObject *noArea = F::trackable("no area", "4", "");
    model.setTrackableObjects({inHall, inYard, unplaced, noArea});

    // Trackables without an area are returned along with those of the requested area, in the order
    // of the model. With no area requested, just those two are left.
    QCOMPARE(model.getTracks({"H"}), (QList<TrackableObject *>{inHall, unplaced, noArea}));
    QCOMPARE(model.getTracks({}), (QList<TrackableObject *>{unplaced, noArea}));
}

void TestNodesModelTracks::freeTracksFollowInactivityTimeout()
{
    NodesModel model;
    TrackableObject *quiet = F::trackable("quiet", "q");
    TrackableObject *heard = F::trackable("heard", "h");
    TrackableObject *unassociated = F::trackable("none", "u");
    DataNode *quietNode = F::node("qn", "001122FFFE3344A1");
    DataNode *heardNode = F::node("hn", "001122FFFE3344A2");
    // One node was last heard 3600 seconds ago and the other 10 seconds ago, on either side of the
    // 600 second timeout set further down.
    quietNode->insert("last_heard", Clock::currentDateTime().addSecs(-3600));
    heardNode->insert("last_heard", Clock::currentDateTime().addSecs(-10));
    model.setTrackableObjects({quiet, heard, unassociated});
    model.setNodes({quietNode, heardNode});
    model.createAssociation(quiet, quietNode);
    model.createAssociation(heard, heardNode);

    // While no timeout is set, silence excludes nobody. With 600 seconds the quiet one drops out
    // because 3600 > 600, the heard one stays because 10 < 600, and the one without a node has no
    // time to compare and stays too.
    QCOMPARE(model.getFreeTracks(), (QList<TrackableObject *>{quiet, heard, unassociated}));
    VornSetting::getInstance()->insert("inactivity_timeout", 600);
    QCOMPARE(model.getFreeTracks(), (QList<TrackableObject *>{heard, unassociated}));
}

void TestNodesModelTracks::moveContentMovesStationaryTrackablesOnly()
{
    NodesModel model;
    TrackableObject *parked = F::trackable("parked", "1", "H", 100, 200);
    parked->setStationary(true);
    TrackableObject *walking = F::trackable("walking", "2", "H", 100, 200);
    TrackableObject *elsewhere = F::trackable("elsewhere", "3", "Y", 100, 200);
    elsewhere->setStationary(true);
    model.setTrackableObjects({parked, walking, elsewhere});
    NodesModelRecorder recorder(&model);

    // The value is added to the coordinate: 100 + 250 = 350. Only a trackable that is both
    // stationary and in area H moves, so each of the other two fails exactly one condition.
    model.moveContent("H", "offset_x", 250);

    QCOMPARE(parked->getPosition().value("x").toInt(), 350);
    QCOMPARE(parked->getPosition().value("y").toInt(), 200);
    QCOMPARE(parked->getPosition().value("sl_id").toString(), QStringLiteral("H"));
    QCOMPARE(walking->getPosition().value("x").toInt(), 100);
    QCOMPARE(elsewhere->getPosition().value("x").toInt(), 100);
    QVERIFY(parked->isChanged() && !walking->isChanged());
    // One update is recorded for the one trackable that moved, with no events for the others.
    QCOMPARE(recorder.events, (QStringList{"track:3:parked", "entity:Trackable"}));
}

void TestNodesModelTracks::trackableNameUniqueness_data()
{
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<bool>("otherDeleted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unique");
    QTest::newRow("taken") << "Bob" << false << "Bob" << false;
    // A trackable flagged as deleted gives its name free for others.
    QTest::newRow("taken by a deleted one") << "Bob" << true << "Bob" << true;
    QTest::newRow("other letter case") << "bob" << false << "Bob" << true;
    // The other trackable has no name at all and still collides with an empty one, so the checked
    // name becomes " (2)".
    QTest::newRow("absent name reads empty") << QString() << false << "" << false;
}

void TestNodesModelTracks::trackableNameUniqueness()
{
    QFETCH(QString, otherName);
    QFETCH(bool, otherDeleted);
    QFETCH(QString, name);
    QFETCH(bool, unique);
    NodesModel model;
    TrackableObject *self = F::trackable(name, "self");
    TrackableObject *other = F::trackable(otherName, "other");
    other->setDeleteFlag(otherDeleted);
    model.setTrackableObjects({self, other});

    // The trackable passed in is left out of the comparison. Otherwise its own name would make
    // every row report a collision.
    QCOMPARE(model.isTrackableNameUnique(self, name), unique);
    model.checkTrackableName(self);
    QCOMPARE(self->getName(), unique ? name : name + " (2)");
}

// When nothing collides, the check must not write the name back, since that would add an empty
// "name" key to a trackable that had none.
void TestNodesModelTracks::checkTrackableNameKeepsUniqueEmptyName()
{
    NodesModel model;
    TrackableObject *self = F::trackable(QString(), "self");
    model.setTrackableObjects({self, F::trackable("Bob", "other")});

    model.checkTrackableName(self);

    QVERIFY(!self->contains("name"));
}

void TestNodesModelTracks::duplicateTrackablesText()
{
    NodesModel model;
    TrackableObject *withNode = F::trackable("Bob", "1");
    TrackableObject *withoutNode = F::trackable("Bob", "2");
    TrackableObject *deleted = F::trackable("Bob", "3");
    deleted->setDeleteFlag(true);
    model.setTrackableObjects({withNode, withoutNode, deleted, F::trackable(QString(), "4"),
                               F::trackable("", "5"), F::trackable("Single", "6")});
    DataNode *node = F::node("n", "001122fffe3344ab");
    model.setNodes({node});
    model.createAssociation(withNode, node);

    // Three trackables are called Bob, but the deleted one is not counted, which leaves 2. The
    // node's address is printed in upper case although it was given in lower case. The null and
    // the empty name share the "N/A" group, and the single name is not reported.
    QCOMPARE(model.getDuplicateTracablesText(),
             QStringLiteral("\"Bob\" (2 items): 001122FFFE3344AB, ...\n\"N/A\" (2 items): ...\n"));
    QCOMPARE(NodesModel().getDuplicateTracablesText(), QString());
}

// The first argument names the sender. When the model itself selects trackables, the node
// selection stays as it is; when a view does, the nodes associated with the trackables become
// selected.
void TestNodesModelTracks::selectionFromModelKeepsNodeSelection()
{
    NodesModel model;
    TrackableObject *trackable = F::trackable("T", "t");
    DataNode *node = F::node("n", "001122FFFE3344AB");
    DataNode *other = F::node("o", "001122FFFE3344AC");
    model.setTrackableObjects({trackable});
    model.setNodes({node, other});
    model.createAssociation(trackable, node);
    model.setSelectedNodes(&model, {other});
    NodesModelRecorder recorder(&model);

    model.setSelectedTrackables(&model, {trackable});
    QCOMPARE(model.getSelectedNodes(), QList<DataNode *>{other});
    // take() also empties the recorder, so the second comparison starts from nothing. The
    // trackable is announced again there although the same one was already selected.
    QCOMPARE(recorder.take(), QStringList{"track:0:T"});

    QObject view;
    model.setSelectedTrackables(&view, {trackable});
    QCOMPARE(model.getSelectedNodes(), QList<DataNode *>{node});
    QCOMPARE(recorder.take(), (QStringList{"track:0:T", "node:0:n"}));
}

void TestNodesModelTracks::reindexAreaRewritesTraces()
{
    NodesModel model;
    TrackableObject *trackable = F::trackable("T", "t", "old");
    model.setTrackableObjects({trackable});
    SubLocation area;
    area.insert("uid", "new");

    // The area already carries its new uid when reindex is called, and the old one is passed along
    // to find the positions that still refer to it.
    model.reindex(&area, "old");

    QCOMPARE(trackable->getPosition().value("sl_id").toString(), QStringLiteral("new"));
}

// Follows name lookups through every way a name can appear or vanish: update, insertion, flagged
// removal, destruction and replacement of the whole list. A stale name would show up as a wrong
// uniqueness answer or a wrong suffix.
void TestNodesModelTracks::trackableNamesFollowTheProject()
{
    NodesModel model;
    TrackableObject *bob = F::trackable("Bob", "b");
    TrackableObject *eve = F::trackable("Eve", "e");
    model.setTrackableObjects({bob, eve});

    // The property is changed first and then reported through updateTrack. After that the old name
    // is free and the new one is taken.
    eve->insert("name", "Ann");
    model.updateTrack(eve, true);
    QVERIFY(model.isTrackableNameUnique(bob, "Eve"));
    QVERIFY(!model.isTrackableNameUnique(bob, "Ann"));

    TrackableObject *another = F::trackable("Ann", "a2");
    model.insertTrack(another, true);
    model.checkTrackableName(another);
    QCOMPARE(another->getName(), QStringLiteral("Ann (2)"));

    // Ann becomes free because the only other holder had been renamed to "Ann (2)" before.
    model.removeTrack(eve, true);
    QVERIFY(model.isTrackableNameUnique(bob, "Ann"));
    model.deleteTrack(another);
    TrackableObject *later = F::trackable("Bob", "l");
    model.insertTrack(later, true);
    model.checkTrackableName(later);
    QCOMPARE(later->getName(), QStringLiteral("Bob (2)"));

    TrackableObject *reloaded = F::trackable("Ann", "r");
    model.setTrackableObjects({reloaded});
    // With null as the first argument no trackable is left out, so each name held in the model
    // counts as taken.
    QVERIFY(model.isTrackableNameUnique(nullptr, "Bob"));
    QVERIFY(!model.isTrackableNameUnique(nullptr, "Ann"));
}

MORVANDE_TEST_MAIN(TestNodesModelTracks)
#include "tst_nodesmodeltracks.moc"
