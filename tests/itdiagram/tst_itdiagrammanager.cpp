/*
 * Drives the diagram manager through a real plan, view and scene, and compares what is drawn,
 * stored in the model, prompted and offered in menus. Most tests build a DiagramPlan, put it in
 * mode 2, add devices and cables, then act by mouse, key or action and read both the graphics
 * items and the model. The actions are shared through the ActionManager singleton and carry their
 * arguments as properties, so a test sets "point", "parent" and "single" before it checks or
 * triggers one. Because that state outlives a single test, init() resets it before each run.
 */
#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsitdiagramcableitem.h"
#include "graphics/graphicsitdiagramedgeitem.h"
#include "graphics/graphicsitdiagramlabelitem.h"
#include "graphics/graphicsitdiagramobjectitem.h"
#include "graphics/graphicsitdiagramvertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagrammanager.h"
#include "support/documentbuilder.h"
#include "support/itdiagramtesting.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Looks the action up by name in the shared ActionManager. The callers use the result without a
// null check, so a name passed here has to be among those registered in initTestCase().
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// The checkable action behind all drawing: checking it starts an item of the default type, and the
// tests read its checked state to learn whether drawing is still going on.
QAction *createAction()
{
    return action("action_diagram_create_item");
}

// Starts drawing one item after the other, as the panel's buttons do.
void startContinuous(const QString &type)
{
    // The new item takes its type from this static default, so it has to be set before the action
    // is checked.
    ITDiagramItem::SetDefaultType(type);
    QAction *create = createAction();
    // An invalid QVariant removes a dynamic property. Without this, a point, a parent or the
    // single flag left by an earlier step in the same test would steer the new item.
    create->setProperty("point", QVariant());
    create->setProperty("parent", QVariant());
    create->setProperty("single", QVariant());
    // Has to come last, since the toggle starts the drawing at once. It has an effect only if the
    // action was unchecked before, as setChecked() with an unchanged state emits nothing.
    create->setChecked(true);
}

// Builds the map in which an item's positions hold a bound cable end, for comparing with
// getPositions(). A switch S1, for instance, gives reference_type = the switch type and
// reference_uid = "S1".
QVariantMap reference(const QString &type, const QString &uid)
{
    return QVariantMap{{"reference_type", type}, {"reference_uid", uid}};
}

// The items of the model still being drawn.
QList<ITDiagramItem *> inProcess(const ITDiagramModel *model)
{
    QList<ITDiagramItem *> list;
    for (ITDiagramItem *item : model->getAllItems()) {
        // Finished items do not count, so a list of size 1 means exactly one item is being drawn
        // and an empty list means the drawing has ended or was dropped.
        if (item->getInProcessFlag())
            list.append(item);
    }
    return list;
}

// One menu line: an action's text, else its object name; "-" for a separator, "title>" for a submenu.
struct MenuLine
{
    QString text;
    bool enabled;
};

// Flattens the top level of a menu into comparable lines, in menu order. Submenus are not
// descended into; menuOverTheCanvas() reads the one it needs itself.
QList<MenuLine> lines(const QMenu *menu)
{
    QList<MenuLine> list;
    for (const QAction *entry : menu->actions()) {
        // The order of the tests matters: a separator usually has no text, so it must be caught
        // before the fallback to the object name. A submenu "&Add new item" becomes "&Add new
        // item>", and an entry without text shows up as, say, "action_diagram_delete_item".
        QString text = entry->isSeparator() ? QStringLiteral("-")
                       : entry->menu()      ? entry->text() + QLatin1Char('>')
                       : entry->text().isEmpty() ? entry->objectName()
                                                 : entry->text();
        list.append({text, entry->isEnabled()});
    }
    return list;
}

// Drops the enabled flags, so that a test can compare the wording and order of a menu apart from
// the states of its entries.
QStringList texts(const QList<MenuLine> &entries)
{
    QStringList list;
    for (const MenuLine &line : entries)
        list << line.text;
    return list;
}

// Gives null both when nothing is being drawn and when the current item is no cable, as
// qobject_cast passes null through. Tests therefore verify the result before they use it.
GraphicsITDiagramCableItem *currentCable(const DiagramPlan &f)
{
    return qobject_cast<GraphicsITDiagramCableItem *>(f.manager->getCurrentItem());
}

// A left press at a scene point handed straight to an item, as the editor's filter does.
bool pressOn(GraphicsITDiagramItem *item, const QPointF &scenePoint)
{
    // Calling the item directly, instead of sending a click through the view, gives the test the
    // return value, which tells whether the press was consumed.
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    // Only the scene position is filled in; the event's item-local position stays at (0, 0), so
    // the handler under test has to work from scene coordinates.
    event.setScenePos(scenePoint);
    return item->mousePress(&event);
}

} // namespace

// Qt Test runs each private slot as a test, except for initTestCase() and init(), which prepare
// the run and each test, and the slots ending in _data, which supply rows to the slot of the same
// name without the ending.
class TestITDiagramManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void modesDecideWhatIsDrawn_data();
    void modesDecideWhatIsDrawn();
    void cablesToHiddenAnchorsAreLeftOut();
    void editActionGivesWayToCoverageEditing();
    void floorPlanSwitchesClearAndCancel();

    void drawingACableFromAnchorToSwitch();
    void pressesWhileDrawing_data();
    void pressesWhileDrawing();
    void backspaceDropsTheCableBeingDrawn();
    void selectingAFinishedItemEndsTheDrawing();

    void shortPressPlacesADeviceLongPressDoesNot_data();
    void shortPressPlacesADeviceLongPressDoesNot();
    void movingADeviceStoresWholeMillimetres();

    void contextMenuInsertsASwitchAtThePoint();
    void contextMenuCableStartsAtTheDevice();

    void draggedBendReachesTheModelOnRelease();
    void quickClickOnAHandleOnlySelects();

    void insertedBendSplitsTheStretch_data();
    void insertedBendSplitsTheStretch();
    void deletingBendsAsksFirst_data();
    void deletingBendsAsksFirst();
    void deletingItemsAsksFirst_data();
    void deletingItemsAsksFirst();
    void committedSwitchesAndTheirCablesGoOnceEach();
    void actionStatesFollowTheFirstSelectedItem();
    void menuWhileDrawingOffersCancelAndUndo();
    void menuOverTheCanvas_data();
    void menuOverTheCanvas();
    void menuOutsideEditingAddsNothing();

private:
    // Filled once by initTestCase() and handed to resetDiagramActions() in each init().
    QList<QAction *> m_actions;
};

