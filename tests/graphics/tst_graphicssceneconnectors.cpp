/*
 * Drives the scene's schedule connectors through real mouse events, menu actions and model edits,
 * then checks the schedule, the plan and the model's events against each other. Each test builds
 * its own fixture: a document with five anchors, shown in a live view whose scene follows the TDOA
 * model. Edits go in through the viewport or the model, and results are read back as short strings
 * such as "A>B", so that both sides compare as text. The shared actions and the default connector
 * dimension outlive a fixture and are put back around each test.
 */
#include "app/actionmanager.h"
#include "app/startup.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicsslotnumber.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "views/anchoreditdialog.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The result is used unchecked by the tests, so a name passed here has to be among those
// registered in initTestCase().
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Anchors A (0, 0), B (300, 0), C (300, 300) and D (0, 300) in scene units on the Hall's
// plan, E in the Annex, shown in a view at zoom 1 with connectors shown and a schedule "S"
// selected.
struct Fixture
{
    // Document coordinates are ten times the scene's and y is turned over: C at (3000, -3000) is
    // drawn at (300, 300). E has the same coordinates as A, so only its area keeps it off the
    // Hall's plan.
    std::unique_ptr<Document> document = DocumentBuilder::build(R"({"anchors": [
        {"name": "A", "area": "Hall", "x": 0, "y": 0}, {"name": "B", "area": "Hall", "x": 3000, "y": 0},
        {"name": "C", "area": "Hall", "x": 3000, "y": -3000}, {"name": "D", "area": "Hall", "x": 0, "y": -3000},
        {"name": "E", "area": "Annex", "x": 0, "y": 0}]})");
    // Members are destroyed in reverse order: the view goes first, then this reset, and the
    // document last. Keep the declarations in this order, since the view shows the document.
    CurrentDocumentReset reset;
    GraphicsView view;
    // Stays null in a fixture built without a schedule; scheduled() dereferences it and must not
    // be called there.
    TDOASchedule *schedule = nullptr;
    // Schedule item events of the TDOA model, by code.
    QList<eNotify> events;

    explicit Fixture(bool withSchedule = true)
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        // As the nodes model types an anchor it is given without a type.
        for (Anchor *anchor : document->getNodesModel()->getAnchors())
            anchor->insert("type", QStringLiteral("ANCHOR"));
        // Connectors are created only while this action is checked, so it is set before the
        // document is shown.
        action("action_show_schedule_edges")->setChecked(true);
        view.resize(800, 600);
        view.setDocument(document.get());
        view.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        view.refresh();
        view.scaleView(1.0);
        // With 800 x 600 pixels at zoom 1, centring on (150, 150) keeps the whole 300-unit square
        // of markers inside the viewport, so mouse events sent to their positions hit them.
        view.centerOn(150, 150);
        if (withSchedule) {
            schedule = new TDOASchedule;
            schedule->setName(QStringLiteral("S"));
            // The schedule is inserted before it is selected. New connectors go to the selected
            // schedule, and without one the scene only shows a warning.
            tdoa()->insertSchedule(schedule);
            tdoa()->selectSchedule(schedule);
        }
        // The view is the context object, so the connection ends with it and the lambda never runs
        // on a dead fixture. It is made after the schedule is set up, so the list starts with the
        // test's own edits.
        QObject::connect(tdoa(), &TDOAModel::NotifyScheduleItemEvent, &view,
                         [this](eNotify code, TDOAScheduleItem *) {
                             // Selection is view state: only edits count.
                             if (code != Select)
                                 events.append(code);
                         });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    GraphicsScene *scene() const { return view.getScene(); }
    TDOAModel *tdoa() const { return document->getTDOAModel(); }
    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    GraphicsAnchorItem *marker(const QString &name) const { return scene()->graphicsAnchorGet(anchor(name)->getUID()); }
    // Gives viewport pixels, which depend on the current zoom and scroll position. Ask again after
    // either changes rather than keeping a point.
    QPoint at(const QPointF &scenePoint) const { return view.mapFromScene(scenePoint); }
    QPoint at(const QString &name) const { return at(marker(name)->scenePos()); }
    void click(const QPoint &position) { QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, position); }
    void press(const QPoint &position) { QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, position); }
    void release(const QPoint &position) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, position); }
    // The event is built by hand so that it reports the left button as held, with no button as its
    // cause, as Qt does for a move during a drag. sendEvent() delivers it before returning, so the
    // result can be checked on the next line.
    void move(const QPoint &position)
    {
        QMouseEvent event(QEvent::MouseMove, position, view.viewport()->mapToGlobal(position), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }

    // A connector of the selected schedule, given to the model as a user's drawing would be.
    TDOAScheduleItem *connect(const QString &from, const QString &to, int slot = -1)
    {
        auto *item = new TDOAScheduleItem(nullptr);
        item->insert("src_uid", anchor(from)->getUID());
        item->insert("dst_uid", anchor(to)->getUID());
        if (slot >= 0)
            item->setSlot(QString::number(slot) + QStringLiteral("A"));
        tdoa()->insertScheduleItem(item);
        return item;
    }
    // "A>B" for each connector of the schedule.
    QStringList scheduled() const
    {
        QStringList pairs;
        for (TDOAScheduleItem *item : schedule->getItems())
            pairs.append(name(item->getString("src_uid")) + QLatin1Char('>') + name(item->getString("dst_uid")));
        return pairs;
    }
    QString name(const QString &uid) const
    {
        const Anchor *found = document->getNodesModel()->findAnchorByUID(uid);
        // An end whose uid belongs to no anchor shows as "?" instead of failing, since some tests
        // put such uids in on purpose.
        return found ? found->getName() : QStringLiteral("?");
    }
    // The attached connectors on the plan, as "A>B".
    QStringList drawn() const
    {
        QStringList pairs;
        for (GraphicsScheduleItem *connector : scene()->getConnectors()) {
            // The connector still being drawn has no marker at its loose end, and both ends are
            // dereferenced below.
            if (connector == scene()->getNewObject())
                continue;
            pairs.append(connector->getNodeItem1()->getName() + QLatin1Char('>') + connector->getNodeItem2()->getName());
        }
        // The scene lists connectors topmost first. Sorting frees the comparison from stacking,
        // which picture() checks instead.
        pairs.sort();
        return pairs;
    }
    GraphicsScheduleItem *newConnector() const
    {
        QGraphicsItem *item = scene()->getNewObject();
        // The new object is a plain graphics item, so its type is checked before the static cast.
        // A null result means that no connector is being drawn.
        return item && item->type() == ScheduleItemType ? static_cast<GraphicsScheduleItem *>(item) : nullptr;
    }
};

