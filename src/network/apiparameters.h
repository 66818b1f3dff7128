#pragma once

#include "network/apibase.h"
#include "network/apierror.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The client of every message to a radio node. Nodes are never reached directly: a message is
// posted to the server's message queue and the node answers later on the stream ("param_p").
// Each user creates its own instance, on the thread that uses it.
class ApiParameters : public ApiBase
{
    Q_OBJECT
public:
    // Command codes of generic (binary) messages.
    enum eGenericCommand {
        Reset = 1,
        OtaPage = 16,
        Apply = 17,
        RangeReport = 0x8000,
    };

    using ParameterList = QList<QPair<QString, QJsonValue>>;

    static const QString m_hw_params;
    static const QString m_win_message_que;
    static const QString m_range_measurement;

    explicit ApiParameters(Document *document = nullptr);

    // Message bodies: {"message": {"mac", "plist"}} or {"message": "<hex frame>"}.
    QJsonDocument getRequestParametersDocument(const QString &mac, const QStringList &fields) const;
    QJsonDocument getSendParameterDocument(const QString &mac, const QString &name, const QJsonValue &value) const;
    QJsonDocument getSendParametersDocument(const QString &mac, const ParameterList &values) const;
    // Takes the next sequence number.
    QJsonDocument getGenericMessageDocument(const QString &mac, eGenericCommand command,
                                            const QString &payload) const;
    // 1 to 255 and round again, shared by the whole process; 0 is never used.
    static quint8 getParameterSeqNo();

    // Fire and forget: the request id, or nothing.
    int asyncRequestParameter(const QString &mac, const QString &field);
    int asyncRequestParameters(const QString &mac, const QStringList &fields);
    int asyncSendParameter(const QString &mac, const QString &name, const QJsonValue &value);
    int asyncPostGenericMessage(const QString &mac, eGenericCommand command, const QString &payload);
    int asyncSendOtaPage(const QString &mac, const QString &page);
    void asyncRequestRangeReport(const QString &mac);
    void asyncSendRouterParam(const QString &mac, bool router);

    // Blocking: the error record of the POST, empty (level 0) when the server took it.
    ApiError awaitRequestParameters(const QString &mac, const QStringList &fields);
    ApiError awaitSendParameter(const QString &mac, const QString &name, const QJsonValue &value);
    ApiError awaitSendParameters(const QString &mac, const ParameterList &values);
    ApiError awaitPostGenericMessage(const QString &mac, eGenericCommand command, const QString &payload);

    // What the server has stored: a null document when the reply is not JSON or nothing was
    // asked; transport and server errors go into error when given.
    QJsonDocument awaitRequestSavedParameters(const QStringList &macs, const QStringList &fields, bool forceUpdate,
                                              ApiError *error);
    QJsonDocument awaitRequestSavedRanges(const QStringList &macs, ApiError *error);
    // Every range the server stores; the area uid is not part of the request.
    QJsonDocument awaitRequestSavedRanges(const QString &areaUid, ApiError *error);

private:
    int postMessage(const QJsonDocument &body);
    ApiError awaitPostMessage(const QJsonDocument &body);
    QJsonDocument awaitGet(const QString &path, ApiError *error);
};
