/*
 * Keeps the list of a document's zones, owns the objects in it and records edits at two levels: a
 * flag on the zone for the server exchange, and m_fileChanges for the project file. insertZone,
 * updateZone and removeZone set the zone's flag first and then go through notifyEvent, which sets
 * m_fileChanges and emits both signals. Destruction is separate from removal: a removed zone lives
 * on until deleteZone, setZones, clearZones or the destructor deletes it.
 */
#include "document/zonemodel.h"

#include "document/sublocation.h"
#include "document/uniquename.h"
#include "document/zone.h"

namespace {
const QString kName = QStringLiteral("name");
const QString kAreaUid = QStringLiteral("sublocation_uid");
}

ZoneModel::ZoneModel(QObject *parent)
    : IModel(parent)
{
}

ZoneModel::~ZoneModel()
{
    clearZones();
}

void ZoneModel::clearZones()
{
    // The list is copied and emptied before Clear goes out, so a listener that asks for the zones
    // gets none, while pointers it kept are still valid until qDeleteAll runs.
    const QList<Zone *> zones = m_zones;
    m_zones.clear();
    emit NotifyEvent(Clear, nullptr);
    qDeleteAll(zones);
    m_fileChanges = false;
}

void ZoneModel::notifyEvent(eNotify code, Zone *zone)
{
    emit NotifyEvent(code, zone);
    if (code == Insert || code == Remove || code == Update) {
        m_fileChanges = true;
        emit EntityChanged(QLatin1String(Zone::TypeName));
    }
}

void ZoneModel::setZones(QHash<QString, Zone *> &zones)
{
    // A zone may be in both the old and the new list; deleting it would leave a dead pointer in
    // the new one, so the pointers to keep are collected first.
    const QList<Zone *> incoming = zones.values();
    const QSet<Zone *> kept(incoming.cbegin(), incoming.cend());
    for (Zone *old : qAsConst(m_zones)) {
        if (!kept.contains(old))
            delete old;
    }
    m_zones = incoming;
}

QList<Zone *> ZoneModel::getZones() const
{
    return m_zones;
}

QList<Zone *> ZoneModel::getZones(const QSet<QString> &areaUids) const
{
    QList<Zone *> zones;
    for (Zone *zone : m_zones) {
        if (zone->isDeleted())
            continue;
        const QString area = zone->getSubLocationUID();
        if (area.isEmpty() || areaUids.contains(area))
            zones.append(zone);
    }
    return zones;
}

void ZoneModel::insertZone(Zone *zone)
{
    if (!zone)
        return;
    if (zone->getName().isEmpty()) {
        const QString name = findNewName(zone, tr("New zone"));
        if (!name.isEmpty())
            zone->setName(name);
    }
    if (!zone->contains(QStringLiteral("zone_type_name")))
        zone->setZoneTypeName(QStringLiteral("keep_in"));
    if (!zone->contains(QStringLiteral("zone_alarm_level")))
        zone->insert(QStringLiteral("zone_alarm_level"), 1);
    if (!zone->contains(QStringLiteral("priority")))
        zone->insert(QStringLiteral("priority"), 0);
    zone->setInsertFlag(true);
    m_zones.append(zone);
    notifyEvent(Insert, zone);
}

void ZoneModel::updateZone(Zone *zone)
{
    if (!zone)
        return;
    zone->setUpdateFlag(true);
    notifyEvent(Update, zone);
}

void ZoneModel::removeZone(Zone *zone)
{
    if (!zone)
        return;
    zone->setDeleteFlag(true);
    notifyEvent(Remove, zone);
}

void ZoneModel::deleteZone(Zone *zone)
{
    // indexOf compares pointers without reading the zone, so a pointer this model does not hold is
    // not dereferenced.
    const int index = m_zones.indexOf(zone);
    if (index < 0)
        return;
    delete m_zones.takeAt(index);
}

bool ZoneModel::hasSyncChanges() const
{
    for (const Zone *zone : m_zones) {
        if (zone->getChangedFlags() != 0)
            return true;
    }
    return false;
}

QString ZoneModel::findNewName(Zone *zone, const QString &wanted) const
{
    return findUniqueName(m_zones, zone, kName, wanted, true);
}

void ZoneModel::reindex(SubLocation *area, const QString &previousUid)
{
    if (!area)
        return;
    // The area has to carry its new uid by now; previousUid is the one its zones still hold.
    const QString uid = area->getUID();
    for (Zone *zone : qAsConst(m_zones)) {
        if (zone->getSubLocationUID() == previousUid)
            zone->setAreaUID(uid);
    }
}

void ZoneModel::moveContent(const QString &areaUid, const QString &key, int deltaMm)
{
    const bool alongX = key == QLatin1String("offset_x");
    if (!alongX && key != QLatin1String("offset_y"))
        return;
    // With key "offset_y" and deltaMm 250 a vertex (1000, 2000) becomes (1000, 2250).
    for (Zone *zone : qAsConst(m_zones)) {
        if (zone->isDynamic() || zone->getSubLocationUID() != areaUid)
            continue;
        QList<QPointF> points = zone->getPoints();
        for (QPointF &point : points) {
            if (alongX)
                point.rx() += deltaMm;
            else
                point.ry() += deltaMm;
        }
        zone->setPoints(points);
        zone->setUpdateFlag(true);
    }
}
