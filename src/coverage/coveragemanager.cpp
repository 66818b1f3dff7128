/*
 * Edits the coverage layers of the shown area as scene items, or paints them all into one
 * translucent mask. getMode() decides which: 1 shows the mask, 2 keeps an item for each layer,
 * other values show neither. Edits go into a CoverageLayer and are announced to the coverage
 * model, whose notifications come back to onNotifyCoverageEvent() and bring items, selection and
 * actions into line. Drawing hangs on one checkable insert action: checking it creates a layer in
 * process and unchecking it cancels the process, so finishing a shape has to clear the layer's
 * in-process flag before the action is unchecked.
 */
#include "coverage/coveragemanager.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicscoverage0ditem.h"
#include "graphics/graphicscoverage1ditem.h"
#include "graphics/graphicscoverage2ditem.h"
#include "coverage/coveragevertexdialog.h"
#include "graphics/graphicscoverageedgeitem.h"
#include "graphics/graphicscoveragemultisectionitem.h"
#include "graphics/graphicscoveragevertexitem.h"
#include "graphics/graphicsscenemap.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMessageBox>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Checkable action whose checked state means that a shape is being drawn. Code in this file
// toggles it to start and stop drawing.
const QString kInsertShape = QStringLiteral("action_coverage_insert_shape");
// Names of dynamic properties set on actions: the scene point of the click that a command refers
// to, and whether drawing stops after one shape instead of going on with the next.
const char *const kPoint = "point";
const char *const kSingle = "single";
const PlanOverlayEditor::Actions kActions{QStringLiteral("action_show_coverage"), QStringLiteral("action_edit_coverage"),
                                          QStringLiteral("action_edit_diagram"), kInsertShape};

// Halves go up below zero too: -2.5 gives floor(-2.0) = -2, where std::round would give -3. Edges
// on both sides of the scene origin are therefore rounded in the same direction.
double roundHalfUp(double value)
{
    return std::floor(value + 0.5);
}

// Twice the signed area of the polygon (positive when counter-clockwise in scene axes).
double signedArea2(const QList<QPointF> &points)
{
    // Shoelace sum over the edges, the last one closing back to the first point: (0,0), (2,0),
    // (2,2), (0,2) gives 0 + 4 + 4 + 0 = 8, twice the area of 4. An empty list gives 0.
    double sum = 0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &a = points.at(i);
        const QPointF &b = points.at((i + 1) % points.size());
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

// The points in one turning sense, so that shapes gathered into one winding-filled path
// unite where they overlap instead of cancelling out.
QList<QPointF> oriented(QList<QPointF> points)
{
    // A sum of zero, as for two points or points on one line, leaves the order alone.
    if (signedArea2(points) < 0)
        std::reverse(points.begin(), points.end());
    return points;
}

// One family of shapes painted as their union: every outline first, then every interior
// over it, both replacing what is below, so overlaps are filled once and outlines lying
// inside another shape of the family vanish (the union keeps the outer half of its own
// outline). Exclusions are outlined where they cut into the family and then cleared,
// together with the cut-outs. The family is painted on the scratch layer (of the canvas's
// size, reused by every family) and laid over the canvas, whose pixel (0, 0) shows the
// scene point area.topLeft().
void paintUnion(QPainter *canvas, QImage *layer, const QRectF &area, const QList<QPainterPath> &shapes,
                const QBrush &brush, const QPen &pen, const QList<QPainterPath> &exclusions = {},
                const QList<QPainterPath> &cutOuts = {})
{
    QRectF bounds;
    for (const QPainterPath &shape : shapes)
        bounds |= shape.boundingRect();
    // Whole pixels of the canvas that hold the family, with room for the outline.
    const QRect target = bounds.translated(-area.topLeft())
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2)
                             .intersected(layer->rect());
    // No shapes, or none that reach the canvas.
    if (target.isEmpty())
        return;

    QPainter lp(layer);
    lp.setCompositionMode(QPainter::CompositionMode_Source);
    // The scratch layer still holds the previous family, or uninitialised pixels the first time.
    // Source mode replaces them with transparency, and clearing the target is enough because
    // nothing outside it is read back.
    lp.fillRect(target, Qt::transparent);
    lp.setClipRect(target);
    lp.setRenderHint(QPainter::Antialiasing, true);
    // From here on coordinates are scene points. The fill and the clip above had to come first, as
    // target is in canvas pixels.
    lp.translate(-area.topLeft());
    lp.setBrush(Qt::NoBrush);
    lp.setPen(pen);
    for (const QPainterPath &shape : shapes)
        lp.drawPath(shape);
    lp.setPen(Qt::NoPen);
    lp.setBrush(brush);
    for (const QPainterPath &shape : shapes)
        lp.drawPath(shape);
    if (!exclusions.isEmpty()) {
        // SourceAtop paints only where the family already has pixels, so an exclusion lying clear
        // of it leaves no outline.
        lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        lp.setBrush(Qt::NoBrush);
        lp.setPen(pen);
        for (const QPainterPath &exclusion : exclusions)
            lp.drawPath(exclusion);
    }
    // Clear sets the covered pixels to transparent whatever the colour; the brush only has to be
    // solid so that whole interiors are covered. This also takes away the inner half of the
    // exclusion outlines just drawn.
    lp.setCompositionMode(QPainter::CompositionMode_Clear);
    lp.setPen(Qt::NoPen);
    lp.setBrush(Qt::black);
    for (const QPainterPath &exclusion : exclusions)
        lp.drawPath(exclusion);
    for (const QPainterPath &cutOut : cutOuts)
        lp.drawPath(cutOut);
    lp.end();

    // The same rectangle is the place on the canvas and the part of the layer, since both images
    // share size and origin.
    canvas->drawImage(target.topLeft(), *layer, target);
}

} // namespace

CoverageManager::CoverageManager(QGraphicsScene *scene, GraphicsSceneMap *map)
    : PlanOverlayEditor(scene, map, QStringLiteral("CoverageManager"), kActions)
{
    followCurrentDocument();
}

CoverageManager::~CoverageManager()
{
    // The mask is owned here, and the other code that replaces it takes the same mutex.
    QMutexLocker locker(&m_maskMutex);
    delete m_mask;
    m_mask = nullptr;
}

// ---------------------------------------------------------------------------------------
// Modes, binding and refresh

CoverageModel *CoverageManager::model() const
{
    // Null without a current document. Callers ask anew each time instead of keeping the pointer,
    // which would go stale when the document changes.
    Document *document = currentDocument();
    return document ? document->getCoverageModel() : nullptr;
}

QString CoverageManager::shownAreaUID() const
{
    // Empty when there is no map or it does not show an area; shownLayers() and refresh() take
    // that as nothing to show.
    return m_map && m_map->isArea ? firstAreaUID() : QString();
}