// Runs once before all tests. The actions must exist before the first DiagramPlan or action() call
// needs them.
void TestITDiagramManager::initTestCase()
{
    m_actions = registerDiagramActions(this);
}

// Runs before each test function and again before each of its data rows, so rows cannot influence
// one another through checked actions or leftover properties.
void TestITDiagramManager::init()
{
    resetDiagramActions(m_actions);
    // The default type and height are static too. startContinuous() changes the type, and a test
    // that relied on the default would otherwise depend on the order in which tests run.
    ITDiagramItem::SetDefaultType(ITDiagramItem::Switch);
    ITDiagramItem::SetDefaultZ(0);
}

// ---------------------------------------------------------------------------------------
// Modes and actions

void TestITDiagramManager::modesDecideWhatIsDrawn_data()
{
    // Modes 0, 1 and 2 differ in two steps: 1 draws the items, 2 also lets them be selected and
    // moved.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("editable");
    QTest::newRow("neither") << 0 << false << false;
    QTest::newRow("show") << 1 << true << false;
    QTest::newRow("edit") << 2 << true << true;
}

void TestITDiagramManager::modesDecideWhatIsDrawn()
{
    QFETCH(int, mode);
    QFETCH(bool, drawn);
    QFETCH(bool, editable);
    DiagramPlan f;
    // The diagram is built in mode 2 whatever the row says; the row's mode is applied afterwards,
    // so the test covers the change from editing to each mode.
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"});
    // An anchor entry of the diagram has no item of its own.
    ITDiagramItem *anchorEntry = makeDevice(ITDiagramItem::WinAnchor, "W1");
    // The entry gets the area of the plan on show, so if it is not drawn the reason is its type
    // and not that it belongs elsewhere.
    anchorEntry->setAreaUID("area-hall");
    f.model->insertItem(nullptr, anchorEntry, true);
    // Still one object item, that of S1: inserting the anchor entry added none.
    QCOMPARE(f.itemsOfType(ITDiagramObjectItemType).size(), 1);

    f.setMode(mode);
    f.manager->refresh(false);
    QCOMPARE(f.manager->getMode(), mode);
    const QList<QGraphicsItem *> devices = f.itemsOfType(ITDiagramObjectItemType);
    const QList<QGraphicsItem *> cables = f.itemsOfType(ITDiagramCableItemType);
    QCOMPARE(devices.size(), drawn ? 1 : 0);
    QCOMPARE(cables.size(), drawn ? 1 : 0);
    QVERIFY(!f.manager->itemOf(anchorEntry));
    // In mode 0 both lists are empty, and first() on an empty list is not allowed.
    if (!drawn)
        return;
    // The flags must match the row exactly, so the "show" row also fails if an item stays
    // selectable or movable after editing.
    QCOMPARE(bool(devices.first()->flags() & QGraphicsItem::ItemIsSelectable), editable);
    QCOMPARE(bool(devices.first()->flags() & QGraphicsItem::ItemIsMovable), editable);
    // Only selectability is checked for the cable, while the device is checked for movability as
    // well.
    QCOMPARE(bool(cables.first()->flags() & QGraphicsItem::ItemIsSelectable), editable);
}

void TestITDiagramManager::cablesToHiddenAnchorsAreLeftOut()
{
    DiagramPlan f;
    f.setMode(2);
    Anchor *a1 = DocumentBuilder::anchor(f.document.get(), "A1");
    // Hidden before the cable is added, so that the cable meets the hidden anchor on its first
    // drawing and not only on a refresh.
    a1->setShowInGraph(false);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::WinAnchor, a1->getUID()}, {ITDiagramItem::Switch, "S1"});
    ITDiagramItem *c2 = f.cable("C2", {ITDiagramItem::WinAnchor, "missing"}, {ITDiagramItem::Switch, "S1"});
    // f.item() gives null when no graphics item represents the entry; the cable itself is in the
    // model all the same.
    QVERIFY(!f.item(c1));
    QVERIFY(f.item(c2)); // an end naming no anchor is not hidden

    // Shown again: the cable's next notification draws it, and so does a refresh.
    a1->setShowInGraph(true);
    // Changing the anchor alone is not expected to draw the cable. It takes an update of the cable
    // in the model, or a refresh as further down.
    f.model->updateItem(nullptr, c1, true);
    QVERIFY(f.item(c1));
    a1->setShowInGraph(false);
    // The refresh has to work in both directions: here it takes away a cable already drawn, below
    // it brings the cable back.
    f.manager->refresh(false);
    QVERIFY(!f.item(c1));
    a1->setShowInGraph(true);
    f.manager->refresh(false);
    QVERIFY(f.item(c1));
}

void TestITDiagramManager::editActionGivesWayToCoverageEditing()
{
    DiagramPlan f;
    QAction *edit = action("action_edit_diagram");
    QAction *coverage = action("action_edit_coverage");
    // The outcome must be the same with a plan and with none. The cast gives both elements of the
    // braced list one type, without which the loop would not compile.
    for (FloorPlan *plan : {f.plan, static_cast<FloorPlan *>(nullptr)}) {
        coverage->setChecked(true);
        // Called by hand after each toggle, so the test depends on what updateEditAction() works
        // out and not on a signal connection reaching it.
        f.manager->updateEditAction(plan);
        QVERIFY(!edit->isEnabled());
        coverage->setChecked(false);
        f.manager->updateEditAction(plan);
        QVERIFY(edit->isEnabled());
    }
}

void TestITDiagramManager::floorPlanSwitchesClearAndCancel()
{
    DiagramPlan f;
    f.setMode(2);
    QVERIFY(createAction()->isEnabled());
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    // Leaves a cable without any end in progress, so the plan switch below meets both a finished
    // item and an unfinished one.
    startContinuous(ITDiagramItem::Cable);
    QCOMPARE(inProcess(f.model).size(), 1);
    QCOMPARE(f.itemsOfType(ITDiagramCableItemType).size(), 1);

    // The annex's plan: nothing of the hall stays, the cable being drawn is gone.
    f.view->setFloorPlan(DocumentBuilder::plan(f.document.get(), "Annex"));
    QVERIFY(f.itemsOfType(ITDiagramObjectItemType).isEmpty());
    QVERIFY(f.itemsOfType(ITDiagramCableItemType).isEmpty());
    QVERIFY(inProcess(f.model).isEmpty());
    // Leaving the plan removes only the graphics: the finished switch stays in the model, whereas
    // the cable in progress is dropped from it as well.
    QVERIFY(f.model->findItemByUID("S1"));
    // The drawing is cancelled, yet the action stays enabled, since there is a plan to draw on.
    // Without a plan, as at the end of this test, it is disabled.
    QVERIFY(!createAction()->isChecked());
    QVERIFY(createAction()->isEnabled());

    f.manager->setFoorPlan(nullptr);
    QVERIFY(!createAction()->isEnabled());
}

