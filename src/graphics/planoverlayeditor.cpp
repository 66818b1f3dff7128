/*
 * Runs the common side of a layer editor: this base decides from actions, keys and mouse events
 * when something should happen, and the derived class's virtuals do it. Document and selection
 * signals go straight to those virtuals. The mode is read from the checked actions each time
 * rather than stored, and the actions are found by name. Scene items leave through the two delete
 * helpers, which take them out of the scene before deleting them.
 */
#include "graphics/planoverlayeditor.h"

#include "app/actionmanager.h"
#include "common/promptservice.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "graphics/graphicsscenemap.h"
#include "views/deletedarea.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>

// The scene is the QObject parent and deletes the editor with itself. The signals are bound to
// virtual slots here but none is called, as the derived part does not exist yet;
// followCurrentDocument makes the first call once it does.
PlanOverlayEditor::PlanOverlayEditor(QGraphicsScene *scene, GraphicsSceneMap *map, const QString &name,
                                     const Actions &actions)
    : QObject(scene)
    , m_map(map)
    , m_scene(scene)
    , m_actionNames(actions)
{
    setObjectName(name);
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &PlanOverlayEditor::onCurrentDocumentChanged);
    if (m_scene)
        connect(m_scene, &QGraphicsScene::selectionChanged, this, &PlanOverlayEditor::onSelectionChanged);
}

void PlanOverlayEditor::followCurrentDocument()
{
    // A scene made while a project is open follows it at once.
    if (Document *current = currentDocument())
        onCurrentDocumentChanged(current, nullptr);
}

QAction *PlanOverlayEditor::findAction(const QString &name)
{
    return ActionManager::getInstance()->findAction(name);
}

Document *PlanOverlayEditor::currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

// Leaves *point untouched when it returns false. A default QPointF is (0, 0), so that value counts
// as no place, while (0, 12) is accepted.
bool PlanOverlayEditor::actionPoint(const QObject *action, QPointF *point)
{
    if (!action)
        return false;
    const QVariant value = action->property("point");
    if (!value.isValid() || !value.canConvert<QPointF>())
        return false;
    const QPointF p = value.toPointF();
    if (p.x() == 0.0 && p.y() == 0.0)
        return false;
    *point = p;
    return true;
}

