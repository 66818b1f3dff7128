#pragma once

#include "document/iplaceitem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

class SubLocation;
class FloorPlan;

// A site: the top of the place hierarchy. Sites, areas and floor plans travel as three
// flat collections joined by uid; after reading, a site adopts its areas (those whose
// "location_uid" is its uid) and passes floor plans on to them.
class Location : public IPlaceItem
{
public:
    Location();

    // A new site whose only property is a fresh "uid"; the caller names and owns it.
    static Location *createItem();

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;

    // Merges the object's scalar members into the bag; null, array and object members are
    // skipped and keys the object lacks keep their values.
    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;
    QJsonDocument getPropertiesDocument() const override;
    // Takes over the other item's bag and re-points every area at this site's uid.
    void set(const IProperties *other) override;

    QString getName() const override;
    QString getUID() const override;

    SubLocation *appendNewSubLocation();
    // Detaches the area from this site without destroying it.
    void removeSubLocation(SubLocation *area);
    SubLocation *findSublocationByUID(const QString &uid) const;
    FloorPlan *findFloorPlanByUID(const QString &uid);

    void getSubLocationItems(QList<SubLocation *> &areas) const;
    // Adopts, in order, the areas of the list that belong to this site and takes them
    // out of the list; the others stay for the next site.
    void setSubLocationItems(QList<SubLocation *> &areas);
    void getFloorPlanItems(QList<FloorPlan *> &plans) const;
    void setFloorPlanItems(QList<FloorPlan *> &plans);
    // Only plans with a display name: a fresh area's empty placeholder plan is left out.
    void getRealFloorPlanItems(QList<FloorPlan *> &plans) const;

    // After the server gave this site a new uid: every area follows it.
    void reindex(const QString &previousUid);
    // True when the site, one of its areas or one of their floor plans has change flags.
    bool hasChanges() const;

    static const char *const CollectionPath;
    static const char *const TypeName;
};
