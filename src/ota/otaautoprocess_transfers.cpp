// The automatic update process: setting nodes to load from the gateway or a neighbour,
// watching a gateway transfer, and cancelling a batch of nodes.
#include "ota/otaautoprocess.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/datanode.h"

#include <QJsonObject>
#include <QMutexLocker>

namespace {

void trace(const QString &text, const QString &source)
{
    Log::log(LogDebug, text, source);
}

} // namespace

// Takes the node out of all six lists before appending it to the target, so it ends up in one
// list, once. A node already in the target list moves to its end. The lock covers the whole move,
// so code that takes m_lock cannot find the node between lists.
void OTAAutoProcess::relocate(DataNode *node, ListId to)
{
    QMutexLocker locker(&m_lock);
    for (ListId id : {InProcessList, InactiveList, CompletedList, UpdatedList, CanceledList, SkippedList})
        listRef(id).removeAll(node);
    listRef(to).append(node);
}

// Asks the nodes to load from the gateway and waits until they report it. Returns those that do;
// if the action stops being Load meanwhile, returns an empty list and moves no node.
QList<DataNode *> OTAAutoProcess::setDownloadFromGatewayState(const QList<DataNode *> &nodes)
{
    const QString source = QStringLiteral("setDownloadFromGatewayState");
    for (int poll = 0; poll < m_timing.gatewayStatePolls; ++poll) {
        const QList<DataNode *> pending = findNodesByStates(nodes, OTA::NotFromGatewayMask);
        if (pending.isEmpty())
            break;
        // Poll 0 sends at once, later polls repeat the command. With the default 30 polls and a
        // repeat of 10 it goes out at polls 0, 10 and 20, and just to nodes still pending.
        if (poll % m_timing.gatewayStateRepeat == 0) {
            trace(QStringLiteral("\t\t Send load from gateway state for %1/%2 nodes").arg(pending.size()).arg(nodes.size()),
                  source);
            sendLoadFromGatewayCommand(pending);
        }
        if (getAction() != OTA::Load)
            return {};
        pause(m_timing.gatewayStatePollMs);
    }
    // The states are read again here, so a node that switched during the last pause still counts
    // as accepted.
    const QList<DataNode *> accepted = findNodesByStates(nodes, OTA::FromGateway);
    trace(QStringLiteral("\t\t In load from gateway state: %1/%2 nodes").arg(accepted.size()).arg(nodes.size()), source);
    moveToInactivesList(InProcessList, findNodesByStates(nodes, OTA::NotFromGatewayMask));
    return accepted;
}

void OTAAutoProcess::downloadFromGateway(const QList<DataNode *> &nodes)
{
    const QString source = QStringLiteral("downloadFromGateway");
    const QList<DataNode *> accepted = setDownloadFromGatewayState(nodes);
    int best = 0;
    int total = 0;
    calcPages(accepted, best, total);
    // Nothing to watch, for example when no node accepted the command.
    if (total == 0)
        return;
    // Counts successive polls without a new page; one new page sets it back to zero. By default 60
    // polls of 1000 ms end a stalled transfer after about a minute.
    int idle = 0;
    for (int step = 1;; ++step) {
        int got = 0;
        int ignored = 0;
        calcPages(accepted, got, ignored);
        // Compares the best count of earlier passes, so the pass that fetches the last page is
        // still traced and shown before the next one leaves the loop.
        if (getAction() != OTA::Load || best == total)
            break;
        if (got > best) {
            best = got;
            trace(QStringLiteral("\t\t Step %1: downloaded %2/%3 pages").arg(step).arg(got).arg(total), source);
            updateUI(OTA::TaskFromGateway);
            idle = 0;
        } else {
            pause(m_timing.transferIdlePollMs);
            ++idle;
        }
        if (idle >= m_timing.transferIdlePolls)
            break;
    }
    updateUI(OTA::TaskFromGateway);
    // Each node is judged by its own pages, however the loop ended: a full node is completed,
    // another goes to the black list.
    for (DataNode *node : accepted) {
        const QString mac = snapshotOf(node).mac;
        if (isNodeFull(node)) {
            relocate(node, CompletedList);
            trace(QStringLiteral("\t\t Node is moved to completed list (%1)").arg(mac), source);
        } else {
            addBlackNode(node);
            trace(QStringLiteral("\t\t Node is added to black gateway list (%1)").arg(mac), source);
        }
    }
}

// Makes the second node of the pair load from the first. Returns true once the target reports that
// source, false on a null node, a changed action or a timeout.
bool OTAAutoProcess::setDownloadFromNaighborState(const NodePair &pair)
{
    DataNode *sourceNode = pair.first;
    DataNode *target = pair.second;
    if (!sourceNode || !target)
        return false;
    const Snapshot from = snapshotOf(sourceNode);
    const QString address = fullMacAddress(from.mac);
    // Takes a fresh snapshot of the target at each call. State and address must both fit, so a
    // target loading from a different neighbour is not accepted.
    auto loadsFrom = [this, target](const QString &addr) {
        const Snapshot t = snapshotOf(target);
        return stateOf(t) == OTA::FromNeighbor
               && t.otaFw.toObject().value(QLatin1String("addr")).toVariant().toString() == addr;
    };
    for (int poll = 0; poll < m_timing.neighborStatePolls; ++poll) {
        if (loadsFrom(address))
            return true;
        if (poll % m_timing.neighborStateRepeat == 0) {
            trace(QStringLiteral("\t\t Send load from neighbor state (%1 -> %2)").arg(from.mac, snapshotOf(target).mac),
                  QStringLiteral("setDownloadFromNaighborState"));
            sendState(target, address);
        }
        if (getAction() != OTA::Load)
            return false;
        pause(m_timing.neighborStatePollMs);
    }
    // Some nodes report their source by its short address.
    if (loadsFrom(from.hexAddress))
        return true;
    // Timeout: the target alone leaves the process list, the source stays where it is.
    moveToInactivesList(InProcessList, {target});
    return false;
}

// Repeats the cancel command until none of the nodes holds or loads the image, or the polls run
// out. Abort alone ends it early; Cancel lets it go on.
void OTAAutoProcess::cancelFirmware(const QList<DataNode *> &nodes)
{
    for (int poll = 0; poll < m_timing.cancelPolls; ++poll) {
        if (getAction() == OTA::Abort)
            return;
        const QList<DataNode *> pending =
            findNodesByStates(nodes, OTA::Passive | OTA::FromGateway | OTA::FromNeighbor);
        if (pending.isEmpty())
            return;
        if (poll % m_timing.cancelRepeat == 0) {
            trace(QStringLiteral("\t\t Send cancel firmware to last relatives: %1/%2 nodes")
                      .arg(pending.size())
                      .arg(nodes.size()),
                  QStringLiteral("cancelFirmware"));
            for (DataNode *node : pending) {
                sendCancelCommand(node);
                // Leaves just the sending loop; the return follows at the top of the next poll.
                if (getAction() == OTA::Abort)
                    break;
                pause(m_timing.commandSpacingMs);
            }
        }
        pause(m_timing.cancelPollMs);
        updateUI(OTA::TaskCancel);
    }
}
