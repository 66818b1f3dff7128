// The self-localisation module's selection, lock states, change propagation, range biases,
// the enable rules of its commands and the canvas's context menu in the WIN mode.
#include "winloc/winlocmodule.h"

#include "app/actionmanager.h"
#include "common/promptservice.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule_p.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSet>

#include <cmath>

namespace {

// Bits of getModifyActionsEnabled.
enum ModifyBits {
    // The flags are combined over the whole selection, so opposites such as CanCheck and
    // CanUncheck can be set together. Clusters have lock bits of their own, apart from those of
    // single anchors.
    CanCheck = 1 << 0,
    CanUncheck = 1 << 1,
    CanLock = 1 << 2,
    CanUnlock = 1 << 3,
    CanLockCluster = 1 << 6,
    CanUnlockCluster = 1 << 7,
    CanRotate = 1 << 9,
    CanFlip = 1 << 10,
    CanHide = 1 << 11,
    CanDismiss = 1 << 12,
};

// Callers test the result for null before using it.
QAction *registeredAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Counts unused anchors as well as cluster anchors. A null cluster gives 0.
int lockedCount(const ClusterItem *cluster)
{
    int locked = 0;
    for (const ClusterItem *anchor : clusterChildren(cluster, ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor))
        locked += anchor->isLocked() ? 1 : 0;
    return locked;
}

} // namespace

// Besides the signal, each call re-evaluates the commands, which includes a walk over the
// clusters' children. Announce only what has really changed.
void WinLocModule::announce(eNotify code, ClusterItem *item)
{
    emit NotifyClustersEvent(this, code, item);
    updateEditActionsState();
    updateCalculateActionsState();
}

void WinLocModule::setSelection(QObject *sender, const QList<ClusterItem *> &items)
{
    // The comparison includes order: the same items in another order count as a new selection.
    if (items == m_selection)
        return;
    // Stored before the signal, so listeners that ask for the selection get the new one. The
    // signal carries the caller as sender, which lets a view recognise its own change.
    m_selection = items;
    emit NotifyClustersEvent(sender, Select, m_selection.isEmpty() ? nullptr : m_selection.first());
    updateEditActionsState();
    updateCalculateActionsState();
}

// Several anchors of one cluster, with or without the cluster itself, still give that cluster.
// Selected ranges and unused anchors are ignored; no cluster or more than one gives null.
ClusterItem *WinLocModule::getCurrentCluster() const
{
    QSet<IProperties *> clusters;
    for (ClusterItem *item : m_selection) {
        if (item->getItemType() == ClusterItem::Cluster)
            clusters.insert(item);
        else if (item->getItemType() == ClusterItem::ClusterAnchor)
            clusters.insert(item->parent());
    }
    if (clusters.size() != 1)
        return nullptr;
    return dynamic_cast<ClusterItem *>(*clusters.begin());
}

void WinLocModule::checkClusterLocked()
{
    for (ClusterItem *cluster : clusterChildren(m_rootItem, ClusterItem::Cluster)) {
        bool anyLocked = false;
        bool anyUnlocked = false;
        for (ClusterItem *anchor : clusterChildren(cluster, ClusterItem::ClusterAnchor)) {
            (anchor->isLocked() ? anyLocked : anyUnlocked) = true;
            if (anyLocked && anyUnlocked)
                break;
        }
        // 0 means no anchor is locked, 1 some, 2 all of them. Three anchors with one locked give
        // 1; a cluster without anchors gives 0.
        const int state = !anyLocked ? 0 : (anyUnlocked ? 1 : 2);
        // Unchanged clusters are not announced.
        if (cluster->getInt(QStringLiteral("item_locked")) == state)
            continue;
        cluster->insert(QStringLiteral("item_locked"), state);
        announce(Update, cluster);
    }
}

void WinLocModule::setLocked(bool locked)
{
    // Iterates over a copy, since the announcements sent on the way can lead to a different
    // selection.
    const QList<ClusterItem *> selection = m_selection;
    for (ClusterItem *item : selection)
        setLocked(item, locked);
    // The clusters' states follow from their anchors, so they are settled once after the last
    // anchor has changed.
    checkClusterLocked();
}

