/*
 * Keeps the devices and cables drawn on a plan in step with the current document's diagram model,
 * and turns the user's commands and mouse actions into changes of that model. Model notifications
 * run through handleGraphItem and selectGraphItem into the table m_items, which maps model data to
 * its graphics item, while position and selection changes in the scene come back through
 * onItemChange. Creation is driven by one checkable action: checking it starts an item, unchecking
 * it cancels, and dynamic properties on it carry the arguments. Signals run in both directions, so
 * the order of disconnecting, inserting and selecting matters.
 */
#include "itdiagram/itdiagrammanager.h"

#include "common/utils.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicsitdiagramcableitem.h"
#include "graphics/graphicsitdiagramobjectitem.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsitdiagramedgeitem.h"
#include "graphics/graphicsitdiagramvertexitem.h"
#include "graphics/graphicsscenemap.h"
#include "itdiagram/itdiagramvertexdialog.h"
#include "graphics/itemtype.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

namespace {

// The checked state of this action is the creation state: code here starts or cancels a creation
// by calling setChecked, not by calling the creating method directly.
const QString kCreateItem = QStringLiteral("action_diagram_create_item");
const QString kDeleteItem = QStringLiteral("action_diagram_delete_item");
// Names of dynamic properties that pass arguments between actions: a scene position, the UID of
// the device or anchor a cable starts at, and whether to stop after one item.
const char *const kPoint = "point";
const char *const kParent = "parent";
const char *const kSingle = "single";
// Copies kCreateItem, so it has to stay below it: objects of one source file are initialised in
// the order of their definitions.
const PlanOverlayEditor::Actions kActions{QStringLiteral("action_show_diagram"), QStringLiteral("action_edit_diagram"),
                                          QStringLiteral("action_edit_coverage"), kCreateItem};

// Accepts null and answers false for it. A cable's vertex handles and segments have types of their
// own and do not count as diagram items.
bool isDiagramItem(const QGraphicsItem *item)
{
    return item && (item->type() == ITDiagramObjectItemType || item->type() == ITDiagramCableItemType);
}

} // namespace

ITDiagramManager::ITDiagramManager(QGraphicsScene *scene, GraphicsSceneMap *map)
    : PlanOverlayEditor(scene, map, QStringLiteral("ITDiagramManager"), kActions)
{
    // In this body the object is already an ITDiagramManager, so virtual calls reach the overrides
    // of this class; from the base constructor they would not.
    followCurrentDocument();
}

// The items stay for the scene to delete.
ITDiagramManager::~ITDiagramManager() = default;

// ---------------------------------------------------------------------------------------
// Modes, binding and refresh

ITDiagramModel *ITDiagramManager::model() const
{
    // Null while no document is current, so callers test the result before using it.
    Document *document = currentDocument();
    return document ? document->getITDiagramModel() : nullptr;
}

// Moves the model connection from the previous document to the current one, then wires the
// commands and puts them in their resting state. Either document may be null.
void ITDiagramManager::onCurrentDocumentChanged(Document *current, Document *previous)
{
    // With null for signal and slot this cuts whatever connections lead from the old model to this
    // object, so its later notifications cannot touch the new plan.
    if (previous)
        disconnect(previous->getITDiagramModel(), nullptr, this, nullptr);
    if (current)
        connect(current->getITDiagramModel(), &ITDiagramModel::NotifyITDiagramEvent, this,
                &ITDiagramManager::onNotifyITDiagramEvent, Qt::UniqueConnection);

    // The wiring runs again at each change of document, and the unique connection keeps a command
    // from firing twice after the second. Qt honours that flag for member functions, not for
    // lambdas, so slots passed here must be members. An action that is not found is skipped.
    const auto wire = [this](const QString &name, auto signal, auto slot) {
        if (QAction *action = findAction(name))
            connect(action, signal, this, slot, Qt::UniqueConnection);
    };
    // Connected to toggled, unlike the others: setChecked emits toggled but not triggered, and the
    // creation code relies on setChecked reaching the slot.
    wire(kCreateItem, &QAction::toggled, &ITDiagramManager::onCreateNewItem);
    wire(QStringLiteral("action_diagram_insert_switch"), &QAction::triggered, &ITDiagramManager::onInsertSwitch);
    wire(QStringLiteral("action_diagram_insert_injector"), &QAction::triggered, &ITDiagramManager::onInsertInjector);
    wire(QStringLiteral("action_diagram_insert_splitter"), &QAction::triggered, &ITDiagramManager::onInsertSplitter);
    wire(QStringLiteral("action_diagram_insert_cable"), &QAction::triggered, &ITDiagramManager::onInsertCable);
    wire(kDeleteItem, &QAction::triggered, &ITDiagramManager::onDeleteItem);
    wire(QStringLiteral("action_diagram_insert_vertex"), &QAction::triggered, &ITDiagramManager::onInsertVertex);
    wire(QStringLiteral("action_diagram_update_vertex"), &QAction::triggered, &ITDiagramManager::onUpdateVertex);
    wire(QStringLiteral("action_diagram_delete_vertex"), &QAction::triggered, &ITDiagramManager::onDeleteVertex);

    // Done after the wiring, so that unchecking a checked action still reaches onCreateNewItem and
    // cancels the item under way. An action already unchecked emits nothing.
    if (QAction *create = findAction(kCreateItem)) {
        create->setChecked(false);
        create->setEnabled(false);
    }
    if (QAction *remove = findAction(kDeleteItem))
        remove->setEnabled(false);
}

