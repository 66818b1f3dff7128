/*
 * Tests how incoming JSON-RPC notifications become table rows, first in WebSocketData and then in
 * WebSocketModel. Most of the WebSocketData tests hand messages to onReceiveRaw, start the loop
 * and collect the batches it emits through a queued connection, so the test's thread has to run
 * its event loop before anything shows up. One test feeds the loop from a simulated server through
 * a real WebSocket instead. The model tests need neither thread nor socket: they append numbered
 * rows and check the trimming, the signals and what the cells show.
 */
#include "support/testenvironment.h"

#include "app/startup.h"
#include "common/boundedtextfeed.h"
#include "common/clock.h"
#include "network/websocket.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"
#include "sniffer/websocketdata.h"
#include "sniffer/websocketmodel.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <ctime>

namespace {
// Upper bound for a wait, not a fixed delay: the waits return as soon as their condition holds, so
// a passing test rarely spends this long.
const int kWaitMs = 5000;
const char kMarkerChannel[] = "alarm";

// Undefined params leave the key out altogether, which is a different case from params being an
// empty object.
QJsonObject message(const QJsonValue &params)
{
    QJsonObject object{{"jsonrpc", "2.0"}, {"method", "notify"}};
    if (!params.isUndefined())
        object.insert(QStringLiteral("params"), params);
    return object;
}

// The default data is an empty object, so a monitored subscription still gives a row, with an
// empty MAC.
QJsonObject notification(const QString &subscription, const QJsonValue &data = QJsonObject())
{
    return message(QJsonObject{{"subscription", subscription}, {"data", data}});
}

// QJsonObject keeps its keys sorted, so equal objects give equal text and the result can be
// compared with a row's text directly.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Takes the batches of a WebSocketData on the test's thread, through a queued connection
// as the monitor does.
class BatchReceiver : public QObject
{
public:
    // Passing this as the context makes the lambda run on the receiver's thread and ends the
    // connection with the receiver. Declare the receiver after its WebSocketData, as the tests do,
    // so that it goes first and no late batch reaches a dead object.
    explicit BatchReceiver(WebSocketData &data)
    {
        connect(&data, &WebSocketData::ReceiveItems, this,
                [this](const WebSocketData::PropetiesList &rows) { batches.append(rows); }, Qt::QueuedConnection);
    }

    // Joins the batches in order of arrival into a new list on each call, so copy the result
    // before keeping a reference to one of its rows.
    WebSocketData::PropetiesList rows() const
    {
        WebSocketData::PropetiesList all;
        for (const WebSocketData::PropetiesList &batch : batches)
            all.append(batch);
        return all;
    }

    // qWaitFor processes events while it waits, and that is what delivers the queued batches. A
    // batch may bring more rows than asked for, hence the >=; a test that needs an exact number
    // must check it afterwards.
    bool waitForRows(int count)
    {
        return QTest::qWaitFor([&]() { return rows().size() >= count; }, kWaitMs);
    }

    // One entry per emitted signal, kept apart so that tests can count the batches as well as the
    // rows.
    QList<WebSocketData::PropetiesList> batches;
};

// Sets the process's time zone for its lifetime.
class TimeZone
{
public:
    // The old value is read in the initializer list, before qputenv overwrites it. tzset makes the
    // C library take up the new TZ. The change holds for the whole process, not just for this
    // thread.
    explicit TimeZone(const char *zone)
        : m_previous(qgetenv("TZ"))
        , m_hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Runs on an early return from a failed QVERIFY too, so the zone does not leak into later
    // tests.
    ~TimeZone()
    {
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    // qgetenv gives an empty array both for an unset and for an empty TZ; this flag tells the two
    // apart when restoring.
    bool m_hadPrevious;
};

// The text of a row is its running number, so tests can tell which rows survived: makeRows(3, 2)
// gives "3" and "4".
WebSocketData::PropetiesList makeRows(int first, int count)
{
    WebSocketData::PropetiesList rows;
    for (int i = first; i < first + count; ++i)
        rows.append(IProperties{{"date_time", "2026-01-01 00:00:00.000"},
                                {"channel", "pos"},
                                {"mac", "A1"},
                                {"text", QString::number(i)},
                                {"object", QJsonObject{{"n", i}}}});
    return rows;
}

// The text column of the rows in table order, for comparing the whole content at once.
QStringList texts(const WebSocketModel &model)
{
    QStringList result;
    for (const IProperties &row : model.getItems())
        result << row.getString(QStringLiteral("text"));
    return result;
}
}

// Qt Test calls initTestCase first and then the other private slots; a slot named with _data fills
// the table for the test of the same name.
class TestWebSocketData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsFromMessages_data();
    void rowsFromMessages();
    void secretsInMessagesAreMasked();
    void dateTimeIsUtcWhateverTheTimeZone();
    void channelChangesApplyToNextMessage();
    void queuedMessagesLeaveAsOneBatch();
    void runningMonitorKeepsArrivalOrderAndStaysQuiet();
    void streamNotificationsBecomeRows();
    void deletionEndsTheLoop();

