// The floor-plan scene's construction and binding: the document and the floor plan, the wiring of
// shared actions and model signals, the refreshes of the item families and the item look-ups.
// The scene's other jobs live in the graphicsscene_*.cpp files beside this one.

#include "graphics/graphicsscene.h"
#include "graphics/graphicsscene_p.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "coverage/coveragedialog.h"
#include "coverage/coveragemanager.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/iplaceitem.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicssizeitem.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicszoneitem.h"
#include "itdiagram/itdiagrammanager.h"
#include "itdiagram/itdiagramwidget.h"
#include "network/apiparameters.h"
#include "sync/neighborshandler.h"
#include "views/anchoreditdialog.h"
#include "views/nodemanager.h"
#include "views/zoneeditdialog.h"
#include "winloc/clusteritem.h"
#include "winloc/graphicsclusternodeitem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QSet>
#include <QVector>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using GraphicsSceneDetail::findAction;
using GraphicsSceneDetail::upperMac;

namespace {

// Connects or disconnects one action signal to a scene slot; on connecting, copies whether
// the action is on into flag (when given). Unregistered actions are skipped.
template <typename Signal, typename Slot>
void wireAction(GraphicsScene *scene, bool connected, const char *name, Signal signal, Slot slot,
                bool *flag = nullptr)
{
    QAction *action = findAction(name);
    if (!action)
        return;
    if (connected) {
        QObject::connect(action, signal, scene, slot, Qt::UniqueConnection);
        if (flag)
            *flag = action->isChecked();
    } else {
        QObject::disconnect(action, signal, scene, slot);
    }
}

template <typename Sender, typename Signal, typename Slot>
void wireModel(GraphicsScene *scene, bool connected, Sender *sender, Signal signal, Slot slot)
{
    if (!sender)
        return;
    if (connected)
        QObject::connect(sender, signal, scene, slot, Qt::UniqueConnection);
    else
        QObject::disconnect(sender, signal, scene, slot);
}

template <typename Key, typename Item>
void removeValue(QHash<Key, Item *> &table, Item *item)
{
    for (auto it = table.begin(); it != table.end();) {
        if (it.value() == item)
            it = table.erase(it);
        else
            ++it;
    }
}

} // namespace

GraphicsScene::GraphicsScene(QObject *parent)
    : QGraphicsScene(parent)
{
    load(nullptr);

    setSceneRect(-500, -500, 1000, 1000);
    setBackgroundBrush(QBrush(Qt::darkGray, Qt::SolidPattern));

    connect(this, &QGraphicsScene::selectionChanged, this, &GraphicsScene::onSelectionChanged);
    connect(VornSetting::getInstance(), &VornSetting::SettingChanged, this, &GraphicsScene::onSettingChanged);

    m_repaintTimer.setParent(this);
    m_repaintTimer.setObjectName(QStringLiteral("repaintTimer"));
    connect(&m_repaintTimer, &QTimer::timeout, this, &GraphicsScene::onTimer);
    m_repaintTimer.setInterval(1000);
    m_repaintTimer.start();

    // At construction the capacity is the preference itself; a later change adds one.
    const int tracing = VornSetting::getInstance()->getInt(QStringLiteral("tko_tracing"), 5);
    if (tracing >= 0 && tracing != GraphicsTraceItem::_CAPACITY)
        GraphicsTraceItem::_CAPACITY = tracing;

    if (WinLocModule *winloc = WinLocModule::GetInstance()) {
        connect(winloc, &WinLocModule::NotifyClustersEvent, this, &GraphicsScene::onNotifyClusterEvent);
        connect(winloc, &WinLocModule::CalculateFinish, this, &GraphicsScene::onWinLocCalcFinished);
        connect(winloc, &WinLocModule::RefreshClusterItem, this, &GraphicsScene::onWinLocRefreshClusterItem);
    }

    m_groupManager = new GraphicsGroupManager(this);
    connect(this, &GraphicsScene::RegroupNodes, this, &GraphicsScene::onNodesRegroup);
    connect(m_groupManager, &GraphicsGroupManager::RepaintNodes, this, &GraphicsScene::onUpdateNodes,
            Qt::BlockingQueuedConnection);

    connect(NeighborsHandler::GetInstance(), &NeighborsHandler::NeighborsModeChanged, this,
            &GraphicsScene::onNeighborsModeChanged);

    m_groupManager->start(QThread::InheritPriority);
    m_groupManager->setPriority(QThread::LowestPriority);

    m_coverageManager = new CoverageManager(this, this);
    m_itDiagramManager = new ITDiagramManager(this, this);
    m_nodeManager = new NodeManager(this);
    connect(m_nodeManager, &NodeManager::RefreshScene, this, &GraphicsScene::onRefreshWeak);
    installEventFilter(m_nodeManager);

    updateScheduleEdgeActions();
}