// ---------------------------------------------------------------------------------------
// Drawing cables

void TestITDiagramManager::drawingACableFromAnchorToSwitch()
{
    DiagramPlan f;
    f.setMode(2);
    ITDiagramItem *s1 = f.device(ITDiagramItem::Switch, "S1", -1000, -1000, "S1");
    const QString a1 = f.anchorUid("A1");
    startContinuous(ITDiagramItem::Cable);
    GraphicsITDiagramCableItem *cable = currentCable(f);
    QVERIFY(cable);
    // Kept from here on because currentCable() returns the next cable as soon as this one is
    // finished.
    ITDiagramItem *data = cable->getData();
    QVERIFY(data->getInProcessFlag());
    QVERIFY(cable->isSelected());
    // Counts the item's own change signal; the test expects exactly one for each end that gets
    // bound.
    QSignalSpy dataChanges(cable, &GraphicsITDiagramItem::DataChange);

    // The prompt appears with the first move and follows the ends.
    QVERIFY(cable->labelItem());
    QVERIFY(!cable->labelItem()->isVisible());
    // The text is set before the label is first shown, and its number names the end that the next
    // click binds.
    QCOMPARE(cable->labelItem()->text(), QStringLiteral("Select link point 1: anchor, switch or injector"));
    f.mouse(QEvent::MouseMove, QPointF(50, 50));
    QVERIFY(cable->labelItem()->isVisible());

    f.click(f.marker("A1")->scenePos());
    // The mouse move before must not have counted: the first change is the bound end.
    QCOMPARE(dataChanges.count(), 1);
    QCOMPARE(cable->labelItem()->text(), QStringLiteral("Select link point 2: anchor, switch or injector"));
    QCOMPARE(data->getLinkPoint1(), (ITDiagram::LinkPoint{ITDiagramItem::WinAnchor, a1}));

    f.click(f.item(s1)->scenePos());
    QCOMPARE(dataChanges.count(), 2);
    // With no bends the positions are just the two references, in the order the ends were clicked.
    QCOMPARE(data->getPositions(),
             (QVariantList{reference(ITDiagramItem::WinAnchor, a1), reference(ITDiagramItem::Switch, "S1")}));
    // Finishing removes the key altogether instead of storing false under it, so finished data
    // carries no trace of the drawing.
    QVERIFY(!data->contains("in_process"));
    QVERIFY(!cable->labelItem());

    // Drawing goes on with a new cable, selected at once; Escape drops it.
    GraphicsITDiagramCableItem *next = currentCable(f);
    QVERIFY(next && next != cable);
    QVERIFY(next->isInProcess());
    QVERIFY(next->isSelected());
    QVERIFY(!cable->isSelected());
    // Read before Escape, because the item and its data are dropped by it and must not be touched
    // afterwards.
    const QString nextUid = next->getData()->getUID();
    f.key(Qt::Key_Escape);
    QVERIFY(!f.model->findItemByUID(nextUid));
    QVERIFY(!createAction()->isChecked());
    // Only the finished cable is left; Escape must not reach back to it.
    QCOMPARE(f.itemsOfType(ITDiagramCableItemType).size(), 1);
    QVERIFY(f.model->findItemByUID(data->getUID()));
}

void TestITDiagramManager::pressesWhileDrawing_data()
{
    // "firstEndSet" starts the cable at S1 through the parent property. An empty "endType" means
    // that the press must leave the first end as it was, whether or not the press is consumed.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("firstEndSet");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("endType");
    // Only a press on empty canvas is passed on. The cable, handle and segment rows swallow the
    // press without binding anything, and the device rows bind the first end to what lies there.
    QTest::newRow("empty canvas") << "empty" << false << false << QString();
    QTest::newRow("another cable") << "cable" << false << true << QString();
    QTest::newRow("a handle") << "handle" << false << true << QString();
    QTest::newRow("a segment") << "segment" << false << true << QString();
    QTest::newRow("a splitter") << "splitter" << false << true << "SPLITTER";
    QTest::newRow("an injector") << "injector" << false << true << "INJECTOR";
    QTest::newRow("a switch over an anchor") << "switch over anchor" << false << true << "SWITCH";
    // S1 is already the first end here. Pressing it again is consumed but changes nothing, so a
    // cable cannot run from a device back to itself.
    QTest::newRow("the first end again") << "first end" << true << true << QString();
}

void TestITDiagramManager::pressesWhileDrawing()
{
    QFETCH(QString, target);
    QFETCH(bool, firstEndSet);
    QFETCH(bool, consumed);
    QFETCH(QString, endType);
    DiagramPlan f;
    f.setMode(2);
    const QPointF a2 = f.sceneOf(-2000, 1000);
    // A switch right on anchor A2 and above it (devices stack over anchors).
    f.device(ITDiagramItem::Switch, "S1", -2000, 1000, "S1");
    f.device(ITDiagramItem::Splitter, "P1", 0, -1500, "P1");
    f.device(ITDiagramItem::Injector, "I1", 1000, -1500, "I1");
    // The old cable runs from S1 at (-2000, 1000) over the bend (0, 500) to A1 at (2000, 0). The
    // middles of its stretches are therefore (-1000, 750) and (1000, 250), the points used for the
    // segment and cable rows.
    ITDiagramItem *old = f.cable("C0", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                                {{0, 500, 0}});
    auto *oldCable = qobject_cast<GraphicsITDiagramCableItem *>(f.item(old));
    // Its handles and segments are there to be picked while it is selected, which the checks on
    // the vertex items below rely on.
    oldCable->setSelected(true);
    QPointF at;
    if (target == "empty")
        at = f.sceneOf(1500, 1500);
    else if (target == "cable")
        at = f.sceneOf(1000, 250); // halfway along the last stretch
    else if (target == "handle")
        at = f.sceneOf(0, 500);
    else if (target == "segment")
        at = f.sceneOf(-1000, 750);
    else if (target == "splitter")
        at = f.sceneOf(0, -1500);
    else if (target == "injector")
        at = f.sceneOf(1000, -1500);
    else
        at = a2;
    // One bend gives one handle; the handle row needs it to exist before it can be selected.
    QCOMPARE(f.itemsOfType(ITDiagramVertexItemType).size(), 1);
    if (target == "handle" || target == "segment") {
        // One part of the old cable stays selected, the cable itself not: its parts stay.
        f.itemsOfType(target == "handle" ? ITDiagramVertexItemType : ITDiagramEdgeItemType).first()->setSelected(true);
    }
    // Has to follow the selection of a part. Done first, it would take the parts away before one
    // of them could hold them in place.
    oldCable->setSelected(false);

    ITDiagramItem::SetDefaultType(ITDiagramItem::Cable);
    // Set before the action is checked, since the new cable takes its first end from the parent
    // when the drawing starts.
    createAction()->setProperty("parent", firstEndSet ? QVariant("S1") : QVariant());
    createAction()->setProperty("single", true);
    createAction()->setChecked(true);
    GraphicsITDiagramCableItem *cable = currentCable(f);
    QVERIFY(cable);
    QVERIFY(cable->isInProcess());
    if (target == "handle")
        QCOMPARE(f.itemsOfType(ITDiagramVertexItemType).size(), 1);
    // Taken after the start, so in the "first end" row it already holds S1 and the comparison
    // below shows that the press left it alone.
    const ITDiagram::LinkPoint before = cable->getData()->getLinkPoint1();

    QCOMPARE(pressOn(cable, at), consumed);
    const ITDiagram::LinkPoint after = cable->getData()->getLinkPoint1();
    if (endType.isEmpty()) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(after.type, endType);
        // One bound end does not finish a cable, so the drawing goes on.
        QVERIFY(cable->isInProcess());
    }
}

