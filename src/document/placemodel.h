#pragma once

#include "document/imodel.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QList>
#include <QString>

class IProperties;
class Location;
class SubLocation;
class FloorPlan;

// The places of one document: the sites it owns and, through them, their areas and floor
// plans. It keeps the current site, area or floor plan, keeps names unique across the
// whole project (deleted places count), and remembers per project token, across runs, the
// last current place and the floor plan last shown in each area.
class PlaceModel : public IModel
{
    Q_OBJECT
public:
    explicit PlaceModel(QObject *parent = nullptr);
    ~PlaceModel() override;

    // Announces Select(null) when something was current and Clear while the places still
    // exist, then destroys every site and announces Refresh, so that a view that rebuilt
    // itself at Clear rebuilds from the empty model. The file-changes flag keeps its value.
    void clear();

    // Announces Select also when the object is already current.
    void setCurrentObject(IProperties *item);
    IProperties *getCurrentObject() const { return m_currentObject; }
    // The current site or area; for a current floor plan, its area.
    IProperties *getCurrentPlace() const;
    // The current floor plan, or the current place's (making its first plan current when
    // none is).
    FloorPlan *getCurrentFloorPlan() const;
    void refresh(QObject *sender = nullptr);

    QList<Location *> getLocations() const { return m_locations; }
    QList<SubLocation *> getSubLocations() const;
    QList<FloorPlan *> getFloorPlans() const;

    // Loading, in the order sites, areas, floor plans; nothing is announced, since a
    // transfer may run this on its worker thread. The model adopts the sites and leaves
    // the list empty; sites it held before that are not in the list are destroyed.
    void takeLocations(QList<Location *> &sites);
    // Each site takes out its own areas; areas of no site stay in the list.
    void takeSubLocations(QList<SubLocation *> &areas);
    // Each area takes out its own plans; plans of no area stay in the list.
    void takeFloorPlans(QList<FloorPlan *> &plans);

    // A site with the uid, else an area with it; null when none.
    IProperties *findPlaceByUID(const QString &uid) const;
    SubLocation *findSubLocationByUID(const QString &uid) const;
    FloorPlan *findFloorPlanByUID(const QString &uid) const;

    void checkLocationName(Location *site);
    void checkSubLocationName(SubLocation *area);
    void checkFloorPlanName(FloorPlan *plan);

    // Names borne by more than one live item; an empty name is reported as "N/A".
    QHash<QString, QList<Location *>> getDuplicateLocationsByName() const;
    QHash<QString, QList<SubLocation *>> getDuplicateSubLocationsByName() const;
    QHash<QString, QList<FloorPlan *>> getDuplicateFloorPlansByName() const;
    // One line per duplicated name, names in ascending order: "\"name\" (n items)\n".
    QString getDuplicateLocationsText() const;
    QString getDuplicateSubLocationsText() const;
    QString getDuplicateFloorPlansText() const;

    Location *insertLocation();
    SubLocation *insertSubLocation(Location *site);
    FloorPlan *insertFloorPlan(SubLocation *area, bool makeCurrent);
    // Announces an Update of the area, not an Insert of the plan.
    FloorPlan *insertFloorPlan(SubLocation *area, FloorPlan *plan, bool makeCurrent);

    void updateLocation(Location *site);
    void updateSubLocation(SubLocation *area);
    void updateFloorPlan(FloorPlan *plan);

    // Take the place out of the tree and announce it; nothing is destroyed.
    void removeLocation(Location *site);
    void removeSubLocation(SubLocation *area);
    void removeFloorPlan(FloorPlan *plan);
    // The matching remove, then the place is destroyed with what it holds.
    void deleteLocation(Location *site);
    void deleteSubLocation(SubLocation *area);
    void deleteFloorPlan(FloorPlan *plan);

    // After the server assigned the item a new uid (already in the item).
    void reindex(Location *site, const QString &previousUid);
    void reindex(SubLocation *area, const QString &previousUid);

    bool hasFileChanges() const { return m_fileChanges; }
    void clearFileChanges() { m_fileChanges = false; }
    bool hasSyncChanges() const;

    // The last current place per project token, in the preference "last_place".
    void saveCurrentPlace(const QString &token);
    void loadCurrentPlace(const QString &token);
    // The floor plan current in each area, per project token, in the settings group
    // "floor_plans" as a binary JSON object {area uid: plan uid}. Every running copy of the
    // program shares them: a save writes only the areas whose plan changed since the load,
    // into the object as stored at that moment.
    void saveStates(const QString &token);
    void loadStates(const QString &token);

    static const char *const LastPlaceKey;
    static const char *const StatesGroup;

signals:
    void NotifyEvent(eNotify code, IProperties *item);

private:
    void announce(eNotify code, IProperties *item);
    // Clears the current object when it is the item or lies inside it.
    void dropCurrentInside(IProperties *item);
    QJsonObject readStates(const QString &token) const;
    // The plan of each area with one, over the given states.
    QJsonObject statesShown(QJsonObject states) const;

    QList<Location *> m_locations;
    IProperties *m_currentObject = nullptr;
    bool m_fileChanges = false;
    // Per project token, the states as the load left them shown.
    QHash<QString, QJsonObject> m_loadedStates;
};
