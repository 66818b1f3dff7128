/*
 * These tests drive the WinLocModule singleton through opening, selecting, committing and closing,
 * using documents built from short JSON texts and hand-made ClusterItem trees. Before each test or
 * data row the module is initialised again and the settings are emptied; afterwards the module is
 * cleared before the document it worked on is freed. Questions to the user are answered by scripts
 * set up before the call that asks, because open() and the confirm methods return once the answer
 * is in. Server cases add a simulated server whose request log shows what the module asked for.
 * What the module announces is read from signal spies created before the action under test.
 */
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "app/mystatusbar.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/plangeometry.h"
#include "document/sublocation.h"
#include "network/noderangesloader.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets a QVariant carry the pointer, which is how announcements() gets the item back out of a
// recorded signal.
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

// A1 and A2 have a mac and a full position in the hall. A3 has neither a mac nor a complete
// position and lies in another area, so a tree built for the hall leaves it out.
const char kHall[] = R"({"anchors": [
    {"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1500, "y": 2500, "z": 3000},
    {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 4500, "y": 2500, "z": 3000},
    {"name": "A3", "area": "Annex", "x": 100}]})";

// A module item standing for the anchor as the tree shows it, unchanged.
ClusterItem *itemFor(const Anchor *anchor, IProperties *parent, int type = ClusterItem::UnusedAnchor)
{
    // The item is created under its parent, which makes it part of the tree whose root is later
    // handed to the module.
    auto *item = new ClusterItem(type, parent);
    item->insert(QStringLiteral("item_uid"), anchor->getUID());
    // The positions pass through the same conversion the comparison in hasChanged() has to agree
    // with. A copy that differed by rounding would already count as an unsaved change and fail the
    // check made before any edit.
    item->insert(QStringLiteral("x2"), PlanGeometry::toMillimetres(anchor->value(QStringLiteral("loc_x"))));
    item->insert(QStringLiteral("y2"), PlanGeometry::toMillimetres(anchor->value(QStringLiteral("loc_y"))));
    item->insert(QStringLiteral("z"), PlanGeometry::toMillimetres(anchor->value(QStringLiteral("loc_z"))));
    // The lock state is copied too, since a changed lock alone is enough to make leaving ask.
    item->insert(QStringLiteral("item_locked"), anchor->getBool(QStringLiteral("locked")));
    return item;
}

// Answers every application message box with one button and keeps its text.
struct MessageAnswers
{
    // The handler captures this, so the object has to stay where it was built and alive for as
    // long as boxes may open. Tests put it in a block of its own to limit which calls it answers.
    explicit MessageAnswers(QDialogButtonBox::StandardButton button)
    {
        script.on<MessageDialog>([this, button](MessageDialog *box) {
            // Title and text are read before the click, because the click ends the dialog.
            titles.append(box->windowTitle());
            texts.append(box->findChild<QLabel *>(QStringLiteral("label_message"))->text());
            box->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(button)->click();
        });
    }
    ModalScript script;
    QStringList titles;
    QStringList texts;
};

// One recorded NotifyClustersEvent, reduced to the two arguments the tests compare.
struct Announcement
{
    int code;
    ClusterItem *item;
};

// Argument 0 of the signal is the sending object and is skipped; 1 is the code and 2 the item.
// Callers compare the item pointers without reading through them, so an entry stays usable even if
// its item has been freed since.
QList<Announcement> announcements(const QSignalSpy &spy)
{
    QList<Announcement> out;
    for (const QList<QVariant> &args : spy)
        out.append({args.at(1).toInt(), args.at(2).value<ClusterItem *>()});
    return out;
}

} // namespace

// Holds the document for the running test, while the module is a singleton shared by all of them.
// Whatever a test leaves behind in the module, the settings or the documents manager has to be
// undone in init() or cleanup(), both of which Qt Test also runs for each data row.
class TestWinLocModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void leavingAsksOnlyWithUnsavedChanges_data();
    void leavingAsksOnlyWithUnsavedChanges();
    void treeLookupsAndReplacement();
    void fileProjectOpensWithoutQuestions_data();
    void fileProjectOpensWithoutQuestions();
    void serverProjectWithoutStreamAsks_data();
    void serverProjectWithoutStreamAsks();
    void runningLocationServiceAsks_data();
    void runningLocationServiceAsks();
    void connectedProjectCollectsFromActiveNodes();
    void outdatedFirmwareAsksOnce();
    void reopeningSelectsTheLastCluster();
    void clearAnnouncesBeforeFreeing();
    void connectionsFollowTheMode();

