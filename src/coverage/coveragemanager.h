#pragma once

#include "document/enotify.h"
#include "graphics/itemtype.h"
#include "graphics/planoverlayeditor.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QRect>

class CoverageLayer;
class CoverageModel;
class Document;
class FloorPlan;
class GraphicsCoverageEdgeItem;
class GraphicsCoverageItem;
class QAction;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsSceneMouseEvent;
class QMenu;
class QPixmap;
struct GraphicsSceneMap;

// The coverage editor of one floor-plan scene, a child of the scene named "CoverageManager"
// that follows the current document. Its display mode comes from two checkable actions:
// "action_edit_coverage" on (2, edit), else "action_show_coverage" on (1, show), else 0.
//
// Edit mode: one shape item per layer of the area shown, rebuilt from the coverage model's
// notifications; the scene's selection and the model's follow each other. New shapes are
// drawn from "action_coverage_insert_shape" (whose dynamic properties "point", in scene
// coordinates, and "single" say where the shape starts and whether drawing goes on with
// the next one): the new layer carries "in_process" and gets the scene's mouse events
// through eventFilter, which the scene installs while coverage editing is on, until it is
// finished, undone to nothing or cancelled.
//
// Show mode: no items; the scene draws the coverage mask, one pixmap painted by updateMask
// whenever the layers or the mode change, over the plan.
//
// The items are the editor's and go with the scene; layers, the scene and its map are not
// owned. Everything runs on the GUI thread; only the mask is guarded by a mutex.
class CoverageManager : public PlanOverlayEditor
{
    Q_OBJECT
public:
    // A mask larger than this on a side, or in all, is not made (a stray vertex far away).
    static constexpr int MaxMaskSide = 32767;
    static constexpr qint64 MaxMaskPixels = qint64(1) << 28;

    CoverageManager(QGraphicsScene *scene, GraphicsSceneMap *map);
    ~CoverageManager() override;

    // The union of the shown area's layer extents in model millimetres with y negated
    // (a layer's (x, y, w, h) counts as (x, -y - h, w, h)); null without layers.
    QRect getBoundRect() const;
    // The mask, or null; valid until the next updateMask.
    QPixmap *getPixmap();
    // The scene point of the mask's top-left corner.
    QPointF getPixmapPos();
    // Paints the mask anew in show mode; drops it in every mode.
    void updateMask();
    // In edit mode fills the menu with the coverage entries fitted to the click (the
    // positioned ones get it as their "point") and answers true; otherwise adds nothing and
    // answers false, so the scene offers its own menus.
    bool initContextMenu(QMenu *menu, const QPointF &point, const QList<QGraphicsItem *> &selected,
                         const QList<QGraphicsItem *> &underCursor);
    // Brings the display up to the mode: edit mode keeps one item per layer (rebuild
    // recreates them all), show mode repaints the mask when rebuild is true.
    void refresh(bool rebuild) override;
    // Drops every shape item and the model's selection; the mask stays.
    void clear() override;

    // The item shown for the layer, or null.
    GraphicsCoverageItem *itemOf(CoverageLayer *layer) const { return m_items.value(layer); }
    // The item of the only selected layer, which also gets the mouse while it is drawn.
    GraphicsCoverageItem *getCurrentItem() const;

signals:
    // Edits for the current document's coverage model (select, insert, remove, update).
    void NotifyCoverageEvent(eNotify code, CoverageLayer *layer);

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous) override;
    void onNotifyCoverageEvent(QObject *sender, eNotify code, CoverageLayer *layer);
    void onSelectionChanged() override;
    void onMousePressed(QGraphicsItem *item);
    void onMouseReleased(QGraphicsItem *item);
    void onInsertShape();
    void onInsertShape0D();
    void onInsertShape1D();
    void onInsertShape2D();
    void onInsertShapeED();
    void onUndoProcess() override;
    void onFinishProcess();

    // Commands on existing shapes and vertices, the clipboard and joining. The ones that need
    // a place read the triggering action's "point"; without one they do nothing (paste then
    // lets the model choose the place).
    void onUpdateShape();
    void onDeleteShape();
    void onInsertVertex();
    void onUpdateVertex();
    void onDeleteVertex();
    void onCut();
    void onCopy();
    void onPaste();
    void onJoin();

private:
    // Where the mask is drawn in the scene; empty without one.
    QRectF maskRect();
    // Drops the mask and, in show mode, paints it anew from the shown layers.
    void paintMask();
    // The scene repaints where the mask is drawn.
    void repaintMask();

    CoverageModel *model() const;
    // The first uid of the map's area set when the map shows an area; empty otherwise.
    QString shownAreaUID() const;
    QList<CoverageLayer *> shownLayers() const;

    void insertItem(CoverageLayer *layer);
    void handleItem(CoverageLayer *layer);
    void deleteItem(CoverageLayer *layer);
    // Takes the item out of the table (every entry of it) and deletes it.
    void dropItem(GraphicsCoverageItem *item);
    void selectItem();
    void createNewShape(const QAction *action);
    void createSingleNewShape();
    void setItemsMovable(ItemType type);
    void setItemsUnmovable();
    void mouseRightClick(QGraphicsSceneMouseEvent *event);
    bool mouseReleaseWhileEditing(QGraphicsSceneMouseEvent *event);
    // A double click whose first click went to the shape being drawn.
    bool mouseDoubleClickWhileDrawing();
    // Finishes the shape being drawn when it has enough points; the next one starts at its
    // end when startNext is true and the drawing is not of a single shape.
    void finishDrawing(bool startNext);
public:
    // Sets the enabled state of the drawing actions from the first selected layer.
    void updateActions();
    // Inserts a vertex halfway along the edge into its shape's layer.
    void insertVertex(GraphicsCoverageEdgeItem *edge);

protected:
    void cancelModelProcess() override;
    bool isDrawing() const override;
    void keyPressed(QKeyEvent *key) override;
    // Return and Enter finish the shape.
    void keyPressedWhileDrawing(QKeyEvent *key) override;
    bool mouseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QMap<CoverageLayer *, GraphicsCoverageItem *> m_items;
    QPointer<GraphicsCoverageItem> m_currentItem;
    // The last left release went to a shape being drawn; a double click then belongs to the
    // drawing, and the release that ends the double click is taken too.
    bool m_lastReleaseDrew = false;
    bool m_releaseEndsDoubleClick = false;
    // The layer that the last left release finished (a polygon closed on its first vertex),
    // until the next press.
    CoverageLayer *m_finishedByRelease = nullptr;

    QMutex m_maskMutex;
    QPixmap *m_mask = nullptr;
    QPointF m_maskPos;
};
