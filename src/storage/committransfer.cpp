#include "storage/committransfer.h"

#include "common/log.h"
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

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kUid = QStringLiteral("uid");
const QString kMacAddress = QStringLiteral("mac_address");
const QString kWinUid = QStringLiteral("win_uid");
const QString kObjUid = QStringLiteral("obj_uid");

// The steps a complete commit ends: project check, ten collections, associations read and
// opened, TDOA settings.
constexpr int kStepCount = 14;

QString uidOf(const IProperties *item)
{
    return item->getString(kUid);
}

// Whether the area an item belongs to is gone or about to be: its items cannot stay on the
// server without it. Many items share few areas, so each area is looked up once per step.
class AreaCheck
{
public:
    // NotSent: the area is still only in the document (its insert was refused): what it holds
    // waits with it.
    enum State { Live, Deleted, Missing, NotSent };

    explicit AreaCheck(const PlaceModel *places)
        : m_places(places)
    {
    }
    State state(const QString &areaUid)
    {
        // Items of one area mostly follow each other in their lists.
        if (m_last && areaUid == m_lastUid)
            return m_lastState;
        const auto known = m_states.constFind(areaUid);
        State found;
        if (known != m_states.cend()) {
            found = known.value();
        } else {
            const SubLocation *area = m_places->findSubLocationByUID(areaUid);
            found = !area ? Missing : area->isDeleted() ? Deleted : area->isInserted() ? NotSent : Live;
            m_states.insert(areaUid, found);
        }
        m_last = true;
        m_lastUid = areaUid;
        m_lastState = found;
        return found;
    }
    bool gone(const QString &areaUid)
    {
        const State found = state(areaUid);
        return found == Deleted || found == Missing;
    }
    bool notSent(const QString &areaUid) { return state(areaUid) == NotSent; }

private:
    const PlaceModel *m_places;
    QHash<QString, State> m_states;
    bool m_last = false;
    QString m_lastUid;
    State m_lastState = Live;
};

// The verbs that open the item lines, translated once per step.
struct ItemVerbs
{
    QString remove = CommitTransfer::tr("Delete: ");
    QString insert = CommitTransfer::tr("Insert: ");
    QString skip = CommitTransfer::tr("Skip: ");
    QString update = CommitTransfer::tr("Update: ");
};

// The line of an item that waits for its place to reach the server.
QString waitsForPlace(const QString &label)
{
    return CommitTransfer::tr("Skip (its place is not on the server): ") + label;
}

} // namespace

CommitTransfer::CommitTransfer(Document *document)
    : ITransfer(document)
{
    setStepTotal(kStepCount);
}

CommitTransfer::~CommitTransfer()
{
    stop();
    wait();
}

QString CommitTransfer::getTitle() const
{
    return tr("Commit project: ") + ITransfer::getTitle();
}

void CommitTransfer::run()
{
    m_unanswered.begin(getDocument(), [this] { return writeCrashCopy(); });
    onStarted();
    if (!isBreak())
        checkDuplication(ApiError::Write);

    bool ok = true;
    const auto step = [&](bool (CommitTransfer::*commit)()) {
        if (ok)
            ok = !isBreak() && (this->*commit)();
    };
    step(&CommitTransfer::checkProject);
    // Before the first request that changes the server, what it may insert is marked, and the
    // crash copy says so.
    if (ok && !isBreak() && m_unanswered.markAhead())
        writeCrashCopy();
    step(&CommitTransfer::commitLocations);
    step(&CommitTransfer::commitSubLocations);
    step(&CommitTransfer::commitFloorPlans);
    step(&CommitTransfer::commitZones);
    step(&CommitTransfer::readAssociations);
    step(&CommitTransfer::commitAnchors);
    step(&CommitTransfer::commitTrackableObjects);
    step(&CommitTransfer::commitNodes);
    step(&CommitTransfer::openAssociations);
    step(&CommitTransfer::commitSchedules);
    // The settings write never stops the commit: its outcome is only reported.
    if (ok && !isBreak())
        commitSettings();
    else
        ok = false;
    step(&CommitTransfer::commitCoverage);
    step(&CommitTransfer::commitITDiagram);

    m_unanswered.finish();
    m_associations.clear();
    m_destroyed.clear();
    sendFinished(ok);
    onFinished();
}