// Brings the drawn items in line with the model for the first area of the plan. A strong refresh
// empties the table first, so that the items are built anew; otherwise the existing ones are
// handed to showItems. Mode 0 or no model leaves the plan without diagram items.
void ITDiagramManager::refresh(bool strong)
{
    ITDiagramModel *diagram = model();
    if (getMode() == 0 || !diagram) {
        clear();
        return;
    }
    const QString area = firstAreaUID();
    // Returns before the clearing below, so without an area even a strong refresh leaves the drawn
    // items as they are.
    if (area.isEmpty())
        return;
    if (strong)
        clear();

    // Comes before the items are fetched, so that the list already reflects what the validation
    // changed.
    diagram->validateCables(area);
    // A cable whose anchor has been hidden meanwhile goes with the items no longer shown.
    QList<ITDiagramItem *> shown = diagram->getItemsByAreaUID(area);
    // Shortens the local list alone; the hidden cables stay in the model and can be shown by a
    // later refresh.
    shown.erase(std::remove_if(shown.begin(), shown.end(), [this](ITDiagramItem *data) { return !isItemVisible(data); }),
                shown.end());
    showItems(m_items, m_currentItem, shown, [this](ITDiagramItem *data) { insertGraphItem(data); });
}

// Removes the drawn items and the selection but leaves the diagram data in the model untouched.
void ITDiagramManager::clear()
{
    m_currentItem = nullptr;
    if (ITDiagramModel *diagram = model())
        diagram->setSelectedItems(this, {});

    // Out of the table before they go: deleting a selected item reports a selection change.
    for (GraphicsITDiagramItem *item : qAsConst(m_items))
        disconnect(item, nullptr, this, nullptr);
    // onSelectionChanged walks this table and calls into each item, so it must be empty before the
    // deletion starts.
    m_items.clear();
    // Takes top-level items alone: a QGraphicsItem deletes its children itself, and deleting a
    // child separately as well would free it twice.
    deleteSceneItems([](const QGraphicsItem *item) { return isDiagramItem(item) && !item->parentItem(); });
}

// ---------------------------------------------------------------------------------------
// Item table

GraphicsITDiagramItem *ITDiagramManager::getCurrentItem() const
{
    return m_currentItem;
}

// Gives the graphics type that data of this type should have, which handleGraphItem compares with
// the item drawn. An unknown type gives NoItemType, and insertGraphItem draws nothing for it
// either.
int ITDiagramManager::dataType2graphType(const QString &type) const
{
    if (ITDiagramItem::IsDeviceType(type))
        return ITDiagramObjectItemType;
    if (type == ITDiagramItem::Cable)
        return ITDiagramCableItemType;
    return NoItemType;
}

// Only an end at an anchor can be hidden. An anchor that cannot be found counts as visible, so a
// failed lookup does not hide the cable.
bool ITDiagramManager::isItemVisible(const ITDiagram::LinkPoint &point) const
{
    if (point.type != ITDiagramItem::WinAnchor)
        return true;
    Document *document = currentDocument();
    const Anchor *anchor = document ? document->getNodesModel()->findAnchorByUID(point.uid) : nullptr;
    return !anchor || anchor->isShowInGraph();
}

// A cable needs both ends visible: with one end at a shown anchor and the other at a hidden one it
// is not drawn. Devices are visible regardless of anchors, and null data is not.
bool ITDiagramManager::isItemVisible(const ITDiagramItem *data) const
{
    if (!data)
        return false;
    if (!data->isCable())
        return true;
    return isItemVisible(data->getLinkPoint1()) && isItemVisible(data->getLinkPoint2());
}

