#include "storage/unansweredinserts.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/apiproject.h"

#include <QNetworkReply>

namespace {

const QString kUid = QStringLiteral("uid");

// The collection read of the item's kind, its items handed over as the base class.
template <class T>
QList<IProperties *> valuesOf(const QHash<QString, T *> &items)
{
    QList<IProperties *> values;
    values.reserve(items.size());
    for (T *item : items)
        values.append(item);
    return values;
}

// A name for the report: the item's own, else its MAC or kind.
QString labelOf(const IProperties *item)
{
    if (const auto *node = dynamic_cast<const DataNode *>(item))
        return node->getName().isEmpty() ? node->getMac() : node->getName();
    if (const auto *plan = dynamic_cast<const FloorPlan *>(item))
        return plan->getDisplayName();
    if (const auto *layer = dynamic_cast<const CoverageLayer *>(item))
        return layer->getType();
    if (const auto *device = dynamic_cast<const ITDiagramItem *>(item))
        return device->getName();
    return item->getString(QStringLiteral("name"));
}

} // namespace

UnansweredInserts::UnansweredInserts(Document *document)
    : m_document(document)
{
}

UnansweredInserts::~UnansweredInserts()
{
    for (const QList<IProperties *> &items : qAsConst(m_server))
        qDeleteAll(items);
}

bool UnansweredInserts::leftOpen(const ApiError &answer)
{
    if (answer.getLevel() == ApiError::NoError)
        return false;
    const int status = answer.getStatusCode();
    if (status == 408 || status >= 500)
        return true;
    // The job's own cancel: the request may have been carried out meanwhile.
    if (status == 409)
        return !isConflict(answer);
    if (status >= 400)
        return false;
    // No answer of the server at all: only a server that was never reached did nothing.
    const int transport = answer.getErrorNumber();
    return transport != QNetworkReply::ConnectionRefusedError && transport != QNetworkReply::HostNotFoundError;
}

bool UnansweredInserts::isConflict(const ApiError &answer)
{
    return answer.getLevel() != ApiError::NoError && answer.getStatusCode() == 409
           && answer.getErrorNumber() != QNetworkReply::OperationCanceledError;
}

QString UnansweredInserts::naturalKey(const IProperties *item)
{
    const QChar separator(0x1f);
    if (const auto *site = dynamic_cast<const Location *>(item))
        return site->getName();
    if (const auto *area = dynamic_cast<const SubLocation *>(item))
        return area->getLocationUID() + separator + area->getName();
    if (const auto *plan = dynamic_cast<const FloorPlan *>(item))
        return plan->getSubLocationUID() + separator + plan->getDisplayName();
    if (const auto *anchor = dynamic_cast<const Anchor *>(item))
        return anchor->getSubLocationUID() + separator + anchor->getName();
    if (const auto *trackable = dynamic_cast<const TrackableObject *>(item))
        return trackable->getName();
    if (const auto *node = dynamic_cast<const DataNode *>(item))
        return DataNode::normalizedMac(node->getMac());
    if (const auto *zone = dynamic_cast<const Zone *>(item))
        return zone->getSubLocationUID() + separator + zone->getName();
    if (const auto *schedule = dynamic_cast<const TDOASchedule *>(item))
        return schedule->getName();
    // Shapes have no name: an area's layers of one kind are told apart by their content.
    if (const auto *layer = dynamic_cast<const CoverageLayer *>(item))
        return layer->getAreaUID() + separator + layer->getType();
    if (const auto *device = dynamic_cast<const ITDiagramItem *>(item))
        return device->getAreaUID() + separator + device->getType() + separator + device->getName();
    return QString();
}

void UnansweredInserts::begin(Document *document)
{
    for (const QList<IProperties *> &items : qAsConst(m_server))
        qDeleteAll(items);
    m_server.clear();
    m_adopted.clear();
    m_localUids.clear();
    m_markedAhead.clear();
    m_document = document;
}

namespace {
// Calls visit with every item of every model of the document: a commit with nothing to send
// walks a large project this way, so nothing is collected on the way.
template <class Visit>
void visitItems(Document *document, Visit visit)
{
    if (!document)
        return;
    const auto each = [&visit](const auto &list) {
        for (IProperties *item : list) {
            if (item)
                visit(item);
        }
    };
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();
    each(places->getLocations());
    each(places->getSubLocations());
    each(places->getFloorPlans());
    each(nodes->getAnchors());
    each(nodes->getAllTracks());
    each(nodes->getAllNodes());
    each(document->getZoneModel()->getZones());
    each(document->getTDOAModel()->getAllSchedules());
    each(document->getCoverageModel()->getAllLayers());
    each(document->getITDiagramModel()->getItemsInOrder());
}
} // namespace

