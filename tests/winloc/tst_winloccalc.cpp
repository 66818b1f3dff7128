/*
 * Drives the self-localisation module through its calculation, saving, reset, range request and
 * toggle commands, with small item trees built by hand and with dialogs answered by scripts. A
 * test builds a Tree, hands its root to the module with setCurrentRoot(), starts a command through
 * a method or a registered action, then compares items, signals and dialog texts. In the
 * calculation tests a ScriptedCalculator mostly stands in for the solver and copies what it was
 * given into m_seen, which the test reads afterwards. The module, the settings, the action
 * registry and the current document are shared singletons, so init() and cleanup() bring module,
 * settings and document back to a known state around each test.
 */
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "app/actionmanager.h"
#include "app/messagedialog.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "winloc/clusteritem.h"
#include "winloc/winloccalculatorbase.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

// Lets a QVariant carry the pointer: the reset test reads the item out of a recorded signal with
// value<ClusterItem *>(). The macro has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

using Calc = WinLocCalculatorBase;

// A calculator whose solving step the test writes; what it was handed is kept after the
// module has deleted it.
class ScriptedCalculator : public WinLocCalculatorBase
{
public:
    // Belongs to the test object rather than to the calculator, so the tests can read it once a
    // run is over.
    struct Seen
    {
        // The three containers hold the input of the latest solve() and are overwritten by the
        // next one; the two counters add up over the runs until init() empties the record.
        QHash<QString, Device> devices;
        QList<Range> ranges;
        QHash<int, QStringList> clusters;
        int made = 0;
        int solved = 0;
    };
    // The record is borrowed and must outlive the calculator. The script may be an empty function,
    // which solve() checks for.
    ScriptedCalculator(Seen *seen, std::function<bool(Calc &)> script)
        : m_seen(seen)
        , m_script(std::move(script))
    {
        // Counted on construction, apart from solved, so a test can tell a run refused before a
        // solver was made from one whose solver failed.
        ++m_seen->made;
    }
    bool solve() override
    {
        // The input is copied before the script runs. place() appends to the same device list, so
        // a later copy would show results as input: G would appear at (1500, 2500) instead of (0,
        // 0).
        ++m_seen->solved;
        m_seen->devices = devices();
        m_seen->ranges = ranges();
        m_seen->clusters = clusters();
        // With an empty script the run counts as solved once but reports failure.
        return m_script ? m_script(*this) : false;
    }
    // Solvers write their results into the devices they were given.
    void place(const QString &mac, int x, int y)
    {
        // Starting from the device as handed over keeps its other fields, such as height and
        // flags. The address must be one of those handed over, because value() gives a default
        // device for an unknown key.
        Device device = devices().value(mac);
        device.x = x;
        device.y = y;
        appendDevice(device);
    }

private:
    Seen *m_seen;
    std::function<bool(Calc &)> m_script;
};

// Common start of the made-up addresses: anchor "A" gets "00AA00000000A". Tree::anchor() and
// Tree::range() both build addresses this way, which is what ties a range to its two anchors.
const QString kMac = QStringLiteral("00AA00000000");

// Builds the item tree that the module works on: clusters below the root, anchors and ranges below
// a cluster, unused anchors directly below the root. The parent passed in decides where an item
// lands, so the static helpers need no tree of their own.
struct Tree
{
    ClusterItem *root = new ClusterItem(ClusterItem::Root);

    ClusterItem *cluster(int id)
    {
        auto *item = new ClusterItem(ClusterItem::Cluster, root);
        // The number given here is the one the tests meet again in "cluster #2" of the
        // confirmation text and as the key of the clusters handed to the solver.
        WinLocModule::updateClusterItem(item, id);
        return item;
    }
    // The stored place (x1, y1) and the working place (x2, y2) start out equal, so a new anchor
    // counts as not moved. Tests then change the working place, and a reset goes back to the
    // stored one.
    static ClusterItem *anchor(IProperties *parent, const QString &name, QPoint at = {}, bool locked = false,
                               bool checked = false, int type = ClusterItem::ClusterAnchor)
    {
        auto *item = new ClusterItem(type, parent);
        item->insert("item_uid", name);
        item->insert("mac", kMac + name);
        item->insert("x1", at.x());
        item->insert("y1", at.y());
        item->insert("x2", at.x());
        item->insert("y2", at.y());
        item->insert("z", 2500);
        item->insert("item_locked", locked);
        // The tick is kept as a number, 2 or 0, unlike the lock, which is a bool. The two are
        // independent: an anchor can be locked and checked at once.
        item->insert("item_checked", checked ? 2 : 0);
        return item;
    }
    // The value is written both as the measurement of side a and as the resulting range, each with
    // a deviation of 20; nothing is written for side b. The names must match those given to
    // anchor() for the range to find its ends.
    static ClusterItem *range(ClusterItem *cluster, const QString &a, const QString &b, int range, bool dismissed = false)
    {
        auto *item = new ClusterItem(ClusterItem::Range, cluster);
        item->insert("mac_a", kMac + a);
        item->insert("mac_b", kMac + b);
        item->insert("range_a", range);
        item->insert("std_a", 20);
        item->insert("range", range);
        item->insert("std", 20);
        // Written just for dismissed ranges, so an ordinary one lacks the key altogether, and the
        // module has to read a missing key as not dismissed.
        if (dismissed)
            item->insert("dismissed", true);
        return item;
    }
};

