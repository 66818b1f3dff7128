// The floor-plan scene's selection, followed in both directions between the canvas and the
// nodes model, and the model notifications of anchors, trackables, zones, schedule items and
// WIN clusters.

#include "graphics/graphicsscene.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsclusteritem.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsclusterrangeitem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicszoneitem.h"
#include "sync/neighborshandler.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QGraphicsView>
#include <QScopedValueRollback>
#include <QSet>

// ---------------------------------------------------------------------------------------
// Selection

void GraphicsScene::onSelectionChanged()
{
    const QList<QGraphicsItem *> selected = selectedItems();

    if (m_mode == eWinlocMode) {
        WinLocModule *winloc = WinLocModule::GetInstance();
        if (!winloc)
            return;
        QList<ClusterItem *> records;
        for (QGraphicsItem *item : selected) {
            if (item->type() == ClusterNodeItemType) {
                if (auto *node = dynamic_cast<GraphicsNodeBaseItem *>(item))
                    winloc->findItemsByUID(node->getUID(), winloc->getCurrentRoot(), records);
            } else if (item->type() == ClusterRangeItemType) {
                if (auto *range = dynamic_cast<GraphicsClusterRangeItem *>(item))
                    records.append(winloc->getRangesByNodes(range->getNode1Mac(), range->getNode2Mac(), false));
            } else if (item->type() == ClusterItemType) {
                if (auto *cluster = dynamic_cast<GraphicsClusterItem *>(item)) {
                    if (ClusterItem *record = winloc->findItemByID(cluster->getId(), winloc->getCurrentRoot()))
                        records.append(record);
                }
            }
        }
        winloc->setSelection(this, records);
        return;
    }

    QList<Anchor *> anchors;
    QList<TDOAScheduleItem *> scheduleItems;
    QList<TrackableObject *> trackables;
    for (QGraphicsItem *item : selected) {
        if (item->type() == AnchorItemType) {
            if (Anchor *anchor = static_cast<GraphicsAnchorItem *>(item)->getAnchorData())
                anchors.append(anchor);
        } else if (item->type() == ScheduleItemType) {
            if (auto *connector = dynamic_cast<GraphicsScheduleItem *>(item)) {
                if (TDOAScheduleItem *scheduleItem = connector->getScheduleItem())
                    scheduleItems.append(scheduleItem);
            }
        } else if (item->type() == TrackItemType) {
            if (TrackableObject *trackable = static_cast<GraphicsTrackItem *>(item)->getTrackData())
                trackables.append(trackable);
        }
    }

    selectDataNodes(anchors, trackables);
    if (m_document) {
        // The model announces this selection too; the scene made it and need not follow it.
        setScheduleEdgeEventConnected(false);
        if (m_showScheduleEdges)
            m_document->getTDOAModel()->selectScheduleItems(scheduleItems);
        updateScheduleEdges();
        setScheduleEdgeEventConnected(true);
    }
    updateScheduleEdgeActions();
}

void GraphicsScene::selectDataNodes(const QList<Anchor *> &anchors, const QList<TrackableObject *> &trackables)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();

    setAnchorEventConnected(false);
    nodes->setSelectedAnchors(this, anchors);
    setAnchorEventConnected(true);
    finishPendingMarkers();
    followAnchorSelection();
    updateAnchorActions();

    setTrackEventConnected(false);
    nodes->setSelectedTrackables(this, trackables);
    setTrackEventConnected(true);
}