void TestITDiagramManager::backspaceDropsTheCableBeingDrawn()
{
    DiagramPlan f;
    f.setMode(2);
    startContinuous(ITDiagramItem::Cable);
    // Binds the first end, so Backspace meets a half-drawn cable and not an untouched one.
    f.click(f.marker("A1")->scenePos());
    GraphicsITDiagramCableItem *cable = currentCable(f);
    QVERIFY(cable && cable->isInProcess());
    const QString uid = cable->getData()->getUID();
    // Backspace drops the whole cable, not just its first end, and ends continuous drawing as
    // well.
    f.key(Qt::Key_Backspace);
    QVERIFY(!f.model->findItemByUID(uid));
    QVERIFY(f.itemsOfType(ITDiagramCableItemType).isEmpty());
    QVERIFY(!createAction()->isChecked());
}

void TestITDiagramManager::selectingAFinishedItemEndsTheDrawing()
{
    DiagramPlan f;
    f.setMode(2);
    ITDiagramItem *s1 = f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    startContinuous(ITDiagramItem::Cable);
    QCOMPARE(inProcess(f.model).size(), 1);
    // Another view selects the switch in the model.
    f.model->selectItem(nullptr, s1, true);
    QVERIFY(inProcess(f.model).isEmpty());
    QVERIFY(!createAction()->isChecked());
    QVERIFY(f.item(s1)->isSelected());
}

// ---------------------------------------------------------------------------------------
// Placing devices

void TestITDiagramManager::shortPressPlacesADeviceLongPressDoesNot_data()
{
    QTest::addColumn<int>("holdMs");
    // Holding the button decides the outcome: the same press and release at the same point places
    // the device or leaves it in progress.
    QTest::addColumn<bool>("placed");
    QTest::newRow("quick click") << 0 << true;
    QTest::newRow("held a second") << 1000 << false;
}

void TestITDiagramManager::shortPressPlacesADeviceLongPressDoesNot()
{
    QFETCH(int, holdMs);
    QFETCH(bool, placed);
    DiagramPlan f;
    f.setMode(2);
    // The device item exists from the start, before the mouse has entered, which is why it can be
    // fetched right away.
    startContinuous(ITDiagramItem::Injector);
    auto *device = qobject_cast<GraphicsITDiagramObjectItem *>(f.manager->getCurrentItem());
    QVERIFY(device);
    ITDiagramItem *data = device->getData();
    // Invisible until the mouse comes; then it follows it.
    QVERIFY(device->boundingRect().isEmpty());
    const QPointF at = f.sceneOf(1000, 1000);
    f.mouse(QEvent::MouseMove, at);
    QVERIFY(!device->boundingRect().isEmpty());
    QVERIFY(QLineF(device->scenePos(), at).length() < 1.0);

    f.mouse(QEvent::MouseButtonPress, at);
    if (holdMs > 0) {
        // qWait() keeps the event loop running, so a timer started by the press can fire; a plain
        // sleep would block it.
        QTest::qWait(holdMs);
        QVERIFY(device->isLongPress());
    }
    f.mouse(QEvent::MouseButtonRelease, at);
    // The release clears the long-press state in both rows; otherwise the next press would start
    // out as a long one.
    QVERIFY(!device->isLongPress());
    QCOMPARE(!data->getInProcessFlag(), placed);
    // Checked for both rows, because the device takes its position from following the cursor and
    // not from being placed. A deviation of up to 10 mm on each axis is accepted.
    const ITDiagram::ObjectPosition position = data->getObjectPosition();
    QVERIFY(qAbs(position.x - 1000) <= 10 && qAbs(position.y - 1000) <= 10);
    if (placed) {
        // The next one follows the cursor from the release point.
        auto *next = qobject_cast<GraphicsITDiagramObjectItem *>(f.manager->getCurrentItem());
        QVERIFY(next && next != device);
        QVERIFY(next->isInProcess());
        QCOMPARE(next->getData()->getType(), ITDiagramItem::Injector);
        // The first injector has just been placed, so numbering goes on with 2, and the new item
        // keeps the type of the one before.
        QCOMPARE(next->getData()->getName(), QStringLiteral("Injector 2"));
    }
}