// Gives the same kind of answer as isItemVisible but takes the anchors from the drawn cable where
// it can. The item may be null, in which case the anchors are searched.
bool ITDiagramManager::isShownVisible(const ITDiagramItem *data, const GraphicsITDiagramItem *shown) const
{
    // A drawn cable knows its anchors already: no search of the anchors for every update.
    const auto *cable = qobject_cast<const GraphicsITDiagramCableItem *>(shown);
    if (!cable || !data->isCable())
        return isItemVisible(data);
    // The anchor kept by the drawn cable is used only while its type and UID still match the data.
    // If the data's end has moved from anchor A to anchor B, the drawn cable still holds A, so B
    // is searched for instead. The type match also makes the cast to Anchor valid.
    const auto endVisible = [this](const GraphicsITDiagramCableItem::LinkPoint &known, const ITDiagram::LinkPoint &end) {
        if (end.type != ITDiagramItem::WinAnchor)
            return true;
        if (known.object && known.type == end.type && known.uid == end.uid)
            return static_cast<const Anchor *>(known.object)->isShowInGraph();
        return isItemVisible(end);
    };
    return endVisible(cable->linkPoint1(), data->getLinkPoint1()) && endVisible(cable->linkPoint2(), data->getLinkPoint2());
}

// Creates the graphics item for data that is not drawn yet; callers make sure of that. Hidden
// data, an unknown type or a missing scene adds nothing.
void ITDiagramManager::insertGraphItem(ITDiagramItem *data)
{
    if (!data || !isItemVisible(data) || !m_scene)
        return;
    // Mode 2 is the editing mode; in other modes the items are built as not editable.
    const bool editable = getMode() == 2;
    GraphicsITDiagramItem *item = nullptr;
    const QString type = data->getType();
    if (ITDiagramItem::IsDeviceType(type))
        item = new GraphicsITDiagramObjectItem(m_map, editable);
    else if (type == ITDiagramItem::Cable)
        item = new GraphicsITDiagramCableItem(m_map, editable);
    else
        return;

    // The item is placed before its signals are connected, so changes caused by the placing itself
    // are not written back to the model.
    placeItem(m_items, m_currentItem, data, item);
    connect(item, &GraphicsITDiagramItem::ItemChange, this, &ITDiagramManager::onItemChange);
    connect(item, &GraphicsITDiagramItem::DataChange, this, &ITDiagramManager::onDataChange);
}

// Data without a drawn item is ignored, so callers need not check first whether it is shown.
void ITDiagramManager::deleteGraphItem(ITDiagramItem *data)
{
    if (GraphicsITDiagramItem *item = m_items.value(data))
        dropGraphItem(item);
}

void ITDiagramManager::dropGraphItem(GraphicsITDiagramItem *item)
{
    dropItem(m_items, m_currentItem, item);
}

// Makes the plan match one piece of data, whatever its state: it removes, updates, replaces or
// inserts the item. It can be called for data already drawn or not.
void ITDiagramManager::handleGraphItem(ITDiagramItem *data)
{
    if (!data)
        return;
    // Null when the data is not drawn; the visibility check and the deletion below both cope with
    // that.
    GraphicsITDiagramItem *item = m_items.value(data);
    // An item of another area (or one flagged deleted) has no place on this plan.
    if (!isShownVisible(data, item) || data->isDeleted() || !m_map || !m_map->areaUIDs.contains(data->getAreaUID())) {
        deleteGraphItem(data);
        return;
    }
    if (item) {
        // A graphics item serves one kind of data. When the data has turned from a device into a
        // cable, for example, the old item is dropped and a new one inserted below.
        if (item->type() == dataType2graphType(data->getType())) {
            item->updateItem(data);
            return;
        }
        deleteGraphItem(data);
    }
    insertGraphItem(data);
}

// ---------------------------------------------------------------------------------------
// Model notifications and selection

void ITDiagramManager::onNotifyITDiagramEvent(QObject *, eNotify code, ITDiagramItem *item)
{
    // In mode 0 refresh leaves the plan without diagram items, so there is nothing to update.
    if (getMode() == 0)
        return;
    applyNotification(
        code, item, [this](ITDiagramItem *selected) { selectGraphItem(selected); },
        [this](ITDiagramItem *shown) { handleGraphItem(shown); }, [this](ITDiagramItem *gone) { deleteGraphItem(gone); });
    // The commands follow the current item: an update of any other leaves them as they are
    // (a dragged device updates each of its cables).
    if (code == eNotify::Update && item) {
        ITDiagramModel *diagram = model();
        if (diagram && diagram->getCurrentItem() != item)
            return;
    }
    updateActions();
}

