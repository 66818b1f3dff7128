/*
 * Drives the graphics scene with small in-memory projects and checks what it draws, what it
 * reports back to the document and how it keeps the shared commands in step. A typical test builds
 * a document, sets the actions it needs, creates the scene, calls setDocument and then
 * setFloorPlan, and reads back items, map values and selections. Changes in the document's models
 * flow into the scene, while a selection made on the canvas flows the other way. Actions,
 * settings, the current document and the WIN module outlive a single test, so a test that changes
 * them relies on init or tidies up itself.
 */
#include "app/actionmanager.h"
#include "app/startup.h"
#include "app/vornsetting.h"
#include "coverage/coveragemanager.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/documentsmanager.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsclusteritem.h"
#include "graphics/graphicsclusterrangeitem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicszoneitem.h"
#include "itdiagram/itdiagrammanager.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// Lets a QVariant hold the pointer, which addColumn and QFETCH need for the item column of
// itemKindsAndStacking.
Q_DECLARE_METATYPE(std::shared_ptr<QGraphicsItem>)

namespace {

// The shared actions the scene looks up, registered once for the whole program as the main
// window would register them.

QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// A project with two anchors in the hall (A2 one metre east of A1) and one in the annex.
const char *const kTwoAnchors = R"({"anchors": [
    {"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 0, "y": 0},
    {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 1000, "y": 0},
    {"name": "B1", "area": "Annex", "mac": "00AA000000000003", "x": 1500, "y": 0}]})";

// How many items of each kind the scene holds.
QMap<int, int> kindCounts(const QGraphicsScene &scene)
{
    // A kind appears as a key only once an item of it was met, so contains() tells presence and
    // two maps compare equal only with the same kinds in them. scene.items() lists child items
    // too, so labels inside markers are counted as well.
    QMap<int, int> counts;
    for (const QGraphicsItem *item : scene.items())
        ++counts[item->type()];
    return counts;
}

int countOf(const QGraphicsScene &scene, int kind)
{
    // value() gives 0 for a kind that is not in the map, so callers need no separate test for
    // absence.
    return kindCounts(scene).value(kind);
}

// A floor plan held by the site itself, not by an area.
FloorPlan *addSitePlan(Document *document)
{
    Location *site = DocumentBuilder::site(document);
    // The offset is there to be ignored: sitePlanLeavesAreaOffsetsAlone expects an area offset of
    // 0 although the site has 700.
    site->insert("offset_x", 700.0);
    auto *plan = new FloorPlan();
    plan->insert("uid", QStringLiteral("plan-site"));
    plan->insert("image_scale", 0.05);
    site->appendFloorPlan(plan);
    return plan;
}

// Adds a triangular zone to the hall's area. The default is a zone that stands still; with dynamic
// set the scene draws no polygon for it, which weakRefreshDropsZonesTheModelNoLongerHolds relies
// on.
Zone *addZone(Document *document, const QString &name, bool dynamic = false)
{
    auto *zone = new Zone();
    zone->setName(name);
    zone->setAreaUID(QStringLiteral("area-hall"));
    zone->setPoints({QPointF(0, 0), QPointF(1000, 0), QPointF(1000, 1000)});
    zone->insert("dynamic", dynamic);
    document->getZoneModel()->insertZone(zone);
    return zone;
}

// Shows a TDOA schedule of one connector between the hall's anchors.
TDOAScheduleItem *addConnector(Document *document)
{
    TDOAModel *tdoa = document->getTDOAModel();
    auto *schedule = new TDOASchedule;
    schedule->setName(QStringLiteral("S"));
    tdoa->insertSchedule(schedule);
    // insertScheduleItem is not told which schedule is meant, so the new one is selected before
    // the item goes in. The document has to hold anchors A1 and A2, or the connector has no ends
    // to be drawn between.
    tdoa->selectSchedule(schedule);
    auto *item = new TDOAScheduleItem(nullptr);
    item->insert("src_uid", QStringLiteral("A1"));
    item->insert("dst_uid", QStringLiteral("A2"));
    tdoa->insertScheduleItem(item);
    return item;
}

void addStrongAndWeakRows()
{
    QTest::addColumn<bool>("strong");
    QTest::newRow("strong") << true;
    QTest::newRow("weak") << false;
}

} // namespace

// Qt Test calls initTestCase once and init before each row of each test. A slot whose name ends in
// _data fills the table for the slot of the same name without it, which then runs once per row and
// reads its values with QFETCH.
class TestGraphicsScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void newSceneStartsEmptyWithDefaults();
    void destroyingRightAfterARegroupReturns();
    void destroyingWhileAResultWaitsForDeliveryReturns();
    void mapConvertsBothWays_data();
    void mapConvertsBothWays();
    void badImageScaleFallsBackWithoutTouchingThePlan_data();
    void badImageScaleFallsBackWithoutTouchingThePlan();
    void sitePlanLeavesAreaOffsetsAlone();
    void noFloorPlanEmptiesTheSceneAndDisablesCommands();
    void appendAnchorNeedsAPlanOfAnArea_data();
    void appendAnchorNeedsAPlanOfAnArea();
    void samePlanKeepsThePictureAnotherPlanReplacesIt();
    void rebindingLeavesTheOldDocumentUnheard();
    void traceCapacityFollowsThePreference_data();
    void traceCapacityFollowsThePreference();
    void lockedConnectorsDisableTheirCommands_data();
    void lockedConnectorsDisableTheirCommands();
    void canvasSelectionSelectsTheAnchorsInTheModel();
    void winModeLeavesTheModelSelectionAlone();
    void modelSelectionShowsAHiddenTrackable();
    void modelSelectionScrollsToAnOffScreenAnchor();
    void lookupsByKind();
    void streamUpdateLeavesTheToolTipToThePointer();
    void markersKeepTheirSizeOnTheScreenAtEveryZoom_data();
    void markersKeepTheirSizeOnTheScreenAtEveryZoom();
    void parentLinks_data();
    void parentLinks();
    void winRefreshLeavesNoZoneOrConnector_data();
    void winRefreshLeavesNoZoneOrConnector();
    void weakRefreshDropsZonesTheModelNoLongerHolds();
    void deleteAllItemsOfTypeRemovesExactlyThatKind_data();
    void deleteAllItemsOfTypeRemovesExactlyThatKind();
    void refreshOfAnAreaPlanRegroupsOnce_data();
    void refreshOfAnAreaPlanRegroupsOnce();
    void itemKindsAndStacking_data();
    void itemKindsAndStacking();

private:
    // Filled once by initTestCase and handed to resetSharedActions before each row.
    QList<QAction *> m_actions;
};

