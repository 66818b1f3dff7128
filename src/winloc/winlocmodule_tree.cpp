// The self-localisation module's tree: building an area's clusters, anchors and ranges, the
// per-cluster statistics, hiding unused anchors, and the lookups on the tree.
#include "winloc/winlocmodule.h"

#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"
#include "document/plangeometry.h"
#include "winloc/clusteritem.h"
#include "winloc/winloccalculator.h"
#include "winloc/winlocmodule_p.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPair>
#include <QRectF>
#include <QSet>
#include <QVector>

#include <cmath>

namespace {

// Reads one node parameter as JSON. Neither the node nor its parameters are checked for null here,
// so callers pass a node they have already looked at.
QJsonValue nodeParameter(const DataNode *node, const char *key)
{
    return NodeParameters::jsonValue(node->getParameters()->value(QString::fromLatin1(key)));
}

// A number from a report in whole millimetres, as PlanGeometry::toMillimetres reads it; a
// number is rounded at once, without a variant in between. (Keys read from reports are Latin-1
// literals: a report's keys are stored so, and compare the fastest with them.)
int millimetres(const QJsonValue &value)
{
    return value.isDouble() ? PlanGeometry::roundHalfUp(value.toDouble())
                            : PlanGeometry::toMillimetres(value.toVariant());
}

// A report's "ts"; invalid when absent, not a text or malformed.
QDateTime reportTime(const QJsonObject &report)
{
    const QJsonValue ts = report.value(QLatin1String("ts"));
    return ts.isString() ? QDateTime::fromString(ts.toString(), Qt::ISODateWithMs) : QDateTime();
}

// What a range item copies from the anchor at one of its ends.
struct RangeEnd
{
    QString mac;
    QString address;
    QVariant name;
};

// Takes the node beside its anchor because callers have already fetched and checked it; neither
// may be null. The three values are copies, so a range built from them keeps the name the anchor
// had at that moment.
RangeEnd rangeEndOf(const Anchor *anchor, const DataNode *node)
{
    return {node->getMac(), node->getHexAddress(), anchor->value(QStringLiteral("name"))};
}

// A range item holds some 20 values once its sides and statistics are in: room for them at
// once spares the bag's growth.
constexpr int kRangeValues = 20;

// Side a also gives the range its item_name. The item holds no distance yet: setRangeA() and
// setRangeB() fill in the two measured sides afterwards.
ClusterItem *newRangeItem(ClusterItem *cluster, const RangeEnd &a, const RangeEnd &b)
{
    auto *range = new ClusterItem(ClusterItem::Range, cluster, kRangeValues);
    range->insert(QStringLiteral("mac_a"), a.mac);
    range->insert(QStringLiteral("mac_b"), b.mac);
    range->insert(QStringLiteral("addr_a"), a.address);
    range->insert(QStringLiteral("addr_b"), b.address);
    range->insert(QStringLiteral("name_a"), a.name);
    range->insert(QStringLiteral("name_b"), b.name);
    range->insert(QStringLiteral("item_name"), a.name);
    return range;
}

} // namespace