QList<CoverageLayer *> CoverageManager::shownLayers() const
{
    CoverageModel *coverage = model();
    const QString area = shownAreaUID();
    if (!coverage || area.isEmpty())
        return {};
    QList<CoverageLayer *> layers;
    for (CoverageLayer *layer : coverage->getSublocationLayers(area)) {
        // Items and mask are both built from this list, so leaving deleted layers out here keeps
        // them out of both.
        if (!layer->isDeleted())
            layers.append(layer);
    }
    return layers;
}

void CoverageManager::onCurrentDocumentChanged(Document *current, Document *previous)
{
    if (previous) {
        CoverageModel *old = previous->getCoverageModel();
        // Both directions are cut. Otherwise edits made here would still reach the previous
        // document's model, and its notifications would act on the items of the current one.
        disconnect(old, nullptr, this, nullptr);
        disconnect(this, nullptr, old, nullptr);
    }
    if (current) {
        CoverageModel *coverage = current->getCoverageModel();
        // Signals run both ways: the model's changes arrive in onNotifyCoverageEvent(), and what
        // items and commands announce here goes to the model.
        connect(coverage, &CoverageModel::NotifyCoverageEvent, this, &CoverageManager::onNotifyCoverageEvent,
                Qt::UniqueConnection);
        connect(this, &CoverageManager::NotifyCoverageEvent, coverage, &CoverageModel::onNotifyCoverageEvent,
                Qt::UniqueConnection);
    }

    // Runs at each document change, so the unique connection keeps one trigger from running its
    // slot twice. An action that is not found is passed over.
    const auto wire = [this](const char *name, auto signal, auto slot) {
        if (QAction *action = findAction(QString::fromLatin1(name)))
            connect(action, signal, this, slot, Qt::UniqueConnection);
    };
    wire("action_coverage_insert_shape", &QAction::toggled, &CoverageManager::onInsertShape);
    wire("action_coverage_insert_shape_0D", &QAction::triggered, &CoverageManager::onInsertShape0D);
    wire("action_coverage_insert_shape_1D", &QAction::triggered, &CoverageManager::onInsertShape1D);
    wire("action_coverage_insert_shape_2D", &QAction::triggered, &CoverageManager::onInsertShape2D);
    wire("action_coverage_insert_shape_ED", &QAction::triggered, &CoverageManager::onInsertShapeED);
    wire("action_coverage_update_shape", &QAction::triggered, &CoverageManager::onUpdateShape);
    wire("action_coverage_delete_shape", &QAction::triggered, &CoverageManager::onDeleteShape);
    wire("action_coverage_insert_vertex", &QAction::triggered, &CoverageManager::onInsertVertex);
    wire("action_coverage_update_vertex", &QAction::triggered, &CoverageManager::onUpdateVertex);
    wire("action_coverage_delete_vertex", &QAction::triggered, &CoverageManager::onDeleteVertex);
    wire("action_coverage_cut", &QAction::triggered, &CoverageManager::onCut);
    wire("action_coverage_copy", &QAction::triggered, &CoverageManager::onCopy);
    wire("action_coverage_paste", &QAction::triggered, &CoverageManager::onPaste);
    wire("action_coverage_cancel", &QAction::triggered, &CoverageManager::onCancelProcess);
    wire("action_coverage_undo", &QAction::triggered, &CoverageManager::onUndoProcess);
    wire("action_coverage_finish", &QAction::triggered, &CoverageManager::onFinishProcess);
    wire("action_coverage_join", &QAction::triggered, &CoverageManager::onJoin);

    // The mask still shows the previous document's layers. Outside mode 1 this just drops it.
    updateMask();
}

void CoverageManager::refresh(bool rebuild)
{
    // In mode 1 the items go, and the mask is painted again only on a rebuild, so a plain refresh
    // keeps the pixmap there is. Modes other than 1 and 2 remove the items and have the scene
    // repaint where the mask was.
    switch (getMode()) {
    case 1:
        clear();
        if (rebuild)
            updateMask();
        return;
    case 2:
        break;
    default:
        clear();
        repaintMask();
        return;
    }
    repaintMask();

    if (!model()) {
        clear();
        return;
    }
    if (shownAreaUID().isEmpty())
        return;
    // A rebuild makes the items anew from their layers; without it the table is handed on with the
    // items it has.
    if (rebuild)
        clear();

    showItems(m_items, m_currentItem, shownLayers(), [this](CoverageLayer *layer) { insertItem(layer); });
}

void CoverageManager::clear()
{
    // The current item and the model's selection are given up while the items still exist, so
    // nothing refers to an item that is about to be deleted.
    m_currentItem = nullptr;
    if (CoverageModel *coverage = model())
        coverage->setSelectedLayers(this, {});

    // Out of the table before they go: deleting a selected item reports a selection change.
    m_items.clear();
    // Goes by item type, since the table is empty by now. Handles need no mention: they are
    // children of a shape, and Qt deletes children with their parent.
    deleteSceneItems([](const QGraphicsItem *item) { return item->type() == CoverageItemType; });
}

// ---------------------------------------------------------------------------------------
// Items

GraphicsCoverageItem *CoverageManager::getCurrentItem() const
{
    return m_currentItem;
}

namespace {

// The shape item of the layer's type, or null for a type without one.
GraphicsCoverageItem *newShapeItem(CoverageLayer *layer, GraphicsSceneMap *map)
{
    const QString type = layer->getString(QStringLiteral("type"));
    if (type == QLatin1String("0D"))
        return new GraphicsCoverage0DItem(layer, map);
    if (type == QLatin1String("1D"))
        return new GraphicsCoverage1DItem(layer, map);
    if (type == QLatin1String("2D"))
        return new GraphicsCoverage2DItem(layer, map);
    return nullptr;
}

} // namespace

void CoverageManager::insertItem(CoverageLayer *layer)
{
    // A null layer or a type without a shape gives no item, and the scene stays as it is.
    GraphicsCoverageItem *item = layer ? newShapeItem(layer, m_map) : nullptr;
    if (!item)
        return;
    placeItem(m_items, m_currentItem, layer, item);
    // Signal to signal: a change made by dragging in the scene is announced just like one made by
    // a command and reaches the model the same way.
    connect(item, &GraphicsCoverageItem::UpdateData, this, &CoverageManager::NotifyCoverageEvent);
    connect(item, &GraphicsCoverageItem::MousePressed, this, &CoverageManager::onMousePressed);
    connect(item, &GraphicsCoverageItem::MouseReleased, this, &CoverageManager::onMouseReleased);
}

