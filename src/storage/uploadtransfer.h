#pragma once

#include "storage/itransfer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class Anchor;
class DataNode;
class FloorPlan;
class Location;
class SubLocation;
class TDOASettings;
class TrackableObject;

// Writes a whole document into a server project, merging with what the project already
// holds. For each kind of item the server's list is read first; then every local item is
// inserted when the server lacks its uid, updated when the server's copy differs, and
// skipped when it is flagged deleted, its site or area did not reach the server, or the
// server's copy already holds all its properties. Nothing is deleted on the server and no
// change flag is reset.
//
// The job changes the document as it goes: inserted sites, areas, anchors and schedules
// take the uids the server gives them (every reference follows), an inserted trackable
// carries its own zone to the server as "buffer" instead of "self_zone_uid", and the TDOA
// model takes the server's schedule and configuration versions.
//
// A list that cannot be read ends the run as failed instead of being taken for an empty
// list: everything would then be posted again as new items, doubling the server project.
class UploadTransfer : public ITransfer
{
    Q_OBJECT
public:
    explicit UploadTransfer(Document *document);
    ~UploadTransfer() override;

    QString getTitle() const override;

protected:
    void run() override;

    // Each step returns false when the run must end.
    bool saveLocations();
    bool saveSubLocations();
    bool saveFloorPlans();
    bool saveAnchors();
    bool saveTrackables();
    bool saveNodes();
    bool saveAssociations();
    bool saveZones();
    bool saveTDOASchedules();
    bool saveTDOASettings();

private:
    struct StepTexts;
    template <class T>
    struct ItemRules;

    // Step start, the read line, the read itself; false when the list could not be read.
    template <class T>
    bool readList(const StepTexts &texts, const std::function<QHash<QString, T *>(QList<ApiError> *)> &read,
                  QHash<QString, T *> *list);
    // Sends the items one by one against the server's list; false when an insert or update
    // failed badly enough to end the step (no completion messages then).
    template <class T>
    bool sendItems(const StepTexts &texts, const QList<T *> &items, const QHash<QString, T *> &server,
                   const ItemRules<T> &rules);
    ApiError insertTrackable(TrackableObject *trackable);
    void clearServerLists();

    QHash<QString, Location *> serverLocations;
    QHash<QString, SubLocation *> serverSubLocations;
    QHash<QString, FloorPlan *> serverFloorPlans;
    QHash<QString, Anchor *> serverAnchors;
    QHash<QString, TrackableObject *> serverTrackables;
    QHash<QString, DataNode *> serverNodes;
    // Zones that reached the server inside their trackable; the zones step passes them over.
    QSet<QString> selfZoneUids;
    // Sites and areas known to exist on the server; only their children are sent.
    QSet<QString> placeUids;
    // Anchors and trackables known to exist on the server; only their associations are opened.
    QSet<QString> objectUids;
};
