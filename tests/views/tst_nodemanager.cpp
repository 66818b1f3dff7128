/*
 * Checks how anchors are deleted, detached from their nodes, copied, cut, pasted and locked, on a
 * document with three anchors in two areas. Each test builds a Fixture, which makes its document
 * current, puts the Hall plan on a scene and picks up the NodeManager found below that scene.
 * Deleting and closing associations go through static calls, while the clipboard and lock commands
 * are mostly driven by triggering shared actions looked up by name. Message boxes are answered by
 * ScriptedPrompts, which gets its answer before the command runs and afterwards holds the recorded
 * calls. The shared actions outlive the fixtures, so init resets them before each row.
 */
#include "app/actionmanager.h"
#include "app/startup.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"
#include "graphics/graphicsscene.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "views/nodemanager.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {


// Finds a shared action by its object name. The name has to be one of those registered in
// initTestCase, since the tests use the result without a check.
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Two anchors with nodes in the Hall and one in the Annex; the Hall is the current place and
// its plan is on a scene whose parent is a window, so that the clipboard commands may warn.
struct Fixture
{
    Fixture()
        : document(DocumentBuilder::build(R"({"anchors": [
              {"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1000, "y": 2000},
              {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 3000, "y": 4000},
              {"name": "B1", "area": "Annex", "mac": "00AA000000000003", "x": 500, "y": 500}]})"))
        , scene(&window)
    {
        // The fixture remains the owner and hands out a plain pointer. The document is made
        // current before the scene is given it.
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        makeCurrent("Hall");
        // The manager belongs to the scene, so the fixture only borrows the pointer and must not
        // delete it. The lookup comes last, once the scene has its document and plan.
        manager = scene.findChild<NodeManager *>();
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    void makeCurrent(const QString &area) const
    {
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), area));
    }
    // Replaces the model's selection with the named anchors; an empty list clears it.
    void select(const QStringList &names) const
    {
        QList<Anchor *> anchors;
        for (const QString &name : names)
            anchors.append(anchor(name));
        nodes()->setSelectedAnchors(nullptr, anchors);
    }
    // Anchors the model gained since the fixture was built, in insertion order.
    QList<Anchor *> added() const { return nodes()->getAnchors().mid(3); }
    // (loc_x, loc_y) of the anchors, as stored.
    static QList<QPoint> places(const QList<Anchor *> &anchors)
    {
        QList<QPoint> points;
        for (const Anchor *anchor : anchors)
            points.append(QPoint(anchor->value("loc_x").toInt(), anchor->value("loc_y").toInt()));
        return points;
    }
    // Gives an anchor a role in the sync configuration: 2 is a master, 1 a distributor and 0
    // neither. The slot is always 3, as the tests only vary the role and the LSB version.
    void setRole(const QString &name, int role, int lsbVersion) const
    {
        TDOAModel *tdoa = document->getTDOAModel();
        tdoa->setLSBVersion(lsbVersion);
        anchor(name)->setSyncConfig({{"role", role}, {"slot", 3}});
        // Passes the anchors on to the TDOA settings, so that the role is known there too and not
        // just on the anchor.
        tdoa->getSettings().anchorsToDevices(nodes()->getAnchors());
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the window exists before the scene that takes it as parent, and the scene is
    // gone before the window. Otherwise the window would delete its child, which is a member here
    // and not a heap object. The document comes first because the scene works on it until its own
    // end.
    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    QWidget window;
    GraphicsScene scene;
    NodeManager *manager = nullptr;
};

} // namespace

class TestNodeManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void deleteAnchors_data();
    void deleteAnchors();
    void deleteWithoutDocument();
    void unassociate_data();
    void unassociate();
    void copyPastesAtGrowingOffsets();
    void cutPastesOnceWithTheAssociations();
    void cutRefusesAnchorsOfTheSyncConfiguration();
    void pasteAtAClickedPoint_data();
    void pasteAtAClickedPoint();
    void clipboardWarnings_data();
    void clipboardWarnings();
    void clipboardCopiesAreIndependent();
    void lockActionFollowsSelectionAndEditors();
    void lockingFromOneAnchorsMenu();

private:
    // The actions registered in initTestCase, kept so that init can reset them.
    QList<QAction *> m_actions;
};

