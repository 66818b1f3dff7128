#include "network/apiparameters.h"

#include "common/log.h"
#include "common/utils.h"

#include <QJsonObject>

#include <atomic>

const QString ApiParameters::m_hw_params = QStringLiteral("api/hw_params.json");
const QString ApiParameters::m_win_message_que = QStringLiteral("api/win_message_que/create.json/");
const QString ApiParameters::m_range_measurement = QStringLiteral("api/range_measurement");

namespace {
// Generic messages are built on the GUI thread (firmware pages) and on worker threads (range
// reports, reset, apply) at the same time.
std::atomic<quint8> g_parameterSeqNo{0};

const QString KeyMessage = QStringLiteral("message");
const QString KeyMac = QStringLiteral("mac");
const QString KeyPlist = QStringLiteral("plist");

QJsonDocument messageDocument(const QString &mac, const QJsonObject &plist)
{
    QJsonObject message;
    message.insert(KeyMac, mac);
    message.insert(KeyPlist, plist);
    QJsonObject body;
    body.insert(KeyMessage, message);
    return QJsonDocument(body);
}

// A failed exchange fails its step: the transport's record with the caller's keys.
ApiError failedExchange(const IError &error, const QString &object, ApiError::eAction action)
{
    return ApiError(error, object, QObject::tr("Message to node"), ApiError::Critical, action);
}
}

ApiParameters::ApiParameters(Document *document)
    : ApiBase(document)
{
}

QJsonDocument ApiParameters::getRequestParametersDocument(const QString &mac, const QStringList &fields) const
{
    QJsonObject plist;
    for (const QString &field : fields)
        plist.insert(field, QJsonValue::Null);
    return messageDocument(mac, plist);
}

QJsonDocument ApiParameters::getSendParameterDocument(const QString &mac, const QString &name,
                                                      const QJsonValue &value) const
{
    QJsonObject plist;
    plist.insert(name, value);
    return messageDocument(mac, plist);
}

QJsonDocument ApiParameters::getSendParametersDocument(const QString &mac, const ParameterList &values) const
{
    QJsonObject plist;
    for (const auto &pair : values)
        plist.insert(pair.first, pair.second);
    return messageDocument(mac, plist);
}

quint8 ApiParameters::getParameterSeqNo()
{
    quint8 current = g_parameterSeqNo.load();
    quint8 next = 0;
    do {
        next = quint8(current + 1);
        if (next == 0)
            next = 1;
    } while (!g_parameterSeqNo.compare_exchange_weak(current, next));
    return next;
}

QJsonDocument ApiParameters::getGenericMessageDocument(const QString &mac, eGenericCommand command,
                                                       const QString &payload) const
{
    const quint8 seqNo = getParameterSeqNo();
    // The length counts the payload bytes plus the two bytes of the command code.
    const quint16 length = quint16(payload.size() / 2 + 2);
    const QString frame = QStringLiteral("080E") + quint8_hex(seqNo) + quint16_hex(length)
                          + quint16_hex(quint16(command)) + payload + fullMacAddress(mac);
    QJsonObject body;
    body.insert(KeyMessage, frame);
    return QJsonDocument(body);
}

int ApiParameters::postMessage(const QJsonDocument &body)
{
    return asyncSendRequest(m_win_message_que, Network::Post, Network::Parameters,
                            body.toJson(QJsonDocument::Compact));
}

ApiError ApiParameters::awaitPostMessage(const QJsonDocument &body)
{
    IError error;
    awaitSendRequest(m_win_message_que, Network::Post, Network::Parameters, body.toJson(QJsonDocument::Compact),
                     &error);
    if (error.getMessage().isEmpty())
        return ApiError();
    QString object;
    const QJsonValue message = body.object().value(KeyMessage);
    object = message.isObject() ? message.toObject().value(KeyMac).toString() : message.toString().right(16);
    return failedExchange(error, object, ApiError::Send);
}

int ApiParameters::asyncRequestParameter(const QString &mac, const QString &field)
{
    return asyncRequestParameters(mac, QStringList{field});
}

int ApiParameters::asyncRequestParameters(const QString &mac, const QStringList &fields)
{
    return postMessage(getRequestParametersDocument(mac, fields));
}

