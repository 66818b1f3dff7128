#pragma once

#include "storage/associationsync.h"
#include "storage/itransfer.h"
#include "storage/unansweredinserts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class Anchor;
struct AreaContents;
class CoverageLayer;
class DataNode;
class FloorPlan;
class IProperties;
class ITDiagramItem;
class Location;
class SubLocation;
class TDOASchedule;
class TrackableObject;
class Zone;

// Sends the local changes of a server project back to the location server, one collection
// after the other: every item flagged inserted, updated or deleted is POSTed, PUT or
// DELETEd, and the node associations of the changed anchors and trackables are closed and
// opened to match the document. Items without flags are passed over.
//
// A deleted site or area takes along what cannot stay on the server without it, deleted
// before it: the areas of a site, and the floor plans, zones, anchors, coverage layers and
// diagram items of an area (AreaContents). Anything the server does not confirm gone keeps
// its site or area, still flagged deleted, for the next commit. The anchors, coverage layers
// and diagram items of an area missing from the document are deleted in their own steps;
// its zones (personal zones have no area) are passed over.
//
// Nothing is inserted twice: what the run may insert is marked, and the crash copy written,
// before its first request; an item whose insert went unanswered before is looked for on the
// server and taken over instead of posted (UnansweredInserts). A conflict the program cannot
// settle is reported in words and the item waits, with what lies in it; the commit goes on.
//
// An accepted insert or update clears the item's flags (an insert of a site, area, anchor,
// node, schedule or diagram item also re-points every reference to the server's uid). A
// DELETE removes the item from its model and destroys it only when the server confirmed it
// (2xx) or no longer has it (404/410, reported as a warning); any other failure keeps the
// item, still flagged deleted, for the next commit. An item flagged both inserted and
// deleted never reached the server and leaves its model without a request.
//
// Every change of a model (removals, reindexing) runs on the document's thread.
class CommitTransfer : public ITransfer
{
    Q_OBJECT
public:
    explicit CommitTransfer(Document *document);
    ~CommitTransfer() override;

    QString getTitle() const override;

protected:
    void run() override;

private:
    bool checkProject();
    bool commitLocations();
    bool commitSubLocations();
    bool commitFloorPlans();
    bool commitZones();
    bool readAssociations();
    bool commitAnchors();
    bool commitTrackableObjects();
    bool commitNodes();
    bool openAssociations();
    bool commitSchedules();
    bool commitSettings();
    bool commitCoverage();
    bool commitITDiagram();

    bool deleteItem(Location *item);
    bool insertItem(Location *item);
    bool updateItem(Location *item);
    bool deleteItem(SubLocation *item);
    bool insertItem(SubLocation *item);
    bool updateItem(SubLocation *item);
    bool deleteItem(FloorPlan *item);
    bool insertItem(FloorPlan *item);
    bool updateItem(FloorPlan *item);
    bool deleteItem(Anchor *item);
    bool insertItem(Anchor *item);
    bool updateItem(Anchor *item);
    bool deleteItem(TrackableObject *item);
    bool insertItem(TrackableObject *item);
    bool updateItem(TrackableObject *item);
    bool deleteItem(DataNode *item);
    bool insertItem(DataNode *item);
    bool updateItem(DataNode *item);
    bool deleteItem(Zone *item);
    bool insertItem(Zone *item);
    bool updateItem(Zone *item);
    bool deleteItem(TDOASchedule *item);
    bool insertItem(TDOASchedule *item);
    bool updateItem(TDOASchedule *item);
    bool deleteItem(CoverageLayer *item);
    bool insertItem(CoverageLayer *item);
    bool updateItem(CoverageLayer *item);
    bool deleteItem(ITDiagramItem *item);
    bool insertItem(ITDiagramItem *item);
    bool updateItem(ITDiagramItem *item);
    // Deletes each item of an area about to be deleted; false when the commit must stop.
    bool deleteContents(const AreaContents &contents);

    // What an item step does with one item before its change flags are looked at.
    enum class ItemRule {
        ByFlags, // delete, insert, update or skip as the flags say
        Skip,    // nothing is sent; the item keeps its flags
        Delete,  // deleted as if it were flagged deleted
    };
    template <class T>
    struct ItemStep
    {
        std::function<QString(const T *)> label;
        // Empty: every item goes by its flags. For Skip, *line is the item line to show
        // (line is null when nobody reads the item lines).
        std::function<ItemRule(const T *, QString *line)> rule;
        // Before the first item; false ends the step at once, successfully.
        std::function<bool()> beforeLoop;
        // After the last item, before the end line.
        std::function<void()> beforeEnd;
    };
    template <class T>
    bool commitItems(const QString &title, const QList<T *> &items, const ItemStep<T> &step);
    // Where an anchor's or trackable's place stands: on the server, gone (the item goes with
    // it), or still only in the document (the item waits with it).
    enum class PlaceState { OnServer, Gone, NotSent };
    // Anchors and trackables: the item by its flags, then its association compared with
    // the server's (also for an item whose association alone is still owed). An item whose
    // place is gone (placeState may be empty) is deleted whatever its flags.
    template <class T>
    bool commitOwners(const QString &title, const QList<T *> &items, AssociationSync::OwnerKind kind,
                      const std::function<PlaceState(const T *)> &placeState);

    // The shared road of the item operations. removeLocally runs on the document's thread
    // once the item is no longer on the server; reindex (may be empty) after an accepted
    // insert that changed the uid. An item whose earlier insert went unanswered is looked for
    // on the server first (UnansweredInserts): found, it is taken over (and updated when it
    // changed since) instead of inserted, and deleted there when it is flagged deleted.
    bool deleteWith(IProperties *item, const std::function<ApiError()> &serverDelete,
                    const std::function<void()> &removeLocally);
    bool insertWith(IProperties *item, const std::function<ApiError()> &serverInsert,
                    const std::function<ApiError()> &serverUpdate,
                    const std::function<void(const QString &oldUid)> &reindex);
    bool updateWith(IProperties *item, const std::function<ApiError()> &serverUpdate);

    // The server's associations, read before the anchors, and those to open after the nodes.
    AssociationSync m_associations;
    // What this run may insert, and the items an earlier one sent without an answer.
    UnansweredInserts m_unanswered;
    // Items destroyed by a model as a side effect of removing another one (the cables of
    // a removed diagram device): the step's list must pass them over.
    QSet<const void *> m_destroyed;
};