void TestGraphicsScene::initTestCase()
{
    StartUp::registerMetaTypes();
    // action() passes on the look-up's result and the tests use it unchecked, so a name that a
    // test looks up has to be registered here first. The setChecked calls in the tests go to names
    // of the first list; where names of the second are used, it is for their enabled state.
    m_actions = registerSharedActions(this, {"action_floorplan_grid_show", "action_show_zones", "action_show_schedule_edges",
                                             "action_show_parents", "action_lock_schedule_edges", "action_append_schedule_edge",
                                             "action_show_coverage", "action_edit_coverage", "action_show_diagram",
                                             "action_edit_diagram"},
                                      {"action_append_anchor", "action_remove_anchor", "action_remove_schedule_edge"});
    // The WIN module exists for the whole run, as the main window creates it.
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsScene::init()
{
    // Checked and enabled states would otherwise leak from one row into the next, as the actions
    // live as long as the whole run.
    resetSharedActions(m_actions);
}

void TestGraphicsScene::newSceneStartsEmptyWithDefaults()
{
    GraphicsScene scene;
    QCOMPARE(scene.sceneRect(), QRectF(-500, -500, 1000, 1000));
    QCOMPARE(scene.backgroundBrush().color(), QColor(Qt::darkGray));
    QCOMPARE(scene.backgroundBrush().style(), Qt::SolidPattern);
    QVERIFY(scene.items().isEmpty());

    // Found by object name among the scene's children, so renaming the timer breaks this look-up.
    // The interval is in milliseconds: one repaint tick a second.
    const QTimer *repaint = scene.findChild<QTimer *>(QStringLiteral("repaintTimer"));
    QVERIFY(repaint);
    QVERIFY(repaint->isActive());
    QCOMPARE(repaint->interval(), 1000);

    // GraphicsScene derives from GraphicsSceneMap, which carries the scale and the offsets. Going
    // through the base reference reads the values that items get when they are handed the scene as
    // their map.
    const GraphicsSceneMap &map = scene;
    QCOMPARE(map.imageScale, 0.1);
    QCOMPARE(map.areaOffsetX, 0.0);
    QCOMPARE(map.areaOffsetY, 0.0);
    QCOMPARE(map.areaOffsetZ, 0.0);
    QCOMPARE(map.imageOffsetX, 0.0);
    QCOMPARE(map.imageOffsetY, 0.0);
    QVERIFY(!map.isArea);
    QVERIFY(map.areaUIDs.isEmpty());

    QCOMPARE(scene.findChild<CoverageManager *>()->objectName(), QStringLiteral("CoverageManager"));
    QVERIFY(scene.findChild<ITDiagramManager *>());
    QVERIFY(scene.findChild<QObject *>(QStringLiteral("NodeManager")));
}

void TestGraphicsScene::destroyingRightAfterARegroupReturns()
{
    // A thread still running when its object goes is fatal; the scene must wait for it.
    for (int round = 0; round < 3; ++round) {
        auto *scene = new GraphicsScene;
        GraphicsGroupManager *manager = scene->findChild<GraphicsGroupManager *>();
        QVERIFY(manager);
        // Deleting the scene before its worker has started would not exercise the wait, so the
        // test first lets the thread come up. The three rounds give the timing between worker and
        // deletion several chances to differ.
        QTRY_VERIFY(manager->isRunning());
        // The deletion follows in the same call without a return to the event loop, so the
        // regrouping may still be under way when the destructor runs.
        emit scene->RegroupNodes();
        delete scene;
    }
}

void TestGraphicsScene::destroyingWhileAResultWaitsForDeliveryReturns()
{
    auto *scene = new GraphicsScene;
    GraphicsGroupManager *manager = scene->findChild<GraphicsGroupManager *>();
    // The list starts with one empty group, which makes input[0] valid below. It then gets two
    // nodes that differ only in their uid, enough for the worker to have a result to deliver.
    GraphicsGroupManager::GroupList input{GraphicsGroupManager::Group()};
    GraphicsGroupManager::Node a;
    a.uid = QStringLiteral("a");
    GraphicsGroupManager::Node b = a;
    b.uid = QStringLiteral("b");
    input[0].nodes = {a, b};
    manager->updateData(input);

    // No event is processed from here on, so the worker's result stays undelivered and the
    // worker blocked in its delivery, as when the scene goes in the middle of a pass.
    QElapsedTimer taken;
    taken.start();
    // Sleeps instead of using QTRY_VERIFY, because that macro processes events and would deliver
    // the very result that has to stay pending. The loop ends when the flag drops, or after five
    // seconds, in which case the check below fails instead of the test hanging.
    while (manager->guiUpdated() && taken.elapsed() < 5000)
        QThread::msleep(5);
    QVERIFY(!manager->guiUpdated());
    // The flag can drop a moment before the worker blocks, so it gets a little time to reach that
    // point.
    QThread::msleep(100);
    // The check is that this returns at all: a destructor that waited for the worker without
    // releasing its delivery would never come back.
    delete scene;
}

void TestGraphicsScene::mapConvertsBothWays_data()
{
    QTest::addColumn<double>("imageScale");
    QTest::addColumn<QPointF>("areaOffsets");
    QTest::addColumn<QPointF>("scenePoint");
    QTest::addColumn<QPointF>("modelPoint");

    // One scene unit is imageScale times 100 model units, and y points the other way. Here a unit
    // is 5, so x = 1000 + 10 * 5 = 1050 and y = 2000 - 20 * 5 = 1900. In the last row a unit is
    // 200: x = -500 + 1.5 * 200 = -200 and y = -700 + 2 * 200 = -300.
    QTest::newRow("scale 0.05 with offsets") << 0.05 << QPointF(1000, 2000) << QPointF(10, 20) << QPointF(1050, 1900);
    QTest::newRow("origin is the area offset") << 0.05 << QPointF(1000, 2000) << QPointF(0, 0) << QPointF(1000, 2000);
    QTest::newRow("default scale, no offsets") << 0.1 << QPointF(0, 0) << QPointF(-3, 4) << QPointF(-30, -40);
    QTest::newRow("negative offsets") << 2.0 << QPointF(-500, -700) << QPointF(1.5, -2) << QPointF(-200, -300);
}

void TestGraphicsScene::mapConvertsBothWays()
{
    QFETCH(double, imageScale);
    QFETCH(QPointF, areaOffsets);
    QFETCH(QPointF, scenePoint);
    QFETCH(QPointF, modelPoint);

    auto document = DocumentBuilder::build();
    FloorPlan *plan = DocumentBuilder::plan(document.get(), "Hall");
    // Scale and offsets are written before setFloorPlan, so that the map finds them when it takes
    // up the plan.
    plan->insert("image_scale", imageScale);
    SubLocation *hall = DocumentBuilder::area(document.get(), "Hall");
    hall->insert("offset_x", areaOffsets.x());
    hall->insert("offset_y", areaOffsets.y());

    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(plan);
    const GraphicsSceneMap &map = scene;
    QVERIFY(map.isArea);
    QCOMPARE(map.areaUIDs, QSet<QString>{QStringLiteral("area-hall")});
    // Both directions are compared with the table instead of with each other; a wrong sign made in
    // both would cancel out in a round trip.
    QCOMPARE(map.mapToModel(scenePoint), modelPoint);
    QCOMPARE(map.mapFromModel(modelPoint), scenePoint);
}

void TestGraphicsScene::badImageScaleFallsBackWithoutTouchingThePlan_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("zero") << QVariant(0.0);
    // The invalid QVariant stands for a missing key: the test removes image_scale for it instead
    // of storing an empty value.
    QTest::newRow("absent") << QVariant();
    QTest::newRow("negative") << QVariant(-1.0);
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity());
    // Text that does not parse converts to 0, so it has to end up in the same fallback as the zero
    // row.
    QTest::newRow("text") << QVariant(QStringLiteral("large"));
}

