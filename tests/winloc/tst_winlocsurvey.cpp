#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "simserver/simserver.h"
#include "storage/downloadtransfer.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/widgetlookup.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineF>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A hall of twelve anchors on a 4 x 3 grid, 8 m by 7 m apart, all at 3 m. Their radio nodes
// measure from where the anchors really hang; the project has five of them 2 to 4 m off.
constexpr int kAnchors = 12;
const QList<int> kLockedAnchors{1, 4, 9};
const QList<int> kMisplacedAnchors{2, 6, 7, 11, 12};
constexpr double kToleranceMm = 150;

QPointF truePosition(int anchor)
{
    const int col = (anchor - 1) % 4;
    const int row = (anchor - 1) / 4;
    return QPointF(2000 + 8000 * col, 2000 + 7000 * row);
}

QPointF storedPosition(int anchor)
{
    static const QHash<int, QPointF> offsets{{2, {3000, 0}},    {6, {0, -2500}},     {7, {-2000, 2000}},
                                             {11, {2500, 2500}}, {12, {-3000, 1500}}};
    return truePosition(anchor) + offsets.value(anchor);
}

QString anchorUid(int anchor)
{
    return QStringLiteral("W%1").arg(anchor, 2, 10, QLatin1Char('0'));
}

QString nodeMac(int anchor)
{
    return QStringLiteral("00AA0000000000%1").arg(anchor, 2, 10, QLatin1Char('0'));
}

int nodeId(int anchor)
{
    return 0x100 + anchor;
}

// The hall on the simulated server, downloaded into a project in a main window with its
// stream live, its nodes heard a moment ago and the hall the current area.
struct Hall
{
    // Every question of the window is answered from here; one nobody expected fails the test.
    ScriptedPrompts prompts;
    SimFixture sim;
    MainWindow window;
    Document document;
    CurrentDocumentReset reset;

    // isolated: an anchor that hears, and is heard by, the first locked anchor only (0: none).
    bool start(int isolated)
    {
        if (!sim.start())
            return false;
        SimServer &server = sim.server();
        const QString project = sim.projectUid();
        server.addItem(project, "locations", {{"uid", "S1"}, {"name", "Works"}});
        server.addItem(project, "sublocations",
                       {{"uid", "HALL"}, {"name", "Hall"}, {"location_uid", "S1"}, {"offset_x", 0},
                        {"offset_y", 0}, {"offset_z", 0}});
        SimState::Project &state = sim.project();
        for (int i = 1; i <= kAnchors; ++i) {
            const QPointF stored = storedPosition(i);
            server.addItem(project, "win_anchors",
                           {{"uid", anchorUid(i)},
                            {"name", QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'))},
                            {"type", "ANCHOR"},
                            {"locked", false},
                            {"position", QJsonObject{{"x", stored.x()},
                                                     {"y", stored.y()},
                                                     {"z", 3000},
                                                     {"sl_uid", "HALL"}}}});
            server.addItem(project, "nodes",
                           {{"uid", QStringLiteral("N%1").arg(i)},
                            {"mac_address", nodeMac(i)},
                            {"node_id", nodeId(i)},
                            {"node_type", "WIN"}});
            server.openAssociation(project, true, anchorUid(i), nodeMac(i));
            const QPointF truth = truePosition(i);
            state.rangeTruePositions.insert(nodeMac(i), {truth.x(), truth.y(), 3000});
        }
        const int partner = kLockedAnchors.first();
        const auto hears = [isolated, partner](int i, int j) {
            if (i == j)
                return false;
            if (i == isolated || j == isolated)
                return i == partner || j == partner;
            return true;
        };
        for (int i = 1; i <= kAnchors; ++i) {
            QJsonArray heard;
            for (int j = 1; j <= kAnchors; ++j) {
                if (hears(i, j))
                    heard.append(QJsonObject{{"mac", nodeMac(j)}, {"node_id", nodeId(j)}, {"lqi", 200}});
            }
            state.neighbors.insert(anchorUid(i), heard);
        }
        state.rangeSigmaMm = 30;
        state.rangeSeed = 7;

        sim.bindDocument(&document);
        DownloadTransfer download(&document);
        const TransferRun run = runTransfer(&download);
        if (!run.ok) {
            qWarning() << run.errors;
            return false;
        }
        document.setLoadFromServer();
        for (DataNode *node : document.getNodesModel()->getAllNodes())
            node->setLastHeard(QDateTime::currentDateTimeUtc());
        window.setCurrentDocument(&document, false);
        document.getPlaceModel()->setCurrentObject(document.getPlaceModel()->findSubLocationByUID("HALL"));
        if (!document.openWebSocket() || !sim.waitForOwnStream(&document))
            return false;
        server.clearRequestLog();
        return true;
    }

    QAction *action(const char *name) const { return child<QAction>(&window, name); }
    WinLocModule *module() const { return WinLocModule::GetInstance(); }
    ClusterItem *item(int anchor) const { return module()->findItemByUID(anchorUid(anchor)); }

    QList<ClusterItem *> items(const QList<int> &anchors) const
    {
        QList<ClusterItem *> found;
        for (int anchor : anchors)
            found.append(item(anchor));
        return found;
    }

    int rangeCount(const ClusterItem *cluster) const
    {
        return module()->getClusterItemsByTypes(cluster, ClusterItem::Range).size();
    }
};

// Every anchor's working position, by anchor number.
QHash<int, QPointF> workingPositions(const Hall &hall)
{
    QHash<int, QPointF> positions;
    for (int i = 1; i <= kAnchors; ++i)
        positions.insert(i, hall.item(i)->getPosition2());
    return positions;
}

} // namespace

