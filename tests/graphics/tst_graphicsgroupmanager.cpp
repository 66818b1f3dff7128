#include "support/testenvironment.h"

#include "app/startup.h"
#include "graphics/graphicsgroupmanager.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

using Node = GraphicsGroupManager::Node;
using Group = GraphicsGroupManager::Group;
using GroupList = GraphicsGroupManager::GroupList;

namespace {
const int kPassTimeoutMs = 5000;

// Trackables written as "name@x,y" separated by spaces, view pixels; a leading "*" marks a
// selected one. Groups written as "uid@x,y" stand for existing group markers.
QVector<Node> parseNodes(const QString &text)
{
    QVector<Node> nodes;
    for (QString token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Node node;
        node.selected = token.startsWith(QLatin1Char('*'));
        if (node.selected)
            token.remove(0, 1);
        const QStringList parts = token.split(QLatin1Char('@'));
        const QStringList xy = parts.at(1).split(QLatin1Char(','));
        node.uid = parts.at(0);
        node.pos = QPoint(xy.at(0).toInt(), xy.at(1).toInt());
        nodes.append(node);
    }
    return nodes;
}

// The scene's hand-over: record 0 holds the trackables, one record per existing marker.
GroupList sceneInput(const QString &trackables, const QString &markers = QString())
{
    GroupList input{Group()};
    input[0].nodes = parseNodes(trackables);
    for (const Node &marker : parseNodes(markers)) {
        Group group;
        group.uid = marker.uid;
        group.center = marker.pos;
        input.append(group);
    }
    return input;
}

// Trackables in clumps of three a few pixels apart, the clumps far from each other: a pass
// over a few thousand of them takes long enough for the scene to act while it runs.
GroupList clumpedInput(int count, int shift = 0)
{
    GroupList input{Group()};
    input[0].nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        Node node;
        node.uid = QStringLiteral("t%1").arg(i);
        node.pos = QPoint(i / 3 * 50 + i % 3 * 4 + shift, i % 7 * 60);
        input[0].nodes.append(node);
    }
    return input;
}

QString uids(const QVector<Node> &nodes)
{
    QStringList names;
    for (const Node &node : nodes)
        names << node.uid;
    return names.join(QLatin1Char('+'));
}

// Groups (records 1 and up) as "members@x,y", members in the order the manager gives them.
QStringList describeGroups(const GroupList &result)
{
    QStringList groups;
    for (int i = 1; i < result.size(); ++i)
        groups << QStringLiteral("%1@%2,%3").arg(uids(result.at(i).nodes)).arg(result.at(i).center.x()).arg(result.at(i).center.y());
    return groups;
}

// Plays the scene's part on the test's thread: hands input over and takes each result through
// a blocking queued connection, as the scene does; the manager is re-armed only on request.
class SceneStandIn : public QObject
{
public:
    explicit SceneStandIn(GraphicsGroupManager &manager)
        : m_manager(manager)
    {
        connect(&manager, &GraphicsGroupManager::RepaintNodes, this,
                [this](const GroupList &groups) { results.append(groups); }, Qt::BlockingQueuedConnection);
    }

    bool waitForResults(int count)
    {
        return QTest::qWaitFor([&]() { return results.size() >= count; }, kPassTimeoutMs);
    }

    // Hands the input over, waits for the pass and applies its result.
    GroupList regroup(GroupList input)
    {
        const int before = results.size();
        m_manager.updateData(input);
        if (!waitForResults(before + 1))
            return GroupList();
        m_manager.setGuiUpdated();
        return results.last();
    }

    QList<GroupList> results;

private:
    GraphicsGroupManager &m_manager;
};
}

class TestGraphicsGroupManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void groupsCollidingTrackables_data();
    void groupsCollidingTrackables();
    void existingMarkersAreReusedOrDeleted_data();
    void existingMarkersAreReusedOrDeleted();
    void newGroupsGetFreshUids();
    void handOverIsRefusedUntilResultApplied();
    void inputRefusedForAPassTakenMeanwhileIsAskedAgain();
    void newerInputReplacesUntakenOne();
    void stopEndsLoopWithoutFurtherResults();
    void clearDropsTheResultOfAPassItOvertakes_data();
    void clearDropsTheResultOfAPassItOvertakes();
    void centerTruncatesTowardZero();
};

void TestGraphicsGroupManager::initTestCase()
{
    // As the application does before any connection is made.
    StartUp::registerMetaTypes();
}

