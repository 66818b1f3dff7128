/*
 * Keeps a tracked item's settings in the property bag and its last positions in two stores: a ring
 * of JSON reports as received and a list of converted positions. The JSON overload of setPosition
 * fills the ring; pushPosition, getTrace and reindex first empty it into the list, while
 * getPosition and getNewestPlace only look, ring first. parse turns older input into the current
 * fields, and collect writes the bag out, passing it through checkObject unless it goes to a
 * project file. getTrace is const but moves data between the stores, so it must not run while
 * another thread uses the same object.
 */
#include "document/trackableobject.h"

#include "common/utils.h"

#include "common/clock.h"
#include "document/datanode.h"

#include <QObject>
#include <QPointF>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace {
const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kCategory = QStringLiteral("category");
const QString kInterval = QStringLiteral("position_update_interval");
const QString kDefaultHeight = QStringLiteral("default_height");
const QString kTagConfig = QStringLiteral("tag_config");
const QString kStationary = QStringLiteral("stationary");
const QString kT2tCfg = QStringLiteral("t2t_cfg");
const QString kRole = QStringLiteral("role");
const QString kShow = QStringLiteral("show");
const QString kMac = QStringLiteral("mac_address");
const QString kNode = QStringLiteral("node");
const QString kNeighbor = QStringLiteral("neighbor");
const QString kPosition = QStringLiteral("position");
const QString kSlId = QStringLiteral("sl_id");
const QString kDateTime = QStringLiteral("date_time");
// Older form of the update interval; the frequency is in reports per minute.
const QString kOldInterval = QStringLiteral("pos_report_interval");
const QString kOldFrequency = QStringLiteral("pos_report_frequency");
const QString kTrackPath = QStringLiteral("api/track_obj/");

const QString kRoleDisabled = QStringLiteral("disabled");
const QString kRoleAnnouncer = QStringLiteral("announcer");
const QString kRoleMonitor = QStringLiteral("monitor");

QJsonObject disabledTagToTag()
{
    return QJsonObject{{kRole, kRoleDisabled}};
}

qint64 currentSecs()
{
    // Whole seconds: the coarse clock is precise enough, and positions come by the thousand.
    return Clock::currentMSecsSinceEpochCoarse() / 1000;
}

// The default argument is evaluated at each call, so leaving out secs stamps the current time. A
// "date_time" the position already had is replaced.
Position stamped(Position position, qint64 secs = currentSecs())
{
    position.insert(kDateTime, secs);
    return position;
}
} // namespace

const double TrackableObject::DefaultUpdateInterval = 1.0;
const int TrackableObject::DefaultDefaultHeight = 1000;

TrackableObject::TrackableObject(IProperties *parent)
    : IProperties(parent)
{
    insert(kInterval, DefaultUpdateInterval);
    insert(kDefaultHeight, DefaultDefaultHeight);
    insert(kType, QStringLiteral("NAV"));
    insert(kCategory, QStringLiteral("UNSPECIFIED"));
}

TrackableObject::~TrackableObject() = default;

QString TrackableObject::getItemPath() const
{
    return kTrackPath + getUID();
}

QString TrackableObject::getUpdatePath() const
{
    return getItemPath();
}

QString TrackableObject::getCollectionPath() const
{
    return kTrackPath;
}

QString TrackableObject::getDeletePath() const
{
    return getItemPath();
}

QString TrackableObject::getTypeName() const
{
    return QStringLiteral("Trackable");
}

const QHash<QString, QString> &TrackableObject::getTypes()
{
    static const QHash<QString, QString> types{
        {QStringLiteral("MOBILE"), QObject::tr("Mobile")},
        {QStringLiteral("NAV"), QObject::tr("Navigation")},
        {QStringLiteral("ASSET"), QObject::tr("Asset tag")},
    };
    return types;
}

const QHash<QString, QString> &TrackableObject::getCategories()
{
    static const QHash<QString, QString> categories{
        {QStringLiteral("UNSPECIFIED"), QObject::tr("Unspecified")},
        {QStringLiteral("PERSON"), QObject::tr("Person")},
        {QStringLiteral("VEHICLE"), QObject::tr("Vehicle")},
        {QStringLiteral("ASSET"), QObject::tr("Asset")},
    };
    return categories;
}

