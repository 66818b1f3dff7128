// The automatic update process: choosing nodes by state, kind and radio links, the next node
// for the gateway and the neighbour pairs.
#include "ota/otaautoprocess.h"

#include "document/datanode.h"
#include "ota/otamatching.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

const QString kWin = QStringLiteral("WIN");
// A link quality of at least this makes a strong neighbour.
constexpr int kStrongLqi = 80;

// Accepts the quality as a number or as a numeric string. A missing or unreadable value gives 0,
// so such a link counts as weak.
int lqiOf(const QJsonObject &neighbor)
{
    const QJsonValue lqi = neighbor.value(QLatin1String("lqi"));
    return lqi.isDouble() ? lqi.toInt() : lqi.toVariant().toInt();
}

} // namespace

// ---- kinds and radio links

bool OTAAutoProcess::isWin(const Snapshot &node)
{
    return node.type == kWin;
}

bool OTAAutoProcess::isBridge(const Snapshot &node)
{
    // A bridge is a "WIN" node that is its own parent. The validity check is needed because two
    // absent addresses would also compare equal.
    return isWin(node) && node.parentMac.isValid() && node.parentMac == node.macAddress;
}

// The first entry for the address decides.
bool OTAAutoProcess::hears(const Snapshot &listener, const QString &address)
{
    // A weak first entry is final: with qualities 40 and then 90 for the same address the answer
    // is false. A missing list is read as an empty array and also gives false.
    for (const QJsonValue &entry : listener.nbrs.toArray()) {
        const QJsonObject neighbor = entry.toObject();
        if (neighbor.value(QLatin1String("addr")).toString() == address)
            return lqiOf(neighbor) >= kStrongLqi;
    }
    return false;
}

// Addresses of all strong links of the node. Unlike in hears, one strong entry is enough, even if
// a weaker one for the same address precedes it.
QSet<QString> OTAAutoProcess::strongNeighbors(const Snapshot &node)
{
    QSet<QString> out;
    for (const QJsonValue &entry : node.nbrs.toArray()) {
        const QJsonObject neighbor = entry.toObject();
        if (lqiOf(neighbor) >= kStrongLqi)
            out.insert(neighbor.value(QLatin1String("addr")).toString());
    }
    return out;
}

// Returns the common addresses as a percentage of the larger set, together with that set's size.
// Sets of 4 and 3 addresses with 2 in common give 2 * 100 / 4 = 50 and 4. Dividing by the larger
// size keeps a tiny set from scoring high just by lying inside a big one.
QPair<double, double> OTAAutoProcess::identicalShare(const QSet<QString> &a, const QSet<QString> &b)
{
    const QSet<QString> &smaller = b.size() <= a.size() ? b : a;
    const QSet<QString> &other = b.size() <= a.size() ? a : b;
    int common = 0;
    for (const QString &address : smaller) {
        if (other.contains(address))
            ++common;
    }
    const double larger = other.size();
    // Two empty sets share nothing: no share, which passes no threshold.
    return {larger > 0 ? common * 100.0 / larger : std::nan(""), larger};
}

// How many of the listeners hear each short address: one walk over every neighbour list.
QHash<QString, int> OTAAutoProcess::listenerCounts(const QVector<Snapshot> &listeners)
{
    // Gives the same numbers as calling hears for every listener and address, without walking the
    // lists again for each address. Addresses nobody hears strongly are absent, and value() then
    // returns 0.
    QHash<QString, int> counts;
    for (const Snapshot &listener : listeners) {
        QVarLengthArray<QString, 64> seen;
        for (const QJsonValue &entry : listener.nbrs.toArray()) {
            const QJsonObject neighbor = entry.toObject();
            const QString address = neighbor.value(QLatin1String("addr")).toString();
            if (std::find(seen.begin(), seen.end(), address) != seen.end())
                continue;
            // Marked as seen before the quality is tested, so a weak first entry blocks later
            // ones, just as in hears. It also keeps a listener from counting twice for one
            // address.
            seen.append(address);
            if (lqiOf(neighbor) >= kStrongLqi)
                ++counts[address];
        }
    }
    return counts;
}

// Pages received according to the node's OTA status. Without a status the result is 0, so the node
// sorts first where fewest pages lead.
int OTAAutoProcess::receivedPages(const Snapshot &node)
{
    const QJsonValue received = node.otaS.toObject().value(QLatin1String("p_r"));
    return received.isDouble() ? received.toInt() : received.toVariant().toInt();
}

bool OTAAutoProcess::isNodeWin(DataNode *node) const
{
    return isWin(snapshotOf(node));
}

