/*
 * Collects neighbour lists and range reports for a set of nodes on a worker thread. The
 * constructor sorts the nodes' MACs into outstanding lists; run() settles what it can from stored
 * data, then asks the nodes themselves in up to three passes. Answers are handled on the GUI
 * thread, where the first accepted one takes the MAC off its list. The worker meanwhile sleeps in
 * a local event loop, which answers, finished merges and stops end by a posted quit. m_mutex
 * guards the lists, the break flag, the document and the pointer to that loop.
 */
#include "network/noderangesloader.h"

#include "common/clock.h"
#include "common/log.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "network/apiparameters.h"
#include "network/apiproject.h"
#include "network/websocket.h"
#include "sync/neighborentry.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>

namespace {
// Shortens the wait for a group in requestRanges. Atomic because the worker reads it while another
// thread may set it.
std::atomic<int> g_waitDivisor{1};

const QString KeyNbrs = QStringLiteral("nbrs");
const QString KeyRangeReport = QStringLiteral("range_report");
const QString KeyParams = QStringLiteral("params");
const QString KeyData = QStringLiteral("data");
const QString KeyMac = QStringLiteral("mac");
const QString KeyTs = QStringLiteral("ts");
const QString KeyRanges = QStringLiteral("ranges");
const QString KeyAddr = QStringLiteral("addr");
const QString KeyRange = QStringLiteral("range");
const QString KeyStd = QStringLiteral("std");
const QString KeyDelta = QStringLiteral("delta");
const QString KeyLqi = QStringLiteral("lqi");

// MACs per database read: 120 outstanding nodes make reads of 50, 50 and 20.
constexpr int kDatabaseGroupSize = 50;
constexpr int kPasses = 3;
// A stored neighbour list older than a day is used only when the node has not announced
// itself since it was stored.
constexpr int kNeighborsMaxAgeSec = 86400;

// A message without "params" or "data" gives an empty object, so the slots need no checks of their
// own for the missing levels.
QJsonObject notificationData(const QJsonObject &message)
{
    return message.value(KeyParams).toObject().value(KeyData).toObject();
}

// One option's share of a waiting time in milliseconds: zero when its bit is not set, otherwise
// linear in the number of anchors but never below floorMs.
int bitTerm(int option, int bit, qint64 perAnchor, qint64 extra, int floorMs, int anchors)
{
    if (!(option & bit))
        return 0;
    // The product is formed in 64 bits, since perAnchor is a qint64, and narrowed only after the
    // floor is applied.
    return int(qMax<qint64>(perAnchor * anchors + extra, floorMs));
}
}

// Registers a REST client of the run under the loader's lock for as long as it exists, so
// that a stop ends the client's blocking read in progress (and refuses later ones).
class ClientRegistration
{
public:
    // Declare the registration after its client: locals are destroyed in reverse order, so the
    // client is detached before it dies and a stop can't reach a dead one.
    ClientRegistration(NodeRangesLoader *loader, ApiBase *client)
        : m_loader(loader)
        , m_client(client)
    {
        m_loader->attachClient(m_client);
    }
    ~ClientRegistration() { m_loader->detachClient(m_client); }
    ClientRegistration(const ClientRegistration &) = delete;
    ClientRegistration &operator=(const ClientRegistration &) = delete;

private:
    NodeRangesLoader *m_loader;
    ApiBase *m_client;
};

// Runs on the GUI thread before the worker exists, so the lists are filled without the lock. The
// anchor count that scales the waits starts as the length of the given list, null entries and
// repeats included; setTotalAnchors replaces it.
NodeRangesLoader::NodeRangesLoader(QObject *parent, const QList<DataNode *> &nodes, int options)
    : QThread(parent)
    , m_options(options)
    , m_totalAnchors(nodes.size())
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProjectCloses)
{
    Outstanding &neighbors = m_lists[listIndex(Neighbors)];
    Outstanding &newRanges = m_lists[listIndex(NewRanges)];
    Outstanding &oldRanges = m_lists[listIndex(OldRanges)];
    // A MAC given twice stands twice in order and has count 2, and size is the sum of the counts.
    // So order and size agree until a MAC is taken.
    const auto append = [](Outstanding &list, const QString &mac) {
        list.order.append(mac);
        ++list.count[mac];
        ++list.size;
    };
    QSet<QString> macs;
    for (DataNode *node : nodes) {
        if (!node)
            continue;
        NodeParameters *parameters = node->getParameters();
        const QString mac = node->getMac();
        // Whatever the node shows after the run arrived after the loader was built.
        if (options & Neighbors) {
            parameters->remove(KeyNbrs);
            append(neighbors, mac);
        }
        if (options & (NewRanges | OldRanges)) {
            parameters->remove(KeyRangeReport);
            // Either range bit takes in the node; the node's own kind of report decides which of
            // the two lists it joins.
            append(node->isNewRangeReport() ? newRanges : oldRanges, mac);
        }
        macs.insert(mac);
    }
    // Each MAC once, in sorted order. This is the total that progress is measured against, while
    // the outstanding sizes count repeats.
    m_macs = QStringList(macs.cbegin(), macs.cend());
    m_macs.sort();
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &NodeRangesLoader::onCurrentDocumentChanged);

    takeDocument(DocumentsManager::Instance()->getCurrentDocument());
}

