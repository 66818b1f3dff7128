// The floor-plan scene's commands and the items they act on: anchor markers and parent links,
// the anchor commands and sync roles, schedule connectors and their commands, zones, and the
// coverage and IT-diagram switches.

#include "graphics/graphicsscene.h"

#include "common/promptservice.h"
#include "coverage/coveragedialog.h"
#include "coverage/coveragemanager.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsscene_p.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicszoneitem.h"
#include "itdiagram/itdiagrammanager.h"
#include "itdiagram/itdiagramwidget.h"
#include "network/apiparameters.h"
#include "project/projecttokendialog.h"
#include "views/anchoreditdialog.h"
#include "views/deletedarea.h"
#include "views/nodemanager.h"
#include "views/zoneeditdialog.h"

#include <QAction>
#include <QGraphicsView>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>

using GraphicsSceneDetail::findAction;
using GraphicsSceneDetail::upperMac;

// ---------------------------------------------------------------------------------------
// Anchor items

bool GraphicsScene::belongsOnPlan(const Anchor *anchor) const
{
    // All of these must hold at once for an anchor to have a marker. When one of them changes,
    // handleAnchorItem has to run again for the anchor, because nothing in this test adds or
    // removes a marker itself.
    return m_mode != eWinlocMode && hasArea() && !anchor->isDeleted() && anchor->isShowInGraph()
           && areaUIDs.contains(anchor->getSubLocationUID());
}

// Brings the marker of one anchor in line with the model. With no marker, a visible anchor gets
// one and a hidden anchor is left alone; with a marker, a visible anchor has it moved and a hidden
// one has it deleted. Calling it again with nothing changed adds no second marker.
void GraphicsScene::handleAnchorItem(Anchor *anchor)
{
    if (!anchor)
        return;
    const bool visible = belongsOnPlan(anchor);
    if (!m_anchorItems.value(anchor->getUID())) {
        if (visible) {
            insertAnchorItem(anchor);
            // Connectors that name the anchor can reach it now. Only those: a paste of many
            // anchors must not rebuild every connector once per anchor.
            appendScheduleEdgesOf(anchor->getUID());
        }
        return;
    }
    if (visible)
        updateAnchorItem(anchor);
    else
        graphicsAnchorDelete(anchor->getUID());
}

GraphicsAnchorItem *GraphicsScene::insertAnchorItem(Anchor *anchor)
{
    if (!anchor)
        return nullptr;
    auto *item = new GraphicsAnchorItem(this, anchor);
    // The position is set before the signal is connected below, so placing a new marker is not
    // reported to the nodes model as a move by the user.
    item->setPos(mapFromModel(anchor->getPosition()));
    graphicsAnchorInsert(item);
    if (m_document)
        connect(item, &GraphicsNodeBaseItem::positionChanged, m_document->getNodesModel(),
                &NodesModel::onAnchorPositionChanged);
    return item;
}

void GraphicsScene::updateAnchorItem(Anchor *anchor)
{
    if (!anchor)
        return;
    // Moves a marker that exists and does not create one; handleAnchorItem decides between
    // creating and moving.
    GraphicsAnchorItem *item = m_anchorItems.value(anchor->getUID());
    if (!item)
        return;
    {
        // The model already holds this position: the marker must not report it back as a
        // move of its own (that would flag the anchor changed and notify again from inside
        // this notification).
        const QSignalBlocker quiet(item);
        item->setPos(mapFromModel(anchor->getPosition()));
    }
    // Called after the blocker's scope has ended, so signals sent from here on are delivered
    // again.
    item->followNotice();
}

void GraphicsScene::graphicsAnchorInsert(GraphicsAnchorItem *item)
{
    if (!item)
        return;
    const QString uid = item->getUID();
    // The table keeps one marker per UID. An older marker is taken out before it is deleted, so
    // the table does not hold a dangling pointer while the destructor runs. Inserting the same
    // marker twice just puts it back.
    if (GraphicsAnchorItem *old = m_anchorItems.take(uid)) {
        if (old != item)
            delete old;
    }
    m_anchorItems.insert(uid, item);
    if (item->scene() != this)
        addItem(item);
}

void GraphicsScene::graphicsAnchorDelete(const QString &uid)
{
    // An unknown UID returns here, so the connectors are not refreshed for an anchor that had no
    // marker.
    if (!m_anchorItems.contains(uid))
        return;
    // Taken out of the table first, then deleted, and the connectors are refreshed last: by then a
    // lookup of this UID gives null, and no connector can be hung on the deleted marker.
    delete m_anchorItems.take(uid);
    refreshScheduleEdges(false);
}