bool OTAAutoProcess::isNodeBridge(DataNode *node) const
{
    return isBridge(snapshotOf(node));
}

// The listener comes first: true if b hears a strongly. Links are directed, so swapping the
// arguments can change the answer.
bool OTAAutoProcess::isNodeListenNeighbor(DataNode *b, DataNode *a) const
{
    return hears(snapshotOf(b), snapshotOf(a).hexAddress);
}

QSet<QString> OTAAutoProcess::getNeighborsAddr(DataNode *node) const
{
    return strongNeighbors(snapshotOf(node));
}

QPair<double, double> OTAAutoProcess::calcIdenticalNeighbors(DataNode *a, DataNode *b) const
{
    return identicalShare(getNeighborsAddr(a), getNeighborsAddr(b));
}

// Picks the nodes that hear the given one. As in the other selectors, snapshot i belongs to node
// i, and the result keeps the order of the input.
QList<DataNode *> OTAAutoProcess::findNodeListeners(DataNode *node, const QList<DataNode *> &nodes) const
{
    const QString address = snapshotOf(node).hexAddress;
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        if (hears(snapshots.at(i), address))
            out.append(nodes.at(i));
    }
    return out;
}

// ---- selectors

QList<DataNode *> OTAAutoProcess::findNodesByStates(const QList<DataNode *> &nodes, int mask) const
{
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        // States are tested as bits, so a mask combining several states selects nodes in any of
        // them.
        if (stateOf(snapshots.at(i)) & mask)
            out.append(nodes.at(i));
    }
    return out;
}

// Nodes that still need the passive command: those in process that are not passive and not full,
// plus completed ones whose state matches NoTargetMask. The result mixes both lists, so callers
// must not assume that its nodes are in process.
QList<DataNode *> OTAAutoProcess::findNotPassiveUnfullyNodes() const
{
    QList<DataNode *> out = findNodesByStates(m_inProcess, OTA::NotPassiveMask);
    // Full nodes are spared here, since the status phase moves them to the completed list anyway.
    removeFullyLoadedNodes(out);
    return out + findNodesByStates(m_completed, OTA::NoTargetMask);
}

QList<DataNode *> OTAAutoProcess::findNodesByEmptyStatus(const QList<DataNode *> &nodes) const
{
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        if (hasEmptyStatus(snapshots.at(i)))
            out.append(nodes.at(i));
    }
    return out;
}

QList<DataNode *> OTAAutoProcess::findNodesByEmptyNeighbors(const QList<DataNode *> &nodes) const
{
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        if (!snapshots.at(i).hasNbrs)
            out.append(nodes.at(i));
    }
    return out;
}

// Selects the full nodes without moving them. The phases pass the result to moveToCompletedList.
QList<DataNode *> OTAAutoProcess::findCompletedNodes(const QList<DataNode *> &nodes) const
{
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        if (isFull(snapshots.at(i)))
            out.append(nodes.at(i));
    }
    return out;
}

void OTAAutoProcess::removeFullyLoadedNodes(QList<DataNode *> &nodes) const
{
    // The full nodes are collected into a separate list first, so removing from nodes does not
    // disturb the loop.
    const QList<DataNode *> full = findCompletedNodes(nodes);
    for (DataNode *node : full)
        nodes.removeAll(node);
}

// Bridges that can be loaded now: not blacklisted, not yet full and on external power.
QList<DataNode *> OTAAutoProcess::findBridgesForDownloadingFromGateway(const QList<DataNode *> &nodes) const
{
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        const Snapshot &node = snapshots.at(i);
        if (!m_blackNodes.contains(node.mac) && isBridge(node) && !isFull(node) && node.charging)
            out.append(nodes.at(i));
    }
    return out;
}

// Checks the node against m_component, so setCurrentComponent must have run for the component in
// question.
bool OTAAutoProcess::isNodeCompatible(DataNode *node) const
{
    // Judged on a stand-in carrying the snapshot's hardware parameters, never on the node.
    const Snapshot snapshot = snapshotOf(node);
    DataNode standIn;
    // Absent parameters are not inserted, so the check sees them as missing rather than as empty
    // values.
    if (!snapshot.hwInfo.isUndefined())
        standIn.getParameters()->insert(QStringLiteral("hw_info"), snapshot.hwInfo.toVariant());
    // Unlike the hardware information, which is converted to plain variants, this value is wrapped
    // as it is.
    if (!snapshot.hostFw.isUndefined())
        standIn.getParameters()->insert(QStringLiteral("host_fw"), QVariant::fromValue(snapshot.hostFw));
    return OTA::isNodeCompatible(m_component, &standIn);
}