// A cluster passes the request on to its children and does not set its own state, which
// checkClusterLocked derives afterwards. Ranges among the children fall out at the type test.
void WinLocModule::setLocked(ClusterItem *item, bool locked)
{
    if (!item)
        return;
    if (item->getItemType() == ClusterItem::Cluster) {
        for (IProperties *child : item->getChildren())
            setLocked(dynamic_cast<ClusterItem *>(child), locked);
        return;
    }
    if (!(item->getItemType() & (ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor)))
        return;
    // An anchor already in the wanted state sends no notification.
    if (item->getBool(QStringLiteral("item_locked")) == locked)
        return;
    item->setLocked(locked);
    notifyItemChanged(item);
}

// One anchor can appear as several items with the same UID. The shared values are copied from the
// changed item to the others, and each of them is announced. Change the item first and call this
// afterwards, otherwise old values are spread.
void WinLocModule::notifyItemChanged(ClusterItem *item)
{
    if (!item)
        return;
    QList<ClusterItem *> same;
    const QString uid = item->getItemUID();
    // An empty UID identifies nothing, so such items are announced alone and not treated as copies
    // of each other.
    if (!uid.isEmpty() && findItemsByUID(uid, same) > 1) {
        // Only these keys are kept equal between copies; others, such as the check state or x3/y3,
        // stay separate for each item.
        static const char *const shared[] = {"item_hidden", "item_locked", "x1", "y1", "z", "x2", "y2"};
        for (ClusterItem *other : qAsConst(same)) {
            if (other != item) {
                for (const char *key : shared) {
                    const QString name = QString::fromLatin1(key);
                    if (other->value(name) != item->value(name))
                        other->insert(name, item->value(name));
                }
            }
            announce(Update, other);
        }
        return;
    }
    announce(Update, item);
}

// Looks up both ends within the range's own cluster, because the same MAC may also stand in
// another. If an end is missing, the bias is removed so that no outdated value remains.
void WinLocModule::updateBias(ClusterItem *range) const
{
    if (!range)
        return;
    const ClusterItem *cluster = range->parentClusterItem();
    const ClusterItem *a = cluster ? findItemByMac(range->getMacA(), cluster) : nullptr;
    const ClusterItem *b = cluster ? findItemByMac(range->getMacB(), cluster) : nullptr;
    if (a && b)
        updateBias(range, a, b);
    else
        range->remove(QStringLiteral("bias"));
}

void WinLocModule::updateBias(ClusterItem *range, const ClusterItem *endA, const ClusterItem *endB) const
{
    if (!range || !endA || !endB)
        return;
    // Uses the combined value stored by combineRange, not the reading of one direction.
    range->insert(QStringLiteral("bias"),
                  biasOf(range->getDouble(QStringLiteral("range")), endPositionOf(endA), endPositionOf(endB)));
}

WinLocModule::EndPosition WinLocModule::endPositionOf(const ClusterItem *anchor)
{
    static const QString kX = QStringLiteral("x2");
    static const QString kY = QStringLiteral("y2");
    static const QString kZ = QStringLiteral("z");
    // Biases follow x2/y2, the position that changes during a drag, and not x1/y1 or the estimate
    // in x3/y3.
    return {anchor->getDouble(kX), anchor->getDouble(kY), anchor->getDouble(kZ)};
}

// Measured range minus the distance in space. With ends at (0, 0, 0) and (300, 400, 0) the
// distance is 500, so a range of 520 gives +20: positive means measured longer than the positions
// say.
double WinLocModule::biasOf(double range, const EndPosition &a, const EndPosition &b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return range - std::sqrt(dx * dx + dy * dy + dz * dz);
}

