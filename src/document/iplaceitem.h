#pragma once

#include "document/iproperties.h"

#include <QList>
#include <QSet>
#include <QString>

class SubLocation;
class FloorPlan;

// Common base of sites and areas. A place owns the areas and floor plans in its two
// lists (a site fills only the area list, an area only the floor-plan list) and keeps
// which floor plan is currently shown. Destroying a place destroys everything it holds.
class IPlaceItem : public IProperties
{
public:
    explicit IPlaceItem(IProperties *parent = nullptr);
    ~IPlaceItem() override;

    virtual QString getName() const = 0;
    virtual QString getUID() const = 0;
    // Stores the pointer as it is; callers pass a plan of this place or null.
    virtual void setCurFloorPlan(FloorPlan *plan);

    QList<SubLocation *> getSubLocations() const { return m_subLocations; }
    QList<FloorPlan *> getFloorPlans() const { return m_floorPlans; }

    void appendFloorPlan(FloorPlan *plan);
    // Takes the plan out of the list without destroying it; the plan keeps its parent.
    void removeFloorPlan(FloorPlan *plan);

    FloorPlan *getCurFloorPlan() const { return m_curFloorPlan; }
    // The current plan; when none is set the first plan becomes current. Null when the
    // place has no plans.
    FloorPlan *getCurFloorPlanOrFirst();

    // The uids of the areas this place covers: an area's own uid, a site's areas.
    QSet<QString> getChildrenUIDs() const;

protected:
    QList<SubLocation *> m_subLocations;
    QList<FloorPlan *> m_floorPlans;
    FloorPlan *m_curFloorPlan = nullptr;

private:
    Q_DISABLE_COPY(IPlaceItem)
};
