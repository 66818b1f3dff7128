// The automatic update process: the apply from the leaves of the routing tree, the check of
// the new firmware, the cancel of every OTA state left, and the progress label.
#include "ota/otaautoprocess.h"

#include "common/log.h"
#include "document/datanode.h"

#include <QMutexLocker>

namespace {

// Brings the current component to its end: the loaded nodes apply the image, are asked whether
// they run it, and lose the OTA target they still hold. The apply walks a copy of the completed
// list in batches from takeLastRelatives and then hands over to the check, which moves those nodes
// to updated or canceled. The cancel uses the same batching over all six lists. Commands return no
// verdict here: their effect is read back from the node snapshots, so the apply and the check poll
// until these change or the polls run out.
void trace(const QString &text, const QString &source)
{
    Log::log(LogDebug, text, source);
}

} // namespace

// Works on a copy of the completed list: takeLastRelatives shrinks pending, while the nodes keep
// their place in the list until checkFirmware moves them. The check is called even when the action
// has left Apply; it then sends no request and moves the nodes to canceled.
void OTAAutoProcess::applyFirmware()
{
    updateUI(OTA::TaskApply);
    QList<DataNode *> pending = list(CompletedList);
    trace(QStringLiteral("\t Apply firmware for %1 %2...").arg(pending.size()).arg(QLatin1String(pending.size() == 1 ? "node" : "nodes")),
          QStringLiteral("applyFirmware"));
    while (getAction() == OTA::Apply && !pending.isEmpty()) {
        const QList<DataNode *> batch = takeLastRelatives(pending);
        // Nodes naming one another as parent (A under B, B under A) never become leaves, so the
        // batch is empty while pending is not. Without this exit the loop would not end; such
        // nodes get no apply command but are still checked.
        if (batch.isEmpty())
            break;
        applyFirmware(batch);
    }
    updateUI(OTA::TaskApply);
    checkFirmware();
    updateUI(OTA::TaskApply);
}

// Ends early once no node of the batch holds the component's target. Running out of polls is no
// failure here: the caller goes on to the next batch, and checkFirmware decides about the nodes
// that did not react.
void OTAAutoProcess::applyFirmware(const QList<DataNode *> &batch)
{
    for (int poll = 0; poll < m_timing.applyPolls; ++poll) {
        if (getAction() >= OTA::Cancel)
            return;
        const QList<DataNode *> waiting = findNodesByStates(batch, OTA::Passive | OTA::FromGateway | OTA::FromNeighbor);
        if (waiting.isEmpty())
            return;
        // Poll 0 sends at once and later polls repeat the command to the nodes still waiting: with
        // applyRepeat at 10, polls 0, 10 and 20 send. applyRepeat must not be 0.
        if (poll % m_timing.applyRepeat == 0) {
            trace(QStringLiteral("\t\t Send apply firmware to last relatives: %1/%2 nodes")
                      .arg(waiting.size())
                      .arg(batch.size()),
                  QStringLiteral("applyFirmware"));
            sendApplyCommand(waiting);
        }
        pause(m_timing.applyPollMs);
        updateUI(OTA::TaskApply);
    }
}

// Splits the list into leaves, which are returned, and the rest, which stay in it in their old
// order. With C under B, B under A and A under the gateway, repeated calls on [A, B, C] return C,
// then B, then A. Only direct parents count: without B in the list, A and C come out together.
QList<DataNode *> OTAAutoProcess::takeLastRelatives(QList<DataNode *> &nodes) const
{
    // Goes before the snapshots are taken, because the list and the snapshots are read by the same
    // index below.
    nodes.removeAll(nullptr);
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    // How many listed nodes name each MAC as their parent, a node naming itself left out.
    QHash<QString, int> children;
    for (const Snapshot &node : snapshots) {
        // Upper case, to match the form of the MACs in the snapshots; a difference in case would
        // make a parent look like a leaf.
        const QString parent = node.parentMac.toString().toUpper();
        if (parent != node.mac)
            ++children[parent];
    }
    QList<DataNode *> taken;
    QList<DataNode *> left;
    for (int i = 0; i < nodes.size(); ++i) {
        if (children.value(snapshots.at(i).mac) == 0)
            taken.append(nodes.at(i));
        else
            left.append(nodes.at(i));
    }
    nodes = left;
    return taken;
}