// Makes the scene match one changed layer. The layer's own state decides whether its item is
// removed, made, updated or replaced, so the caller need not know what changed.
void CoverageManager::handleItem(CoverageLayer *layer)
{
    if (!layer)
        return;
    // A layer of another area (pasted or drawn there) has no place on this plan.
    if (layer->isDeleted() || layer->getAreaUID() != shownAreaUID()) {
        deleteItem(layer);
        return;
    }
    GraphicsCoverageItem *item = m_items.value(layer);
    if (!item) {
        insertItem(layer);
        return;
    }
    if (item->getShapeType() == layer->getString(QStringLiteral("type"))) {
        item->updateItem(layer);
        return;
    }
    // Another type: the new shape starts without the old one's points.
    dropItem(item);
    layer->setPositions({});
    insertItem(layer);
}

void CoverageManager::deleteItem(CoverageLayer *layer)
{
    // value() gives null for a layer that has no item, so such a layer is passed over.
    if (GraphicsCoverageItem *item = m_items.value(layer))
        dropItem(item);
}

void CoverageManager::dropItem(GraphicsCoverageItem *item)
{
    // Hands the base class this editor's table and current item, so that both are kept in step
    // with the item that goes.
    PlanOverlayEditor::dropItem(m_items, m_currentItem, item);
}

// ---------------------------------------------------------------------------------------
// Selection

void CoverageManager::onNotifyCoverageEvent(QObject *, eNotify code, CoverageLayer *layer)
{
    const int mode = getMode();
    if (mode == 1) {
        // The mask does not show selection, so a mere selection change is spared the full repaint;
        // any other change paints the whole mask again.
        if (code != eNotify::Select)
            updateMask();
        return;
    }
    if (mode != 2)
        return;

    // Selection, a layer to show and a layer to remove each have a handler; the base class picks
    // among them by the code.
    applyNotification(
        code, layer, [this](CoverageLayer *) { selectItem(); }, [this](CoverageLayer *shown) { handleItem(shown); },
        [this](CoverageLayer *gone) { deleteItem(gone); });
    // Comes after the handlers because they may change the layer: handleItem() empties the
    // positions on a change of type, and the finish action depends on their number.
    updateActions();
}

// Carries the model's selection into the scene; onSelectionChanged() carries it the other way.
// m_syncingSelection keeps the two from answering each other.
void CoverageManager::selectItem()
{
    CoverageModel *coverage = model();
    if (!coverage) {
        m_currentItem = nullptr;
        return;
    }
    const QList<CoverageLayer *> selected = coverage->getSelectedLayers();

    // The scene reports each change at once; those echoes of the model's own selection
    // must not be written back while the items are only half way there.
    const bool wasSyncing = m_syncingSelection;
    m_syncingSelection = true;
    GraphicsCoverageItem *current = nullptr;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        GraphicsCoverageItem *item = it.value();
        if (selected.contains(it.key())) {
            if (!item->isSelected())
                item->setSelected(true);
            current = item;
        } else if (item->isSelected()) {
            item->setSelected(false);
        }
    }
    // Handles shown or hidden to match.
    for (GraphicsCoverageItem *item : qAsConst(m_items))
        item->updateSelection();
    // Put back to its former value, not to false: when this runs inside another synchronisation,
    // the outer one still needs its guard.
    m_syncingSelection = wasSyncing;

    // With several layers selected there is no current item, so the mouse handling that works on
    // one shape stays off.
    m_currentItem = selected.size() == 1 ? current : nullptr;
}

void CoverageManager::onSelectionChanged()
{
    if (m_syncingSelection)
        return;
    // While a shape is drawn, selection changes in the scene are not passed on, so clicks made for
    // drawing do not take the selection away from its layer.
    if (m_currentItem && m_currentItem->inProcess())
        return;

    QList<CoverageLayer *> layers;
    m_syncingSelection = true;
    for (GraphicsCoverageItem *item : qAsConst(m_items)) {
        // updateSelection() adjusts the handles and tells whether the shape counts as selected.
        // The guard around the loop stops selection signals raised meanwhile from entering this
        // method again.
        if (item->updateSelection())
            layers.append(item->layer());
    }
    m_syncingSelection = false;

    CoverageModel *coverage = model();
    // An unchanged selection is not written back, which spares a needless round of notifications.
    // The comparison minds the order too, so the same layers in another order are written again.
    if (coverage && coverage->getSelectedLayers() != layers)
        coverage->setSelectedLayers(this, layers);
}

// ---------------------------------------------------------------------------------------
// Drawing

void CoverageManager::onInsertShape()
{
    // Connected to toggled(), so setChecked() elsewhere in this class starts or cancels a drawing
    // just as a click does. Setting the state the action already has does nothing.
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return;
    if (action->isChecked())
        createNewShape(action);
    else
        cancelModelProcess();
}

void CoverageManager::createSingleNewShape()
{
    QAction *insert = findAction(kInsertShape);
    if (!insert)
        return;
    // The sender is the action whose slot called this method. Its click point is copied over; if
    // it has none, the invalid value removes a point left on the insert action from earlier.
    if (const auto *trigger = qobject_cast<const QAction *>(sender()))
        insert->setProperty(kPoint, trigger->property(kPoint));
    // Ends the drawing with this shape instead of starting another one where it finished.
    insert->setProperty(kSingle, true);
    // A drawing that is running is cancelled, then the new one starts.
    insert->setChecked(false);
    insert->setChecked(true);
}

void CoverageManager::onInsertShape0D()
{
    // The kind of shape travels through a static default of CoverageLayer, which createNewShape()
    // reads as soon as the insert action is checked. It therefore has to be set first.
    CoverageLayer::SetDefaultType(QStringLiteral("0D"));
    createSingleNewShape();
    // A circle placed at a point is finished already; one without a point goes again.
    onCancelProcess();
}

void CoverageManager::onInsertShape1D()
{
    CoverageLayer::SetDefaultType(QStringLiteral("1D"));
    createSingleNewShape();
}

void CoverageManager::onInsertShape2D()
{
    CoverageLayer::SetDefaultType(QStringLiteral("2D"));
    // Plain and excluding polygons share the type 2D and differ in this default alone. It outlives
    // a single drawing, so both slots set it each time.
    CoverageLayer::SetDefaultExclusion(false);
    createSingleNewShape();
}

void CoverageManager::onInsertShapeED()
{
    CoverageLayer::SetDefaultType(QStringLiteral("2D"));
    CoverageLayer::SetDefaultExclusion(true);
    createSingleNewShape();
}