private:
    // The instance is looked up on each use and not kept in a member, since InitInstance() is
    // called again before each test and once more inside connectionsFollowTheMode().
    WinLocModule *module() const { return WinLocModule::GetInstance(); }
    void makeCurrent(std::unique_ptr<Document> document);
    // A server project with one anchor in the hall, current, whose node says the location
    // service runs; with live, its stream is open.
    void openServerProject(SimFixture &sim, bool live);

    // Owns the document. The documents manager is given a plain pointer to it, so that pointer
    // must be taken back before this is reset.
    std::unique_ptr<Document> m_document;
};

void TestWinLocModule::initTestCase()
{
    // The types must be registered before a QSignalSpy records signals that carry them; without
    // that the spy cannot store the arguments.
    registerDocumentMetaTypes();
    qRegisterMetaType<ClusterItem *>();
    // Set once here and left in place for the whole run, so it holds for each test that opens a
    // connected project.
    NodeRangesLoader::setWaitDivisorForTests(100);
}

void TestWinLocModule::init()
{
    // No parent is given, so the instance does not depend on a window. Emptying the settings keeps
    // a stored value, such as a remembered answer or cluster, from reaching the next test.
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
}

void TestWinLocModule::cleanup()
{
    // The order matters: the module lets go of its tree while the document still exists, then the
    // manager forgets the pointer, and the document is freed last. This also runs after a failed
    // check, so it must cope with a test that stopped halfway.
    module()->clear();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

void TestWinLocModule::makeCurrent(std::unique_ptr<Document> document)
{
    // Ownership moves here first, so the pointer passed on belongs to a document that lives until
    // cleanup(). The argument is empty after the move and callers must go through m_document from
    // then on.
    m_document = std::move(document);
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
}

void TestWinLocModule::openServerProject(SimFixture &sim, bool live)
{
    QVERIFY(sim.start());
    // The nonzero sfd is what counts as a running location service;
    // connectedProjectCollectsFromActiveNodes() uses 0 and gets no question.
    auto document = DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001"}],
        "nodes": [{"mac": "00AA000000000001", "heard": 5, "params": {"sf": {"sfd": 500}}}]})");
    // Marks the project as coming from a server, which is what makes open() look at the connection
    // at all.
    document->setLoadFromServer();
    // Binding comes before makeCurrent() because the local pointer is empty once the document has
    // been moved.
    sim.bindDocument(document.get());
    makeCurrent(std::move(document));
    if (live)
        QVERIFY(sim.goLive(m_document.get()));
    // open() needs a current area or floor plan; with neither it would stop at its request to
    // select one and never reach the server questions.
    m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
}

// The change column names the item key to alter, with an empty string for no edit and "deleted" as
// a special case. The expected result of hasChanged() is not a column of its own: it follows from
// whether an answer is given.
void TestWinLocModule::leavingAsksOnlyWithUnsavedChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer"); // NoButton: no question expected
    QTest::addColumn<bool>("leaves");
    QTest::newRow("nothing unsaved") << "" << int(QMessageBox::NoButton) << true;
    QTest::newRow("moved, Yes") << "x2" << int(QMessageBox::Yes) << true;
    QTest::newRow("moved, No") << "x2" << int(QMessageBox::No) << false;
    QTest::newRow("raised, No") << "z" << int(QMessageBox::No) << false;
    QTest::newRow("locked, No") << "item_locked" << int(QMessageBox::No) << false;
    // The item is moved as well, but its uid no longer matches an anchor in the document, so there
    // is nothing to save and no question.
    QTest::newRow("anchor deleted meanwhile") << "deleted" << int(QMessageBox::NoButton) << true;
}

