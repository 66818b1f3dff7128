/*
 * Drives a floor-plan scene through its trackable markers and badge pin and checks what ends up on
 * it. A test builds a document from JSON, shows the Hall's plan, then sends position messages to
 * the nodes model, raises model events or triggers menu actions wired to scene slots. It reads the
 * outcome back from the scene's items and from the model. Markers start hidden, and a hidden
 * marker moves at once while a visible one is animated, so tests that compare positions without
 * waiting depend on that.
 */
#include "app/vornsetting.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsstationarytrackitem.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QJsonObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// T1 and T2 carry nodes and stand in the hall, T3 carries one in the annex, Bare has none.
// The hall's plan has the image scale 0.1: one scene unit is 10 mm.
const char *const kProject = R"({
    "nodes": [{"mac": "00AA000000000001", "heard": 0}, {"mac": "00AA000000000002", "heard": 0},
              {"mac": "00AA000000000003", "heard": 0}],
    "trackables": [{"name": "T1", "area": "Hall", "mac": "00AA000000000001", "x": 1000, "y": 500},
                   {"name": "T2", "area": "Hall", "mac": "00AA000000000002", "x": 2000},
                   {"name": "T3", "area": "Annex", "mac": "00AA000000000003"},
                   {"name": "Bare", "area": "Hall"}]})";

// The payload goes into params.data beside the subscription name, the nesting in which
// onReceivePos() is fed here.
QJsonObject positionMessage(const QJsonObject &data)
{
    return QJsonObject{{"params", QJsonObject{{"subscription", "pos"}, {"data", data}}}};
}

// Members are destroyed in reverse order: the reset first, then the scene, and the document last.
// The scene is given a plain pointer to the document and must not outlive it.
struct Fixture
{
    explicit Fixture(const QString &json = QString::fromLatin1(kProject))
        : document(DocumentBuilder::build(json))
    {
        // The flag is set before the scene gets the document, so the first fill of the plan
        // already finds the trackables marked as shown.
        for (TrackableObject *t : nodes()->getAllTracks())
            t->insert(QStringLiteral("show"), true);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    TrackableObject *trackable(const char *name) const
    {
        return DocumentBuilder::trackable(document.get(), QString::fromLatin1(name));
    }
    // Null when the name is unknown and also when the trackable has no marker on the plan, so a
    // test that expects no marker relies on the name being spelled right.
    GraphicsTrackItem *item(const char *name) const
    {
        const TrackableObject *t = trackable(name);
        return t ? scene.graphicsTrackableGet(t->getUID()) : nullptr;
    }
    // The stream reports the trackable's node at (x, y) mm of the area.
    void report(const char *name, double x, double y, const QString &area = QStringLiteral("area-hall"))
    {
        report(name, QJsonObject{{"x", x}, {"y", y}, {"z", 0}, {"sl_id", area}});
    }
    // Takes the data by value, because the node's MAC is added to it and a test may send the same
    // object again for another trackable. The trackable and its child node must exist, so Bare
    // cannot be reported.
    void report(const char *name, QJsonObject data)
    {
        data.insert("mac", trackable(name)->getChildNode()->getMac());
        nodes()->onReceivePos(positionMessage(data));
    }
    // A menu entry of the trackable, as the scene's context menu builds it.
    void trigger(void (GraphicsScene::*slot)(), TrackableObject *t)
    {
        // The action lives only for this call. That is enough, since the connection within one
        // thread is direct and the slot has returned before trigger() does.
        QAction action;
        // Without a trackable the action keeps an invalid variant as its data, the case that
        // menuEntriesWithoutTrackableDoNothing sends.
        if (t)
            action.setData(t->toVariant());
        QObject::connect(&action, &QAction::triggered, &scene, slot);
        action.trigger();
    }

    std::unique_ptr<Document> document;
    GraphicsScene scene;
    CurrentDocumentReset reset;
};

// items() also lists hidden items and child items, so markers that the grouping has not shown yet
// are counted, and so is a trace left behind by a removed marker.
int countOf(const QGraphicsScene &scene, int kind)
{
    int count = 0;
    for (const QGraphicsItem *item : scene.items())
        count += item->type() == kind ? 1 : 0;
    return count;
}

} // namespace

