#include "storage/savefiletransfer.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragelayers.h"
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
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "storage/projectfileclaim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <memory>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QString kUid = QStringLiteral("uid");
const QString kSubLocationUid = QStringLiteral("sublocation_uid");
const QString kLocationUid = QStringLiteral("location_uid");

// An area's plan before a picture is chosen: no picture and no name of its own.
bool isPlaceholderPlan(const FloorPlan *plan)
{
    return plan->getImageData().isEmpty() && plan->getDisplayName().isEmpty();
}

std::function<bool(const QString &, const QString &)> g_renameCheck;

bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}
} // namespace

SaveFileTransfer::SaveFileTransfer(Document *document, const QString &source, const QString &destination)
    : ITransfer(document)
    , m_sourcePath(source)
    , m_destinationPath(destination)
{
    setStepTotal(kStepCount);
}

SaveFileTransfer::~SaveFileTransfer()
{
    stop();
    wait();
}

QString SaveFileTransfer::getTitle() const
{
    // Named by the file it goes to, whatever project it is: a server project's address would
    // say it goes to the server.
    return tr("Saving project: ")
           + (m_destinationPath.isEmpty() ? ITransfer::getTitle() : QDir::toNativeSeparators(m_destinationPath));
}

QString SaveFileTransfer::getAction() const
{
    return tr("Saving");
}

QString SaveFileTransfer::temporaryPath(const QString &destination)
{
    return destination + QStringLiteral(".saving");
}

void SaveFileTransfer::run()
{
    Document *document = getDocument();
    if (!document || m_destinationPath.isEmpty()) {
        sendFinished(false);
        return;
    }

    // The new archive goes to a temporary file beside the destination. The file the save
    // reads from (for a save over it, the destination itself) stays untouched, and the
    // destination is replaced only by a complete archive that has reached the disk.
    const QString writePath = temporaryPath(m_destinationPath);
    QFile::remove(writePath); // left behind by a save that was killed
    // Should this copy be killed before the file is gone again, the next start removes it.
    const ProjectFileClaim::SaveMark mark(writePath);

    m_failed = false;
    m_removedPlaces.clear();
    // The steps read the items on this thread: the live data waits meanwhile.
    markChanging(true);
    bool success = true;
    {
        FileConnector connector(m_sourcePath, writePath);
        connector.setShownWritePath(m_destinationPath);
        FileActions actions(&connector);
        m_connector = &connector;
        m_actions = &actions;

        if (!isBreak())
            checkDuplication(ApiError::Write);

        using Step = bool (SaveFileTransfer::*)();
        const Step steps[] = {&SaveFileTransfer::saveLocations,     &SaveFileTransfer::saveSubLocations,
                              &SaveFileTransfer::saveFloorPlans,    &SaveFileTransfer::saveAnchors,
                              &SaveFileTransfer::saveTrackables,    &SaveFileTransfer::saveNodes,
                              &SaveFileTransfer::saveParameters,    &SaveFileTransfer::saveNeighbors,
                              &SaveFileTransfer::saveAssociations,  &SaveFileTransfer::saveZones,
                              &SaveFileTransfer::saveTDOASchedules, &SaveFileTransfer::saveTDOASettings,
                              &SaveFileTransfer::saveCoverage,      &SaveFileTransfer::saveITDiagram};
        for (Step step : steps) {
            if (isBreak() || !(this->*step)()) {
                success = false;
                break;
            }
        }

        if (success && !isBreak()) {
            QJsonObject info;
            for (const char *key : {"url", "project", "company", "login", "location"})
                info.insert(QLatin1String(key), document->getProjectProperty(QLatin1String(key)));
            connector.putJsonDocument(FileActions::ProjectInfoMember, QJsonDocument(info));
            if (writeFailed()) {
                sendError(ApiError(connector.getErrorText(), getObjectDisplayName(QStringLiteral("Project")),
                                   FileActions::ProjectInfoMember, ApiError::Error, ApiError::Write,
                                   QVariant(info)));
                m_failed = true;
            }
        }
        if (success && !m_failed && !isBreak()) {
            actions.copyRest(QStringLiteral("json"));
            if (writeFailed())
                m_failed = true;
        }
        m_actions = nullptr;
        m_connector = nullptr;
        if (success && !m_failed && !isBreak() && !connector.finishWriting()) {
            sendError(ApiError(connector.getErrorText(), getObjectDisplayName(QStringLiteral("Project")),
                               QFileInfo(m_destinationPath).fileName(), ApiError::Error, ApiError::Write));
            m_failed = true;
        }
        // Otherwise the connector's destruction only closes the file that is given up.
    }
    markChanging(false);
    if (m_failed || isBreak())
        success = false;
    if (success && !replaceDestination(writePath))
        success = false;
    if (!success)
        QFile::remove(writePath);

    // Left-out places of a file project leave the model for good; this is done on the
    // model's own thread so that views never meet an item after it has been destroyed.
    if (document->isLoadFromFile() && !m_removedPlaces.isEmpty()) {
        QList<FloorPlan *> plans;
        QList<SubLocation *> areas;
        QList<Location *> sites;
        for (IProperties *place : qAsConst(m_removedPlaces)) {
            if (auto *plan = dynamic_cast<FloorPlan *>(place))
                plans.append(plan);
            else if (auto *area = dynamic_cast<SubLocation *>(place))
                areas.append(area);
            else if (auto *site = dynamic_cast<Location *>(place))
                sites.append(site);
        }
        // Floor plans first, then areas, then sites: each leaves its parent before the
        // parent goes, so nothing is destroyed twice.
        auto removePlaces = [document, plans, areas, sites]() {
            PlaceModel *model = document->getPlaceModel();
            for (FloorPlan *plan : plans) {
                model->removeFloorPlan(plan);
                delete plan;
            }
            for (SubLocation *area : areas) {
                model->removeSubLocation(area);
                delete area;
            }
            for (Location *site : sites) {
                model->removeLocation(site);
                delete site;
            }
        };
        runOnDocumentThread(removePlaces);
    }
    m_removedPlaces.clear();

    sendFinished(success);
    if (success)
        document->clearFileChanges();
}

