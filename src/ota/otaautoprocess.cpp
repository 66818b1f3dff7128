// The automatic update process: construction, the node snapshots, the action, the lists
// and the black lists.
#include "ota/otaautoprocess.h"

#include "common/log.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/enotify.h"
#include "document/nodesmodel.h"
#include "network/apibase.h"
#include "network/apiparameters.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

// The names of the parameters a snapshot copies from its node. kFirmwareFrom stands apart: it is a
// value this process writes onto the node itself.
const QString kOtaFw = QStringLiteral("ota_fw");
const QString kOtaStatus = QStringLiteral("ota_s");
const QString kHwInfo = QStringLiteral("hw_info");
const QString kHostFw = QStringLiteral("host_fw");
const QString kFwStr = QStringLiteral("fw_str");
const QString kNbrs = QStringLiteral("nbrs");
const QString kFirmwareFrom = QStringLiteral("ota_firmware_from");

// Undefined stands for a parameter the node does not have. toArray() turns it into an empty array,
// so a caller can loop over the result without a check.
QJsonValue parameterOf(const DataNode *node, const QString &key)
{
    const NodeParameters *parameters = node->getParameters();
    const auto it = parameters->constFind(key);
    if (it == parameters->constEnd())
        return QJsonValue(QJsonValue::Undefined);
    return NodeParameters::jsonValue(it.value());
}

} // namespace

OTAAutoProcess::OTAAutoProcess(QObject *parent, const QList<DataNode *> &nodes, const QMap<QString, QVariant> &file)
    : QThread(parent)
    , m_file(file)
{
    setCurrentComponent(file);
    // Null entries and repeats are dropped, since a node listed twice would be counted twice. No
    // lock is taken here, because the thread has not been started yet.
    for (DataNode *node : nodes) {
        if (!node || m_snapshots.contains(node))
            continue;
        m_inProcess.append(node);
        // The snapshot is stored before the MAC index is filled, because the index takes the MAC
        // from it.
        m_snapshots.insert(node, takeSnapshot(node));
        m_nodesByMac.insert(m_snapshots.value(node).mac, node);
        // The firmware the node ran before the update, for the run report.
        QStringList before{node->getParameters()->swVersion()};
        // The node's own version comes first, then one entry per host, empty when the host has no
        // version text. Own "A" with hosts "B" and "C" gives A, B, C.
        for (const QJsonValue &host : parameterOf(node, kHostFw).toArray())
            before.append(host.toObject().value(kFwStr).toVariant().toString());
        node->insert(kFirmwareFrom, before);
    }
    m_document = DocumentsManager::Instance()->getCurrentDocument();
    // A QThread object belongs to the thread that created it, so with this as context the handlers
    // run there and not in the worker; m_lock guards the snapshots they refresh. Without a current
    // document nothing is connected, and the snapshots stay as taken above.
    if (Document *document = m_document) {
        NodesModel *model = document->getNodesModel();
        connect(model, &NodesModel::ParameterReceived, this,
                [this](DataNode *node, QString key, QJsonValue value, bool) { onParameterReceived(node, key, value); });
        connect(model, &NodesModel::NotifyNodeEvent, this,
                [this](eNotify code, DataNode *node) { onNodeNotice(int(code), node); });
        connect(document, &Document::SessionEnded, this, &OTAAutoProcess::onSessionEnded);
    }
}

OTAAutoProcess::~OTAAutoProcess()
{
    closeClient();
}

// Reads the live node, so it is called where the node signals are handled; code on the worker's
// side can take the copies through snapshotOf and snapshotsOf instead.
OTAAutoProcess::Snapshot OTAAutoProcess::takeSnapshot(const DataNode *node)
{
    Snapshot s;
    s.mac = node->getMac();
    s.macAddress = node->value(QStringLiteral("mac_address"));
    s.parentMac = node->value(QStringLiteral("parent_mac_address"));
    s.type = node->getType();
    s.hexAddress = node->getHexAddress();
    s.charging = node->isCharging();
    // A parameter the node lacks is skipped rather than stored as Undefined, which keeps hasNbrs
    // false until a neighbour list has been reported, even an empty one.
    for (const QString &key : {kOtaFw, kOtaStatus, kHwInfo, kHostFw, kFwStr, kNbrs}) {
        if (node->getParameters()->contains(key))
            storeParameter(s, key, parameterOf(node, key));
    }
    return s;
}

