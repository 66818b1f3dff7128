/*
 * Runs an upload of a whole document into a server project, in steps whose order matters. run()
 * first compares the document with the server and flags what is owed. Sites, areas, floor plans,
 * anchors, trackables and nodes are then sent, followed by associations, zones, TDOA schedules and
 * TDOA settings. Most steps describe their kind of item in an ItemRules value and let sendItems()
 * choose between skip, insert and update. Steps pass results on through three uid sets: placeUids
 * gates whatever lies in a site or area, objectUids gates associations, and selfZoneUids keeps the
 * zones step from sending a trackable's own zone again.
 */
#include "storage/uploadtransfer.h"

#include "document/anchor.h"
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
#include "storage/associationsync.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {
const QString kName = QStringLiteral("name");
// On a trackable, the uid of the zone that belongs to it. insertTrackable() takes this key off
// before the request and puts it back if the insert fails.
const QString kSelfZoneUid = QStringLiteral("self_zone_uid");
// A trackable's own zone travels inside the trackable under this key.
const QString kBuffer = QStringLiteral("buffer");
const QString kMacAddress = QStringLiteral("mac_address");
// In an association record this key holds the anchor's uid, and the next one the trackable's.
// saveAssociations() goes by the anchor when both are filled.
const QString kWinUid = QStringLiteral("win_uid");
const QString kObjUid = QStringLiteral("obj_uid");
// Equals the number of save steps run() can call: six in its loop, then associations, zones,
// schedules and settings. The comparison in markOwed() is not counted. Adding or removing a save
// step means changing this too.
const int kStepCount = 10;

// A plan without a picture is an area's empty placeholder: nothing to show on the server.
bool isPlaceholderPlan(const FloorPlan *plan)
{
    // One missing part is enough, so a plan with a picture and a file name but no display name is
    // a placeholder too. markOwed() and saveFloorPlans() share this test, so a plan that will not
    // be sent is not flagged as owed either.
    return plan->getDisplayName().isEmpty() || plan->getFileName().isEmpty() || plan->getImageData().isNull();
}
} // namespace

// The message texts of one step. The steps fill it by position and all members are strings, so a
// new or moved member compiles without complaint but shows the wrong text unless every initializer
// is changed with it.
struct UploadTransfer::StepTexts {
    QString start;
    QString read;
    QString skip;
    QString insert;
    QString update;
    QString end;
};

// What sendItems() needs to know about one kind of item. insert and update must be set, because
// they are called without a check and an empty std::function throws. The other callbacks and known
// are tested first and may stay empty.
template <class T>
struct UploadTransfer::ItemRules {
    // Property whose value is appended to the progress messages. Floor plans replace it with
    // "display_name".
    QString nameKey = kName;
    // Passed over without a message.
    std::function<bool(const T *)> ignored;
    // Skipped with a message, besides items flagged deleted.
    std::function<bool(const T *)> skipped;
    // Both return the server's answer, whose level decides whether the item is marked as sent,
    // left owed, or ends the step.
    std::function<ApiError(T *)> insert;
    std::function<ApiError(T *)> update;
    // After an insert that did not end the step; the uid is the one from before the insert.
    std::function<void(T *, const QString &, int)> inserted;
    // Receives the uids of the items found on the server.
    QSet<QString> *known = nullptr;
    // An insert or update of this level or more ends the step.
    int stopLevel = ApiError::Critical;
    // The completion line shows 1 of 1 instead of the item count.
    bool completeAsOne = false;
};

UploadTransfer::UploadTransfer(Document *document)
    : ITransfer(document)
{
    setStepTotal(kStepCount);
}

UploadTransfer::~UploadTransfer()
{
    // The thread must be gone before the lists it fills are released.
    stop();
    wait();
    clearServerLists();
}

QString UploadTransfer::getTitle() const
{
    return tr("Upload project: ") + ITransfer::getTitle();
}

