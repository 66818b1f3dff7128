/*
 * Implements an area of a site: its server paths, its JSON form, its property sheet and the list
 * of floor plans it holds. Values live in the inherited property bag, and the getters read them
 * from there by key. Floor plans are tied to the area by its uid, so setFloorPlanItems matches on
 * it and reindex passes a changed uid on to them. hasChanges looks at the area and its plans
 * together.
 */
#include "document/sublocation.h"

#include "common/utils.h"
#include "document/floorplan.h"
#include "document/propertiestree.h"

#include <QObject>

#include <cmath>

const char *const SubLocation::CollectionPath = "api/sublocations/";
const char *const SubLocation::TypeName = "Area";

SubLocation::SubLocation(IPlaceItem *site)
    : IPlaceItem(site)
{
}

SubLocation *SubLocation::createItem(IPlaceItem *site)
{
    auto *area = new SubLocation(site);
    area->insert(QStringLiteral("uid"), createNewUID());
    // Without a site the area gets an empty "location_uid" instead of failing.
    area->insert(QStringLiteral("location_uid"), site ? site->getString(QStringLiteral("uid"), QString()) : QString());
    area->m_floorPlans.append(FloorPlan::createItem(area));
    return area;
}

QString SubLocation::getItemPath() const
{
    return QLatin1String(CollectionPath) + getUID();
}

QString SubLocation::getUpdatePath() const
{
    return getItemPath();
}

QString SubLocation::getCollectionPath() const
{
    return QLatin1String(CollectionPath);
}

QString SubLocation::getDeletePath() const
{
    return getItemPath();
}

QString SubLocation::getTypeName() const
{
    return QLatin1String(TypeName);
}

bool SubLocation::parse(const QJsonObject &object)
{
    const bool parsed = IProperties::parse(object);
    // The fallback tests only whether the key is present, so an existing but empty "location_uid"
    // is kept. The older value is read from the source object, not from the bag, and is copied
    // only when it is a non-empty string.
    if (parsed && !contains(QStringLiteral("location_uid"))) {
        const QString olderName = object.value(QStringLiteral("loc_uid")).toString();
        if (!olderName.isEmpty())
            insert(QStringLiteral("location_uid"), olderName);
    }
    return parsed;
}

QJsonObject SubLocation::collect(IConnector::SendType type) const
{
    // The project file gets the whole bag, including keys that the server forms below leave out,
    // such as "move_content".
    if (type == IConnector::ProjectFile)
        return QJsonObject::fromVariantHash(*this);

    // Offsets are whole millimetres on the wire, though an edit in the properties panel
    // stores them as doubles.
    // An offset beyond what a 64-bit count holds is written as 0, with a warning.
    auto offset = [this](const QString &key) -> qint64 {
        const double mm = getDouble(key, 0.0);
        // The range is checked first because llround has no defined result for a value it cannot
        // represent. Halves go away from zero: 1250.5 becomes 1251 and -1250.5 becomes -1251,
        // unlike PlanGeometry::roundHalfUp, which gives -1250 for the latter.
        if (fitsInt64(mm))
            return std::llround(mm);
        warnOutOfRange(QStringLiteral("Area \"%1\" (%2)").arg(getName(), getUID()), key, QString::number(mm),
                       QStringLiteral("written as 0"));
        return 0;
    };
    QJsonObject json;
    // Only an update names the uid in the body; the other send types that get here leave it out.
    if (type == IConnector::ServerUpdate)
        json.insert(QStringLiteral("uid"), getUID());
    json.insert(QStringLiteral("location_uid"), getLocationUID());
    json.insert(QStringLiteral("name"), getName());
    json.insert(QStringLiteral("description"), getString(QStringLiteral("description"), QString()));
    json.insert(QStringLiteral("offset_x"), offset(QStringLiteral("offset_x")));
    json.insert(QStringLiteral("offset_y"), offset(QStringLiteral("offset_y")));
    json.insert(QStringLiteral("offset_z"), offset(QStringLiteral("offset_z")));
    return json;
}