bool UnansweredInserts::markAhead(const std::function<bool(const IProperties *)> &skip)
{
    bool marked = false;
    visitItems(m_document, [&](IProperties *item) {
        const int flags = item->getChangedFlags();
        if ((flags & (IProperties::InsertedFlag | IProperties::DeletedFlag | IProperties::SentFlag))
                != IProperties::InsertedFlag
            || (skip && skip(item)))
            return;
        item->setChangedFlags(flags | IProperties::SentFlag);
        m_markedAhead.insert(item);
        marked = true;
    });
    return marked;
}

bool UnansweredInserts::sentBefore(const IProperties *item) const
{
    return item->isSent() && !m_markedAhead.contains(item);
}

void UnansweredInserts::finish()
{
    if (!m_markedAhead.isEmpty()) {
        // Only items still in the models are touched: a marked one may have been destroyed.
        visitItems(m_document, [this](IProperties *item) {
            if (item->isSent() && m_markedAhead.contains(item))
                item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
        });
    }
    m_markedAhead.clear();
}

const QSet<QString> &UnansweredInserts::localUids(const QString &typeName)
{
    // Taken once a run: the uids items get from the server later are among those claimed.
    auto found = m_localUids.find(typeName);
    if (found == m_localUids.end()) {
        QSet<QString> uids;
        visitItems(m_document, [&](const IProperties *item) {
            if (item->getTypeName() == typeName)
                uids.insert(item->getString(kUid));
        });
        found = m_localUids.insert(typeName, uids);
    }
    return found.value();
}

bool UnansweredInserts::readCollection(const IProperties *item, ApiProject *api, ApiError *error)
{
    QList<ApiError> errors;
    QList<IProperties *> read;
    if (dynamic_cast<const Location *>(item))
        read = valuesOf(api->readLocations(&errors));
    else if (dynamic_cast<const SubLocation *>(item))
        read = valuesOf(api->readSubLocations(&errors));
    else if (dynamic_cast<const FloorPlan *>(item))
        read = valuesOf(api->readFloorPlans(&errors));
    else if (dynamic_cast<const Anchor *>(item))
        read = valuesOf(api->readAnchors(&errors));
    else if (dynamic_cast<const TrackableObject *>(item))
        read = valuesOf(api->readTrackables(&errors));
    else if (dynamic_cast<const DataNode *>(item))
        read = valuesOf(api->readNodes(ApiProject::Uid, &errors));
    else if (dynamic_cast<const Zone *>(item))
        read = valuesOf(api->readZones(&errors));
    else if (dynamic_cast<const TDOASchedule *>(item))
        read = valuesOf(api->readSchedules(&errors));
    else if (dynamic_cast<const CoverageLayer *>(item))
        read = valuesOf(api->readCoverage(&errors));
    else if (dynamic_cast<const ITDiagramItem *>(item))
        read = valuesOf(api->readITDiagramItems(&errors));
    for (const ApiError &record : qAsConst(errors)) {
        // A list that could not be read whole can never tell that the item is not there.
        if (record.getLevel() >= ApiError::Error) {
            qDeleteAll(read);
            *error = ApiError(record, record.getObject(), record.getName(), ApiError::Critical, ApiError::Read,
                              record.getDoc());
            return false;
        }
    }
    QList<IProperties *> &kept = m_server[item->getTypeName()];
    qDeleteAll(kept);
    kept = read;
    return true;
}

const IProperties *UnansweredInserts::findOnServer(const IProperties *item, ApiProject *api, ApiError *error,
                                                   bool refresh)
{
    const QString typeName = item->getTypeName();
    const QString key = naturalKey(item);
    if (key.isEmpty() && !dynamic_cast<const CoverageLayer *>(item))
        return nullptr;
    if ((refresh || !m_server.contains(typeName)) && !readCollection(item, api, error))
        return nullptr;
    const QString ownUid = item->getString(kUid);
    const QSet<QString> &known = localUids(typeName);
    const QSet<QString> &adopted = m_adopted[typeName];
    const IProperties *found = nullptr;
    for (const IProperties *candidate : m_server.value(typeName)) {
        const QString uid = candidate->getString(kUid);
        // A server that keeps the uids it is sent holds the item under its own.
        if (uid == ownUid && !adopted.contains(uid))
            return candidate;
        if (known.contains(uid) || adopted.contains(uid) || naturalKey(candidate) != key)
            continue;
        // Of several, the one that holds what the item holds, else the first.
        if (!found || (!found->contains(item) && candidate->contains(item)))
            found = candidate;
    }
    return found;
}