// The job's body. A failed step or a stop sets ok to false and the later steps are passed by, but
// there is no early return, so the closing calls at the end run on every path.
void UploadTransfer::run()
{
    m_unanswered.begin(getDocument(), [this] { return writeCrashCopy(); });
    onStarted();
    // The stop request is checked on both sides of the comparison, since markOwed() does not look
    // at it and returns true even if a stop came in while it was reading.
    bool ok = !isBreak() && markOwed() && !isBreak();
    // Before the first request that changes the server, what it may insert is marked, and the
    // crash copy says so.
    if (ok && m_unanswered.markAhead())
        writeCrashCopy();
    // The order follows the uid sets. Areas are checked against the sites in placeUids, and plans
    // and anchors against the areas added to it after that. With areas first, placeUids would be
    // empty and every area would be skipped. Associations and zones come later because they need
    // the results of the anchors and trackables steps.
    for (bool (UploadTransfer::*step)() :
         {&UploadTransfer::saveLocations, &UploadTransfer::saveSubLocations, &UploadTransfer::saveFloorPlans,
          &UploadTransfer::saveAnchors, &UploadTransfer::saveTrackables, &UploadTransfer::saveNodes}) {
        if (!ok)
            break;
        ok = (this->*step)() && !isBreak();
    }
    if (ok) {
        saveAssociations(); // it reports its failures and never ends the run
        ok = !isBreak() && saveZones() && !isBreak() && saveTDOASchedules() && !isBreak();
    }
    if (ok)
        ok = saveTDOASettings();
    // Reached after success, failure and stop alike. The server lists are released before the
    // result is announced.
    m_unanswered.finish();
    clearServerLists();
    sendFinished(ok);
    onFinished();
}

// The hashes own their items. Each is emptied right after its items are deleted, because this runs
// at the end of run() and again in the destructor, and a pointer left behind would be deleted
// twice.
void UploadTransfer::clearServerLists()
{
    qDeleteAll(serverLocations);
    serverLocations.clear();
    qDeleteAll(serverSubLocations);
    serverSubLocations.clear();
    qDeleteAll(serverFloorPlans);
    serverFloorPlans.clear();
    qDeleteAll(serverAnchors);
    serverAnchors.clear();
    qDeleteAll(serverTrackables);
    serverTrackables.clear();
    qDeleteAll(serverNodes);
    serverNodes.clear();
}

// Replaces the contents of the given list and takes ownership of the items read. What came back is
// stored even when errors are reported, so a partial result is still freed by whoever owns the
// list.
template <class T>
bool UploadTransfer::readList(const StepTexts &texts,
                              const std::function<QHash<QString, T *>(QList<ApiError> *)> &read,
                              QHash<QString, T *> *list)
{
    sendMessage2(texts.start, true);
    sendMessage1(texts.read, 0, 0);
    QList<ApiError> errors;
    QHash<QString, T *> items = read(&errors);
    // The former items go before the hash is overwritten, as the assignment would drop the last
    // pointers to them.
    qDeleteAll(*list);
    *list = items;
    return reportRead(errors);
}

// Takes the uids from the hash keys and frees the items at once. On failure the set may hold some
// of the uids, so it must not be used when this returns false.
template <class T>
bool UploadTransfer::readUids(const std::function<QHash<QString, T *>(QList<ApiError> *)> &read, QSet<QString> *uids)
{
    QList<ApiError> errors;
    const QHash<QString, T *> items = read(&errors);
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        uids->insert(it.key());
    qDeleteAll(items);
    return reportRead(errors);
}

// Recomputes the flags from the server's uids instead of adding to the old ones. An item flagged
// inserted and pending whose uid the server has becomes updated and pending. If the server lacks
// the uid, it stays inserted and pending. Null items and those passed over keep their flags as
// they were.
template <class T>
void UploadTransfer::flagOwed(const QList<T *> &items, const QSet<QString> &serverUids,
                              const std::function<bool(const T *)> &passedOver)
{
    for (T *item : items) {
        if (!item || (passedOver && passedOver(item)))
            continue;
        const int pending = item->getChangedFlags() & AssociationSync::PendingFlag;
        int owed = IProperties::InsertedFlag | IProperties::DeletedFlag;
        // Deleted items keep the value set above, whatever the server holds. Since that value is
        // inserted and deleted together, the comparison with InsertedFlag alone below fails for
        // them and their sent flag is dropped.
        if (!item->isDeleted())
            owed = serverUids.contains(item->getString(QStringLiteral("uid"))) ? IProperties::UpdatedFlag
                                                                                : IProperties::InsertedFlag;
        // An insert that went unanswered stays so: the item is looked for before it is sent.
        const int sent = owed == IProperties::InsertedFlag ? item->getChangedFlags() & IProperties::SentFlag : 0;
        item->setChangedFlags(owed | pending | sent);
    }
}

