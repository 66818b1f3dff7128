/*
 * Sends synthetic mouse and key events to a GraphicsScene, mostly through the viewport of a shown
 * GraphicsView, and compares the result with the document's models, the plan and the items in the
 * scene. Most tests start from a fresh Plan, which builds a document and shows it in a view; the
 * others use a bare scene, often to see what happens without a view. The actions and the
 * WinLocModule are set up once in initTestCase and shared by all tests, so a test that checks an
 * action or sets a root undoes that before it ends.
 */
#include "app/actionmanager.h"
#include "coverage/coveragedialog.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsghostnode.h"
#include "graphics/imagemanager.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicssizeitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicszoneitem.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagrammanager.h"
#include "itdiagram/itdiagramwidget.h"
#include "views/zoneeditdialog.h"
#include "support/dialogdriver.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/nodesmodelrecorder.h"
#include "support/planpicture.h"
#include "support/testenvironment.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Four anchors of the hall, 2 m apart on a line; the plan's scale is 0.1 (10 mm a unit).
const char *const kFourAnchors = R"({"anchors": [
    {"name": "A1", "area": "Hall", "x": 0}, {"name": "A2", "area": "Hall", "x": 2000},
    {"name": "A3", "area": "Hall", "x": 4000}, {"name": "A4", "area": "Hall", "x": 6000}]})";

// A document shown in a view of its own, built anew for each test. The view gets a raw pointer to
// the document, so document is declared first: members are destroyed in reverse order and the view
// goes while its document still exists.
struct Plan
{
    // The document is set before the floor plan that belongs to it, and the window is shown last.
    // If the window is not exposed in time, only a warning is logged and the test goes on.
    explicit Plan(const char *json = kFourAnchors, bool withPlan = true)
        : document(DocumentBuilder::build(QString::fromLatin1(json)))
    {
        // The fixed size keeps the viewport the same from run to run, which the pixel distances in
        // the tests count on.
        view.setFixedSize(500, 400);
        view.setDocument(document.get());
        if (withPlan)
            view.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("The plan's view was not exposed");
    }
    GraphicsScene *scene() const { return view.getScene(); }
    // Finds the scene item of a named anchor by comparing the Anchor pointer, not the name. The
    // result is null if the scene has no such item, and the tests use it without a check, so they
    // pass only names from the plan.
    GraphicsAnchorItem *marker(const char *name) const
    {
        const Anchor *anchor = DocumentBuilder::anchor(document.get(), QString::fromLatin1(name));
        for (QGraphicsItem *item : scene()->items()) {
            // The type is tested first because static_cast checks nothing: only an item of
            // AnchorItemType may be read as a GraphicsAnchorItem.
            if (item->type() == AnchorItemType && static_cast<GraphicsAnchorItem *>(item)->getAnchorData() == anchor)
                return static_cast<GraphicsAnchorItem *>(item);
        }
        return nullptr;
    }
    // The item's origin in whole viewport pixels, so the fraction of a pixel is lost. The value
    // holds only until the view scrolls or zooms.
    QPoint at(const QGraphicsItem *item) const { return view.mapFromScene(item->scenePos()); }
    // Sends a press and a release at the same point, so whatever the scene does on release runs as
    // well.
    void click(Qt::MouseButton button, const QPoint &point)
    {
        QTest::mouseClick(view.viewport(), button, {}, point);
    }

    std::unique_ptr<Document> document;
    GraphicsView view;
};

// The names are sorted, so comparisons do not depend on the order in which the model lists its
// selection.
QStringList selectedNames(const NodesModel *model)
{
    QStringList names;
    for (const Anchor *anchor : model->getSelectedAnchors())
        names << anchor->getName();
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, with initTestCase before the others. A slot ending in
// _data fills the table for the test of the same name, which then runs once for each row.
class TestGraphicsSceneInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void nothingBeingDrawnHasNoKind();
    void zoneClosesOnItsFirstVertexIntoTheDialog_data();
    void zoneClosesOnItsFirstVertexIntoTheDialog();
    void trailingZoneVertexFollowsThePointer();
    void rightClickMakesASingleSelection_data();
    void rightClickMakesASingleSelection();
    void rightPressAloneChangesNothing();
    void leftButtonHoldsTheRegroupingUntilReleased();
    void releaseAfterChangesRefitsTheScene();
    void droppedAnchorStaysWhereReleased_data();
    void droppedAnchorStaysWhereReleased();
    void controlAInTheWinModeSelectsEveryClusterNode_data();
    void controlAInTheWinModeSelectsEveryClusterNode();
    void rubberBandRebuildsTheWinMarkersWhenItEnds();
    void imageEditModeShowsAndFreesThePicture();
    void withoutAPlanNothingIsAdded();
    void scaleLineComesFromThePlanOrTheVisibleArea_data();
    void scaleLineComesFromThePlanOrTheVisibleArea();
    void scaleLineChangesReachThePlan();
    void editModeScreenshot();
    void coverageShowAndEditExcludeEachOther();
    void diagramEditingTakesTheInput();

private:
    QAction *action(const char *name) const;
    // Checked in initTestCase and not toggled by any test; the test object owns it as its parent.
    QAction *m_showGhosts = nullptr;
};