    void appendItemsAppliesLimit_data();
    void appendItemsAppliesLimit();
    void setLimitAppliesAtOnce_data();
    void setLimitAppliesAtOnce();
    void removeItemIgnoresRowsOutsideTable_data();
    void removeItemIgnoresRowsOutsideTable();
    void tableShowsColumnsAndWholeMessageAsTip();
};

void TestWebSocketData::initTestCase()
{
    // As the application does before any connection is made.
    StartUp::registerMetaTypes();
}

// The channel and mac columns matter only where givesRow is true; the test returns before it reads
// them otherwise.
void TestWebSocketData::rowsFromMessages_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<bool>("givesRow");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("mac");

    // A leading # is dropped from the channel, and the MAC comes out in upper case.
    QTest::newRow("channel with #") << notification("#pos", QJsonObject{{"mac", "a1b2"}}) << true << "pos" << "A1B2";
    QTest::newRow("channel without #") << notification("pos", QJsonObject{{"mac", "a1b2"}}) << true << "pos" << "A1B2";
    // "##pos" becomes "#pos", which is not on the monitored list.
    QTest::newRow("only one # removed") << notification("##pos") << false << "" << "";
    QTest::newRow("lone #") << notification("#") << false << "" << "";
    // "p" is monitored, yet a one-letter subscription never gives a row.
    QTest::newRow("one letter") << notification("p") << false << "" << "";
    // Channel names are compared with regard to case.
    QTest::newRow("other case") << notification("Pos") << false << "" << "";
    QTest::newRow("not monitored") << notification("zone_event") << false << "" << "";
    QTest::newRow("no params") << message(QJsonValue::Undefined) << false << "" << "";
    QTest::newRow("empty params") << message(QJsonObject()) << false << "" << "";
    QTest::newRow("params not an object") << message(QJsonArray{1, 2}) << false << "" << "";
    QTest::newRow("subscription not a string") << message(QJsonObject{{"subscription", 12}}) << false << ""
                                               << "";

    // An empty or non-string mac does not count as found, so the search goes on to mac_address.
    QTest::newRow("mac_address when mac empty")
        << notification("pos", QJsonObject{{"mac", ""}, {"mac_address", "cc01"}}) << true << "pos" << "CC01";
    QTest::newRow("mac not a string") << notification("pos", QJsonObject{{"mac", 12}, {"mac_address", "dd"}})
                                      << true << "pos" << "DD";
    QTest::newRow("mac before mac_address")
        << notification("pos", QJsonObject{{"mac", "aa"}, {"mac_address", "bb"}}) << true << "pos" << "AA";
    QTest::newRow("plist object") << notification("pos", QJsonObject{{"plist", QJsonObject{{"mac_address", "ee"}}}})
                                  << true << "pos" << "EE";
    // A plist that is an array is not searched. The row is still given, with an empty MAC.
    QTest::newRow("plist array")
        << notification("pos", QJsonObject{{"plist", QJsonArray{QJsonObject{{"mac_address", "ee"}}}}}) << true
        << "pos" << "";
    QTest::newRow("sensor_data") << notification("pos", QJsonObject{{"sensor_data", QJsonObject{{"mac_address", "ff"}}}})
                                 << true << "pos" << "FF";
    QTest::newRow("no mac anywhere") << notification("pos", QJsonObject{{"x", 1}}) << true << "pos" << "";
    // Data of another type costs the row its MAC but not its place in the table.
    QTest::newRow("data not an object") << notification("pos", QJsonValue(5)) << true << "pos" << "";
}