void WinLocModule::updateCalculateActionsState()
{
    const bool running = m_calculator != nullptr;
    const bool base = !running && m_serverConnected && !m_loadedFromFile;
    int locked = 0;
    int checked = 0;
    QSet<ClusterItem *> withChecked;
    // During a calculation the walk is skipped; the counts stay 0, which does no harm as base is
    // already false.
    if (m_rootItem && !running) {
        for (ClusterItem *cluster : clusterChildren(m_rootItem, ClusterItem::Cluster)) {
            // Walked in place: a cluster's children are mostly ranges, and no list of them is needed.
            for (IProperties *child : cluster->getChildren()) {
                auto *anchor = dynamic_cast<ClusterItem *>(child);
                if (!anchor || !(anchor->getItemType() & ClusterItem::ClusterAnchor))
                    continue;
                // A locked anchor counts as locked even if it is also checked, so no anchor is
                // counted twice.
                if (anchor->isLocked()) {
                    ++locked;
                } else if (anchor->isChecked()) {
                    ++checked;
                    withChecked.insert(cluster);
                }
            }
        }
    }
    const auto refresh = [&](QAction *action, bool enabled) {
        if (!action)
            return;
        // Setting only a real change avoids needless change signals from the action.
        if (action->isEnabled() != enabled)
            action->setEnabled(enabled);
        // A checked action is released once no calculation runs; while one runs, its checked state
        // is kept.
        if (!running && action->isChecked())
            action->setChecked(false);
    };
    // Needs checked anchors in exactly one cluster and at least three anchors, checked or locked.
    // One checked and two locked are enough (1 + 2 = 3); three locked with none checked are not.
    refresh(registeredAction("action_winloc_positions"),
            base && (!m_rootItem || (withChecked.size() == 1 && checked >= 1 && checked + locked >= 3)));
    // Estimates depend on neither the server connection nor the data's origin, only on no
    // calculation running.
    if (QAction *potentials = registeredAction("action_winloc_calc_potentials"))
        potentials->setEnabled(!running);
    refresh(registeredAction("action_winloc_ranges"), base && (!m_rootItem || !m_selection.isEmpty()));
}

// Collects what each selected item allows and combines it, so a mixed selection of locked and
// unlocked anchors enables both commands. Rotating and flipping depend instead on the one cluster
// involved.
int WinLocModule::getModifyActionsEnabled() const
{
    int bits = 0;
    QSet<ClusterItem *> clusters;
    for (ClusterItem *item : m_selection) {
        switch (item->getItemType()) {
        case ClusterItem::Cluster:
            bits |= CanHide | (item->isLocked() ? CanUnlockCluster : CanLockCluster);
            clusters.insert(item);
            break;
        case ClusterItem::UnusedAnchor:
            bits |= item->isLocked() ? CanUnlock : CanLock;
            break;
        case ClusterItem::ClusterAnchor:
            bits |= item->getInt(QStringLiteral("item_checked")) >= 1 ? CanUncheck : CanCheck;
            bits |= item->isLocked() ? CanUnlock : CanLock;
            if (ClusterItem *cluster = item->parentClusterItem())
                clusters.insert(cluster);
            break;
        case ClusterItem::Range:
            bits |= CanDismiss;
            break;
        default:
            break;
        }
    }
    // One fixed point still lets a cluster turn about it, two leave only the mirror image across
    // the line through them, and three or more allow neither. Two locked anchors therefore give
    // CanFlip alone. Selected ranges do not bring in their cluster.
    if (clusters.size() == 1) {
        const int locked = lockedCount(*clusters.begin());
        if (locked <= 1)
            bits |= CanRotate | CanFlip;
        else if (locked == 2)
            bits |= CanFlip;
    }
    return bits;
}

void WinLocModule::initContextMenu(QMenu *menu)
{
    if (!menu)
        return;
    const int bits = getModifyActionsEnabled();
    // The ranges and potentials actions are added below without setting their state here, so it
    // must be brought up to date first.
    updateCalculateActionsState();
    // Entries made here belong to the menu and disappear with it. The registered actions are
    // shared with the rest of the program, so changing their state shows wherever they appear.
    const auto own = [&](const QString &text, void (WinLocModule::*slot)(), int bit) {
        QAction *entry = menu->addAction(text);
        entry->setEnabled(bits & bit);
        connect(entry, &QAction::triggered, this, slot);
    };
    if (QAction *lock = registeredAction("action_winloc_lock")) {
        // One action serves both single anchors and clusters, hence either bit enables it.
        lock->setEnabled(bits & (CanLock | CanLockCluster));
        menu->addAction(lock);
    }
    if (QAction *unlock = registeredAction("action_winloc_unlock")) {
        unlock->setEnabled(bits & (CanUnlock | CanUnlockCluster));
        menu->addAction(unlock);
    }
    menu->addSeparator();
    own(tr("Check selected anchors/cluster"), &WinLocModule::onCheck, CanCheck);
    own(tr("Uncheck selected anchors/cluster"), &WinLocModule::onUncheck, CanUncheck);
    menu->addSeparator();
    own(tr("Rotate cluster counterclockwise (90)"), &WinLocModule::onRotateClusterCounterclockwise, CanRotate);
    own(tr("Rotate cluster clockwise (90)"), &WinLocModule::onRotateClusterClockwise, CanRotate);
    own(tr("Hide selected clusters"), &WinLocModule::onHideCluster, CanHide);
    menu->addSeparator();
    if (QAction *ranges = registeredAction("action_winloc_ranges"))
        menu->addAction(ranges);
    own(tr("Dismiss selected ranges"), &WinLocModule::onDismissSelectedRanges, CanDismiss);
    if (QAction *potentials = registeredAction("action_winloc_calc_potentials"))
        menu->addAction(potentials);
}

