#pragma once

#include "document/iproperties.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>

class QTimer;
class QWebSocket;

// The client of a project's JSON-RPC 2.0 stream. It finds a working stream address among the
// candidates derived from the server URL and the stream host the server reported, subscribes
// the channels it is asked for, keeps the connection alive with a ping every two seconds and
// hands every notification on as a signal carrying the whole message object.
//
// Status: 0 closed or disconnected, 1 connected but silent (five or more pings in a row
// unanswered), 2 alive. A silent socket that is still connected is never dropped; a socket
// that is no longer valid is reopened on every ping tick from the fifth unanswered one on.
// The client lives on the GUI thread.
class WebSocket : public QObject
{
    Q_OBJECT
public:
    enum ePingPong {
        Ping = 0,
        Pong = 1,
    };

    // Messages larger than this are refused by the socket and dropped by the handler: a
    // notification is a few hundred bytes, a node list a few hundred kilobytes.
    static constexpr qint64 MaxIncomingMessageBytes = 8 * 1024 * 1024;
    static constexpr int DefaultPingIntervalMs = 2000;
    // The JSON-RPC error code of a request whose credentials the server does not accept.
    static constexpr int UnauthorizedCode = -32001;

    WebSocket();
    ~WebSocket() override;

    // Takes "url", "access_login", "access_token", "project_token" and "wsstream" from the
    // project properties and (re)connects.
    bool open(const IProperties &properties);
    bool open();
    void close();

    void setAccessLogin(const QString &login);
    void setAccessToken(const QString &token);
    // The access token of the request the last AccessRefused answered.
    QString refusedToken() const { return m_refusedToken; }

    // Set on the socket's thread; read from any (the loaders ask whether the stream is open).
    int getStatus() const { return m_status.load(); }
    void setStatus(int status);
    QUrl getStreamUrl() const { return m_streamUrl; }
    int getMissedPings() const { return m_missedPings; }

    QStringList getSubscribers() const { return m_subscribers; }
    void appendSubscriber(const QString &name);
    void removeSubscriber(const QString &name);
    void appendSubscribers(const QStringList &names);
    void removeSubscribers(const QStringList &names);
    void sendSubscribers(const QStringList &names, bool add);
    void requestChannels();
    // Asks for the channel list and subscribes the whole set again: on every connection, and
    // when new credentials replace ones the server refused.
    void renewSubscriptions();
    // 0 without sending when there is no connected socket.
    int sendMessage(const QString &method, const QString &entity, const QJsonValue &data = QJsonValue());

    void setPingPong(ePingPong pingPong);
    void createPingTimer();
    void destroyPingTimer();
    int getPingIntervalMs() const;

    // The next message id that the process-wide counter hands out (13 to 100013, then 13).
    static int peekNextMessageId();
    // Test seams: the id counter's next value, and a shorter keep-alive period.
    static void setNextMessageIdForTests(int id);
    static void setPingIntervalForTests(int ms);

signals:
    void StatusChanged(int status);
    void ChannelsSupported(QStringList channels);
    void ChannelsSubscribered(QStringList channels);
    void ReceiveAlarm(QJsonObject message);
    void ReceiveParam(QJsonObject message);
    void ReceivePos(QJsonObject message);
    void ReceiveOta(QJsonObject message);
    void ReceiveNotify(QJsonObject message);
    void ReceiveRaw(QJsonObject message);
    // The server answered a request with "Unauthorized" (UnauthorizedCode): it does not
    // accept the credentials the refused request carried (refusedToken() tells which; the
    // stream may have been given others since).
    void AccessRefused(QString message);

public slots:
    void onConnected();
    void onDisconnected();
    void onTextMessageReceived(const QString &text);
    void onSslErrors(const QList<QSslError> &errors);
    void onPing();
    void onPong(quint64 elapsedTime, const QByteArray &payload);

private:
    // Candidate stream URL by index, empty when its condition does not hold.
    QString candidateUrl(int index) const;
    void chooseStreamUrl();
    bool isSocketValid() const;
    // A pong or any received message: the peer is alive.
    void onSignOfLife();
    void reopenIfInvalid();
    void dispatch(const QJsonObject &message);
    void answerFailed(int id, const QJsonObject &message);
    static int takeMessageId();

    QUrl m_streamUrl;
    QString m_serverUrl;
    QString m_projectToken;
    QString m_accessToken;
    // The access token each of the latest requests was sent with, with its id, oldest first.
    QList<QPair<int, QString>> m_sentTokens;
    // The token the request of that id was sent with; the stream's own when it is not known.
    QString sentToken(int id) const;
    QString m_refusedToken;
    QString m_accessLogin;
    QString m_streamHost;
    QWebSocket *m_socket = nullptr;
    bool m_urlConfirmed = false;
    int m_candidateIndex = 0;
    // Kept in the order the channels were added; each name once.
    QStringList m_subscribers;
    std::atomic<int> m_status{0};
    QTimer *m_pingTimer = nullptr;
    int m_missedPings = 0;
    int m_subscriptionRequestId = 0;
    int m_channelRequestId = 0;
    // The UTF-8 form of the text message being handled, reused from message to message
    // (notifications only: larger messages get a copy of their own).
    static constexpr int ReusedFrameBytes = 64 * 1024;
    QByteArray m_frameBytes;
};