void NodeRangesLoader::takeDocument(Document *current)
{
    // The document and its stream are the GUI thread's: the run is given the document taken
    // here, and the stream is followed here, through every close and reopening, never from
    // the worker (the socket may be deleted or replaced while the run reads it).
    {
        QMutexLocker lock(&m_mutex);
        m_document = current;
    }
    if (!current)
        return;
    // The socket may be null when no stream is open yet; followStream skips it then, and
    // WebSoketOpened brings the next one. The unique connections keep a second call for the same
    // document or socket from delivering a message twice.
    followStream(current->getWebSocket());
    connect(current, &Document::WebSoketOpened, this, &NodeRangesLoader::followStream, Qt::UniqueConnection);
    connect(current, &Document::ReceiveNotify, this, &NodeRangesLoader::onReceiveRange, Qt::UniqueConnection);
    // The nodes' answers stop coming with the session: the wait for a group ends there.
    connect(current, &Document::SessionEnded, this, &NodeRangesLoader::onSessionEnded, Qt::UniqueConnection);
}

void NodeRangesLoader::onSessionEnded()
{
    // Called without the lock, because both isListening and stopOnEndedSession take it themselves.
    // Before and after the run the signal is ignored.
    if (isListening())
        stopOnEndedSession();
}

void NodeRangesLoader::followStream(WebSocket *socket)
{
    if (socket)
        connect(socket, &WebSocket::ReceiveParam, this, &NodeRangesLoader::onReceiveParam, Qt::UniqueConnection);
}

bool NodeRangesLoader::isListening() const
{
    // True from the start of the run's work until its end. The stream slots drop messages outside
    // that span, so late answers no longer change the lists or the model.
    QMutexLocker lock(&m_mutex);
    return m_listening;
}

NodeRangesLoader::~NodeRangesLoader()
{
    {
        // The lock must be released before wait(): the worker needs it to notice the stop and to
        // leave its loops.
        QMutexLocker lock(&m_mutex);
        stopLocked();
    }
    wait();
}

// The caller holds m_mutex. The flag ends the worker's loops, the clients' stop ends a blocking
// read, and the posted quit ends a group wait or a hand-over, so the worker gets out wherever it
// is.
void NodeRangesLoader::stopLocked()
{
    m_break = true;
    for (ApiBase *client : qAsConst(m_clients))
        client->stop();
    endWaitLocked();
}

void NodeRangesLoader::stop()
{
    QMutexLocker lock(&m_mutex);
    stopLocked();
}

void NodeRangesLoader::onCurrentDocumentChanged()
{
    // The nodes belong to the previous document, which may be deleted as soon as this
    // returns: the run must be over by then. It ends at once, since nothing it waits for
    // needs this thread.
    {
        // A loader whose thread has not started yet is not finished, so it is marked as stopped
        // too and a later start ends at once; wait() returns immediately for it.
        QMutexLocker lock(&m_mutex);
        if (isFinished())
            return;
        stopLocked();
    }
    wait();
}

bool NodeRangesLoader::isBreak() const
{
    QMutexLocker lock(&m_mutex);
    return m_break;
}

QString NodeRangesLoader::getRefusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_refusal;
}

// Worker side: called after a read with that read's error. Returns true when the caller must end;
// other errors give false and are left to the caller to log or pass over.
bool NodeRangesLoader::stopOnRefusal(const IError &error)
{
    if (!ApiBase::isRefusal(error))
        return false;
    Log::log(LogWarning, QStringLiteral("Range loader stops: %1").arg(error.getMessage()),
             QStringLiteral("stopOnRefusal"), __LINE__);
    QMutexLocker lock(&m_mutex);
    // The first reason is kept, since a stop can be followed by further refusals. Text and break
    // flag change under one lock, so whoever sees this stop can also read why it happened.
    if (m_refusal.isEmpty())
        m_refusal = ApiBase::refusalText(error);
    stopLocked();
    return true;
}