void TestGraphicsScene::badImageScaleFallsBackWithoutTouchingThePlan()
{
    QFETCH(QVariant, stored);
    auto document = DocumentBuilder::build(kTwoAnchors);
    FloorPlan *plan = DocumentBuilder::plan(document.get(), "Hall");
    if (stored.isValid())
        plan->insert("image_scale", stored);
    else
        plan->remove("image_scale");
    DocumentBuilder::area(document.get(), "Hall")->insert("offset_x", 250.0);

    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(plan);

    const GraphicsSceneMap &map = scene;
    QCOMPARE(map.imageScale, 0.1);
    // With the fallback of 0.1 a unit is 10 model units: x = 250 + 10 * 10 = 350 and y = 0 - 20 *
    // 10 = -200. The area's offset still counts, so only the scale is replaced.
    QCOMPARE(map.mapToModel(QPointF(10, 20)), QPointF(350, -200));
    // Every anchor lands on a finite point of the canvas.
    for (const QGraphicsItem *item : scene.items()) {
        if (item->type() == AnchorItemType)
            QVERIFY(std::isfinite(item->pos().x()) && std::isfinite(item->pos().y()));
    }

    // The fallback belongs to the scene's map alone. The plan keeps its odd value, and a missing
    // key stays missing, so that showing a plan does not alter the project.
    QCOMPARE(plan->contains("image_scale"), stored.isValid());
    // NaN is not equal to itself, so this row needs isnan where the others can compare the stored
    // value.
    if (stored.type() == QVariant::Double && std::isnan(stored.toDouble()))
        QVERIFY(std::isnan(plan->value("image_scale").toDouble()));
    else if (stored.isValid())
        QCOMPARE(plan->value("image_scale"), stored);
}

void TestGraphicsScene::sitePlanLeavesAreaOffsetsAlone()
{
    auto document = DocumentBuilder::build();
    FloorPlan *plan = addSitePlan(document.get());

    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(plan);

    const GraphicsSceneMap &map = scene;
    QCOMPARE(map.imageScale, 0.05);
    QCOMPARE(map.areaOffsetX, 0.0);
    QCOMPARE(map.areaOffsetY, 0.0);
    QVERIFY(!map.isArea);
    // A plan of the site covers the areas below it, so both of them are listed although isArea is
    // false.
    QCOMPARE(map.areaUIDs, (QSet<QString>{QStringLiteral("area-hall"), QStringLiteral("area-annex")}));
    // At 0.05 a unit is 5, giving 10 * 5 = 50 and -20 * 5 = -100. Had the site's offset of 700
    // been taken up, x would be 750.
    QCOMPARE(map.mapToModel(QPointF(10, 20)), QPointF(50, -100));
}

void TestGraphicsScene::noFloorPlanEmptiesTheSceneAndDisablesCommands()
{
    auto document = DocumentBuilder::build(kTwoAnchors);
    // Zones and connectors are drawn only while their actions are checked, so these are set before
    // the scene is filled; otherwise the counts below would be 0 from the start.
    action("action_show_zones")->setChecked(true);
    action("action_show_schedule_edges")->setChecked(true);
    addZone(document.get(), QStringLiteral("Z"));
    addConnector(document.get());

    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    // The project has three anchors, but B1 belongs to the annex and must not show up on the
    // hall's plan.
    QCOMPARE(countOf(scene, AnchorItemType), 2);
    QCOMPARE(countOf(scene, ZoneItemType), 1);
    QCOMPARE(countOf(scene, ScheduleItemType), 1);
    QVERIFY(action("action_append_anchor")->isEnabled());
    QVERIFY(action("action_append_schedule_edge")->isEnabled());
    // Checked on purpose, so that the test can see it unchecked later: without a plan the drawing
    // of connectors has to end, not merely be barred from starting again.
    action("action_append_schedule_edge")->setChecked(true);

    scene.setFloorPlan(nullptr);

    QVERIFY(scene.items().isEmpty());
    QVERIFY(!scene.getFloorPlan());
    QVERIFY(!action("action_append_anchor")->isEnabled());
    QVERIFY(!action("action_append_schedule_edge")->isChecked());
    QVERIFY(!action("action_append_schedule_edge")->isEnabled());
    QVERIFY(!action("action_remove_schedule_edge")->isEnabled());

    // Emptied twice, and a plan again afterwards, without touching a deleted item.
    scene.setFloorPlan(nullptr);
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    QCOMPARE(countOf(scene, AnchorItemType), 2);
}

void TestGraphicsScene::appendAnchorNeedsAPlanOfAnArea_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plan of an area") << "Hall" << true;
    QTest::newRow("plan of a site") << "site" << false;
    QTest::newRow("no plan") << "" << false;
}

void TestGraphicsScene::appendAnchorNeedsAPlanOfAnArea()
{
    QFETCH(QString, place);
    QFETCH(bool, enabled);
    auto document = DocumentBuilder::build();
    FloorPlan *plan = nullptr;
    // The three places end in three kinds of plan: one held by the site, one held by an area, and
    // a null pointer for the empty name.
    if (place == QLatin1String("site"))
        plan = addSitePlan(document.get());
    else if (!place.isEmpty())
        plan = DocumentBuilder::plan(document.get(), place);

    GraphicsScene scene;
    scene.setDocument(document.get());
    // Starting from the opposite state proves that setFloorPlan sets the action; otherwise a row
    // could pass on what was left there before.
    action("action_append_anchor")->setEnabled(!enabled);
    scene.setFloorPlan(plan);
    QCOMPARE(action("action_append_anchor")->isEnabled(), enabled);
}