// --- project check ---------------------------------------------------------------------------

bool CommitTransfer::checkProject()
{
    const QString title = tr("Check projects...");
    sendMessage2(title, true);
    const QString token = getDocument()->getProjectProperty(QStringLiteral("project_token"));

    sendMessage1(tr("Read projects"), 0, 0);
    ApiError readError;
    const QJsonDocument answer = getApi()->readProjects(&readError);
    Log::log(LogType(0), QStringLiteral("Check project (projects): ") + ApiBase::maskSecrets(QString::fromUtf8(answer.toJson())),
             QStringLiteral("checkProject"), __LINE__, false);

    bool found = false;
    if (handleResult(nullptr, readError, ApiError::Warning)) {
        const QJsonArray projects = answer.object().value(QStringLiteral("projects")).toArray();
        for (const QJsonValue &project : projects) {
            if (project.toObject().value(kUid).toString() == token) {
                found = true;
                break;
            }
        }
        // Only a list that was read can tell that the project is gone; a failed read has
        // already been reported as it is and fails the commit by itself.
        if (!found) {
            const QString name = getDocument()->getProjectName();
            handleResult(nullptr,
                         ApiError(tr("Project '%1' no longer exists, use 'Save offline' action if you want keep "
                                     "loaded project.")
                                      .arg(name),
                                  tr("Project"), name, ApiError::Critical, ApiError::Read),
                         ApiError::Warning);
        }
    }
    sendMessage2(title, false);
    return found;
}

// --- item steps ------------------------------------------------------------------------------

// The member templates name their class at tr(): lupdate cannot tell their context otherwise.
template <class T>
bool CommitTransfer::commitItems(const QString &title, const QList<T *> &items, const ItemStep<T> &step)
{
    sendMessage2(title, true);
    if (step.beforeLoop && !step.beforeLoop()) {
        sendMessage2(title, false);
        return true;
    }
    // Most items of a large project are passed over: their lines cost nothing to build
    // when nobody reads them, and the verbs are translated once per step.
    const bool heard = itemLinesHeard();
    const ItemVerbs verbs;
    const int total = items.size();
    int index = 0;
    const auto itemLine = [&](const QString &verb, const T *item) {
        if (heard)
            sendMessage1(verb + step.label(item), index, total);
    };
    for (T *item : items) {
        ++index;
        if (isBreak())
            return false;
        if (!m_destroyed.isEmpty() && m_destroyed.contains(item))
            continue;
        steadyPoint();
        QString line;
        const ItemRule rule = step.rule ? step.rule(item, heard ? &line : nullptr) : ItemRule::ByFlags;
        if (rule == ItemRule::Skip) {
            if (heard)
                sendMessage1(line, index, total);
            continue;
        }
        bool ok = true;
        if (rule == ItemRule::Delete || item->isDeleted()) {
            itemLine(verbs.remove, item);
            ok = deleteItem(item);
        } else if (item->isInserted()) {
            itemLine(verbs.insert, item);
            ok = insertItem(item);
        } else if (!item->isChanged()) {
            itemLine(verbs.skip, item);
        } else {
            itemLine(verbs.update, item);
            ok = updateItem(item);
        }
        if (!ok)
            return false;
    }
    if (step.beforeEnd)
        step.beforeEnd();
    sendMessage2(title, false);
    return true;
}

bool CommitTransfer::commitLocations()
{
    ItemStep<Location> step;
    step.label = [](const Location *site) { return site->getName(); };
    return commitItems(tr("Commit sites..."), getDocument()->getPlaceModel()->getLocations(), step);
}

bool CommitTransfer::commitSubLocations()
{
    ItemStep<SubLocation> step;
    step.label = [](const SubLocation *area) { return area->getName(); };
    // An area of a site whose insert was refused waits with it.
    step.rule = [](const SubLocation *area, QString *line) {
        const auto *site = dynamic_cast<const Location *>(area->parent());
        if (!site || !site->isInserted() || area->isDeleted())
            return ItemRule::ByFlags;
        if (line)
            *line = waitsForPlace(area->getName());
        return ItemRule::Skip;
    };
    return commitItems(tr("Commit areas..."), getDocument()->getPlaceModel()->getSubLocations(), step);
}

