// The self-localisation module's hand edits of a cluster: its rectangle, centre and mirror
// axis, turning and mirroring, locking, the edit commands' states, and the check states that
// mark the anchors of the next calculation.
#include "winloc/winlocmodule.h"

#include "app/actionmanager.h"
#include "common/promptservice.h"
#include "document/plangeometry.h"
#include "graphics/graphicsboundingpolygon.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule_p.h"

#include <QAction>
#include <QLineF>
#include <QMessageBox>

#include <cmath>

namespace {

QAction *registeredAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Takes locked and unlocked anchors alike, so the rectangle and centre derived from it describe
// the whole cluster.
QVector<QPointF> workingPositions(const ClusterItem *cluster)
{
    QVector<QPointF> points;
    for (const ClusterItem *anchor : clusterChildren(cluster, ClusterItem::ClusterAnchor))
        points.append(anchor->getPosition2());
    return points;
}

// Stores a computed point as the anchor's working position in whole millimetres.
void storePosition2(ClusterItem *anchor, const QPointF &point)
{
    // The next turn or mirroring starts from these rounded values, so rounding adds up over many
    // small steps.
    anchor->insert(QStringLiteral("x2"), PlanGeometry::roundHalfUp(point.x()));
    anchor->insert(QStringLiteral("y2"), PlanGeometry::roundHalfUp(point.y()));
}

// Serves both as a filter for child lookups and as a mask tested with & against an item's type.
constexpr int AnyAnchor = ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor;

} // namespace

// Spans the anchors' working positions. A cluster without anchors gives an empty rectangle at the
// origin, and a single anchor one of zero size at its place.
QRectF WinLocModule::getClusterRect(ClusterItem *cluster) const
{
    const QVector<QPointF> points = workingPositions(cluster);
    if (points.isEmpty())
        return QRectF(0, 0, 0, 0);
    // The bounds start at the first anchor, not at zero, since otherwise a cluster far from the
    // origin would get a rectangle reaching back to it.
    double left = points.first().x();
    double right = left;
    double top = points.first().y();
    double bottom = top;
    for (const QPointF &point : points) {
        left = qMin(left, point.x());
        right = qMax(right, point.x());
        top = qMin(top, point.y());
        bottom = qMax(bottom, point.y());
    }
    return QRectF(left, top, right - left, bottom - top);
}

// Computes the centroid of the area inside the anchors' bounding polygon, so anchors in its
// interior do not shift the result.
QPointF WinLocModule::getClusterCenterOfMass(ClusterItem *cluster) const
{
    const QVector<QPointF> polygon = GraphicsBoundingPolygon::calcBoundingPolygon(workingPositions(cluster));
    double sumCross = 0;
    double sumX = 0;
    double sumY = 0;
    // Pairs each point with the next and never joins the last to the first, so the polygon must
    // repeat its first point at the end. A triangle then has four points, hence the limit of 4
    // below.
    for (int i = 0; i + 1 < polygon.size(); ++i) {
        const QPointF &a = polygon.at(i);
        const QPointF &b = polygon.at(i + 1);
        const double cross = a.x() * b.y() - b.x() * a.y();
        sumCross += cross;
        sumX += (a.x() + b.x()) * cross;
        sumY += (a.y() + b.y()) * cross;
    }
    // Anchors on one line (or fewer than three) enclose no area and have no centroid; the
    // middle of their extent keeps turns about it finite.
    if (polygon.size() < 4 || std::abs(sumCross) < 1e-9)
        return getClusterRect(cluster).center();
    // sumCross is twice the signed area, so the sign cancels and the polygon's direction does not
    // matter. For the square (0,0), (2,0), (2,2), (0,2) sumCross is 8 and both sums are 24, giving
    // 24 / (3 * 8) = 1 for x and y.
    return QPointF(sumX / (3 * sumCross), sumY / (3 * sumCross));
}

QPointF WinLocModule::getClusterRotationCentre(ClusterItem *cluster) const
{
    if (!cluster)
        return QPointF(0, 0);
    // A single locked anchor must not move, so it becomes the pivot and the others keep their
    // distance to it. The centroid is used only when nothing is locked.
    const QList<ClusterItem *> locked = getLockedItems(cluster);
    if (locked.size() == 1)
        return locked.first()->getPosition2();
    if (locked.isEmpty())
        return getClusterCenterOfMass(cluster);
    return QPointF(0, 0);
}