// A dropped message leaves nothing to wait for, so a marker on a monitored channel follows each
// message. Once its row is there, the message before it has been handled, and the number of rows
// tells whether it gave one.
void TestWebSocketData::rowsFromMessages()
{
    QFETCH(QJsonObject, message);
    QFETCH(bool, givesRow);
    QFETCH(QString, channel);
    QFETCH(QString, mac);

    // With no socket given, the messages come from the direct calls below.
    WebSocketData data(nullptr, nullptr, {"pos", "p", kMarkerChannel});
    BatchReceiver receiver(data);
    // Queued before the loop runs, so both leave in its first batch.
    data.onReceiveRaw(message);
    const QJsonObject marker = notification(kMarkerChannel);
    data.onReceiveRaw(marker);
    data.start();
    // One row is enough to wait for, even when two are expected, because both messages leave in
    // the same batch.
    QVERIFY(receiver.waitForRows(1));

    const WebSocketData::PropetiesList rows = receiver.rows();
    QCOMPARE(rows.size(), givesRow ? 2 : 1);
    // The marker must come last and unchanged; for a dropped message this also shows that the
    // single row is not the message's own.
    QCOMPARE(rows.last().value("object").toJsonObject(), marker);
    if (!givesRow)
        return;
    const IProperties &row = rows.first();
    // Sorted so that the comparison does not depend on the order in which the row stores its keys.
    QStringList keys = row.keys();
    keys.sort();
    QCOMPARE(keys, QStringList({"channel", "date_time", "mac", "object", "text"}));
    QCOMPARE(row.getString("channel"), channel);
    QCOMPARE(row.getString("mac"), mac);
    // The text holds the params alone, whereas the object entry below holds the whole message.
    QCOMPARE(row.getString("text"), compact(message.value("params").toObject()));
    QCOMPARE(row.value("object").toJsonObject(), message);
}

// A message that carries a secret (a token the server hands on, a node's key) gives a row
// whose text and message show it masked, so the table, its tips, a copy and the stream file
// never show it; the rest of the message stays as it came.
void TestWebSocketData::secretsInMessagesAreMasked()
{
    // One secret lies directly in the data and one in a nested object, so masking has to go down
    // through the levels. The numeric "channel" beside the nested key must survive.
    const QJsonObject secret = notification(
        "pos", QJsonObject{{"object", "UPDATE_TOKEN"}, {"token", "NEWTOKEN77"}, {"mac", "a1"},
                           {"config", QJsonObject{{"aes_key", "00112233445566778899"}, {"channel", 5}}}});
    const QJsonObject plain = notification("pos", QJsonObject{{"mac", "b2"}, {"x", 1.5}});
    WebSocketData data(nullptr, nullptr, {"pos", kMarkerChannel});
    BatchReceiver receiver(data);
    data.onReceiveRaw(secret);
    data.onReceiveRaw(plain);
    data.start();
    QVERIFY(receiver.waitForRows(2));

    const IProperties masked = receiver.rows().value(0);
    const QJsonObject object = masked.value("object").toJsonObject();
    const QJsonObject shownData = object.value("params").toObject().value("data").toObject();
    QCOMPARE(shownData.value("token").toString(), QStringLiteral("***"));
    QCOMPARE(shownData.value("config").toObject().value("aes_key").toString(), QStringLiteral("***"));
    QCOMPARE(shownData.value("config").toObject().value("channel").toInt(), 5);
    QCOMPARE(shownData.value("object").toString(), QStringLiteral("UPDATE_TOKEN"));
    QCOMPARE(object.value("method").toString(), QStringLiteral("notify"));
    QCOMPARE(masked.getString("mac"), QStringLiteral("A1"));
    // Compared with the params of the masked object, not of the original: text and object must
    // carry the same masking.
    QCOMPARE(masked.getString("text"), compact(object.value("params").toObject()));
    // Looks for the raw values anywhere in the output, whatever key they might have ended up
    // under.
    for (const QString &text : {masked.getString("text"), compact(object)}) {
        QVERIFY(!text.contains(QStringLiteral("NEWTOKEN77")));
        QVERIFY(!text.contains(QStringLiteral("00112233445566778899")));
    }
    // A message without secrets is kept as it came.
    QCOMPARE(receiver.rows().value(1).value("object").toJsonObject(), plain);
}

