/*
 * Keeps a JSON-RPC stream to the server open over a QWebSocket and turns its messages into
 * signals. open() picks a URL, onConnected() renews the subscriptions, and dispatch() sorts each
 * incoming message into an answer to a request or a notification of a channel. Until a connection
 * has confirmed a URL, each open() moves on to another candidate. The ping timer counts ticks
 * without a sign of life, and from the fifth on an invalid socket is closed and reopened. The
 * subscriber list outlives the socket, so a new connection asks for the same channels.
 */
#include "network/websocket.h"

#include "common/log.h"
#include "common/utils.h"
#include "network/apibase.h"

#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Message ids are shared by every client of the process: 13 up to 100013, then 13 again.
constexpr int FirstMessageId = 13;
constexpr int LastMessageId = 100013;
std::atomic<int> g_nextMessageId{FirstMessageId};
std::atomic<int> g_pingIntervalMs{WebSocket::DefaultPingIntervalMs};
// How many of the latest requests' tokens are kept: far more than are ever unanswered.
constexpr int kSentTokensKept = 32;

// A closed socket is kept until its closing handshake has gone out and the peer has hung up,
// so the close frame (code 1000) and the last "delete" are not lost with the socket. A peer
// that never answers the close is cut off after this long.
constexpr int ClosingSocketGraceMs = 3000;

const QLatin1String KeyMethod("method");
const QLatin1String KeyParams("params");
const QLatin1String KeySubscription("subscription");
const QLatin1String KeyId("id");
const QLatin1String KeyResult("result");
const QLatin1String KeyError("error");
const QLatin1String MethodNotify("notify");

// An answer to one of the client's requests, at debug level.
void logAnswer(const QJsonObject &message)
{
    Log::log(LogDebug,
             QStringLiteral("WebSocket::onTextMessageReceived:\n")
                 + ApiBase::maskSecrets(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Indented))),
             QStringLiteral("onTextMessageReceived"), __LINE__);
}

// Copies text into bytes when every character is ASCII (then the bytes are its UTF-8 form
// as they stand) and says whether it was; bytes keeps its capacity from call to call.
bool narrowAscii(const QString &text, QByteArray &bytes)
{
    const int length = text.size();
    bytes.resize(length);
    const ushort *in = text.utf16();
    char *out = bytes.data();
    int i = 0;
#ifdef __SSE2__
    // Sixteen characters a step: none may have a bit above 0x7f set.
    const __m128i nonAscii = _mm_set1_epi16(short(0xff80));
    // A text of 40 characters takes two steps here and leaves 8 for the plain loop below, which
    // does all the work where SSE2 is missing.
    for (; i + 16 <= length; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 8));
        const __m128i outside = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
        // A lane equals zero only when neither of its two characters has a bit above 0x7f. The
        // mask holds two bits per lane, so 0xffff means that all eight lanes passed.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xffff)
            return false;
        // The packing saturates at 255, but the test above leaves no value over 0x7f, so each
        // character becomes its own byte.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < length; ++i) {
        // On false the buffer is left partly filled, so the caller must not use it and converts
        // the text itself.
        if (in[i] >= 0x80)
            return false;
        out[i] = char(in[i]);
    }
    return true;
}
}

WebSocket::WebSocket()
    : QObject(nullptr)
{
}

WebSocket::~WebSocket()
{
    close();
}

bool WebSocket::open(const IProperties &properties)
{
    m_serverUrl = properties.value(QStringLiteral("url")).toString();
    m_accessLogin = properties.value(QStringLiteral("access_login")).toString();
    m_accessToken = properties.value(QStringLiteral("access_token")).toString();
    m_projectToken = properties.value(QStringLiteral("project_token")).toString();
    m_streamHost = properties.value(QStringLiteral("wsstream")).toString();
    return open();
}

QString WebSocket::candidateUrl(int index) const
{
    const int protocol = getUrlProtocol(m_serverUrl);
    const bool haveStreamHost = !m_streamHost.isEmpty();
    QString joined = hostFromUrl(m_serverUrl);
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    // An empty result means that the candidate does not apply. Protocol 1 rules out the even
    // candidates and 2 the odd ones; 0 and 1 also need a stream host. With protocol 1 and no
    // stream host, for example, just 3 and 5 remain.
    switch (index) {
    case 0:
        return haveStreamHost && protocol != 1 ? fullWsUrl(hostFromUrl(m_streamHost), true) : QString();
    case 1:
        return haveStreamHost && protocol != 2 ? fullWsUrl(hostFromUrl(m_streamHost), false) : QString();
    case 2:
        return protocol != 1 ? fullWsUrl(joined + pathFromUrl(m_streamHost), true) : QString();
    case 3:
        return protocol != 2 ? fullWsUrl(joined + pathFromUrl(m_streamHost), false) : QString();
    case 4:
        return protocol != 1 ? fullWsUrl(joined + QStringLiteral("api/wsstream/"), true) : QString();
    case 5:
        return protocol != 2 ? fullWsUrl(joined + QStringLiteral("api/wsstream/"), false) : QString();
    default:
        return QString();
    }
}