void TestGraphicsGroupManager::groupsCollidingTrackables_data()
{
    QTest::addColumn<QString>("trackables");
    QTest::addColumn<QString>("singles");
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("no trackables") << "" << "" << QStringList{};
    QTest::newRow("17 px apart") << "a@0,0 b@17,0" << "" << QStringList{"b+a@8,0"};
    QTest::newRow("18 px apart") << "a@0,0 b@18,0" << "a+b" << QStringList{};
    QTest::newRow("diagonal just under 18 px") << "a@0,0 b@12,12" << "" << QStringList{"b+a@6,6"};
    QTest::newRow("diagonal just over 18 px") << "a@0,0 b@13,13" << "a+b" << QStringList{};
    QTest::newRow("same pixel") << "a@5,5 b@5,5" << "" << QStringList{"b+a@5,5"};
    // The selected one stays shown although it has neighbours; they still group.
    QTest::newRow("selected stays alone") << "*a@0,0 b@5,0 c@0,5" << "a" << QStringList{"c+b@2,2"};
    QTest::newRow("selected neighbour left out") << "a@0,0 *b@5,0 c@100,0" << "a+b+c" << QStringList{};
    // Neighbours of the seed join even when far from each other; a neighbour's neighbour
    // that is far from the seed does not.
    QTest::newRow("not transitive") << "s@0,0 a@-15,0 b@15,0 c@-30,0" << "c" << QStringList{"a+b+s@0,0"};
    QTest::newRow("two clusters") << "a@0,0 b@10,0 c@100,100 d@105,100" << ""
                                  << QStringList{"b+a@5,0", "d+c@102,100"};
}

void TestGraphicsGroupManager::groupsCollidingTrackables()
{
    QFETCH(QString, trackables);
    QFETCH(QString, singles);
    QFETCH(QStringList, groups);

    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    manager.start();
    const GroupList result = scene.regroup(sceneInput(trackables));

    QVERIFY(!result.isEmpty());
    QVERIFY(result.at(0).uid.isEmpty());
    QCOMPARE(result.at(0).center, QPoint(0, 0));
    QCOMPARE(uids(result.at(0).nodes), singles);
    QCOMPARE(describeGroups(result), groups);
    for (const Group &group : result)
        QVERIFY(group.isNew);
}

void TestGraphicsGroupManager::existingMarkersAreReusedOrDeleted_data()
{
    QTest::addColumn<QString>("trackables");
    QTest::addColumn<QString>("markers");
    QTest::addColumn<QString>("singles");
    // Records 1 and up as "uid:members@x,y"; a marker with no members is to be deleted.
    QTest::addColumn<QStringList>("records");

    QTest::newRow("keeps uid, moves to new centre") << "a@3,0 b@9,0" << "G1@0,0" << ""
                                                     << QStringList{"G1:a+b@6,0"};
    QTest::newRow("one trackable left: deleted") << "a@3,0 b@100,0" << "G1@0,0" << "a+b"
                                                  << QStringList{"G1:@0,0"};
    QTest::newRow("only selected nearby: deleted") << "*a@3,0 *b@-3,0" << "G1@0,0" << "a+b"
                                                    << QStringList{"G1:@0,0"};
    // The first marker takes every trackable near it, leaving none for the second.
    QTest::newRow("first marker wins") << "a@2,0 b@3,0 c@6,0" << "G1@0,0 G2@5,0" << ""
                                       << QStringList{"G1:a+b+c@3,0", "G2:@0,0"};
    // Trackables no marker covers still form new groups after the markers.
    QTest::newRow("marker then new group") << "a@1,0 b@-1,0 c@200,0 d@205,0" << "G1@0,0" << ""
                                           << QStringList{"G1:a+b@0,0", "new:d+c@202,0"};
}

void TestGraphicsGroupManager::existingMarkersAreReusedOrDeleted()
{
    QFETCH(QString, trackables);
    QFETCH(QString, markers);
    QFETCH(QString, singles);
    QFETCH(QStringList, records);

    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    manager.start();
    const GroupList result = scene.regroup(sceneInput(trackables, markers));

    QVERIFY(!result.isEmpty());
    QCOMPARE(uids(result.at(0).nodes), singles);
    QStringList described;
    const QStringList groups = describeGroups(result);
    for (int i = 1; i < result.size(); ++i) {
        const bool known = markers.contains(result.at(i).uid + QLatin1Char('@'));
        described << (known ? result.at(i).uid : QStringLiteral("new")) + QLatin1Char(':') + groups.at(i - 1);
    }
    QCOMPARE(described, records);
}