GraphicsScene::~GraphicsScene()
{
    disconnect(this, nullptr, this, nullptr);

    // A pass may be blocked in its delivery to this scene: waiting for the thread on the GUI
    // thread would never return. The delivery is dropped instead (deleting the posted call
    // releases the worker), as often as needed until the thread has ended, since a delivery
    // can still be on its way while the connection goes.
    m_groupManager->stop();
    disconnect(m_groupManager, &GraphicsGroupManager::RepaintNodes, this, &GraphicsScene::onUpdateNodes);
    do {
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    } while (!m_groupManager->wait(10));

    m_repaintTimer.stop();
    // Items go before the map and the tables they point into.
    m_anchorItems.clear();
    m_trackItems.clear();
    m_groupItems.clear();
    m_zoneItems.clear();
    m_imageItem = nullptr;
    m_pinItem = nullptr;
    m_newObject = nullptr;
    // The coverage editor keeps a table of its shapes and follows the selection: it goes
    // first, so that no shape deleted below reaches it.
    delete m_coverageManager;
    m_coverageManager = nullptr;
    clear();
}

// ---------------------------------------------------------------------------------------
// Binding

void GraphicsScene::setDocument(Document *document)
{
    setCommonActionsConnected(false);
    if (m_document)
        setAnchorEventConnected(false);
    setAnchorActionsConnected(false);
    if (m_document)
        setZoneEventConnected(false);
    setZoneActionsConnected(false);
    setScheduleEdgeActionsConnected(false);
    if (m_document) {
        setScheduleEdgeEventConnected(false);
        NodesModel *nodes = m_document->getNodesModel();
        setTrackEventConnected(false);
        disconnect(nodes, &NodesModel::PositionChanged, this, &GraphicsScene::onPositionChanged);
        disconnect(nodes, &NodesModel::UserBadgeChanged, this, &GraphicsScene::onUserBadgeChanged);
    }

    m_document = document;

    if (m_document) {
        NodesModel *nodes = m_document->getNodesModel();
        connect(nodes, &NodesModel::PositionChanged, this, &GraphicsScene::onPositionChanged, Qt::UniqueConnection);
        connect(nodes, &NodesModel::UserBadgeChanged, this, &GraphicsScene::onUserBadgeChanged,
                Qt::UniqueConnection);
    }

    // Made once and kept: a second binding adds nothing.
    wireAction(this, true, "action_show_coverage", &QAction::toggled, &GraphicsScene::onShowCoverage);
    wireAction(this, true, "action_edit_coverage", &QAction::toggled, &GraphicsScene::onEditCoverage);
    wireAction(this, true, "action_show_diagram", &QAction::toggled, &GraphicsScene::onShowDiagram);
    wireAction(this, true, "action_edit_diagram", &QAction::toggled, &GraphicsScene::onEditDiagram);

    setCommonActionsConnected(true);
    setAnchorEventConnected(true);
    setAnchorActionsConnected(true);
    setZoneEventConnected(true);
    setZoneActionsConnected(true);
    setScheduleEdgeActionsConnected(true);
    setScheduleEdgeEventConnected(true);
    setTrackEventConnected(true);
}

void GraphicsScene::setFloorPlan(FloorPlan *plan)
{
    FloorPlan *previous = m_floorPlan;
    if (plan != previous) {
        delete m_imageItem;
        m_imageItem = nullptr;
        graphicsTrackableDeleteAll();
    }
    saveBadgePin();

    m_floorPlan = plan;
    load(plan);
    m_coverageManager->setFoorPlan(plan);
    m_itDiagramManager->setFoorPlan(plan);

    if (m_document && m_floorPlan) {
        if (m_imageItem) {
            m_imageItem->updateImage();
        } else {
            initImageItem();
            m_imageEditMode = false;
            if (m_imageItem) {
                m_imageItem->hide();
                m_imageItem->setFlag(QGraphicsItem::ItemIsMovable, false);
            }
            update();
        }
        refresh(plan != previous);
        return;
    }

    deletePinItem();
    deleteNewObject();
    graphicsAnchorDeleteAll();
    clearScheduleEdges();
    graphicsGroupDeleteAll();
    graphicsTrackableDeleteAll();
    // clear() deletes every item: nothing may keep pointing at one.
    m_zoneItems.clear();
    m_imageItem = nullptr;
    m_scaleItem = nullptr;
    clear();
    updateAnchorActions();
    updateScheduleEdgeActions();
}

void GraphicsScene::setScale(double scale)
{
    m_viewScale = scale;
    emit RegroupNodes();
    emit viewScaleChanged(scale);
}

QRectF GraphicsScene::calcSceneRect() const
{
    const QRectF bounds = calcItemsBoundRect();
    const double dx = bounds.width() / 10.0;
    const double dy = bounds.height() / 10.0;
    return bounds.adjusted(-dx, -dy, dx, dy);
}

void GraphicsScene::deleteNewObject()
{
    if (!m_newObject)
        return;
    QGraphicsItem *item = m_newObject;
    m_newObject = nullptr;
    deleteSceneItem(item);
}

void GraphicsScene::clearNewObject()
{
    m_newObject = nullptr;
}

