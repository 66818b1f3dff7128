/*
 * Gives the coverage shapes their common behaviour: conversion between model and scene units,
 * fills and outlines, selection and a timed long press. A selection change is handled in two
 * steps: itemChange adjusts the stacking, and updateSelection settles which handles show. The
 * timer begun by startMousePressTimer reaches timerEvent, which raises m_longPress;
 * stopMousePressTimer ends both. The zoom connection moves with the item from scene to scene, so
 * its extent is announced again when the view scale changes.
 */
#include "graphics/graphicscoverageitem.h"

#include "document/coveragelayer.h"
#include "document/plangeometry.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscenemap.h"

#include <QCursor>
#include <QTimerEvent>

namespace {
const QString kExclusion = QStringLiteral("exclusion");
const QString kInProcess = QStringLiteral("in_process");

const QColor kColor0D(166, 105, 233);
const QColor kColor1D(124, 156, 214);
const QColor kColor2D(76, 200, 132);

QBrush shapeBrush(QColor color, bool selected)
{
    color.setAlpha(selected ? 150 : 100);
    return QBrush(color);
}

QPen shapePen(const QColor &selectedColor, QColor color, bool selected)
{
    QPen pen(selected ? selectedColor : color, 2, selected ? Qt::DashLine : Qt::SolidLine);
    // A cosmetic pen stays 2 device pixels wide at any zoom, so outlines need no division by the
    // zoom factor.
    pen.setCosmetic(true);
    return pen;
}

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}
} // namespace

GraphicsCoverageItem::GraphicsCoverageItem(CoverageLayer *layer, GraphicsSceneMap *map)
    : m_map(map)
    , m_layer(layer)
{
    m_placed = layer && layer->hasPositions();
    // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange, and a
    // subclass that writes a moved shape back into its layer would miss the drag.
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setCursor(Qt::PointingHandCursor);
    setAcceptHoverEvents(true);
}

GraphicsCoverageItem::~GraphicsCoverageItem()
{
    killMousePressTimer();
}

bool GraphicsCoverageItem::inProcess() const
{
    return m_layer && m_layer->value(kInProcess).toBool();
}

bool GraphicsCoverageItem::isExclusion() const
{
    return m_layer && m_layer->value(kExclusion).toBool();
}

bool GraphicsCoverageItem::updateSelection()
{
    if (isSelected()) {
        setChildrenVisible(true);
        return true;
    }
    // Has to be tested before the handles are hidden: Qt deselects an item it hides, so the
    // selected handle would be lost. The blocking covers this item's own signals; itemChange still
    // runs and raises the shape.
    if (hasSelectedChild() || inProcess()) {
        const bool blocked = blockSignals(true);
        setSelected(true);
        blockSignals(blocked);
        return true;
    }
    setChildrenVisible(false);
    return false;
}

void GraphicsCoverageItem::setChildrenVisible(bool visible)
{
    const bool drawing = inProcess();
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        bool wanted = visible;
        if (drawing && (child->type() == CoverageSliderItemType || child->type() == CoverageRibbonEdgeItemType))
            wanted = false;
        if (child->isVisible() != wanted)
            child->setVisible(wanted);
    }
}

bool GraphicsCoverageItem::hasSelectedChild() const
{
    const QList<QGraphicsItem *> children = childItems();
    for (const QGraphicsItem *child : children) {
        if (child->isSelected())
            return true;
    }
    return false;
}

QPointF GraphicsCoverageItem::toScene(const GraphicsSceneMap &map, const QPoint &modelPoint)
{
    // With both offsets 1000 and imageScale 2, model (1400, 1400) becomes (2, -2): 400 / 2 / 100,
    // with y divided by -100 to flip the axis. imageScale must not be zero.
    return QPointF((modelPoint.x() - map.areaOffsetX) / map.imageScale / 100.0,
                   (modelPoint.y() - map.areaOffsetY) / map.imageScale / -100.0);
}

QPoint GraphicsCoverageItem::toModel(const GraphicsSceneMap &map, const QPointF &scenePoint)
{
    // Undoes toScene: with the same values, scene y -2 gives 1000 + 2 * 2 * 100 = 1400. The
    // rounding means that a scene point sent there and back can shift slightly.
    return QPoint(PlanGeometry::roundHalfUp(map.areaOffsetX + scenePoint.x() * map.imageScale * 100.0),
                  PlanGeometry::roundHalfUp(map.areaOffsetY - scenePoint.y() * map.imageScale * 100.0));
}

