// The floor-plan scene's construction and binding: the document and the floor plan, the wiring of
// shared actions and model signals, the refreshes of the item families and the item look-ups.
// The scene's other jobs live in the graphicsscene_*.cpp files beside this one.

#include "graphics/graphicsscene.h"
#include "graphics/graphicsscene_p.h"

#include "app/vornsetting.h"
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
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicssizeitem.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "graphics/graphicszoneitem.h"
#include "itdiagram/itdiagrammanager.h"

#include <private/qgraphicsitem_p.h>
#include "sync/neighborshandler.h"
#include "views/nodemanager.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QScopedValueRollback>
#include <QSet>
#include <QSignalBlocker>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>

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

    // The items are looked up by a walk over them all, never from a spatial index: markers and
    // their labels keep their size on the screen, so each zoom changes the extent of thousands
    // of items in the scene, and an index files every one of them anew at every wheel notch
    // (tens of milliseconds, and gigabytes of cells on a large plan zoomed in far), where a
    // walk over them costs a millisecond or two.
    setItemIndexMethod(NoIndex);
    setSceneRect(-500, -500, 1000, 1000);
    setBackgroundBrush(QBrush(Qt::darkGray, Qt::SolidPattern));

    connect(this, &QGraphicsScene::selectionChanged, this, &GraphicsScene::onSelectionChanged);
    connect(VornSetting::getInstance(), &VornSetting::SettingChanged, this, &GraphicsScene::onSettingChanged);

    m_repaintTimer.setParent(this);
    m_repaintTimer.setObjectName(QStringLiteral("repaintTimer"));
    connect(&m_repaintTimer, &QTimer::timeout, this, &GraphicsScene::onTimer);
    m_repaintTimer.setInterval(kRepaintIntervalMs);
    m_repaintTimer.start();
    m_markerSliceTimer.setSingleShot(true);
    m_markerSliceTimer.setInterval(0);
    connect(&m_markerSliceTimer, &QTimer::timeout, this, [this] { makePendingMarkers(true); });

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
    dropPendingMarkers();
    // Items go before the map and the tables they point into.
    m_anchorItems.clear();
    m_trackItems.clear();
    m_groupItems.clear();
    m_zoneItems.clear();
    m_imageItem = nullptr;
    m_pinItem = nullptr;
    m_newObject = nullptr;
    // The coverage and diagram editors keep tables of their items and follow the selection:
    // they go first, so that no item deleted below reaches them.
    delete m_coverageManager;
    m_coverageManager = nullptr;
    delete m_itDiagramManager;
    m_itDiagramManager = nullptr;
    clear();
}

// ---------------------------------------------------------------------------------------
// Binding

void GraphicsScene::setDocument(Document *document)
{
    dropPendingMarkers();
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
    // Another plan of the same area shows the same anchors: their markers are kept and moved
    // to where the new plan puts them, rather than thousands deleted and made anew.
    const bool keepMarkers = plan && previous && plan != previous && plan->parent() == previous->parent()
                             && m_mode != eWinlocMode && m_pendingMarkers.isEmpty();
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
            // The refresh below fits the scene's rectangle: it reads every anchor.
            initImageItem(false);
            m_imageEditMode = false;
            if (m_imageItem) {
                m_imageItem->hide();
                m_imageItem->setFlag(QGraphicsItem::ItemIsMovable, false);
            }
            update();
        }
        const QScopedValueRollback<bool> keep(m_keepAnchorMarkers, keepMarkers);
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
    const bool changed = scale != m_viewScale;
    m_viewScale = scale;
    // Markers, traces, links and outlines keep their size on the screen.
    if (changed)
        scaleMarkers(markerScale());
    emit RegroupNodes();
    emit viewScaleChanged(scale);
}

double GraphicsScene::markerScaleFor(double zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0)
        return 1.0;
    const double inverse = 1.0 / zoom;
    if (!std::isfinite(inverse))
        return 1.0;
    for (const double candidate : {inverse, std::nextafter(inverse, 0.0), std::nextafter(inverse, HUGE_VAL)}) {
        if (candidate * zoom == 1.0)
            return candidate;
    }
    return inverse;
}

void GraphicsScene::scaleMarkers(double factor)
{
    QVector<GraphicsNodeBaseItem *> markers;
    for (QGraphicsItem *item : unorderedItems()) {
        if (item->parentItem())
            continue;
        auto *marker = dynamic_cast<GraphicsNodeBaseItem *>(item);
        if (marker && !marker->hasMarkerScale(factor))
            markers.append(marker);
    }
    if (markers.isEmpty())
        return;
    GraphicsSceneDetail::repaintShown(this);
    for (GraphicsNodeBaseItem *marker : qAsConst(markers))
        marker->setMarkerScale(factor);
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
    // The background follows the plan's scale and offsets too.
    GraphicsSceneDetail::repaintShown(this);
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
    if (strong && m_keepAnchorMarkers && relocateAnchorMarkers())
        return;
    if (strong)
        dropPendingMarkers();
    else
        finishPendingMarkers();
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
    const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
    // Every marker asks to be repainted.
    constexpr int kManyMarkers = 256;
    if (anchors.size() > kManyMarkers)
        GraphicsSceneDetail::repaintShown(this);
    for (Anchor *anchor : anchors) {
        if (!strong)
            handleAnchorItem(anchor);
        else if (belongsOnPlan(anchor))
            insertAnchorItem(anchor);
    }
    NeighborsHandler::GetInstance()->updateScene(this);
}