void OTAAutoProcess::checkFirmware()
{
    const QString source = QStringLiteral("checkFirmware");
    updateUI(OTA::TaskCheck);
    // The nodes stay in the completed list until they are placed, so the counters keep
    // adding up while they are checked.
    QList<DataNode *> checking = list(CompletedList);
    // The first request goes to all nodes and is given time to be answered, so the first poll can
    // already place nodes.
    sendFwRequest(checking);
    pause(m_timing.checkSettleMs);
    const int total = checking.size();
    for (int poll = 0; poll < m_timing.checkPolls; ++poll) {
        if (getAction() != OTA::Apply)
            break;
        // The loop walks the list returned by the search, so checking may shrink inside it.
        for (DataNode *node : findNodesBySoftware(checking)) {
            relocate(node, UpdatedList);
            checking.removeAll(node);
        }
        if (checking.isEmpty())
            break;
        if (poll % m_timing.checkRepeat == 0) {
            trace(QStringLiteral("\t\t Send FW info request: %1/%2 nodes").arg(checking.size()).arg(total), source);
            sendFwRequest(checking);
        }
        pause(m_timing.checkPollMs);
        updateUI(OTA::TaskCheck);
    }
    for (DataNode *node : qAsConst(checking)) {
        relocate(node, CanceledList);
        // Given up only when the check had its whole time: one that a stop cut short has no
        // verdict.
        if (getAction() == OTA::Apply) {
            // The action is read before the lock is taken, since the same non-recursive lock
            // guards it.
            QMutexLocker locker(&m_lock);
            m_givenUp.insert(node);
        }
    }
}

void OTAAutoProcess::cancelFirmware()
{
    updateUI(OTA::TaskCancel);
    const QList<DataNode *> all = list(InProcessList) + list(CompletedList) + list(SkippedList) + list(InactiveList)
                                  + list(UpdatedList) + list(CanceledList);
    // Every state but Idle, so a target for another image is cancelled too, whichever list its
    // node stands in.
    QList<DataNode *> toDo = findNodesByStates(all, ~int(OTA::Idle));
    const QList<DataNode *> targeted = toDo;
    trace(QStringLiteral("\t Cancel firmware for %1 %2...").arg(toDo.size()).arg(QLatin1String(toDo.size() == 1 ? "node" : "nodes")),
          QStringLiteral("cancelFirmware"));
    // Runs under a plain cancel as well as at the end of a normal run; only an abort leaves
    // targets in place.
    while (getAction() != OTA::Abort && !toDo.isEmpty()) {
        const QList<DataNode *> batch = takeLastRelatives(toDo);
        if (batch.isEmpty())
            break;
        cancelFirmware(batch);
    }
    // A node moves only once its snapshot reads Idle. One that still shows a target keeps its
    // list, and so do the updated and skipped nodes.
    moveToCanceledList(InProcessList, findNodesByStates(list(InProcessList), OTA::Idle));
    moveToCanceledList(CompletedList, findNodesByStates(list(CompletedList), OTA::Idle));
    // An inactive node that never answered has nothing cancelled: it stays inactive. One
    // whose target was cancelled here is given up.
    QList<DataNode *> cancelled;
    for (DataNode *node : findNodesByStates(list(InactiveList), OTA::Idle)) {
        if (targeted.contains(node))
            cancelled.append(node);
    }
    moveToCanceledList(InactiveList, cancelled);
}

