/*
 * Starts and stops the synchronization masters of one document, hands out sync slots and
 * schedules, and requests fresh reports from the anchors' nodes. Start, stop and clear send their
 * commands and then sit in waitForNodes, a nested event loop that ends when the nodes' reports
 * show the change, on a time-out, or when the session or document ends. Settings come from
 * m_settings, a working copy taken from the model and replaced by readConfig or setSettings.
 * Because the document can vanish during a wait, these operations test for that before touching
 * anchors again.
 */
#include "sync/lsbactions.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "network/apiparameters.h"
#include "network/apiproject.h"
#include "sync/lsb.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {
// Shared by all instances and read once at the start of each wait; a change does not affect a wait
// already running.
std::atomic<int> g_timerDivisor{1};

const QString kSf = QStringLiteral("sf");
const QString kSyncSlot = QStringLiteral("sync_slot");
const QString kAddr = QStringLiteral("addr");
const QString kSlot = QStringLiteral("slot");
const QString kRole = QStringLiteral("role");
const QString kSfd = QStringLiteral("sfd");
const QString kBcs = QStringLiteral("bcs");
const QString kTdoas = QStringLiteral("tdoas");
const QString kBsd = QStringLiteral("bsd");
const QString kTsd = QStringLiteral("tsd");
// The address a sync slot carries when it is not a master's own.
const QString kAnyAddress = QStringLiteral("FFFF");

// A start is sent at 0, 3 and 6 seconds at most and given up at 9; a stop is sent at 0, 3, 6, 9
// and 12 seconds and given up at 15. Changing a time-out or the repeat interval changes these
// numbers of attempts.
constexpr int kStartTimeOutMs = 9000;
constexpr int kStopTimeOutMs = 15000;
constexpr int kClearTimeOutMs = 9000;
constexpr int kRepeatMs = 3000;
// Checks only look and never send, so success is noticed well before the next repeat.
constexpr int kCheckMs = 700;
// The server is asked for the saved reports of at most this many nodes at once.
constexpr int kRefreshBatch = 30;
}

// A null document falls back to the current one. If there is none either, no clients are created
// and the requests return early.
LsbActions::LsbActions(Document *document, QObject *parent)
    : QObject(parent)
    , m_document(document ? document : DocumentsManager::Instance()->getCurrentDocument())
{
    if (!m_document)
        return;
    m_boundToDocument = true;
    m_project = new ApiProject(m_document, this);
    m_parameters = new ApiParameters(m_document);
    // Only the document is passed to the constructor, so ownership is set here; the client then
    // goes with this object.
    m_parameters->setParent(this);
    m_settings = m_document->getTDOAModel()->getSettings();
    connect(m_document, &QObject::destroyed, this, &LsbActions::onDocumentDestroyed);
}

LsbActions::~LsbActions()
{
    killTimers();
}

Document *LsbActions::getDocument() const
{
    return m_document;
}

void LsbActions::setTimerDivisorForTests(int divisor)
{
    // At least 1, because waitForNodes divides by it: a divisor of 100 turns 9000 ms into 90 ms.
    g_timerDivisor.store(qMax(1, divisor));
}

// Tells a lost document from one that never existed: the flag is set only when the constructor
// found a document.
bool LsbActions::isOrphaned() const
{
    return m_boundToDocument && !m_document;
}

void LsbActions::onDocumentDestroyed()
{
    // The clients keep a plain pointer to the document: end what they wait for, refuse
    // every later request and let them forget it.
    for (ApiBase *client : {static_cast<ApiBase *>(m_project), static_cast<ApiBase *>(m_parameters)}) {
        if (client) {
            client->stop();
            client->setDocument(nullptr);
        }
    }
    killTimers();
    // Ends the nested loop of a wait in progress, whose caller then sees isOrphaned and leaves its
    // anchors alone.
    emit Quit();
}