void WebSocket::chooseStreamUrl()
{
    // At most one full round: candidates 2 to 5 cover every protocol, so one always applies.
    for (int tries = 0; tries < 12; ++tries) {
        const QString url = candidateUrl(m_candidateIndex);
        if (!url.isEmpty()) {
            m_streamUrl = QUrl(url);
            return;
        }
        ++m_candidateIndex;
        if (m_candidateIndex >= 6)
            m_candidateIndex = 0;
    }
}

bool WebSocket::open()
{
    // open() leaves the index one past the candidate it tried, so after candidate 5 it stands at 6
    // and the next round begins at 1. Candidate 0 comes up again only through the wrap in
    // chooseStreamUrl().
    if (m_candidateIndex >= 6)
        m_candidateIndex = 1;
    // Once a connection has succeeded the URL is kept: the index still advances below, but it no
    // longer has a say.
    if (!m_urlConfirmed)
        chooseStreamUrl();

    Log::log(LogMessage, tr("Open websocket: %1").arg(ApiBase::maskSecrets(m_streamUrl.toString())), QStringLiteral("open"), __LINE__);

    if (!m_socket) {
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, nullptr);
        m_socket->setMaxAllowedIncomingMessageSize(MaxIncomingMessageBytes);
        m_socket->setMaxAllowedIncomingFrameSize(MaxIncomingMessageBytes);
        connect(m_socket, &QWebSocket::connected, this, &WebSocket::onConnected, Qt::UniqueConnection);
        connect(m_socket, &QWebSocket::disconnected, this, &WebSocket::onDisconnected, Qt::UniqueConnection);
        connect(m_socket, QOverload<const QList<QSslError> &>::of(&QWebSocket::sslErrors), this,
                &WebSocket::onSslErrors, Qt::UniqueConnection);
    }
    m_socket->open(m_streamUrl);
    // Opening is asynchronous, so just an immediate failure shows here; the outcome comes later
    // through the socket's signals. That is why true is returned even after a logged error.
    if (m_socket->error() != QAbstractSocket::UnknownSocketError)
        Log::log(LogWarning, tr("Socket error: %1").arg(m_socket->errorString()), QStringLiteral("open"), __LINE__);

    // Started before the connection stands, because its ticks are what retries an attempt that
    // came to nothing.
    createPingTimer();
    ++m_candidateIndex;
    return true;
}

void WebSocket::close()
{
    destroyPingTimer();
    if (m_socket) {
        QWebSocket *socket = m_socket;
        // The subscriber set itself stays, so that the next open subscribes the same channels.
        sendSubscribers(m_subscribers, false);
        // Cleared after the "delete" above, which sendMessage() can send only through m_socket,
        // and before the handshake, so that a following open() creates a fresh socket.
        m_socket = nullptr;
        // A late "disconnected" of the old socket must not set the status to 0 while a new one is
        // already in use. It also means that close() by itself emits no StatusChanged.
        disconnect(socket, nullptr, this, nullptr);
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            // The socket is the timer's context object, so if the peer hangs up first and the
            // socket is deleted, the timer does nothing.
            QTimer::singleShot(ClosingSocketGraceMs, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        }
    }
    Log::log(LogMessage, QStringLiteral("Close websocket..."), QStringLiteral("close"), __LINE__);
}

void WebSocket::setAccessLogin(const QString &login)
{
    m_accessLogin = login;
}

void WebSocket::setAccessToken(const QString &token)
{
    m_accessToken = token;
}

void WebSocket::setStatus(int status)
{
    // Repeated values are swallowed, so StatusChanged marks real changes even though every pong
    // and message sets 2. The values in use are 2 after a connection or sign of life, 1 for a
    // valid socket that leaves pings unanswered, and 0 for a lost one.
    if (m_status.load() == status)
        return;
    m_status.store(status);
    emit StatusChanged(status);
}