void TestWebSocketData::dateTimeIsUtcWhateverTheTimeZone()
{
    // Five and a half hours east of UTC; a local time would be off by that much.
    TimeZone zone("XYZ-05:30");
    WebSocketData data(nullptr, nullptr, {"pos"});
    BatchReceiver receiver(data);
    // Whole milliseconds, as the row keeps them.
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(Clock::currentMSecsSinceEpoch(), Qt::UTC);
    data.onReceiveRaw(notification("pos"));
    // Taken before the loop starts: the stamp has to be made when the message is received, since
    // one made later by the loop could fall after this upper bound.
    const QDateTime after = QDateTime::fromMSecsSinceEpoch(Clock::currentMSecsSinceEpoch(), Qt::UTC);
    data.start();
    QVERIFY(receiver.waitForRows(1));

    const QString text = receiver.rows().first().getString("date_time");
    QDateTime stamp = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QVERIFY2(stamp.isValid(), qPrintable(text));
    // Changes only the time spec and keeps the digits. The parsed value counts as local time, so
    // converting it with toUTC() would shift it by the five and a half hours this test is meant to
    // detect.
    stamp.setTimeSpec(Qt::UTC);
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(text));
}

// The channel list is applied as a message is received, not when the loop gets to it. Message 01
// therefore stays although "pos" is removed before the loop starts, and 02 stays out although
// "alarm" is added later. After the change 03 is dropped and 04 gives a row.
void TestWebSocketData::channelChangesApplyToNextMessage()
{
    WebSocketData data(nullptr, nullptr, {"pos"});
    BatchReceiver receiver(data);
    data.onReceiveRaw(notification("pos", QJsonObject{{"mac", "01"}}));
    data.onReceiveRaw(notification("alarm", QJsonObject{{"mac", "02"}}));
    data.setChannels({"alarm"});
    data.onReceiveRaw(notification("pos", QJsonObject{{"mac", "03"}}));
    data.onReceiveRaw(notification("#alarm", QJsonObject{{"mac", "04"}}));
    data.start();
    QVERIFY(receiver.waitForRows(2));

    QStringList macs;
    for (const IProperties &row : receiver.rows())
        macs << row.getString("mac");
    QCOMPARE(macs, QStringList({"01", "04"}));
}

void TestWebSocketData::queuedMessagesLeaveAsOneBatch()
{
    WebSocketData data(nullptr, nullptr, {"pos"});
    BatchReceiver receiver(data);
    for (int i = 0; i < 5; ++i)
        data.onReceiveRaw(notification("pos", QJsonObject{{"mac", QString::number(i)}}));
    // Started only now, so that the five messages are already waiting when the loop first looks.
    data.start();
    QVERIFY(receiver.waitForRows(5));
    // Two more batch intervals: nothing else arrives.
    QTest::qWait(2 * int(WebSocketData::BatchIntervalMs));
    // The row count alone would not show this: five batches of one row would satisfy the wait
    // above as well.
    QCOMPARE(receiver.batches.size(), 1);
    QCOMPARE(receiver.batches.first().size(), 5);
}

void TestWebSocketData::runningMonitorKeepsArrivalOrderAndStaysQuiet()
{
    WebSocketData data(nullptr, nullptr, {"pos"});
    BatchReceiver receiver(data);
    data.start();
    // The loop must be running before the quiet period is measured, or the absence of batches
    // would prove nothing.
    QVERIFY(QTest::qWaitFor([&]() { return data.isRunning(); }, kWaitMs));
    // A quiet stream emits nothing.
    QTest::qWait(2 * int(WebSocketData::BatchIntervalMs));
    QVERIFY(receiver.batches.isEmpty());

    QStringList sent;
    for (int i = 0; i < 12; ++i) {
        sent << QString::number(i);
        data.onReceiveRaw(notification("pos", QJsonObject{{"mac", sent.last()}}));
        // Spreads the twelve messages over about 720 ms. The bounds on the number of batches below
        // depend on this gap being shorter than the batch interval and on the total being longer
        // than it, so change the two together.
        QTest::qWait(60);
    }
    QVERIFY(receiver.waitForRows(sent.size()));
    QStringList received;
    for (const IProperties &row : receiver.rows())
        received << row.getString("mac");
    // Compares the order as well as the content, across the borders between batches.
    QCOMPARE(received, sent);
    // Messages spread over more than one interval arrive in more than one batch, none empty,
    // yet fewer than one per message.
    QVERIFY(receiver.batches.size() > 1);
    QVERIFY(receiver.batches.size() < sent.size());
    for (const WebSocketData::PropetiesList &batch : receiver.batches)
        QVERIFY(!batch.isEmpty());
}

