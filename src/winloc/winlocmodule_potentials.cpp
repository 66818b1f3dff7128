// The self-localisation module's estimated positions: where the ranges to an anchor's
// well-placed neighbours say it stands, stored on the anchor item as "x3"/"y3".
#include "winloc/winlocmodule.h"

#include "common/log.h"
#include "winloc/calcposition.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule_p.h"

#include <QMap>
#include <QPoint>

namespace {

// Works in two passes. The first settles which anchors are targets and which clusters they sit in,
// the second files those clusters' anchors and ranges. A range can only be matched to a target
// once the target list is complete, so the passes cannot be merged.
WinLocModule::EstimationContext buildContext(const QList<ClusterItem *> &items)
{
    WinLocModule::EstimationContext context;
    QList<ClusterItem *> clusters;
    const auto involve = [&](ClusterItem *cluster) {
        // A cluster taken twice would have its ranges filed twice, and estimateTarget would then
        // count one neighbour as two towards its minimum of three.
        if (cluster && !clusters.contains(cluster))
            clusters.append(cluster);
    };
    for (ClusterItem *item : items) {
        if (!item)
            continue;
        if (item->getItemType() == ClusterItem::ClusterAnchor) {
            context.targets.insert(item->getMac(), item);
            involve(item->parentClusterItem());
        } else if (item->getItemType() == ClusterItem::Cluster) {
            involve(item);
            for (ClusterItem *anchor : clusterChildren(item, ClusterItem::ClusterAnchor))
                context.targets.insert(anchor->getMac(), anchor);
        }
    }
    for (const ClusterItem *cluster : qAsConst(clusters)) {
        // A cluster holds thousands of ranges: each child's type and ends are read once.
        for (IProperties *entry : cluster->getChildren()) {
            auto *child = dynamic_cast<ClusterItem *>(entry);
            if (!child)
                continue;
            const int type = child->getItemType();
            if (!(type & (ClusterItem::ClusterAnchor | ClusterItem::Range)))
                continue;
            if (type == ClusterItem::ClusterAnchor) {
                // Filed whether it is a target or not, because a neighbour outside the selection
                // can still serve as a reference.
                context.clusterAnchors.insert(child->getMac(), child);
                continue;
            }
            // Dismissed ranges stop here and so take no part in an estimate.
            if (child->isDismissed())
                continue;
            // A range between two targets serves both.
            const QString macA = child->getMacA();
            const QString macB = child->getMacB();
            if (context.targets.contains(macA))
                context.rangesOf[macA].append(child);
            if (context.targets.contains(macB))
                context.rangesOf[macB].append(child);
        }
    }
    return context;
}

// Estimates one target from the ranges to its neighbours that are themselves placed well.
// With fewer than three such neighbours the target keeps what it had; a failed estimate
// removes the earlier one.
bool estimateTarget(const WinLocModule::EstimationContext &context, ClusterItem *target)
{
    const QString mac = target->getMac();
    QList<CalcPosition::Measurement> measurements;
    // A target without ranges gets an empty list and leaves through the size check below.
    for (const ClusterItem *range : context.rangesOf.value(mac)) {
        const QString other = range->getMacA() == mac ? range->getMacB() : range->getMacA();
        const ClusterItem *reference = context.clusterAnchors.value(other);
        // A neighbour counts up to wrong-member level 1; from 2 on its range is left out. With
        // four ranges and two such neighbours, two measurements remain and the target is not
        // estimated.
        if (!reference || reference->getWrongMemberLevel() > 1)
            continue;
        CalcPosition::Measurement m;
        // References stand at x1/y1, while biases are measured between x2/y2, so the two can
        // differ for the same anchor.
        m.x = reference->getInt(QStringLiteral("x1"));
        m.y = reference->getInt(QStringLiteral("y1"));
        m.z = reference->getZ();
        m.range = range->getRange();
        m.std = range->getStd();
        m.quality = 100;
        measurements.append(m);
    }
    if (measurements.size() < 3)
        return false;
    QPoint position;
    if (CalcPosition::Execute(measurements, target->getZ(), position)) {
        target->setPosition3(position);
        return true;
    }
    // Otherwise the item would keep a position that its current ranges no longer support.
    target->remove(QStringLiteral("x3"));
    target->remove(QStringLiteral("y3"));
    return false;
}

} // namespace

void WinLocModule::estimatePotentials(const QList<ClusterItem *> &items)
{
    // The flag is tested before the context is built, which spares the walk over the clusters when
    // estimates are off.
    if (m_estimatesEnabled)
        estimatePotentials(buildContext(items));
}

void WinLocModule::estimatePotentials(const EstimationContext &context)
{
    // Tested here as well, since this overload can be called with a ready context.
    if (!m_estimatesEnabled)
        return;
    for (ClusterItem *target : context.targets)
        estimateTarget(context, target);
}

void WinLocModule::calcPotential()
{
    // Works on the selection whatever m_estimatesEnabled says.
    const EstimationContext context = buildContext(m_selection);
    for (ClusterItem *target : context.targets) {
        if (estimateTarget(context, target)) {
            Log::debug(QStringLiteral("Calc Estimated for %1 Original: %2, %3 Estimated: %4, %5")
                           .arg(target->getItemName())
                           .arg(target->getInt(QStringLiteral("x1")))
                           .arg(target->getInt(QStringLiteral("y1")))
                           .arg(target->getInt(QStringLiteral("x3")))
                           .arg(target->getInt(QStringLiteral("y3"))));
        } else {
            // Reached in two cases: fewer than three usable neighbours, where an earlier x3/y3
            // stays, and a failed calculation, where it has been removed.
            Log::debug(QStringLiteral("Calc Estimated pos for %1 ERROR").arg(target->getItemName()));
        }
    }
}
