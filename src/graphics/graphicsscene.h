#pragma once

#include "document/eappmode.h"
#include "document/enotify.h"
#include "graphics/graphicsgroupmanager.h"
#include "graphics/graphicsscenemap.h"
#include "graphics/itemtype.h"
#include "sync/lsb.h"

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <atomic>

class Anchor;
class ClusterItem;
class CoverageManager;
class Document;
class FloorPlan;
class GraphicsAnchorItem;
class GraphicsClusterItem;
class GraphicsClusterNodeItem;
class GraphicsClusterRangeItem;
class GraphicsNodesGroupItem;
class GraphicsPinItem;
class GraphicsRasterImageItem;
class GraphicsScheduleItem;
class GraphicsSizeItem;
class GraphicsTrackItem;
class GraphicsZoneItem;
class IProperties;
class ITDiagramManager;
class NodeManager;
class QGraphicsSceneHelpEvent;
class QGraphicsSceneMouseEvent;
class QGraphicsView;
class QImage;
class QKeyEvent;
class QMenu;
class QPainter;
class QRect;
class QTransform;
class QWidget;
class TDOAScheduleItem;
class TrackableObject;
class Zone;

// The editing canvas of one floor plan. The floor-plan view creates one scene, hands it the
// current document (setDocument) and the plan the user opened (setFloorPlan), and shows it.
// The scene holds the items of the plan's area: the plan picture, anchors, trackables with
// their traces, zones, TDOA schedule connectors, parent and neighbour links, node groups, the
// installer's pin and the scale line; in the WIN self-localisation mode it shows the WIN
// module's clusters, ranges, ghosts and potential positions instead of anchors and
// trackables.
//
// The scene never owns document items. It rebuilds its item families from the document's
// models (refresh: strong deletes and recreates a family, weak lets the items update
// themselves), follows the models' notifications, follows the shared actions by object name
// through ActionManager (an action that is not registered is skipped silently) and the
// preferences through VornSetting::SettingChanged. Canvas selection and nodes-model
// selection follow each other; each direction suppresses the echo of the other.
//
// Its second base, GraphicsSceneMap, is handed to every item and controller that converts
// between model millimetres and scene coordinates; items read the view's zoom through
// scale().
//
// It creates and owns three controllers (CoverageManager, ITDiagramManager, NodeManager)
// and the node-grouping thread (GraphicsGroupManager), which delivers its groups to
// onUpdateNodes through a blocking queued signal. Everything else runs on the GUI thread.
class GraphicsScene : public QGraphicsScene, public GraphicsSceneMap
{
    Q_OBJECT
public:
    explicit GraphicsScene(QObject *parent = nullptr);
    // Never waits on a grouping pass blocked in its delivery and never destroys a running
    // thread: the manager is stopped, its blocking connection dropped, then its end awaited.
    ~GraphicsScene() override;

    // --- Binding -------------------------------------------------------------------------
    // Rewires the model signals and the shared actions for the document (null for none);
    // creates, deletes and refreshes no item: the view follows with setFloorPlan.
    void setDocument(Document *document);
    Document *getDocument() const { return m_document; }
    // Another plan drops the picture and the trackables and refreshes strongly (another plan
    // of the same area keeps the anchor markers, moved, none selected); the same plan again
    // refreshes weakly; null (or no document) empties the scene and disables the anchor
    // and connector commands.
    void setFloorPlan(FloorPlan *plan);
    FloorPlan *getFloorPlan() const { return m_floorPlan; }
    // Only stores the mode; the view refreshes afterwards.
    void setMode(eAppMode mode) { m_mode = mode; }
    eAppMode getMode() const { return m_mode; }
    // The view's zoom factor, 1.0 at start.
    double scale() const { return m_viewScale; }
    // Every item of the scene in stacking order, the topmost first (descending) or last. The
    // scene keeps no spatial index, and Qt's plain list of the items keeps no order of its
    // own: the items are sorted here as an index sorts them. The look-ups by place, rectangle
    // or shape are Qt's, which sort what they find.
    using QGraphicsScene::items;
    QList<QGraphicsItem *> items(Qt::SortOrder order = Qt::DescendingOrder) const;
    // Stores the zoom, scales the node markers to it (markerScale), emits RegroupNodes() and
    // then viewScaleChanged(scale).
    void setScale(double scale);
    // What a node marker is scaled by to keep its size on the screen at the view's zoom: the
    // inverse of the zoom (1 for a zoom that is no number above 0), see markerScaleFor.
    double markerScale() const { return markerScaleFor(m_viewScale); }
    // The inverse of the zoom, picked among the doubles nearest to it so that the two
    // multiply to exactly 1 where one does: a marker's pixels then map to device pixels one
    // to one, as the cached marker images and label pictures expect.
    static double markerScaleFor(double zoom);
    // The items' extent grown by a tenth of its width and height on each side.
    QRectF calcSceneRect() const;
    void setContextPoint(const QPointF &point) { m_contextPoint = point; }
    QPointF getContextPoint() const { return m_contextPoint; }
    // Deletes the schedule connector or zone being drawn, if any.
    void deleteNewObject();
    // Forgets the object being drawn without deleting it: it has become a finished item.
    void clearNewObject();