void TestGraphicsGroupManager::newGroupsGetFreshUids()
{
    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    manager.start();
    const GroupList result = scene.regroup(sceneInput("a@0,0 b@1,0 c@100,0 d@101,0"));
    QCOMPARE(result.size(), 3);
    QVERIFY(!result.at(1).uid.isEmpty());
    QVERIFY(!result.at(2).uid.isEmpty());
    QVERIFY(result.at(1).uid != result.at(2).uid);

    // The next pass with those markers in place keeps them.
    QString markers;
    for (int i = 1; i < result.size(); ++i)
        markers += QStringLiteral("%1@%2,%3 ").arg(result.at(i).uid).arg(result.at(i).center.x()).arg(result.at(i).center.y());
    const GroupList again = scene.regroup(sceneInput("a@0,0 b@1,0 c@100,0 d@101,0", markers));
    QCOMPARE(again.size(), 3);
    QCOMPARE(again.at(1).uid, result.at(1).uid);
    QCOMPARE(again.at(2).uid, result.at(2).uid);
}

void TestGraphicsGroupManager::handOverIsRefusedUntilResultApplied()
{
    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    manager.start();
    QVERIFY(manager.guiUpdated());
    QVERIFY(!manager.needReupdate());

    GroupList first = sceneInput("a@0,0 b@1,0");
    manager.updateData(first);
    QVERIFY(scene.waitForResults(1));

    // The result is not applied yet: a regroup request is refused and remembered.
    QVERIFY(!manager.guiUpdated());
    QVERIFY(manager.needReupdate());
    GroupList refused = sceneInput("a@0,0 b@100,0");
    manager.updateData(refused);
    QTest::qWait(3 * int(GraphicsGroupManager::PollIntervalMs));
    QCOMPARE(scene.results.size(), 1);

    // Once applied, the next input is taken and the flag is reset by the pass.
    manager.setGuiUpdated();
    QVERIFY(manager.guiUpdated());
    const GroupList second = scene.regroup(sceneInput("a@0,0 b@100,0 c@101,0"));
    QCOMPARE(scene.results.size(), 2);
    QCOMPARE(uids(second.at(0).nodes), QStringLiteral("a"));
    QVERIFY(!manager.needReupdate());
}

// The scene asks guiUpdated(), then collects its input and hands it over; a pass may take the
// previous input in between. The newer input is refused then, and asked for again once the
// pass's result is applied, not only at the next move of a tag.
void TestGraphicsGroupManager::inputRefusedForAPassTakenMeanwhileIsAskedAgain()
{
    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    GroupList previous = sceneInput("a@0,0 b@1,0");
    manager.updateData(previous);
    QVERIFY(manager.guiUpdated());
    QVERIFY(!manager.needReupdate());

    manager.start();
    QVERIFY(scene.waitForResults(1));
    GroupList newer = sceneInput("a@0,0 b@100,0");
    manager.updateData(newer);
    QVERIFY(manager.needReupdate());

    // As the scene does once it has applied the result: the regroup is asked for again.
    manager.setGuiUpdated();
    const GroupList again = scene.regroup(sceneInput("a@0,0 b@100,0"));
    QCOMPARE(uids(again.at(0).nodes), QStringLiteral("a+b"));
    QVERIFY(!manager.needReupdate());
}

void TestGraphicsGroupManager::newerInputReplacesUntakenOne()
{
    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    GroupList older = sceneInput("a@0,0 b@1,0");
    GroupList newer = sceneInput("x@0,0 y@100,0");
    manager.updateData(older);
    manager.updateData(newer);
    manager.start();
    QVERIFY(scene.waitForResults(1));
    QCOMPARE(uids(scene.results.first().at(0).nodes), QStringLiteral("x+y"));
    manager.setGuiUpdated();

    // Nothing is pending after the result was applied: no second pass.
    QTest::qWait(3 * int(GraphicsGroupManager::PollIntervalMs));
    QCOMPARE(scene.results.size(), 1);
}