// Each connector on the plan, topmost first, with all a rebuild decides of it: its schedule
// item and ends, selection, height, geometry, slot label and tool tip.
QStringList picture(const Fixture &fixture)
{
    // Schedule items are named by their index in this list, not by address. An item outside the
    // view shows as #-1.
    const QList<TDOAScheduleItem *> items = *fixture.tdoa()->getScheduleView();
    QStringList rows;
    for (GraphicsScheduleItem *connector : fixture.scene()->getConnectors()) {
        const GraphicsSlotNumber *label = connector->getSlotLabel();
        const QRectF bounds = connector->boundingRect();
        const QRectF labelRect = label->rect();
        rows.append(QStringLiteral("#%1 %2>%3 mode %4 owns %5 selected %6 z %7 at %8,%9 from %10,%11 to %12,%13 "
                                   "bounds %14,%15 %16x%17 slot '%18' at %19,%20 in %21,%22 %23x%24 tip '%25'")
                        .arg(items.indexOf(connector->getScheduleItem()))
                        .arg(connector->getNodeItem1() ? connector->getNodeItem1()->getName() : QString())
                        .arg(connector->getNodeItem2() ? connector->getNodeItem2()->getName() : QString())
                        .arg(connector->getCurrentMode())
                        .arg(connector->ownsScheduleItem())
                        .arg(connector->isSelected())
                        .arg(connector->zValue())
                        .arg(connector->pos().x())
                        .arg(connector->pos().y())
                        .arg(connector->getSourcePoint().x())
                        .arg(connector->getSourcePoint().y())
                        .arg(connector->getDestPoint().x())
                        .arg(connector->getDestPoint().y())
                        .arg(bounds.x())
                        .arg(bounds.y())
                        .arg(bounds.width())
                        .arg(bounds.height())
                        .arg(label->text())
                        .arg(label->pos().x())
                        .arg(label->pos().y())
                        .arg(labelRect.x())
                        .arg(labelRect.y())
                        .arg(labelRect.width())
                        .arg(labelRect.height())
                        .arg(connector->toolTip()));
    }
    return rows;
}

// Every connector deleted and drawn again from the schedule.
void rebuildConnectors(const Fixture &fixture)
{
    // Clearing first makes sure no connector is reused, so what follows is the reference a weak
    // refresh is held against. Pointers to connectors taken before this call are dead afterwards.
    fixture.scene()->clearScheduleEdges();
    fixture.scene()->refreshConnectors();
}

// Stands in for a context menu entry. triggered() passes no more than a checked flag, so the
// object to act on travels in the entry's data. The caller owns the entry and has to keep it alive
// for as long as it triggers it.
std::unique_ptr<QAction> entryFor(IProperties *data)
{
    auto entry = std::make_unique<QAction>();
    entry->setData(data->toVariant());
    return entry;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with init() and cleanup() around
// each test and around each row of a data-driven one. A slot ending in _data fills the table for
// its namesake.
class TestGraphicsSceneConnectors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickingAnchorsChainsConnectors();
    void loops();
    void noScheduleSelectedWarnsAndChangesNothing();
    void grabbingAnEnd_data();
    void grabbingAnEnd();
    void droppedEndReattachesTheConnector();
    void droppedOnEmptySpaceSnapsBack();
    void deletingSelectedConnectorsAsksOnce();
    void deletingOneConnectorNamesItsSlot();
    void swapSelectAndAddFromTheMenus();
    void editionModeBlocksEveryAnchor();
    void connectorsFollowTheModel();
    void anchorsNotOnThePlanGetNoConnector();
    void lookupFindsWhatAScanOfThePlanFinds();
    void weakRefreshLeavesWhatARebuildWould();
    void doubleClickOpensTheAnchorDialog();
    void neighbourTextListsOverlappingMarkers_data();
    void neighbourTextListsOverlappingMarkers();
    void neighbourTextOrdersAndFormatsItsLists();

private:
    // Registered once for the whole run and put back to their starting state before each test.
    QList<QAction *> m_actions;
};

