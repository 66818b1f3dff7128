/*
 * Reads a saved project on the job's own thread and fills the document's models from it. run()
 * calls the loaders in a fixed order; most take one parsed table from the read-ahead, report its
 * errors, put back change flags and hand the items to a model. Several tables stay in members
 * because later loaders look things up in them: areas for anchors, zones and coverage, floor plans
 * for images, nodes for parameters. A loader that returns false, or a stop, makes run() skip the
 * loaders after it, yet the clean-up and sendFinished() are still reached.
 */
#include "storage/loadfiletransfer.h"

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
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/imagemanager.h"
#include "project/autosaveservice.h"
#include "project/recentdatamanager.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "storage/filereadahead.h"

#include <QDir>
#include <QJsonObject>

#include <memory>

namespace {

const QString kChangedFlags = QStringLiteral("changed_flags");

// An auto-saved project keeps each item's change flags in its bag; they go back to the
// item and the entry never stays behind. Returns the flags found (0 without any).
int restoreChangedFlags(IProperties *item)
{
    const int flags = item->take(kChangedFlags).toInt();
    // Zero leaves the item's own flags untouched instead of clearing them; loadCoverage() relies
    // on the returned value to tell what was stored.
    if (flags != 0)
        item->setChangedFlags(flags);
    return flags;
}

// Overload for a whole table. The inner call picks the single-item function above, so Item has to
// be a complete type derived from IProperties.
template <class Item>
void restoreChangedFlags(const QHash<QString, Item *> &items)
{
    for (Item *item : items)
        restoreChangedFlags(item);
}

} // namespace

LoadFileTransfer::LoadFileTransfer(Document *document)
    : ITransfer(document)
{
    // Matches the fifteen loaders that announce a title, from loadLocations() to
    // loadTDOASettings(); openAssociations() and loadProjectInfo() announce none. Adding or
    // removing such a loader changes this number. For an auto-save file the parameters and the
    // neighbours return before their messages, so thirteen announce themselves.
    setStepTotal(15);
    // Emitted on the job's thread; the store takes the bytes on its own (GUI) thread.
    connect(this, &LoadFileTransfer::imageDataReceived, ImageManager::getInstance(),
            &ImageManager::onDataReceived);
}

LoadFileTransfer::~LoadFileTransfer()
{
    // The base destructor waits for run(); wait here first so the tables are not torn down
    // under a running load.
    stop();
    wait();
    // run() deletes this itself before it returns, so the pointer is normally null by now, and
    // deleting null does nothing.
    delete m_actions;
    m_actions = nullptr;
}

QString LoadFileTransfer::getTitle() const
{
    // Nothing of the project is known before it is read but the file it comes from.
    const Document *document = getDocument();
    const QString path = document ? document->getProjectProperty(QStringLiteral("filepath")) : QString();
    return tr("Loading project: ") + (path.isEmpty() ? ITransfer::getTitle() : QDir::toNativeSeparators(path));
}

QString LoadFileTransfer::getAction() const
{
    return tr("Loading");
}