// Looks an action up by the object name it was given in initTestCase.
QAction *TestGraphicsSceneInput::action(const char *name) const
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Prepares what the tests share. The WinLocModule is initialised here, before any test asks for
// its instance, and the actions are bound before any view or scene is made.
void TestGraphicsSceneInput::initTestCase()
{
    WinLocModule::InitInstance(nullptr);
    m_showGhosts = new QAction(this);
    m_showGhosts->setObjectName(QStringLiteral("action_winloc_show_ghosts"));
    m_showGhosts->setCheckable(true);
    m_showGhosts->setChecked(true);
    ActionManager::getInstance()->bindButton(nullptr, m_showGhosts);
    // These four start unchecked, as a new QAction does. Tests toggle them by name and leave them
    // unchecked again for the next test.
    for (const char *name : {"action_show_coverage", "action_edit_coverage", "action_show_diagram", "action_edit_diagram"}) {
        auto *registered = new QAction(this);
        registered->setObjectName(QString::fromLatin1(name));
        registered->setCheckable(true);
        ActionManager::getInstance()->bindButton(nullptr, registered);
    }
}

// Pins the value that stands for no object being drawn. The zone test below expects the same value
// once a zone is finished or cancelled.
void TestGraphicsSceneInput::nothingBeingDrawnHasNoKind()
{
    GraphicsScene scene;
    QCOMPARE(int(scene.getNewObjectType()), 65536);
}