void WebSocket::appendSubscriber(const QString &name)
{
    // An empty name stands for the whole list: it is sent again as it is, with nothing added.
    if (name.isEmpty()) {
        sendSubscribers(m_subscribers, true);
        return;
    }
    if (!m_subscribers.contains(name))
        m_subscribers.append(name);
    sendSubscribers({name}, true);
}

void WebSocket::removeSubscriber(const QString &name)
{
    // Here an empty name drops every channel; the list is cleared after sending because the
    // message is built from it.
    if (name.isEmpty()) {
        sendSubscribers(m_subscribers, false);
        m_subscribers.clear();
        return;
    }
    m_subscribers.removeAll(name);
    sendSubscribers({name}, false);
}

void WebSocket::appendSubscribers(const QStringList &names)
{
    for (const QString &name : names) {
        if (!name.isEmpty() && !m_subscribers.contains(name))
            m_subscribers.append(name);
    }
    sendSubscribers(names, true);
}

void WebSocket::removeSubscribers(const QStringList &names)
{
    for (const QString &name : names)
        m_subscribers.removeAll(name);
    sendSubscribers(names, false);
}

void WebSocket::sendSubscribers(const QStringList &names, bool add)
{
    // Only the latest request's id is kept, so the answer to an earlier add or delete matches
    // nothing in dispatch() and is dropped. Without a valid socket the id becomes 0, which means
    // that no answer is awaited.
    m_subscriptionRequestId = sendMessage(add ? QStringLiteral("add") : QStringLiteral("delete"),
                                          QStringLiteral("subscriptions"), QJsonArray::fromStringList(names));
}

void WebSocket::requestChannels()
{
    m_channelRequestId = sendMessage(QStringLiteral("get"), QStringLiteral("channels"));
}

void WebSocket::renewSubscriptions()
{
    requestChannels();
    sendSubscribers(m_subscribers, true);
}

int WebSocket::takeMessageId()
{
    int current = g_nextMessageId.load();
    int next = 0;
    do {
        // 100012 is followed by 100013, and 100013 by 13. When another thread takes the id first,
        // the failed exchange reloads current and next is worked out anew, so no two callers get
        // the same turn.
        next = current > LastMessageId - 1 ? FirstMessageId : current + 1;
    } while (!g_nextMessageId.compare_exchange_weak(current, next));
    return current;
}

int WebSocket::peekNextMessageId()
{
    return g_nextMessageId.load();
}

void WebSocket::setNextMessageIdForTests(int id)
{
    g_nextMessageId.store(id);
}

void WebSocket::setPingIntervalForTests(int ms)
{
    // Zero or a negative value restores the default. A timer that is already running keeps its
    // interval until createPingTimer() starts it again.
    g_pingIntervalMs.store(ms > 0 ? ms : DefaultPingIntervalMs);
}

int WebSocket::getPingIntervalMs() const
{
    return g_pingIntervalMs.load();
}

int WebSocket::sendMessage(const QString &method, const QString &entity, const QJsonValue &data)
{
    // 0 lies outside the range of ids handed out, so callers can store it as "no request open".
    if (!isSocketValid())
        return 0;
    QJsonObject params;
    params.insert(QStringLiteral("entity"), entity);
    // A request without data, such as the one for the channels, carries no "data" key at all,
    // whereas an empty subscriber list is still sent as an empty array.
    if (!data.isNull() && !data.isUndefined())
        params.insert(QStringLiteral("data"), data);
    if (!m_projectToken.isEmpty())
        params.insert(QStringLiteral("project_uid"), m_projectToken);
    if (!m_accessLogin.isEmpty())
        params.insert(QStringLiteral("userEmail"), m_accessLogin);
    if (!m_accessToken.isEmpty())
        params.insert(QStringLiteral("authToken"), m_accessToken);

    const int id = takeMessageId();
    // The token is noted with the id because setAccessToken() may replace it before the answer
    // arrives; sentToken() looks it up again. The oldest entry goes once the limit is passed.
    m_sentTokens.append({id, m_accessToken});
    if (m_sentTokens.size() > kSentTokensKept)
        m_sentTokens.removeFirst();
    QJsonObject envelope;
    envelope.insert(QStringLiteral("id"), id);
    envelope.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    envelope.insert(QStringLiteral("method"), method);
    envelope.insert(QStringLiteral("params"), params);
    const QByteArray frame = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    m_socket->sendBinaryMessage(frame);
    Log::log(LogDebug, QStringLiteral("WebSocket::sendMessage: ") + ApiBase::maskSecrets(QString::fromUtf8(frame)),
             QStringLiteral("sendMessage"), __LINE__);
    return id;
}