// Clears every flag but the pending association: inserted plus pending becomes pending alone. It
// also wipes a deleted flag, so it is for items that are not deleted.
void UploadTransfer::markSent(IProperties *item)
{
    item->setChangedFlags(item->getChangedFlags() & AssociationSync::PendingFlag);
}

// Works in two halves: first read the uids of eight kinds from the server, then rewrite the flags.
// No flag is touched until every read has succeeded, so a failed read leaves the document's flags
// as they were.
bool UploadTransfer::markOwed()
{
    const QString text = tr("Compare with the server project...");
    sendMessage2(text, true);
    ApiProject *api = getApi();
    QSet<QString> sites, areas, plans, anchors, trackables, nodes, zones, schedules;
    // The && chain stops at the first list that cannot be read, and the later requests are not
    // made.
    const bool read =
        readUids<Location>([api](QList<ApiError> *errors) { return api->readLocations(errors); }, &sites)
        && readUids<SubLocation>([api](QList<ApiError> *errors) { return api->readSubLocations(errors); }, &areas)
        && readUids<FloorPlan>([api](QList<ApiError> *errors) { return api->readFloorPlans(errors); }, &plans)
        && readUids<Anchor>([api](QList<ApiError> *errors) { return api->readAnchors(errors); }, &anchors)
        && readUids<TrackableObject>([api](QList<ApiError> *errors) { return api->readTrackables(errors); },
                                     &trackables)
        && readUids<DataNode>([api](QList<ApiError> *errors) { return api->readNodes(ApiProject::Uid, errors); },
                              &nodes)
        && readUids<Zone>([api](QList<ApiError> *errors) { return api->readZones(errors); }, &zones)
        && readUids<TDOASchedule>([api](QList<ApiError> *errors) { return api->readSchedules(errors); }, &schedules);
    if (!read)
        return false;

    Document *document = getDocument();
    PlaceModel *places = document->getPlaceModel();
    NodesModel *model = document->getNodesModel();
    flagOwed(places->getLocations(), sites);
    flagOwed(places->getSubLocations(), areas);
    // Passes over the same plans that saveFloorPlans() would ignore or skip for lack of a uid.
    // Otherwise they would stay flagged as owed after a complete upload.
    flagOwed<FloorPlan>(places->getFloorPlans(), plans,
                        [](const FloorPlan *plan) { return isPlaceholderPlan(plan) || plan->getUID().isEmpty(); });
    const QList<Anchor *> ownAnchors = model->getAnchors();
    const QList<TrackableObject *> ownTrackables = model->getAllTracks();
    flagOwed(ownAnchors, anchors);
    flagOwed(ownTrackables, trackables);
    flagOwed(model->getAllNodes(), nodes);
    // A trackable's own zone travels inside it, and a zone without an area is nobody's to send.
    QSet<QString> selfZones;
    for (const TrackableObject *trackable : ownTrackables) {
        const QString uid = trackable->getString(kSelfZoneUid);
        if (!uid.isEmpty())
            selfZones.insert(uid);
    }
    flagOwed<Zone>(document->getZoneModel()->getZones(), zones, [&selfZones](const Zone *zone) {
        return zone->getSubLocationUID().isEmpty() || selfZones.contains(zone->getUID());
    });
    flagOwed(document->getTDOAModel()->getAllSchedules(), schedules);
    // This job leaves coverage and the IT diagram alone, and so does a recovered copy that
    // completes it: a layer read from a file counts as new and would reach the server twice.
    const auto owesNothing = [](const auto &items) {
        for (IProperties *item : items) {
            if (item)
                item->setChangedFlags(item->isDeleted() ? IProperties::InsertedFlag | IProperties::DeletedFlag : 0);
        }
    };
    owesNothing(document->getCoverageModel()->getAllLayers());
    owesNothing(document->getITDiagramModel()->getAllItems().values());
    // Each association is owed until the associations step finds it on the server or opens it.
    for (Anchor *anchor : ownAnchors)
        AssociationSync::setPending(anchor, !anchor->isDeleted() && anchor->getChildNode());
    // Runs after flagOwed(), which carries the old pending flag over. Here it is set afresh: a
    // trackable that is deleted or has no child node loses it, as anchors do above.
    for (TrackableObject *trackable : ownTrackables)
        AssociationSync::setPending(trackable, !trackable->isDeleted() && trackable->getChildNode());
    sendMessage2(text, false);
    return true;
}

