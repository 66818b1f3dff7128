/*
 * Keeps the tree of sites, areas and floor plans, and reports changes to it through signals.
 * Loading runs top down: sites are adopted first, then areas are handed to the sites and plans to
 * their areas, because each step spreads items over what the previous one placed. Edits set a flag
 * on the item or change the tree, check names where they can clash, and end in announce, which
 * marks the file as changed. Removals also move or clear the current object, a raw pointer into
 * the tree that must not outlive its target. The last selection and the plans shown per area are
 * stored under a project token.
 */
#include "document/placemodel.h"

#include "app/vornsetting.h"
#include "common/sharedrecord.h"
#include "common/utils.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "document/uniquename.h"
#include "project/binaryjson.h"

#include <QSettings>

#include <algorithm>

const char *const PlaceModel::LastPlaceKey = "last_place";
const char *const PlaceModel::StatesGroup = "floor_plans";

namespace {
const QString kName = QStringLiteral("name");
const QString kDisplayName = QStringLiteral("display_name");

// Groups live items by the text under the key, then drops groups of one: names A, A, B leave only
// A with two items. Nameless items share the "N/A" group, together with an item that is really
// called that.
template<typename Item>
QHash<QString, QList<Item *>> duplicatesByName(const QList<Item *> &items, const QString &key)
{
    QHash<QString, QList<Item *>> groups;
    for (Item *item : items) {
        if (!item || item->isDeleted())
            continue;
        QString name = item->getString(key, QString());
        if (name.isEmpty())
            name = PlaceModel::tr("N/A");
        groups[name].append(item);
    }
    // erase already returns the next position, so the iterator is advanced by hand only when the
    // group stays.
    for (auto it = groups.begin(); it != groups.end();) {
        if (it.value().size() > 1)
            ++it;
        else
            it = groups.erase(it);
    }
    return groups;
}

template<typename Item>
QString duplicatesText(const QHash<QString, QList<Item *>> &groups)
{
    QStringList names = groups.keys();
    // QHash gives its keys in no fixed order; sorting keeps the text the same from call to call.
    std::sort(names.begin(), names.end());
    QString text;
    // Both values go into one arg call, so a name that itself contains "%2" is not filled in by
    // mistake. A name Hall borne twice gives the line "Hall" (2 items), quotes included.
    for (const QString &name : qAsConst(names))
        text += PlaceModel::tr("\"%1\" (%2 items)").arg(name, QString::number(groups.value(name).size()))
                + QLatin1Char('\n');
    return text;
}

// The place must not be null: when the cast fails, the pointer is still used to read the "uid"
// property.
QString placeUid(const IProperties *place)
{
    if (const auto *item = dynamic_cast<const IPlaceItem *>(place))
        return item->getUID();
    return place->getString(QStringLiteral("uid"), QString());
}
}

PlaceModel::PlaceModel(QObject *parent)
    : IModel(parent)
{
}

PlaceModel::~PlaceModel()
{
    // The signals of clear still reach connected receivers here, since QObject cuts the
    // connections only later, in its own destructor.
    clear();
}

void PlaceModel::clear()
{
    if (m_currentObject) {
        // Reset before the signal, so a receiver that asks for the current object gets null too.
        m_currentObject = nullptr;
        emit NotifyEvent(Select, nullptr);
    }
    // Receivers may still read every place while they drop their pointers.
    emit NotifyEvent(Clear, nullptr);
    // The member list is emptied before the sites are destroyed, so the model never lists a site
    // that is being deleted.
    const QList<Location *> sites = m_locations;
    m_locations.clear();
    qDeleteAll(sites);
    // A view that rebuilt itself from the places at Clear would hold them after they went:
    // it rebuilds from the empty model now.
    emit NotifyEvent(Refresh, nullptr);
}

void PlaceModel::setCurrentObject(IProperties *item)
{
    m_currentObject = item;
    emit NotifyEvent(Select, item);
}

IProperties *PlaceModel::getCurrentPlace() const
{
    if (dynamic_cast<FloorPlan *>(m_currentObject))
        return m_currentObject->parent();
    return m_currentObject;
}

FloorPlan *PlaceModel::getCurrentFloorPlan() const
{
    if (auto *plan = dynamic_cast<FloorPlan *>(m_currentObject))
        return plan;
    if (auto *place = dynamic_cast<IPlaceItem *>(m_currentObject))
        return place->getCurFloorPlanOrFirst();
    return nullptr;
}

