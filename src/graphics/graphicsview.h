#pragma once

#include "document/eappmode.h"
#include "graphics/picturepixels.h"

#include <QGraphicsView>
#include <QBitArray>
#include <QImage>
#include <QPair>
#include <QPen>
#include <QPointF>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <QVector>

class Document;
class FloorPlan;
class GraphicsAnchorItem;
class GraphicsNodeBaseItem;
class GraphicsNodeItem;
class GraphicsScheduleItem;
class GraphicsScene;
class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPaintDevice;
class QPaintEngine;
class QSlider;
class QTimer;
class QToolButton;

// The floor-plan canvas of the document workspace. It creates and owns the editing scene,
// is bound to the workspace's document and shows one floor plan at a time. Over the canvas
// float a fit button, the scroll and selection drag-mode buttons, a vertical zoom joystick
// and a readout of the cursor position in metres.
//
// Zoom is one number, GraphicsScene::scale() (pixels per scene unit): every zoom replaces
// the view's transform with a pure scaling by it, so no rounding accumulates, and stores it
// in the plan's "current_scale" so that the plan reopens at that zoom. A wheel zoom keeps the
// plan's point under the pointer, the view showing beyond the plan's rectangle where it must.
//
// Behind the items it paints the plan picture, axes, border and a metric grid whose spacing
// follows the zoom in powers of ten (7 to 70 pixels between lines); the grid step is also
// the zoom-in limit. The labels of the grid lines go to the two ruler strips (gridPainted).
class GraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit GraphicsView(QWidget *parent = nullptr);

    GraphicsScene *getScene() const { return m_scene; }
    // A new document always starts without a floor plan.
    void setDocument(Document *document);
    Document *getDocument() const { return m_document; }
    // Opens the plan at its stored "current_scale", or fitted when it has none; null shows
    // no plan. The picture editor and the scale line are offered only for a plan with a
    // picture.
    void setFloorPlan(FloorPlan *plan);
    FloorPlan *getFloorPlan() const { return m_floorPlan; }
    // Rebuilds the scene strongly.
    void refresh();
    void setMode(eAppMode mode);
    eAppMode getMode() const { return m_mode; }

    // Sets the zoom to factor (clamped to [1e-6, 1e6]; a NaN is ignored).
    void scaleView(double factor);
    // Zooms so that rect fits the viewport; false without a scene.
    bool fitIntoRect(const QRectF &rect);
    // Applies the stored preference "drag_mode": 2 rubber-band selection, else scrolling.
    void setCurrentDragMode();
    void setSideBars(QWidget *horizontal, QWidget *vertical);

    // Shows the scene point in metres in the readout, Y pointing up.
    void putoutCursorPosition(const QPointF &scenePos);
    // The metric grid in device pixels over the whole viewport; emits gridPainted twice.
    void drawGrid(QPainter *painter);
    // Metres between neighbouring grid lines as last drawn; 0 before the first grid.
    double gridStep() const { return m_gridStep; }

    static constexpr int ZoomJoystickRange = 16;
    static constexpr int ZoomJoystickNeutral = ZoomJoystickRange / 2;
    static constexpr double MinimumGridStep = 0.01;
    static constexpr double MinimumScale = 1e-6;
    static constexpr double MaximumScale = 1e6;
    // The HTML block closing a node marker's tool tip that lists the markers overlapping it
    // on screen; empty when none do.
    QString nodeNeighbourText(const GraphicsNodeItem *item) const;
    // The topmost item of the kind under a viewport position, or null.
    GraphicsAnchorItem *getTopAnchorItemAt(const QPoint &position) const;
    GraphicsScheduleItem *getTopScheduleItemAt(const QPoint &position) const;
    // An anchor or trackable marker.
    GraphicsNodeItem *getTopNodeItemAt(const QPoint &position) const;
    // Whether two markers' centres lie less than 7.8 whole pixels apart on screen.
    bool nodesCollide(const GraphicsNodeBaseItem *a, const GraphicsNodeBaseItem *b) const;

    // The paint layer: a kept picture of what the viewport shows without the plan's moving
    // part (GraphicsScene::isMovingItem), so that a repaint while only tags move draws the
    // moving part where it is and takes the rest from the picture, whatever the plan holds.
    // On by default; off, every repaint draws every item it covers.
    void setPaintLayerEnabled(bool on);
    bool isPaintLayerEnabled() const { return m_layerEnabled; }
    // A moving item is about to leave its place: the place (with the item's own children and
    // its top-level item's) is one the next repaint may cover for the moving part alone.
    void noteMovingPlace(const QGraphicsItem *item);
    // Around the deletion of a moving item (a group marker the grouping ends): Qt hands where
    // the item was last drawn to the view as a change of the scene, which the view cannot tell
    // from a still item's removal. Between the two calls, what Qt adds is taken as the moving
    // part's place and repainted so, without drawing the still part there anew.
    void movingItemGoing();
    void movingItemGone();
    // The still part changed where the view cannot tell from what it repaints: the picture is
    // drawn anew over the next repaint's region, or whole.
    void invalidatePaintLayer(bool whole);
    // A still item changed, or is about to: its place (with its top-level item's) is drawn
    // anew in the kept pictures.
    void noteStillPlace(const QGraphicsItem *item);
    // The stack under the moving part: where a tag, its trace or a group marker paints, the
    // still part is taken from kept pictures too, one for the still items between each two
    // heights of the moving part, and only the moving items are drawn between them. On by
    // default with the paint layer; off, the view draws every item where the moving part
    // paints.
    void setPaintStackEnabled(bool on);
    // Much of the plan changed at once (a reload of thousands of markers) while tags show:
    // the kept pictures are drawn anew a slice of items at a time between events, so that
    // input waits for a slice rather than for the whole plan, and the view shows the new plan
    // whole once they are done (a few tenths of a second on a plan of thousands). Until then
    // it shows what it showed before, tags included. A scroll, a resize or another zoom
    // repaints at once; where the pictures cannot serve, the view repaints at once.
    void repaintInSteps();
    bool isRepaintingInSteps() const { return m_stepping; }
    // Whether repaintInSteps draws in steps now, rather than repainting at once.
    bool canRepaintInSteps() const;