bool CommitTransfer::commitFloorPlans()
{
    ItemStep<FloorPlan> step;
    step.label = [](const FloorPlan *plan) { return plan->getDisplayName(); };
    // Only plans of an area exist on the server; a site's own plans stay local.
    step.rule = [](const FloorPlan *plan, QString *line) {
        const auto *area = dynamic_cast<const SubLocation *>(plan->parent());
        if (area && (!area->isInserted() || area->isDeleted() || plan->isDeleted()))
            return ItemRule::ByFlags;
        if (line)
            *line = area ? waitsForPlace(plan->getDisplayName()) : tr("Skip floorplan");
        return ItemRule::Skip;
    };
    return commitItems(tr("Commit floorplans..."), getDocument()->getPlaceModel()->getFloorPlans(), step);
}

bool CommitTransfer::commitZones()
{
    auto areas = std::make_shared<AreaCheck>(getDocument()->getPlaceModel());
    ItemStep<Zone> step;
    step.label = [](const Zone *zone) { return zone->getName(); };
    // A zone of a deleted area goes with it (its area keeps it here only when the server did
    // not confirm it gone). A zone without an area (personal zones have none) is not sent and
    // keeps its flags.
    step.rule = [areas](const Zone *zone, QString *line) {
        const AreaCheck::State area = areas->state(zone->getSubLocationUID());
        if (area == AreaCheck::Live)
            return ItemRule::ByFlags;
        if (area == AreaCheck::Deleted)
            return ItemRule::Delete;
        if (line)
            *line = area == AreaCheck::NotSent ? waitsForPlace(zone->getName())
                                               : tr("Skip deleted area / personal: ") + zone->getName();
        return ItemRule::Skip;
    };
    return commitItems(tr("Commit zones..."), getDocument()->getZoneModel()->getZones(), step);
}

bool CommitTransfer::commitNodes()
{
    ItemStep<DataNode> step;
    step.label = [](const DataNode *node) { return node->getName(); };
    return commitItems(tr("Commit nodes..."), getDocument()->getNodesModel()->getAllNodes(), step);
}

bool CommitTransfer::commitSchedules()
{
    ItemStep<TDOASchedule> step;
    step.label = [](const TDOASchedule *schedule) { return schedule->getName(); };
    return commitItems(tr("Commit schedules..."), getDocument()->getTDOAModel()->getAllSchedules(), step);
}

bool CommitTransfer::commitCoverage()
{
    auto areas = std::make_shared<AreaCheck>(getDocument()->getPlaceModel());
    CoverageModel *coverage = getDocument()->getCoverageModel();
    ItemStep<CoverageLayer> step;
    step.label = [](const CoverageLayer *layer) { return layer->getType(); };
    // A layer cannot outlive its area on the server.
    step.rule = [areas](const CoverageLayer *layer, QString *line) {
        if (areas->notSent(layer->getAreaUID())) {
            if (line)
                *line = waitsForPlace(layer->getType());
            return ItemRule::Skip;
        }
        return areas->gone(layer->getAreaUID()) ? ItemRule::Delete : ItemRule::ByFlags;
    };
    step.beforeEnd = [this, coverage] { runOnDocumentThread([coverage] { coverage->onDataSaved(); }); };
    return commitItems(tr("Commit coverage..."), coverage->getAllLayers(), step);
}