void TestNodeManager::initTestCase()
{
    StartUp::registerMetaTypes();
    // Registered once for the whole run, because ActionManager is a single instance that the
    // fixtures share.
    m_actions = registerSharedActions(this, {"action_set_anchors_locked", "action_edit_coverage", "action_edit_diagram",
                                             "action_append_schedule_edge"},
                                      {"action_anchor_cut", "action_anchor_copy", "action_anchor_paste"});
    WinLocModule::InitInstance(nullptr);
}

void TestNodeManager::init()
{
    // Runs before each data row, so a state that one row leaves on the actions does not reach the
    // next.
    resetSharedActions(m_actions);
}

void TestNodeManager::deleteAnchors_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("masterRole"); // of A1; 0 none
    QTest::addColumn<int>("answer");     // 0: no question expected
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("empty") << QStringList{} << 0 << 0 << "No item selected." << false;
    // A2 has no role, yet it is refused along with A1: one anchor of the sync configuration blocks
    // the whole list. A1 stands second, so looking at the first entry would not be enough.
    QTest::newRow("a master") << QStringList{"A2", "A1"} << 2 << 0
                              << "You cannot delete all selected items because some of them are used in the "
                                 "current (saved) sync configuration."
                              << false;
    // One anchor is named, and the text speaks of it alone.
    QTest::newRow("a distributor") << QStringList{"A1"} << 1 << 0
                                   << "You cannot delete the anchor 'A1' because it is used in the current (saved) "
                                      "sync configuration."
                                   << false;
    QTest::newRow("No") << QStringList{"A1", "A2"} << 0 << int(QMessageBox::No)
                        << "Would you like to delete 2 selected items?" << false;
    QTest::newRow("Yes") << QStringList{"A1", "A2"} << 0 << int(QMessageBox::Yes)
                         << "Would you like to delete 2 selected items?" << true;
    // One anchor is named, as typed.
    QTest::newRow("one, named") << QStringList{"A2"} << 0 << int(QMessageBox::Yes)
                                << "Would you like to delete the anchor 'A2'?" << true;
}

void TestNodeManager::deleteAnchors()
{
    QFETCH(QStringList, names);
    QFETCH(int, masterRole);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(bool, deleted);
    Fixture fixture;
    if (masterRole)
        fixture.setRole("A1", masterRole, 2);
    QList<Anchor *> anchors;
    for (const QString &name : names)
        anchors.append(fixture.anchor(name));

    ScriptedPrompts prompts;
    // A row without a question still shows a message with an OK button, so answer 0 is turned into
    // Ok here.
    prompts.answerMessage(answer ? QMessageBox::StandardButton(answer) : QMessageBox::Ok);
    QCOMPARE(NodeManager::deleteAnchors(&fixture.window, anchors), deleted);

    // Exactly one message per call: a refusal must not be followed by the question.
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Deleting..."));
    QCOMPARE(call.text, text);
    QCOMPARE(call.icon, QMessageBox::Warning);
    QCOMPARE(call.parent, &fixture.window);
    if (answer) {
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::No);
        // A name is shown as typed, never read as markup.
        QCOMPARE(call.textFormat, Qt::PlainText);
    } else {
        QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // Both Hall anchors are checked, whether or not they were in the list. In the "one, named" row
    // A2 has to be deleted while A1 keeps its node and stays undeleted.
    for (const QString &name : {"A1", "A2"}) {
        Anchor *anchor = fixture.anchor(name);
        const bool expected = deleted && names.contains(name);
        QCOMPARE(anchor->isDeleted(), expected);
        // Still in the model until the commit, its association closed.
        QVERIFY(fixture.nodes()->getAnchors().contains(anchor));
        QCOMPARE(anchor->getChildNode() == nullptr, expected);
        // The node is looked up by its MAC, because a deleted anchor no longer leads to it. With
        // the line above, this checks the association from both ends.
        QCOMPARE(DocumentBuilder::node(fixture.document.get(), name == "A1" ? "00AA000000000001" : "00AA000000000002")
                         ->parent() == nullptr,
                 expected);
    }
}