// Sorts the anchors into usable and unused ones, lets the calculator group the usable ones by
// their neighbour lists, then builds one cluster item per group. Within a cluster the anchors come
// first, since a range can only be tied to members that are already known. Statistics follow once
// a cluster's ranges are in, and the unused anchors are added last.
void WinLocModule::initRootMember(ClusterItem *root, const QList<Anchor *> &anchors)
{
    if (!root)
        return;
    WinLocCalculator calculator;
    QHash<QString, Anchor *> byAddress;
    QList<Anchor *> unused;
    for (Anchor *anchor : anchors) {
        DataNode *node = anchor ? anchor->getChildNode() : nullptr;
        // A null entry is skipped altogether, while an anchor that has no node or is inactive
        // still gets an item, among the unused ones.
        if (!anchor || !node || anchor->isInactive()) {
            if (anchor)
                unused.append(anchor);
            continue;
        }
        const NodeParameters *parameters = node->getParameters();
        // Both parameters are needed: nbrs decides which cluster the anchor falls into,
        // range_report supplies its distances.
        if (!parameters->contains(QStringLiteral("nbrs")) || !parameters->contains(QStringLiteral("range_report"))) {
            unused.append(anchor);
            continue;
        }
        const QString address = node->getHexAddress();
        // Two nodes with one short address cannot both be told apart: the earlier anchor is
        // kept as an unused item rather than dropped from the tree.
        if (Anchor *earlier = byAddress.value(address))
            unused.append(earlier);
        // The last anchor with an address holds it. If A, B and C share one, A and B end up unused
        // and C stays in byAddress, which the member loop below relies on to pick the right
        // anchor.
        byAddress.insert(address, anchor);
        QList<WinLocCalculatorBase::Neighbor> neighbors;
        const QJsonArray nbrs = nodeParameter(node, "nbrs").toArray();
        neighbors.reserve(nbrs.size());
        for (const QJsonValue &entry : nbrs) {
            const QJsonObject neighbor = entry.toObject();
            if (neighbor.isEmpty())
                continue;
            const QString neighborAddress = neighbor.value(QLatin1String("addr")).toString().toUpper();
            // An address of three characters or fewer is not taken as a neighbour: "1A2" is
            // dropped, "01A2" is kept. millimetres() serves here merely as the tolerant reader of
            // a whole number for lqi.
            if (neighborAddress.size() > 3)
                neighbors.append({neighborAddress,
                                  millimetres(neighbor.value(QLatin1String("lqi")))});
        }
        calculator.appendNeighbors(address, neighbors);
    }
    // Grouping needs the neighbour lists of all usable anchors, so it has to wait until the loop
    // above is done.
    calculator.initClusters();

    // Cluster numbers are taken to run from 1 to the number of clusters without a gap. The number
    // becomes the item's id and its "#1" style name.
    for (int number = 1; number <= calculator.clusters().size(); ++number) {
        const QStringList clusterList = calculator.clusters().value(number);
        // A set, because the member loop asks once per anchor whether its address belongs to this
        // cluster.
        const QSet<QString> addresses(clusterList.begin(), clusterList.end());
        auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
        updateClusterItem(cluster, number);
        // Members in the given anchor order. Each ends many ranges: what they copy from it
        // is read once.
        struct Member
        {
            const DataNode *node;
            RangeEnd end;
        };
        QVector<Member> members;
        QHash<QString, int> memberOf;
        for (Anchor *anchor : anchors) {
            DataNode *node = anchor ? anchor->getChildNode() : nullptr;
            if (!node)
                continue;
            const QString address = node->getHexAddress();
            // Comparing with byAddress keeps out an anchor that lost its address to a later one,
            // or never qualified, and is already listed as unused. The memberOf test keeps out an
            // anchor that is given twice in the list.
            if (address.size() <= 3 || byAddress.value(address) != anchor || !addresses.contains(address)
                || memberOf.contains(address))
                continue;
            auto *item = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
            updateAnchorItem(item, anchor);
            item->insert(QStringLiteral("neighbors_count"), calculator.neighbors().value(address).size());
            // Inserted before the append, so the present size is the place the member is about to
            // get: 0 for the first, 1 for the second.
            memberOf.insert(address, members.size());
            members.append({node, rangeEndOf(anchor, node)});
        }

        // The range that member `from` reported to member `to` first, by the two members'
        // places.
        const auto pair = [](int from, int to) { return (quint64(quint32(from)) << 32) | quint32(to); };
        QHash<quint64, ClusterItem *> created;
        for (int from = 0; from < members.size(); ++from) {
            const Member &member = members.at(from);
            const QJsonObject report = nodeParameter(member.node, "range_report").toObject();
            const QJsonArray ranges = report.value(QLatin1String("ranges")).toArray();
            const QDateTime ts = reportTime(report);
            // A report without ranges or without a valid time adds no range and is not stored in
            // m_rangeReports either.
            if (ranges.isEmpty() || !ts.isValid())
                continue;
            m_rangeReports.insert(member.node->getMac(), report);
            for (const QJsonValue &value : ranges) {
                const QJsonObject element = value.toObject();
                // The default of -1 marks a peer that is no member of this cluster, and its entry
                // is passed over.
                const int to = memberOf.value(element.value(QLatin1String("addr")).toString(), -1);
                if (to < 0)
                    continue;
                // Looks for the opposite direction first. When member 0 has reported member 1, the
                // item is stored under (0, 1) with side A filled; when member 1 later reports
                // member 0, the lookup of (0, 1) finds it and fills side B. Two one-way
                // measurements thus share one item, and a pair that just one member reported keeps
                // side A alone.
                if (ClusterItem *range = created.value(pair(to, from))) {
                    setRangeB(range, element, ts);
                    continue;
                }
                ClusterItem *range = newRangeItem(cluster, member.end, members.at(to).end);
                setRangeA(range, element, ts);
                created.insert(pair(from, to), range);
            }
        }
        // Has to follow the loop over the reports: the statistics read both sides of the finished
        // ranges.
        updateClusterItems(cluster, true);
    }
    initRootUnused(root, unused);
}

