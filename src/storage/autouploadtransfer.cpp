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
    stop();
    wait();
    serverAssociations.clear();
}

QString AutoUploadTransfer::getTitle() const
{
    return tr("Upload auto-saved project");
}

void AutoUploadTransfer::run()
{
    m_failed = false;
    serverAssociations.clear();
    m_removedAreas.clear();
    onStarted();

    const QSet<QString> siteUids = uploadLocations();
    const QSet<QString> areaUids = uploadSubLocations(siteUids);
    uploadFloorPlans(areaUids);
    reportUnsentZones();
    readAssociations();
    QList<QMap<QString, QVariant>> entries = uploadAnchors(areaUids);
    entries += uploadTrackables();
    uploadNodes();
    openAssociations(entries);
    uploadCoverage(areaUids);
    uploadITDiagram(areaUids);
    uploadTDOASchedules();
    uploadTDOASettings();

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

template <class Item>
AutoUploadTransfer::Request AutoUploadTransfer::send(Item *item, ApiError (ApiProject::*insert)(Item *),
                                                     ApiError (ApiProject::*update)(Item *),
                                                     ApiError (ApiProject::*remove)(Item *), int *level)
{
    const Request request = requestFor(item);
    ApiError error;
    switch (request) {
    case NoRequest:
        break;
    case Post:
        error = (getApi()->*insert)(item);
        break;
    case Put:
        error = (getApi()->*update)(item);
        break;
    case Delete:
        error = deleted((getApi()->*remove)(item));
        break;
    }
    const int reported = report(error);
    if (level)
        *level = reported;
    return request;
}

ApiError AutoUploadTransfer::deleted(const ApiError &error)
{
    if (error.getLevel() < ApiError::Warning || !isAlreadyGone(error))
        return error;
    return ApiError(error, error.getObject(), error.getName(), ApiError::Warning, ApiError::Delete, error.getDoc());
}

int AutoUploadTransfer::report(const ApiError &error)
{
    const int reported = sendError(error);
    if (reported >= ApiError::Error)
        m_failed = true;
    return reported;
}

template <class Item>
bool AutoUploadTransfer::removeFromServer(Item *item, ApiError (ApiProject::*remove)(Item *))
{
    // An item still flagged inserted never reached the server.
    if (item->isInserted())
        return true;
    return report(deleted((getApi()->*remove)(item))) < ApiError::Error;
}

bool AutoUploadTransfer::removeArea(SubLocation *area)
{
    // Its later steps pass the area's items over: they are dealt with here.
    m_removedAreas.insert(area->getUID());
    const Document *document = getDocument();
    AreaContents contents;
    runOnDocumentThread([&] { contents = AreaContents::of(document, area); });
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
    return gone && removeFromServer(area, &ApiProject::deleteSubLocation);
}

template <class Item>
bool AutoUploadTransfer::sendReindexed(Item *item, ApiError (ApiProject::*insert)(Item *),
                                       ApiError (ApiProject::*update)(Item *), ApiError (ApiProject::*remove)(Item *))
{
    const QString formerUid = item->getUID();
    int level = 0;
    const Request request = send(item, insert, update, remove, &level);
    const bool refused = request == Post && level >= ApiError::Critical;
    if (request == Post && !refused && item->getUID() != formerUid) {
        Document *document = getDocument();
        runOnDocumentThread([document, item, formerUid] { document->reindex(item, formerUid); });
    }
    return !refused && !item->isDeleted();
}

QSet<QString> AutoUploadTransfer::uploadLocations()
{
    const QString text = tr("Upload sites...");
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
            if (!areasGone)
                continue;
        }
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
    // Plans without a name, a file or a picture cannot be sent and take no place in the count.
    QList<FloorPlan *> plans;
    for (FloorPlan *plan : getDocument()->getPlaceModel()->getFloorPlans()) {
        if (!plan->getString(QStringLiteral("display_name")).isEmpty()
            && !plan->getString(QStringLiteral("filename")).isEmpty() && !plan->getImageData().isNull())
            plans.append(plan);
    }
    const int count = plans.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        FloorPlan *plan = plans.at(i);
        const QString name = plan->getString(QStringLiteral("display_name"));
        sendMessage1(name, i, count);
        const QString areaUid = plan->getString(QStringLiteral("sublocation_uid"));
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

void AutoUploadTransfer::reportUnsentZones()
{
    // Zones are not uploaded from a recovered project; their pending changes must not be
    // taken for sent, or the download that follows a successful upload would drop them.
    QStringList names;
    for (const Zone *zone : getDocument()->getZoneModel()->getZones()) {
        // The zones of a deleted area went with it.
        if (requestFor(zone) != NoRequest && !m_removedAreas.contains(zone->getSubLocationUID()))
            names << zone->getName();
    }
    if (names.isEmpty())
        return;
    sendError(ApiError(tr("The changes of %n zone(s) were not uploaded", nullptr, names.size()),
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
        const QString anchorUid = record->getString(kWinUid);
        const QString trackableUid = record->getString(kObjUid);
        if (!anchorUid.isEmpty())
            serverAssociations.insert(anchorUid, mac);
        if (!trackableUid.isEmpty())
            serverAssociations.insert(trackableUid, mac);
    }
    qDeleteAll(records);
}

QMap<QString, QVariant> AutoUploadTransfer::closeChangedAssociation(const QString &ownerUid, const DataNode *node,
                                                                    bool anchor)
{
    const auto close = [&] {
        // A close the server cannot do is reported but never fails the run: it may have
        // closed the association already.
        sendError(anchor ? getApi()->closeWinAssociation(ownerUid) : getApi()->closeToAssociation(ownerUid));
    };
    if (!node) {
        if (serverAssociations.contains(ownerUid))
            close();
        return {};
    }
    const QString nodeMac = node->getMac();
    if (serverAssociations.value(ownerUid) == nodeMac)
        return {};
    close();
    return {{anchor ? kWinUid : kObjUid, ownerUid}, {kMac, nodeMac}};
}

QList<QMap<QString, QVariant>> AutoUploadTransfer::uploadAnchors(const QSet<QString> &areaUids)
{
    const QString text = tr("Upload anchors...");
    const QList<Anchor *> anchors = getDocument()->getNodesModel()->getAnchors();
    const int count = anchors.size();
    QList<QMap<QString, QVariant>> entries;
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        Anchor *anchor = anchors.at(i);
        sendMessage1(anchor->getString(kName), i, count);
        if (anchor->getChangedFlags() == 0)
            continue;
        if (!areaUids.contains(anchor->getSubLocationUID())) {
            if (!m_removedAreas.contains(anchor->getSubLocationUID()))
                qDebug() << "AutoUploadTransfer::uploadAnchors: Anchor area not found"
                         << ", Anchor:" << anchor->getString(kName) << ", Area UID:" << anchor->getSubLocationUID();
            continue;
        }
        sendReindexed(anchor, &ApiProject::insertAnchor, &ApiProject::updateAnchor, &ApiProject::deleteAnchor);
        if (anchor->isDeleted())
            continue;
        const QMap<QString, QVariant> entry = closeChangedAssociation(anchor->getUID(), anchor->getChildNode(), true);
        if (!entry.isEmpty())
            entries.append(entry);
    }
    sendMessagesFinish(text, count);
    return entries;
}

QList<QMap<QString, QVariant>> AutoUploadTransfer::uploadTrackables()
{
    const QString text = tr("Upload trackables...");
    const QList<TrackableObject *> trackables = getDocument()->getNodesModel()->getAllTracks();
    const int count = trackables.size();
    QList<QMap<QString, QVariant>> entries;
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        TrackableObject *trackable = trackables.at(i);
        sendMessage1(trackable->getString(kName), i, count);
        if (trackable->getChangedFlags() == 0)
            continue;
        send(trackable, &ApiProject::insertTrackable, &ApiProject::updateTrackable, &ApiProject::deleteTrackable);
        if (trackable->isDeleted())
            continue;
        const QMap<QString, QVariant> entry =
            closeChangedAssociation(trackable->getUID(), trackable->getChildNode(), false);
        if (!entry.isEmpty())
            entries.append(entry);
    }
    sendMessagesFinish(text, count);
    return entries;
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

void AutoUploadTransfer::openAssociations(const QList<QMap<QString, QVariant>> &entries)
{
    const QString text = tr("Upload associations...");
    const int count = entries.size();
    sendMessagesStart(text, 0);
    for (int i = 0; i < count && !isBreak(); ++i) {
        const QMap<QString, QVariant> &entry = entries.at(i);
        const QString mac = entry.value(kMac).toString();
        sendMessage1(mac, i, count);
        const QString anchorUid = entry.value(kWinUid).toString();
        const QString trackableUid = entry.value(kObjUid).toString();
        if (!anchorUid.isEmpty())
            reportOpen(getApi()->openWinAssociation(anchorUid, mac));
        if (!trackableUid.isEmpty())
            reportOpen(getApi()->openToAssociation(trackableUid, mac));
    }
    sendMessagesFinish(text, count);
}

void AutoUploadTransfer::reportOpen(const ApiError &error)
{
    if (sendError(error) >= ApiError::Error)
        m_failed = true;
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
    const TDOASettings settings(getDocument()->getTDOAModel()->getSettings());
    // The client reports a settings write that did not happen as a warning. Here the
    // recovered settings exist nowhere else: the upload has failed, so that the shell keeps
    // the recovered document instead of downloading the server's settings over it.
    ApiError error = getApi()->writeTDOASettings(settings);
    if (error.getLevel() != ApiError::NoError)
        error.setLevel(ApiError::Error);
    if (sendError(error) >= ApiError::Error)
        m_failed = true;
    sendMessagesFinish(text, 1);
}
