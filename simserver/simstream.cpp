/*
 * Runs the notification stream over two kinds of connection: those served by a QWebSocket, tracked
 * as clients, and silent ones that only get a handshake. A request is parsed, recorded and
 * announced, then authorized, and only then changes its client's project and subscriptions. That
 * per-client state decides whom a later notification reaches. Answers to subscription changes can
 * be held in a queue and sent on release. Channel names are compared without their leading "#", on
 * subscribing and on notifying alike.
 */
#include "simserver/simstream.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

SimStream::SimStream(QObject *parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("Morvande simulated server"),
                                    QWebSocketServer::NonSecureMode, this))
    , m_offered(supportedChannels())
{
    connect(m_server, &QWebSocketServer::newConnection, this, &SimStream::onNewConnection);
}

SimStream::~SimStream()
{
    // Sockets are children of this object, so the QObject destructor would delete them only after
    // the member lists are gone; closing them here runs while the lists still exist.
    closeAll();
}

QStringList SimStream::supportedChannels()
{
    return {QStringLiteral("alarm"), QStringLiteral("param_p"), QStringLiteral("#pos"),
            QStringLiteral("ota"), QStringLiteral("#notify")};
}

void SimStream::holdSubscriptionAnswers(bool hold)
{
    m_holdSubscriptionAnswers = hold;
    if (hold)
        return;
    // The queue is emptied before sending, and the answers go out in the order their requests
    // came.
    const QList<HeldAnswer> held = m_heldAnswers;
    m_heldAnswers.clear();
    for (const HeldAnswer &answered : held) {
        // Only to clients still connected.
        if (clientFor(answered.socket))
            answer(answered.socket, answered.id, answered.result);
    }
}

void SimStream::takeConnection(QTcpSocket *socket, bool silent)
{
    // Detaches the socket from its previous owner, whose destruction would otherwise delete it.
    socket->setParent(nullptr);
    if (silent) {
        answerSilentHandshake(socket);
        return;
    }
    // The upgrade request is still unread in the socket: the WebSocket server reads
    // and answers it itself.
    m_server->handleConnection(socket);
}

// The handshake by hand, so that no QWebSocket ever reads this socket: a peer that
// pings it gets no pong, as from a server that hangs after accepting the stream.
void SimStream::answerSilentHandshake(QTcpSocket *socket)
{
    socket->setParent(this);
    const QByteArray request = socket->readAll();
    QByteArray key;
    // Header names are matched without case, and trimming removes the "\r" that splitting at "\n"
    // leaves on each value.
    for (const QByteArray &line : request.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-key")
            key = line.mid(colon + 1).trimmed();
    }
    // RFC 6455 defines this proof: Base64 of the SHA-1 over the client's key followed by a fixed
    // GUID. A client checks it before it accepts the upgrade.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                 QCryptographicHash::Sha1)
            .toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\n"
                  "Upgrade: websocket\r\n"
                  "Connection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
    // Qt buffers at most one unread byte from here on, so frames the client keeps sending do not
    // pile up in this process.
    socket->setReadBufferSize(1);
    // Drops any earlier connections from the socket to this object. It has to precede the connect
    // below, which it would otherwise undo.
    disconnect(socket, nullptr, this, nullptr);
    m_silent.append(socket);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
        m_silent.removeAll(socket);
        socket->deleteLater();
        emit clientDisconnected();
    });
    emit clientConnected();
}