void GraphicsScene::deleteSceneItem(QGraphicsItem *item)
{
    if (!item)
        return;
    if (item == m_newObject)
        m_newObject = nullptr;
    if (item == m_imageItem)
        m_imageItem = nullptr;
    if (item == m_pinItem)
        m_pinItem = nullptr;
    switch (item->type()) {
    case ZoneItemType:
        removeValue(m_zoneItems, static_cast<GraphicsZoneItem *>(item));
        break;
    case AnchorItemType:
        removeValue(m_anchorItems, static_cast<GraphicsAnchorItem *>(item));
        break;
    case TrackItemType:
        m_regroupAbort = true;
        removeValue(m_trackItems, static_cast<GraphicsTrackItem *>(item));
        break;
    case NodesGroupItemType:
        m_regroupAbort = true;
        removeValue(m_groupItems, static_cast<GraphicsNodesGroupItem *>(item));
        break;
    default:
        break;
    }
    delete item;
}

// ---------------------------------------------------------------------------------------
// Wiring

void GraphicsScene::setCommonActionsConnected(bool connected)
{
    wireAction(this, connected, "action_floorplan_grid_show", &QAction::triggered, &GraphicsScene::onShowGridTable,
               &m_gridTable);
}

void GraphicsScene::setAnchorActionsConnected(bool connected)
{
    wireAction(this, connected, "action_append_anchor", &QAction::triggered, &GraphicsScene::onAppendAnchor);
    wireAction(this, connected, "action_remove_anchor", &QAction::triggered, &GraphicsScene::onRemoveSelectedAnchors);
}

void GraphicsScene::setZoneActionsConnected(bool connected)
{
    wireAction(this, connected, "action_show_zones", &QAction::triggered, &GraphicsScene::onShowZones, &m_showZones);
}

void GraphicsScene::setScheduleEdgeActionsConnected(bool connected)
{
    wireAction(this, connected, "action_show_schedule_edges", &QAction::toggled, &GraphicsScene::onShowConnectors,
               &m_showScheduleEdges);
    wireAction(this, connected, "action_show_parents", &QAction::toggled, &GraphicsScene::onShowParents,
               &m_showParents);
    wireAction(this, connected, "action_lock_schedule_edges", &QAction::triggered, &GraphicsScene::onLockConnectors);
    wireAction(this, connected, "action_append_schedule_edge", &QAction::toggled,
               &GraphicsScene::onChangeConnectorAdditionMode);
    wireAction(this, connected, "action_remove_schedule_edge", &QAction::triggered,
               &GraphicsScene::onRemoveSelectedConnectors);
}

void GraphicsScene::setAnchorEventConnected(bool connected)
{
    if (m_document)
        wireModel(this, connected, m_document->getNodesModel(), &NodesModel::NotifyAnchorEvent,
                  &GraphicsScene::onNotifyAnchorEvent);
}

void GraphicsScene::setZoneEventConnected(bool connected)
{
    if (m_document)
        wireModel(this, connected, m_document->getZoneModel(), &ZoneModel::NotifyEvent,
                  &GraphicsScene::onNotifyZoneEvent);
}

void GraphicsScene::setScheduleEdgeEventConnected(bool connected)
{
    if (m_document)
        wireModel(this, connected, m_document->getTDOAModel(), &TDOAModel::NotifyScheduleItemEvent,
                  &GraphicsScene::onNotifyScheduleItemEvent);
}

void GraphicsScene::setTrackEventConnected(bool connected)
{
    if (m_document)
        wireModel(this, connected, m_document->getNodesModel(), &NodesModel::NotifyTrackEvent,
                  &GraphicsScene::onNotifyTrackableEvent);
}

// ---------------------------------------------------------------------------------------
// Refresh of item families

IProperties *GraphicsScene::floorPlanParent() const
{
    return m_floorPlan ? m_floorPlan->parent() : nullptr;
}

bool GraphicsScene::hasArea() const
{
    return m_document && dynamic_cast<IPlaceItem *>(floorPlanParent());
}

void GraphicsScene::refresh(bool strong)
{
    deleteNewObject();
    const bool wasBlocked = blockSignals(true);

    load(m_floorPlan);
    updateScaleItemValue();
    setSceneRect(calcSceneRect());
    updateImageItem();

    refreshAnchors(strong);
    refreshZones(strong);
    refreshScheduleEdges(false);
    refreshTrackItems(strong);

    // The potential markers go with the rest of the overlay here.
    if (m_mode != eWinlocMode) {
        clearWinlocItems();
        clearWinlocPotentials();
    } else if (strong) {
        clearWinlocItems();
        clearWinlocPotentials();
        if (WinLocModule *winloc = WinLocModule::GetInstance())
            winloc->updateClusterItems(false);
    } else {
        clearWinlocRanges();
        handleWinlocItems();
    }

    if (m_coverageManager)
        m_coverageManager->refresh(strong);
    if (m_itDiagramManager)
        m_itDiagramManager->refresh(strong);

    refreshParentItems();
    blockSignals(wasBlocked);

    updateAnchorActions();
    updateScheduleEdgeActions();
    update();

    m_groupManager->clear();
    emit RegroupNodes();
}