QList<DataNode *> OTAAutoProcess::findNodesByHardware(const QList<DataNode *> &nodes) const
{
    QList<DataNode *> out;
    for (DataNode *node : nodes) {
        if (isNodeCompatible(node))
            out.append(node);
    }
    return out;
}

// The exact complement of findNodesByHardware: together the two results hold every input node
// once, as both use the same check.
QList<DataNode *> OTAAutoProcess::findNodesByNotHardware(const QList<DataNode *> &nodes) const
{
    QList<DataNode *> out;
    for (DataNode *node : nodes) {
        if (!isNodeCompatible(node))
            out.append(node);
    }
    return out;
}

// Nodes without the firmware according to hasFirmware, the complement of findNodesBySoftware.
QList<DataNode *> OTAAutoProcess::findNodesByNotSoftware(const QList<DataNode *> &nodes) const
{
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        if (!hasFirmware(snapshots.at(i)))
            out.append(nodes.at(i));
    }
    return out;
}

QList<DataNode *> OTAAutoProcess::findNodesBySoftware(const QList<DataNode *> &nodes) const
{
    const QVector<Snapshot> snapshots = snapshotsOf(nodes);
    QList<DataNode *> out;
    for (int i = 0; i < nodes.size(); ++i) {
        if (hasFirmware(snapshots.at(i)))
            out.append(nodes.at(i));
    }
    return out;
}

// ---- the next node for the gateway

int OTAAutoProcess::compareNodesForLoadingFromGateway(DataNode *a, DataNode *b) const
{
    // A negative result prefers a, a positive one prefers b. A null node ranks behind a real one,
    // and two nulls are equal.
    if (!a || !b)
        return (!a && b) ? 1 : ((a && !b) ? -1 : 0);
    const Snapshot sa = snapshotOf(a);
    const Snapshot sb = snapshotOf(b);
    // Bridges come before other nodes, and "WIN" nodes before the rest. Only within the same kind
    // does the number of listeners decide.
    if (isBridge(sa) != isBridge(sb))
        return isBridge(sa) ? -1 : 1;
    if (isWin(sa) != isWin(sb))
        return isWin(sa) ? -1 : 1;
    // Listeners are taken from the nodes still in process, because those are the ones a filled
    // node could serve next. With 5 against 3 listeners the first node is preferred and the result
    // is -1.
    const QVector<Snapshot> inProcess = snapshotsOf(m_inProcess);
    int la = 0;
    int lb = 0;
    for (const Snapshot &listener : inProcess) {
        la += hears(listener, sa.hexAddress) ? 1 : 0;
        lb += hears(listener, sb.hexAddress) ? 1 : 0;
    }
    return la == lb ? 0 : (la > lb ? -1 : 1);
}

// A single pass that keeps the best node so far, or null if none qualifies. The ranking repeats
// that of compareNodesForLoadingFromGateway with precomputed counts, so the two must be changed
// together.
DataNode *OTAAutoProcess::findNodeForLoadingFromGateway() const
{
    const QVector<Snapshot> inProcess = snapshotsOf(m_inProcess);
    // The listeners are counted once for the whole search.
    const QHash<QString, int> listeners = listenerCounts(inProcess);
    int best = -1;
    for (int i = 0; i < inProcess.size(); ++i) {
        const Snapshot &node = inProcess.at(i);
        // The state is compared by size here, while findNodesByStates tests bits. The state values
        // therefore have to keep their order as well as their separate bits.
        if (m_blackNodes.contains(node.mac) || stateOf(node) < OTA::HoldsImageState || isFull(node) || !node.charging)
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const Snapshot &current = inProcess.at(best);
        int order = 0;
        if (isBridge(current) != isBridge(node))
            order = isBridge(current) ? -1 : 1;
        else if (isWin(current) != isWin(node))
            order = isWin(current) ? -1 : 1;
        else {
            const int lc = listeners.value(current.hexAddress);
            const int ln = listeners.value(node.hexAddress);
            order = lc == ln ? 0 : (lc > ln ? -1 : 1);
        }
        // Only a strictly better node replaces the current one, so in a tie the earlier node in
        // m_inProcess stays.
        if (order > 0)
            best = i;
    }
    return best < 0 ? nullptr : m_inProcess.at(best);
}

// ---- kind lists and neighbour pairs