// Returns false for a key that snapshots do not keep. A new key has to be added both here and to
// the loop in takeSnapshot, or it is missed at one of the two. For a snapshot already in
// m_snapshots the caller holds m_lock.
bool OTAAutoProcess::storeParameter(Snapshot &snapshot, const QString &key, const QJsonValue &value)
{
    if (key == kOtaFw)
        snapshot.otaFw = value;
    else if (key == kOtaStatus)
        snapshot.otaS = value;
    else if (key == kHwInfo)
        snapshot.hwInfo = value;
    else if (key == kHostFw)
        snapshot.hostFw = value;
    else if (key == kFwStr)
        snapshot.fwStr = value;
    else if (key == kNbrs) {
        snapshot.nbrs = value;
        snapshot.hasNbrs = true;
    } else
        return false;
    return true;
}

void OTAAutoProcess::onParameterReceived(DataNode *node, const QString &key, const QJsonValue &value)
{
    QMutexLocker locker(&m_lock);
    // Signals arrive for nodes outside this run too; those have no snapshot and are ignored.
    const auto it = m_snapshots.find(node);
    if (it != m_snapshots.end())
        storeParameter(it.value(), key, value);
}

void OTAAutoProcess::onNodeNotice(int code, DataNode *node)
{
    if (!node || (code != Insert && code != Update))
        return;
    Snapshot fresh;
    {
        QMutexLocker locker(&m_lock);
        if (!m_snapshots.contains(node))
            return;
    }
    // The node is read with m_lock released, so the lock is not held across calls into the node.
    fresh = takeSnapshot(node);
    QMutexLocker locker(&m_lock);
    // The old MAC is still in the stored snapshot, so the index entry has to go before the
    // snapshot is replaced. Removing by MAC and node together leaves another node with the same
    // MAC in the index.
    m_nodesByMac.remove(m_snapshots.value(node).mac, node);
    m_nodesByMac.insert(fresh.mac, node);
    m_snapshots.insert(node, fresh);
}

// Returns a copy; a node outside the run gives a default snapshot with an empty MAC.
OTAAutoProcess::Snapshot OTAAutoProcess::snapshotOf(const DataNode *node) const
{
    QMutexLocker locker(&m_lock);
    return m_snapshots.value(node);
}

QVector<OTAAutoProcess::Snapshot> OTAAutoProcess::snapshotsOf(const QList<DataNode *> &nodes) const
{
    QVector<Snapshot> out;
    out.reserve(nodes.size());
    // One lock for the whole list, so the copies belong to the same moment. The result has one
    // entry per node in the same order, a default snapshot standing in for an unknown node.
    QMutexLocker locker(&m_lock);
    for (DataNode *node : nodes)
        out.append(m_snapshots.value(node));
    return out;
}

void OTAAutoProcess::setCurrentComponent(const QMap<QString, QVariant> &component)
{
    m_component = component;
    // Cleared first so that nothing of the previous component remains. A missing or non-numeric
    // Size or ChipID becomes 0.
    m_keys = ComponentKeys();
    m_keys.git = component.value(QStringLiteral("GIT"));
    m_keys.crc = component.value(QStringLiteral("CRC"));
    m_keys.gitText = m_keys.git.toString();
    m_keys.crcText = m_keys.crc.toString();
    m_keys.size = component.value(QStringLiteral("Size")).toInt();
    m_keys.chip = component.value(QStringLiteral("ChipID")).toInt();
}

// ---- action and statistic

void OTAAutoProcess::setAction(OTA::eAction action)
{
    {
        // Overwrites whatever action stands, even Cancel or Abort, which is how a Retry gets back
        // to Load. The lock is released before m_stop is told to stop.
        QMutexLocker locker(&m_lock);
        m_action = action;
    }
    if (action == OTA::Abort)
        m_stop.stop();
}

OTA::eAction OTAAutoProcess::getAction() const
{
    QMutexLocker locker(&m_lock);
    return m_action;
}

// The change of action that gives way to a stop: with Cancel or Abort set it returns false and
// changes nothing. Check and write share one lock, so a Cancel pressed in between cannot be
// overwritten.
bool OTAAutoProcess::setRunAction(OTA::eAction action)
{
    QMutexLocker locker(&m_lock);
    if (m_action == OTA::Cancel || m_action == OTA::Abort)
        return false;
    m_action = action;
    return true;
}

