// The floor-plan scene's WIN self-localisation overlay: the ghost, potential, range, cluster and
// node items, their updates from the WIN module and their look-ups.

#include "graphics/graphicsscene.h"

#include "document/anchor.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsclusteritem.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsclusterrangeitem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsghostnode.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicspotentialnode.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscene_p.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicszoneitem.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QSet>
#include <QSignalBlocker>

using GraphicsSceneDetail::findAction;

namespace {

// The first item of Item's kind, in the order given, that matches.
template <class Item, class Match>
Item *findTopmost(const QList<QGraphicsItem *> &items, Match matches)
{
    // QGraphicsScene::items() lists items from the top of the stack down by default, so with that
    // list the first match is the topmost. The type test has to come before the cast: matches
    // reads members that other kinds of items do not have. Null means that nothing matched.
    for (QGraphicsItem *item : items) {
        if (item->type() == Item::Type && matches(static_cast<Item *>(item)))
            return static_cast<Item *>(item);
    }
    return nullptr;
}

// Collects the direct children whose kind is in the mask types, for example Cluster | UnusedAnchor
// for both at once. Children that are no ClusterItem are skipped, deeper levels are not searched,
// and a null parent gives an empty list.
QList<ClusterItem *> childItems(const IProperties *parent, int types)
{
    QList<ClusterItem *> found;
    if (!parent)
        return found;
    for (IProperties *child : parent->getChildren()) {
        auto *item = dynamic_cast<ClusterItem *>(child);
        if (item && (item->getItemType() & types))
            found.append(item);
    }
    return found;
}

} // namespace

// ---------------------------------------------------------------------------------------
// WIN self-localisation overlay

void GraphicsScene::onWinLocCalcFinished(bool ok)
{
    emit SceneRefreshed(ok);
}

void GraphicsScene::onWinLocRefreshClusterItem(ClusterItem *)
{
    // In eWinlocMode the lines are dropped first and come back through handleWinlocItems, which
    // ends in selectWinLocItems and so in handleWinlocRangeItems. In other modes the overlay is
    // cleared; the potentials need their own call because clearWinlocItems leaves them.
    if (m_mode == eWinlocMode) {
        clearWinlocRanges();
        handleWinlocItems();
    } else {
        clearWinlocItems();
        clearWinlocPotentials();
    }
}

// Brings the ghosts in line with the module's selection: wanted starts with each record that
// should have a ghost, existing ghosts strike themselves off it or are deleted, and what remains
// gets a new ghost. Without the module, or with the action missing or unchecked, wanted stays
// empty and all ghosts go.
void GraphicsScene::handleWinlocGhostItems()
{
    WinLocModule *winloc = WinLocModule::GetInstance();
    QHash<QString, ClusterItem *> wanted;
    const QAction *show = findAction("action_winloc_show_ghosts");
    if (winloc && show && show->isChecked()) {
        for (ClusterItem *item : winloc->getSelection()) {
            // A null record counts as type 0, which matches neither kind below. An unused anchor
            // is judged by its own hidden flag, a cluster anchor also by that of its cluster.
            const int type = item ? item->getItemType() : 0;
            if ((type == ClusterItem::UnusedAnchor && !item->isHidden())
                || (type == ClusterItem::ClusterAnchor && !isMemberHidden(item)))
                wanted.insert(item->getItemUID(), item);
        }
    }
    const QList<QGraphicsItem *> ghosts = getItemsOfType(GhostNodeItemType);
    for (QGraphicsItem *item : ghosts) {
        auto *ghost = static_cast<GraphicsGhostNode *>(item);
        // remove returns the number of entries taken out, so it both tests for the uid and keeps
        // the last loop from making a second ghost for it.
        if (wanted.remove(ghost->getUID()))
            ghost->updateGraphicsItem();
        else
            deleteSceneItem(ghost);
    }
    for (ClusterItem *item : qAsConst(wanted)) {
        auto *ghost = new GraphicsGhostNode(item);
        addItem(ghost);
        ghost->setPos(mapFromModel(QPointF(item->getInt(QStringLiteral("x1")), item->getInt(QStringLiteral("y1")))));
    }
}