// The socket subscribes to two channels while the monitor lists only one, so a row for "alarm"
// would show that the monitor fails to filter what the socket delivers.
void TestWebSocketData::streamNotificationsBecomeRows()
{
    SimServer server;
    QVERIFY(server.listen());
    const SimAccount account = server.seedTestAccount();
    IProperties properties{{"url", server.baseUrl()},
                           {"project_token", account.projectUid},
                           {"access_login", account.email},
                           {"access_token", account.token},
                           {"wsstream", QString()}};
    WebSocket socket;
    socket.appendSubscriber(QStringLiteral("pos"));
    socket.appendSubscriber(QStringLiteral("alarm"));
    socket.open(properties);
    // Both subscriptions must have reached the server before it notifies, since the checks below
    // expect each notification to find a receiver.
    QTRY_VERIFY_WITH_TIMEOUT(server.stream()->subscriptions(account.projectUid).contains("alarm")
                                 && server.stream()->subscriptions(account.projectUid).contains("pos"),
                             kWaitMs);

    // Declared after the socket, so it is destroyed before the socket it listens to.
    WebSocketData data(nullptr, &socket, {"pos"});
    BatchReceiver receiver(data);
    data.start();
    QVERIFY(QTest::qWaitFor([&]() { return data.isRunning(); }, kWaitMs));
    // The loop connects to the socket as it begins; give it that moment.
    QTest::qWait(50);

    // Sent ahead of "pos", so a wrongly accepted "alarm" should already be there, or arrive along
    // with it, when the first row is seen.
    QVERIFY(server.notify(account.projectUid, "alarm", QJsonObject{{"mac", "0000"}}) > 0);
    QVERIFY(server.notify(account.projectUid, "pos", QJsonObject{{"mac", "00112233aabb"}}) > 0);
    QVERIFY(receiver.waitForRows(1));
    // One more interval gives a stray second row time to arrive before the count is checked.
    QTest::qWait(int(WebSocketData::BatchIntervalMs));
    const WebSocketData::PropetiesList rows = receiver.rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().getString("channel"), QStringLiteral("pos"));
    QCOMPARE(rows.first().getString("mac"), QStringLiteral("00112233AABB"));
}

void TestWebSocketData::deletionEndsTheLoop()
{
    // Deleted at once after start, before the loop may even have begun: the loop must still
    // see the request to end.
    for (int i = 0; i < 20; ++i) {
        auto *data = new WebSocketData(nullptr, nullptr, {"pos"});
        data->start();
        // Deletes without asking the loop to stop first: ending it is the destructor's task, and
        // the repetition gives different thread timings a chance to occur.
        delete data;
    }

    auto *running = new WebSocketData(nullptr, nullptr, {"pos"});
    running->start();
    QVERIFY(QTest::qWaitFor([&]() { return running->isRunning(); }, kWaitMs));
    // Lets the loop get past its beginning, so that this deletion meets it at work, unlike the
    // ones above.
    QTest::qWait(50);
    // Started right before the delete, so that it measures the shutdown and not the start or the
    // wait.
    QElapsedTimer timer;
    timer.start();
    delete running;
    // At most one batch interval plus scheduling slack: the loop sleeps between checks.
    QVERIFY(timer.elapsed() < 5 * int(WebSocketData::BatchIntervalMs));
}