// The installer's path through the self-localisation mode against the simulated server, with
// the real solver: open the hall, collect the ranges, lock the anchors known to be right,
// tick the ones to be placed, calculate, and commit.
class TestWinLocSurvey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void misplacedAnchorsAreSolvedAndCommitted();
    void anchorShortOfRangesIsRefused();

private:
    // Opens the mode on the hall, finds its twelve anchors in one cluster and collects fresh
    // ranges for the whole cluster.
    void openAndCollect(Hall &hall, int expectedRanges);
    // Locks the right anchors, ticks the misplaced ones and presses the positions command,
    // confirming its question; the text of that question.
    QString calculate(Hall &hall);
};

void TestWinLocSurvey::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    AutoSaveService::GetInstance()->setIntervals(3600 * 1000, 3600 * 1000);
    VornSetting::getInstance()->insert(QStringLiteral("documents_dir"), TestEnvironment::makeTempDir("docs"));
}

void TestWinLocSurvey::init()
{
    VornSetting::getInstance()->insert(QStringLiteral("do_not_show_calc"), false);
}

void TestWinLocSurvey::openAndCollect(Hall &hall, int expectedRanges)
{
    hall.action("action_winloc_main")->trigger();
    WinLocModule *module = hall.module();
    QVERIFY(module->getCurrentRoot());
    const QList<ClusterItem *> clusters =
        module->getClusterItemsByTypes(module->getCurrentRoot(), ClusterItem::Cluster);
    QCOMPARE(clusters.size(), 1);
    ClusterItem *cluster = clusters.first();
    QCOMPARE(module->getClusterItemsByTypes(cluster, ClusterItem::ClusterAnchor).size(), kAnchors);

    // The installer asks the whole cluster for its ranges again.
    module->setSelection(this, {cluster});
    hall.prompts.answerMessage(QMessageBox::Yes);
    hall.action("action_winloc_ranges")->setChecked(true);
    QCOMPARE(hall.prompts.calls().last().text,
             QStringLiteral("You have requested ranges for %1 anchors. This may take several minutes.\n\n"
                            "Would you like to continue?")
                 .arg(kAnchors));
    QVERIFY(module->isLoadingRanges());
    QTRY_VERIFY_WITH_TIMEOUT(!module->isLoadingRanges(), 30000);
    QCOMPARE(hall.rangeCount(cluster), expectedRanges);
}

QString TestWinLocSurvey::calculate(Hall &hall)
{
    WinLocModule *module = hall.module();
    module->setSelection(this, hall.items(kLockedAnchors));
    hall.action("action_winloc_lock")->trigger();
    module->setSelection(this, hall.items(kMisplacedAnchors));
    module->onCheck();

    hall.prompts.answerMessage(QMessageBox::Yes);
    hall.action("action_winloc_positions")->setChecked(true);
    return hall.prompts.calls().isEmpty() ? QString() : hall.prompts.calls().last().text;
}