void TestNodeManager::deleteWithoutDocument()
{
    Fixture fixture;
    Anchor *anchor = fixture.anchor("A1");
    // Only the notion of a current document is taken away. The fixture still owns the document, so
    // the anchor and its node remain valid for the checks below.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    ScriptedPrompts prompts;
    QVERIFY(!NodeManager::deleteAnchors(nullptr, {anchor}));
    QVERIFY(!NodeManager::unassociate(nullptr, {anchor->getChildNode()}));
    // Both calls return false without showing a message, and the anchor is left as it was.
    QVERIFY(prompts.calls().isEmpty());
    QVERIFY(!anchor->isDeleted());
    QVERIFY(anchor->getChildNode());
    // The empty list is still reported first.
    prompts.answerMessage(QMessageBox::Ok);
    QVERIFY(!NodeManager::deleteAnchors(nullptr, {}));
    QCOMPARE(prompts.calls().size(), 1);
}

// The LSB version decides what a role means. With version 1 a master stops the command with a
// plain message; with version 2 the user is still asked, and a warning sentence is put before the
// usual question.
void TestNodeManager::unassociate_data()
{
    QTest::addColumn<int>("role");       // of A1's anchor
    QTest::addColumn<int>("lsbVersion");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closed");

    const QString question = QStringLiteral("Would you like to close association for 2 selected items?");
    const QString inSync = QStringLiteral("One or more of the selected items is used in the synchronization "
                                          "configuration (as master or distributor).\n");
    QTest::newRow("clients, Yes") << 0 << 2 << int(QMessageBox::Yes) << question << true;
    QTest::newRow("clients, No") << 0 << 2 << int(QMessageBox::No) << question << false;
    QTest::newRow("master, version 1")
        << 2 << 1 << int(QMessageBox::Ok)
        << "You cannot close association for all selected items, as some of them are included in the list of "
           "autorun devices (LSB)."
        << false;
    QTest::newRow("master, version 2, Yes") << 2 << 2 << int(QMessageBox::Yes) << inSync + question << true;
    QTest::newRow("distributor, version 2, No") << 1 << 2 << int(QMessageBox::No) << inSync + question << false;
}

void TestNodeManager::unassociate()
{
    QFETCH(int, role);
    QFETCH(int, lsbVersion);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(bool, closed);
    Fixture fixture;
    // Also called for role 0, so the client rows have a sync configuration too, just without a
    // master or distributor in it.
    fixture.setRole("A1", role, lsbVersion);
    // Collected before the call, since a closed association leaves no way from the anchor to its
    // node.
    const QList<DataNode *> nodes{fixture.anchor("A1")->getChildNode(), fixture.anchor("A2")->getChildNode()};

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    QCOMPARE(NodeManager::unassociate(&fixture.window, nodes), closed);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QStringLiteral("Closing associations..."));
    QCOMPARE(prompts.calls().first().text, text);
    // Ok as the answer marks the refusal row, where it is the only button. The other rows expect a
    // question with Yes and No, and No as the default.
    QCOMPARE(prompts.calls().first().buttons, answer == QMessageBox::Ok
                                                  ? QMessageBox::StandardButtons(QMessageBox::Ok)
                                                  : QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Ok)
        QCOMPARE(prompts.calls().first().defaultButton, QMessageBox::No);
    for (const DataNode *node : nodes)
        QCOMPARE(node->parent() == nullptr, closed);
    // The anchor's MAC entry has to go together with the association and stay when the user
    // declines.
    QCOMPARE(fixture.anchor("A1")->contains("mac_address"), !closed);
    QVERIFY(!NodeManager::unassociate(&fixture.window, {}));
}