double GraphicsCoverageItem::toSceneLength(const GraphicsSceneMap &map, double modelLength)
{
    return modelLength / map.imageScale / 100.0;
}

int GraphicsCoverageItem::toModelLength(const GraphicsSceneMap &map, double sceneLength)
{
    return PlanGeometry::roundHalfUp(sceneLength * map.imageScale * 100.0);
}

double GraphicsCoverageItem::zoomFactorOf(const QGraphicsScene *scene)
{
    // The cast gives null for a null scene too, so an item that is in no scene gets 1.
    const auto *planScene = qobject_cast<const GraphicsScene *>(scene);
    return planScene ? planScene->scale() : 1.0;
}

QBrush GraphicsCoverageItem::GetShapeBrush0D(bool, bool selected)
{
    return shapeBrush(kColor0D, selected);
}

QBrush GraphicsCoverageItem::GetShapeBrush1D(bool, bool selected)
{
    return shapeBrush(kColor1D, selected);
}

QBrush GraphicsCoverageItem::GetShapeBrush2D(bool exclusion, bool selected)
{
    return shapeBrush(exclusion ? QColor(Qt::white) : kColor2D, selected);
}

QPen GraphicsCoverageItem::GetShapePen0D(bool, bool selected)
{
    return shapePen(Qt::black, withAlpha(kColor0D, 200), selected);
}

QPen GraphicsCoverageItem::GetShapePen1D(bool, bool selected)
{
    return shapePen(Qt::black, withAlpha(kColor1D, 200), selected);
}

QPen GraphicsCoverageItem::GetShapePen2D(bool exclusion, bool selected)
{
    return shapePen(Qt::transparent, exclusion ? QColor(100, 100, 100, 100) : withAlpha(kColor2D, 200), selected);
}

QVariant GraphicsCoverageItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        if (value.toBool())
            setZValue(ZValue::CoverageSelected);
        else
            setCoverageZValue();
    } else if (change == ItemSceneChange) {
        // During ItemSceneChange scene() is still the old scene, so the connection is dropped
        // here; ItemSceneHasChanged then brings the new scene in value, null when the item was
        // removed.
        if (auto *planScene = qobject_cast<GraphicsScene *>(scene()))
            disconnect(planScene, &GraphicsScene::viewScaleChanged, this, &GraphicsCoverageItem::onViewScaleChanged);
    } else if (change == ItemSceneHasChanged) {
        if (auto *planScene = qobject_cast<GraphicsScene *>(value.value<QGraphicsScene *>()))
            connect(planScene, &GraphicsScene::viewScaleChanged, this, &GraphicsCoverageItem::onViewScaleChanged);
    }
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsCoverageItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mousePressEvent(event);
    emit MousePressed(this);
}

void GraphicsCoverageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    emit MouseReleased(this);
    QGraphicsObject::mouseReleaseEvent(event);
}

void GraphicsCoverageItem::timerEvent(QTimerEvent *event)
{
    const int id = m_pressTimerId.load(std::memory_order_acquire);
    // Zero means that no press timer runs. The timer is not stopped here: it repeats until
    // stopMousePressTimer, setting the same flag again.
    if (id == 0 || event->timerId() != id) {
        QGraphicsObject::timerEvent(event);
        return;
    }
    m_longPress.store(true, std::memory_order_release);
    update();
}

void GraphicsCoverageItem::startMousePressTimer()
{
    stopMousePressTimer();
    m_pressTimerId.store(startTimer(LongPressMs, Qt::CoarseTimer), std::memory_order_release);
}

void GraphicsCoverageItem::stopMousePressTimer()
{
    killMousePressTimer();
    if (m_longPress.load(std::memory_order_acquire)) {
        m_longPress.store(false, std::memory_order_release);
        update();
    }
}

void GraphicsCoverageItem::setPlaced()
{
    if (m_placed)
        return;
    // Must come before the flag changes: Qt needs the announcement while the old, empty extent
    // still holds, or the scene's index goes stale.
    prepareGeometryChange();
    m_placed = true;
}

void GraphicsCoverageItem::killMousePressTimer()
{
    // Swapping in 0 hands out the id once, so a repeated call has nothing to kill.
    const int id = m_pressTimerId.exchange(0, std::memory_order_acq_rel);
    if (id != 0)
        killTimer(id);
}