void TestGraphicsSceneConnectors::initTestCase()
{
    StartUp::registerMetaTypes();
    // The first list holds the actions switched on and off with setChecked(), the second those
    // that are only triggered. This comes before the first fixture, whose constructor already
    // looks one up.
    m_actions = registerSharedActions(this,
                                      {"action_show_schedule_edges", "action_lock_schedule_edges",
                                       "action_append_schedule_edge", "action_show_parents", "action_show_zones"},
                                      {"action_remove_schedule_edge", "action_anchor_copy", "action_anchor_paste"});
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsSceneConnectors::init()
{
    // Tests leave actions checked, for instance the edition mode at the end of
    // clickingAnchorsChainsConnectors(). Without the reset the next fixture would start in that
    // mode.
    resetSharedActions(m_actions);
}

void TestGraphicsSceneConnectors::cleanup()
{
    // loops() sets this static to 0. Putting it back here rather than there also covers a test
    // that returned early on a failed check.
    TDOAScheduleItem::setDefaultDimension(1);
}

void TestGraphicsSceneConnectors::clickingAnchorsChainsConnectors()
{
    Fixture fixture;
    action("action_append_schedule_edge")->setChecked(true);
    QVERIFY(fixture.scene()->isGlobalConnectorEditionModeEnabled());

    fixture.click(fixture.at("A"));
    fixture.click(fixture.at("B"));
    // Three clicks give two connectors. A starts one, B finishes A>B and starts the next from B, C
    // finishes B>C and starts another, which is left loose.
    fixture.click(fixture.at("C"));
    QCOMPARE(fixture.scheduled(), (QStringList{"A>B", "B>C"}));
    QCOMPARE(fixture.drawn(), (QStringList{"A>B", "B>C"}));
    GraphicsScheduleItem *loose = fixture.newConnector();
    QVERIFY(loose);
    QCOMPARE(loose->getNodeItem1(), fixture.marker("C"));
    QCOMPARE(loose->getCurrentMode(), GraphicsScheduleItem::DestinationLoose);
    // Until it is finished the item is in no schedule, so the connector has to own it.
    QVERIFY(loose->ownsScheduleItem());

    // The loose end follows the pointer.
    fixture.move(fixture.at(QPointF(200, 250)));
    // At zoom 1 whole scene units fall on whole pixels, so the trip through viewport coordinates
    // loses nothing and the points compare equal.
    QCOMPARE(loose->getDestPoint(), QPointF(200, 250));

    // An empty click drops only the loose connector (and the schedule item it owned).
    fixture.click(fixture.at(QPointF(150, 150)));
    // The scene is asked again because the pointer in "loose" refers to a deleted item from here
    // on.
    QCOMPARE(fixture.newConnector(), nullptr);
    QCOMPARE(fixture.scene()->getConnectors().size(), 2);
    QCOMPARE(fixture.scheduled(), (QStringList{"A>B", "B>C"}));
    // The test set no slot, so this shows that a finished connector was given one on the way into
    // the schedule.
    QCOMPARE(fixture.schedule->getItems().at(0)->getSlot().isEmpty(), false);
}

void TestGraphicsSceneConnectors::loops()
{
    Fixture fixture;
    action("action_append_schedule_edge")->setChecked(true);
    fixture.click(fixture.at("A"));
    fixture.click(fixture.at("A"));
    QCOMPARE(fixture.scheduled(), QStringList{"A>A"});
    // The dimension becomes 0 although the default is 1 here: a second click on the same anchor
    // turns the connector into a loop.
    QCOMPARE(fixture.schedule->getItems().first()->getDimension(), 0);
    QVERIFY(fixture.scene()->getConnector(fixture.schedule->getItems().first())->isCircle());

    // With new connectors of dimension 0, one click makes a finished loop.
    fixture.click(fixture.at(QPointF(150, 150)));
    TDOAScheduleItem::m_defaultDimension = 0;
    fixture.click(fixture.at("D"));
    QCOMPARE(fixture.scheduled(), (QStringList{"A>A", "D>D"}));
    // A loop made by one click does not start a chain, unlike the clicks with dimension 1.
    QCOMPARE(fixture.newConnector(), nullptr);
}

void TestGraphicsSceneConnectors::noScheduleSelectedWarnsAndChangesNothing()
{
    Fixture fixture(false);
    action("action_append_schedule_edge")->setChecked(true);
    ScriptedPrompts prompts;
    // The answer is queued before the click, because the prompt is shown and answered while the
    // click is still being handled.
    prompts.answerMessage(QMessageBox::Cancel);
    fixture.click(fixture.at("A"));
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Schedule status..."));
    QCOMPARE(call.text, QStringLiteral("Schedule is not selected!"));
    QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    QCOMPARE(call.icon, QMessageBox::Warning);
    QCOMPARE(fixture.newConnector(), nullptr);
    // There is no schedule to read in this fixture, so the scene alone shows that nothing was
    // drawn.
    QVERIFY(fixture.scene()->getConnectors().isEmpty());

    // The menu's "Add connector" asks the same.
    prompts.answerMessage(QMessageBox::Cancel);
    auto entry = entryFor(fixture.anchor("B"));
    QObject::connect(entry.get(), &QAction::triggered, fixture.scene(), &GraphicsScene::onAddConnector);
    entry->trigger();
    // The calls add up over the life of the prompts object: one from the click and one from the
    // menu entry.
    QCOMPARE(prompts.calls().size(), 2);
    QCOMPARE(fixture.newConnector(), nullptr);
}

void TestGraphicsSceneConnectors::grabbingAnEnd_data()
{
    QTest::addColumn<double>("along"); // share of the way from the source
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("mode");
    // A to B is 300 units long. At 0.8 the press lands at x = 240, 60 units from B, and frees the
    // destination; at 0.2 it lands at 60 and frees the source. The middle is 150 units from both
    // and frees neither.
    QTest::newRow("20 % from the destination") << 0.8 << false << int(GraphicsScheduleItem::DestinationLoose);
    QTest::newRow("20 % from the source") << 0.2 << false << int(GraphicsScheduleItem::SourceLoose);
    QTest::newRow("middle") << 0.5 << false << int(GraphicsScheduleItem::Attached);
    // Presses the same point as the first row, so only the lock can make the difference.
    QTest::newRow("locked") << 0.8 << true << int(GraphicsScheduleItem::Attached);
}

void TestGraphicsSceneConnectors::grabbingAnEnd()
{
    QFETCH(double, along);
    QFETCH(bool, locked);
    QFETCH(int, mode);
    Fixture fixture;
    // Set to the opposite first, so that trigger() flips it to the wanted state. For a locked row
    // it goes to false here and to true on the next line. Unlike setChecked(), trigger() also
    // emits triggered(), as a user's click does.
    action("action_lock_schedule_edges")->setChecked(!locked);
    action("action_lock_schedule_edges")->trigger();
    QCOMPARE(fixture.scene()->areConnectorsLocked(), locked);
    TDOAScheduleItem *item = fixture.connect("A", "B");
    GraphicsScheduleItem *connector = fixture.scene()->getConnector(item);
    QVERIFY(connector);

    fixture.press(fixture.at(QPointF(300 * along, 0)));
    QCOMPARE(int(connector->getCurrentMode()), mode);
    // Released 80 units below the line, where there is no marker, so a freed end has nothing to
    // attach to and the connector must be whole again in each row.
    fixture.release(fixture.at(QPointF(300 * along, 80)));
    QCOMPARE(connector->getCurrentMode(), GraphicsScheduleItem::Attached);
}

void TestGraphicsSceneConnectors::droppedEndReattachesTheConnector()
{
    Fixture fixture;
    TDOAScheduleItem *item = fixture.connect("A", "B");
    GraphicsScheduleItem *connector = fixture.scene()->getConnector(item);
    // Forgets the insert event of the connector made above, so that the list holds only what the
    // drag causes.
    fixture.events.clear();

    // 250 of 300 units along is close to B, so this frees the destination and A stays the source.
    fixture.press(fixture.at(QPointF(250, 0)));
    fixture.move(fixture.at(QPointF(280, 150)));
    QCOMPARE(connector->getDestPoint(), QPointF(280, 150));
    fixture.move(fixture.at("C"));
    fixture.release(fixture.at("C"));

    QCOMPARE(item->getString("src_uid"), fixture.anchor("A")->getUID());
    QCOMPARE(item->getString("dst_uid"), fixture.anchor("C")->getUID());
    // One update for the whole drag: the moves shift only the drawing, and the schedule item is
    // edited on the drop.
    QCOMPARE(fixture.events, QList<eNotify>{Update});
    // The connector is moved over to C, not replaced, so pointers to it stay valid through a
    // reattachment.
    QCOMPARE(fixture.scene()->getConnector(item), connector);
    QCOMPARE(connector->getNodeItem2(), fixture.marker("C"));
    // Each marker keeps its own list of connectors. A reattachment has to take the connector out
    // of B's list, enter it in C's and leave A's alone.
    QVERIFY(!fixture.marker("B")->getEdges().contains(connector));
    QVERIFY(fixture.marker("C")->getEdges().contains(connector));
    QVERIFY(fixture.marker("A")->getEdges().contains(connector));
    QCOMPARE(connector->getDestPoint(), fixture.marker("C")->pos());
}

void TestGraphicsSceneConnectors::droppedOnEmptySpaceSnapsBack()
{
    Fixture fixture;
    TDOAScheduleItem *item = fixture.connect("A", "B");
    GraphicsScheduleItem *connector = fixture.scene()->getConnector(item);
    fixture.events.clear();

    // 50 units from A, so this time the source comes loose.
    fixture.press(fixture.at(QPointF(50, 0)));
    QCOMPARE(connector->getCurrentMode(), GraphicsScheduleItem::SourceLoose);
    fixture.move(fixture.at(QPointF(100, 200)));
    fixture.release(fixture.at(QPointF(100, 200)));
    QCOMPARE(connector->getCurrentMode(), GraphicsScheduleItem::Attached);
    QCOMPARE(connector->getSourcePoint(), fixture.marker("A")->pos());
    QCOMPARE(item->getString("src_uid"), fixture.anchor("A")->getUID());
    // The item still names A, and a drop that changes nothing is not reported to the model either.
    QVERIFY(fixture.events.isEmpty());
}

void TestGraphicsSceneConnectors::deletingSelectedConnectorsAsksOnce()
{
    Fixture fixture;
    const QList<TDOAScheduleItem *> items{fixture.connect("A", "B"), fixture.connect("B", "C"), fixture.connect("C", "D")};
    // Selected through the model; the scene takes the selection over, which the next check relies
    // on.
    fixture.tdoa()->selectScheduleItems(items);
    QCOMPARE(fixture.scene()->selectedItems().size(), 3);

    ScriptedPrompts prompts;
    // One answer is queued for three connectors, so the removal must ask about them together.
    prompts.answerMessage(QMessageBox::Yes);
    action("action_remove_schedule_edge")->trigger();
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Deleting..."));
    QCOMPARE(call.text, QStringLiteral("Do you want to delete 3 selected connectors?"));
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(call.defaultButton, QMessageBox::No);
    // The selection has to be emptied along with the schedule, or it would go on naming items that
    // are no longer in it.
    QVERIFY(fixture.tdoa()->getSelectedScheduleItems().isEmpty());
    QVERIFY(fixture.schedule->getItems().isEmpty());
    QVERIFY(fixture.scene()->getConnectors().isEmpty());
}

void TestGraphicsSceneConnectors::deletingOneConnectorNamesItsSlot()
{
    Fixture fixture;
    TDOAScheduleItem *item = fixture.connect("A", "B", 5);
    auto entry = entryFor(item);
    QObject::connect(entry.get(), &QAction::triggered, fixture.scene(), &GraphicsScene::onRemoveConnector);

    ScriptedPrompts prompts;
    // Refusing first shows that the item survives a No; the same entry then acts on it again.
    prompts.answerMessage(QMessageBox::No);
    entry->trigger();
    QCOMPARE(prompts.calls().first().text, QStringLiteral("Do you want to delete selected connector (slot: 5A)?"));
    QCOMPARE(fixture.schedule->getItems().size(), 1);

    prompts.answerMessage(QMessageBox::Yes);
    entry->trigger();
    QVERIFY(fixture.schedule->getItems().isEmpty());
    QVERIFY(fixture.scene()->getConnectors().isEmpty());
}

void TestGraphicsSceneConnectors::swapSelectAndAddFromTheMenus()
{
    Fixture fixture;
    TDOAScheduleItem *item = fixture.connect("A", "B");
    GraphicsScheduleItem *connector = fixture.scene()->getConnector(item);

    auto swap = entryFor(item);
    QObject::connect(swap.get(), &QAction::triggered, fixture.scene(), &GraphicsScene::onSwapConnector);
    swap->trigger();
    // Swapping turns A>B into B>A on the same connector, so its markers and end points change
    // while the object stays.
    QCOMPARE(fixture.scene()->getConnector(item), connector);
    QCOMPARE(connector->getNodeItem1(), fixture.marker("B"));
    QCOMPARE(connector->getNodeItem2(), fixture.marker("A"));
    QCOMPARE(connector->getSourcePoint(), fixture.marker("B")->pos());

    auto select = entryFor(item);
    QObject::connect(select.get(), &QAction::triggered, fixture.scene(), &GraphicsScene::onSelectConnector);
    select->trigger();
    QCOMPARE(fixture.tdoa()->getSelectedScheduleItems(), QList<TDOAScheduleItem *>{item});
    QVERIFY(connector->isSelected());
    // The entry works as a toggle: a second trigger takes the connector out of the selection, in
    // the scene and in the model alike.
    select->trigger();
    QVERIFY(!connector->isSelected());
    QVERIFY(fixture.tdoa()->getSelectedScheduleItems().isEmpty());

    // "Add connector" while another is drawn drops the unfinished one.
    auto add = entryFor(fixture.anchor("C"));
    QObject::connect(add.get(), &QAction::triggered, fixture.scene(), &GraphicsScene::onAddConnector);
    // The loose end starts at the context point, since a menu entry has no pointer position of its
    // own to offer.
    fixture.scene()->setContextPoint(QPointF(250, 250));
    add->trigger();
    GraphicsScheduleItem *first = fixture.newConnector();
    QVERIFY(first);
    QCOMPARE(first->getDestPoint(), QPointF(250, 250));
    QVERIFY(fixture.scene()->isConnectorAdditionModeEnabled());
    add->trigger();
    // Two are the finished B>A and one loose connector; three would mean the first unfinished one
    // was left behind. "first" is not used again, as it has been dropped.
    QCOMPARE(fixture.scene()->getConnectors().size(), 2);

    // Its click on an anchor finishes it and ends the mode.
    fixture.click(fixture.at("D"));
    QVERIFY(!fixture.scene()->isConnectorAdditionModeEnabled());
    QCOMPARE(fixture.scheduled(), (QStringList{"B>A", "C>D"}));
}

void TestGraphicsSceneConnectors::editionModeBlocksEveryAnchor()
{
    Fixture fixture;
    int updates = 0;
    QObject::connect(fixture.document->getNodesModel(), &NodesModel::NotifyAnchorEvent, &fixture.view,
                     [&updates](eNotify code, Anchor *) { updates += code == Update; });
    action("action_append_schedule_edge")->setChecked(true);
    const QList<Anchor *> anchors = fixture.document->getNodesModel()->getAnchors();
    // One update for each of the five anchors, E in the Annex included although it is not on the
    // shown plan. Switching the mode off brings the count to 10.
    QCOMPARE(updates, anchors.size());
    for (const Anchor *anchor : anchors)
        QVERIFY(anchor->getBool("blocked"));
    action("action_append_schedule_edge")->setChecked(false);
    QCOMPARE(updates, 2 * anchors.size());
    for (const Anchor *anchor : anchors)
        QVERIFY(!anchor->contains("blocked"));
}

void TestGraphicsSceneConnectors::connectorsFollowTheModel()
{
    Fixture fixture;
    action("action_show_schedule_edges")->setChecked(false);
    fixture.connect("A", "B");
    fixture.connect("B", "C");
    // While connectors are hidden none are created. Showing them again builds them from the
    // schedule.
    QVERIFY(fixture.scene()->getConnectors().isEmpty());
    action("action_show_schedule_edges")->setChecked(true);
    QCOMPARE(fixture.drawn(), (QStringList{"A>B", "B>C"}));

    // The connector being drawn is the one its insert event finds.
    GraphicsScheduleItem *drawing = fixture.scene()->createNewConnectorWithSrcAnchor(fixture.anchor("C"));
    TDOAScheduleItem *item = drawing->getScheduleItem();
    item->insert("dst_uid", fixture.anchor("D")->getUID());
    drawing->setNodeItem2(fixture.marker("D"));
    drawing->setCurrentMode(GraphicsScheduleItem::Attached);
    // A connector that owns its item takes it along when dropped, so ownership is given up before
    // the schedule receives the item.
    drawing->setOwnsScheduleItem(false);
    // Only forgets which object is being drawn; the connector itself stays on the plan, unlike
    // after deleteNewObject().
    fixture.scene()->clearNewObject();
    fixture.tdoa()->insertScheduleItem(item);
    // A fourth connector here would mean that the insert event had drawn a second one for the same
    // item.
    QCOMPARE(fixture.scene()->getConnectors().size(), 3);
    QCOMPARE(fixture.scene()->getConnector(item), drawing);
    QCOMPARE(drawing->getDestPoint(), fixture.marker("D")->pos());

    // In the WIN mode the scene does not follow the schedule.
    fixture.scene()->setMode(eWinlocMode);
    fixture.tdoa()->removeScheduleItem(item);
    fixture.connect("D", "A");
    // Still three, but the wrong three for now: C>D stays drawn although its item is gone, and D>A
    // is missing. The refresh below catches up on both.
    QCOMPARE(fixture.scene()->getConnectors().size(), 3);
    fixture.scene()->setMode(eNormalMode);
    fixture.scene()->refreshConnectors();
    QCOMPARE(fixture.drawn(), (QStringList{"A>B", "B>C", "D>A"}));
}

void TestGraphicsSceneConnectors::anchorsNotOnThePlanGetNoConnector()
{
    Fixture fixture;
    // Three ways for an end to be off the plan: a uid that no anchor has, an anchor of another
    // area, and an anchor that has been removed.
    auto *unknown = new TDOAScheduleItem(nullptr);
    unknown->insert("src_uid", QStringLiteral("nobody"));
    unknown->insert("dst_uid", fixture.anchor("A")->getUID());
    fixture.tdoa()->insertScheduleItem(unknown);
    fixture.connect("A", "E"); // the Annex
    fixture.document->getNodesModel()->removeAnchor(fixture.anchor("D"), true);
    fixture.connect("D", "A");
    QVERIFY(fixture.scene()->getConnectors().isEmpty());
    // Asking the scene directly gives the same refusal as the insert event did.
    QVERIFY(!fixture.scene()->appendScheduleEdge(unknown));
}

// The connector of an item is looked up on the markers the item names first: after every
// step it is the one a look at every connector of the plan, topmost first, finds.
void TestGraphicsSceneConnectors::lookupFindsWhatAScanOfThePlanFinds()
{
    Fixture fixture;
    GraphicsScene *scene = fixture.scene();
    // The last item is a loop, whose two ends name the same marker.
    QList<TDOAScheduleItem *> items{fixture.connect("A", "B"), fixture.connect("B", "C"), fixture.connect("C", "D"),
                                    fixture.connect("D", "A"), fixture.connect("A", "A")};
    // The slow reference for getConnector(): it relies on nothing but the item each connector
    // holds, and gives null if there is none.
    const auto scanned = [&](const TDOAScheduleItem *item) -> GraphicsScheduleItem * {
        for (GraphicsScheduleItem *connector : scene->getConnectors()) {
            if (connector->getScheduleItem() == item)
                return connector;
        }
        return nullptr;
    };
    // Takes the items by reference, so later additions and removals count. An item must leave the
    // list before it is deleted, since its ends are read for the message.
    const auto check = [&](const char *step) {
        for (const TDOAScheduleItem *item : qAsConst(items)) {
            QVERIFY2(scene->getConnector(item) == scanned(item),
                     qPrintable(QStringLiteral("%1: %2>%3").arg(QLatin1String(step), fixture.name(item->getString("src_uid")),
                                                               fixture.name(item->getString("dst_uid")))));
        }
    };
    check("drawn");
    // check() also passes when both ways find nothing, so this makes sure there was something to
    // find.
    QVERIFY(scene->getConnector(items.first()));

    // An item that names other anchors before the plan is told still has its connector.
    items[0]->insert("dst_uid", fixture.anchor("C")->getUID());
    check("end edited, plan not told");
    QVERIFY(scene->getConnector(items[0]));
    fixture.tdoa()->updateScheduleItem(items[0]);
    check("end edited");
    QCOMPARE(scene->getConnector(items[0])->getNodeItem2(), fixture.marker("C"));
    // Neither end now names a marker on the plan, so looking at the named markers finds nothing
    // and the lookup has to go on to the other connectors.
    items[1]->insert("src_uid", QStringLiteral("nobody"));
    items[1]->insert("dst_uid", fixture.anchor("E")->getUID()); // the Annex
    check("ends off the plan, plan not told");
    QVERIFY(scene->getConnector(items[1]));

    items[2]->swap();
    fixture.tdoa()->updateScheduleItem(items[2]);
    check("swapped");

    action("action_show_schedule_edges")->setChecked(false);
    // No connectors exist now, so both ways must give null for each item.
    check("hidden");
    action("action_show_schedule_edges")->setChecked(true);
    // The item with its ends off the plan gets no connector this time; for it both ways now agree
    // on null.
    check("shown again");

    GraphicsScheduleItem *drawing = scene->createNewConnectorWithSrcAnchor(fixture.anchor("B"));
    items.append(drawing->getScheduleItem());
    check("being drawn");
    QCOMPARE(scene->getConnector(drawing->getScheduleItem()), drawing);
    scene->deleteNewObject();
    // Deleting the unfinished connector took its item along, so the pointer has to leave the list
    // before the next check.
    items.removeLast();

    // Takes out D>A. It leaves the list before the model removes it, so that no later check reads
    // it.
    fixture.tdoa()->removeScheduleItem(items.takeAt(3));
    check("one removed");
}

void TestGraphicsSceneConnectors::weakRefreshLeavesWhatARebuildWould()
{
    Fixture fixture;
    GraphicsScene *scene = fixture.scene();
    NodesModel *nodes = fixture.document->getNodesModel();
    // Makes the Hall the current area before the paste, whose copies are expected on its plan
    // below.
    fixture.document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(fixture.document.get(), "Hall"));
    TDOAScheduleItem *ab = fixture.connect("A", "B", 1);
    TDOAScheduleItem *bc = fixture.connect("B", "C", 2);
    TDOAScheduleItem *cd = fixture.connect("C", "D", 3);
    TDOAScheduleItem *da = fixture.connect("D", "A", 4);
    TDOAScheduleItem *loop = fixture.connect("A", "A", 5);
    const QList<GraphicsScheduleItem *> drawn = scene->getConnectors();
    QCOMPARE(drawn.size(), 5);

    // A paste ends with a weak refresh; its copies have uids of their own, which no connector
    // names: every connector stays, the very same item.
    nodes->setSelectedAnchors(nullptr, {fixture.anchor("A"), fixture.anchor("B")});
    action("action_anchor_copy")->trigger();
    action("action_anchor_paste")->trigger();
    // Five anchors and two copies.
    QCOMPARE(nodes->getAnchors().size(), 7);
    QVERIFY(fixture.marker("A (2)"));
    // Compares pointers and their order, so both a connector drawn anew and a changed stacking
    // would show.
    QCOMPARE(scene->getConnectors(), drawn);
    QStringList weak = picture(fixture);
    // From here on the pointers in "drawn" are dead, which is why connectors are looked up again
    // below.
    rebuildConnectors(fixture);
    QCOMPARE(picture(fixture), weak);

    // Changes the scene does not hear of until the weak refresh: a connector to a pasted
    // anchor, one removed, and a connector selected (a rebuild draws it unselected). Kept
    // connectors are the same objects; a deleted one is told by its guard, not its address.
    QPointer<GraphicsScheduleItem> ofAB = scene->getConnector(ab);
    QPointer<GraphicsScheduleItem> ofBC = scene->getConnector(bc);
    QPointer<GraphicsScheduleItem> ofDA = scene->getConnector(da);
    QPointer<GraphicsScheduleItem> ofLoop = scene->getConnector(loop);
    ofLoop->setSelected(true);
    // Cuts the scene off from schedule events, so that the next two edits are left for the weak
    // refresh to discover.
    scene->setScheduleEdgeEventConnected(false);
    fixture.tdoa()->removeScheduleItem(cd);
    TDOAScheduleItem *pastedToC = fixture.connect("A (2)", "C", 6);
    scene->setScheduleEdgeEventConnected(true);
    scene->refresh(false);
    // C>D is gone and the pasted anchor's connector is there. "A (2)>C" sorts before "A>A" because
    // a space comes before ">".
    QCOMPARE(fixture.drawn(), (QStringList{"A (2)>C", "A>A", "A>B", "B>C", "D>A"}));
    QVERIFY(ofAB && ofBC && ofDA);
    QCOMPARE(scene->getConnector(ab), ofAB.data());
    QCOMPARE(scene->getConnector(bc), ofBC.data());
    // D>A comes after the removed C>D in the schedule and is still kept: a gap before a connector
    // does not force it to be drawn anew.
    QCOMPARE(scene->getConnector(da), ofDA.data());
    // The loop was selected, so keeping it would differ from a rebuild; the refresh has to replace
    // it.
    QVERIFY(!ofLoop);
    QVERIFY(scene->getConnector(pastedToC));
    weak = picture(fixture);
    rebuildConnectors(fixture);
    QCOMPARE(picture(fixture), weak);

    // A connector led to another anchor behind the scene's back is drawn anew, and with it
    // every later one of the schedule, so that they stack in the schedule's order.
    scene->setScheduleEdgeEventConnected(false);
    bc->insert("dst_uid", fixture.anchor("D")->getUID());
    scene->setScheduleEdgeEventConnected(true);
    ofAB = scene->getConnector(ab);
    // Looked up after the item was led to D. The connector still hangs on B and C, and B is enough
    // to find it.
    ofBC = scene->getConnector(bc);
    scene->refresh(false);
    QCOMPARE(fixture.drawn(), (QStringList{"A (2)>C", "A>A", "A>B", "B>D", "D>A"}));
    // A>B comes before the changed connector in the schedule, so it is not among those drawn anew.
    QVERIFY(ofAB);
    QCOMPARE(scene->getConnector(ab), ofAB.data());
    QVERIFY(!ofBC);
    weak = picture(fixture);
    rebuildConnectors(fixture);
    QCOMPARE(picture(fixture), weak);

    // A deleted anchor takes its connectors along; the others stay.
    ofAB = scene->getConnector(ab);
    nodes->removeAnchor(fixture.anchor("D"), true);
    // B>D and D>A go with the anchor, without a call to refresh() here.
    QCOMPARE(fixture.drawn(), (QStringList{"A (2)>C", "A>A", "A>B"}));
    QVERIFY(ofAB);
    QCOMPARE(scene->getConnector(ab), ofAB.data());
    weak = picture(fixture);
    rebuildConnectors(fixture);
    QCOMPARE(picture(fixture), weak);
}