void TestNodeManager::copyPastesAtGrowingOffsets()
{
    Fixture fixture;
    fixture.select({"A1", "A2"});
    // Disabled by hand, so that the next check proves that copying enables it.
    action("action_anchor_paste")->setEnabled(false);
    action("action_anchor_copy")->trigger();
    QVERIFY(action("action_anchor_paste")->isEnabled());

    QList<QPoint> expected;
    // Each paste moves a further 1000 to the right and 1000 down in y, counted from the originals.
    // A1 at (1000, 2000) thus goes to (2000, 1000), (3000, 0) and (4000, -1000).
    for (int round = 1; round <= 3; ++round) {
        action("action_anchor_paste")->trigger();
        const int d = round * 1000;
        expected << QPoint(1000 + d, 2000 - d) << QPoint(3000 + d, 4000 - d);
    }
    QCOMPARE(Fixture::places(fixture.added()), expected);
    QStringList names;
    QSet<QString> uids;
    for (const Anchor *copy : fixture.added()) {
        names.append(copy->getName());
        uids.insert(copy->getUID());
        QCOMPARE(copy->getSubLocationUID(), QStringLiteral("area-hall"));
        // A node can belong to one anchor only, so a copy comes without the MAC entry and without
        // a child node.
        QVERIFY(!copy->contains("mac_address"));
        QVERIFY(!copy->getChildNode());
        QVERIFY(copy->isInserted());
        // places() converts with toInt and would hide a coordinate stored as another number type,
        // so the stored type is checked by itself.
        QCOMPARE(copy->value("loc_x").userType(), int(QMetaType::Int));
    }
    // The originals still hold the plain names, so numbering starts at 2 and goes on from one
    // paste to the next.
    QCOMPARE(names, (QStringList{"A1 (2)", "A2 (2)", "A1 (3)", "A2 (3)", "A1 (4)", "A2 (4)"}));
    QCOMPARE(uids.size(), 6);
    QVERIFY(!uids.contains("A1") && !uids.contains("A2"));
    // The originals keep their nodes.
    QCOMPARE(fixture.anchor("A1")->getString("mac_address"), QStringLiteral("00AA000000000001"));

    // Another area: the first paste keeps the coordinates, the next moves on.
    fixture.makeCurrent("Annex");
    action("action_anchor_paste")->trigger();
    action("action_anchor_paste")->trigger();
    // Skips the six copies made in the Hall. The count starts afresh in the new area: the first
    // two land on the original coordinates, the next two are moved by (1000, -1000).
    const QList<Anchor *> annex = fixture.added().mid(6);
    QCOMPARE(Fixture::places(annex),
             (QList<QPoint>{{1000, 2000}, {3000, 4000}, {2000, 1000}, {4000, 3000}}));
    for (const Anchor *copy : annex)
        QCOMPARE(copy->getSubLocationUID(), QStringLiteral("area-annex"));
}

void TestNodeManager::cutPastesOnceWithTheAssociations()
{
    Fixture fixture;
    // Fetched before the cut, which separates the anchor from its node.
    DataNode *node1 = fixture.anchor("A1")->getChildNode();
    fixture.select({"A1", "A2"});
    action("action_anchor_cut")->trigger();
    QVERIFY(fixture.anchor("A1")->isDeleted());
    QVERIFY(!node1->parent());

    action("action_anchor_paste")->trigger();
    // The cut originals are marked as deleted but remain in the model's list, so skipping the
    // first three entries still yields just the pasted anchors.
    QList<Anchor *> pasted = fixture.added();
    // The first paste after a cut is not moved, unlike the first paste after a copy.
    QCOMPARE(Fixture::places(pasted), (QList<QPoint>{{1000, 2000}, {3000, 4000}}));
    Anchor *first = pasted.at(0);
    QVERIFY(first->getUID() != QLatin1String("A1"));
    // The deleted originals no longer hold the names.
    QCOMPARE(first->getName(), QStringLiteral("A1"));
    // The association is checked from the node, from the anchor and through the model, because all
    // three have to agree on the new anchor.
    QCOMPARE(node1->parent(), first);
    QCOMPARE(first->getChildNode(), node1);
    QCOMPARE(first->getString("mac_address"), QStringLiteral("00AA000000000001"));
    QCOMPARE(fixture.nodes()->getAssociation(first), node1);
    QCOMPARE(pasted.at(1)->getChildNode()->getMac(), QStringLiteral("00AA000000000002"));

    // The nodes went to the first paste, so this one makes plain copies without nodes, moved by
    // (1000, -1000).
    action("action_anchor_paste")->trigger();
    pasted = fixture.added().mid(2);
    QCOMPARE(Fixture::places(pasted), (QList<QPoint>{{2000, 1000}, {4000, 3000}}));
    for (const Anchor *copy : pasted) {
        QVERIFY(!copy->contains("mac_address"));
        QVERIFY(!copy->getChildNode());
    }
    // The second paste must not take the node away from the anchor that received it first.
    QCOMPARE(node1->parent(), first);
}