    // --- Wiring (true connects, false disconnects; each call can be repeated) -----------
    void setCommonActionsConnected(bool connected);
    void setAnchorActionsConnected(bool connected);
    void setZoneActionsConnected(bool connected);
    void setScheduleEdgeActionsConnected(bool connected);
    // Without a document these do nothing.
    void setAnchorEventConnected(bool connected);
    void setZoneEventConnected(bool connected);
    void setScheduleEdgeEventConnected(bool connected);
    void setTrackEventConnected(bool connected);

    // --- Refresh of item families -------------------------------------------------------
    void refresh(bool strong);
    void refreshAnchors(bool strong);
    // Refreshes the trackables first, then the zones.
    void refreshZones(bool strong);
    // Leaves exactly the connectors a rebuild from the shown schedule would draw, in its
    // order; connectors at rest whose item and ends are unchanged are kept, not rebuilt. The
    // argument is not used.
    void refreshScheduleEdges(bool strong);
    void refreshTrackItems(bool strong);
    // True while the scene refreshes its anchor or trackable markers all at once: each leaves
    // its tool tip, whose overlap list reads the whole scene, to the pointer's entry.
    bool isRefreshingMarkers() const { return m_refreshingMarkers; }
    // A reload of a plan of thousands of anchors (after an import) makes their markers a slice
    // at a time between events, then the connectors, parent links and neighbour lines, as the
    // reload at once would; the views show what they showed before until the last slice,
    // then repaint once. A click, key or wheel on a view, and every edit of the anchors,
    // makes the rest at once first; another document, plan or mode drops them. True until
    // the last slice is made.
    bool hasPendingMarkers() const { return !m_pendingMarkers.isEmpty(); }
    // Makes what the reload still has to make at once.
    void finishPendingMarkers();
    // A view's repaint of the scene took ms milliseconds. The once-a-second repaint comes
    // less often while repainting takes more than a fortieth of that time, so that a plan of
    // thousands of markers does not keep a processor busy while nothing changes (nor take
    // much of one from tags moving over it).
    void repaintTook(qint64 ms);
    // A view's repaint of part of the scene (a tag's glide, a hover) took ms milliseconds.
    void partRepaintTook(qint64 ms);
    // How often a tag's glide may move its marker: 0 (at every animation frame) while a
    // repaint fits in a display frame; otherwise every four repaint times, at most once a
    // glide, so that a plan of thousands of labelled markers spends at most a quarter of the
    // glides repainting and the window answers in between (the glide still ends on its
    // target).
    int glideStepMs() const;
    // The moving part of the plan: trackable markers, their traces and group markers, with
    // what they hold. Their labels always show (thinLabels).
    static bool isMovingItem(const QGraphicsItem *item);
    // Whether drawForeground draws anything over the items (the coverage mask).
    bool drawsForeground() const;
    // Draws the top-level items given, each with what it holds, in the order given, as a
    // repaint of the view whose viewport is given draws them over the region it exposes.
    void drawTopLevelItems(QPainter *painter, const QVector<QGraphicsItem *> &items, QWidget *viewport);
    // Draws the link from each anchor to the anchor of its radio node's parent while
    // "Show parents" is on; deletes every link otherwise.
    void refreshParentItems();
    void graphicsTrackableDeleteAll();
    void graphicsGroupDeleteAll();
    void graphicsAnchorDeleteAll();
    // Anchors, trackables and groups through their tables; other kinds one by one.
    void deleteAllItemsOfType(ItemType type);
    void updateAnchorActions();
    void updateScheduleEdgeActions();

    // --- Look-ups -----------------------------------------------------------------------
    // Every item of the kind, topmost first; empty for anchors, trackables and groups, which
    // live in the scene's own tables.
    QList<QGraphicsItem *> getItemsOfType(ItemType type) const;
    // The topmost item of the kind, for every kind; null for none.
    QGraphicsItem *getFirstItemOfType(ItemType type) const;
    QGraphicsItem *findFirstItemOfType(ItemType type) const { return getFirstItemOfType(type); }
    // The schedule connector items of the scene.
    QList<GraphicsScheduleItem *> getConnectors() const;
    // The first view showing the scene, or null.
    QGraphicsView *getView() const;