GraphicsAnchorItem *GraphicsScene::graphicsAnchorGet(const QString &uid) const
{
    return m_anchorItems.value(uid);
}

QList<GraphicsAnchorItem *> GraphicsScene::graphicsAnchorGetAll() const
{
    return m_anchorItems.values();
}

// Looks through the markers one by one and returns the first match, or null. The comparison is
// case-sensitive, so the caller must pass the address in the form getMac() gives; handleParentItem
// passes it through upperMac first.
GraphicsAnchorItem *GraphicsScene::findAnchorItemByMac(const QString &mac) const
{
    for (GraphicsAnchorItem *item : m_anchorItems) {
        if (item && item->getMac() == mac)
            return item;
    }
    return nullptr;
}

// Keeps at most one link from this marker to its parent. The child is node 1 and the parent node
// 2, so links in which this marker is node 2 belong to its children and are not touched here.
void GraphicsScene::handleParentItem(GraphicsAnchorItem *item)
{
    if (!item)
        return;
    GraphicsConnectorItem *link = nullptr;
    for (GraphicsConnectorItem *edge : item->getEdges()) {
        if (edge->type() == ConnectorItemType && edge->getNodeItem1() == item) {
            link = edge;
            break;
        }
    }
    const Anchor *anchor = item->getAnchorData();
    const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
    // Parents switched off, an anchor without a child node and a node without a parent address all
    // give an empty string. The three cases then share one path below: the old link goes and no
    // new one is made.
    const QString parentMac = m_showParents && node ? upperMac(node->getString(QStringLiteral("parent_mac_address")))
                                                    : QString();
    // The link already leads to the right parent and is kept. Both addresses go through upperMac,
    // so a difference in case alone does not cause a rebuild.
    if (link && !parentMac.isEmpty() && upperMac(link->getMac2()) == parentMac)
        return;
    // Deleting null does nothing, so no test is needed when there was no link. The old link must
    // go before the new one is added, or the marker would have two parents on the plan.
    delete link;
    if (parentMac.isEmpty())
        return;
    GraphicsAnchorItem *parentItem = findAnchorItemByMac(parentMac);
    // A parent without a marker on this plan gets no link, and neither does a node that names
    // itself as its parent.
    if (parentItem && parentItem != item)
        addItem(new GraphicsConnectorItem(item, parentItem));
}

// ---------------------------------------------------------------------------------------
// Anchor commands

Anchor *GraphicsScene::senderAnchor() const
{
    // sender() is set only while a signal is calling a slot of this object, so this gives null
    // when a slot is called directly. The dynamic_cast also gives null when the action carries
    // another kind of object.
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return nullptr;
    return dynamic_cast<Anchor *>(IProperties::fromVariant(action->data()));
}

void GraphicsScene::onAppendAnchor()
{
    auto *area = dynamic_cast<SubLocation *>(floorPlanParent());
    if (!m_document || !area || DeletedArea::refuses(dialogParent(), tr("New anchor"), area))
        return;
    NodesModel *nodes = m_document->getNodesModel();

    // Owned here until the dialog has put it into the model.
    std::unique_ptr<Anchor> anchor(new Anchor());
    anchor->setSubLocationUID(area->getString(QStringLiteral("uid")));
    const QPointF model = mapToModel(m_contextPoint);
    // Positions are stored in whole model units: a click that maps to 120.4 is stored as 120.
    anchor->insert(QStringLiteral("loc_x"), qRound(model.x()));
    anchor->insert(QStringLiteral("loc_y"), qRound(model.y()));
    const QString cell = m_gridTable ? getTableCellName(m_contextPoint) : QString();
    // With a grid shown and the click in a cell named B3, the suggested name is "Anchor B3";
    // without a cell name it is the plain "New anchor". The uniqueness check then runs on this
    // name before the dialog shows it.
    anchor->setName(cell.isEmpty() ? tr("New anchor") : tr("Anchor ") + cell);
    nodes->checkAnchorNameUniqueness(anchor.get());

    AnchorEditDialog dialog(dialogParent(), area, anchor.get());
    // When the dialog is cancelled, the unique_ptr deletes the anchor on return.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Without the release, the anchor would be deleted at the end of this method while the model
    // still holds it.
    Anchor *added = anchor.release();
    nodes->setSelectedTrackables(this, {});
    nodes->setSelectedAnchors(this, {added});
    setSceneRect(calcSceneRect());
    // Placed where the view does not reach (a far context point, coordinates typed in the
    // dialog): the plan scrolls to it.
    QGraphicsView *view = getView();
    // The marker can be missing, for example when the anchor was given a sub-location that is not
    // on this plan; then there is nothing to scroll to.
    if (GraphicsAnchorItem *item = m_anchorItems.value(added->getUID()); item && view)
        view->ensureVisible(item);
}

