/*
 * Brings the server up to date with a recovered document, one kind of item at a time, owners
 * before what they hold. Sites and areas give back the uids the server now has, and later steps
 * pass over items whose area is not among them. Requests for single items go through send() or the
 * removal helpers, which report the answer and change the item's flags once it is accepted, so
 * whatever failed still shows as owed. Associations are read before the anchors and trackables are
 * compared with them, and opened only after the nodes. The steps share m_failed, which decides the
 * final result, and m_removedAreas, which names the areas already dealt with together with their
 * contents.
 */
#include "storage/autouploadtransfer.h"

#include "document/anchor.h"
#include "document/areacontents.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/apiproject.h"

#include <QDebug>
#include <QStringList>

#include <type_traits>

namespace {

const QString kName = QStringLiteral("name");
const QString kWinUid = QStringLiteral("win_uid");
const QString kObjUid = QStringLiteral("obj_uid");
const QString kMac = QStringLiteral("mac_address");

// A DELETE of something the server no longer has: the deletion is done.
bool isAlreadyGone(const ApiError &error)
{
    return error.getStatusCode() == 404 || error.getStatusCode() == 410;
}

} // namespace

AutoUploadTransfer::AutoUploadTransfer(Document *document)
    : ITransfer(document)
{
}

AutoUploadTransfer::~AutoUploadTransfer()
{
    // run() works on members of this class, so the thread has to end before they are destroyed.
    // stop() comes first because wait() alone would sit through the whole upload.
    stop();
    wait();
    m_associations.clear();
}

QString AutoUploadTransfer::getTitle() const
{
    return tr("Upload auto-saved project");
}

void AutoUploadTransfer::run()
{
    // Nothing may carry over from an earlier run: an old failure would spoil this result, and an
    // old entry in m_removedAreas would make the steps below pass over items that are still to be
    // sent.
    m_failed = false;
    m_associations.clear();
    m_removedAreas.clear();
    m_unanswered.begin(getDocument(), [this] { return writeCrashCopy(); });
    onStarted();
    // Before the first request that changes the server, what it may insert is marked, and the
    // crash copy says so.
    if (!isBreak() && m_unanswered.markAhead())
        writeCrashCopy();

    // The order of these steps matters. The sets hold uids as they are after the inserts, so areas
    // can be matched to sites and contents to areas. The server's associations must be known
    // before uploadAnchors() and uploadTrackables() compare with them, and the nodes must be there
    // before openAssociations() names them by MAC. The settings come last, when anchors deleted on
    // the way have been dropped from them.
    const QSet<QString> siteUids = uploadLocations();
    const QSet<QString> areaUids = uploadSubLocations(siteUids);
    uploadFloorPlans(areaUids);
    uploadZones(areaUids);
    reportUnsentZones();
    readAssociations();
    uploadAnchors(areaUids);
    uploadTrackables();
    uploadNodes();
    openAssociations();
    uploadCoverage(areaUids);
    uploadITDiagram(areaUids);
    uploadTDOASchedules();
    uploadTDOASettings();

    m_unanswered.finish();
    // A stopped run is no success even if nothing failed, because the loops leave early and the
    // remaining items were not sent.
    const bool ok = !m_failed && !isBreak();
    onFinished();
    sendFinished(ok);
}

void AutoUploadTransfer::sendMessagesStart(const QString &text, int count)
{
    sendMessage2(text, true);
    sendMessage1(QStringLiteral("start"), 0, count);
}

void AutoUploadTransfer::sendMessagesFinish(const QString &text, int count)
{
    sendMessage1(tr("complited"), count, count);
    sendMessage2(text, false);
}

// Deletion is tested before insertion, and insertion before change. An item created and then
// edited before its first upload therefore gets one Post carrying its present values, not a Post
// and a Put. An item both inserted and deleted needs nothing here; send() looks after the case
// where an unanswered insert may still have reached the server.
AutoUploadTransfer::Request AutoUploadTransfer::requestFor(const IProperties *item)
{
    if (item->isDeleted())
        return item->isInserted() ? NoRequest : Delete;
    if (item->isInserted())
        return Post;
    if (item->isChanged())
        return Put;
    return NoRequest;
}