void GraphicsScene::refreshAnchors(bool strong)
{
    if (m_mode == eWinlocMode || strong) {
        // The object being drawn may hang on an anchor marker; it is forgotten, not deleted.
        m_newObject = nullptr;
        graphicsAnchorDeleteAll();
        if (m_mode == eWinlocMode)
            return;
    }
    if (!hasArea())
        return;

    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors(areaUIDs);
    for (Anchor *anchor : anchors) {
        if (!strong)
            handleAnchorItem(anchor);
        else if (belongsOnPlan(anchor))
            insertAnchorItem(anchor);
    }
    NeighborsHandler::GetInstance()->updateScene(this);
}

void GraphicsScene::refreshZones(bool strong)
{
    if (m_mode == eWinlocMode || strong) {
        deletePinItem();
        graphicsTrackableDeleteAll();
        graphicsGroupDeleteAll();
    }
    if (m_mode != eWinlocMode && hasArea()) {
        for (TrackableObject *trackable : m_document->getNodesModel()->getTracks(areaUIDs))
            handleTrackItem(trackable, true);
        refreshBadgePin();
    }

    const bool shown = m_mode != eWinlocMode && m_showZones && m_document && m_floorPlan;
    if (shown && !strong) {
        // Items whose zone the model has destroyed would point at freed memory.
        const QList<Zone *> held = m_document->getZoneModel()->getZones();
        const QList<Zone *> shownZones = m_zoneItems.keys();
        for (Zone *zone : shownZones) {
            if (!held.contains(zone))
                deleteSceneItem(m_zoneItems.value(zone));
        }
        return;
    }

    deleteZoneItems();
    if (!shown || !hasArea())
        return;
    for (Zone *zone : m_document->getZoneModel()->getZones(areaUIDs)) {
        if (!zone->getBool(QStringLiteral("dynamic"), false))
            insertZoneItem(zone);
    }
}

void GraphicsScene::refreshScheduleEdges(bool)
{
    if (m_mode == eWinlocMode || !m_document || !m_floorPlan || !m_showScheduleEdges) {
        clearScheduleEdges();
        return;
    }

    // Connectors at rest can be kept: a kept connector is what a rebuild would make of it
    // but for its place in the stacking order. So one is kept only when it was added after
    // the last one kept and before any is built anew (new ones go on top): the connectors
    // then stack in the schedule's order, as after a rebuild.
    const QList<GraphicsScheduleItem *> connectors = connectorsNewestFirst();
    QHash<const TDOAScheduleItem *, GraphicsScheduleItem *> atRest;
    const QGraphicsItem *grabber = mouseGrabberItem();
    for (GraphicsScheduleItem *connector : connectors) {
        if (connector != m_newObject && connector != grabber && connector->isAtRest())
            atRest.insert(connector->getScheduleItem(), connector);
    }

    // The markers a connector can end on: those of anchors the model holds, not deleted.
    QHash<QString, GraphicsAnchorItem *> ends;
    for (const Anchor *anchor : m_document->getNodesModel()->getAnchors()) {
        if (anchor->isDeleted())
            continue;
        const QString uid = anchor->getUID();
        if (GraphicsAnchorItem *marker = m_anchorItems.value(uid))
            ends.insert(uid, marker);
    }

    struct Edge {
        TDOAScheduleItem *item;
        GraphicsAnchorItem *source;
        GraphicsAnchorItem *destination;
        GraphicsScheduleItem *kept;
    };
    QVector<Edge> edges;
    QSet<const GraphicsScheduleItem *> kept;
    QSet<const TDOAScheduleItem *> seen;
    quint64 lastKept = 0;
    bool building = false;
    const QString src = QStringLiteral("src_uid");
    const QString dst = QStringLiteral("dst_uid");
    const QList<TDOAScheduleItem *> shownItems = *m_document->getTDOAModel()->getScheduleView();
    edges.reserve(shownItems.size());
    for (TDOAScheduleItem *item : shownItems) {
        if (!item || seen.contains(item))
            continue;
        seen.insert(item);
        GraphicsAnchorItem *source = ends.value(item->getString(src));
        GraphicsAnchorItem *destination = ends.value(item->getString(dst));
        if (!source || !destination)
            continue;
        GraphicsScheduleItem *keep = building ? nullptr : atRest.value(item);
        if (keep
            && (keep->getStackingSerial() <= lastKept || keep->getNodeItem1() != source
                || keep->getNodeItem2() != destination))
            keep = nullptr;
        if (keep) {
            kept.insert(keep);
            lastKept = keep->getStackingSerial();
        } else {
            building = true;
        }
        edges.append({item, source, destination, keep});
    }

    // As in a rebuild, the old connectors go before any is built.
    for (GraphicsScheduleItem *connector : connectors) {
        if (!kept.contains(connector))
            deleteSceneItem(connector);
    }
    for (const Edge &edge : qAsConst(edges)) {
        if (!edge.kept) {
            addScheduleEdge(edge.item, edge.source, edge.destination);
            continue;
        }
        if (!edge.kept->toolTip().isEmpty())
            edge.kept->setToolTip(QString());
        edge.kept->adjustIfMoved();
    }
}

