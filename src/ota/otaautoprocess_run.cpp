// The automatic update process: the run, its component loop, the neighbour information,
// the architecture filter and the five loading phases.
#include "ota/otaautoprocess.h"

#include "common/log.h"
#include "document/datanode.h"
#include "document/document.h"

#include <QJsonObject>
#include <QMutexLocker>

namespace {

// File-local shortcut that sends the run's progress text to the log at debug level, with the
// calling method's name as its source.
void trace(const QString &text, const QString &source)
{
    Log::log(LogDebug, text, source);
}

// How a phase steers loadFirmware. EndLoading leaves the loading of the current component,
// NextIteration restarts at the passive-state phase so that lists and statuses are refreshed, and
// NextPhase goes on to the following phase.
enum PhaseResult { EndLoading = 0, NextIteration = 1, NextPhase = 2 };

} // namespace

// Runs the whole update. For each component it resets the node lists, filters by architecture,
// loads the image into the nodes phase by phase, applies it and then calls cancelFirmware. The
// action is polled through getAction() at every stage, so a change made during the run ends the
// waits and loops early. A start with Cancel only calls cancelFirmware.
void OTAAutoProcess::run()
{
    // Leaves before openClient, so there is no client to close, and TaskFinish is not reported on
    // this path.
    if (!m_document) {
        logError(QStringLiteral("OTAAutoProcess::run() : document is null"), QStringLiteral("run"));
        return;
    }
    openClient();
    {
        QMutexLocker locker(&m_lock);
        m_refusal.clear();
    }

    // A package lists its components (possibly none); any other record is its own component.
    QVariantList components;
    // The presence of the key decides, not its content. A package with an empty list yields no
    // components, so the loop below does nothing, and the package record itself is not treated as
    // firmware.
    if (m_file.contains(QStringLiteral("Components"))) {
        for (const QVariant &component : m_file.value(QStringLiteral("Components")).toList())
            components.append(component.toMap());
    } else {
        components.append(QVariant(m_file));
    }

    // The action is read once to choose the branch. Later reads inside the branch detect a change
    // made while the run is going on.
    const OTA::eAction start = getAction();
    if (start == OTA::Load) {
        {
            // Nodes that did not answer in an earlier run get another chance.
            QMutexLocker locker(&m_lock);
            m_inProcess += m_inactive;
            m_inactive.clear();
        }
        // The exclusions of an earlier run are dropped here, before the component loop. The loop
        // does not clear them again, so a pair that failed for one component is still excluded for
        // the next.
        m_blackNodes.clear();
        m_blackPairs.clear();
        {
            QMutexLocker locker(&m_lock);
            m_givenUp.clear();
        }
        // Neighbours are requested once for all components and before any loading, because the
        // pair searches and the listener counts work on this data.
        requestNeighbors();
        m_componentIndex = 0;
        m_componentCount = components.size();
        for (int index = 0; index < components.size(); ++index) {
            m_componentIndex = index;
            setCurrentComponent(components.at(index).toMap());
            const QString fileName = m_component.value(QStringLiteral("FileName")).toString();
            trace(QStringLiteral("<< Start: %1/%2 %3").arg(index + 1).arg(components.size()).arg(fileName),
                  QStringLiteral("run"));
            {
                QMutexLocker locker(&m_lock);
                // Being completed or skipped holds for one component only, so these nodes return
                // to the process before the next image. Inactive nodes are not put back here. This
                // must come before skipByArchID, which counts and filters m_inProcess.
                m_inProcess += m_completed + m_updated + m_canceled + m_skipped;
                m_completed.clear();
                m_updated.clear();
                m_canceled.clear();
                m_skipped.clear();
            }
            // Zero means that no node in process suits this component. Nodes just moved to the
            // skipped list come back at the reset for the next component.
            if (skipByArchID(components, index) == 0) {
                trace(QStringLiteral("<< Skip all nodes for: %1").arg(fileName), QStringLiteral("run"));
                continue;
            }
            // After an earlier component the action stands at Apply. It has to be Load again,
            // because the loading phases stop on any other value. A refusal ends the component
            // loop.
            if (!setRunAction(OTA::Load))
                break;
            loadFirmware();
            // Loading can end with nodes still unfilled and the component is applied all the same.
            // Only an action of Cancel or above, or a refused change to Apply, prevents it.
            if (getAction() >= OTA::Cancel || !setRunAction(OTA::Apply))
                break;
            applyFirmware();
            for (DataNode *node : list(InactiveList)) {
                const Snapshot snapshot = snapshotOf(node);
                if (!snapshot.charging)
                    trace(QStringLiteral("\t\t Node is not connected to external power: %1").arg(snapshot.mac),
                          QStringLiteral("run"));
            }
            // Also called on the normal path, after applying and before the action is tested.
            cancelFirmware();
            if (getAction() >= OTA::Cancel)
                break;
            trace(QStringLiteral(">> Finish: %1/%2 %3").arg(index + 1).arg(components.size()).arg(fileName),
                  QStringLiteral("run"));
        }
        // A cancel during loading breaks out before the call inside the loop, so it is made up for
        // here. Actions above Cancel break the loop too but do not get this call.
        if (getAction() == OTA::Cancel)
            cancelFirmware();
    } else if (start == OTA::Cancel) {
        cancelFirmware();
    }

    closeClient();
    updateUI(OTA::TaskFinish);
}