// Walks the items in order and picks one outcome for each. With server uids A and B, a local A
// with equal properties is skipped, a changed B is updated and an unknown C is inserted. An error
// below stopLevel leaves that item flagged as owed and the loop goes on.
template <class T>
bool UploadTransfer::sendItems(const StepTexts &texts, const QList<T *> &items, const QHash<QString, T *> &server,
                               const ItemRules<T> &rules)
{
    const int count = items.size();
    // A stop ends the loop but is not a failure here: the function still returns true, and run()
    // asks isBreak() itself after the step.
    for (int i = 0; i < count && !isBreak(); ++i) {
        T *item = items.at(i);
        if (rules.ignored && rules.ignored(item))
            continue;
        // Reached between items, when the flags of the previous one are settled and no request
        // from this loop is under way.
        steadyPoint();
        const QString name = item->getString(rules.nameKey);
        if (item->isDeleted() || (rules.skipped && rules.skipped(item))) {
            sendMessage1(texts.skip + name, i, count);
            continue;
        }
        // Taken before the insert, which may give the item a new uid. The inserted callback needs
        // the old one to move the document's references.
        const QString uid = item->getString(QStringLiteral("uid"));
        const T *serverCopy = server.value(uid, nullptr);
        int level = ApiError::NoError;
        if (!serverCopy) {
            sendMessage1(texts.insert + name, i, count);
            bool adopted = false;
            // Goes through m_unanswered instead of calling rules.insert directly. adopted comes
            // back true when the item was matched with one that an earlier upload had left on the
            // server, and the code below then treats it as existing there.
            const ApiError answer = m_unanswered.insert(item, getApi(), [&] { return rules.insert(item); }, &adopted);
            level = sendError(answer);
            if (level >= rules.stopLevel)
                return false;
            // A conflict the user must decide: the item is not on the server, nor what it holds.
            if (!adopted && level >= ApiError::Error)
                continue;
            if (!adopted && level <= ApiError::Warning)
                markSent(item);
            // An adopted item is passed on as NoError whatever level was reported. For a site this
            // means its uid enters placeUids and its areas can be sent.
            if (rules.inserted)
                rules.inserted(item, uid, adopted ? int(ApiError::NoError) : level);
            if (!adopted)
                continue;
            // Taken over from an earlier upload whose answer never came: compared as any item
            // the server holds.
            serverCopy = server.value(item->getString(QStringLiteral("uid")), nullptr);
            // The list was read at the start of the step and may not hold the adopted uid. With no
            // copy to compare against, the item is updated unconditionally.
            if (!serverCopy) {
                sendMessage1(texts.update + name, i, count);
                level = sendError(rules.update(item));
                if (level >= rules.stopLevel)
                    return false;
                if (level <= ApiError::Warning)
                    markSent(item);
                continue;
            }
        }
        // Recorded before the comparison and the update: if the update is refused the item still
        // exists on the server, so its children or associations can be sent.
        if (rules.known)
            rules.known->insert(item->getString(QStringLiteral("uid")));
        if (serverCopy->contains(item)) {
            markSent(item);
            sendMessage1(texts.skip + name, i, count);
            continue;
        }
        sendMessage1(texts.update + name, i, count);
        level = sendError(rules.update(item));
        if (level >= rules.stopLevel)
            return false;
        // An update answered with Error under the default stopLevel gets here but keeps its flags,
        // so the item still counts as owed.
        if (level <= ApiError::Warning)
            markSent(item);
    }
    const int shown = rules.completeAsOne ? 1 : count;
    sendMessage1(texts.end, shown, shown);
    sendMessage2(texts.end, false);
    return true;
}