bool SaveFileTransfer::replaceDestination(const QString &writePath)
{
    // A file the save replaces, the one read from or another one chosen with "Save as", is
    // kept as the backup. It is linked (or copied) to a temporary name first, so that until
    // the new archive stands under the destination's name both the destination and the
    // older backup are as they were.
    const QString bakPath = FileConnector::backupPath(m_destinationPath);
    const bool keepBackup = QFileInfo(m_destinationPath).isFile() && !samePath(bakPath, m_destinationPath);
    const QString bakWritePath = temporaryPath(bakPath);
    const QString object = getObjectDisplayName(QStringLiteral("Project"));
    const QString name = QFileInfo(m_destinationPath).fileName();
    QString cause;
    std::unique_ptr<ProjectFileClaim::SaveMark> backupMark;
    if (keepBackup) {
        backupMark = std::make_unique<ProjectFileClaim::SaveMark>(bakWritePath);
        QFile::remove(bakWritePath);
        if (!linkOrCopy(m_destinationPath, bakWritePath, &cause)) {
            QFile::remove(bakWritePath);
            sendError(ApiError(tr("The previous project file could not be kept as %1: %2")
                                   .arg(QDir::toNativeSeparators(bakPath), cause),
                               object, name, ApiError::Error, ApiError::Write));
            return false;
        }
    }
    // The new file keeps the mode of the one it replaces. The "user" bits say what this user
    // may do (the administrator may write anything); given back, they would turn into the
    // owner's and make a read-only file writable.
    if (QFile::exists(m_destinationPath)) {
        const QFile::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QFile::setPermissions(writePath, QFile::permissions(m_destinationPath) & ~user);
    }
    // rename(2) replaces the destination in one step: at every instant it is the previous
    // or the complete new file.
    if (!renameOver(writePath, m_destinationPath, &cause)) {
        if (keepBackup)
            QFile::remove(bakWritePath);
        sendError(ApiError(tr("The project file %1 could not be replaced: %2")
                               .arg(QDir::toNativeSeparators(m_destinationPath), cause),
                           object, name, ApiError::Error, ApiError::Write));
        return false;
    }
    if (keepBackup && !renameOver(bakWritePath, bakPath, &cause)) {
        // The save itself has succeeded, and the previous content is still on the disk.
        sendError(ApiError(tr("The previous project file could not be kept as %1 (%2); it is %3")
                               .arg(QDir::toNativeSeparators(bakPath), cause, QDir::toNativeSeparators(bakWritePath)),
                           object, name, ApiError::Error, ApiError::Write));
    }
    FileConnector::syncFolder(QFileInfo(m_destinationPath).absolutePath());
    return true;
}

bool SaveFileTransfer::linkOrCopy(const QString &from, const QString &to, QString *cause)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
#endif
    // File systems without hard links get a copy.
    QFile source(from);
    if (source.copy(to))
        return true;
    *cause = source.errorString();
    return false;
}