// Builds a layer from the defaults in CoverageLayer and hands it to the model, still in process
// unless it is a single circle with a known centre. The scene item follows from the model's
// notification, not from here.
void CoverageManager::createNewShape(const QAction *action)
{
    Document *document = currentDocument();
    if (!document || !m_map)
        return;
    const auto *area = dynamic_cast<const SubLocation *>(document->getPlaceModel()->getCurrentPlace());
    if (!area || refusesNewItemsIn(area, tr("Add new shape")))
        return;

    const QString type = CoverageLayer::GetDefaultType();
    const bool single = action && action->property(kSingle).toBool();
    QPointF scenePoint;
    const bool hasPoint = actionPoint(action, &scenePoint);
    const QPoint p = hasPoint ? GraphicsCoverageItem::toModel(*m_map, scenePoint) : QPoint();

    // Until insertLayer() the layer belongs to this method, hence the delete on the branch for an
    // unknown type.
    auto *layer = new CoverageLayer();
    layer->insert(QStringLiteral("uid"), createNewUID());
    layer->insert(QStringLiteral("sublocation_uid"), area->value(QStringLiteral("uid")).toString());
    layer->insert(QStringLiteral("type"), type);
    if (type == QLatin1String("0D")) {
        layer->setRadius(CoverageLayer::GetDefaultRadius());
        // A single circle with a point is complete at once, while one of a series stays in
        // process. Without a point there is no centre yet, so the circle is in process either way.
        if (hasPoint) {
            layer->setPositions({p});
            layer->setInProcessFlag(!single);
        } else {
            layer->setInProcessFlag(true);
        }
    } else if (type == QLatin1String("1D") || type == QLatin1String("2D")) {
        if (type == QLatin1String("1D"))
            layer->setMargin(CoverageLayer::GetDefaultMargin());
        else
            layer->setExclusion(CoverageLayer::GetDefaultExclusion());
        layer->setInProcessFlag(true);
        // The last point is the rubber band: [P, P] fixes the first vertex at P, [P] lets
        // it follow the mouse until the first click.
        if (hasPoint)
            layer->setPositions(single ? QList<QPoint>{p, p} : QList<QPoint>{p});
    } else {
        delete layer;
        return;
    }

    CoverageModel *coverage = document->getCoverageModel();
    // Inserted before it is selected: selectItem() looks shapes up in the item table, so the
    // layer's item has to be there by then.
    coverage->insertLayer(this, layer, true);
    coverage->selectLayer(this, layer, true);
}

void CoverageManager::onFinishProcess()
{
    finishDrawing(true);
}

// Completes the layer being drawn if it has enough points, otherwise leaves it in process. With
// startNext, and an insert action not marked as single, a new shape begins where this one ended.
void CoverageManager::finishDrawing(bool startNext)
{
    CoverageModel *coverage = model();
    CoverageLayer *layer = coverage ? coverage->getCurrentLayer() : nullptr;
    if (!layer || !layer->getInProcessFlag())
        return;
    QList<QPoint> points = layer->getPositions();
    if (points.isEmpty())
        return;
    const QPoint last = points.last();

    const QString type = layer->getType();
    if (type == QLatin1String("1D") || type == QLatin1String("2D")) {
        // Two vertices and the rubber band are not a shape yet.
        if (points.size() < 4)
            return;
        // Drops the rubber band: A, B, C and the band are 4 points and become the shape A, B, C.
        // The band's end was kept in last beforehand, as the start of the next shape.
        points.removeLast();
        layer->setPositions(points);
        // Worked out after the rubber band is gone, so that the default place depends on the final
        // vertices.
        if (type == QLatin1String("1D"))
            layer->setRibbon(CoverageLayer::GetRibbonDefaultPos(points));
    } else if (type != QLatin1String("0D")) {
        return;
    }

    // Has to come before the insert action is unchecked below: unchecking cancels what is in
    // process, which would still be this shape.
    layer->setInProcessFlag(false);
    coverage->updateLayer(this, layer, true);
    // Shown in its finished state: handles as for any selected shape.
    if (QPointer<GraphicsCoverageItem> item = m_currentItem) {
        // Setting true on a selected item changes nothing, so it is switched off first to make the
        // scene report a change. The handlers run by that may delete the item, which is why a
        // QPointer holds it and is tested again.
        item->setSelected(false);
        if (item)
            item->setSelected(true);
    }
    QAction *insert = findAction(kInsertShape);
    if (!insert)
        return;
    insert->setChecked(false);
    if (startNext && !insert->property(kSingle).toBool() && m_map) {
        // The point goes onto the action before it is checked, because checking it runs
        // createNewShape() at once.
        insert->setProperty(kPoint, GraphicsCoverageItem::toScene(*m_map, last));
        insert->setChecked(true);
    }
}

void CoverageManager::onUndoProcess()
{
    CoverageModel *coverage = model();
    CoverageLayer *layer = coverage ? coverage->getCurrentLayer() : nullptr;
    if (!layer)
        return;
    QList<QPoint> points = layer->getPositions();
    // Undo takes back one point: A, B and the rubber band become A, B, with B now serving as the
    // band. With a single point or none there is nothing to go back to, so the whole drawing is
    // cancelled.
    if (points.size() < 2) {
        onCancelProcess();
        return;
    }
    points.removeLast();
    layer->setPositions(points);
    coverage->updateLayer(this, layer, true);
}

void CoverageManager::cancelModelProcess()
{
    if (CoverageModel *coverage = model())
        coverage->cancelProcess();
}

// ---------------------------------------------------------------------------------------
// Input

bool CoverageManager::isDrawing() const
{
    return m_currentItem && m_currentItem->inProcess();
}

void CoverageManager::keyPressedWhileDrawing(QKeyEvent *key)
{
    // Return does what the finish action does, so a series goes on with its next shape, unlike
    // after a double click, which calls finishDrawing(false).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        onFinishProcess();
}

void CoverageManager::keyPressed(QKeyEvent *key)
{
    if (key->matches(QKeySequence::Cut))
        onCut();
    else if (key->matches(QKeySequence::Copy))
        onCopy();
    else if (key->matches(QKeySequence::Paste))
        onPaste();
}

// Passes mouse events to the current item and sorts clicks from double clicks. Three members carry
// what a release did over to the double click that may follow it.
bool CoverageManager::mouseEvent(QGraphicsSceneMouseEvent *mouse)
{
    const bool left = mouse->button() == Qt::LeftButton;
    switch (mouse->type()) {
    case QEvent::GraphicsSceneMouseMove:
        return m_currentItem && m_currentItem->mouseMove(mouse);
    case QEvent::GraphicsSceneMousePress:
        if (left) {
            // A press begins a fresh click, so the notes of the last one are dropped. Qt sends
            // press, release, double click, release, with no second press, so what the first
            // release noted is still there when the double click arrives.
            m_releaseEndsDoubleClick = false;
            m_lastReleaseDrew = false;
            m_finishedByRelease = nullptr;
        }
        return left && m_currentItem && m_currentItem->mousePress(mouse);
    case QEvent::GraphicsSceneMouseDoubleClick:
        // Counts only when the release before it happened during a drawing; otherwise the double
        // click is not taken here.
        return left && m_lastReleaseDrew && mouseDoubleClickWhileDrawing();
    case QEvent::GraphicsSceneMouseRelease:
        // The release that ends a handled double click is used up once, and exchange() resets the
        // flag while reading it. Otherwise the current item would take this release for another
        // click.
        if (left && std::exchange(m_releaseEndsDoubleClick, false))
            return true;
        // Covers a release without a current item; mouseReleaseWhileEditing() sets it again when a
        // shape is being drawn.
        if (left)
            m_lastReleaseDrew = false;
        if (left && m_currentItem)
            return mouseReleaseWhileEditing(mouse);
        if (mouse->button() == Qt::RightButton)
            mouseRightClick(mouse);
        return false;
    default:
        return false;
    }
}