// Works like the ghosts, but from the node markers selected in the scene rather than the module's
// selection. The scene's selection must therefore be up to date first, which is why
// selectWinLocItems calls this after its own selecting.
void GraphicsScene::handleWinlocPotentialItems()
{
    QHash<QString, GraphicsClusterNodeItem *> wanted;
    const QAction *show = findAction("action_winloc_show_potentials");
    // A missing action counts as switched on here, whereas handleWinlocGhostItems treats it as
    // off.
    if (!show || show->isChecked()) {
        const QList<QGraphicsItem *> selected = selectedItems();
        for (QGraphicsItem *item : selected) {
            if (item->type() != ClusterNodeItemType)
                continue;
            auto *node = static_cast<GraphicsClusterNodeItem *>(item);
            const IProperties *data = node->getData();
            // Only nodes with both x3 and y3 get a marker. The lambda below reads the data without
            // testing it for null and relies on this filter.
            if (data && data->contains(QStringLiteral("x3")) && data->contains(QStringLiteral("y3")))
                wanted.insert(node->getUID(), node);
        }
    }
    const auto estimated = [this](const GraphicsClusterNodeItem *source) {
        const IProperties *data = source->getData();
        return mapFromModel(QPointF(data->getInt(QStringLiteral("x3")), data->getInt(QStringLiteral("y3"))));
    };
    const QList<QGraphicsItem *> markers = getItemsOfType(PotentialNodeItemType);
    for (QGraphicsItem *item : markers) {
        auto *marker = static_cast<GraphicsPotentialNode *>(item);
        // take gives null for a uid that is not wanted, and otherwise removes the entry, so that
        // the loop below only sees sources still without a marker.
        GraphicsClusterNodeItem *source = wanted.take(marker->getUID());
        if (!source) {
            deleteSceneItem(marker);
            continue;
        }
        marker->setPos(estimated(source));
        marker->updateGraphicsItem(source);
    }
    for (GraphicsClusterNodeItem *source : qAsConst(wanted)) {
        auto *marker = new GraphicsPotentialNode(source);
        addItem(marker);
        marker->setPos(estimated(source));
        marker->updateGraphicsItem(source);
    }
}

// Shows a line for each selected range and for each range of a visible cluster that has a selected
// anchor at either end. Existing lines are kept, marked for selection or marked for deletion; the
// missing ones are then made. Without the module the lines stay as they are.
void GraphicsScene::handleWinlocRangeItems()
{
    WinLocModule *winloc = WinLocModule::GetInstance();
    if (!winloc)
        return;
    // Wanted ranges by their ends' MACs (upper case) as stored.
    QHash<QString, QHash<QString, ClusterItem *>> wanted;
    QSet<QString> selectedAnchors;
    QSet<ClusterItem *> selectedRanges;
    for (ClusterItem *item : winloc->getSelection()) {
        if (!item)
            continue;
        if (item->getItemType() == ClusterItem::ClusterAnchor) {
            selectedAnchors.insert(item->getMac().toUpper());
        } else if (item->getItemType() == ClusterItem::Range) {
            // A selected range is wanted whatever its anchors are, and is remembered so that its
            // line can be selected too.
            wanted[item->getMacA().toUpper()][item->getMacB().toUpper()] = item;
            selectedRanges.insert(item);
        }
    }
    for (ClusterItem *cluster : childItems(winloc->getCurrentRoot(), ClusterItem::Cluster)) {
        if (cluster->isHidden())
            continue;
        for (ClusterItem *range : childItems(cluster, ClusterItem::Range)) {
            const QString a = range->getMacA().toUpper();
            const QString b = range->getMacB().toUpper();
            // One selected end is enough. A range already entered through the selection is written
            // again under the same ends, so it still counts once.
            if (selectedAnchors.contains(a) || selectedAnchors.contains(b))
                wanted[a][b] = range;
        }
    }

    // Changes of selection and deletions are gathered first and carried out at the end, under one
    // signal blocker.
    QSet<ClusterItem *> shown;
    QList<QGraphicsItem *> toSelect;
    QList<QGraphicsItem *> toDelete;
    const QList<QGraphicsItem *> lines = getItemsOfType(ClusterRangeItemType);
    for (QGraphicsItem *item : lines) {
        const auto *line = static_cast<GraphicsClusterRangeItem *>(item);
        const QString a = line->getNode1Mac().toUpper();
        const QString b = line->getNode2Mac().toUpper();
        // A line may name its ends the other way round from the record. A range stored with ends
        // a1 and b2 sits under A1, then B2; a line reporting b2 and a1 misses at first and is
        // found by the swapped lookup. value() is used because operator[] would add empty entries
        // to wanted.
        ClusterItem *range = wanted.value(a).value(b);
        if (!range)
            range = wanted.value(b).value(a);
        if (!range) {
            toDelete.append(item);
            continue;
        }
        if (selectedRanges.contains(range))
            toSelect.append(item);
        shown.insert(range);
    }
    for (const QHash<QString, ClusterItem *> &ends : qAsConst(wanted)) {
        for (ClusterItem *range : ends) {
            if (shown.contains(range))
                continue;
            // Entered before the line is made, so a range that appears under a second key is not
            // tried again.
            shown.insert(range);
            // The result is null when either end has no marker on the plan; such a range simply
            // stays without a line.
            GraphicsClusterRangeItem *line = insertWinlocRangeItem(range);
            if (line && selectedRanges.contains(range))
                toSelect.append(line);
        }
    }

    // Selecting a line and deleting a selected one both change the scene's selection. With the
    // scene's signals blocked, neither is reported as a selection made by the user.
    const QSignalBlocker blocker(this);
    for (QGraphicsItem *item : qAsConst(toSelect))
        item->setSelected(true);
    for (QGraphicsItem *item : qAsConst(toDelete))
        deleteSceneItem(item);
}