bool SaveFileTransfer::renameOver(const QString &from, const QString &to, QString *cause)
{
    if (g_renameCheck && !g_renameCheck(from, to)) {
        *cause = qt_error_string(EACCES);
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *cause = qt_error_string(errno);
    return false;
}

void SaveFileTransfer::setRenameCheckForTests(std::function<bool(const QString &, const QString &)> check)
{
    g_renameCheck = std::move(check);
}

bool SaveFileTransfer::writeFailed() const
{
    return m_connector && !m_connector->getErrorText().isEmpty();
}

bool SaveFileTransfer::finishStep(const QString &word, const QList<ApiError> &records)
{
    const int level = sendErrors(records);
    if (writeFailed())
        m_failed = true;
    if (level >= ApiError::Critical || m_failed)
        return false;
    sendMessages(word, false);
    return true;
}

void SaveFileTransfer::leaveOutPlace(IProperties *place)
{
    m_removedPlaces.insert(place->getString(kUid), place);
}

bool SaveFileTransfer::saveLocations()
{
    const QString word = tr("sites");
    sendMessages(word, true);
    QList<Location *> items;
    for (Location *site : getDocument()->getPlaceModel()->getLocations()) {
        if (site->isDeleted())
            leaveOutPlace(site);
        else
            items.append(site);
    }
    return finishStep(word, {m_actions->writeLocations(items)});
}

bool SaveFileTransfer::saveSubLocations()
{
    const QString word = tr("areas");
    sendMessages(word, true);
    QList<SubLocation *> items;
    for (SubLocation *area : getDocument()->getPlaceModel()->getSubLocations()) {
        if (area->isDeleted() || isLeftOutPlace(area->getString(kLocationUid)))
            leaveOutPlace(area);
        else
            items.append(area);
    }
    return finishStep(word, {m_actions->writeSubLocations(items)});
}

bool SaveFileTransfer::saveFloorPlans()
{
    const QString word = tr("floorplans");
    sendMessages(word, true);
    const QList<FloorPlan *> plans = getDocument()->getPlaceModel()->getFloorPlans();
    // An area keeps an empty plan until it gets a picture; once it has a real plan the empty
    // one is not part of the project and is left out of the file.
    QSet<QString> areasWithPlans;
    for (const FloorPlan *plan : plans) {
        if (!plan->isDeleted() && !isPlaceholderPlan(plan))
            areasWithPlans.insert(plan->getString(kSubLocationUid));
    }
    QList<FloorPlan *> items;
    for (FloorPlan *plan : plans) {
        if (plan->isDeleted() || isLeftOutPlace(plan->getString(kSubLocationUid)))
            leaveOutPlace(plan);
        else if (!(isPlaceholderPlan(plan) && areasWithPlans.contains(plan->getString(kSubLocationUid))))
            items.append(plan);
    }
    QList<ApiError> records;
    m_actions->writeFloorPlans(items, &records);
    return finishStep(word, records);
}

bool SaveFileTransfer::saveAnchors()
{
    const QString word = tr("win anchors");
    sendMessages(word, true);
    m_deletedAnchors.clear();
    QList<Anchor *> items;
    for (Anchor *anchor : getDocument()->getNodesModel()->getAnchors()) {
        if (anchor->isDeleted() || isLeftOutPlace(anchor->getString(kSubLocationUid)))
            m_deletedAnchors.insert(anchor->getString(kUid));
        else
            items.append(anchor);
    }
    return finishStep(word, {m_actions->writeAnchors(items)});
}

bool SaveFileTransfer::saveTrackables()
{
    const QString word = tr("trackables");
    sendMessages(word, true);
    m_deletedTrackables.clear();
    QList<TrackableObject *> items;
    for (TrackableObject *trackable : getDocument()->getNodesModel()->getAllTracks()) {
        const bool leftOutArea = trackable->isStationary()
                                 && isLeftOutPlace(trackable->getPosition().value(QStringLiteral("sl_id")).toString());
        if (trackable->isDeleted() || leftOutArea)
            m_deletedTrackables.insert(trackable->getString(kUid));
        else
            items.append(trackable);
    }
    return finishStep(word, {m_actions->writeTrackables(items)});
}

bool SaveFileTransfer::saveNodes()
{
    const QString word = tr("nodes");
    sendMessages(word, true);
    m_deletedNodes.clear();
    QList<DataNode *> items;
    for (DataNode *node : getDocument()->getNodesModel()->getAllNodes()) {
        if (node->isDeleted())
            m_deletedNodes.insert(node->getMac());
        else
            items.append(node);
    }
    return finishStep(word, {m_actions->writeNodes(items)});
}

bool SaveFileTransfer::saveParameters()
{
    const QString word = tr("parameters");
    sendMessages(word, true);
    return finishStep(word, {m_actions->writeParameters(getDocument()->getNodesModel()->getAllNodes())});
}

bool SaveFileTransfer::saveNeighbors()
{
    const QString word = tr("neighbors");
    sendMessages(word, true);
    const QJsonDocument neighbors = getDocument()->getNeighbors();
    if (!neighbors.isEmpty()) {
        m_actions->writeNeighbors(neighbors);
        if (writeFailed()) {
            m_failed = true; // the record is not reported, but the archive is broken
            return false;
        }
    }
    sendMessages(word, false);
    return true;
}

bool SaveFileTransfer::saveAssociations()
{
    const QString word = tr("associations");
    sendMessages(word, true);
    const QList<NodeAssociation *> records = getDocument()->getNodesModel()->getAssociations();
    QList<NodeAssociation *> items;
    for (NodeAssociation *record : records) {
        const bool leftOut = record->isDeleted()
                             || m_deletedNodes.contains(record->getString(QStringLiteral("mac_address")))
                             || m_deletedAnchors.contains(record->getString(QStringLiteral("win_uid")))
                             || m_deletedTrackables.contains(record->getString(QStringLiteral("obj_uid")));
        if (!leftOut)
            items.append(record);
    }
    const ApiError record = m_actions->writeAssociations(items);
    qDeleteAll(records);
    return finishStep(word, {record});
}

bool SaveFileTransfer::saveZones()
{
    const QString word = tr("zones");
    sendMessages(word, true);
    QList<Zone *> items;
    for (Zone *zone : getDocument()->getZoneModel()->getZones()) {
        const bool leftOut = zone->isDeleted() || isLeftOutPlace(zone->getString(kSubLocationUid))
                             || (zone->getBool(QStringLiteral("dynamic"))
                                 && m_deletedTrackables.contains(zone->getString(QStringLiteral("trackable_object_uid"))));
        if (!leftOut)
            items.append(zone);
    }
    return finishStep(word, {m_actions->writeZones(items)});
}

bool SaveFileTransfer::saveTDOASchedules()
{
    const QString word = tr("TDOA schedules");
    sendMessages(word, true);
    return finishStep(word, {m_actions->writeTDOASchedules(getDocument()->getTDOAModel()->getAllSchedules())});
}

bool SaveFileTransfer::saveTDOASettings()
{
    const QString word = tr("TDOA settings");
    sendMessages(word, true);
    TDOAModel *model = getDocument()->getTDOAModel();
    const int level = sendError(m_actions->writeTDOASettings(model->getSettings()));
    if (writeFailed())
        m_failed = true;
    if (level >= ApiError::Critical || m_failed)
        return false;
    for (const QString &text : model->validate())
        sendError(ApiError(text, getObjectDisplayName(QStringLiteral("TDOA parameters")), tr("Write TDOA settings"),
                           ApiError::Warning, ApiError::Write));
    sendMessages(word, false);
    return true;
}

bool SaveFileTransfer::saveCoverage()
{
    const QString word = tr("coverage");
    sendMessages(word, true);
    CoverageModel *model = getDocument()->getCoverageModel();
    CoverageLayers coverage;
    coverage.maxConnectorLength1DMm = model->getMaxConnectorLength1D();
    coverage.maxConnectorLength2DMm = model->getMaxConnectorLength2D();
    for (CoverageLayer *layer : model->getAllLayers()) {
        if (!layer->isDeleted() && !layer->isOnlyStarted() && !isLeftOutPlace(layer->getString(kSubLocationUid)))
            coverage.layers.append(layer);
    }
    const int level = sendError(m_actions->writeCoverage(coverage));
    if (writeFailed())
        m_failed = true;
    if (level >= ApiError::Critical || m_failed)
        return false;
    model->onDataSaved();
    sendMessages(word, false);
    return true;
}

bool SaveFileTransfer::saveITDiagram()
{
    const QString word = tr("IT infrastructure");
    sendMessages(word, true);
    QList<ITDiagramItem *> items;
    for (ITDiagramItem *item : getDocument()->getITDiagramModel()->getAllItems()) {
        if (!item->isDeleted() && !isLeftOutPlace(item->getAreaUID()))
            items.append(item);
    }
    return finishStep(word, {m_actions->writeITDiagramItems(items)});
}
