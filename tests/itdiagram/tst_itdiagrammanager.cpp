#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsitdiagramcableitem.h"
#include "graphics/graphicsitdiagramlabelitem.h"
#include "graphics/graphicsitdiagramobjectitem.h"
#include "graphics/graphicsitdiagramvertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagrammanager.h"
#include "support/documentbuilder.h"
#include "support/itdiagramtesting.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

QAction *createAction()
{
    return action("action_diagram_create_item");
}

// Starts drawing one item after the other, as the panel's buttons do.
void startContinuous(const QString &type)
{
    ITDiagramItem::SetDefaultType(type);
    QAction *create = createAction();
    create->setProperty("point", QVariant());
    create->setProperty("parent", QVariant());
    create->setProperty("single", QVariant());
    create->setChecked(true);
}

QVariantMap reference(const QString &type, const QString &uid)
{
    return QVariantMap{{"reference_type", type}, {"reference_uid", uid}};
}

// The items of the model still being drawn.
QList<ITDiagramItem *> inProcess(const ITDiagramModel *model)
{
    QList<ITDiagramItem *> list;
    for (ITDiagramItem *item : model->getAllItems()) {
        if (item->getInProcessFlag())
            list.append(item);
    }
    return list;
}

GraphicsITDiagramCableItem *currentCable(const DiagramPlan &f)
{
    return qobject_cast<GraphicsITDiagramCableItem *>(f.manager->getCurrentItem());
}

// A left press at a scene point handed straight to an item, as the editor's filter does.
bool pressOn(GraphicsITDiagramItem *item, const QPointF &scenePoint)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    event.setScenePos(scenePoint);
    return item->mousePress(&event);
}

} // namespace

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

private:
    QList<QAction *> m_actions;
};

void TestITDiagramManager::initTestCase()
{
    m_actions = registerDiagramActions(this);
}

void TestITDiagramManager::init()
{
    resetDiagramActions(m_actions);
    ITDiagramItem::SetDefaultType(ITDiagramItem::Switch);
    ITDiagramItem::SetDefaultZ(0);
}

// ---------------------------------------------------------------------------------------
// Modes and actions

void TestITDiagramManager::modesDecideWhatIsDrawn_data()
{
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
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"});
    // An anchor entry of the diagram has no item of its own.
    ITDiagramItem *anchorEntry = makeDevice(ITDiagramItem::WinAnchor, "W1");
    anchorEntry->setAreaUID("area-hall");
    f.model->insertItem(nullptr, anchorEntry, true);
    QCOMPARE(f.itemsOfType(ITDiagramObjectItemType).size(), 1);

    f.setMode(mode);
    f.manager->refresh(false);
    QCOMPARE(f.manager->getMode(), mode);
    const QList<QGraphicsItem *> devices = f.itemsOfType(ITDiagramObjectItemType);
    const QList<QGraphicsItem *> cables = f.itemsOfType(ITDiagramCableItemType);
    QCOMPARE(devices.size(), drawn ? 1 : 0);
    QCOMPARE(cables.size(), drawn ? 1 : 0);
    QVERIFY(!f.manager->itemOf(anchorEntry));
    if (!drawn)
        return;
    QCOMPARE(bool(devices.first()->flags() & QGraphicsItem::ItemIsSelectable), editable);
    QCOMPARE(bool(devices.first()->flags() & QGraphicsItem::ItemIsMovable), editable);
    QCOMPARE(bool(cables.first()->flags() & QGraphicsItem::ItemIsSelectable), editable);
}

