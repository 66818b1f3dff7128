/*
 * Checks the WebSocket client: which addresses it tries, what it sends, how it sorts incoming
 * messages into signals, and how it reacts to silence or a lost connection. FramePeer is the other
 * end where a test must see raw frames or send arbitrary text; SimServer is used where the peer
 * must answer requests and check credentials. A typical test opens a socket with streamProperties,
 * waits until getStatus() is 2, acts, and waits in the event loop for the effect. The message id
 * counter and the ping interval are static in WebSocket and outlive a single test, so initTestCase
 * and cleanup deal with them.
 */
#include "support/testenvironment.h"

#include "network/websocket.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
// A bare stream peer on loopback that records what the client sends, frame kind included, and
// how it closed; it can send any text, well-formed or not.
class FramePeer : public QObject
{
public:
    // Client and peer live in the same thread, so nothing is accepted or recorded until the test
    // runs the event loop, for instance through QTRY_COMPARE or waitForFrames.
    FramePeer()
        : m_server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, so parallel runs do not collide; url() reads
        // the chosen port back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this]() {
            // The server hands the connection over: the peer owns it.
            m_socket = m_server.nextPendingConnection();
            m_socket->setParent(this);
            connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                    [this](const QByteArray &frame) { frames.append({true, frame}); });
            // Text frames are recorded as well, marked false, so that a request sent with the
            // wrong frame kind shows up as a failed check instead of a missing frame.
            connect(m_socket, &QWebSocket::textMessageReceived, this,
                    [this](const QString &frame) { frames.append({false, frame.toUtf8()}); });
            connect(m_socket, &QWebSocket::disconnected, this, [this]() { closeCode = m_socket->closeCode(); });
        });
    }
    // The address is given as http; the client turns that into ws itself, as the rows of
    // candidateUrls show.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Runs the event loop until enough frames are there and returns false after five seconds. More
    // frames than asked for also count, so exact numbers have to be compared separately.
    bool waitForFrames(int count) { return QTest::qWaitFor([&]() { return frames.size() >= count; }, 5000); }
    // Needs an accepted connection, because m_socket is null before that; the tests wait for
    // status 2 on the client first.
    void send(const QString &text) { m_socket->sendTextMessage(text); }
    // The index must already be recorded, so call waitForFrames beforehand. A frame that is not a
    // JSON object gives an empty object, which then fails the comparison of its members.
    QJsonObject frame(int index) const { return QJsonDocument::fromJson(frames.at(index).second).object(); }

    // In order of arrival; the first value is true for a binary frame and false for a text frame.
    QList<QPair<bool, QByteArray>> frames;
    // Stays -1 until the connection has ended, so a test can tell "not closed yet" from a real
    // close code.
    int closeCode = -1;

private:
    QWebSocketServer m_server;
    // The connection accepted last; a client that connects again replaces it here.
    QWebSocket *m_socket = nullptr;
};

// The defaults describe a client of project P1 without a stream host of its own. The login and
// token are fixed, and FramePeer does not check them, while SimServer refuses them unless a test
// puts in those of a seeded account.
IProperties streamProperties(const QString &url, const QString &project = QStringLiteral("P1"),
                             const QString &stream = QString())
{
    IProperties properties;
    properties.insert(QStringLiteral("url"), url);
    properties.insert(QStringLiteral("project_token"), project);
    properties.insert(QStringLiteral("access_login"), QStringLiteral("tester@kelstane.example"));
    properties.insert(QStringLiteral("access_token"), QStringLiteral("T0KEN"));
    properties.insert(QStringLiteral("wsstream"), stream);
    return properties;
}

// Builds a "notify" message for a channel. A null name leaves the "subscription" member out
// altogether, which is a different case from a name that is present but matches no channel, such
// as "#".
QJsonObject notification(const QString &subscription)
{
    QJsonObject params{{"data", QJsonObject{{"mac", "0011223344AA"}}}};
    if (!subscription.isNull())
        params.insert(QStringLiteral("subscription"), subscription);
    return QJsonObject{{"jsonrpc", "2.0"}, {"method", "notify"}, {"params", params}};
}
}