QList<Anchor *> LsbActions::documentAnchors() const
{
    if (!m_document)
        return {};
    return m_document->getNodesModel()->getAnchors();
}

TDOASettings LsbActions::getSettings() const
{
    return m_settings;
}

void LsbActions::setSettings(const TDOASettings &settings)
{
    m_settings = settings;
}

ApiError LsbActions::readConfig()
{
    if (!m_project || !m_document)
        return ApiError();
    ApiError error;
    const TDOASettings settings = m_project->readTDOASettings(&error);
    // Tested again after the request: if the document has gone by then, the previous settings
    // stay.
    if (m_document)
        m_settings = settings;
    return error;
}

// The model receives the working copy first, then the server; the returned error speaks only of
// the server's part.
ApiError LsbActions::writeSettings()
{
    if (!m_project || !m_document)
        return ApiError();
    m_document->getTDOAModel()->setSettings(m_settings, true);
    return m_project->writeTDOASettings(m_settings);
}

QList<Anchor *> LsbActions::getSettingsMasters() const
{
    return m_settings.findMasters(documentAnchors());
}

bool LsbActions::checkMasters()
{
    return checkMasters(getSettingsMasters());
}

bool LsbActions::checkMasters(const QList<Anchor *> &anchors)
{
    // Must come before the list is used, since its anchors were destroyed with their project.
    if (isOrphaned())
        return false;
    return findNotMasters(anchors).isEmpty();
}

// The same test as LSB::anchorState uses: a superframe value of 2 for the node's own ID means it
// runs as master.
bool LsbActions::isNodeMaster(DataNode *node) const
{
    return node && node->getParameters()->superFrame(node->getHexNodeID()) == 2;
}

// Anchors without a node are left out, as no command could reach them. They therefore neither hold
// up a wait nor make checkMasters fail.
QList<Anchor *> LsbActions::findNotMasters(const QList<Anchor *> &anchors) const
{
    QList<Anchor *> found;
    for (Anchor *anchor : anchors) {
        if (!anchor)
            continue;
        DataNode *node = anchor->getChildNode();
        if (node && !isNodeMaster(node))
            found.append(anchor);
    }
    return found;
}

QList<DataNode *> LsbActions::findMasters() const
{
    QList<DataNode *> found;
    if (!m_document)
        return found;
    const QList<DataNode *> nodes = m_document->getNodesModel()->getAllNodes();
    for (DataNode *node : nodes) {
        if (isNodeMaster(node))
            found.append(node);
    }
    return found;
}

bool LsbActions::startMasters()
{
    return startMasters(getSettingsMasters());
}

// The result comes from a last look at the nodes, not from how the wait ended, so a node that
// switches just before the time-out still counts.
bool LsbActions::startMasters(const QList<Anchor *> &anchors)
{
    if (isOrphaned())
        return false;
    // Nothing to start is a success and skips the wait.
    if (anchors.isEmpty())
        return true;
    sendMastersStart(findNotMasters(anchors));
    waitForNodes(QStringLiteral("startMasters"), kStartTimeOutMs, [this, anchors](bool resend) {
        // The list is worked out anew at each tick, so a repeat goes only to the nodes that have
        // not switched yet.
        const QList<Anchor *> waiting = findNotMasters(anchors);
        if (resend && !waiting.isEmpty())
            sendMastersStart(waiting);
        return waiting.size();
    });
    if (isOrphaned())
        return false;
    return findNotMasters(anchors).isEmpty();
}