void TestWinLocModule::leavingAsksOnlyWithUnsavedChanges()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, leaves);
    makeCurrent(DocumentBuilder::build(kHall));
    // A1 hangs directly under the root as an unused anchor and A2 sits one level deeper in a
    // cluster. The edits below touch A2, so the comparison has to descend into clusters to notice
    // them.
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
    itemFor(DocumentBuilder::anchor(m_document.get(), "A1"), root);
    ClusterItem *member = itemFor(DocumentBuilder::anchor(m_document.get(), "A2"), cluster, ClusterItem::ClusterAnchor);
    module()->setCurrentRoot(root);
    // The starting point must be clean, otherwise the rows that expect a question would pass
    // without their edit.
    QVERIFY(!module()->hasChanged());
    // Each row makes a single kind of difference. For x2 and z it is one millimetre: A2 stored at
    // x 4500 becomes 4501, which already has to count as a change.
    if (change == QLatin1String("item_locked"))
        member->setLocked(true);
    else if (change == QLatin1String("deleted"))
        member->insert(QStringLiteral("item_uid"), QStringLiteral("gone"));
    else if (!change.isEmpty())
        member->insert(change, member->getInt(change) + 1);
    // Without this move the row would show only that an untouched item is ignored, not that a
    // changed one is ignored once its anchor is gone.
    if (change == QLatin1String("deleted"))
        member->insert(QStringLiteral("x2"), 1);
    QCOMPARE(module()->hasChanged(), answer != QMessageBox::NoButton);

    ScriptedPrompts prompts;
    if (answer != QMessageBox::NoButton)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    // Yes means leave and lose the changes, No means stay. With nothing unsaved the method returns
    // true without asking.
    QCOMPARE(module()->confirmCommitExit(nullptr), leaves);
    if (answer != QMessageBox::NoButton) {
        const ScriptedPrompts::Call &call = prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Exit"));
        QCOMPARE(call.text, QStringLiteral("Do you want to exit without saving your changes?"));
        QCOMPARE(call.icon, QMessageBox::Warning);
        // No is the default, so pressing Enter by accident keeps the user in the mode with the
        // changes intact.
        QCOMPARE(call.defaultButton, QMessageBox::No);
    }
}

void TestWinLocModule::treeLookupsAndReplacement()
{
    // The tree is a root, cluster 3 below it and one anchor below that, so both lookups have to
    // search beneath the root.
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
    cluster->insert(QStringLiteral("item_id"), 3);
    auto *anchor = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
    anchor->insert(QStringLiteral("item_uid"), QStringLiteral("a1"));
    module()->setCurrentRoot(root);
    module()->setSelection(nullptr, {anchor});

    QCOMPARE(module()->findItemByUID(QStringLiteral("a1")), anchor);
    QVERIFY(!module()->findItemByUID(QStringLiteral("nobody")));
    QCOMPARE(module()->findItemByID(3, root), cluster);
    // The selection holds the anchor and not the cluster, so the current cluster is found by going
    // up from the selected item.
    QCOMPARE(module()->getCurrentCluster(), cluster);

    // A new tree replaces the old one and drops the selection that pointed into it.
    module()->setCurrentRoot(new ClusterItem(ClusterItem::Root));
    QVERIFY(module()->getSelection().isEmpty());
    QVERIFY(!module()->findItemByUID(QStringLiteral("a1")));
    QVERIFY(WinLocModule::pre_open());
    // Without a document nothing opens and nothing is asked.
    ModalWatch watch;
    // init() and cleanup() leave no current document, and this test does not set one.
    QVERIFY(!module()->open());
    QVERIFY(watch.opened().isEmpty());
    module()->close();
    QVERIFY(!module()->getCurrentRoot());
}

void TestWinLocModule::fileProjectOpensWithoutQuestions_data()
{
    QTest::addColumn<QString>("current"); // "area", "plan" or "" for none
    QTest::addColumn<bool>("opens");
    QTest::newRow("area") << "area" << true;
    // A floor plan is as good as an area here: both rows expect the same current area, the Annex.
    QTest::newRow("floor plan") << "plan" << true;
    QTest::newRow("nothing current") << "" << false;
}