bool WebSocket::isSocketValid() const
{
    return m_socket && m_socket->isValid();
}

void WebSocket::createPingTimer()
{
    if (!m_pingTimer) {
        m_pingTimer = new QTimer(this);
        connect(m_pingTimer, &QTimer::timeout, this, &WebSocket::onPing);
    }
    m_pingTimer->start(getPingIntervalMs());
}

void WebSocket::destroyPingTimer()
{
    if (!m_pingTimer)
        return;
    m_pingTimer->stop();
    // The timer may be the sender of the tick that is closing us.
    m_pingTimer->deleteLater();
    m_pingTimer = nullptr;
}

void WebSocket::reopenIfInvalid()
{
    if (isSocketValid())
        return;
    // close() has to come first: it gives up the old socket, so that open() builds a new one, with
    // the next candidate URL if none is confirmed yet.
    close();
    open();
}

void WebSocket::setPingPong(ePingPong pingPong)
{
    if (pingPong == Ping) {
        if (!m_socket)
            return;
        const int before = m_missedPings++;
        // The count is read before it is raised, so the first four ticks pass and the fifth acts.
        // Neither close() nor open() resets it, so from then on each tick tries again until a sign
        // of life sets it back to 0.
        if (before < 4)
            return;
        // A valid socket that merely stays silent gets status 1 and is kept; the reopening below
        // applies to an invalid one.
        setStatus(isSocketValid() ? 1 : 0);
    } else {
        m_missedPings = 0;
        setStatus(2);
    }
    reopenIfInvalid();
}

void WebSocket::onSignOfLife()
{
    m_missedPings = 0;
    setStatus(2);
    reopenIfInvalid();
}

void WebSocket::onConnected()
{
    Log::log(LogMessage, QStringLiteral("WebSocket::onConnected..."), QStringLiteral("onConnected"), __LINE__);
    if (!m_socket)
        return;
    // A socket object can be opened more than once, and then this slot runs again for it; the
    // unique connection prevents messages from being delivered twice.
    connect(m_socket, &QWebSocket::textMessageReceived, this, &WebSocket::onTextMessageReceived,
            Qt::UniqueConnection);
    connect(m_socket, &QWebSocket::pong, this, &WebSocket::onPong, Qt::UniqueConnection);
    m_missedPings = 0;
    setStatus(2);
    // StatusChanged has just run its directly connected slots, so the socket is checked again
    // before anything is sent on it. The URL is not confirmed on this path, and open() may go on
    // to the next candidate.
    if (!isSocketValid()) {
        close();
        open();
        return;
    }
    renewSubscriptions();
    m_urlConfirmed = true;
}

void WebSocket::onDisconnected()
{
    Log::log(LogMessage, QStringLiteral("WebSocket::onDisconnected..."), QStringLiteral("onDisconnected"), __LINE__);
    if (m_socket) {
        disconnect(m_socket, &QWebSocket::textMessageReceived, this, &WebSocket::onTextMessageReceived);
        disconnect(m_socket, &QWebSocket::pong, this, &WebSocket::onPong);
    }
    // Nothing is reopened here. The ping timer keeps running, and its ticks bring the stream back
    // through setPingPong().
    setStatus(0);
}

void WebSocket::onSslErrors(const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        Log::log(LogWarning, error.errorString(), QStringLiteral("onSslErrors"), __LINE__);
    // The stream is used with whatever certificate the location server has (often self-signed).
    if (m_socket)
        m_socket->ignoreSslErrors();
}

void WebSocket::onPing()
{
    // The tick is counted even when no ping can go out; that is how a dead socket reaches the
    // limit and is replaced.
    if (isSocketValid())
        m_socket->ping(QByteArrayLiteral("TEST"));
    setPingPong(Ping);
}

void WebSocket::onPong(quint64 elapsedTime, const QByteArray &payload)
{
    Q_UNUSED(elapsedTime)
    Q_UNUSED(payload)
    onSignOfLife();
}

void WebSocket::onTextMessageReceived(const QString &text)
{
    // Comes before any parsing, since even a message that cannot be read shows that the peer is
    // alive.
    onSignOfLife();
    // The socket refuses larger messages already; this also guards direct callers.
    if (text.size() > MaxIncomingMessageBytes)
        return;
    // Stream frames are ASCII as a rule: those skip the allocation of a UTF-8 copy per message.
    const bool reused = text.size() <= ReusedFrameBytes && narrowAscii(text, m_frameBytes);
    // The size limit keeps the reused buffer, which holds on to its capacity, from growing to the
    // largest frame ever received.
    const QJsonDocument document = QJsonDocument::fromJson(reused ? m_frameBytes : text.toUtf8());
    if (!document.isObject())
        return;
    dispatch(document.object());
}