// Qt Test runs the private slots in the order of their declaration and takes the rows of a test
// from the slot with the same name and the ending _data. The class is declared in a source file,
// which is why the generated .moc is included at the end.
class TestWebSocket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void candidateUrls_data();
    void candidateUrls();
    void messageIdsWrapAround();
    void sendsBinaryCompactRequestsAndClosesNormally();
    void dispatchesBySubscription_data();
    void dispatchesBySubscription();
    void oversizedMessageIsRefused();
    void messagesAreReadWhateverTheirCharacters();
    void answersFeedOnlyTheirRequests();
    void refusedCredentialsAreReportedNotAnswered();
    void subscriberSetChanges();
    void silentPeerShowsStatusOneWithoutReconnect();
    void droppedConnectionIsReopened();
    void confirmedUrlIsKeptOnReconnect();
};

// Qt Test calls this ahead of the test functions. It has to stay the place of the counter check,
// because a request sent earlier would already have moved the counter from its start value 13.
void TestWebSocket::initTestCase()
{
    // Nothing has been sent in this process yet.
    QCOMPARE(WebSocket::peekNextMessageId(), 13);
    WebSocket socket;
    QCOMPARE(socket.getPingIntervalMs(), 2000);
}

// Runs after each test function, also after a failed one, so the 50 ms interval of the reconnect
// tests does not carry over into the next test.
void TestWebSocket::cleanup()
{
    WebSocket::setPingIntervalForTests(0);
}

// The first entry is what open() with properties picks, and the following ones are what repeated
// open() calls move on to. A scheme in the server address fixes the one of the stream: https gives
// wss and http gives ws. The last entries of a row show where the walk goes once the list is used
// up.
void TestWebSocket::candidateUrls_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("https, no stream host")
        << "https://rtls.example:8443" << QString()
        << QStringList{"wss://rtls.example:8443/", "wss://rtls.example:8443/api/wsstream/", "wss://rtls.example:8443/"};
    QTest::newRow("http, no stream host")
        << "http://rtls.example" << QString()
        << QStringList{"ws://rtls.example/", "ws://rtls.example/api/wsstream/", "ws://rtls.example/"};
    QTest::newRow("http with stream host")
        << "http://rtls.example" << "ws://stream.example/live/"
        << QStringList{"ws://stream.example/live/", "ws://rtls.example/live/", "ws://rtls.example/api/wsstream/",
                       "ws://stream.example/live/"};
    QTest::newRow("bare host with stream host: all six, then from 1")
        << "rtls.example" << "stream.example/live"
        << QStringList{"wss://stream.example/live/", "ws://stream.example/live/", "wss://rtls.example/live/",
                       "ws://rtls.example/live/",    "wss://rtls.example/api/wsstream/",
                       "ws://rtls.example/api/wsstream/", "ws://stream.example/live/", "wss://rtls.example/live/"};
}

void TestWebSocket::candidateUrls()
{
    QFETCH(QString, server);
    QFETCH(QString, stream);
    QFETCH(QStringList, expected);
    WebSocket socket;
    QStringList tried;
    // The address is read directly after each call, without waiting for a connection, so the
    // example hosts do not need to exist. An open() without arguments keeps the properties and
    // takes the next candidate.
    socket.open(streamProperties(server, QStringLiteral("P1"), stream));
    tried << socket.getStreamUrl().toString();
    for (int i = 1; i < expected.size(); ++i) {
        socket.open();
        tried << socket.getStreamUrl().toString();
    }
    QCOMPARE(tried, expected);
}

