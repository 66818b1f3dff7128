#pragma once

#include "document/enotify.h"
#include "graphics/planoverlayeditor.h"

#include <QGraphicsItem>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariant>

class Document;
class FloorPlan;
class GraphicsITDiagramItem;
class ITDiagramItem;
class ITDiagramModel;
class QAction;
class QGraphicsScene;
class QMenu;
struct GraphicsSceneMap;
namespace ITDiagram {
struct LinkPoint;
}

// The IT-diagram editor of one floor-plan scene, a child of the scene named
// "ITDiagramManager" that follows the current document. Its mode comes from two checkable
// actions: "action_edit_diagram" on (2, edit), else "action_show_diagram" on (1, show,
// read-only items), else 0 (nothing drawn).
//
// It keeps one scene item per drawable diagram item of the shown area (devices always,
// cables whose ends are not hidden anchors), rebuilt from the model's notifications, and
// writes what the items report (moves, selection, new cable ends, dragged bend points) back
// into the model. New items are made through "action_diagram_create_item" (dynamic
// properties: "point", where a device stands, in scene coordinates; "parent", the uid a
// cable starts at; "single", one item only rather than one after the other): the new item
// carries "in_process" and gets the scene's mouse events through eventFilter, which the
// scene installs while diagram editing is on, until it is placed, finished or cancelled.
//
// The items are the editor's; data items, the scene and its map are not owned. GUI thread.
class ITDiagramManager : public PlanOverlayEditor
{
    Q_OBJECT
public:
    ITDiagramManager(QGraphicsScene *scene, GraphicsSceneMap *map);
    ~ITDiagramManager() override;

    // In edit mode fills the menu with the diagram entries and answers true; otherwise adds
    // nothing and answers false.
    bool initContextMenu(QMenu *menu, const QPointF &point, const QList<QGraphicsItem *> &selected,
                         const QList<QGraphicsItem *> &underCursor);
    // Brings the items up to the mode and the shown area; strong recreates them all.
    void refresh(bool strong) override;
    // Drops every diagram item of the scene and the model's selection.
    void clear() override;

    // The scene item shown for a data item, or null.
    GraphicsITDiagramItem *itemOf(ITDiagramItem *data) const { return m_items.value(data); }
    // The item of the only selected data item, which gets the mouse while it is drawn.
    GraphicsITDiagramItem *getCurrentItem() const;
    // Sets the enabled state of the item actions from the first selected item.
    void updateActions();

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous) override;
    void onNotifyITDiagramEvent(QObject *sender, eNotify code, ITDiagramItem *item);
    void onSelectionChanged() override;
    void onDataChange(ITDiagramItem *data);
    void onItemChange(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change, QVariant value);
    void onCreateNewItem();
    void onInsertSwitch();
    void onInsertInjector();
    void onInsertSplitter();
    void onInsertCable();
    void onUndoProcess() override;

    void onDeleteItem();
    void onInsertVertex();
    void onUpdateVertex();
    void onDeleteVertex();
    // The Delete key while editing.
    void onDelete();

protected:
    void cancelModelProcess() override;
    bool isDrawing() const override;
    // Delete deletes the selection.
    void keyPressed(QKeyEvent *key) override;
    bool mouseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    ITDiagramModel *model() const;

    void insertGraphItem(ITDiagramItem *data);
    void deleteGraphItem(ITDiagramItem *data);
    void handleGraphItem(ITDiagramItem *data);
    void selectGraphItem(ITDiagramItem *data);
    // Takes the item out of the table (every entry of it) and deletes it.
    void dropGraphItem(GraphicsITDiagramItem *item);
    bool isItemVisible(const ITDiagramItem *data) const;
    bool isItemVisible(const ITDiagram::LinkPoint &point) const;
    // isItemVisible, with the anchors that its drawn item has resolved already.
    bool isShownVisible(const ITDiagramItem *data, const GraphicsITDiagramItem *shown) const;
    int dataType2graphType(const QString &type) const;

    void createNewItem(const QString &type, const QAction *action);
    void createNewItem(const QVariant &point);
    void insertSingleDevice(const QString &type);

    QMap<ITDiagramItem *, GraphicsITDiagramItem *> m_items;
    QPointer<GraphicsITDiagramItem> m_currentItem;
    // The item actions, found once: updateActions runs on every model notification.
    QAction *cachedAction(const char *name);
    QHash<const char *, QPointer<QAction>> m_actionCache;
};