// Adds an item per given anchor below root. The hiding step at the end goes through m_rootItem
// instead of root, so the new items are reached only when the two are the same. The list may not
// hold null anchors that matter: one would still get an item, left without values.
void WinLocModule::initRootUnused(ClusterItem *root, const QList<Anchor *> &anchors)
{
    if (!root)
        return;
    for (Anchor *anchor : anchors) {
        auto *item = new ClusterItem(ClusterItem::UnusedAnchor, root);
        updateAnchorItem(item, anchor);
        // An associated anchor that ended up here is marked unresponsive whatever its own state.
        // An active one whose node lacks a range_report, for example, is marked as well.
        if (!item->isNotAssociated())
            item->setUnresponsive(true);
    }
    setUnusedItemsHidden();
}

// Can be run again whenever the settings change: the hidden flag is written in both directions, so
// switching a setting back on brings the items back.
void WinLocModule::setUnusedItemsHidden()
{
    VornSetting *settings = VornSetting::getInstance();
    // Shown unless switched off.
    const bool showUnassociated = settings->value(QStringLiteral("show_winloc_unassociated"), true).toBool();
    const bool showUnresponsive = settings->value(QStringLiteral("show_winloc_unresponsive"), true).toBool();
    // An associated item that is responsive stays visible under both settings;
    // show_winloc_unresponsive matters just for those marked unresponsive.
    for (ClusterItem *item : clusterChildren(m_rootItem, ClusterItem::UnusedAnchor)) {
        if (item->isNotAssociated())
            item->setHidden(!showUnassociated);
        else
            item->setHidden(item->isUnresponsive() && !showUnresponsive);
    }
}

// Copies the anchor's present values into the item, overwriting those from an earlier call, so it
// serves both a new item and a refresh.
void WinLocModule::updateAnchorItem(ClusterItem *item, const Anchor *anchor)
{
    if (!item || !anchor)
        return;
    const QVariant x = anchor->value(QStringLiteral("loc_x"));
    const QVariant y = anchor->value(QStringLiteral("loc_y"));
    item->insert(QStringLiteral("item_uid"), anchor->value(QStringLiteral("uid")));
    item->insert(QStringLiteral("item_name"), anchor->value(QStringLiteral("name")));
    // An anchor is a point, so both corners get the same position. getItemsBoundRect() reads the
    // two corners without having to treat anchors apart.
    item->insert(QStringLiteral("x1"), x);
    item->insert(QStringLiteral("y1"), y);
    item->insert(QStringLiteral("x2"), x);
    item->insert(QStringLiteral("y2"), y);
    item->insert(QStringLiteral("z"), anchor->value(QStringLiteral("loc_z")));
    item->insert(QStringLiteral("type"), anchor->value(QStringLiteral("type")));
    item->insert(QStringLiteral("item_locked"), anchor->value(QStringLiteral("locked")));
    // Without a node, mac and addr are left as they are.
    if (const DataNode *node = anchor->getChildNode()) {
        item->insert(QStringLiteral("mac"), node->getMac());
        item->insert(QStringLiteral("addr"), node->getHexAddress());
        // An inactive anchor counts as unresponsive only if its node has a MAC. The mark is only
        // set here, not taken back.
        if (!node->getMac().isEmpty() && anchor->isInactive())
            item->setUnresponsive(true);
    }
}

// Builds a range between two anchors outside the tree's construction. Returns null when the
// cluster, an anchor or an anchor's node is missing; otherwise the distances are still to be set.
ClusterItem *WinLocModule::createRangeItem(ClusterItem *cluster, const Anchor *anchorA, const Anchor *anchorB)
{
    const DataNode *nodeA = anchorA ? anchorA->getChildNode() : nullptr;
    const DataNode *nodeB = anchorB ? anchorB->getChildNode() : nullptr;
    if (!cluster || !nodeA || !nodeB)
        return nullptr;
    return newRangeItem(cluster, rangeEndOf(anchorA, nodeA), rangeEndOf(anchorB, nodeB));
}