// Called from both threads: by the worker before each pass and each group, and by onSessionEnded
// on the GUI thread. A second call finds the text set and merely repeats the stop.
bool NodeRangesLoader::stopOnEndedSession()
{
    Document *current = document();
    if (!current || !current->isSessionEnded())
        return false;
    Log::log(LogWarning, QStringLiteral("Range loader stops: the server ended the session"),
             QStringLiteral("stopOnEndedSession"), __LINE__);
    QMutexLocker lock(&m_mutex);
    if (m_refusal.isEmpty())
        m_refusal = tr("The server ended the session: the nodes can no longer be asked. Log in again "
                       "(\"Login\" in the \"File\" menu) and try again.");
    stopLocked();
    return true;
}

// The worker reads this value, the area and the database flag without the lock, so the three
// setters belong before the start of the thread.
void NodeRangesLoader::setTotalAnchors(int anchors)
{
    m_totalAnchors = anchors;
}

// With an area set, loadRanges makes one read for the whole area instead of reads by groups of
// MACs. The neighbours collection is asked for with it in either case.
void NodeRangesLoader::setAreaUID(const QString &uid)
{
    m_areaUid = uid;
}

// When off, run() skips the stored data and goes straight to asking the nodes.
void NodeRangesLoader::setDatabaseFlag(bool on)
{
    m_databaseFlag = on;
}

void NodeRangesLoader::setWaitDivisorForTests(int divisor)
{
    // Kept at 1 or more because requestRanges divides by it.
    g_waitDivisor.store(qMax(1, divisor));
}

void NodeRangesLoader::setDocumentForTests(Document *document)
{
    // takeDocument locks the mutex itself, so the lock here comes after it. Listening is turned on
    // without a thread, which lets the slots be driven directly.
    takeDocument(document);
    QMutexLocker lock(&m_mutex);
    m_listening = true;
}

// Copies the pointer under the lock and returns it unlocked. It can be null, and the merges check
// for that before they use it.
Document *NodeRangesLoader::document() const
{
    QMutexLocker lock(&m_mutex);
    return m_document.data();
}

QStringList NodeRangesLoader::getNodeMacs() const
{
    return m_macs;
}

int NodeRangesLoader::getNodesCount() const
{
    return m_macs.size();
}

// Takes a single option, not a combination: anything but Neighbors or NewRanges falls to the old
// ranges' index.
int NodeRangesLoader::listIndex(eOptions option)
{
    switch (option) {
    case Neighbors:
        return 0;
    case NewRanges:
        return 1;
    default:
        return 2;
    }
}

// Counts repeated MACs as often as they were given, so it can exceed getNodesCount().
int NodeRangesLoader::getParamsCount(eOptions option) const
{
    QMutexLocker lock(&m_mutex);
    return m_lists[listIndex(option)].size;
}

bool NodeRangesLoader::isParamsContain(eOptions option, const QString &mac) const
{
    QMutexLocker lock(&m_mutex);
    return m_lists[listIndex(option)].count.contains(mac);
}

void NodeRangesLoader::removeParamInfo(eOptions option, const QString &mac)
{
    takeOutstanding(option, mac);
}

// Settles a MAC: look-up and removal happen under one lock, so just one caller gets true and may
// store its value. A later answer for the same MAC gets false and is dropped.
bool NodeRangesLoader::takeOutstanding(eOptions option, const QString &mac)
{
    QMutexLocker lock(&m_mutex);
    Outstanding &list = m_lists[listIndex(option)];
    const auto it = list.count.find(mac);
    if (it == list.count.end())
        return false;
    // Repeats go together. With A, B, A outstanding the size is 3; taking A lowers it by 2 to 1.
    // The order list is left as it is, since searching it at each answer would be slow;
    // outstandingCopy tidies it.
    list.size -= it.value();
    list.count.erase(it);
    return true;
}

QStringList NodeRangesLoader::outstandingCopy(eOptions option)
{
    QMutexLocker lock(&m_mutex);
    Outstanding &list = m_lists[listIndex(option)];
    // The lengths differ exactly when something was taken since the last tidying. After A is taken
    // from A, B, A the order still has 3 entries against a size of 1, and the filter leaves B.
    if (list.order.size() != list.size) {
        QStringList kept;
        kept.reserve(list.size);
        for (const QString &mac : qAsConst(list.order)) {
            if (list.count.contains(mac))
                kept.append(mac);
        }
        list.order = kept;
    }
    // A copy, so the worker can go through it without the lock while the GUI thread settles MACs.
    // A MAC in it may be settled by the time it is asked.
    return list.order;
}