// From a minute on, the value is split from days down to seconds and units with a count of 0 are
// left out: 3661 gives "1h 1m 1s" and 86460 gives "1d 1m". Shorter intervals keep their fraction,
// up to six significant digits.
QString TrackableObject::getDisplayUpdateInterval(double seconds)
{
    if (seconds == 0)
        return QStringLiteral("--");
    // Seconds whose count of hundredths no 64-bit integer holds are shown as they are.
    if (seconds < 60 || !fitsInt64(seconds * 100.0))
        return QString::number(seconds, 'g', 6) + QObject::tr("s");

    // Rounded to hundredths first, so that 119.996 s reads as 2m and not 1m 59s.
    qint64 total = static_cast<qint64>(std::round(seconds * 100.0)) / 100;
    QStringList parts;
    const struct
    {
        qint64 size;
        QString unit;
    } units[] = {{86400, QObject::tr("d")}, {3600, QObject::tr("h")}, {60, QObject::tr("m")}, {1, QObject::tr("s")}};
    for (const auto &unit : units) {
        const qint64 count = total / unit.size;
        total %= unit.size;
        if (count != 0)
            parts.append(QString::number(count) + unit.unit);
    }
    return parts.join(QLatin1Char(' '));
}

QString TrackableObject::getType() const
{
    return value(kType).toString();
}

QString TrackableObject::getCategory() const
{
    return value(kCategory).toString();
}

void TrackableObject::setType(const QString &type)
{
    insert(kType, type);
}

void TrackableObject::setCategory(const QString &category)
{
    insert(kCategory, category);
}

QString TrackableObject::getName() const
{
    return value(kName).toString();
}

QString TrackableObject::getUID() const
{
    return value(kUid).toString();
}

QString TrackableObject::showDisplayName() const
{
    return getName();
}

bool TrackableObject::parse(const QJsonObject &object)
{
    IProperties::parse(object);
    if (value(kDefaultHeight).toInt() == 0)
        insert(kDefaultHeight, DefaultDefaultHeight);

    // Asset tags report on movement only; they have no update interval.
    if (getType() == QLatin1String("ASSET")) {
        remove(kInterval);
    } else if (!IProperties::contains(kInterval)) {
        // Reports per minute become seconds between reports: 12 gives 60.0 / 12 = 5.0. A missing
        // or zero frequency gives 0.0, which getDisplayUpdateInterval shows as "--".
        const double perMinute = value(kOldFrequency).toDouble();
        insert(kInterval, perMinute != 0 ? 60.0 / perMinute : 0.0);
    }

    // Only the trace entry gets the stamp; the value in the bag stays as read. Without a position
    // in the input an empty entry still goes to the front, so getNewestPlace returns false until a
    // new position is set.
    Position position(value(kPosition).toHash());
    if (!position.isEmpty())
        position = stamped(position);
    pushPosition(position);

    remove(kOldInterval);
    remove(kOldFrequency);
    return true;
}

QJsonObject TrackableObject::collect(IConnector::SendType type) const
{
    QJsonObject object = IProperties::collect(type);
    if (value(kDefaultHeight).toInt() == 0)
        object.insert(kDefaultHeight, DefaultDefaultHeight);
    object.remove(kOldInterval);
    object.remove(kOldFrequency);
    // Radio-link data of the neighbour display is gathered live; it is not project data.
    object.remove(kNeighbor);
    if (type == IConnector::ServerInsert)
        object.remove(kUid);
    if (type == IConnector::ProjectFile)
        return object;

    // Must run before the stationary test because it can clear that flag: a PERSON tag marked as
    // stationary loses it here and is then sent without a position.
    checkObject(object);
    if (object.value(kTagConfig).toObject().value(kStationary).toBool()) {
        // A stationary tag does not report positions; the server takes its position from us.
        const Position newest = getPosition();
        object.insert(kPosition, QJsonObject{
                                     {QStringLiteral("x"), newest.value(QStringLiteral("x")).toInt()},
                                     {QStringLiteral("y"), newest.value(QStringLiteral("y")).toInt()},
                                     {QStringLiteral("z"), newest.value(QStringLiteral("z")).toInt()},
                                     {kSlId, newest.value(kSlId).toString()},
                                 });
    } else {
        // parse leaves the position it read in the bag; without this removal that old value would
        // go out with later updates.
        object.remove(kPosition);
    }
    return object;
}