bool CommitTransfer::commitITDiagram()
{
    const QString title = tr("Commit IT Infrastructure...");
    ITDiagramModel *diagram = getDocument()->getITDiagramModel();

    // The items whose area is gone are found in one visit of each item: that visit is what
    // a large diagram with nothing to send costs. The model's list gives the items in the
    // order they lie in memory, which lets the processor fetch ahead.
    auto areaGone = std::make_shared<QSet<const ITDiagramItem *>>();
    auto areaNotSent = std::make_shared<QSet<const ITDiagramItem *>>();
    AreaCheck areas(getDocument()->getPlaceModel());
    bool flagged = false;
    const QVector<ITDiagramItem *> inOrder = diagram->getItemsInOrder();
    for (const ITDiagramItem *item : inOrder) {
        flagged = flagged || item->getChangedFlags() != 0;
        const AreaCheck::State area = areas.state(item->getAreaUID());
        if (area == AreaCheck::Deleted || area == AreaCheck::Missing)
            areaGone->insert(item);
        else if (area == AreaCheck::NotSent)
            areaNotSent->insert(item);
    }
    // Cables after the devices they join, each group in its own order. With nothing flagged,
    // no area gone and nobody reading the item lines, every item would pass unseen.
    QList<ITDiagramItem *> items;
    if (flagged || !areaGone->isEmpty() || itemLinesHeard()) {
        const QHash<QString, ITDiagramItem *> all = diagram->getAllItems();
        QList<ITDiagramItem *> cables;
        for (ITDiagramItem *item : all)
            (item->isCable() ? cables : items).append(item);
        items += cables;
    }

    // A cable is named by the devices at its ends, which the step may have deleted before it
    // comes to the cable: the cables' names are taken while the ends are there.
    auto cableNames = std::make_shared<QHash<const ITDiagramItem *, QString>>();
    if (itemLinesHeard()) {
        for (const ITDiagramItem *item : qAsConst(items)) {
            if (item->isCable())
                cableNames->insert(item, diagram->getItemDisplayName(item));
        }
    }
    ItemStep<ITDiagramItem> step;
    step.label = [diagram, cableNames](const ITDiagramItem *item) {
        const auto named = cableNames->constFind(item);
        return named != cableNames->cend() ? named.value() : diagram->getItemDisplayName(item);
    };
    step.rule = [areaGone, areaNotSent, diagram](const ITDiagramItem *item, QString *line) {
        if (!areaNotSent->isEmpty() && areaNotSent->contains(item)) {
            if (line)
                *line = waitsForPlace(diagram->getItemDisplayName(item));
            return ItemRule::Skip;
        }
        return areaGone->contains(item) ? ItemRule::Delete : ItemRule::ByFlags;
    };
    if (flagged) {
        step.beforeLoop = [this] {
            const ApiError probe = getApi()->checkITDiagramItems();
            if (probe.getStatusCode() != 404)
                return true;
            // The server keeps no IT diagram: nothing of it can be sent.
            sendError(probe);
            return false;
        };
    }
    return commitItems(title, items, step);
}

// --- associations ----------------------------------------------------------------------------

bool CommitTransfer::readAssociations()
{
    const QString title = tr("Read associations...");
    sendMessage2(title, true);
    QList<ApiError> errors;
    QHash<QString, NodeAssociation *> associations = getApi()->readAssociations(&errors);
    if (sendErrors(errors) >= ApiError::Critical) {
        qDeleteAll(associations);
        return false;
    }
    const int total = associations.size();
    int index = 0;
    bool ok = true;
    const bool heard = itemLinesHeard();
    const QString readVerb = tr("Read: ");
    for (const NodeAssociation *association : qAsConst(associations)) {
        if (isBreak()) {
            ok = false;
            break;
        }
        const QString mac = association->getString(kMacAddress).toUpper();
        if (heard)
            sendMessage1(readVerb + mac, index, total);
        ++index;
        const QString winUid = association->getString(kWinUid);
        m_associations.addServerAssociation(winUid.isEmpty() ? association->getString(kObjUid) : winUid, mac);
    }
    qDeleteAll(associations);
    if (!ok)
        return false;
    sendMessage2(title, false);
    return true;
}