QList<DataNode *> OTAAutoProcess::byType(const QList<DataNode *> &nodes, const QVector<Snapshot> &snapshots,
                                         bool win) const
{
    // Sorts by pages already received, fewest first, and the stable sort keeps list order for
    // ties. Page counts 30, 0 and 30 give the indices 1, 0, 2. The snapshots must match the nodes
    // index by index.
    QVector<QPair<int, int>> keyed; // received pages, index
    for (int i = 0; i < nodes.size(); ++i) {
        if (isWin(snapshots.at(i)) == win)
            keyed.append({receivedPages(snapshots.at(i)), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const QPair<int, int> &a, const QPair<int, int> &b) { return a.first < b.first; });
    QList<DataNode *> out;
    for (const auto &entry : qAsConst(keyed))
        out.append(nodes.at(entry.second));
    return out;
}

QList<DataNode *> OTAAutoProcess::byTypeAndListeners(const QList<DataNode *> &nodes,
                                                     const QVector<Snapshot> &snapshots, bool win,
                                                     const QVector<Snapshot> &listeners) const
{
    // Ranks nodes of one kind by how many listeners hear them, most first.
    const QHash<QString, int> counts = listenerCounts(listeners);
    QVector<QPair<int, int>> keyed; // listener count, index
    for (int i = 0; i < nodes.size(); ++i) {
        if (isWin(snapshots.at(i)) != win)
            continue;
        const int count = counts.value(snapshots.at(i).hexAddress);
        // Nodes without a strong listener are dropped, as no pair could be formed with them.
        // Counts 2, 0 and 5 give the indices 2 and 0.
        if (count > 0)
            keyed.append({count, i});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const QPair<int, int> &a, const QPair<int, int> &b) { return a.first > b.first; });
    QList<DataNode *> out;
    for (const auto &entry : qAsConst(keyed))
        out.append(nodes.at(entry.second));
    return out;
}

QList<DataNode *> OTAAutoProcess::findNodesByType(const QList<DataNode *> &nodes, bool win) const
{
    return byType(nodes, snapshotsOf(nodes), win);
}

QList<DataNode *> OTAAutoProcess::findNodesByTypeAndListenerCount(const QList<DataNode *> &nodes, bool win,
                                                                  const QList<DataNode *> &listeners) const
{
    return byTypeAndListeners(nodes, snapshotsOf(nodes), win, snapshotsOf(listeners));
}

// Every node of the run, in process or completed, with its snapshot.
QHash<DataNode *, OTAAutoProcess::Snapshot> OTAAutoProcess::snapshotTable(const QVector<Snapshot> &inProcess,
                                                                         const QVector<Snapshot> &completed) const
{
    // Both vectors must come from the current lists, in the same order, because they are matched
    // by index. The table lets the pair searches look up nodes after sorting without taking new
    // snapshots.
    QHash<DataNode *, Snapshot> snaps;
    for (int i = 0; i < m_inProcess.size(); ++i)
        snaps.insert(m_inProcess.at(i), inProcess.at(i));
    for (int i = 0; i < m_completed.size(); ++i)
        snaps.insert(m_completed.at(i), completed.at(i));
    return snaps;
}

// A completed, charging "WIN" source and the first charging target of the given kind that hears it.
OTAAutoProcess::NodePair OTAAutoProcess::findPairHearingWin(bool winTargets) const
{
    const QVector<Snapshot> inProcess = snapshotsOf(m_inProcess);
    const QVector<Snapshot> completed = snapshotsOf(m_completed);
    // The targets have to be known first, since the sources are ranked by how many of these
    // targets hear them.
    const QList<DataNode *> targets = byType(m_inProcess, inProcess, winTargets);
    const QList<DataNode *> sources = byTypeAndListeners(m_completed, completed, true, snapshotsOf(targets));
    // Every source and target comes from the two lists in this table, so operator[] finds an
    // existing entry. An insertion could move entries and invalidate the reference s held during
    // the inner loop.
    QHash<DataNode *, Snapshot> snaps = snapshotTable(inProcess, completed);
    for (DataNode *source : sources) {
        const Snapshot &s = snaps[source];
        if (!s.charging)
            continue;
        for (DataNode *target : targets) {
            const Snapshot &t = snaps[target];
            // Sources are tried from most heard to least, targets from fewest received pages up,
            // and the first match wins. If a pair is blacklisted, the search goes on with the next
            // target and then the next source.
            if (hears(t, s.hexAddress) && !isBlackPair(s.mac, t.mac) && t.charging)
                return {source, target};
        }
    }
    return {nullptr, nullptr};
}

// Both source and target are "WIN" nodes.
OTAAutoProcess::NodePair OTAAutoProcess::findNeighborPairWW() const
{
    return findPairHearingWin(true);
}