void LsbActions::sendMastersStart(const QList<Anchor *> &anchors)
{
    if (!m_parameters || !m_document)
        return;
    const bool perMasterRate = m_settings.getLSBVersion() > 1;
    // One object serves all anchors. The address, and with per-master rates the period too, is
    // overwritten for each, so nothing carries over from the anchor before.
    QJsonObject start{{kAddr, QString()},
                      {kSfd, m_settings.getSFD()},
                      {kBcs, getBeaconSlotsNumber()},
                      {kTdoas, getTdoaSlotsNumber()}};
    for (Anchor *anchor : anchors) {
        DataNode *node = anchor ? anchor->getChildNode() : nullptr;
        if (!node)
            continue;
        const QHash<QString, QVariant> config = anchor->getSyncConfig();
        const QString mac = node->getMac();
        const QString address = node->getHexNodeID();
        // Each master gets its sync slot before its superframe command. A master without a
        // configured slot is given slot 0.
        m_parameters->asyncSendParameter(
            mac, kSyncSlot, QJsonObject{{kAddr, address}, {kSlot, config.value(kSlot, 0).toInt()}});
        start.insert(kAddr, address);
        if (perMasterRate)
            start.insert(kSfd, config.value(kSfd, 0).toInt());
        m_parameters->asyncSendParameter(mac, kSf, start);
    }
}

bool LsbActions::stopMasters()
{
    return stopMasters(findMasters());
}

// The given nodes get the first command, but the repeats and the result cover every node of the
// document that still runs as master. Passing a part of them therefore leads to stop commands for
// the others at the first repeat.
bool LsbActions::stopMasters(const QList<DataNode *> &nodes)
{
    if (isOrphaned())
        return false;
    sendMastersStop(nodes);
    waitForNodes(QStringLiteral("stopMasters"), kStopTimeOutMs, [this](bool resend) {
        // Fetched from the document at each tick instead of kept from the call, so a node removed
        // during the wait is not touched.
        const QList<DataNode *> running = findMasters();
        if (resend && !running.isEmpty())
            sendMastersStop(running);
        return running.size();
    });
    if (isOrphaned())
        return false;
    return findMasters().isEmpty();
}

void LsbActions::sendMastersStop(const QList<DataNode *> &nodes)
{
    if (!m_parameters || !m_document)
        return;
    // A stop is a superframe command with every number at zero; isStarted in LSB likewise takes a
    // period of 0 as not running.
    QJsonObject stop{{kAddr, QString()}, {kSfd, 0}, {kBcs, 0}, {kTdoas, 0}, {kBsd, 0}, {kTsd, 0}};
    for (DataNode *node : nodes) {
        if (!node)
            continue;
        stop.insert(kAddr, node->getHexNodeID());
        m_parameters->asyncSendParameter(node->getMac(), kSf, stop);
    }
}