namespace {

// The keys of one side of a range item.
struct SideKeys
{
    QString range;
    QString std;
    QString ts;
};

// Writes one measured side; the keys decide which, so A and B cannot drift apart in how they are
// read. The time is stored as given, and initRootMember() checks it before it gets here.
void setSide(ClusterItem *range, const QJsonObject &element, const QDateTime &ts, const SideKeys &keys)
{
    if (!range)
        return;
    // Clamped to whole millimetres: a report's numbers come from the air.
    range->insert(keys.range, millimetres(element.value(QLatin1String("range"))));
    range->insert(keys.std, millimetres(element.value(QLatin1String("std"))));
    range->insert(keys.ts, ts);
}

} // namespace

// Side A belongs to the member whose report created the range, the one stored as mac_a.
void WinLocModule::setRangeA(ClusterItem *range, const QJsonObject &element, const QDateTime &ts)
{
    static const SideKeys keys{QStringLiteral("range_a"), QStringLiteral("std_a"), QStringLiteral("ts_a")};
    setSide(range, element, ts, keys);
}

// Side B is the measurement in the opposite direction, reported by the member stored as mac_b.
void WinLocModule::setRangeB(ClusterItem *range, const QJsonObject &element, const QDateTime &ts)
{
    static const SideKeys keys{QStringLiteral("range_b"), QStringLiteral("std_b"), QStringLiteral("ts_b")};
    setSide(range, element, ts, keys);
}

void WinLocModule::updateClusterItem(ClusterItem *cluster, int number)
{
    if (!cluster)
        return;
    cluster->insert(QStringLiteral("item_id"), number);
    cluster->insert(QStringLiteral("item_name"), QStringLiteral("#%1").arg(number));
}