// Ids run from 13 to 100013 and then start at 13 again. The socket has to be connected first,
// since sendMessage on a closed one returns 0.
void TestWebSocket::messageIdsWrapAround()
{
    FramePeer peer;
    WebSocket socket;
    socket.open(streamProperties(peer.url()));
    QTRY_COMPARE(socket.getStatus(), 2);
    // Nothing runs the event loop between here and the third send, so no request sent by the
    // socket itself can take an id in between: 100012, 100013, 13.
    WebSocket::setNextMessageIdForTests(100012);
    QCOMPARE(socket.sendMessage(QStringLiteral("get"), QStringLiteral("channels")), 100012);
    QCOMPARE(socket.sendMessage(QStringLiteral("get"), QStringLiteral("channels")), 100013);
    QCOMPARE(socket.sendMessage(QStringLiteral("get"), QStringLiteral("channels")), 13);

    WebSocket closed;
    // A message that cannot be sent uses up no id: the counter is at 14 after the wrap and still
    // is after this call.
    QCOMPARE(closed.sendMessage(QStringLiteral("get"), QStringLiteral("channels")), 0);
    QCOMPARE(WebSocket::peekNextMessageId(), 14);
}

void TestWebSocket::sendsBinaryCompactRequestsAndClosesNormally()
{
    FramePeer peer;
    auto *socket = new WebSocket();
    // The set is filled before the connection exists, so the single "add" request sent on
    // connecting has to carry all three names in this order.
    socket->appendSubscribers({QStringLiteral("param_p"), QStringLiteral("pos"), QStringLiteral("notify")});
    socket->open(streamProperties(peer.url(), QStringLiteral("PROJ")));
    QVERIFY(peer.waitForFrames(2));

    for (const auto &frame : qAsConst(peer.frames)) {
        QVERIFY2(frame.first, "requests go out as binary frames");
        // Parsing a frame and writing it again in compact form must give the same bytes, which
        // fails on extra white space and on members out of sorted order.
        QCOMPARE(frame.second, QJsonDocument::fromJson(frame.second).toJson(QJsonDocument::Compact));
    }
    const QJsonObject channels = peer.frame(0);
    QCOMPARE(channels.value("method").toString(), QStringLiteral("get"));
    QCOMPARE(channels.value("jsonrpc").toString(), QStringLiteral("2.0"));
    QCOMPARE(channels.value("params").toObject(),
             (QJsonObject{{"entity", "channels"},
                          {"project_uid", "PROJ"},
                          {"userEmail", "tester@kelstane.example"},
                          {"authToken", "T0KEN"}}));
    const QJsonObject add = peer.frame(1);
    QCOMPARE(add.value("method").toString(), QStringLiteral("add"));
    QCOMPARE(add.value("params").toObject().value("entity").toString(), QStringLiteral("subscriptions"));
    QCOMPARE(add.value("params").toObject().value("data").toArray(), QJsonArray({"param_p", "pos", "notify"}));
    // Compared with the id of the request before it and not with a fixed number, because other
    // tests have already moved the shared counter.
    QCOMPARE(add.value("id").toInt(), channels.value("id").toInt() + 1);

    // The count is taken now so that the next frame, whatever its index, is the one caused by
    // close().
    const int before = peer.frames.size();
    socket->close();
    QVERIFY(peer.waitForFrames(before + 1));
    const QJsonObject remove = peer.frame(before);
    QCOMPARE(remove.value("method").toString(), QStringLiteral("delete"));
    QCOMPARE(remove.value("params").toObject().value("data").toArray(), QJsonArray({"param_p", "pos", "notify"}));
    // 1000 is the code of a normal closure. It arrives after the "delete" frame, so the client
    // unsubscribes while the connection is still open.
    QTRY_COMPARE(peer.closeCode, 1000);
    // The set survives a close, so a reopen subscribes the same channels.
    QCOMPARE(socket->getSubscribers(), QStringList({"param_p", "pos", "notify"}));
    delete socket;
}