// Splits the MACs into random groups, so that each pass asks the nodes in a new mix. 23 MACs with
// size 10 give two random groups of 10 and then the last 3 as they stand.
QList<QStringList> NodeRangesLoader::generateMacs(const QStringList &macs, int groupSize)
{
    QList<QStringList> groups;
    // Single nodes keep the given order. This branch also catches zero and negative sizes, which
    // the filling loop below could never reach.
    if (groupSize <= 1) {
        for (const QString &mac : macs)
            groups.append(QStringList{mac});
        return groups;
    }
    QStringList left = macs;
    QStringList current;
    while (!left.isEmpty()) {
        const int remaining = left.size();
        // Only tested between groups. When it fails, more than groupSize MACs remain, enough to
        // fill the next group, so the loop never ends with a partly filled one that would be lost.
        if (remaining <= groupSize && current.isEmpty()) {
            groups.append(left);
            break;
        }
        const int index = int(QRandomGenerator::global()->bounded(quint32(remaining)));
        current.append(left.takeAt(index));
        if (current.size() == groupSize) {
            groups.append(current);
            current.clear();
        }
    }
    return groups;
}

// Waiting time for one group in milliseconds, scaled by the whole number of anchors and not by the
// group. New ranges with 200 anchors: 90 * 200 + 1000 = 19000; with 50 anchors 5500 is raised to
// 10000. Old ranges with 20 anchors: 19000 is raised to 50000. With several bits set the terms add
// up.
int NodeRangesLoader::calcInterval(int option, int anchors)
{
    return bitTerm(option, Neighbors, 3, 0, 10000, anchors) + bitTerm(option, NewRanges, 90, 1000, 10000, anchors)
           + bitTerm(option, OldRanges, 900, 1000, 50000, anchors);
}

void NodeRangesLoader::emitProgress()
{
    int neighbors = 0;
    int ranges = 0;
    int total = 0;
    {
        QMutexLocker lock(&m_mutex);
        total = m_macs.size();
        // The floor of zero is for repeated MACs: three different MACs, one of them given twice,
        // start at 3 - 4 = -1. A kind that was not asked for has an empty list and so shows as
        // complete.
        neighbors = qMax(0, total - m_lists[0].size);
        ranges = qMax(0, total - m_lists[1].size - m_lists[2].size);
    }
    // Emitted after the lock is released, so a directly connected slot may call the getters that
    // take it.
    emit Progress(neighbors, ranges, total);
}

void NodeRangesLoader::attachClient(ApiBase *client)
{
    QMutexLocker lock(&m_mutex);
    m_clients.append(client);
    // A client made after the stop missed stopLocked's round over the list and is stopped here
    // instead; otherwise its first read could block a run that is meant to end.
    if (m_break)
        client->stop();
}

void NodeRangesLoader::detachClient(ApiBase *client)
{
    QMutexLocker lock(&m_mutex);
    m_clients.removeAll(client);
}

// The caller holds m_mutex. The loop is a local of the worker's function, which clears the pointer
// under the same lock before the loop is destroyed, so a set pointer is a live loop.
void NodeRangesLoader::endWaitLocked()
{
    // Queued to the worker's loop: it ends the wait even when posted just before the loop
    // runs, and it dies with the loop, so it can never end a later wait.
    if (m_waitLoop)
        QMetaObject::invokeMethod(m_waitLoop, "quit", Qt::QueuedConnection);
}

void NodeRangesLoader::endGroupWaitLocked()
{
    // A hand-over ends when its work has run, never at an answer of the stream.
    if (m_handOverWaited == 0)
        endWaitLocked();
}

// Runs work on the GUI thread while the worker waits, because the model and the nodes may be
// touched only there. Returns false when the run was stopped, and the worker must then end. Call
// it without holding m_mutex: the work takes that lock itself.
bool NodeRangesLoader::handOver(const std::function<void()> &work)
{
    QEventLoop loop;
    quint64 ticket = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_break)
            return false;
        // The loop is announced before the work is posted, so a quit that comes early is already
        // queued when exec() starts. The ticket ties the posted work to this wait.
        ticket = ++m_handOvers;
        m_handOverWaited = ticket;
        m_waitLoop = &loop;
    }
    // The loader lives on the GUI thread: the work runs there, between two of its events.
    QMetaObject::invokeMethod(
        this,
        [this, work, ticket] {
            // A stop can end the wait while the work is still queued. It then finds the break flag
            // and touches nothing, since the document may have changed. Work is captured by copy
            // because the caller's argument may be gone by then.
            if (!isBreak())
                work();
            QMutexLocker lock(&m_mutex);
            // After an abandoned wait the number is 0 and no longer matches, so the late call
            // leaves the worker's loop alone.
            if (m_handOverWaited == ticket)
                endWaitLocked();
        },
        Qt::QueuedConnection);
    loop.exec();
    QMutexLocker lock(&m_mutex);
    m_handOverWaited = 0;
    m_waitLoop = nullptr;
    return !m_break;
}