// Updates the overlay from the module's current root. Clusters bring their member anchors with
// them, and the selection comes last because it can only mark items that exist by then, and
// because the lines it makes need the markers of both ends.
void GraphicsScene::handleWinlocItems()
{
    WinLocModule *winloc = WinLocModule::GetInstance();
    if (ClusterItem *root = winloc ? winloc->getCurrentRoot() : nullptr) {
        for (ClusterItem *child : childItems(root, ClusterItem::Cluster | ClusterItem::UnusedAnchor)) {
            if (child->getItemType() == ClusterItem::UnusedAnchor)
                handleWinlocUnusedItem(child);
            else
                handleWinlocClusterItem(child);
        }
    }
    selectWinLocItems();
}

void GraphicsScene::updateWinlocItem(ClusterItem *item)
{
    if (!item)
        return;
    // Keeps the scene's signals quiet until the method returns, while items are made, moved or
    // deleted for the record.
    const QSignalBlocker blocker(this);
    switch (item->getItemType()) {
    case ClusterItem::Cluster:
        handleWinlocClusterItem(item);
        break;
    case ClusterItem::UnusedAnchor:
        handleWinlocUnusedItem(item);
        break;
    case ClusterItem::ClusterAnchor: {
        GraphicsClusterNodeItem *node = handleWinlocMemberItem(item);
        // The parent need not be a ClusterItem, in which case the cast gives null and no outline
        // is touched.
        const auto *cluster = dynamic_cast<ClusterItem *>(item->parent());
        // Only a selected node passes its scene position on to the outline; for the others the
        // outline keeps the positions it has.
        if (node && node->isSelected() && cluster && cluster->getItemType() == ClusterItem::Cluster) {
            if (GraphicsClusterItem *outline = findClusterItemByID(cluster->getItemID())) {
                // The outline follows the node where the user has it now.
                outline->addUID(item->getItemUID(), node->scenePos());
                outline->refresh();
            }
        }
        break;
    }
    case ClusterItem::Range:
        handleWinlocRangeItem(item);
        break;
    default:
        break;
    }
}

void GraphicsScene::insertWinlocItem(ClusterItem *)
{
    handleWinlocItems();
}

void GraphicsScene::deleteWinlocItem(ClusterItem *)
{
    handleWinlocItems();
}