void TestWinLocModule::fileProjectOpensWithoutQuestions()
{
    QFETCH(QString, current);
    QFETCH(bool, opens);
    // The node already has a neighbour list. It is the data the last check looks for, since
    // opening a file project must not throw it away.
    makeCurrent(DocumentBuilder::build(R"({"anchors": [
        {"name": "A1", "area": "Annex", "mac": "00AA000000000001", "x": 1500}],
        "nodes": [{"mac": "00AA000000000001", "heard": 5, "params": {"nbrs": [{"addr": "0002", "lqi": 80}]}}]})"));
    PlaceModel *places = m_document->getPlaceModel();
    SubLocation *annex = DocumentBuilder::area(m_document.get(), "Annex");
    if (current == QLatin1String("area"))
        places->setCurrentObject(annex);
    else if (current == QLatin1String("plan"))
        places->setCurrentObject(DocumentBuilder::plan(m_document.get(), "Annex"));

    // The spy and the watchers are in place before open(), because the announcements and any
    // dialogs happen while it runs.
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    ModalWatch watch;
    ScriptedPrompts prompts;
    if (!opens)
        prompts.answerMessage(QMessageBox::Cancel);
    QCOMPARE(module()->open(), opens);
    QVERIFY(watch.opened().isEmpty());

    // A refused open leaves no root and announces nothing. The row returns here because the checks
    // below read through the root.
    if (!opens) {
        QVERIFY(!prompts.calls().isEmpty());
        const ScriptedPrompts::Call &call = prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Self-localization"));
        QCOMPARE(call.text, QStringLiteral("Please select an area to open WIN localization!"));
        QCOMPARE(int(call.buttons), int(QMessageBox::Cancel));
        QVERIFY(!module()->getCurrentRoot());
        QVERIFY(notices.isEmpty());
        return;
    }
    QVERIFY(prompts.calls().isEmpty());
    QCOMPARE(module()->getCurrentArea(), annex);
    QVERIFY(module()->isLoadedFromFile());
    // The offset is not simply the position of the anchor: the only one in the area stands at x
    // 1500, yet 1000 is expected.
    QCOMPARE(module()->getCurrentAreaOffsetX(), 1000);
    ClusterItem *root = module()->getCurrentRoot();
    QVERIFY(root);
    QCOMPARE(root->getItemUID(), annex->getUID());
    QCOMPARE(root->getItemName(), QStringLiteral("Annex"));
    // The order is part of the contract. Clear comes first and carries no item, so views drop what
    // they hold; Refresh then brings the new root for them to build from.
    const QList<Announcement> seen = announcements(notices);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).code, int(Clear));
    QVERIFY(!seen.at(0).item);
    QCOMPARE(seen.at(1).code, int(Refresh));
    QCOMPARE(seen.at(1).item, root);
    // What the nodes already told stays: a file project builds from it.
    QVERIFY(DocumentBuilder::node(m_document.get(), "00AA000000000001")->getParameters()->contains("nbrs"));
}

void TestWinLocModule::serverProjectWithoutStreamAsks_data()
{
    // The button travels as an int, a type Qt Test can store without a further metatype
    // declaration, and is cast back when the answer is scripted.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("No") << int(QMessageBox::No) << false;
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    // What the question returns when the program is told to end while it is open.
    QTest::newRow("no answer") << int(QMessageBox::NoButton) << false;
}

void TestWinLocModule::serverProjectWithoutStreamAsks()
{
    QFETCH(int, button);
    QFETCH(bool, opens);
    SimFixture sim;
    // The running location service would ask as well, but not without a connection.
    openServerProject(sim, false);

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(button));
    // Just Yes opens. NoButton has to be treated like No, otherwise a program that is shutting
    // down would go on to build a tree.
    QCOMPARE(module()->open(), opens);
    QVERIFY(!prompts.calls().isEmpty());
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Self-localization"));
    QCOMPARE(call.text,
             QStringLiteral(
                 "You don't have an active connection to the server. You cannot use self-localization without a "
                 "connection. You can still manually move anchors in WIN localization mode.\nWould you like to "
                 "continue?"));
    QCOMPARE(int(call.buttons), int(QMessageBox::Yes | QMessageBox::No));
    // Agreeing to continue does not create a connection: the module opens, but stays in the state
    // where anchors can only be moved by hand.
    QVERIFY(!module()->isServerConnected());
    QCOMPARE(module()->getCurrentRoot() != nullptr, opens);
}

// Apply is the button relabelled "Open LSB". It gives up on opening this mode and starts the other
// command instead, so its row has opens false and lsbOpened true.
void TestWinLocModule::runningLocationServiceAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("lsbOpened");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("Open LSB") << int(QMessageBox::Apply) << false << true;
    QTest::newRow("Continue") << int(QMessageBox::Yes) << true << false;
}