void PlaceModel::refresh(QObject *sender)
{
    Q_UNUSED(sender)
    emit NotifyEvent(Refresh, nullptr);
}

QList<SubLocation *> PlaceModel::getSubLocations() const
{
    QList<SubLocation *> areas;
    for (const Location *site : m_locations)
        site->getSubLocationItems(areas);
    return areas;
}

QList<FloorPlan *> PlaceModel::getFloorPlans() const
{
    QList<FloorPlan *> plans;
    for (const Location *site : m_locations)
        site->getFloorPlanItems(plans);
    return plans;
}

void PlaceModel::takeLocations(QList<Location *> &sites)
{
    // Sites in both lists survive: with A and B held and B and C given, A is destroyed, B stays
    // and C is added.
    const QSet<Location *> kept(sites.cbegin(), sites.cend());
    for (Location *old : qAsConst(m_locations)) {
        if (!kept.contains(old)) {
            // Must come before the delete, as the test needs both objects alive. The selection is
            // dropped without a Select signal.
            if (m_currentObject && m_currentObject->isRelation(old))
                m_currentObject = nullptr;
            delete old;
        }
    }
    m_locations = sites;
    sites.clear();
}

void PlaceModel::takeSubLocations(QList<SubLocation *> &areas)
{
    for (Location *site : qAsConst(m_locations))
        site->setSubLocationItems(areas);
}

void PlaceModel::takeFloorPlans(QList<FloorPlan *> &plans)
{
    for (Location *site : qAsConst(m_locations))
        site->setFloorPlanItems(plans);
}

IProperties *PlaceModel::findPlaceByUID(const QString &uid) const
{
    for (Location *site : m_locations) {
        if (site->getUID() == uid)
            return site;
        if (SubLocation *area = site->findSublocationByUID(uid))
            return area;
    }
    return nullptr;
}

SubLocation *PlaceModel::findSubLocationByUID(const QString &uid) const
{
    for (const Location *site : m_locations) {
        if (SubLocation *area = site->findSublocationByUID(uid))
            return area;
    }
    return nullptr;
}

FloorPlan *PlaceModel::findFloorPlanByUID(const QString &uid) const
{
    for (Location *site : m_locations) {
        if (FloorPlan *plan = site->findFloorPlanByUID(uid))
            return plan;
    }
    return nullptr;
}

void PlaceModel::checkLocationName(Location *site)
{
    checkUniqueName(m_locations, site, kName, false);
}

void PlaceModel::checkSubLocationName(SubLocation *area)
{
    checkUniqueName(getSubLocations(), area, kName, false);
}

void PlaceModel::checkFloorPlanName(FloorPlan *plan)
{
    // Plans are compared by their display name, whereas sites and areas are compared by "name".
    checkUniqueName(getFloorPlans(), plan, kDisplayName, false);
}

QHash<QString, QList<Location *>> PlaceModel::getDuplicateLocationsByName() const
{
    return duplicatesByName(m_locations, kName);
}

QHash<QString, QList<SubLocation *>> PlaceModel::getDuplicateSubLocationsByName() const
{
    return duplicatesByName(getSubLocations(), kName);
}

QHash<QString, QList<FloorPlan *>> PlaceModel::getDuplicateFloorPlansByName() const
{
    QList<FloorPlan *> plans;
    for (const Location *site : m_locations)
        site->getRealFloorPlanItems(plans);
    return duplicatesByName(plans, kDisplayName);
}

QString PlaceModel::getDuplicateLocationsText() const
{
    return duplicatesText(getDuplicateLocationsByName());
}

QString PlaceModel::getDuplicateSubLocationsText() const
{
    return duplicatesText(getDuplicateSubLocationsByName());
}

QString PlaceModel::getDuplicateFloorPlansText() const
{
    return duplicatesText(getDuplicateFloorPlansByName());
}

Location *PlaceModel::insertLocation()
{
    Location *site = Location::createItem();
    if (!site)
        return nullptr;
    site->insert(kName, tr("New site"));
    m_locations.append(site);
    site->setInsertFlag(true);
    // The check comes before the announcement, so receivers see the site with the name the check
    // left it.
    checkLocationName(site);
    announce(Insert, site);
    return site;
}

SubLocation *PlaceModel::insertSubLocation(Location *site)
{
    if (!site)
        return nullptr;
    SubLocation *area = site->appendNewSubLocation();
    if (area) {
        area->setInsertFlag(true);
        checkSubLocationName(area);
        announce(Insert, area);
    }
    return area;
}

