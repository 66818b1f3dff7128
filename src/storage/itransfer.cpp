/*
 * Carries the common work of jobs that move a whole project on their own thread: stopping,
 * reporting, and handing read items to the document's models. A server job calls onStarted, which
 * counts the document as busy and creates the client, then passes steady points between items, and
 * ends with onFinished, which undoes both. Records go through sendError, which also ends the job
 * when the server refuses it. Two locks divide the shared state: m_apiMutex covers the client
 * pointer and the refusal text, g_changingMutex the tables of busy documents and waiting work.
 * Queued work runs under neither lock.
 */
#include "storage/itransfer.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/iproperties.h"
#include "document/nodeassociation.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "network/apiproject.h"

#include <QMetaMethod>
#include <QSemaphore>

#include <atomic>
#include <memory>

#include <functional>

// m_running is the last member, so it is destroyed before the flag, lock and client pointer that
// its stop callback uses.
ITransfer::ITransfer(Document *document, RunningJobs::Lifetime lifetime)
    : QThread(nullptr)
    , m_document(document)
    , m_running(this, [this] { stop(); }, lifetime)
{
    // Error records cross to the progress dialog through queued connections.
    qRegisterMetaType<ApiError>("ApiError");
}

ITransfer::~ITransfer()
{
    m_break.store(true, std::memory_order_release);
    {
        // The lock is let go before wait(): the thread takes it in onFinished, and would never end
        // if it were still held here.
        QMutexLocker locker(&m_apiMutex);
        if (m_api)
            m_api->cancelRequest();
    }
    wait();
    markChanging(false);
}

QString ITransfer::getTitle() const
{
    if (!m_document)
        return QString();
    const QString url = m_document->getProjectProperty(QStringLiteral("url"));
    QString title = fullHttpUrl(hostFromUrl(url), isSecureUrl(url));
    if (!title.endsWith(QLatin1Char('/')))
        title += QLatin1Char('/');
    return title + m_document->getProjectProperty(QStringLiteral("project"));
}

QString ITransfer::getAction() const
{
    return QString();
}

// A blocking queued call to one's own thread would deadlock, so there the work runs directly, as
// it does without a document. Since the call waits, work may capture the caller's locals by
// reference.
void ITransfer::runOnDocumentThread(const std::function<void()> &work)
{
    if (!m_document || QThread::currentThread() == m_document->thread())
        work();
    else
        QMetaObject::invokeMethod(m_document, work, Qt::BlockingQueuedConnection);
}

bool ITransfer::isBreak()
{
    return m_break.load(std::memory_order_acquire);
}

void ITransfer::stop()
{
    // The flag is set before the lock is taken, and onStarted reads it only after publishing the
    // client under that lock. Either this call finds the client or onStarted finds the flag, so an
    // early stop is not lost.
    m_break.store(true, std::memory_order_release);
    QMutexLocker locker(&m_apiMutex);
    if (m_api)
        m_api->stop(kStopWriteGraceMs);
}

namespace {
// Guards the two tables below, the crash copy writer and every job's m_changing.
QMutex g_changingMutex;
// Documents by the number of server jobs running on them.
QHash<const Document *, int> g_changing;
// Work for the document's thread that waits for its jobs to reach a steady point.
QHash<const Document *, QList<std::function<void()>>> g_steadyWork;
// Whether g_steadyWork may hold anything: a job's steady point looks at it between every two
// items, and should cost nothing while nothing waits.
std::atomic<bool> g_steadyWorkQueued{false};
ITransfer::CrashCopyWriter g_crashCopyWriter;

// Runs the works on the document's thread, in order.
void runAll(const QList<std::function<void()>> &works)
{
    for (const std::function<void()> &work : works)
        work();
}
}

bool ITransfer::isChangingDocument(const Document *document)
{
    QMutexLocker locker(&g_changingMutex);
    return g_changing.contains(document);
}

// The check and the append share one lock, so the last job cannot end between them and leave the
// work in a queue nobody empties. The direct call comes after unlocking, because work may itself
// come back to these functions and the mutex is not recursive.
void ITransfer::runWhenSteady(const Document *document, const std::function<void()> &work)
{
    {
        QMutexLocker locker(&g_changingMutex);
        if (g_changing.contains(document)) {
            g_steadyWork[document].append(work);
            g_steadyWorkQueued.store(true, std::memory_order_release);
            return;
        }
    }
    work();
}

