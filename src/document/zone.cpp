/*
 * Keeps a zone's properties in the bag and its vertices apart from it in m_points. parse accepts
 * three vertex layouts, while collect writes only the "zone_geometry" one, in whole millimetres.
 * Dynamic zones have their vertices neither read nor written. collect also adds defaults for
 * absent fields and derives the type id from the type name, working on a copy so that the zone
 * itself stays unchanged.
 */
#include "document/zone.h"

#include "common/utils.h"

#include <QJsonArray>
#include <QObject>

#include <cmath>

const char *const Zone::CollectionPath = "api/zones/";
const char *const Zone::TypeName = "Zone";

namespace {
const QString kGeometry = QStringLiteral("zone_geometry");
const QString kPointsAttributes = QStringLiteral("zone_points_attributes");
const QString kPoints = QStringLiteral("zone_points");

// A value that is not an array gives an empty list. A missing or non-numeric coordinate reads as 0
// and the vertex stays in: {"x": 5} becomes (5, 0).
QList<QPointF> readPoints(const QJsonValue &array, const QString &xKey, const QString &yKey)
{
    QList<QPointF> points;
    const QJsonArray elements = array.toArray();
    for (const QJsonValue &element : elements) {
        const QJsonObject point = element.toObject();
        points.append(QPointF(point.value(xKey).toDouble(), point.value(yKey).toDouble()));
    }
    return points;
}

// Whole millimetres on the wire, halves rounded upwards (-2.5 gives -2); a value beyond what
// a 64-bit count holds is written as 0, with a warning naming the zone and the field.
qint64 wireCoordinate(const Zone &zone, qreal value, const QString &field)
{
    const double rounded = std::floor(value + 0.5);
    if (fitsInt64(rounded))
        return static_cast<qint64>(rounded);
    warnOutOfRange(QStringLiteral("Zone \"%1\" (%2)").arg(zone.getName(), zone.getUID()), field,
                   QString::number(value), QStringLiteral("written as 0"));
    return 0;
}
}

Zone::Zone()
    : IProperties(nullptr)
{
    insert(QStringLiteral("priority"), 0);
    insert(QStringLiteral("default_allowed"), false);
    insert(QStringLiteral("active"), false);
}

const QHash<QString, QString> &Zone::getTypes()
{
    static const QHash<QString, QString> types{
        {QStringLiteral("keep_in"), QObject::tr("Keep In")},
        {QStringLiteral("keep_out"), QObject::tr("Keep Out")},
        {QStringLiteral("information"), QObject::tr("Info")},
    };
    return types;
}

int Zone::typeId(const QString &typeName)
{
    if (typeName == QLatin1String("keep_out"))
        return 2;
    if (typeName == QLatin1String("information"))
        return 3;
    // "keep_in", an empty name and an unknown name all end up here.
    return 1;
}

QString Zone::getItemPath() const
{
    return QLatin1String(CollectionPath) + getUID();
}

QString Zone::getUpdatePath() const
{
    return getItemPath();
}

QString Zone::getCollectionPath() const
{
    return QLatin1String(CollectionPath);
}

QString Zone::getDeletePath() const
{
    return getItemPath();
}

QString Zone::getTypeName() const
{
    return QLatin1String(TypeName);
}

bool Zone::parse(const QJsonObject &object)
{
    // The vertices are kept in m_points only, so the bag is filled without them rather
    // than turning every vertex into a variant map that would be dropped at once.
    QJsonObject properties = object;
    properties.remove(kPoints);
    properties.remove(kPointsAttributes);
    properties.remove(kGeometry);
    IProperties::parse(properties);
    // Cleared for dynamic zones too, so that parsing again leaves no vertices from before. The
    // test below reads the bag and therefore has to follow IProperties::parse.
    m_points.clear();
    if (!isDynamic()) {
        const QString x = QStringLiteral("x");
        const QString y = QStringLiteral("y");
        // The layouts are tried in turn, and a later one is read only when those before it gave no
        // vertex. A filled "positions" array therefore wins over the other two keys.
        m_points = readPoints(object.value(kGeometry).toObject().value(QStringLiteral("positions")), x, y);
        if (m_points.isEmpty())
            m_points = readPoints(object.value(kPointsAttributes), QStringLiteral("position_x"),
                                  QStringLiteral("position_y"));
        if (m_points.isEmpty())
            m_points = readPoints(object.value(kPoints), x, y);
    }
    return true;
}

QJsonObject Zone::collect(IConnector::SendType type) const
{
    Q_UNUSED(type)
    QJsonObject json = QJsonObject::fromVariantHash(*this);
    // m_points is the one source of vertices; copies that reached the bag by another way than
    // parse must not go out beside it.
    json.remove(kPoints);
    json.remove(kPointsAttributes);
    json.remove(kGeometry);

    if (!isDynamic()) {
        QJsonArray positions;
        for (const QPointF &point : m_points)
            positions.append(QJsonObject{{QStringLiteral("x"), wireCoordinate(*this, point.x(), QStringLiteral("vertex x"))},
                                         {QStringLiteral("y"), wireCoordinate(*this, point.y(), QStringLiteral("vertex y"))}});
        // A zone without vertices still sends an empty "positions" array, whereas a dynamic zone
        // sends no geometry key.
        json.insert(kGeometry, QJsonObject{{QStringLiteral("positions"), positions}});
    }
    if (!contains(QStringLiteral("priority")))
        json.insert(QStringLiteral("priority"), 0);
    // An absent value goes out as true, although a newly built zone holds false.
    if (!contains(QStringLiteral("default_allowed")))
        json.insert(QStringLiteral("default_allowed"), true);
    json.insert(QStringLiteral("zone_type_id"), typeId(getZoneTypeName()));
    // A mode stored as text is sent unchanged. Otherwise it follows "active": true gives
    // ALWAYS_ACTIVE, false or absent gives DEACTIVATED.
    if (!json.value(QStringLiteral("zone_mode")).isString())
        json.insert(QStringLiteral("zone_mode"), getBool(QStringLiteral("active"), false)
                                                     ? QStringLiteral("ALWAYS_ACTIVE")
                                                     : QStringLiteral("DEACTIVATED"));
    return json;
}

// The vertices are not in the bag, so they need their own copy after the base assignment. When
// other is not a zone, the present ones stay.
void Zone::set(const IProperties *other)
{
    if (!other || other == this)
        return;
    IProperties::operator=(*other);
    if (const auto *zone = dynamic_cast<const Zone *>(other))
        m_points = zone->m_points;
}

QString Zone::getUID() const
{
    return getString(QStringLiteral("uid"), QString());
}

void Zone::setUID(const QString &uid)
{
    insert(QStringLiteral("uid"), uid);
}

QString Zone::getName() const
{
    return getString(QStringLiteral("name"), QString());
}

void Zone::setName(const QString &name)
{
    insert(QStringLiteral("name"), name);
}

QString Zone::getSubLocationUID() const
{
    return getString(QStringLiteral("sublocation_uid"), QString());
}

// Writes the same key that getSubLocationUID reads, despite the different names.
void Zone::setAreaUID(const QString &uid)
{
    insert(QStringLiteral("sublocation_uid"), uid);
}

QString Zone::getZoneTypeName() const
{
    return getString(QStringLiteral("zone_type_name"), QString());
}

void Zone::setZoneTypeName(const QString &typeName)
{
    insert(QStringLiteral("zone_type_name"), typeName);
}

// An absent flag means a zone with fixed vertices. Clearing the flag after parse does not bring
// back vertices that were skipped there.
bool Zone::isDynamic() const
{
    return getBool(QStringLiteral("dynamic"), false);
}