// Qt Test calls init() before and cleanup() after a test, and repeats the test for each row of the
// function with the same name ending in _data. The tests build their own Fixture, so only
// process-wide state could pass from one to the next.
class TestGraphicsSceneTrackables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shownTrackablesGetHiddenItemsAtTheirPositions();
    void neverHeardTrackableNeedsNoTimeout_data();
    void neverHeardTrackableNeedsNoTimeout();
    void positionOnAnotherAreaRemovesTheItem();
    void hiddenItemJumpsShownItemGlides();
    void updateEventDoesNotMoveAMovingItem();
    void stationaryFlagDecidesTheMarker_data();
    void stationaryFlagDecidesTheMarker();
    void clearEventLeavesNoTrackableGroupOrPin();
    void badPositionsPlaceNoItemAtANonFinitePoint_data();
    void badPositionsPlaceNoItemAtANonFinitePoint();

    void selectEntryTogglesTheSelection();
    void hideEntryRemovesTheItemWithoutFlag();
    void deleteEntryAsksFirst_data();
    void deleteEntryAsksFirst();
    void badgePinPointsAtTheInstallerBadge();
    void badgePinLeavesWithItsAreaKeyOrInWinMode();
    void menuEntriesWithoutTrackableDoNothing();
};

void TestGraphicsSceneTrackables::init()
{
    // The trace capacity is static and the settings object is shared by the process. A timeout
    // left over from one test would take never-heard trackables off the plan in the next.
    GraphicsTraceItem::_CAPACITY = 5;
    VornSetting::getInstance()->remove("inactivity_timeout");
}

void TestGraphicsSceneTrackables::cleanup()
{
    // Restores the same values after a test, so that the last one leaves no changed setting behind
    // either.
    init();
}

void TestGraphicsSceneTrackables::shownTrackablesGetHiddenItemsAtTheirPositions()
{
    Fixture f;
    // T3 stands in the Annex and Bare has no node, so two of the four trackables get a marker.
    QCOMPARE(f.scene.graphicsTrackableGetAll().size(), 2);
    for (const char *name : {"T1", "T2"}) {
        GraphicsTrackItem *item = f.item(name);
        QVERIFY(item);
        QCOMPARE(item->getTrackData(), f.trackable(name));
        // The grouping shows them.
        QVERIFY(!item->isVisible());
        QVERIFY(!item->isStationary());
    }
    // Millimetres are multiplied by 0.1 and y is turned over: (1000, 500) lands on (100, -50). T2
    // has no y in the project and gets 0.
    QCOMPARE(f.item("T1")->pos(), QPointF(100, -50));
    QCOMPARE(f.item("T2")->pos(), QPointF(200, 0));
    QVERIFY(!f.item("T3"));
    QVERIFY(!f.item("Bare"));

    // Hidden from the menu of another view: the update event removes the item.
    f.trackable("T2")->insert(QStringLiteral("show"), false);
    f.nodes()->updateTrack(f.trackable("T2"), false);
    QVERIFY(!f.item("T2"));
    // One marker and one trace remain, both T1's, so the trace of T2 has gone with its marker.
    QCOMPARE(countOf(f.scene, TrackItemType), 1);
    QCOMPARE(countOf(f.scene, TraceItemType), 1);
}

void TestGraphicsSceneTrackables::neverHeardTrackableNeedsNoTimeout_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("shown");
    QTest::newRow("never inactive") << 0 << true;
    QTest::newRow("30 s") << 30 << false;
}