void UnansweredInserts::adopt(IProperties *item, const IProperties *serverCopy)
{
    const QString formerUid = item->getString(kUid);
    const QString uid = serverCopy->getString(kUid);
    // These kinds take only their identity from an answer; the others the whole copy, which
    // is what was sent unless the item changed since.
    const bool identityOnly = dynamic_cast<FloorPlan *>(item) || dynamic_cast<CoverageLayer *>(item)
                              || dynamic_cast<ITDiagramItem *>(item);
    const int flags = item->getChangedFlags();
    if (identityOnly || !item->isChanged())
        item->set(serverCopy);
    else
        item->insert(kUid, uid);
    if (dynamic_cast<FloorPlan *>(item))
        ApiProject::floorPlanUidChanged(formerUid, uid);
    item->setChangedFlags(flags & ~(IProperties::InsertedFlag | IProperties::SentFlag));
    m_adopted[item->getTypeName()].insert(uid);
    Log::message(QStringLiteral("%1 \"%2\": found on the server as %3 (was %4), taken over")
                     .arg(item->getTypeName(), labelOf(item), uid, formerUid));
}

ApiError UnansweredInserts::conflictRecord(const IProperties *item, const ApiError &answer)
{
    const QString kind = item->getDisplayTypeName();
    const QString name = labelOf(item);
    return ApiError(tr("The server refused %1 \"%2\": it conflicts with what the server holds (%3). \"%2\" was not "
                       "saved; rename it, or update the project from the server to work on the server's copy, then "
                       "save again.")
                        .arg(kind, name, answer.getMessage()),
                    kind, name, ApiError::Error, ApiError::Insert, answer.getDoc());
}

ApiError UnansweredInserts::insert(IProperties *item, ApiProject *api, const std::function<ApiError()> &post,
                                   bool *adopted)
{
    *adopted = false;
    const bool earlier = sentBefore(item);
    if (earlier) {
        ApiError error;
        const IProperties *found = findOnServer(item, api, &error);
        if (error.getLevel() != ApiError::NoError)
            return error;
        if (found) {
            adopt(item, found);
            *adopted = true;
            return ApiError(tr("%1 \"%2\" was on the server already: an earlier save reached it, but its answer "
                               "never came. It is taken over, not sent again.")
                                .arg(item->getDisplayTypeName(), labelOf(item)),
                            item->getDisplayTypeName(), labelOf(item), ApiError::Warning, ApiError::Insert);
        }
    }
    // The insert carries every change of the item: only a later one is owed after it.
    m_markedAhead.remove(item);
    item->setChangedFlags((item->getChangedFlags() | IProperties::SentFlag) & ~IProperties::UpdatedFlag);
    const ApiError answer = post();
    if (isConflict(answer)) {
        // The server holds the item already when an earlier request of the program created it,
        // and a radio node stands for its device, whoever put it there: that copy is the item.
        if (earlier || dynamic_cast<DataNode *>(item)) {
            ApiError error;
            if (const IProperties *found = findOnServer(item, api, &error, true)) {
                adopt(item, found);
                *adopted = true;
                return ApiError(tr("%1 \"%2\" was on the server already; it is taken over, not sent again.")
                                    .arg(item->getDisplayTypeName(), labelOf(item)),
                                item->getDisplayTypeName(), labelOf(item), ApiError::Warning, ApiError::Insert);
            }
        }
        item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
        return conflictRecord(item, answer);
    }
    if (answer.getLevel() == ApiError::NoError)
        m_adopted[item->getTypeName()].insert(item->getString(kUid));
    else if (!leftOpen(answer))
        item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
    return answer;
}

ApiError UnansweredInserts::serverCopyUid(IProperties *item, ApiProject *api, QString *serverUid)
{
    serverUid->clear();
    if (!sentBefore(item))
        return ApiError();
    ApiError error;
    const IProperties *copy = findOnServer(item, api, &error);
    if (error.getLevel() != ApiError::NoError)
        return error;
    if (copy) {
        *serverUid = copy->getString(kUid);
        m_adopted[item->getTypeName()].insert(*serverUid);
    } else {
        item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
    }
    return ApiError();
}