// Each row gives the text to send and the signals expected in order. ReceiveRaw comes first for a
// "notify" message whose subscription is text, followed by the signal of the channel if there is
// one; a leading "#" in the name is ignored. In the remaining rows nothing is emitted at all.
void TestWebSocket::dispatchesBySubscription_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("signalsEmitted");
    auto compact = [](const QJsonObject &object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    QTest::newRow("#pos") << compact(notification("#pos")) << QStringList{"raw", "pos"};
    QTest::newRow("param_p") << compact(notification("param_p")) << QStringList{"raw", "param"};
    QTest::newRow("notify") << compact(notification("notify")) << QStringList{"raw", "notify"};
    QTest::newRow("alarm") << compact(notification("alarm")) << QStringList{"raw", "alarm"};
    QTest::newRow("ota") << compact(notification("ota")) << QStringList{"raw", "ota"};
    QTest::newRow("other channel") << compact(notification("zones")) << QStringList{"raw"};
    QTest::newRow("no subscription") << compact(notification(QString())) << QStringList{};
    QTest::newRow("method in other case") << compact(QJsonObject{{"method", "Notify"},
                                                                 {"params", QJsonObject{{"subscription", "pos"}}}})
                                          << QStringList{};
    QTest::newRow("escaped name") << compact(notification("pos")).replace("\"pos\"", "\"p\\u006fs\"")
                                  << QStringList{"raw", "pos"};
    QTest::newRow("name beyond ASCII") << compact(notification(QString::fromUtf8("p\u00f6s"))) << QStringList{"raw"};
    QTest::newRow("only a hash") << compact(notification("#")) << QStringList{"raw"};
    QTest::newRow("name not text") << compact(QJsonObject{{"method", "notify"},
                                                          {"params", QJsonObject{{"subscription", 7}}}})
                                   << QStringList{};
    QTest::newRow("method not text") << compact(QJsonObject{{"method", 1},
                                                            {"params", QJsonObject{{"subscription", "pos"}}}})
                                     << QStringList{};
    QTest::newRow("array") << "[1,2,3]" << QStringList{};
    QTest::newRow("garbage") << "{\"method\":\"notify\",\"params\":" << QStringList{};
}

// The marker's channel has no signal of its own, so it adds a single "raw" behind whatever the
// message under test caused.
void TestWebSocket::dispatchesBySubscription()
{
    QFETCH(QString, text);
    QFETCH(QStringList, signalsEmitted);
    FramePeer peer;
    WebSocket socket;
    socket.open(streamProperties(peer.url()));
    QTRY_COMPARE(socket.getStatus(), 2);

    QStringList seen;
    connect(&socket, &WebSocket::ReceiveRaw, this, [&]() { seen << "raw"; });
    connect(&socket, &WebSocket::ReceivePos, this, [&]() { seen << "pos"; });
    connect(&socket, &WebSocket::ReceiveParam, this, [&]() { seen << "param"; });
    connect(&socket, &WebSocket::ReceiveNotify, this, [&]() { seen << "notify"; });
    connect(&socket, &WebSocket::ReceiveAlarm, this, [&]() { seen << "alarm"; });
    connect(&socket, &WebSocket::ReceiveOta, this, [&]() { seen << "ota"; });
    peer.send(text);
    // A marker behind it shows that the message under test has been handled.
    peer.send(QString::fromUtf8(QJsonDocument(notification("marker")).toJson(QJsonDocument::Compact)));
    // Both conditions are needed. With "raw" and "pos" expected, the list ends with "raw" after
    // the first signal already, but three entries are reached when the marker is through. With
    // nothing expected, the marker's "raw" alone is enough.
    QTRY_VERIFY(seen.endsWith("raw") && seen.size() > signalsEmitted.size());
    seen.removeLast();
    QCOMPARE(seen, signalsEmitted);
    // A message that cannot be used is dropped without ending the connection.
    QCOMPARE(socket.getStatus(), 2);
}