QJsonDocument SubLocation::getPropertiesDocument() const
{
    // Built on the first call and shared afterwards, so the labels keep the translation in force
    // at that moment. This works because the document describes keys only and holds nothing of a
    // particular area.
    static const QJsonDocument document = [] {
        const QString text = QStringLiteral("text");
        const QString real = QStringLiteral("real");
        const QString meters = QLatin1String(PropertiesTree::MeterEditor);
        return PropertiesTree::document(QLatin1String(TypeName), QJsonArray{
            PropertiesTree::row(QObject::tr("Name"), QStringLiteral("name"), text),
            PropertiesTree::row(QObject::tr("Description"), QStringLiteral("description"), text),
            PropertiesTree::group(QObject::tr("Offset"), QJsonArray{
                PropertiesTree::row(QObject::tr("X"), QStringLiteral("offset_x"), real, meters),
                PropertiesTree::row(QObject::tr("Y"), QStringLiteral("offset_y"), real, meters),
                PropertiesTree::row(QObject::tr("Z"), QStringLiteral("offset_z"), real, meters),
                PropertiesTree::row(QObject::tr("Move content"), QStringLiteral("move_content"),
                                    QStringLiteral("bool")),
            }, QObject::tr("Objects offset in this area")),
        });
    }();
    return document;
}

QString SubLocation::getName() const
{
    return getString(QStringLiteral("name"), QString());
}

QString SubLocation::getUID() const
{
    return getString(QStringLiteral("uid"), QString());
}

QString SubLocation::getLocationUID() const
{
    return getString(QStringLiteral("location_uid"), QString());
}

bool SubLocation::isDeletedOrSiteDeleted() const
{
    // Only the direct parent is consulted, and an area without a site depends on its own flag
    // alone.
    const IProperties *site = parent();
    return isDeleted() || (site && site->isDeleted());
}

void SubLocation::setCurFloorPlan(FloorPlan *plan)
{
    // The plan is only remembered here; it is not added to m_floorPlans, nor checked against it.
    m_curFloorPlan = plan;
}

void SubLocation::getFloorPlanItems(QList<FloorPlan *> &plans) const
{
    // Appends to the caller's list without clearing it first, so plans of several areas can be
    // gathered in one list.
    plans.append(m_floorPlans);
}

void SubLocation::setFloorPlanItems(QList<FloorPlan *> &plans)
{
    const QString uid = getUID();
    int index = 0;
    while (index < plans.size()) {
        FloorPlan *plan = plans.at(index);
        if (plan && plan->getSubLocationUID() == uid) {
            // The index stays put after a removal because the next plan slides into this place.
            // With A and B ours and C foreign, positions 0 and 0 are taken, then C is passed over
            // and remains in the list.
            plans.removeAt(index);
            plan->setParent(this);
            m_floorPlans.append(plan);
        } else {
            ++index;
        }
    }
    // This tests the whole list, not the number just adopted, so plans held from before also
    // prevent a new one.
    if (m_floorPlans.isEmpty())
        m_floorPlans.append(FloorPlan::createItem(this));
}

void SubLocation::getRealFloorPlanItems(QList<FloorPlan *> &plans) const
{
    for (FloorPlan *plan : m_floorPlans) {
        // A plan without a display name does not count as real, so an area can hold plans and
        // still add nothing here.
        if (plan && !plan->getDisplayName().isEmpty())
            plans.append(plan);
    }
}

FloorPlan *SubLocation::findFloorPlanByUID(const QString &uid) const
{
    for (FloorPlan *plan : m_floorPlans) {
        if (plan && plan->getUID() == uid)
            return plan;
    }
    return nullptr;
}

void SubLocation::reindex(const QString &previousUid)
{
    Q_UNUSED(previousUid)
    const QString uid = getUID();
    // The uid is read from the bag, so the new one must be stored before this call. Each plan is
    // rewritten whatever area it named before, which is why the previous uid is not needed.
    for (FloorPlan *plan : qAsConst(m_floorPlans)) {
        if (plan)
            plan->setAreaUID(uid);
    }
}

bool SubLocation::hasChanges() const
{
    if (getChangedFlags() != 0)
        return true;
    // A changed plan makes the area count as changed even when the area's own flags are clear.
    for (const FloorPlan *plan : m_floorPlans) {
        if (plan && plan->getChangedFlags() != 0)
            return true;
    }
    return false;
}