void TestGraphicsScene::samePlanKeepsThePictureAnotherPlanReplacesIt()
{
    auto document = DocumentBuilder::build(kTwoAnchors);
    FloorPlan *hall = DocumentBuilder::plan(document.get(), "Hall");
    GraphicsScene scene;
    CoverageManager *coverage = scene.findChild<CoverageManager *>();
    scene.setDocument(document.get());
    // A circle of the hall shown as the coverage mask; a strong refresh paints the mask anew.
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // Locals are destroyed in reverse order, so this one goes while the scene and the document
    // that was made current still exist.
    CurrentDocumentReset reset;
    action("action_show_coverage")->setChecked(true);
    CoverageLayer *circle = makeCoverageLayer(QStringLiteral("0D"), {QPoint(0, 0)}, QStringLiteral("area-hall"));
    circle->setRadius(1000);
    document->getCoverageModel()->insertLayer(nullptr, circle, false);
    // A missing mask gives QSize(), which is invalid and so differs from a mask of zero size. The
    // annex check further down compares with exactly this value.
    const auto maskSize = [coverage] {
        const QPixmap *mask = coverage->getPixmap();
        return mask ? mask->size() : QSize();
    };

    scene.setFloorPlan(hall);
    QCOMPARE(countOf(scene, RasterImageItemType), 1);
    const QGraphicsItem *picture = scene.getFirstItemOfType(RasterImageItemType);
    QCOMPARE(static_cast<const GraphicsRasterImageItem *>(picture)->floorPlanUID(), hall->getUID());
    // The mask spans the circle's diameter: 2 * 1000 model units at 10 a pixel make 200 pixels.
    // With the radius at 2000 a fresh painting would give 400, so the size tells whether the mask
    // was painted again.
    QCOMPARE(maskSize(), QSize(200, 200));

    // The same plan again refreshes weakly: the mask is not painted again.
    circle->setRadius(2000);
    scene.setFloorPlan(hall);
    // The same pointer means the picture item was kept and not rebuilt.
    QCOMPARE(scene.getFirstItemOfType(RasterImageItemType), picture);
    QCOMPARE(maskSize(), QSize(200, 200));

    FloorPlan *annex = DocumentBuilder::plan(document.get(), "Annex");
    scene.setFloorPlan(annex);
    QCOMPARE(countOf(scene, RasterImageItemType), 1);
    picture = scene.getFirstItemOfType(RasterImageItemType);
    // Compared by plan uid and not by pointer, since a new item may be allocated at the address of
    // the deleted one.
    QCOMPARE(static_cast<const GraphicsRasterImageItem *>(picture)->floorPlanUID(), annex->getUID());
    QCOMPARE(countOf(scene, AnchorItemType), 1);
    // The circle lies in the hall's area, so nothing is left to paint for the annex.
    QCOMPARE(maskSize(), QSize());
    scene.setFloorPlan(hall);
    // Coming back from another plan counts as a change, so the refresh is strong and the mask
    // finally takes the radius of 2000.
    QCOMPARE(maskSize(), QSize(400, 400));
}

void TestGraphicsScene::rebindingLeavesTheOldDocumentUnheard()
{
    auto first = DocumentBuilder::build(kTwoAnchors);
    // Both documents have the same content, so the count of 2 below also shows that the first
    // one's markers were removed and not merely joined by the second one's.
    auto second = DocumentBuilder::build(kTwoAnchors);
    GraphicsScene scene;
    scene.setDocument(first.get());
    scene.setFloorPlan(DocumentBuilder::plan(first.get(), "Hall"));
    scene.setDocument(second.get());
    scene.setFloorPlan(DocumentBuilder::plan(second.get(), "Hall"));
    QCOMPARE(countOf(scene, AnchorItemType), 2);

    // If the scene still listened to the first document, this selection could reach the marker of
    // the same name that now belongs to the second.
    first->getNodesModel()->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(first.get(), "A1")});
    QVERIFY(scene.selectedItems().isEmpty());

    Anchor *a1 = DocumentBuilder::anchor(second.get(), "A1");
    second->getNodesModel()->setSelectedAnchors(nullptr, {a1});
    QCOMPARE(scene.selectedItems().size(), 1);
    // The two documents share their anchor names, so only the pointer can tell whose anchor was
    // selected.
    QCOMPARE(static_cast<GraphicsAnchorItem *>(scene.selectedItems().first())->getAnchorData(), a1);
}

void TestGraphicsScene::traceCapacityFollowsThePreference_data()
{
    QTest::addColumn<QVariant>("changedTo");
    QTest::addColumn<int>("capacity");
    // A changed preference n gives room for n + 1 points, so 5 becomes 6, while 0 and below become
    // 0 and not 1. For the largest int, n + 1 would overflow, so that value is refused and the
    // former capacity of 5 stays, as it does for text.
    QTest::newRow("5 keeps one more") << QVariant(5) << 6;
    QTest::newRow("stored as a JSON number") << QVariant(5.0) << 6;
    QTest::newRow("0 turns traces off") << QVariant(0) << 0;
    QTest::newRow("negative turns traces off") << QVariant(-3) << 0;
    QTest::newRow("largest integer leaves it") << QVariant(2147483647) << 5;
    QTest::newRow("not a number leaves it") << QVariant(QStringLiteral("many")) << 5;
}

void TestGraphicsScene::traceCapacityFollowsThePreference()
{
    QFETCH(QVariant, changedTo);
    QFETCH(int, capacity);
    VornSetting *setting = VornSetting::getInstance();
    setting->insert("tko_tracing", 5);
    // A value that neither the constructor nor the rows produce, so the 5 below can only come from
    // the scene reading the preference. At construction the stored number is taken as it is; the
    // extra point is added only on a change.
    GraphicsTraceItem::_CAPACITY = 9;

    GraphicsScene scene;
    QCOMPARE(GraphicsTraceItem::_CAPACITY, 5);

    setting->insert("tko_tracing", changedTo);
    // The new value is stored first and announced second, so it is the same whether a listener
    // takes it from the signal or reads it back from the settings.
    setting->notifyChanged("tko_tracing", changedTo);
    QCOMPARE(GraphicsTraceItem::_CAPACITY, capacity);
    // The settings object is shared by the whole program and init resets only the actions, so the
    // key has to go here.
    setting->remove("tko_tracing");
}

void TestGraphicsScene::lockedConnectorsDisableTheirCommands_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("removable");
    QTest::newRow("locked, selected") << true << true << false;
    QTest::newRow("locked, nothing selected") << true << false << false;
    // Removing needs both conditions: connectors unlocked and at least one selected. Each of the
    // other three rows breaks one of them or both.
    QTest::newRow("unlocked, selected") << false << true << true;
    QTest::newRow("unlocked, nothing selected") << false << false << false;
}

