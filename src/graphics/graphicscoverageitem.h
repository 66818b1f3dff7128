#pragma once

#include "document/enotify.h"
#include "graphics/itemtype.h"

#include <QBrush>
#include <QGraphicsObject>
#include <QPen>
#include <QPoint>
#include <QPointF>

#include <atomic>

class CoverageLayer;
class QGraphicsScene;
class QGraphicsSceneMouseEvent;
struct GraphicsSceneMap;

// The common base of the coverage shapes of the floor plan: the circle ("0D"), the ribbon
// ("1D") and the polygon ("2D", inclusive or exclusion). A shape shows one layer of the
// coverage model, converts between the layer's model millimetres and scene coordinates
// through the scene map, writes every edit straight into its layer and reports it with
// UpdateData(Update); the coverage editor hands the change to the model and rebuilds the
// shape from the layer with updateItem.
//
// While the layer carries "in_process" the shape is being drawn: the editor forwards the
// scene's left press, every move and the left release to mousePress, mouseMove and
// mouseRelease, which answer true when they consumed the event. A shape that has not been
// placed yet (no positions and no mouse over the canvas) has no extent and draws nothing.
//
// Handles (vertex, edge, slider, ribbon edge) are child items of their shape; they are shown
// while the shape counts as selected: selected itself, one of its handles selected, or being
// drawn. The shape is not movable by itself: the editor turns ItemIsMovable on while the
// button is down on it (MousePressed) and off again (MouseReleased).
//
// Neither the layer (the model's) nor the map (the scene's) is owned.
class GraphicsCoverageItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum { Type = CoverageItemType };

    GraphicsCoverageItem(CoverageLayer *layer, GraphicsSceneMap *map);
    ~GraphicsCoverageItem() override;

    // Every shape answers CoverageItemType; getShapeType tells them apart.
    int type() const override { return Type; }
    // The layer's "in_process".
    virtual bool inProcess() const;

    // The drawing interface (see above); true when the event was consumed.
    virtual bool mousePress(QGraphicsSceneMouseEvent *event) = 0;
    virtual bool mouseRelease(QGraphicsSceneMouseEvent *event) = 0;
    virtual bool mouseMove(QGraphicsSceneMouseEvent *event) = 0;
    // Rebuilds the shape and its handles from the layer (normally the one it shows).
    virtual void updateItem(CoverageLayer *layer) = 0;
    // "0D", "1D" or "2D".
    virtual QString getShapeType() const = 0;
    // Restores the shape's resting stacking value (ZValue::Coverage0D and the like).
    virtual void setCoverageZValue() = 0;
    // Called by the editor on every shape when the scene's selection changed. A shape with a
    // selected handle, or being drawn, selects itself (quietly); the answer says whether the
    // shape's layer belongs to the model's selection. Handles are shown or hidden to match.
    virtual bool updateSelection();

    CoverageLayer *layer() const { return m_layer; }
    GraphicsSceneMap *map() const { return m_map; }
    // The layer's "exclusion", read at every use.
    bool isExclusion() const;
    bool isPlaced() const { return m_placed; }
    // Shows or hides every handle; while the shape is being drawn slider and ribbon-edge
    // handles stay hidden whatever is asked.
    void setChildrenVisible(bool visible);
    bool hasSelectedChild() const;
    // Whether the button has been held down for the press timer's interval since the last
    // startMousePressTimer (a long press adds nothing to a shape being drawn).
    bool isLongPress() const { return m_longPress.load(std::memory_order_acquire); }

    // Model millimetres (y up) to scene coordinates (y down) and back. Back to the model each
    // coordinate is rounded to the nearest millimetre, halves upwards (clamped to the plan
    // range). Lengths (radius, margin) convert without offsets or flip.
    static QPointF toScene(const GraphicsSceneMap &map, const QPoint &modelPoint);
    static QPoint toModel(const GraphicsSceneMap &map, const QPointF &scenePoint);
    static double toSceneLength(const GraphicsSceneMap &map, double modelLength);
    static int toModelLength(const GraphicsSceneMap &map, double sceneLength);
    QPointF toScene(const QPoint &modelPoint) const { return toScene(*m_map, modelPoint); }
    QPoint toModel(const QPointF &scenePoint) const { return toModel(*m_map, scenePoint); }
    // The view's zoom factor when the shape is on the floor-plan scene, else 1: what the
    // handles and the draft schedule divide their sizes by to keep them on screen.
    double zoomFactor() const { return zoomFactorOf(scene()); }
    // The same for any scene: GraphicsScene::scale() of the floor-plan scene, else 1.
    static double zoomFactorOf(const QGraphicsScene *scene);

    // Fills and outlines of the shapes and of the coverage mask; the first argument is
    // "exclusion", the second "selected". Only the 2D styles look at the first. A selected
    // polygon has a transparent outline (its edge handles show it); a selected circle or
    // ribbon a black dashed one.
    static QBrush GetShapeBrush0D(bool exclusion, bool selected);
    static QBrush GetShapeBrush1D(bool exclusion, bool selected);
    static QBrush GetShapeBrush2D(bool exclusion, bool selected);
    static QPen GetShapePen0D(bool exclusion, bool selected);
    static QPen GetShapePen1D(bool exclusion, bool selected);
    static QPen GetShapePen2D(bool exclusion, bool selected);

    // How long the button must be held for a long press, and the repeat of the press timer.
    static constexpr int LongPressMs = 500;

signals:
    // The item wrote its layer (Update); a click that adds a vertex to a shape being drawn,
    // or finishes one, follows it with Select.
    void UpdateData(eNotify code, CoverageLayer *layer);
    // A press or release on the shape or on one of its handles, carrying the pressed item.
    void MousePressed(QGraphicsItem *item);
    void MouseReleased(QGraphicsItem *item);

protected:
    // Lifts a selected shape to ZValue::CoverageSelected and gives it back its own value
    // (setCoverageZValue) when deselected. Subclasses call it after their own handling.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // Default handling (selection) first, then MousePressed.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    // MouseReleased first, then the default handling.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    // The press timer: sets the long-press flag and repaints.
    void timerEvent(QTimerEvent *event) override;

    // Restarts the press timer and clears a long press (repainting the shape).
    void startMousePressTimer();
    // Stops the press timer and clears a long press.
    void stopMousePressTimer();
    // Gives the shape its place on the canvas (its extent stops being empty); once is enough.
    void setPlaced();

    // Whether the shape has a place on the canvas: its layer had positions when it was made,
    // or the mouse has moved over the canvas (or clicked) while it is drawn.
    bool m_placed = false;

private slots:
    // The circle's and the ribbon's extents hold their drafts, whose sizes follow the zoom.
    void onViewScaleChanged() { prepareGeometryChange(); }

private:
    void killMousePressTimer();

    GraphicsSceneMap *m_map = nullptr;
    CoverageLayer *m_layer = nullptr;
    std::atomic<int> m_pressTimerId{0};
    std::atomic<bool> m_longPress{false};
};