void WebSocket::dispatch(const QJsonObject &message)
{
    // Read through a CBOR view of the same data (shared, not converted): its values compare
    // with the names below without a string being made for every message.
    static const QCborValue notifyMethod(MethodNotify);
    const QCborMap fields = QCborMap::fromJsonObject(message);
    if (fields.value(KeyMethod) != notifyMethod) {
        // A missing or non-integer id reads as 0. Errors are handled before the check for 0,
        // because one without an id may still report that access was refused.
        const int id = message.value(KeyId).toInt();
        if (fields.contains(KeyError)) {
            answerFailed(id, message);
            return;
        }
        if (id == 0)
            return;
        const bool channels = id == m_channelRequestId;
        const bool subscriptions = !channels && id == m_subscriptionRequestId;
        // Matches neither open request, for instance because a newer one has taken its place.
        if (!channels && !subscriptions)
            return;
        if (channels) {
            QStringList list;
            const QJsonArray result = message.value(KeyResult).toArray();
            for (const QJsonValue &value : result)
                list.append(value.toString().remove(QLatin1Char('#')));
            // Reset before the signal, so that a slot which requests the channels again does not
            // have its new id wiped out.
            m_channelRequestId = 0;
            emit ChannelsSupported(list);
        } else {
            m_subscriptionRequestId = 0;
            // Reports the list as it stands now, not the names that the answered request carried.
            emit ChannelsSubscribered(m_subscribers);
        }
        logAnswer(message);
        return;
    }

    // The channels, as the server names them (a leading '#' is dropped).
    enum Channel { Pos, Param, Notify, Alarm, Ota, Other };
    // The order has to match the Channel enum, since the index found in this table is used as the
    // enum value.
    static const QCborValue channelNames[] = {QCborValue(QLatin1String("pos")), QCborValue(QLatin1String("param_p")),
                                              QCborValue(QLatin1String("notify")), QCborValue(QLatin1String("alarm")),
                                              QCborValue(QLatin1String("ota"))};
    const QCborValue name = fields.value(KeyParams).toMap().value(KeySubscription);
    int channel = Pos;
    while (channel < Other && name != channelNames[channel])
        ++channel;
    // "#pos", for example, fails the first search, loses its leading '#' and is found as Pos by
    // the second.
    if (channel == Other) {
        // Rare forms: anything but a plain channel name goes through the text.
        QString subscription = name.isString() ? name.toString() : QString();
        if (subscription.isEmpty())
            return;
        if (subscription.startsWith(QLatin1Char('#')))
            subscription.remove(0, 1);
        const QCborValue plain(subscription);
        channel = Pos;
        while (channel < Other && plain != channelNames[channel])
            ++channel;
    }

    // A notification with an unknown channel name is still passed on here, and by this signal
    // alone; one without a name has already been dropped.
    emit ReceiveRaw(message);
    switch (channel) {
    case Pos:
        emit ReceivePos(message);
        break;
    case Param:
        emit ReceiveParam(message);
        break;
    case Notify:
        emit ReceiveNotify(message);
        break;
    case Alarm:
        emit ReceiveAlarm(message);
        break;
    case Ota:
        emit ReceiveOta(message);
        break;
    default:
        break;
    }
}

QString WebSocket::sentToken(int id) const
{
    for (const QPair<int, QString> &sent : m_sentTokens) {
        if (sent.first == id)
            return sent.second;
    }
    // Reached for id 0 and for requests whose entry has been pushed out; the current token is the
    // best match left.
    return m_accessToken;
}

// An error answer ends the request it answers but brings no channel list: it is not taken for
// an empty one.
void WebSocket::answerFailed(int id, const QJsonObject &message)
{
    if (id != 0 && id == m_channelRequestId)
        m_channelRequestId = 0;
    else if (id != 0 && id == m_subscriptionRequestId)
        m_subscriptionRequestId = 0;
    logAnswer(message);
    const QJsonObject error = message.value(KeyError).toObject();
    if (error.value(QLatin1String("code")).toInt() == UnauthorizedCode) {
        // With token A sent under id 20 and B set before the answer, an error for id 20 records A,
        // so the refusal is not pinned on the newer token.
        m_refusedToken = sentToken(id);
        emit AccessRefused(error.value(QLatin1String("message")).toString());
    }
}