// Answers every application message box with one button and keeps what it showed.
struct MessageAnswers
{
    // The handler keeps a pointer to this object, so it must stay alive and in place until the
    // command under test has returned. The chosen button has to exist on the box, since button()
    // returns null for one that does not.
    explicit MessageAnswers(QDialogButtonBox::StandardButton button)
    {
        script.on<MessageDialog>([this, button](MessageDialog *box) {
            // Title and text are taken before the click, while the box is still open.
            titles.append(box->windowTitle());
            texts.append(box->findChild<QLabel *>(QStringLiteral("label_message"))->text());
            box->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(button)->click();
        });
    }
    ModalScript script;
    QStringList titles;
    QStringList texts;
};

// The module's signals of a run, in order, as short words.
struct RunLog
{
    // The handlers run inside the emitting call, so the list keeps the order of the signals.
    // Create the log after the set-up and before the command, or signals of the set-up mix into
    // the run.
    explicit RunLog(WinLocModule *module)
    {
        QObject::connect(module, &WinLocModule::CalculateStart, &context, [this] { events.append("start"); });
        QObject::connect(module, &WinLocModule::CalculateFinish, &context,
                         [this](bool ok) { events.append(ok ? "finish ok" : "finish failed"); });
        QObject::connect(module, &WinLocModule::NotifyClustersEvent, &context,
                         [this](QObject *, eNotify code, ClusterItem *item) {
                             // The code goes in as its number and a null item adds " none": code 5
                             // without an item reads "notify 5 none".
                             events.append(QStringLiteral("notify %1%2").arg(code).arg(item ? "" : " none"));
                         });
    }
    // Receiver of the connections: they end when the log is destroyed, so a signal sent later
    // cannot reach a list that is gone.
    QObject context;
    QStringList events;
};

} // namespace

// QtTest feeds the rows of a method ending in _data to the test of the same name, and runs init()
// and cleanup() around each row as well as around each plain test.
class TestWinLocCalc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusedChoices_data();
    void refusedChoices();
    void confirmationCountsLockedAnchorsEverywhere();
    void successfulRunWritesSelectedAnchors();
    void failedRunKeepsPositionsAndListsErrors();
    void solverRefusalReachesTheErrorList();
    void savingWritesOnlyWhatChanged();
    void resetReturnsToStoredPositions();
    void resetIsAskedThroughThePromptService_data();
    void resetIsAskedThroughThePromptService();
    void saveCommandsSaveFirstAndNeedTheirCommand();
    void rangeRequestAsksForTheSelectedAnchors_data();
    void rangeRequestAsksForTheSelectedAnchors();
    void togglesActAndAnnounce();
    void cancelStopsARangeCollection();

private:
    // Fetched on each use instead of being kept in a member, because init() calls InitInstance()
    // before each test.
    WinLocModule *module() const { return WinLocModule::GetInstance(); }
    QAction *registered(const char *name, bool checkable);
    // The factory of the module's runs: scripted calculators reporting into m_seen.
    void scriptSolver(std::function<bool(Calc &)> script);

    // Filled by the scripted calculators through the pointer that scriptSolver() gives them.
    ScriptedCalculator::Seen m_seen;
    // Owned here, while DocumentsManager holds it as the current document; cleanup() therefore
    // withdraws it there before releasing it.
    std::unique_ptr<Document> m_document;
};

void TestWinLocCalc::initTestCase()
{
    registerDocumentMetaTypes();
    qRegisterMetaType<ClusterItem *>();
}

void TestWinLocCalc::init()
{
    // Settings are cleared because a "do not show" entry left by an earlier test would suppress
    // the dialog that the next one waits for.
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
    m_seen = {};
}

