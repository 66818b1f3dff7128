#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The JSON-RPC 2.0 stream of the simulated server. Clients send requests as binary
// (or text) frames: "get"/"channels", "add"/"subscriptions" and "delete"/"subscriptions",
// each with the credentials and the project inside "params"; the server answers and
// sends notifications as text frames. A notification reaches the clients of its project
// that subscribed its channel.
class SimStream : public QObject
{
    Q_OBJECT
public:
    // Checks the credentials a request carries: (email, token, project uid).
    using Authorizer = std::function<bool(const QString &, const QString &, const QString &)>;

    explicit SimStream(QObject *parent = nullptr);
    ~SimStream() override;

    void setAuthorizer(Authorizer authorizer) { m_authorizer = std::move(authorizer); }

    // Channels offered by "get channels". Some carry the "#" that the server's own
    // channel names have; clients strip it.
    static QStringList supportedChannels();
    // The channels this server offers; supportedChannels() unless set.
    QStringList offeredChannels() const { return m_offered; }
    void setOfferedChannels(const QStringList &channels) { m_offered = channels; }

    // While held, answers to "add"/"delete" subscriptions are kept back (the subscriptions
    // themselves take effect): the client sees an unconfirmed channel. Releasing sends them.
    void holdSubscriptionAnswers(bool hold);

    // Takes over a socket whose first bytes are a WebSocket upgrade request. In silent
    // mode the handshake is answered and the socket is never read again, so pings go
    // unanswered and nothing is sent; otherwise a QWebSocket serves it.
    void takeConnection(QTcpSocket *socket, bool silent);

    // Sends {"jsonrpc":"2.0","method":"notify","params":{"subscription":channel,"data":data}}
    // to every client of the project subscribed to the channel. Returns how many got it.
    int notify(const QString &projectUid, const QString &channel, const QJsonObject &data);
    // Sends any JSON object as a text frame to every client, or to those of one project
    // (as given in their requests) when projectUid is not empty. Returns how many got it.
    int sendRaw(const QJsonObject &message, const QString &projectUid = QString());

    int clientCount() const;
    int silentClientCount() const;
    // Channels a client of the project subscribed to (all clients together).
    QStringList subscriptions(const QString &projectUid) const;
    QList<QJsonObject> receivedMessages() const { return m_received; }
    void clearReceivedMessages() { m_received.clear(); }

    void closeAll();

signals:
    void clientConnected();
    void clientDisconnected();
    // Every request a client sent, parsed, in arrival order.
    void messageReceived(const QJsonObject &message);

private:
    struct Client
    {
        QWebSocket *socket = nullptr;
        QString projectUid;
        QSet<QString> subscriptions;
    };

    void onNewConnection();
    void onMessage(QWebSocket *socket, const QByteArray &payload);
    void answer(QWebSocket *socket, const QJsonValue &id, const QJsonValue &result);
    void answerError(QWebSocket *socket, const QJsonValue &id, int code, const QString &text);
    Client *clientFor(QWebSocket *socket);
    void answerSilentHandshake(QTcpSocket *socket);

    QWebSocketServer *m_server = nullptr;
    QList<Client> m_clients;
    QList<QTcpSocket *> m_silent;
    QList<QJsonObject> m_received;
    Authorizer m_authorizer;
    QStringList m_offered;
    bool m_holdSubscriptionAnswers = false;
    struct HeldAnswer
    {
        QWebSocket *socket = nullptr;
        QJsonValue id;
        QJsonValue result;
    };
    QList<HeldAnswer> m_heldAnswers;
};
