/*
 * Checks how NeighborEntry reads link quality, time, MAC and node id from one JSON object. The
 * quality may be a whole number or an array whose first element supplies both quality and time;
 * other shapes read as 0. Each table row holds an object with the expected quality and time, and
 * the test derives the link flag and the seconds from these two.
 */
#include "support/testenvironment.h"

#include "sync/neighborentry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestNeighborEntry : public QObject
{
    Q_OBJECT

private slots:
    void readsLinkAndTime_data();
    void readsLinkAndTime();
    void macAndNodeId();
};

void TestNeighborEntry::readsLinkAndTime_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<int>("lqi");
    QTest::addColumn<QString>("ts");

    const QString own = QStringLiteral("2024-03-03T14:05:09Z");
    const QString first = QStringLiteral("2024-03-01T08:00:00.250Z");
    const QJsonObject firstLink{{"lqi", 90}, {"ts", first}};

    QTest::newRow("number") << QJsonObject{{"lqi", 90}, {"ts", own}} << 90 << own;
    QTest::newRow("array: only the first counts, with its own ts")
        << QJsonObject{{"lqi", QJsonArray{firstLink, QJsonObject{{"lqi", 40}, {"ts", own}}}}, {"ts", own}} << 90
        << first;
    // An empty array does not fall back to the outer ts, whereas text or an object in lqi leaves
    // that ts in force.
    QTest::newRow("empty array") << QJsonObject{{"lqi", QJsonArray{}}, {"ts", own}} << 0 << QString();
    QTest::newRow("text") << QJsonObject{{"lqi", "90"}, {"ts", own}} << 0 << own;
    QTest::newRow("object") << QJsonObject{{"lqi", QJsonObject{{"lqi", 90}}}, {"ts", own}} << 0 << own;
    QTest::newRow("missing") << QJsonObject{{"ts", own}} << 0 << own;
    QTest::newRow("fraction") << QJsonObject{{"lqi", 90.5}} << 0 << QString();
    QTest::newRow("array of a number") << QJsonObject{{"lqi", QJsonArray{90}}} << 0 << QString();
    // The second element holds a usable 90, but a bad first element is not skipped in its favour.
    QTest::newRow("array whose first has text")
        << QJsonObject{{"lqi", QJsonArray{QJsonObject{{"lqi", "90"}}, firstLink}}} << 0 << QString();
    QTest::newRow("zero") << QJsonObject{{"lqi", 0}, {"ts", own}} << 0 << own;
}

void TestNeighborEntry::readsLinkAndTime()
{
    QFETCH(QJsonObject, entry);
    QFETCH(int, lqi);
    QFETCH(QString, ts);

    const NeighborEntry read(entry);
    QCOMPARE(read.getLqi(), lqi);
    QCOMPARE(read.isLink(), lqi != 0);
    QCOMPARE(read.getTs(), ts);
    // An empty ts gives an invalid time and so 0 seconds. For 08:00:00.250 the milliseconds are
    // parsed and then dropped from the whole seconds.
    const QDateTime time = QDateTime::fromString(ts, Qt::ISODateWithMs);
    QCOMPARE(read.getTsSecs(), time.isValid() ? time.toSecsSinceEpoch() : 0);
}

void TestNeighborEntry::macAndNodeId()
{
    const NeighborEntry read(QJsonObject{{"mac", "00aa00000000000f"}, {"node_id", 15}, {"lqi", 7}});
    QCOMPARE(read.getMac(), QStringLiteral("00AA00000000000F"));
    QCOMPARE(read.getNodeId(), 15);

    // Ids that are no whole number in the int range are no node.
    for (const QJsonValue &id : {QJsonValue("15"), QJsonValue(1.5), QJsonValue(1e12), QJsonValue()}) {
        // 1e12 is whole but above the int maximum of 2147483647, and the last value is JSON null.
        QCOMPARE(NeighborEntry(QJsonObject{{"node_id", id}}).getNodeId(), 0);
    }
    QCOMPARE(NeighborEntry(QJsonObject{{"ts", 12}}).getTsSecs(), 0);
}

MORVANDE_TEST_MAIN(TestNeighborEntry)
#include "tst_neighborentry.moc"