void TestGraphicsSceneTrackables::neverHeardTrackableNeedsNoTimeout()
{
    QFETCH(int, timeout);
    QFETCH(bool, shown);
    // Unlike kProject, this project gives no heard value, which leaves the last-heard time
    // invalid. With a timeout of 0 the trackable is still shown; with 30 s it counts as inactive
    // and gets no marker.
    Fixture f(R"({"trackables": [{"name": "T1", "area": "Hall", "mac": "00AA000000000001"}]})");
    QVERIFY(!f.trackable("T1")->getChildNode()->getLastHeard().isValid());
    // The value is stored first and announced second, so a listener that reads the setting back
    // finds the new one.
    VornSetting::getInstance()->insert("inactivity_timeout", timeout);
    VornSetting::getInstance()->notifyChanged("inactivity_timeout", timeout);
    QCOMPARE(f.item("T1") != nullptr, shown);

    // Heard again: its next position brings it onto the plan.
    f.report("T1", 500, 500);
    QVERIFY(f.item("T1"));
}

void TestGraphicsSceneTrackables::positionOnAnotherAreaRemovesTheItem()
{
    Fixture f;
    QSignalSpy regroup(&f.scene, &GraphicsScene::RegroupNodes);
    // The plan on the scene is still the Hall's. T1 reports from the Annex, so its marker and
    // trace leave and one regrouping is requested. The trace that stays is T2's.
    f.report("T1", 1000, 500, QStringLiteral("area-annex"));
    QVERIFY(!f.item("T1"));
    QCOMPARE(regroup.count(), 1);
    QCOMPARE(countOf(f.scene, TraceItemType), 1);

    f.report("T1", 3000, 0);
    QVERIFY(f.item("T1"));
    QCOMPARE(f.item("T1")->pos(), QPointF(300, 0));
}

