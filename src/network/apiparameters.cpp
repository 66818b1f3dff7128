/*
 * Builds the messages to radio nodes, posts them to the server's queue and reads back what the
 * server has stored. A body holds either an object with a MAC and a plist or one hex frame. The
 * async methods go through postMessage, which does not wait, and the blocking sends through
 * awaitPostMessage, which turns a transport error into an ApiError; the reads go through awaitGet.
 * For a TDOA schedule, scheduleWrites works out one value per anchor without any traffic, and
 * setScheduleToAnchors posts them. The sequence counter of the hex frames is shared by all
 * instances and threads, so it is atomic.
 */
#include "network/apiparameters.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/tdoascheduleitem.h"

#include <QHash>
#include <QVector>
#include <QJsonArray>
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

// The MAC goes in as given, without trimming or a change of case.
QJsonDocument messageDocument(const QString &mac, const QJsonObject &plist)
{
    QJsonObject message;
    message.insert(KeyMac, mac);
    message.insert(KeyPlist, plist);
    QJsonObject body;
    body.insert(KeyMessage, message);
    return QJsonDocument(body);
}

// The anchors' schedule parameter: version 1 puts each connector on both of its anchors,
// later versions on its source only, with the destination's position.
const QString ScheduleParameterV1 = QStringLiteral("tdoa_schd");
const QString ScheduleParameterV2 = QStringLiteral("tdoa_schedule");

const QString KeyUid = QStringLiteral("uid");
const QString KeyAnchorMac = QStringLiteral("mac_address");
const QString KeyLocX = QStringLiteral("loc_x");
const QString KeyLocY = QStringLiteral("loc_y");
const QString KeyLocZ = QStringLiteral("loc_z");
const QString KeySrcUid = QStringLiteral("src_uid");
const QString KeyDstUid = QStringLiteral("dst_uid");
const QString KeyEdgeType = QStringLiteral("edge_type");
const QString KeyDimension = QStringLiteral("dimension");
// Read from the schedule item and, for versions other than 1, also written as the element's key,
// so changing the text changes both.
const QString KeyMargin = QStringLiteral("margin");

// These two must match the spelling in the key lists of ScheduleElements; otherwise an element
// would carry a new key beside a placeholder still at 0.
const QString KeyDir = QStringLiteral("dir");
const QString KeyAddr = QStringLiteral("addr");

// The MAC an anchor records for its node: the key that matches it to its connectors.
QString recordedMac(const Anchor *anchor)
{
    return anchor->value(KeyAnchorMac).toString().trimmed().toUpper();
}

QString nodeAddress(const Anchor *anchor)
{
    const DataNode *node = anchor->getChildNode();
    return node ? node->getHexAddress() : QString();
}

// Walks the list for a single lookup. The empty uid is refused first, so that it cannot match an
// anchor that has no uid.
const Anchor *firstAnchorWithUid(const QList<Anchor *> &anchors, const QString &uid)
{
    if (uid.isEmpty())
        return nullptr;
    for (const Anchor *anchor : anchors) {
        if (anchor && anchor->value(KeyUid).toString() == uid)
            return anchor;
    }
    return nullptr;
}

// The first anchor of the list for every uid, with its recorded MAC: a schedule names each
// anchor several times, so the list is walked once, not once per connector.
struct ResolvedAnchor
{
    // Null in a default entry, which is what QHash::value() returns for an unknown uid;
    // scheduleWrites tests for that. An entry with an anchor can still have an empty MAC.
    const Anchor *anchor = nullptr;
    QString mac;
};

QHash<QString, ResolvedAnchor> resolveAnchors(const QList<Anchor *> &anchors)
{
    QHash<QString, ResolvedAnchor> byUid;
    byUid.reserve(anchors.size());
    for (const Anchor *anchor : anchors) {
        if (!anchor)
            continue;
        const QString uid = anchor->value(KeyUid).toString();
        // The first anchor wins for a repeated uid, as in firstAnchorWithUid. Anchors without a
        // uid stay out, so looking up an empty uid finds nothing.
        if (uid.isEmpty() || byUid.contains(uid))
            continue;
        byUid.insert(uid, ResolvedAnchor{anchor, recordedMac(anchor)});
    }
    return byUid;
}

