#pragma once

#include "storage/itransfer.h"
#include "storage/unansweredinserts.h"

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
//
// What the server project lacks is written into the items' change flags before anything is
// sent, and each item is marked as the server takes it: an upload that ends part-way (an
// error, a stop, a signal) leaves a project, and an auto-save of it, that says what is still
// owed to that project, and a recovered copy completes it without posting anything twice.
// Before the first request every item to send is flagged inserted when the server lacks its
// uid and updated when the server has it (deleted items are flagged inserted and deleted: this
// job never deletes), and every anchor and trackable with a radio node carries
// AssociationSync::PendingFlag; coverage layers and IT-diagram items, which this job does not
// send, owe nothing. An item the server took, or found holding all its properties,
// loses its inserted and updated flags; an owner whose association the server holds, or keeps
// for another owner, loses its pending flag. The flags are derived from the chosen project at
// every run, so a run into another project than the last one owes that project everything it
// lacks.
//
// Nothing is posted twice into the same project: an item whose insert went unanswered keeps
// what that insert sent (in the crash copy and in project files alike, so a project saved to
// a file after a lost answer, then opened and uploaded, knows it too), and the server's copy
// holding it is taken over instead of posted again (UnansweredInserts). Another user's item
// of the same name is not that copy. Into another project such an item is simply not found
// there, and is posted.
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
    bool markOwed();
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
    // The uids of the server's items of one kind; false when the list could not be read.
    template <class T>
    bool readUids(const std::function<QHash<QString, T *>(QList<ApiError> *)> &read, QSet<QString> *uids);
    // Every item but those passed over flagged as owed to a server holding the given uids.
    template <class T>
    static void flagOwed(const QList<T *> &items, const QSet<QString> &serverUids,
                         const std::function<bool(const T *)> &passedOver = {});
    // The server has the item as the document has it now; an association still owed stays so.
    static void markSent(IProperties *item);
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
    // What this run may insert, and the items an earlier upload sent without an answer.
    UnansweredInserts m_unanswered;
};