QGraphicsItem *PlanOverlayEditor::firstOfType(const QList<QGraphicsItem *> &items, int type)
{
    for (QGraphicsItem *item : items) {
        if (item->type() == type)
            return item;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Modes and actions

QAction *PlanOverlayEditor::showAction()
{
    // The QPointer turns null when the action is destroyed, and a failed search leaves it null, so
    // in both cases the next call searches again.
    if (!m_showAction)
        m_showAction = findAction(m_actionNames.show);
    return m_showAction;
}

QAction *PlanOverlayEditor::editAction()
{
    if (!m_editAction)
        m_editAction = findAction(m_actionNames.edit);
    return m_editAction;
}

QAction *PlanOverlayEditor::createAction()
{
    return findAction(m_actionNames.create);
}

int PlanOverlayEditor::getMode()
{
    const QAction *edit = editAction();
    const QAction *show = showAction();
    if (edit && edit->isChecked())
        return 2;
    if (show && show->isChecked())
        return 1;
    return 0;
}

void PlanOverlayEditor::setFoorPlan(FloorPlan *plan)
{
    clear();
    onCancelProcess();
    updateEditAction(editAction(), plan);
    if (QAction *create = createAction()) {
        create->setChecked(false);
        create->setEnabled(plan != nullptr);
    }
}

void PlanOverlayEditor::onCancelProcess()
{
    QAction *create = createAction();
    if (create && create->isChecked()) {
        // Unchecking emits toggled, which starts the cancelling on this route; going on to
        // cancelModelProcess would ask for it twice.
        create->setChecked(false);
        return;
    }
    cancelModelProcess();
}

void PlanOverlayEditor::updateEditAction(FloorPlan *plan)
{
    updateEditAction(editAction(), plan);
}

void PlanOverlayEditor::updateEditAction(QAction *action, FloorPlan *)
{
    if (!action)
        return;
    const QAction *other = findAction(m_actionNames.otherEdit);
    action->setEnabled(!(other && other->isChecked()));
}

// ---------------------------------------------------------------------------------------
// The scene

QString PlanOverlayEditor::firstAreaUID() const
{
    if (!m_map || m_map->areaUIDs.isEmpty())
        return QString();
    return *m_map->areaUIDs.cbegin();
}

QList<QGraphicsItem *> PlanOverlayEditor::getItemsByPoint(const QPointF &point) const
{
    const QList<QGraphicsView *> views = m_scene ? m_scene->views() : QList<QGraphicsView *>();
    if (views.isEmpty())
        return {};
    QGraphicsView *view = views.first();
    // The view rounds the point to a whole viewport pixel and finds what touches that pixel, so
    // the reach grows as the view zooms out: at a scale of 0.1 it covers 10 by 10 scene units.
    return view->items(view->mapFromScene(point));
}

// sender() is set only while a slot runs from a signal; called in another way, this gives an empty
// list.
QList<QGraphicsItem *> PlanOverlayEditor::itemsAtSenderPoint() const
{
    QPointF point;
    if (!m_map || !actionPoint(sender(), &point))
        return {};
    return getItemsByPoint(point);
}

// Collects first and deletes after, so isOwn is not handed an item already deleted. It must not
// accept both an item and its descendant: deleting the parent deletes its children, and the list
// would then hold a dangling pointer. An editor's own table is not touched here.
void PlanOverlayEditor::deleteSceneItems(bool (*isOwn)(const QGraphicsItem *item))
{
    if (!m_scene)
        return;
    // Unsorted (Qt skips the sort by stacking order for this value): the order does not
    // matter here, and sorting a large plan costs more than the rest of the refresh.
    const QList<QGraphicsItem *> all = m_scene->items(Qt::SortOrder(-1));
    QList<QGraphicsItem *> own;
    for (QGraphicsItem *item : all) {
        if (isOwn(item))
            own.append(item);
    }
    for (QGraphicsItem *item : qAsConst(own)) {
        m_scene->removeItem(item);
        delete item;
    }
}

void PlanOverlayEditor::deleteSceneItem(QGraphicsObject *item)
{
    // Cut first, so that no signal of the item reaches the editor during removal. Removing a
    // selected item can still make the scene emit selectionChanged; dropItem has taken the item
    // out of its table by then.
    disconnect(item, nullptr, this, nullptr);
    if (m_scene && item->scene() == m_scene)
        m_scene->removeItem(item);
    delete item;
}

// ---------------------------------------------------------------------------------------
// Questions

namespace {
QWidget *dialogParent(const QGraphicsScene *scene)
{
    const QList<QGraphicsView *> views = scene ? scene->views() : QList<QGraphicsView *>();
    return views.isEmpty() ? nullptr : views.first();
}
} // namespace

void PlanOverlayEditor::warn(const QString &title, const QString &text) const
{
    PromptService::getInstance()->message(QMessageBox::Warning, dialogParent(m_scene), title, text,
                                          QMessageBox::Cancel, QMessageBox::NoButton);
}

bool PlanOverlayEditor::refusesDeletedArea(const IProperties *place, const QString &title) const
{
    return DeletedArea::refuses(dialogParent(m_scene), title, place);
}

bool PlanOverlayEditor::refusesNewItemsIn(const IProperties *place, const QString &title)
{
    if (!refusesDeletedArea(place, title))
        return false;
    // Otherwise creation would stay on for a place that was just refused.
    if (QAction *create = createAction())
        create->setChecked(false);
    return true;
}

bool PlanOverlayEditor::question(const QString &title, const QString &text, QMessageBox::Icon icon) const
{
    return PromptService::getInstance()->message(icon, dialogParent(m_scene), title, text,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// False both when there is nothing to delete and when the user declines, so a caller needs just
// one test before deleting.
bool PlanOverlayEditor::confirmDeletion(const QString &title, bool nothing, const QString &nothingText,
                                        const QString &text, QMessageBox::Icon icon) const
{
    if (nothing) {
        warn(title, nothingText);
        return false;
    }
    return question(title, text, icon);
}

// ---------------------------------------------------------------------------------------
// Input

void PlanOverlayEditor::keyPressedWhileDrawing(QKeyEvent *)
{
}

// Keys are acted on but not consumed: they go on to the base filter, which returns false, so the
// watched object receives them too. A mouse event stops here when mouseEvent takes it.
bool PlanOverlayEditor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // With nothing being drawn, each key, Escape included, goes to keyPressed. While drawing,
        // the Ctrl test is a mask, so Ctrl+Shift+Z undoes too.
        if (!isDrawing())
            keyPressed(key);
        else if ((key->key() == Qt::Key_Z && (key->modifiers() & Qt::ControlModifier))
                 || key->key() == Qt::Key_Backspace)
            onUndoProcess();
        else if (key->key() == Qt::Key_Escape)
            onCancelProcess();
        else
            keyPressedWhileDrawing(key);
        break;
    }
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
        if (mouseEvent(static_cast<QGraphicsSceneMouseEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
