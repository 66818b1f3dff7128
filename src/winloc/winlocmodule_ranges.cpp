// The self-localisation module's range collection: asking nodes for fresh range reports,
// merging each report into the range items, combining a range's two directions, and the
// module's reactions to anchors dragged on the canvas and to the two view settings.
#include "winloc/winlocmodule.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "network/noderangesloader.h"
#include "project/projecttokendialog.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule_p.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QPoint>

// Starts at most one loader at a time and returns at once; the reports arrive later through the
// connected slots. MACs unknown to the document are dropped silently.
void WinLocModule::loadRanges(const QStringList &macs)
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (m_rangesLoader || !document)
        return;
    QList<DataNode *> nodes;
    for (const QString &mac : macs) {
        if (DataNode *node = document->getNodesModel()->findNodeByMac(mac))
            nodes.append(node);
    }
    if (!confirmOldVersion(nodes))
        return;
    // The login step can take a while, and in the meantime another load may have started or the
    // user may have switched documents. Both are therefore tested again before a loader is
    // created.
    if (!ProjectTokenDialog::logInFirst(QApplication::activeWindow(), document) || m_rangesLoader
        || document != DocumentsManager::Instance()->getCurrentDocument())
        return;
    const int anchors = m_currentArea ? getAnchors(m_currentArea->getUID()).size() : 0;
    m_rangesLoader = new NodeRangesLoader(this, nodes, NodeRangesLoader::NewRanges | NodeRangesLoader::OldRanges);
    m_rangesLoader->setTotalAnchors(anchors);
    // Connected before start(), so that neither the start nor an early report is missed.
    connect(m_rangesLoader, &QThread::started, this, &WinLocModule::onLoadRangesStart);
    connect(m_rangesLoader, &QThread::finished, this, &WinLocModule::onLoadRangesFinish);
    connect(m_rangesLoader, &NodeRangesLoader::ResponseRangeReport, this, &WinLocModule::onLoadRangesResponse);
    // Ties the running thread to a callback that stops it. onLoadRangesFinish drops the
    // registration together with the loader pointer, and the two must stay in step.
    m_rangesJob = std::make_unique<RunningJobs::Registration>(m_rangesLoader, [this] { stopRangesLoader(); });
    m_rangesLoader->start();
}

void WinLocModule::onLoadRangesStart()
{
    m_responseCount = 0;
    updateCalculateActionsState();
    // The thread's start signal can arrive after the loader has been cleared, hence the null test.
    const int nodes = m_rangesLoader ? m_rangesLoader->getNodesCount() : 0;
    // A single node passes 0 as the total instead of 1; five nodes pass 5.
    emit StartProgress(tr("Range Reports:"), nodes == 1 ? 0 : nodes, true);
}

void WinLocModule::onLoadRangesResponse(QString mac, QJsonObject report)
{
    ++m_responseCount;
    // Keeps the latest report of each node; a second one for the same MAC replaces the first.
    m_rangeReports.insert(mac, report);
    handleRange(mac, report);
    emit ValueProgress(QString(), m_responseCount);
}

void WinLocModule::onLoadRangesFinish()
{
    // Goes by the sender, because a finished loader need not be the current one. Called directly,
    // without a sender, it falls back to the current loader.
    auto *loader = qobject_cast<NodeRangesLoader *>(sender());
    if (!loader)
        loader = m_rangesLoader;
    if (!loader)
        return;
    // Everything needed from the loader is read before it is scheduled for deletion.
    const QStringList macs = loader->getNodeMacs();
    // The loader stopped at a refusal: the reason goes to the log, where the progress ends.
    const QString refusal = loader->getRefusal();
    if (!refusal.isEmpty())
        Log::warning(refusal);
    loader->deleteLater();
    // Only the current loader clears the members; a late signal from an earlier one must not
    // detach its successor. Until the pointer is null, loadRanges refuses to start again.
    if (loader == m_rangesLoader) {
        m_rangesLoader = nullptr;
        m_rangesJob.reset();
    }
    // Done once for all the nodes of the run, after the last report, and not for each report.
    updateClusterItems(macs, true);
    emit FinishProgress();
    updateCalculateActionsState();
}