// One connector as one of its anchors receives it.
struct AnchorConnector
{
    // Not owned: items and anchors must stay alive until the elements have been made from them.
    const TDOAScheduleItem *item = nullptr;
    // Version 1: the other end's MAC; later versions: the destination's node address.
    QString otherKey;
    // Later versions: the destination, whose position the element carries.
    const Anchor *destination = nullptr;
    // Chooses "S" or "D" in version 1; element() does not read it for other versions.
    bool source = true;
};

// The elements of the schedule parameter. A schedule of thousands of anchors makes tens of
// thousands of them, so each is a copy of one prototype with its values written in, which
// costs far fewer allocations than building every object key by key.
class ScheduleElements
{
public:
    explicit ScheduleElements(bool version1)
        : m_version1(version1)
    {
        // Each list holds the keys that element() writes for its version. A key added here but not
        // written there would go out with the placeholder 0.
        const QStringList keys = version1 ? QStringList{"dir", "addr", "sl", "b", "d", "m"}
                                          : QStringList{"slot", "dim", "et", "sect", "margin", "addr", "x", "y", "z"};
        for (const QString &key : keys)
            m_prototype.insert(key, 0);
    }

    // Needs an item and, for versions other than 1, a destination; scheduleWrites makes sure of
    // both before it appends a connector.
    QJsonObject element(const AnchorConnector &connector)
    {
        const TDOAScheduleItem *item = connector.item;
        const int dimension = item->value(KeyDimension).toInt();
        const int edgeType = item->value(KeyEdgeType).toInt();
        // The margin is in millimetres: 250 goes out as 0.25 in version 1 and as 250 in the
        // others.
        const double marginMm = item->value(KeyMargin).toDouble();
        // The copy shares its data with the prototype until the first write below detaches it, so
        // the prototype keeps its zeros for the next element.
        QJsonObject element = m_prototype;
        if (m_version1) {
            element[KeyDir] = connector.source ? QStringLiteral("S") : QStringLiteral("D");
            // Only the last four characters of the other end's MAC are sent: one ending in
            // "AABBCCDD" gives "CCDD".
            element[KeyAddr] = connector.otherKey.right(4);
            element[QStringLiteral("sl")] = item->getSlotNumber();
            element[QStringLiteral("b")] = edgeType;
            element[QStringLiteral("d")] = dimensionBits(dimension);
            // Metres on the node.
            element[QStringLiteral("m")] = marginMm / 1000.0;
        } else {
            const Anchor *destination = connector.destination;
            element[QStringLiteral("slot")] = item->getSlotNumber();
            element[QStringLiteral("dim")] = dimension;
            element[QStringLiteral("et")] = edgeType;
            // Section B becomes 1; whatever else the item returns becomes 0.
            element[QStringLiteral("sect")] = item->getSlotSection() == QLatin1Char('B') ? 1 : 0;
            element[KeyMargin] = marginMm;
            element[KeyAddr] = connector.otherKey;
            // Positions go out as whole numbers, 1250.6 as 1251. A coordinate that is missing or
            // not a number reads as 0.
            element[QStringLiteral("x")] = qRound64(destination->value(KeyLocX).toDouble());
            element[QStringLiteral("y")] = qRound64(destination->value(KeyLocY).toDouble());
            element[QStringLiteral("z")] = qRound64(destination->value(KeyLocZ).toDouble());
        }
        return element;
    }

private:
    // The list of set bit positions, one per connector; a schedule uses a handful of
    // dimensions, so the lists are shared.
    QJsonArray dimensionBits(int dimension)
    {
        // Dimension 2 gives the list [2]: the number is itself the position and is not split up
        // like a mask.
        auto found = m_dimensionBits.constFind(dimension);
        if (found == m_dimensionBits.constEnd())
            found = m_dimensionBits.insert(dimension, QJsonArray{dimension});
        return *found;
    }

    bool m_version1;
    QJsonObject m_prototype;
    QHash<int, QJsonArray> m_dimensionBits;
};