void TestGraphicsScene::lockedConnectorsDisableTheirCommands()
{
    QFETCH(bool, locked);
    QFETCH(bool, selected);
    QFETCH(bool, removable);
    auto document = DocumentBuilder::build(kTwoAnchors);
    TDOAScheduleItem *connector = addConnector(document.get());
    action("action_lock_schedule_edges")->setChecked(locked);

    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    // Checked even in the locked rows, so that the update has something to undo there: a lock has
    // to end drawing that is already switched on.
    action("action_append_schedule_edge")->setChecked(true);
    if (selected)
        document->getTDOAModel()->selectScheduleItems({connector});
    scene.updateScheduleEdgeActions();

    QCOMPARE(action("action_append_schedule_edge")->isChecked(), !locked);
    QCOMPARE(action("action_append_schedule_edge")->isEnabled(), !locked);
    QCOMPARE(action("action_remove_schedule_edge")->isEnabled(), removable);
    if (locked)
        return;

    // Locking later through the action takes effect at once.
    action("action_lock_schedule_edges")->trigger();
    QVERIFY(scene.areConnectorsLocked());
    QVERIFY(!action("action_append_schedule_edge")->isChecked());
    QVERIFY(!action("action_append_schedule_edge")->isEnabled());
    QVERIFY(!action("action_remove_schedule_edge")->isEnabled());
}

void TestGraphicsScene::canvasSelectionSelectsTheAnchorsInTheModel()
{
    auto document = DocumentBuilder::build(kTwoAnchors);
    Anchor *a1 = DocumentBuilder::anchor(document.get(), "A1");
    Anchor *a2 = DocumentBuilder::anchor(document.get(), "A2");
    Anchor *b1 = DocumentBuilder::anchor(document.get(), "B1");
    GraphicsScene scene;
    scene.setDocument(document.get());
    GraphicsAnchorItem *item1 = scene.insertAnchorItem(a1);
    GraphicsAnchorItem *item2 = scene.insertAnchorItem(a2);
    scene.insertAnchorItem(b1);

    QGraphicsView view(&scene);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Far from both markers, which stand at (0, 0) and (100, 0) on the default scale of 0.1.
    // Bringing either into view would need scrolling, so an unwanted jump shows up in the scroll
    // bars.
    view.centerOn(-400, -400);
    const QPoint scrolled(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());

    item1->setSelected(true);
    item2->setSelected(true);

    const QList<Anchor *> inModel = document->getNodesModel()->getSelectedAnchors();
    // Compared as sets, because the order of the model's selection is not what is checked here. B1
    // has a marker too, but was not selected and must be missing.
    QCOMPARE(QSet<Anchor *>(inModel.begin(), inModel.end()), (QSet<Anchor *>{a1, a2}));
    QCOMPARE(scene.selectedItems().size(), 2);
    // Had the scene followed its own change, it would have scrolled to the first anchor.
    QCOMPARE(QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()), scrolled);
}

void TestGraphicsScene::winModeLeavesTheModelSelectionAlone()
{
    auto document = DocumentBuilder::build(kTwoAnchors);
    Anchor *a1 = DocumentBuilder::anchor(document.get(), "A1");
    Anchor *a2 = DocumentBuilder::anchor(document.get(), "A2");
    GraphicsScene scene;
    scene.setDocument(document.get());
    GraphicsAnchorItem *item = scene.insertAnchorItem(a1);
    // The model selects A2 while the marker selected later on the canvas is A1's, so an
    // overwritten or a cleared model selection would both be noticed.
    document->getNodesModel()->setSelectedAnchors(nullptr, {a2});

    scene.setMode(eWinlocMode);
    int announced = 0;
    // The module outlives this test, so the scene is given as context: the connection ends with it
    // and the lambda is not called after its counter has gone.
    connect(WinLocModule::GetInstance(), &WinLocModule::NotifyClustersEvent, &scene, [&] { ++announced; });
    ClusterItem record(ClusterItem::Range);
    record.insert(QStringLiteral("mac_a"), QStringLiteral("00AA000000000001"));
    record.insert(QStringLiteral("mac_b"), QStringLiteral("00AA000000000002"));
    auto *range = new GraphicsClusterRangeItem(&record, nullptr, nullptr);
    scene.addItem(range);
    item->setSelected(true);
    // Selects an item of the WIN kind next to an ordinary marker. Neither may write into the
    // document or into the module's selection.
    range->setSelected(true);

    QCOMPARE(document->getNodesModel()->getSelectedAnchors(), QList<Anchor *>{a2});
    // Nothing of the WIN tree is selected: the module's (empty) selection stays as it was.
    QVERIFY(WinLocModule::GetInstance()->getSelection().isEmpty());
    QCOMPARE(announced, 0);
}

void TestGraphicsScene::modelSelectionShowsAHiddenTrackable()
{
    auto document = DocumentBuilder::build(
        R"({"trackables": [{"name": "T1", "area": "Hall"}, {"name": "T2", "area": "Hall", "x": 2000}]})");
    TrackableObject *t1 = DocumentBuilder::trackable(document.get(), "T1");
    TrackableObject *t2 = DocumentBuilder::trackable(document.get(), "T2");
    GraphicsScene scene;
    scene.setDocument(document.get());
    auto *hidden = new GraphicsTrackItem(&scene, t1);
    // Qt clears and refuses the selection of an item that is not visible, so the scene has to show
    // the marker before it selects it; in the other order it would end up visible but not
    // selected.
    hidden->hide();
    scene.graphicsTrackableInsert(hidden);
    auto *other = new GraphicsTrackItem(&scene, t2);
    scene.graphicsTrackableInsert(other);
    // Selected beforehand to show that the model's selection replaces the one on the canvas and is
    // not added to it.
    other->setSelected(true);

    document->getNodesModel()->setSelectedTrackables(nullptr, {t1});

    QVERIFY(hidden->isVisible());
    QVERIFY(hidden->isSelected());
    QVERIFY(!other->isSelected());
}

void TestGraphicsScene::modelSelectionScrollsToAnOffScreenAnchor()
{
    auto document = DocumentBuilder::build(R"({"anchors": [
        {"name": "Near", "area": "Hall", "x": 0, "y": 0},
        {"name": "Far", "area": "Hall", "x": 4000, "y": -3500}]})");
    Anchor *far = DocumentBuilder::anchor(document.get(), "Far");
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.insertAnchorItem(DocumentBuilder::anchor(document.get(), "Near"));
    GraphicsAnchorItem *farItem = scene.insertAnchorItem(far);

    QGraphicsView view(&scene);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // No plan is set, so the default scale applies: Far stands at (4000 / 10, 3500 / 10) = (400,
    // 350), while the view shows about 100 units to each side of the centre. The scene rectangle
    // ends at 500, which leaves room to scroll there with the margin.
    view.centerOn(0, 0);
    const QRect visible = view.viewport()->rect();
    QVERIFY(!visible.contains(view.mapFromScene(farItem->pos())));

    document->getNodesModel()->setSelectedAnchors(nullptr, {far});

    QVERIFY(farItem->isSelected());
    const QRect shown = view.mapFromScene(farItem->sceneBoundingRect()).boundingRect();
    // 50 pixels of margin on each side, give or take the rounding of the scroll position.
    QVERIFY2(visible.adjusted(49, 49, -49, -49).contains(shown),
             qPrintable(QStringLiteral("item at %1,%2").arg(shown.x()).arg(shown.y())));
}

