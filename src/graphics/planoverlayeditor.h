#pragma once

#include "document/enotify.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <algorithm>

class Document;
class FloorPlan;
class IProperties;
class QAction;
class QEvent;
class QGraphicsSceneMouseEvent;
class QKeyEvent;
struct GraphicsSceneMap;

// What the editors of the layers drawn over a floor plan (the coverage shapes, the IT
// diagram) do alike: a child of the scene, named after the editor, that follows the current
// document and the scene's selection. Its mode comes from two checkable actions: the edit
// action on (2, edit), else the show action on (1, show), else 0; an editor's edit action is
// disabled while the other editor's is on. New items are made through a checkable creation
// action, which a new floor plan unchecks and enables only when there is a plan.
//
// While an item is drawn, the scene's keys Ctrl+Z and Backspace undo its last step and
// Escape cancels it; the scene's mouse events go to the editor. An editor keeps one
// scene item per data item shown in a table of its own; the templates below keep such a
// table and the scene in step. The scene and its map are not owned. GUI thread.
class PlanOverlayEditor : public QObject
{
    Q_OBJECT
public:
    // The action names of one editor.
    struct Actions
    {
        QString show;
        QString edit;
        // The other editor's edit action, which excludes this one's.
        QString otherEdit;
        QString create;
    };

    // The scene's event filter while editing is on.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // 2 while the edit action is on, else 1 while the show action is on, else 0.
    int getMode();
    // Another floor plan (or none): drops the items and any drawing, updates the actions.
    void setFoorPlan(FloorPlan *plan);
    // Editing one layer excludes editing the other.
    void updateEditAction(FloorPlan *plan);
    void updateEditAction(QAction *action, FloorPlan *plan);
    // Drops every item of the editor and the model's selection.
    virtual void clear() = 0;
    // Brings the items up to the mode and the shown area; rebuild recreates them all.
    virtual void refresh(bool rebuild) = 0;
    // The item as an item class of the type, or null for another type or none.
    template <typename Item>
    static Item *itemAs(QGraphicsItem *item, int type)
    {
        if (!item || item->type() != type)
            return nullptr;
        return static_cast<Item *>(static_cast<QGraphicsObject *>(item));
    }

public slots:
    virtual void onCurrentDocumentChanged(Document *current, Document *previous) = 0;
    virtual void onSelectionChanged() = 0;
    // Unchecks the creation action, which has the model drop every item in process; with
    // nothing to uncheck (a drawing started elsewhere) has the model drop them here.
    void onCancelProcess();
    virtual void onUndoProcess() = 0;

protected:
    PlanOverlayEditor(QGraphicsScene *scene, GraphicsSceneMap *map, const QString &name, const Actions &actions);

    // Binds to the current document, if any; the last step of an editor's constructor.
    void followCurrentDocument();

    static QAction *findAction(const QString &name);
    static Document *currentDocument();
    // The action's "point" when it names a place: present, a point, and not exactly (0, 0).
    static bool actionPoint(const QObject *action, QPointF *point);
    static QGraphicsItem *firstOfType(const QList<QGraphicsItem *> &items, int type);

    QAction *showAction();
    QAction *editAction();
    QAction *createAction();
    // The first uid of the map's areas, or empty.
    QString firstAreaUID() const;
    // The items at a scene point of the scene's first view, topmost first.
    QList<QGraphicsItem *> getItemsByPoint(const QPointF &point) const;
    // The items under the place that the action calling a slot names, or none.
    QList<QGraphicsItem *> itemsAtSenderPoint() const;
    // The first of them that accept takes, or null.
    template <typename Accept>
    QGraphicsItem *firstAtSenderPoint(Accept accept) const
    {
        const QList<QGraphicsItem *> items = itemsAtSenderPoint();
        const auto found = std::find_if(items.cbegin(), items.cend(), accept);
        return found == items.cend() ? nullptr : *found;
    }
    // The data behind the scene's selected items, each once in the order of the selection;
    // dataOf answers null for an item that is not the editor's.
    template <typename Data, typename DataOf>
    QList<Data *> selectedData(DataOf dataOf) const
    {
        QList<Data *> found;
        const QList<QGraphicsItem *> selected = m_scene ? m_scene->selectedItems() : QList<QGraphicsItem *>();
        for (QGraphicsItem *item : selected) {
            Data *data = dataOf(item);
            if (data && !found.contains(data))
                found.append(data);
        }
        return found;
    }
    // Takes the scene's top-level items of the kind out of the scene and deletes them.
    void deleteSceneItems(bool (*isOwn)(const QGraphicsItem *item));