template <class T>
bool CommitTransfer::commitOwners(const QString &title, const QList<T *> &items, AssociationSync::OwnerKind kind,
                                  const std::function<PlaceState(const T *)> &placeState)
{
    sendMessage2(title, true);
    const bool heard = itemLinesHeard();
    const ItemVerbs verbs;
    const QString closeVerb = CommitTransfer::tr("Close association: ");
    const int total = items.size();
    int index = -1;
    const auto itemLine = [&](const QString &verb, const T *item) {
        if (heard)
            sendMessage1(verb + item->getName(), index, total);
    };
    for (T *item : items) {
        ++index;
        if (isBreak())
            return false;
        steadyPoint();
        // An item cannot stay on the server without its place: it goes as if flagged deleted.
        const PlaceState place = placeState ? placeState(item) : PlaceState::OnServer;
        const bool gone = place == PlaceState::Gone;
        if (item->getChangedFlags() == 0 && !gone) {
            itemLine(verbs.skip, item);
            continue;
        }
        if (place == PlaceState::NotSent && !item->isDeleted()) {
            if (heard)
                sendMessage1(waitsForPlace(item->getName()), index, total);
            continue;
        }
        if (gone || item->isDeleted()) {
            itemLine(verbs.remove, item);
            if (!deleteItem(item))
                return false;
            continue;
        }
        bool ok = true;
        if (item->isInserted()) {
            itemLine(verbs.insert, item);
            ok = insertItem(item);
        } else if (item->isChanged()) {
            itemLine(verbs.update, item);
            ok = updateItem(item);
        }
        if (!ok)
            return false;
        // Refused: not on the server to carry a node. The association waits with it.
        if (item->isInserted())
            continue;

        // The uid may be the server's new one by now.
        const QString uid = uidOf(item);
        bool close = false;
        if (!m_associations.compare(item, kind, uid, item->getChildNode(), &close) || !close)
            continue;
        itemLine(closeVerb, item);
        // The server may have closed it already: the outcome is reported, never fatal.
        const ApiError answer = kind == AssociationSync::AnchorOwner ? getApi()->closeWinAssociation(uid)
                                                                     : getApi()->closeToAssociation(uid);
        sendError(answer);
        AssociationSync::closed(item, item->getChildNode() != nullptr, answer);
    }
    sendMessage2(title, false);
    return true;
}

bool CommitTransfer::commitAnchors()
{
    // The anchors of a deleted area went with it; those of an area missing from the document
    // go now, as its coverage and diagram items do.
    auto areas = std::make_shared<AreaCheck>(getDocument()->getPlaceModel());
    const std::function<PlaceState(const Anchor *)> areaState = [areas](const Anchor *anchor) {
        const QString areaUid = anchor->getSubLocationUID();
        if (areaUid.isEmpty())
            return PlaceState::OnServer;
        if (areas->gone(areaUid))
            return PlaceState::Gone;
        return areas->notSent(areaUid) ? PlaceState::NotSent : PlaceState::OnServer;
    };
    return commitOwners(tr("Commit win anchors..."), getDocument()->getNodesModel()->getAnchors(),
                        AssociationSync::AnchorOwner, areaState);
}

bool CommitTransfer::commitTrackableObjects()
{
    return commitOwners<TrackableObject>(tr("Commit trackables..."), getDocument()->getNodesModel()->getAllTracks(),
                                         AssociationSync::TrackableOwner, {});
}

bool CommitTransfer::openAssociations()
{
    const QString title = tr("Open associations...");
    sendMessage2(title, true);
    const QList<AssociationSync::Open> &opens = m_associations.opens();
    const int total = opens.size();
    int index = 0;
    for (const AssociationSync::Open &open : opens) {
        if (isBreak())
            return false;
        steadyPoint();
        sendMessage1((open.kind == AssociationSync::AnchorOwner ? tr("Open WIN association: ")
                                                                : tr("Open TO association: "))
                         + open.mac,
                     index, total);
        const ApiError answer = m_associations.open(getApi(), open, getDocument());
        sendError(answer);
        AssociationSync::opened(open, answer);
        ++index;
    }
    sendMessage2(title, false);
    return true;
}

// --- TDOA settings ---------------------------------------------------------------------------

bool CommitTransfer::commitSettings()
{
    const QString title = tr("Commit TDOA settings...");
    sendMessage2(title, true);
    sendMessage1(title, 0, 1);
    TDOAModel *tdoa = getDocument()->getTDOAModel();
    TDOASettings settings;
    runOnDocumentThread([&] { settings = tdoa->getSettings(); });
    // Written on every commit, changed or not.
    handleResult(nullptr, getApi()->writeTDOASettings(settings), ApiError::Error);

    QStringList findings;
    runOnDocumentThread([&] { findings = tdoa->validate(); });
    const QString object = getObjectDisplayName(QStringLiteral("TDOA parameters"));
    for (const QString &text : qAsConst(findings))
        sendError(ApiError(text, object, tr("Write TDOA settings"), ApiError::Warning, ApiError::Write));

    sendMessage1(title, 1, 1);
    sendMessage2(title, false);
    return true;
}