void NodeRangesLoader::run()
{
    Document *current = nullptr;
    {
        // A stop made before the thread ran is kept: the run ends before its first request.
        // The break flag is never cleared, since a loader serves one run.
        QMutexLocker lock(&m_mutex);
        if (m_break)
            return;
        current = m_document.data();
        if (!current)
            return;
        // Set before the first request, so answers from the stream count during the database step
        // as well.
        m_listening = true;
    }

    ApiParameters parameters(current);
    ClientRegistration registration(this, &parameters);
    // Lent to the worker's methods for the length of the run. The object is a local of run(), so
    // the pointer is cleared at the end.
    m_parameters = &parameters;

    // Stored data comes first: each node it settles need not be asked over the stream.
    if (m_databaseFlag && !isBreak()) {
        if (m_options & Neighbors)
            loadNeighbors();
        if ((m_options & (NewRanges | OldRanges)) && !isBreak())
            loadRanges();
    }

    // Each pass asks only for what is still outstanding, so a node that missed its time gets
    // another chance. The loop ends early once no range report is left.
    for (int pass = 1; pass <= kPasses; ++pass) {
        if (isBreak() || stopOnEndedSession() || (getParamsCount(NewRanges) == 0 && getParamsCount(OldRanges) == 0))
            break;
        Log::log(LogDebug, QStringLiteral(">>  Range loader step = %1/%2").arg(pass).arg(kPasses),
                 QStringLiteral("run"), __LINE__);
        Log::log(LogDebug,
                 QStringLiteral(">>    Items left: Neighbors = %1, New Ranges = %2, Old Ranges = %3")
                     .arg(getParamsCount(Neighbors))
                     .arg(getParamsCount(NewRanges))
                     .arg(getParamsCount(OldRanges)),
                 QStringLiteral("run"), __LINE__);
        if (!isBreak())
            requestNeighbors();
        // Nodes of the new kind are asked at most 10 at a time, those of the old kind singly,
        // which is why the wait for old ranges adds up node by node.
        if (!isBreak())
            requestRanges(NewRanges, qMin(m_maxGroupSize, 10));
        if (!isBreak())
            requestRanges(OldRanges, 1);
    }

    {
        QMutexLocker lock(&m_mutex);
        m_listening = false;
    }
    m_parameters = nullptr;
}

// Only sends: there is no wait here. The answers reach onReceiveParam while the worker waits for
// the range groups that follow.
void NodeRangesLoader::requestNeighbors()
{
    const QStringList macs = outstandingCopy(Neighbors);
    for (const QString &mac : macs) {
        if (isBreak())
            return;
        m_parameters->asyncRequestParameter(mac, KeyNbrs);
    }
}

void NodeRangesLoader::requestRanges(eOptions option, int groupSize)
{
    const QStringList macs = outstandingCopy(option);
    if (macs.isEmpty())
        return;
    const int interval = calcInterval(option, m_totalAnchors);
    const QList<QStringList> groups = generateMacs(macs, groupSize);
    for (const QStringList &group : groups) {
        // The requests go unanswered once the session is gone, each group waiting out its time.
        if (stopOnEndedSession())
            return;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        {
            QMutexLocker lock(&m_mutex);
            if (m_break)
                return;
            // Forgets the silent nodes of the previous group. Their late reports are still
            // accepted while outstanding, but they no longer count towards the end of this group's
            // wait.
            m_pending.clear();
            m_waitLoop = &loop;
        }
        qDebug() << ">>      Request ranges for:" << group;
        for (const QString &mac : group) {
            {
                QMutexLocker lock(&m_mutex);
                // Leaves only the asking. The flag was clear when the loop was announced, so the
                // stop came later and has posted its quit: exec() below returns at once.
                if (m_break)
                    break;
                // Pending before it is asked: an answer may arrive before the next line.
                m_pending.insert(mac);
            }
            m_parameters->asyncRequestRangeReport(mac);
        }
        // Ends early when every MAC of the group has answered, on a stop, or by the neighbour
        // rule; any of these may have happened already and is then waiting in the loop.
        timer.start(qMax(1, interval / g_waitDivisor.load()));
        loop.exec();
        // A single-shot timer that has fired is inactive; one still active means that something
        // else ended the wait.
        const bool timedOut = !timer.isActive();
        timer.stop();
        {
            QMutexLocker lock(&m_mutex);
            // Cleared under the lock before the loop goes out of scope, or a stop could post to a
            // destroyed object.
            m_waitLoop = nullptr;
        }
        if (timedOut)
            Log::log(LogDebug, QStringLiteral(">>        Timeout (%1 sec)").arg(interval / 1000),
                     QStringLiteral("requestRanges"), __LINE__);
    }
}

