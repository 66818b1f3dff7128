/*
 * Builds diagram items and a small project with a live view, then drives it through shared actions
 * and synthetic input. DiagramPlan prepares the document first, makes it current and only then
 * creates the view, from which it takes the scene and the diagram manager. Items made through the
 * plan go into the document's model, and item() looks up their graphics through the manager. The
 * free functions and the event log work without a plan.
 */
#include "support/itdiagramtesting.h"

#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagrammanager.h"
#include "support/documentbuilder.h"
#include "support/sharedactions.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

// The item is in no model yet; the caller has to insert or delete it. The area is the fixed UID
// "A", which DiagramPlan::device() replaces.
ITDiagramItem *makeDevice(const QString &type, const QString &uid, int x, int y, int z, const QString &name)
{
    auto *item = new ITDiagramItem;
    item->setUID(uid);
    item->setType(type);
    item->setAreaUID(QStringLiteral("A"));
    item->setObjectPosition(x, y, z);
    if (!name.isEmpty())
        item->setName(name);
    return item;
}

ITDiagramItem *makeCable(const QString &uid, const ITDiagram::LinkPoint &from, const ITDiagram::LinkPoint &to,
                         const QList<ITDiagram::Position> &vertices)
{
    auto *cable = new ITDiagramItem;
    cable->setUID(uid);
    cable->setType(ITDiagramItem::Cable);
    cable->setAreaUID(QStringLiteral("A"));
    cable->setLinkPoint1(from);
    cable->setLinkPoint2(to);
    cable->setLinkVertices(vertices);
    return cable;
}

DiagramEventLog::DiagramEventLog(ITDiagramModel *model)
{
    // The log is the context object of both connections, so they end with it and may not reach a
    // destroyed log. The event keeps plain pointers, good for comparing but not for use after the
    // item is deleted.
    connect(model, &ITDiagramModel::NotifyITDiagramEvent, this,
            [this](QObject *sender, eNotify code, ITDiagramItem *item) { events.append({sender, int(code), item}); });
    connect(model, &IModel::EntityChanged, this, [this](const QString &name) { entities.append(name); });
}

QList<int> DiagramEventLog::codes() const
{
    QList<int> list;
    for (const DiagramEvent &e : events)
        list.append(e.code);
    return list;
}

QList<QAction *> registerDiagramActions(QObject *owner)
{
    return registerSharedActions(owner,
                                 {"action_show_diagram", "action_edit_diagram", "action_diagram_create_item",
                                  "action_edit_coverage"},
                                 {"action_diagram_insert_switch", "action_diagram_insert_injector",
                                  "action_diagram_insert_splitter", "action_diagram_insert_cable",
                                  "action_diagram_delete_item", "action_diagram_insert_vertex",
                                  "action_diagram_update_vertex", "action_diagram_delete_vertex"});
}

void resetDiagramActions(const QList<QAction *> &actions)
{
    resetSharedActions(actions);
    for (QAction *action : actions) {
        // Setting an invalid QVariant removes a dynamic property altogether, so one test's
        // arguments do not reach the next.
        for (const char *name : {"parent", "single", "index"})
            action->setProperty(name, QVariant());
    }
}

namespace {
const char *const kDefaultAnchors = R"({"anchors": [{"name": "A1", "area": "Hall", "x": 2000, "y": 0},
                                                    {"name": "A2", "area": "Hall", "x": -2000, "y": 1000}]})";
}

// An empty string selects the default anchors. Any other JSON must also define an area and a plan
// named Hall, since both are looked up and used below. With the default scale of 0.1 a scene unit
// is 10 mm, which puts A1 at 2000 mm 200 units from the origin, within the 600 wide view.
DiagramPlan::DiagramPlan(const QString &json, double imageScale, int offsetX, int offsetY)
    : document(DocumentBuilder::build(json.isEmpty() ? QString::fromLatin1(kDefaultAnchors) : json))
{
    SubLocation *hall = DocumentBuilder::area(document.get(), QStringLiteral("Hall"));
    hall->insert("offset_x", offsetX);
    hall->insert("offset_y", offsetY);
    plan = DocumentBuilder::plan(document.get(), QStringLiteral("Hall"));
    plan->insert("image_scale", imageScale);
    plan->insert("current_scale", 1.0);
    document->getPlaceModel()->setCurrentObject(hall);
    // The manager of documents outlives this object, so the destructor has to take the pointer
    // back.
    DocumentsManager::Instance()->setCurrentDocument(document.get());

    view = std::make_unique<GraphicsView>();
    view->setFixedSize(600, 400);
    view->setDocument(document.get());
    view->setFloorPlan(plan);
    view->centerOn(0, 0);
    // The scene comes from the view and the diagram manager is a child of the scene, so neither
    // can be fetched before the view exists.
    scene = view->getScene();
    manager = scene->findChild<ITDiagramManager *>();
    model = document->getITDiagramModel();
}