    // --- Plan picture, grid table, axes, border and export ----------------------------------
    // The floor-plan view paints its own background from drawImage, drawAxes and drawBord;
    // the scene's own drawBackground serves renderings without the view (image export).
    // The picture with the plan's opacity, offset and rotation; then the grid table while
    // it is switched on.
    void drawImage(QPainter *painter);
    // Lines of "grid_line_step" metres over the picture's rectangle, lettered columns above
    // and numbered rows on the left.
    void drawTable(QPainter *painter);
    // A decimal metre grid over the scene rectangle, labelled in whole metres.
    void drawGrid(QPainter *painter);
    // The two axes through the model origin.
    void drawAxes(QPainter *painter);
    // The scene rectangle as a dashed frame.
    void drawBord(QPainter *painter);
    // The picture's rectangle in scene coordinates (turned pictures: the bounding rectangle);
    // null without a picture.
    QRectF getImageRect() const;
    // The letters of grid-table column n: A … Y, AA … XY, then three letters and more.
    QString a_z(int n) const;
    // "B7" for the cell under point; empty outside the picture or without a usable step.
    QString getTableCellName(const QPointF &point);
    // While the grid table is shown, offers to rename an anchor whose cell changed since it
    // stood at previous (model millimetres). The question is asked once the event loop runs
    // again, never inside the model notification that reported the move.
    void updateGridCell(Anchor *anchor, QPointF previous);
    // The extent of the picture, the shown anchors, zones and coverage (or, in the WIN
    // mode, the WIN items) in scene coordinates; (-500, -500, 1000, 1000) when nothing counts.
    QRectF calcItemsBoundRect() const;
    // Creates the plan's picture item once, hidden and fixed; null without a plan. The scene's
    // rectangle is fitted to it unless the caller fits it next anyway.
    GraphicsRasterImageItem *initImageItem(bool fitSceneRect = true);
    // Places the picture by the plan's image offsets and rotation and fetches it again.
    void updateImageItem();
    // The whole scene rectangle at the view's zoom on a transparent image whose device pixel
    // ratio is the zoom (so its logical size is the scene rectangle's); a null image when
    // the size is unusable.
    QImage renderExportImage();

    // --- Selection and model notifications --------------------------------------------------
    // Selects in the nodes model the anchors and trackables of the canvas selection.
    void selectDataNodes(const QList<Anchor *> &anchors, const QList<TrackableObject *> &trackables);
    // Selects on the canvas the nodes model's selection; scrolls the view to focus (an anchor
    // or a trackable, may be null) when it is selected.
    void selectGraphicsNodes(const IProperties *focus);
    // Brings what the anchors' selection draws beyond the markers up to date.
    void followAnchorSelection();
    // Asks every schedule connector to repaint.
    void updateScheduleEdges();
    // Selects exactly the connectors of the TDOA model's selected items.
    void selectScheduleEdges();

    // --- Anchors, connectors, zones, coverage and IT diagram --------------------------------
    bool areConnectorsLocked() const { return m_connectorsLocked; }
    // Creates, moves or deletes the anchor's marker: it belongs on the plan while the anchor
    // is not deleted, shown ("show") and of an area the plan covers.
    void handleAnchorItem(Anchor *anchor);
    // Creates the anchor's marker at its position and enters it in the anchor table.
    GraphicsAnchorItem *insertAnchorItem(Anchor *anchor);
    // Moves the anchor's marker to the anchor's position and repaints it; nothing without one.
    void updateAnchorItem(Anchor *anchor);
    // Draws, keeps or deletes the link from the marker to the marker of its node's parent
    // ("parent_mac_address") while "Show parents" is on.
    void handleParentItem(GraphicsAnchorItem *item);
    // Enters the marker in the anchor table under its uid (replacing another) and adds it.
    void graphicsAnchorInsert(GraphicsAnchorItem *item);
    // Deletes the anchor's marker and draws the schedule connectors again without it.
    void graphicsAnchorDelete(const QString &uid);
    GraphicsAnchorItem *graphicsAnchorGet(const QString &uid) const;
    QList<GraphicsAnchorItem *> graphicsAnchorGetAll() const;
    // The first marker whose MAC is mac (upper case); null for none.
    GraphicsAnchorItem *findAnchorItemByMac(const QString &mac) const;
    // Master or Distributor keeps the anchor's slot or takes the lowest free one (a master
    // gets the rate 500 ms when it has none); Client drops "sync_cfg". Announced without
    // marking the anchor changed.
    void changeSyncRole(Anchor *anchor, LSB::eRole role);
    // The slot of the anchor's "sync_cfg", announced the same way.
    void changeSyncSlot(Anchor *anchor, int slot);
    // Sends the router flag to the radio node of the anchor in the sending action's data.
    void onRouter(bool on);
    // Creates the zone's polygon (replacing one it had) and enters it in the zone table.
    GraphicsZoneItem *insertZoneItem(Zone *zone);
    // Deletes the zone's polygon, if it has one.
    void deleteZoneItem(Zone *zone);
    // Zone items read their zone on every paint: nothing to do.
    void updateZoneItem(Zone *) {}
    void selectZoneItem(Zone *) {}
    // Draws the connector between the markers of its "src_uid" and "dst_uid" anchors, or
    // lays anew the one it has; false while connectors are hidden or an end has no marker.
    bool appendScheduleEdge(TDOAScheduleItem *item);
    // Attaches the item's connector to the markers its uids now name.
    void updateScheduleEdge(TDOAScheduleItem *item);
    // The connector of a schedule item (topmost first), or null.
    GraphicsScheduleItem *getConnector(const TDOAScheduleItem *item) const;
    void clearScheduleEdges();
    void refreshConnectors() { refreshScheduleEdges(false); }
    // Whether a schedule is selected to take new connectors; without one, warns when asked
    // to. True without a document.
    bool isScheduleAvailable(bool warn);
    // Starts drawing a connector from the anchor's marker: the object being drawn, its loose
    // destination end following the pointer, with a schedule item of its own that names the
    // anchor as source. Null when the anchor has no marker here.
    GraphicsScheduleItem *createNewConnectorWithSrcAnchor(Anchor *anchor);
    GraphicsScheduleItem *createNewConnectorWithSrcAnchor(GraphicsAnchorItem *item);
    // One connector started from an anchor's menu; the view ends the mode.
    void setConnectorAdditionMode(bool on) { m_connectorAddition = on; }
    bool isConnectorAdditionModeEnabled() const { return m_connectorAddition; }
    // Connectors chained anchor after anchor ("action_append_schedule_edge").
    bool isGlobalConnectorEditionModeEnabled() const { return m_globalConnectorEdition; }