void GraphicsScene::refreshTrackItems(bool strong)
{
    if (m_mode == eWinlocMode || strong) {
        deletePinItem();
        graphicsTrackableDeleteAll();
        graphicsGroupDeleteAll();
        if (m_mode == eWinlocMode)
            return;
    }
    if (!hasArea())
        return;
    for (TrackableObject *trackable : m_document->getNodesModel()->getTracks(areaUIDs))
        handleTrackItem(trackable, true);
    refreshBadgePin();
    emit RegroupNodes();
}

void GraphicsScene::refreshParentItems()
{
    QList<GraphicsAnchorItem *> anchorItems;
    QList<QGraphicsItem *> links;
    for (QGraphicsItem *item : items()) {
        if (item->type() == ConnectorItemType)
            links.append(item);
        else if (item->type() == AnchorItemType)
            anchorItems.append(static_cast<GraphicsAnchorItem *>(item));
    }
    qDeleteAll(links);
    if (!m_showParents)
        return;

    // Topmost first, so that of two markers with one MAC the lower one is kept.
    QHash<QString, GraphicsAnchorItem *> byMac;
    for (GraphicsAnchorItem *item : qAsConst(anchorItems)) {
        if (!item->getAnchorData())
            continue;
        const QString mac = upperMac(item->getMac());
        if (!mac.isEmpty())
            byMac.insert(mac, item);
    }

    for (GraphicsAnchorItem *item : qAsConst(byMac)) {
        const DataNode *node = item->getAnchorData()->getChildNode();
        if (!node)
            continue;
        const QString parentMac = upperMac(node->getString(QStringLiteral("parent_mac_address")));
        GraphicsAnchorItem *parentItem = byMac.value(parentMac);
        if (parentItem && parentItem != item)
            addItem(new GraphicsConnectorItem(item, parentItem));
    }
}

void GraphicsScene::deleteZoneItems()
{
    m_zoneItems.clear();
    // Collected first: deleting a zone item deletes its handles, which a running walk of the
    // scene's items would still visit.
    for (QGraphicsItem *item : getItemsOfType(ZoneItemType)) {
        if (item != m_newObject)
            delete item;
    }
}

void GraphicsScene::graphicsTrackableDeleteAll()
{
    m_regroupAbort = true;
    for (GraphicsTrackItem *item : qAsConst(m_trackItems))
        item->setSelected(false);
    const QHash<QString, GraphicsTrackItem *> items = m_trackItems;
    m_trackItems.clear();
    qDeleteAll(items);
}

void GraphicsScene::graphicsGroupDeleteAll()
{
    m_regroupAbort = true;
    const QHash<QString, GraphicsNodesGroupItem *> items = m_groupItems;
    m_groupItems.clear();
    qDeleteAll(items);
}

void GraphicsScene::graphicsAnchorDeleteAll()
{
    QHash<QString, GraphicsAnchorItem *> items;
    items.swap(m_anchorItems);
    qDeleteAll(items);
}

void GraphicsScene::deleteAllItemsOfType(ItemType type)
{
    switch (type) {
    case AnchorItemType:
        m_newObject = nullptr;
        graphicsAnchorDeleteAll();
        break;
    case TrackItemType:
        graphicsTrackableDeleteAll();
        break;
    case NodesGroupItemType:
        graphicsGroupDeleteAll();
        break;
    default:
        // Most kinds are absent most of the time, which a look without the sort by stacking
        // order settles. Deleted one at a time: an item's children may be of the kind too.
        if (!hasItemOfType(type))
            break;
        while (QGraphicsItem *item = getFirstItemOfType(type))
            deleteSceneItem(item);
        break;
    }
}

void GraphicsScene::updateAnchorActions()
{
    if (QAction *append = findAction("action_append_anchor"))
        append->setEnabled(m_document && dynamic_cast<SubLocation *>(floorPlanParent()));
    if (QAction *remove = findAction("action_remove_anchor"))
        remove->setEnabled(m_document && !m_document->getNodesModel()->getSelectedAnchors().isEmpty());
}