void GraphicsScene::selectGraphicsNodes(const IProperties *focus)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();

    QString focusUid;
    if (dynamic_cast<const Anchor *>(focus) || dynamic_cast<const TrackableObject *>(focus))
        focusUid = focus->getString(QStringLiteral("uid"));

    QSet<QString> selectedUids;
    for (const Anchor *anchor : nodes->getSelectedAnchors())
        selectedUids.insert(anchor->getUID());
    for (const TrackableObject *trackable : nodes->getSelectedTrackables())
        selectedUids.insert(trackable->getUID());

    // The markers of the model's selection. Only the items whose selection changes are
    // touched: a pass over every item of a plan of thousands, in stacking order, would cost
    // more than the selection itself.
    QSet<QGraphicsItem *> wanted;
    for (const QString &uid : qAsConst(selectedUids)) {
        if (GraphicsAnchorItem *marker = m_anchorItems.value(uid))
            wanted.insert(marker);
        if (GraphicsTrackItem *marker = m_trackItems.value(uid))
            wanted.insert(marker);
    }
    bool changed = false;
    const bool wasBlocked = blockSignals(true);
    for (QGraphicsItem *item : selectedItems()) {
        if (!wanted.contains(item)) {
            item->setSelected(false);
            changed = true;
        }
    }
    QList<QGraphicsItem *> newlySelected;
    for (QGraphicsItem *item : qAsConst(wanted)) {
        if (item->scene() == this && !item->isSelected())
            newlySelected.append(item);
    }
    // A marker selected comes to the top and sends the one raised before back: several are
    // selected in stacking order, the highest first, so that the lowest ends on top.
    if (newlySelected.size() > 1) {
        const QSet<QGraphicsItem *> pending(newlySelected.cbegin(), newlySelected.cend());
        newlySelected.clear();
        for (QGraphicsItem *item : items(Qt::DescendingOrder)) {
            if (pending.contains(item))
                newlySelected.append(item);
        }
    }
    for (QGraphicsItem *item : qAsConst(newlySelected)) {
        // A hidden item cannot be selected.
        if (item->type() == TrackItemType && !item->isVisible())
            item->setVisible(true);
        item->setSelected(true);
        changed = true;
    }
    QGraphicsItem *focusItem = nullptr;
    if (!focusUid.isEmpty()) {
        focusItem = m_anchorItems.value(focusUid);
        if (!focusItem)
            focusItem = m_trackItems.value(focusUid);
        if (!wanted.contains(focusItem))
            focusItem = nullptr;
    }
    blockSignals(wasBlocked);

    if (focusItem) {
        if (QGraphicsView *view = getView())
            view->ensureVisible(focusItem, 50, 50);
    }
    updateAnchorActions();
    emit RegroupNodes();
    // The items whose selection changed repaint themselves; the rest of the plan only when
    // the selection did change.
    if (changed)
        update();
}

void GraphicsScene::followAnchorSelection()
{
    // Each marker draws its own selection; between the markers, the hop map links the
    // selected ones.
    NeighborsHandler::GetInstance()->updateScene(this);
}

void GraphicsScene::updateScheduleEdges()
{
    for (GraphicsScheduleItem *connector : getConnectors())
        connector->update();
}

void GraphicsScene::selectScheduleEdges()
{
    if (!m_document)
        return;
    const bool wasBlocked = blockSignals(true);
    const QList<TDOAScheduleItem *> selected = m_document->getTDOAModel()->getSelectedScheduleItems();
    for (GraphicsScheduleItem *connector : getConnectors()) {
        if (!connector->getScheduleItem())
            continue;
        connector->setSelected(selected.contains(connector->getScheduleItem()));
        connector->update();
    }
    blockSignals(wasBlocked);
}

// ---------------------------------------------------------------------------------------
// Model notifications

void GraphicsScene::onNotifyAnchorEvent(eNotify code, Anchor *anchor)
{
    if (m_mode != eNormalMode)
        return;
    // An edit met by a reload still making its markers: the reload ends first, as it would
    // have had it been made at once. A selection emptied (a closing project empties it before
    // it goes) selects none of the markers still to make, and those made are fresh from the
    // model: the slices go on, or stop as the project goes.
    const bool selectionEmptied =
            code == Select && m_document && m_document->getNodesModel()->getSelectedAnchors().isEmpty();
    if (code != Refresh && code != Clear && !selectionEmptied)
        finishPendingMarkers();
    switch (code) {
    case Select:
        selectGraphicsNodes(anchor);
        // Markers still to be made are linked when the last slice is made.
        if (!hasPendingMarkers())
            followAnchorSelection();
        break;
    case Insert:
        handleAnchorItem(anchor);
        refreshParentItems();
        ++m_changeCounter;
        updateAnchorActions();
        break;
    case Remove:
        if (!anchor)
            return;
        graphicsAnchorDelete(anchor->getUID());
        refreshParentItems();
        ++m_changeCounter;
        updateAnchorActions();
        break;
    case Update: {
        if (!anchor)
            return;
        const GraphicsAnchorItem *before = m_anchorItems.value(anchor->getUID());
        const QPointF previous = before ? mapToModel(before->pos()) : QPointF();
        // No rename question while the user is dragging the marker.
        const bool dragged = before && mouseGrabberItem() == before;
        {
            // The overlap list of the marker's tool tip reads the whole plan: on a plan of
            // thousands of markers, updates from the stream leave it to the pointer's entry.
            const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
            handleAnchorItem(anchor);
        }
        if (before) {
            if (!dragged)
                updateGridCell(anchor, previous);
            if (GraphicsAnchorItem *item = m_anchorItems.value(anchor->getUID()))
                handleParentItem(item);
        }
        ++m_changeCounter;
        updateAnchorActions();
        break;
    }
    case Clear:
        // Sent before the anchors are destroyed: no item may keep pointing at one. The object
        // being drawn may hang on an anchor marker and goes first.
        dropPendingMarkers();
        clearScheduleEdges();
        deleteNewObject();
        graphicsAnchorDeleteAll();
        while (QGraphicsItem *link = anyItemOfType(ConnectorItemType))
            deleteSceneItem(link);
        updateAnchorActions();
        break;
    case Refresh:
        for (QGraphicsItem *item : selectedItems())
            item->setSelected(false);
        clearScheduleEdges();
        reloadAnchorMarkers();
        updateAnchorActions();
        break;
    }
}