// The returned value is the index at which the batch begins after trimming, that is existing minus
// the rows removed. With 9990 rows, a limit of 10000 and a batch of 20, 10 rows leave and 9990 -
// 10 = 9980. It turns negative when the batch itself loses rows: 5 + 15 - 10 = 10 leave, and 5 -
// 10 = -5.
void TestWebSocketData::appendItemsAppliesLimit_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("returned");
    QTest::addColumn<int>("firstKept");

    QTest::newRow("under the limit") << 3 << 10 << 2 << 3 << 0;
    QTest::newRow("exactly at the limit") << 8 << 10 << 2 << 8 << 0;
    QTest::newRow("oldest rows leave") << 9990 << 10000 << 20 << 9980 << 10;
    // Only the newest rows of the batch itself remain; its first kept row is at index 0.
    QTest::newRow("batch larger than limit") << 5 << 10 << 15 << -5 << 10;
    QTest::newRow("empty table, batch over limit") << 0 << 4 << 6 << -2 << 2;
}

void TestWebSocketData::appendItemsAppliesLimit()
{
    QFETCH(int, existing);
    QFETCH(int, limit);
    QFETCH(int, batch);
    QFETCH(int, returned);
    QFETCH(int, firstKept);

    WebSocketModel model;
    model.setLimit(limit);
    // The first fill stays within the limit in each data row, so nothing is trimmed yet and the
    // numbering starts at 0.
    model.appendItems(makeRows(0, existing));
    // The spies are made after the first fill, so they count the signals of the tested batch
    // alone.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QCOMPARE(model.appendItems(makeRows(existing, batch)), returned);

    const int total = existing + batch;
    const int kept = qMin(total, limit);
    QCOMPARE(model.rowCount(), kept);
    // The text equals the row's original number, so the first text left is also the number of rows
    // removed.
    QCOMPARE(model.getItem(0).getString("text"), QString::number(firstKept));
    QCOMPARE(model.getItem(kept - 1).getString("text"), QString::number(total - 1));
    // One insertion per batch; the oldest rows leave in one block.
    QCOMPARE(inserted.count(), 1);
    // The arguments of rowsInserted and rowsRemoved are parent, first and last. The whole batch
    // goes in before anything is removed: with 5 rows, a limit of 10 and a batch of 15, rows 5 to
    // 19 are inserted and then rows 0 to 9 removed.
    QCOMPARE(inserted.first().at(1).toInt(), existing);
    QCOMPARE(inserted.first().at(2).toInt(), total - 1);
    QCOMPARE(removed.count(), total > limit ? 1 : 0);
    if (total > limit) {
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(removed.first().at(2).toInt(), total - limit - 1);
    }
}

// Each case starts from five rows numbered 0 to 4. A limit of 2 removes the three oldest and
// leaves "3" and "4"; a negative limit is stored as 0 and empties the table.
void TestWebSocketData::setLimitAppliesAtOnce_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("storedLimit");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("below the row count") << 2 << 3 << 2 << QStringList{"3", "4"};
    QTest::newRow("at the row count") << 5 << 0 << 5 << QStringList{"0", "1", "2", "3", "4"};
    QTest::newRow("above the row count") << 10000 << 0 << 10000 << QStringList{"0", "1", "2", "3", "4"};
    QTest::newRow("zero") << 0 << 5 << 0 << QStringList{};
    // A negative limit would otherwise remove more rows than the table has.
    QTest::newRow("negative") << -3 << 5 << 0 << QStringList{};
}

void TestWebSocketData::setLimitAppliesAtOnce()
{
    QFETCH(int, limit);
    QFETCH(int, removed);
    QFETCH(int, storedLimit);
    QFETCH(QStringList, remaining);

    WebSocketModel model;
    // The limit of a new model, before anything has set one.
    QCOMPARE(model.getLimit(), 10000);
    model.appendItems(makeRows(0, 5));
    QCOMPARE(model.setLimit(limit), removed);
    QCOMPARE(model.getLimit(), storedLimit);
    QCOMPARE(texts(model), remaining);
    // setLimit has already trimmed the table, so a further pass finds nothing to remove.
    QCOMPARE(model.updateLimit(), 0);
}

void TestWebSocketData::removeItemIgnoresRowsOutsideTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("first") << 0 << QStringList{"1", "2"};
    QTest::newRow("last") << 2 << QStringList{"0", "1"};
    QTest::newRow("past the end") << 3 << QStringList{"0", "1", "2"};
    QTest::newRow("negative") << -1 << QStringList{"0", "1", "2"};
}