void TestGraphicsSceneConnectors::doubleClickOpensTheAnchorDialog()
{
    Fixture fixture;
    // B is selected first, so the check below shows that the double click replaces the selection
    // instead of adding to it.
    fixture.marker("B")->setSelected(true);
    ModalScript script;
    QString title;
    // Set up before the double click, because the dialog is modal and holds up mouseDClick() until
    // it is closed. The title is copied inside the handler, while the dialog surely exists.
    script.on<AnchorEditDialog>([&title](AnchorEditDialog *dialog) {
        title = dialog->windowTitle();
        dialog->findChild<QDialogButtonBox *>("button_box")->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseDClick(fixture.view.viewport(), Qt::LeftButton, Qt::NoModifier, fixture.at("A"));
    // Nothing pending means that the expected dialog did open and was handled.
    QCOMPARE(script.pending(), 0);
    QVERIFY(!title.isEmpty());
    const QList<QGraphicsItem *> selected = fixture.scene()->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), fixture.marker("A"));

    // On empty space no dialog opens.
    ModalWatch watch;
    QTest::mouseDClick(fixture.view.viewport(), Qt::LeftButton, Qt::NoModifier, fixture.at(QPointF(150, 150)));
    QVERIFY(watch.opened().isEmpty());
}

void TestGraphicsSceneConnectors::neighbourTextListsOverlappingMarkers_data()
{
    QTest::addColumn<double>("apart"); // scene units
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("listed");
    // What counts is the distance on screen, units times zoom. 7 x 1 = 7 and 8 x 0.5 = 4 pixels
    // overlap; 8 x 1 = 8 and 7 x 2 = 14 do not.
    QTest::newRow("7 pixels") << 7.0 << 1.0 << true;
    QTest::newRow("8 pixels") << 8.0 << 1.0 << false;
    QTest::newRow("7 units at zoom 2") << 7.0 << 2.0 << false;
    QTest::newRow("8 units at zoom 0.5") << 8.0 << 0.5 << true;
}