// Sends the one request an item's flags call for and settles the flags by the answer. The value
// returned is the request that was tried, not its success: after a refused insert it is still
// Post, and callers tell the refusal by isInserted() being still set. The level reported goes to
// *level when the caller passes one.
template <class Item>
AutoUploadTransfer::Request AutoUploadTransfer::send(Item *item, ApiError (ApiProject::*insert)(Item *),
                                                     ApiError (ApiProject::*update)(Item *),
                                                     ApiError (ApiProject::*remove)(Item *), int *level)
{
    steadyPoint();
    // This must come before requestFor(), which answers NoRequest for such an item and would leave
    // a copy on the server. Delete is returned also when the server turned out to have no copy,
    // since the outcome is the same.
    if (item->isInserted() && item->isDeleted()) {
        // Deleted after an insert that went unanswered: the server's copy, if any, goes.
        const bool deleted = removeServerCopy(item, remove);
        if (level)
            *level = deleted ? ApiError::NoError : ApiError::Error;
        return deleted ? Delete : NoRequest;
    }
    const Request request = requestFor(item);
    ApiError error;
    switch (request) {
    case NoRequest:
        break;
    case Post: {
        bool adopted = false;
        // The insert is handed over as a callable, so m_unanswered decides whether it is sent or
        // an item the server already has is adopted. After an adoption error is used a second time
        // for the update, which is why the first record is reported before that. With nothing
        // changed since, the empty record lets the item count as sent.
        error = m_unanswered.insert(item, getApi(), [&] { return (getApi()->*insert)(item); }, &adopted);
        if (adopted) {
            // The server has the item from an earlier request: what changed since is sent now.
            report(error);
            error = item->isChanged() ? (getApi()->*update)(item) : ApiError();
        }
        break;
    }
    case Put:
        error = (getApi()->*update)(item);
        break;
    case Delete:
        error = deleted((getApi()->*remove)(item));
        break;
    }
    // A warning still counts as done. That is how a deletion answered with 404 is settled:
    // deleted() has lowered it to Warning. An item without a request passes through here too, with
    // an empty record, and markSent() leaves its flags alone.
    const int reported = report(error);
    if (reported <= ApiError::Warning) {
        markSent(item, request);
        if (request == Delete)
            deletedOnServer(item);
    }
    if (level)
        *level = reported;
    return request;
}

// After an insert or update all flags are cleared, AssociationSync::PendingFlag (8) among them, so
// for anchors and trackables the association has to be compared after this and not before. After a
// deletion the item is left both inserted and deleted (4 becomes 1 + 4 = 5), the combination for
// which requestFor() returns NoRequest.
void AutoUploadTransfer::markSent(IProperties *item, Request request)
{
    switch (request) {
    case NoRequest:
        break;
    case Post:
    case Put:
        item->setChangedFlags(0);
        break;
    case Delete:
        // Gone from the server and from the project: nothing is owed any more.
        item->setChangedFlags(IProperties::InsertedFlag | IProperties::DeletedFlag);
        break;
    }
}

// Turns the answer to a deletion into one the callers can act on. A 404 of level Error comes back
// as a Warning and the item is marked deleted; a 500 stays an Error and the item keeps its flags.
// Records below Warning are returned untouched, so a plain success is not raised to a warning.
ApiError AutoUploadTransfer::deleted(const ApiError &error)
{
    if (error.getLevel() < ApiError::Warning || !isAlreadyGone(error))
        return error;
    return ApiError(error, error.getObject(), error.getName(), ApiError::Warning, ApiError::Delete, error.getDoc());
}

// Passes a record on and makes the run fail when the level sendError() returns is Error or higher.
// Once set, m_failed stays set until the next run. Answers that must not fail the run go to
// sendError() directly, as in closeChangedAssociation().
int AutoUploadTransfer::report(const ApiError &error)
{
    const int reported = sendError(error);
    if (reported >= ApiError::Error)
        m_failed = true;
    return reported;
}