void SimStream::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // The project stays empty until a request names one; until then no notification for a
        // named project reaches this client.
        m_clients.append(Client{socket, QString(), {}});
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray &payload) { onMessage(socket, payload); });
        // Text frames are turned back into UTF-8 bytes so that both frame types share one parser.
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onMessage(socket, text.toUtf8()); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket]() {
            // Searched by socket, since positions shift as other clients leave.
            for (int i = 0; i < m_clients.size(); ++i) {
                if (m_clients.at(i).socket == socket) {
                    m_clients.removeAt(i);
                    break;
                }
            }
            socket->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

// The pointer goes into m_clients and holds only until that list changes; null when the socket is
// not a tracked client.
SimStream::Client *SimStream::clientFor(QWebSocket *socket)
{
    for (Client &client : m_clients) {
        if (client.socket == socket)
            return &client;
    }
    return nullptr;
}

void SimStream::onMessage(QWebSocket *socket, const QByteArray &payload)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &parseError);
    // Valid JSON that is not an object, such as an array, is also answered as a parse error, with
    // a null id because none could be read.
    if (!doc.isObject()) {
        answerError(socket, QJsonValue::Null, -32700, QStringLiteral("Parse error"));
        return;
    }
    const QJsonObject message = doc.object();
    // Recorded before authorization, so refused requests show up among the received messages too.
    m_received.append(message);
    emit messageReceived(message);

    const QJsonValue id = message.value(QLatin1String("id"));
    const QString method = message.value(QLatin1String("method")).toString();
    const QJsonObject params = message.value(QLatin1String("params")).toObject();
    const QString entity = params.value(QLatin1String("entity")).toString();
    const QString projectUid = params.value(QLatin1String("project_uid")).toString();

    // With no authorizer set, the check is skipped.
    if (m_authorizer
        && !m_authorizer(params.value(QLatin1String("userEmail")).toString(),
                         params.value(QLatin1String("authToken")).toString(), projectUid)) {
        answerError(socket, id, -32001, QStringLiteral("Unauthorized"));
        return;
    }
    // Looked up only now, as code run by the signal or the authorizer may have closed the
    // connection.
    Client *client = clientFor(socket);
    if (!client)
        return;
    // A request without a project keeps the one named earlier. Subscriptions are not stored per
    // project, so they follow the client when it names another.
    if (!projectUid.isEmpty())
        client->projectUid = projectUid;

    if (method == QLatin1String("get") && entity == QLatin1String("channels")) {
        answer(socket, id, QJsonArray::fromStringList(m_offered));
        return;
    }
    if (entity == QLatin1String("subscriptions")
        && (method == QLatin1String("add") || method == QLatin1String("delete"))) {
        QStringList names;
        const QJsonValue data = params.value(QLatin1String("data"));
        if (data.isArray()) {
            for (const QJsonValue &v : data.toArray())
                names.append(v.toString());
        } else if (data.isString()) {
            names.append(data.toString());
        }
        for (QString name : names) {
            // "#pos" and "pos" become the same entry, "pos"; a lone "#" leaves nothing and is
            // skipped.
            if (name.startsWith(QLatin1Char('#')))
                name.remove(0, 1);
            if (name.isEmpty())
                continue;
            if (method == QLatin1String("add"))
                client->subscriptions.insert(name);
            else
                client->subscriptions.remove(name);
        }
        // The answer lists all subscriptions after the change, not just the names sent: a client
        // holding "ota" that adds "#pos" gets ["ota","pos"]. Sorting makes the order repeatable,
        // as a QSet has none.
        QStringList current = client->subscriptions.values();
        current.sort();
        // A held answer keeps the list as it stood at this request, even if later requests change
        // it before release.
        if (m_holdSubscriptionAnswers)
            m_heldAnswers.append({socket, id, QJsonArray::fromStringList(current)});
        else
            answer(socket, id, QJsonArray::fromStringList(current));
        return;
    }
    answerError(socket, id, -32601, QStringLiteral("Method not found"));
}

void SimStream::answer(QWebSocket *socket, const QJsonValue &id, const QJsonValue &result)
{
    const QJsonObject reply{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

void SimStream::answerError(QWebSocket *socket, const QJsonValue &id, int code,
                            const QString &text)
{
    const QJsonObject reply{{"jsonrpc", "2.0"},
                            {"id", id},
                            {"error", QJsonObject{{"code", code}, {"message", text}}}};
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

// The message carries the channel as given, while matching uses the bare name: "#pos" reaches
// clients holding "pos" and still reads "#pos" in the frame.
int SimStream::notify(const QString &projectUid, const QString &channel, const QJsonObject &data)
{
    const QJsonObject message{
        {"jsonrpc", "2.0"},
        {"method", "notify"},
        {"params", QJsonObject{{"subscription", channel}, {"data", data}}}};
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    QString bare = channel;
    if (bare.startsWith(QLatin1Char('#')))
        bare.remove(0, 1);
    int reached = 0;
    for (const Client &client : qAsConst(m_clients)) {
        if (client.projectUid == projectUid && client.subscriptions.contains(bare)) {
            client.socket->sendTextMessage(text);
            ++reached;
        }
    }
    return reached;
}

// Subscriptions play no part here, and with an empty projectUid even clients that have not named a
// project are reached.
int SimStream::sendRaw(const QJsonObject &message, const QString &projectUid)
{
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    int reached = 0;
    for (const Client &client : qAsConst(m_clients)) {
        if (projectUid.isEmpty() || client.projectUid == projectUid) {
            client.socket->sendTextMessage(text);
            ++reached;
        }
    }
    return reached;
}

// Silent connections are counted separately.
int SimStream::clientCount() const
{
    return m_clients.size();
}

int SimStream::silentClientCount() const
{
    return m_silent.size();
}

// Names come back without "#", sorted and without duplicates.
QStringList SimStream::subscriptions(const QString &projectUid) const
{
    QSet<QString> all;
    for (const Client &client : m_clients) {
        if (client.projectUid == projectUid)
            all.unite(client.subscriptions);
    }
    QStringList out = all.values();
    out.sort();
    return out;
}

// The lists are cleared and the handlers disconnected before aborting, so no handler edits a list
// during the loop and clientDisconnected is not emitted for these sockets. Deletion is deferred
// because the call may come from a socket's own signal.
void SimStream::closeAll()
{
    const QList<Client> clients = m_clients;
    m_clients.clear();
    for (const Client &client : clients) {
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
    const QList<QTcpSocket *> silent = m_silent;
    m_silent.clear();
    for (QTcpSocket *socket : silent) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}