void TestGraphicsScene::lookupsByKind()
{
    auto document = DocumentBuilder::build(kTwoAnchors);
    GraphicsScene scene;
    scene.setDocument(document.get());
    GraphicsAnchorItem *lower = scene.insertAnchorItem(DocumentBuilder::anchor(document.get(), "A1"));
    GraphicsAnchorItem *upper = scene.insertAnchorItem(DocumentBuilder::anchor(document.get(), "A2"));
    // Different heights make the answer unambiguous: both single look-ups have to return the
    // topmost item of the kind, the one at 40.
    lower->setZValue(30);
    upper->setZValue(40);
    auto *link = new GraphicsConnectorItem(lower, upper);
    scene.addItem(link);

    // For anchors this list is empty although two are present, so it cannot be used to count
    // markers. That is why the tests in this file count them with countOf, which goes through
    // scene.items().
    QVERIFY(scene.getItemsOfType(AnchorItemType).isEmpty());
    QCOMPARE(scene.getFirstItemOfType(AnchorItemType), upper);
    QCOMPARE(scene.findFirstItemOfType(AnchorItemType), upper);
    QCOMPARE(scene.getItemsOfType(ConnectorItemType), QList<QGraphicsItem *>{link});
    // A kind with no item gives null, so callers have to check before using the result.
    QVERIFY(!scene.getFirstItemOfType(ZoneItemType));
}

// An update of an anchor leaves its tool tip, whose overlap list reads the whole plan, to the
// pointer's entry, which rebuilds it with the update in it.
void TestGraphicsScene::streamUpdateLeavesTheToolTipToThePointer()
{
    auto document = DocumentBuilder::build(kTwoAnchors);
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    Anchor *anchor = DocumentBuilder::anchor(document.get(), "A1");
    GraphicsAnchorItem *marker = scene.graphicsAnchorGet(anchor->getUID());
    QVERIFY(marker);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    // Entering builds the tool tip. The leave event after it takes the pointer off the marker
    // again, so that the update below meets one that is not hovered.
    scene.sendEvent(marker, &enter);
    scene.sendEvent(marker, &leave);
    QVERIFY(marker->toolTip().contains("A1"));

    anchor->insert("name", "Renamed");
    // Changing the anchor's value alone does not tell the scene, so the model's signal is emitted
    // by hand, as a stream update would cause it.
    emit document->getNodesModel()->NotifyAnchorEvent(Update, anchor);
    // The update has to reuse the marker. A new one would start without the old tool tip, and the
    // check after this would then pass for the wrong reason.
    QCOMPARE(scene.graphicsAnchorGet(anchor->getUID()), marker);
    QVERIFY(!marker->toolTip().contains("Renamed"));
    scene.sendEvent(marker, &enter);
    QVERIFY(marker->toolTip().contains("Renamed"));
}

void TestGraphicsScene::markersKeepTheirSizeOnTheScreenAtEveryZoom_data()
{
    QTest::addColumn<double>("zoom");
    // The row is named after the number with six significant digits, so the last one is listed as
    // 1234.57. Zooms whose printed forms are the same would get the same row name.
    for (const double zoom : {0.01, 0.1, 0.3, 0.7, 1.0, 3.0, 49.0, 1234.5678})
        QTest::newRow(qPrintable(QString::number(zoom))) << zoom;
}

// A marker is scaled against the zoom (so that the scene's index places it): on the screen it
// keeps its size in pixels, its pixels map to device pixels one to one, and a look-up of the scene
// round its place finds it, one well away does not.
void TestGraphicsScene::markersKeepTheirSizeOnTheScreenAtEveryZoom()
{
    QFETCH(double, zoom);
    auto document = DocumentBuilder::build(kTwoAnchors);
    GraphicsScene scene;
    scene.setDocument(document.get());
    // One marker is in the scene before the zoom changes and one joins afterwards, because two
    // different steps have to scale them: setScale for those present and the insertion for later
    // ones.
    GraphicsAnchorItem *before = scene.insertAnchorItem(DocumentBuilder::anchor(document.get(), "A1"));
    scene.setScale(zoom);
    GraphicsAnchorItem *after = scene.insertAnchorItem(DocumentBuilder::anchor(document.get(), "A2"));
    const QTransform view = QTransform::fromScale(zoom, zoom);
    for (GraphicsAnchorItem *marker : {before, after}) {
        // The marker's own scale is the inverse of the zoom, so the product with the view's scale
        // is 1. At a zoom of 0.1 the marker is scaled by 10, and 10 * 0.1 = 1.
        const QTransform device = marker->sceneTransform() * view;
        QCOMPARE(device.m11(), 1.0);
        QCOMPARE(device.m22(), 1.0);
        QCOMPARE(device.mapRect(marker->boundingRect()).size(), marker->boundingRect().size());
        const QPointF at = marker->scenePos();
        QVERIFY(scene.items(QRectF(at, QSizeF(1, 1))).contains(marker));
        // Forty screen pixels turned into scene units: 400 at a zoom of 0.1, less than one at 49.
        // The searched square extends right and down from there, away from the marker, so it stays
        // clear even where one unit covers many pixels. Only this marker is looked for, since at
        // 0.01 the two stand a single pixel apart.
        const QPointF away = at + QPointF(40, 40) / zoom;
        QVERIFY(!scene.items(QRectF(away, QSizeF(1, 1))).contains(marker));
    }
    // A zoom that is no number keeps the markers at one pixel a unit.
    QCOMPARE(GraphicsScene::markerScaleFor(0.0), 1.0);
    QCOMPARE(GraphicsScene::markerScaleFor(qQNaN()), 1.0);
}

void TestGraphicsScene::parentLinks_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("links");
    QTest::newRow("parent MAC in lower case") << "lower case" << 1;
    QTest::newRow("association closed and opened again") << "reassociated" << 1;
    // Of two markers with the parent's MAC the lower one is kept: the one added first at one
    // height, else the one below.
    QTest::newRow("two anchors with the parent's MAC") << "duplicate" << 1;
    QTest::newRow("two anchors with the parent's MAC, the later one below") << "duplicate below" << 1;
    // The links are drawn first and the action is switched off afterwards, so this row checks that
    // existing links are removed and not just that none are made.
    QTest::newRow("show parents switched off") << "off" << 0;
}

