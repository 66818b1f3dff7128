/*
 * Keeps a site's scalar properties in its bag and the areas belonging to it in a list, and
 * converts them for the server and the project file. Loading runs in stages: parse fills the bag,
 * setSubLocationItems adopts areas by uid, and setFloorPlanItems then offers the plans to those
 * areas, so plans handed over before the areas find no taker. Both set and reindex write the
 * site's uid into the areas' "location_uid", because adoption joins on that key. Searches and
 * change checks walk the same list and pass over null entries.
 */
#include "document/location.h"

#include "common/utils.h"
#include "document/floorplan.h"
#include "document/propertiestree.h"
#include "document/sublocation.h"

#include <QObject>

// The trailing slash matters: getItemPath appends the uid directly, so uid "ab12" gives
// "api/locations/ab12".
const char *const Location::CollectionPath = "api/locations/";
// Not translated, unlike the row labels; getPropertiesDocument also passes it on as the name of
// the property tree.
const char *const Location::TypeName = "Site";

Location::Location()
    : IPlaceItem(nullptr)
{
}

Location *Location::createItem()
{
    auto *site = new Location();
    site->insert(QStringLiteral("uid"), createNewUID());
    return site;
}

QString Location::getItemPath() const
{
    // A site without a uid would yield the bare collection path here, so the uid must be set
    // before an update or delete path is asked for.
    return QLatin1String(CollectionPath) + getUID();
}

QString Location::getUpdatePath() const
{
    return getItemPath();
}

QString Location::getCollectionPath() const
{
    return QLatin1String(CollectionPath);
}

QString Location::getDeletePath() const
{
    return getItemPath();
}

QString Location::getTypeName() const
{
    return QLatin1String(TypeName);
}

bool Location::parse(const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isBool() || value.isDouble() || value.isString())
            insert(it.key(), value.toVariant());
    }
    // An object without any scalar member is accepted too and leaves the bag as it was.
    return true;
}

QJsonObject Location::collect(IConnector::SendType type) const
{
    // The project file gets the whole bag, including keys that parse took in and the list below
    // does not name; the server gets only the listed ones.
    if (type == IConnector::ProjectFile)
        return QJsonObject::fromVariantHash(*this);

    QJsonObject json;
    // Only an update carries the uid in its body; the other server requests leave it out.
    if (type == IConnector::ServerUpdate)
        toJsonObjectS(json, QStringLiteral("uid"));
    toJsonObjectS(json, QStringLiteral("name"));
    toJsonObjectS(json, QStringLiteral("description"));
    toJsonObjectF(json, QStringLiteral("latitude"));
    toJsonObjectF(json, QStringLiteral("longitude"));
    toJsonObjectF(json, QStringLiteral("elevation"));
    toJsonObjectS(json, QStringLiteral("street_address"));
    toJsonObjectS(json, QStringLiteral("street_address2"));
    toJsonObjectS(json, QStringLiteral("city"));
    toJsonObjectS(json, QStringLiteral("state"));
    toJsonObjectIN(json, QStringLiteral("zip"));
    toJsonObjectIN(json, QStringLiteral("zip4"));
    toJsonObjectS(json, QStringLiteral("model_name"));
    toJsonObjectI(json, QStringLiteral("rpl_prefix"));
    toJsonObjectI(json, QStringLiteral("rpl_version"));
    return json;
}

QJsonDocument Location::getPropertiesDocument() const
{
    // Built on the first call and shared by all sites, so the translated labels keep the language
    // in force at that moment.
    static const QJsonDocument document = [] {
        const QString text = QStringLiteral("text");
        const QString real = QStringLiteral("real");
        const QString integer = QStringLiteral("int");
        return PropertiesTree::document(QLatin1String(TypeName), QJsonArray{
            PropertiesTree::row(QObject::tr("Name"), QStringLiteral("name"), text),
            PropertiesTree::row(QObject::tr("Description"), QStringLiteral("description"), text),
            PropertiesTree::group(QObject::tr("Geolocation"), QJsonArray{
                PropertiesTree::row(QObject::tr("Latitude"), QStringLiteral("latitude"), real),
                PropertiesTree::row(QObject::tr("Longitude"), QStringLiteral("longitude"), real),
                PropertiesTree::row(QObject::tr("Elevation"), QStringLiteral("elevation"), integer),
            }),
            PropertiesTree::group(QObject::tr("Address:"), QJsonArray{
                PropertiesTree::row(QObject::tr("Street 1"), QStringLiteral("street_address"), text),
                PropertiesTree::row(QObject::tr("Street 2"), QStringLiteral("street_address2"), text),
                PropertiesTree::row(QObject::tr("City"), QStringLiteral("city"), text),
                PropertiesTree::row(QObject::tr("State"), QStringLiteral("state"), text),
                PropertiesTree::row(QObject::tr("ZIP Code"), QStringLiteral("zip"), integer),
                PropertiesTree::row(QObject::tr("ZIP + 4"), QStringLiteral("zip4"), integer),
            }),
            PropertiesTree::row(QObject::tr("Model Name"), QStringLiteral("model_name"), text),
            PropertiesTree::row(QObject::tr("RPL Prefix"), QStringLiteral("rpl_prefix"), text),
        });
    }();
    return document;
}