// Deletes an item because its area goes, whatever its own flags say: an unchanged item is deleted
// as well, which send() would not do. True means the server does not hold it, either because the
// deletion was confirmed or because no copy was found.
template <class Item>
bool AutoUploadTransfer::removeFromServer(Item *item, ApiError (ApiProject::*remove)(Item *))
{
    // An item still flagged inserted never reached the server, unless its insert went
    // unanswered.
    if (item->isInserted())
        return removeServerCopy(item, remove);
    if (report(deleted((getApi()->*remove)(item))) >= ApiError::Error)
        return false;
    markSent(item, Delete);
    deletedOnServer(item);
    return true;
}

template <class Item>
bool AutoUploadTransfer::removeServerCopy(Item *item, ApiError (ApiProject::*remove)(Item *))
{
    // Three outcomes are kept apart. If the question itself fails, a copy may exist, so the answer
    // is false and the area around the item stays. An empty uid means there is no copy and nothing
    // to send. Otherwise the copy is deleted under the uid found.
    QString serverUid;
    if (report(m_unanswered.serverCopyUid(item, getApi(), &serverUid)) >= ApiError::Error)
        return false;
    if (serverUid.isEmpty())
        return true;
    // Deleted under the server's uid; the item keeps the local one its model knows it by.
    const QString localUid = item->getString(QStringLiteral("uid"));
    // The uid is changed only for the length of this one request and put back before the answer is
    // looked at, so a failed deletion does not leave the item under a uid its model does not know.
    // No return may be added between the two inserts.
    item->insert(QStringLiteral("uid"), serverUid);
    const ApiError error = deleted((getApi()->*remove)(item));
    item->insert(QStringLiteral("uid"), localUid);
    if (report(error) >= ApiError::Error)
        return false;
    markSent(item, Delete);
    deletedOnServer(item);
    return true;
}

template <class Item>
void AutoUploadTransfer::deletedOnServer(Item *item)
{
    // The settings written at the end must not name an anchor the server no longer has.
    if constexpr (std::is_same<Item, Anchor>::value) {
        TDOAModel *tdoa = getDocument()->getTDOAModel();
        runOnDocumentThread([tdoa, item] { tdoa->dropAnchor(item); });
    } else {
        Q_UNUSED(item)
    }
}

bool AutoUploadTransfer::removeArea(SubLocation *area)
{
    // Its later steps pass the area's items over: they are dealt with here.
    m_removedAreas.insert(area->getUID());
    const Document *document = getDocument();
    AreaContents contents;
    // The lambda fills contents by reference and the lines below read it at once, so the call has
    // to be finished when it returns.
    runOnDocumentThread([&] { contents = AreaContents::of(document, area); });
    // The request stands to the left of && so that it is sent for every item even after one has
    // failed. Written the other way round, the first failure would skip the rest. The lines below
    // combine the kinds in the same way.
    const auto removeAll = [this](const auto &items, auto remove) {
        bool gone = true;
        for (auto *item : items)
            gone = removeFromServer(item, remove) && gone;
        return gone;
    };
    // What the area holds cannot stay on the server without it: it goes first, and anything
    // the server does not confirm gone keeps the area there.
    bool gone = removeAll(contents.plans, &ApiProject::deleteFloorPlan);
    gone = removeAll(contents.zones, &ApiProject::deleteZone) && gone;
    gone = removeAll(contents.anchors, &ApiProject::deleteAnchor) && gone;
    gone = removeAll(contents.layers, &ApiProject::deleteCoverageLayer) && gone;
    gone = removeAll(contents.diagramItems, &ApiProject::deleteITDiagramItem) && gone;
    // Here the order is reversed on purpose: with gone false the area's own request is not sent,
    // since something it holds may still be on the server.
    return gone && removeFromServer(area, &ApiProject::deleteSubLocation);
}