// Recomputes what the cluster's anchors say about their ranges. It gathers anchors and ranges,
// ties each range to the members at its ends, combines the ranges, sums them up per member, and
// then runs the estimate for members that stand out. The signal comes last, so that receivers see
// finished values.
void WinLocModule::updateClusterItems(ClusterItem *cluster, bool updateDismissed)
{
    if (!cluster)
        return;
    // One entry per MAC among the cluster's anchors, at the place of its first anchor item;
    // a later item with the same MAC stands for it. Positions are read once per anchor, not
    // once per range.
    struct Member
    {
        QString mac;
        ClusterItem *item;
        EndPosition position;
        QVector<int> ranges;
    };
    // Each range is combined once, when the first of its ends reaches it; both ends then
    // count what it came to.
    struct Range
    {
        ClusterItem *item;
        QString macA;
        QString macB;
        // A place in the members list, or -1 while the end's MAC matches none of the cluster's
        // anchors.
        int memberA = -1;
        int memberB = -1;
        bool combined = false;
        bool dismissed = false;
        // Stricter than not being dismissed: a range counts only if it also produced a bias.
        bool counted = false;
        double bias = 0;
    };
    QVector<Member> members;
    QHash<QString, int> memberOf;
    QVector<Range> ranges;
    const QList<IProperties *> &children = cluster->getChildren();
    ranges.reserve(children.size());
    for (IProperties *entry : children) {
        auto *child = dynamic_cast<ClusterItem *>(entry);
        if (!child)
            continue;
        const int type = child->getItemType();
        // Item types are single bits, so one mask tests for both kinds.
        if (!(type & (ClusterItem::ClusterAnchor | ClusterItem::Range)))
            continue;
        if (type == ClusterItem::ClusterAnchor) {
            const QString mac = child->getMac();
            const auto found = memberOf.constFind(mac);
            if (found != memberOf.constEnd()) {
                // The entry keeps its place but takes the later item and its position, so the
                // statistics are written to the later item.
                Member &earlier = members[found.value()];
                earlier.item = child;
                earlier.position = endPositionOf(child);
            } else {
                memberOf.insert(mac, members.size());
                members.append({mac, child, endPositionOf(child), {}});
            }
        } else {
            ranges.append({child, child->getMacA(), child->getMacB()});
        }
    }
    // A range whose two ends are one MAC counts twice for it, once per end.
    for (int i = 0; i < ranges.size(); ++i) {
        // Done after all children are read, because a range may stand before its anchors among the
        // children and would not find them yet.
        Range &range = ranges[i];
        range.memberA = memberOf.value(range.macA, -1);
        range.memberB = memberOf.value(range.macB, -1);
        if (range.memberA >= 0)
            members[range.memberA].ranges.append(i);
        if (range.memberB >= 0)
            members[range.memberB].ranges.append(i);
    }
    static const QString kAverageBias = QStringLiteral("ranges_average_bias");
    static const QString kDismissCount = QStringLiteral("ranges_dismiss_count");
    static const QString kErrorCount = QStringLiteral("ranges_error_count");
    static const QString kTotalCount = QStringLiteral("ranges_total_count");
    // These point into members, as do the positions handed to combineRange(). They hold because
    // nothing is added to members after this point; an append could move its entries.
    QList<const Member *> wrongMembers;
    for (const Member &member : qAsConst(members)) {
        int dismissed = 0;
        int errors = 0;
        int total = 0;
        double biasSum = 0;
        for (int index : member.ranges) {
            Range &range = ranges[index];
            // With a range between members 0 and 1, the work is done while member 0 is summed up;
            // member 1 then reads the stored result. If an end is unknown there are no two
            // positions to compare, so null is passed and the bias stays 0.
            if (!range.combined) {
                range.combined = true;
                const bool hasBias =
                    range.memberA >= 0 && range.memberB >= 0
                        ? combineRange(range.item, &members.at(range.memberA).position,
                                       &members.at(range.memberB).position, updateDismissed, &range.bias)
                        : combineRange(range.item, nullptr, nullptr, updateDismissed, nullptr);
                // Read after combineRange(), which is told through updateDismissed whether to
                // settle this state anew.
                range.dismissed = range.item->isDismissed();
                range.counted = hasBias && !range.dismissed;
            }
            // The dismiss count therefore also takes in ranges that gave no bias. With biases of
            // 120 and -80 and a third range dismissed, the member gets an average of 100, a total
            // of 2 and a dismiss count of 1.
            if (!range.counted) {
                ++dismissed;
                continue;
            }
            biasSum += std::abs(range.bias);
            ++total;
            // A bias exactly at the limit is not yet an error. Its sign does not matter.
            if (std::abs(range.bias) > WinLocCalculator::kRangeErrorLimit)
                ++errors;
        }
        ClusterItem *anchor = member.item;
        // With no counted range the average is 0 instead of a division by zero.
        anchor->insert(kAverageBias, total > 0 ? biasSum / total : 0.0);
        anchor->insert(kDismissCount, dismissed);
        anchor->insert(kErrorCount, errors);
        anchor->insert(kTotalCount, total);
        // Asked after the four new values are stored. Members above level 1 become the targets of
        // the estimate below.
        if (anchor->getWrongMemberLevel() > 1)
            wrongMembers.append(&member);
    }
    if (!wrongMembers.isEmpty() && m_estimatesEnabled) {
        // The estimate's context from what is read already, rather than from the items again.
        EstimationContext context;
        for (const Member &member : qAsConst(members))
            context.clusterAnchors.insert(member.mac, member.item);
        for (const Member *target : qAsConst(wrongMembers)) {
            context.targets.insert(target->mac, target->item);
            // The entry is created even if no range follows. Only dismissed ranges are left out
            // here, so one that merely lacks a bias is still passed on, unlike in the counts
            // above.
            QList<ClusterItem *> &targetRanges = context.rangesOf[target->mac];
            for (int index : target->ranges) {
                if (!ranges.at(index).dismissed)
                    targetRanges.append(ranges.at(index).item);
            }
        }
        estimatePotentials(context);
    }
    emit RefreshClusterItem(cluster);
}

void WinLocModule::updateClusterItems(bool updateDismissed)
{
    for (ClusterItem *cluster : clusterChildren(m_rootItem, ClusterItem::Cluster))
        updateClusterItems(cluster, updateDismissed);
}

// Recomputes the clusters that hold an anchor with one of the MACs. The break makes sure a cluster
// is done once even when several of the MACs belong to it.
void WinLocModule::updateClusterItems(const QStringList &macs, bool updateDismissed)
{
    for (ClusterItem *cluster : clusterChildren(m_rootItem, ClusterItem::Cluster)) {
        for (const QString &mac : macs) {
            const ClusterItem *found = findItemByMac(mac, cluster);
            if (found && found->getItemType() == ClusterItem::ClusterAnchor) {
                updateClusterItems(cluster, updateDismissed);
                break;
            }
        }
    }
}

