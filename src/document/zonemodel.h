#pragma once

#include "document/imodel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class Zone;
class SubLocation;

// The zones of one document. The model owns them; a zone the user removed stays in the
// list, marked deleted, until the commit has deleted it on the server.
class ZoneModel : public IModel
{
    Q_OBJECT
public:
    explicit ZoneModel(QObject *parent = nullptr);
    ~ZoneModel() override;

    // Announces Clear while the zones still exist, then destroys them.
    void clearZones();
    void notifyEvent(eNotify code, Zone *zone);

    // Loading: the list becomes the hash's zones. Nothing is announced, since this may
    // run on a transfer's worker thread; zones of the previous list that are not in the
    // new one are destroyed.
    void setZones(QHash<QString, Zone *> &zones);
    QList<Zone *> getZones() const;
    // The live zones lying on one of the areas, or on no area.
    QList<Zone *> getZones(const QSet<QString> &areaUids) const;

    // A zone without a name is named "New zone", made unique; a zone that brings a name
    // keeps it. Missing type, alarm level and priority get their defaults.
    void insertZone(Zone *zone);
    void updateZone(Zone *zone);
    // Marks the zone deleted; it stays in the list.
    void removeZone(Zone *zone);
    // Takes the zone out of the list and destroys it, silently. A zone this model does
    // not hold is left alone.
    void deleteZone(Zone *zone);

    bool hasFileChanges() const { return m_fileChanges; }
    bool hasSyncChanges() const;
    void clearFileChanges() { m_fileChanges = false; }

    QString findNewName(Zone *zone, const QString &wanted) const;
    // After the server gave the area a new uid: zones on the old uid follow it.
    void reindex(SubLocation *area, const QString &previousUid);
    // Shifts the polygons of the area's non-dynamic zones by deltaMm along the axis that
    // key names ("offset_x" or "offset_y"; zones have no height) and marks them updated.
    void moveContent(const QString &areaUid, const QString &key, int deltaMm);

signals:
    void NotifyEvent(eNotify code, Zone *zone);

private:
    QList<Zone *> m_zones;
    bool m_fileChanges = false;
};
