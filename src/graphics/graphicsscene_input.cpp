// The floor-plan scene's input: the picture editor and the scale line, the rubber band, mouse
// and key events, tool tips, and the drawing of new connectors and zones up to their
// finishing.

#include "graphics/graphicsscene.h"
#include "graphics/graphicsscene_p.h"

#include "common/log.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicssizeitem.h"
#include "graphics/graphicszoneitem.h"
#include "sync/neighborshandler.h"
#include "views/zoneeditdialog.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QApplication>
#include <QGraphicsSceneHelpEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

namespace {

bool dragsRubberBand(const QGraphicsView *view)
{
    return view && view->dragMode() == QGraphicsView::RubberBandDrag;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Editing modes and the scale line

void GraphicsScene::setEditMode(bool on)
{
    // The picture goes from the background to an item of its own, or back: all is drawn anew.
    GraphicsSceneDetail::repaintShown(this);
    m_imageEditMode = on;
    // Without a plan there is no picture to show or move.
    if (!m_floorPlan)
        return;
    if (on) {
        initImageItem();
        updateImageItem();
        m_imageItem->show();
    } else if (m_imageItem) {
        m_imageItem->hide();
    }
    if (m_imageItem)
        m_imageItem->setFlag(QGraphicsItem::ItemIsMovable, on);
    update();
}

void GraphicsScene::showScaleItem(bool show)
{
    if (!show) {
        delete m_scaleItem;
        m_scaleItem = nullptr;
        return;
    }
    // The line and its value are the plan's.
    if (!m_floorPlan)
        return;
    if (!m_scaleItem) {
        m_scaleItem = new GraphicsSizeItem(m_floorPlan->getDouble(QStringLiteral("image_scale")));
        addItem(m_scaleItem);
        connect(m_scaleItem, &GraphicsSizeItem::ScaleValueChanged, this, &GraphicsScene::onScaleValueChanged);
        connect(m_scaleItem, &GraphicsSizeItem::PositionChanged, this, &GraphicsScene::onScalePositionChanged);
        updateScaleItemPosition();
    }
    updateScaleItemValue();
}

void GraphicsScene::updateScaleItemValue()
{
    if (!m_scaleItem || !m_floorPlan)
        return;
    const QSignalBlocker blocker(m_scaleItem);
    m_scaleItem->setValue(m_floorPlan->getDouble(QStringLiteral("image_scale")));
}

void GraphicsScene::updateScaleItemPosition()
{
    if (!m_scaleItem || !m_floorPlan)
        return;
    const QSignalBlocker blocker(m_scaleItem);
    QLineF line = m_floorPlan->getScaleLine();
    if (qFuzzyCompare(line.x1(), line.x2()) && qFuzzyCompare(line.y1(), line.y2())) {
        if (QGraphicsView *view = getView()) {
            const QPointF topLeft = view->mapToScene(QPoint(0, 0));
            const QPointF bottomRight = view->mapToScene(QPoint(view->width(), view->height()));
            const double l = topLeft.x();
            const double t = topLeft.y();
            const double r = bottomRight.x();
            const double b = bottomRight.y();
            line = QLineF((3 * l + r) / 4, (t + b) / 2, (l + 3 * r) / 4, (t + b) / 2);
        } else {
            line = QLineF(0, -100, 500, -100);
        }
        m_floorPlan->setScaleLine(line);
    }
    m_scaleItem->setPosition(line);
}

void GraphicsScene::onScaleValueChanged(double value)
{
    emit ImageScaleChanged(value);
}

void GraphicsScene::onScalePositionChanged()
{
    if (m_floorPlan && m_scaleItem)
        m_floorPlan->setScaleLine(m_scaleItem->getPosition());
}

void GraphicsScene::setRubberBandRect(const QRect &rect)
{
    m_rubberBand = rect.isValid();
    if (!m_rubberBand && m_mode == eWinlocMode) {
        handleWinlocGhostItems();
        handleWinlocPotentialItems();
        handleWinlocRangeItems();
    }
}

// ---------------------------------------------------------------------------------------
// Mouse and key events, new objects

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (auto *zoneItem = m_newObject && m_newObject->type() == ZoneItemType
            ? static_cast<GraphicsZoneItem *>(m_newObject) : nullptr) {
        // While a zone is drawn every press adds a corner, whatever its button; only a
        // press on the first corner of at least a triangle closes the polygon.
        if (!zoneItem->isFirstVertex(event->scenePos()) || zoneItem->getVerticesCount() < 3) {
            zoneItem->appendVertex(event->scenePos());
            event->accept();
            return;
        }
        QGraphicsScene::mousePressEvent(event);
        finishNewZone(zoneItem);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        // Right and middle presses reach no item and change no selection.
        event->accept();
        return;
    }
    disconnect(this, &GraphicsScene::RegroupNodes, this, &GraphicsScene::onNodesRegroup);
    if (dragsRubberBand(getView()))
        NeighborsHandler::GetInstance()->blockScene(true);
    QGraphicsScene::mousePressEvent(event);
}

void GraphicsScene::finishNewZone(GraphicsZoneItem *zoneItem)
{
    Zone *zone = zoneItem->createObject();
    bool accepted = false;
    if (m_document) {
        ZoneEditDialog dialog(dialogParent(), m_document, zone);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // The drawing item goes either way: an accepted zone gets its own item from the
    // model's notification.
    if (m_newObject == zoneItem)
        m_newObject = nullptr;
    removeItem(zoneItem);
    delete zoneItem;
    if (accepted)
        m_document->getZoneModel()->insertZone(zone);
    else
        delete zone;
}

void GraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    auto *zoneItem = m_newObject && m_newObject->type() == ZoneItemType
        ? static_cast<GraphicsZoneItem *>(m_newObject) : nullptr;
    if (!zoneItem) {
        QGraphicsScene::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The corner under the pointer is the one that follows it, not yet a corner of the zone.
    if (zoneItem->getVerticesCount() - 1 >= 3)
        finishNewZone(zoneItem);
}

void GraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_newObject && m_newObject->type() == ZoneItemType)
        static_cast<GraphicsZoneItem *>(m_newObject)->setVertexPos(event->scenePos());
    QGraphicsScene::mouseMoveEvent(event);
}

void GraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsView *view = getView();
    if (event->button() == Qt::LeftButton) {
        connect(this, &GraphicsScene::RegroupNodes, this, &GraphicsScene::onNodesRegroup, Qt::UniqueConnection);
        emit RegroupNodes();
        if (m_changeCounter != 0) {
            m_changeCounter = 0;
            setSceneRectInPlace(calcSceneRect());
        }
    } else if (event->button() == Qt::RightButton && view) {
        const QList<QGraphicsItem *> under =
            GraphicsNodeLabel::actedOn(view->items(view->mapFromScene(event->scenePos())));
        if (!under.isEmpty()) {
            QGraphicsItem *top = under.first();
            if (top->isSelected())
                return;
            top->setSelected(true);
            {
                const QSignalBlocker blocker(this);
                const QList<QGraphicsItem *> selected = selectedItems();
                for (QGraphicsItem *item : selected)
                    item->setSelected(item == top);
            }
            onSelectionChanged();
        }
    }
    if (dragsRubberBand(view))
        NeighborsHandler::GetInstance()->blockScene(false);
    QGraphicsScene::mouseReleaseEvent(event);
}

void GraphicsScene::keyPressEvent(QKeyEvent *event)
{
    if (m_mode == eWinlocMode && event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        WinLocModule *winloc = WinLocModule::GetInstance();
        QList<ClusterItem *> records;
        for (QGraphicsItem *item : items()) {
            if (item->type() != ClusterNodeItemType)
                continue;
            item->setSelected(true);
            const QString uid = static_cast<GraphicsClusterNodeItem *>(item)->getUID();
            if (ClusterItem *record = winloc ? winloc->findItemByUID(uid) : nullptr)
                records.append(record);
        }
        if (winloc)
            winloc->setSelection(this, records);
    }
    QGraphicsScene::keyPressEvent(event);
}

