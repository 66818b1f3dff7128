#include "document/datanode.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QLocale>
#include <QObject>

#include <limits>

namespace {
const QString kUid = QStringLiteral("uid");
const QString kMac = QStringLiteral("mac_address");
const QString kName = QStringLiteral("name");
const QString kNodeType = QStringLiteral("node_type");
const QString kNodeId = QStringLiteral("node_id");
const QString kLastHeard = QStringLiteral("last_heard");
const QString kServerTime = QStringLiteral("current_system_timestamp");
const QString kParentMac = QStringLiteral("parent_mac_address");
const QString kBridgeMac = QStringLiteral("bridge_mac_address");
const QString kCharging = QStringLiteral("charging");
const QString kAnnounce = QStringLiteral("announce");
const QString kLastTs = QStringLiteral("last_ts");
const QString kParameters = QStringLiteral("parameters");
const QString kNodesPath = QStringLiteral("api/nodes/");

// Announce times above this are milliseconds since the epoch, below it seconds
// (nodes report either form).
constexpr quint64 kLargestSecondsTs = 9999999999ULL;

bool isValidHeardTime(const QDateTime &time)
{
    // Unset node clocks report times in 1970; such a time says nothing.
    return time.isValid() && time.date().year() > 1970;
}

// A server's "last_heard" carried over to the local clock: the age that the server saw
// (its last-heard time to its own current time) subtracted from the local current time.
QDateTime rebasedLastHeard(const QDateTime &lastHeard, const QDateTime &serverTime)
{
    if (!serverTime.isValid() || !isValidHeardTime(lastHeard))
        return QDateTime();
    return Clock::currentDateTime().addSecs(-lastHeard.secsTo(serverTime));
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Value of a run of decimal digits (any Unicode decimal digit), saturated so that an
// absurdly long run cannot overflow.
qint64 digitsValue(const QString &digits)
{
    qint64 result = 0;
    for (const QChar c : digits) {
        result = result * 10 + c.digitValue();
        if (result > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    return result;
}
} // namespace

DataNode::DataNode(IProperties *parent)
    : IProperties(parent)
    , m_parameters(this)
{
}

DataNode::~DataNode() = default;

QString DataNode::getItemPath() const
{
    return kNodesPath + getUID();
}

QString DataNode::getUpdatePath() const
{
    return getItemPath();
}

QString DataNode::getCollectionPath() const
{
    return kNodesPath;
}

QString DataNode::getDeletePath() const
{
    return getItemPath();
}

QString DataNode::getTypeName() const
{
    return QStringLiteral("Node");
}

QString DataNode::getUID() const
{
    return value(kUid).toString();
}

void DataNode::setUID(const QString &uid)
{
    insert(kUid, uid);
}

QString DataNode::getMac() const
{
    return normalizedMac(value(kMac).toString());
}

bool DataNode::isNormalizedMac(const QString &mac)
{
    // The general case mapping walks Unicode tables for every character; a MAC is hex
    // digits, so a scan for anything it could change decides whether it is needed at all.
    for (const QChar c : mac) {
        const ushort u = c.unicode();
        if (u >= 0x80 || (u >= 'a' && u <= 'z'))
            return false;
    }
    return true;
}

QString DataNode::normalizedMac(const QString &mac)
{
    return isNormalizedMac(mac) ? mac : mac.toUpper();
}

void DataNode::setMac(const QString &mac)
{
    insert(kMac, mac);
}

QString DataNode::getName() const
{
    return value(kName).toString();
}

void DataNode::setName(const QString &name)
{
    insert(kName, name);
}

QString DataNode::getType() const
{
    return value(kNodeType).toString();
}

void DataNode::setType(const QString &type)
{
    insert(kNodeType, type);
}

int DataNode::getNodeID() const
{
    return value(kNodeId).toInt();
}

QDateTime DataNode::getLastHeard() const
{
    return value(kLastHeard).toDateTime();
}

void DataNode::setLastHeard(const QDateTime &time)
{
    // Every live message stamps its node: a stored time is overwritten in place, without a
    // new variant per message.
    const auto stored = find(kLastHeard);
    if (stored != end() && stored.value().userType() == QMetaType::QDateTime)
        stored.value().setValue(time);
    else
        insert(kLastHeard, time);
}

bool DataNode::isCharging() const
{
    return value(kCharging).toBool();
}

NodeParameters *DataNode::getParameters()
{
    return &m_parameters;
}

const NodeParameters *DataNode::getParameters() const
{
    return &m_parameters;
}

bool DataNode::hasAssociation() const
{
    return parent() != nullptr;
}

QHash<QString, QString> &DataNode::getTypes()
{
    static QHash<QString, QString> types{
        {QStringLiteral("WIN"), QObject::tr("WIN")},
        {QStringLiteral("CP"), QObject::tr("Undef")},
        {QStringLiteral("TO"), QObject::tr("Tag")},
    };
    return types;
}

QString DataNode::getHexNodeID() const
{
    // Node ids are non-negative; a negative value is shown as its 32-bit pattern rather
    // than with a minus sign.
    return QStringLiteral("%1").arg(static_cast<quint32>(getNodeID()), 4, 16, QLatin1Char('0')).toUpper();
}

QString DataNode::getHexAddress() const
{
    if (getNodeID() != 0)
        return getHexNodeID();
    return getMac().right(4);
}

QString DataNode::getLastHeardString() const
{
    const QDateTime time = getLastHeard();
    if (!time.isValid())
        return QStringLiteral("-");
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

QVariant DataNode::getLastHeardVariant() const
{
    const QDateTime time = getLastHeard();
    if (!time.isValid())
        return QVariant();
    return getLastHeardString();
}

int DataNode::getInactivity() const
{
    const QDateTime time = getLastHeard();
    if (!time.isValid())
        return -1;
    const qint64 seconds = time.secsTo(Clock::currentDateTime());
    return static_cast<int>(qBound<qint64>(std::numeric_limits<int>::min(), seconds,
                                           std::numeric_limits<int>::max()));
}

QString DataNode::getInactivityString() const
{
    const int seconds = getInactivity();
    if (seconds < 0)
        return QStringLiteral("-");
    if (seconds == 0)
        return QString();
    // In the largest unit the time reaches: up to a minute in seconds, up to an hour in
    // minutes, up to a day in hours.
    struct Unit {
        int limit;   // seconds up to which the unit is used
        int seconds; // of one unit
        const char *text;
    };
    static const Unit units[] = {{60, 1, QT_TRANSLATE_N_NOOP("DataNode", "%Ln seconds")},
                                 {3600, 60, QT_TRANSLATE_N_NOOP("DataNode", "%Ln minutes")},
                                 {86400, 3600, QT_TRANSLATE_N_NOOP("DataNode", "%Ln hours")},
                                 {std::numeric_limits<int>::max(), 86400, QT_TRANSLATE_N_NOOP("DataNode", "%Ln days")}};
    for (const Unit &unit : units) {
        if (seconds <= unit.limit)
            return QCoreApplication::translate("DataNode", unit.text, nullptr, seconds / unit.seconds);
    }
    return QString();
}

bool DataNode::isInactive(unsigned int timeoutSec) const
{
    if (timeoutSec == 0)
        return false;
    const QDateTime time = getLastHeard();
    if (!time.isValid())
        return true;
    // A last-heard time ahead of the local clock comes from clock skew between the
    // server and this machine: the node was just heard.
    const qint64 elapsed = qMax<qint64>(0, time.secsTo(Clock::currentDateTime()));
    return elapsed > static_cast<qint64>(timeoutSec);
}

bool DataNode::isActive(unsigned int timeoutSec) const
{
    return !isInactive(timeoutSec);
}

quint64 DataNode::getAnnounceTs() const
{
    const QVariant ts = value(kAnnounce).toHash().value(kLastTs);
    bool ok = false;
    const quint64 result = ts.toULongLong(&ok);
    return ok ? result : 0;
}

void DataNode::setAnnounceTs(unsigned long long ts)
{
    QVariantHash announce = value(kAnnounce).toHash();
    announce.insert(kLastTs, QVariant::fromValue<qulonglong>(ts));
    insert(kAnnounce, announce);
}

int DataNode::calcElapsed(int fallback) const
{
    quint64 ts = getAnnounceTs();
    if (ts == 0)
        return fallback;
    if (ts > kLargestSecondsTs)
        ts /= 1000;
    const qint64 now = Clock::currentSecsSinceEpoch();
    if (ts > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return fallback;
    const qint64 elapsed = now - static_cast<qint64>(ts);
    if (elapsed < 1 || elapsed > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(elapsed);
}

void DataNode::update(const DataNode *other)
{
    if (!other)
        return;
    QDateTime corrected;
    if (other->IProperties::contains(kServerTime)) {
        corrected = rebasedLastHeard(other->value(kLastHeard).toDateTime(),
                                     other->value(kServerTime).toDateTime());
    } else {
        // A node that parse has already filled holds a last-heard time on the local
        // clock and no server time any more.
        const QDateTime heard = other->getLastHeard();
        if (isValidHeardTime(heard))
            corrected = heard;
    }
    if (!corrected.isValid())
        return;
    const QDateTime own = getLastHeard();
    if (!own.isValid() || own < corrected)
        setLastHeard(corrected);
}

bool DataNode::updateHB(const QJsonObject &heartbeat)
{
    setHB(heartbeat);
    setLastHeard(Clock::currentDateTimeCoarse());
    return true;
}

void DataNode::setHB(const QJsonObject &heartbeat)
{
    m_lastHeartbeat = heartbeat;
    const QJsonObject plist = heartbeat.value(QStringLiteral("plist")).toObject();
    // Replaced only when it changed: a node keeps its parent across most heartbeats.
    const QString parentMac = normalizedMac(plist.value(QStringLiteral("parent")).toString());
    const auto stored = constFind(kParentMac);
    if (stored == constEnd() || stored.value().userType() != QMetaType::QString || stored.value().toString() != parentMac)
        insert(kParentMac, parentMac);
    setCharging(plist.value(QStringLiteral("charging")).toBool());
}

QJsonObject DataNode::getHB() const
{
    return m_lastHeartbeat;
}

bool DataNode::setCharging(bool charging)
{
    // Heartbeats repeat the state every few seconds: one lookup when it has not changed.
    const auto stored = constFind(kCharging);
    if (stored != constEnd() && stored.value().toBool() == charging)
        return false;
    insert(kCharging, charging);
    return true;
}

bool DataNode::setCharging(const QString &powerState)
{
    return setCharging(powerState.compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0);
}

Errors::MacError DataNode::checkMac(const QString &mac)
{
    if (mac.isEmpty())
        return Errors::MacEmpty;
    if (mac.size() != 12 && mac.size() != 16)
        return Errors::MacLength;
    for (const QChar c : mac) {
        if (!isHexDigit(c))
            return Errors::MacSymbols;
    }
    // The 16-character (EUI-64) form is the 12-character one with FFFE in the middle.
    if (mac.size() == 16 && mac.midRef(6, 4) != QLatin1String("FFFE"))
        return Errors::MacMiddlePart;
    const QStringRef end = mac.rightRef(4);
    if (end == QLatin1String("0000") || end == QLatin1String("FFFF") || end == QLatin1String("FFFD"))
        return Errors::MacEndPart;
    return Errors::MacNone;
}

bool DataNode::isNewRangeReport() const
{
    return IsNewRangeReport(m_parameters.hwVersion(), m_parameters.swVersion());
}

bool DataNode::IsNewRangeReport(const QString &hw, const QString &sw)
{
    const QStringList parts = sw.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() < 3)
        return true;

    const QString &first = parts.at(0);
    int start = first.size();
    while (start > 0 && first.at(start - 1).isDigit())
        --start;
    if (start == first.size())
        return true;
    const qint64 major = digitsValue(first.mid(start));

    bool ok = false;
    const qint64 minor = parts.at(1).toInt(&ok);
    if (!ok)
        return true;

    const QString &third = parts.at(2);
    int end = 0;
    while (end < third.size() && third.at(end).isDigit())
        ++end;
    if (end == 0)
        return true;
    const qint64 patch = digitsValue(third.left(end));

    const qint64 version = major * 10000 + minor * 100 + patch;
    // Older firmware on these two boards sends the earlier range-report layout.
    if (hw == QLatin1String("4.3"))
        return version > 50701;
    if (hw == QLatin1String("7.1"))
        return version > 50700;
    return true;
}

bool DataNode::parse(const QJsonObject &object)
{
    if (!IProperties::parse(object))
        return false;

    const QDateTime serverTime = value(kServerTime).toDateTime();
    const QDateTime lastHeard = value(kLastHeard).toDateTime();
    remove(kServerTime);
    const QDateTime localHeard = rebasedLastHeard(lastHeard, serverTime);
    if (localHeard.isValid())
        insert(kLastHeard, localHeard);
    else
        remove(kLastHeard);

    for (const QString &key : {kMac, kParentMac, kBridgeMac}) {
        const QString mac = value(key).toString();
        if (mac.isEmpty())
            remove(key);
        else
            insert(key, mac.toUpper());
    }

    if (object.contains(kParameters)) {
        const QJsonObject parameters = object.value(kParameters).toObject();
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
            m_parameters.insert(it.key(), QVariant::fromValue(it.value()));
        remove(kParameters);
    }
    return true;
}

QJsonObject DataNode::collect(IConnector::SendType type) const
{
    if (type == IConnector::ProjectFile)
        return IProperties::collect(type);
    QJsonObject object;
    object.insert(kMac, getMac());
    object.insert(kName, getName());
    object.insert(kNodeType, getType());
    return object;
}