void TestGraphicsGroupManager::stopEndsLoopWithoutFurtherResults()
{
    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    manager.start();
    scene.regroup(sceneInput("a@0,0 b@1,0"));
    QCOMPARE(scene.results.size(), 1);

    manager.stop();
    QVERIFY(!manager.guiUpdated());
    GroupList late = sceneInput("a@0,0 b@1,0");
    manager.updateData(late);
    QVERIFY(QTest::qWaitFor([&]() { return manager.isFinished(); }, kPassTimeoutMs));
    QCoreApplication::processEvents();
    QCOMPARE(scene.results.size(), 1);

    // A manager destroyed while its loop runs waits for the loop to end.
    auto *running = new GraphicsGroupManager(nullptr);
    running->start();
    QVERIFY(QTest::qWaitFor([&]() { return running->isRunning(); }, kPassTimeoutMs));
    delete running;
}

void TestGraphicsGroupManager::clearDropsTheResultOfAPassItOvertakes_data()
{
    // When the scene's refresh clears the manager, measured from the hand-over.
    QTest::addColumn<QString>("moment");
    QTest::newRow("before the pass takes the input") << "pending";
    QTest::newRow("while the pass runs") << "running";
    QTest::newRow("after the result came, before it is applied") << "delivered";
}

// The scene clears the manager at every refresh and at its teardown while a pass may be
// running: the pass keeps working on its own copy, and what the scene would apply from a pass
// a clear overtook is nothing. Grouping goes on with the next input, round after round.
void TestGraphicsGroupManager::clearDropsTheResultOfAPassItOvertakes()
{
    QFETCH(QString, moment);
    GraphicsGroupManager manager(nullptr);
    SceneStandIn scene(manager);
    manager.start();

    bool sawEmptied = false;
    for (int round = 0; round < 40; ++round) {
        GroupList input = clumpedInput(moment == QLatin1String("running") ? 1500 : 30, round);
        const GroupList handedOver = input;
        const int before = scene.results.size();
        manager.updateData(input);
        if (moment == QLatin1String("running")) {
            // Without turning the event loop, so that the result cannot come in first.
            QDeadlineTimer deadline(kPassTimeoutMs);
            while (manager.guiUpdated() && !deadline.hasExpired())
                QThread::msleep(1);
            QVERIFY(!manager.guiUpdated());
        } else if (moment == QLatin1String("delivered"))
            QVERIFY(scene.waitForResults(before + 1));
        manager.clear();

        if (moment == QLatin1String("pending")) {
            // Taken before the clear or dropped by it: either way the manager ends idle.
            if (!manager.guiUpdated()) {
                QVERIFY(scene.waitForResults(before + 1));
                QVERIFY(scene.results.last().isEmpty() || manager.resultCleared());
                manager.setGuiUpdated();
            }
        } else {
            QVERIFY(scene.waitForResults(before + 1));
            const GroupList &result = scene.results.last();
            // The scene's test before it applies a result.
            QVERIFY(manager.resultCleared());
            sawEmptied = sawEmptied || result.isEmpty();
            if (moment == QLatin1String("delivered"))
                QVERIFY(!result.isEmpty());
            manager.setGuiUpdated();
        }
        // The scene's own list is the one it handed over, untouched by the pass.
        QCOMPARE(input.size(), handedOver.size());
        QCOMPARE(uids(input.at(0).nodes), uids(handedOver.at(0).nodes));
    }
    if (moment == QLatin1String("running"))
        QVERIFY2(sawEmptied, "no clear came while a pass ran");

    // The next pass after the clears is a whole one, and its result is not stale.
    const GroupList result = scene.regroup(sceneInput("a@0,0 b@1,0 c@100,0"));
    QVERIFY(!manager.resultCleared());
    QCOMPARE(uids(result.at(0).nodes), QStringLiteral("c"));
    QCOMPARE(describeGroups(result), QStringList{"b+a@0,0"});
}

void TestGraphicsGroupManager::centerTruncatesTowardZero()
{
    GraphicsGroupManager manager(nullptr);
    QVector<Node> nodes = parseNodes("a@-3,-3 b@0,0");
    QCOMPARE(manager.nodesCenter(nodes), QPoint(-1, -1));
    nodes = parseNodes("a@3,3 b@0,0");
    QCOMPARE(manager.nodesCenter(nodes), QPoint(1, 1));
    QVector<Node> none;
    QCOMPARE(manager.nodesCenter(none), QPoint(0, 0));
}

MORVANDE_TEST_MAIN(TestGraphicsGroupManager)
#include "tst_graphicsgroupmanager.moc"