void TestWinLocCalc::cleanup()
{
    // The order matters: the commands are disconnected first, then the module drops its tree, and
    // the document stops being current before it is destroyed, so that the manager is not left
    // pointing at a dead object.
    module()->setConnection(false, nullptr);
    module()->clear();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

// Returns the registered action of that name, or makes and registers one. The action is a child of
// the test object and outlives the single test, so a later test gets the same one with the checked
// state it was left in; checkable then has no effect. Tests register their commands before
// setConnection(true), which hooks the module up to them.
QAction *TestWinLocCalc::registered(const char *name, bool checkable)
{
    if (QAction *existing = ActionManager::getInstance()->findAction(QString::fromLatin1(name)))
        return existing;
    auto *action = new QAction(QString::fromLatin1(name), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    ActionManager::getInstance()->bindButton(nullptr, action);
    return action;
}

void TestWinLocCalc::scriptSolver(std::function<bool(Calc &)> script)
{
    // The script is copied into each calculator the factory makes, so several runs can share one
    // script. Locals it captures by reference must live until the last of these runs.
    module()->setCalculatorFactory([this, script] { return new ScriptedCalculator(&m_seen, script); });
}

void TestWinLocCalc::refusedChoices_data()
{
    // Each row breaks one rule. In the first three rows the checked and locked anchors number at
    // least three, so the minimum checked by the last row cannot be what refuses them.
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Cluster #1 holds A, B, C; cluster #2 holds D, E; F is unused.
    QTest::newRow("unused anchor checked, with a cluster")
        << QStringList{"F", "A"} << QStringList{"B", "C"} << "Error"
        << "Unused items are checked but cannot be calculated.";
    // Three locked anchors would satisfy the minimum, but without a checked one there is nothing
    // to calculate.
    QTest::newRow("nothing checked") << QStringList{} << QStringList{"A", "B", "C"} << "Error"
                                     << "Please select a cluster to proceed.";
    // A comes from cluster #1 and D from cluster #2; with B and C locked the total is four.
    QTest::newRow("two clusters") << QStringList{"A", "D"} << QStringList{"B", "C"} << "Error"
                                  << "Action could not be performed. You have selected items from more than one cluster.";
    // One checked and one locked anchor make two, one short of the minimum. This refusal carries
    // the title of the mode instead of "Error".
    QTest::newRow("two anchors in all") << QStringList{"A"} << QStringList{"D"} << "WIN localization"
                                        << "At least three anchors total must be selected or locked to use "
                                           "self-localization.";
}

void TestWinLocCalc::refusedChoices()
{
    QFETCH(QStringList, checked);
    QFETCH(QStringList, locked);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Tree tree;
    ClusterItem *first = tree.cluster(1);
    ClusterItem *second = tree.cluster(2);
    QHash<QString, ClusterItem *> items;
    for (const char *name : {"A", "B", "C", "D", "E", "F"}) {
        // F matches neither group and gets a null parent, which the next statements turn into an
        // unused anchor directly below the root.
        IProperties *parent = QByteArray("ABC").contains(*name) ? first : (QByteArray("DE").contains(*name) ? second : nullptr);
        const QString id = QString::fromLatin1(name);
        items.insert(id, Tree::anchor(parent ? parent : tree.root, id, {}, locked.contains(id), checked.contains(id),
                                      parent ? ClusterItem::ClusterAnchor : ClusterItem::UnusedAnchor));
    }
    module()->setCurrentRoot(tree.root);
    scriptSolver({});
    VornSetting::getInstance()->insert("do_not_show_calc", true); // refusals are shown all the same
    RunLog log(module());
    MessageAnswers answers(QDialogButtonBox::Cancel);
    module()->calculate();
    QCOMPARE(answers.titles, QStringList{title});
    QCOMPARE(answers.texts, QStringList{text});
    // A refusal still sends the start and finish pair, and finishes with true: it is not a failed
    // calculation. Listeners that wait for the end of a run can rely on the pair.
    QCOMPARE(log.events, (QStringList{"start", "finish ok"}));
    QCOMPARE(m_seen.made, 0);
    QVERIFY(module()->getLastErrors().isEmpty());
}

// The minimum is met across clusters: D is checked in cluster #2, A and B are locked in cluster
// #1, which makes 1 + 2 = 3. E is neither checked nor locked and does not count.
void TestWinLocCalc::confirmationCountsLockedAnchorsEverywhere()
{
    Tree tree;
    ClusterItem *first = tree.cluster(1);
    Tree::anchor(first, "A", {}, true);
    Tree::anchor(first, "B", {}, true);
    ClusterItem *second = tree.cluster(2);
    Tree::anchor(second, "D", {}, false, true);
    Tree::anchor(second, "E");
    module()->setCurrentRoot(tree.root);
    scriptSolver({});
    RunLog log(module());
    {
        MessageAnswers answers(QDialogButtonBox::No);
        module()->calculate();
        QCOMPARE(answers.titles, QStringList{"WIN localization"});
        QCOMPARE(answers.texts, QStringList{"Self-localization will begin with 1 selected anchor from cluster #2, "
                                            "including 2 locked anchors.\nDo you want to proceed?"});
    }
    // Declining ends the run like a refusal does: finished with true, and no calculator made.
    QCOMPARE(log.events, (QStringList{"start", "finish ok"}));
    QCOMPARE(m_seen.made, 0);

    // Ticking "Do not show this message again" and going on: later runs start at once.
    {
        // The box is ticked before Yes is pressed, as the choice is to be remembered with the
        // answer that closes the box.
        ModalScript script;
        script.on<MessageDialog>([](MessageDialog *box) {
            box->findChild<QCheckBox *>(QStringLiteral("checkbox"))->setChecked(true);
            box->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(QDialogButtonBox::Yes)->click();
        });
        module()->calculate();
    }
    QCOMPARE(m_seen.solved, 1);
    // Watches for dialogs without answering them; the run after the tick must open none. The
    // solver count then goes from 1 to 2, since the record is kept within a test.
    ModalWatch watch;
    module()->calculate();
    QVERIFY(watch.opened().isEmpty());
    QCOMPARE(m_seen.solved, 2);
}

// Follows one run from the tree to the solver and back. Five anchors cover the cases: D locked and
// checked, E locked, G and K checked, H neither.
void TestWinLocCalc::successfulRunWritesSelectedAnchors()
{
    Tree tree;
    ClusterItem *cluster = tree.cluster(2);
    ClusterItem *d = Tree::anchor(cluster, "D", {100, 200}, true, true);
    Tree::anchor(cluster, "E", {3000, 0}, true);
    ClusterItem *g = Tree::anchor(cluster, "G", {777, 888}, false, true);
    ClusterItem *h = Tree::anchor(cluster, "H", {5, 6});
    // Blanks and small letters on purpose: the solver must get the address in the same form as the
    // ranges use, or G to H would not find its end.
    h->insert("mac", QStringLiteral(" 00aa00000000h "));
    ClusterItem *k = Tree::anchor(cluster, "K", {7, 8}, false, true);
    module()->setCurrentRoot(tree.root);
    // K has reported its ranges; G has not.
    module()->onLoadRangesResponse(kMac + "K", QJsonObject{{"ranges", QJsonArray{}}});
    // Three ranges are made and the one from E to G is dismissed, so two are to reach the solver,
    // this one first.
    ClusterItem *dg = Tree::range(cluster, "D", "G", 3000);
    Tree::range(cluster, "E", "G", 1, true);
    Tree::range(cluster, "G", "H", 2000);
    VornSetting::getInstance()->insert("do_not_show_calc", true);

    scriptSolver([](Calc &calc) {
        // The cast holds because the factory set by scriptSolver() makes nothing but
        // ScriptedCalculator objects.
        auto &solver = static_cast<ScriptedCalculator &>(calc);
        solver.place(kMac + "G", 1500, 2500);
        solver.place(kMac + "K", -40, -50);
        solver.place(kMac + "H", 999, 999); // not selected: never written back
        return true;
    });
    RunLog log(module());
    ModalWatch watch;
    module()->calculate();
    QVERIFY(watch.opened().isEmpty());

    // What the solver was handed.
    QCOMPARE(m_seen.devices.size(), 5);
    // A locked anchor is handed over with its coordinates, as the fixed reference for the others.
    const Calc::Device locked = m_seen.devices.value(kMac + "D");
    QCOMPARE(QPoint(locked.x, locked.y), QPoint(100, 200));
    QVERIFY(locked.locked && locked.selected);
    const Calc::Device sought = m_seen.devices.value(kMac + "G");
    // An anchor to be found goes in at (0, 0), not at its working place (777, 888), so the solver
    // cannot lean on the old position. Its height is still passed on.
    QCOMPARE(QPoint(sought.x, sought.y), QPoint(0, 0));
    QVERIFY(!sought.locked && sought.selected);
    QCOMPARE(sought.z, 2500);
    QVERIFY(m_seen.devices.contains(kMac + "H")); // trimmed and upper-cased
    QVERIFY(!m_seen.devices.value(kMac + "H").selected);
    // G alone is listed: D is checked but locked, E and H are not checked, and K, which has
    // reported and stands in no range, is left out as well.
    QCOMPARE(m_seen.clusters, (QHash<int, QStringList>{{2, {kMac + "G"}}}));
    QCOMPARE(m_seen.ranges.size(), 2);
    QCOMPARE(m_seen.ranges.first().range, 3000);
    QCOMPARE(m_seen.ranges.first().std, 20);

    // What came back.
    QCOMPARE(g->getPosition2(), QPointF(1500, 2500));
    QCOMPARE(k->getPosition2(), QPointF(-40, -50));
    QCOMPARE(h->getPosition2(), QPointF(5, 6));
    // D was checked too, but its lock keeps it where it was.
    QCOMPARE(d->getPosition2(), QPointF(100, 200));
    // The bias is the measured range less the distance between the new places. From D (100, 200)
    // to G (1500, 2500) that is hypot(1400, 2300), about 2692.6, so the bias is about 3000 -
    // 2692.6 = 307.4.
    const double planned = std::hypot(1500 - 100, 2500 - 200);
    QCOMPARE(dg->getDouble("bias"), 3000 - planned);
    QCOMPARE(log.events.first(), QStringLiteral("start"));
    // Just the first event and the last two are compared, which leaves room for further
    // notifications in between. The tree is announced before the run is reported as finished, so a
    // listener to the finish finds the new positions already published.
    QCOMPARE(log.events.mid(log.events.size() - 2), (QStringList{"notify 5 none", "finish ok"}));
    QVERIFY(!module()->isLoadingRanges());
}

void TestWinLocCalc::failedRunKeepsPositionsAndListsErrors()
{
    Tree tree;
    ClusterItem *cluster = tree.cluster(1);
    Tree::anchor(cluster, "A", {0, 0}, true);
    Tree::anchor(cluster, "B", {1000, 0}, true);
    ClusterItem *c = Tree::anchor(cluster, "C", {400, 400}, false, true);
    module()->setCurrentRoot(tree.root);
    VornSetting::getInstance()->insert("do_not_show_calc", true);
    // A QPointer turns null when its object is destroyed, which shows that the calculator is gone
    // by the time calculate() returns.
    QPointer<Calc> running;
    scriptSolver([&running](Calc &calc) {
        running = &calc;
        // A place is written before the script fails. C must still stand at (400, 400) afterwards:
        // results of a failed run are not copied into the items.
        static_cast<ScriptedCalculator &>(calc).place(kMac + "C", 1, 1);
        // Error arguments keep their type on the way to the list: an address as text here, then
        // the number 3 and the text "x", which come back as error_arg1 and error_arg2.
        calc.appendError(Calc::NotEnoughLockedRanges, kMac + "C");
        calc.appendError(Calc::ShapeFailed, 3, "x");
        return false;
    });
    RunLog log(module());
    module()->calculate();
    QVERIFY(running.isNull());
    QCOMPARE(c->getPosition2(), QPointF(400, 400));
    // No notification comes between start and finish, since nothing in the tree has moved.
    QCOMPARE(log.events, (QStringList{"start", "finish failed"}));
    // A reference to the module's own list, so its entries are checked before the second
    // calculate() empties it.
    const QList<IProperties *> &errors = module()->getLastErrors();
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.at(0)->getInt("error_no"), 6);
    QVERIFY(errors.at(0)->getString("error_text")
                .startsWith("Error 6: There are not enough range measurements between your locked and selected "
                            "anchors to position the anchors."));
    QCOMPARE(errors.at(0)->getString("error_arg1"), kMac + "C");
    QCOMPARE(errors.at(1)->getInt("error_no"), 7);
    QCOMPARE(errors.at(1)->getString("error_text"), QStringLiteral("Error 7: Unable to calculate shape"));
    QCOMPARE(errors.at(1)->getInt("error_arg1"), 3);
    QCOMPARE(errors.at(1)->getString("error_arg2"), QStringLiteral("x"));

    // The next run starts with an empty list.
    scriptSolver([](Calc &) { return true; });
    module()->calculate();
    QVERIFY(module()->getLastErrors().isEmpty());
}

// No factory is set here, so the module's own solver does the refusing, and its error has to
// arrive in the list in the same form as a scripted one.
void TestWinLocCalc::solverRefusalReachesTheErrorList()
{
    Tree tree;
    ClusterItem *cluster = tree.cluster(1);
    Tree::anchor(cluster, "A", {0, 0}, true);
    Tree::anchor(cluster, "B", {6000, 0}, true);
    Tree::anchor(cluster, "C", {0, 6000}, true);
    ClusterItem *d = Tree::anchor(cluster, "D", {2000, 2000}, false, true);
    module()->setCurrentRoot(tree.root);
    // D has reported, and heard only A.
    module()->onLoadRangesResponse(kMac + "D", QJsonObject{{"ranges", QJsonArray{}}});
    // The value fits the geometry: from A (0, 0) to D (2000, 2000) is about 2828.4. The refusal
    // thus comes from having a single range to a locked anchor, with none from B or C, and not
    // from a bad measurement.
    Tree::range(cluster, "A", "D", 2828);
    VornSetting::getInstance()->insert("do_not_show_calc", true);
    RunLog log(module());
    module()->calculate();
    QCOMPARE(log.events, (QStringList{"start", "finish failed"}));
    // D keeps its place, as after a scripted failure.
    QCOMPARE(d->getPosition2(), QPointF(2000, 2000));
    QCOMPARE(module()->getLastErrors().size(), 1);
    const IProperties *error = module()->getLastErrors().first();
    QCOMPARE(error->getInt("error_no"), 6);
    QVERIFY(error->getString("error_text")
                .startsWith("Error 6: There are not enough range measurements between your locked and selected "
                            "anchors to position the anchors."));
    QCOMPARE(error->getString("error_arg1"), kMac + "D");
}

namespace {

// Used by both saving tests. A1 lies at the origin, so a saved coordinate differs clearly from the
// first one; both anchors share the height 3000.
const char kTwoAnchors[] = R"({"anchors": [
    {"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 0, "y": 0, "z": 3000},
    {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 2000, "y": 1000, "z": 3000}]})";