void TrackableObject::checkObject(QJsonObject &object) const
{
    const QString type = getType();
    QJsonObject tagConfig = object.value(kTagConfig).toObject();

    if (type == QLatin1String("ASSET")) {
        object.insert(kCategory, QStringLiteral("ASSET"));
        tagConfig.insert(kStationary, false);
        tagConfig.insert(kT2tCfg, disabledTagToTag());
        object.remove(kInterval);
    } else if (type == QLatin1String("NAV") || type == QLatin1String("MOBILE")) {
        const QString category = object.value(kCategory).toString();
        // The category adds to this set. For a VEHICLE it ends as disabled and announcer, so a
        // stored "monitor" is replaced below by the disabled settings, and the other keys of
        // "t2t_cfg" go with it.
        QSet<QString> allowedRoles{kRoleDisabled};
        if (category == QLatin1String("PERSON")) {
            tagConfig.insert(kStationary, false);
            allowedRoles << kRoleAnnouncer << kRoleMonitor;
        } else if (category == QLatin1String("VEHICLE")) {
            tagConfig.insert(kStationary, false);
            allowedRoles << kRoleAnnouncer;
        } else if (category == QLatin1String("UNSPECIFIED")) {
            // UNSPECIFIED is the one category that can stay stationary. Such a tag may be a
            // monitor, and it loses its interval because it does not report positions.
            if (tagConfig.value(kStationary).toBool()) {
                allowedRoles << kRoleMonitor;
                object.remove(kInterval);
            }
        } else {
            // Also reached by a NAV or MOBILE item whose category is "ASSET", since that category
            // belongs to the asset type.
            object.insert(kCategory, QStringLiteral("UNSPECIFIED"));
            tagConfig.insert(kStationary, false);
        }
        const QString role = tagConfig.value(kT2tCfg).toObject().value(kRole).toString();
        // A missing role reads as an empty text, which is not in the set, so a form without these
        // settings leaves with the disabled ones.
        if (!allowedRoles.contains(role))
            tagConfig.insert(kT2tCfg, disabledTagToTag());
    } else {
        object.insert(kCategory, QStringLiteral("UNSPECIFIED"));
        tagConfig.insert(kStationary, false);
        tagConfig.insert(kT2tCfg, disabledTagToTag());
    }
    object.insert(kTagConfig, tagConfig);
}

// Uses the time at which the report was stored, so a late conversion does not make an old position
// look new.
Position TrackableObject::toPosition(const ReportedPosition &reported)
{
    return stamped(Position(reported.source.toVariantHash()), reported.storedSecs);
}

void TrackableObject::convertReported() const
{
    if (m_reportedCount == 0)
        return;
    // Oldest first, so that each lands ahead of the older ones.
    for (int age = m_reportedCount - 1; age >= 0; --age) {
        // The added length keeps the index from going negative. With the newest report in slot 1
        // and three waiting, ages 2, 1 and 0 give slots 9, 0 and 1.
        ReportedPosition &reported = m_reported[(m_reportedNewest - age + m_maxTraceLength) % m_maxTraceLength];
        m_trace.prepend(toPosition(reported));
        // Lets go of the JSON data now; the slot would otherwise hold on to it until a later
        // report overwrites it.
        reported.source = QJsonObject();
    }
    // The count has to be 0 before trimTrace adds it to the list size. If three converted reports
    // bring the list to nine entries, a stale count would make that 12 and drop two entries too
    // many.
    m_reportedCount = 0;
    trimTrace();
}

// Drops entries from the list only, since those in the ring are newer and the ring cannot exceed
// the limit by itself. With eight entries in the list, a third waiting report makes 11 and the
// oldest entry goes.
void TrackableObject::trimTrace() const
{
    while (!m_trace.isEmpty() && m_trace.size() + m_reportedCount > m_maxTraceLength)
        m_trace.removeLast();
}

// The waiting reports are older than this position but newer than the list, so they must move into
// the list before it is prepended. The position is stored as given, without a stamp.
void TrackableObject::pushPosition(const Position &position)
{
    convertReported();
    m_trace.prepend(position);
    trimTrace();
}

bool TrackableObject::setPosition(const Position &position)
{
    pushPosition(position);
    return true;
}

bool TrackableObject::setPosition(const QJsonObject &position)
{
    if (position.isEmpty())
        return false;
    // A full ring means the trace holds nothing else: the oldest report is overwritten.
    m_reportedNewest = (m_reportedNewest + 1) % m_maxTraceLength;
    ReportedPosition &slot = m_reported[m_reportedNewest];
    slot.source = position;
    slot.storedSecs = currentSecs();
    // The count stops at the ring size, so an eleventh unread report replaces the first. A higher
    // count leaves less room for the list, hence the trim right after it.
    m_reportedCount = qMin(m_reportedCount + 1, m_maxTraceLength);
    trimTrace();
    return true;
}

Position TrackableObject::getPosition() const
{
    // Read-only on purpose: the project writer asks for it from its own thread.
    if (m_reportedCount > 0)
        return toPosition(m_reported[m_reportedNewest]);
    return m_trace.isEmpty() ? Position() : m_trace.first();
}