    // --- Editing modes, input and new objects -----------------------------------------------
    // The scale line takes the plan's "image_scale" (no change reported back).
    void updateScaleItemValue();
    // The scale line takes the plan's stored line; an empty one is replaced (and stored) by a
    // horizontal line across the middle half of the visible area, or (0, -100)-(500, -100)
    // without a view.
    void updateScaleItemPosition();
    // The picture editor: while on, the picture is shown as an item and can be moved; off, it
    // is hidden and fixed. Without a plan only the flag is stored.
    void setEditMode(bool on);
    bool getEditMode() const { return m_imageEditMode; }
    // Shows the scale line (created on first use; none without a plan) or deletes it.
    void showScaleItem(bool show);
    // The view's rubber band while one is dragged; an invalid rectangle ends it.
    void setRubberBandRect(const QRect &rect);
    // A marker's texts changed: a tool tip of the plan that is open is shown anew from the
    // items under the pointer as they are, once the event loop runs again (so a burst of
    // changes shows it once).
    void toolTipsChanged();
    // Drops the object being drawn, then starts a schedule connector without schedule item
    // (ScheduleItemType) or a zone (ZoneItemType); NoItemType starts nothing, another kind
    // logs a warning.
    void setNewObjectType(ItemType type);
    // The schedule connector or zone being drawn, or null.
    QGraphicsItem *getNewObject() const { return m_newObject; }
    // The kind of the object being drawn; NoItemType without one.
    ItemType getNewObjectType() const;

    // --- Context menu -----------------------------------------------------------------------
    // The context menu for a scene point, the selected items and the items under the point
    // (topmost first); the caller owns and deletes it. Null: no menu.
    QMenu *initContextMenu(const QPointF &point, QList<QGraphicsItem *> &selected,
                           QList<QGraphicsItem *> &underCursor);
    // Hand the menu to the coverage or IT-diagram editor; true when it took it.
    bool initCoverageContextMenu(QMenu *menu, const QPointF &point, QList<QGraphicsItem *> &selected,
                                 QList<QGraphicsItem *> &underCursor);
    bool initDiagramContextMenu(QMenu *menu, const QPointF &point, QList<QGraphicsItem *> &selected,
                                QList<QGraphicsItem *> &underCursor);
    // One submenu per item of items[first .. first + count - 1]; when the window is full and
    // more items follow, the rest go into an "other..." submenu, twenty at a time.
    void addItemsActions(QMenu *menu, const QList<IProperties *> &items, int first, int count);
    // The submenu of one item under the cursor; nothing for a null item.
    void includeAnchorSubmenu(QMenu *menu, Anchor *anchor);
    void includeTrackableSubmenu(QMenu *menu, TrackableObject *trackable);
    void includeConnectorSubmenu(QMenu *menu, TDOAScheduleItem *item);