void TestITDiagramManager::movingADeviceStoresWholeMillimetres()
{
    // At 0.5 a scene pixel is 50 mm, and the plan point (1000, 2000) lies at the scene's origin. Y
    // runs upwards in the plan but downwards in the scene.
    DiagramPlan f(QString(), 0.5, 1000, 2000);
    f.setMode(2);
    ITDiagramItem *s1 = f.device(ITDiagramItem::Switch, "S1", 1000, 2000, "S1");
    // Set before the log is attached, so it is not among the recorded events. The move only knows
    // x and y and must carry this height over.
    s1->setObjectZ(2500);
    DiagramEventLog log(f.model);
    f.item(s1)->setPos(2.25, -1.25);
    const ITDiagram::ObjectPosition position = s1->getObjectPosition();
    // 1000 + 2.25 * 50 = 1112.5 becomes 1113, and 2000 + 1.25 * 50 = 2062.5 becomes 2063. Both
    // values end in a half, so cutting off the fraction would fail here.
    QCOMPARE(position.x, 1113);
    QCOMPARE(position.y, 2063);
    QCOMPARE(position.z, 2500);
    // Exactly one event for one move; a second notification would make the list longer and fail
    // the comparison.
    QCOMPARE(log.codes(), QList<int>{3});
    QCOMPARE(log.events.first().item, s1);
    QVERIFY(s1->isChanged());
    // Redrawing it from the model writes nothing back.
    log.events.clear();
    // Redrawing sets the item's position from the rounded values. If that counted as a move, each
    // refresh would mark the device as changed.
    f.manager->refresh(true);
    QVERIFY(log.codes().isEmpty() || !log.codes().contains(3));
}

// ---------------------------------------------------------------------------------------
// Context-menu inserts

void TestITDiagramManager::contextMenuInsertsASwitchAtThePoint()
{
    DiagramPlan f;
    f.setMode(2);
    QAction *insert = action("action_diagram_insert_switch");
    // The point is given in scene coordinates, as the menu stores it; the stored position below is
    // in plan millimetres again.
    insert->setProperty("point", f.sceneOf(1500, -500));
    insert->trigger();
    // The new switch is the only selected item in the model, which is how the test gets hold of it
    // without knowing its uid.
    QCOMPARE(f.model->getSelectedItems().size(), 1);
    ITDiagramItem *data = f.model->getSelectedItems().first();
    QCOMPARE(data->getType(), ITDiagramItem::Switch);
    QCOMPARE(data->getName(), QStringLiteral("Switch 1"));
    // With a point given, the device is finished at once: no mouse move, no click, and the create
    // action does not stay checked.
    QVERIFY(!data->getInProcessFlag());
    QCOMPARE(data->getAreaUID(), QStringLiteral("area-hall"));
    QCOMPARE(data->getObjectPosition().x, 1500);
    QCOMPARE(data->getObjectPosition().y, -500);
    QVERIFY(f.item(data)->isSelected());
    QVERIFY(!createAction()->isChecked());
}

void TestITDiagramManager::contextMenuCableStartsAtTheDevice()
{
    DiagramPlan f;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", -1000, -1000, "S1");
    QAction *insert = action("action_diagram_insert_cable");
    // The parent is passed by uid, the first argument of f.device(). It becomes link point 1
    // without a click.
    insert->setProperty("parent", QStringLiteral("S1"));
    insert->trigger();
    GraphicsITDiagramCableItem *cable = currentCable(f);
    QVERIFY(cable);
    ITDiagramItem *data = cable->getData();
    QCOMPARE(data->getLinkPoint1(), (ITDiagram::LinkPoint{ITDiagramItem::Switch, "S1"}));
    // The second end is still open, so unlike the inserted switch the cable leaves the create
    // action checked until the next click.
    QVERIFY(createAction()->isChecked());

    f.click(f.marker("A1")->scenePos());
    QVERIFY(!data->getInProcessFlag());
    QCOMPARE(data->getLinkPoint2(), (ITDiagram::LinkPoint{ITDiagramItem::WinAnchor, f.anchorUid("A1")}));
    QVERIFY(!createAction()->isChecked());
    // A cable from the menu is a single one: no follow-up cable starts, in contrast to drawing
    // with startContinuous().
    QVERIFY(inProcess(f.model).isEmpty());
}

// ---------------------------------------------------------------------------------------
// Bend points

void TestITDiagramManager::draggedBendReachesTheModelOnRelease()
{
    // 12.3 mm a pixel: a drag lands between whole millimetres.
    DiagramPlan f(QString(), 0.123);
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", -2000, -1000, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"},
                                {{0, 0, 700}, {-1000, 500, 800}});
    // Clears what building the cable has marked, so that isChanged() below answers for the drag
    // alone.
    c1->setChangedFlags(0);
    auto *cable = qobject_cast<GraphicsITDiagramCableItem *>(f.item(c1));
    // The path is about 4900 mm long and its first stretch 2000 mm, so a tenth of it lies some 490
    // mm from A1, clear of both bends. The click hits the cable and not a handle.
    f.click(cable->mapToScene(cable->path().pointAtPercent(0.1)));
    QVERIFY(cable->isSelected());
    GraphicsITDiagramVertexItem *handle = cable->vertexItems().at(0);
    DiagramEventLog log(f.model);

    const QPointF from = handle->scenePos();
    f.mouse(QEvent::MouseButtonPress, from);
    // The handle turns transparent only after the button has been held for a while, and the drag
    // is ready from then on. Moving earlier would be the quick click tested below.
    QTRY_VERIFY(handle->isTransparent());
    log.events.clear(); // the press took the selection from the cable to its handle
    const QPointF to = from + QPointF(33, 21);
    f.mouse(QEvent::MouseMove, from + QPointF(10, 10));
    f.mouse(QEvent::MouseMove, to);
    // The path follows at once, the model hears nothing yet.
    QCOMPARE(c1->getLinkVertices().at(0).x, 406);  // 405.9
    QCOMPARE(c1->getLinkVertices().at(0).y, -258); // -258.3
    QCOMPARE(c1->getLinkVertices().at(0).z, 700);
    // The vertices have already changed while the log is empty: during the drag the data is
    // updated quietly, and the notification waits for the release.
    QVERIFY(log.events.isEmpty());
    QVERIFY(!c1->isChanged());

    f.mouse(QEvent::MouseButtonRelease, to);
    // The whole drag arrives as news about one kind of entity only, and it also sets the changed
    // flag that was cleared above.
    QCOMPARE(log.entities, QStringList{ITDiagramItem::TypeName});
    QVERIFY(log.codes().contains(3));
    QVERIFY(c1->isChanged());
    // The neighbouring bend keeps its place; a drag moves just the vertex whose handle was taken.
    QCOMPARE(c1->getLinkVertices().at(1).x, -1000);
    QVERIFY(!handle->isTransparent());
}

