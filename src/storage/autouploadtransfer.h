#pragma once

#include "storage/associationsync.h"
#include "storage/itransfer.h"
#include "storage/unansweredinserts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

class ApiError;
class ApiProject;
class DataNode;
class IProperties;
class SubLocation;

// Sends to the server what a project reopened from the auto-save file still owes it, item by
// item from the restored change flags, without comparing with the server's lists: an item
// flagged deleted (and not also inserted) is deleted, an inserted one is posted, an updated
// one is put, an item without flags is left alone. Every kind the commit sends is sent.
//
// A deleted site or area takes along what cannot stay on the server without it, deleted
// before it whatever its flags (an item still flagged inserted was never sent): the areas of
// a site, and the floor plans, zones, anchors, coverage layers and diagram items of an area
// (AreaContents). Anything the server does not confirm gone keeps its area or site on the
// server. Children of a site or area that is otherwise not on the server after its step (one
// whose insert was refused, or missing from the document) are passed over with a debug message.
//
// Nothing is posted twice: what the run may insert is marked, and the crash copy written,
// before its first request; an item whose insert went unanswered (in the session that wrote
// the crash copy, or an earlier run) is looked for on the server and taken over instead of
// posted, or deleted there when it was deleted since (UnansweredInserts). A conflict on an
// association that an earlier open of it left is settled; any other is the user's
// (AssociationSync::open).
//
// Every failure is reported and the next item or step follows. The run ends with
// Finished(false) when an insert, update, delete or association open failed, when zones
// had changes that could not be sent, or when the job was broken off, so that the recovered
// document is never replaced by the server's copy while it still holds unsent work.
// Closing an association never counts: the server may have closed it already.
//
// Whatever the server accepts is marked sent at once, so that an upload that ends half-way
// sends nothing twice the next time: an accepted insert or update clears the item's flags
// (an insert also gives it the server's uid), an item the server confirmed deleted is
// flagged inserted and deleted (nothing of it is left on the server), and an anchor or
// trackable keeps AssociationSync::PendingFlag until its association is the document's
// (AssociationSync).
class AutoUploadTransfer : public ITransfer
{
    Q_OBJECT
public:
    explicit AutoUploadTransfer(Document *document);
    ~AutoUploadTransfer() override;

    QString getTitle() const override;

protected:
    void run() override;

    // The sites and areas steps return the uids of the sites, then of the areas, that exist
    // on the server afterwards; the anchors and trackables steps queue the associations to
    // open in m_associations.
    QSet<QString> uploadLocations();
    QSet<QString> uploadSubLocations(const QSet<QString> &siteUids);
    void uploadFloorPlans(const QSet<QString> &areaUids);
    void uploadZones(const QSet<QString> &areaUids);
    void reportUnsentZones();
    void readAssociations();
    void uploadAnchors(const QSet<QString> &areaUids);
    void uploadTrackables();
    void uploadNodes();
    void openAssociations();
    void uploadCoverage(const QSet<QString> &areaUids);
    void uploadITDiagram(const QSet<QString> &areaUids);
    void uploadTDOASchedules();
    void uploadTDOASettings();

    // The step line, then "start" 0 of count; "complited" count of count, then the step end.
    void sendMessagesStart(const QString &text, int count);
    void sendMessagesFinish(const QString &text, int count);

private:
    enum Request { NoRequest, Post, Put, Delete };
    static Request requestFor(const IProperties *item);

    // Sends the request the item's flags ask for, reports its record and marks the item sent
    // when the server accepted it. A DELETE answered 404 or 410 is done (the item is gone)
    // and reported as a warning. Any other record of level 2 or more marks the run as
    // failed. Returns the request sent and, through level, the reported level.
    template <class Item>
    Request send(Item *item, ApiError (ApiProject::*insert)(Item *), ApiError (ApiProject::*update)(Item *),
                 ApiError (ApiProject::*remove)(Item *), int *level = nullptr);
    // send(), then, when a POST gave the item the server's uid, re-points every reference to
    // its former uid (on the document's thread). True when the item is on the server
    // afterwards: neither deleted nor an insert that was refused.
    template <class Item>
    bool sendReindexed(Item *item, ApiError (ApiProject::*insert)(Item *), ApiError (ApiProject::*update)(Item *),
                       ApiError (ApiProject::*remove)(Item *));
    // An already-gone answer (404, 410) to a DELETE made a warning: the deletion is done.
    static ApiError deleted(const ApiError &error);
    // Reports the record; level 2 or more fails the run. Returns the reported level.
    int report(const ApiError &error);
    // Deletes an item that goes with its area or site, whatever its flags; true when it is
    // not on the server afterwards.
    template <class Item>
    bool removeFromServer(Item *item, ApiError (ApiProject::*remove)(Item *));
    // After the server confirmed the item gone: what names it elsewhere in the project lets
    // it go.
    template <class Item>
    void deletedOnServer(Item *item);
    // Deletes what the area holds, then the area when all of it is gone; true when the area is
    // not on the server afterwards.
    bool removeArea(SubLocation *area);

    // Marks the item as the server now has it, after a request the server accepted.
    static void markSent(IProperties *item, Request request);
    // Closes the owner's association on the server when it differs from the owner's node
    // (none included); the open of that node is queued.
    void closeChangedAssociation(IProperties *owner, AssociationSync::OwnerKind kind, const DataNode *node);

    // An item flagged inserted whose insert went unanswered: its copy on the server, if the
    // server has one, is deleted; true when the server holds none afterwards.
    template <class Item>
    bool removeServerCopy(Item *item, ApiError (ApiProject::*remove)(Item *));

    // The server's associations, read before the anchors, and those to open after the nodes.
    AssociationSync m_associations;
    // What this run may insert, and the items an earlier save sent without an answer.
    UnansweredInserts m_unanswered;
    // The areas deleted with their contents (or tried): the later steps pass their items over.
    QSet<QString> m_removedAreas;
    bool m_failed = false;
};