// Carries the module's selection over to the scene. Records are matched to items by id, uid or
// MACs, those items are selected, and all others are deselected. Ghosts, potentials and ranges
// follow, since they depend on the result.
void GraphicsScene::selectWinLocItems()
{
    WinLocModule *winloc = WinLocModule::GetInstance();
    {
        // The blocker lives only in this inner block. It keeps the selection taken from the module
        // from being reported by the scene as a new one, and ends before the dependent overlays
        // are handled.
        const QSignalBlocker blocker(this);
        QSet<QGraphicsItem *> wanted;
        const QList<ClusterItem *> selection = winloc ? winloc->getSelection() : QList<ClusterItem *>();
        for (ClusterItem *record : selection) {
            QGraphicsItem *item = nullptr;
            // A null record is switched on as 0 and falls to the default, which leaves item null.
            switch (record ? record->getItemType() : 0) {
            case ClusterItem::Cluster:
                item = findClusterItemByID(record->getItemID());
                break;
            case ClusterItem::UnusedAnchor:
            case ClusterItem::ClusterAnchor:
                item = findWinlocNodeByUID(record->getItemUID());
                break;
            case ClusterItem::Range:
                item = findWinlocRange(record);
                break;
            default:
                break;
            }
            if (!item)
                continue;
            if (!item->isSelected())
                item->setSelected(true);
            wanted.insert(item);
        }
        // The loop works on a copy of the selection, because each setSelected(false) changes the
        // scene's own list.
        const QList<QGraphicsItem *> selected = selectedItems();
        for (QGraphicsItem *item : selected) {
            if (!wanted.contains(item))
                item->setSelected(false);
        }
    }
    // While m_rubberBand is set the selection itself is still carried over, but the overlays that
    // depend on it are not rebuilt.
    if (!m_rubberBand) {
        handleWinlocGhostItems();
        handleWinlocPotentialItems();
        handleWinlocRangeItems();
    }
}

// A member is hidden by its own flag, by that of its cluster, or by having no parent. A parent
// that is no ClusterItem does not hide it, and a null item counts as hidden, so callers need no
// null test of their own.
bool GraphicsScene::isMemberHidden(ClusterItem *item) const
{
    if (!item || item->isHidden())
        return true;
    const auto *cluster = dynamic_cast<const ClusterItem *>(item->parent());
    return !item->parent() || (cluster && cluster->isHidden());
}

// Settles what a cluster's record asks for: hidden removes the outline and the member markers, a
// known outline is updated, a missing one is made. Null is returned when nothing is shown.
GraphicsClusterItem *GraphicsScene::handleWinlocClusterItem(ClusterItem *cluster)
{
    if (!cluster)
        return nullptr;
    GraphicsClusterItem *outline = findClusterItemByID(cluster->getItemID());
    if (cluster->isHidden()) {
        deleteWinlocClusterItem(outline, cluster);
        return nullptr;
    }
    return outline ? updateWinlocClusterItem(outline, cluster) : insertWinlocClusterItem(cluster);
}

GraphicsClusterNodeItem *GraphicsScene::handleWinlocUnusedItem(ClusterItem *item)
{
    if (!item)
        return nullptr;
    GraphicsClusterNodeItem *node = findWinlocNodeByUID(item->getItemUID());
    if (item->isHidden()) {
        deleteWinlocNodeItem(node, item);
        return nullptr;
    }
    return node ? updateWinlocNodeItem(node, item) : insertWinlocNodeItem(item);
}

// Null means that the member is hidden; insertWinlocClusterItem relies on this to leave it out of
// a new outline.
GraphicsClusterNodeItem *GraphicsScene::handleWinlocMemberItem(ClusterItem *item)
{
    if (isMemberHidden(item))
        return nullptr;
    GraphicsClusterNodeItem *node = findWinlocNodeByUID(item->getItemUID());
    return node ? updateWinlocNodeItem(node, item) : insertWinlocNodeItem(item);
}