void TestWinLocSurvey::misplacedAnchorsAreSolvedAndCommitted()
{
    Hall hall;
    QVERIFY(hall.start(0));
    // Every pair of the twelve anchors measured.
    openAndCollect(hall, kAnchors * (kAnchors - 1) / 2);
    if (QTest::currentTestFailed())
        return;
    const QHash<int, QPointF> before = workingPositions(hall);
    for (int i = 1; i <= kAnchors; ++i)
        QCOMPARE(before.value(i), storedPosition(i));

    QSignalSpy finished(hall.module(), &WinLocModule::CalculateFinish);
    QCOMPARE(calculate(hall), QStringLiteral("Self-localization will begin with 5 selected anchors from cluster #1, "
                                             "including 3 locked anchors.\nDo you want to proceed?"));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(hall.module()->getLastErrors().isEmpty());
    const QHash<int, QPointF> after = workingPositions(hall);
    for (int i = 1; i <= kAnchors; ++i) {
        const QString anchor = QStringLiteral("anchor %1 at %2, %3").arg(i).arg(after.value(i).x()).arg(after.value(i).y());
        if (kMisplacedAnchors.contains(i))
            QVERIFY2(QLineF(after.value(i), truePosition(i)).length() <= kToleranceMm, qPrintable(anchor));
        else
            QVERIFY2(after.value(i) == before.value(i), qPrintable(anchor));
    }

    // The commit sends the solved positions and the new locks, and nothing for the rest.
    hall.action("action_winloc_commit")->trigger();
    for (int i = 1; i <= kAnchors; ++i) {
        const QList<SimRequest> puts = hall.sim.server().requests(QStringLiteral("PUT"), "api/anchors/" + anchorUid(i));
        const bool changed = kMisplacedAnchors.contains(i) || kLockedAnchors.contains(i);
        QVERIFY2(puts.size() == (changed ? 1 : 0), qPrintable(QStringLiteral("anchor %1: %2 PUT").arg(i).arg(puts.size())));
        if (!changed)
            continue;
        const QJsonObject body = QJsonDocument::fromJson(puts.first().body).object();
        const QJsonObject position = body.value("position").toObject();
        QCOMPARE(QPointF(position.value("x").toDouble(), position.value("y").toDouble()), after.value(i));
        QCOMPARE(position.value("z").toInt(), 3000);
        QCOMPARE(body.value("locked").toBool(), kLockedAnchors.contains(i));
    }
    QVERIFY(!hall.module()->hasChanged());

    // Nothing is left unsaved: the mode closes without a question.
    hall.action("action_winloc_exit")->trigger();
    QVERIFY(!hall.module()->getCurrentRoot());
}

void TestWinLocSurvey::anchorShortOfRangesIsRefused()
{
    Hall hall;
    const int isolated = kMisplacedAnchors.last();
    QVERIFY(hall.start(isolated));
    // The isolated anchor measured only its one partner.
    openAndCollect(hall, (kAnchors - 1) * (kAnchors - 2) / 2 + 1);
    if (QTest::currentTestFailed())
        return;
    const QHash<int, QPointF> before = workingPositions(hall);

    QSignalSpy finished(hall.module(), &WinLocModule::CalculateFinish);
    // The clusters window shows the solver's refusal.
    hall.prompts.answerMessage(QMessageBox::Ok);
    QVERIFY(!calculate(hall).isEmpty());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(workingPositions(hall), before);
    const QList<IProperties *> &errors = hall.module()->getLastErrors();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first()->getInt("error_no"), 6);
    const QString text = errors.first()->getString("error_text");
    QVERIFY2(text.startsWith("Error 6: There are not enough range measurements between your locked and selected "
                             "anchors to position the anchors.\n" + nodeMac(isolated) + "\n"),
             qPrintable(text));
    QCOMPARE(errors.first()->getString("error_arg1"), nodeMac(isolated));
    QCOMPARE(hall.prompts.calls().last().title, QStringLiteral("Positioning errors"));
    QCOMPARE(hall.prompts.calls().last().text, text);

    // Only the locks are unsaved; leaving asks, and the server heard of nothing.
    hall.prompts.answerMessage(QMessageBox::Yes);
    hall.action("action_winloc_exit")->trigger();
    QCOMPARE(hall.prompts.calls().last().title, QStringLiteral("Exit"));
    QVERIFY(hall.sim.server().requests(QStringLiteral("PUT"), "api/anchors/" + anchorUid(isolated)).isEmpty());
}

MORVANDE_TEST_MAIN(TestWinLocSurvey)
#include "tst_winlocsurvey.moc"