// Ignores its argument and applies the model's whole selection, so several selected items are
// handled as well as one.
void ITDiagramManager::selectGraphItem(ITDiagramItem *)
{
    ITDiagramModel *diagram = model();
    const QList<ITDiagramItem *> selected = diagram ? diagram->getSelectedItems() : QList<ITDiagramItem *>();

    // The scene reports each change at once; those echoes of the model's own selection
    // must not be written back while the items are only half way there.
    const bool wasSyncing = m_syncingSelection;
    // While this is set, onItemChange drops selection reports. Without it, deselecting the first
    // item would alter the model's selection before the loop reached the rest.
    m_syncingSelection = true;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        GraphicsITDiagramItem *item = it.value();
        // Items already in the wanted state are left alone, which spares needless change reports
        // from the scene.
        const bool wanted = selected.contains(it.key());
        if (item->isSelected() != wanted)
            item->setSelected(wanted);
    }
    // Restores the earlier value instead of false, so a nested call does not lift the guard of the
    // outer one.
    m_syncingSelection = wasSyncing;

    // Exactly one selected item becomes current. With none or with two there is no current item,
    // and mouseEvent then passes clicks on; the same holds when the one selected is not drawn.
    m_currentItem = selected.size() == 1 ? m_items.value(selected.first()) : nullptr;
}

// Lets the items refresh their selected look and watches for a finished item being selected beside
// one still being drawn. The cancelling waits until the loop is over, so that it cannot change the
// table while it is being walked.
void ITDiagramManager::onSelectionChanged()
{
    bool drawing = false;
    bool finishedSelected = false;
    for (GraphicsITDiagramItem *item : qAsConst(m_items)) {
        item->updateSelection();
        if (item->isInProcess())
            drawing = true;
        else if (item->isSelected())
            finishedSelected = true;
    }
    // Selecting a finished item in any way ends the drawing.
    if (drawing && finishedSelected)
        onCancelProcess();
}

// Takes a change made through a graphics item into the model, then redraws the item from the data.
void ITDiagramManager::onDataChange(ITDiagramItem *data)
{
    ITDiagramModel *diagram = model();
    if (!diagram || !data)
        return;
    diagram->updateItem(this, data, true);
    // Looked up after the model update, because the notification that follows may have dropped or
    // replaced the item.
    if (GraphicsITDiagramItem *item = m_items.value(data))
        item->updateItem(data);
}