// Does what send() does and also keeps the document's index right when an insert changes the uid.
// True means the item can serve as an owner for what follows: an unchanged item qualifies, and so
// does one whose update was refused, since the server still has it. A refused insert or a deleted
// item gives false.
template <class Item>
bool AutoUploadTransfer::sendReindexed(Item *item, ApiError (ApiProject::*insert)(Item *),
                                       ApiError (ApiProject::*update)(Item *), ApiError (ApiProject::*remove)(Item *))
{
    const QString formerUid = item->getUID();
    int level = 0;
    const Request request = send(item, insert, update, remove, &level);
    // Refused, or in conflict with what the server holds: still only in the document.
    const bool refused = request == Post && item->isInserted();
    // Only an accepted insert can leave the item under another uid than the one the document filed
    // it by. The former uid was noted before the request, as it can no longer be read from the
    // item afterwards. The index is changed on the document's thread, not on this one.
    if (request == Post && !refused && item->getUID() != formerUid) {
        Document *document = getDocument();
        runOnDocumentThread([document, item, formerUid] { document->reindex(item, formerUid); });
    }
    return !refused && !item->isDeleted();
}

QSet<QString> AutoUploadTransfer::uploadLocations()
{
    const QString text = tr("Upload sites...");
    // The loop walks its own copy of the list, so a reindex() during an insert cannot disturb it.
    const QList<Location *> sites = getDocument()->getPlaceModel()->getLocations();
    const int count = sites.size();
    QSet<QString> uids;
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        Location *site = sites.at(i);
        sendMessage1(site->getString(kName), i, count);
        if (site->isDeleted()) {
            // Its areas go first, each with what it holds; one still on the server keeps the
            // site there too.
            bool areasGone = true;
            for (SubLocation *area : site->getSubLocations())
                areasGone = removeArea(area) && areasGone;
            // The site is passed over with its deleted flag untouched, so the next upload tries it
            // again. Its uid does not enter the set either.
            if (!areasGone)
                continue;
        }
        // The uid is read after the call, because the insert may have replaced it. An area is
        // matched with the new one.
        if (sendReindexed(site, &ApiProject::insertLocation, &ApiProject::updateLocation, &ApiProject::deleteLocation))
            uids.insert(site->getUID());
    }
    sendMessagesFinish(text, count);
    return uids;
}

QSet<QString> AutoUploadTransfer::uploadSubLocations(const QSet<QString> &siteUids)
{
    const QString text = tr("Upload areas...");
    const QList<SubLocation *> areas = getDocument()->getPlaceModel()->getSubLocations();
    const int count = areas.size();
    QSet<QString> uids;
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        SubLocation *area = areas.at(i);
        sendMessage1(area->getString(kName), i, count);
        // The area went, or was tried, along with its site in uploadLocations(). Its uid is in the
        // set even if the removal failed, so it is not tried twice in one run.
        if (m_removedAreas.contains(area->getUID()))
            continue;
        if (!siteUids.contains(area->getLocationUID())) {
            qDebug() << "AutoUploadTransfer::uploadSubLocations: Area site not found"
                     << ", Area:" << area->getString(kName) << ", Site UID:" << area->getLocationUID();
            continue;
        }
        if (area->isDeleted()) {
            removeArea(area);
            continue;
        }
        if (sendReindexed(area, &ApiProject::insertSubLocation, &ApiProject::updateSubLocation,
                          &ApiProject::deleteSubLocation))
            uids.insert(area->getUID());
    }
    sendMessagesFinish(text, count);
    return uids;
}