// Blocks the caller but keeps events flowing, so the nodes' reports can arrive. pending returns
// how many nodes are still waiting and sends again when its argument is true. Nothing is tested
// before the first tick, so even a finished operation takes about 700 ms. Why the wait ended is
// not returned; callers must look at the nodes again. The timers are members and Quit is shared,
// so one instance supports one wait at a time.
void LsbActions::waitForNodes(const QString &operation, int timeOutMs,
                              const std::function<int(bool resend)> &pending)
{
    QEventLoop loop(this);
    connect(this, &LsbActions::Quit, &loop, &QEventLoop::quit);

    const int divisor = g_timerDivisor.load();
    // Precise timers keep their own schedule: the repeat that falls on the moment of the
    // time-out (the third of a start, the fifth of a stop) then always comes after it, so
    // the nodes are sent the command a fixed number of times.
    auto makeTimer = [this, divisor](int intervalMs) {
        auto *timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(intervalMs / divisor);
        return timer;
    };
    const QString prefix = QStringLiteral("LsbActions::") + operation + QStringLiteral(": ");

    m_timeOutTimer = makeTimer(timeOutMs);
    connect(m_timeOutTimer, &QTimer::timeout, this, [this, prefix]() {
        killTimers();
        emit Quit();
        Log::log(LogDebug, prefix + QStringLiteral("TimeOut"), QStringLiteral("LsbActions"), __LINE__);
    });
    m_timeOutTimer->start();

    // The repeat sends the command again to what has not switched; both end the wait once
    // everything has.
    auto onTick = [this, prefix, pending](bool resend, const QString &name) {
        // On a repeat the count is taken before the new command can work, so success shows at a
        // later tick.
        const int count = pending(resend);
        if (count == 0) {
            killTimers();
            emit Quit();
        }
        Log::log(LogDebug, prefix + QStringLiteral("%1 (%2 nodes)").arg(name).arg(count), QStringLiteral("LsbActions"),
                 __LINE__);
    };
    m_repeatTimer = makeTimer(kRepeatMs);
    connect(m_repeatTimer, &QTimer::timeout, this, [onTick]() { onTick(true, QStringLiteral("Repeat")); });
    m_repeatTimer->start();

    m_checkTimer = makeTimer(kCheckMs);
    connect(m_checkTimer, &QTimer::timeout, this, [onTick]() { onTick(false, QStringLiteral("Check")); });
    m_checkTimer->start();

    // Once the server has ended the session every resend is refused and the nodes' answers
    // no longer come: the wait ends there instead of at its time-out.
    QMetaObject::Connection ended;
    if (m_document) {
        ended = connect(m_document, &Document::SessionEnded, this, [this, prefix](const QString &reason) {
            killTimers();
            emit Quit();
            Log::log(LogWarning, prefix + tr("stopped, the server ended the session: %1").arg(reason),
                     QStringLiteral("LsbActions"), __LINE__);
        });
    }
    // A session that ended before the connection above sends no further signal, so the loop is not
    // entered at all.
    if (!m_document || !m_document->isSessionEnded())
        loop.exec();
    disconnect(ended);
    // Also needed when Quit came from elsewhere: the timers' callbacks may refer to the caller's
    // local variables and must not fire after the return.
    killTimers();
}

void LsbActions::killTimers()
{
    // Works on the addresses of the members so that each can be set to null, which makes repeated
    // calls harmless. Deletion is deferred because this often runs inside the timeout signal of
    // one of these timers.
    for (QTimer **timer : {&m_timeOutTimer, &m_repeatTimer, &m_checkTimer}) {
        if (!*timer)
            continue;
        (*timer)->stop();
        (*timer)->disconnect(this);
        (*timer)->deleteLater();
        *timer = nullptr;
    }
}

// Slots count from 0, so the number is the highest one plus one: slots 0, 2 and 5 give 6, gaps
// included. Version 1 and a project without assigned slots give 1.
int LsbActions::getBeaconSlotsNumber() const
{
    if (m_settings.getLSBVersion() <= 1 || !m_document)
        return 1;
    int largest = 0;
    const QList<Anchor *> anchors = documentAnchors();
    for (const Anchor *anchor : anchors) {
        if (!anchor || !anchor->hasSyncConfig())
            continue;
        // A missing slot reads as 255 and is skipped; counting it would ask for 256 beacon slots.
        const int slot = anchor->getSyncConfig().value(kSlot, LSB::NoSlot).toInt();
        if (slot < LSB::NoSlot)
            largest = qMax(largest, slot);
    }
    return largest + 1;
}

// Only the active schedule counts: a highest slot of 7 gives 8. Without an active schedule, or
// with an empty one, the result is 1.
int LsbActions::getTdoaSlotsNumber() const
{
    if (!m_document)
        return 1;
    const QString active = m_settings.getActiveScheduleUID();
    int largest = 0;
    const QList<TDOASchedule *> schedules = m_document->getTDOAModel()->getShowSchedules();
    for (const TDOASchedule *schedule : schedules) {
        if (schedule->getUID() != active)
            continue;
        for (const TDOAScheduleItem *item : schedule->getItems())
            largest = qMax(largest, item->getSlotNumber());
    }
    return largest + 1;
}

// Counts the anchors that were sent a command, not those that confirmed it.
int LsbActions::sendSyncSlots(bool force)
{
    int sent = 0;
    const QList<Anchor *> anchors = documentAnchors();
    for (Anchor *anchor : anchors) {
        if (sendSyncSlots(anchor, force))
            ++sent;
    }
    return sent;
}