bool GraphicsScene::relocateAnchorMarkers()
{
    if (!hasArea())
        return false;
    // Kept only when the markers are exactly those a rebuild would make: one per anchor that
    // belongs on the plan, and none besides.
    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors(areaUIDs);
    QVector<QPair<GraphicsAnchorItem *, const Anchor *>> kept;
    kept.reserve(m_anchorItems.size());
    for (const Anchor *anchor : anchors) {
        if (!belongsOnPlan(anchor))
            continue;
        GraphicsAnchorItem *marker = m_anchorItems.value(anchor->getUID());
        if (!marker || marker->getAnchorData() != anchor)
            return false;
        kept.append({marker, anchor});
    }
    if (kept.size() != m_anchorItems.size())
        return false;

    m_newObject = nullptr;
    const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
    GraphicsSceneDetail::repaintShown(this);
    for (const auto &one : qAsConst(kept)) {
        GraphicsAnchorItem *marker = one.first;
        // A new plan starts with nothing selected, as when its markers are made anew; the
        // model already holds the positions, which the markers must not report back.
        const QSignalBlocker quiet(marker);
        marker->setSelected(false);
        marker->setPos(mapFromModel(one.second->getPosition()));
    }
    NeighborsHandler::GetInstance()->updateScene(this);
    return true;
}

void GraphicsScene::refreshZones(bool strong)
{
    if (m_mode == eWinlocMode || strong) {
        deletePinItem();
        graphicsTrackableDeleteAll();
        graphicsGroupDeleteAll();
    }
    if (m_mode != eWinlocMode && hasArea()) {
        const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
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
    {
        const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
        for (TrackableObject *trackable : m_document->getNodesModel()->getTracks(areaUIDs))
            handleTrackItem(trackable, true);
    }
    refreshBadgePin();
    emit RegroupNodes();
}

void GraphicsScene::refreshParentItems()
{
    // Unordered: the stacking order of every item of a plan with thousands of connectors
    // costs more than the rest of a refresh; it matters only to markers that share a MAC.
    QList<GraphicsAnchorItem *> anchorItems;
    QList<QGraphicsItem *> links;
    for (QGraphicsItem *item : unorderedItems()) {
        if (item->type() == ConnectorItemType)
            links.append(item);
        else if (item->type() == AnchorItemType)
            anchorItems.append(static_cast<GraphicsAnchorItem *>(item));
    }
    qDeleteAll(links);
    if (!m_showParents)
        return;

    QHash<QString, GraphicsAnchorItem *> byMac;
    bool shared = false;
    const auto collect = [&byMac, &shared](const QList<GraphicsAnchorItem *> &markers) {
        for (GraphicsAnchorItem *item : markers) {
            if (!item->getAnchorData())
                continue;
            const QString mac = upperMac(item->getMac());
            if (mac.isEmpty())
                continue;
            shared = shared || byMac.contains(mac);
            byMac.insert(mac, item);
        }
    };
    collect(anchorItems);
    if (shared) {
        // Topmost first, so that of two markers with one MAC the lower one is kept.
        anchorItems.clear();
        for (QGraphicsItem *item : items()) {
            if (item->type() == AnchorItemType)
                anchorItems.append(static_cast<GraphicsAnchorItem *>(item));
        }
        byMac.clear();
        collect(anchorItems);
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
        while (QGraphicsItem *item = anyItemOfType(type))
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
    // Only the few items of the kind are sorted by stacking, not every marker.
    for (QGraphicsItem *item : unorderedItems()) {
        if (item->type() == type)
            found.append(item);
    }
    std::sort(found.begin(), found.end(), qt_closestItemFirst);
    return found;
}

QList<QGraphicsItem *> GraphicsScene::unorderedItems() const
{
    // Qt leaves the list unsorted for this order value.
    return QGraphicsScene::items(Qt::SortOrder(-1));
}

QList<QGraphicsItem *> GraphicsScene::items(Qt::SortOrder order) const
{
    QList<QGraphicsItem *> all = unorderedItems();
    if (order == Qt::DescendingOrder)
        std::sort(all.begin(), all.end(), qt_closestItemFirst);
    else if (order == Qt::AscendingOrder)
        std::sort(all.begin(), all.end(), qt_closestItemLast);
    return all;
}

bool GraphicsScene::hasItemOfType(ItemType type) const
{
    return anyItemOfType(type);
}

QGraphicsItem *GraphicsScene::anyItemOfType(ItemType type) const
{
    const QList<QGraphicsItem *> all = unorderedItems();
    const auto found = std::find_if(all.cbegin(), all.cend(), [type](const QGraphicsItem *item) { return item->type() == type; });
    return found == all.cend() ? nullptr : *found;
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
// Preferences and small slots

void GraphicsScene::onSettingChanged(QString key, QVariant value)
{
    // The picture's opacity, the zones' and the grid table's lines are drawn from these at each
    // repaint.
    if (key == QLatin1String("opacity_image") || key == QLatin1String("opacity_zones")
        || key == QLatin1String("grid_line_step") || key == QLatin1String("grid_line_width")
        || key == QLatin1String("grid_line_color")) {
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
        const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
        for (GraphicsTrackItem *item : qAsConst(m_trackItems))
            item->updateGraphicsItem();
    } else if (key == QLatin1String("show_anchor_name") || key == QLatin1String("show_anchor_mac")) {
        const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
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

QWidget *GraphicsScene::dialogParent() const
{
    return qobject_cast<QWidget *>(parent());
}

void GraphicsScene::onRefreshStrong()
{
    refresh(true);
}