bool CoverageManager::mouseDoubleClickWhileDrawing()
{
    // The double click's first click has fixed a vertex at its point (or finished the shape
    // on its first vertex): a ribbon or polygon still being drawn ends there, as Return ends
    // it. A double click ends the drawing itself: no next shape starts where it ended. Its
    // second click adds nothing and the handle under it opens no dialog.
    CoverageModel *coverage = model();
    // Taken out at once, so the pointer serves one double click. The layer may have been deleted
    // since the release, so the pointer is looked up among the model's layers before it is used.
    CoverageLayer *finished = std::exchange(m_finishedByRelease, nullptr);
    if (finished && coverage && coverage->getAllLayers().contains(finished)) {
        // The first click closed the polygon; a shape it started next goes again.
        if (m_currentItem && m_currentItem->inProcess())
            onCancelProcess();
        // The next shape had taken over the selection; the finished one gets it back.
        coverage->selectLayer(this, finished, true);
    } else if (m_currentItem && m_currentItem->inProcess()
               && qobject_cast<GraphicsCoverageMultisectionItem *>(m_currentItem.data())) {
        finishDrawing(false);
    }
    m_releaseEndsDoubleClick = true;
    return true;
}

bool CoverageManager::mouseReleaseWhileEditing(QGraphicsSceneMouseEvent *event)
{
    // That a release finished the shape is noticed by comparing the in-process state before and
    // after the item has handled it. The item may be gone afterwards, so m_currentItem is tested
    // again from there on.
    const bool was = m_currentItem->inProcess();
    m_lastReleaseDrew = was;
    const bool result = m_currentItem->mouseRelease(event);
    const bool now = m_currentItem && m_currentItem->inProcess();
    if (!was || now)
        return result;

    // The release finished the shape.
    m_finishedByRelease = m_currentItem ? m_currentItem->layer() : nullptr;
    QAction *insert = findAction(kInsertShape);
    if (insert && insert->isChecked()) {
        // The finished shape is out of process by now, so unchecking just resets the action. It
        // has to be unchecked before it can be checked again for the next shape.
        insert->setChecked(false);
        if (insert->property(kSingle).toBool()) {
            if (m_currentItem)
                m_currentItem->setSelected(true);
        } else {
            // The next shape starts under the cursor.
            insert->setProperty(kPoint, event->scenePos());
            insert->setChecked(true);
        }
    }
    // The current item may be the next shape's by now. Passing the release on as a move gives it
    // the cursor position without waiting for a real move.
    if (m_currentItem)
        m_currentItem->mouseMove(event);
    return result;
}

void CoverageManager::onMousePressed(QGraphicsItem *item)
{
    // Clicks that place vertices must not drag items along.
    if (m_currentItem && m_currentItem->inProcess()) {
        setItemsUnmovable();
        return;
    }
    const int type = item ? item->type() : 0;
    switch (type) {
    case CoverageItemType:
    case CoverageVertexItemType:
    case CoverageSliderItemType:
    case CoverageRibbonEdgeItemType:
        // The kind of item pressed decides what a drag moves: pressing a vertex moves the selected
        // vertices and leaves the selected shape where it is.
        setItemsMovable(ItemType(type));
        break;
    default:
        setItemsUnmovable();
        break;
    }
    if (!m_scene)
        return;
    // Takes the keyboard focus back from panels and their fields, so that keys pressed after a
    // click go to the plan.
    m_scene->setFocus(Qt::OtherFocusReason);
    const QList<QGraphicsView *> views = m_scene->views();
    if (!views.isEmpty())
        views.first()->setFocus(Qt::OtherFocusReason);
}

void CoverageManager::onMouseReleased(QGraphicsItem *)
{
    // Items are movable just from press to release; outside a drag the flag stays off.
    setItemsUnmovable();
}

void CoverageManager::setItemsMovable(ItemType type)
{
    // Qt drags the selected movable items together, so the flag is set across the whole selection:
    // on for the pressed kind, off for the other kinds.
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        switch (item->type()) {
        case CoverageItemType:
        case CoverageEdgeItemType:
        case CoverageSliderItemType:
        case CoverageRibbonEdgeItemType:
            item->setFlag(QGraphicsItem::ItemIsMovable, item->type() == type);
            break;
        case CoverageVertexItemType: {
            QGraphicsItem *parent = item->parentItem();
            // Testing type() first is what makes the static_cast below valid.
            if (parent && parent->type() == CoverageItemType) {
                const bool drawing = static_cast<GraphicsCoverageItem *>(parent)->inProcess();
                item->setFlag(QGraphicsItem::ItemIsMovable, drawing || type == CoverageVertexItemType);
            }
            break;
        }
        default:
            break;
        }
    }
}

void CoverageManager::setItemsUnmovable()
{
    // Goes through all items, not just the selected ones, since the selection may have changed
    // between press and release.
    const QList<QGraphicsItem *> items = m_scene->items();
    for (QGraphicsItem *item : items) {
        if (item->flags() & QGraphicsItem::ItemIsMovable)
            item->setFlag(QGraphicsItem::ItemIsMovable, false);
    }
}

// Prepares the selection for the context menu. If something under the cursor is selected already,
// the selection is kept and the first item there joins it; otherwise it gives way to that first
// item.
void CoverageManager::mouseRightClick(QGraphicsSceneMouseEvent *event)
{
    const QList<QGraphicsItem *> under = getItemsByPoint(event->scenePos());
    if (under.isEmpty())
        return;
    for (const QGraphicsItem *item : under) {
        if (item->isSelected()) {
            under.first()->setSelected(true);
            return;
        }
    }
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        // A selected shape stays selected when everything under the cursor is a handle of its own,
        // so a right click on a vertex does not drop the shape it belongs to.
        const bool parentOfAll = std::all_of(under.cbegin(), under.cend(),
                                             [item](const QGraphicsItem *u) { return u->parentItem() == item; });
        if (!parentOfAll)
            item->setSelected(false);
    }
    under.first()->setSelected(true);
}

// ---------------------------------------------------------------------------------------
// Coverage mask