    // A warning with a Cancel button only, and a Yes/No question (No the default), through
    // the prompt service over the scene's first view.
    void warn(const QString &title, const QString &text) const;
    bool question(const QString &title, const QString &text, QMessageBox::Icon icon = QMessageBox::Question) const;
    // True, after a warning that says why, when the place new items would go into is a
    // deleted area; refusesNewItemsIn unchecks the creation action too.
    bool refusesDeletedArea(const IProperties *place, const QString &title) const;
    bool refusesNewItemsIn(const IProperties *place, const QString &title);
    // Warns with nothingText when there is nothing to delete, else asks the question.
    bool confirmDeletion(const QString &title, bool nothing, const QString &nothingText, const QString &text,
                         QMessageBox::Icon icon = QMessageBox::Question) const;

    // The model drops every item in process.
    virtual void cancelModelProcess() = 0;
    // True while the current item is being drawn.
    virtual bool isDrawing() const = 0;
    // A key while nothing is drawn, and a key other than undo and cancel while drawing.
    virtual void keyPressed(QKeyEvent *key) = 0;
    virtual void keyPressedWhileDrawing(QKeyEvent *key);
    // A mouse move, or a button's press, release or double click; true when the editor took
    // the event.
    virtual bool mouseEvent(QGraphicsSceneMouseEvent *event) = 0;

    // Does what a model's notification asks of the items: select, show (insert and update),
    // drop, clear or rebuild.
    template <typename Data, typename Select, typename Show, typename Drop>
    void applyNotification(eNotify code, Data *data, Select select, Show show, Drop drop)
    {
        switch (code) {
        case eNotify::Select:
            select(data);
            break;
        case eNotify::Insert:
        case eNotify::Update:
            show(data);
            break;
        case eNotify::Remove:
            drop(data);
            break;
        case eNotify::Clear:
            clear();
            break;
        case eNotify::Refresh:
            refresh(true);
            break;
        default:
            break;
        }
    }

    // Takes the item out of the table (every entry of it), forgets it as the current item,
    // and takes it out of the scene and deletes it.
    template <typename Data, typename Item>
    void dropItem(QMap<Data *, Item *> &items, QPointer<Item> &current, Item *item)
    {
        for (auto it = items.begin(); it != items.end();) {
            if (it.value() == item)
                it = items.erase(it);
            else
                ++it;
        }
        if (current == item)
            current = nullptr;
        deleteSceneItem(item);
    }

    // Puts the new item for the data into the table and the scene, in place of any there.
    template <typename Data, typename Item>
    void placeItem(QMap<Data *, Item *> &items, QPointer<Item> &current, Data *data, Item *item)
    {
        if (Item *previous = items.value(data))
            dropItem(items, current, previous);
        items.insert(data, item);
        m_scene->addItem(item);
        item->updateItem(data);
    }

    // Shows the data items: updates the items the table has, inserts the others through
    // insert and drops the items of data no longer shown.
    template <typename Data, typename Item, typename Insert>
    void showItems(QMap<Data *, Item *> &items, QPointer<Item> &current, const QList<Data *> &shown, Insert insert)
    {
        QMap<Data *, Item *> gone = items;
        for (Data *data : shown) {
            if (Item *item = gone.take(data))
                item->updateItem(data);
            else
                insert(data);
        }
        for (Item *item : qAsConst(gone))
            dropItem(items, current, item);
    }

    GraphicsSceneMap *m_map = nullptr;
    QGraphicsScene *m_scene = nullptr;
    // While the editor itself changes the scene's selection to match the model's.
    bool m_syncingSelection = false;

private:
    void deleteSceneItem(QGraphicsObject *item);

    Actions m_actionNames;
    QPointer<QAction> m_showAction;
    QPointer<QAction> m_editAction;
};