void OTAAutoProcess::updateUI(OTA::eTask task)
{
    QString text;
    switch (task) {
    case OTA::TaskNone:
    case OTA::TaskNeighbors:
    case OTA::TaskPassive:
    case OTA::TaskStatus:
        text = tr("Initializing update");
        break;
    case OTA::TaskDownload:
    case OTA::TaskFromNeighbor:
    case OTA::TaskFromGateway:
        text = tr("Downloading firmware");
        break;
    case OTA::TaskApply:
    case OTA::TaskCheck:
        text = tr("Updating devices");
        break;
    case OTA::TaskCancel:
        text = tr("Canceling OTA");
        break;
    case OTA::TaskFinish:
        text = tr("Finish auto OTA process");
        break;
    }

    QList<DataNode *> inProcess;
    int completed = 0;
    int updated = 0;
    int canceled = 0;
    int skipped = 0;
    {
        // Held for the copies only: the searches below read the snapshots, which the same lock
        // guards.
        QMutexLocker locker(&m_lock);
        inProcess = m_inProcess;
        completed = m_completed.size();
        updated = m_updated.size();
        canceled = m_canceled.size();
        skipped = m_skipped.size();
    }

    const QString prefixed = m_componentCount >= 2 ? QStringLiteral("%1 (%2/%3): ")
                                                           .arg(m_component.value(QStringLiteral("FileName")).toString())
                                                           .arg(m_componentIndex + 1)
                                                           .arg(m_componentCount)
                                                       + text
                                                 : text;
    // The end of the run belongs to no component: its label is the text alone.
    if (task == OTA::TaskFinish) {
        emit LabelStateChanged(text, 100.0);
        return;
    }
    if (task == OTA::TaskNeighbors) {
        double value = 5;
        if (!inProcess.isEmpty()) {
            const int missing = findNodesByEmptyNeighbors(inProcess).size();
            // From 3 with no list received to 5 with all of them: 4 missing of 10 nodes gives 3 +
            // 2 * 0.6 = 4.2.
            value = 3 + 2 * (1 - double(missing) / inProcess.size());
        }
        emit LabelStateChanged(text, value);
        return;
    }
    if (task == OTA::TaskCancel) {
        const int s = inProcess.size() + completed + skipped + canceled;
        if (s == 0 || canceled > 0) {
            emit LabelStateChanged(text, 0.0);
            return;
        }
    }

    // The full download share, 5 + 5 + 84, which holds once no node is left in process.
    double v = 94;
    const int n = inProcess.size();
    if (n > 0) {
        const int holding = findNodesByStates(inProcess, OTA::Passive | OTA::FromGateway | OTA::FromNeighbor).size();
        const int emptyStatus = findNodesByEmptyStatus(inProcess).size();
        // Whole-number shares: 1 only when every node is so.
        const int a = holding / n;
        const int b = emptyStatus / n;
        // Taken from all lists, so the pages of nodes already completed keep counting after they
        // leave the in-process list.
        const QList<DataNode *> loading =
            findNodesByStates(getNodes(), OTA::Passive | OTA::FromGateway | OTA::FromNeighbor);
        int downloaded = 0;
        int total = 0;
        calcPages(loading, downloaded, total);
        // A node may report more pages received than the image has.
        const double p = total > 0 ? 84.0 * qMin(downloaded, total) / total : 0.0;
        // With all nodes holding the target, at least one status received and 200 of 400 pages
        // loaded, this is 5 + 5 + 42 = 52.
        v = 5 * a + 5 * (1 - b) + p;
    }
    const int c = completed + updated + canceled;
    if (c > 0)
        v += 4.0 * completed / c;
    const int count = qMax(1, m_componentCount);
    // The first 5 percent belong to the neighbour lists and the other 95 are split evenly among
    // the components: the second of two at v = 50 shows (0.5 + 1) * 95 / 2 + 5 = 76.25.
    const double value = (v / 100 + m_componentIndex) * 95 / count + 5;
    emit LabelStateChanged(prefixed, qBound(0.0, value, 100.0));
}