void Location::set(const IProperties *other)
{
    IProperties::set(other);
    // Read after the base call, because the bag just taken over brings its own "uid"; reading it
    // earlier would point the areas at the old one.
    const QString uid = getUID();
    for (SubLocation *area : qAsConst(m_subLocations)) {
        if (area)
            area->insert(QStringLiteral("location_uid"), uid);
    }
}

QString Location::getName() const
{
    return getString(QStringLiteral("name"), QString());
}

QString Location::getUID() const
{
    return getString(QStringLiteral("uid"), QString());
}

// Returns null, with the list unchanged, when no area could be created.
SubLocation *Location::appendNewSubLocation()
{
    SubLocation *area = SubLocation::createItem(this);
    if (!area)
        return nullptr;
    // Must equal this site's uid, or setSubLocationItems would not adopt the area when the project
    // is read again.
    area->insert(QStringLiteral("location_uid"), getUID());
    area->insert(QStringLiteral("name"), QObject::tr("New area"));
    m_subLocations.append(area);
    return area;
}

void Location::removeSubLocation(SubLocation *area)
{
    if (!area)
        return;
    m_subLocations.removeAll(area);
    // The parent is cleared only while it is still this site; clearing it regardless would cut the
    // area off from another parent it may have by now.
    if (area->parent() == this)
        area->setParent(nullptr);
    else
        removeChild(area);
}

SubLocation *Location::findSublocationByUID(const QString &uid) const
{
    for (SubLocation *area : m_subLocations) {
        if (area && area->getUID() == uid)
            return area;
    }
    return nullptr;
}

FloorPlan *Location::findFloorPlanByUID(const QString &uid)
{
    // The areas are asked in list order and the first plan found ends the search.
    for (SubLocation *area : qAsConst(m_subLocations)) {
        if (!area)
            continue;
        if (FloorPlan *plan = area->findFloorPlanByUID(uid))
            return plan;
    }
    return nullptr;
}

void Location::getSubLocationItems(QList<SubLocation *> &areas) const
{
    // Appends to what the caller's list already holds, so the areas of several sites can be
    // gathered in one list.
    areas.append(m_subLocations);
}

void Location::setSubLocationItems(QList<SubLocation *> &areas)
{
    const QString uid = getUID();
    int index = 0;
    // The index moves on only past an entry that stays, since removeAt shifts the next one into
    // its place. With [A1, B1, A2] and site A, A1 goes at index 0, B1 is passed over at 0, A2 goes
    // at 1, and [B1] is left. Null entries stay in the list as well.
    while (index < areas.size()) {
        SubLocation *area = areas.at(index);
        if (area && area->getLocationUID() == uid) {
            areas.removeAt(index);
            area->setParent(this);
            m_subLocations.append(area);
        } else {
            ++index;
        }
    }
}

void Location::getFloorPlanItems(QList<FloorPlan *> &plans) const
{
    for (const SubLocation *area : m_subLocations) {
        if (area)
            area->getFloorPlanItems(plans);
    }
}

void Location::setFloorPlanItems(QList<FloorPlan *> &plans)
{
    for (SubLocation *area : qAsConst(m_subLocations)) {
        if (area)
            area->setFloorPlanItems(plans);
    }
}

void Location::getRealFloorPlanItems(QList<FloorPlan *> &plans) const
{
    for (const SubLocation *area : m_subLocations) {
        if (area)
            area->getRealFloorPlanItems(plans);
    }
}

void Location::reindex(const QString &previousUid)
{
    // The old uid is not needed: the areas are reached through the list, not looked up by the uid
    // they still carry.
    Q_UNUSED(previousUid)
    const QString uid = getUID();
    for (SubLocation *area : qAsConst(m_subLocations)) {
        if (area)
            area->insert(QStringLiteral("location_uid"), uid);
    }
}

bool Location::hasChanges() const
{
    // The site's own flags are the cheapest test, so they come first; the walk then stops at the
    // first changed area.
    if (getChangedFlags() != 0)
        return true;
    for (const SubLocation *area : m_subLocations) {
        if (area && area->hasChanges())
            return true;
    }
    return false;
}