FloorPlan *PlaceModel::insertFloorPlan(SubLocation *area, bool makeCurrent)
{
    if (!area)
        return nullptr;
    return insertFloorPlan(area, FloorPlan::createItem(area), makeCurrent);
}

FloorPlan *PlaceModel::insertFloorPlan(SubLocation *area, FloorPlan *plan, bool makeCurrent)
{
    // Without an area the plan comes back unattached and unchanged, and nothing is announced.
    if (!area || !plan)
        return plan;
    // A plan that already has a uid keeps it.
    if (plan->getUID().isEmpty())
        plan->setUID(createNewUID());
    plan->setAreaUID(area->getUID());
    plan->setInsertFlag(true);
    area->appendFloorPlan(plan);
    if (makeCurrent)
        area->setCurFloorPlan(plan);
    checkFloorPlanName(plan);
    announce(Update, area);
    return plan;
}

void PlaceModel::updateLocation(Location *site)
{
    if (!site)
        return;
    site->setUpdateFlag(true);
    checkLocationName(site);
    announce(Update, site);
}

void PlaceModel::updateSubLocation(SubLocation *area)
{
    if (!area)
        return;
    area->setUpdateFlag(true);
    checkSubLocationName(area);
    announce(Update, area);
}

void PlaceModel::updateFloorPlan(FloorPlan *plan)
{
    if (!plan)
        return;
    plan->setUpdateFlag(true);
    checkFloorPlanName(plan);
    announce(Update, plan);
}

void PlaceModel::removeLocation(Location *site)
{
    if (!site)
        return;
    // The site leaves the list before any signal goes out, so a receiver of Select or Remove no
    // longer finds it among the locations.
    m_locations.removeAll(site);
    dropCurrentInside(site);
    announce(Remove, site);
}

void PlaceModel::removeSubLocation(SubLocation *area)
{
    if (!area)
        return;
    if (auto *site = dynamic_cast<Location *>(area->parent()))
        site->removeSubLocation(area);
    dropCurrentInside(area);
    announce(Remove, area);
}

void PlaceModel::removeFloorPlan(FloorPlan *plan)
{
    if (!plan)
        return;
    auto *place = dynamic_cast<IPlaceItem *>(plan->parent());
    // A plan whose parent is not a place is neither taken out nor announced.
    if (!place)
        return;

    // The selection moves up to the place while the plan is still attached, so it does not become
    // empty.
    if (m_currentObject == plan)
        setCurrentObject(place);

    // The successor has to be chosen before the plan is taken out, since it is found by the plan's
    // position in the list. Of p1, p2, p3, removing p2 makes p3 current and removing p3 makes p2
    // current; a sole plan leaves null.
    if (place->getCurFloorPlan() == plan) {
        const QList<FloorPlan *> plans = place->getFloorPlans();
        const int index = plans.indexOf(plan);
        FloorPlan *successor = nullptr;
        if (index >= 0 && index + 1 < plans.size())
            successor = plans.at(index + 1);
        else if (index > 0)
            successor = plans.at(index - 1);
        place->setCurFloorPlan(successor);
        announce(Update, place);
    }

    place->removeFloorPlan(plan);
    announce(Remove, plan);
}

void PlaceModel::deleteLocation(Location *site)
{
    if (!site)
        return;
    // The delete comes after the announcement, so directly connected receivers still get a live
    // pointer, which they must let go of before they return.
    removeLocation(site);
    delete site;
}

void PlaceModel::deleteSubLocation(SubLocation *area)
{
    if (!area)
        return;
    removeSubLocation(area);
    delete area;
}

void PlaceModel::deleteFloorPlan(FloorPlan *plan)
{
    if (!plan)
        return;
    removeFloorPlan(plan);
    // Matters when removeFloorPlan returned early for a plan without a place as parent: the
    // selection was not moved then and would dangle after the delete.
    if (m_currentObject == plan)
        m_currentObject = nullptr;
    delete plan;
}

void PlaceModel::reindex(Location *site, const QString &previousUid)
{
    if (site)
        site->reindex(previousUid);
}

void PlaceModel::reindex(SubLocation *area, const QString &previousUid)
{
    if (!area)
        return;
    // Unlike the overload for a site, this one announces an Update and so also marks the file as
    // changed.
    area->reindex(previousUid);
    announce(Update, area);
}