// A row outside 0 to 2 must leave the three rows as they are. The end of the test checks clearing
// as well.
void TestWebSocketData::removeItemIgnoresRowsOutsideTable()
{
    QFETCH(int, row);
    QFETCH(QStringList, remaining);

    WebSocketModel model;
    model.appendItems(makeRows(0, 3));
    model.removeItem(row);
    QCOMPARE(texts(model), remaining);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clearItems();
    QCOMPARE(model.rowCount(), 0);
    // Clearing is announced as one model reset, not as a removal of rows.
    QCOMPARE(reset.count(), 1);
}

void TestWebSocketData::tableShowsColumnsAndWholeMessageAsTip()
{
    WebSocketModel model;
    // The message is wider than the text cell, which holds its params alone; that difference lets
    // the tip check below tell the two apart.
    const QJsonObject object{{"method", "notify"}, {"params", QJsonObject{{"subscription", "pos"}}}};
    model.appendItems({IProperties{{"date_time", "2026-12-12 09:30:00.125"},
                                   {"channel", "pos"},
                                   {"mac", "00112233AABB"},
                                   {"text", "{\"subscription\":\"pos\"}"},
                                   {"object", object}}});

    QCOMPARE(model.columnCount(), 4);
    const QStringList shown{"2026-12-12 09:30:00.125", "pos", "00112233AABB", "{\"subscription\":\"pos\"}"};
    const QStringList headers{"Time (UTC)", "Channel", "MAC", "Text"};
    for (int column = 0; column < 4; ++column) {
        const QModelIndex index = model.index(0, column);
        QCOMPARE(model.data(index).toString(), shown.at(column));
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        // The exact flags matter: cells can be selected but not edited.
        QCOMPARE(model.flags(index), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The other three columns repeat their cell as the tip; the text column differs and is
        // checked after the loop.
        if (column != 3)
            QCOMPARE(model.data(index, Qt::ToolTipRole).toString(), shown.at(column));
    }
    // The text column's tip is the whole message, indented.
    const QString tip = model.data(model.index(0, 3), Qt::ToolTipRole).toString();
    // Parsed back instead of compared as text, so that only the content has to match and not the
    // exact layout.
    QCOMPARE(QJsonDocument::fromJson(tip.toUtf8()).object(), object);
    QVERIFY(tip.contains(QLatin1Char('\n')));

    // A message of 5,000 characters: the cell shows its start, the tip the start of it
    // indented, each as much as shows at once.
    const QString value(5000, QLatin1Char('v'));
    const QJsonObject longObject{{"method", "notify"}, {"params", QJsonObject{{"subscription", "pos"}, {"value", value}}}};
    // The compact params are longer than the 5,000 characters of the value, as the key names and
    // the subscription come on top.
    const QString longText = QString::fromUtf8(QJsonDocument(longObject.value("params").toObject()).toJson(QJsonDocument::Compact));
    model.appendItems({IProperties{{"date_time", "2026-12-12 09:30:01.000"}, {"channel", "pos"}, {"mac", ""},
                                   {"text", longText}, {"object", longObject}}});
    const QString cell = model.data(model.index(1, 3)).toString();
    // A cut cell holds exactly CellChars characters of the text plus one ellipsis character, which
    // marks it as shortened.
    QCOMPARE(cell, longText.left(BoundedTextFeed::CellChars) + QChar(0x2026));
    const QString longTip = model.data(model.index(1, 3), Qt::ToolTipRole).toString();
    // The allowance of 200 leaves room for what the tip may add beyond the cut; an uncut message
    // is not meant to fit.
    QVERIFY2(longTip.size() < BoundedTextFeed::TipChars + 200, qPrintable(QString::number(longTip.size())));
    // The space after the colon appears in Qt's indented JSON and not in the compact form, so this
    // shows that a shortened tip is still indented.
    QVERIFY(longTip.contains(QStringLiteral("\"value\": \"vvvv")));

    // Roles the table does not serve, and indexes that are not valid, give an invalid QVariant.
    QVERIFY(!model.data(model.index(0, 0), Qt::EditRole).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    // Row headers count from 1 while model rows count from 0.
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included at the
// end, after the class is complete.
MORVANDE_TEST_MAIN(TestWebSocketData)
#include "tst_websocketdata.moc"