// --- item operations -------------------------------------------------------------------------

bool CommitTransfer::deleteWith(IProperties *item, const std::function<ApiError()> &serverDelete,
                                const std::function<void()> &removeLocally)
{
    // An item deleted after an insert that went unanswered may be on the server all the same:
    // only the copy that insert made is deleted there. When that copy cannot be told (or the
    // server's list not read), the item stays, its record with it, for the next commit.
    QString serverUid;
    if (item->isInserted()) {
        const ApiError lookup = m_unanswered.serverCopyUid(item, getApi(), &serverUid);
        if (!handleResult(nullptr, lookup, ApiError::Error))
            return false;
        if (lookup.getLevel() >= ApiError::Error)
            return true;
    }
    if (!item->isInserted() || !serverUid.isEmpty()) {
        // The server's copy is deleted under its own uid; the item keeps its local one, which
        // its model knows it by.
        const QString localUid = uidOf(item);
        if (!serverUid.isEmpty())
            item->insert(kUid, serverUid);
        ApiError record = serverDelete();
        if (!serverUid.isEmpty())
            item->insert(kUid, localUid);
        const int status = record.getStatusCode();
        // Already gone from the server: what the delete was meant to reach.
        if (!record.getMessage().isEmpty() && (status == 404 || status == 410))
            record = ApiError(record, record.getObject(), record.getName(), ApiError::Warning, ApiError::Delete,
                              record.getDoc());
        if (!handleResult(item, record, ApiError::Error))
            return false;
        // Not confirmed (time-out, server error, cancel): the item stays flagged deleted so
        // that the next commit sends the DELETE again.
        if (record.getLevel() > ApiError::Warning)
            return true;
    }
    runOnDocumentThread(removeLocally);
    return true;
}

bool CommitTransfer::insertWith(IProperties *item, const std::function<ApiError()> &serverInsert,
                                const std::function<ApiError()> &serverUpdate,
                                const std::function<void(const QString &)> &reindex)
{
    const QString oldUid = uidOf(item);
    bool adopted = false;
    const ApiError answer = m_unanswered.insert(item, getApi(), serverInsert, &adopted);
    if (adopted) {
        // The server has the item from an earlier request: what changed since is sent now.
        sendError(answer);
        if (reindex && uidOf(item) != oldUid)
            runOnDocumentThread([&] { reindex(oldUid); });
        if (item->isChanged())
            return updateWith(item, serverUpdate);
        return handleResult(item, ApiError(), ApiError::Error);
    }
    // A conflict the user must decide is reported and the item keeps its flags; the save goes on.
    const bool accepted = handleResult(item, answer, ApiError::Error);
    if (accepted && reindex && uidOf(item) != oldUid)
        runOnDocumentThread([&] { reindex(oldUid); });
    return accepted;
}

bool CommitTransfer::updateWith(IProperties *item, const std::function<ApiError()> &serverUpdate)
{
    return handleResult(item, serverUpdate(), ApiError::Error);
}

bool CommitTransfer::deleteItem(Location *item)
{
    // Its areas cannot stay on the server without it: they go first, each with what it holds.
    for (SubLocation *area : item->getSubLocations()) {
        if (isBreak() || !deleteItem(area))
            return false;
    }
    // An area the server has not confirmed gone keeps the site, flagged, for the next commit.
    if (!item->getSubLocations().isEmpty())
        return true;
    PlaceModel *places = getDocument()->getPlaceModel();
    return deleteWith(item, [=] { return getApi()->deleteLocation(item); }, [=] { places->deleteLocation(item); });
}

bool CommitTransfer::insertItem(Location *item)
{
    Document *document = getDocument();
    return insertWith(item, [=] { return getApi()->insertLocation(item); },
                      [=] { return getApi()->updateLocation(item); },
                      [=](const QString &oldUid) { document->reindex(item, oldUid); });
}