// Carries what happens to an item in the scene into the model: moves of devices and changes of
// selection. Other changes are ignored.
void ITDiagramManager::onItemChange(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change, QVariant value)
{
    if (!isDiagramItem(item))
        return;
    // QGraphicsObject inherits from both QObject and QGraphicsItem, so the pointer may need
    // shifting; static_cast does that, a reinterpreting cast would not. The type check above makes
    // the downcast valid.
    auto *graph = static_cast<GraphicsITDiagramItem *>(static_cast<QGraphicsObject *>(item));
    ITDiagramItem *data = graph->getData();
    ITDiagramModel *diagram = model();

    switch (change) {
    case QGraphicsItem::ItemPositionHasChanged: {
        // A cable's course comes from its ends and vertices, so only a device's move is stored as
        // a position.
        if (item->type() != ITDiagramObjectItemType || !data || !diagram || !m_map)
            return;
        // A move reported while the item is applying an update is not written back, which would
        // otherwise start another update.
        if (static_cast<GraphicsITDiagramObjectItem *>(graph)->isUpdating())
            return;
        const QPoint at = GraphicsITDiagramItem::toModel(*m_map, value.toPointF());
        // Works on a copy of the stored position, so its fields other than the coordinates, type
        // and UID keep their values.
        ITDiagram::ObjectPosition position = data->getObjectPosition();
        position.x = at.x();
        position.y = at.y();
        position.type.clear();
        position.uid.clear();
        data->setObjectPosition(position);
        diagram->updateItem(this, data, true);
        break;
    }
    case QGraphicsItem::ItemSelectedHasChanged:
        // The model already holds the selection being applied by selectGraphItem, so its echo
        // stops here.
        if (m_syncingSelection || !diagram)
            return;
        // The scene reports one item at a time, so selecting A and then B builds up both. An item
        // still being drawn stays selected in the model even if the scene deselects it, so that
        // the drawing keeps its current item.
        if (!data)
            diagram->setSelectedItems(this, {});
        else if (value.toBool())
            diagram->appendSelection(this, data);
        else if (!data->getInProcessFlag())
            diagram->removeSelection(this, data);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Creating items

void ITDiagramManager::onCreateNewItem()
{
    // sender is null when this is called directly and not by a signal; the action is then found by
    // name.
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        action = findAction(kCreateItem);
    if (!action)
        return;
    if (action->isChecked())
        createNewItem(ITDiagramItem::GetDefaultType(), action);
    else
        cancelModelProcess();
}

// Builds the data of a new item in the current area and hands it to the model, whose notifications
// lead to the drawing. The action supplies the optional point, parent and single properties and
// may be null.
void ITDiagramManager::createNewItem(const QString &type, const QAction *action)
{
    Document *document = currentDocument();
    if (!document)
        return;
    ITDiagramModel *diagram = document->getITDiagramModel();
    diagram->setSelectedItems(this, {});
    // The current place may be absent or of another kind than an area; the cast then gives null
    // and nothing is created.
    const auto *area = dynamic_cast<const SubLocation *>(document->getPlaceModel()->getCurrentPlace());
    if (!area || refusesNewItemsIn(area, tr("Add new item")))
        return;

    // Allocated after the checks that can refuse, so an early return leaves nothing behind.
    auto *data = new ITDiagramItem();
    data->setUID(createNewUID());
    data->setAreaUID(area->value(QStringLiteral("uid")).toString());
    data->setType(type);
    if (type != ITDiagramItem::Cable) {
        // Without a point the variant is invalid and the position stays at its default.
        const QVariant point = action ? action->property(kPoint) : QVariant();
        if (point.isValid() && m_map) {
            const QPoint at = GraphicsITDiagramItem::toModel(*m_map, point.toPointF());
            data->setObjectPosition(at.x(), at.y(), ITDiagramItem::GetDefaultZ());
        }
        // A single device is complete at once, at the given point. Otherwise it starts as in
        // process and is finished later by the mouse.
        if (!(action && action->property(kSingle).toBool()))
            data->setInProcessFlag(true);
        data->setName(diagram->getDefaultName(type));
        data->setObjectZ(ITDiagramItem::GetDefaultZ());
    } else {
        // The UID is looked for among the diagram's items first and then among the anchors. If
        // neither knows it, the cable starts without a first end.
        const QString parent = action ? action->property(kParent).toString() : QString();
        if (!parent.isEmpty()) {
            if (ITDiagramItem *start = diagram->findItemByUID(parent))
                data->setLinkPoint1({start->getType(), parent});
            else if (document->getNodesModel()->findAnchorByUID(parent))
                data->setLinkPoint1({ITDiagramItem::WinAnchor, parent});
        }
        // Set even for a single cable, since its course still has to be drawn.
        data->setInProcessFlag(true);
    }
    // Insertion comes before selection, so that selectGraphItem can find the drawn item in m_items
    // and make it current.
    diagram->insertItem(this, data, true);
    diagram->selectItem(this, data, true);
}

// Creates one finished device by switching the create action on and off again. The slots run
// synchronously, so the device exists when this returns.
void ITDiagramManager::insertSingleDevice(const QString &type)
{
    ITDiagramItem::SetDefaultType(type);
    QAction *create = findAction(kCreateItem);
    if (!create)
        return;
    const QObject *trigger = sender();
    // Setting an invalid variant removes a dynamic property, so a point from an earlier command
    // does not linger when the trigger has none.
    create->setProperty(kPoint, trigger ? trigger->property(kPoint) : QVariant());
    create->setProperty(kSingle, true);
    // A creation under way is cancelled first.
    create->setChecked(false);
    // Checking runs onCreateNewItem, which makes the device. Unchecking runs the cancelling
    // branch, which finds this device without the in-process flag, and leaves the action ready for
    // the next command.
    create->setChecked(true);
    create->setChecked(false);
}

void ITDiagramManager::onInsertSwitch()
{
    insertSingleDevice(ITDiagramItem::Switch);
}

void ITDiagramManager::onInsertInjector()
{
    insertSingleDevice(ITDiagramItem::Injector);
}

void ITDiagramManager::onInsertSplitter()
{
    insertSingleDevice(ITDiagramItem::Splitter);
}

// Starts a cable at the device or anchor found when the context menu opened, if there was one.
// Unlike a device, it leaves the create action checked, because the drawing goes on with the
// following clicks.
void ITDiagramManager::onInsertCable()
{
    ITDiagramItem::SetDefaultType(ITDiagramItem::Cable);
    QAction *create = findAction(kCreateItem);
    if (!create)
        return;
    const QObject *trigger = sender();
    create->setProperty(kParent, trigger ? trigger->property(kParent) : QVariant());
    create->setProperty(kSingle, true);
    // Unchecked first because checking an already checked action emits no signal, and then no
    // cable would be started.
    create->setChecked(false);
    create->setChecked(true);
}

// Called when an item has been finished at the given scene point. In repeated creation it starts
// the next one there; after a single item it only switches the action off.
void ITDiagramManager::createNewItem(const QVariant &point)
{
    QAction *create = findAction(kCreateItem);
    if (!create || !create->isChecked())
        return;
    create->setChecked(false);
    if (create->property(kSingle).toBool())
        return;
    // Set before the action is checked, since the slot reads the point during that call.
    create->setProperty(kPoint, point);
    create->setChecked(true);
}

void ITDiagramManager::cancelModelProcess()
{
    if (ITDiagramModel *diagram = model())
        diagram->cancelProcess();
}

// Ends the drawing, then takes the last vertex off the current item: a cable with vertices A, B, C
// keeps A and B. The item is fetched after the cancelling, which may have changed which one is
// current.
void ITDiagramManager::onUndoProcess()
{
    onCancelProcess();
    ITDiagramModel *diagram = model();
    ITDiagramItem *current = diagram ? diagram->getCurrentItem() : nullptr;
    if (!current)
        return;
    QList<ITDiagram::Position> vertices = current->getLinkVertices();
    if (vertices.isEmpty())
        return;
    vertices.removeLast();
    current->setLinkVertices(vertices);
    diagram->updateItem(this, current, true);
}

// ---------------------------------------------------------------------------------------
// Input

bool ITDiagramManager::isDrawing() const
{
    return m_currentItem && m_currentItem->isInProcess();
}

void ITDiagramManager::keyPressed(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Delete)
        onDelete();
}

// Offers the event to the current item and returns whether it was consumed. It also notices when
// that event finishes a drawing, and lets repeated creation go on from there.
bool ITDiagramManager::mouseEvent(QGraphicsSceneMouseEvent *mouse)
{
    if (mouse->type() == QEvent::GraphicsSceneMouseMove)
        return m_currentItem && m_currentItem->mouseMove(mouse);
    // A double click is swallowed while an item is being drawn. A finished current item lets
    // it through: a click on a selected cable's stretch keeps the cable current, and the
    // double click that follows inserts a bend there.
    if (mouse->type() == QEvent::GraphicsSceneMouseDoubleClick)
        return isDrawing();
    if (mouse->button() != Qt::LeftButton || !m_currentItem)
        return false;
    // Handling the event may delete the item, and the QPointer then turns null instead of
    // dangling.
    QPointer<GraphicsITDiagramItem> item = m_currentItem;
    const bool wasInProcess = item->isInProcess();
    // Moves and double clicks have been dealt with above, so what is not a press here is treated
    // as a release.
    const bool consumed = mouse->type() == QEvent::GraphicsSceneMousePress ? item->mousePress(mouse)
                                                                           : item->mouseRelease(mouse);
    // An item that has gone counts as finished too, just like one that has left the in-process
    // state.
    const bool finished = wasInProcess && !(item && item->isInProcess());
    if (finished)
        createNewItem(QVariant(mouse->scenePos()));
    return consumed;
}

// ---------------------------------------------------------------------------------------
// Commands and the context menu

namespace {

// Handles and segments are children of their cable, so the parent leads to it. Null is accepted
// and gives null.
GraphicsITDiagramCableItem *cableOf(QGraphicsItem *part)
{
    return PlanOverlayEditor::itemAs<GraphicsITDiagramCableItem>(part ? part->parentItem() : nullptr,
                                                                 ITDiagramCableItemType);
}

} // namespace

// Fills the menu and returns true, or returns false outside the editing mode. While an item is
// being drawn the menu holds cancel and undo alone.
bool ITDiagramManager::initContextMenu(QMenu *menu, const QPointF &point, const QList<QGraphicsItem *> &selected,
                                       const QList<QGraphicsItem *> &underCursor)
{
    ITDiagramModel *diagram = model();
    if (!menu || getMode() != 2 || !diagram)
        return false;

    ITDiagramItem *current = diagram->getCurrentItem();
    if (current && current->getInProcessFlag()) {
        QAction *cancel = menu->addAction(tr("Cancel (Esc)"), this, &ITDiagramManager::onCancelProcess);
        cancel->setShortcut(QKeySequence());
        QAction *undo = menu->addAction(tr("Undo (Backspace)"), this, &ITDiagramManager::onUndoProcess);
        undo->setShortcut(QKeySequence());
        undo->setEnabled(!current->getLinkVertices().isEmpty());
        return true;
    }

    int selectedHandles = 0;
    int selectedItems = 0;
    for (const QGraphicsItem *item : selected) {
        // Each comparison adds 1 when true, so these are counts of selected vertex handles and
        // diagram items.
        selectedHandles += item->type() == ITDiagramVertexItemType;
        selectedItems += isDiagramItem(item);
    }
    QGraphicsItem *anchorUnder = firstOfType(underCursor, AnchorItemType);
    QGraphicsItem *deviceUnder = firstOfType(underCursor, ITDiagramObjectItemType);
    const bool handleUnder = firstOfType(underCursor, ITDiagramVertexItemType);
    const bool segmentUnder = firstOfType(underCursor, ITDiagramEdgeItemType);

    QVariant parent;
    // A device under the cursor takes precedence over an anchor there. With neither, parent stays
    // invalid.
    if (deviceUnder) {
        if (ITDiagramItem *data = static_cast<GraphicsITDiagramObjectItem *>(deviceUnder)->getData())
            parent = data->getUID();
    } else if (anchorUnder) {
        if (Anchor *anchor = static_cast<GraphicsAnchorItem *>(anchorUnder)->getAnchorData())
            parent = anchor->getUID();
    }

    // enabled < 0 leaves the entry's state alone.
    const auto add = [&](QMenu *target, const char *name, int enabled) {
        QAction *entry = findAction(QString::fromLatin1(name));
        if (!entry)
            return;
        // The actions are shared and found by name; the point stored on them tells the triggered
        // command where the menu was opened.
        entry->setProperty(kPoint, point);
        if (enabled >= 0)
            entry->setEnabled(enabled != 0);
        target->addAction(entry);
    };
    QMenu *items = menu->addMenu(tr("&Add new item"));
    // With -1 the insert entries keep the state that updateActions gave them.
    add(items, "action_diagram_insert_switch", -1);
    add(items, "action_diagram_insert_injector", -1);
    add(items, "action_diagram_insert_splitter", -1);
    if (QAction *cable = findAction(QStringLiteral("action_diagram_insert_cable"))) {
        // Written even when invalid, which removes the parent of an earlier menu; the cable would
        // otherwise start at the object clicked then.
        cable->setProperty(kParent, parent);
        items->addAction(cable);
    }
    add(menu, "action_diagram_delete_item", selectedItems > 0);
    menu->addSeparator();
    // Inserting and updating act on what lies under the cursor, deleting on the selected handles,
    // and the entries are enabled accordingly.
    add(menu, "action_diagram_insert_vertex", segmentUnder);
    add(menu, "action_diagram_update_vertex", handleUnder);
    add(menu, "action_diagram_delete_vertex", selectedHandles > 0);
    return true;
}

// Spares a search by name at each update of the commands. A deleted action turns its entry null
// and is searched for again, as is one that was not found.
QAction *ITDiagramManager::cachedAction(const char *name)
{
    QPointer<QAction> &entry = m_actionCache[name];
    if (!entry)
        entry = findAction(QString::fromLatin1(name));
    return entry;
}

// While an item is being drawn, both the insert commands and the delete command are disabled. With
// no current item, inserting is enabled and deleting is not.
void ITDiagramManager::updateActions()
{
    ITDiagramModel *diagram = model();
    ITDiagramItem *first = diagram ? diagram->getCurrentItem() : nullptr;
    const bool drawing = first && first->getInProcessFlag();
    static const char *const inserts[] = {"action_diagram_insert_switch", "action_diagram_insert_injector",
                                          "action_diagram_insert_splitter", "action_diagram_insert_cable"};
    for (const char *name : inserts) {
        if (QAction *entry = cachedAction(name))
            entry->setEnabled(!drawing);
    }
    if (QAction *remove = cachedAction("action_diagram_delete_item"))
        remove->setEnabled(first && !drawing);
}

// Selected vertex handles take precedence: with a cable and one of its handles selected, the key
// removes the vertex and keeps the cable.
void ITDiagramManager::onDelete()
{
    if (getMode() != 2 || !model() || !m_scene)
        return;
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    if (firstOfType(selected, ITDiagramVertexItemType)) {
        onDeleteVertex();
        return;
    }
    for (const QGraphicsItem *item : selected) {
        if (isDiagramItem(item)) {
            onDeleteItem();
            return;
        }
    }
}

void ITDiagramManager::onDeleteItem()
{
    ITDiagramModel *diagram = model();
    if (!diagram || !m_scene)
        return;
    const QList<ITDiagramItem *> items = selectedData<ITDiagramItem>([](QGraphicsItem *item) {
        return isDiagramItem(item) ? static_cast<GraphicsITDiagramItem *>(static_cast<QGraphicsObject *>(item))->getData()
                                   : nullptr;
    });
    const QString text = items.size() == 1
                             ? tr("Are you sure you want to delete the selected IT item?")
                             : tr("Are you sure you want to delete %1 selected IT items?").arg(items.size());
    if (!confirmDeletion(tr("Delete IT items"), items.isEmpty(), tr("No IT item selected!"), text))
        return;
    // Remembers UIDs instead of pointers, since deleting one item can remove another on the list.
    // The items leave the selection before the first deletion.
    QStringList uids;
    for (ITDiagramItem *data : qAsConst(items)) {
        uids.append(data->getUID());
        diagram->removeSelection(this, data);
    }
    // Deleting a device takes the cables ending at it along: look each one up again. A
    // committed cable stays in the model flagged deleted, and is not deleted twice.
    for (const QString &uid : qAsConst(uids)) {
        ITDiagramItem *data = diagram->findItemByUID(uid);
        if (data && !data->isDeleted())
            diagram->deleteItem(this, data, true);
    }
}

void ITDiagramManager::onInsertVertex()
{
    ITDiagramModel *diagram = model();
    if (!diagram)
        return;
    // The segment under the point stored on the triggering action decides both the cable and,
    // through its index, the place of the new vertex. Without a segment there, cableOf gives null
    // and nothing happens.
    QGraphicsItem *segment = firstOfType(itemsAtSenderPoint(), ITDiagramEdgeItemType);
    GraphicsITDiagramCableItem *cable = cableOf(segment);
    if (!cable || !cable->getData())
        return;
    diagram->insertVertex(cable->getData(), static_cast<GraphicsITDiagramEdgeItem *>(segment)->getIndex(), true);
}

void ITDiagramManager::onUpdateVertex()
{
    // Accepts only handles that belong to a cable, so the cable fetched below is not null.
    QGraphicsItem *handle =
        firstAtSenderPoint([](QGraphicsItem *item) { return item->type() == ITDiagramVertexItemType && cableOf(item); });
    if (!handle)
        return;
    GraphicsITDiagramCableItem *cable = cableOf(handle);
    ITDiagramVertexDialog dialog(cable, cable->getData(),
                                 itemAs<GraphicsITDiagramVertexItem>(handle, ITDiagramVertexItemType)->getIndex(), m_map);
    dialog.exec();
}

void ITDiagramManager::onDeleteVertex()
{
    ITDiagramModel *diagram = model();
    if (!diagram || !m_scene)
        return;
    // Gathers the handles' indices and the distinct cables they belong to. The indices do not say
    // which cable they refer to, so they are usable only when there is a single one.
    QList<int> indices;
    QList<GraphicsITDiagramCableItem *> cables;
    for (QGraphicsItem *item : m_scene->selectedItems()) {
        if (item->type() != ITDiagramVertexItemType)
            continue;
        GraphicsITDiagramCableItem *cable = cableOf(item);
        if (!cable)
            continue;
        indices.append(static_cast<GraphicsITDiagramVertexItem *>(static_cast<QGraphicsObject *>(item))->getIndex());
        if (!cables.contains(cable))
            cables.append(cable);
    }
    const QString title = tr("Delete vertices");
    if (cables.isEmpty()) {
        warn(title, tr("No vertex selected!"));
        return;
    }
    if (cables.size() > 1) {
        warn(title,
             tr("You cannot delete vertices of multiple cable segments. Please select only one segment to proceed."));
        return;
    }
    const QString text = indices.size() == 1 ? tr("Would you like to remove selected vertex?")
                                             : tr("Would you like to remove %1 selected vertices?").arg(indices.size());
    if (!question(title, text))
        return;
    // The cable may have gone while the question was open.
    if (!m_scene->items().contains(cables.first()) || !cables.first()->getData())
        return;
    // Exactly one cable is left at this point, so all the indices refer to it.
    diagram->deleteVertices(cables.first()->getData(), indices, true);
}
