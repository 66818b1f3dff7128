/*
 * Runs a download as one chain of steps, in which a failed step or a requested break makes the
 * remaining steps be skipped. The list steps share a pattern: announce the title, read a hash,
 * then either destroy its items on a failed read or hand them to the document. The member hashes
 * stay filled after the hand-over because later steps look up areas, nodes, anchors and trackables
 * in them, so the order of the calls in run() matters. The association records stay with this
 * object instead and are destroyed when the run ends.
 */
#include "storage/downloadtransfer.h"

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
#include "document/position.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/apiproject.h"

#include <QJsonObject>

namespace {

// The "ts" of a trackable's newest position: an ISO text with a fraction of a second
// (the server writes a blank between date and time and may leave out the zone), or whole
// seconds since 1970. Anything else gives an invalid time.
QDateTime positionTime(const QVariant &ts)
{
    // Only a string is taken as ISO text. A string of ten digits is therefore not read as seconds:
    // it is too short for the check below and gives an invalid time.
    if (ts.userType() == QMetaType::QString) {
        QString text = ts.toString();
        // A date, a separator and a time to the second take 19 characters, so a text that stops
        // there is refused, while one ending in ".5" has 21 and passes. The check also keeps index
        // 10 below inside the text.
        if (text.size() < 20)
            return QDateTime();
        text[10] = QLatin1Char('T');
        // Without a zone mark Qt would read the text as local time; the added "Z" makes it UTC.
        if (!text.endsWith(QLatin1Char('Z')))
            text += QLatin1Char('Z');
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    }
    bool ok = false;
    const qlonglong seconds = ts.toLongLong(&ok);
    // The result is in local time while the text form gives UTC. Comparing the two still works,
    // because QDateTime compares instants.
    return ok ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime();
}

} // namespace

DownloadTransfer::DownloadTransfer(Document *document)
    : ITransfer(document)
{
}

DownloadTransfer::~DownloadTransfer()
{
    // The stop request comes first, as wait() alone would last as long as the whole download. Both
    // belong in this destructor, while the member hashes that run() uses still exist.
    stop();
    wait();
}

QString DownloadTransfer::getTitle() const
{
    return tr("Downloading project: ") + ITransfer::getTitle();
}

QString DownloadTransfer::getAction() const
{
    return tr("Downloading");
}

void DownloadTransfer::run()
{
    onStarted();
    bool ok = true;
    // Once ok is false it stays false, so the later calls fall through without reading. The break
    // is checked before each load, which means a stopped run also ends with ok false.
    const auto step = [&](bool (DownloadTransfer::*load)()) {
        if (!ok)
            return;
        ok = !isBreak() && (this->*load)();
    };
    step(&DownloadTransfer::loadLocations);
    step(&DownloadTransfer::loadSubLocations);
    step(&DownloadTransfer::loadFloorPlans);
    step(&DownloadTransfer::loadAnchors);
    step(&DownloadTransfer::loadTrackableObjects);
    step(&DownloadTransfer::loadAssociations);
    step(&DownloadTransfer::loadNodes);
    // Associations link nodes to anchors and trackables, so this has to wait until those hashes
    // are filled. The result of openAssociations() is not looked at: an association that cannot be
    // opened does not end the run.
    if (ok) {
        openAssociations();
        checkDuplication(ApiError::Read);
    }
    step(&DownloadTransfer::loadZones);
    step(&DownloadTransfer::loadCoverage);
    step(&DownloadTransfer::loadITDiagram);
    step(&DownloadTransfer::loadTDOASchedules);
    step(&DownloadTransfer::loadTDOASettings);
    step(&DownloadTransfer::loadParamConfig);
    if (ok)
        ok = !isBreak() && loadWsHost();

    // Reached on success, failure and break alike, so the association records are released on
    // every path. They must live until here, after openAssociations() has used them.
    qDeleteAll(m_associations);
    m_associations.clear();
    sendFinished(ok);
    onFinished();
}