void TestWebSocket::oversizedMessageIsRefused()
{
    FramePeer peer;
    WebSocket socket;
    socket.open(streamProperties(peer.url()));
    QTRY_COMPARE(socket.getStatus(), 2);
    QSignalSpy raw(&socket, &WebSocket::ReceiveRaw);
    QJsonObject huge = notification("pos");
    // The padding alone is as long as the limit, so the names, quotes and other members around it
    // push the message over.
    huge.insert("padding", QString(int(WebSocket::MaxIncomingMessageBytes), QLatin1Char('A')));
    peer.send(QString::fromUtf8(QJsonDocument(huge).toJson(QJsonDocument::Compact)));
    // The socket refuses the message and ends the connection; nothing is delivered.
    QTRY_COMPARE_WITH_TIMEOUT(socket.getStatus(), 0, 10000);
    QCOMPARE(raw.count(), 0);
}

void TestWebSocket::messagesAreReadWhateverTheirCharacters()
{
    // One socket for all, long and short messages mixed, so that each is read on its own and
    // nothing of an earlier message shows through: characters beyond ASCII (two-byte,
    // three-byte, a surrogate pair, a lone surrogate) at every offset of a frame.
    QStringList texts;
    const QStringList specials{QString::fromUtf8("\u00e9"), QString::fromUtf8("\u20ac"),
                               QString::fromUtf8("\U0001F600"), QString(QChar(0xD800))};
    // Forty paddings, 0 to 39, cover each position within a sixteen-character step at least twice,
    // with differing numbers of whole steps before the character.
    for (const QString &special : specials) {
        for (int padding = 0; padding < 40; ++padding) {
            QJsonObject message = notification("pos");
            // Last in the frame (members are sorted): the character ends up both in whole
            // sixteen-character steps and in the remainder behind them.
            message.insert("zpadding", QString(padding, QLatin1Char('a')) + special);
            texts << QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
        }
    }
    // Sizes on both sides of a sixteen-character step, mixed with large ones, so that a short
    // message follows a long one. "padding" sorts before "params", which puts the subscription
    // behind a run of up to 70000 characters.
    for (int length : {5000, 300, 17, 16, 15, 1, 0, 70000, 40}) {
        QJsonObject message = notification("pos");
        message.insert("padding", QString(length, QLatin1Char('z')));
        texts << QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    // The C++ escape puts the character itself into the text, not a JSON escape. This message also
    // has no "jsonrpc" member and must be delivered all the same.
    texts << QStringLiteral("{\"method\":\"notify\",\"params\":{\"subscription\":\"pos\",\"data\":{\"x\":\"\u00e9\"}}}");

    FramePeer peer;
    WebSocket socket;
    socket.open(streamProperties(peer.url()));
    QTRY_COMPARE(socket.getStatus(), 2);
    QList<QJsonObject> received;
    connect(&socket, &WebSocket::ReceiveRaw, this, [&](const QJsonObject &message) { received << message; });
    for (const QString &text : qAsConst(texts))
        peer.send(text);
    QTRY_COMPARE(received.size(), texts.size());
    // The expected object is read from the text that was sent and not taken from the object built
    // above, so whatever the JSON writer made of the lone surrogate is the same on both sides.
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(received.at(i), QJsonDocument::fromJson(texts.at(i).toUtf8()).object());
}

// Needs SimServer, since FramePeer answers no requests. The answers are told apart by the ids of
// the requests: one feeds ChannelsSupported, the other ChannelsSubscribered.
void TestWebSocket::answersFeedOnlyTheirRequests()
{
    SimServer server;
    QVERIFY(server.listen());
    const SimAccount account = server.seedTestAccount();
    IProperties properties = streamProperties(server.baseUrl(), account.projectUid);
    properties.insert(QStringLiteral("access_login"), account.email);
    properties.insert(QStringLiteral("access_token"), account.token);

    WebSocket socket;
    QSignalSpy supported(&socket, &WebSocket::ChannelsSupported);
    QSignalSpy subscribed(&socket, &WebSocket::ChannelsSubscribered);
    socket.appendSubscriber(QStringLiteral("pos"));
    socket.open(properties);
    QVERIFY(supported.wait(5000));
    // The server names some channels with "#"; the client strips every one.
    QCOMPARE(supported.first().first().toStringList(), QStringList({"alarm", "param_p", "pos", "ota", "notify"}));
    QTRY_COMPARE(subscribed.count(), 1);
    QCOMPARE(subscribed.first().first().toStringList(), QStringList({"pos"}));

    // An answer whose id matches neither request goes nowhere.
    server.sendStreamMessage(QJsonObject{{"jsonrpc", "2.0"}, {"id", 99999}, {"result", QJsonArray{"x"}}});
    server.sendStreamMessage(notification("marker"));
    // Creating the spy after the sends is early enough: the client reads its socket in the event
    // loop, which runs again in the wait below.
    QSignalSpy raw(&socket, &WebSocket::ReceiveRaw);
    QVERIFY(raw.wait(5000));
    QCOMPARE(supported.count(), 1);
    QCOMPARE(subscribed.count(), 1);
}

// Covers a refusal followed by a renewal on the same socket. The two refused requests are the
// channel list and the subscription, so AccessRefused comes twice.
void TestWebSocket::refusedCredentialsAreReportedNotAnswered()
{
    SimServer server;
    QVERIFY(server.listen());
    const SimAccount account = server.seedTestAccount();
    WebSocket socket;
    QSignalSpy supported(&socket, &WebSocket::ChannelsSupported);
    QSignalSpy subscribed(&socket, &WebSocket::ChannelsSubscribered);
    QSignalSpy refused(&socket, &WebSocket::AccessRefused);
    socket.appendSubscriber(QStringLiteral("pos"));
    // A token the server never issued: both requests of the connection are refused.
    socket.open(streamProperties(server.baseUrl(), account.projectUid));
    QTRY_COMPARE(refused.count(), 2);
    QCOMPARE(refused.first().first().toString(), QStringLiteral("Unauthorized"));
    // The stream tells which token the refused request carried.
    QCOMPARE(socket.refusedToken(), QStringLiteral("T0KEN"));
    QVERIFY(server.stream()->subscriptions(account.projectUid).isEmpty());
    // An error is no channel list, empty or not.
    QCOMPARE(supported.count(), 0);
    QCOMPARE(subscribed.count(), 0);

    // With credentials the server takes, the same set is asked for again.
    socket.setAccessLogin(account.email);
    socket.setAccessToken(account.token);
    // Sends the requests again with the new login and token; the subscriber set was kept through
    // the refusal, so "pos" does not have to be added again.
    socket.renewSubscriptions();
    QVERIFY(supported.wait(5000));
    QTRY_COMPARE(subscribed.count(), 1);
    QCOMPARE(server.stream()->subscriptions(account.projectUid), QStringList({"pos"}));
    // Still the two refusals from before, so the renewed requests did not carry the old token.
    QCOMPARE(refused.count(), 2);
}

void TestWebSocket::subscriberSetChanges()
{
    FramePeer peer;
    WebSocket socket;
    socket.open(streamProperties(peer.url()));
    // Two frames go out on connecting even though the set is empty. They have to be in before the
    // changes start, so that the frames of the calls below begin at index 2.
    QVERIFY(peer.waitForFrames(2));
    socket.appendSubscriber(QStringLiteral("pos"));
    socket.appendSubscriber(QStringLiteral("pos"));
    socket.appendSubscriber(QStringLiteral("ota"));
    QCOMPARE(socket.getSubscribers(), QStringList({"pos", "ota"}));
    socket.appendSubscriber(QString());
    socket.removeSubscriber(QStringLiteral("ota"));
    QCOMPARE(socket.getSubscribers(), QStringList({"pos"}));
    // An empty name here stands for the whole set: the names still in it are sent as "delete", and
    // the set is empty afterwards.
    socket.removeSubscriber(QString());
    QVERIFY(socket.getSubscribers().isEmpty());
    // Two frames from connecting and one for each of the six calls.
    QVERIFY(peer.waitForFrames(8));

    QStringList sent;
    for (int i = 2; i < 8; ++i) {
        const QJsonObject frame = peer.frame(i);
        QStringList names;
        for (const QJsonValue &name : frame.value("params").toObject().value("data").toArray())
            names << name.toString();
        sent << frame.value("method").toString() + ":" + names.join(',');
    }
    // Each named call sends its one name (also a repeated one); an empty name sends the set.
    QCOMPARE(sent, QStringList({"add:pos", "add:pos", "add:ota", "add:pos,ota", "delete:ota", "delete:pos"}));
}

// A peer that accepts the connection but answers no ping is shown as status 1 and left connected;
// only a lost connection is opened again, as droppedConnectionIsReopened shows.
void TestWebSocket::silentPeerShowsStatusOneWithoutReconnect()
{
    WebSocket::setPingIntervalForTests(50);
    SimServer server;
    QVERIFY(server.listen());
    server.setStreamSilent(true);
    QSignalSpy connections(server.stream(), &SimStream::clientConnected);

    WebSocket socket;
    QList<QPair<int, int>> changes; // (status, missed pings) at each change
    connect(&socket, &WebSocket::StatusChanged, this,
            [&](int status) { changes.append({status, socket.getMissedPings()}); });
    socket.open(streamProperties(server.baseUrl()));
    QTRY_COMPARE(socket.getStatus(), 1);
    // Waits well past the fifth ping, so that a reconnect triggered by further missed pings would
    // have had time to show.
    QTRY_VERIFY(socket.getMissedPings() >= 12);
    // Alive on connect, silent at the fifth unanswered ping, and no reconnect after that.
    QCOMPARE(changes, (QList<QPair<int, int>>{{2, 0}, {1, 5}}));
    QCOMPARE(socket.getStatus(), 1);
    QCOMPARE(connections.count(), 1);
}

void TestWebSocket::droppedConnectionIsReopened()
{
    WebSocket::setPingIntervalForTests(50);
    SimServer server;
    QVERIFY(server.listen());
    WebSocket socket;
    socket.open(streamProperties(server.baseUrl()));
    QTRY_COMPARE(socket.getStatus(), 2);

    QList<int> missedAtReconnect;
    // Connected after the first connection is up, so the list holds reconnects only.
    connect(server.stream(), &SimStream::clientConnected, this,
            [&]() { missedAtReconnect << socket.getMissedPings(); });
    server.stream()->closeAll();
    // The old connection still shows status 2 right after closeAll(), so the drop has to be seen
    // first; otherwise the next wait would pass at once without any reconnect.
    QTRY_COMPARE(socket.getStatus(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(socket.getStatus(), 2, 10000);
    QCOMPARE(missedAtReconnect.size(), 1);
    // The reopen came from the fifth unanswered ping on, not at once.
    QVERIFY2(missedAtReconnect.first() >= 5, qPrintable(QString::number(missedAtReconnect.first())));
}

// A repeated open() normally moves to the next candidate, as candidateUrls shows. Once an address
// has answered, the walk stops and a reconnect uses that address again.
void TestWebSocket::confirmedUrlIsKeptOnReconnect()
{
    WebSocket::setPingIntervalForTests(50);
    SimServer server;
    QVERIFY(server.listen());
    // Candidate 1 (the stream host) fails: nothing listens there. Candidate 3 (the server with
    // the stream host's path) answers and is kept from then on.
    WebSocket socket;
    socket.open(streamProperties(server.baseUrl(), QStringLiteral("P1"), QStringLiteral("ws://127.0.0.1:1/api/wsstream/")));
    QTRY_COMPARE_WITH_TIMEOUT(socket.getStatus(), 2, 15000);
    const QUrl confirmed = socket.getStreamUrl();
    // The stream host uses port 1, so the port tells that the confirmed address is the one of the
    // server.
    QCOMPARE(confirmed.port(), int(server.port()));
    server.stream()->closeAll();
    QTRY_COMPARE(socket.getStatus(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(socket.getStatus(), 2, 10000);
    QCOMPARE(socket.getStreamUrl(), confirmed);
}

MORVANDE_TEST_MAIN(TestWebSocket)
#include "tst_websocket.moc"