// Returns true when a command was sent. Without force, a node that already reports the wanted
// address and slot is skipped, which saves traffic when little has changed.
bool LsbActions::sendSyncSlots(Anchor *anchor, bool force)
{
    if (!m_parameters || !m_document || !anchor || anchor->isDeleted() || anchor->isInactive())
        return false;
    DataNode *node = anchor->getChildNode();
    if (!node)
        return false;

    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    const int role = config.value(kRole, int(LSB::Client)).toInt();
    const int slot = config.value(kSlot, LSB::NoSlot).toInt();
    const QString ownAddress = node->getHexAddress();

    if (!force) {
        const QVariantHash reported = NodeParameters::toHash(node->getParameters()->value(kSyncSlot));
        const QString reportedAddress = reported.value(kAddr).toString();
        // A node that has reported nothing reads as slot 0 without an address, so it matches
        // neither a client nor a distributor and is sent its slot.
        const int reportedSlot = reported.value(kSlot, 0).toInt();
        bool current = false;
        // Only a master carries its own address; the others share FFFF. A distributor with slot 4
        // that reports FFFF and 4 is skipped, while one that reports FFFF and 3 is sent 4.
        switch (role) {
        case LSB::Client:
            current = reportedAddress == kAnyAddress && reportedSlot == LSB::NoSlot;
            break;
        case LSB::Distributor:
            current = reportedAddress == kAnyAddress && reportedSlot == slot;
            break;
        case LSB::Master:
            current = reportedAddress == ownAddress && reportedSlot == slot;
            break;
        // An unknown role never counts as current, so it is sent each time, with the shared
        // address.
        default:
            break;
        }
        if (current)
            return false;
    }

    m_parameters->asyncSendParameter(
        node->getMac(), kSyncSlot,
        QJsonObject{{kAddr, role == LSB::Master ? ownAddress : kAnyAddress}, {kSlot, slot}});
    return true;
}

void LsbActions::sendSchedule()
{
    if (!m_parameters || !m_document)
        return;
    TDOAModel *tdoa = m_document->getTDOAModel();
    // Stays empty when no active schedule is found; the anchors are then sent an empty schedule,
    // which is what crearSchedule sends to clear them.
    QList<TDOAScheduleItem *> items;
    if (const TDOASchedule *schedule = tdoa->findScheduleByUID(m_settings.getActiveScheduleUID()))
        items = schedule->getItems();
    m_parameters->setScheduleToAnchors(documentAnchors(), items, tdoa->getTDOAVersion());
}

QList<Anchor *> LsbActions::getScheduleAnchors() const
{
    QList<Anchor *> anchors = documentAnchors();
    anchors.erase(std::remove_if(anchors.begin(), anchors.end(),
                                 [](const Anchor *anchor) { return !ApiParameters::takesSchedule(anchor); }),
                  anchors.end());
    return anchors;
}