OTA::Statistic OTAAutoProcess::getStatistic() const
{
    QMutexLocker locker(&m_lock);
    OTA::Statistic s;
    // Completed and skipped nodes still count as in process: 3 in process, 2 completed and 1
    // skipped give 6. As a node is in one list at a time, the form can add the four numbers up to
    // a total.
    s.inProcess = m_inProcess.size() + m_completed.size() + m_skipped.size();
    s.inactive = m_inactive.size();
    s.updated = m_updated.size();
    s.canceled = m_canceled.size();
    return s;
}

QList<DataNode *> OTAAutoProcess::getNodes() const
{
    QMutexLocker locker(&m_lock);
    return m_updated + m_canceled + m_inProcess + m_completed + m_skipped + m_inactive;
}

void OTAAutoProcess::pause(int ms) const
{
    m_stop.sleepMs(ms);
}

QString OTAAutoProcess::getRefusal() const
{
    QMutexLocker locker(&m_lock);
    return m_refusal;
}

void OTAAutoProcess::checkRefusal(const IError &error) const
{
    if (!ApiBase::isRefusal(error))
        return;
    stopRefused(ApiBase::refusalText(error));
}

void OTAAutoProcess::onSessionEnded()
{
    // Between runs (the report shown) there is nothing to stop: a Retry asks for the log-in.
    if (!isRunning())
        return;
    stopRefused(tr("The server ended the session of the project, and the firmware update stopped. Log in again "
                   "(\"Login\" in the \"File\" menu), then press Retry."));
}

// Const because checkRefusal is, though it changes the refusal and the action. The first reason is
// kept, so a session end that follows a refused request does not replace it. A Cancel already set
// becomes Abort, and the form then opens the report instead of its short message.
void OTAAutoProcess::stopRefused(const QString &reason) const
{
    {
        QMutexLocker locker(&m_lock);
        if (!m_refusal.isEmpty())
            return;
        m_refusal = reason;
        // Every loop of the run ends at its next look at the action; the stop itself is
        // kept for the window's abort, after which the process never runs again.
        if (m_action != OTA::Abort)
            m_action = OTA::Abort;
    }
    logError(QStringLiteral("The update stops: %1").arg(reason), QStringLiteral("stopRefused"));
}

QList<DataNode *> OTAAutoProcess::getUnfinished() const
{
    QMutexLocker locker(&m_lock);
    // A run that was not stopped has nothing unfinished. Otherwise updated, inactive and given-up
    // nodes are left out: with A and B canceled, A given up and C completed, the result is B and
    // C.
    if (m_action != OTA::Cancel && m_action != OTA::Abort && m_refusal.isEmpty())
        return {};
    QList<DataNode *> unfinished;
    for (DataNode *node : m_canceled + m_inProcess + m_completed + m_skipped) {
        if (!m_givenUp.contains(node))
            unfinished.append(node);
    }
    return unfinished;
}

void OTAAutoProcess::logError(const QString &text, const QString &source) const
{
    Log::log(LogError, text, source);
}

bool OTAAutoProcess::openClient()
{
    // An earlier client is released first, so at most one exists. Attaching the new one to m_stop
    // lets an abort reach it.
    closeClient();
    Document *document = m_document;
    if (!document)
        return false;
    m_client = new ApiParameters(document);
    m_stop.attach(m_client);
    return true;
}

void OTAAutoProcess::closeClient()
{
    if (!m_client)
        return;
    // Detached before it is deleted, or a stop from the window could reach a client that is gone.
    // Calling this again without a client does nothing.
    m_stop.detach();
    delete m_client;
    m_client = nullptr;
}

// ---- lists

QList<DataNode *> &OTAAutoProcess::listRef(ListId id)
{
    switch (id) {
    case InProcessList:
        return m_inProcess;
    case InactiveList:
        return m_inactive;
    case CompletedList:
        return m_completed;
    case UpdatedList:
        return m_updated;
    case CanceledList:
        return m_canceled;
    case SkippedList:
        break;
    }
    return m_skipped;
}