// The first selected item that is a cluster or a cluster anchor decides which cluster is meant,
// and the whole selection is passed along with it. If there is none, nothing happens.
void WinLocModule::onCheck()
{
    for (ClusterItem *item : qAsConst(m_selection)) {
        ClusterItem *cluster = nullptr;
        if (item->getItemType() == ClusterItem::Cluster)
            cluster = item;
        else if (item->getItemType() == ClusterItem::ClusterAnchor)
            cluster = item->parentClusterItem();
        if (cluster) {
            setChecked(this, m_selection, cluster);
            return;
        }
    }
}

void WinLocModule::onUncheck()
{
    setUnchecked(this, m_selection);
}

void WinLocModule::onRotateClusterCounterclockwise()
{
    if (ClusterItem *cluster = getCurrentCluster()) {
        const QPointF centre = getClusterRotationCentre(cluster);
        // Negative angles turn counterclockwise, positive ones clockwise.
        rotate(cluster, centre.x(), centre.y(), -90);
    }
}

void WinLocModule::onRotateClusterClockwise()
{
    // Without exactly one cluster in the selection there is nothing to turn.
    if (ClusterItem *cluster = getCurrentCluster()) {
        const QPointF centre = getClusterRotationCentre(cluster);
        rotate(cluster, centre.x(), centre.y(), 90);
    }
}

void WinLocModule::onHideCluster()
{
    // A copy, since announcing a hidden cluster can lead to a new selection during the loop.
    const QList<ClusterItem *> selection = m_selection;
    for (ClusterItem *item : selection) {
        if (item->getItemType() != ClusterItem::Cluster)
            continue;
        item->setHidden(true);
        announce(Update, item);
    }
}

// Collects first and changes afterwards, so a selection spanning two clusters is refused as a
// whole and no range is dismissed halfway. The menu entry is enabled by any selected range, so the
// cluster count has to be tested here.
void WinLocModule::onDismissSelectedRanges()
{
    QList<ClusterItem *> ranges;
    QSet<ClusterItem *> clusters;
    for (ClusterItem *item : qAsConst(m_selection)) {
        ClusterItem *cluster = item->parentClusterItem();
        // Ranges that do not sit directly under a cluster are passed over, like all other items.
        if (item->getItemType() != ClusterItem::Range || !cluster || cluster->getItemType() != ClusterItem::Cluster)
            continue;
        if (!ranges.contains(item))
            ranges.append(item);
        clusters.insert(cluster);
    }
    const QString title = tr("Dismiss range measurements");
    // An empty result and two clusters share one message box with different texts.
    if (ranges.isEmpty() || clusters.size() > 1) {
        PromptService::getInstance()->message(
            QMessageBox::Warning, nullptr, title,
            ranges.isEmpty() ? tr("Not ranges found to dismiss.")
                             : tr("You have selected ranges from two different clusters. Please work with only one "
                                  "cluster at a time."),
            QMessageBox::Cancel);
        return;
    }
    for (ClusterItem *range : qAsConst(ranges)) {
        // The flag is stored before the notification, so listeners see the range as dismissed.
        range->insert(QStringLiteral("dismissed"), true);
        notifyItemChanged(range);
    }
}