bool DownloadTransfer::loadLocations()
{
    const QString title = tr("Sites");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_locations = getApi()->readLocations(&errors);
    // The items are destroyed only on this path. After the hand-over below this class no longer
    // deletes them, though m_locations still holds the pointers.
    if (!reportRead(errors)) {
        qDeleteAll(m_locations);
        m_locations.clear();
        return false;
    }
    QList<Location *> list = m_locations.values();
    getDocument()->getPlaceModel()->takeLocations(list);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadSubLocations()
{
    const QString title = tr("Areas");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_subLocations = getApi()->readSubLocations(&errors);
    if (!reportRead(errors)) {
        qDeleteAll(m_subLocations);
        m_subLocations.clear();
        return false;
    }
    // The areas must follow the sites, since this step looks for each area's parent site and uses
    // the text for one that has none.
    handOverSubLocations(m_subLocations, tr("Parent (location) is not found"));
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadFloorPlans()
{
    const QString title = tr("Floorplans");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_floorPlans = getApi()->readFloorPlans(&errors);
    if (!reportRead(errors)) {
        qDeleteAll(m_floorPlans);
        m_floorPlans.clear();
        return false;
    }
    handOverFloorPlans(m_floorPlans);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadAnchors()
{
    const QString title = tr("Anchors");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_anchors = getApi()->readAnchors(&errors);
    if (!reportRead(errors)) {
        qDeleteAll(m_anchors);
        m_anchors.clear();
        return false;
    }
    // m_subLocations goes along so that the anchors can be matched with their areas;
    // loadSubLocations() must have run before.
    handOverAnchors(m_anchors, m_subLocations);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadTrackableObjects()
{
    const QString title = tr("Trackables");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_trackables = getApi()->readTrackables(&errors);
    if (!reportRead(errors)) {
        qDeleteAll(m_trackables);
        m_trackables.clear();
        return false;
    }
    getDocument()->getNodesModel()->setTrackableObjects(m_trackables.values());
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadAssociations()
{
    const QString title = tr("Associations");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_associations = getApi()->readAssociations(&errors);
    if (!reportRead(errors))
        return false; // the records are destroyed at the end of run()
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadNodes()
{
    const QString title = tr("Nodes");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_nodes = getApi()->readNodes(ApiProject::Mac, &errors);
    if (!reportRead(errors)) {
        qDeleteAll(m_nodes);
        m_nodes.clear();
        return false;
    }
    handOverNodes(m_nodes);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::openAssociations()
{
    // The records refer to nodes by MAC, which is why loadNodes() asks for the nodes with
    // ApiProject::Mac. The text's %1 is the place for the MAC that was not found.
    attachAssociations({m_associations, m_nodes, m_anchors, m_trackables},
                       tr("Association: Node (MAC: %1) is not found"));
    return true;
}

bool DownloadTransfer::loadZones()
{
    const QString title = tr("Zones");
    sendMessages(title, true);
    QList<ApiError> errors;
    QHash<QString, Zone *> zones = getApi()->readZones(&errors);
    if (!reportRead(errors)) {
        qDeleteAll(zones);
        return false;
    }
    // The check comes before setZones(), so the model gets the hash as the check leaves it.
    checkZones(zones, m_subLocations);
    getDocument()->getZoneModel()->setZones(zones);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadCoverage()
{
    const QString title = tr("Coverage");
    sendMessages(title, true);
    QList<ApiError> errors;
    const QHash<QString, CoverageLayer *> layers = getApi()->readCoverage(&errors);
    if (!reportRead(errors)) {
        qDeleteAll(layers);
        return false;
    }
    QList<CoverageLayer *> kept;
    for (CoverageLayer *layer : layers) {
        // After a break the remaining layers are kept unchecked instead of being dropped. Every
        // layer thus ends up either dropped or in the model, and the next step ends the run as
        // failed.
        if (!isBreak() && !m_subLocations.contains(layer->getString(QStringLiteral("sublocation_uid"))))
            dropItem(layer, tr("Parent (area) is not found"), layer->getString(QStringLiteral("type")));
        else
            kept.append(layer);
    }
    getDocument()->getCoverageModel()->setCoverage(kept);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadITDiagram()
{
    const QString title = tr("IT Infrastructure");
    sendMessages(title, true);
    QList<ApiError> errors;
    QHash<QString, ITDiagramItem *> items = getApi()->readITDiagramItems(&errors);
    // A server without an IT diagram answers 404: there is simply nothing to load.
    if (!errors.isEmpty() && errors.first().getStatusCode() == 404 && !isBreak()) {
        // This stands before reportRead(), so the 404 is not handled as a failed read. The model
        // is left as it was, and the run goes on.
        qDeleteAll(items);
        return true;
    }
    if (!reportRead(errors)) {
        qDeleteAll(items);
        return false;
    }
    for (auto it = items.begin(); it != items.end() && !isBreak();) {
        ITDiagramItem *item = it.value();
        if (m_subLocations.contains(item->getAreaUID())) {
            ++it;
            continue;
        }
        // The entry leaves the hash before the item is dropped, so setItems() below cannot receive
        // it. erase() returns the next position, which is why only the other branch advances the
        // iterator. Items not reached because of a break stay in the hash and go to the model.
        it = items.erase(it);
        dropItem(item, tr("Parent (area) is not found"), item->getType());
    }
    getDocument()->getITDiagramModel()->setItems(items);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadTDOASchedules()
{
    const QString title = tr("TDOA Schedules");
    sendMessages(title, true);
    QList<ApiError> errors;
    const QHash<QString, TDOASchedule *> schedules = getApi()->readSchedules(&errors);
    if (!reportRead(errors)) {
        qDeleteAll(schedules);
        return false;
    }
    getDocument()->getTDOAModel()->setSchedules(schedules.values());
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadTDOASettings()
{
    const QString title = tr("TDOA Settings");
    sendMessages(title, true);
    if (!readServerSettings(&m_settings, true) || isBreak())
        return false;
    TDOAModel *model = getDocument()->getTDOAModel();
    model->setSettings(m_settings, false);
    const QString object = getObjectDisplayName(QStringLiteral("TDOA parameters"));
    // What validate() finds is sent as warnings and does not change the result of this step.
    for (const QString &text : model->validate()) {
        if (isBreak())
            break;
        sendError(ApiError(text, object, tr("Read TDOA settings"), ApiError::Warning, ApiError::Read));
    }
    // The settings are read back after validate(), so the anchors are worked on with the values
    // the model now holds. m_anchors must already be filled.
    m_settings = model->getSettings();
    m_settings.anchorsFromDevices(m_anchors.values());
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadParamConfig()
{
    const QString title = tr("Parameters Configuration");
    sendMessages(title, true);
    sendMessages(title, false);
    return true;
}

bool DownloadTransfer::loadWsHost()
{
    ApiError error;
    const QString host = getApi()->getWsHost(&error);
    // Only a level of Critical or above fails the step; a lesser error is sent and the host is
    // stored as it was returned.
    if (sendError(error) >= ApiError::Critical || isBreak())
        return false;
    updateLastHeard();
    IProperties properties = getDocument()->getProperties();
    properties.insert(QStringLiteral("wsstream"), host);
    getDocument()->setProperties(properties);
    return true;
}

// Moves a node's time forward only. With a node last heard at 10:00, a position from 10:05 sets
// 10:05, and one from 09:55 changes nothing. A trackable without a child node, without "ts" or
// with an unreadable time is passed over.
bool DownloadTransfer::updateLastHeard()
{
    for (TrackableObject *trackable : qAsConst(m_trackables)) {
        if (isBreak())
            break;
        DataNode *node = trackable->getChildNode();
        if (!node)
            continue;
        const Position position = trackable->getPosition();
        if (!position.contains(QStringLiteral("ts")))
            continue;
        const QDateTime time = positionTime(position.value(QStringLiteral("ts")));
        if (!time.isValid())
            continue;
        const QDateTime heard = node->getLastHeard();
        if (!heard.isValid() || heard < time)
            node->setLastHeard(time);
    }
    return true;
}