QList<DataNode *> OTAAutoProcess::list(ListId id) const
{
    QMutexLocker locker(&m_lock);
    // The copy is made while the lock is held; the const_cast serves only to reach listRef, and
    // nothing is changed.
    return const_cast<OTAAutoProcess *>(this)->listRef(id);
}

void OTAAutoProcess::setList(ListId id, const QList<DataNode *> &nodes)
{
    // Replaces the whole list and leaves the others alone, so the caller has to keep a node from
    // ending up in two of them.
    QMutexLocker locker(&m_lock);
    listRef(id) = nodes;
}

void OTAAutoProcess::moveToAnotherList(ListId from, ListId to, const QList<DataNode *> &nodes, const QString &name)
{
    if (nodes.isEmpty())
        return;
    Q_UNUSED(from) // every list gives the node up: one node, one list
    QString text;
    {
        // One lock covers the whole move, so the statistic cannot see a node missing or counted
        // twice. The MACs are read from m_snapshots directly, because snapshotOf would take the
        // same lock again.
        QMutexLocker locker(&m_lock);
        for (int i = 0; i < nodes.size(); ++i) {
            DataNode *node = nodes.at(i);
            for (ListId id : {InProcessList, InactiveList, CompletedList, UpdatedList, CanceledList, SkippedList})
                listRef(id).removeAll(node);
            listRef(to).append(node);
            text += (i % 5 == 0 ? QStringLiteral("\t\t\t\n") : QStringLiteral(", "))
                    + m_snapshots.value(node).mac;
        }
    }
    // Five MACs go on a row: entries 0 and 5 start with the four-character row break, the others
    // with a comma. mid(4) cuts the break before the first.
    Log::log(LogDebug,
             QStringLiteral("\t\t Moved to %1 list (%2): %3")
                 .arg(name, nodes.size() == 1 ? QStringLiteral("1 node") : QStringLiteral("%1 nodes").arg(nodes.size()),
                      text.mid(4)),
             QStringLiteral("moveToAnotherList"));
}

void OTAAutoProcess::moveToInprocessList(ListId from, const QList<DataNode *> &nodes)
{
    moveToAnotherList(from, InProcessList, nodes, QStringLiteral("inprocess"));
}

void OTAAutoProcess::moveToInactivesList(ListId from, const QList<DataNode *> &nodes)
{
    moveToAnotherList(from, InactiveList, nodes, QStringLiteral("inactive"));
}

void OTAAutoProcess::moveToCompletedList(ListId from, const QList<DataNode *> &nodes)
{
    moveToAnotherList(from, CompletedList, nodes, QStringLiteral("completed"));
}

void OTAAutoProcess::moveToCanceledList(ListId from, const QList<DataNode *> &nodes)
{
    moveToAnotherList(from, CanceledList, nodes, QStringLiteral("canceled"));
}

// ---- black lists

void OTAAutoProcess::addBlackNode(DataNode *node)
{
    // Kept by MAC address, not by pointer, so a lookup matches the MAC the node has at that time.
    if (node)
        m_blackNodes.insert(snapshotOf(node).mac);
}

bool OTAAutoProcess::isBlackNode(DataNode *node) const
{
    return node && m_blackNodes.contains(snapshotOf(node).mac);
}

void OTAAutoProcess::addBlackPair(DataNode *source, DataNode *target)
{
    if (!source || !target)
        return;
    const QString a = snapshotOf(source).mac;
    const QString b = snapshotOf(target).mac;
    // Both directions are stored, so isBlackPair needs a single lookup whichever node is named
    // first: 01 and 02 give "01-02" and "02-01".
    for (const QString &key : {a + QLatin1Char('-') + b, b + QLatin1Char('-') + a}) {
        m_blackPairs.insert(key);
        Log::log(LogDebug, QStringLiteral("Added into black pair: ") + key, QStringLiteral("addBlackPair"));
    }
}

void OTAAutoProcess::addBlackPair(const NodePair &pair)
{
    addBlackPair(pair.first, pair.second);
}

bool OTAAutoProcess::isBlackPair(DataNode *a, DataNode *b) const
{
    // A pair with a null node is not black.
    return a && b && isBlackPair(snapshotOf(a).mac, snapshotOf(b).mac);
}

bool OTAAutoProcess::isBlackPair(const QString &sourceMac, const QString &targetMac) const
{
    return m_blackPairs.contains(sourceMac + QLatin1Char('-') + targetMac);
}