// Polls until every node in process has neighbour data or the polls run out. Nodes that stay
// silent are kept in process: without a list they cannot count as hearing anyone, but the gateway
// can still load them.
void OTAAutoProcess::requestNeighbors()
{
    const QString source = QStringLiteral("requestNeighbors");
    trace(QStringLiteral("Load neighbors information"), source);
    updateUI(OTA::TaskNeighbors);
    for (int poll = 1; poll <= m_timing.neighborPolls; ++poll) {
        const QList<DataNode *> missing = findNodesByEmptyNeighbors(m_inProcess);
        if (missing.isEmpty())
            break;
        // Requests go out on two chosen polls only, and the remaining polls just wait for answers.
        // Polls count from 1, so a setting of 1 sends at once.
        if (poll == m_timing.neighborFirstRequest || poll == m_timing.neighborSecondRequest) {
            trace(QStringLiteral("\t Send neighbors request to %1/%2 nodes").arg(missing.size()).arg(m_inProcess.size()),
                  source);
            // The request covers all nodes in process, not just the missing ones counted in the
            // trace.
            loadNeighbors(m_inProcess);
        }
        if (getAction() != OTA::Load)
            return;
        pause(m_timing.neighborPollMs);
        updateUI(OTA::TaskNeighbors);
    }
    const int missing = findNodesByEmptyNeighbors(m_inProcess).size();
    trace(QStringLiteral("\t Known neighbors: %1/%2 nodes").arg(m_inProcess.size() - missing).arg(m_inProcess.size()),
          source);
    updateUI(OTA::TaskNeighbors);
}

// Moves nodes that belong to a sibling component into the skipped list and returns how many nodes
// match this one. With ArchId 301 here and a sibling 300 of the same SN, nodes of version 301, 300
// and 200 give a count of 1: the 300 is skipped, while the 200 stays in process uncounted.
int OTAAutoProcess::skipByArchID(const QVariantList &components, int index)
{
    const QVariantMap component = components.value(index).toMap();
    // Without an ArchId, or with a ChipID of 1 or more, nothing is filtered. The full count is
    // returned, which is zero if no node is in process.
    if (!component.contains(QStringLiteral("ArchId")) || component.value(QStringLiteral("ChipID")).toInt() >= 1)
        return m_inProcess.size();
    const int arch = component.value(QStringLiteral("ArchId")).toInt();
    const int serial = component.value(QStringLiteral("SN")).toInt();
    // Architectures of the other components with the same SN. Zero or missing values are left out,
    // so a node with no hardware information, whose version computes to 0, is not skipped because
    // of them.
    QSet<int> others;
    for (const QVariant &item : components) {
        const QVariantMap other = item.toMap();
        const int otherArch = other.value(QStringLiteral("ArchId")).toInt();
        if (other.value(QStringLiteral("SN")).toInt() == serial && otherArch >= 1 && otherArch != arch)
            others.insert(otherArch);
    }
    int count = 0;
    QList<DataNode *> skipped;
    const QVector<Snapshot> snapshots = snapshotsOf(m_inProcess);
    for (int i = 0; i < snapshots.size(); ++i) {
        const QJsonObject hardware = snapshots.at(i).hwInfo.toObject();
        // Version and revision form one number: ver 3 and rev 1 give 301. Going through a variant
        // accepts numbers as well as numeric strings, and a missing field counts as 0.
        const int version = hardware.value(QLatin1String("ver")).toVariant().toInt() * 100
                            + hardware.value(QLatin1String("rev")).toVariant().toInt();
        if (version == arch)
            ++count;
        else if (others.contains(version))
            skipped.append(m_inProcess.at(i));
    }
    // Moved only after the walk, because the index ties each snapshot to its position in
    // m_inProcess.
    for (DataNode *node : qAsConst(skipped))
        relocate(node, SkippedList);
    return count;
}