// Gives the axis flip mirrors about. A null line means there is no usable axis, and flip turns
// that into a refusal.
QLineF WinLocModule::getClusterLine(ClusterItem *cluster, Qt::Orientation orientation) const
{
    const QRectF rect = getClusterRect(cluster);
    if (!cluster || (rect.width() == 0 && rect.height() == 0))
        return QLineF(0, 0, 0, 0);
    // The longer side sets the length, so the axis never shrinks to a point. For anchors in one
    // horizontal row the height is 0, and a line of that length would be null.
    const double extent = qMax(rect.width(), rect.height());
    const QList<ClusterItem *> locked = getLockedItems(cluster);
    switch (locked.size()) {
    case 0:
        // Horizontal names the direction in which anchors move, so the axis itself is upright. A
        // 4000 by 1000 rectangle at the origin gives the line from (2000,0) to (2000,4000).
        if (orientation == Qt::Horizontal) {
            const double x = rect.left() + rect.width() / 2;
            return QLineF(x, rect.top(), x, rect.top() + extent);
        } else {
            const double y = rect.top() + rect.height() / 2;
            return QLineF(rect.left(), y, rect.left() + extent, y);
        }
    case 1: {
        // The axis passes through the locked anchor, which therefore lies on its own mirror image.
        // Only the far end is truncated to whole millimetres; the other coordinate is shared, so
        // the line stays exactly upright or level.
        const QPointF pivot = locked.first()->getPosition2();
        if (orientation == Qt::Horizontal)
            return QLineF(pivot, QPointF(pivot.x(), std::trunc(pivot.y() + extent)));
        return QLineF(pivot, QPointF(std::trunc(pivot.x() + extent), pivot.y()));
    }
    case 2:
        // Two fixed anchors allow just one axis, the line through both, so the orientation has no
        // effect.
        return QLineF(locked.at(0)->getPosition2(), locked.at(1)->getPosition2());
    default:
        return QLineF(0, 0, 0, 0);
    }
}

QList<ClusterItem *> WinLocModule::getLockedItems(ClusterItem *cluster) const
{
    return getLockedItems(getClusterItemsByTypes(cluster, AnyAnchor));
}

// Keeps the order of the list given and skips null entries.
QList<ClusterItem *> WinLocModule::getLockedItems(const QList<ClusterItem *> &items) const
{
    QList<ClusterItem *> locked;
    for (ClusterItem *item : items) {
        if (item && item->getBool(QStringLiteral("item_locked")))
            locked.append(item);
    }
    return locked;
}

// Turns the current cluster about the centre that its locked anchors dictate. Returns false when
// there is no current cluster.
bool WinLocModule::rotate(double angle)
{
    ClusterItem *cluster = getCurrentCluster();
    if (!cluster)
        return false;
    const QPointF centre = getClusterRotationCentre(cluster);
    return rotate(cluster, centre.x(), centre.y(), angle);
}

bool WinLocModule::rotate(ClusterItem *cluster, double cx, double cy, double angle)
{
    if (!cluster)
        return true;
    for (ClusterItem *anchor : clusterChildren(cluster, ClusterItem::ClusterAnchor)) {
        if (anchor->isLocked())
            continue;
        // The arm runs from the centre to the anchor, and setAngle swings its end while keeping
        // start and length. QLineF counts degrees anticlockwise with y pointing down: an anchor at
        // (1000,0) turned by 90 about the origin lands at (0,-1000).
        QLineF arm(QPointF(cx, cy), anchor->getPosition2());
        arm.setAngle(arm.angle() + angle);
        storePosition2(anchor, arm.p2());
        notifyItemChanged(anchor);
    }
    // The cluster is announced last, when all its anchors have their new positions.
    notifyItemChanged(cluster);
    return true;
}