void TestGraphicsSceneTrackables::hiddenItemJumpsShownItemGlides()
{
    Fixture f;
    QSignalSpy regroup(&f.scene, &GraphicsScene::RegroupNodes);
    GraphicsTrackItem *item = f.item("T1");

    // The marker is still hidden, so it goes straight to 2000 mm times 0.1, with no animation and
    // no trace point, and the regrouping follows at once.
    f.report("T1", 2000, 0);
    QCOMPARE(item->pos(), QPointF(200, 0));
    QVERIFY(!item->getAnimation());
    QVERIFY(item->getTrace()->positions().isEmpty());
    QCOMPARE(regroup.count(), 1);

    item->setVisible(true);
    // The jump above is already recorded, so the count starts at zero again for the glide.
    regroup.clear();
    QSignalSpy finished(item, &GraphicsTrackItem::animationFinished);
    f.report("T1", 2000, -1000);
    QPointer<QPropertyAnimation> move = item->getAnimation();
    QVERIFY(move);
    QCOMPARE(move->duration(), 250);
    // The trace takes the point the marker leaves, (200, 0), not the one it is heading for, (200,
    // 100).
    QCOMPARE(item->getTrace()->positions(), QList<QPointF>{QPointF(200, 0)});
    // No regrouping yet, as the marker is still under way. The 250 ms animation needs a running
    // event loop, which the wait below provides.
    QCOMPARE(regroup.count(), 0);
    // The arrival regroups the markers.
    QVERIFY(regroup.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(item->pos(), QPointF(200, 100));
    QVERIFY(!item->getAnimation());
}

void TestGraphicsSceneTrackables::updateEventDoesNotMoveAMovingItem()
{
    Fixture f;
    GraphicsTrackItem *item = f.item("T1");
    TrackableObject *t = f.trackable("T1");
    // The position is written into the trackable without a message, so the model is ahead of the
    // marker. The update event must leave both the marker object and its place alone;
    // onPositionChanged() is what moves it, to (400, 0).
    t->setPosition(QJsonObject{{"x", 4000}, {"y", 0}, {"sl_id", "area-hall"}});
    f.nodes()->updateTrack(t, true);
    QCOMPARE(f.item("T1"), item);
    QCOMPARE(item->pos(), QPointF(100, -50));

    f.scene.onPositionChanged(t);
    QCOMPARE(item->pos(), QPointF(400, 0));
}

void TestGraphicsSceneTrackables::stationaryFlagDecidesTheMarker_data()
{
    QTest::addColumn<bool>("byPosition");
    QTest::newRow("next update event") << false;
    QTest::newRow("next position") << true;
}

void TestGraphicsSceneTrackables::stationaryFlagDecidesTheMarker()
{
    QFETCH(bool, byPosition);
    Fixture f;
    TrackableObject *t = f.trackable("T1");
    t->setStationary(true);
    // The refresh rebuilds the markers, and a stationary trackable then gets the stationary class,
    // which has no trace.
    f.scene.refreshTrackItems(true);
    GraphicsTrackItem *pin = f.item("T1");
    QVERIFY(dynamic_cast<GraphicsStationaryTrackItem *>(pin));
    QVERIFY(!pin->getTrace());
    QCOMPARE(pin->pos(), QPointF(100, -50));

    // Still stationary: the pin stays.
    f.nodes()->updateTrack(t, false);
    QCOMPARE(f.item("T1"), pin);

    // Both rows must end alike. The reported position is the one T1 already has, so (100, -50) is
    // expected either way and only the kind of marker changes.
    t->setStationary(false);
    if (byPosition)
        f.report("T1", 1000, 500);
    else
        f.nodes()->updateTrack(t, false);
    GraphicsTrackItem *moving = f.item("T1");
    QVERIFY(moving);
    QVERIFY(!moving->isStationary());
    QVERIFY(!dynamic_cast<GraphicsStationaryTrackItem *>(moving));
    QVERIFY(moving->getTrace());
    QCOMPARE(moving->pos(), QPointF(100, -50));
    // One marker each for T1 and T2, with no duplicate for T1.
    QCOMPARE(countOf(f.scene, TrackItemType), 2);
}

void TestGraphicsSceneTrackables::clearEventLeavesNoTrackableGroupOrPin()
{
    Fixture f;
    // The scene needs something of each kind counted below before it is cleared. The markers and
    // traces come with the fixture; the pin and the group are added here.
    DocumentBuilder::area(f.document.get(), "Hall")->insert("badge_pin", QPointF(0, 0));
    f.scene.refreshBadgePin();
    f.scene.graphicsGroupInsert(new GraphicsNodesGroupItem(QStringLiteral("g1")));
    QVERIFY(f.scene.getPinItem());
    QCOMPARE(f.scene.graphicsGroupGetAll().size(), 1);

    // The signal is emitted directly and the trackables stay in the document, which is why the
    // Refresh event below can bring back both markers and the pin.
    emit f.nodes()->NotifyTrackEvent(Clear, nullptr);
    QVERIFY(!f.scene.getPinItem());
    QVERIFY(f.scene.graphicsTrackableGetAll().isEmpty());
    QVERIFY(f.scene.graphicsGroupGetAll().isEmpty());
    for (int kind : {TrackItemType, TraceItemType, NodesGroupItemType, PinItemType})
        QCOMPARE(countOf(f.scene, kind), 0);

    // A refresh event rebuilds them.
    emit f.nodes()->NotifyTrackEvent(Refresh, nullptr);
    QCOMPARE(f.scene.graphicsTrackableGetAll().size(), 2);
    QVERIFY(f.scene.getPinItem());
}

// Text that does not parse, such as "east", counts as 0, while "nan" and "-inf" parse to
// non-finite values that must be refused. JSON numbers cannot express those, hence the strings.
// 1e308 is still finite after scaling by 0.1, so a check for finiteness alone would let it
// through. The point in the last column is read only where placed is true.
void TestGraphicsSceneTrackables::badPositionsPlaceNoItemAtANonFinitePoint_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QPointF>("at");

    QTest::newRow("x as text") << QJsonObject{{"x", "east"}, {"y", 1000}, {"sl_id", "area-hall"}} << true
                               << QPointF(0, -100);
    QTest::newRow("x not a number") << QJsonObject{{"x", "nan"}, {"y", 0}, {"sl_id", "area-hall"}} << false
                                    << QPointF();
    QTest::newRow("y infinite") << QJsonObject{{"x", 0}, {"y", "-inf"}, {"sl_id", "area-hall"}} << false << QPointF();
    QTest::newRow("x beyond the canvas") << QJsonObject{{"x", 1e308}, {"y", 0}, {"sl_id", "area-hall"}} << false
                                         << QPointF();
    QTest::newRow("sl_id a number") << QJsonObject{{"x", 0}, {"y", 0}, {"sl_id", 7}} << false << QPointF();
    QTest::newRow("no sl_id") << QJsonObject{{"x", 0}, {"y", 0}} << false << QPointF();
    QTest::newRow("no coordinates") << QJsonObject{{"sl_id", "area-hall"}} << true << QPointF(0, 0);
}