void TestWinLocModule::runningLocationServiceAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, opens);
    QFETCH(bool, lsbOpened);
    SimFixture sim;
    openServerProject(sim, true);
    // The location-service command as the document workspace registers it.
    QAction lsb;
    lsb.setObjectName(QStringLiteral("action_lsb"));
    ActionManager::getInstance()->bindButton(nullptr, &lsb);
    QSignalSpy lsbTriggered(&lsb, &QAction::triggered);

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    QCOMPARE(module()->open(), opens);

    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Self-localization"));
    QCOMPARE(call.text, QStringLiteral("LSB is currently running.\nThis may adversely affect the correct loading of "
                                       "range reports! Do you want to continue?"));
    QCOMPARE(call.icon, QMessageBox::Warning);
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::Apply | QMessageBox::Cancel);
    QCOMPARE(call.defaultButton, QMessageBox::Cancel);
    QCOMPARE(call.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Continue"));
    QCOMPARE(call.buttonTexts.value(QMessageBox::Apply), QStringLiteral("Open LSB"));
    // The command must run once for "Open LSB" and not at all for the other two answers.
    QCOMPARE(lsbTriggered.size(), lsbOpened ? 1 : 0);
    if (lsbOpened)
        QCOMPARE(lsbTriggered.first().first().toBool(), true);
    // The stream stays open whatever the answer was, including Cancel.
    QVERIFY(module()->isServerConnected());
}

void TestWinLocModule::connectedProjectCollectsFromActiveNodes()
{
    SimFixture sim;
    QVERIFY(sim.start());
    sim.server().nodes()->setHeartbeatIntervalMs(0);
    // Two active nodes, one heard long ago; the location service is off.
    auto document = DocumentBuilder::build(R"({"anchors": [
        {"name": "A1", "area": "Hall", "mac": "00AA000000000001"},
        {"name": "A2", "area": "Hall", "mac": "00AA000000000002"},
        {"name": "A3", "area": "Hall", "mac": "00AA000000000003"}],
        "nodes": [
        {"mac": "00AA000000000001", "heard": 5, "params": {"sf": {"sfd": 0}, "nbrs": [{"addr": "0009"}]}},
        {"mac": "00AA000000000002", "heard": 100, "params": {"sf": {"sfd": 0}, "range_report": {"ts": 1}}},
        {"mac": "00AA000000000003", "heard": 500, "params": {"sf": {"sfd": 0}, "nbrs": [{"addr": "0009"}]}}]})");
    // The nodes were heard 5, 100 and 500 ago: the first two count as active and the third does
    // not. All three start with a neighbour list or a range report, so what open() removes can be
    // told from what was never there.
    document->setLoadFromServer();
    sim.bindDocument(document.get());
    makeCurrent(std::move(document));
    QVERIFY(sim.goLive(m_document.get()));
    m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
    // Emptied after going live, so requests made while connecting are not mistaken for those of
    // open().
    sim.server().clearRequestLog();

    ScriptedPrompts prompts;
    QVERIFY(module()->open());
    QVERIFY(prompts.calls().isEmpty());
    QVERIFY(module()->isServerConnected());
    QVERIFY(!module()->isLoadedFromFile());
    // Only what the nodes said just now counts; the silent node keeps nothing.
    const NodeParameters *stale = DocumentBuilder::node(m_document.get(), "00AA000000000003")->getParameters();
    QVERIFY(!stale->contains("nbrs") && !stale->contains("range_report"));
    // The area's stored ranges were read, and each active node was asked for its report.
    QVERIFY(!sim.server().requests(QStringLiteral("GET"), QStringLiteral("api/range_measurement")).isEmpty());
    QStringList asked;
    // Each posted message is a string of characters. The ones of interest have 8000 at offset 10
    // and end in the 16 characters of a node's mac.
    for (const SimRequest &request :
         sim.server().requests(QStringLiteral("POST"), QStringLiteral("api/win_message_que/create.json/"))) {
        const QString frame = request.json().object().value(QStringLiteral("message")).toString();
        // The length test fits the layout: 10 characters, then 4, then 16 make 30. In a shorter
        // string the last 16 would overlap the part compared before them.
        if (frame.size() >= 30 && frame.mid(10, 4) == QLatin1String("8000"))
            asked.append(frame.right(16));
    }
    // A node may be asked more than once and in no fixed order, so the list is reduced and sorted
    // before comparing. Node 3 must be missing, as it was silent too long.
    asked.removeDuplicates();
    asked.sort();
    QCOMPARE(asked, (QStringList{QStringLiteral("00AA000000000001"), QStringLiteral("00AA000000000002")}));
}