    // --- WIN self-localisation overlay ------------------------------------------------------
    // Bring the markers that follow the WIN selection in line with it, keeping those that
    // stay: ghosts at the project positions ("x1", "y1") of the selected visible anchors
    // while "action_winloc_show_ghosts" is on; potential markers at the estimates ("x3",
    // "y3") of the selected cluster nodes unless "action_winloc_show_potentials" is off; range
    // lines for the selected ranges and every range of a visible cluster that touches a
    // selected cluster anchor (MACs compared in upper case, either order).
    void handleWinlocGhostItems();
    void handleWinlocPotentialItems();
    void handleWinlocRangeItems();
    // The WIN module's tree of the open area shown as cluster outlines, node items and range
    // lines. None of them is kept in a table: every look-up scans the scene, topmost first.
    // Full pass over the tree's clusters and anchors outside clusters, then the selection.
    void handleWinlocItems();
    // Follows one changed tree item, without selection echoes.
    void updateWinlocItem(ClusterItem *item);
    // Both rebuild the whole overlay, whatever the item.
    void insertWinlocItem(ClusterItem *item);
    void deleteWinlocItem(ClusterItem *item);
    // Makes the canvas selection exactly the module's selection (no selection-changed echo);
    // then, unless a rubber band is being dragged, rebuilds ghosts, potentials and ranges.
    void selectWinLocItems();
    // Null, hidden, parentless, or in a hidden cluster.
    bool isMemberHidden(ClusterItem *item) const;
    GraphicsClusterItem *handleWinlocClusterItem(ClusterItem *cluster);
    GraphicsClusterNodeItem *handleWinlocUnusedItem(ClusterItem *item);
    GraphicsClusterNodeItem *handleWinlocMemberItem(ClusterItem *item);
    GraphicsClusterRangeItem *handleWinlocRangeItem(ClusterItem *range);
    GraphicsClusterItem *insertWinlocClusterItem(ClusterItem *cluster);
    GraphicsClusterItem *updateWinlocClusterItem(GraphicsClusterItem *outline, ClusterItem *cluster);
    // The member node items of the cluster, then the outline (may be null).
    void deleteWinlocClusterItem(GraphicsClusterItem *outline, ClusterItem *cluster);
    GraphicsClusterNodeItem *insertWinlocNodeItem(ClusterItem *item);
    // Moves the node item to the item's mapped ("x2", "y2") and takes its lock and check.
    GraphicsClusterNodeItem *updateWinlocNodeItem(GraphicsClusterNodeItem *node, ClusterItem *item);
    void deleteWinlocNodeItem(GraphicsClusterNodeItem *node, ClusterItem *item);
    // Null when either end ("mac_a", "mac_b") has no node item.
    GraphicsClusterRangeItem *insertWinlocRangeItem(ClusterItem *range);
    GraphicsClusterRangeItem *updateWinlocRangeItem(GraphicsClusterRangeItem *line, ClusterItem *range);
    void deleteWinlocRangeItem(GraphicsClusterRangeItem *line, ClusterItem *range);
    GraphicsClusterItem *findClusterItemByID(int id) const;
    GraphicsClusterItem *findClusterItemByID(ClusterItem *cluster) const;
    GraphicsClusterNodeItem *findWinlocNodeByUID(const QString &uid) const;
    GraphicsClusterNodeItem *findWinlocNodeByUID(ClusterItem *item) const;
    GraphicsClusterNodeItem *findWinlocNodeByMac(const QString &mac) const;
    // By the two MACs in either order.
    GraphicsClusterRangeItem *findWinlocRange(const QString &mac1, const QString &mac2) const;
    GraphicsClusterRangeItem *findWinlocRange(ClusterItem *range) const;
    // Ghosts, ranges, outlines and node items; potential markers stay (clearWinlocPotentials).
    void clearWinlocItems();
    void clearWinlocRanges();
    void clearWinlocGhosts();
    void clearWinlocPotentials();

    // --- Trackables, node groups and the installer's pin ------------------------------------
    // Stores the pin's position as the area's "badge_pin" (model millimetres, no change flag).
    void saveBadgePin();
    void deleteBadgePin();
    // A trackable is shown while its newest position lies on one of the plan's areas, it has
    // a radio node and its "show" is set; an item is only created for an active node (the
    // preference "inactivity_timeout"). Creates, replaces (a stationary trackable that no
    // longer is) or removes the trackable's marker; with refresh, also moves a moving one.
    void handleTrackItem(TrackableObject *trackable, bool refresh);
    // Creates the marker (a pin for a stationary trackable), hidden until the grouping shows
    // it, at the newest position; nothing in the WIN mode or without a usable position.
    void insertTrackItem(TrackableObject *trackable);
    // A shown marker glides to the newest position, a hidden one jumps there.
    void updateTrackItem(TrackableObject *trackable);
    void moveTrackItem(GraphicsTrackItem *item, const QPointF &point);
    void removeTrackItem(TrackableObject *trackable);
    // Enters a trackable marker in the trackable table and adds it to the scene.
    void graphicsTrackableInsert(GraphicsTrackItem *item);
    void graphicsTrackableDelete(const QString &uid);
    GraphicsTrackItem *graphicsTrackableGet(const QString &uid) const;
    QList<GraphicsTrackItem *> graphicsTrackableGetAll() const;
    // The pin, every trackable marker and every group marker.
    void clearTrackItems();
    // Enters a group marker in the group table under its uid() and adds it; null is ignored.
    void graphicsGroupInsert(GraphicsNodesGroupItem *item);
    void graphicsGroupDelete(const QString &uid);
    GraphicsNodesGroupItem *graphicsGroupGet(const QString &uid) const;
    QList<GraphicsNodesGroupItem *> graphicsGroupGetAll() const;
    // Shows the pin at the area's "badge_pin" (not in the WIN mode); removes it otherwise.
    void refreshBadgePin();
    // Places the pin and points it at the document's installer badge.
    void updateBadgePin();
    void insertBadgePin();
    // The trackable menu entries need no wiring; kept for the callers that ask.
    void setTrackActionsConnected(bool connected);
    GraphicsPinItem *getPinItem() const { return m_pinItem; }