void AutoUploadTransfer::uploadFloorPlans(const QSet<QString> &areaUids)
{
    const QString text = tr("Upload floor plans...");
    // Plans without a name, a file or a picture take no place in the count, unless they owe
    // the server a change: the commit sends those as they are (the server keeps the picture
    // it has), and so does this upload, or the change would be lost.
    QList<FloorPlan *> plans;
    for (FloorPlan *plan : getDocument()->getPlaceModel()->getFloorPlans()) {
        if ((!plan->getString(QStringLiteral("display_name")).isEmpty()
             && !plan->getString(QStringLiteral("filename")).isEmpty() && !plan->getImageData().isNull())
            || requestFor(plan) != NoRequest)
            plans.append(plan);
    }
    const int count = plans.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        FloorPlan *plan = plans.at(i);
        const QString name = plan->getString(QStringLiteral("display_name"));
        sendMessage1(name, i, count);
        const QString areaUid = plan->getString(QStringLiteral("sublocation_uid"));
        // Three cases, the same in the steps for zones, anchors, coverage and the IT diagram: an
        // item of an area on the server is sent; one of a removed area is passed over silently, as
        // removeArea() has dealt with it; any other is logged and keeps its flags, so its change
        // is still owed.
        if (!areaUids.contains(areaUid)) {
            if (!m_removedAreas.contains(areaUid))
                qDebug() << "AutoUploadTransfer::uploadFloorPlans: Floor plan area not found,"
                         << "Floor plan:" << name << ", Area UID:" << areaUid;
            continue;
        }
        send(plan, &ApiProject::insertFloorPlan, &ApiProject::updateFloorPlan, &ApiProject::deleteFloorPlan);
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::uploadZones(const QSet<QString> &areaUids)
{
    const QString text = tr("Upload zones...");
    const QList<Zone *> zones = getDocument()->getZoneModel()->getZones();
    const int count = zones.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        Zone *zone = zones.at(i);
        sendMessage1(zone->getName(), i, count);
        const QString areaUid = zone->getSubLocationUID();
        // A personal zone has no area; the commit leaves it alone too.
        if (!areaUids.contains(areaUid)) {
            if (!m_removedAreas.contains(areaUid))
                qDebug() << "AutoUploadTransfer::uploadZones: Zone area not found"
                         << ", Zone:" << zone->getName() << ", Area UID:" << areaUid;
            continue;
        }
        send(zone, &ApiProject::insertZone, &ApiProject::updateZone, &ApiProject::deleteZone);
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::reportUnsentZones()
{
    // Zones still owing the server a change (refused, or their area is not on the server)
    // must not be taken for sent, or the download that follows a successful upload would
    // drop them.
    QStringList names;
    // This relies on the flags uploadZones() left behind. Of three changed zones with one refused,
    // the two accepted ones have no flags and the third still asks for a Put, so one name is
    // listed. It also runs after a stop, and then names the zones that were not reached.
    for (const Zone *zone : getDocument()->getZoneModel()->getZones()) {
        // The zones of a deleted area went with it.
        if (requestFor(zone) != NoRequest && !m_removedAreas.contains(zone->getSubLocationUID()))
            names << zone->getName();
    }
    if (names.isEmpty())
        return;
    sendError(ApiError(tr("The changes of %Ln zones were not uploaded", nullptr, names.size()),
                       getObjectDisplayName(QStringLiteral("Zone")), tr("Upload zones"), ApiError::Error,
                       ApiError::Send, QVariant(names)));
    m_failed = true;
}

void AutoUploadTransfer::readAssociations()
{
    if (isBreak())
        return;
    QList<ApiError> errors;
    const QHash<QString, NodeAssociation *> records = getApi()->readAssociations(&errors);
    sendErrors(errors);
    for (auto it = records.cbegin(); it != records.cend() && !isBreak(); ++it) {
        const NodeAssociation *record = it.value();
        const QString mac = record->getString(kMac);
        // Anchors and trackables share one table: the MAC is filed under both uids of the record,
        // so the comparison needs only the owner's uid, whichever kind it is.
        m_associations.addServerAssociation(record->getString(kWinUid), mac);
        m_associations.addServerAssociation(record->getString(kObjUid), mac);
    }
    // The records belong to this method. The loop ends on a stop without returning, so they are
    // freed in that case too.
    qDeleteAll(records);
}

void AutoUploadTransfer::closeChangedAssociation(IProperties *owner, AssociationSync::OwnerKind kind,
                                                 const DataNode *node)
{
    const QString ownerUid = owner->getString(QStringLiteral("uid"));
    bool close = false;
    // compare() must be called even when nothing is to be closed, because it also flags the owner
    // and queues the open. It sets close, so it has to stand before the test of it.
    if (!m_associations.compare(owner, kind, ownerUid, node, &close) || !close)
        return;
    // A close the server cannot do is reported but never fails the run: it may have closed
    // the association already.
    const ApiError answer = kind == AssociationSync::AnchorOwner ? getApi()->closeWinAssociation(ownerUid)
                                                                 : getApi()->closeToAssociation(ownerUid);
    sendError(answer);
    // With a node the open is still to come, so the owner stays flagged until openAssociations()
    // has its answer. Without one, a confirmed close is all that was owed.
    AssociationSync::closed(owner, node != nullptr, answer);
}

void AutoUploadTransfer::uploadAnchors(const QSet<QString> &areaUids)
{
    const QString text = tr("Upload anchors...");
    const QList<Anchor *> anchors = getDocument()->getNodesModel()->getAnchors();
    const int count = anchors.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        Anchor *anchor = anchors.at(i);
        sendMessage1(anchor->getString(kName), i, count);
        // The raw flags are tested and not requestFor(), so that an anchor whose only flag is
        // AssociationSync::PendingFlag goes on to have its association compared. This is how a run
        // picks up what an interrupted one left.
        if (anchor->getChangedFlags() == 0)
            continue;
        if (!areaUids.contains(anchor->getSubLocationUID())) {
            if (!m_removedAreas.contains(anchor->getSubLocationUID()))
                qDebug() << "AutoUploadTransfer::uploadAnchors: Anchor area not found"
                         << ", Anchor:" << anchor->getString(kName) << ", Area UID:" << anchor->getSubLocationUID();
            continue;
        }
        if (sendReindexed(anchor, &ApiProject::insertAnchor, &ApiProject::updateAnchor, &ApiProject::deleteAnchor))
            closeChangedAssociation(anchor, AssociationSync::AnchorOwner, anchor->getChildNode());
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::uploadTrackables()
{
    const QString text = tr("Upload trackables...");
    const QList<TrackableObject *> trackables = getDocument()->getNodesModel()->getAllTracks();
    const int count = trackables.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        TrackableObject *trackable = trackables.at(i);
        sendMessage1(trackable->getString(kName), i, count);
        if (trackable->getChangedFlags() == 0)
            continue;
        int level = 0;
        const Request request = send(trackable, &ApiProject::insertTrackable, &ApiProject::updateTrackable,
                                     &ApiProject::deleteTrackable, &level);
        // A trackable the server refused is not there to carry an association.
        Q_UNUSED(level)
        if (trackable->isDeleted() || (request == Post && trackable->isInserted()))
            continue;
        closeChangedAssociation(trackable, AssociationSync::TrackableOwner, trackable->getChildNode());
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::uploadNodes()
{
    const QString text = tr("Upload nodes...");
    const QList<DataNode *> nodes = getDocument()->getNodesModel()->getAllNodes();
    const int count = nodes.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        DataNode *node = nodes.at(i);
        sendMessage1(node->getString(kName), i, count);
        sendReindexed(node, &ApiProject::insertNode, &ApiProject::updateNode, &ApiProject::deleteNode);
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::openAssociations()
{
    const QString text = tr("Upload associations...");
    // This is a reference to the queue itself, not a copy. It stays valid because compare(), which
    // fills the queue, is called only in the anchor and trackable steps before this one. Opens not
    // reached because of a stop leave their owners flagged for the next upload.
    const QList<AssociationSync::Open> &opens = m_associations.opens();
    const int count = opens.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        const AssociationSync::Open &open = opens.at(i);
        sendMessage1(open.mac, i, count);
        steadyPoint();
        // A conflict the document explains moves the association (AssociationSync::open).
        const ApiError answer = AssociationSync::open(getApi(), open, getDocument());
        // An open that failed leaves the node unassociated on the server: the run has failed.
        report(answer);
        AssociationSync::opened(open, answer);
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::uploadCoverage(const QSet<QString> &areaUids)
{
    const QString text = tr("Upload coverage...");
    const QList<CoverageLayer *> layers = getDocument()->getCoverageModel()->getAllLayers();
    const int count = layers.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        CoverageLayer *layer = layers.at(i);
        sendMessage1(layer->getType(), i, count);
        if (!areaUids.contains(layer->getAreaUID())) {
            if (!m_removedAreas.contains(layer->getAreaUID()))
                qDebug() << "AutoUploadTransfer::uploadCoverage: Coverage area not found"
                         << ", Coverage:" << layer->getType() << ", Area UID:" << layer->getAreaUID();
            continue;
        }
        send(layer, &ApiProject::insertCoverageLayer, &ApiProject::updateCoverageLayer,
             &ApiProject::deleteCoverageLayer);
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::uploadITDiagram(const QSet<QString> &areaUids)
{
    const QString text = tr("Upload IT diagram...");
    // The hash is copied because sendReindexed() may have the document file an item under a new
    // uid while the loop runs. Iterators into the model's own hash could become invalid then. The
    // order of a QHash is arbitrary, so i serves only to show progress.
    const QHash<QString, ITDiagramItem *> items = getDocument()->getITDiagramModel()->getAllItems();
    const int count = items.size();
    int i = 0;
    sendMessagesStart(text, 0);
    for (auto it = items.cbegin(); it != items.cend() && !isBreak(); ++it, ++i) {
        ITDiagramItem *item = it.value();
        sendMessage1(item->getName(), i, count);
        if (!areaUids.contains(item->getAreaUID())) {
            if (!m_removedAreas.contains(item->getAreaUID()))
                qDebug() << "AutoUploadTransfer::uploadITDiagram: IT Diagram area not found"
                         << ", Item:" << item->getName() << ", Area UID:" << item->getAreaUID();
            continue;
        }
        sendReindexed(item, &ApiProject::insertITDiagramItem, &ApiProject::updateITDiagramItem,
                      &ApiProject::deleteITDiagramItem);
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::uploadTDOASchedules()
{
    const QString text = tr("Upload TDOA schedules...");
    const QList<TDOASchedule *> schedules = getDocument()->getTDOAModel()->getAllSchedules();
    const int count = schedules.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        TDOASchedule *schedule = schedules.at(i);
        sendMessage1(schedule->getString(kName), i, count);
        // Schedules belong to no area, so there is no owner to check. The result is not needed: a
        // failure is already noted in m_failed, and a refused schedule keeps its flags.
        sendReindexed(schedule, &ApiProject::insertSchedule, &ApiProject::updateSchedule,
                      &ApiProject::deleteSchedule);
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::uploadTDOASettings()
{
    if (isBreak())
        return;
    const QString text = tr("Upload TDOA settings...");
    sendMessagesStart(text, 0);
    // The copy is taken only now, so it reflects the anchors dropped by deletedOnServer() in the
    // earlier steps. The settings are written on each run that gets this far, without a look at
    // any change flag.
    const TDOASettings settings(getDocument()->getTDOAModel()->getSettings());
    // The client reports a settings write that did not happen as a warning. Here the
    // recovered settings exist nowhere else: the upload has failed, so that the shell keeps
    // the recovered document instead of downloading the server's settings over it.
    ApiError error = getApi()->writeTDOASettings(settings);
    // Any level other than NoError is raised, so a Warning becomes an Error and sets m_failed
    // below. The level must be changed before sendError(), so that the user sees the same level
    // that decides the result.
    if (error.getLevel() != ApiError::NoError)
        error.setLevel(ApiError::Error);
    if (sendError(error) >= ApiError::Error)
        m_failed = true;
    sendMessagesFinish(text, 1);
}