// --- answers from the stream (GUI thread) ---------------------------------------------------

void NodeRangesLoader::onReceiveParam(const QJsonObject &message)
{
    if (!isListening())
        return;
    const QJsonObject data = notificationData(message);
    if (data.isEmpty())
        return;
    const QString mac = DataNode::normalizedMac(data.value(KeyMac).toString());
    if (!isParamsContain(Neighbors, mac))
        return;
    // A parameter message about something else must not settle the node's neighbour list.
    if (!data.value(QStringLiteral("plist")).toObject().contains(KeyNbrs))
        return;
    // The nodes model has stored the value already: it heard the message first.
    if (!takeOutstanding(Neighbors, mac))
        return;
    emitProgress();
    Log::log(LogDebug, QStringLiteral("onReceiveNeighbors (from node): MAC = %1").arg(mac),
             QStringLiteral("onReceiveParam"), __LINE__);
    QMutexLocker lock(&m_mutex);
    // Tested after the MAC is taken, so the last answer sees the empty lists. A hand-over in
    // progress is left alone by endGroupWaitLocked.
    if (m_lists[listIndex(Neighbors)].size == 0 && m_lists[listIndex(NewRanges)].size == 0)
        endGroupWaitLocked();
}

void NodeRangesLoader::onReceiveRange(const QJsonObject &message)
{
    if (!isListening())
        return;
    const QJsonObject data = notificationData(message);
    if (data.value(QStringLiteral("action")).toString() != QLatin1String("RNG_RPT"))
        return;
    const QString mac = DataNode::normalizedMac(data.value(KeyMac).toString());
    // The kind is decided by the list that holds the MAC, not by the message. A MAC in neither
    // list was not asked for or is settled already.
    const bool isNew = isParamsContain(NewRanges, mac);
    if (!isNew && !isParamsContain(OldRanges, mac))
        return;

    QJsonArray ranges;
    // A missing or empty list still makes a report, one without ranges, and settles the node.
    const QJsonArray list = data.value(QStringLiteral("rnglist")).toArray();
    for (const QJsonValue &item : list) {
        if (!item.isObject())
            continue;
        const QJsonObject entry = item.toObject();
        QJsonObject range;
        range.insert(KeyAddr, entry.value(QStringLiteral("dst")).toString().toUpper());
        range.insert(KeyRange, jsonWholeInt(entry.value(KeyRange)));
        range.insert(KeyStd, jsonWholeInt(entry.value(KeyDelta)));
        ranges.append(range);
    }
    // The node sends whole seconds and the report holds UTC text with milliseconds: 90061 becomes
    // "1970-01-02T01:01:01.000Z".
    const QDateTime time = QDateTime::fromSecsSinceEpoch(jsonWholeInt(data.value(KeyTs)), Qt::UTC);
    QJsonObject report;
    report.insert(KeyTs, time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")));
    report.insert(KeyRanges, ranges);

    if (!takeOutstanding(isNew ? NewRanges : OldRanges, mac))
        return;
    if (Document *current = document())
        current->getNodesModel()->onLoaderHandleByMac(mac, KeyRangeReport, report, false);
    // Announces reports that came from the stream; those merged from the database change the model
    // and the progress only.
    emit ResponseRangeReport(mac, report);
    emitProgress();
    Log::log(LogDebug,
             QStringLiteral(">>        Receive Range from node %1\n").arg(mac)
                 + QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Indented)),
             QStringLiteral("onReceiveRange"), __LINE__);

    // Done last, so the model holds the report before the worker moves on. A report from a node
    // outside the current group is stored as well but does not end the wait.
    QMutexLocker lock(&m_mutex);
    if (m_pending.remove(mac) && m_pending.isEmpty())
        endGroupWaitLocked();
}

// --- database step: the reads on the worker thread, the merges on the GUI thread ------------