// Works as a toggle. An unselected anchor becomes the whole selection through the model; a
// selected one is deselected through its marker alone, so the other selected anchors stay
// selected.
void GraphicsScene::onSelectAnchor()
{
    Anchor *anchor = senderAnchor();
    if (!anchor || !m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    if (!nodes->getSelectedAnchors().contains(anchor)) {
        nodes->setSelectedAnchors(this, {anchor});
        return;
    }
    if (GraphicsAnchorItem *item = m_anchorItems.value(anchor->getUID()))
        item->setSelected(false);
}

void GraphicsScene::onEditAnchor()
{
    Anchor *anchor = senderAnchor();
    if (!anchor || !m_document)
        return;
    AnchorEditDialog dialog(dialogParent(), dynamic_cast<SubLocation *>(floorPlanParent()), anchor);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_document->getNodesModel()->updateAnchor(anchor, true);
    clearSelection();
    // Looked up by UID after the update rather than before it, since the edit may have changed
    // whether the anchor belongs on this plan. Without a marker, the selection simply stays empty.
    if (GraphicsAnchorItem *item = m_anchorItems.value(anchor->getUID())) {
        item->setSelected(true);
        item->adjustConnectors();
    }
}

void GraphicsScene::onRemoveAnchor()
{
    if (Anchor *anchor = senderAnchor())
        NodeManager::deleteAnchors(getView(), {anchor});
}

// Returns model anchors, not markers, so the list stays usable when a command makes the scene
// delete the markers. The type test is what makes the static_cast valid.
QList<Anchor *> GraphicsScene::selectedAnchors() const
{
    QList<Anchor *> anchors;
    for (QGraphicsItem *item : selectedItems()) {
        if (item->type() != AnchorItemType)
            continue;
        if (Anchor *anchor = static_cast<GraphicsAnchorItem *>(item)->getAnchorData())
            anchors.append(anchor);
    }
    return anchors;
}

void GraphicsScene::onRemoveSelectedAnchors()
{
    NodeManager::deleteAnchors(getView(), selectedAnchors());
}

// Passes the request on to the shared lock action, so a single anchor and a selection take the
// same path.
void GraphicsScene::onLockAnchor(bool lock)
{
    QAction *locking = findAction("action_set_anchors_locked");
    const auto *from = qobject_cast<const QAction *>(sender());
    if (!locking || !from)
        return;
    locking->setData(from->data());
    // The data must be set before this, since the slots run inside the emit. Emitting the signal
    // by hand, unlike trigger(), leaves the checked state of the action as it is.
    emit locking->triggered(lock);
}

void GraphicsScene::onRouterOn()
{
    onRouter(true);
}

void GraphicsScene::onRouterOff()
{
    onRouter(false);
}

void GraphicsScene::onRouter(bool on)
{
    const Anchor *anchor = senderAnchor();
    const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
    if (!node)
        return;
    // Taken before the log-in, which the node may not outlive.
    const QString mac = node->getMac();
    // The document is tested after the log-in and not before it, because the pointer is used right
    // below and the log-in comes in between.
    if (!ProjectTokenDialog::logInFirst(getView(), m_document) || !m_document)
        return;
    // Nothing changes here: the node's reported parameters change when it answers.
    ApiParameters parameters(m_document);
    parameters.asyncSendRouterParam(mac, on);
}

void GraphicsScene::onHideAnchor()
{
}

// Distributor and Master get a sync configuration with a role and a slot. Any other role removes
// the whole configuration, so a slot or sfd set earlier is lost and does not come back when the
// role is restored.
void GraphicsScene::changeSyncRole(Anchor *anchor, LSB::eRole role)
{
    if (!anchor || !m_document)
        return;
    if (role == LSB::Distributor || role == LSB::Master) {
        QVariantHash config = anchor->getSyncConfig();
        config.insert(QStringLiteral("role"), int(role));
        // The current slot is passed in, or NoSlot when there is none, and the result replaces it,
        // so a change of role may also change the slot.
        config.insert(QStringLiteral("slot"), LSB::findNewSlot(config.value(QStringLiteral("slot"), LSB::NoSlot).toInt()));
        // Only a Master without an sfd gets the default: a missing value or 0 becomes 500, while
        // 200 stays 200. A Distributor keeps whatever it had.
        if (role == LSB::Master && config.value(QStringLiteral("sfd"), 0).toInt() == 0)
            config.insert(QStringLiteral("sfd"), 500);
        anchor->setSyncConfig(config);
    } else {
        anchor->remove(QStringLiteral("sync_cfg"));
    }
    m_document->getNodesModel()->updateAnchor(anchor, false);
}

// Changes the slot alone and leaves the other keys of the configuration as they are. The slot is
// stored as given, so choosing a suitable one is up to the caller.
void GraphicsScene::changeSyncSlot(Anchor *anchor, int slot)
{
    if (!anchor || !m_document)
        return;
    QVariantHash config = anchor->getSyncConfig();
    config.insert(QStringLiteral("slot"), slot);
    anchor->setSyncConfig(config);
    m_document->getNodesModel()->updateAnchor(anchor, false);
}

// The anchors flag must match what the list really holds, because the nodes are cast down by it
// without a check: true for Anchor, false for TrackableObject.
void GraphicsScene::hideNodes(const QList<IProperties *> &nodes, bool anchors)
{
    if (!m_document || nodes.isEmpty())
        return;
    NodesModel *model = m_document->getNodesModel();
    // All nodes are flagged before the first one is reported, so whatever reacts to a report
    // already sees the whole group as hidden.
    for (IProperties *node : nodes)
        node->insert(QStringLiteral("show"), false);
    // Large groups are reported with one refresh: 9 nodes give 9 single updates, 10 nodes give one
    // refresh of the whole kind.
    if (nodes.size() >= 10) {
        if (anchors)
            model->refreshAnchors();
        else
            model->refreshTrackables();
        return;
    }
    // Each report may change the selection and delete markers: the list holds model items only.
    for (IProperties *node : nodes) {
        if (anchors)
            model->updateAnchor(static_cast<Anchor *>(node), false);
        else
            model->updateTrack(static_cast<TrackableObject *>(node), false);
    }
}

// The selection is copied into a list first, since hiding the anchors changes the selection while
// the list is being worked through.
void GraphicsScene::onHideSelectedAnchors()
{
    QList<IProperties *> anchors;
    for (Anchor *anchor : selectedAnchors())
        anchors.append(anchor);
    hideNodes(anchors, true);
}

// ---------------------------------------------------------------------------------------
// Schedule connectors

bool GraphicsScene::appendScheduleEdge(TDOAScheduleItem *item)
{
    // True means that the item has a connector on the plan, found or newly made. False means that
    // connectors are switched off or an end has no marker yet; appendScheduleEdgesOf tries again
    // when a marker appears.
    if (!item || !m_showScheduleEdges)
        return false;
    // An existing connector is only adjusted, which keeps repeated calls from stacking a second
    // one on top of it.
    if (GraphicsScheduleItem *connector = findConnectorOfEnds(item)) {
        connector->adjust();
        return true;
    }
    if (!m_document)
        return false;
    const NodesModel *nodes = m_document->getNodesModel();
    const Anchor *source = nodes->findAnchorByUID(item->getString(QStringLiteral("src_uid")));
    const Anchor *destination = nodes->findAnchorByUID(item->getString(QStringLiteral("dst_uid")));
    if (!source || !destination)
        return false;
    GraphicsAnchorItem *sourceItem = m_anchorItems.value(source->getUID());
    GraphicsAnchorItem *destinationItem = m_anchorItems.value(destination->getUID());
    if (!sourceItem || !destinationItem)
        return false;
    addScheduleEdge(item, sourceItem, destinationItem);
    return true;
}

// Does not look for an existing connector of the item; a caller must do that first, as
// appendScheduleEdge does.
GraphicsScheduleItem *GraphicsScene::addScheduleEdge(TDOAScheduleItem *item, GraphicsAnchorItem *source,
                                                     GraphicsAnchorItem *destination)
{
    auto *connector = new GraphicsScheduleItem(item, source, destination);
    addItem(connector);
    connector->adjust();
    return connector;
}

GraphicsScheduleItem *GraphicsScene::getConnector(const TDOAScheduleItem *item) const
{
    if (!item)
        return nullptr;
    // A connector hangs on the markers its item names: found there, a bulk update of
    // thousands of items (a renumbered schedule) costs no look at every item of the plan
    // per item.
    if (GraphicsScheduleItem *connector = findConnectorOfEnds(item))
        return connector;
    // One whose item names other anchors since (an edit not yet applied to the plan) still
    // hangs on the markers it had. The plan's items in stacking order cost a sort: they are
    // asked for only when more than one connector has the item.
    GraphicsScheduleItem *found = nullptr;
    for (QGraphicsItem *candidate : unorderedItems()) {
        if (candidate->type() != ScheduleItemType)
            continue;
        auto *connector = static_cast<GraphicsScheduleItem *>(candidate);
        if (connector->getScheduleItem() != item)
            continue;
        if (found)
            return topmostConnectorOf(item);
        found = connector;
    }
    return found;
}

// The first match wins, so the answer depends on the order in which getConnectors() lists the
// connectors.
GraphicsScheduleItem *GraphicsScene::topmostConnectorOf(const TDOAScheduleItem *item) const
{
    for (GraphicsScheduleItem *connector : getConnectors()) {
        if (connector->getScheduleItem() == item)
            return connector;
    }
    return nullptr;
}

// Looks only where a connector of the item should hang, and so may miss one whose item names other
// ends by now. The item must not be null; both callers test it beforehand.
GraphicsScheduleItem *GraphicsScene::findConnectorOfEnds(const TDOAScheduleItem *item) const
{
    const auto owns = [item](QGraphicsItem *candidate) {
        return candidate && candidate->type() == ScheduleItemType
               && static_cast<GraphicsScheduleItem *>(candidate)->getScheduleItem() == item;
    };
    // The connector being drawn is tried first, because its item names no destination yet and the
    // search by ends could miss it.
    if (owns(m_newObject))
        return static_cast<GraphicsScheduleItem *>(m_newObject);
    // One end is enough to find the connector, since it is in the edge list of both markers. The
    // destination is tried for the case that the source has no marker.
    for (const QString &key : {QStringLiteral("src_uid"), QStringLiteral("dst_uid")}) {
        if (const GraphicsAnchorItem *end = m_anchorItems.value(item->getString(key))) {
            for (GraphicsConnectorItem *edge : end->getEdges()) {
                if (owns(edge))
                    return static_cast<GraphicsScheduleItem *>(edge);
            }
        }
    }
    return nullptr;
}

void GraphicsScene::appendScheduleEdgesOf(const QString &anchorUid)
{
    if (!m_document || !m_showScheduleEdges || m_mode == eWinlocMode)
        return;
    const QString src = QStringLiteral("src_uid");
    const QString dst = QStringLiteral("dst_uid");
    const TDOAScheduleView *view = m_document->getTDOAModel()->getScheduleView();
    // Walks the schedule once for one anchor. Items whose other end has no marker yet are refused
    // by appendScheduleEdge and get their connector when that marker is added.
    for (TDOAScheduleItem *item : *view) {
        if (item->getString(src) == anchorUid || item->getString(dst) == anchorUid)
            appendScheduleEdge(item);
    }
}

// Hangs an existing connector on the markers its item names now. A null item passes through
// without effect: getConnector finds nothing and appendScheduleEdge refuses it.
void GraphicsScene::updateScheduleEdge(TDOAScheduleItem *item)
{
    GraphicsScheduleItem *connector = getConnector(item);
    if (!connector) {
        appendScheduleEdge(item);
        return;
    }
    GraphicsAnchorItem *source = m_anchorItems.value(item->getString(QStringLiteral("src_uid")));
    GraphicsAnchorItem *destination = m_anchorItems.value(item->getString(QStringLiteral("dst_uid")));
    // The old ends must let go before they are overwritten below, or they would keep an edge that
    // no longer belongs to them. When A to B becomes B to C, A drops the connector, B keeps it and
    // C gains it in the next loop.
    for (GraphicsAnchorItem *end : {connector->getNodeItem1(), connector->getNodeItem2()}) {
        if (end && end != source && end != destination)
            end->removeEdge(connector);
    }
    connector->setNodeItem1(source);
    connector->setNodeItem2(destination);
    for (GraphicsAnchorItem *end : {source, destination}) {
        // The test keeps a marker from listing the connector twice. When A to B is swapped to B to
        // A, neither edge list changes; only the two node pointers trade places.
        if (end && !end->getEdges().contains(connector))
            end->appendEdge(connector);
    }
    connector->adjust();
}

// Runs over a separate list, so deleting connectors does not disturb the loop.
void GraphicsScene::clearScheduleEdges()
{
    for (GraphicsScheduleItem *connector : connectorsNewestFirst())
        deleteSceneItem(connector);
}

QList<GraphicsScheduleItem *> GraphicsScene::connectorsNewestFirst() const
{
    QList<GraphicsScheduleItem *> connectors;
    for (QGraphicsItem *item : unorderedItems()) {
        if (item->type() == ScheduleItemType)
            connectors.append(static_cast<GraphicsScheduleItem *>(item));
    }
    // unorderedItems() promises no order, so the highest serial is sorted to the front: serials 3,
    // 7, 5 come out as 7, 5, 3.
    std::sort(connectors.begin(), connectors.end(), [](const GraphicsScheduleItem *a, const GraphicsScheduleItem *b) {
        return a->getStackingSerial() > b->getStackingSerial();
    });
    return connectors;
}

bool GraphicsScene::isScheduleAvailable(bool warn)
{
    // Without a document the answer is true and no message appears, so true alone does not prove
    // that there is a document.
    if (!m_document || m_document->getTDOAModel()->getSelectedSchedule())
        return true;
    if (warn) {
        PromptService::getInstance()->message(QMessageBox::Warning, dialogParent(), tr("Schedule status..."),
                                              tr("Schedule is not selected!"), QMessageBox::Cancel);
    }
    return false;
}

// Starts a connector at the anchor with its destination still open. It is kept in m_newObject, and
// any earlier unfinished object is deleted first, so there is one at a time.
GraphicsScheduleItem *GraphicsScene::createNewConnectorWithSrcAnchor(Anchor *anchor)
{
    GraphicsAnchorItem *anchorItem = anchor ? m_anchorItems.value(anchor->getUID()) : nullptr;
    if (!anchorItem)
        return nullptr;
    deleteNewObject();
    auto *connector = new GraphicsScheduleItem(nullptr, nullptr, nullptr);
    m_newObject = connector;
    addItem(connector);
    connector->setPos(anchorItem->pos());
    connector->setNodeItem1(anchorItem);
    // Both ends start on the source marker, which gives the connector a valid marker at each end
    // until a destination is chosen. The marker still lists it as one edge.
    connector->setNodeItem2(anchorItem);
    connector->setSourcePoint(anchorItem->pos());
    connector->setDestPoint(anchorItem->pos());
    anchorItem->appendEdge(connector);
    auto *item = new TDOAScheduleItem(nullptr);
    // Only the source is filled in; the item has no dst_uid until a destination is picked.
    item->insert(QStringLiteral("src_uid"), anchor->getUID());
    connector->setScheduleItem(item);
    // Until the TDOA model takes it, abandoning the connector deletes the item too.
    connector->setOwnsScheduleItem(true);
    connector->setCurrentMode(GraphicsScheduleItem::DestinationLoose);
    return connector;
}

GraphicsScheduleItem *GraphicsScene::createNewConnectorWithSrcAnchor(GraphicsAnchorItem *item)
{
    return item ? createNewConnectorWithSrcAnchor(item->getAnchorData()) : nullptr;
}

TDOAScheduleItem *GraphicsScene::senderScheduleItem() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    return action ? dynamic_cast<TDOAScheduleItem *>(IProperties::fromVariant(action->data())) : nullptr;
}