void GraphicsScene::setSceneRectInPlace(const QRectF &rect)
{
    struct Shown
    {
        QGraphicsView *view;
        QPointF origin; // the scene point at the viewport's top left corner
    };
    QVector<Shown> shown;
    QRectF grown = rect;
    for (QGraphicsView *view : views()) {
        grown = grown.united(view->mapToScene(view->viewport()->rect()).boundingRect());
        shown.append({view, view->mapToScene(QPoint(0, 0))});
    }
    setSceneRect(grown);
    // Scrolls the view back to show the origin at its top left corner.
    const auto keep = [](QGraphicsView *view, const QPointF &origin) {
        const QPointF drift = view->viewportTransform().map(origin);
        QScrollBar *horizontal = view->horizontalScrollBar();
        QScrollBar *vertical = view->verticalScrollBar();
        horizontal->setValue(horizontal->value() + qRound(drift.x()));
        vertical->setValue(vertical->value() + qRound(drift.y()));
    };
    for (const Shown &before : qAsConst(shown)) {
        keep(before.view, before.origin);
        // Scroll bars that the new range brings or takes away come once the event loop runs
        // (queued by the scroll area, so before this): the narrower or wider viewport is
        // centred anew by its resize anchor, which moves the plan by half a bar's width.
        QPointer<QGraphicsView> view(before.view);
        const QPointF origin = before.origin;
        QMetaObject::invokeMethod(
            this,
            [view, origin, keep] {
                if (view)
                    keep(view, origin);
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------------------------------
// Tool tips

QString GraphicsScene::toolTipUnder(QWidget *viewport, const QPoint &screenPos, const QPointF &scenePos)
{
    // The items Qt's handler looks at, in its order (those under the pointer's pixel).
    const auto *view = viewport ? qobject_cast<QGraphicsView *>(viewport->parentWidget()) : nullptr;
    const QList<QGraphicsItem *> under = view ? view->items(viewport->mapFromGlobal(screenPos))
                                              : items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem *item : under) {
        if (auto *marker = dynamic_cast<GraphicsNodeBaseItem *>(item))
            marker->bringToolTipUpToDate();
        else if (item->type() == NodesGroupItemType)
            item->setToolTip(static_cast<GraphicsNodesGroupItem *>(item)->getToolTip());
        else if (auto *connector = dynamic_cast<GraphicsConnectorItem *>(item))
            connector->setToolTip(connector->getToolTip());
        if (!item->toolTip().isEmpty())
            return item->toolTip();
    }
    return QString();
}

void GraphicsScene::helpEvent(QGraphicsSceneHelpEvent *event)
{
    toolTipUnder(event->widget(), event->screenPos(), event->scenePos());
    QGraphicsScene::helpEvent(event);
    m_toolTipWidget = event->widget();
    m_toolTipScreenPos = event->screenPos();
    m_toolTipText = QToolTip::isVisible() ? QToolTip::text() : QString();
}

void GraphicsScene::toolTipsChanged()
{
    if (m_toolTipChanged || !m_toolTipWidget || !QToolTip::isVisible())
        return;
    m_toolTipChanged = true;
    QMetaObject::invokeMethod(this, &GraphicsScene::showToolTipAgain, Qt::QueuedConnection);
}

void GraphicsScene::showToolTipAgain()
{
    m_toolTipChanged = false;
    // Only the plan's own tip, still open.
    if (!m_toolTipWidget || !QToolTip::isVisible() || QToolTip::text() != m_toolTipText)
        return;
    QLabel *tip = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible())
            tip = qobject_cast<QLabel *>(window);
    }
    if (!tip)
        return;
    QPointF scenePos;
    if (const auto *view = qobject_cast<QGraphicsView *>(m_toolTipWidget->parentWidget()))
        scenePos = view->mapToScene(m_toolTipWidget->mapFromGlobal(m_toolTipScreenPos));
    const QString text = toolTipUnder(m_toolTipWidget, m_toolTipScreenPos, scenePos);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // The open tip's text is replaced in place. Showing the tip anew would also call back a
    // tip Qt is closing (after QToolTip::hideText or the pointer leaving, a tip stays on the
    // screen a moment): that one closes as it was going to.
    if (text == tip->text())
        return;
    tip->setText(text);
    tip->resize(tip->sizeHint());
    m_toolTipText = text;
}

void GraphicsScene::setNewObjectType(ItemType type)
{
    deleteNewObject();
    switch (type) {
    case NoItemType:
        return;
    case ScheduleItemType:
        m_newObject = new GraphicsScheduleItem(nullptr, nullptr, nullptr);
        break;
    case ZoneItemType:
        m_newObject = new GraphicsZoneItem(this, QPointF(0, 0));
        break;
    default:
        Log::log(LogWarning, QStringLiteral("GraphicsScene::setNewObjectType: Unknown new object..."));
        return;
    }
    addItem(m_newObject);
}

ItemType GraphicsScene::getNewObjectType() const
{
    return m_newObject ? ItemType(m_newObject->type()) : NoItemType;
}