void TestGraphicsSceneTrackables::badPositionsPlaceNoItemAtANonFinitePoint()
{
    QFETCH(QJsonObject, data);
    QFETCH(bool, placed);
    QFETCH(QPointF, at);
    Fixture f;
    // A trackable new to the plan, and one that has an item already.
    f.report("T3", data);
    QCOMPARE(f.item("T3") != nullptr, placed);
    if (placed)
        QCOMPARE(f.item("T3")->pos(), at);

    // T1 has a hidden marker at (100, -50), so an accepted position shows in pos() at once. After
    // a refused one the marker may be gone, which the condition allows, but if it is there it must
    // not have moved.
    f.report("T1", data);
    if (GraphicsTrackItem *item = f.item("T1"))
        QCOMPARE(item->pos(), placed ? at : QPointF(100, -50));
    // The check uses scene coordinates, so a non-finite place inherited from a parent item is
    // caught too.
    for (const QGraphicsItem *item : f.scene.items())
        QVERIFY(std::isfinite(item->scenePos().x()) && std::isfinite(item->scenePos().y()));
}

void TestGraphicsSceneTrackables::selectEntryTogglesTheSelection()
{
    Fixture f;
    TrackableObject *t1 = f.trackable("T1");
    // T2 is selected beforehand to show that the entry replaces the selection instead of adding to
    // it.
    f.nodes()->setSelectedTrackables(nullptr, {f.trackable("T2")});

    f.trigger(&GraphicsScene::onSelectTrackable, t1);
    QCOMPARE(f.nodes()->getSelectedTrackables(), QList<TrackableObject *>{t1});
    QVERIFY(f.item("T1")->isSelected());
    QVERIFY(!f.item("T2")->isSelected());

    f.trigger(&GraphicsScene::onSelectTrackable, t1);
    QVERIFY(!f.item("T1")->isSelected());
    QVERIFY(f.nodes()->getSelectedTrackables().isEmpty());
}

void TestGraphicsSceneTrackables::hideEntryRemovesTheItemWithoutFlag()
{
    Fixture f;
    TrackableObject *t1 = f.trackable("T1");
    QSignalSpy changed(f.nodes(), &IModel::EntityChanged);
    f.trigger(&GraphicsScene::onHideTrackable, t1);
    QVERIFY(!f.item("T1"));
    // Hiding writes the value into the trackable, yet leaves its changed flags at 0 and emits no
    // EntityChanged, so it does not count as an edit.
    QCOMPARE(t1->value("show"), QVariant(false));
    QCOMPARE(t1->getChangedFlags(), 0);
    QCOMPARE(changed.count(), 0);
}

void TestGraphicsSceneTrackables::deleteEntryAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Yes") << int(QMessageBox::Yes);
}

void TestGraphicsSceneTrackables::deleteEntryAsksFirst()
{
    QFETCH(int, answer);
    Fixture f;
    ScriptedPrompts prompts;
    // The answer is queued first, because the question is asked and answered while trigger() runs.
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    TrackableObject *t1 = f.trackable("T1");
    f.trigger(&GraphicsScene::onRemoveTrackable, t1);

    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call question = prompts.calls().first();
    QCOMPARE(question.title, QStringLiteral("Deleting..."));
    QCOMPARE(question.text, QStringLiteral("Do you want to delete selected item (T1)?"));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.defaultButton, QMessageBox::No);

    // t1 is still read after a Yes: the deletion marks the object and drops its marker and
    // association, but the object must outlast the call.
    const bool deleted = answer == QMessageBox::Yes;
    QCOMPARE(t1->isDeleted(), deleted);
    QCOMPARE(f.item("T1") == nullptr, deleted);
    QCOMPARE(f.nodes()->getAssociation(t1) == nullptr, deleted);
}