// Fills placeUids with the sites that later steps may build on. A site that was refused does not
// enter it, so its areas are skipped, and in turn the plans, anchors and zones in those areas.
bool UploadTransfer::saveLocations()
{
    const StepTexts texts{tr("Upload sites..."),      tr("Read sites..."),      tr("Skip site: "),
                          tr("Save site (post): "),   tr("Save site (put): "),  tr("Upload sites comlete...")};
    ApiProject *api = getApi();
    if (!readList<Location>(texts, [api](QList<ApiError> *errors) { return api->readLocations(errors); },
                            &serverLocations))
        return false;
    ItemRules<Location> rules;
    rules.insert = [api](Location *site) { return api->insertLocation(site); };
    rules.update = [api](Location *site) { return api->updateLocation(site); };
    rules.inserted = [this](Location *site, const QString &formerUid, int level) {
        // The site may carry its new uid by now, so the former one is handed over as well. This
        // must happen before the areas step, which finds an area's site by the uid stored in the
        // area.
        runOnDocumentThread([&] { getDocument()->reindex(site, formerUid); });
        // A site the server took with a reservation is not built on.
        if (level == ApiError::NoError)
            placeUids.insert(site->getUID());
    };
    rules.known = &placeUids;
    return sendItems(texts, getDocument()->getPlaceModel()->getLocations(), serverLocations, rules);
}

bool UploadTransfer::saveSubLocations()
{
    const StepTexts texts{tr("Upload areas..."),    tr("Read areas..."),     tr("Skip area: "),
                          tr("Save area (post): "), tr("Save area (put): "), tr("Upload areas comlete...")};
    ApiProject *api = getApi();
    if (!readList<SubLocation>(texts, [api](QList<ApiError> *errors) { return api->readSubLocations(errors); },
                               &serverSubLocations))
        return false;
    ItemRules<SubLocation> rules;
    // Tests the site's uid, while plans, anchors and zones test the area's uid against the same
    // set.
    rules.skipped = [this](const SubLocation *area) { return !placeUids.contains(area->getLocationUID()); };
    rules.insert = [api](SubLocation *area) { return api->insertSubLocation(area); };
    rules.update = [api](SubLocation *area) { return api->updateSubLocation(area); };
    rules.inserted = [this](SubLocation *area, const QString &formerUid, int level) {
        runOnDocumentThread([&] { getDocument()->reindex(area, formerUid); });
        // An area accepted with a warning is on the server but not in placeUids, so what it holds
        // is skipped in this run. A later run finds the area in the server's list and adds it
        // through known.
        if (level == ApiError::NoError)
            placeUids.insert(area->getUID());
    };
    rules.known = &placeUids;
    rules.completeAsOne = true;
    return sendItems(texts, getDocument()->getPlaceModel()->getSubLocations(), serverSubLocations, rules);
}

bool UploadTransfer::saveFloorPlans()
{
    const StepTexts texts{tr("Upload floorplans..."),    tr("Read floorplans..."),
                          tr("Skip floorplan: "),        tr("Save floorplan (post): "),
                          tr("Save floorplan (put): "), tr("Upload floorplans comlete...")};
    ApiProject *api = getApi();
    if (!readList<FloorPlan>(texts, [api](QList<ApiError> *errors) { return api->readFloorPlans(errors); },
                             &serverFloorPlans))
        return false;
    // Sets neither inserted nor known, since no later step asks whether a plan reached the server.
    ItemRules<FloorPlan> rules;
    rules.nameKey = QStringLiteral("display_name");
    rules.ignored = isPlaceholderPlan;
    rules.skipped = [this](const FloorPlan *plan) {
        return plan->getUID().isEmpty() || !placeUids.contains(plan->getSubLocationUID());
    };
    rules.insert = [api](FloorPlan *plan) { return api->insertFloorPlan(plan); };
    rules.update = [api](FloorPlan *plan) { return api->updateFloorPlan(plan); };
    return sendItems(texts, getDocument()->getPlaceModel()->getFloorPlans(), serverFloorPlans, rules);
}

bool UploadTransfer::saveAnchors()
{
    const StepTexts texts{tr("Upload anchors..."),    tr("Read anchors..."),     tr("Skip anchor: "),
                          tr("Save anchor (post): "), tr("Save anchor (put): "), tr("Upload anchors comlete...")};
    ApiProject *api = getApi();
    if (!readList<Anchor>(texts, [api](QList<ApiError> *errors) { return api->readAnchors(errors); },
                          &serverAnchors))
        return false;
    ItemRules<Anchor> rules;
    rules.skipped = [this](const Anchor *anchor) { return !placeUids.contains(anchor->getSubLocationUID()); };
    rules.insert = [api](Anchor *anchor) { return api->insertAnchor(anchor); };
    rules.update = [api](Anchor *anchor) { return api->updateAnchor(anchor); };
    // Unlike sites and areas, an anchor accepted with a warning counts as present. Refused ones do
    // not get here, because sendItems() leaves them before this callback.
    rules.inserted = [this](Anchor *anchor, const QString &formerUid, int) {
        runOnDocumentThread([&] { getDocument()->reindex(anchor, formerUid); });
        objectUids.insert(anchor->getUID());
    };
    rules.known = &objectUids;
    return sendItems(texts, getDocument()->getNodesModel()->getAnchors(), serverAnchors, rules);
}