void GraphicsScene::onShowConnectors(bool show)
{
    // Set before the refresh, because appendScheduleEdge refuses to add connectors while the flag
    // is off.
    m_showScheduleEdges = show;
    refreshScheduleEdges(false);
}

void GraphicsScene::onLockConnectors()
{
    m_connectorsLocked = senderChecked();
    updateScheduleEdgeActions();
}

void GraphicsScene::onChangeConnectorAdditionMode(bool on)
{
    m_globalConnectorEdition = on;
    // An unfinished connector is dropped when the mode is switched in either direction, so a new
    // one must be created after the switch, as onAddConnector does.
    deleteNewObject();
    // The scene's node manager blocks the anchors while this mode, or another edit mode,
    // is on.
}

void GraphicsScene::onRemoveSelectedConnectors()
{
    deleteNewObject();
    if (!m_document)
        return;
    TDOAModel *tdoa = m_document->getTDOAModel();
    // A copy of the selection, which is cleared below before the items are removed; the loop needs
    // the list to survive that.
    const QList<TDOAScheduleItem *> selected = tdoa->getSelectedScheduleItems();
    if (selected.isEmpty())
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, dialogParent(), tr("Deleting..."),
        tr("Do you want to delete %Ln selected connectors?", nullptr, selected.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Cleared before the removal, so the selection does not go on holding items that are being
    // removed.
    tdoa->selectScheduleItems({});
    for (TDOAScheduleItem *item : selected)
        tdoa->removeScheduleItem(item);
}

void GraphicsScene::onSwapSelectedConnectors()
{
    deleteNewObject();
    if (!m_document)
        return;
    TDOAModel *tdoa = m_document->getTDOAModel();
    for (TDOAScheduleItem *item : tdoa->getSelectedScheduleItems()) {
        // The item is changed first and reported afterwards, so those who are told about it read
        // the new direction.
        item->swap();
        tdoa->updateScheduleItem(item);
    }
}

void GraphicsScene::onAddConnector()
{
    if (!isScheduleAvailable(true))
        return;
    Anchor *anchor = senderAnchor();
    if (!anchor)
        return;
    setConnectorAdditionMode(true);
    if (GraphicsScheduleItem *connector = createNewConnectorWithSrcAnchor(anchor)) {
        // The loose end starts where the context menu was opened, not on the anchor, so the
        // connector has a visible length at once.
        connector->setDestPoint(m_contextPoint);
        connector->adjust();
    }
}

void GraphicsScene::onSelectConnector()
{
    TDOAScheduleItem *item = senderScheduleItem();
    if (!item || !m_document)
        return;
    TDOAModel *tdoa = m_document->getTDOAModel();
    // A toggle like onSelectAnchor: an unselected item becomes the whole selection, while a
    // selected one is deselected through its connector and leaves the others selected.
    if (!tdoa->getSelectedScheduleItems().contains(item)) {
        tdoa->selectScheduleItems({item});
    } else if (GraphicsScheduleItem *connector = getConnector(item)) {
        connector->setSelected(false);
    }
}

void GraphicsScene::onSwapConnector()
{
    TDOAScheduleItem *item = senderScheduleItem();
    if (!item || !m_document)
        return;
    deleteNewObject();
    item->swap();
    m_document->getTDOAModel()->updateScheduleItem(item);
}

void GraphicsScene::onRemoveConnector()
{
    TDOAScheduleItem *item = senderScheduleItem();
    if (!item || !m_document)
        return;
    // Runs before the question, so an unfinished connector is gone even when the answer is No.
    deleteNewObject();
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, dialogParent(), tr("Deleting..."),
        tr("Do you want to delete selected connector (slot: %1)?").arg(item->getSlot()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_document->getTDOAModel()->removeScheduleItem(item);
}

// ---------------------------------------------------------------------------------------
// Zones

GraphicsZoneItem *GraphicsScene::insertZoneItem(Zone *zone)
{
    if (!zone)
        return nullptr;
    // Removes the item this zone may already have, so that a zone is drawn once and the table
    // entry below does not replace one still in the scene.
    deleteZoneItem(zone);
    auto *item = new GraphicsZoneItem(this, zone);
    // Entering the scene is no move of the user's.
    item->setFlag(QGraphicsItem::ItemSendsGeometryChanges, false);
    addItem(item);
    m_zoneItems.insert(zone, item);
    item->setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
    return item;
}

void GraphicsScene::deleteZoneItem(Zone *zone)
{
    if (GraphicsZoneItem *item = m_zoneItems.value(zone))
        deleteSceneItem(item);
}

void GraphicsScene::onShowZones()
{
    m_showZones = senderChecked();
    refreshZones(true);
    setSceneRect(calcSceneRect());
}

GraphicsZoneItem *GraphicsScene::senderZoneItem() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return nullptr;
    // This pointer may be stale, so it is only compared with the items in the table and not
    // followed. The pointer returned is the one from the table.
    QGraphicsItem *item = action->data().value<QGraphicsItem *>();
    // The menu may outlive the item: only a zone item still in the table counts.
    for (GraphicsZoneItem *zoneItem : qAsConst(m_zoneItems)) {
        if (zoneItem == item)
            return zoneItem;
    }
    return nullptr;
}

void GraphicsScene::onAppendZone()
{
    if (DeletedArea::refuses(dialogParent(), tr("New zone"), floorPlanParent()))
        return;
    // No zone is created here; the scene only notes that the next new object is to be a zone.
    setNewObjectType(ZoneItemType);
}

void GraphicsScene::onSelectZone()
{
    GraphicsZoneItem *item = senderZoneItem();
    if (!item)
        return;
    if (item->isSelected()) {
        item->setSelectable(false);
        return;
    }
    clearSelection();
    // Qt ignores setSelected(true) on an item that is not selectable, so the order of these two
    // calls matters.
    item->setSelectable(true);
    item->setSelected(true);
}

void GraphicsScene::onRemoveZone()
{
    GraphicsZoneItem *item = senderZoneItem();
    // An action that carries no zone item falls back to the selection. Only the first selected
    // zone found is taken, even when several are selected.
    if (!item) {
        for (QGraphicsItem *selected : selectedItems()) {
            if (selected->type() == ZoneItemType) {
                item = static_cast<GraphicsZoneItem *>(selected);
                break;
            }
        }
    }
    Zone *zone = item ? item->getData() : nullptr;
    if (!zone || !m_document)
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, dialogParent(), tr("Deleting..."),
        tr("Do you want to delete selected item") + QStringLiteral(" (") + zone->getName() + QStringLiteral(")?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_document->getZoneModel()->removeZone(zone);
}

void GraphicsScene::onZoneProperties()
{
    GraphicsZoneItem *item = senderZoneItem();
    Zone *zone = item ? item->getData() : nullptr;
    if (!zone || !m_document)
        return;
    ZoneEditDialog dialog(dialogParent(), m_document, zone);
    // The model is told only after the dialog is accepted; cancelling reports nothing.
    if (dialog.exec() == QDialog::Accepted)
        m_document->getZoneModel()->updateZone(zone);
}

// ---------------------------------------------------------------------------------------
// Coverage and IT diagram

void GraphicsScene::onShowCoverage()
{
    if (!m_coverageManager)
        return;
    // Showing and editing exclude each other: switching the edit action off refreshes.
    QAction *edit = findAction("action_edit_coverage");
    if (senderChecked() && edit && edit->isChecked())
        edit->setChecked(false);
    else
        m_coverageManager->refresh(true);
    setSceneRect(calcSceneRect());
}

void GraphicsScene::onEditCoverage()
{
    QGraphicsView *view = getView();
    if (!view)
        return;
    if (auto *edit = qobject_cast<QAction *>(sender())) {
        const bool on = edit->isChecked();
        CoverageDialog *dialog = view->findChild<CoverageDialog *>();
        if (on && !dialog) {
            dialog = new CoverageDialog(view);
            // A result other than 0 marks the panel as open, because reject() sets it to 0. When
            // the user closes the panel, the edit action is switched off with the result already
            // 0, and the test below then skips a second reject().
            dialog->setResult(1);
            connect(dialog, &QDialog::rejected, edit, [edit] { edit->setChecked(false); });
            dialog->show();
            // The node manager and the coverage manager trade places as event filter, so that only
            // one of the two handles the scene's events. Switching off makes the same trade in
            // reverse.
            removeEventFilter(m_nodeManager);
            installEventFilter(m_coverageManager);
        } else if (!on) {
            if (dialog && dialog->result() != 0) {
                dialog->reject();
                if (dialog->result() != 0) {
                    // The panel stays open (its changes were neither kept nor dropped):
                    // editing goes on, and switching the action on again says so.
                    edit->setChecked(true);
                    return;
                }
            }
            removeEventFilter(m_coverageManager);
            installEventFilter(m_nodeManager);
        }
        QAction *show = findAction("action_show_coverage");
        // Keeps showing the opposite of editing: editing on with showing on switches showing off,
        // and editing off with showing off switches it back on. If they already differ, nothing is
        // touched.
        if (show && show->isChecked() == on)
            show->setChecked(!on);
        m_coverageManager->refresh(true);
        if (m_document)
            m_document->getNodesModel()->blockAnchors(on);
    }
    m_itDiagramManager->updateEditAction(m_floorPlan);
}

void GraphicsScene::onShowDiagram()
{
    QAction *edit = findAction("action_edit_diagram");
    // Switching the diagram on while it is being edited ends the editing, which brings its own
    // refresh. In the other cases the refresh is made here.
    if (senderChecked() && edit && edit->isChecked())
        edit->setChecked(false);
    else
        m_itDiagramManager->refresh(true);
    setSceneRect(calcSceneRect());
}

void GraphicsScene::onEditDiagram()
{
    QGraphicsView *view = getView();
    if (!view)
        return;
    if (auto *edit = qobject_cast<QAction *>(sender())) {
        const bool on = edit->isChecked();
        QAction *show = findAction("action_show_diagram");
        if (on) {
            auto *panel = new ITDiagramWidget(view);
            connect(panel, &QDialog::rejected, edit, [edit] { edit->setChecked(false); });
            panel->show();
            removeEventFilter(m_nodeManager);
            installEventFilter(m_itDiagramManager);
            // Either branch leads to a refresh: onShowDiagram makes it when the show action is
            // switched off, and it is called directly when that action is missing or already off.
            if (show && show->isChecked())
                show->setChecked(false);
            else
                m_itDiagramManager->refresh(true);
        } else {
            // The rejected signal sets the edit action to unchecked, which it already is here.
            // QAction reports only real changes, so this does not call the slot again.
            if (ITDiagramWidget *panel = view->findChild<ITDiagramWidget *>())
                panel->reject();
            removeEventFilter(m_itDiagramManager);
            installEventFilter(m_nodeManager);
            // The diagram stays visible after editing. If the show action is off, it is switched
            // on and onShowDiagram refreshes; the edit action is unchecked by then, so that method
            // does not try to end the editing again.
            if (!show || show->isChecked())
                m_itDiagramManager->refresh(true);
            else
                show->setChecked(true);
        }
        if (m_document)
            m_document->getNodesModel()->blockAnchors(on);
    }
    if (m_coverageManager)
        m_coverageManager->updateEditAction(m_floorPlan);
}