void LoadFileTransfer::run()
{
    const QString path = getDocument()->getProjectProperty(QStringLiteral("filepath"));
    // The members and the images are read side by side in pool threads while this thread
    // hands them over in order.
    m_readAhead = std::make_unique<FileReadAhead>(path);
    // Owned by this function, while m_actions only gets the raw pointer. That is why m_actions is
    // deleted at the end of run(), before the connector goes out of scope.
    auto connector = std::make_unique<FileConnector>(path, FileConnector::eRead);
    m_actions = new FileActions(connector.get());

    bool ok = true;
    // Runs one loader and remembers the outcome. Once ok is false it stays false: if isBreak()
    // turns true during loadAnchors(), that loader may still finish, but the next call sets ok to
    // false without entering loadTrackables(), and the later calls return at once.
    const auto step = [&](bool (LoadFileTransfer::*load)()) {
        if (!ok)
            return;
        ok = !isBreak() && (this->*load)();
    };
    // The order carries dependencies: floor plans come before their images, areas before anchors,
    // zones and coverage, and nodes before their parameters. Moving a loader ahead of the table it
    // reads would make it work on an empty one.
    step(&LoadFileTransfer::loadLocations);
    step(&LoadFileTransfer::loadSubLocations);
    step(&LoadFileTransfer::loadFloorPlans);
    step(&LoadFileTransfer::loadImages);
    step(&LoadFileTransfer::loadAnchors);
    step(&LoadFileTransfer::loadTrackables);
    step(&LoadFileTransfer::loadAssociations);
    step(&LoadFileTransfer::loadNodes);
    step(&LoadFileTransfer::loadParameters);
    // These three cannot fail the load, so they run outside step() and the stop is tested by hand.
    // openAssociations() needs four tables filled by now: associations, nodes, anchors and
    // trackables.
    if (ok && !isBreak()) {
        loadNeighbors();
        openAssociations();
        checkDuplication(ApiError::Read);
    } else {
        ok = false;
    }
    step(&LoadFileTransfer::loadZones);
    step(&LoadFileTransfer::loadCoverage);
    step(&LoadFileTransfer::loadITDiagram);
    step(&LoadFileTransfer::loadTDOASchedules);
    step(&LoadFileTransfer::loadTDOASettings);

    // Only a complete load gets here with ok set, so a failed or stopped one does not mark the
    // document as loaded from a file.
    if (ok)
        loadProjectInfo(connector->getJsonDocument(FileActions::ProjectInfoMember).object());

    // The associations serve only to join nodes, anchors and trackables, and no model receives
    // them, so they are deleted here after success and failure alike. Clearing the table keeps
    // dangling pointers out of it.
    qDeleteAll(m_associations);
    m_associations.clear();
    // Waits for readers still running after a stop and destroys what was not taken.
    m_readAhead.reset();
    sendFinished(ok);
    delete m_actions;
    m_actions = nullptr;
}

void LoadFileTransfer::loadProjectInfo(const QJsonObject &info)
{
    Document *document = getDocument();
    // Edits a local copy and puts it back in one call, so properties not listed below, such as
    // "filepath", survive, and the document does not get the unfiltered "url" in between.
    IProperties properties = document->getProperties();
    // A key missing from the file, or one that holds no string, yields an empty string, which
    // replaces whatever the document had under that name.
    for (const char *key : {"url", "project", "company", "login", "location"})
        properties.insert(QString::fromLatin1(key), info.value(QLatin1String(key)).toString());
    // A file an older run wrote may hold the server address with a password written into
    // it: the project goes on without it (a password belongs with the credentials only).
    properties.insert(QStringLiteral("url"),
                      RecentDataManager::withoutPassword(properties.getString(QStringLiteral("url"))));
    document->setProperties(properties);
    document->setLoadFromFile();
}