void TestITDiagramManager::quickClickOnAHandleOnlySelects()
{
    DiagramPlan f;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", -2000, -1000, "S1");
    ITDiagramItem *c1 =
        f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"}, {{0, 0, 0}});
    auto *cable = qobject_cast<GraphicsITDiagramCableItem *>(f.item(c1));
    cable->setSelected(true);
    GraphicsITDiagramVertexItem *handle = cable->vertexItems().at(0);
    const QPointF from = handle->scenePos();
    // No wait between press and move, unlike in draggedBendReachesTheModelOnRelease(), so the
    // press never becomes a drag.
    f.mouse(QEvent::MouseButtonPress, from);
    f.mouse(QEvent::MouseMove, from + QPointF(30, 30));
    f.mouse(QEvent::MouseButtonRelease, from + QPointF(30, 30));
    QVERIFY(handle->isSelected());
    QCOMPARE(c1->getLinkVertices().at(0).x, 0);
    QCOMPARE(c1->getLinkVertices().at(0).y, 0);
    // The handle itself must not have wandered either; checking the model alone would miss a
    // handle drawn away from its bend.
    QVERIFY(QLineF(handle->scenePos(), from).length() < 1e-6);
}

// ---------------------------------------------------------------------------------------
// Commands and the context menu

namespace {

// A switch, an anchor and cables between them: C1 with three bends, C2 with one.
struct Commands
{
    // Runs after the members are initialised, so f is ready for use. The switch comes first
    // because both cables name it as an end.
    Commands()
    {
        f.setMode(2);
        s1 = f.device(ITDiagramItem::Switch, "S1", -2000, -1000, "S1");
        c1 = f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"},
                     {{1000, 1000, 0}, {0, 1500, 0}, {-1000, 1000, 0}});
        c2 = f.cable("C2", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A2")},
                     {{-2500, 0, 0}});
    }
    // Gives null if the cable is not drawn at the moment, for instance in mode 0.
    GraphicsITDiagramCableItem *cable(ITDiagramItem *data) const
    {
        return qobject_cast<GraphicsITDiagramCableItem *>(f.item(data));
    }
    // Builds the menu as a right click at the scene point would, from the current selection and
    // the items below the point. With scene set, the whole menu comes from the scene; otherwise
    // the manager alone fills an empty one, and taken keeps its answer.
    QList<MenuLine> menu(const QPointF &point, bool scene = false)
    {
        QList<QGraphicsItem *> selected = f.scene->selectedItems();
        QList<QGraphicsItem *> under = f.view->items(f.view->mapFromScene(point));
        // built owns the menu in both cases and deletes the previous one, so lines and actions
        // from an earlier call must not be used after the next.
        built.reset(scene ? f.scene->initContextMenu(point, selected, under) : new QMenu);
        if (!scene)
            taken = f.manager->initContextMenu(built.get(), point, selected, under);
        return lines(built.get());
    }

    // Declared first and therefore destroyed last: the menu in built goes before the plan, scene
    // and manager it was made from.
    DiagramPlan f;
    ITDiagramItem *s1 = nullptr;
    ITDiagramItem *c1 = nullptr;
    ITDiagramItem *c2 = nullptr;
    std::unique_ptr<QMenu> built;
    bool taken = false;
};

} // namespace

void TestITDiagramManager::insertedBendSplitsTheStretch_data()
{
    QTest::addColumn<bool>("doubleClick");
    // "origin" triggers the entry with a point of (0, 0), which counts as no point given.
    QTest::addColumn<bool>("origin");
    QTest::newRow("double click on stretch 0") << true << false;
    QTest::newRow("the entry with the point") << false << false;
    QTest::newRow("the entry with (0, 0)") << false << true;
}

void TestITDiagramManager::insertedBendSplitsTheStretch()
{
    QFETCH(bool, doubleClick);
    QFETCH(bool, origin);
    Commands c;
    c.cable(c.c1)->setSelected(true);
    // Stretch 0 runs from link point 1 (A1 at (2000, 0)) to the first bend (1000, 1000).
    const QPointF middle = c.f.sceneOf(1500, 500);
    if (doubleClick) {
        c.f.click(middle);
        // QTest wants viewport coordinates, so the scene point is mapped back through the view.
        QTest::mouseDClick(c.f.view->viewport(), Qt::LeftButton, {}, c.f.view->mapFromScene(middle));
    } else {
        QAction *insert = action("action_diagram_insert_vertex");
        insert->setProperty("point", origin ? QPointF(0, 0) : middle);
        insert->trigger();
    }
    const QList<ITDiagram::Position> bends = c.c1->getLinkVertices();
    if (origin) {
        // The three bends the cable was built with; nothing was inserted.
        QCOMPARE(bends.size(), 3);
        return;
    }
    QCOMPARE(bends.size(), 4);
    // The new bend goes to the front and the old first bend (1000, 1000) moves to index 1.
    // Appending it instead would send the cable back across the plan.
    QCOMPARE(bends.at(0).x, 1500);
    QCOMPARE(bends.at(0).y, 500);
    QCOMPARE(bends.at(1).x, 1000);
}

void TestITDiagramManager::deletingBendsAsksFirst_data()
{
    // Handles are written as cable and bend index: "C1:0,C1:2" means the first and third bend of
    // C1. An empty text means that no prompt may appear.
    QTest::addColumn<QString>("handles"); // cable:index, ...
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left"); // bends of C1 afterwards
    QTest::newRow("two of one cable")
        << "C1:0,C1:2" << true << "Would you like to remove 2 selected vertices?" << 1;
    QTest::newRow("one") << "C1:1" << true << "Would you like to remove selected vertex?" << 2;
    // Bends of two cables are refused with a message that can only be cancelled, so C1 keeps all
    // three.
    QTest::newRow("of two cables") << "C1:0,C2:0" << true
                                   << "You cannot delete vertices of multiple cable segments. Please select only one "
                                      "segment to proceed."
                                   << 3;
    // The same empty selection is answered differently: the menu entry says so in a message, the
    // key stays silent.
    QTest::newRow("none, by the entry") << "" << false << "No vertex selected!" << 3;
    QTest::newRow("none, by the key") << "" << true << "" << 3;
}