void GraphicsScene::updateScheduleEdgeActions()
{
    bool locked = true;
    if (m_document && m_floorPlan) {
        const QAction *lock = findAction("action_lock_schedule_edges");
        locked = lock && lock->isChecked();
    }
    if (QAction *append = findAction("action_append_schedule_edge")) {
        if (locked)
            append->setChecked(false);
        append->setEnabled(!locked);
    }
    if (QAction *remove = findAction("action_remove_schedule_edge"))
        remove->setEnabled(!locked && m_document
                           && !m_document->getTDOAModel()->getSelectedScheduleItems().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Look-ups

QList<QGraphicsItem *> GraphicsScene::getItemsOfType(ItemType type) const
{
    QList<QGraphicsItem *> found;
    if (type == AnchorItemType || type == TrackItemType || type == NodesGroupItemType)
        return found;
    for (QGraphicsItem *item : items()) {
        if (item->type() == type)
            found.append(item);
    }
    return found;
}

QList<QGraphicsItem *> GraphicsScene::unorderedItems() const
{
    // Qt leaves the list unsorted for this order value.
    return items(Qt::SortOrder(-1));
}

bool GraphicsScene::hasItemOfType(ItemType type) const
{
    const QList<QGraphicsItem *> all = unorderedItems();
    return std::any_of(all.cbegin(), all.cend(), [type](const QGraphicsItem *item) { return item->type() == type; });
}

QGraphicsItem *GraphicsScene::getFirstItemOfType(ItemType type) const
{
    for (QGraphicsItem *item : items()) {
        if (item->type() == type)
            return item;
    }
    return nullptr;
}

QList<GraphicsScheduleItem *> GraphicsScene::getConnectors() const
{
    QList<GraphicsScheduleItem *> connectors;
    for (QGraphicsItem *item : getItemsOfType(ScheduleItemType)) {
        if (auto *connector = dynamic_cast<GraphicsScheduleItem *>(item))
            connectors.append(connector);
    }
    return connectors;
}

QGraphicsView *GraphicsScene::getView() const
{
    const QList<QGraphicsView *> shownIn = views();
    return shownIn.isEmpty() ? nullptr : shownIn.first();
}

// ---------------------------------------------------------------------------------------
// Preferences, trackable signals, WIN notifications and small slots

void GraphicsScene::onSettingChanged(QString key, QVariant value)
{
    if (key == QLatin1String("opacity_image") || key == QLatin1String("opacity_zones")) {
        update();
    } else if (key == QLatin1String("tko_tracing")) {
        bool ok = false;
        const double tracing = value.toDouble(&ok);
        if (!ok || !std::isfinite(tracing))
            return;
        int capacity = GraphicsTraceItem::_CAPACITY;
        if (tracing <= 0)
            capacity = 0;
        else if (tracing < double(INT_MAX))
            capacity = int(tracing) + 1;
        // A value whose successor does not fit leaves the capacity as it is.
        if (capacity != GraphicsTraceItem::_CAPACITY)
            GraphicsTraceItem::_CAPACITY = capacity;
        for (GraphicsTrackItem *item : qAsConst(m_trackItems))
            item->updateTraceCapacity();
    } else if (key == QLatin1String("inactivity_timeout")) {
        refreshTrackItems(true);
    } else if (key == QLatin1String("winloc_show_ghosts")) {
        if (value.toBool())
            refresh(true);
        else
            clearWinlocGhosts();
    } else if (key == QLatin1String("winloc_show_potentials")) {
        if (value.toBool())
            refresh(true);
        else
            clearWinlocPotentials();
    } else if (key == QLatin1String("show_trackable_name") || key == QLatin1String("show_trackable_mac")) {
        for (GraphicsTrackItem *item : qAsConst(m_trackItems))
            item->updateGraphicsItem();
    } else if (key == QLatin1String("show_anchor_name") || key == QLatin1String("show_anchor_mac")) {
        for (GraphicsAnchorItem *item : qAsConst(m_anchorItems))
            item->updateGraphicsItem();
    } else if (key == QLatin1String("show_winloc_name") || key == QLatin1String("show_winloc_mac")) {
        for (QGraphicsItem *item : items()) {
            if (item->type() != ClusterNodeItemType)
                continue;
            if (auto *node = dynamic_cast<GraphicsNodeBaseItem *>(item))
                node->updateGraphicsItem();
        }
    }
}

void GraphicsScene::onNeighborsModeChanged()
{
    NeighborsHandler::GetInstance()->updateScene(this);
}

void GraphicsScene::onRefreshWeak()
{
    refresh(false);
}

bool GraphicsScene::senderChecked() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    return action && action->isChecked();
}

void GraphicsScene::onShowGridTable()
{
    m_gridTable = senderChecked();
    update();
}

void GraphicsScene::onShowParents()
{
    m_showParents = senderChecked();
    refreshParentItems();
}

void GraphicsScene::onTimer()
{
    update();
}

// ---------------------------------------------------------------------------------------
// Anchor items

bool GraphicsScene::belongsOnPlan(const Anchor *anchor) const
{
    return m_mode != eWinlocMode && hasArea() && !anchor->isDeleted() && anchor->isShowInGraph()
           && areaUIDs.contains(anchor->getSubLocationUID());
}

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
    item->refresh();
    item->updateGraphicsItem();
}

void GraphicsScene::graphicsAnchorInsert(GraphicsAnchorItem *item)
{
    if (!item)
        return;
    const QString uid = item->getUID();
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
    if (!m_anchorItems.contains(uid))
        return;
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

GraphicsAnchorItem *GraphicsScene::findAnchorItemByMac(const QString &mac) const
{
    for (GraphicsAnchorItem *item : m_anchorItems) {
        if (item && item->getMac() == mac)
            return item;
    }
    return nullptr;
}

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
    const QString parentMac = m_showParents && node ? upperMac(node->getString(QStringLiteral("parent_mac_address")))
                                                    : QString();
    if (link && !parentMac.isEmpty() && upperMac(link->getMac2()) == parentMac)
        return;
    delete link;
    if (parentMac.isEmpty())
        return;
    GraphicsAnchorItem *parentItem = findAnchorItemByMac(parentMac);
    if (parentItem && parentItem != item)
        addItem(new GraphicsConnectorItem(item, parentItem));
}