    // --- Labels -------------------------------------------------------------------------------
    // Where markers crowd the plan their labels would cover each other unreadably. A still
    // marker's label shows only where it covers no label shown already, taken in this order:
    // the selected markers', the highlighted (hovered) ones', those whose text or place
    // changed most recently, then the others as they were made; every label shows once the
    // zoom leaves room. The labels of the moving part (tags) always show. A label left out is
    // hidden (GraphicsNodeLabel::setThinned), for every view of the scene.
    // Something that decides which labels show changed (a label made, changed or gone, a
    // marker moved, shown, hidden, selected or highlighted, the zoom): they are chosen anew
    // before the next repaint. The item's scene, when it is a plan's.
    static void labelsChanged(const QGraphicsItem *item);
    void labelsChanged();
    // Chooses the labels anew when something changed since they were last chosen; a view
    // calls it before it repaints.
    void thinLabels();

signals:
    void ImageOffsetChanged(double x, double y);
    void ImageScaleChanged(double scale);
    void SceneRefreshed(bool ok);
    // Asks for the trackable groups to be computed again (onNodesRegroup).
    void RegroupNodes();
    void viewScaleChanged(double scale);

public slots:
    // --- Binding, wiring, refreshes and look-ups --------------------------------------------
    void onSettingChanged(QString key, QVariant value);
    void onRefreshStrong();
    void onNeighborsModeChanged();
    void onRefreshWeak();
    // Read whether the sending action is on.
    void onShowGridTable();
    void onShowParents();
    void onTimer();

    // --- Plan picture, grid table, axes, border and export ----------------------------------
    // The picture was dragged to (x, y), y pointing up: announced as the plan's new offset.
    void onItemPositionChanged(double x, double y);
    // Asks for a PNG file and saves the plan into it as renderExportImage draws it.
    void onExport();

    // --- Selection and model notifications --------------------------------------------------
    void onSelectionChanged();
    void onPositionChanged(TrackableObject *trackable);
    void onUserBadgeChanged(TrackableObject *trackable);
    void onNotifyClusterEvent(QObject *sender, eNotify code, ClusterItem *item);
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    void onNotifyTrackableEvent(eNotify code, TrackableObject *trackable);
    void onNotifyZoneEvent(eNotify code, Zone *zone);
    void onNotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item);

    // --- Anchors, connectors, zones, coverage and IT diagram --------------------------------
    void onHideSelectedAnchors();
    // Reverses the schedule items selected in the TDOA model.
    void onSwapSelectedConnectors();
    // A new anchor at the context point, through the anchor dialog; the only selected
    // anchor once accepted.
    void onAppendAnchor();
    void onRemoveSelectedAnchors();
    // The anchor commands of the context menus; each reads its anchor from the data of the
    // sending action (onLockAnchor: the anchor's uid), and does nothing without one.
    void onSelectAnchor();
    void onEditAnchor();
    void onRemoveAnchor();
    void onLockAnchor(bool lock);
    void onRouterOn();
    void onRouterOff();
    void onHideAnchor();
    // Refits the scene rectangle to what is shown.
    void onShowZones();
    // The zone commands; each reads the zone item from the sending action's data.
    void onAppendZone();
    void onSelectZone();
    // Falls back to the first selected zone item.
    void onRemoveZone();
    void onZoneProperties();
    void onShowConnectors(bool show);
    void onLockConnectors();
    // The global connector edition mode; blocks or frees every anchor.
    void onChangeConnectorAdditionMode(bool on);
    void onRemoveSelectedConnectors();
    // The connector commands; "Add connector" reads the anchor, the others the schedule
    // item from the sending action's data.
    void onAddConnector();
    void onSelectConnector();
    void onSwapConnector();
    void onRemoveConnector();
    // Coverage and IT diagram: each is shown or edited, never both. Editing opens the
    // feature's tool panel beside the view, hands the scene's input to the feature's
    // controller instead of the node controller and blocks the anchors; a coverage panel
    // that refuses to close keeps editing on.
    void onShowCoverage();
    void onEditCoverage();
    void onShowDiagram();
    void onEditDiagram();

    // --- Editing modes, input and new objects -----------------------------------------------
    // The scale line's value changed: announced as the plan's new scale.
    void onScaleValueChanged(double value);
    // An end of the scale line moved: the line is stored in the plan.
    void onScalePositionChanged();

    // --- WIN self-localisation overlay ------------------------------------------------------
    void onWinLocCalcFinished(bool ok);
    void onWinLocRefreshClusterItem(ClusterItem *item);

    // --- Trackables, node groups and the installer's pin ------------------------------------
    // The entries of a trackable's menu; each reads its trackable from the sending action's
    // data and does nothing without one.
    void onSelectTrackable();
    void onRemoveTrackable();
    void onHideTrackable();
    void onSetInstallerBadge();
    void onUnsetInstallerBadge();
    // Commands of the context menu on the whole selection. Only deleting trackables asks.
    void onRemoveSelectedTrackables();
    void onHideSelectedTrackables();
    // Stores the scene point in the sending action's data as the area's installer pin.
    void onCreateBadgePin();
    void onDeleteBadgePin();
    // A moving trackable has arrived: the markers are regrouped.
    void onNewLineAnimationFinished();
    void onNodesRegroup();
    void onUpdateNodes(GraphicsGroupManager::GroupList groups);