// The module's item for an anchor, as the tree holds it when the area opens.
ClusterItem *itemFor(const Anchor *anchor, IProperties *parent)
{
    // The anchor's unique id ties the item to the anchor that save() writes to. No address is set,
    // as saving does without it.
    auto *item = new ClusterItem(ClusterItem::ClusterAnchor, parent);
    item->insert("item_uid", anchor->getUID());
    // Each coordinate goes to the stored and the working place alike, so the item opens unmoved.
    // The first entry names std::pair because the type of the list is deduced from it; the bare
    // braces after it carry no type.
    for (const auto &[from, to] : {std::pair{"loc_x", "x1"}, {"loc_y", "y1"}, {"loc_x", "x2"}, {"loc_y", "y2"},
                                   {"loc_z", "z"}})
        item->insert(QString::fromLatin1(to), anchor->getInt(QString::fromLatin1(from)));
    item->insert("item_locked", anchor->getBool("locked"));
    return item;
}

} // namespace

void TestWinLocCalc::savingWritesOnlyWhatChanged()
{
    m_document = DocumentBuilder::build(kTwoAnchors);
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    Anchor *a1 = DocumentBuilder::anchor(m_document.get(), "A1");
    Anchor *a2 = DocumentBuilder::anchor(m_document.get(), "A2");
    Tree tree;
    ClusterItem *cluster = tree.cluster(1);
    ClusterItem *item1 = itemFor(a1, cluster);
    ClusterItem *item2 = itemFor(a2, tree.root);
    // itemFor() makes cluster anchors; this one hangs below the root, so its type is changed to
    // match. Unused anchors are saved like the others.
    item2->insert("item_type", int(ClusterItem::UnusedAnchor));
    module()->setCurrentRoot(tree.root);
    QList<Anchor *> announced;
    connect(m_document->getNodesModel(), &NodesModel::NotifyAnchorEvent, this,
            [&announced](eNotify, Anchor *anchor) { announced.append(anchor); });

    // Items and anchors agree, so saving announces nothing and marks no anchor as changed.
    module()->save();
    QCOMPARE(announced.size(), 0);
    QVERIFY(!a1->isChanged() && !a2->isChanged());

    // A changed lock is enough for the anchor to be written, and its coordinates stay as they
    // were.
    item2->setLocked(true);
    module()->save();
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.first(), a2);
    QVERIFY(a2->getBool("locked"));
    QVERIFY(a2->isChanged());
    QCOMPARE(a2->getInt("loc_x"), 2000);
    QVERIFY(!a1->isChanged());

    // Moves A1 to a place with a negative coordinate. The total of announcements then goes from 1
    // to 2: A2 was saved before and is not announced again.
    item1->insert("x2", -500);
    item1->insert("y2", 250);
    module()->save();
    QCOMPARE(announced.size(), 2);
    QCOMPARE(a1->getInt("loc_x"), -500);
    QCOMPARE(a1->getInt("loc_y"), 250);
    QCOMPARE(a1->getInt("loc_z"), 3000);
    // Saving also takes the working place over as the stored one, so nothing is left to save.
    QVERIFY(!module()->hasChanged());

    // A later reset returns to the saved place, not to the one of the opening.
    item1->insert("x2", 7000);
    module()->reset();
    QCOMPARE(item1->getPosition2(), QPointF(-500, 250));

    // Nothing open, or no project: nothing is written.
    item1->insert("x2", 1);
    // The item now differs from its anchor (1 against -500), so a write would show. The anchor can
    // still be read, because m_document keeps the document alive.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    module()->save();
    QCOMPARE(a1->getInt("loc_x"), -500);
}