void TestGraphicsSceneConnectors::neighbourTextListsOverlappingMarkers()
{
    QFETCH(double, apart);
    QFETCH(double, zoom);
    QFETCH(bool, listed);
    Fixture fixture;
    fixture.view.scaleView(zoom);
    // Only the marker is moved; the anchor keeps its own coordinates in the document.
    fixture.marker("B")->setPos(fixture.marker("A")->pos() + QPointF(apart, 0));
    const QString text = fixture.view.nodeNeighbourText(fixture.marker("A"));
    QCOMPARE(text.contains(QStringLiteral("<tr><td>B (")), listed);
    // The heading appears only when there is a neighbour to list.
    QCOMPARE(text.contains(QStringLiteral("OVERLAPPED")), listed);
    // A marker is at no distance from itself, so it has to be left out of its own list.
    QVERIFY(!text.contains(QStringLiteral("<tr><td>A (")));
}

void TestGraphicsSceneConnectors::neighbourTextOrdersAndFormatsItsLists()
{
    Fixture fixture;
    const QPointF spot = fixture.marker("A")->pos();
    fixture.anchor("B")->insert("type", QStringLiteral("BRIDGE"));
    fixture.anchor("B")->insert("mac_address", QStringLiteral("00:11:22:33:cc:dd"));
    // In lower case this type matches neither list, so C must not appear although its marker
    // overlaps like the others.
    fixture.anchor("C")->insert("type", QStringLiteral("anchor"));
    fixture.anchor("D")->insert("mac_address", QStringLiteral("00:11:22:33:aa:bb"));
    for (const char *name : {"B", "C", "D"})
        fixture.marker(name)->setPos(spot + QPointF(3, 2));
    // Renamed only after the markers were moved, since marker() finds them by name. The brackets
    // test that names are escaped.
    fixture.anchor("D")->insert("name", QStringLiteral("<D>"));
    std::unique_ptr<TrackableObject> tag(new TrackableObject());
    tag->insert("name", QStringLiteral("T1"));
    tag->insert("mac_address", QStringLiteral("0a:0b:0c:0d:ee:ff"));
    // The item works on the tag, which this function owns, so the tag has to outlive it.
    auto *tagItem = new GraphicsTrackItem(fixture.scene(), tag.get());
    tagItem->setPos(spot + QPointF(-2, 4));
    fixture.scene()->addItem(tagItem);

    const QString text = fixture.view.nodeNeighbourText(fixture.marker("A"));
    // The text begins by closing a table it did not open, so it forms whole markup only when added
    // to text with an open one.
    QVERIFY(text.startsWith(QStringLiteral("</table><table><tr><td>_________________________________</td></tr>"
                                           "<tr><td><center><b>OVERLAPPED:</b><center></td></tr></table><table>")));
    const int trackables = text.indexOf(QStringLiteral("<tr><td>TO/NAVIGATION: </td><td><table><tr><td>T1 (EE:FF)</td></tr></table></td></tr>"));
    // The name comes out escaped, and of the address only the last two bytes, in upper case:
    // 00:11:22:33:aa:bb gives AA:BB.
    const int anchors = text.indexOf(QStringLiteral("<tr><td>WIN/ANCHOR: </td><td><table><tr><td>&lt;D&gt; (AA:BB)</td></tr></table></td></tr>"));
    const int bridges = text.indexOf(QStringLiteral("<tr><td>WIN/BRIDGE: </td><td><table><tr><td>B (CC:DD)</td></tr></table></td></tr>"));
    // indexOf() gives -1 for a missing list, which breaks the chain at any place, so this checks
    // presence and order at once.
    QVERIFY2(trackables > 0 && anchors > trackables && bridges > anchors, qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("C (")));
    // Deleted while the tag and the scene still exist. The tag is destroyed before the fixture, so
    // otherwise the scene would be left with an item whose tag is gone.
    delete tagItem;
}

MORVANDE_TEST_MAIN(TestGraphicsSceneConnectors)
#include "tst_graphicssceneconnectors.moc"
