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

#include <QJsonArray>
#include <QNetworkReply>

#include <memory>

namespace {

const QString kUid = QStringLiteral("uid");
const QString kUrl = QStringLiteral("url");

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

QString labelOf(const IProperties *item)
{
    return ApiProject::itemName(item);
}

// What the server goes by besides the uid, for naming the server's item a conflict is with:
// never for telling which item is which.
QString namesakeKey(const IProperties *item)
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
    if (const auto *layer = dynamic_cast<const CoverageLayer *>(item))
        return layer->getAreaUID() + separator + layer->getType();
    if (const auto *device = dynamic_cast<const ITDiagramItem *>(item))
        return device->getAreaUID() + separator + device->getType() + separator + device->getName();
    return QString();
}

// An empty item of the same kind, as a collection read makes one.
std::unique_ptr<IProperties> blankOf(const IProperties *item)
{
    if (dynamic_cast<const Location *>(item))
        return std::make_unique<Location>();
    if (dynamic_cast<const SubLocation *>(item))
        return std::make_unique<SubLocation>();
    if (dynamic_cast<const FloorPlan *>(item))
        return std::make_unique<FloorPlan>();
    if (dynamic_cast<const Anchor *>(item))
        return std::make_unique<Anchor>();
    if (dynamic_cast<const TrackableObject *>(item))
        return std::make_unique<TrackableObject>();
    if (dynamic_cast<const DataNode *>(item))
        return std::make_unique<DataNode>();
    if (dynamic_cast<const Zone *>(item))
        return std::make_unique<Zone>();
    if (dynamic_cast<const TDOASchedule *>(item))
        return std::make_unique<TDOASchedule>();
    if (dynamic_cast<const CoverageLayer *>(item))
        return std::make_unique<CoverageLayer>();
    if (dynamic_cast<const ITDiagramItem *>(item))
        return std::make_unique<ITDiagramItem>();
    return nullptr;
}

// An item of a kind whose answer gives it only its uid (its set() takes nothing else).
bool takesIdentityOnly(const IProperties *item)
{
    return dynamic_cast<const CoverageLayer *>(item) || dynamic_cast<const ITDiagramItem *>(item);
}

// The form two items of a kind are compared in: the insert the item would send, less what the
// server makes its own (its uid and id; a floor plan's picture at an address of its own, named
// after its uid; the node an anchor's or trackable's answer shows, which its association adds).
QJsonObject comparedForm(const IProperties *item)
{
    QJsonObject form = item->collect(IConnector::ServerInsert);
    for (const char *key : {"uid", "id"})
        form.remove(QLatin1String(key));
    if (dynamic_cast<const FloorPlan *>(item)) {
        for (const char *key : {"image", "url", "filename", "location_id"})
            form.remove(QLatin1String(key));
    } else if (dynamic_cast<const Anchor *>(item) || dynamic_cast<const TrackableObject *>(item)) {
        for (const char *key : {"mac_address", "node"})
            form.remove(QLatin1String(key));
    }
    return form;
}

// What was sent, read as the server's answer of the item's kind would be.
QJsonObject answerForm(const IProperties *kind, const QJsonObject &sent)
{
    const std::unique_ptr<IProperties> blank = blankOf(kind);
    if (!blank || sent.isEmpty())
        return QJsonObject();
    blank->parse(sent);
    return comparedForm(blank.get());
}

// Whether two values are the same: numbers compared as numbers (a server may write 2 as 2.0),
// objects member by member, arrays element by element.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.isObject() && b.isObject()) {
        const QJsonObject first = a.toObject();
        const QJsonObject second = b.toObject();
        if (first.size() != second.size())
            return false;
        for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
            if (!second.contains(it.key()) || !sameValue(second.value(it.key()), it.value()))
                return false;
        }
        return true;
    }
    if (a.isArray() && b.isArray()) {
        const QJsonArray first = a.toArray();
        const QJsonArray second = b.toArray();
        if (first.size() != second.size())
            return false;
        for (int i = 0; i < first.size(); ++i) {
            if (!sameValue(first.at(i), second.at(i)))
                return false;
        }
        return true;
    }
    return a == b;
}

// Whole forms: an item that holds more than was sent (a description another user gave it) is
// not the one that was sent.
bool sameForm(const QJsonObject &a, const QJsonObject &b)
{
    return sameValue(a, b);
}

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