// Brings the node's ranges in line with its report in three steps: known neighbours are updated,
// ranges to neighbours no longer heard are deleted, and what is left over in the heard table
// becomes new ranges within the node's cluster.
void WinLocModule::handleRange(const QString &mac, const QJsonObject &report)
{
    const QJsonValue rangesValue = report.value(QStringLiteral("ranges"));
    // A missing or null list passes and reads as empty, so the node then loses all its ranges. Any
    // other type is logged and changes nothing.
    if (!rangesValue.isUndefined() && !rangesValue.isNull() && !rangesValue.isArray()) {
        Log::log(LogError, QStringLiteral("Range report of %1: \"ranges\" is not a list").arg(mac),
                 QStringLiteral("handleRange"), __LINE__);
        return;
    }
    const QJsonValue tsValue = report.value(QStringLiteral("ts"));
    // A timestamp that is not a string leaves ts invalid, and the ranges are still merged.
    const QDateTime ts =
        tsValue.isString() ? QDateTime::fromString(tsValue.toString(), Qt::ISODateWithMs) : QDateTime();
    // The later of two elements for one neighbour counts.
    QHash<QString, QJsonObject> heard;
    for (const QJsonValue &value : rangesValue.toArray()) {
        const QJsonObject element = value.toObject();
        const QString address = element.value(QStringLiteral("addr")).toString();
        // Elements whose address is missing or shorter than four characters are ignored.
        if (address.size() >= 4)
            heard.insert(address, element);
    }

    indexRanges();
    // The node's ranges as the report found them: removing one disturbs nothing.
    const QList<ClusterItem *> ranges = m_rangesOfMac.value(mac);
    for (ClusterItem *range : ranges) {
        const bool sideA = range->getMacA() == mac;
        // The neighbour is the opposite end: for a range A-B, a report from A looks for addr_b and
        // a report from B for addr_a.
        const QString other = range->getString(sideA ? QStringLiteral("addr_b") : QStringLiteral("addr_a"));
        if (heard.contains(other)) {
            // Taking the element out marks it as used, so the loop at the end sees only neighbours
            // without a range. A second range to the same neighbour would find nothing and be
            // removed.
            const QJsonObject element = heard.take(other);
            if (sideA)
                setRangeA(range, element, ts);
            else
                setRangeB(range, element, ts);
            continue;
        }
        // No longer heard: the range goes, out of the selection first.
        if (m_selection.contains(range)) {
            // Edited as a copy, because setSelection compares with m_selection and would return
            // without a signal if that had been changed directly.
            QList<ClusterItem *> selection = m_selection;
            selection.removeAll(range);
            setSelection(this, selection);
        }
        // Announced while the item still exists, so that listeners can read it; the delete comes
        // last.
        announce(Remove, range);
        // Both ends must forget the range, or the next report from the neighbour would reach a
        // deleted item.
        m_rangesOfMac[range->getMacA()].removeAll(range);
        m_rangesOfMac[range->getMacB()].removeAll(range);
        delete range;
    }
    // A node belongs to one cluster: what it heard of that cluster's anchors becomes ranges.
    ClusterItem *cluster = m_clusterOfMac.value(mac);
    if (!cluster)
        return;
    const QSet<QString> &members = m_addressesOfCluster[cluster];
    for (auto it = heard.cbegin(); it != heard.cend(); ++it) {
        // Neighbours heard in other clusters, or in none, get no range.
        if (!members.contains(it.key()))
            continue;
        if (ClusterItem *range = insertRangeItem(mac, cluster, it.value(), ts, false)) {
            // Filed under both ends, so that a later report from the neighbour finds this range
            // and fills its B side instead of adding a second one.
            m_rangesOfMac[range->getMacA()].append(range);
            m_rangesOfMac[range->getMacB()].append(range);
        }
    }
}

