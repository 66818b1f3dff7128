#pragma once

#include "network/apibase.h"
#include "network/apierror.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Anchor;
class TDOAScheduleItem;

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

    // Sends every active anchor with a radio node its part of a TDOA schedule, one parameter
    // write each, in list order: "tdoa_schd" for TDOA version 1, "tdoa_schedule" for every
    // other version. An anchor that no item concerns gets the parameter's clearing value, so
    // an empty item list clears the schedule of them all. Deleted and inactive anchors and
    // anchors without a node get nothing; items whose anchors cannot be resolved are
    // skipped. Returns at once with the posts' request ids; the posts are not awaited.
    QList<int> setScheduleToAnchors(const QList<Anchor *> &anchors, const QList<TDOAScheduleItem *> &items,
                                    int tdoaVersion);
    // What setScheduleToAnchors writes, in its order: each anchor's MAC with the value of its
    // schedule parameter (scheduleParameter).
    static ParameterList scheduleWrites(const QList<Anchor *> &anchors, const QList<TDOAScheduleItem *> &items,
                                        int tdoaVersion);
    // Whether setScheduleToAnchors writes to the anchor: live, active, on a radio node with a MAC.
    static bool takesSchedule(const Anchor *anchor);
    // The anchors' schedule parameter of the TDOA version: "tdoa_schd" for 1, else "tdoa_schedule".
    static QString scheduleParameter(int tdoaVersion);
    // Whether a schedule a node reports holds no connector, as after a clear: an empty list,
    // null, or the clearing value (an object whose members are all null).
    static bool isClearedSchedule(const QJsonValue &reported);
    // The first anchor of the list with that uid, deleted and inactive ones included: its
    // recorded "mac_address" trimmed and upper-cased; empty when it has none or no anchor
    // has the uid.
    QString findMac(const QList<Anchor *> &anchors, const QString &uid) const;
    // The first anchor of the list with that uid: its radio node's short address
    // (DataNode::getHexAddress); empty without a node or when no anchor has the uid.
    QString findAddress(const QList<Anchor *> &anchors, const QString &uid) const;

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
