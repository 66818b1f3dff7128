#pragma once

#include "storage/itransfer.h"

#include <QHash>
#include <QList>
#include <QMap>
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
// one is put, an item without flags is left alone. Zones are not sent.
//
// A deleted site or area takes along what cannot stay on the server without it, deleted
// before it whatever its flags (an item still flagged inserted was never sent): the areas of
// a site, and the floor plans, zones, anchors, coverage layers and diagram items of an area
// (AreaContents). Anything the server does not confirm gone keeps its area or site on the
// server. Children of a site or area that is otherwise not on the server after its step (one
// whose insert was refused, or missing from the document) are passed over with a debug message.
//
// Every failure is reported and the next item or step follows. The run ends with
// Finished(false) when an insert, update, delete or association open failed, when zones
// had changes that were not sent, or when the job was broken off, so that the recovered
// document is never replaced by the server's copy while it still holds unsent work.
// Closing an association never counts: the server may have closed it already. The change
// flags are left as they are.
class AutoUploadTransfer : public ITransfer
{
    Q_OBJECT
public:
    explicit AutoUploadTransfer(Document *document);
    ~AutoUploadTransfer() override;

    QString getTitle() const override;

protected:
    void run() override;

    // Each step returns what the next ones need: the uids of the sites, then of the areas,
    // that exist on the server afterwards, and the associations to open ("win_uid" or
    // "obj_uid", with "mac_address").
    QSet<QString> uploadLocations();
    QSet<QString> uploadSubLocations(const QSet<QString> &siteUids);
    void uploadFloorPlans(const QSet<QString> &areaUids);
    void reportUnsentZones();
    void readAssociations();
    QList<QMap<QString, QVariant>> uploadAnchors(const QSet<QString> &areaUids);
    QList<QMap<QString, QVariant>> uploadTrackables();
    void uploadNodes();
    void openAssociations(const QList<QMap<QString, QVariant>> &entries);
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

    // Sends the request the item's flags ask for and reports its record. A DELETE answered
    // 404 or 410 is done (the item is gone) and reported as a warning. Any other record of
    // level 2 or more marks the run as failed. Returns the request sent and, through
    // level, the reported level.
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
    // Deletes what the area holds, then the area when all of it is gone; true when the area is
    // not on the server afterwards.
    bool removeArea(SubLocation *area);

    // Closes the owner's association on the server when its node differs from the server's
    // (or it has none while the server still has one); returns the entry to open, if any.
    QMap<QString, QVariant> closeChangedAssociation(const QString &ownerUid, const DataNode *node, bool anchor);
    // An open that failed leaves the node unassociated on the server: the run has failed.
    void reportOpen(const ApiError &error);

    // Server associations read before the anchors: anchor or trackable uid to node MAC.
    QHash<QString, QString> serverAssociations;
    // The areas deleted with their contents (or tried): the later steps pass their items over.
    QSet<QString> m_removedAreas;
    bool m_failed = false;
};