QRect CoverageManager::getBoundRect() const
{
    QRect bounds;
    for (const CoverageLayer *layer : shownLayers()) {
        const QRect r = layer->getBoundRect();
        if (r.isNull())
            continue;
        // The y axis is turned over: a rectangle with y 10 and height 5 spans 10 to 15 and becomes
        // y = -10 - 5 = -15, spanning -15 to -10.
        bounds |= QRect(r.x(), -r.y() - r.height(), r.width(), r.height());
    }
    return bounds;
}

QPixmap *CoverageManager::getPixmap()
{
    QMutexLocker locker(&m_maskMutex);
    return m_mask;
}

QPointF CoverageManager::getPixmapPos()
{
    QMutexLocker locker(&m_maskMutex);
    return m_maskPos;
}

void CoverageManager::updateMask()
{
    // The scene draws the mask over its items (GraphicsScene::drawForeground), as no item: it
    // repaints where the mask was and where it is, or the views would show it as it was.
    const QRectF was = maskRect();
    paintMask();
    const QRectF is = maskRect();
    if (m_scene && (!was.isEmpty() || !is.isEmpty()))
        m_scene->update(was | is);
}

void CoverageManager::repaintMask()
{
    // Out of show mode the mask is kept but not drawn: the scene repaints where it was shown.
    const QRectF was = maskRect();
    if (m_scene && !was.isEmpty())
        m_scene->update(was);
}

QRectF CoverageManager::maskRect()
{
    // Takes the mutex itself, and its callers do not hold it. One mask pixel covers one scene
    // unit, so the pixmap's size is used as the scene size.
    QMutexLocker locker(&m_maskMutex);
    return m_mask ? QRectF(m_maskPos, QSizeF(m_mask->size())) : QRectF();
}