// Picks the axis for the current cluster and mirrors about it. Both refusals tell the user why and
// leave the anchors untouched.
bool WinLocModule::flip(Qt::Orientation orientation)
{
    const QString title = tr("Flip cluster");
    ClusterItem *cluster = getCurrentCluster();
    if (!cluster) {
        PromptService::getInstance()->message(QMessageBox::Warning, nullptr, title,
                                              tr("Please select a cluster to flip."), QMessageBox::Cancel);
        return false;
    }
    const QLineF axis = getClusterLine(cluster, orientation);
    if (axis.isNull()) {
        PromptService::getInstance()->message(
            QMessageBox::Warning, nullptr, title,
            tr("The cluster cannot be flipped if there are more than two locked anchors."), QMessageBox::Cancel);
        return false;
    }
    return flip(cluster, axis);
}

bool WinLocModule::flip(ClusterItem *cluster, const QLineF &axis)
{
    if (!cluster || axis.length() == 0)
        return false;
    const double axisAngle = axis.angle();
    for (ClusterItem *anchor : clusterChildren(cluster, ClusterItem::ClusterAnchor)) {
        if (anchor->isLocked())
            continue;
        QLineF arm(axis.p1(), anchor->getPosition2());
        // Mirroring turns an arm at angle a into one at twice the axis angle minus a. With the
        // axis from (2000,0) to (2000,4000), at 270 degrees, an anchor at (3000,0) has a = 0 and
        // gets 540, the same as 180, so it lands at (1000,0).
        arm.setAngle(2 * axisAngle - arm.angle());
        storePosition2(anchor, arm.p2());
        notifyItemChanged(anchor);
    }
    notifyItemChanged(cluster);
    return true;
}

void WinLocModule::onActionHFlipCluster()
{
    flip(Qt::Horizontal);
}

void WinLocModule::onActionVFlipCluster()
{
    flip(Qt::Vertical);
}

void WinLocModule::onActionLock()
{
    setLocked(true);
}

void WinLocModule::onActionUnlock()
{
    setLocked(false);
}

void WinLocModule::onActionLockUnlock(bool checked)
{
    Q_UNUSED(checked)
    QAction *action = registeredAction("action_winloc_lock_unlock");
    if (!action)
        return;
    // Changes that setLocked causes in this action's check state must not call this handler again.
    const bool blocked = action->blockSignals(true);
    setLocked(action->isChecked());
    // Puts back the earlier blocking state instead of simply unblocking, so nested blocks stay
    // intact.
    action->blockSignals(blocked);
}

void WinLocModule::updateEditActionsState()
{
    ClusterItem *cluster = getCurrentCluster();
    // The limit of two matches getClusterLine, which has no axis for three or more locked anchors.
    const bool canFlip = cluster && getLockedItems(cluster).size() <= 2;
    for (const char *name : {"action_winloc_hflip", "action_winloc_vflip"}) {
        if (QAction *action = registeredAction(name))
            action->setEnabled(canFlip);
    }
    QAction *lockToggle = registeredAction("action_winloc_lock_unlock");
    if (!lockToggle)
        return;
    bool anyAnchor = false;
    bool anyLocked = false;
    bool anyUnlocked = false;
    for (const ClusterItem *item : qAsConst(m_selection)) {
        if (!(item->getItemType() & AnyAnchor))
            continue;
        anyAnchor = true;
        (item->getBool(QStringLiteral("item_locked")) ? anyLocked : anyUnlocked) = true;
    }
    // Setting the state is no command of the user's: the toggle's handler must not run.
    const bool blocked = lockToggle->blockSignals(true);
    // Checked only if all selected anchors are locked. A mixed selection shows unchecked, so the
    // next click locks all of it rather than unlocking.
    lockToggle->setChecked(anyLocked && !anyUnlocked);
    lockToggle->blockSignals(blocked);
    lockToggle->setEnabled(anyAnchor);
}

// Returns whether the state changed. An item already in that state causes no signal and no update,
// so callers can pass whole subtrees without flooding the listeners.
bool WinLocModule::setItemCheckState(QObject *sender, ClusterItem *item, Qt::CheckState state)
{
    if (!item || item->getInt(QStringLiteral("item_checked")) == int(state))
        return false;
    item->insert(QStringLiteral("item_checked"), int(state));
    // Sent after the new state is stored, so receivers read the current value from the item.
    emit NotifyClustersEvent(sender, Update, item);
    updateEditActionsState();
    updateCalculateActionsState();
    return true;
}