// Repeats the five phases until a phase ends loading, the action changes, no node is left in
// process or maxIterations is reached. Bridges are served first, then one neighbour pair, and a
// single gateway download is the last resort. Nodes filled in one iteration can be sources in the
// next.
void OTAAutoProcess::loadFirmware()
{
    const QString source = QStringLiteral("loadFirmware");
    for (int iteration = 1; iteration <= m_timing.maxIterations; ++iteration) {
        if (getAction() != OTA::Load || m_inProcess.isEmpty())
            return;
        trace(QStringLiteral("[Iteration # %1: In process %2, Completed %3, Inactive %4] "
                             "---------------------------------")
                  .arg(iteration)
                  .arg(m_inProcess.size())
                  .arg(m_completed.size())
                  .arg(m_inactive.size()),
              source);
        trace(QStringLiteral("\t 1. Putting all nodes to passive state of OTA or to inactive list..."), source);
        int result = setPassiveState();
        if (result == EndLoading)
            return;
        if (result == NextIteration)
            continue;
        trace(QStringLiteral("\t 2. Request downloaded status..."), source);
        result = requestDownloadedStatus();
        if (result == EndLoading)
            return;
        if (result == NextIteration)
            continue;
        trace(QStringLiteral("\t 3. Download FW from gateway for bridges..."), source);
        result = downloadFromGatewayForBridgets();
        if (result == EndLoading)
            return;
        if (result == NextIteration)
            continue;
        trace(QStringLiteral("\t 4. Download FW from neighbor..."), source);
        result = downloadFromNeighbor();
        if (result == EndLoading)
            return;
        if (result == NextIteration)
            continue;
        trace(QStringLiteral("\t 5. Download FW from gateway..."), source);
        // The result NextPhase simply falls through to the next iteration, as this is the last
        // phase.
        if (downloadFromGateway() == EndLoading)
            return;
    }
}

// Repeats the passive command to nodes that need it and moves those still pending at the end to
// the inactive list. It returns NextPhase even if that empties the process, since the status phase
// then ends the loading.
int OTAAutoProcess::setPassiveState()
{
    const QString source = QStringLiteral("setPassiveState");
    updateUI(OTA::TaskPassive);
    for (int poll = 0; poll < m_timing.passivePolls; ++poll) {
        const QList<DataNode *> pending = findNotPassiveUnfullyNodes();
        if (pending.isEmpty())
            break;
        updateUI(OTA::TaskPassive);
        // Polls count from 0, so the first one sends. With passiveRepeat 3 and 7 polls, commands
        // go out on polls 0, 3 and 6. passiveRepeat must not be zero.
        if (poll % m_timing.passiveRepeat == 0) {
            trace(QStringLiteral("\t\t Send set passive state for %1/%2 nodes (which in process)")
                      .arg(pending.size())
                      .arg(m_inProcess.size() + m_completed.size()),
                  source);
            sendPassiveStateCommand(pending);
        }
        if (getAction() != OTA::Load)
            return EndLoading;
        pause(m_timing.passivePollMs);
        updateUI(OTA::TaskPassive);
    }
    const QList<DataNode *> pending = findNotPassiveUnfullyNodes();
    // Completed nodes are included because the pending list can hold some of them.
    const int all = m_inProcess.size() + m_completed.size();
    trace(QStringLiteral("\t\t In passive state: %1/%2 nodes (which in process)").arg(all - pending.size()).arg(all),
          source);
    // A completed node that fell back leaves the completed list too: one node, one list.
    moveToInactivesList(InProcessList, pending);
    updateUI(OTA::TaskPassive);
    return NextPhase;
}

// Collects statuses and then sorts the nodes: the silent ones become inactive and the full ones
// completed. This is where a normal load ends, once nothing is left in process.
int OTAAutoProcess::requestDownloadedStatus()
{
    const QString source = QStringLiteral("requestDownloadedStatus");
    updateUI(OTA::TaskStatus);
    for (int poll = 1; poll <= m_timing.statusPolls; ++poll) {
        const QList<DataNode *> pending = findNodesByEmptyStatus(m_inProcess);
        if (pending.isEmpty())
            break;
        if (poll == m_timing.statusFirstRequest || poll == m_timing.statusSecondRequest) {
            trace(QStringLiteral("\t\t Send status request to %1/%2 nodes").arg(pending.size()).arg(m_inProcess.size()),
                  source);
            sendStatusRequest(pending);
        }
        if (getAction() != OTA::Load)
            return EndLoading;
        pause(m_timing.statusPollMs);
        updateUI(OTA::TaskStatus);
    }
    const QList<DataNode *> pending = findNodesByEmptyStatus(m_inProcess);
    trace(QStringLiteral("\t\t Responded status: %1/%2 nodes")
              .arg(m_inProcess.size() - pending.size())
              .arg(m_inProcess.size()),
          source);
    moveToInactivesList(InProcessList, pending);
    moveToCompletedList(InProcessList, findCompletedNodes(m_inProcess));
    // Inactive nodes are checked as well, so one that turns out to be full becomes completed and
    // can serve as a source.
    moveToCompletedList(InactiveList, findCompletedNodes(m_inactive));
    updateUI(OTA::TaskStatus);
    if (m_inProcess.isEmpty()) {
        trace(QStringLiteral("\t\t Process is completed..."), source);
        return EndLoading;
    }
    return NextPhase;
}