void CoverageManager::paintMask()
{
    {
        // The old mask goes first, so each early return below leaves no mask rather than an
        // outdated one. The lock is held for this step and again for handing over the new mask,
        // not while painting.
        QMutexLocker locker(&m_maskMutex);
        delete m_mask;
        m_mask = nullptr;
    }
    if (getMode() != 1 || !m_map)
        return;

    const GraphicsSceneMap &map = *m_map;
    const auto toScene = [&map](const QList<QPoint> &points) {
        QList<QPointF> scenePoints;
        scenePoints.reserve(points.size());
        for (const QPoint &p : points)
            scenePoints.append(GraphicsCoverageItem::toScene(map, p));
        return scenePoints;
    };

    QList<QPainterPath> circles;
    QList<QPainterPath> ribbons;
    QList<QPainterPath> polygons;
    QList<QPainterPath> exclusions;
    for (const CoverageLayer *layer : shownLayers()) {
        const QList<QPoint> points = layer->getPositions();
        if (points.isEmpty())
            continue;
        const QString type = layer->getType();
        if (type == QLatin1String("2D")) {
            QPainterPath path = GraphicsCoverage2DItem::GetShape(oriented(toScene(points)));
            // A polygon that crosses itself stays filled where it covers itself twice; the default
            // odd-even rule would leave holes there.
            path.setFillRule(Qt::WindingFill);
            (layer->getExclusion() ? exclusions : polygons).append(path);
        } else if (type == QLatin1String("1D")) {
            QPainterPath path = GraphicsCoverage1DItem::GetBodyShape(oriented(toScene(points)));
            path.setFillRule(Qt::WindingFill);
            ribbons.append(path);
        } else if (type == QLatin1String("0D")) {
            // The first position is the centre. The stored radius is a model length, so the map
            // converts it to scene units.
            const QPointF centre = GraphicsCoverageItem::toScene(map, points.first());
            QPainterPath path = GraphicsCoverage0DItem::GetShape(centre, map.toSceneLength(layer->getRadius()));
            path.setFillRule(Qt::WindingFill);
            circles.append(path);
        }
    }

    // Exclusions and circles only cut into the polygons: they do not widen the mask.
    QRectF area;
    // The families painted below set the extent. Circles count as well, because besides being cut
    // from the polygons they are painted as a family of their own. An exclusion reaching further
    // is cut off at the canvas edge.
    for (const QList<QPainterPath> *family : {&polygons, &ribbons, &circles}) {
        for (const QPainterPath &path : *family)
            area |= path.boundingRect();
    }
    if (area.width() == 0 || area.height() == 0)
        return;

    // Rounds both edges and then subtracts, so the size fits edges on whole pixels: x 10.4 with
    // width 5.2 gives 16 - 10 = 6, where rounding the width alone would give 5.
    const double width = roundHalfUp(area.x() + area.width()) - roundHalfUp(area.x());
    const double height = roundHalfUp(area.y() + area.height()) - roundHalfUp(area.y());
    // Written as a negated condition so that NaN, for which every such comparison is false, ends
    // here too.
    if (!(width >= 1 && height >= 1))
        return;
    // Tested in doubles, before the conversion to int below: a value too large for int could not
    // be converted, and the product could overflow as an int.
    if (!(width <= MaxMaskSide && height <= MaxMaskSide && width * height <= double(MaxMaskPixels))) {
        Log::log(LogWarning,
                 QStringLiteral("Coverage mask of %1 x %2 pixels not made: the coverage layers of the area "
                                "reach too far")
                     .arg(width, 0, 'f', 0)
                     .arg(height, 0, 'f', 0),
                 QStringLiteral("CoverageManager"), __LINE__);
        return;
    }

    QImage canvas(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    QColor tint(Qt::blue);
    // The whole rectangle gets a faint blue first, 20 of 255 or about 8 % opaque, and the families
    // are laid over it.
    tint.setAlpha(20);
    canvas.fill(tint);
    QImage layer(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // Circles are cut out of the polygons here and painted last in their own colours, so the two
    // tints do not add up. Ribbons are laid over the polygons without a cut.
    if (!polygons.isEmpty())
        paintUnion(&painter, &layer, area, polygons, GraphicsCoverageItem::GetShapeBrush2D(false, false),
                   GraphicsCoverageItem::GetShapePen2D(false, false), exclusions, circles);
    if (!ribbons.isEmpty())
        paintUnion(&painter, &layer, area, ribbons, GraphicsCoverageItem::GetShapeBrush1D(false, false),
                   GraphicsCoverageItem::GetShapePen1D(false, false));
    if (!circles.isEmpty())
        paintUnion(&painter, &layer, area, circles, GraphicsCoverageItem::GetShapeBrush0D(false, false),
                   GraphicsCoverageItem::GetShapePen0D(false, false));
    // The painter has to let go of the canvas before the image is moved away below.
    painter.end();

    auto *mask = new QPixmap(QPixmap::fromImage(std::move(canvas)));
    // The pixmap is complete before the lock is taken. Mask and position change under the same
    // lock, so maskRect() does not see one without the other.
    QMutexLocker locker(&m_maskMutex);
    m_mask = mask;
    m_maskPos = area.topLeft();
}

// ---------------------------------------------------------------------------------------
// Commands on existing shapes, the clipboard and the context menu

namespace {

GraphicsCoverageItem *asShape(QGraphicsItem *item)
{
    return PlanOverlayEditor::itemAs<GraphicsCoverageItem>(item, CoverageItemType);
}

} // namespace

// Fills the menu and returns true, or returns false and adds nothing when coverage is not being
// edited.
bool CoverageManager::initContextMenu(QMenu *menu, const QPointF &point, const QList<QGraphicsItem *> &selected,
                                      const QList<QGraphicsItem *> &underCursor)
{
    CoverageModel *coverage = model();
    if (!menu || getMode() != 2 || !coverage)
        return false;

    CoverageLayer *current = coverage->getCurrentLayer();
    // While a shape is drawn, the commands on finished shapes are held back and the menu offers
    // just cancel, undo and finish.
    if (current && current->getInProcessFlag()) {
        for (const char *name : {"action_coverage_cancel", "action_coverage_undo", "action_coverage_finish"}) {
            if (QAction *entry = findAction(QString::fromLatin1(name)))
                menu->addAction(entry);
        }
        return true;
    }

    int selectedShapes = 0;
    int selectedVertices = 0;
    for (const QGraphicsItem *item : selected) {
        selectedShapes += item->type() == CoverageItemType;
        selectedVertices += item->type() == CoverageVertexItemType;
    }
    const bool edgeUnder = firstOfType(underCursor, CoverageEdgeItemType);
    const bool vertexUnder = firstOfType(underCursor, CoverageVertexItemType);
    const GraphicsCoverageItem *shapeUnder = asShape(firstOfType(underCursor, CoverageItemType));
    const bool circleUnder = shapeUnder && shapeUnder->layer()
                             && shapeUnder->layer()->getString(QStringLiteral("type")) == QLatin1String("0D");
    const bool layersSelected = !coverage->getSelectedLayers().isEmpty();

    // An entry that uses the place gets the click; enabled < 0 leaves its state alone.
    const auto add = [&](QMenu *target, const char *name, bool positioned, int enabled) {
        QAction *entry = findAction(QString::fromLatin1(name));
        if (!entry)
            return;
        // The slot reads the point back from the action that triggered it, which is how it learns
        // where the menu was opened.
        if (positioned)
            entry->setProperty(kPoint, point);
        if (enabled >= 0)
            entry->setEnabled(enabled != 0);
        target->addAction(entry);
    };

    QMenu *shapes = menu->addMenu(tr("&Add new shape"));
    // The -1 keeps the state set by updateActions(), which switches these entries off while a
    // shape is being drawn.
    for (const char *name : {"action_coverage_insert_shape_0D", "action_coverage_insert_shape_1D",
                             "action_coverage_insert_shape_2D", "action_coverage_insert_shape_ED"})
        add(shapes, name, true, -1);
    add(menu, "action_coverage_update_shape", true, circleUnder);
    add(menu, "action_coverage_delete_shape", true, selectedShapes > 0);
    menu->addSeparator();
    // Where an edge and a vertex both lie under the cursor, the click is taken to mean the vertex,
    // so inserting is off and editing the vertex is on.
    add(menu, "action_coverage_insert_vertex", true, edgeUnder && !vertexUnder);
    add(menu, "action_coverage_update_vertex", true, vertexUnder);
    add(menu, "action_coverage_delete_vertex", true, selectedVertices > 0);
    menu->addSeparator();
    add(menu, "action_coverage_cut", false, layersSelected);
    add(menu, "action_coverage_copy", false, layersSelected);
    add(menu, "action_coverage_paste", true, !coverage->getPasteLayers().isEmpty());
    menu->addSeparator();
    add(menu, "action_coverage_join", false, coverage->getSelectedLayers().size() > 1);
    return true;
}

void CoverageManager::updateActions()
{
    CoverageModel *coverage = model();
    const QList<CoverageLayer *> selected = coverage ? coverage->getSelectedLayers() : QList<CoverageLayer *>();
    CoverageLayer *layer = selected.isEmpty() ? nullptr : selected.first();
    const bool inProcess = layer && layer->getInProcessFlag();

    // A type without a rule below can be finished as soon as it is in process. Ribbons and
    // polygons need 4 points, three vertices and the rubber band, the same limit as in
    // finishDrawing().
    bool enough = inProcess;
    if (inProcess) {
        const QString type = layer->getString(QStringLiteral("type"));
        const int count = layer->getPositions().size();
        if (type == QLatin1String("0D"))
            enough = count >= 1;
        else if (type == QLatin1String("1D") || type == QLatin1String("2D"))
            enough = count >= 4;
    }

    const auto enable = [](const char *name, bool enabled) {
        if (QAction *entry = findAction(QString::fromLatin1(name)))
            entry->setEnabled(enabled);
    };
    for (const char *name : {"action_coverage_insert_shape_0D", "action_coverage_insert_shape_1D",
                             "action_coverage_insert_shape_2D", "action_coverage_insert_shape_ED"})
        enable(name, !inProcess);
    enable("action_coverage_delete_shape", layer && !inProcess);
    enable("action_coverage_cancel", inProcess);
    enable("action_coverage_undo", inProcess);
    enable("action_coverage_finish", enough);
}

void CoverageManager::onUpdateShape()
{
    for (QGraphicsItem *item : itemsAtSenderPoint()) {
        GraphicsCoverageItem *shape = asShape(item);
        if (!shape || !shape->layer() || shape->layer()->getString(QStringLiteral("type")) != QLatin1String("0D"))
            continue;
        // A circle's centre is its position 0, so the dialog for vertices serves for circles as
        // well.
        CoverageVertexDialog dialog(shape, shape->layer(), 0, m_map);
        dialog.exec();
        // Ends with the first circle found. The modal dialog may have changed the scene, so the
        // other item pointers in the list are not used after it.
        return;
    }
}

void CoverageManager::onDeleteShape()
{
    CoverageModel *coverage = model();
    if (!coverage || !m_scene)
        return;
    const QList<CoverageLayer *> layers = selectedData<CoverageLayer>([](QGraphicsItem *item) {
        const GraphicsCoverageItem *shape = asShape(item);
        return shape ? shape->layer() : nullptr;
    });
    if (!confirmDeletion(tr("Delete shape"), layers.isEmpty(), tr("No shape selected!"),
                         tr("Are you sure you want to delete the selected coverage shapes?"), QMessageBox::Warning))
        return;
    // Works on layers gathered beforehand: each deletion can remove items and so change the scene
    // selection they were collected from.
    for (CoverageLayer *layer : qAsConst(layers))
        coverage->deleteLayer(this, layer, true);
}

void CoverageManager::onInsertVertex()
{
    if (QGraphicsItem *edge = firstOfType(itemsAtSenderPoint(), CoverageEdgeItemType))
        insertVertex(static_cast<GraphicsCoverageEdgeItem *>(edge));
}

void CoverageManager::insertVertex(GraphicsCoverageEdgeItem *edge)
{
    auto *shape = dynamic_cast<GraphicsCoverageMultisectionItem *>(edge ? edge->parentItem() : nullptr);
    CoverageLayer *layer = shape ? shape->layer() : nullptr;
    if (!layer)
        return;
    // Handles and positions share their indices. Inserting at a + 1 relies on vertex 1 coming
    // right before vertex 2; for an edge from vertex 2 back to vertex 0 the point goes in at 3, at
    // the end of the list, still between the two.
    const int a = shape->getVertices().indexOf(edge->getVertex1());
    const int b = shape->getVertices().indexOf(edge->getVertex2());
    QList<QPoint> points = layer->getPositions();
    // indexOf() gives -1 for a handle it does not find, and the layer may hold fewer points than
    // there are handles.
    if (a < 0 || b < 0 || a >= points.size() || b >= points.size())
        return;
    const QPoint pa = points.at(a);
    const QPoint pb = points.at(b);
    // Integer division truncates toward zero, as the stored vertices always have.
    points.insert(a + 1, QPoint((pa.x() + pb.x()) / 2, (pa.y() + pb.y()) / 2));
    layer->setPositions(points);
    // Reaches the model through the connection made in onCurrentDocumentChanged().
    emit NotifyCoverageEvent(eNotify::Update, layer);
}

void CoverageManager::onUpdateVertex()
{
    const auto layerOf = [](const QGraphicsItem *handle) {
        const GraphicsCoverageItem *shape = asShape(handle->parentItem());
        return shape ? shape->layer() : nullptr;
    };
    // A handle without a shape or layer is passed over, so layerOf() gives a layer for the one
    // found.
    QGraphicsItem *handle = firstAtSenderPoint(
        [&layerOf](QGraphicsItem *item) { return item->type() == CoverageVertexItemType && layerOf(item); });
    if (!handle)
        return;
    CoverageVertexDialog dialog(handle, layerOf(handle), static_cast<GraphicsCoverageVertexItem *>(handle)->getIndex(),
                                m_map);
    dialog.exec();
}

void CoverageManager::onDeleteVertex()
{
    CoverageModel *coverage = model();
    if (!coverage || !m_scene)
        return;

    QList<GraphicsCoverageVertexItem *> handles;
    QList<int> indices;
    GraphicsCoverageItem *first = nullptr;
    // 0, 1 or 2, where 2 stands for more than one; the loop stops there, as the command is refused
    // whatever else is selected.
    int shapes = 0;
    for (QGraphicsItem *item : m_scene->selectedItems()) {
        if (item->type() != CoverageVertexItemType)
            continue;
        GraphicsCoverageItem *shape = asShape(item->parentItem());
        if (!shape)
            continue;
        if (!first) {
            first = shape;
            shapes = 1;
        } else if (shape != first) {
            shapes = 2;
            break;
        }
        auto *handle = static_cast<GraphicsCoverageVertexItem *>(item);
        handles.append(handle);
        indices.append(handle->getIndex());
    }

    const QString title = tr("Delete vertices");
    if (shapes == 0) {
        warn(title, tr("No vertex selected!"));
        return;
    }
    if (shapes > 1) {
        warn(title, tr("You cannot delete vertices of multiple shapes. Please select only one shape to proceed."));
        return;
    }
    CoverageLayer *layer = first->layer();
    if (!layer)
        return;
    const int count = indices.size();
    // Asked for the whole number at once, before the question, so a shape is not left half reduced
    // when it would fall below its minimum.
    if (!layer->canDeleteVertices(count)) {
        const QString refusal =
            count == 1 ? tr("You cannot delete selected vertex!") : tr("You cannot delete selected vertices!");
        warn(title, refusal + QLatin1Char(' ')
                          + tr("Selected coverage shape (%1) cannot have fewer than %2 vertices.")
                                .arg(layer->getString(QStringLiteral("type")))
                                .arg(layer->minCountVertices()));
        return;
    }
    const QString ask =
        count == 1 ? tr("Would you like to remove selected vertex?") : tr("Would you like to remove %1 selected vertices?").arg(count);
    if (!question(title, ask, QMessageBox::Warning))
        return;

    // Highest index first, so a removal does not shift the ones still to come. Removing 1 and 3
    // from A, B, C, D as 3, 1 leaves A, C; as 1, 3 it would leave D, which has moved to 2.
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    // Deselected before the positions change, so the selection does not carry over to vertices
    // that take over these indices.
    for (GraphicsCoverageVertexItem *handle : qAsConst(handles))
        handle->setSelected(false);
    QList<QPoint> points = layer->getPositions();
    for (int index : qAsConst(indices)) {
        if (index >= 0 && index < points.size())
            points.removeAt(index);
    }
    layer->setPositions(points);
    coverage->updateLayer(this, layer, true);
}

void CoverageManager::onCut()
{
    CoverageModel *coverage = model();
    // The model does the cutting and returns false when there was nothing to cut, which is
    // reported here.
    if (coverage && !coverage->cutLayers())
        warn(tr("Cut shapes"), tr("No shape selected!"));
}

void CoverageManager::onCopy()
{
    CoverageModel *coverage = model();
    if (coverage && !coverage->copyLayers())
        warn(tr("Copy shapes"), tr("No shape selected!"));
}

void CoverageManager::onPaste()
{
    CoverageModel *coverage = model();
    if (!coverage)
        return;
    const QString title = tr("Paste shapes");
    if (coverage->getPasteLayers().isEmpty()) {
        warn(title, tr("No shape is copied!"));
        return;
    }
    if (refusesDeletedArea(coverage->getPlaceModel()->getCurrentPlace(), title))
        return;
    // Only a menu entry gives a place; keys call this directly, without a sender.
    QPointF point;
    // The click is in scene coordinates and the model needs its own, hence the conversion. Without
    // a place the model chooses where the layers go.
    if (m_map && qobject_cast<QAction *>(sender()) && actionPoint(sender(), &point))
        coverage->pasteLayers(GraphicsCoverageItem::toModel(*m_map, point));
    else
        coverage->pasteLayers();
}

void CoverageManager::onJoin()
{
    CoverageModel *coverage = model();
    if (!coverage)
        return;
    // The pair holds whether joining succeeded and, if not, the reason to show; which layers can
    // be joined is the model's decision.
    const QPair<bool, QString> result = coverage->joinLayers();
    if (!result.first)
        warn(tr("Error joining layers"), result.second);
}
