/*
 * Checks the context menu that GraphicsScene builds for a floor plan: which entries it holds,
 * which of them are enabled, and what they do to the document when triggered. A test makes a
 * Fixture, which loads a small generated project, and has the scene build a menu without showing
 * it; the helpers then turn that menu into strings or find an entry by its title. Effects are
 * judged by the document's values, by recorded model events and by scripted answers to prompts.
 * The shared actions outlive each Fixture, so init() hands them over for a reset before every
 * test. Three tests work on a shown GraphicsView instead, and one of these runs as a child process
 * on a virtual screen.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "app/actionmanager.h"
#include "support/currentdocumentreset.h"
#include "support/contextmenu.h"
#include "support/documentbuilder.h"
#include "support/nodesmodelrecorder.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "support/xvfbscreen.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QWheelEvent>
#include <QWidgetAction>
#include "winloc/winlocmodule.h"

#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

// Anchors A1 … A<count> on the Hall's plan at (i, 0) m, with two trackables T1 and T2.
QString project(int anchors)
{
    // A2 becomes {"name": "A2", "area": "Hall", "x": 2000}. Only A1 also gets a mac, the one that
    // the nodes list below marks as a router; router() depends on A1 having a radio node and A2
    // having none.
    QStringList list;
    for (int i = 1; i <= anchors; ++i)
        list << QStringLiteral(R"({"name": "A%1", "area": "Hall", "x": %2%3})")
                    .arg(i)
                    .arg(i * 1000)
                    .arg(i == 1 ? QStringLiteral(R"(, "mac": "00AA000000000001")") : QString());
    return QStringLiteral(R"({"anchors": [%1],
        "nodes": [{"mac": "00BB000000000001", "heard": 0}, {"mac": "00BB000000000002", "heard": 0},
                  {"mac": "00AA000000000001", "params": {"nwk_cfg": {"router": true}}}],
        "trackables": [{"name": "T1", "area": "Hall", "mac": "00BB000000000001"},
                       {"name": "T2", "area": "Hall", "mac": "00BB000000000002"}]})")
        .arg(list.join(QLatin1Char(',')));
}

// One project with a scene on its Hall and the menu built last. Members are destroyed in reverse
// order, so the menu goes before the scene and the scene before the document they both refer to;
// keep the declarations in this order.
struct Fixture
{
    explicit Fixture(int anchors = 2)
        : document(DocumentBuilder::build(project(anchors)))
    {
        // The document is made current before the scene receives it, and the scene has its
        // document before it gets one of that document's plans.
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    TDOAModel *tdoa() const { return document->getTDOAModel(); }
    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    GraphicsAnchorItem *marker(const QString &name) const { return scene.graphicsAnchorGet(anchor(name)->getUID()); }
    TrackableObject *trackable(const char *name) const
    {
        return DocumentBuilder::trackable(document.get(), QString::fromLatin1(name));
    }
    // Builds a fresh menu and deletes the one before it, so entries and submenus taken from an
    // earlier call dangle afterwards; tests look them up again after each call. The result is null
    // when the scene builds no menu, as menuShape() expects without a document or a plan.
    QMenu *menu(QList<QGraphicsItem *> selected = {}, QList<QGraphicsItem *> under = {},
                const QPointF &point = QPointF(5, 6))
    {
        built.reset(scene.initContextMenu(point, selected, under));
        return built.get();
    }
    // The submenu of one anchor, built alone.
    QMenu *anchorMenu(Anchor *a)
    {
        // The scene adds the anchor's submenu to an empty menu, so it is the first action.
        // value(0) gives null on an empty list where at(0) would assert, and the caller then gets
        // a null menu.
        built.reset(new QMenu);
        scene.includeAnchorSubmenu(built.get(), a);
        return built->actions().value(0) ? built->actions().at(0)->menu() : nullptr;
    }

    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    GraphicsScene scene;
    std::unique_ptr<QMenu> built;
};

// The entries as a person reads them; a separator is "-", a submenu "title>".
QStringList texts(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            list << QStringLiteral("-");
        else if (action->menu())
            list << action->text() + QLatin1Char('>');
        else
            list << action->text();
    }
    return list;
}

// Finds the first action with exactly this text, ampersands included: "&New anchor" matches, "New
// anchor" does not. A submenu is found by its bare title or by the "title>" form that texts()
// writes. Null when nothing matches.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text || (action->menu() && action->text() + QLatin1Char('>') == text))
            return action;
    }
    return nullptr;
}

QMenu *submenu(const QMenu *menu, const QString &title)
{
    // The added ">" makes entry() match on the submenu form, so a plain entry that has the same
    // title is not taken for a submenu.
    QAction *action = entry(menu, title + QLatin1Char('>'));
    return action ? action->menu() : nullptr;
}

QStringList submenuTitles(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions()) {
        if (action->menu())
            list << action->text();
    }
    return list;
}

// The fixture's hall in a view of 600 x 400 on the screen.
bool showHall(GraphicsView &view, Fixture &f)
{
    // The view is not given the fixture's scene, so tests that show it must take markers from
    // view.getScene() and not from f.marker(). False means the window was not exposed in time, and
    // there are no usable positions to map.
    view.resize(600, 400);
    view.setDocument(f.document.get());
    view.setFloorPlan(DocumentBuilder::plan(f.document.get(), "Hall"));
    view.refresh();
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, init() before each test function and each
// data row, and a function named with _data first, to supply the rows of its test.
class TestGraphicsSceneMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void menuShape_data();
    void menuShape();
    void exportIsConnectedOnce();
    void newZoneStartsDrawingAZone();
    void overflow_data();
    void overflow();
    void itemTitles();
    void selectionSubmenu();
    void syncRoleAndSlot();
    void router();
    void lockedConnectorsAndInstallerBadge();
    void deleteSelectedTrackablesAsks();
    void hideSelectedAnchors_data();
    void hideSelectedAnchors();
    void pinDropAndDelete();
    void swapSelectedConnectors();
    void menuOverStackedAnchorsOnScreen();
    void pinCaptionStaysWithinTheView_data();
    void pinCaptionStaysWithinTheView();
    void markerHoverFollowsThePointerAfterItsMenu_data();
    void markerHoverFollowsThePointerAfterItsMenu();

private:
    // Found by position in the tests: 0 is "action_lsb" and 8 is "action_set_anchors_locked". A
    // new name in the registration lists shifts these numbers.
    QList<QAction *> m_actions;
};

void TestGraphicsSceneMenu::initTestCase()
{
    // The actions that the tests switch with setChecked() are registered through the first list,
    // here and in the second call below; the others go in the second list.
    m_actions = registerSharedActions(this, {"action_lsb"},
                                      {"action_append_anchor", "action_anchor_paste", "action_export_floorplan",
                                       "action_anchor_cut", "action_anchor_copy", "action_remove_anchor",
                                       "action_remove_schedule_edge", "action_set_anchors_locked"});
    // One text for each action registered above, in the same order, since the loop pairs them by
    // index.
    const char *const textsOf[] = {"LSB", "&New anchor", "Paste anchors", "&Export floor plan", "Cut anchors",
                                   "Copy anchors", "&Delete anchors", "Delete connectors", "Lock"};
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions.at(i)->setText(QString::fromLatin1(textsOf[i]));
    // Appended only after the loop, which runs to m_actions.size(): a tenth action there would
    // read past the nine texts.
    m_actions += registerSharedActions(this, {"action_edit_diagram"});
}

void TestGraphicsSceneMenu::init()
{
    // Some tests leave a shared action checked, such as "action_edit_diagram" in the "editor" row,
    // and the next Fixture would then start in that state.
    resetSharedActions(m_actions);
}

void TestGraphicsSceneMenu::menuShape_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("expected");
    // The two leading separators stay even with nothing selected and nothing under the cursor.
    const QStringList normal{"-", "-", "&New anchor", "New zone", "Paste anchors", "-", "Drop Pin", "Delete pin",
                             "-", "&Export floor plan", "Refresh"};
    // An empty list stands for no menu at all; menuShape() turns a null menu into one before it
    // compares.
    QTest::newRow("no document") << "no document" << QStringList();
    QTest::newRow("no plan") << "no plan" << QStringList();
    QTest::newRow("nothing selected or under the cursor") << "" << normal;
    QTest::newRow("WIN mode without a module") << "win" << QStringList{"-", "&Export floor plan", "Refresh"};
    QTest::newRow("WIN mode")
        << "win module"
        << QStringList{"-", "Check selected anchors/cluster", "Uncheck selected anchors/cluster", "-",
                       "Rotate cluster counterclockwise (90)", "Rotate cluster clockwise (90)",
                       "Hide selected clusters", "-", "Dismiss selected ranges", "-", "&Export floor plan",
                       "Refresh"};
    // The diagram editor's own entries (its actions are not registered here, only its submenu
    // and separator remain), then the scene's refresh.
    QTest::newRow("editor takes the menu") << "editor" << QStringList{"&Add new item>", "-", "-", "&Refresh"};
}

void TestGraphicsSceneMenu::menuShape()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, expected);
    Fixture f;
    // Each setting changes the scene after the fixture has made it ready, so one row differs from
    // the normal case in one respect only. Both "win" rows share the mode and differ in whether
    // the module exists.
    if (setting == "no document")
        f.scene.setDocument(nullptr);
    else if (setting == "no plan")
        f.scene.setFloorPlan(nullptr);
    else if (setting.startsWith("win"))
        f.scene.setMode(eWinlocMode);
    else if (setting == "editor")
        ActionManager::getInstance()->findAction(QStringLiteral("action_edit_diagram"))->setChecked(true);
    if (setting == "win module")
        WinLocModule::InitInstance(nullptr);
    // A failed check returns from the function at once; the guard still removes the module then,
    // so that it does not reach the next row. It also runs before the fixture, declared earlier,
    // is destroyed.
    const auto dropModule = qScopeGuard([] { delete WinLocModule::GetInstance(); });

    QMenu *menu = f.menu({}, {}, QPointF(12, -3));
    QCOMPARE(f.scene.getContextPoint(), QPointF(12, -3));
    QCOMPARE(menu ? texts(menu) : QStringList(), expected);
    if (setting.isEmpty()) {
        // The two entries carry the clicked point differently: paste as the property "point", the
        // pin as its data. Only the normal menu has them, hence the condition.
        QCOMPARE(entry(menu, "Paste anchors")->property("point"), QVariant(QPointF(12, -3)));
        QCOMPARE(entry(menu, "Drop Pin")->data(), QVariant(QPointF(12, -3)));
        QVERIFY(entry(menu, "Drop Pin")->isEnabled());
        // The Hall has no pin yet, so there is nothing to delete; pinDropAndDelete() covers the
        // other state.
        QVERIFY(!entry(menu, "Delete pin")->isEnabled());
    }
}

void TestGraphicsSceneMenu::newZoneStartsDrawingAZone()
{
    Fixture f;
    // Starts from another type, so that finding ZoneItemType afterwards proves the entry changed
    // it.
    f.scene.setNewObjectType(ScheduleItemType);
    QVERIFY(f.menu());
    entry(f.built.get(), "New zone")->trigger();
    QCOMPARE(f.scene.getNewObjectType(), ZoneItemType);
    QVERIFY(f.scene.getNewObject());
}

void TestGraphicsSceneMenu::exportIsConnectedOnce()
{
    Fixture f;
    // Every build puts the same shared export action into a new menu. If each build connected it
    // again, the single trigger below would ask for a file three times.
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.menu());
    ScriptedPrompts prompts;
    prompts.answerSaveFile(QString()); // one question: one connection
    entry(f.built.get(), "&Export floor plan")->trigger();
    QCOMPARE(prompts.calls().size(), 1);
}

void TestGraphicsSceneMenu::overflow_data()
{
    // The columns give the number of anchor submenus at each level of nested "other..." menus,
    // with -1 for a level that must not exist. The first level holds ten and the second twenty, so
    // 31 anchors split into 10, 20 and 1.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("third");
    QTest::newRow("10") << 10 << 10 << -1 << -1;
    QTest::newRow("11") << 11 << 10 << 1 << -1;
    QTest::newRow("31") << 31 << 10 << 20 << 1;
}

void TestGraphicsSceneMenu::overflow()
{
    QFETCH(int, count);
    QFETCH(int, top);
    QFETCH(int, second);
    QFETCH(int, third);
    Fixture f(count);
    QList<QGraphicsItem *> under;
    // Filled from the highest number down, so with 31 anchors A31 comes first, as the topmost item
    // does in a list of items under the cursor.
    for (int i = count; i >= 1; --i)
        under << f.marker(QStringLiteral("A%1").arg(i));
    QMenu *menu = f.menu({}, under);

    QList<int> counts;
    QStringList order;
    // Follows the chain of "other..." submenus; submenu() returns null at the last level, which
    // ends the loop.
    for (const QMenu *level = menu; level; level = submenu(level, "other...")) {
        int anchors = 0;
        for (const QString &title : submenuTitles(level)) {
            // Leaves out "other..." itself, which is a submenu too and would raise the count by
            // one.
            if (title.startsWith("Anchor: "))
                ++anchors, order << title;
        }
        counts << anchors;
    }
    // Levels with -1 are dropped, so the lengths of the two lists are compared as well: 11 gives
    // {10, 1}, and an empty third level would fail.
    QList<int> expected{top};
    if (second >= 0)
        expected << second;
    if (third >= 0)
        expected << third;
    QCOMPARE(counts, expected);
    // Topmost first, as the items lie under the cursor.
    QCOMPARE(order.first(), QStringLiteral("Anchor: 'A%1'").arg(count));
    QCOMPARE(order.last(), QStringLiteral("Anchor: 'A1'"));
}

void TestGraphicsSceneMenu::itemTitles()
{
    Fixture f;
    Anchor *rd = f.anchor("A1");
    // An ampersand in a menu text marks the shortcut letter, so the title must double it for the
    // name to show as written.
    rd->setName(QStringLiteral("R&D"));
    auto *item = new TDOAScheduleItem(nullptr);
    item->setSlot(QStringLiteral("7b"));
    // Owned here because the item never enters a schedule. It is declared before the menu, so the
    // menu that refers to it is destroyed first.
    std::unique_ptr<TDOAScheduleItem> owned(item);
    QMenu menu;
    f.scene.addItemsActions(&menu, {f.anchor("A2"), rd, f.trackable("T1"), item}, 0, 10);
    QCOMPARE(submenuTitles(&menu),
             (QStringList{"Anchor: 'A2'", "Anchor: 'R&&D'", "Trackable: 'T1'", "Connector: '7b'"}));
    QCOMPARE(texts(submenu(&menu, "Trackable: 'T1'")),
             (QStringList{"Select", "Unselect", "-", "Delete", "Hide", "-", "Set as installer badge",
                          "Unset installer badge"}));
    QCOMPARE(texts(submenu(&menu, "Connector: '7b'")), (QStringList{"Select", "Unselect", "-", "Swap", "-", "Delete"}));
    // The entry carries the UID of its own anchor, which tells the anchors apart although each
    // submenu has an entry with this title.
    QCOMPARE(entry(submenu(&menu, "Anchor: 'A2'"), "Lock")->data(), QVariant(f.anchor("A2")->getUID()));
}

void TestGraphicsSceneMenu::selectionSubmenu()
{
    Fixture f;
    // Makes the later selection of A1 and A2 a mixed one, where both locking and unlocking have
    // something to do.
    f.anchor("A1")->insert("locked", true);
    TDOASchedule *schedule = new TDOASchedule;
    f.tdoa()->insertSchedule(schedule);
    f.tdoa()->selectSchedule(schedule);
    // Two connectors that both run from an anchor to itself.
    GraphicsScheduleItem loop1(nullptr, f.marker("A1"), f.marker("A1"));
    GraphicsScheduleItem loop2(nullptr, f.marker("A2"), f.marker("A2"));
    f.scene.addItem(&loop1);
    f.scene.addItem(&loop2);
    QMenu *menu = f.menu({&loop1, &loop2});
    QMenu *selected = submenu(menu, "Selected items");
    QVERIFY(selected);
    // Swapping the ends of a connector from an anchor to itself changes nothing, so two selected
    // connectors are still not enough to enable the entry.
    QVERIFY(!entry(selected, "Swap connectors")->isEnabled());
    QVERIFY(!entry(selected, "Cut anchors")->isEnabled());
    QVERIFY(!entry(selected, "Copy anchors")->isEnabled());
    // The submenu keeps its full shape for a selection of connectors only; entries that do not
    // apply are disabled, not left out.
    QCOMPARE(texts(selected), (QStringList{"Cut anchors", "Copy anchors", "-", "&Delete anchors",
                                           "Delete trackables", "Delete connectors", "-", "Lock anchors",
                                           "Unlock anchors", "-", "Hide anchors", "Hide trackables", "-",
                                           "Swap connectors"}));
    // A scene deletes the items it still holds when it is destroyed, so these objects on the stack
    // are taken out again, as the group is below.
    f.scene.removeItem(&loop1);
    f.scene.removeItem(&loop2);

    // One locked and one unlocked anchor.
    menu = f.menu({f.marker("A1"), f.marker("A2")});
    selected = submenu(menu, "Selected items");
    QVERIFY(entry(selected, "Lock anchors")->isEnabled());
    QVERIFY(entry(selected, "Unlock anchors")->isEnabled());
    QVERIFY(entry(selected, "Cut anchors")->isEnabled());
    QVERIFY(!entry(selected, "Delete trackables")->isEnabled());
    // Index 8 is the shared lock action. "Unlock anchors" goes through it as well, and the false
    // that its signal carries is what distinguishes unlocking from locking.
    QSignalSpy locks(m_actions.at(8), &QAction::triggered);
    entry(selected, "Unlock anchors")->trigger();
    QCOMPARE(locks.size(), 1);
    QCOMPARE(locks.at(0).at(0).toBool(), false);

    // A group of three trackables counts as three.
    GraphicsNodesGroupItem group(QStringLiteral("g"));
    // "gone" is the UID of no trackable in the project. The group lists it all the same, while the
    // menu under the cursor offers only T1 and T2.
    group.setNodesUIDs({f.trackable("T1")->getUID(), f.trackable("T2")->getUID(), QStringLiteral("gone")});
    f.scene.addItem(&group);
    menu = f.menu({&group});
    selected = submenu(menu, "Selected items");
    QVERIFY(entry(selected, "Delete trackables")->isEnabled());
    QVERIFY(entry(selected, "Hide trackables")->isEnabled());
    QVERIFY(!entry(selected, "Hide anchors")->isEnabled());
    // Under the cursor, the group offers the trackables it finds.
    menu = f.menu({}, {&group});
    QCOMPARE(submenuTitles(menu), (QStringList{"Trackable: 'T1'", "Trackable: 'T2'"}));
    f.scene.removeItem(&group);
}

// Goes through the states that shape an anchor's sync entries: LSB version, the LSB action, role
// and slot. Each step sets the state first and then builds the submenu anew, because titles and
// enabled entries are read from a freshly built menu.
void TestGraphicsSceneMenu::syncRoleAndSlot()
{
    // Compared letter by letter with the tooltips, so it must keep the exact wording the program
    // uses.
    const QString hint = "This menu item is enable when the Location Services (LSB) widget is open";
    Fixture f;
    QAction *lsb = m_actions.at(0);
    Anchor *a = f.anchor("A1");

    // No "sync_cfg", version 1, LSB on.
    f.tdoa()->setLSBVersion(1);
    lsb->setChecked(true);
    QMenu *sub = f.anchorMenu(a);
    QMenu *roles = submenu(sub, "&Sync role: Client");
    QVERIFY(roles);
    QCOMPARE(texts(roles), (QStringList{"&Master", "&Client"}));
    QVERIFY(entry(roles, "&Master")->isEnabled());
    // The current role is shown but cannot be chosen. Version 1 offers two roles and no slot
    // entry; the version 2 step below also finds "&Distributor".
    QVERIFY(!entry(roles, "&Client")->isEnabled());
    QVERIFY(!texts(sub).join(' ').contains("Sync slot"));

    // Version 2, LSB off.
    f.tdoa()->setLSBVersion(2);
    lsb->setChecked(false);
    sub = f.anchorMenu(a);
    roles = submenu(sub, "&Sync role: Client");
    QVERIFY(!roles->menuAction()->isEnabled());
    QCOMPARE(roles->menuAction()->toolTip(), hint);
    // Without a sync configuration the title shows slot 255.
    QAction *slot = entry(sub, "Sync slot: 255");
    QVERIFY(slot && !slot->isEnabled());
    // QAction returns its text as the tooltip when none was set, so equality shows that a client's
    // slot entry has no hint, unlike the distributor's below.
    QCOMPARE(slot->toolTip(), slot->text()); // none of its own

    // Master at slot 7, version 2, LSB on: the spin box writes at once.
    a->setSyncConfig({{"role", 2}, {"slot", 7}, {"sfd", 500}});
    lsb->setChecked(true);
    sub = f.anchorMenu(a);
    roles = submenu(sub, "&Sync role: Master");
    QVERIFY(roles);
    QVERIFY(!entry(roles, "&Master")->isEnabled());
    QVERIFY(entry(roles, "&Distributor")->isEnabled());
    // With LSB on, the slot is the submenu's last action and holds a widget with a spin box in
    // place of plain text.
    auto *spin = qobject_cast<QWidgetAction *>(sub->actions().last())->defaultWidget()->findChild<QSpinBox *>();
    QVERIFY(spin);
    QCOMPARE(spin->value(), 7);
    // The box ends one below the 255 shown for an anchor without a configuration, so that value
    // cannot be entered here.
    QCOMPARE(spin->maximum(), 254);
    // Setting the configuration came before this, so the flag is cleared and the recorder started
    // only now: what they show next comes from the spin box alone.
    a->setUpdateFlag(false);
    NodesModelRecorder recorder(f.nodes());
    spin->setValue(9);
    QCOMPARE(a->getSyncConfig().value("slot").toInt(), 9);
    // The new slot reaches the anchor and the model reports it once, yet the anchor does not count
    // as changed afterwards.
    QVERIFY(!a->isChanged());
    QCOMPARE(recorder.take(), QStringList{"anchor:3:A1"});

    // Distributor with LSB off: the slot entry carries the hint.
    a->setSyncConfig({{"role", 1}, {"slot", 3}});
    lsb->setChecked(false);
    sub = f.anchorMenu(a);
    QCOMPARE(entry(sub, "Sync slot: 3")->toolTip(), hint);

    // An unknown role disables all three and keeps the title.
    a->setSyncConfig({{"role", 5}});
    lsb->setChecked(true);
    sub = f.anchorMenu(a);
    roles = submenu(sub, "Sync role");
    QVERIFY(roles);
    for (QAction *action : roles->actions())
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));

    // An entry sets the role through the scene.
    entry(roles, "&Client")->trigger();
    // Client is stored as the absence of "sync_cfg", which is why the first step, with no
    // configuration at all, read Client. The trigger needs LSB on, but not a known role, for the
    // check to be reached.
    QVERIFY(!a->contains("sync_cfg"));
}

void TestGraphicsSceneMenu::router()
{
    Fixture f;
    // A2 has no mac and so no radio node to ask: the title ends after the colon and the submenu is
    // disabled.
    QMenu *sub = f.anchorMenu(f.anchor("A2"));
    QMenu *router = submenu(sub, "&Router: ");
    QVERIFY(router);
    QVERIFY(!router->menuAction()->isEnabled());
    // The entries carry the whole anchor as a variant, where "Lock" carries only the UID.
    QCOMPARE(router->actions().at(0)->data(), f.anchor("A2")->toVariant());

    // A1 has a radio node that reports itself as a router.
    Anchor *a = f.anchor("A1");
    sub = f.anchorMenu(a);
    router = submenu(sub, "Router: Enabled");
    QVERIFY(router);
    QVERIFY(router->menuAction()->isEnabled());
    // The state the node reports is disabled and its opposite is enabled, the same pattern as for
    // the sync roles.
    QVERIFY(!entry(router, "Enabled")->isEnabled());
    QVERIFY(entry(router, "Disabled")->isEnabled());
    QCOMPARE(entry(router, "Disabled")->data(), a->toVariant());
}

void TestGraphicsSceneMenu::lockedConnectorsAndInstallerBadge()
{
    Fixture f;
    TDOASchedule *schedule = new TDOASchedule;
    f.tdoa()->insertSchedule(schedule);
    f.tdoa()->selectSchedule(schedule);
    auto *item = new TDOAScheduleItem(nullptr);
    std::unique_ptr<TDOAScheduleItem> owned(item);
    // Set before the menus are built: T2 is the installer badge and can only be unset, T1 can only
    // be set. The connector lock in the loop must not affect this.
    f.nodes()->setUserBadge(f.trackable("T2"));

    // Unlocked comes first because the lock stays on in this scene once it is set; nothing in the
    // loop takes it off.
    for (bool locked : {false, true}) {
        if (locked) {
            QAction lock;
            // Triggering a checkable action checks it and emits triggered(true), the value with
            // which the slot turns the lock on.
            lock.setCheckable(true);
            QObject::connect(&lock, &QAction::triggered, &f.scene, &GraphicsScene::onLockConnectors);
            lock.trigger();
        }
        QCOMPARE(f.scene.areConnectorsLocked(), locked);
        QMenu menu;
        f.scene.addItemsActions(&menu, {f.anchor("A1"), item, f.trackable("T1"), f.trackable("T2")}, 0, 10);
        const QMenu *anchor = submenu(&menu, "Anchor: 'A1'");
        // The item has no slot text, so its title shows an empty pair of quotes.
        const QMenu *connector = submenu(&menu, "Connector: ''");
        QCOMPARE(entry(anchor, "Add connector")->isEnabled(), !locked);
        QCOMPARE(entry(connector, "Swap")->isEnabled(), !locked);
        QCOMPARE(entry(connector, "Delete")->isEnabled(), !locked);

        const QMenu *other = submenu(&menu, "Trackable: 'T1'");
        const QMenu *badge = submenu(&menu, "Trackable: 'T2'");
        QVERIFY(entry(other, "Set as installer badge")->isEnabled());
        QVERIFY(!entry(other, "Unset installer badge")->isEnabled());
        QVERIFY(!entry(badge, "Set as installer badge")->isEnabled());
        QVERIFY(entry(badge, "Unset installer badge")->isEnabled());
    }
}

void TestGraphicsSceneMenu::deleteSelectedTrackablesAsks()
{
    Fixture f;
    GraphicsNodesGroupItem group(QStringLiteral("g"));
    // T1 is listed twice on purpose. The question counts entries, not distinct trackables: three
    // in the group and two single items make the 5 expected below.
    group.setNodesUIDs({f.trackable("T1")->getUID(), f.trackable("T2")->getUID(), f.trackable("T1")->getUID()});
    f.scene.addItem(&group);
    GraphicsTrackItem single1(&f.scene, f.trackable("T1"));
    GraphicsTrackItem single2(&f.scene, f.trackable("T2"));
    for (QGraphicsItem *item : QList<QGraphicsItem *>{&group, &single1, &single2}) {
        // setSelected() does nothing on an item without this flag, so the flag comes first.
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        // An item already in a scene is not added again: the group was added above, and the track
        // items receive the scene in their constructor.
        if (!item->scene())
            f.scene.addItem(item);
        item->setSelected(true);
    }
    QMenu *selected = submenu(f.menu(f.scene.selectedItems()), "Selected items");

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::No);
    NodesModelRecorder recorder(f.nodes());
    entry(selected, "Delete trackables")->trigger();
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call call = prompts.calls().at(0);
    QCOMPARE(call.title, QStringLiteral("Deleting..."));
    QCOMPARE(call.text, QStringLiteral("Do you want to delete 5 selected trackables?"));
    QCOMPARE(call.defaultButton, QMessageBox::No);
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
    // After the answer No there must be no model event, and both trackables must still be there.
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(f.nodes()->getAllTracks().size(), 2);
    for (QGraphicsItem *item : QList<QGraphicsItem *>{&group, &single1, &single2})
        f.scene.removeItem(item);
}

void TestGraphicsSceneMenu::hideSelectedAnchors_data()
{
    // Nine and ten lie on either side of the limit at which hiding stops reporting each anchor and
    // refreshes the model once.
    QTest::addColumn<int>("count");
    QTest::newRow("9: one report each") << 9;
    QTest::newRow("10: one refresh") << 10;
}

void TestGraphicsSceneMenu::hideSelectedAnchors()
{
    QFETCH(int, count);
    Fixture f(count);
    QList<Anchor *> all;
    for (int i = 1; i <= count; ++i)
        all << f.anchor(QStringLiteral("A%1").arg(i));
    // Cleared beforehand, so that the isChanged() checks at the end concern the hiding only.
    for (Anchor *a : all)
        a->setUpdateFlag(false);
    // The selection is made in the model, and the next line confirms that the scene has followed,
    // since the menu is built from the scene's selected items.
    f.nodes()->setSelectedAnchors(nullptr, all);
    QCOMPARE(f.scene.selectedItems().size(), count);
    QMenu *selected = submenu(f.menu(f.scene.selectedItems()), "Selected items");

    NodesModelRecorder recorder(f.nodes());
    entry(selected, "Hide anchors")->trigger();
    const QStringList events = recorder.take();
    // For nine anchors there are nine "anchor:3:" events; for ten there are none of these and
    // exactly one "anchor:5:".
    if (count < 10) {
        QCOMPARE(events.filter(QRegularExpression("^anchor:3:")).size(), count);
    } else {
        QCOMPARE(events.filter(QRegularExpression("^anchor:3:")).size(), 0);
        QCOMPARE(events.filter(QRegularExpression("^anchor:5:")).size(), 1);
    }
    QVERIFY2(f.nodes()->getSelectedAnchors().isEmpty(), qPrintable(events.join(", ")));
    for (Anchor *a : all) {
        // The default is true, so an anchor whose "show" key was never written fails here.
        QCOMPARE(a->getBool("show", true), false);
        QVERIFY(!a->isChanged());
        QVERIFY(!f.scene.graphicsAnchorGet(a->getUID()));
    }
}

void TestGraphicsSceneMenu::pinDropAndDelete()
{
    Fixture f;
    SubLocation *area = DocumentBuilder::area(f.document.get(), "Hall");
    area->insert("offset_x", 250);
    area->insert("offset_y", -40);
    area->setUpdateFlag(false);
    // The fixture set the plan before the area had its offsets, so the plan is taken off and set
    // again.
    f.scene.setFloorPlan(nullptr);
    f.scene.setFloorPlan(DocumentBuilder::plan(f.document.get(), "Hall"));
    entry(f.menu({}, {}, QPointF(0, 0)), "Drop Pin")->trigger();
    // The pin is stored with the area's offset added to the clicked point: (0, 0) on the plan
    // becomes (250, -40).
    QCOMPARE(area->value("badge_pin").toPointF(), QPointF(250, -40));
    QVERIFY(!area->isChanged());
    QVERIFY(f.scene.getPinItem());

    // Takes a new menu, because the one that offered "Drop Pin" was built while there was no pin
    // and has this entry disabled.
    QAction *remove = entry(f.menu(), "Delete pin");
    QVERIFY(remove->isEnabled());
    remove->trigger();
    QVERIFY(!area->contains("badge_pin"));
    QVERIFY(!f.scene.getPinItem());
}

void TestGraphicsSceneMenu::swapSelectedConnectors()
{
    Fixture f;
    TDOASchedule *schedule = new TDOASchedule;
    f.tdoa()->insertSchedule(schedule);
    f.tdoa()->selectSchedule(schedule);
    QList<TDOAScheduleItem *> items;
    // Two connectors in opposite directions, A1 to A2 and A2 to A1, of which only the first is
    // selected.
    for (const auto &pair : {qMakePair(QString("A1"), QString("A2")), qMakePair(QString("A2"), QString("A1"))}) {
        auto *item = new TDOAScheduleItem(nullptr);
        item->insert("src_uid", f.anchor(pair.first)->getUID());
        item->insert("dst_uid", f.anchor(pair.second)->getUID());
        f.tdoa()->insertScheduleItem(item);
        items << item;
    }
    f.tdoa()->selectScheduleItems({items.at(0)});
    ScriptedPrompts prompts; // nothing is asked
    QAction swap;
    QObject::connect(&swap, &QAction::triggered, &f.scene, &GraphicsScene::onSwapSelectedConnectors);
    swap.trigger();
    // The first now starts at A2, and the second still does, as it was not selected. Had both been
    // swapped, the second would start at A1.
    QCOMPARE(items.at(0)->getString("src_uid"), f.anchor("A2")->getUID());
    QCOMPARE(items.at(1)->getString("src_uid"), f.anchor("A2")->getUID());
    QVERIFY(prompts.calls().isEmpty());

    // "Refresh" rebuilds the markers.
    const GraphicsAnchorItem *before = f.marker("A1");
    // The pointer becomes null when the marker is deleted. Comparing addresses would prove less,
    // as a new marker may be placed where the old one was.
    QPointer<QGraphicsObject> watch(const_cast<GraphicsAnchorItem *>(before));
    entry(f.menu(), "Refresh")->trigger();
    QVERIFY(watch.isNull());
    QVERIFY(f.marker("A1"));
}

void TestGraphicsSceneMenu::menuOverStackedAnchorsOnScreen()
{
    // Without the variable, the function only starts a virtual screen, has the program run this
    // same function there and passes or fails by the exit code. With it, the body below runs. No
    // screen means a skip, not a failure.
    if (!qEnvironmentVariableIsSet("MORVANDE_TEST_CHILD")) {
        XvfbScreen screen(QSize(1024, 768));
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        const XvfbScreen::Run run = screen.runChild(QStringLiteral("menuOverStackedAnchorsOnScreen"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        return;
    }
    Fixture f;
    // A2 moves from x = 2000 to 1000, exactly onto A1, so one point has both markers under it.
    f.anchor("A2")->insert("loc_x", 1000);
    f.nodes()->updateAnchor(f.anchor("A2"), false);
    GraphicsView view;
    QVERIFY(showHall(view, f));
    GraphicsScene *scene = view.getScene();
    view.centerOn(scene->graphicsAnchorGet(f.anchor("A1")->getUID())->scenePos() + QPointF(150, 80));
    // Mapped only after centerOn(), which scrolls the view and would make an earlier position
    // wrong.
    const QPoint at = view.mapFromScene(scene->graphicsAnchorGet(f.anchor("A1")->getUID())->scenePos());
    QList<QGraphicsItem *> selected;
    QList<QGraphicsItem *> under = view.items(at);
    std::unique_ptr<QMenu> menu(scene->initContextMenu(view.mapToScene(at), selected, under));
    QStringList anchors;
    for (const QString &title : submenuTitles(menu.get()))
        if (title.startsWith("Anchor"))
            anchors << title;
    QCOMPARE(anchors.size(), 2);
    // popup() returns at once, where exec() would wait for the menu to close and the checks below
    // would not run.
    menu->popup(view.viewport()->mapToGlobal(at));
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
    QMenu *sub = submenu(menu.get(), anchors.first());
    menu->setActiveAction(sub->menuAction());
    sub->popup(menu->mapToGlobal(menu->actionGeometry(sub->menuAction()).topRight()));
    QVERIFY(QTest::qWaitForWindowExposed(sub));
    QVERIFY(texts(sub).contains("Add connector"));
    QVERIFY(submenuTitles(sub).join(QLatin1Char(' ')).contains("Router: "));
    QVERIFY(texts(sub).contains("Edit"));
    // A picture is saved only when a directory is given; pending events are handled first so that
    // both menus are painted.
    const QString dir = qEnvironmentVariable("MORVANDE_SHOT_DIR");
    if (!dir.isEmpty()) {
        QApplication::processEvents();
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/scene-menu.png"));
    }
    sub->close();
    menu->close();
}

void TestGraphicsSceneMenu::pinCaptionStaysWithinTheView_data()
{
    QTest::addColumn<QPointF>("where");
    QTest::addColumn<bool>("withBadge");
    // Where the pin is dropped, as a share of the view's width and height.
    const QList<QPair<const char *, QPointF>> places{
        {"middle", {0.5, 0.5}},          {"right border", {0.97, 0.5}}, {"left border", {0.03, 0.5}},
        {"top border", {0.5, 0.03}},     {"bottom border", {0.5, 0.97}}, {"top right corner", {0.97, 0.03}},
        {"bottom right corner", {0.97, 0.97}}, {"bottom left corner", {0.03, 0.97}}};
    // Eight places, each with and without a badge, give sixteen rows.
    for (const auto &place : places) {
        for (const bool badge : {false, true})
            QTest::addRow("%s, %s", place.first, badge ? "badge chosen" : "no badge") << place.second << badge;
    }
}

// "Drop Pin" from the plan's menu anywhere in the view: the pin's caption shows whole within
// the view, and stays so as the view zooms at the pin and changes size round it.
void TestGraphicsSceneMenu::pinCaptionStaysWithinTheView()
{
    QFETCH(QPointF, where);
    QFETCH(bool, withBadge);
    Fixture f;
    GraphicsView view;
    QVERIFY(showHall(view, f));
    GraphicsScene *scene = view.getScene();
    // The share becomes a pixel: 0.97 of a viewport 600 wide is x = 582, close enough to the
    // border that a caption always placed on the right would be cut off.
    const QPoint at(qRound(where.x() * view.viewport()->width()), qRound(where.y() * view.viewport()->height()));
    QVERIFY(enabledEntries(runContextMenu(view.viewport(), at, "Drop Pin")).contains("Drop Pin"));
    GraphicsPinItem *pin = scene->getPinItem();
    QVERIFY(pin);
    if (withBadge)
        pin->setTarget(f.trackable("T1"));
    const QGraphicsTextItem *caption = pin->getCaption();
    QVERIFY(!caption->toPlainText().isEmpty());

    const auto check = [&](const char *step) {
        // Pending layout and scroll work is finished first, so that positions are read as they
        // would be shown.
        QApplication::processEvents();
        const QRect port = view.viewport()->rect();
        const QRectF tip = QRectF(view.viewportTransform().map(pin->scenePos()), QSizeF(0, 0));
        // deviceTransform() is also right for an item that ignores the view's zoom; mapping its
        // scene rectangle would give a wrong size then.
        const QRectF shown = caption->deviceTransform(view.viewportTransform()).mapRect(caption->boundingRect());
        QVERIFY2(QRectF(port).contains(tip.topLeft()), step);
        QVERIFY2(QRectF(port).contains(shown),
                 qPrintable(QStringLiteral("%1: the caption %2,%3 %4x%5 in a view of %6x%7")
                                .arg(QLatin1String(step)).arg(shown.x()).arg(shown.y()).arg(shown.width())
                                .arg(shown.height()).arg(port.width()).arg(port.height())));
        // Beside the pin, not over its tip.
        QVERIFY2(!shown.adjusted(1, 1, -1, -1).contains(tip.topLeft()), step);
    };
    check("dropped");
    // Read after the first check, since placing the pin may have moved the view; the wheel must
    // turn exactly at the tip.
    const QPoint tip = view.viewportTransform().map(pin->scenePos()).toPoint();
    for (int notch = 0; notch < 2; ++notch) {
        // An angle of 120 is one notch of an ordinary wheel, and a positive value turns away from
        // the user.
        QWheelEvent wheel(tip, view.viewport()->mapToGlobal(tip), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
    }
    check("two notches in at the pin");
    view.resize(view.width() + 40, view.height() + 30);
    check("a larger view");
    // A reading of the badge makes the caption longer or shorter.
    pin->setTarget(withBadge ? nullptr : f.trackable("T1"));
    check("the badge changed");
}

void TestGraphicsSceneMenu::markerHoverFollowsThePointerAfterItsMenu_data()
{
    // An empty entry means the menu is closed without a choice. "locked" is the anchor's expected
    // state, true only where "Lock" is picked.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("pointerBack");
    QTest::addColumn<bool>("locked");
    QTest::newRow("Lock, the pointer left on the menu") << "Lock" << false << true;
    QTest::newRow("menu closed, the pointer left on the menu") << "" << false << false;
    QTest::newRow("Lock, the pointer back on the marker") << "Lock" << true << true;
    QTest::newRow("menu closed, the pointer back on the marker") << "" << true << false;
}

// The pointer rests on a marker (it grows and rises), the marker's menu opens under it, the
// pointer goes into its submenu and picks an entry or closes the menu: once the menu is gone the
// marker shows hovered only if the pointer is over it, without waiting for the pointer to move.
void TestGraphicsSceneMenu::markerHoverFollowsThePointerAfterItsMenu()
{
    QFETCH(QString, entry);
    QFETCH(bool, pointerBack);
    QFETCH(bool, locked);
    Fixture f;
    GraphicsView view;
    QVERIFY(showHall(view, f));
    GraphicsAnchorItem *marker = view.getScene()->graphicsAnchorGet(f.anchor("A1")->getUID());
    QVERIFY(marker);
    const QPoint at = view.mapFromScene(marker->scenePos());
    // The pointer first goes 60 pixels aside, so that reaching the marker is a real move even if
    // it was already there.
    QTest::mouseMove(view.viewport(), at + QPoint(60, 60));
    QTest::mouseMove(view.viewport(), at);
    // Waits for the highlight, since the menu has to open over a marker that is already hovered.
    QTRY_COMPARE(marker->getRadiusType(), GraphicsNodeBaseItem::RadiusHighlight);

    bool picked = false;
    // Opening the menu blocks until it closes, so the hand that uses it must run inside the menu's
    // own event loop. The timer does that, once, and is therefore started before the event is
    // sent.
    QTimer driver;
    driver.setSingleShot(true);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QMenu *sub = menu ? submenu(menu, "Anchor: 'A1'") : nullptr;
        // Without the expected submenu, the open menu is closed so that the blocked call returns.
        // "picked" stays false, which fails the rows that choose an entry.
        if (!sub) {
            if (menu)
                menu->close();
            return;
        }
        // Into the submenu, as a hand would go, off the marker.
        const QRect row = menu->actionGeometry(sub->menuAction());
        QTest::mouseMove(menu, row.center());
        menu->setActiveAction(sub->menuAction());
        sub->popup(menu->mapToGlobal(row.topRight()));
        // The fetched column "entry" hides the helper of that name here, hence the leading colons.
        QAction *chosen = entry.isEmpty() ? nullptr : ::entry(sub, entry);
        if (chosen) {
            const QPoint on = sub->actionGeometry(chosen).center();
            QTest::mouseMove(sub, on);
            // The cursor is put back before the click, because the click closes the menu and the
            // marker decides then whether the pointer is over it. The branch below keeps the same
            // order for closing.
            if (pointerBack)
                QCursor::setPos(view.viewport()->mapToGlobal(at));
            QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, on);
            picked = true;
        } else {
            if (pointerBack)
                QCursor::setPos(view.viewport()->mapToGlobal(at));
            sub->close();
            menu->close();
        }
    });
    driver.start(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    // Reached only after the menu has closed; it confirms that the timer found and clicked the
    // entry, or rightly clicked none.
    QCOMPARE(picked, !entry.isEmpty());
    QCOMPARE(f.anchor("A1")->getBool("locked", false), locked);
    // The plan has had its chance to answer the menu's closing; the pointer has not moved since.
    QApplication::processEvents();
    QCOMPARE(marker->getRadiusType(),
             pointerBack ? GraphicsNodeBaseItem::RadiusHighlight : GraphicsNodeBaseItem::RadiusNormal);
    // Size and stacking must agree: a marker that shrinks back must also drop to its normal level.
    QCOMPARE(marker->zValue() == ZValue::NodeRaised, pointerBack);
}

namespace {

// On the virtual screen: the same program with only the function named in arguments.
int runOnScreen(const QString &arguments)
{
    // A new test object runs with two arguments, the program's path, which takes the usual first
    // place, and the function name, so Qt Test runs just that one.
    TestGraphicsSceneMenu test;
    return QTest::qExec(&test, QStringList{QCoreApplication::applicationFilePath(), arguments});
}

} // namespace

// The child run is handled by runOnScreen(). The include after it brings in the generated
// meta-object code, needed here because the Q_OBJECT class is defined in a source file and not in
// a header.
MORVANDE_TEST_MAIN_WITH_CHILD(TestGraphicsSceneMenu, runOnScreen)
#include "tst_graphicsscenemenu.moc"