signals:
    // Two label lists (labelled lines, major lines), each label with its position in pixels
    // from the scene origin, the transform that places them on the ruler, and the
    // orientation: 0 the labels of the horizontal lines (Y), 1 those of the vertical ones (X).
    void gridPainted(QVector<QVector<QPair<QString, QPointF>>> labels, QTransform transform, int orientation);
    void sigViewVisible(bool visible);

public slots:
    void onRubberBandChanged(QRect rect, QPointF fromScenePoint, QPointF toScenePoint);
    // One 30 ms tick of the zoom joystick.
    void slotOnZoomJoystickSliderMoved();
    void slotOnZoomJoystickSliderReleased();
    void slotOnZoomJoystickSliderClicked();
    void slotOnZoomJoystickSliderPressed();
    // While an action that draws by clicks is on, a rubber band would fight its clicks.
    void onBlockRubberBand(bool on);
    void onFloorplanImageEditor(bool on);
    void onZoomRuller(bool on);
    void onFit();
    // The picture was moved in the picture editor to (x, y), y pointing up.
    void onImageOffsetChanged(double x, double y);
    // The scale line was given a real length: the plan's new "image_scale".
    void onImageScaleChanged(double scale);
    void onSceneRefreshed(bool fit);
    void onNewObject(bool checked);
    void onScrollDragMode();
    void onSelectDragMode();