int ApiParameters::asyncSendParameter(const QString &mac, const QString &name, const QJsonValue &value)
{
    const QJsonDocument body = getSendParameterDocument(mac, name, value);
    Log::log(LogDebug, QStringLiteral("asyncSendParameter:\n") + QString::fromUtf8(body.toJson(QJsonDocument::Compact)),
             QStringLiteral("asyncSendParameter"), __LINE__);
    return postMessage(body);
}

int ApiParameters::asyncPostGenericMessage(const QString &mac, eGenericCommand command, const QString &payload)
{
    return postMessage(getGenericMessageDocument(mac, command, payload));
}

int ApiParameters::asyncSendOtaPage(const QString &mac, const QString &page)
{
    return asyncPostGenericMessage(mac, OtaPage, page);
}

void ApiParameters::asyncRequestRangeReport(const QString &mac)
{
    asyncPostGenericMessage(mac, RangeReport, QString());
}

void ApiParameters::asyncSendRouterParam(const QString &mac, bool router)
{
    QJsonObject config;
    config.insert(QStringLiteral("router"), router);
    asyncSendParameter(mac, QStringLiteral("nwk_cfg"), config);
}

ApiError ApiParameters::awaitRequestParameters(const QString &mac, const QStringList &fields)
{
    return awaitPostMessage(getRequestParametersDocument(mac, fields));
}

ApiError ApiParameters::awaitSendParameter(const QString &mac, const QString &name, const QJsonValue &value)
{
    return awaitPostMessage(getSendParameterDocument(mac, name, value));
}

ApiError ApiParameters::awaitSendParameters(const QString &mac, const ParameterList &values)
{
    return awaitPostMessage(getSendParametersDocument(mac, values));
}

ApiError ApiParameters::awaitPostGenericMessage(const QString &mac, eGenericCommand command, const QString &payload)
{
    return awaitPostMessage(getGenericMessageDocument(mac, command, payload));
}

QJsonDocument ApiParameters::awaitGet(const QString &path, ApiError *error)
{
    IError transport;
    const QJsonDocument answer = awaitGetJson(path, Network::Parameters, &transport);
    if (error && !transport.getMessage().isEmpty())
        *error = failedExchange(transport, path, ApiError::Read);
    return answer;
}

QJsonDocument ApiParameters::awaitRequestSavedParameters(const QStringList &macs, const QStringList &fields,
                                                         bool forceUpdate, ApiError *error)
{
    if (macs.isEmpty() || fields.isEmpty()) {
        Log::log(LogError,
                 QStringLiteral("ApiParameters::awaitRequestSavedParameters: MACs count = %1, Fields count = %2")
                     .arg(macs.size())
                     .arg(fields.size()),
                 QStringLiteral("awaitRequestSavedParameters"), __LINE__);
        return QJsonDocument();
    }
    QString path = m_hw_params + QLatin1Char('?');
    for (const QString &mac : macs)
        path += QStringLiteral("mac=") + mac + QLatin1Char('&');
    for (const QString &field : fields)
        path += QStringLiteral("fields=") + field + QLatin1Char('&');
    if (forceUpdate)
        path += QStringLiteral("force_update");
    else
        path.chop(1);
    return awaitGet(path, error);
}

QJsonDocument ApiParameters::awaitRequestSavedRanges(const QStringList &macs, ApiError *error)
{
    if (macs.isEmpty()) {
        Log::log(LogError, QStringLiteral("ApiParameters::awaitRequestSavedRanges: MACs count = %1").arg(macs.size()),
                 QStringLiteral("awaitRequestSavedRanges"), __LINE__);
        return QJsonDocument();
    }
    QString path = m_range_measurement + QLatin1Char('?');
    for (const QString &mac : macs)
        path += QStringLiteral("source=") + mac + QLatin1Char('&');
    path.chop(1);
    return awaitGet(path, error);
}

QJsonDocument ApiParameters::awaitRequestSavedRanges(const QString &areaUid, ApiError *error)
{
    Q_UNUSED(areaUid)
    return awaitGet(m_range_measurement, error);
}