void ITransfer::setCrashCopyWriter(const CrashCopyWriter &writer)
{
    QMutexLocker locker(&g_changingMutex);
    g_crashCopyWriter = writer;
}

void ITransfer::steadyPoint()
{
    if (!g_steadyWorkQueued.load(std::memory_order_acquire))
        return;
    QList<std::function<void()>> works;
    {
        QMutexLocker locker(&g_changingMutex);
        works = g_steadyWork.take(m_document);
        // Other documents may still have work waiting: with entries for two documents, taking one
        // leaves the flag true.
        g_steadyWorkQueued.store(!g_steadyWork.isEmpty(), std::memory_order_release);
    }
    if (!works.isEmpty())
        runOnDocumentThread([&works] { runAll(works); });
}

bool ITransfer::writeCrashCopy()
{
    CrashCopyWriter writer;
    {
        QMutexLocker locker(&g_changingMutex);
        writer = g_crashCopyWriter;
    }
    if (!writer || !m_document)
        return false;
    struct Outcome
    {
        QSemaphore written;
        std::atomic<bool> ok{false};
    };
    // Shared because done may be called from another thread, which can still be inside release()
    // when the waiting job wakes and returns.
    const auto outcome = std::make_shared<Outcome>();
    const std::function<void(bool)> done = [outcome](bool ok) {
        outcome->ok.store(ok);
        outcome->written.release();
    };
    // The writer has to call done on each path, failures included, since the acquire below has no
    // time limit.
    runOnDocumentThread([&] { writer(m_document, done); });
    // A local file: its write ends, whatever happens to the job meanwhile.
    outcome->written.acquire();
    return outcome->ok.load();
}

void ITransfer::onStarted()
{
    // The document counts as busy before the client exists, and onFinished deletes the client
    // before lifting the count, so the client's whole life falls within the busy time.
    markChanging(true);
    auto *api = new ApiProject(m_document);
    QMutexLocker locker(&m_apiMutex);
    m_api = api;
    // A stop that came before the client existed still refuses its requests.
    if (isBreak())
        m_api->stop();
}

void ITransfer::onFinished()
{
    ApiProject *api = nullptr;
    {
        QMutexLocker locker(&m_apiMutex);
        // Detached under the lock, deleted outside it: a stop() either finishes with the client
        // first or finds null.
        api = m_api;
        m_api = nullptr;
    }
    delete api;
    markChanging(false);
}

// Each job counts at most once, since a repeated call with the same value returns early. With two
// jobs on a document the count goes 2, 1, 0, and only the step to 0 removes the entry and releases
// the waiting work. That work is captured by value, as the queued call can run after this function
// has returned.
void ITransfer::markChanging(bool on)
{
    QList<std::function<void()>> works;
    {
        QMutexLocker locker(&g_changingMutex);
        if (on == m_changing)
            return;
        m_changing = on;
        int &jobs = g_changing[m_document];
        jobs += on ? 1 : -1;
        if (jobs <= 0) {
            g_changing.remove(m_document);
            works = g_steadyWork.take(m_document);
            g_steadyWorkQueued.store(!g_steadyWork.isEmpty(), std::memory_order_release);
        }
    }
    // The job changes nothing of the document any more: what waited for it runs on the
    // document's thread in its own time (that thread may be waiting for this one to end).
    if (!works.isEmpty() && m_document)
        QMetaObject::invokeMethod(m_document, [works] { runAll(works); }, Qt::QueuedConnection);
}

void ITransfer::sendMessages(const QString &text, bool begin)
{
    const QString message = getAction() + QLatin1Char(' ') + text + QStringLiteral("...");
    sendMessage1(message, begin ? 0 : 1, begin ? 0 : 1);
    sendMessage2(message, begin);
}

void ITransfer::sendMessage1(const QString &text, int current, int total)
{
    emit Message1(text, current, total);
    if (Log::isDebug())
        Log::debug(QStringLiteral("    %1/%2 %3").arg(current).arg(total).arg(text));
}

bool ITransfer::itemLinesHeard() const
{
    static const QMetaMethod message1 = QMetaMethod::fromSignal(&ITransfer::Message1);
    return isSignalConnected(message1) || Log::isDebug();
}

