/*
 * Checks the link records that the nodes model keeps in the "neighbor" property of anchors and
 * trackables, relative to one chosen main neighbour. init builds a small plan of linked anchors
 * and nodes and picks the main neighbour; a test then feeds in a transmit list, a receive list or
 * a statistics table and reads back tx, rx and angle. Where a recorder is attached, it notes
 * events as kind:code:name from that moment on, so an expected list proves the order of the
 * announcements and also that nothing else was announced.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "support/nodeitemfactory.h"
#include "support/nodesmodelrecorder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QtTest>

namespace {

using F = NodeItemFactory;

// One list entry: addr names the other end by its four-digit node id or by the last four digits of
// its MAC, and lqi is the number the record takes over.
QVariantMap entry(const QString &address, int lqi)
{
    return QVariantMap{{"addr", address}, {"lqi", lqi}};
}

// A missing record reads as an empty map, so checking for an absent key also passes when the whole
// property is gone. Tests that mean the property itself ask the item with contains().
QVariantMap neighborOf(const IProperties *item)
{
    return item->value("neighbor").toMap();
}

} // namespace

// Radio links between the chosen main neighbour and the other anchors and trackables.
class TestNeighborStatistics : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each test function and around each row of a data-driven
    // one, so an anchor moved for one row is back in place for the next.
    void init();
    void cleanup();

    void angleTowardsMainNeighbour_data();
    void angleTowardsMainNeighbour();
    void angleNeedsBothEnds();
    void transmitListFillsOtherAnchors();
    void transmitListDropsMissingEntries();
    void receiveListUsesFirstMatchingEntry();
    void receiveListReachesTrackables();
    void choosingMainNeighbourClearsRecords();
    void statisticsPass();
    void statisticsNeedMainNeighbour();
    void deletingMainNeighbourForgetsIt();

private:
    NodesModel *m_model = nullptr;
    Anchor *m_mainAnchor = nullptr;
    Anchor *m_east = nullptr;
    Anchor *m_south = nullptr;
    Anchor *m_bare = nullptr;
    DataNode *m_main = nullptr;
    DataNode *m_eastNode = nullptr;
    DataNode *m_southNode = nullptr;
};

void TestNeighborStatistics::init()
{
    // Main neighbour's anchor at the origin, one anchor east and one south of it (y grows
    // downwards on the plan), and one anchor without a node.
    m_model = new NodesModel();
    m_mainAnchor = F::anchor("Main", "m", "H", 0, 0);
    m_east = F::anchor("East", "e", "H", 1000, 0);
    m_south = F::anchor("South", "s", "H", 0, 1000);
    m_bare = F::anchor("Bare", "b", "H", 500, 500);
    // The lists below address these nodes as 0001 and 0003, the ends of their MACs, but the east
    // node as 0012, from its node id 0x12.
    m_main = F::node("main", "001122FFFE330001");
    m_eastNode = F::node("east", "001122FFFE330002", 0x12);
    m_southNode = F::node("south", "001122FFFE330003");
    m_model->setAnchors({m_mainAnchor, m_east, m_south, m_bare});
    m_model->setNodes({m_main, m_eastNode, m_southNode});
    m_model->createAssociation(m_mainAnchor, m_main);
    m_model->createAssociation(m_east, m_eastNode);
    m_model->createAssociation(m_south, m_southNode);
    // Linking may leave change flags on both ends. They are reset here so that a flag seen later
    // comes from the call under test.
    for (IProperties *item : std::initializer_list<IProperties *>{m_mainAnchor, m_east, m_south, m_main,
                                                                 m_eastNode, m_southNode})
        item->setChangedFlags(0);
    m_model->updateNeighbors(m_main);
}

void TestNeighborStatistics::cleanup()
{
    // The model owns the anchors it was given, so the anchor members dangle from here until the
    // next init assigns them again.
    delete m_model;
    m_model = nullptr;
}

void TestNeighborStatistics::angleTowardsMainNeighbour_data()
{
    QTest::addColumn<QPointF>("anchorAt");
    QTest::addColumn<int>("angle");
    // The angle points from the item to the main neighbour at the origin, counted anticlockwise
    // from east. Seen from (1000, 0) the origin lies due west, hence 180; from (0, 1000), below it
    // on the plan, it lies straight up, hence 90.
    QTest::newRow("east") << QPointF(1000, 0) << 180;
    QTest::newRow("south") << QPointF(0, 1000) << 90;
    QTest::newRow("west") << QPointF(-1000, 0) << 0;
    QTest::newRow("north") << QPointF(0, -1000) << 270;
    QTest::newRow("same point") << QPointF(0, 0) << 0;
    // From (-2000, 1000) the way to the origin is 2000 right and 1000 up: atan(1000 / 2000) =
    // 26.57 degrees, stored as the whole number 27.
    QTest::newRow("26.57 rounds up") << QPointF(-2000, 1000) << 27;
    QTest::newRow("63.43 rounds down") << QPointF(-1000, 2000) << 63;
}

void TestNeighborStatistics::angleTowardsMainNeighbour()
{
    QFETCH(QPointF, anchorAt);
    QFETCH(int, angle);
    m_east->insert("loc_x", anchorAt.x());
    m_east->insert("loc_y", anchorAt.y());
    QCOMPARE(m_model->calcAngle(m_east), angle);
}

void TestNeighborStatistics::angleNeedsBothEnds()
{
    QCOMPARE(m_model->calcAngle(nullptr), -1);
    // A node handed in directly has no direction, even though the anchor it belongs to has a
    // position; -1 cannot be mistaken for an angle, as 0 is a real one.
    QCOMPARE(m_model->calcAngle(m_main), -1);

    TrackableObject *walker = F::trackable("Walker", "w", "H", 0, -1000);
    m_model->setTrackableObjects({walker});
    QCOMPARE(m_model->calcAngle(walker), 270);

    // A main neighbour that belongs to no item gives no direction.
    m_model->updateNeighbors(m_eastNode);
    // The east node stays the main neighbour but loses the anchor that gave it a position, so the
    // far end of the line is missing.
    m_model->deleteAssociation(m_eastNode);
    QCOMPARE(m_model->calcAngle(m_south), -1);
}

void TestNeighborStatistics::transmitListFillsOtherAnchors()
{
    NodesModelRecorder recorder(m_model);
    // The east node is known by its node id, the south node by its MAC's last four; the
    // later entry for one address wins, and the main neighbour's own anchor is left out.
    const QJsonArray nbrs{QJsonObject{{"addr", "0012"}, {"lqi", 10}},
                          QJsonObject{{"addr", "0003"}, {"lqi", 20}},
                          QJsonObject{{"addr", "0012"}, {"lqi", 30}},
                          QJsonObject{{"addr", "0001"}, {"lqi", 40}}};

    // A list from the main neighbour writes the tx side of the anchors it names. East is listed
    // twice but announced once, after the whole list has been evaluated.
    m_model->updateNeighborsTx(m_main, nbrs.toVariantList());

    QCOMPARE(recorder.events, (QStringList{"anchor:3:East", "anchor:3:South"}));
    QCOMPARE(neighborOf(m_east).value("tx").toMap(), entry("0012", 30));
    QCOMPARE(neighborOf(m_east).value("angle").toInt(), 180);
    QCOMPARE(neighborOf(m_south).value("tx").toMap(), entry("0003", 20));
    QCOMPARE(neighborOf(m_south).value("angle").toInt(), 90);
    QVERIFY(!m_mainAnchor->contains("neighbor"));
    QVERIFY(!m_bare->contains("neighbor"));
    // Link records are live data: they are announced to the views but mark neither the file nor
    // the anchor as changed.
    QVERIFY(!m_model->hasFileChanges());
    QCOMPARE(m_east->getChangedFlags(), 0);
}

void TestNeighborStatistics::transmitListDropsMissingEntries()
{
    m_model->updateNeighborsTx(m_main, QVariantList{entry("0012", 10)});
    // Here the east node reports the main neighbour, which fills the rx side of East's own record
    // next to tx.
    m_model->updateNeighborsRx(m_eastNode, QVariantList{entry("0001", 50)});
    NodesModelRecorder recorder(m_model);

    m_model->updateNeighborsTx(m_main, QVariantList{});

    // East loses its transmit entry but keeps what it reported itself; South had nothing.
    QCOMPARE(recorder.events, QStringList{"anchor:3:East"});
    QVERIFY(!neighborOf(m_east).contains("tx"));
    QCOMPARE(neighborOf(m_east).value("rx").toMap(), entry("0001", 50));
    QCOMPARE(neighborOf(m_east).value("angle").toInt(), 180);
}

void TestNeighborStatistics::receiveListUsesFirstMatchingEntry()
{
    NodesModelRecorder recorder(m_model);

    m_model->updateNeighborsRx(m_southNode, QVariantList{entry("0012", 1), entry("0001", 60), entry("0001", 70)});
    // This list does not mention the main neighbour. Unlike a transmit list that lacks an anchor,
    // it leaves the stored rx alone and announces nothing.
    m_model->updateNeighborsRx(m_southNode, QVariantList{entry("0012", 2)});

    QCOMPARE(recorder.events, QStringList{"anchor:3:South"});
    QCOMPARE(neighborOf(m_south).value("rx").toMap(), entry("0001", 60));
    QCOMPARE(neighborOf(m_south).value("angle").toInt(), 90);
}

void TestNeighborStatistics::receiveListReachesTrackables()
{
    TrackableObject *walker = F::trackable("Walker", "w", "H", -1000, 0);
    DataNode *tag = F::node("tag", "001122FFFE330009");
    m_model->setTrackableObjects({walker});
    // The main neighbour chosen in init stays in force although this list does not contain it; the
    // entry for 0001 below still matches.
    m_model->setNodes({tag});
    m_model->createAssociation(walker, tag);
    NodesModelRecorder recorder(m_model);

    m_model->updateNeighborsRx(tag, QVariantList{entry("0001", 80)});

    QCOMPARE(recorder.events, QStringList{"track:3:Walker"});
    QCOMPARE(neighborOf(walker).value("rx").toMap(), entry("0001", 80));
    QCOMPARE(neighborOf(walker).value("angle").toInt(), 0);

    // Without a main neighbour live lists change nothing.
    m_model->updateNeighbors(nullptr);
    // Drops the events caused by clearing the records, so that the next check sees the receive
    // list alone.
    recorder.take();
    m_model->updateNeighborsRx(tag, QVariantList{entry("0001", 80)});
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(!walker->contains("neighbor"));
}

void TestNeighborStatistics::choosingMainNeighbourClearsRecords()
{
    TrackableObject *walker = F::trackable("Walker", "w");
    m_model->setTrackableObjects({walker, F::trackable("Other", "o")});
    walker->insert("neighbor", QVariantMap{{"rx", 1}});
    m_model->updateNeighborsTx(m_main, QVariantList{entry("0012", 10)});
    NodesModelRecorder recorder(m_model);

    // Changing the main neighbour makes old records meaningless. Those holding one are cleared and
    // announced; South and Other have none and stay silent.
    m_model->updateNeighbors(nullptr);

    QCOMPARE(recorder.events, (QStringList{"anchor:3:East", "track:3:Walker"}));
    QVERIFY(!m_east->contains("neighbor"));
    QVERIFY(!walker->contains("neighbor"));
    QCOMPARE(m_model->getMainNeighbor(), nullptr);
}

void TestNeighborStatistics::statisticsPass()
{
    const QString mainMac = m_main->getMac();
    const QString eastMac = m_eastNode->getMac();
    const QString southMac = m_southNode->getMac();
    // A leftover record from an earlier pass, for an anchor that the new table does not link to
    // the main neighbour.
    m_south->insert("neighbor", QVariantHash{{"tx", 5}, {"rx", 6}, {"angle", 90}});
    QHash<QString, QVariant> stats;
    // The table is keyed by MAC, then by the MAC of the peer. The main neighbour's row gives
    // East's tx, 11, and East's row for the main neighbour gives its rx, 12. The 99 for itself
    // must not produce a record.
    stats.insert(mainMac, QVariantHash{{eastMac, 11}, {mainMac, 99}});
    stats.insert(eastMac, QVariantHash{{mainMac, 12}});
    NodesModelRecorder recorder(m_model);

    m_model->updateStatisticNeighbors(stats);

    QCOMPARE(recorder.events, (QStringList{"anchor:3:East", "anchor:3:South"}));
    const QVariantHash east = m_east->value("neighbor").toHash();
    QCOMPARE(east.value("tx").toInt(), 11);
    QCOMPARE(east.value("rx").toInt(), 12);
    QCOMPARE(east.value("angle").toInt(), 180);
    // South is heard by nobody any more: both sides go, the angle stays.
    QCOMPARE(m_south->value("neighbor").toHash(), (QVariantHash{{"angle", 90}}));
    QVERIFY(!m_mainAnchor->contains("neighbor"));

    // A second pass over the same table announces only the anchors with data.
    recorder.take();
    // East is announced again with unchanged values. South lost tx and rx in the first pass, so
    // nothing is left to remove.
    m_model->updateStatisticNeighbors(stats);
    QCOMPARE(recorder.events, QStringList{"anchor:3:East"});
}

void TestNeighborStatistics::statisticsNeedMainNeighbour()
{
    m_model->updateNeighbors(nullptr);
    NodesModelRecorder recorder(m_model);
    QHash<QString, QVariant> stats;
    stats.insert(m_eastNode->getMac(), QVariantHash{{m_southNode->getMac(), 1}});

    m_model->updateStatisticNeighbors(stats);

    QVERIFY(recorder.events.isEmpty());
    QVERIFY(!m_east->contains("neighbor"));
}

void TestNeighborStatistics::deletingMainNeighbourForgetsIt()
{
    // The node is destroyed here, so the model has to drop its pointer to it; the calls below
    // would otherwise work on a dead object.
    m_model->removeNode(m_main);
    m_model->deleteNode(m_main);

    QCOMPARE(m_model->getMainNeighbor(), nullptr);
    QCOMPARE(m_model->calcAngle(m_east), -1);
    m_model->updateStatisticNeighbors({});
    m_model->updateNeighborsRx(m_eastNode, QVariantList{entry("0001", 1)});
    QVERIFY(!m_east->contains("neighbor"));
}

MORVANDE_TEST_MAIN(TestNeighborStatistics)
#include "tst_neighborstatistics.moc"