// Returns the anchors that did not confirm the clear within the wait. An empty list can also mean
// that there was nothing to clear or that the project is gone.
QList<Anchor *> LsbActions::crearSchedule()
{
    if (!m_parameters || !m_document)
        return {};
    const int version = m_document->getTDOAModel()->getTDOAVersion();
    const QString parameter = ApiParameters::scheduleParameter(version);
    const QList<Anchor *> anchors = getScheduleAnchors();
    if (anchors.isEmpty())
        return {};

    // A node that took the clear reports its schedule back empty on the stream.
    QSet<const DataNode *> cleared;
    // Connected before the first command so that a quick answer is not missed. Only reports
    // received from here on count, not a schedule that was already empty.
    const QMetaObject::Connection reports = connect(
        m_document->getNodesModel(), &NodesModel::ParameterReceived, this,
        [&cleared, parameter](DataNode *node, const QString &key, const QJsonValue &value, bool) {
            if (key == parameter && ApiParameters::isClearedSchedule(value))
                cleared.insert(node);
        });
    auto notCleared = [&cleared, &anchors]() {
        QList<Anchor *> waiting;
        for (Anchor *anchor : anchors) {
            if (!cleared.contains(anchor->getChildNode()))
                waiting.append(anchor);
        }
        return waiting;
    };

    // The version picks both the parameter sent and the one listened for, so the same value must
    // be used throughout.
    m_parameters->setScheduleToAnchors(anchors, {}, version);
    waitForNodes(QStringLiteral("crearSchedule"), kClearTimeOutMs, [this, &notCleared, version](bool resend) {
        const QList<Anchor *> waiting = notCleared();
        if (resend && !waiting.isEmpty() && m_parameters)
            m_parameters->setScheduleToAnchors(waiting, {}, version);
        return waiting.size();
    });
    // The slot refers to the local set of cleared nodes, so it must be gone before this method
    // returns.
    disconnect(reports);
    // The anchors went with their project.
    if (isOrphaned())
        return {};
    return notCleared();
}

void LsbActions::refreshAnchors()
{
    if (!m_parameters || !m_document)
        return;
    const QStringList fields{kSf, kSyncSlot, QStringLiteral("nwk_cfg")};
    // Addresses are copied out first: the requests below run the event loop, after which anchor
    // pointers might no longer be valid.
    QStringList macs;
    const QList<Anchor *> anchors = documentAnchors();
    for (const Anchor *anchor : anchors) {
        if (!anchor || anchor->isDeleted())
            continue;
        if (const DataNode *node = anchor->getChildNode()) {
            const QString mac = node->getMac();
            if (!mac.isEmpty())
                macs.append(mac);
        }
    }

    // For 65 nodes this makes three requests, of 30, 30 and 5 addresses.
    for (int first = 0; first < macs.size(); first += kRefreshBatch) {
        const QStringList batch = macs.mid(first, kRefreshBatch);
        Log::log(LogDebug,
                 QStringLiteral("LsbActions::refreshAnchors() %1: %2").arg(fields.join(", "), batch.join(", ")),
                 QStringLiteral("refreshAnchors"), __LINE__);
        ApiError error;
        const QJsonDocument answer = m_parameters->awaitRequestSavedParameters(batch, fields, true, &error);
        // The wait ran the event loop: the project may have been closed meanwhile.
        if (!m_document)
            return;
        // Every later batch would be refused as well.
        if (ApiBase::isRefusal(error)) {
            Log::log(LogError, ApiBase::refusalText(error), QStringLiteral("refreshAnchors"), __LINE__);
            return;
        }
        // An ordinary error costs only its own batch; the loop goes on with the next one.
        if (!error.getMessage().isEmpty()) {
            Log::log(LogError, error.getMessage(), QStringLiteral("refreshAnchors"), __LINE__);
            Log::log(LogDebug, ApiBase::maskSecrets(QString::fromUtf8(answer.toJson(QJsonDocument::Indented))),
                     QStringLiteral("refreshAnchors"), __LINE__);
        }
    }
}

// Takes only the superframe entry of each node in the answer and hands it to the nodes model,
// which is where the master checks get their data.
void LsbActions::updateAnchors(const QJsonDocument &answer)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    const QJsonArray entries = answer.object().value(QStringLiteral("node_parameters")).toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        // The address is put in upper case before it is used to look up the node.
        const QString mac = object.value(QStringLiteral("mac_address")).toString().toUpper();
        if (mac.isEmpty())
            continue;
        const QJsonValue sf = object.value(kSf);
        if (!sf.isObject())
            continue;
        const QJsonValue value = sf.toObject().value(QStringLiteral("value"));
        // A parameter without a saved value is skipped, so it does not replace what the node
        // reported earlier.
        if (value.isNull() || value.isUndefined())
            continue;
        nodes->onLoaderHandleByMac(mac, kSf, value, false);
    }
}