void TestWinLocModule::outdatedFirmwareAsksOnce()
{
    // The nodes differ in hardware and firmware. Versions 5.7.1 on hardware 4 and 5.7.0 on
    // hardware 7 count as outdated, while 5.7.2 on hardware 4 does not, so the message should name
    // the first and third.
    makeCurrent(DocumentBuilder::build(R"({"nodes": [
        {"mac": "00AA000000000001", "params": {"hw_info": {"ver": 4, "rev": 3}, "fw_str": "5.7.1"}},
        {"mac": "00AA000000000002", "params": {"hw_info": {"ver": 4, "rev": 3}, "fw_str": "5.7.2"}},
        {"mac": "00AA000000000003", "params": {"hw_info": {"ver": 7, "rev": 1}, "fw_str": "5.7.0"}}]})"));
    const QList<DataNode *> nodes{DocumentBuilder::node(m_document.get(), "00AA000000000001"),
                                  DocumentBuilder::node(m_document.get(), "00AA000000000002"),
                                  DocumentBuilder::node(m_document.get(), "00AA000000000003")};
    {
        // The block ends the script's life before the next call, which has to get by without an
        // answer.
        MessageAnswers answers(QDialogButtonBox::No);
        QVERIFY(!module()->confirmOldVersion(nodes));
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Range reports")});
        QCOMPARE(answers.texts.first(),
                 QStringLiteral("The following anchors have an outdated firmware version. Fetching range "
                                "information may take some time.\n00AA000000000001, 00AA000000000003\nWould you "
                                "like to continue?"));
    }
    // With no outdated node in the list the method returns true without a question.
    QVERIFY(module()->confirmOldVersion({nodes.at(1)}));
    {
        ModalScript script;
        // The box has to be ticked before Yes is clicked, because the click closes the dialog and
        // its state is read from then on.
        script.on<MessageDialog>([](MessageDialog *box) {
            box->findChild<QCheckBox *>(QStringLiteral("checkbox"))->setChecked(true);
            box->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(QDialogButtonBox::Yes)->click();
        });
        QVERIFY(module()->confirmOldVersion(nodes));
    }
    // Ticked once, the question answers by itself.
    ModalWatch watch;
    QVERIFY(module()->confirmOldVersion(nodes));
    QVERIFY(watch.opened().isEmpty());
}

void TestWinLocModule::reopeningSelectsTheLastCluster()
{
    // Builds a root with one cluster per id, each holding a single anchor. Only the anchor in
    // cluster 2 is locked, and the clusters themselves are given no lock state here.
    const auto tree = [](QList<int> ids) {
        auto *root = new ClusterItem(ClusterItem::Root);
        for (int id : ids) {
            auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
            cluster->insert(QStringLiteral("item_id"), id);
            auto *anchor = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
            anchor->setLocked(id == 2);
        }
        return root;
    };
    module()->setCurrentRoot(tree({1, 2, 3}));
    // With nothing remembered yet the first cluster is selected.
    module()->post_open();
    QCOMPARE(module()->getCurrentCluster()->getItemID(), 1);
    // The tree builder locks just the anchor; the 2 on its cluster is derived from it, as all of
    // that cluster's anchors are locked.
    QCOMPARE(module()->findItemByID(2, module()->getCurrentRoot())->getInt(QStringLiteral("item_locked")), 2);
    // close() has to remember this choice by id, because the tree and the selected item do not
    // outlive it.
    module()->setSelection(nullptr, {module()->findItemByID(2, module()->getCurrentRoot())});
    module()->close();

    module()->setCurrentRoot(tree({1, 2}));
    module()->post_open();
    // Cluster 2 of the new tree is a different object with the same id, and it is preferred to the
    // first one.
    QCOMPARE(module()->getCurrentCluster()->getItemID(), 2);
    module()->close();
    module()->setCurrentRoot(tree({1, 3}));
    module()->post_open();
    // The remembered id 2 is not in a tree of 1 and 3, so the choice falls back to the first
    // cluster.
    QCOMPARE(module()->getCurrentCluster()->getItemID(), 1);
}