// Both pointers are written without a check and must not be null. On false they are left
// untouched; an empty newest entry gives false even when older entries hold a place.
bool TrackableObject::getNewestPlace(QPointF *point, QString *areaUid) const
{
    static const QString x = QStringLiteral("x");
    static const QString y = QStringLiteral("y");
    if (m_reportedCount > 0) {
        // Through QVariant, so that a text such as "nan" reads as the position's value does.
        const QJsonObject &source = m_reported[m_reportedNewest].source;
        *point = QPointF(source.value(x).toVariant().toDouble(), source.value(y).toVariant().toDouble());
        *areaUid = source.value(kSlId).toVariant().toString();
        return true;
    }
    if (m_trace.isEmpty() || m_trace.first().isEmpty())
        return false;
    const Position &newest = m_trace.first();
    *point = QPointF(newest.value(x).toDouble(), newest.value(y).toDouble());
    *areaUid = newest.value(kSlId).toString();
    return true;
}

const QList<Position> &TrackableObject::getTrace() const
{
    convertReported();
    return m_trace;
}

// Converts first because waiting reports carry the area uid too and would otherwise bring the old
// one back into the trace later.
void TrackableObject::reindex(const QString &oldAreaUid, const QString &newAreaUid)
{
    convertReported();
    for (Position &position : m_trace) {
        // The second test keeps an entry without an area from gaining one when oldAreaUid is
        // empty, as a missing key also reads as an empty text.
        if (position.value(kSlId).toString() == oldAreaUid && position.contains(kSlId))
            position.insert(kSlId, newAreaUid);
    }
}

DataNode *TrackableObject::getChildNode() const
{
    for (IProperties *child : getChildren()) {
        if (auto *node = dynamic_cast<DataNode *>(child))
            return node;
    }
    return nullptr;
}

bool TrackableObject::canShowInGraph() const
{
    return getChildNode() != nullptr;
}

bool TrackableObject::isShowInGraph() const
{
    return value(kShow).toBool();
}

// An item without a node summary does not count as inactive, but one whose summary lacks
// "responsive" does.
bool TrackableObject::isInactive() const
{
    const QVariantHash node = value(kNode).toHash();
    if (node.isEmpty())
        return false;
    return !node.value(QStringLiteral("responsive")).toBool();
}

QHash<QString, QVariant> TrackableObject::getTagConfig() const
{
    return value(kTagConfig).toHash();
}

void TrackableObject::setTagConfig(const QHash<QString, QVariant> &config)
{
    insert(kTagConfig, config);
}

bool TrackableObject::isStationary() const
{
    return getTagConfig().value(kStationary).toBool();
}

void TrackableObject::setStationary(bool stationary)
{
    QVariantHash config = getTagConfig();
    // An empty configuration already reads as not stationary, so none is created just to say so.
    if (config.isEmpty() && !stationary)
        return;
    config.insert(kStationary, stationary);
    setTagConfig(config);
}

// The old flag is read before the summary is replaced. Only the change to responsive returns true:
// the first responsive summary does, a repeated one does not. A value that is not an object is
// stored as an empty summary.
bool TrackableObject::setNodeObject(const QJsonValue &node)
{
    const QString responsive = QStringLiteral("responsive");
    const bool wasResponsive = value(kNode).toHash().value(responsive).toBool();
    const QVariantHash summary = node.toObject().toVariantHash();
    insert(kNode, summary);
    return summary.value(responsive).toBool() && !wasResponsive;
}

void TrackableObject::set(const IProperties *other)
{
    if (!other || other == this)
        return;
    // Children and MAC address are saved before the assignment, which overwrites the bag.
    const QList<IProperties *> children = getChildren();
    const QString mac = value(kMac).toString();

    IProperties::operator=(*other);
    // The ring, its newest slot and its count only make sense together, so they are copied as one.
    // Another kind of item has no trace to give, and the present one stays.
    if (const auto *trackable = dynamic_cast<const TrackableObject *>(other)) {
        m_reported = trackable->m_reported;
        m_reportedNewest = trackable->m_reportedNewest;
        m_reportedCount = trackable->m_reportedCount;
        m_trace = trackable->m_trace;
    }
    insert(kMac, mac);

    // Assignment keeps or replaces the children list depending on the copy rules of the
    // base; re-attaching restores this trackable's own node either way.
    for (IProperties *child : children) {
        child->setParent(this);
        // Written again so that the saved address is the one that remains, whatever re-attaching
        // does to the bag.
        insert(kMac, mac);
    }
}