GraphicsZoneItem *GraphicsScene::insertZoneItem(Zone *zone)
{
    if (!zone)
        return nullptr;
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

bool GraphicsScene::appendScheduleEdge(TDOAScheduleItem *item)
{
    if (!item || !m_showScheduleEdges)
        return false;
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

GraphicsScheduleItem *GraphicsScene::addScheduleEdge(TDOAScheduleItem *item, GraphicsAnchorItem *source,
                                                     GraphicsAnchorItem *destination)
{
    auto *connector = new GraphicsScheduleItem(item, source, destination);
    addItem(connector);
    connector->adjust();
    return connector;
}

void GraphicsScene::onShowZones()
{
    m_showZones = senderChecked();
    refreshZones(true);
    setSceneRect(calcSceneRect());
}

void GraphicsScene::onShowConnectors(bool show)
{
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
    const QList<TDOAScheduleItem *> selected = tdoa->getSelectedScheduleItems();
    if (selected.isEmpty())
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, dialogParent(), tr("Deleting..."),
        tr("Do you want to delete (%1) selected connector(s)?").arg(selected.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    tdoa->selectScheduleItems({});
    for (TDOAScheduleItem *item : selected)
        tdoa->removeScheduleItem(item);
}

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
            dialog->setResult(1);
            connect(dialog, &QDialog::rejected, edit, [edit] { edit->setChecked(false); });
            dialog->show();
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
            if (show && show->isChecked())
                show->setChecked(false);
            else
                m_itDiagramManager->refresh(true);
        } else {
            if (ITDiagramWidget *panel = view->findChild<ITDiagramWidget *>())
                panel->reject();
            removeEventFilter(m_itDiagramManager);
            installEventFilter(m_nodeManager);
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

// ---------------------------------------------------------------------------------------
// Anchor commands

Anchor *GraphicsScene::senderAnchor() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return nullptr;
    return dynamic_cast<Anchor *>(IProperties::fromVariant(action->data()));
}

QWidget *GraphicsScene::dialogParent() const
{
    return qobject_cast<QWidget *>(parent());
}

void GraphicsScene::onAppendAnchor()
{
    auto *area = dynamic_cast<SubLocation *>(floorPlanParent());
    if (!m_document || !area)
        return;
    NodesModel *nodes = m_document->getNodesModel();

    // Owned here until the dialog has put it into the model.
    std::unique_ptr<Anchor> anchor(new Anchor());
    anchor->setSubLocationUID(area->getString(QStringLiteral("uid")));
    const QPointF model = mapToModel(m_contextPoint);
    anchor->insert(QStringLiteral("loc_x"), qRound(model.x()));
    anchor->insert(QStringLiteral("loc_y"), qRound(model.y()));
    const QString cell = m_gridTable ? getTableCellName(m_contextPoint) : QString();
    anchor->setName(cell.isEmpty() ? tr("New anchor") : tr("Anchor ") + cell);
    nodes->checkAnchorNameUniqueness(anchor.get());

    AnchorEditDialog dialog(dialogParent(), area, anchor.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    Anchor *added = anchor.release();
    nodes->setSelectedTrackables(this, {});
    nodes->setSelectedAnchors(this, {added});
    setSceneRect(calcSceneRect());
}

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

void GraphicsScene::onLockAnchor(bool lock)
{
    QAction *locking = findAction("action_set_anchors_locked");
    const auto *from = qobject_cast<const QAction *>(sender());
    if (!locking || !from)
        return;
    locking->setData(from->data());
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
    // Nothing changes here: the node's reported parameters change when it answers.
    ApiParameters parameters(m_document);
    parameters.asyncSendRouterParam(node->getMac(), on);
}

void GraphicsScene::onHideAnchor()
{
}

void GraphicsScene::changeSyncRole(Anchor *anchor, LSB::eRole role)
{
    if (!anchor || !m_document)
        return;
    if (role == LSB::Distributor || role == LSB::Master) {
        QVariantHash config = anchor->getSyncConfig();
        config.insert(QStringLiteral("role"), int(role));
        config.insert(QStringLiteral("slot"), LSB::findNewSlot(config.value(QStringLiteral("slot"), LSB::NoSlot).toInt()));
        if (role == LSB::Master && config.value(QStringLiteral("sfd"), 0).toInt() == 0)
            config.insert(QStringLiteral("sfd"), 500);
        anchor->setSyncConfig(config);
    } else {
        anchor->remove(QStringLiteral("sync_cfg"));
    }
    m_document->getNodesModel()->updateAnchor(anchor, false);
}

void GraphicsScene::changeSyncSlot(Anchor *anchor, int slot)
{
    if (!anchor || !m_document)
        return;
    QVariantHash config = anchor->getSyncConfig();
    config.insert(QStringLiteral("slot"), slot);
    anchor->setSyncConfig(config);
    m_document->getNodesModel()->updateAnchor(anchor, false);
}

void GraphicsScene::hideNodes(const QList<IProperties *> &nodes, bool anchors)
{
    if (!m_document || nodes.isEmpty())
        return;
    NodesModel *model = m_document->getNodesModel();
    for (IProperties *node : nodes)
        node->insert(QStringLiteral("show"), false);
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

void GraphicsScene::onHideSelectedAnchors()
{
    QList<IProperties *> anchors;
    for (Anchor *anchor : selectedAnchors())
        anchors.append(anchor);
    hideNodes(anchors, true);
}

void GraphicsScene::onSwapSelectedConnectors()
{
    deleteNewObject();
    if (!m_document)
        return;
    TDOAModel *tdoa = m_document->getTDOAModel();
    for (TDOAScheduleItem *item : tdoa->getSelectedScheduleItems()) {
        item->swap();
        tdoa->updateScheduleItem(item);
    }
}

void GraphicsScene::onRefreshStrong()
{
    refresh(true);
}

// ---------------------------------------------------------------------------------------
// Schedule connectors

GraphicsScheduleItem *GraphicsScene::getConnector(const TDOAScheduleItem *item) const
{
    if (!item)
        return nullptr;
    for (GraphicsScheduleItem *connector : getConnectors()) {
        if (connector->getScheduleItem() == item)
            return connector;
    }
    return nullptr;
}

GraphicsScheduleItem *GraphicsScene::findConnectorOfEnds(const TDOAScheduleItem *item) const
{
    const auto owns = [item](QGraphicsItem *candidate) {
        return candidate && candidate->type() == ScheduleItemType
               && static_cast<GraphicsScheduleItem *>(candidate)->getScheduleItem() == item;
    };
    if (owns(m_newObject))
        return static_cast<GraphicsScheduleItem *>(m_newObject);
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
    for (TDOAScheduleItem *item : *view) {
        if (item->getString(src) == anchorUid || item->getString(dst) == anchorUid)
            appendScheduleEdge(item);
    }
}

void GraphicsScene::updateScheduleEdge(TDOAScheduleItem *item)
{
    GraphicsScheduleItem *connector = getConnector(item);
    if (!connector) {
        appendScheduleEdge(item);
        return;
    }
    GraphicsAnchorItem *source = m_anchorItems.value(item->getString(QStringLiteral("src_uid")));
    GraphicsAnchorItem *destination = m_anchorItems.value(item->getString(QStringLiteral("dst_uid")));
    for (GraphicsAnchorItem *end : {connector->getNodeItem1(), connector->getNodeItem2()}) {
        if (end && end != source && end != destination)
            end->removeEdge(connector);
    }
    connector->setNodeItem1(source);
    connector->setNodeItem2(destination);
    for (GraphicsAnchorItem *end : {source, destination}) {
        if (end && !end->getEdges().contains(connector))
            end->appendEdge(connector);
    }
    connector->adjust();
}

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
    std::sort(connectors.begin(), connectors.end(), [](const GraphicsScheduleItem *a, const GraphicsScheduleItem *b) {
        return a->getStackingSerial() > b->getStackingSerial();
    });
    return connectors;
}

bool GraphicsScene::isScheduleAvailable(bool warn)
{
    if (!m_document || m_document->getTDOAModel()->getSelectedSchedule())
        return true;
    if (warn) {
        PromptService::getInstance()->message(QMessageBox::Warning, dialogParent(), tr("Schedule status..."),
                                              tr("Schedule is not selected!"), QMessageBox::Cancel);
    }
    return false;
}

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
    connector->setNodeItem2(anchorItem);
    connector->setSourcePoint(anchorItem->pos());
    connector->setDestPoint(anchorItem->pos());
    anchorItem->appendEdge(connector);
    auto *item = new TDOAScheduleItem(nullptr);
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

void GraphicsScene::onAddConnector()
{
    if (!isScheduleAvailable(true))
        return;
    Anchor *anchor = senderAnchor();
    if (!anchor)
        return;
    setConnectorAdditionMode(true);
    if (GraphicsScheduleItem *connector = createNewConnectorWithSrcAnchor(anchor)) {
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
    deleteNewObject();
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, dialogParent(), tr("Deleting..."),
        tr("Do you want to delete selected connector (slot: %1)?").arg(item->getSlot()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_document->getTDOAModel()->removeScheduleItem(item);
}

// ---------------------------------------------------------------------------------------
// Zone commands

GraphicsZoneItem *GraphicsScene::senderZoneItem() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return nullptr;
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
    item->setSelectable(true);
    item->setSelected(true);
}

void GraphicsScene::onRemoveZone()
{
    GraphicsZoneItem *item = senderZoneItem();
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
    if (dialog.exec() == QDialog::Accepted)
        m_document->getZoneModel()->updateZone(zone);
}