ClusterItem *WinLocModule::findItemByUID(const QString &uid) const
{
    return findItemByUID(uid, m_rootItem);
}

// The callback's result ends the walk, so the first match is returned; null if there is none.
ClusterItem *WinLocModule::findItemByUID(const QString &uid, const ClusterItem *root) const
{
    ClusterItem *found = nullptr;
    walkClusterTree(root, [&](ClusterItem *item) {
        if (item->getItemUID() == uid)
            found = item;
        return found != nullptr;
    });
    return found;
}

// Appends to the list without clearing it and returns the number of new matches: with 2 items
// already in the list and 3 matches, it returns 3 and the list holds 5.
int WinLocModule::findItemsByUID(const QString &uid, const ClusterItem *root, QList<ClusterItem *> &found) const
{
    int count = 0;
    walkClusterTree(root, [&](ClusterItem *item) {
        if (item->getItemUID() == uid) {
            found.append(item);
            ++count;
        }
        return false;
    });
    return count;
}

// Unlike the overload with a root, this one empties the list first, so the count equals its size.
int WinLocModule::findItemsByUID(const QString &uid, QList<ClusterItem *> &found) const
{
    found.clear();
    return findItemsByUID(uid, m_rootItem, found);
}

ClusterItem *WinLocModule::findItemByID(int id) const
{
    return m_rootItem ? findItemByID(id, m_rootItem) : nullptr;
}

ClusterItem *WinLocModule::findItemByID(int id, const ClusterItem *root) const
{
    ClusterItem *found = nullptr;
    walkClusterTree(root, [&](ClusterItem *item) {
        if (item->getItemID() == id)
            found = item;
        return found != nullptr;
    });
    return found;
}

ClusterItem *WinLocModule::findItemByMac(const QString &mac, const ClusterItem *below) const
{
    ClusterItem *found = nullptr;
    walkClusterTree(below, [&](ClusterItem *item) {
        if (item->getMac() == mac)
            found = item;
        return found != nullptr;
    });
    return found;
}

// Collects the ranges between two nodes from all clusters, in either direction. includeHidden
// concerns hidden clusters; a range's own hidden state is not looked at.
QList<ClusterItem *> WinLocModule::getRangesByNodes(const QString &mac1, const QString &mac2,
                                                    bool includeHidden) const
{
    QList<ClusterItem *> ranges;
    for (ClusterItem *cluster : clusterChildren(m_rootItem, ClusterItem::Cluster)) {
        if (cluster->isHidden() && !includeHidden)
            continue;
        for (ClusterItem *range : clusterChildren(cluster, ClusterItem::Range)) {
            const QString a = range->getMacA();
            const QString b = range->getMacB();
            // Both ends must be one of the two MACs. For M1 and M2 a range M2 to M1 passes and M1
            // to M3 does not; one with both ends on M1 passes too.
            if ((a == mac1 || a == mac2) && (b == mac1 || b == mac2))
                ranges.append(range);
        }
    }
    return ranges;
}

// types is a mask, so several item types can be asked for at once.
QList<ClusterItem *> WinLocModule::getClusterItemsByTypes(const ClusterItem *cluster, int types) const
{
    return clusterChildren(cluster, types);
}

// Spans the used and unused anchors, hidden ones included. Anchors at (2000, 3000) and (5000,
// 1000) give left 2000, top 1000, width 3000 and height 2000: the smaller y is the top. Without
// anchors the rectangle is a default one.
QRectF WinLocModule::getItemsBoundRect() const
{
    bool found = false;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    const auto join = [&](double x, double y) {
        // The first point sets all four edges. Starting from the zeros instead would pull the
        // origin into the rectangle.
        left = found ? qMin(left, x) : x;
        right = found ? qMax(right, x) : x;
        top = found ? qMin(top, y) : y;
        bottom = found ? qMax(bottom, y) : y;
        found = true;
    };
    walkClusterTree(m_rootItem, [&](ClusterItem *item) {
        if (item->getItemType() & (ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor)) {
            join(item->getDouble(QStringLiteral("x1")), item->getDouble(QStringLiteral("y1")));
            join(item->getDouble(QStringLiteral("x2")), item->getDouble(QStringLiteral("y2")));
        }
        return false;
    });
    return found ? QRectF(left, top, right - left, bottom - top) : QRectF();
}