// Calls must come in pairs, as only the end advances the counter: with the default total of 13,
// the first step sends 0 of 13 and then 1 of 13. In the log the pair becomes an opening and a
// closing brace.
void ITransfer::sendMessage2(const QString &text, bool begin)
{
    if (!begin)
        ++m_stepCounter;
    emit Message2(text, m_stepCounter, m_stepTotal);
    Log::debug(begin ? text + QStringLiteral(" {") : QStringLiteral("}"));
}

void ITransfer::sendFinished(bool ok)
{
    emit Finished(ok);
}

int ITransfer::sendError(const ApiError &error)
{
    const int level = error.getLevel();
    if (level >= ApiError::Warning)
        emit Error(error);
    if (ApiBase::isRefusal(error))
        stopOnRefusal(error);
    return level;
}

void ITransfer::stopOnRefusal(const ApiError &error)
{
    if (m_refused.exchange(true))
        return;
    const QString text = ApiBase::refusalText(error);
    {
        QMutexLocker locker(&m_apiMutex);
        // Stored before stop(), so code leaving on the break flag can already read the reason.
        m_refusal = text;
    }
    emit Error(ApiError(text, error.getObject(), error.getName(), ApiError::Critical, ApiError::Request,
                        error.getDoc()));
    Log::warning(tr("%1 stops: %2").arg(getTitle(), error.getMessage()));
    stop();
}

QString ITransfer::getRefusal() const
{
    QMutexLocker locker(&m_apiMutex);
    return m_refusal;
}

int ITransfer::sendErrors(const QList<ApiError> &errors)
{
    int highest = ApiError::NoError;
    for (const ApiError &error : errors)
        highest = qMax(highest, sendError(error));
    return highest;
}

// Two limits apply: maxLevel decides the result, Warning decides the flags. With maxLevel Error,
// an Error record gives true, yet the item keeps its change flags and still counts as changed.
bool ITransfer::handleResult(IProperties *item, const ApiError &error, ApiError::eLevel maxLevel)
{
    const int level = sendError(error);
    const bool ok = level <= maxLevel;
    if (ok && item && level <= ApiError::Warning)
        item->setChangedFlags(0);
    return ok;
}

void ITransfer::checkDuplication(ApiError::eAction action)
{
    Log::message(tr("Test duplications (%1):\n").arg(ApiError::actionName(action)));
    PlaceModel *places = m_document ? m_document->getPlaceModel() : nullptr;
    NodesModel *nodes = m_document ? m_document->getNodesModel() : nullptr;
    if (!places || !nodes)
        return;
    const struct {
        QString text;
        QString sentence;
        QString typeName;
    } kinds[] = {
        {places->getDuplicateLocationsText(), tr("The following sites have duplicate names"), QStringLiteral("Site")},
        {places->getDuplicateSubLocationsText(), tr("The following areas have duplicate names"), QStringLiteral("Area")},
        {places->getDuplicateFloorPlansText(), tr("The following floorplans have duplicate names"),
         QStringLiteral("Floorplan")},
        {nodes->getDuplicateAnchorsText(), tr("The following anchors have duplicate names"), QStringLiteral("Anchor")},
        {nodes->getDuplicateTracablesText(), tr("The following trackables have duplicate names"),
         QStringLiteral("Trackable")},
    };
    bool any = false;
    for (const auto &kind : kinds) {
        if (kind.text.isEmpty())
            continue;
        any = true;
        // The names in the words themselves: a report that only warns leaves the user guessing.
        const QString names = kind.text.trimmed().replace(QLatin1Char('\n'), QStringLiteral(", "));
        // The names come one a line: "Hall" and "Lab" on two lines become "Hall, Lab" in the
        // message, while the record's details keep the lines.
        sendError(ApiError(kind.sentence + QStringLiteral(": ") + names, getObjectDisplayName(kind.typeName),
                           tr("Duplication"), ApiError::Warning, action, QVariant(kind.text)));
        Log::warning(kind.sentence + QStringLiteral(":\n") + kind.text);
    }
    if (!any)
        Log::message(QStringLiteral("OK"));
}