void TestITDiagramManager::cablesToHiddenAnchorsAreLeftOut()
{
    DiagramPlan f;
    f.setMode(2);
    Anchor *a1 = DocumentBuilder::anchor(f.document.get(), "A1");
    a1->setShowInGraph(false);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::WinAnchor, a1->getUID()}, {ITDiagramItem::Switch, "S1"});
    ITDiagramItem *c2 = f.cable("C2", {ITDiagramItem::WinAnchor, "missing"}, {ITDiagramItem::Switch, "S1"});
    QVERIFY(!f.item(c1));
    QVERIFY(f.item(c2)); // an end naming no anchor is not hidden

    // Shown again: the cable's next notification draws it, and so does a refresh.
    a1->setShowInGraph(true);
    f.model->updateItem(nullptr, c1, true);
    QVERIFY(f.item(c1));
    a1->setShowInGraph(false);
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
    for (FloorPlan *plan : {f.plan, static_cast<FloorPlan *>(nullptr)}) {
        coverage->setChecked(true);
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
    startContinuous(ITDiagramItem::Cable);
    QCOMPARE(inProcess(f.model).size(), 1);
    QCOMPARE(f.itemsOfType(ITDiagramCableItemType).size(), 1);

    // The annex's plan: nothing of the hall stays, the cable being drawn is gone.
    f.view->setFloorPlan(DocumentBuilder::plan(f.document.get(), "Annex"));
    QVERIFY(f.itemsOfType(ITDiagramObjectItemType).isEmpty());
    QVERIFY(f.itemsOfType(ITDiagramCableItemType).isEmpty());
    QVERIFY(inProcess(f.model).isEmpty());
    QVERIFY(f.model->findItemByUID("S1"));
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
    ITDiagramItem *data = cable->getData();
    QVERIFY(data->getInProcessFlag());
    QVERIFY(cable->isSelected());
    QSignalSpy dataChanges(cable, &GraphicsITDiagramItem::DataChange);

    // The prompt appears with the first move and follows the ends.
    QVERIFY(cable->labelItem());
    QVERIFY(!cable->labelItem()->isVisible());
    QCOMPARE(cable->labelItem()->text(), QStringLiteral("Select link point 1: anchor, switch or injector"));
    f.mouse(QEvent::MouseMove, QPointF(50, 50));
    QVERIFY(cable->labelItem()->isVisible());

    f.click(f.marker("A1")->scenePos());
    QCOMPARE(dataChanges.count(), 1);
    QCOMPARE(cable->labelItem()->text(), QStringLiteral("Select link point 2: anchor, switch or injector"));
    QCOMPARE(data->getLinkPoint1(), (ITDiagram::LinkPoint{ITDiagramItem::WinAnchor, a1}));

    f.click(f.item(s1)->scenePos());
    QCOMPARE(dataChanges.count(), 2);
    QCOMPARE(data->getPositions(),
             (QVariantList{reference(ITDiagramItem::WinAnchor, a1), reference(ITDiagramItem::Switch, "S1")}));
    QVERIFY(!data->contains("in_process"));
    QVERIFY(!cable->labelItem());

    // Drawing goes on with a new cable, selected at once; Escape drops it.
    GraphicsITDiagramCableItem *next = currentCable(f);
    QVERIFY(next && next != cable);
    QVERIFY(next->isInProcess());
    QVERIFY(next->isSelected());
    QVERIFY(!cable->isSelected());
    const QString nextUid = next->getData()->getUID();
    f.key(Qt::Key_Escape);
    QVERIFY(!f.model->findItemByUID(nextUid));
    QVERIFY(!createAction()->isChecked());
    QCOMPARE(f.itemsOfType(ITDiagramCableItemType).size(), 1);
    QVERIFY(f.model->findItemByUID(data->getUID()));
}

void TestITDiagramManager::pressesWhileDrawing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("firstEndSet");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("endType");
    QTest::newRow("empty canvas") << "empty" << false << false << QString();
    QTest::newRow("another cable") << "cable" << false << true << QString();
    QTest::newRow("a handle") << "handle" << false << true << QString();
    QTest::newRow("a segment") << "segment" << false << true << QString();
    QTest::newRow("a splitter") << "splitter" << false << true << "SPLITTER";
    QTest::newRow("an injector") << "injector" << false << true << "INJECTOR";
    QTest::newRow("a switch over an anchor") << "switch over anchor" << false << true << "SWITCH";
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
    ITDiagramItem *old = f.cable("C0", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                                {{0, 500, 0}});
    auto *oldCable = qobject_cast<GraphicsITDiagramCableItem *>(f.item(old));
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
    QCOMPARE(f.itemsOfType(ITDiagramVertexItemType).size(), 1);
    if (target == "handle" || target == "segment") {
        // One part of the old cable stays selected, the cable itself not: its parts stay.
        f.itemsOfType(target == "handle" ? ITDiagramVertexItemType : ITDiagramEdgeItemType).first()->setSelected(true);
    }
    oldCable->setSelected(false);

    ITDiagramItem::SetDefaultType(ITDiagramItem::Cable);
    createAction()->setProperty("parent", firstEndSet ? QVariant("S1") : QVariant());
    createAction()->setProperty("single", true);
    createAction()->setChecked(true);
    GraphicsITDiagramCableItem *cable = currentCable(f);
    QVERIFY(cable);
    QVERIFY(cable->isInProcess());
    if (target == "handle")
        QCOMPARE(f.itemsOfType(ITDiagramVertexItemType).size(), 1);
    const ITDiagram::LinkPoint before = cable->getData()->getLinkPoint1();

    QCOMPARE(pressOn(cable, at), consumed);
    const ITDiagram::LinkPoint after = cable->getData()->getLinkPoint1();
    if (endType.isEmpty()) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(after.type, endType);
        QVERIFY(cable->isInProcess());
    }
}