bool CommitTransfer::updateItem(Location *item)
{
    return updateWith(item, [=] { return getApi()->updateLocation(item); });
}

bool CommitTransfer::deleteItem(SubLocation *item)
{
    // What the area holds cannot stay on the server without it: it goes first.
    const Document *document = getDocument();
    AreaContents contents;
    runOnDocumentThread([&] { contents = AreaContents::of(document, item); });
    if (!deleteContents(contents))
        return false;
    // Anything the server has not confirmed gone keeps the area, flagged, for the next commit.
    runOnDocumentThread([&] { contents = AreaContents::of(document, item); });
    if (!contents.isEmpty())
        return true;
    PlaceModel *places = getDocument()->getPlaceModel();
    return deleteWith(item, [=] { return getApi()->deleteSubLocation(item); },
                      [=] { places->deleteSubLocation(item); });
}

bool CommitTransfer::deleteContents(const AreaContents &contents)
{
    const auto deleteAll = [this](const auto &items) {
        for (auto *item : items) {
            // A diagram device taken away destroys the cables with it that were never sent.
            if (m_destroyed.contains(item))
                continue;
            if (isBreak() || !deleteItem(item))
                return false;
        }
        return true;
    };
    return deleteAll(contents.plans) && deleteAll(contents.zones) && deleteAll(contents.anchors)
           && deleteAll(contents.layers) && deleteAll(contents.diagramItems);
}

bool CommitTransfer::insertItem(SubLocation *item)
{
    Document *document = getDocument();
    return insertWith(item, [=] { return getApi()->insertSubLocation(item); },
                      [=] { return getApi()->updateSubLocation(item); },
                      [=](const QString &oldUid) { document->reindex(item, oldUid); });
}

bool CommitTransfer::updateItem(SubLocation *item)
{
    return updateWith(item, [=] { return getApi()->updateSubLocation(item); });
}

bool CommitTransfer::deleteItem(FloorPlan *item)
{
    PlaceModel *places = getDocument()->getPlaceModel();
    return deleteWith(item, [=] { return getApi()->deleteFloorPlan(item); }, [=] { places->deleteFloorPlan(item); });
}

bool CommitTransfer::insertItem(FloorPlan *item)
{
    return insertWith(item, [=] { return getApi()->insertFloorPlan(item); },
                      [=] { return getApi()->updateFloorPlan(item); }, {});
}

bool CommitTransfer::updateItem(FloorPlan *item)
{
    return updateWith(item, [=] { return getApi()->updateFloorPlan(item); });
}

bool CommitTransfer::deleteItem(Anchor *item)
{
    NodesModel *nodes = getDocument()->getNodesModel();
    TDOAModel *tdoa = getDocument()->getTDOAModel();
    // Gone from the server: the settings written after the anchors must not name it.
    return deleteWith(item, [=] { return getApi()->deleteAnchor(item); },
                      [=] {
                          tdoa->dropAnchor(item);
                          nodes->deleteAnchor(item);
                      });
}

bool CommitTransfer::insertItem(Anchor *item)
{
    Document *document = getDocument();
    return insertWith(item, [=] { return getApi()->insertAnchor(item); },
                      [=] { return getApi()->updateAnchor(item); },
                      [=](const QString &oldUid) { document->reindex(item, oldUid); });
}

bool CommitTransfer::updateItem(Anchor *item)
{
    return updateWith(item, [=] { return getApi()->updateAnchor(item); });
}

bool CommitTransfer::deleteItem(TrackableObject *item)
{
    NodesModel *nodes = getDocument()->getNodesModel();
    return deleteWith(item, [=] { return getApi()->deleteTrackable(item); }, [=] { nodes->deleteTrack(item); });
}

bool CommitTransfer::insertItem(TrackableObject *item)
{
    return insertWith(item, [=] { return getApi()->insertTrackable(item); },
                      [=] { return getApi()->updateTrackable(item); }, {});
}

bool CommitTransfer::updateItem(TrackableObject *item)
{
    return updateWith(item, [=] { return getApi()->updateTrackable(item); });
}