QJsonObject UnansweredInserts::recordOf(const QJsonObject &body)
{
    QJsonObject record = body;
    const QJsonValue image = record.value(QStringLiteral("image"));
    if (image.isObject()) {
        QJsonObject picture = image.toObject();
        picture.remove(QStringLiteral("file"));
        record.insert(QStringLiteral("image"), picture);
    }
    return record;
}

bool UnansweredInserts::holdsSent(const IProperties *serverItem, const QJsonObject &sent)
{
    const QJsonObject form = answerForm(serverItem, sent);
    return !form.isEmpty() && sameForm(comparedForm(serverItem), form);
}

void UnansweredInserts::begin(Document *document, const std::function<bool()> &writeCrashCopy)
{
    for (const QList<IProperties *> &items : qAsConst(m_server))
        qDeleteAll(items);
    m_server.clear();
    m_serverForms.clear();
    m_adopted.clear();
    m_localUids.clear();
    m_pending.clear();
    m_markedAhead.clear();
    m_document = document;
    m_writeCrashCopy = writeCrashCopy;
}

bool UnansweredInserts::markAhead(const std::function<bool(const IProperties *)> &skip)
{
    bool marked = false;
    visitItems(m_document, [&](IProperties *item) {
        const int flags = item->getChangedFlags();
        if ((flags & (IProperties::InsertedFlag | IProperties::DeletedFlag | IProperties::SentFlag))
                != IProperties::InsertedFlag
            || (skip && skip(item)))
            return;
        // The body as far as it can be told now; what changes on the way (a reference that
        // takes the server's uid) is written again before the request leaves.
        item->setSentInsert(recordOf(item->collect(IConnector::ServerInsert)));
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

QJsonObject UnansweredInserts::sentBody(const IProperties *item)
{
    if (const QJsonObject *record = item->getSentInsert())
        return *record;
    // A copy kept by a program that recorded only the mark: the item would send what it sent
    // then unless it changed since. Its updated flag cannot tell: such a copy was written before
    // the request left, with the flag an edit before the insert had set. A change made after it
    // makes the body differ from the server's copy, and the item then goes as new: never is
    // another item taken for it.
    if (item->isSent())
        return recordOf(item->collect(IConnector::ServerInsert));
    return QJsonObject();
}

const QSet<QString> &UnansweredInserts::localUids(const QString &typeName)
{
    // Taken once a run: the uids items get from the server later are among those matched.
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

const QHash<const IProperties *, QJsonObject> &UnansweredInserts::pendingForms(const QString &typeName)
{
    auto found = m_pending.find(typeName);
    if (found == m_pending.end()) {
        QHash<const IProperties *, QJsonObject> forms;
        visitItems(m_document, [&](const IProperties *item) {
            if (item->getTypeName() != typeName || !sentBefore(item))
                return;
            const QJsonObject form = answerForm(item, sentBody(item));
            if (!form.isEmpty())
                forms.insert(item, form);
        });
        found = m_pending.insert(typeName, forms);
    }
    return found.value();
}

void UnansweredInserts::settled(const IProperties *item)
{
    const auto pending = m_pending.find(item->getTypeName());
    if (pending != m_pending.end())
        pending->remove(item);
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
    for (const IProperties *old : qAsConst(kept))
        m_serverForms.remove(old);
    qDeleteAll(kept);
    kept = read;
    for (const IProperties *copy : qAsConst(kept))
        m_serverForms.insert(copy, comparedForm(copy));
    return true;
}

UnansweredInserts::Lookup UnansweredInserts::findOnServer(const IProperties *item, ApiProject *api, bool refresh)
{
    Lookup lookup;
    const QJsonObject form = answerForm(item, sentBody(item));
    if (form.isEmpty()) {
        // What was sent is not known: no server item can be told to be this one.
        Log::warning(QStringLiteral("%1 \"%2\": its earlier insert went unanswered, and what it sent was not kept")
                         .arg(item->getTypeName(), labelOf(item)));
        return lookup;
    }
    const QString typeName = item->getTypeName();
    if ((refresh || !m_server.contains(typeName)) && !readCollection(item, api, &lookup.error))
        return lookup;
    const QString ownUid = item->getString(kUid);
    const QSet<QString> &known = localUids(typeName);
    const QSet<QString> &matched = m_adopted[typeName];
    for (const IProperties *candidate : m_server.value(typeName)) {
        const QString uid = candidate->getString(kUid);
        if (matched.contains(uid) || (uid != ownUid && known.contains(uid)))
            continue;
        if (!sameForm(m_serverForms.value(candidate), form))
            continue;
        // A server that keeps the uids it is sent holds the item under its own.
        if (uid == ownUid) {
            lookup.found = candidate;
            lookup.holding = lookup.alike = 1;
            return lookup;
        }
        if (!lookup.holding++)
            lookup.found = candidate;
    }
    if (!lookup.holding)
        return lookup;
    // Two items of ours that sent the same are matched one to one with the server's items
    // that hold it; more of those than of ours leaves open which is ours.
    const QHash<const IProperties *, QJsonObject> &pending = pendingForms(typeName);
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (it.key() == item || sameForm(it.value(), form))
            ++lookup.alike;
    }
    lookup.alike = qMax(lookup.alike, 1);
    if (lookup.holding > lookup.alike)
        lookup.found = nullptr;
    return lookup;
}

void UnansweredInserts::adopt(IProperties *item, const IProperties *serverCopy)
{
    const QString formerUid = item->getString(kUid);
    const QString uid = serverCopy->getString(kUid);
    // Unchanged since it was sent, the item takes the server's copy as the insert's answer
    // would have given it; changed, it keeps what it holds now, to be sent as an update.
    const QJsonObject sent = sentBody(item);
    const QJsonObject now = recordOf(item->collect(IConnector::ServerInsert));
    // Compared as the server would answer both: an item read back from a file may hold a value
    // it left out before (a default), which is no change. A plan's picture is not in that
    // form: its body must be the same.
    bool unchanged = !sent.isEmpty() && now == sent;
    if (!unchanged && !sent.isEmpty() && !dynamic_cast<FloorPlan *>(item))
        unchanged = sameForm(answerForm(item, now), answerForm(item, sent));
    const int flags = item->getChangedFlags();
    if (unchanged || takesIdentityOnly(item)) {
        item->set(serverCopy);
    } else {
        item->insert(kUid, uid);
        if (dynamic_cast<FloorPlan *>(item))
            item->insert(kUrl, serverCopy->value(kUrl));
    }
    if (dynamic_cast<FloorPlan *>(item))
        ApiProject::floorPlanUidChanged(formerUid, uid);
    int remaining = flags & ~(IProperties::InsertedFlag | IProperties::SentFlag);
    if (!unchanged)
        remaining |= IProperties::UpdatedFlag;
    item->setChangedFlags(remaining);
    m_adopted[item->getTypeName()].insert(uid);
    settled(item);
    Log::message(QStringLiteral("%1 \"%2\": the server's %3 holds what its unanswered insert sent, taken over (was %4)")
                     .arg(item->getTypeName(), labelOf(item), uid, formerUid));
}

void UnansweredInserts::recordBeforeSending(IProperties *item, const QJsonObject &body)
{
    const QJsonObject record = recordOf(body);
    const QJsonObject *kept = item->getSentInsert();
    // What the crash copy holds of the item already: the body marked ahead, or what an
    // earlier insert of it sent.
    const bool onDisk = kept && *kept == record;
    m_markedAhead.remove(item);
    item->setSentInsert(record);
    if (onDisk || !m_writeCrashCopy)
        return;
    // What made this body differ (a reference renamed to the server's uid) may have changed
    // the others still to be sent too: they are brought up to date at once, and the copy is
    // written once for all of them.
    if (!m_markedAhead.isEmpty()) {
        visitItems(m_document, [this](IProperties *other) {
            if (m_markedAhead.contains(other) && other->isSent())
                other->setSentInsert(recordOf(other->collect(IConnector::ServerInsert)));
        });
    }
    if (!m_writeCrashCopy())
        Log::warning(QStringLiteral("%1 \"%2\": the crash copy could not be written before its insert")
                         .arg(item->getTypeName(), labelOf(item)));
}

ApiError UnansweredInserts::conflictRecord(const IProperties *item, const ApiError &answer, ApiProject *api)
{
    const QString kind = item->getDisplayTypeName();
    const QString name = labelOf(item);
    // The server's item it conflicts with, named for the user; it is left as it is.
    QString other;
    ApiError readError;
    const QString key = namesakeKey(item);
    if (!key.isEmpty() && readCollection(item, api, &readError)) {
        const QSet<QString> &known = localUids(item->getTypeName());
        for (const IProperties *candidate : m_server.value(item->getTypeName())) {
            if (!known.contains(candidate->getString(kUid)) && namesakeKey(candidate) == key) {
                other = labelOf(candidate);
                break;
            }
        }
    }
    if (!other.isEmpty()) {
        return ApiError(tr("The server refused %1 \"%2\": it holds %1 \"%3\", which this project does not hold, and "
                           "the two conflict (%4). \"%2\" was not saved and \"%3\" was left as it is; rename \"%2\", "
                           "or update the project from the server to work on the server's copy, then save again.")
                            .arg(kind, name, other, answer.getMessage()),
                        kind, name, ApiError::Error, ApiError::Insert, answer.getDoc());
    }
    return ApiError(tr("The server refused %1 \"%2\": it conflicts with what the server holds (%3). \"%2\" was not "
                       "saved; rename it, or update the project from the server to work on the server's copy, then "
                       "save again.")
                        .arg(kind, name, answer.getMessage()),
                    kind, name, ApiError::Error, ApiError::Insert, answer.getDoc());
}

ApiError UnansweredInserts::ambiguityRecord(const IProperties *item, const Lookup &lookup) const
{
    const QString kind = item->getDisplayTypeName();
    const QString name = labelOf(item);
    const QString text = item->isDeleted()
        ? tr("%1 \"%2\" was deleted in the project after an earlier save of it got no answer. The server holds %3 "
             "items of this kind that each hold what that save sent, and which of them it made cannot be told, so "
             "none was deleted. Delete the one that is not wanted on the server (update the project from the server "
             "to see them), then save again.")
        : tr("An earlier save of %1 \"%2\" got no answer. The server holds %3 items of this kind that each hold "
             "what that save sent, and which of them it made cannot be told, so \"%2\" was neither taken over nor "
             "sent again. Update the project from the server to work on the server's copies, then save again.");
    return ApiError(text.arg(kind, name).arg(lookup.holding), kind, name, ApiError::Error, ApiError::Insert);
}

ApiError UnansweredInserts::insert(IProperties *item, ApiProject *api, const std::function<ApiError()> &post,
                                   bool *adopted)
{
    *adopted = false;
    if (sentBefore(item)) {
        const Lookup lookup = findOnServer(item, api);
        if (lookup.error.getLevel() != ApiError::NoError)
            return lookup.error;
        if (lookup.found) {
            adopt(item, lookup.found);
            *adopted = true;
            return ApiError(tr("%1 \"%2\": an earlier save of it got no answer, and the server holds the copy that "
                               "save made (it holds what was sent). That copy is taken over; \"%2\" was not sent "
                               "again.")
                                .arg(item->getDisplayTypeName(), labelOf(item)),
                            item->getDisplayTypeName(), labelOf(item), ApiError::Warning, ApiError::Insert);
        }
        if (lookup.ambiguous())
            return ambiguityRecord(item, lookup);
        // Not on the server: whatever became of that save, the item goes as new.
        settled(item);
    }
    // The insert carries every change of the item: only a later one is owed after it.
    item->setChangedFlags((item->getChangedFlags() | IProperties::SentFlag) & ~IProperties::UpdatedFlag);
    api->setInsertWatcher([this](IProperties *sending, const QJsonObject &body) { recordBeforeSending(sending, body); });
    const ApiError answer = post();
    api->setInsertWatcher({});
    m_markedAhead.remove(item);
    if (isConflict(answer)) {
        // The server's item is not the copy of an earlier save of this one (that was looked
        // for above): it is somebody else's, and the conflict the user's.
        item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
        return conflictRecord(item, answer, api);
    }
    if (answer.getLevel() == ApiError::NoError) {
        m_adopted[item->getTypeName()].insert(item->getString(kUid));
        item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
    } else if (!leftOpen(answer)) {
        item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
    } else {
        // Said as it is: no answer told what the server did.
        ApiError open = answer;
        open.insert(QStringLiteral("message"),
                    tr("%1. No answer said what became of it: \"%2\" may already be on the server. The next save "
                       "looks for it there before sending it again.")
                        .arg(answer.getMessage(), labelOf(item)));
        return open;
    }
    return answer;
}

ApiError UnansweredInserts::serverCopyUid(IProperties *item, ApiProject *api, QString *serverUid)
{
    serverUid->clear();
    if (!sentBefore(item))
        return ApiError();
    const Lookup lookup = findOnServer(item, api);
    if (lookup.error.getLevel() != ApiError::NoError)
        return lookup.error;
    if (lookup.found) {
        // Only that exact copy goes: any other item of the same name is not ours.
        *serverUid = lookup.found->getString(kUid);
        m_adopted[item->getTypeName()].insert(*serverUid);
        settled(item);
        return ApiError();
    }
    if (lookup.ambiguous())
        return ambiguityRecord(item, lookup);
    settled(item);
    item->setChangedFlags(item->getChangedFlags() & ~IProperties::SentFlag);
    return ApiError();
}