// Derives the cluster's own mark from its anchors and does not touch theirs.
void WinLocModule::calcClusterState(QObject *sender, ClusterItem *cluster)
{
    if (!cluster)
        return;
    int anchors = 0;
    int checked = 0;
    for (const ClusterItem *anchor : clusterChildren(cluster, ClusterItem::ClusterAnchor)) {
        ++anchors;
        // Any value above 0 counts, partly checked included.
        checked += anchor->getInt(QStringLiteral("item_checked")) > 0 ? 1 : 0;
    }
    const Qt::CheckState state =
        checked == 0 ? Qt::Unchecked : (checked == anchors ? Qt::Checked : Qt::PartiallyChecked);
    setItemCheckState(sender, cluster, state);
}

namespace {

// The item and everything below it, the item first.
QList<ClusterItem *> withDescendants(ClusterItem *item)
{
    QList<ClusterItem *> all{item};
    walkClusterTree(item, [&all](ClusterItem *below) {
        all.append(below);
        return false;
    });
    return all;
}

} // namespace

// Checks the given items within one cluster and clears all its siblings, so marks never spread
// over two clusters, which calculate() would refuse.
void WinLocModule::setChecked(QObject *sender, const QList<ClusterItem *> &items, ClusterItem *cluster)
{
    QList<ClusterItem *> anchors;
    bool wholeCluster = false;
    for (ClusterItem *item : items) {
        // The cluster itself in the list means all of it, whatever single anchors are listed
        // besides.
        if (item == cluster) {
            wholeCluster = true;
            break;
        }
        // Anchors of other clusters and items of other types are ignored.
        if (item && item->parent() == cluster && item->getItemType() == ClusterItem::ClusterAnchor)
            anchors.append(item);
    }
    if (!cluster || !cluster->parent())
        return;
    const QList<IProperties *> siblings = cluster->parent()->getChildren();
    for (IProperties *child : siblings) {
        auto *sibling = dynamic_cast<ClusterItem *>(child);
        if (!sibling)
            continue;
        // Siblings include unused anchors beside the clusters, so a leftover mark on one of them
        // cannot block the next calculation.
        if (sibling != cluster) {
            for (ClusterItem *item : withDescendants(sibling))
                setItemCheckState(sender, item, Qt::Unchecked);
        } else if (wholeCluster) {
            for (ClusterItem *item : withDescendants(sibling))
                setItemCheckState(sender, item, Qt::Checked);
        } else {
            // Adds to the marks already set in this cluster. Its own mark is derived afterwards,
            // when all the anchors are final.
            for (ClusterItem *anchor : qAsConst(anchors))
                setItemCheckState(sender, anchor, Qt::Checked);
            calcClusterState(sender, cluster);
        }
    }
}

// Clears the given clusters and anchors with everything below them, then brings the marks of the
// affected clusters into line.
void WinLocModule::setUnchecked(QObject *sender, const QList<ClusterItem *> &items)
{
    QList<ClusterItem *> clusters;
    // Each cluster is kept once, so unchecking five of its anchors leads to one recalculation.
    const auto remember = [&clusters](ClusterItem *cluster) {
        if (cluster && !clusters.contains(cluster))
            clusters.append(cluster);
    };
    for (ClusterItem *item : items) {
        if (!item)
            continue;
        if (item->getItemType() == ClusterItem::Cluster) {
            for (ClusterItem *each : withDescendants(item))
                setItemCheckState(sender, each, Qt::Unchecked);
            remember(item);
        } else if (item->getItemType() == ClusterItem::ClusterAnchor) {
            for (ClusterItem *each : withDescendants(item))
                setItemCheckState(sender, each, Qt::Unchecked);
            remember(item->parentClusterItem());
        }
    }
    // Runs after all items are cleared, so a cluster that loses every mark goes straight to
    // unchecked without passing through a partial state.
    for (ClusterItem *cluster : qAsConst(clusters))
        calcClusterState(sender, cluster);
}