bool PlaceModel::hasSyncChanges() const
{
    for (const Location *site : m_locations) {
        if (site->hasChanges())
            return true;
    }
    return false;
}

void PlaceModel::saveCurrentPlace(const QString &token)
{
    VornSetting *settings = VornSetting::getInstance();
    const QString key = QLatin1String(LastPlaceKey);
    // The whole hash is read, changed at one token and written back, so the entries of other
    // projects stay.
    QVariantHash places = settings->value(key).toHash();

    // For a floor plan its parent is stored, because loadCurrentPlace looks only among sites and
    // areas.
    IProperties *place = m_currentObject;
    if (dynamic_cast<FloorPlan *>(place))
        place = place->parent();
    if (place)
        places.insert(token, placeUid(place));
    else
        places.remove(token);

    settings->insert(key, places);
    settings->notifyChanged(key, places);
}

void PlaceModel::loadCurrentPlace(const QString &token)
{
    const QVariantHash places = VornSetting::getInstance()->value(QLatin1String(LastPlaceKey)).toHash();
    const QString uid = places.value(token).toString();
    if (uid.isEmpty())
        return;
    // A uid that no longer exists leaves the present selection alone.
    if (IProperties *place = findPlaceByUID(uid))
        setCurrentObject(place);
}

QJsonObject PlaceModel::readStates(const QString &token) const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(StatesGroup));
    const QJsonDocument states = BinaryJson::ReadSetting(settings, token);
    settings.endGroup();
    return states.object();
}

// Works on its own copy of the states. Areas without a uid or a current plan keep the entry they
// had: from {A: p1, B: p2}, with A showing p3 and B none, comes {A: p3, B: p2}.
QJsonObject PlaceModel::statesShown(QJsonObject states) const
{
    for (const SubLocation *area : getSubLocations()) {
        const QString areaUid = area->getUID();
        if (!areaUid.isEmpty() && area->getCurFloorPlan())
            states.insert(areaUid, area->getCurFloorPlan()->getUID());
    }
    return states;
}

void PlaceModel::saveStates(const QString &token)
{
    if (token.isEmpty())
        return;
    // Entries of areas that are gone stay: the stored object only grows.
    const QJsonObject loaded = m_loadedStates.value(token);
    const QJsonObject shown = statesShown(loaded);
    if (shown == loaded)
        return;
    // Taken before the stored object is read and held past the write. Being declared before the
    // settings object, it is also destroyed after it.
    const SharedRecord::Lock lock;
    const QJsonValue merged = SharedRecord::merge(loaded, shown, readStates(token));
    QSettings settings;
    settings.beginGroup(QLatin1String(StatesGroup));
    settings.setValue(token, BinaryJson::ToBinaryData(merged.toObject()));
    settings.endGroup();
    // The baseline becomes what this copy shows, not the merged object. Otherwise a plan stored by
    // another running copy would look like a local change at the next save and be overwritten.
    m_loadedStates.insert(token, shown);
}

// Areas and plans must be loaded already, as the stored uids are looked up in them.
void PlaceModel::loadStates(const QString &token)
{
    if (token.isEmpty())
        return;
    const QJsonObject states = readStates(token);
    for (SubLocation *area : getSubLocations()) {
        const auto stored = states.constFind(area->getUID());
        if (stored == states.constEnd())
            continue;
        // When the stored plan is no longer in the area, the area keeps the plan it has.
        if (FloorPlan *plan = area->findFloorPlanByUID(stored.value().toString()))
            area->setCurFloorPlan(plan);
    }
    // Taken after the plans are applied. If A was stored with p9, which is gone, and A shows p1,
    // the baseline holds p1, so a save without further changes writes nothing.
    m_loadedStates.insert(token, statesShown(states));
}

// The item must not be null and must survive the NotifyEvent receivers, since its type name is
// read afterwards. The flag is set between the two signals, so EntityChanged receivers already see
// it. Select, Clear and Refresh do not pass through here and leave the flag alone.
void PlaceModel::announce(eNotify code, IProperties *item)
{
    emit NotifyEvent(code, item);
    m_fileChanges = true;
    emit EntityChanged(item->getTypeName());
}

void PlaceModel::dropCurrentInside(IProperties *item)
{
    if (m_currentObject && m_currentObject->isRelation(item)) {
        m_currentObject = nullptr;
        emit NotifyEvent(Select, nullptr);
    }
}