bool ITransfer::refreshToken()
{
    const QString text = tr("Refresh token...");
    sendMessage2(text, true);
    // m_api only changes on this thread, so reading it here needs no lock; holding the lock
    // through the blocking refresh would stall a stop() on the GUI thread.
    IError record;
    if (m_api) {
        record = m_api->refreshUserToken();
    } else {
        record.insert(QStringLiteral("message"), tr("No connection to the server"));
    }
    // An empty message is the sign of success, which is why the missing client above has to supply
    // one.
    if (!record.getMessage().isEmpty())
        sendError(ApiError(record, tr("Token"), tr("Refresh token"), ApiError::Error, ApiError::Request));
    sendMessage2(text, false);
    return record.getMessage().isEmpty();
}

// IProperties is itself a hash, and the variant copies it, so the record stays valid after the
// item is deleted. The item must not be null.
QVariant ITransfer::itemRecord(const IProperties *item)
{
    return QVariant(static_cast<const QHash<QString, QVariant> &>(*item));
}

// The caller removes the item from its table first, or the table would keep a dangling pointer;
// the record is made before the delete because it reads the item.
void ITransfer::dropItem(IProperties *item, const QString &message, const QString &name)
{
    sendError(ApiError(message, item->getDisplayTypeName(), name, ApiError::Warning, ApiError::Read,
                       itemRecord(item)));
    delete item;
}

void ITransfer::checkZones(QHash<QString, Zone *> &zones, const QHash<QString, SubLocation *> &areas)
{
    const QString zoneObject = getObjectDisplayName(QStringLiteral("Zone"));
    for (auto it = zones.begin(); it != zones.end() && !isBreak();) {
        Zone *zone = it.value();
        if (zone->isDynamic()) {
            ++it;
            continue;
        }
        if (!areas.contains(zone->getSubLocationUID())) {
            // erase() returns the next entry, so this path must not advance again.
            it = zones.erase(it);
            dropItem(zone, tr("Parent (area) is not found"), zone->getName());
            continue;
        }
        if (zone->getPoints().size() < 3)
            sendError(ApiError(tr("Count of vertices less then 3"), zoneObject, zone->getName(), ApiError::Warning,
                               ApiError::Read, itemRecord(zone)));
        ++it;
    }
}

bool ITransfer::readServerSettings(TDOASettings *settings, bool reportAbsent)
{
    ApiError error;
    *settings = getApi()->readTDOASettings(&error);
    // Anything above NoError goes on, so even a warning other than a 404 ends as critical.
    if (error.getLevel() == ApiError::NoError)
        return true;
    if (error.getStatusCode() == 404) {
        if (reportAbsent)
            sendError(error);
        return true;
    }
    sendError(ApiError(error, error.getObject(), error.getName(), ApiError::Critical, ApiError::Read,
                       error.getDoc()));
    return false;
}

bool ITransfer::reportRead(const QList<ApiError> &errors)
{
    // After a stop the list may be cut short, so the answer is false even with no errors, and
    // levels are left as they came.
    if (isBreak()) {
        sendErrors(errors);
        return false;
    }
    int highest = ApiError::NoError;
    for (const ApiError &error : errors) {
        if (error.getLevel() >= ApiError::Error) {
            highest = qMax(highest, sendError(ApiError(error, error.getObject(), error.getName(), ApiError::Critical,
                                                       ApiError::Read, error.getDoc())));
        } else {
            highest = qMax(highest, sendError(error));
        }
    }
    return highest < ApiError::Critical;
}

// Calls the nodes model directly, as the other handOver methods call theirs, so the caller has to
// be on the document's thread, for example through runOnDocumentThread.
void ITransfer::handOverNodes(const QHash<QString, DataNode *> &nodes)
{
    // A record that counts nodes lists them in its details, one MAC address a line.
    const auto macList = [&nodes](const std::function<bool(const DataNode *)> &listed) {
        QStringList macs;
        for (const DataNode *node : nodes) {
            if (listed(node))
                macs.append(node->getMac());
        }
        macs.sort();
        return QVariant(macs.join(QLatin1Char('\n')));
    };
    int with = 0;
    int without = 0;
    for (const DataNode *node : nodes)
        (node->getNodeID() > 0 ? with : without)++;
    const QString nodeObject = getObjectDisplayName(QStringLiteral("Node"));
    // With 5 nodes that have an id and 2 that do not, the error counts 2, lists their addresses,
    // and ids still count as used.
    if (with > 0 && without > 0) {
        const QString message = tr("%Ln nodes without Node ID", nullptr, without);
        sendError(ApiError(message, nodeObject, tr("Read nodes"), ApiError::Error, ApiError::Read,
                           macList([](const DataNode *node) { return node->getNodeID() <= 0; })));
    }
    NodesModel *model = m_document->getNodesModel();
    model->setNodeIDUsed(with > 0);
    model->setNodes(nodes.values());
    if (!model->checkNodeMacAddresses())
        sendError(ApiError(tr("The loaded nodes have errors in MAC addresses"), nodeObject, tr("MAC addresses"),
                           ApiError::Warning, ApiError::Read,
                           macList([](const DataNode *node) { return node->hasErrors(); })));
}