// Sets the pattern the other table loaders follow: take the table, report its errors, and give up
// only from Critical upwards. Lesser errors are reported and the items that were read are still
// used.
bool LoadFileTransfer::loadLocations()
{
    const QString title = tr("Sites");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_locations = m_readAhead->takeLocations(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        // No model has the items yet at this point, so they are still this object's to delete. The
        // table is emptied too, since it is a member and would otherwise keep pointers to deleted
        // items.
        qDeleteAll(m_locations);
        m_locations.clear();
        return false;
    }
    // Done before the hand-over, so the model receives items that already carry their flags and no
    // longer hold the stored entry.
    restoreChangedFlags(m_locations);
    QList<Location *> list = m_locations.values();
    getDocument()->getPlaceModel()->takeLocations(list);
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadSubLocations()
{
    const QString title = tr("Areas");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_subLocations = m_readAhead->takeSubLocations(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(m_subLocations);
        m_subLocations.clear();
        return false;
    }
    restoreChangedFlags(m_subLocations);
    // The table stays in use after this call: anchors, zones and coverage layers are matched
    // against it by later loaders.
    handOverSubLocations(m_subLocations, tr("Parent (site) is not found"));
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadFloorPlans()
{
    const QString title = tr("Floorplans");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_floorPlans = m_readAhead->takeFloorPlans(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(m_floorPlans);
        m_floorPlans.clear();
        return false;
    }
    restoreChangedFlags(m_floorPlans);
    handOverFloorPlans(m_floorPlans);
    sendMessages(title, false);
    return true;
}

// Works through the plans left by loadFloorPlans(), fetching the bytes for each one that names an
// entry and passing them both to the plan and to the image store. A plan without an entry is
// skipped and simply gets no picture.
bool LoadFileTransfer::loadImages()
{
    const QString title = tr("Loading Images...");
    const int total = m_floorPlans.size();
    sendMessage1(title, 0, total);
    sendMessage2(title, true);
    // Counts plans already dealt with, skipped ones included: three plans report 0, 1 and 2 of 3,
    // and the call after the loop reports 3 of 3.
    int i = 0;
    for (FloorPlan *plan : qAsConst(m_floorPlans)) {
        sendMessage1(tr("Image: ") + plan->getDisplayName(), i++, total);
        const QString url = plan->getUrl();
        // A crash copy names the picture's entry beside the plan's "url"; the name stays with
        // the file, not with the plan.
        const QString entry = plan->imageEntry();
        plan->remove(FloorPlan::ImageEntryKey);
        if (entry.isEmpty())
            continue;
        ApiError error;
        QByteArray bytes;
        // The pool threads may have no result for this entry; then it is read here directly
        // through m_actions. Both ways fill the same error, so one check below covers them.
        if (!m_readAhead->takeImage(entry, &bytes, &error))
            bytes = m_actions->readImageData(entry, &error);
        if (sendError(error) >= ApiError::Critical)
            return false;
        // Also reached after an error below Critical, with whatever bytes were obtained, even
        // none.
        plan->setImageData(bytes);
        QString type;
        // The type comes from the name's ending, not from the bytes, and the url wins over the
        // entry. A url ending in ".PDF" gives "pdf"; an empty url with an entry ending in ".svg"
        // gives "svg"; a ".png" leaves the type empty.
        const QString named = url.isEmpty() ? entry : url;
        if (named.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            type = QStringLiteral("pdf");
        else if (named.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
            type = QStringLiteral("svg");
        emit imageDataReceived(plan->getUID(), bytes, type, QSize(plan->getWidth(), plan->getHeight()));
    }
    sendMessage1(title, total, total);
    sendMessage2(title, false);
    return true;
}

bool LoadFileTransfer::loadAnchors()
{
    const QString title = tr("WIN Anchors");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_anchors = m_readAhead->takeAnchors(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(m_anchors);
        m_anchors.clear();
        return false;
    }
    restoreChangedFlags(m_anchors);
    // Needs the areas loaded before. m_anchors is kept for openAssociations() and for the TDOA
    // settings.
    handOverAnchors(m_anchors, m_subLocations);
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadTrackables()
{
    const QString title = tr("Trackables");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_trackables = m_readAhead->takeTrackables(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(m_trackables);
        m_trackables.clear();
        return false;
    }
    restoreChangedFlags(m_trackables);
    getDocument()->getNodesModel()->setTrackableObjects(m_trackables.values());
    sendMessages(title, false);
    return true;
}

// Only fills the table. The links are made later by openAssociations(), because the nodes are not
// loaded yet.
bool LoadFileTransfer::loadAssociations()
{
    const QString title = tr("Associations");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_associations = m_readAhead->takeAssociations(&errors);
    if (sendErrors(errors) >= ApiError::Critical)
        return false; // the table is emptied at the end of run()
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadNodes()
{
    const QString title = tr("Nodes");
    sendMessages(title, true);
    QList<ApiError> errors;
    m_nodes = m_readAhead->takeNodes(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(m_nodes);
        m_nodes.clear();
        return false;
    }
    restoreChangedFlags(m_nodes);
    handOverNodes(m_nodes);
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadParameters()
{
    if (AutoSaveService::GetInstance()->isAutoSaveFile(getDocument()))
        return true; // the auto-save file holds no parameters
    const QString title = tr("Parameters");
    sendMessages(title, true);
    QVector<FileActions::NodeParameterRecord> records;
    if (sendError(m_readAhead->takeParameters(&records)) >= ApiError::Critical)
        return false;
    // The records are read apart from the nodes and matched to them only here, so m_nodes must
    // already be filled.
    FileActions::applyParameters(records, m_nodes);
    sendMessages(title, false);
    return true;
}

// Returns true on every path, and run() ignores the result: a project without usable neighbours
// still opens.
bool LoadFileTransfer::loadNeighbors()
{
    if (AutoSaveService::GetInstance()->isAutoSaveFile(getDocument()))
        return true; // nor neighbours
    const QString title = tr("Neighbors");
    sendMessages(title, true);
    QJsonDocument neighbors;
    // A missing or unreadable neighbours member is not worth a report: the lists are
    // collected again from the nodes.
    const ApiError error = m_readAhead->takeNeighbors(&neighbors);
    if (error.getLevel() == ApiError::NoError && !neighbors.isEmpty())
        getDocument()->setNeighbors(neighbors);
    sendMessages(title, false);
    return true;
}

void LoadFileTransfer::openAssociations()
{
    attachAssociations({m_associations, m_nodes, m_anchors, m_trackables},
                       tr("Parent (win anchor) for node (mac: %1) is not found"));
}

bool LoadFileTransfer::loadZones()
{
    const QString title = tr("Zones");
    sendMessages(title, true);
    QList<ApiError> errors;
    // A local table is enough, as no later loader looks up zones; once setZones() has them this
    // function keeps nothing.
    QHash<QString, Zone *> zones = m_readAhead->takeZones(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(zones);
        return false;
    }
    restoreChangedFlags(zones);
    // Comes before setZones(), so the zones are checked against the loaded areas before the model
    // gets them.
    checkZones(zones, m_subLocations);
    getDocument()->getZoneModel()->setZones(zones);
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadCoverage()
{
    const QString title = tr("Coverage");
    sendMessages(title, true);
    QList<ApiError> errors;
    const CoverageLayers coverage = m_readAhead->takeCoverage(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(coverage.layers);
        return false;
    }
    CoverageModel *model = getDocument()->getCoverageModel();
    model->setMaxConnectorLength1D(coverage.maxConnectorLength1DMm);
    model->setMaxConnectorLength2D(coverage.maxConnectorLength2DMm);
    // The model takes every layer as a new one. An auto-saved layer keeps the flags it had
    // before the crash: one the server already holds would otherwise be sent again, as a
    // copy under a new uid.
    const bool autoSaved = AutoSaveService::GetInstance()->isAutoSaveFile(getDocument());
    for (CoverageLayer *layer : coverage.layers) {
        // Read before the insert, because the entry is gone from the layer afterwards and the
        // value is needed again below.
        const int flags = restoreChangedFlags(layer);
        if (!m_subLocations.contains(layer->getString(QStringLiteral("sublocation_uid")))) {
            dropItem(layer, tr("Parent (area) is not found"), layer->getString(QStringLiteral("type")));
            continue;
        }
        model->insertLayer(this, layer, false);
        // Sets the flags even when they are 0, unlike restoreChangedFlags(): a layer stored
        // without changes must go back to 0 after insertLayer() has treated it as new.
        if (autoSaved)
            layer->setChangedFlags(flags);
    }
    model->clearFileChanges();
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadITDiagram()
{
    const QString title = tr("IT Infrastructure");
    sendMessages(title, true);
    QList<ApiError> errors;
    const QHash<QString, ITDiagramItem *> items = m_readAhead->takeITDiagramItems(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(items);
        return false;
    }
    restoreChangedFlags(items);
    ITDiagramModel *model = getDocument()->getITDiagramModel();
    model->clearFileChanges();
    model->setItems(items);
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadTDOASchedules()
{
    const QString title = tr("TDOA Schedules");
    sendMessages(title, true);
    QList<ApiError> errors;
    const QHash<QString, TDOASchedule *> schedules = m_readAhead->takeTDOASchedules(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(schedules);
        return false;
    }
    restoreChangedFlags(schedules);
    // values() of a QHash comes in no particular order, so the model cannot count on the order of
    // the schedules in the file.
    getDocument()->getTDOAModel()->setSchedules(schedules.values());
    sendMessages(title, false);
    return true;
}

bool LoadFileTransfer::loadTDOASettings()
{
    const QString title = tr("TDOA Settings");
    sendMessages(title, true);
    ApiError error;
    m_settings = m_readAhead->takeTDOASettings(&error);
    if (sendError(error) >= ApiError::Critical)
        return false;
    TDOAModel *model = getDocument()->getTDOAModel();
    model->setSettings(m_settings, false);
    const QString object = getObjectDisplayName(QStringLiteral("TDOA parameters"));
    // The settings are already in the model when it checks them. Each complaint goes out as a
    // Warning, which is below Critical, and the result is not looked at, so odd settings are
    // reported without stopping the load.
    for (const QString &text : model->validate())
        sendError(ApiError(text, object, tr("Read TDOA settings"), ApiError::Warning, ApiError::Read));
    m_settings = model->getSettings();
    m_settings.anchorsFromDevices(m_anchors.values());
    sendMessages(title, false);
    return true;
}