void TestGraphicsScene::parentLinks()
{
    QFETCH(QString, scenario);
    QFETCH(int, links);
    auto document = DocumentBuilder::build(R"({"anchors": [
        {"name": "Root", "area": "Hall", "mac": "00AA00000000000A", "x": 0},
        {"name": "Leaf", "area": "Hall", "mac": "00AA00000000000B", "x": 3000},
        {"name": "Twin", "area": "Hall", "x": 6000}]})");
    NodesModel *nodes = document->getNodesModel();
    Anchor *root = DocumentBuilder::anchor(document.get(), "Root");
    Anchor *leaf = DocumentBuilder::anchor(document.get(), "Leaf");
    Anchor *twin = DocumentBuilder::anchor(document.get(), "Twin");
    // Written in lower case while the root's MAC is in upper case. This holds for every scenario,
    // so none of the links would be found by a comparison that minds the case.
    DocumentBuilder::node(document.get(), "00AA00000000000B")->insert("parent_mac_address", "00aa00000000000a");

    if (scenario == QLatin1String("reassociated")) {
        nodes->deleteAssociation(root);
        nodes->createAssociation(root, QStringLiteral("00AA00000000000A"));
    }
    // A second marker over a node with the root's MAC (one project holds one node a MAC).
    const auto copy = DocumentBuilder::build(R"({"anchors": [
        {"name": "Twin", "area": "Hall", "mac": "00AA00000000000A", "x": 6000}]})");
    // The twin is taken from the second document, which was built before the scene and therefore
    // outlives the marker that refers to its anchor. In the other scenarios the twin comes from
    // the main project, where it has no MAC.
    if (scenario.startsWith(QLatin1String("duplicate")))
        twin = DocumentBuilder::anchor(copy.get(), "Twin");

    action("action_show_parents")->setChecked(true);
    GraphicsScene scene;
    scene.setDocument(document.get());
    auto *rootItem = new GraphicsAnchorItem(&scene, root);
    auto *leafItem = new GraphicsAnchorItem(&scene, leaf);
    auto *twinItem = new GraphicsAnchorItem(&scene, twin);
    for (GraphicsAnchorItem *item : {rootItem, leafItem, twinItem})
        scene.addItem(item);
    // The marker added last is moved under the root's, so height and order of adding disagree and
    // the test can tell which of them decides.
    if (scenario == QLatin1String("duplicate below"))
        twinItem->setZValue(rootItem->zValue() - 1);
    scene.refreshParentItems();
    // The second call must not draw a second link over the first; the count below would then be 2.
    scene.refreshParentItems();

    if (scenario == QLatin1String("off"))
        action("action_show_parents")->setChecked(false);

    const QList<QGraphicsItem *> drawn = scene.getItemsOfType(ConnectorItemType);
    QCOMPARE(drawn.size(), links);
    for (QGraphicsItem *item : drawn) {
        const auto *link = static_cast<GraphicsConnectorItem *>(item);
        // A link runs from the child to its parent: the first end is the leaf, the second the
        // marker that carries the parent's MAC.
        QCOMPARE(link->getNodeItem1(), leafItem);
        QCOMPARE(link->getNodeItem2(), scenario == QLatin1String("duplicate below") ? twinItem : rootItem);
    }
}

void TestGraphicsScene::winRefreshLeavesNoZoneOrConnector_data()
{
    addStrongAndWeakRows();
}

void TestGraphicsScene::winRefreshLeavesNoZoneOrConnector()
{
    QFETCH(bool, strong);
    auto document = DocumentBuilder::build(R"({"anchors": [
        {"name": "A1", "area": "Hall", "x": 0}, {"name": "A2", "area": "Hall", "x": 1000}]})");
    addZone(document.get(), QStringLiteral("Z"));
    addConnector(document.get());
    // This value gives the plan its badge pin, the item expected by the count of PinItemType
    // below.
    DocumentBuilder::area(document.get(), "Hall")->insert("badge_pin", QPointF(500, 500));
    action("action_show_zones")->setChecked(true);
    action("action_show_schedule_edges")->setChecked(true);
    action("action_show_parents")->setChecked(true);

    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    QCOMPARE(countOf(scene, ZoneItemType), 1);
    QCOMPARE(countOf(scene, ScheduleItemType), 1);
    QCOMPARE(countOf(scene, PinItemType), 1);

    // Switching the mode comes before the refresh, and the check is made only after both. The
    // ordinary items have to be gone with a weak refresh just as with a strong one.
    scene.setMode(eWinlocMode);
    scene.refresh(strong);

    const QMap<int, int> left = kindCounts(scene);
    for (int kind : {ZoneItemType, ScheduleItemType, AnchorItemType, TrackItemType, NodesGroupItemType, PinItemType})
        QVERIFY2(!left.contains(kind), qPrintable(QString::number(kind)));

    scene.setMode(eNormalMode);
    // The document was not touched, so going back to the normal mode brings the zone and the
    // connector back from the models.
    scene.refresh(true);
    QCOMPARE(countOf(scene, ZoneItemType), 1);
    QCOMPARE(countOf(scene, ScheduleItemType), 1);
}

void TestGraphicsScene::weakRefreshDropsZonesTheModelNoLongerHolds()
{
    auto document = DocumentBuilder::build();
    Zone *kept = addZone(document.get(), QStringLiteral("Kept"));
    Zone *gone = addZone(document.get(), QStringLiteral("Gone"));
    addZone(document.get(), QStringLiteral("Moving"), true);
    action("action_show_zones")->setChecked(true);

    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    // A dynamic zone has no polygon on the plan.
    QCOMPARE(countOf(scene, ZoneItemType), 2);

    // From here on the pointer to the deleted zone is not used again. The weak refresh has to find
    // by comparison with the model that a polygon has lost its zone, and must leave the other one
    // in place.
    document->getZoneModel()->deleteZone(gone);
    scene.refresh(false);

    const QList<QGraphicsItem *> left = scene.getItemsOfType(ZoneItemType);
    QCOMPARE(left.size(), 1);
    QCOMPARE(static_cast<GraphicsZoneItem *>(left.first())->getData(), kept);
}

void TestGraphicsScene::deleteAllItemsOfTypeRemovesExactlyThatKind_data()
{
    QTest::addColumn<int>("kind");
    for (int kind : {AnchorItemType, ScheduleItemType, ConnectorItemType, ZoneItemType, TrackItemType, PinItemType,
                     TraceItemType, NodesGroupItemType, RasterImageItemType, ClusterRangeItemType, ClusterItemType})
        QTest::newRow(qPrintable(QString::number(kind))) << kind;
}