protected:
    // A click, wheel turn, context menu or drop on the plan while the scene still makes the
    // markers of a reload in slices makes the rest first: what the person acts on is the
    // whole plan (keys do the same in keyPressEvent). Input may also change the still part in
    // any way (hover, selection, a drag): the next repaint draws the paint layer anew over its
    // region.
    bool viewportEvent(QEvent *event) override;
    // Chains connectors in the connector edition modes and grabs a connector's end.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Drops a grabbed connector end on the anchor under the pointer, or lets it snap back.
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Opens the anchor dialog for the anchor under the pointer.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // A notch zooms in or out keeping the plan's point under the pointer where it is.
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Watches the scene's queued hand-over of changes to the views (noteSceneChanges).
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tells the scene how long a repaint of the whole view took (GraphicsScene::repaintTook).
    // A repaint of parts of the view far apart (tags moving across the plan) is done patch by
    // patch, so that the scene looks up the items of each patch rather than those of the whole
    // rectangle round them all.
    void paintEvent(QPaintEvent *event) override;
    // After a scroll the next repaint is of the whole view: Qt moves what the view shows and
    // repaints the strip uncovered, but remembers where it last painted each item in the view's
    // old place until a repaint looks the item up; a repaint in patches never looks up the
    // items between them, and a later change of one would leave its old picture on the screen.
    void scrollContentsBy(int dx, int dy) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    // The region's rectangles gathered into patches of those near each other.
    static QVector<QRegion> patchesOf(const QRegion &region);
    // The patches of a repaint that its moving part (where it is and where it was) and the
    // controls over the viewport repainting themselves do not wholly explain: a change of the
    // still part lies within them.
    QRegion unexplainedPatches(const QRegion &region) const;
    // The viewport's paint engine in a repaint of the region, with the offset of the viewport
    // on its device and the clip the window's system gave the repaint.
    struct ClippableTarget
    {
        QPaintEngine *engine = nullptr;
        // What the engine paints into.
        QPaintDevice *device = nullptr;
        // Where the viewport lies on the device, in viewport pixels, and the device's pixels
        // per viewport pixel.
        QPoint offset;
        qreal ratio = 1;
        // The clip the repaint began with, as the engine takes it (before the device's ratio).
        QRegion systemClip;
    };
    // False where the painters of the viewport cannot be clipped to parts of the region (a
    // shared or scaled device).
    bool clippableTarget(const QRegion &region, ClippableTarget *target);
    // Repaints each patch as a repaint of its own, clipped to it.
    void paintPatches(const QVector<QRegion> &patches, const ClippableTarget &target);
    // Repaints the region patch by patch; false (nothing painted) where patches would not
    // pay or the painters cannot be clipped to them.
    bool paintInPatches(const QRegion &region);
    // Repaints the region from the paint layer and draws the moving part where it is; false
    // (nothing painted) where the layer is off or cannot serve. wholeCost: whether the repaint
    // drew most of the view anew.
    bool paintLayered(const QRegion &region, bool *wholeCost);
    // paintLayered's drawing of the region into the device (pixels the layer keeps from).
    void paintLayeredItems(const QRegion &region, const ClippableTarget &target, const QImage &device,
                           bool fromSteps, bool *wholeCost);
    // Where the moving part shows in the viewport: tight, the pixels it may paint; otherwise
    // as the view repaints an item (its bounding rectangle and a margin for smoothing).
    QRegion movingPlaces(bool tight) const;
    // The stack's part of a layered repaint: paints the region, where the moving part paints,
    // from the stack's pictures and the moving items; false (nothing painted) where the stack
    // cannot serve.
    bool paintStacked(const QRegion &region, const ClippableTarget &target);
    // Draws the stack's pictures anew over the region.
    void drawStack(const QRegion &stale);
    // The still top-level items whose bounding rectangles reach into the rectangle of the
    // viewport, in the scene's order, each with the picture it goes to (the heights they share
    // with the moving part are marked in m_stackShares).
    QVector<QPair<QGraphicsItem *, int>> stillItemsOver(const QRect &reach);
    // Draws items into a picture of the stack, clipped to the region; the picture is made
    // where there is none. fresh: the region is cleared first, and the plan's background
    // drawn there in the lowest picture.
    void drawIntoStack(int level, const QRegion &clip, const QVector<QGraphicsItem *> &items, bool fresh);
    // Whether a still top-level item that shows stands at exactly the height (of a moving one).
    bool stillItemStandsAt(qreal height) const;
    // The stack's pictures sized for the viewport; false where they had to be made anew.
    bool fitStack();
    // A repaint of the region while the steps draw the pictures paints nothing: the view
    // keeps what it showed, tags included, until the pictures are done. What the repaint does
    // not owe to the moving part is marked to be drawn anew in them.
    void noteWhileStepping(const QRegion &region);
    // Draws the next slice of the pictures; the last one repaints the view whole from them.
    void drawStackStep();
    // Ends the steps; the view repaints whole (from pictures drawn anew at once).
    void stopSteps();
    // The part of the layer and of the stack that must be drawn anew.
    void markStale(const QRegion &region);
    // Right before the scene hands what changed over to the views, marks stale what the still
    // part asks to be repainted: the places (where last drawn and where now) of every still
    // top-level item with a change pending in it or below it, and what reached the view
    // directly (an item removed, an update of the scene). Exact whatever moves over it: the
    // moving part's own changes are handed over later, by the same call.
    void noteSceneChanges();
    // Hands the items' changes the scene holds over to the views now rather than in its queued
    // call; a repaint calls it first. Qt notes where each item a repaint draws was drawn, and
    // repaints only there once a change is handed over: an item moved or changed before such a
    // repaint (by any code, told to the view or not) would keep its old pixels where it was.
    // (The steps of the kept pictures draw items too, but the view is repainted whole from them
    // once they are done.)
    void handSceneChangesOver();
    // Draws the rubber band over what a repaint drew from the pictures, as the view draws it
    // over its items.
    void drawRubberBand(const QRegion &region);
    QRegion placeOf(const QGraphicsItem *item, bool tight, const QTransform &view) const;
    // Asks for a repaint where the item (with its top-level item) is now, before it changes.
    void repaintPlaceOf(const QGraphicsItem *item);
    // The grid, its lines drawn only across the parts of the viewport in exposed (viewport
    // pixels; an empty region stands for the whole viewport). The labels cover the whole
    // viewport either way.
    void drawGrid(QPainter *painter, const QRegion &exposed);
    // Zooms to factor keeping the plan's point under the pointer (viewport pixels) where it is,
    // and updates the readout and what lies under the pointer.
    void zoomUnderPointer(const QPointF &pointer, double factor, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers);
    // Scrolls so that the scene point shows at the viewport point, letting the view show beyond
    // the plan's rectangle where it must.
    void showPointAt(const QPointF &point, const QPointF &at);
    // The part of the scene the view may show and scroll over; null: the plan's rectangle.
    void setViewRect(const QRectF &rect);
    void onSceneRectChanged(const QRectF &rect);
    // Puts the readout in the row of the buttons where it shows whole there, else in a row of
    // its own below them.
    void placeReadout();
    // A control over the viewport repaints itself: the viewport's repaint under it draws what
    // the plan showed there.
    void noteOverlayRepaint(const QWidget *overlay);
    // Looks the action up once, unchecks and disables it and connects its toggled signal.
    QAction *bindPlanAction(QAction *known, const char *name, void (GraphicsView::*slot)(bool));
    void setDragModeButtons();
    // The first item of one of the kinds under a viewport position.
    QGraphicsItem *topItemAt(const QPoint &position, int kind, int otherKind = -1) const;
    // Attaches the connector being drawn to the anchor and hands its schedule item to the
    // TDOA model.
    void finishConnector(GraphicsScheduleItem *connector, GraphicsAnchorItem *anchor);
    // Starts a connector at the anchor, its loose end at a scene point.
    GraphicsScheduleItem *startConnector(GraphicsAnchorItem *anchor, const QPointF &at);

    GraphicsScene *m_scene = nullptr;
    Document *m_document = nullptr;
    FloorPlan *m_floorPlan = nullptr;
    QAction *m_imageEditorAction = nullptr;
    QAction *m_zoomRulerAction = nullptr;
    QTimer *m_joystickTimer = nullptr;
    QSlider *m_zoomSlider = nullptr;
    QToolButton *m_selectionButton = nullptr;
    QToolButton *m_scrollButton = nullptr;
    bool m_joystickHeld = false;

    // Grid: lines stay 7 to 70 pixels apart; every 10th is labelled, every 50th major.
    const int m_minGridSpacing = 7;
    const int m_labelPeriod = 10;
    const int m_majorPeriod = 50;
    const double m_gridFactor = 10.0;
    QPen m_minorPen;
    QPen m_labelledPen;
    QPen m_majorPen;
    double m_gridStep = 0;

    // The point a wheel zoom kept under the pointer, and the view it left: a next notch with
    // the pointer and the view as they were keeps the same point.
    struct ZoomPointer
    {
        bool valid = false;
        QPointF pointer;
        QPointF point;
        QTransform shown;
    };
    ZoomPointer m_zoomPointer;
    // The pointer moved or pressed over the viewport and has not left it since.
    bool m_pointerSeen = false;
    // The view shows beyond the plan's rectangle (setViewRect).
    bool m_ownViewRect = false;

    QLabel *m_cursorLabel = nullptr;
    // The readout's frame, the row of the buttons and the row of its own below them that it
    // goes to where the first has no room for it.
    QFrame *m_readout = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    QHBoxLayout *m_readoutRow = nullptr;
    eAppMode m_mode = eNormalMode;
    // The plan, zoom and centre shown when the WIN localisation mode began.
    FloorPlan *m_winlocEntryPlan = nullptr;
    double m_winlocEntryScale = 0;
    QPointF m_winlocEntryCentre;
    QWidget *m_horizontalSideBar = nullptr;
    QWidget *m_verticalSideBar = nullptr;
    // What the paint event in progress repaints, in viewport pixels; empty outside one.
    QRegion m_paintRegion;

    // The paint layer (what the viewport showed, in the pixels of the window's backing store),
    // the part of the viewport where it is out of date, and the view transform it was drawn at.
    QImage m_layer;
    // How the layer's and the stack's pixels meet the device's, as of the last layered repaint.
    PicturePixels m_pixels;
    QRegion m_layerStale;
    QTransform m_layerTransform;
    // Places the moving part had at the last repaint's end and left since.
    QRegion m_movingWere;
    bool m_layerEnabled = true;
    // The stack's pictures, from the lowest, with the heights of the moving part between them
    // and the part of the viewport where they are out of date.
    // A picture is made when a still item first goes to it.
    QVector<QImage> m_stack;
    QSize m_stackPort;
    QRegion m_stackStale;
    // What the view was to repaint for the scene before a moving item was deleted.
    QRegion m_pendingBeforeMovingGone;
    // The moving heights some still item of the pictures has too.
    QBitArray m_stackShares;
    bool m_stackEnabled = true;
    // The next repaint draws the layer anew over its whole region.
    bool m_nextRepaintStill = false;
    // Where the controls floating over the viewport (the X,Y readout) repaint themselves: the
    // viewport repaints under them too, with nothing of the plan changed there.
    QRegion m_overlayRepaints;
    // Places repaintPlaceOf asked for since the last repaint.
    int m_placesAsked = 0;

    // A drawing of the pictures in steps: the items drawn so far (the scene's order is asked
    // again at each step, and a step that finds another order starts again), the transform it
    // draws at, whether the first repaint (the reload's own) is still to come, and the opacity
    // the viewport had: it paints opaque meanwhile, so that what a repaint leaves keeps the
    // picture the window showed.
    bool m_stepping = false;
    QVector<const QGraphicsItem *> m_stepsDrawn;
    QTransform m_stepsTransform;
    bool m_stepsFirstRepaint = false;
    bool m_stepsOpaqueWas = false;
    bool m_stepQueued = false;
    // What the drawing of this round's steps took so far.
    qint64 m_stepsTookMs = 0;
    // The next repaint is the whole view's once the steps are done: what it covers was drawn
    // by them, but for what the stack marks stale.
    bool m_stackFresh = false;
};
