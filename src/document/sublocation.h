#pragma once

#include "document/iplaceitem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

class FloorPlan;

// An area of a site. It holds the area's floor plans (at least one once it was created or
// read) and the offsets, in millimetres, of the objects placed in it. Items placed in the
// area refer to it by its uid ("sublocation_uid").
class SubLocation : public IPlaceItem
{
public:
    explicit SubLocation(IPlaceItem *site = nullptr);

    // A new area under the site with a fresh uid, the site's uid as "location_uid" and
    // one empty floor plan (not made current).
    static SubLocation *createItem(IPlaceItem *site);

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;

    // Takes the whole object; an older "loc_uid" stands in for a missing "location_uid".
    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;
    QJsonDocument getPropertiesDocument() const override;

    QString getName() const override;
    QString getUID() const override;
    QString getLocationUID() const;
    // Flagged deleted, or an area of a site flagged deleted: it leaves the server with all it
    // holds at the next commit, so nothing new is put into it.
    bool isDeletedOrSiteDeleted() const;
    void setCurFloorPlan(FloorPlan *plan) override;

    void getFloorPlanItems(QList<FloorPlan *> &plans) const;
    // Adopts, in order, the plans of the list that belong to this area and takes them out
    // of the list. An area left without plans gets one new empty plan.
    void setFloorPlanItems(QList<FloorPlan *> &plans);
    void getRealFloorPlanItems(QList<FloorPlan *> &plans) const;
    FloorPlan *findFloorPlanByUID(const QString &uid) const;

    // After the server gave this area a new uid: every floor plan follows it.
    void reindex(const QString &previousUid);
    bool hasChanges() const;

    static const char *const CollectionPath;
    static const char *const TypeName;
};