// Inserts a trackable together with its own zone, whose data is copied into the trackable for the
// request. The trackable is changed before the call, so its former values are kept and put back if
// the answer is Error or worse.
ApiError UploadTransfer::insertTrackable(TrackableObject *trackable)
{
    const QString selfZoneUid = trackable->getString(kSelfZoneUid);
    // Whether the key existed is kept apart from its value. A trackable with an empty
    // self_zone_uid gets the empty entry back after a failure, and one without the key does not
    // gain it.
    const bool hadSelfZone = trackable->contains(kSelfZoneUid);
    const QVariant formerSelfZone = trackable->value(kSelfZoneUid);
    const bool hadBuffer = trackable->contains(kBuffer);
    const QVariant formerBuffer = trackable->value(kBuffer);
    Zone *selfZone = nullptr;
    if (!selfZoneUid.isEmpty()) {
        const QList<Zone *> zones = getDocument()->getZoneModel()->getZones();
        const auto found = std::find_if(zones.cbegin(), zones.cend(),
                                        [&](const Zone *zone) { return zone->getUID() == selfZoneUid; });
        if (found != zones.cend() && !(*found)->isDeleted()) {
            selfZone = *found;
            const Zone *zone = selfZone;
            QHash<QString, QVariant> buffer;
            buffer.insert(QStringLiteral("active"), zone->value(QStringLiteral("active")));
            buffer.insert(QStringLiteral("shape"), zone->value(QStringLiteral("shape")));
            // A zone keeps its polygon as points, not in its bag: the geometry goes in the
            // form the zone itself sends to the server (none for a zone without a polygon).
            const QJsonValue geometry = zone->collect(IConnector::ServerInsert).value(QStringLiteral("zone_geometry"));
            // Without a polygon the key is still written, with an invalid QVariant as its value.
            buffer.insert(QStringLiteral("geometry"), geometry.isUndefined() ? QVariant() : geometry.toVariant());
            trackable->insert(kBuffer, buffer);
        }
        // Recorded before the request and even when no usable zone was found, so the zones step
        // passes this uid by whatever the answer is.
        selfZoneUids.insert(selfZoneUid);
    }
    // Removed also when the uid was empty or its zone was missing or deleted. In those cases no
    // new buffer is written, but one the trackable already had stays.
    trackable->remove(kSelfZoneUid);
    const ApiError error = getApi()->insertTrackable(trackable);
    if (error.getLevel() >= ApiError::Error) {
        // Not created: the trackable keeps naming its zone as before, so that nothing of it
        // is lost when the project is saved or uploaded again.
        if (hadSelfZone)
            trackable->insert(kSelfZoneUid, formerSelfZone);
        if (hadBuffer)
            trackable->insert(kBuffer, formerBuffer);
        else
            trackable->remove(kBuffer);
    } else if (selfZone && error.getLevel() <= ApiError::Warning) {
        // The zone reached the server inside its trackable.
        markSent(selfZone);
    }
    return error;
}

// Sets no skipped rule: a trackable is not tied to a site or area here, so only deleted ones are
// passed over.
bool UploadTransfer::saveTrackables()
{
    const StepTexts texts{tr("Upload trackables..."),    tr("Read trackables..."),
                          tr("Skip trackable: "),        tr("Save trackable (post): "),
                          tr("Save trackable (put): "), tr("Upload trackables comlete...")};
    ApiProject *api = getApi();
    if (!readList<TrackableObject>(texts, [api](QList<ApiError> *errors) { return api->readTrackables(errors); },
                                   &serverTrackables))
        return false;
    ItemRules<TrackableObject> rules;
    rules.insert = [this](TrackableObject *trackable) { return insertTrackable(trackable); };
    rules.update = [api](TrackableObject *trackable) { return api->updateTrackable(trackable); };
    rules.inserted = [this](TrackableObject *trackable, const QString &, int) {
        objectUids.insert(trackable->getUID());
    };
    rules.known = &objectUids;
    return sendItems(texts, getDocument()->getNodesModel()->getAllTracks(), serverTrackables, rules);
}