void TestITDiagramManager::deletingBendsAsksFirst()
{
    QFETCH(QString, handles);
    QFETCH(bool, byKey);
    QFETCH(QString, text);
    QFETCH(int, left);
    Commands c;
    c.cable(c.c1)->setSelected(true);
    c.cable(c.c2)->setSelected(true);
    // Collected while both cables are selected, since that is when the handles of both exist side
    // by side.
    QList<QGraphicsItem *> chosen;
    for (const QString &entry : handles.split(',', Qt::SkipEmptyParts)) {
        ITDiagramItem *data = entry.startsWith("C1") ? c.c1 : c.c2;
        chosen << c.cable(data)->vertexItems().at(entry.section(':', 1).toInt());
    }
    // The handles stay while they are selected, the cables not.
    for (QGraphicsItem *handle : chosen)
        handle->setSelected(true);
    c.cable(c.c1)->setSelected(false);
    c.cable(c.c2)->setSelected(false);

    ScriptedPrompts prompts;
    const bool asks = text.startsWith("Would");
    // The answer has to be scripted before the key or the entry, as the prompt comes up inside
    // that call.
    if (!text.isEmpty())
        prompts.answerMessage(asks ? QMessageBox::Yes : QMessageBox::Cancel);
    if (byKey)
        c.f.key(Qt::Key_Delete);
    else
        action("action_diagram_delete_vertex")->trigger();
    QCOMPARE(prompts.calls().size(), text.isEmpty() ? 0 : 1);
    if (!text.isEmpty()) {
        const ScriptedPrompts::Call call = prompts.calls().at(0);
        QCOMPARE(call.title, QStringLiteral("Delete vertices"));
        QCOMPARE(call.text, text);
        // A question offers Yes and No with No preselected, so a careless Enter deletes nothing; a
        // mere message offers Cancel alone.
        QCOMPARE(call.buttons, asks ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Cancel));
        if (asks)
            QCOMPARE(call.defaultButton, QMessageBox::No);
    }
    QCOMPARE(c.c1->getLinkVertices().size(), left);
    QCOMPARE(c.c2->getLinkVertices().size(), 1);
}

void TestITDiagramManager::deletingItemsAsksFirst_data()
{
    // "gone" must list uids in the order S1, C1, C2, because the test gathers the missing ones in
    // that order and compares the lists as they are.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("gone");
    // The prompt counts the two selected items, but three go: C2 was not selected and goes along
    // because it ends at S1.
    QTest::newRow("a switch and its cable")
        << QStringList{"S1", "C1"} << 2 << true << "Are you sure you want to delete 2 selected IT items?"
        << QStringList{"S1", "C1", "C2"};
    QTest::newRow("one cable") << QStringList{"C2"} << 2 << true
                               << "Are you sure you want to delete the selected IT item?" << QStringList{"C2"};
    QTest::newRow("none, by the entry") << QStringList{} << 2 << false << "No IT item selected!" << QStringList{};
    QTest::newRow("none, by the key") << QStringList{} << 2 << true << "" << QStringList{};
    // In mode 1 items are shown but not edited, so the key must neither ask nor delete even though
    // the model has a selection.
    QTest::newRow("shown only, by the key") << QStringList{"C2"} << 1 << true << "" << QStringList{};
}

void TestITDiagramManager::deletingItemsAsksFirst()
{
    QFETCH(QStringList, selected);
    QFETCH(int, mode);
    QFETCH(bool, byKey);
    QFETCH(QString, text);
    QFETCH(QStringList, gone);
    Commands c;
    for (const QString &uid : selected)
        c.f.item(c.f.model->findItemByUID(uid))->setSelected(true);
    if (mode != 2) {
        c.f.setMode(mode);
        // Items cannot be selected in the scene in this mode, so the selection is made in the
        // model, after the change of mode.
        c.f.model->setSelectedItems(nullptr, {c.c2});
    }
    DiagramEventLog log(c.f.model);
    ScriptedPrompts prompts;
    const bool asks = text.startsWith("Are");
    if (!text.isEmpty())
        prompts.answerMessage(asks ? QMessageBox::Yes : QMessageBox::Cancel);
    if (byKey) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // Handed straight to the manager's filter, so the outcome does not depend on which widget
        // has the focus.
        c.f.manager->eventFilter(c.f.scene, &key);
    } else {
        action("action_diagram_delete_item")->trigger();
    }
    QCOMPARE(prompts.calls().size(), text.isEmpty() ? 0 : 1);
    if (!text.isEmpty()) {
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Delete IT items"));
        QCOMPARE(prompts.calls().at(0).text, text);
    }
    QStringList removed;
    int removals = 0;
    for (const DiagramEvent &event : log.events) {
        // Counted in the log as well as looked up in the model: a cable removed both for itself
        // and with its switch would be gone just the same, but reported twice.
        if (event.code == int(eNotify::Remove))
            ++removals;
    }
    for (const QString uid : {"S1", "C1", "C2"}) {
        if (!c.f.model->findItemByUID(uid))
            removed << uid;
    }
    QCOMPARE(removed, gone);
    QCOMPARE(removals, gone.size()); // each once
}