// Covers an anchor in a cluster and an unused one, as the reset has to reach both levels of the
// tree.
void TestWinLocCalc::resetReturnsToStoredPositions()
{
    Tree tree;
    ClusterItem *cluster = tree.cluster(1);
    ClusterItem *member = Tree::anchor(cluster, "A", {100, 200}, true);
    ClusterItem *unused = Tree::anchor(tree.root, "B", {300, 400}, false, false, ClusterItem::UnusedAnchor);
    module()->setCurrentRoot(tree.root);
    for (ClusterItem *item : {member, unused})
        item->setPosition2(QPoint(9, 9));
    module()->setConnection(true, nullptr);
    QAction *reset = registered("action_winloc_reset", false);
    module()->setConnection(true, nullptr);
    RunLog log(module());
    {
        // Answering No must leave the moved places alone and send no signal.
        MessageAnswers answers(QDialogButtonBox::No);
        reset->trigger();
        QCOMPARE(answers.titles, QStringList{"Reset"});
        QCOMPARE(answers.texts,
                 QStringList{"Are you sure you want to reset your anchor positions?\nYou cannot undo this action."});
    }
    QCOMPARE(member->getPosition2(), QPointF(9, 9));
    QVERIFY(log.events.isEmpty());

    // With this setting the question is skipped and the command acts at once.
    VornSetting::getInstance()->insert("do_not_show_reset", true);
    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    reset->trigger();
    QCOMPARE(member->getPosition2(), QPointF(100, 200));
    QCOMPARE(unused->getPosition2(), QPointF(300, 400));
    // The reset concerns positions; the lock stays on.
    QVERIFY(member->isLocked());
    QCOMPARE(notified.size(), 2);
    // Listeners are told to clear before they are told to refresh from the root. In each recorded
    // signal, argument 1 is the code and argument 2 the item.
    QCOMPARE(notified.at(0).at(1).toInt(), int(Clear));
    QCOMPARE(notified.at(1).at(1).toInt(), int(Refresh));
    QCOMPARE(notified.at(1).at(2).value<ClusterItem *>(), tree.root);
}