void TestGraphicsScene::deleteAllItemsOfTypeRemovesExactlyThatKind()
{
    QFETCH(int, kind);
    auto document = DocumentBuilder::build(R"({
        "anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall", "x": 1000}],
        "trackables": [{"name": "T1", "area": "Hall"}, {"name": "T2", "area": "Hall"}]})");
    GraphicsScene scene;
    GraphicsAnchorItem *a1 = scene.insertAnchorItem(DocumentBuilder::anchor(document.get(), "A1"));
    GraphicsAnchorItem *a2 = scene.insertAnchorItem(DocumentBuilder::anchor(document.get(), "A2"));
    scene.addItem(new GraphicsScheduleItem(nullptr, a1, a2));
    // The same two anchors are joined in both directions, so there are two connectors to remove
    // and not one found twice.
    scene.addItem(new GraphicsScheduleItem(nullptr, a2, a1));
    scene.addItem(new GraphicsConnectorItem(a1, a2));
    scene.addItem(new GraphicsZoneItem(&scene, QPointF(1, 1)));
    scene.addItem(new GraphicsZoneItem(&scene, QPointF(2, 2)));
    scene.graphicsTrackableInsert(new GraphicsTrackItem(&scene, DocumentBuilder::trackable(document.get(), "T1")));
    scene.graphicsTrackableInsert(new GraphicsTrackItem(&scene, DocumentBuilder::trackable(document.get(), "T2")));
    scene.addItem(new GraphicsPinItem(&scene));
    // A trace on its own, next to the two that come with the trackable markers. It makes three in
    // all, and the trackable row has to leave this one standing.
    scene.addItem(new GraphicsTraceItem);
    scene.graphicsGroupInsert(new GraphicsNodesGroupItem(QStringLiteral("g1")));
    scene.graphicsGroupInsert(new GraphicsNodesGroupItem(QStringLiteral("g2")));
    scene.addItem(new GraphicsRasterImageItem(QStringLiteral("plan-hall-plan")));
    scene.addItem(new GraphicsClusterRangeItem(nullptr, nullptr, nullptr));
    scene.addItem(new GraphicsClusterItem);

    QVERIFY(countOf(scene, kind) > 0);
    // The items of that kind go with their children (marker labels), and a trackable
    // marker with its trace.
    QMap<int, int> expected;
    // The expectation is counted before anything is deleted. An item is kept when its topmost
    // parent is of another kind, so a label goes with its marker even though its own kind differs.
    // In the anchor row the connectors are thus expected to stay while the markers at their ends
    // go.
    for (const QGraphicsItem *item : scene.items()) {
        if (item->topLevelItem()->type() != kind)
            ++expected[item->type()];
    }
    if (kind == TrackItemType)
        expected[TraceItemType] -= 2;

    scene.deleteAllItemsOfType(ItemType(kind));
    QCOMPARE(kindCounts(scene), expected);
    // The tables forget what was deleted: a second pass and a refresh find nothing stale.
    scene.deleteAllItemsOfType(ItemType(kind));
    // These go through the scene's own tables of markers. In the trace row the trackables are
    // still there without their traces, so deleting them must not reach for a trace that has
    // already gone.
    scene.graphicsAnchorDeleteAll();
    scene.graphicsTrackableDeleteAll();
    scene.graphicsGroupDeleteAll();
}

void TestGraphicsScene::refreshOfAnAreaPlanRegroupsOnce_data()
{
    addStrongAndWeakRows();
}

void TestGraphicsScene::refreshOfAnAreaPlanRegroupsOnce()
{
    QFETCH(bool, strong);
    auto document = DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall"}],
                                               "trackables": [{"name": "T1", "area": "Hall"}]})");
    GraphicsScene scene;
    scene.setDocument(document.get());
    // The spy starts after setDocument, so that only what setFloorPlan sends is counted.
    QSignalSpy regroups(&scene, &GraphicsScene::RegroupNodes);
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    QCOMPARE(regroups.count(), 1);

    regroups.clear();
    scene.refresh(strong);
    // Regrouping is requested once for the whole refresh and not once per marker: the plan has an
    // anchor as well as a trackable, yet the count is 1.
    QCOMPARE(regroups.count(), 1);
}

void TestGraphicsScene::itemKindsAndStacking_data()
{
    QTest::addColumn<std::shared_ptr<QGraphicsItem>>("item");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("stacking");

    // Static, because the rows are used after this function has returned and several items were
    // built with the map's address.
    static GraphicsSceneMap map;
    // The kinds are given as plain numbers, so renumbering the enumeration fails here even if its
    // names stay the same. They lie above QGraphicsItem::UserType, 65536, as Qt asks of custom
    // items. The stacking column puts the picture at the bottom, lines under markers, a trace at
    // 23 under its trackable at 25, and the pin on top.
    QTest::newRow("raster image") << std::shared_ptr<QGraphicsItem>(new GraphicsRasterImageItem(QStringLiteral("p")))
                                  << 65558 << 1.0;
    QTest::newRow("zone") << std::shared_ptr<QGraphicsItem>(new GraphicsZoneItem(&map, QPointF())) << 65547 << 2.0;
    // The items are built without data or ends, so their constructors must cope with null
    // pointers; kind and height may not depend on them.
    QTest::newRow("parent link") << std::shared_ptr<QGraphicsItem>(new GraphicsConnectorItem(nullptr, nullptr))
                                 << 65545 << 10.0;
    QTest::newRow("schedule connector")
        << std::shared_ptr<QGraphicsItem>(new GraphicsScheduleItem(nullptr, nullptr, nullptr)) << 65544 << 11.0;
    QTest::newRow("trace") << std::shared_ptr<QGraphicsItem>(new GraphicsTraceItem) << 65556 << 23.0;
    QTest::newRow("trackable") << std::shared_ptr<QGraphicsItem>(new GraphicsTrackItem(&map, nullptr)) << 65551
                               << 25.0;
    QTest::newRow("anchor") << std::shared_ptr<QGraphicsItem>(new GraphicsAnchorItem(&map, nullptr)) << 65543 << 35.0;
    QTest::newRow("group") << std::shared_ptr<QGraphicsItem>(new GraphicsNodesGroupItem(QStringLiteral("g")))
                           << 65557 << 51.0;
    QTest::newRow("pin") << std::shared_ptr<QGraphicsItem>(new GraphicsPinItem(&map)) << 65552 << 54.0;
}

void TestGraphicsScene::itemKindsAndStacking()
{
    QFETCH(std::shared_ptr<QGraphicsItem>, item);
    QFETCH(int, kind);
    QFETCH(double, stacking);
    QCOMPARE(item->type(), kind);
    QCOMPARE(item->zValue(), stacking);
}

// The moc output is included after this because the class with Q_OBJECT is declared in a source
// file and not in a header.
MORVANDE_TEST_MAIN(TestGraphicsScene)
#include "tst_graphicsscene.moc"