// Items that reached the server stay in the model flagged deleted, cables that went with
// their switch too. The scene lists a selection in an order of its own, so several switches
// each selected with its cable meet both orders, switch first and cable first.
void TestITDiagramManager::committedSwitchesAndTheirCablesGoOnceEach()
{
    DiagramPlan f;
    f.setMode(2);
    QList<ITDiagramItem *> items;
    for (int i = 0; i < 8; ++i) {
        const QString uid = QStringLiteral("SW%1").arg(i);
        // Eight switches 800 mm apart, from x = -3000 to 2600, each with its own cable to the
        // shared anchor A1.
        items << f.device(ITDiagramItem::Switch, uid, -3000 + 800 * i, -1500, uid);
        items << f.cable(QStringLiteral("C%1").arg(i), {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                         {ITDiagramItem::Switch, uid});
    }
    for (ITDiagramItem *item : qAsConst(items)) {
        // With the changed flags at zero the items count as committed, which is what keeps them in
        // the model after deletion.
        item->setChangedFlags(0);
        f.item(item)->setSelected(true);
    }
    DiagramEventLog log(f.model);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    f.manager->eventFilter(f.scene, &key);

    QCOMPARE(prompts.calls().size(), 1);
    // Eight switches and eight cables, confirmed with a single prompt.
    QCOMPARE(prompts.calls().at(0).text, QStringLiteral("Are you sure you want to delete 16 selected IT items?"));
    QHash<ITDiagramItem *, int> removals;
    for (const DiagramEvent &event : qAsConst(log.events)) {
        // operator[] starts a missing item at 0, so the hash counts the removals item by item and
        // a surplus one cannot make up for a missing one.
        if (event.code == int(eNotify::Remove))
            ++removals[event.item];
    }
    for (ITDiagramItem *item : qAsConst(items)) {
        QVERIFY2(removals.value(item) == 1, qPrintable(item->getUID()));
        // A lookup by uid would still find them, so the deleted flag is checked here instead.
        QVERIFY(item->isDeleted());
    }
    // No item beyond the sixteen was reported removed.
    QCOMPARE(removals.size(), items.size());
    QVERIFY(f.itemsOfType(ITDiagramCableItemType).isEmpty());
}

void TestITDiagramManager::actionStatesFollowTheFirstSelectedItem()
{
    Commands c;
    const char *const entries[] = {"action_diagram_insert_switch", "action_diagram_insert_injector",
                                   "action_diagram_insert_splitter", "action_diagram_insert_cable",
                                   "action_diagram_delete_item"};
    // Reads the states afresh on each call, in the order of entries: the inserts first, delete
    // last.
    const auto states = [&] {
        QList<bool> list;
        for (const char *name : entries)
            list << action(name)->isEnabled();
        return list;
    };
    c.f.model->selectItem(nullptr, c.s1, true);
    QCOMPARE(states(), (QList<bool>{true, true, true, true, true}));
    startContinuous(ITDiagramItem::Cable);
    // While something is being drawn neither a new insert nor a delete is offered.
    QCOMPARE(states(), (QList<bool>{false, false, false, false, false}));
    c.f.key(Qt::Key_Escape);
    // Escape brings the inserts back, but delete stays off: the switch selected at the start is no
    // longer selected, so there is nothing to delete.
    QCOMPARE(states(), (QList<bool>{true, true, true, true, false}));
}

void TestITDiagramManager::menuWhileDrawingOffersCancelAndUndo()
{
    Commands c;
    startContinuous(ITDiagramItem::Cable);
    // Built through the scene this time, so the scene's own "&Refresh" and the separator before it
    // are part of the comparison.
    const QList<MenuLine> entries = c.menu(QPointF(10, 10), true);
    QCOMPARE(texts(entries), (QStringList{"Cancel (Esc)", "Undo (Backspace)", "-", "&Refresh"}));
    QVERIFY(entries.at(0).enabled);
    // The cable has no end yet, so there is nothing to undo, while cancelling is possible from the
    // start.
    QVERIFY(!entries.at(1).enabled);
    // The key is named only in the text. The action itself must have no shortcut.
    QVERIFY(c.built->actions().at(0)->shortcut().isEmpty());
    c.built->actions().at(0)->trigger();
    QVERIFY(inProcess(c.f.model).isEmpty());
}

void TestITDiagramManager::menuOverTheCanvas_data()
{
    QTest::addColumn<QString>("under");
    QTest::addColumn<QVariant>("parent");
    QTest::addColumn<QList<bool>>("enabled"); // delete item, insert, edit, delete vertex
    QTest::newRow("empty canvas") << "empty" << QVariant() << QList<bool>{false, false, false, false};
    // The device lies under the pointer but is not selected, and delete goes by the selection, so
    // all four entries are off. Only the parent for a new cable comes from what is under the
    // point.
    QTest::newRow("a device") << "device" << QVariant("S1") << QList<bool>{false, false, false, false};
    QTest::newRow("an anchor") << "anchor" << QVariant("A2") << QList<bool>{false, false, false, false};
    // The cable is selected, so it can be deleted, and the stretch under the point can take a new
    // bend. Editing or deleting a bend needs a selected handle.
    QTest::newRow("a stretch of the selected cable")
        << "segment" << QVariant() << QList<bool>{true, true, false, false};
    // The two stretches meeting at the handle lie under it too.
    QTest::newRow("a selected handle") << "handle" << QVariant() << QList<bool>{false, true, true, true};
}

void TestITDiagramManager::menuOverTheCanvas()
{
    QFETCH(QString, under);
    QFETCH(QVariant, parent);
    QFETCH(QList<bool>, enabled);
    Commands c;
    // Used by the empty row only; a point well away from the switch, the anchors and both cables.
    QPointF at = c.f.sceneOf(2000, -2000);
    if (under == "device") {
        at = c.f.item(c.s1)->scenePos();
    } else if (under == "anchor") {
        at = c.f.marker("A2")->scenePos();
    } else if (under == "segment") {
        c.cable(c.c1)->setSelected(true);
        at = c.f.sceneOf(1500, 500);
    } else if (under == "handle") {
        c.cable(c.c1)->setSelected(true);
        QGraphicsItem *handle = c.cable(c.c1)->vertexItems().at(1);
        handle->setSelected(true);
        // Comes after the handle is selected, which keeps the handle alive. With the cable
        // deselected, delete item is off in this row.
        c.cable(c.c1)->setSelected(false);
        at = handle->scenePos();
    }
    const QList<MenuLine> entries = c.menu(at);
    // The manager claims the menu in mode 2 even over empty canvas;
    // menuOutsideEditingAddsNothing() shows the opposite for mode 1.
    QVERIFY(c.taken);
    QCOMPARE(texts(entries), (QStringList{"&Add new item>", "action_diagram_delete_item", "-",
                                          "action_diagram_insert_vertex", "action_diagram_update_vertex",
                                          "action_diagram_delete_vertex"}));
    // Indices 0 and 2 are the submenu and the separator, hence the gaps.
    QCOMPARE((QList<bool>{entries.at(1).enabled, entries.at(3).enabled, entries.at(4).enabled, entries.at(5).enabled}),
             enabled);
    QMenu *items = c.built->actions().at(0)->menu();
    QStringList inside;
    for (QAction *entry : items->actions())
        inside << entry->objectName();
    QCOMPARE(inside, (QStringList{"action_diagram_insert_switch", "action_diagram_insert_injector",
                                  "action_diagram_insert_splitter", "action_diagram_insert_cable"}));
    // Building the menu already stores the point in the actions, so that triggering an entry later
    // acts where the menu was opened and not where the mouse is by then.
    QCOMPARE(action("action_diagram_insert_switch")->property("point"), QVariant(at));
    QCOMPARE(action("action_diagram_update_vertex")->property("point"), QVariant(at));
    // The row can only name A2, because the anchor's uid is not known until the plan has been
    // built. S1 has its name as uid and is compared as it is.
    const QVariant expected = parent.toString() == "A2" ? QVariant(c.f.anchorUid("A2")) : parent;
    QCOMPARE(action("action_diagram_insert_cable")->property("parent"), expected);
}

void TestITDiagramManager::menuOutsideEditingAddsNothing()
{
    Commands c;
    // Set after Commands has built everything in mode 2, so the items are there and only the mode
    // keeps the menu empty.
    c.f.setMode(1);
    QVERIFY(c.menu(QPointF(5, 5)).isEmpty());
    QVERIFY(!c.taken);
}

// The class with Q_OBJECT is declared in this source file, so its generated .moc has to be
// included here as well; without it the meta-object would be missing at link time.
MORVANDE_TEST_MAIN(TestITDiagramManager)
#include "tst_itdiagrammanager.moc"