// Just an explicit Yes may reset. An unanswered question counts as No, as the action cannot be
// undone.
void TestWinLocCalc::resetIsAskedThroughThePromptService_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("resets");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("No") << int(QMessageBox::No) << false;
    // What the question returns when the program is told to end while it is open.
    QTest::newRow("no answer") << int(QMessageBox::NoButton) << false;
}

void TestWinLocCalc::resetIsAskedThroughThePromptService()
{
    QFETCH(int, answer);
    QFETCH(bool, resets);
    Tree tree;
    ClusterItem *member = Tree::anchor(tree.cluster(1), "A", {100, 200}, true);
    module()->setCurrentRoot(tree.root);
    member->setPosition2(QPoint(9, 9));
    QAction *reset = registered("action_winloc_reset", false);
    module()->setConnection(true, nullptr);

    // The answer is scripted at the prompt service rather than by clicking a dialog, so the icon
    // and the offered buttons of the call can be compared too.
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    reset->trigger();
    // Checked before first() is called, which must not be used on an empty list.
    QVERIFY(!prompts.calls().isEmpty());
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Reset"));
    QCOMPARE(call.text,
             QStringLiteral("Are you sure you want to reset your anchor positions?\nYou cannot undo this action."));
    QCOMPARE(call.icon, QMessageBox::Warning);
    QCOMPARE(int(call.buttons), int(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(member->getPosition2(), resets ? QPointF(100, 200) : QPointF(9, 9));
}

void TestWinLocCalc::saveCommandsSaveFirstAndNeedTheirCommand()
{
    m_document = DocumentBuilder::build(kTwoAnchors);
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    Anchor *a1 = DocumentBuilder::anchor(m_document.get(), "A1");
    Tree tree;
    ClusterItem *item = itemFor(a1, tree.cluster(1));
    module()->setCurrentRoot(tree.root);
    // The working x is now 1234 while the anchor still has 0; the checks below tell by this
    // difference whether a save took place.
    item->insert("x2", 1234);

    // The application's commit is not there: the mode's commit saves nothing.
    QVERIFY(!ActionManager::getInstance()->findAction("action_server_commit"));
    QAction *commit = registered("action_winloc_commit", false);
    QAction *save = registered("action_winloc_save", false);
    module()->setConnection(true, nullptr);
    commit->trigger();
    QCOMPARE(a1->getInt("loc_x"), 0);

    // The application's save runs after the positions went into the anchors.
    QAction *projectSave = registered("action_save_project", false);
    QList<int> seenAtSave;
    // Reads the anchor at the moment the project is saved: 1234 shows that the positions were
    // written first, while 0 would mean that the project was saved without them.
    connect(projectSave, &QAction::triggered, this, [&] { seenAtSave.append(a1->getInt("loc_x")); });
    save->trigger();
    QCOMPARE(seenAtSave, QList<int>{1234});
    // The action outlives this test and the handler refers to local variables, so the connection
    // has to be cut before they go.
    projectSave->disconnect(this);
}

// A selected range counts its two ends, a selected cluster its three anchors. Unused anchors give
// nothing to measure, so a plain warning comes in place of the question.
void TestWinLocCalc::rangeRequestAsksForTheSelectedAnchors_data()
{
    QTest::addColumn<QString>("selected"); // "range", "cluster" or "unused"
    QTest::addColumn<QString>("text");
    QTest::newRow("one range") << "range"
                               << "You have requested ranges for 2 anchors. This may take several minutes.\n\n"
                                  "Would you like to continue?";
    QTest::newRow("a cluster") << "cluster"
                               << "You have requested ranges for 3 anchors. This may take several minutes.\n\n"
                                  "Would you like to continue?";
    QTest::newRow("unused anchors only") << "unused"
                                         << "Please, select the range measurements you would like to update.";
}

void TestWinLocCalc::rangeRequestAsksForTheSelectedAnchors()
{
    QFETCH(QString, selected);
    QFETCH(QString, text);
    Tree tree;
    ClusterItem *cluster = tree.cluster(1);
    for (const char *name : {"A", "B", "C"})
        Tree::anchor(cluster, name);
    ClusterItem *ab = Tree::range(cluster, "A", "B", 1000);
    ClusterItem *unused = Tree::anchor(tree.root, "U", {}, false, false, ClusterItem::UnusedAnchor);
    module()->setCurrentRoot(tree.root);
    QAction *ranges = registered("action_winloc_ranges", true);
    // The action is shared between the rows, and setChecked(true) signals just a change of state:
    // left checked by an earlier row, it would start nothing.
    ranges->setChecked(false);
    module()->setConnection(true, nullptr);
    module()->setSelection(this, {selected == "range" ? ab : (selected == "cluster" ? cluster : unused)});

    ScriptedPrompts prompts;
    const bool question = selected != "unused";
    // Scripted before the toggle is switched, since the prompt is raised and answered within that
    // call.
    prompts.answerMessage(question ? QMessageBox::No : QMessageBox::Ok);
    ranges->setChecked(true);
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Request ranges"));
    QCOMPARE(call.text, text);
    QCOMPARE(call.icon, QMessageBox::Warning);
    if (question) {
        QCOMPARE(int(call.buttons), int(QMessageBox::Yes | QMessageBox::No));
        // No is the default, so pressing Enter does not start a collection that takes minutes.
        QCOMPARE(call.defaultButton, QMessageBox::No);
    }
    // Declining unchecks the toggle; the warning leaves it to the next refresh.
    QCOMPARE(ranges->isChecked(), !question);
    // Neither a declined question nor the warning may start a collection.
    QVERIFY(!module()->isLoadingRanges());
    ranges->setChecked(false);
}

void TestWinLocCalc::togglesActAndAnnounce()
{
    QAction *errors = registered("action_winloc_errors", true);
    QAction *ghosts = registered("action_winloc_show_ghosts", true);
    QAction *potentials = registered("action_winloc_show_potentials", true);
    module()->setConnection(true, nullptr);
    QSignalSpy shown(module(), &WinLocModule::ShowErrors);
    // The errors command is a button in effect: triggering it asks for the list to be shown, and
    // it comes back unchecked, ready for the next press.
    errors->trigger();
    QCOMPARE(shown.size(), 1);
    QVERIFY(!errors->isChecked());

    QSignalSpy settings(VornSetting::getInstance(), &VornSetting::SettingChanged);
    // trigger() flips a checkable action, so each one is first put in the opposite state: ghosts
    // goes from off to on, potentials from on to off. The spy is already listening, and its count
    // of two shows that setChecked() alone stores no setting.
    ghosts->setChecked(false);
    ghosts->trigger();
    potentials->setChecked(true);
    potentials->trigger();
    QCOMPARE(VornSetting::getInstance()->value("winloc_show_ghosts"), QVariant(true));
    QCOMPARE(VornSetting::getInstance()->value("winloc_show_potentials"), QVariant(false));
    QCOMPARE(settings.size(), 2);
    QCOMPARE(settings.at(0), (QList<QVariant>{"winloc_show_ghosts", true}));
    QCOMPARE(settings.at(1), (QList<QVariant>{"winloc_show_potentials", false}));
}

// Needs a live connection, so it runs against the simulated server. The document is bound to the
// server, made current and taken live, and its area chosen, before the module is opened.
void TestWinLocCalc::cancelStopsARangeCollection()
{
    SimFixture sim;
    QVERIFY(sim.start());
    sim.server().nodes()->setHeartbeatIntervalMs(0);
    // The anchor and the node share one address, which is how the range request for the anchor
    // reaches the simulated node.
    m_document = DocumentBuilder::build(R"({"anchors": [{"name": "A001", "area": "Hall", "mac": "00AA00000000A001"}],
        "nodes": [{"mac": "00AA00000000A001", "heard": 5, "params": {"sf": {"sfd": 0}}}]})");
    m_document->setLoadFromServer();
    sim.bindDocument(m_document.get());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QVERIFY(sim.goLive(m_document.get()));
    m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
    QVERIFY(module()->open());
    // A node that never answers keeps the collection waiting for many seconds.
    sim.server().nodes()->setNodeSilent(sim.projectUid(), "00AA00000000A001", true);
    QSignalSpy started(module(), &WinLocModule::StartProgress);
    QSignalSpy finished(module(), &WinLocModule::FinishProgress);
    module()->loadRanges({"00AA00000000A001"});
    // Waiting for the start makes sure that the cancel meets a collection in progress and not one
    // yet to begin.
    QTRY_COMPARE(started.size(), 1);
    QVERIFY(module()->isLoadingRanges());

    module()->onCancelProgress();
    // The limit of 3 seconds is shorter than the wait for the silent node, so passing here means
    // that the cancel ended the collection and not the node's timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!module()->isLoadingRanges(), 3000);
    QVERIFY(finished.size() >= 1);
    // Closed while the simulator still exists: sim goes at the end of this method, before
    // cleanup() releases the document.
    module()->close();
}

// The test class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be
// included at the end, once the class is complete.
MORVANDE_TEST_MAIN(TestWinLocCalc)
#include "tst_winloccalc.moc"