void TestNodeManager::cutRefusesAnchorsOfTheSyncConfiguration()
{
    Fixture fixture;
    fixture.select({"A2"});
    // Fills the clipboard before the cut is refused, so that the end of the test can tell whether
    // the refusal left it alone.
    action("action_anchor_copy")->trigger();
    fixture.setRole("A1", 1, 2);
    fixture.select({"A1", "A2"});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Cancel);
    action("action_anchor_cut")->trigger();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QStringLiteral("Cut anchors"));
    QCOMPARE(prompts.calls().first().text,
             QStringLiteral("You cannot delete all selected items because some of them are used in the current "
                            "(saved) sync configuration."));
    QVERIFY(!fixture.anchor("A1")->isDeleted());
    QVERIFY(!fixture.anchor("A2")->isDeleted());
    // The clipboard still holds the copy of A2, with its count.
    action("action_anchor_paste")->trigger();
    // A2 was copied at (3000, 4000), so (4000, 3000) is the place of a first paste after a copy. A
    // cut that had gone through would have brought two anchors at their old places instead.
    QCOMPARE(Fixture::places(fixture.added()), (QList<QPoint>{{4000, 3000}}));
}

void TestNodeManager::pasteAtAClickedPoint_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("context menu point") << "point";
    QTest::newRow("point at the plan origin") << "origin";
    QTest::newRow("Ctrl+V on the scene") << "keys";
}

void TestNodeManager::pasteAtAClickedPoint()
{
    QFETCH(QString, how);
    Fixture fixture;
    fixture.select({"A1", "A2"});
    action("action_anchor_copy")->trigger();
    QAction *paste = action("action_anchor_paste");
    // The action carries the point in scene coordinates, so the plan coordinates are converted
    // first.
    const QPointF clicked = fixture.scene.mapFromModel(QPointF(10000, -5000));
    if (how == QLatin1String("keys")) {
        // A point is set here on purpose: pasting by the keys has to ignore it and use the growing
        // offset.
        paste->setProperty("point", clicked);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(&fixture.scene, &press);
    } else {
        // The plan origin counts as no point at all, so that row expects the same places as the
        // key row.
        paste->setProperty("point", how == QLatin1String("point") ? clicked : fixture.scene.mapFromModel(QPointF()));
        paste->trigger();
    }
    // The clipboard's centre is (2000, 3000).
    const QList<QPoint> expected = how == QLatin1String("point")
                                       ? QList<QPoint>{{9000, -6000}, {11000, -4000}}
                                       : QList<QPoint>{{2000, 1000}, {4000, 3000}};
    // For the clicked point the group is moved so that its centre lands there. From (2000, 3000)
    // to (10000, -5000) is a shift of (8000, -8000), which takes A1 from (1000, 2000) to (9000,
    // -6000) and A2 from (3000, 4000) to (11000, -4000).
    QCOMPARE(Fixture::places(fixture.added()), expected);
}

void TestNodeManager::clipboardWarnings_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("paste, empty clipboard") << "paste" << "Paste anchors" << "No anchor is copied!";
    // The test copies an anchor before it makes the site current. The clipboard is then filled,
    // and the missing area is the only reason left for a warning.
    QTest::newRow("paste into a site") << "site" << "Paste anchors" << "No area is selected!";
    QTest::newRow("copy, nothing selected") << "copy" << "Copy anchors" << "No anchor selected!";
    QTest::newRow("cut, nothing selected") << "cut" << "Cut anchors" << "No anchor selected!";
}

void TestNodeManager::clipboardWarnings()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Fixture fixture;
    if (command == QLatin1String("site")) {
        fixture.select({"A1"});
        action("action_anchor_copy")->trigger();
        fixture.document->getPlaceModel()->setCurrentObject(DocumentBuilder::site(fixture.document.get()));
    }
    // Has to follow the copy above, which needs a selection. For the copy and cut rows the empty
    // selection is the case under test.
    fixture.select({});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Cancel);
    if (command == QLatin1String("copy"))
        action("action_anchor_copy")->trigger();
    else if (command == QLatin1String("cut"))
        action("action_anchor_cut")->trigger();
    else
        action("action_anchor_paste")->trigger();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, title);
    QCOMPARE(prompts.calls().first().text, text);
    QCOMPARE(prompts.calls().first().buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    // The fixture starts with three anchors, so an unchanged count shows that nothing was pasted
    // despite the command.
    QCOMPARE(fixture.nodes()->getAnchors().size(), 3);
}