GraphicsClusterRangeItem *GraphicsScene::handleWinlocRangeItem(ClusterItem *range)
{
    if (!range)
        return nullptr;
    GraphicsClusterRangeItem *line = findWinlocRange(range);
    if (range->isDeleted()) {
        deleteWinlocRangeItem(line, range);
        return nullptr;
    }
    const WinLocModule *winloc = WinLocModule::GetInstance();
    // A selected range keeps its line even when neither of its anchors is selected. If it has no
    // line yet, it goes on to the test of the ends like any other range.
    if (line && winloc && winloc->getSelection().contains(range)) {
        line->update(range);
        return line;
    }
    const GraphicsClusterNodeItem *nodeA = findWinlocNodeByMac(range->getMacA());
    const GraphicsClusterNodeItem *nodeB = findWinlocNodeByMac(range->getMacB());
    // Both ends need a marker and at least one must be selected. With A selected and B merely
    // present the line shows; with B missing it does not, however A is selected.
    const bool shown = nodeA && nodeB && (nodeA->isSelected() || nodeB->isSelected());
    if (!shown) {
        deleteWinlocRangeItem(line, range);
        return nullptr;
    }
    if (!line)
        return insertWinlocRangeItem(range);
    // A kept line shows the range's new state and bias too.
    line->update(range);
    return line;
}

// Makes the outline empty and fills it member by member. Making the member markers is part of
// this, so a cluster shown for the first time needs no separate pass for its anchors.
GraphicsClusterItem *GraphicsScene::insertWinlocClusterItem(ClusterItem *cluster)
{
    if (!cluster)
        return nullptr;
    auto *outline = new GraphicsClusterItem(QMap<QString, QPointF>());
    outline->setId(cluster->getItemID());
    outline->setLocked(cluster->isLocked());
    addItem(outline);
    for (ClusterItem *member : childItems(cluster, ClusterItem::ClusterAnchor)) {
        GraphicsClusterNodeItem *node = handleWinlocMemberItem(member);
        if (!node)
            continue;
        outline->addUID(member->getItemUID(), mapFromModel(member->getPosition2()));
        // The member's marker is told of the outline's PositionChange. Qt drops the connection
        // when either object is destroyed, so nothing has to undo it.
        connect(outline, &GraphicsClusterItem::PositionChange, node,
                &GraphicsClusterNodeItem::onClusterPositionChanged, Qt::UniqueConnection);
    }
    // Called once after the loop, when all the visible members have been added.
    outline->refresh();
    return outline;
}

GraphicsClusterItem *GraphicsScene::updateWinlocClusterItem(GraphicsClusterItem *outline, ClusterItem *cluster)
{
    if (!outline || !cluster)
        return outline;
    for (ClusterItem *member : childItems(cluster, ClusterItem::ClusterAnchor)) {
        // The returned marker is not needed: the position for the outline comes from the record,
        // which is there even when the result is null.
        handleWinlocMemberItem(member);
        // A hidden member still counts in the outline.
        outline->addUID(member->getItemUID(), mapFromModel(member->getPosition2()));
    }
    outline->setLocked(cluster->isLocked());
    outline->refresh();
    return outline;
}

// The member markers go first, found by uid, then the outline. Either argument may be null: a
// cluster that was hidden before has no outline left, and its members without markers are passed
// over by deleteWinlocNodeItem.
void GraphicsScene::deleteWinlocClusterItem(GraphicsClusterItem *outline, ClusterItem *cluster)
{
    if (cluster) {
        for (ClusterItem *member : childItems(cluster, ClusterItem::ClusterAnchor))
            deleteWinlocNodeItem(findWinlocNodeByUID(member->getItemUID()), member);
    }
    if (outline)
        deleteSceneItem(outline);
}

GraphicsClusterNodeItem *GraphicsScene::insertWinlocNodeItem(ClusterItem *item)
{
    if (!item)
        return nullptr;
    auto *node = new GraphicsClusterNodeItem(this, item);
    addItem(node);
    // Position, lock and check state are set by the update, so a new marker and a known one go
    // through the same steps.
    return updateWinlocNodeItem(node, item);
}

// Brings the marker in line with its record. The stored position is rounded for the comparison:
// (1200.4, 799.6) becomes (1200, 800), and a marker that reports this plan position is not moved.
// Lock, check state and look are refreshed in either case.
GraphicsClusterNodeItem *GraphicsScene::updateWinlocNodeItem(GraphicsClusterNodeItem *node, ClusterItem *item)
{
    if (!node || !item)
        return node;
    // A marker already on the stored millimetre stays where the user has it, so that a drag
    // is not pulled onto the millimetre grid by its own reports.
    if (node->getPlanPosition() != item->getPosition2().toPoint())
        node->setPos(mapFromModel(item->getPosition2()));
    node->setLocked(item->isLocked());
    node->setChecked(item->isChecked());
    node->updateGraphicsItem();
    return node;
}