namespace {

// A pointer move with no button held, straight to the view: moving the cursor does not reach
// a window on the offscreen platform.
void hover(GraphicsView &view, const QPointF &scenePoint)
{
    // The scene point is rounded to a whole pixel, so the scene may see a position slightly off
    // the one asked for.
    const QPoint point = view.mapFromScene(scenePoint);
    QMouseEvent move(QEvent::MouseMove, point, view.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers at once, so the scene has handled the move when this returns.
    QApplication::sendEvent(view.viewport(), &move);
}

// The zone now being drawn, or null if nothing is being drawn or the object is of another kind.
GraphicsZoneItem *drawnZone(const GraphicsScene *scene)
{
    QGraphicsItem *item = scene->getNewObject();
    return item && item->type() == ZoneItemType ? static_cast<GraphicsZoneItem *>(item) : nullptr;
}

// Counts zone items of both sorts, the one being drawn and those that show a zone of the model.
// Each comparison adds 1 or 0.
int zoneItemCount(const GraphicsScene *scene)
{
    int count = 0;
    for (const QGraphicsItem *item : scene->items())
        count += item->type() == ZoneItemType;
    return count;
}

} // namespace

void TestGraphicsSceneInput::zoneClosesOnItsFirstVertexIntoTheDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

// Draws a triangle, closes it with a click on its first corner and answers the dialog that this
// opens. Accepting must add one zone to the model; cancelling must add none and leave no item
// behind.
void TestGraphicsSceneInput::zoneClosesOnItsFirstVertexIntoTheDialog()
{
    QFETCH(bool, accept);
    Plan plan;
    GraphicsScene *scene = plan.scene();
    ZoneModel *zones = plan.document->getZoneModel();
    const int zonesBefore = zones->getZones().size();
    // Choosing the kind is enough to start drawing: the zone item exists before the first press.
    scene->setNewObjectType(ZoneItemType);
    GraphicsZoneItem *zone = drawnZone(scene);
    QVERIFY(zone);
    // As a person draws: the pointer moves to each corner and presses there; the corner that
    // followed the pointer is left behind and a new one follows on.
    // The view may scroll as the zone grows, so each corner is found on screen when used.
    const auto drawAt = [&](const QPointF &corner) {
        hover(plan.view, corner);
        plan.click(Qt::LeftButton, plan.view.mapFromScene(corner));
    };
    for (const QPointF &corner : {QPointF(20, 20), QPointF(80, 20), QPointF(80, 80)})
        drawAt(corner);
    // Three presses leave three fixed corners, and the trailing vertex that follows the pointer
    // makes the fourth.
    QCOMPARE(zone->getVerticesCount(), 4);
    QCOMPARE(zoneItemCount(scene), 1);
    // Brings the trailing vertex onto the first one, so that the next press closes the outline
    // instead of adding a corner.
    hover(plan.view, QPointF(20, 20));

    {
        // The answer has to be registered before the click, since the dialog opens and is dealt
        // with while the click is being handled. Nothing pending afterwards shows that the dialog
        // did appear.
        ModalScript script;
        script.on<ZoneEditDialog>([accept](ZoneEditDialog *dialog) {
            if (!accept) {
                dialog->reject();
                return;
            }
            // The name is typed before OK is pressed, and the model's new zone is checked for it
            // below.
            dialog->findChild<QLineEdit *>("field_name")->setText(QStringLiteral("Drawn"));
            dialog->findChild<QPushButton *>("okButton")->click();
        });
        plan.click(Qt::LeftButton, plan.view.mapFromScene(QPointF(20, 20)));
        QCOMPARE(script.pending(), 0);
    }
    // Accepted or cancelled, the scene stops drawing and holds no new object.
    QCOMPARE(int(scene->getNewObjectType()), 65536);
    QVERIFY(!scene->getNewObject());
    QCOMPARE(zones->getZones().size(), zonesBefore + (accept ? 1 : 0));
    if (accept) {
        const Zone *drawn = zones->getZones().last();
        QCOMPARE(drawn->getName(), QStringLiteral("Drawn"));
        // The trailing vertex that sat on the first one is gone: a triangle.
        QCOMPARE(drawn->getPoints().size(), 3);
    }
    // An accepted zone has only the item its model's notification made; none is left drawn.
    QCOMPARE(zoneItemCount(scene), accept ? 1 : 0);
    // Each zone item that remains must be tied to a zone of the model. In the cancelled row there
    // is none to check.
    for (const QGraphicsItem *item : scene->items()) {
        if (item->type() == ZoneItemType)
            QVERIFY(static_cast<const GraphicsZoneItem *>(item)->getData());
    }
}

// Follows the vertex that is not yet fixed: it moves with the pointer while the fixed ones stay,
// and the outline cannot be closed before it has enough corners.
void TestGraphicsSceneInput::trailingZoneVertexFollowsThePointer()
{
    Plan plan;
    GraphicsScene *scene = plan.scene();
    scene->setNewObjectType(ZoneItemType);
    GraphicsZoneItem *zone = drawnZone(scene);
    const auto moveTo = [&](const QPointF &point) {
        hover(plan.view, point);
    };
    // Vertex and expected point are both mapped to whole viewport pixels, since the pointer itself
    // came in as pixels. Exact scene coordinates could differ by a fraction.
    const auto vertex = [&](int index) {
        return QPointF(plan.view.mapFromScene(zone->getVertices().at(index)->scenePos()));
    };
    const auto onScreen = [&](const QPointF &point) { return QPointF(plan.view.mapFromScene(point)); };
    const QPointF first(20, 20);
    moveTo(first);
    plan.click(Qt::LeftButton, plan.view.mapFromScene(first));
    moveTo(QPointF(60, 70));
    // One press gives two vertices: the fixed first one and the one that trails the pointer.
    QCOMPARE(zone->getVerticesCount(), 2);
    QCOMPARE(vertex(1), onScreen(QPointF(60, 70)));
    QCOMPARE(vertex(0), onScreen(first));

    // Two vertices are no polygon yet: a press on the first one adds a third there.
    moveTo(first);
    plan.click(Qt::LeftButton, plan.view.mapFromScene(first));
    QCOMPARE(zone->getVerticesCount(), 3);
    QCOMPARE(vertex(2), onScreen(first));
    // The zone is still being drawn, so the press on the first vertex did not end it.
    QCOMPARE(scene->getNewObject(), static_cast<QGraphicsItem *>(zone));
}

// Right-clicking an anchor outside the selection replaces the selection with it. Clicking one of
// the selected anchors, or empty space, keeps all three selected and announces nothing.
void TestGraphicsSceneInput::rightClickMakesASingleSelection_data()
{
    QTest::addColumn<QString>("target"); // empty: a click on empty space
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("announced"); // selection announcements of the nodes model
    QTest::newRow("unselected anchor") << "A4" << QStringList{"A4"} << 2;
    QTest::newRow("one of the selection") << "A2" << QStringList{"A1", "A2", "A3"} << 0;
    QTest::newRow("empty space") << "" << QStringList{"A1", "A2", "A3"} << 0;
}

// Starts with A1, A2 and A3 selected, right-clicks the row's target and checks both the selection
// left in the model and how often the model announced a change.
void TestGraphicsSceneInput::rightClickMakesASingleSelection()
{
    QFETCH(QString, target);
    QFETCH(QStringList, selected);
    QFETCH(int, announced);
    Plan plan;
    for (const char *name : {"A1", "A2", "A3"})
        plan.marker(name)->setSelected(true);
    NodesModel *model = plan.document->getNodesModel();
    QCOMPARE(selectedNames(model), (QStringList{"A1", "A2", "A3"}));
    // Recording starts after the three anchors are selected, so only what the click causes is
    // counted.
    NodesModelRecorder recorder(model);

    // At 10 mm a unit A1 lies at x 0 and A2 at x 200, so x 100 falls between them, and y 300 is
    // well away from their line.
    const QPoint point = target.isEmpty() ? plan.view.mapFromScene(QPointF(100, 300))
                                          : plan.at(plan.marker(qPrintable(target)));
    plan.click(Qt::RightButton, point);

    QCOMPARE(selectedNames(model), selected);
    // Only events with this text are counted; whatever else the recorder noted is left out.
    QCOMPARE(recorder.events.filter(QStringLiteral("anchor:0:")).size(), announced);
}

// A right press by itself must not touch the selection; it is the full click of the test above
// that changes it.
void TestGraphicsSceneInput::rightPressAloneChangesNothing()
{
    Plan plan;
    plan.marker("A1")->setSelected(true);
    QTest::mousePress(plan.view.viewport(), Qt::RightButton, {}, plan.at(plan.marker("A2")));
    QVERIFY(plan.marker("A1")->isSelected());
    QVERIFY(!plan.marker("A2")->isSelected());
    // Ends the press, so that no button is still held when the plan is destroyed.
    QTest::mouseRelease(plan.view.viewport(), Qt::RightButton, {}, plan.at(plan.marker("A2")));
}

// Regrouping asked for while the left button is down must wait. The release then asks for it once
// more, and the two markers on one spot become a single group.
void TestGraphicsSceneInput::leftButtonHoldsTheRegroupingUntilReleased()
{
    Plan plan;
    GraphicsScene *scene = plan.scene();
    // Two trackable markers on one spot, hidden as the scene adds them.
    auto trackables = DocumentBuilder::build(R"({"trackables": [{"name": "T1"}, {"name": "T2"}]})");
    for (const char *name : {"T1", "T2"}) {
        auto *marker = new GraphicsTrackItem(scene, DocumentBuilder::trackable(trackables.get(), name));
        marker->hide();
        marker->setPos(-300, 300);
        scene->graphicsTrackableInsert(marker);
    }
    const auto groups = [scene] {
        int count = 0;
        for (const QGraphicsItem *item : scene->items())
            count += item->type() == NodesGroupItemType;
        return count;
    };
    // The spy counts the test's own emission too, so the count is read again just before the
    // release.
    QSignalSpy regroups(scene, &GraphicsScene::RegroupNodes);
    const QPoint empty = plan.view.mapFromScene(QPointF(100, 300));

    QTest::mousePress(plan.view.viewport(), Qt::LeftButton, {}, empty);
    emit scene->RegroupNodes();
    // Leaves time for a delayed regrouping to run; without the wait, a count of 0 would prove
    // nothing.
    QTest::qWait(400);
    QCOMPARE(groups(), 0);

    const int before = regroups.count();
    QTest::mouseRelease(plan.view.viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(regroups.count() - before, 1);
    // The group appears some time after the signal, so the count is tried until it is 1 or the
    // time is up.
    QTRY_COMPARE(groups(), 1);
}

// A release refits the scene's rectangle only if something changed since the last fit. It checks
// an idle click first, then a moved anchor, then a scene without a view.
void TestGraphicsSceneInput::releaseAfterChangesRefitsTheScene()
{
    Plan plan;
    GraphicsScene *scene = plan.scene();
    const QRectF fitted = scene->sceneRect();
    const QPoint empty = plan.view.mapFromScene(QPointF(100, 300));

    // Nothing has changed yet, so this release must leave the rectangle as it was.
    plan.click(Qt::LeftButton, empty);
    QCOMPARE(scene->sceneRect(), fitted);

    // The anchor moved (as a drag moves it) far out: the next release refits.
    Anchor *a4 = DocumentBuilder::anchor(plan.document.get(), "A4");
    // 90000 is 9000 scene units at 10 mm a unit, far beyond A4's old place at 600. The insert only
    // stores the value; the notification after it tells the scene.
    a4->insert(QStringLiteral("loc_x"), 90000);
    plan.document->getNodesModel()->notifyAnchorEvent(Update, a4, false);
    plan.click(Qt::LeftButton, empty);
    const QRectF items = scene->calcItemsBoundRect();
    // The items' extent grows by a tenth of its size on each side: one 1000 wide and 200 high
    // becomes 1200 by 240.
    const QRectF around =
        items.adjusted(-items.width() / 10, -items.height() / 10, items.width() / 10, items.height() / 10);
    // What the view shows stays within reach too (see droppedAnchorStaysWhereReleased).
    const QRectF shown = plan.view.mapToScene(plan.view.viewport()->rect()).boundingRect();
    QCOMPARE(scene->sceneRect(), around.united(shown));
    QVERIFY(scene->sceneRect() != fitted);

    // Without a view, the extent alone.
    GraphicsScene alone;
    alone.setDocument(plan.document.get());
    alone.setFloorPlan(DocumentBuilder::plan(plan.document.get(), "Hall"));
    // The marker is moved directly, with no event from the model, and the release must still
    // refit.
    alone.graphicsAnchorGet(QStringLiteral("A3"))->setPos(-700, 900);
    // With no view to turn mouse input into scene events, the release is built by hand and sent
    // straight to the scene. No press comes before it.
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(Qt::LeftButton);
    QCoreApplication::sendEvent(&alone, &release);
    const QRectF extent = alone.calcItemsBoundRect();
    QCOMPARE(alone.sceneRect(), extent.adjusted(-extent.width() / 10, -extent.height() / 10, extent.width() / 10,
                                                extent.height() / 10));
}

// The moves are in viewport pixels with y pointing down, so 130 drops the anchor below its line
// and -150 above it.
void TestGraphicsSceneInput::droppedAnchorStaysWhereReleased_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("fitted");
    // The plan fitted: the anchors' line fills the view's width, with room above and below.
    QTest::newRow("fitted, within the floor") << QPoint(-40, 0) << true;
    QTest::newRow("fitted, below the floor") << QPoint(-20, 130) << true;
    QTest::newRow("fitted, above the floor") << QPoint(10, -150) << true;
    QTest::newRow("fitted, past the right end") << QPoint(30, 20) << true;
    QTest::newRow("zoomed in, past the right end") << QPoint(60, 40) << false;
}

// An anchor dragged and released lies where the pointer let it go, and the plan around it stays
// where it was on the screen, whether the drop widens the plan's extent or not.
void TestGraphicsSceneInput::droppedAnchorStaysWhereReleased()
{
    QFETCH(QPoint, move);
    QFETCH(bool, fitted);
    Plan plan;
    plan.view.onFit();
    // Zoomed in, the plan no longer fits the view, so it is centred on A4 to keep the drag within
    // the viewport.
    if (!fitted) {
        plan.view.scaleView(plan.view.transform().m11() * 3);
        plan.view.centerOn(plan.marker("A4"));
    }
    // Lets pending layout and scrolling finish before any position is read; otherwise the places
    // noted below could be out of date.
    QCoreApplication::processEvents();
    GraphicsAnchorItem *dragged = plan.marker("A4");
    const QPoint from = plan.at(dragged);
    const QPoint to = from + move;
    // The drop must land inside the viewport. If the fitted plan leaves too little room for the
    // row's move, the test stops here and reports where A4 was.
    QVERIFY2(plan.view.viewport()->rect().contains(to), qPrintable(QStringLiteral("A4 at %1, %2").arg(from.x()).arg(from.y())));
    QHash<QString, QPoint> before;
    for (const char *name : {"A1", "A2", "A3"})
        before.insert(QString::fromLatin1(name), plan.at(plan.marker(name)));

    // Builds the events by hand because a drag needs the held buttons set apart from the button
    // that changed: a move names no button but has the left one held, and the release has none
    // held.
    const auto send = [&plan](QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, plan.view.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(plan.view.viewport(), &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Five even steps, so the drag is a run of moves and not one jump. For a move of -40, 0 they
    // are 8 pixels each, and the fifth lands exactly on the drop point.
    for (int step = 1; step <= 5; ++step)
        send(QEvent::MouseMove, from + move * step / 5, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // Scroll bars that a wider extent brings come once the event loop runs.
    QTest::qWait(50);

    // Allows for rounding to whole pixels: one pixel off in one direction passes, one off in both
    // does not.
    const auto near = [](const QPoint &a, const QPoint &b) { return (a - b).manhattanLength() <= 1; };
    QVERIFY2(near(plan.at(dragged), to), qPrintable(QStringLiteral("released at %1, %2; lies at %3, %4")
                                                        .arg(to.x()).arg(to.y())
                                                        .arg(plan.at(dragged).x()).arg(plan.at(dragged).y())));
    // The other anchors were not dragged, so a shift in their screen positions would mean that the
    // view itself had scrolled or zoomed.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QPoint now = plan.at(plan.marker(qPrintable(it.key())));
        QVERIFY2(near(now, it.value()), qPrintable(QStringLiteral("%1 moved from %2, %3 to %4, %5")
                                                       .arg(it.key()).arg(it.value().x()).arg(it.value().y())
                                                       .arg(now.x()).arg(now.y())));
    }
    // The plan can still be scrolled to every item.
    QVERIFY(plan.scene()->sceneRect().contains(plan.scene()->calcItemsBoundRect()));
}

void TestGraphicsSceneInput::controlAInTheWinModeSelectsEveryClusterNode_data()
{
    QTest::addColumn<bool>("winMode");
    QTest::newRow("WIN mode") << true;
    QTest::newRow("normal editing") << false;
}

// Builds a cluster of two anchors plus one unused anchor, presses Ctrl+A and checks that scene and
// module agree on the selection. Outside the WIN mode the same key must select no cluster node.
void TestGraphicsSceneInput::controlAInTheWinModeSelectsEveryClusterNode()
{
    QFETCH(bool, winMode);
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
    QList<ClusterItem *> anchors;
    for (const char *uid : {"a1", "a2"}) {
        auto *anchor = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
        anchor->insert(QStringLiteral("item_uid"), QString::fromLatin1(uid));
        anchors << anchor;
    }
    auto *outside = new ClusterItem(ClusterItem::UnusedAnchor, root);
    outside->insert(QStringLiteral("item_uid"), QStringLiteral("u1"));
    anchors << outside;
    WinLocModule *winloc = WinLocModule::GetInstance();
    winloc->setCurrentRoot(root);
    GraphicsScene scene;
    // The items are made in the WIN mode for both rows and the row's mode is set afterwards, so
    // the rows differ only in the mode at the time of the key press.
    scene.setMode(eWinlocMode);
    scene.handleWinlocItems();
    scene.setMode(winMode ? eWinlocMode : eNormalMode);
    QObject *sender = nullptr;
    // Keeps the object that the module names in its notification. With the scene as context the
    // connection ends with the scene, so the shared module does not go on calling a lambda that
    // refers to this test's locals.
    connect(winloc, &WinLocModule::NotifyClustersEvent, &scene, [&](QObject *from) { sender = from; });

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(&scene, &key);

    int selectedNodes = 0;
    for (QGraphicsItem *item : scene.selectedItems())
        selectedNodes += item->type() == ClusterNodeItemType;
    // Three are the two anchors in the cluster and the unused one outside it.
    QCOMPARE(selectedNodes, winMode ? 3 : 0);
    if (winMode) {
        QList<ClusterItem *> selection = winloc->getSelection();
        // Both lists are sorted by pointer value, so only their content is compared and not the
        // order of selection.
        std::sort(selection.begin(), selection.end());
        std::sort(anchors.begin(), anchors.end());
        QCOMPARE(selection, anchors);
        QCOMPARE(sender, &scene);
    } else {
        QVERIFY(winloc->getSelection().isEmpty());
    }
    // The module outlives the test, so this tree is taken out of it before the next one sets its
    // own.
    winloc->setCurrentRoot(nullptr);
}

// While a rubber band is drawn, a change of the module's selection must not rebuild the ghost
// nodes; the rebuild is made up for once the band is gone.
void TestGraphicsSceneInput::rubberBandRebuildsTheWinMarkersWhenItEnds()
{
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *anchor = new ClusterItem(ClusterItem::UnusedAnchor, root);
    anchor->insert(QStringLiteral("item_uid"), QStringLiteral("u1"));
    WinLocModule *winloc = WinLocModule::GetInstance();
    winloc->setCurrentRoot(root);
    GraphicsScene scene;
    scene.setMode(eWinlocMode);
    scene.handleWinlocItems();

    scene.setRubberBandRect(QRect(0, 0, 30, 20));
    // The selection changes in the module, not in the scene, and the band is still open: no ghost
    // node may appear yet.
    winloc->setSelection(nullptr, {anchor});
    QCOMPARE(scene.getItemsOfType(GhostNodeItemType).size(), 0);

    // An empty rectangle is how the scene learns that the band has ended.
    scene.setRubberBandRect(QRect());
    QCOMPARE(scene.getItemsOfType(GhostNodeItemType).size(), 1);
    winloc->setCurrentRoot(nullptr);
}

// Edit mode shows the plan's picture and makes it movable. Leaving the mode hides it and fixes it
// in place, but the item stays in the scene, so the same pointer is still used after the switch.
void TestGraphicsSceneInput::imageEditModeShowsAndFreesThePicture()
{
    Plan plan;
    FloorPlan *floorPlan = DocumentBuilder::plan(plan.document.get(), "Hall");
    GraphicsScene *scene = plan.scene();

    scene->setEditMode(true);
    auto *picture = static_cast<GraphicsRasterImageItem *>(scene->getFirstItemOfType(RasterImageItemType));
    QVERIFY(picture);
    QVERIFY(scene->getEditMode());
    QVERIFY(picture->isVisible());
    QVERIFY(picture->flags() & QGraphicsItem::ItemIsMovable);
    // Without a loaded image the position is not checked. The y offset changes sign because scene
    // y points down: offsets of 30 and 50 put the picture at 30, -50.
    if (!picture->getImage().isNull())
        QCOMPARE(picture->pos(), QPointF(floorPlan->getDouble("image_offset_x"), -floorPlan->getDouble("image_offset_y")));

    scene->setEditMode(false);
    QVERIFY(!picture->isVisible());
    QVERIFY(!(picture->flags() & QGraphicsItem::ItemIsMovable));
}

// With no floor plan there is no picture or scale line to show, so the item count stays the same,
// yet the edit mode itself is still switched on.
void TestGraphicsSceneInput::withoutAPlanNothingIsAdded()
{
    GraphicsScene scene;
    const int items = scene.items().size();
    scene.setEditMode(true);
    scene.showScaleItem(true);
    QCOMPARE(scene.items().size(), items);
    QVERIFY(scene.getEditMode());
    scene.showScaleItem(false);
    scene.setEditMode(false);
}

// An empty QLineF has both ends at 0, 0 and isNull() is true for it, which here means that the
// plan has no line yet.
void TestGraphicsSceneInput::scaleLineComesFromThePlanOrTheVisibleArea_data()
{
    QTest::addColumn<QLineF>("stored");
    QTest::addColumn<bool>("withView");
    QTest::newRow("stored line") << QLineF(10, 20, 210, 20) << true;
    QTest::newRow("empty line, view") << QLineF() << true;
    QTest::newRow("empty line, no view") << QLineF() << false;
}

// Shows the scale line and checks where it starts: the plan's stored line if there is one,
// otherwise a line across the visible area, otherwise a fixed line when no view exists.
void TestGraphicsSceneInput::scaleLineComesFromThePlanOrTheVisibleArea()
{
    QFETCH(QLineF, stored);
    QFETCH(bool, withView);
    auto document = DocumentBuilder::build();
    FloorPlan *floorPlan = DocumentBuilder::plan(document.get(), "Hall");
    floorPlan->setScaleLine(stored);
    floorPlan->setImageScale(0.25);
    // Both are declared after the document and so are destroyed before it. Only one of them is
    // filled in each row.
    std::unique_ptr<GraphicsView> view;
    std::unique_ptr<GraphicsScene> bare;
    GraphicsScene *scene = nullptr;
    if (withView) {
        view = std::make_unique<GraphicsView>();
        view->setFixedSize(400, 300);
        view->setDocument(document.get());
        view->setFloorPlan(floorPlan);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        scene = view->getScene();
    } else {
        bare = std::make_unique<GraphicsScene>();
        bare->setDocument(document.get());
        bare->setFloorPlan(floorPlan);
        scene = bare.get();
    }

    scene->showScaleItem(true);

    auto *line = static_cast<GraphicsSizeItem *>(scene->getFirstItemOfType(SizeItemType));
    QVERIFY(line);
    QLineF expected = stored;
    // The line takes the middle half of the view's width at half its height. If the corners map to
    // 0, 0 and 400, 300, it runs from 100, 150 to 300, 150.
    if (stored.isNull() && withView) {
        const QPointF lt = view->mapToScene(QPoint(0, 0));
        const QPointF rb = view->mapToScene(QPoint(view->width(), view->height()));
        expected = QLineF((3 * lt.x() + rb.x()) / 4, (lt.y() + rb.y()) / 2, (lt.x() + 3 * rb.x()) / 4,
                          (lt.y() + rb.y()) / 2);
    } else if (stored.isNull()) {
        expected = QLineF(0, -100, 500, -100);
    }
    // The line chosen is also written back to the plan, even if the plan had none before.
    QCOMPARE(floorPlan->getScaleLine(), expected);
    QCOMPARE(line->getPosition(), expected);
    QCOMPARE(line->getValue(), 0.25);

    // Switching the scale line off removes the item from the scene instead of hiding it.
    scene->showScaleItem(false);
    QVERIFY(!scene->getFirstItemOfType(SizeItemType));
}

// The scale line item reports its changes in two ways: a new scale value is passed on by the scene
// as a signal, while a new position is written straight into the floor plan.
void TestGraphicsSceneInput::scaleLineChangesReachThePlan()
{
    auto document = DocumentBuilder::build();
    FloorPlan *floorPlan = DocumentBuilder::plan(document.get(), "Hall");
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(floorPlan);
    scene.showScaleItem(true);
    auto *line = static_cast<GraphicsSizeItem *>(scene.getFirstItemOfType(SizeItemType));
    QSignalSpy scales(&scene, &GraphicsScene::ImageScaleChanged);

    // Emitted on the item's behalf, as if a new value had been entered, so only the way from the
    // item through the scene is tested.
    emit line->ScaleValueChanged(0.4);
    QCOMPARE(scales.count(), 1);
    QCOMPARE(scales.first().first().toDouble(), 0.4);

    line->setPosition(QLineF(-50, 10, 150, 10));
    QCOMPARE(floorPlan->getScaleLine(), QLineF(-50, 10, 150, 10));
}

// Draws the edit mode for real with a picture of one plain colour, looks for that colour in a grab
// of the viewport, and checks that picture, scale line and fit button are there.
void TestGraphicsSceneInput::editModeScreenshot()
{
    auto document = DocumentBuilder::build();
    FloorPlan *floorPlan = DocumentBuilder::plan(document.get(), "Hall");
    floorPlan->setUID(QStringLiteral("plan-edit-shot"));
    PlanPicture::attach(floorPlan, QSize(240, 160), QColor(40, 160, 90));
    GraphicsView view;
    view.setFixedSize(480, 360);
    view.setDocument(document.get());
    view.setFloorPlan(floorPlan);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    GraphicsScene *scene = view.getScene();

    scene->setEditMode(true);
    scene->showScaleItem(true);
    auto *picture = static_cast<GraphicsRasterImageItem *>(scene->getFirstItemOfType(RasterImageItemType));
    // The image may arrive after the item exists, so one of its pixels is tried until it has the
    // attached colour.
    QTRY_COMPARE(picture->getImage().pixelColor(5, 5), QColor(40, 160, 90));
    // At zoom 1 the picture (240 x 160 units) and its frame fit in the view.
    view.setTransform(QTransform());
    // The transform was set directly on the view, so the scene is given the matching scale
    // separately.
    scene->setScale(1);
    view.centerOn(picture);
    QApplication::processEvents();

    // The picture, movable, with its frame outside it; the scale line across the middle.
    const QRect onScreen = view.mapFromScene(picture->sceneBoundingRect()).boundingRect();
    // (The metre grid is drawn over the picture: the picture's colour shows between its lines.)
    const auto pictureColoured = [&onScreen](const QImage &shot) {
        // Samples 7 by 7 pixels around a point 30 right of and 40 above the picture's centre. At
        // zoom 1 the picture reaches 120 to each side and 80 up and down, so the samples lie
        // within it and clear of the scale line in the middle.
        int coloured = 0;
        for (int dx = -3; dx <= 3; ++dx) {
            for (int dy = -3; dy <= 3; ++dy)
                coloured += QColor(shot.pixel(onScreen.center() + QPoint(30 + dx, -40 + dy))) == QColor(40, 160, 90);
        }
        return coloured;
    };
    QImage shot;
    // The comma expression takes a new grab at each try, as painting may lag behind. One matching
    // pixel of the 49 is enough.
    QTRY_VERIFY((shot = view.viewport()->grab().toImage(), pictureColoured(shot) > 0));
    // The image is saved only if this variable names a folder; otherwise the run writes no file.
    const QString folder = qEnvironmentVariable("MORVANDE_SHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(shot.save(folder + "/image-edit-mode.png"));
    QVERIFY(picture->isVisible() && (picture->flags() & QGraphicsItem::ItemIsMovable));
    auto *line = static_cast<GraphicsSizeItem *>(scene->getFirstItemOfType(SizeItemType));
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->getPosition(), floorPlan->getScaleLine());
    QVERIFY(view.findChild<QWidget *>(QStringLiteral("btnFit")));
    ImageManager::destroy();
}

// Showing and editing coverage cannot both be on. Starting to edit switches showing off, opens one
// panel and marks the anchors as blocked; all three ways of ending it must undo that and leave
// showing on.
void TestGraphicsSceneInput::coverageShowAndEditExcludeEachOther()
{
    Plan plan;
    Anchor *a1 = DocumentBuilder::anchor(plan.document.get(), QStringLiteral("A1"));
    QAction *show = action("action_show_coverage");
    QAction *edit = action("action_edit_coverage");
    show->setChecked(true);

    edit->setChecked(true);
    QVERIFY(!show->isChecked());
    QCOMPARE(plan.view.findChildren<CoverageDialog *>().size(), 1);
    QVERIFY(plan.view.findChild<CoverageDialog *>()->isVisible());
    QVERIFY(a1->getBool("blocked"));
    edit->setChecked(false);
    // The panel may live on until the event loop runs, so its removal is waited for, while the
    // actions are checked at once.
    QTRY_VERIFY(plan.view.findChildren<CoverageDialog *>().isEmpty());
    QVERIFY(show->isChecked());
    // The key itself must be gone, not merely set to false, so that editing leaves no trace in the
    // anchor's data.
    QVERIFY(!a1->contains("blocked"));

    // Closing the panel ends editing; showing ends it too.
    edit->setChecked(true);
    // Closing the panel has to reach back to the action and uncheck it.
    plan.view.findChild<CoverageDialog *>()->reject();
    QVERIFY(!edit->isChecked());
    QVERIFY(show->isChecked());
    QTRY_VERIFY(plan.view.findChildren<CoverageDialog *>().isEmpty());
    edit->setChecked(true);
    // Checking the show action while editing is on must end the editing, the reverse of the first
    // case.
    show->setChecked(true);
    QVERIFY(!edit->isChecked());
    QVERIFY(show->isChecked());
    QVERIFY(!a1->contains("blocked"));
    QTRY_VERIFY(plan.view.findChildren<CoverageDialog *>().isEmpty());
    show->setChecked(false);
}

// While the diagram is edited, key presses must go to its editor; before and after that they must
// not. A half-drawn cable serves as the probe, because Escape removes it only if the editor
// receives the key.
void TestGraphicsSceneInput::diagramEditingTakesTheInput()
{
    Plan plan;
    DocumentsManager::Instance()->setCurrentDocument(plan.document.get());
    // Declared after plan and therefore destroyed before it, while the document set as current
    // still exists.
    CurrentDocumentReset reset;
    Anchor *a1 = DocumentBuilder::anchor(plan.document.get(), QStringLiteral("A1"));
    QVERIFY(plan.scene()->findChild<ITDiagramManager *>());
    ITDiagramModel *diagram = plan.document->getITDiagramModel();
    QAction *show = action("action_show_diagram");
    QAction *edit = action("action_edit_diagram");
    show->setChecked(true);
    // A cable being drawn, the only selected item; Escape drops it when it reaches the editor.
    const auto escapeReachesTheEditor = [&] {
        auto *cable = new ITDiagramItem;
        cable->setType(ITDiagramItem::Cable);
        cable->setAreaUID(QStringLiteral("area-hall"));
        cable->setInProcessFlag(true);
        diagram->insertItem(nullptr, cable, true);
        // The UID is copied before Escape is sent, because the cable may be deleted by it. The
        // model is then searched by UID, and the old pointer is not touched again.
        const QString uid = cable->getUID();
        diagram->selectItem(nullptr, cable, true);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(plan.scene(), &key);
        const bool dropped = !diagram->findItemByUID(uid);
        // Ends the drawing if Escape did not, so the next call does not start with an unfinished
        // cable.
        diagram->cancelProcess();
        return dropped;
    };
    // Showing the diagram is not enough: Escape leaves the cable alone until editing is switched
    // on.
    QVERIFY(!escapeReachesTheEditor());

    edit->setChecked(true);
    QVERIFY(!show->isChecked());
    QCOMPARE(plan.view.findChildren<ITDiagramWidget *>().size(), 1);
    QVERIFY(a1->getBool("blocked"));
    QVERIFY(escapeReachesTheEditor());

    // Ending the edit brings showing back, removes the editor's widget and the anchors' blocked
    // mark, and Escape no longer reaches the editor.
    edit->setChecked(false);
    QVERIFY(show->isChecked());
    QTRY_VERIFY(plan.view.findChildren<ITDiagramWidget *>().isEmpty());
    QVERIFY(!a1->contains("blocked"));
    QVERIFY(!escapeReachesTheEditor());
    show->setChecked(false);
}

// The .moc file has to be included after the class, since a class with Q_OBJECT that is defined in
// a .cpp file gets its meta-object code from there.
MORVANDE_TEST_MAIN(TestGraphicsSceneInput)
#include "tst_graphicssceneinput.moc"