void ITransfer::attachAssociations(const ReadNodeTables &tables, const QString &missingAnchorMessage)
{
    const QString object = getObjectDisplayName(QStringLiteral("Association"));
    for (NodeAssociation *association : tables.associations) {
        if (isBreak())
            break;
        const QString mac = association->getString(QStringLiteral("mac_address"));
        // Only a record needs the texts; a good association costs no translation.
        const auto report = [&](const QString &message) {
            sendError(ApiError(message, object, tr("Node (%1)").arg(mac), ApiError::Warning, ApiError::Read,
                               itemRecord(association)));
        };
        // A missing node is reported but does not end the pass: the owner below still gets the
        // address and association uid.
        DataNode *node = tables.nodes.value(mac, nullptr);
        if (!node)
            report(tr("Association: Node (MAC: %1) is not found").arg(mac));

        const auto attach = [&](IProperties *owner) {
            owner->insert(QStringLiteral("mac_address"), mac);
            owner->insert(QStringLiteral("assoc_uid"), association->getString(QStringLiteral("uid")));
            if (node)
                node->setParent(owner);
        };
        const QString anchorUid = association->getString(QStringLiteral("win_uid"));
        if (!anchorUid.isEmpty()) {
            // A found anchor settles the association. Otherwise it goes on to the trackable, so a
            // missing anchor with a known trackable gives a warning and still attaches; with both
            // uids empty nothing is attached.
            if (Anchor *anchor = tables.anchors.value(anchorUid, nullptr)) {
                attach(anchor);
                continue;
            }
            report(missingAnchorMessage.arg(mac));
        }
        const QString trackableUid = association->getString(QStringLiteral("obj_uid"));
        if (!trackableUid.isEmpty()) {
            if (TrackableObject *trackable = tables.trackables.value(trackableUid, nullptr))
                attach(trackable);
            else
                report(tr("Parent (Trackable) for node (mac: %1) is not found").arg(mac));
        }
    }
}

// The model call works on the list itself, and what remains in it is treated as orphaned. Placed
// areas stay in the table, where handOverAnchors and checkZones look up parents; when this runs
// before them, a dropped area makes its anchors and its non-dynamic zones drop too.
void ITransfer::handOverSubLocations(QHash<QString, SubLocation *> &areas, const QString &parentMissing)
{
    QList<SubLocation *> orphans = areas.values();
    m_document->getPlaceModel()->takeSubLocations(orphans);
    for (SubLocation *area : orphans) {
        areas.remove(area->getUID());
        dropItem(area, parentMissing, area->getName());
    }
}

void ITransfer::handOverFloorPlans(QHash<QString, FloorPlan *> &plans)
{
    QList<FloorPlan *> orphans = plans.values();
    m_document->getPlaceModel()->takeFloorPlans(orphans);
    for (FloorPlan *plan : orphans) {
        plans.remove(plan->getUID());
        dropItem(plan, tr("Parent (area) is not found"), plan->getDisplayName());
    }
}

void ITransfer::handOverAnchors(QHash<QString, Anchor *> &anchors, const QHash<QString, SubLocation *> &areas)
{
    // A stop ends only this check: the anchors still in the table go to the model all the same.
    for (auto it = anchors.begin(); it != anchors.end() && !isBreak();) {
        Anchor *anchor = it.value();
        if (areas.contains(anchor->getSubLocationUID())) {
            ++it;
            continue;
        }
        it = anchors.erase(it);
        dropItem(anchor, tr("Parent (area) is not found"), anchor->getName());
    }
    m_document->getNodesModel()->setAnchors(anchors.values());
}
