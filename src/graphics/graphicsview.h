#pragma once

#include "document/eappmode.h"

#include <QGraphicsView>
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
class QPainter;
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
    // whole plan (keys do the same in keyPressEvent).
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
    // Once the menu has closed, what the plan shows as hovered follows where the pointer is
    // (followPointerAfterPopup).
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Draws the plan over the region (drawPlan), the scene's choice of labels and its pending
    // changes handed over first, and tells the scene how long a repaint of the whole view
    // took (GraphicsScene::repaintTook).
    void paintEvent(QPaintEvent *event) override;
    // After a scroll the next repaint is of the whole view: Qt moves what the view shows and
    // repaints the strip uncovered, but remembers where it last painted each item in the view's
    // old place until a repaint looks the item up; a repaint of parts of the view never looks
    // up the items elsewhere, and a later change of one would leave its old picture on the
    // screen.
    void scrollContentsBy(int dx, int dy) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    // After a popup over the plan: a move of the pointer where it is now, or its leaving the
    // plan, so that the scene's hovered items are those under it.
    void followPointerAfterPopup();
    // Draws the plan over the region of the viewport as a repaint of Qt's own view draws it
    // (background, items, foreground, rubber band), but for the anchor markers at their own
    // height, which are drawn together (drawAnchorBand).
    void drawPlan(QPainter *painter, const QRegion &region);
    // The top-level items whose rectangles reach into the region, in stacking order: looked up
    // patch by patch where the region's parts lie far apart (tags moving across the plan),
    // rather than over the rectangle round them all.
    QVector<QGraphicsItem *> topLevelItemsOver(const QRegion &region) const;
    void drawItemsOver(QPainter *painter, const QRegion &region, const QTransform &view);
    // The anchor markers at their own height, in stacking order: where markers pile up, each
    // look is drawn once at each device pixel it shows at (the topmost marker of it, at its
    // place among the others), from one picture per look; then the labels the scene shows,
    // over them. Qt's note of where each item was drawn is kept as its own repaint keeps it.
    void drawAnchorBand(QPainter *painter, const QVector<GraphicsAnchorItem *> &band, const QRegion &region,
                        const QTransform &view);
    // Hands the items' changes the scene holds over to the views now rather than in its queued
    // call; a repaint calls it first. Qt notes where each item a repaint draws was drawn, and
    // repaints only there once a change is handed over: an item moved or changed before such a
    // repaint (by any code, told to the view or not) would keep its old pixels where it was.
    void handSceneChangesOver();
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
    // The rubber band as last drawn, in viewport pixels; invalid while there is none.
    QRect m_bandShown;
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
};