// Fills all eligible bridges from the gateway, but only once m_gatewayCache is set. Until then the
// single-node gateway phase goes first, and it sets the flag when its node becomes full.
int OTAAutoProcess::downloadFromGatewayForBridgets()
{
    const QString source = QStringLiteral("downloadFromGatewayForBridgets");
    updateUI(OTA::TaskFromGateway);
    if (!m_gatewayCache) {
        trace(QStringLiteral("\t\t There is no cache information in the gateway, bridges will be loaded later"), source);
        return NextPhase;
    }
    const QList<DataNode *> bridges = findBridgesForDownloadingFromGateway(m_inProcess);
    if (bridges.isEmpty()) {
        trace(QStringLiteral("\t\t Cannot find unfilled bridges"), source);
        return NextPhase;
    }
    downloadFromGateway(bridges);
    if (getAction() != OTA::Load)
        return EndLoading;
    // A new iteration is needed after the downloads, so that statuses are read again before pairs
    // are searched.
    return m_inProcess.isEmpty() ? EndLoading : NextIteration;
}

// Transfers the image between one pair and watches the target's page count. The transfer ends when
// the target is full, the action changes or too many polls pass without progress.
int OTAAutoProcess::downloadFromNeighbor()
{
    const QString source = QStringLiteral("downloadFromNeighbor");
    updateUI(OTA::TaskFromNeighbor);
    const NodePair pair = findNeighborPair();
    if (!pair.first || !pair.second) {
        trace(QStringLiteral("\t\t Pair is not found for downloading from neighbor"), source);
        return NextPhase;
    }
    trace(QStringLiteral("\t\t Pair is found for downloading from neighbor (%1 -> %2)")
              .arg(snapshotOf(pair.first).mac, snapshotOf(pair.second).mac),
          source);
    // If the pair could not be prepared, loading restarts with fresh states while the action is
    // still Load; otherwise it ends.
    if (!setDownloadFromNaighborState(pair))
        return getAction() == OTA::Load ? NextIteration : EndLoading;

    int best = 0;
    int total = 0;
    // Pages the target already holds form the baseline, so they do not count as progress. Starting
    // from 40 pages, a reading of 40 is idle and one of 42 is progress.
    calcPages({pair.second}, best, total);
    int idle = 0;
    for (int step = 1;; ++step) {
        int downloaded = 0;
        int now = 0;
        calcPages({pair.second}, downloaded, now);
        if (getAction() != OTA::Load)
            break;
        // Until the target reports its pages there is nothing to compare with: keep watching.
        if (now > 0 && downloaded == now)
            break;
        // Takes over the page total from the first reading that has one, for the trace.
        if (total == 0)
            total = now;
        if (downloaded > best) {
            best = downloaded;
            trace(QStringLiteral("\t\t Step %1: downloaded %2/%3 pages").arg(step).arg(downloaded).arg(total), source);
            updateUI(OTA::TaskFromNeighbor);
            // Idle polls must be consecutive. With transferIdlePolls 30 and a pause of 1000 ms,
            // the transfer is given up after about 30 seconds without a new page, however long it
            // has run in total.
            idle = 0;
        } else {
            pause(m_timing.transferIdlePollMs);
            ++idle;
        }
        if (idle >= m_timing.transferIdlePolls)
            break;
    }
    updateUI(OTA::TaskFromNeighbor);
    // Keeps the next search from choosing the same pair again. This also applies when the action
    // changed midway, and the next loading run clears the list.
    if (!isNodeFull(pair.second))
        addBlackPair(pair.first, pair.second);
    // The whole process list is checked, so other nodes that have become full move as well.
    moveToCompletedList(InProcessList, findCompletedNodes(m_inProcess));
    return getAction() == OTA::Load ? NextIteration : EndLoading;
}

// Loads the one node that ranks best for the gateway. With no candidate left it ends the loading,
// because the earlier phases have just found nothing to do either.
int OTAAutoProcess::downloadFromGateway()
{
    const QString source = QStringLiteral("downloadFromGateway");
    updateUI(OTA::TaskFromGateway);
    DataNode *node = findNodeForLoadingFromGateway();
    if (!node)
        return EndLoading;
    trace(QStringLiteral("\t\t Node is found for downloading from gateway (%1)").arg(snapshotOf(node).mac), source);
    downloadFromGateway(QList<DataNode *>{node});
    // Only a complete download sets the flag that opens the bridge phase in later iterations.
    if (isNodeFull(node))
        m_gatewayCache = true;
    updateUI(OTA::TaskFromGateway);
    return NextPhase;
}