void TestNodeManager::clipboardCopiesAreIndependent()
{
    Fixture fixture;
    Anchor *a1 = fixture.anchor("A1");
    // Fills the clipboard directly, without the copy action.
    fixture.manager->setPasteAnchors({a1});
    a1->insert("loc_x", 7777);
    fixture.manager->setPasteAnchors({fixture.anchor("A2")}); // deletes the first copy
    // The clipboard copies of A1 are gone by now, and deleting them must not touch the node of the
    // original.
    QCOMPARE(a1->getChildNode()->parent(), a1);
    // An empty list has no centre and yields the null point.
    QCOMPARE(fixture.manager->anchorsCenter({}), QPoint());
    // A1 now has x = 7777, so the mean is (7777 + 3000) / 2 = 5388.5, rounded up to 5389; plain
    // integer division would give 5388. In y it is (2000 + 4000) / 2 = 3000.
    QCOMPARE(fixture.manager->anchorsCenter({a1, fixture.anchor("A2")}), QPoint(5389, 3000));
}

void TestNodeManager::lockActionFollowsSelectionAndEditors()
{
    Fixture fixture;
    QAction *lock = action("action_set_anchors_locked");
    fixture.select({});
    QVERIFY(!lock->isEnabled());
    QVERIFY(!lock->isChecked());

    fixture.anchor("A1")->insert("locked", true);
    // The flag was written directly to the anchor, so selecting anew is what brings the action up
    // to date.
    fixture.select({"A1"});
    QVERIFY(lock->isEnabled());
    QVERIFY(lock->isChecked());
    fixture.select({"A1", "A2"});
    QVERIFY(lock->isEnabled());
    // A1 is locked and A2 is not. The action shows as checked only when the whole selection is
    // locked.
    QVERIFY(!lock->isChecked());

    // While the coverage editor is on, the action is disabled but shown as checked, whatever is
    // selected. Even B1, which is neither selected nor in the current area, is marked as blocked.
    action("action_edit_coverage")->setChecked(true);
    QVERIFY(!lock->isEnabled());
    QVERIFY(lock->isChecked());
    QVERIFY(fixture.anchor("B1")->getBool("blocked"));
    action("action_edit_coverage")->setChecked(false);
    QVERIFY(lock->isEnabled());
    QVERIFY(!lock->isChecked());
    // Leaving the editor removes the entry instead of setting it to false, so the anchor is as it
    // was before.
    QVERIFY(!fixture.anchor("B1")->contains("blocked"));

    // Locking the selection from the action locks what is not locked yet.
    lock->trigger();
    QVERIFY(fixture.anchor("A2")->getBool("locked"));
    QVERIFY(fixture.anchor("A2")->isChanged());
    // A1 was locked already, so the command must not mark it as changed.
    QVERIFY(!fixture.anchor("A1")->isChanged());
}

void TestNodeManager::lockingFromOneAnchorsMenu()
{
    Fixture fixture;
    // Both anchors are selected, so locking A2 alone shows that the menu entry's uid takes
    // precedence over the selection.
    fixture.select({"A1", "A2"});
    QAction entry(QStringLiteral("Lock"));
    entry.setData(QStringLiteral("A2"));
    // onLockAnchor receives only the flag. As the scene is the context object of the connection,
    // Qt offers the triggered entry there as sender(), and the entry's data names A2.
    QObject::connect(&entry, &QAction::triggered, &fixture.scene, [&fixture] { fixture.scene.onLockAnchor(true); });
    entry.trigger();
    QVERIFY(fixture.anchor("A2")->getBool("locked"));
    QVERIFY(!fixture.anchor("A1")->getBool("locked"));
    // The shared action must not be left holding the uid of the one anchor once the command is
    // done.
    QVERIFY(action("action_set_anchors_locked")->data().toString().isEmpty());

    QAction unlock(QStringLiteral("Unlock"));
    unlock.setData(QStringLiteral("A2"));
    QObject::connect(&unlock, &QAction::triggered, &fixture.scene, [&fixture] { fixture.scene.onLockAnchor(false); });
    unlock.trigger();
    // Unlocking takes the same path with its own entry and the flag false, while the selection
    // still holds both anchors.
    QVERIFY(!fixture.anchor("A2")->getBool("locked"));
}

MORVANDE_TEST_MAIN(TestNodeManager)
#include "tst_nodemanager.moc"