// Version 1 is cleared by an object with its six element keys set to null, the others by an empty
// object. isClearedSchedule() accepts both forms. The key list repeats the one in ScheduleElements
// and has to follow it.
QJsonObject scheduleClearingValue(int tdoaVersion)
{
    if (tdoaVersion != 1)
        return QJsonObject();
    QJsonObject cleared;
    for (const char *key : {"dir", "addr", "sl", "b", "d", "m"})
        cleared.insert(QLatin1String(key), QJsonValue::Null);
    return cleared;
}

// A failed exchange fails its step: the transport's record with the caller's keys.
ApiError failedExchange(const IError &error, const QString &object, ApiError::eAction action)
{
    // The step name is translated here, so the record keeps the language in use when the exchange
    // failed. The level is Critical for posts and reads alike; a caller that weighs it differently
    // uses setLevel().
    return ApiError(error, object, QObject::tr("Message to node"), ApiError::Critical, action);
}
}

ApiParameters::ApiParameters(Document *document)
    : ApiBase(document)
{
}

// A request has the same shape as a write, with null in place of each value. A field listed twice
// appears once.
QJsonDocument ApiParameters::getRequestParametersDocument(const QString &mac, const QStringList &fields) const
{
    QJsonObject plist;
    for (const QString &field : fields)
        plist.insert(field, QJsonValue::Null);
    return messageDocument(mac, plist);
}

// A null value makes the same body as a request for that parameter, so it cannot serve to write
// null.
QJsonDocument ApiParameters::getSendParameterDocument(const QString &mac, const QString &name,
                                                      const QJsonValue &value) const
{
    QJsonObject plist;
    plist.insert(name, value);
    return messageDocument(mac, plist);
}

// All pairs share one plist and so one post. When a name occurs twice, the later value replaces
// the earlier one.
QJsonDocument ApiParameters::getSendParametersDocument(const QString &mac, const ParameterList &values) const
{
    QJsonObject plist;
    for (const auto &pair : values)
        plist.insert(pair.first, pair.second);
    return messageDocument(mac, plist);
}

// When another thread changes the counter between load and exchange, compare_exchange_weak puts
// the new value into current and the loop works out next again. A number is returned only once it
// has been stored, so two threads cannot take the same step of the counter.
quint8 ApiParameters::getParameterSeqNo()
{
    quint8 current = g_parameterSeqNo.load();
    quint8 next = 0;
    do {
        // The sum is an int and is narrowed back: 255 + 1 = 256 becomes 0, which the test below
        // turns into 1. The counter starts at 0, so the first number handed out is 1.
        next = quint8(current + 1);
        if (next == 0)
            next = 1;
    } while (!g_parameterSeqNo.compare_exchange_weak(current, next));
    return next;
}