void TestGraphicsSceneTrackables::badgePinPointsAtTheInstallerBadge()
{
    Fixture f;
    DocumentBuilder::area(f.document.get(), "Hall")->insert("badge_pin", QPointF(500, -1000));
    f.trigger(&GraphicsScene::onSetInstallerBadge, f.trackable("T1"));
    f.scene.refreshBadgePin();
    GraphicsPinItem *pin = f.scene.getPinItem();
    QVERIFY(pin);
    // The pin uses the same scale and turned y axis as the markers: (500, -1000) mm becomes (50,
    // 100).
    QCOMPARE(pin->pos(), QPointF(50, 100));
    QCOMPARE(pin->getTarget(), f.trackable("T1"));

    // The existing pin follows the new badge without another refreshBadgePin().
    f.trigger(&GraphicsScene::onSetInstallerBadge, f.trackable("T2"));
    QCOMPARE(pin->getTarget(), f.trackable("T2"));
    QCOMPARE(f.nodes()->getUserBadgeUID(), QStringLiteral("T2"));

    // Deleting the badge's trackable leaves the pin without a target.
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    f.trigger(&GraphicsScene::onRemoveTrackable, f.trackable("T2"));
    // The pin stands for the area's badge_pin value, so the same object stays when the badge goes;
    // only its target and the stored badge UID are cleared.
    QCOMPARE(f.scene.getPinItem(), pin);
    QVERIFY(!pin->getTarget());
    QVERIFY(f.nodes()->getUserBadgeUID().isEmpty());

    f.trigger(&GraphicsScene::onSetInstallerBadge, f.trackable("T1"));
    f.trigger(&GraphicsScene::onUnsetInstallerBadge, nullptr);
    QVERIFY(!pin->getTarget());
}

void TestGraphicsSceneTrackables::badgePinLeavesWithItsAreaKeyOrInWinMode()
{
    Fixture f;
    SubLocation *hall = DocumentBuilder::area(f.document.get(), "Hall");
    hall->insert("badge_pin", QPointF(0, 0));
    f.scene.refreshBadgePin();
    QVERIFY(f.scene.getPinItem());
    hall->remove("badge_pin");
    // refreshBadgePin() brings the pin in line with the area's key, so it is called after each
    // change of that key.
    f.scene.refreshBadgePin();
    QVERIFY(!f.scene.getPinItem());
    QCOMPARE(countOf(f.scene, PinItemType), 0);

    hall->insert("badge_pin", QPointF(0, 0));
    f.scene.refreshBadgePin();
    QVERIFY(f.scene.getPinItem());
    // The badge_pin key is still set, so it is the mode that keeps the pin off after the refresh.
    f.scene.setMode(eWinlocMode);
    f.scene.refresh(true);
    QVERIFY(!f.scene.getPinItem());
    QVERIFY(f.scene.graphicsTrackableGetAll().isEmpty());
    // Trackable events wait for the normal mode.
    f.report("T1", 0, 0);
    f.nodes()->updateTrack(f.trackable("T2"), false);
    QVERIFY(f.scene.graphicsTrackableGetAll().isEmpty());
}

void TestGraphicsSceneTrackables::menuEntriesWithoutTrackableDoNothing()
{
    Fixture f;
    ScriptedPrompts prompts;
    // The listed slots share one signature, so auto deduces a single member-pointer type for the
    // loop.
    for (auto slot : {&GraphicsScene::onSelectTrackable, &GraphicsScene::onRemoveTrackable,
                      &GraphicsScene::onHideTrackable, &GraphicsScene::onSetInstallerBadge})
        f.trigger(slot, nullptr);
    f.scene.onSelectTrackable(); // no sender at all
    QVERIFY(prompts.calls().isEmpty());
    QVERIFY(f.nodes()->getSelectedTrackables().isEmpty());
    QVERIFY(f.nodes()->getUserBadgeUID().isEmpty());
    QCOMPARE(f.scene.graphicsTrackableGetAll().size(), 2);
}

MORVANDE_TEST_MAIN(TestGraphicsSceneTrackables)
#include "tst_graphicsscenetrackables.moc"