// Builds three lookups in one walk over the clusters: ranges by MAC, cluster by MAC and addresses
// by cluster. It costs nothing while m_rangeIndexValid is set, so code that adds or removes items
// must either clear that flag or update the lookups as handleRange does.
void WinLocModule::indexRanges()
{
    if (m_rangeIndexValid)
        return;
    m_rangesOfMac.clear();
    m_clusterOfMac.clear();
    m_addressesOfCluster.clear();
    for (ClusterItem *cluster : clusterChildren(m_rootItem, ClusterItem::Cluster)) {
        QSet<QString> &addresses = m_addressesOfCluster[cluster];
        for (ClusterItem *child : clusterChildren(cluster, ClusterItem::ClusterAnchor | ClusterItem::Range)) {
            if (child->getItemType() == ClusterItem::ClusterAnchor) {
                addresses.insert(child->getString(QStringLiteral("addr")));
                // If a MAC appears in several clusters, the first one keeps it.
                if (!m_clusterOfMac.contains(child->getMac()))
                    m_clusterOfMac.insert(child->getMac(), cluster);
                continue;
            }
            m_rangesOfMac[child->getMacA()].append(child);
            // A range with the same MAC at both ends is listed once.
            if (child->getMacB() != child->getMacA())
                m_rangesOfMac[child->getMacB()].append(child);
        }
    }
    m_rangeIndexValid = true;
}

// The reporting node becomes end A, which is why its reading goes to setRangeA. Returns null when
// the document, the cluster or either anchor is not found; handleRange then leaves the index
// alone.
ClusterItem *WinLocModule::insertRangeItem(const QString &mac, ClusterItem *cluster, const QJsonObject &element,
                                           const QDateTime &ts, bool notify)
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document || !cluster)
        return nullptr;
    NodesModel *nodes = document->getNodesModel();
    const Anchor *anchor = nodes->findAnchorByMac(mac);
    const Anchor *neighbor = nodes->findAnchorByAddress(element.value(QStringLiteral("addr")).toString());
    if (!anchor || !neighbor)
        return nullptr;
    ClusterItem *range = createRangeItem(cluster, anchor, neighbor);
    if (!range)
        return nullptr;
    setRangeA(range, element, ts);
    // handleRange passes false, so new ranges are not announced one by one during a merge.
    if (notify)
        announce(Insert, range);
    return range;
}

void WinLocModule::calcRangeItem(ClusterItem *range, const ClusterItem *anchorA, const ClusterItem *anchorB,
                                 bool updateDismissed) const
{
    if (!range)
        return;
    // A bias needs both ends; with one missing, the range is still combined but its bias is
    // removed.
    if (anchorA && anchorB) {
        const EndPosition a = endPositionOf(anchorA);
        const EndPosition b = endPositionOf(anchorB);
        combineRange(range, &a, &b, updateDismissed, nullptr);
    } else {
        combineRange(range, nullptr, nullptr, updateDismissed, nullptr);
    }
}