// The source is a "WIN" node, the target is of another kind.
OTAAutoProcess::NodePair OTAAutoProcess::findNeighborPairWT() const
{
    return findPairHearingWin(false);
}

// The source is not a "WIN" node, the target is one. The search runs from the target's side:
// targets are ranked by how many of the completed sources hear them, and the first usable source
// for the best target is taken.
OTAAutoProcess::NodePair OTAAutoProcess::findNeighborPairTW() const
{
    const QVector<Snapshot> inProcess = snapshotsOf(m_inProcess);
    const QVector<Snapshot> completed = snapshotsOf(m_completed);
    const QList<DataNode *> sources = byType(m_completed, completed, false);
    const QList<DataNode *> targets = byTypeAndListeners(m_inProcess, inProcess, true, snapshotsOf(sources));
    QHash<DataNode *, Snapshot> snaps = snapshotTable(inProcess, completed);
    for (DataNode *target : targets) {
        const Snapshot &t = snaps[target];
        if (!t.charging)
            continue;
        for (DataNode *source : sources) {
            const Snapshot &s = snaps[source];
            // Here the source hears the target.
            if (hears(s, t.hexAddress) && s.charging && !isBlackPair(s.mac, t.mac))
                return {source, target};
        }
    }
    return {nullptr, nullptr};
}

// Pairs two nodes that are not "WIN". Hearing is not tested here. Instead, both must have the same
// parent and share more than half of their strong neighbours.
OTAAutoProcess::NodePair OTAAutoProcess::findNeighborPairTT() const
{
    const QVector<Snapshot> inProcess = snapshotsOf(m_inProcess);
    const QVector<Snapshot> completed = snapshotsOf(m_completed);
    const QList<DataNode *> sources = byType(m_completed, completed, false);
    const QList<DataNode *> targets = byType(m_inProcess, inProcess, false);
    if (sources.isEmpty() || targets.isEmpty())
        return {nullptr, nullptr};
    QHash<DataNode *, Snapshot> snaps = snapshotTable(inProcess, completed);
    // The targets' strong-neighbour sets, built once.
    QVector<QSet<QString>> targetSets;
    // Set i belongs to target i, and the loop below relies on this. Building the sets here avoids
    // doing it again for every source.
    targetSets.reserve(targets.size());
    for (DataNode *target : targets)
        targetSets.append(strongNeighbors(snaps[target]));

    NodePair result{nullptr, nullptr};
    for (DataNode *source : sources) {
        const Snapshot &s = snaps[source];
        if (!s.charging)
            continue;
        const QSet<QString> sourceSet = strongNeighbors(s);
        const QString sourceParent = s.parentMac.toString();
        DataNode *best = nullptr;
        double bestShare = 0;
        int candidates = 0;
        for (int i = 0; i < targets.size(); ++i) {
            const Snapshot &t = snaps[targets.at(i)];
            // The cheap checks come before the set comparison, which is the costly part of this
            // double loop.
            if (isBlackPair(s.mac, t.mac) || !t.charging || t.parentMac.toString() != sourceParent)
                continue;
            const double share = identicalShare(sourceSet, targetSets.at(i)).first;
            // Exactly half is not enough: 5 common addresses out of 10 give 50 and fail, 5 out of
            // 8 give 62.5 and pass. The undefined share of two empty sets fails as well, because
            // comparisons with NaN are false.
            if (share > 50) {
                ++candidates;
                // Among equal shares the earlier target stays, which is the one with fewer or
                // equally many received pages.
                if (share > bestShare) {
                    best = targets.at(i);
                    bestShare = share;
                }
            }
        }
        // The search does not stop at the first hit. A later source with a candidate replaces the
        // result, so the best share is compared within one source and not between sources.
        if (candidates > 0)
            result = {source, best};
    }
    return result;
}

// Tries the four kinds of pair in a fixed order and returns the first complete one, source first
// and target second. Pairs based on a strong direct link come before the one that rests on similar
// surroundings. Two nulls tell downloadFromNeighbor to leave the work to the gateway phase.
OTAAutoProcess::NodePair OTAAutoProcess::findNeighborPair() const
{
    for (auto search : {&OTAAutoProcess::findNeighborPairWW, &OTAAutoProcess::findNeighborPairTW,
                        &OTAAutoProcess::findNeighborPairWT, &OTAAutoProcess::findNeighborPairTT}) {
        const NodePair pair = (this->*search)();
        if (pair.first && pair.second)
            return pair;
    }
    return {nullptr, nullptr};
}
