#include "sniffer/websocketdata.h"

#include "common/clock.h"
#include "network/apibase.h"
#include "network/websocket.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QMutexLocker>

namespace {
const char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss.zzz";

QString stringMember(const QJsonObject &object, const char *key)
{
    // A member that is not a string counts as absent.
    return object.value(QLatin1String(key)).toString();
}

// Devices name themselves in different members depending on the message kind; the first
// non-empty one wins.
QString deviceMac(const QJsonObject &params)
{
    const QJsonObject data = params.value(QLatin1String("data")).toObject();
    const QString candidates[] = {
        stringMember(data, "mac"),
        stringMember(data, "mac_address"),
        stringMember(data.value(QLatin1String("plist")).toObject(), "mac_address"),
        stringMember(data.value(QLatin1String("sensor_data")).toObject(), "mac_address"),
    };
    for (const QString &mac : candidates) {
        if (!mac.isEmpty())
            return mac.toUpper();
    }
    return QString();
}

// The row a message gives; false when it gives none (no "params", a subscription shorter
// than two characters or a channel not monitored).
bool messageToRow(const QJsonObject &message, const QStringList &channels, IProperties &row)
{
    const QJsonObject params = message.value(QLatin1String("params")).toObject();
    if (params.isEmpty())
        return false;
    QString channel = stringMember(params, "subscription");
    // A lone "#" or a one-letter name is never a channel.
    if (channel.size() < 2)
        return false;
    // The server writes some of its channel names with one leading "#".
    if (channel.startsWith(QLatin1Char('#')))
        channel.remove(0, 1);
    if (!channels.contains(channel, Qt::CaseSensitive))
        return false;

    row.clear();
    row.insert(QStringLiteral("channel"), channel);
    // The monitor shows, copies and writes a message without the secrets it may carry (a
    // token the server hands on, a node's key): the row holds it masked.
    const QString text = QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact));
    const QString shown = ApiBase::maskSecrets(text);
    QJsonObject object = message;
    if (shown != text) {
        const QJsonDocument masked = QJsonDocument::fromJson(shown.toUtf8());
        object.insert(QLatin1String("params"), masked.isObject() ? QJsonValue(masked.object()) : QJsonValue(shown));
    }
    row.insert(QStringLiteral("text"), shown);
    row.insert(QStringLiteral("object"), object);
    row.insert(QStringLiteral("mac"), deviceMac(params));
    row.insert(QStringLiteral("date_time"),
               Clock::currentDateTimeUtc().toString(QLatin1String(kDateTimeFormat)));
    return true;
}
}

WebSocketData::WebSocketData(QObject *parent, WebSocket *socket, const QStringList &channels)
    : QThread(parent)
    , m_channels(channels)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProgramEnds)
{
    // Made here, on the thread both objects live on: the worker never touches the socket,
    // which the stream's owner may close and delete at any moment. The messages are parsed
    // on this object's thread too, never on the worker.
    if (socket)
        connect(socket, &WebSocket::ReceiveRaw, this, &WebSocketData::onReceiveRaw, Qt::QueuedConnection);
}

WebSocketData::~WebSocketData()
{
    m_stopRequested.store(true, std::memory_order_release);
    wait();
}

void WebSocketData::setChannels(const QStringList &channels)
{
    QMutexLocker locker(&m_mutex);
    m_channels = channels;
}

void WebSocketData::onReceiveRaw(QJsonObject message)
{
    // Once the loop is told to end nothing takes the rows any more.
    if (m_stopRequested.load(std::memory_order_acquire))
        return;
    QStringList channels;
    {
        QMutexLocker locker(&m_mutex);
        channels = m_channels;
    }
    IProperties row;
    if (!messageToRow(message, channels, row))
        return;
    QMutexLocker locker(&m_mutex);
    m_pending.append(row);
}

void WebSocketData::run()
{
    while (!m_stopRequested.load(std::memory_order_acquire)) {
        PropetiesList batch;
        {
            QMutexLocker locker(&m_mutex);
            batch.swap(m_pending);
        }
        if (!batch.isEmpty())
            emit ReceiveItems(batch);
        msleep(BatchIntervalMs);
    }
}