protected:
    // --- Binding, wiring, refreshes and look-ups --------------------------------------------
    // The model's Refresh of the anchors: every marker made anew, a slice at a time on a large
    // plan, then the connectors and parent links.
    void reloadAnchorMarkers();
    // Moves every anchor marker to where the plan now shown puts its anchor, when the markers
    // are exactly those a rebuild would make; false (nothing changed) otherwise.
    bool relocateAnchorMarkers();
    // Makes pending markers for about a frame (all of them when !bounded); after the last,
    // what the reload makes once the markers are there.
    void makePendingMarkers(bool bounded);
    // Forgets the markers still to make, and lets the held views repaint.
    void dropPendingMarkers();
    // Lets the views held while the slices were made repaint.
    void releaseHeldViews();
    // The plan's area when the plan's parent is one, else null.
    IProperties *floorPlanParent() const;
    // The scene's parent when it is a widget: the parent of the anchor dialog.
    QWidget *dialogParent() const;
    // A document and a plan whose parent is a place: the area's items can be read.
    bool hasArea() const;
    // The sending action's checked state; false without one.
    bool senderChecked() const;
    // Deletes an item of the scene and forgets every pointer the scene keeps to it.
    void deleteSceneItem(QGraphicsItem *item);
    // Every zone item but the one being drawn.
    void deleteZoneItems();
    // Every item of the scene in no particular order: a small part of the cost of items(),
    // whose sort by stacking order is the dearest step of a refresh of a large plan.
    QList<QGraphicsItem *> unorderedItems() const;
    bool hasItemOfType(ItemType type) const;
    // An item of the kind, whichever; null for none.
    QGraphicsItem *anyItemOfType(ItemType type) const;

    // --- Plan picture, grid table, axes, border and export ----------------------------------
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

    // --- Anchors, connectors, zones, coverage and IT diagram --------------------------------
    // Whether the anchor gets a marker on this plan.
    bool belongsOnPlan(const Anchor *anchor) const;
    // The anchor in the sending action's data; null without one.
    Anchor *senderAnchor() const;
    // The anchors of the selected anchor markers.
    QList<Anchor *> selectedAnchors() const;
    // Sets "show" false on each; ten or more are announced by one refresh.
    void hideNodes(const QList<IProperties *> &nodes, bool anchors);
    // The schedule item or zone item in the sending action's data, or null.
    TDOAScheduleItem *senderScheduleItem() const;
    GraphicsZoneItem *senderZoneItem() const;
    // The connector of a schedule item among those of the markers its uids name (and the
    // object being drawn): without the scan of the whole scene getConnector makes.
    GraphicsScheduleItem *findConnectorOfEnds(const TDOAScheduleItem *item) const;
    // The first in stacking order, topmost first, of the connectors that have the item.
    GraphicsScheduleItem *topmostConnectorOf(const TDOAScheduleItem *item) const;
    // Appends the connectors of the shown schedule that name the anchor.
    void appendScheduleEdgesOf(const QString &anchorUid);
    // The schedule connectors, the last added first: the order in which the scene lets them
    // go fastest.
    QList<GraphicsScheduleItem *> connectorsNewestFirst() const;
    // A new connector of the item between the two markers, laid out.
    GraphicsScheduleItem *addScheduleEdge(TDOAScheduleItem *item, GraphicsAnchorItem *source,
                                          GraphicsAnchorItem *destination);

    // --- Editing modes, input and new objects -----------------------------------------------
    // A left press pauses the regrouping until its release, which regroups once and refits
    // the scene rectangle after item changes; a right release makes the item under the
    // pointer the single selection unless it is selected already; other presses reach no
    // item. While the view drags a rubber band, the neighbour links are held still.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    // While a zone is drawn, its trailing corner follows the pointer.
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    // A double click ends a zone being drawn once it has three corners: its first press has
    // placed the last corner already. Short of three, the second press adds nothing.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    // Names and types the closed polygon in the zone dialog; accepted, the zone goes into
    // the zone model, else it is dropped. The drawing item is gone either way.
    void finishNewZone(GraphicsZoneItem *zoneItem);
    // Control+A in the WIN mode selects every cluster node and hands their records to the
    // WIN module; then the standard handling.
    void keyPressEvent(QKeyEvent *event) override;
    // Sets the scene rectangle to rect grown by what the views show, every view keeping the
    // plan where it shows it: a rectangle that grows past the shown part (an anchor dropped
    // outside the floor) would scroll or centre the view anew and make the plan jump under
    // the pointer. Scroll bars that the larger rectangle brings keep the point under the
    // pointer (the view's resize anchor).
    void setSceneRectInPlace(const QRectF &rect);
    // Shows the tool tip of the topmost item under the pointer that has one, as Qt's scene
    // does, from the items as they are: Qt reads the tip an item was given, and the plan's
    // items build theirs late (a marker's tip is left stale by live updates, drags and
    // refreshes of many markers; a node group's and a connector's are built when the pointer
    // enters them, and a connector kept by a refresh has none).
    void helpEvent(QGraphicsSceneHelpEvent *event) override;
    // The tip shown last, its text made anew where it was (toolTipsChanged).
    void showToolTipAgain();
    // Brings the tips of the items under the pointer up to date, and gives the one Qt's scene
    // shows: the topmost item's that has one.
    QString toolTipUnder(QWidget *viewport, const QPoint &screenPos, const QPointF &scenePos);

    // --- Context menu -----------------------------------------------------------------------
    // The model item(s) a menu offers for an item under the cursor: an anchor, a trackable,
    // the trackables of a node group or a schedule item.
    void appendItemData(QGraphicsItem *item, QList<IProperties *> *items) const;
    // "Selected items", when anchors, trackables or connectors are selected.
    void addSelectionSubmenu(QMenu *menu, const QList<QGraphicsItem *> &selected);

    // --- Trackables, node groups and the installer's pin ------------------------------------
    void deletePinItem();
    // The trackable's newest position on the canvas; false when it maps to no finite point.
    bool trackScenePoint(const TrackableObject *trackable, QPointF *point) const;
    // A point in model millimetres on the canvas; false when it is not finite there.
    bool trackScenePoint(const QPointF &modelPoint, QPointF *point) const;
    // The trackable in the sending action's data; null without one.
    TrackableObject *senderTrackable() const;
    // The trackables of the selected trackable markers and node groups.
    QList<TrackableObject *> selectedTrackables() const;
    // Every node marker scaled by the factor (GraphicsNodeBaseItem::setMarkerScale).
    void scaleMarkers(double factor);
    // Where the grouping sees a scene point: in view pixels at the zoom, but without the
    // view's scroll, so that a group lands among its members however the view scrolls or
    // centres the plan (a resize, a scroll) between the hand-over and the result.
    static QPoint groupingPixel(const QTransform &zoom, const QPointF &scenePoint);

    FloorPlan *m_floorPlan = nullptr;
    Document *m_document = nullptr;
    // Taken by the node-group update and by hiding selected trackables.
    QMutex m_mutex;
    // The whole scene repaints once a second (repaintTook may space it out).
    static constexpr int kRepaintIntervalMs = 1000;
    QTimer m_repaintTimer;
    // A running mean of what a repaint of part of the scene takes, in milliseconds.
    double m_partRepaintMs = 0;
    eAppMode m_mode = eNormalMode;
    bool m_imageEditMode = false;
    // While the plan is rendered for export, no canvas colour is painted under it.
    bool m_exporting = false;
    GraphicsRasterImageItem *m_imageItem = nullptr;
    GraphicsSizeItem *m_scaleItem = nullptr;
    double m_viewScale = 1.0;
    QPointF m_contextPoint;
    bool m_gridTable = false;
    std::atomic<bool> m_rubberBand{false};
    // The schedule connector or zone being drawn.
    QGraphicsItem *m_newObject = nullptr;
    QHash<QString, GraphicsAnchorItem *> m_anchorItems;
    // Item changes since the scene rectangle was last fitted.
    int m_changeCounter = 0;
    // A refresh of all markers is under way (isRefreshingMarkers).
    bool m_refreshingMarkers = false;
    // While the view switches to another plan of the same area: the strong refresh keeps the
    // anchor markers (relocateAnchorMarkers).
    bool m_keepAnchorMarkers = false;
    // The anchors' uids, in the model's order, whose markers a reload in slices has still to
    // make from m_pendingMarkerAt on, for the document m_pendingDocument.
    QStringList m_pendingMarkers;
    int m_pendingMarkerAt = 0;
    const Document *m_pendingDocument = nullptr;
    QTimer m_markerSliceTimer;
    // The viewports of the views, kept from repainting while the slices are made.
    QList<QPointer<QWidget>> m_heldViewports;
    QHash<QString, GraphicsTrackItem *> m_trackItems;
    GraphicsPinItem *m_pinItem = nullptr;
    QHash<QString, GraphicsNodesGroupItem *> m_groupItems;
    GraphicsGroupManager *m_groupManager = nullptr;
    // Set before trackable or group items are deleted; a regrouping in progress polls it.
    std::atomic<bool> m_regroupAbort{false};
    NodeManager *m_nodeManager = nullptr;
    bool m_showScheduleEdges = false;
    bool m_showParents = false;
    bool m_connectorAddition = false;
    bool m_globalConnectorEdition = false;
    bool m_connectorsLocked = false;
    QHash<Zone *, GraphicsZoneItem *> m_zoneItems;
    bool m_showZones = false;
    // Anchors whose rename question is posted, with where each stood before its first move.
    QHash<QString, QPointF> m_pendingGridCells;
    // Something decides otherwise which labels show (labelsChanged); a choice is queued.
    bool m_labelsDue = false;
    bool m_labelsQueued = false;
    // Where the plan's tool tip was shown last (the viewport, the pointer on the screen) and
    // its text; whether it is to be shown anew.
    QPointer<QWidget> m_toolTipWidget;
    QPoint m_toolTipScreenPos;
    QString m_toolTipText;
    bool m_toolTipChanged = false;
    CoverageManager *m_coverageManager = nullptr;
    ITDiagramManager *m_itDiagramManager = nullptr;
};