void TestWinLocModule::clearAnnouncesBeforeFreeing()
{
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *anchor = new ClusterItem(ClusterItem::UnusedAnchor, root);
    anchor->insert(QStringLiteral("item_uid"), QStringLiteral("a1"));
    module()->setCurrentRoot(root);
    module()->setSelection(nullptr, {anchor});
    // A view that still holds the item reads it when told to drop it.
    QString seenUid;
    QSignalSpy finished(module(), &WinLocModule::FinishProgress);
    // Sender and receiver share a thread, so the handler runs inside clear() at the moment of the
    // signal. Reading the anchor there works only if the items are freed after the announcement,
    // and the uid it gets is the proof.
    connect(module(), &WinLocModule::NotifyClustersEvent, this, [&](QObject *, eNotify code, ClusterItem *) {
        if (code == Clear)
            seenUid = anchor->getItemUID();
    });
    module()->clear();
    QCOMPARE(seenUid, QStringLiteral("a1"));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!module()->getCurrentRoot());
    QVERIFY(module()->getSelection().isEmpty());
    // Nothing open: nothing to announce.
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    // The root is already gone, so a second call must be harmless and silent. cleanup() relies on
    // this, as it clears again after each test.
    module()->clear();
    QVERIFY(notices.isEmpty());
}

void TestWinLocModule::connectionsFollowTheMode()
{
    // Building the window sets up a module instance with the window as its parent, in place of the
    // one from init(). The pointer is therefore fetched after the window exists.
    MainWindow window;
    WinLocModule *winloc = WinLocModule::GetInstance();
    QCOMPARE(winloc->parent(), &window);
    MyStatusBar *bar = window.getStatusBar();
    QAction *reset = window.findChild<QAction *>(QStringLiteral("action_winloc_reset"));
    QAction *errors = window.findChild<QAction *>(QStringLiteral("action_winloc_errors"));
    QAction *hflip = window.findChild<QAction *>(QStringLiteral("action_winloc_hflip"));
    QVERIFY(reset && errors && hflip);

    // Called twice on purpose, as a mode may be entered again without being left.
    winloc->setConnection(true, &window);
    winloc->setConnection(true, &window);
    // One connection each, however often connected.
    QVERIFY(disconnect(winloc, &WinLocModule::StartProgress, bar, &MyStatusBar::onStartProgress));
    QVERIFY(!disconnect(winloc, &WinLocModule::StartProgress, bar, &MyStatusBar::onStartProgress));
    QVERIFY(disconnect(bar, &MyStatusBar::CancelProgress, winloc, &WinLocModule::onCancelProgress));
    QVERIFY(!disconnect(bar, &MyStatusBar::CancelProgress, winloc, &WinLocModule::onCancelProgress));
    winloc->setConnection(true, &window);
    QVERIFY(disconnect(hflip, &QAction::triggered, winloc, &WinLocModule::onActionHFlipCluster));
    // Restores the flip command removed by the check above, so the closing checks start from a
    // fully connected module.
    winloc->setConnection(true, &window);

    // The errors command shows the errors (the clusters window's box) and springs back.
    QSignalSpy shown(winloc, &WinLocModule::ShowErrors);
    {
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        // setChecked() emits toggled but not triggered, so this is the path a state change takes.
        // The message box runs inside the call, and its answer must be scripted beforehand.
        errors->setChecked(true);
        QCOMPARE(prompts.calls().size(), 1);
    }
    // Springing back changes the checked state a second time, but must not show the errors again.
    QCOMPARE(shown.size(), 1);
    QVERIFY(!errors->isChecked());

    QSignalSpy finished(winloc, &WinLocModule::FinishProgress);
    // The module needs an open tree for close() to have something to end and report as finished.
    winloc->setCurrentRoot(new ClusterItem(ClusterItem::Root));
    winloc->close();
    QCOMPARE(finished.size(), 1);
    // Both calls must find nothing to remove: close() has already taken down the connections made
    // for the mode.
    QVERIFY(!disconnect(reset, &QAction::triggered, winloc, &WinLocModule::onActionReset));
    QVERIFY(!disconnect(winloc, &WinLocModule::StartProgress, bar, &MyStatusBar::onStartProgress));
    // The command still changes its state after closing, but the count stays at 1 because the
    // module no longer listens.
    errors->setChecked(true);
    QCOMPARE(shown.size(), 1);
    errors->setChecked(false);
    // The module is a child of the window, and Qt deletes children with their parent. A parentless
    // instance is set up while the window still exists, because cleanup() goes on using the module
    // afterwards.
    WinLocModule::InitInstance(nullptr);
}

MORVANDE_TEST_MAIN(TestWinLocModule)
#include "tst_winlocmodule.moc"