// The payload must be hex text with two characters per byte: 8 characters are 4 bytes and give a
// length of 6. The length field has 16 bits, which leaves room for at most 65533 payload bytes.
// Each call takes a sequence number, so building the same message twice gives two different
// frames.
QJsonDocument ApiParameters::getGenericMessageDocument(const QString &mac, eGenericCommand command,
                                                       const QString &payload) const
{
    const quint8 seqNo = getParameterSeqNo();
    // The length counts the payload bytes plus the two bytes of the command code.
    const quint16 length = quint16(payload.size() / 2 + 2);
    // The MAC has to stay at the end, where awaitPostMessage reads it back for its error record.
    // The length does not count it.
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
    // The message text alone decides: an empty one counts as success, and the default record is
    // returned.
    if (error.getMessage().isEmpty())
        return ApiError();
    QString object;
    const QJsonValue message = body.object().value(KeyMessage);
    // Finds whom the failed message was for. A parameter body names the MAC in its object, while
    // in a hex frame it is taken from the last 16 characters.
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
    // A parameter's value may hold a secret, so the text passes through maskSecrets before it
    // reaches the log. It is put together on each call, whatever the log does with debug entries.
    Log::log(LogDebug, QStringLiteral("asyncSendParameter:\n") + maskSecrets(QString::fromUtf8(body.toJson(QJsonDocument::Compact))),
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

// Without a payload the frame's length is 2, the command code alone. The request id is dropped, so
// the caller cannot follow this post.
void ApiParameters::asyncRequestRangeReport(const QString &mac)
{
    asyncPostGenericMessage(mac, RangeReport, QString());
}

// Writes {"nwk_cfg": {"router": true}} or the same with false; no other member of that parameter
// is sent.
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

// One post carries the whole list, so one record stands for all of it: on failure it names the MAC
// but not the parameters.
ApiError ApiParameters::awaitSendParameters(const QString &mac, const ParameterList &values)
{
    return awaitPostMessage(getSendParametersDocument(mac, values));
}

ApiError ApiParameters::awaitPostGenericMessage(const QString &mac, eGenericCommand command, const QString &payload)
{
    return awaitPostMessage(getGenericMessageDocument(mac, command, payload));
}

// An unknown uid and an anchor without a recorded MAC both give an empty string, so the caller
// cannot tell them apart from the result.
QString ApiParameters::findMac(const QList<Anchor *> &anchors, const QString &uid) const
{
    const Anchor *anchor = firstAnchorWithUid(anchors, uid);
    return anchor ? recordedMac(anchor) : QString();
}

QString ApiParameters::findAddress(const QList<Anchor *> &anchors, const QString &uid) const
{
    const Anchor *anchor = firstAnchorWithUid(anchors, uid);
    return anchor ? nodeAddress(anchor) : QString();
}

// Works in two passes: the items are sorted into lists by receiving MAC, then the anchors are
// walked, so the writes follow the anchors' order and the elements inside a write follow the
// items'. For an item from A to B, version 1 gives A an "S" element with B's MAC and B a "D"
// element with A's; other versions give A one element with B's address and position.
ApiParameters::ParameterList ApiParameters::scheduleWrites(const QList<Anchor *> &anchors,
                                                        const QList<TDOAScheduleItem *> &items, int tdoaVersion)
{
    ParameterList writes;
    const bool version1 = tdoaVersion == 1;
    const QHash<QString, ResolvedAnchor> byUid = resolveAnchors(anchors);

    // Each anchor's connectors by the MAC it records, in item order; their elements are made
    // anchor by anchor as the writes are listed.
    QHash<QString, QVector<AnchorConnector>> connectors;
    connectors.reserve(anchors.size());
    for (const TDOAScheduleItem *item : items) {
        if (!item)
            continue;
        const ResolvedAnchor src = byUid.value(item->value(KeySrcUid).toString());
        const ResolvedAnchor dst = byUid.value(item->value(KeyDstUid).toString());
        // The source's MAC is the key of its list, so it cannot be empty. The destination only has
        // to exist at this point; each branch below asks for what its version sends, a MAC or a
        // node address.
        if (src.mac.isEmpty() || !dst.anchor)
            continue;
        if (version1) {
            if (dst.mac.isEmpty())
                continue;
            connectors[src.mac].append(AnchorConnector{item, dst.mac, nullptr, true});
            // A connector from an anchor to itself is only its source's.
            if (dst.mac != src.mac)
                connectors[dst.mac].append(AnchorConnector{item, src.mac, nullptr, false});
        } else {
            const QString dstAddress = nodeAddress(dst.anchor);
            if (dstAddress.isEmpty())
                continue;
            connectors[src.mac].append(AnchorConnector{item, dstAddress, dst.anchor, true});
        }
    }

    const QString name = scheduleParameter(tdoaVersion);
    const QJsonValue cleared = scheduleClearingValue(tdoaVersion);
    // One instance serves all anchors, so the prototype is built once and the dimension lists are
    // shared across the whole schedule.
    ScheduleElements elements(version1);
    for (const Anchor *anchor : anchors) {
        // Leaves the anchor out as a receiver only: a connector that names it as the other end is
        // still written to the anchor at its first end.
        if (!takesSchedule(anchor))
            continue;
        // The node is not null here because takesSchedule() has just checked it, so that test must
        // stay ahead of this line.
        const QString mac = anchor->getChildNode()->getMac();
        // The lists are keyed by the anchor's recorded MAC, trimmed and upper-cased, but looked up
        // by the node's own MAC as it stands. The two must be equal as text, or the anchor counts
        // as one without connectors.
        const auto found = connectors.constFind(mac);
        if (found == connectors.constEnd()) {
            // An anchor without connectors is written to as well, so that a schedule its node
            // still holds from before gets replaced.
            writes.append({mac, cleared});
            continue;
        }
        QJsonArray value;
        for (const AnchorConnector &connector : *found)
            value.append(elements.element(connector));
        writes.append({mac, value});
    }
    return writes;
}

// The ids are in the order of scheduleWrites, one per write, so an id's position leads back to its
// anchor's MAC. Each write also passes through the debug log in asyncSendParameter.
QList<int> ApiParameters::setScheduleToAnchors(const QList<Anchor *> &anchors, const QList<TDOAScheduleItem *> &items,
                                               int tdoaVersion)
{
    const QString name = scheduleParameter(tdoaVersion);
    QList<int> posted;
    for (const auto &write : scheduleWrites(anchors, items, tdoaVersion))
        posted.append(asyncSendParameter(write.first, name, write.second));
    return posted;
}

bool ApiParameters::takesSchedule(const Anchor *anchor)
{
    if (!anchor || anchor->isDeleted() || anchor->isInactive())
        return false;
    const DataNode *node = anchor->getChildNode();
    // The MAC is what a write is addressed to and looked up by, so a node without one cannot take
    // a schedule.
    return node && !node->getMac().isEmpty();
}

QString ApiParameters::scheduleParameter(int tdoaVersion)
{
    return tdoaVersion == 1 ? ScheduleParameterV1 : ScheduleParameterV2;
}

bool ApiParameters::isClearedSchedule(const QJsonValue &reported)
{
    if (reported.isNull())
        return true;
    // A list with entries counts as a schedule whatever the entries hold; nulls are looked into
    // only for a bare object.
    if (reported.isArray())
        return reported.toArray().isEmpty();
    // Numbers, strings and flags are no clearing value. Neither is an undefined value, as
    // QJsonObject gives for a missing key, so a parameter that was not reported does not count as
    // cleared.
    if (!reported.isObject())
        return false;
    const QJsonObject element = reported.toObject();
    // {"dir": null, "sl": null} passes, while {"dir": null, "sl": 3} returns false at "sl". An
    // empty object has nothing to fail on and counts as cleared.
    for (auto it = element.constBegin(); it != element.constEnd(); ++it) {
        if (!it.value().isNull())
            return false;
    }
    return true;
}

QJsonDocument ApiParameters::awaitGet(const QString &path, ApiError *error)
{
    IError transport;
    const QJsonDocument answer = awaitGetJson(path, Network::Parameters, &transport);
    // The record is written only on failure, with the whole path and query as its object. On
    // success it keeps what the caller passed in, so a reused record may still show an earlier
    // error.
    if (error && !transport.getMessage().isEmpty())
        *error = failedExchange(transport, path, ApiError::Read);
    return answer;
}

QJsonDocument ApiParameters::awaitRequestSavedParameters(const QStringList &macs, const QStringList &fields,
                                                         bool forceUpdate, ApiError *error)
{
    // With either list empty no request is made: the caller gets a null document, error stays as
    // it was and only the log tells why.
    if (macs.isEmpty() || fields.isEmpty()) {
        Log::log(LogError,
                 QStringLiteral("ApiParameters::awaitRequestSavedParameters: MACs count = %1, Fields count = %2")
                     .arg(macs.size())
                     .arg(fields.size()),
                 QStringLiteral("awaitRequestSavedParameters"), __LINE__);
        return QJsonDocument();
    }
    // MACs A and B with the field f give "?mac=A&mac=B&fields=f" after the path. The values are
    // joined as given, without percent-encoding.
    QString path = m_hw_params + QLatin1Char('?');
    for (const QString &mac : macs)
        path += QStringLiteral("mac=") + mac + QLatin1Char('&');
    for (const QString &field : fields)
        path += QStringLiteral("fields=") + field + QLatin1Char('&');
    // Each pair above ends in '&'. The flag, which has no value, goes right after the last one;
    // without the flag that '&' is cut off.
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
    // The list is not empty here, so the last character is the '&' of the last pair; without the
    // check above, this would cut the '?'.
    path.chop(1);
    return awaitGet(path, error);
}

// The argument's type picks the overload: a list of MACs narrows the request by source, a single
// string does not.
QJsonDocument ApiParameters::awaitRequestSavedRanges(const QString &areaUid, ApiError *error)
{
    Q_UNUSED(areaUid)
    return awaitGet(m_range_measurement, error);
}