void TestITDiagramManager::backspaceDropsTheCableBeingDrawn()
{
    DiagramPlan f;
    f.setMode(2);
    startContinuous(ITDiagramItem::Cable);
    f.click(f.marker("A1")->scenePos());
    GraphicsITDiagramCableItem *cable = currentCable(f);
    QVERIFY(cable && cable->isInProcess());
    const QString uid = cable->getData()->getUID();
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
        QTest::qWait(holdMs);
        QVERIFY(device->isLongPress());
    }
    f.mouse(QEvent::MouseButtonRelease, at);
    QVERIFY(!device->isLongPress());
    QCOMPARE(!data->getInProcessFlag(), placed);
    const ITDiagram::ObjectPosition position = data->getObjectPosition();
    QVERIFY(qAbs(position.x - 1000) <= 10 && qAbs(position.y - 1000) <= 10);
    if (placed) {
        // The next one follows the cursor from the release point.
        auto *next = qobject_cast<GraphicsITDiagramObjectItem *>(f.manager->getCurrentItem());
        QVERIFY(next && next != device);
        QVERIFY(next->isInProcess());
        QCOMPARE(next->getData()->getType(), ITDiagramItem::Injector);
        QCOMPARE(next->getData()->getName(), QStringLiteral("Injector 2"));
    }
}

void TestITDiagramManager::movingADeviceStoresWholeMillimetres()
{
    DiagramPlan f(QString(), 0.5, 1000, 2000);
    f.setMode(2);
    ITDiagramItem *s1 = f.device(ITDiagramItem::Switch, "S1", 1000, 2000, "S1");
    s1->setObjectZ(2500);
    DiagramEventLog log(f.model);
    f.item(s1)->setPos(2.25, -1.25);
    const ITDiagram::ObjectPosition position = s1->getObjectPosition();
    QCOMPARE(position.x, 1113);
    QCOMPARE(position.y, 2063);
    QCOMPARE(position.z, 2500);
    QCOMPARE(log.codes(), QList<int>{3});
    QCOMPARE(log.events.first().item, s1);
    QVERIFY(s1->isChanged());
    // Redrawing it from the model writes nothing back.
    log.events.clear();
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
    insert->setProperty("point", f.sceneOf(1500, -500));
    insert->trigger();
    QCOMPARE(f.model->getSelectedItems().size(), 1);
    ITDiagramItem *data = f.model->getSelectedItems().first();
    QCOMPARE(data->getType(), ITDiagramItem::Switch);
    QCOMPARE(data->getName(), QStringLiteral("Switch 1"));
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
    insert->setProperty("parent", QStringLiteral("S1"));
    insert->trigger();
    GraphicsITDiagramCableItem *cable = currentCable(f);
    QVERIFY(cable);
    ITDiagramItem *data = cable->getData();
    QCOMPARE(data->getLinkPoint1(), (ITDiagram::LinkPoint{ITDiagramItem::Switch, "S1"}));
    QVERIFY(createAction()->isChecked());

    f.click(f.marker("A1")->scenePos());
    QVERIFY(!data->getInProcessFlag());
    QCOMPARE(data->getLinkPoint2(), (ITDiagram::LinkPoint{ITDiagramItem::WinAnchor, f.anchorUid("A1")}));
    QVERIFY(!createAction()->isChecked());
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
    c1->setChangedFlags(0);
    auto *cable = qobject_cast<GraphicsITDiagramCableItem *>(f.item(c1));
    f.click(cable->mapToScene(cable->path().pointAtPercent(0.1)));
    QVERIFY(cable->isSelected());
    GraphicsITDiagramVertexItem *handle = cable->vertexItems().at(0);
    DiagramEventLog log(f.model);

    const QPointF from = handle->scenePos();
    f.mouse(QEvent::MouseButtonPress, from);
    QTRY_VERIFY(handle->isTransparent());
    log.events.clear(); // the press took the selection from the cable to its handle
    const QPointF to = from + QPointF(33, 21);
    f.mouse(QEvent::MouseMove, from + QPointF(10, 10));
    f.mouse(QEvent::MouseMove, to);
    // The path follows at once, the model hears nothing yet.
    QCOMPARE(c1->getLinkVertices().at(0).x, 406);  // 405.9
    QCOMPARE(c1->getLinkVertices().at(0).y, -258); // -258.3
    QCOMPARE(c1->getLinkVertices().at(0).z, 700);
    QVERIFY(log.events.isEmpty());
    QVERIFY(!c1->isChanged());

    f.mouse(QEvent::MouseButtonRelease, to);
    QCOMPARE(log.entities, QStringList{ITDiagramItem::TypeName});
    QVERIFY(log.codes().contains(3));
    QVERIFY(c1->isChanged());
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
    f.mouse(QEvent::MouseButtonPress, from);
    f.mouse(QEvent::MouseMove, from + QPointF(30, 30));
    f.mouse(QEvent::MouseButtonRelease, from + QPointF(30, 30));
    QVERIFY(handle->isSelected());
    QCOMPARE(c1->getLinkVertices().at(0).x, 0);
    QCOMPARE(c1->getLinkVertices().at(0).y, 0);
    QVERIFY(QLineF(handle->scenePos(), from).length() < 1e-6);
}

MORVANDE_TEST_MAIN(TestITDiagramManager)
#include "tst_itdiagrammanager.moc"