DiagramPlan::~DiagramPlan()
{
    // The current document is cleared while both view and document still exist; the view then goes
    // before the document it shows. The plain scene and manager pointers must not be used
    // afterwards.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    view.reset();
}

// Both actions have to be registered beforehand, as the lookups are used unchecked. Going from 2
// to 1 switches edit off before show goes on; going from 1 to 2, both are checked for a moment.
void DiagramPlan::setMode(int mode)
{
    QAction *show = ActionManager::getInstance()->findAction(QStringLiteral("action_show_diagram"));
    QAction *edit = ActionManager::getInstance()->findAction(QStringLiteral("action_edit_diagram"));
    edit->setChecked(mode == 2);
    show->setChecked(mode == 1);
}

ITDiagramItem *DiagramPlan::device(const QString &type, const QString &uid, int xMm, int yMm, const QString &name)
{
    ITDiagramItem *item = makeDevice(type, uid, xMm, yMm, 0, name);
    // Replaces the "A" of makeDevice() before the insertion, so the model and its listeners meet
    // the item already in the hall.
    item->setAreaUID(QStringLiteral("area-hall"));
    model->insertItem(nullptr, item, true);
    return item;
}

ITDiagramItem *DiagramPlan::cable(const QString &uid, const ITDiagram::LinkPoint &from, const ITDiagram::LinkPoint &to,
                                  const QList<ITDiagram::Position> &vertices)
{
    ITDiagramItem *item = makeCable(uid, from, to, vertices);
    item->setAreaUID(QStringLiteral("area-hall"));
    model->insertItem(nullptr, item, true);
    return item;
}

GraphicsITDiagramItem *DiagramPlan::item(ITDiagramItem *data) const
{
    return manager->itemOf(data);
}

GraphicsAnchorItem *DiagramPlan::marker(const QString &anchorName) const
{
    const Anchor *anchor = DocumentBuilder::anchor(document.get(), anchorName);
    for (QGraphicsItem *item : scene->items()) {
        // The type is tested first because the cast is unchecked. The result is null when no
        // marker on the scene carries the anchor.
        if (item->type() == AnchorItemType && static_cast<GraphicsAnchorItem *>(item)->getAnchorData() == anchor)
            return static_cast<GraphicsAnchorItem *>(item);
    }
    return nullptr;
}

QString DiagramPlan::anchorUid(const QString &anchorName) const
{
    // The name must be that of an anchor in the document, as the result is dereferenced directly.
    return DocumentBuilder::anchor(document.get(), anchorName)->getUID();
}

QList<QGraphicsItem *> DiagramPlan::itemsOfType(int type) const
{
    QList<QGraphicsItem *> list;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == type)
            list.append(item);
    }
    return list;
}

QPointF DiagramPlan::sceneOf(int xMm, int yMm) const
{
    return scene->mapFromModel(QPointF(xMm, yMm));
}

// The point is rounded to a whole viewport pixel. The event is sent directly, so its handlers have
// run when this returns.
void DiagramPlan::mouse(int eventType, const QPointF &scenePoint, Qt::MouseButton button)
{
    const auto type = QEvent::Type(eventType);
    const QPoint at = view->mapFromScene(scenePoint);
    // Qt reports no changed button for a move, so the button argument is ignored there.
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    // The held set is updated before the event is built, as Qt counts a pressed button in
    // buttons() and leaves a released one out. It lasts between calls: a press, some moves and a
    // release make a drag, and a press without a release turns later moves into drags.
    if (type == QEvent::MouseButtonPress)
        held |= button;
    else if (type == QEvent::MouseButtonRelease)
        held &= ~Qt::MouseButtons(button);
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), changed, held, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

void DiagramPlan::click(const QPointF &scenePoint)
{
    // Moves first so the view sees the pointer at the point before the button goes down, as with a
    // real mouse.
    mouse(QEvent::MouseMove, scenePoint);
    mouse(QEvent::MouseButtonPress, scenePoint);
    mouse(QEvent::MouseButtonRelease, scenePoint);
}

void DiagramPlan::key(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys go to the view itself, whereas mouse events go to its viewport.
    QTest::keyClick(view.get(), Qt::Key(key), modifiers);
}