void GraphicsScene::onNotifyTrackableEvent(eNotify code, TrackableObject *trackable)
{
    if (m_mode != eNormalMode)
        return;
    switch (code) {
    case Select:
        selectGraphicsNodes(trackable);
        break;
    case Insert:
    case Update: {
        // As for anchors: the overlap list of a stationary tag's tool tip waits for the pointer.
        const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
        handleTrackItem(trackable, false);
        break;
    }
    case Remove:
        removeTrackItem(trackable);
        break;
    case Clear:
        // Sent before the trackables are destroyed: nothing may keep pointing at one.
        clearTrackItems();
        break;
    case Refresh:
        refreshTrackItems(true);
        break;
    }
}

void GraphicsScene::onNotifyZoneEvent(eNotify code, Zone *zone)
{
    switch (code) {
    case Insert:
        // A zone of another area, or one that travels with a trackable, has no place here.
        if (zone && !zone->isDynamic() && hasArea()
            && (zone->getSubLocationUID().isEmpty() || areaUIDs.contains(zone->getSubLocationUID())))
            insertZoneItem(zone);
        break;
    case Remove:
        deleteZoneItem(zone);
        break;
    case Clear:
        // Sent right before the zones are destroyed: no item may outlive its zone.
        deleteZoneItems();
        break;
    case Refresh:
        refreshZones(true);
        break;
    default:
        // An item reads its zone on every paint, but for its label; a reshape in progress must
        // not be rebuilt. It is drawn anew: no change of its own tells the views.
        if (GraphicsZoneItem *item = m_zoneItems.value(zone)) {
            item->updateText();
            item->update();
        }
        break;
    }
}

void GraphicsScene::onNotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item)
{
    if (m_mode != eNormalMode)
        return;
    switch (code) {
    case Select:
        selectScheduleEdges();
        break;
    case Insert:
        appendScheduleEdge(item);
        break;
    case Remove:
        if (GraphicsScheduleItem *connector = getConnector(item))
            deleteSceneItem(connector);
        break;
    case Update:
        updateScheduleEdge(item);
        break;
    case Clear:
        clearScheduleEdges();
        break;
    case Refresh:
        refreshScheduleEdges(false);
        break;
    }
}

void GraphicsScene::onNotifyClusterEvent(QObject *sender, eNotify code, ClusterItem *item)
{
    if (m_mode != eWinlocMode)
        return;
    switch (code) {
    case Select:
        selectWinLocItems();
        return;
    case Refresh:
        refresh(true);
        return;
    case Clear:
        clearWinlocItems();
        clearWinlocPotentials();
        return;
    default:
        break;
    }
    if (!item)
        return;
    ++m_changeCounter;
    if (sender == this)
        return;
    if (code == Insert || code == Remove)
        handleWinlocItems();
    else if (code == Update)
        updateWinlocItem(item);
}

void GraphicsScene::onPositionChanged(TrackableObject *trackable)
{
    if (!trackable || !m_document || m_mode == eWinlocMode)
        return;
    handleTrackItem(trackable, true);
    if (m_pinItem && m_pinItem->getTarget() == trackable)
        m_pinItem->adjust();
}

void GraphicsScene::onUserBadgeChanged(TrackableObject *trackable)
{
    if (m_pinItem)
        m_pinItem->setTarget(trackable);
    // The badge's marker gains the user icon and the one before loses it.
    for (GraphicsTrackItem *marker : qAsConst(m_trackItems))
        marker->badgeChanged();
}