bool UploadTransfer::saveNodes()
{
    const StepTexts texts{tr("Upload nodes..."),    tr("Read nodes..."),     tr("Skip node: "),
                          tr("Save node (post): "), tr("Save node (put): "), tr("Upload nodes comlete...")};
    ApiProject *api = getApi();
    // The nodes are requested keyed by uid because sendItems() looks them up by uid. Under another
    // key, nodes the server has would look missing and be inserted.
    if (!readList<DataNode>(
            texts, [api](QList<ApiError> *errors) { return api->readNodes(ApiProject::Uid, errors); }, &serverNodes))
        return false;
    ItemRules<DataNode> rules;
    rules.insert = [api](DataNode *node) { return api->insertNode(node); };
    rules.update = [api](DataNode *node) { return api->updateNode(node); };
    return sendItems(texts, getDocument()->getNodesModel()->getAllNodes(), serverNodes, rules);
}

// Opens the local associations the server lacks, matching them by MAC address. It does not use
// sendItems(), since an association is opened rather than inserted or updated, and one that
// conflicts with the server is left as it is there.
bool UploadTransfer::saveAssociations()
{
    const QString start = tr("Upload associations...");
    const QString end = tr("Upload associations comlete...");
    sendMessage2(start, true);
    sendMessage1(tr("Read associations..."), 0, 0);
    QList<ApiError> errors;
    const QHash<QString, NodeAssociation *> server = getApi()->readAssociations(&errors);
    sendErrors(errors);
    NodesModel *model = getDocument()->getNodesModel();
    const QList<NodeAssociation *> local = model->getAssociations();
    // The owners by uid, whose pending association is settled here.
    QHash<QString, IProperties *> owners;
    // Built after the anchors and trackables steps, so the keys are the uids those items have now,
    // including new ones from the server.
    for (Anchor *anchor : model->getAnchors())
        owners.insert(anchor->getUID(), anchor);
    for (TrackableObject *trackable : model->getAllTracks())
        owners.insert(trackable->getUID(), trackable);
    const int count = local.size();
    const QString object = getObjectDisplayName(QStringLiteral("Association"));
    for (int i = 0; i < count && !isBreak(); ++i) {
        const NodeAssociation *record = local.at(i);
        if (!record)
            continue;
        const QString mac = record->getString(kMacAddress);
        const QString anchorUid = record->getString(kWinUid);
        const QString trackableUid = record->getString(kObjUid);
        // One known end is enough. A record is passed by when it has no MAC address or when
        // neither its anchor nor its trackable is on the server.
        if (mac.isEmpty() || (!objectUids.contains(anchorUid) && !objectUids.contains(trackableUid)))
            continue;
        IProperties *owner = owners.value(anchorUid.isEmpty() ? trackableUid : anchorUid, nullptr);
        if (const NodeAssociation *existing = server.value(mac, nullptr)) {
            // Both ends must match. If the server has this MAC on anchor A1 and the record says A1
            // with no trackable, it is skipped. If the record says A2, the conflict is reported as
            // a warning and the server is left unchanged.
            if (existing->getString(kWinUid) == anchorUid && existing->getString(kObjUid) == trackableUid) {
                sendMessage1(tr("Skip association: ") + mac, i, count);
            } else {
                // The node is carried by another anchor or trackable on the server: that is
                // the server's to keep until someone closes it there.
                sendError(ApiError(tr("Association already opened"), object, mac, ApiError::Warning, ApiError::Open,
                                   itemRecord(existing)));
            }
            // Either way the server holds what it is going to hold: nothing is owed any more.
            if (owner)
                AssociationSync::setPending(owner, false);
            continue;
        }
        // Chooses the anchor or the trackable by the same test that chose owner, so the pending
        // flag cleared below belongs to the association just opened.
        const int level = sendError(anchorUid.isEmpty() ? getApi()->openToAssociation(trackableUid, mac)
                                                        : getApi()->openWinAssociation(anchorUid, mac));
        // After anything worse than a warning the flag stays, and the association remains marked
        // as owed.
        if (owner && level <= ApiError::Warning)
            AssociationSync::setPending(owner, false);
    }
    // Both the server's records and the local ones from getAssociations() are released here, so
    // the loop must not be left by a return.
    qDeleteAll(server);
    qDeleteAll(local);
    sendMessage1(end, count, count);
    sendMessage2(end, false);
    return true;
}