void NodeRangesLoader::loadNeighbors()
{
    const QStringList macs = outstandingCopy(Neighbors);
    if (macs.isEmpty())
        return;
    {
        // The project client lives only in this block, with a registration of its own, so a stop
        // can end its read too.
        ApiProject project(document());
        ClientRegistration registration(this, &project);
        ApiError error;
        const QJsonDocument answer = project.getNeighborsCollection(m_areaUid, &error);
        if (stopOnRefusal(error))
            return;
        // A failed read settles nothing: the stored parameters are read all the same.
        if (error.getLevel() == ApiError::NoError && !handOver([this, answer] { updateNeighbors(answer); }))
            return;
    }
    // The groups come from the copy made before the collector's answer was merged. MACs settled by
    // it are read again, and updateNeighbors passes over them.
    const QList<QStringList> groups = generateMacs(macs, kDatabaseGroupSize);
    for (const QStringList &group : groups) {
        if (isBreak())
            return;
        ApiError error;
        const QJsonDocument answer =
            m_parameters->awaitRequestSavedParameters(group, QStringList{KeyNbrs}, false, &error);
        if (stopOnRefusal(error) || isBreak())
            return;
        // A failed group is logged and the next one tried; its nodes stay outstanding and can be
        // asked directly later.
        if (error.getLevel() != ApiError::NoError)
            Log::log(LogError, QStringLiteral("Request saved neighbors: %1").arg(error.getMessage()),
                     QStringLiteral("loadNeighbors"), __LINE__);
        else if (!handOver([this, answer] { updateNeighbors(answer); }))
            return;
    }
}

void NodeRangesLoader::loadRanges()
{
    if (getParamsCount(NewRanges) == 0 && getParamsCount(OldRanges) == 0)
        return;
    // False once the run is to end.
    const auto apply = [this](const QJsonDocument &answer, const ApiError &error) {
        if (stopOnRefusal(error) || isBreak())
            return false;
        if (error.getLevel() == ApiError::NoError)
            return handOver([this, answer] { updateRanges(answer); });
        Log::log(LogError, QStringLiteral("Request saved ranges: %1").arg(error.getMessage()),
                 QStringLiteral("loadRanges"), __LINE__);
        return true;
    };
    if (!m_areaUid.isEmpty()) {
        ApiError error;
        const QJsonDocument answer = m_parameters->awaitRequestSavedRanges(m_areaUid, &error);
        // The result is not needed: this single read is the whole step, and run() checks the break
        // flag itself.
        apply(answer, error);
        return;
    }
    // Both kinds share the reads, since updateRanges finds each MAC's list by itself.
    const QList<QStringList> groups =
        generateMacs(outstandingCopy(NewRanges) + outstandingCopy(OldRanges), kDatabaseGroupSize);
    for (const QStringList &group : groups) {
        if (isBreak())
            return;
        ApiError error;
        const QJsonDocument answer = m_parameters->awaitRequestSavedRanges(group, &error);
        if (!apply(answer, error))
            return;
    }
}

// Runs on the GUI thread through handOver. It takes two shapes of answer, told apart by the
// "anchors" key: the collector's collection, or stored node parameters.
void NodeRangesLoader::updateNeighbors(const QJsonDocument &answer)
{
    Document *current = document();
    if (!current)
        return;
    NodesModel *model = current->getNodesModel();
    const QJsonObject root = answer.object();
    const bool collection = root.contains(QStringLiteral("anchors"));
    const QString source = collection ? QStringLiteral("collector") : QStringLiteral("DB");
    const QString macKey = collection ? KeyMac : QStringLiteral("mac_address");
    const QJsonArray entries =
        root.value(collection ? QStringLiteral("anchors") : QStringLiteral("node_parameters")).toArray();
    for (const QJsonValue &item : entries) {
        const QJsonObject entry = item.toObject();
        const QString mac = DataNode::normalizedMac(entry.value(macKey).toString());
        if (mac.isEmpty() || !isParamsContain(Neighbors, mac))
            continue;
        // The node as the model holds it now: it may have been replaced or removed since the
        // loader was made.
        DataNode *node = model->findNodeByMac(mac);
        if (!node)
            continue;
        const QJsonValue value =
            collection ? updateNeighborsFromCollector(model, entry) : updateNeighborsFromParameter(node, entry);
        // Null means there is nothing usable. The MAC stays outstanding, so a later source or the
        // node itself can still supply the list.
        if (value.isNull())
            continue;
        // The first accepted entry of a MAC wins; a later one finds it settled.
        if (!takeOutstanding(Neighbors, mac))
            continue;
        model->onLoaderHandleByNode(node, KeyNbrs, value, false);
        emitProgress();
        Log::log(LogDebug, QStringLiteral("Update Neighbors (from %1): MAC = %2").arg(source, mac),
                 QStringLiteral("updateNeighbors"), __LINE__);
    }
}

