/*
 * Manages the ownership of a place's areas and floor plans, and clears the current plan when that
 * plan is removed.
 */
#include "document/iplaceitem.h"

#include "document/floorplan.h"
#include "document/sublocation.h"

IPlaceItem::IPlaceItem(IProperties *parent)
    : IProperties(parent)
{
}

IPlaceItem::~IPlaceItem()
{
    m_curFloorPlan = nullptr;
    // The lists are emptied before the deletes, so code run by a destructor cannot meet a
    // destroyed item in them.
    const QList<SubLocation *> areas = m_subLocations;
    m_subLocations.clear();
    qDeleteAll(areas);
    const QList<FloorPlan *> plans = m_floorPlans;
    m_floorPlans.clear();
    qDeleteAll(plans);
}

void IPlaceItem::setCurFloorPlan(FloorPlan *plan)
{
    m_curFloorPlan = plan;
}

void IPlaceItem::appendFloorPlan(FloorPlan *plan)
{
    if (!plan)
        return;
    // The plan must already have left its former place's list through removeFloorPlan: setParent
    // does not do that, and both places would delete it.
    m_floorPlans.append(plan);
    plan->setParent(this);
}

void IPlaceItem::removeFloorPlan(FloorPlan *plan)
{
    if (m_curFloorPlan == plan)
        m_curFloorPlan = nullptr;
    m_floorPlans.removeAll(plan);
}

FloorPlan *IPlaceItem::getCurFloorPlanOrFirst()
{
    if (!m_curFloorPlan && !m_floorPlans.isEmpty())
        setCurFloorPlan(m_floorPlans.first());
    return m_curFloorPlan;
}

QSet<QString> IPlaceItem::getChildrenUIDs() const
{
    QSet<QString> uids;
    if (dynamic_cast<const SubLocation *>(this))
        uids.insert(getUID());
    for (const SubLocation *area : m_subLocations) {
        if (area)
            uids.insert(area->getUID());
    }
    return uids;
}