// Derives range, std and, when both positions are given, bias from the two directions. Returns
// true only if a bias was stored, and only then writes to the bias argument.
bool WinLocModule::combineRange(ClusterItem *range, const EndPosition *a, const EndPosition *b,
                                bool updateDismissed, double *bias)
{
    static const QString kRangeA = QStringLiteral("range_a");
    static const QString kRangeB = QStringLiteral("range_b");
    static const QString kStdA = QStringLiteral("std_a");
    static const QString kStdB = QStringLiteral("std_b");
    static const QString kRange = QStringLiteral("range");
    static const QString kStd = QStringLiteral("std");
    static const QString kBias = QStringLiteral("bias");
    const auto foundA = range->constFind(kRangeA);
    const auto foundB = range->constFind(kRangeB);
    // Presence is tested apart from the value, so a stored reading of 0 still counts as a
    // direction.
    const bool hasA = foundA != range->constEnd();
    const bool hasB = foundB != range->constEnd();
    const int rangeA = hasA ? foundA.value().toInt() : 0;
    const int stdA = range->getInt(kStdA);
    const int rangeB = hasB ? foundB.value().toInt() : 0;
    const int stdB = range->getInt(kStdB);
    // With no reading left, the derived values go too, so that none outlives its source.
    if (!hasA && !hasB) {
        range->remove(kRange);
        range->remove(kStd);
        range->remove(kBias);
        if (updateDismissed)
            range->setDismissed(false);
        return false;
    }
    int combined = 0;
    int spread = 0;
    bool dismissed = false;
    if (hasA && hasB) {
        // Halved in 64 bits so that two large ranges cannot overflow; the halves truncate
        // toward zero.
        combined = int((qint64(rangeA) + rangeB) / 2);
        // Readings of 501 and 502 combine to 501, spreads of 10 and 15 to 12.
        spread = int((qint64(stdA) + stdB) / 2);
        // Each direction is judged on its own pair, not on the average: one poor direction
        // dismisses the whole range.
        dismissed = ClusterItem::CalcDismissed(rangeA, stdA) || ClusterItem::CalcDismissed(rangeB, stdB);
    } else if (hasB) {
        combined = rangeB;
        spread = stdB;
        dismissed = ClusterItem::CalcDismissed(rangeB, stdB);
    } else {
        combined = rangeA;
        spread = stdA;
        dismissed = ClusterItem::CalcDismissed(rangeA, stdA);
    }
    range->insert(kRange, combined);
    range->insert(kStd, spread);
    // With updateDismissed false the earlier flag stays, whatever the new readings say.
    if (updateDismissed)
        range->setDismissed(dismissed);
    if (!a || !b) {
        range->remove(kBias);
        return false;
    }
    const double value = biasOf(combined, *a, *b);
    range->insert(kBias, value);
    if (bias)
        *bias = value;
    return true;
}

void WinLocModule::updateRanges(ClusterItem *cluster, const QString &mac)
{
    for (ClusterItem *range : clusterChildren(cluster, ClusterItem::Range)) {
        if (range->getMacA() != mac && range->getMacB() != mac)
            continue;
        // Moving an anchor changes only the distance between the ends, so the measured range is
        // left alone and the bias alone is recomputed.
        updateBias(range);
        announce(Update, range);
    }
}

// While the drag lasts, each step moves the anchor and refreshes the biases of its own ranges.
// When it ends, the point is not used and the whole cluster is updated once.
void WinLocModule::onClusterNodeLocationChanged(QString uid, QPoint point, bool moving)
{
    ClusterItem *anchor = findItemByUID(uid);
    if (!anchor)
        return;
    ClusterItem *cluster = anchor->parentClusterItem();
    if (!moving) {
        if (cluster && cluster->getItemType() == ClusterItem::Cluster)
            updateClusterItems(cluster, false);
        return;
    }
    // Repeated events for the same point are dropped before any range is touched.
    if (anchor->getPosition2() == QPointF(point))
        return;
    // Must come before updateRanges, which computes the biases from the stored position.
    anchor->setPosition2(point);
    announce(Update, anchor);
    if (cluster && cluster->getItemType() == ClusterItem::Cluster)
        updateRanges(cluster, anchor->getMac());
}

void WinLocModule::onVornSettingsChanged(QString key, QVariant value)
{
    Q_UNUSED(value)
    if (!m_rootItem)
        return;
    // Other settings do not affect which items are shown, so they cause no refresh.
    if (key != QLatin1String("show_winloc_unresponsive") && key != QLatin1String("show_winloc_unassociated"))
        return;
    setUnusedItemsHidden();
    // One refresh on the root stands in for an update of each item.
    emit NotifyClustersEvent(this, Refresh, m_rootItem);
}