// Turns the collector's MACs into the short addresses of nodes the model knows; others are left
// out. The result is an array, perhaps empty but never null, so a node that hears nobody counts as
// settled.
QJsonValue NodeRangesLoader::updateNeighborsFromCollector(const NodesModel *model, const QJsonObject &entry)
{
    QJsonArray out;
    const QJsonArray neighbors = entry.value(QStringLiteral("neighbors")).toArray();
    for (const QJsonValue &item : neighbors) {
        const NeighborEntry neighbor(item.toObject());
        const DataNode *heard = model->findNodeByMac(neighbor.getMac());
        if (!heard)
            continue;
        QJsonObject link;
        link.insert(KeyAddr, heard->getHexAddress());
        link.insert(KeyLqi, neighbor.getLqi());
        link.insert(KeyTs, neighbor.getTs());
        out.append(link);
    }
    return out;
}

QJsonValue NodeRangesLoader::updateNeighborsFromParameter(const DataNode *node, const QJsonObject &entry)
{
    const QJsonValue stored = entry.value(KeyNbrs);
    if (!stored.isObject())
        return QJsonValue::Null;
    const QJsonObject record = stored.toObject();
    const int elapsed = jsonWholeInt(record.value(QStringLiteral("elapsed")));
    const int sinceAnnounce = node ? node->calcElapsed(0) : 0;
    // With a list 100000 s old, a node that announced itself 50000 s ago is asked anew, while one
    // that did so 200000 s ago keeps the list. A list 3600 s old is used in both cases. Without a
    // node the second figure is 0, so only the day counts.
    if (elapsed > kNeighborsMaxAgeSec && elapsed > sinceAnnounce)
        return QJsonValue::Null;
    return record.value(QStringLiteral("value"));
}

// Runs on the GUI thread through handOver. A skipped record leaves its MAC outstanding; the first
// accepted one settles it, and later records of the same source are passed over.
void NodeRangesLoader::updateRanges(const QJsonDocument &answer)
{
    Document *current = document();
    if (!current)
        return;
    NodesModel *model = current->getNodesModel();
    const qint64 nowMs = Clock::currentMSecsSinceEpoch();
    const QJsonArray records = answer.object().value(QStringLiteral("range_measurement")).toArray();
    for (const QJsonValue &item : records) {
        const QJsonObject record = item.toObject();
        const QString mac = DataNode::normalizedMac(record.value(QStringLiteral("source")).toString());
        if (mac.isEmpty())
            continue;
        const bool isNew = isParamsContain(NewRanges, mac);
        if (!isNew && !isParamsContain(OldRanges, mac))
            continue;
        DataNode *node = model->findNodeByMac(mac);
        if (!node)
            continue;

        // Used only when made since the node last announced itself: a node that restarted
        // has measured anew. A time that cannot be read counts as now.
        const QJsonValue stamp = record.value(KeyTs);
        const QDateTime made = QDateTime::fromString(stamp.toString(), Qt::ISODateWithMs);
        const qint64 ageSec = made.isValid() ? (nowMs - made.toMSecsSinceEpoch()) / 1000 : 0;
        // A record 600 s old is used when the node announced itself 900 s ago and skipped when
        // that was 300 s ago. A time a full second or more ahead gives a negative age and is
        // skipped; less than that is cut to 0.
        if (ageSec < 0 || ageSec > node->calcElapsed(0))
            continue;

        QJsonArray ranges;
        const QJsonArray list = record.value(KeyRanges).toArray();
        for (const QJsonValue &element : list) {
            if (!element.isObject())
                continue;
            const QJsonObject measured = element.toObject();
            const int destination = jsonWholeInt(measured.value(QStringLiteral("dest_node_id")));
            QJsonObject range;
            // A numeric id is preferred, cut to its low 16 bits: 74565 (0x12345) gives 0x2345.
            // Without a positive id the last four characters of "destination" serve, in upper
            // case.
            range.insert(KeyAddr, destination >= 1
                                      ? quint16_hex(quint16(destination & 0xffff))
                                      : measured.value(QStringLiteral("destination")).toString().right(4).toUpper());
            range.insert(KeyRange, jsonWholeInt(measured.value(KeyRange)));
            range.insert(KeyStd, jsonWholeInt(measured.value(KeyDelta)));
            ranges.append(range);
        }
        QJsonObject report;
        // The time is passed on as stored, unlike in onReceiveRange, which builds the text from
        // seconds.
        report.insert(KeyTs, stamp);
        report.insert(KeyRanges, ranges);

        if (!takeOutstanding(isNew ? NewRanges : OldRanges, mac))
            continue;
        model->onLoaderHandleByNode(node, KeyRangeReport, report, false);
        emitProgress();
        Log::log(LogDebug, QStringLiteral("Update Ranges (from DB): MAC = %1").arg(mac),
                 QStringLiteral("updateRanges"), __LINE__);
    }
}