bool CommitTransfer::deleteItem(DataNode *item)
{
    NodesModel *nodes = getDocument()->getNodesModel();
    return deleteWith(item, [=] { return getApi()->deleteNode(item); }, [=] { nodes->deleteNode(item); });
}

bool CommitTransfer::insertItem(DataNode *item)
{
    Document *document = getDocument();
    return insertWith(item, [=] { return getApi()->insertNode(item); },
                      [=] { return getApi()->updateNode(item); },
                      [=](const QString &oldUid) { document->reindex(item, oldUid); });
}

bool CommitTransfer::updateItem(DataNode *item)
{
    return updateWith(item, [=] { return getApi()->updateNode(item); });
}

bool CommitTransfer::deleteItem(Zone *item)
{
    ZoneModel *zones = getDocument()->getZoneModel();
    return deleteWith(item, [=] { return getApi()->deleteZone(item); }, [=] { zones->deleteZone(item); });
}

bool CommitTransfer::insertItem(Zone *item)
{
    return insertWith(item, [=] { return getApi()->insertZone(item); },
                      [=] { return getApi()->updateZone(item); }, {});
}

bool CommitTransfer::updateItem(Zone *item)
{
    return updateWith(item, [=] { return getApi()->updateZone(item); });
}

bool CommitTransfer::deleteItem(TDOASchedule *item)
{
    TDOAModel *tdoa = getDocument()->getTDOAModel();
    return deleteWith(item, [=] { return getApi()->deleteSchedule(item); }, [=] { tdoa->deleteSchedule(item); });
}

bool CommitTransfer::insertItem(TDOASchedule *item)
{
    Document *document = getDocument();
    return insertWith(item, [=] { return getApi()->insertSchedule(item); },
                      [=] { return getApi()->updateSchedule(item); },
                      [=](const QString &oldUid) { document->reindex(item, oldUid); });
}

bool CommitTransfer::updateItem(TDOASchedule *item)
{
    return updateWith(item, [=] { return getApi()->updateSchedule(item); });
}

bool CommitTransfer::deleteItem(CoverageLayer *item)
{
    CoverageModel *coverage = getDocument()->getCoverageModel();
    return deleteWith(item, [=] { return getApi()->deleteCoverageLayer(item); },
                      [=] {
                          // The model destroys a layer at once only when it is not on the
                          // server; a flagged or committed one would just be flagged again.
                          item->setChangedFlags(IProperties::InsertedFlag);
                          coverage->deleteLayer(this, item, true);
                      });
}

bool CommitTransfer::insertItem(CoverageLayer *item)
{
    return insertWith(item, [=] { return getApi()->insertCoverageLayer(item); },
                      [=] { return getApi()->updateCoverageLayer(item); }, {});
}

bool CommitTransfer::updateItem(CoverageLayer *item)
{
    return updateWith(item, [=] { return getApi()->updateCoverageLayer(item); });
}

bool CommitTransfer::deleteItem(ITDiagramItem *item)
{
    ITDiagramModel *diagram = getDocument()->getITDiagramModel();
    return deleteWith(item, [=] { return getApi()->deleteITDiagramItem(item); },
                      [=] {
                          // As for coverage layers: only an item not on the server leaves the
                          // model at once. Its removal may take cables along (destroying those
                          // never sent), which the step must then pass over.
                          const QHash<QString, ITDiagramItem *> before = diagram->getAllItems();
                          item->setChangedFlags(IProperties::InsertedFlag);
                          diagram->deleteItem(this, item, true);
                          const QHash<QString, ITDiagramItem *> after = diagram->getAllItems();
                          for (auto it = before.cbegin(); it != before.cend(); ++it) {
                              if (after.value(it.key()) != it.value())
                                  m_destroyed.insert(it.value());
                          }
                      });
}

bool CommitTransfer::insertItem(ITDiagramItem *item)
{
    Document *document = getDocument();
    return insertWith(item, [=] { return getApi()->insertITDiagramItem(item); },
                      [=] { return getApi()->updateITDiagramItem(item); },
                      [=](const QString &oldUid) { document->reindex(item, oldUid); });
}

bool CommitTransfer::updateItem(ITDiagramItem *item)
{
    return updateWith(item, [=] { return getApi()->updateITDiagramItem(item); });
}