void GraphicsScene::deleteWinlocNodeItem(GraphicsClusterNodeItem *node, ClusterItem *)
{
    if (node)
        deleteSceneItem(node);
}

// A line is built on the markers of its two ends, so these must be in the scene first. If one is
// missing, nothing is made and null is returned.
GraphicsClusterRangeItem *GraphicsScene::insertWinlocRangeItem(ClusterItem *range)
{
    if (!range)
        return nullptr;
    GraphicsClusterNodeItem *nodeA = findWinlocNodeByMac(range->getMacA());
    GraphicsClusterNodeItem *nodeB = findWinlocNodeByMac(range->getMacB());
    if (!nodeA || !nodeB)
        return nullptr;
    auto *line = new GraphicsClusterRangeItem(range, nodeA, nodeB);
    addItem(line);
    line->update(range);
    return line;
}

GraphicsClusterRangeItem *GraphicsScene::updateWinlocRangeItem(GraphicsClusterRangeItem *line, ClusterItem *)
{
    return line;
}

void GraphicsScene::deleteWinlocRangeItem(GraphicsClusterRangeItem *line, ClusterItem *)
{
    if (line)
        deleteSceneItem(line);
}

// Searches all items of the scene on each call, as the other look-ups here do; no index is kept
// that would have to follow insertions and deletions.
GraphicsClusterItem *GraphicsScene::findClusterItemByID(int id) const
{
    return findTopmost<GraphicsClusterItem>(items(), [id](const GraphicsClusterItem *outline) {
        return outline->getId() == id;
    });
}

GraphicsClusterItem *GraphicsScene::findClusterItemByID(ClusterItem *cluster) const
{
    return cluster ? findClusterItemByID(cluster->getItemID()) : nullptr;
}

GraphicsClusterNodeItem *GraphicsScene::findWinlocNodeByUID(const QString &uid) const
{
    return findTopmost<GraphicsClusterNodeItem>(items(), [&uid](const GraphicsClusterNodeItem *node) {
        return node->getUID() == uid;
    });
}

GraphicsClusterNodeItem *GraphicsScene::findWinlocNodeByUID(ClusterItem *item) const
{
    return item ? findWinlocNodeByUID(item->getItemUID()) : nullptr;
}

// The MAC must match as stored, including upper and lower case; no folding is done as in
// handleWinlocRangeItems.
GraphicsClusterNodeItem *GraphicsScene::findWinlocNodeByMac(const QString &mac) const
{
    return findTopmost<GraphicsClusterNodeItem>(items(), [&mac](const GraphicsClusterNodeItem *node) {
        return node->getMac() == mac;
    });
}

// The ends may be given in either order, so a line from A to B is also found by asking for B and
// A.
GraphicsClusterRangeItem *GraphicsScene::findWinlocRange(const QString &mac1, const QString &mac2) const
{
    return findTopmost<GraphicsClusterRangeItem>(items(), [&](const GraphicsClusterRangeItem *line) {
        return (line->getNode1Mac() == mac1 && line->getNode2Mac() == mac2)
               || (line->getNode1Mac() == mac2 && line->getNode2Mac() == mac1);
    });
}

GraphicsClusterRangeItem *GraphicsScene::findWinlocRange(ClusterItem *range) const
{
    return range ? findWinlocRange(range->getMacA(), range->getMacB()) : nullptr;
}

void GraphicsScene::clearWinlocItems()
{
    clearWinlocGhosts();
    // The lines go before the node markers because each was built on two of them. The potentials
    // are not included; clearWinlocPotentials removes those.
    clearWinlocRanges();
    deleteAllItemsOfType(ClusterItemType);
    deleteAllItemsOfType(ClusterNodeItemType);
}

void GraphicsScene::clearWinlocRanges()
{
    deleteAllItemsOfType(ClusterRangeItemType);
}

void GraphicsScene::clearWinlocGhosts()
{
    deleteAllItemsOfType(GhostNodeItemType);
}

void GraphicsScene::clearWinlocPotentials()
{
    deleteAllItemsOfType(PotentialNodeItemType);
}