// Needs the areas and trackables steps to have run, as it reads placeUids and selfZoneUids. The
// server's list is local here and is freed on both paths, since readList() may fill it even when
// it fails.
bool UploadTransfer::saveZones()
{
    const StepTexts texts{tr("Upload zones..."),    tr("Read zones..."),     tr("Skip zone: "),
                          tr("Save zone (post): "), tr("Save zone (put): "), tr("Upload zones comlete...")};
    ApiProject *api = getApi();
    QHash<QString, Zone *> server;
    bool ok = readList<Zone>(texts, [api](QList<ApiError> *errors) { return api->readZones(errors); }, &server);
    if (ok) {
        ItemRules<Zone> rules;
        rules.skipped = [this](const Zone *zone) {
            return selfZoneUids.contains(zone->getUID()) || !placeUids.contains(zone->getSubLocationUID());
        };
        rules.insert = [api](Zone *zone) { return api->insertZone(zone); };
        rules.update = [api](Zone *zone) { return api->updateZone(zone); };
        ok = sendItems(texts, getDocument()->getZoneModel()->getZones(), server, rules);
    }
    qDeleteAll(server);
    return ok;
}

// Reads the server's settings before the schedules, so the TDOA model has the server's version by
// the time schedules are sent. The list is read directly because the start message has already
// gone out, and readList() would send it again.
bool UploadTransfer::saveTDOASchedules()
{
    const StepTexts texts{tr("Upload TDOA schedules..."),    tr("Read TDOA schedules..."),
                          tr("Skip TDOA schedule: "),        tr("Save TDOA schedule (post): "),
                          tr("Save TDOA schedule (put): "), tr("Upload TDOA schedules comlete...")};
    sendMessage2(texts.start, true);
    sendMessage1(tr("Read TDOA settings..."), 0, 0);
    TDOASettings settings;
    if (!readServerSettings(&settings, true))
        return false;
    const int version = settings.getTDOAVersion();
    runOnDocumentThread([&] { getDocument()->getTDOAModel()->setTDOAVersion(version); });

    sendMessage1(texts.read, 0, 0);
    QList<ApiError> errors;
    const QHash<QString, TDOASchedule *> server = getApi()->readSchedules(&errors);
    bool ok = reportRead(errors);
    if (ok) {
        ApiProject *api = getApi();
        ItemRules<TDOASchedule> rules;
        rules.insert = [api](TDOASchedule *schedule) { return api->insertSchedule(schedule); };
        rules.update = [api](TDOASchedule *schedule) { return api->updateSchedule(schedule); };
        rules.inserted = [this](TDOASchedule *schedule, const QString &formerUid, int) {
            runOnDocumentThread([&] { getDocument()->reindex(schedule, formerUid); });
        };
        // Stricter than the other steps. A site answered with Error is left and the next one is
        // tried, but a schedule answered with Error ends the step and with it the run.
        rules.stopLevel = ApiError::Error;
        ok = sendItems(texts, getDocument()->getTDOAModel()->getAllSchedules(), server, rules);
    }
    qDeleteAll(server);
    return ok;
}

// Last step: takes the LSB version from the server, applies it to the local model and anchors,
// then writes the resulting settings back.
bool UploadTransfer::saveTDOASettings()
{
    const QString start = tr("Upload TDOA settings...");
    const QString end = tr("Upload TDOA settings comlete...");
    sendMessage1(start, 0, 0);
    sendMessage2(start, true);
    TDOASettings server;
    if (!readServerSettings(&server, false))
        return false;
    const int version = server.getLSBVersion();
    TDOASettings record;
    runOnDocumentThread([&] {
        TDOAModel *model = getDocument()->getTDOAModel();
        // The settings are copied after the version change, so the record includes its effect.
        // record is filled by reference and sent right after, which relies on
        // runOnDocumentThread() returning only once the lambda is done.
        model->changeLsbVersion(getDocument()->getNodesModel()->getAnchors(), version);
        record = model->getSettings();
    });
    // The client reports a settings write that did not happen as a warning; for this job
    // the settings not reaching the server is a failed upload.
    if (sendError(getApi()->writeTDOASettings(record)) >= ApiError::Warning)
        return false;
    sendMessage1(end, 1, 1);
    sendMessage2(end, false);
    return true;
}
