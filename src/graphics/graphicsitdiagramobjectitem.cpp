/*
 * Shows a device icon at its model position and runs the press, move and release sequence that
 * places a new one. While the item is in process, a press starts a timer and the release ends
 * placement unless that timer has already fired. The timer id and the long-press flag carry this
 * state between the calls, and both are reset on every press that is handled and on every release.
 * Moves made by updateItem are bracketed by a flag, so that listeners can tell them from the
 * user's.
 */
#include "graphics/graphicsitdiagramobjectitem.h"

#include "document/itdiagramitem.h"
#include "graphics/graphicsscenemap.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTimerEvent>

QImage GraphicsITDiagramObjectItem::m_imgSwitch;
QImage GraphicsITDiagramObjectItem::m_imgInjector;
QImage GraphicsITDiagramObjectItem::m_imgSplitter;

namespace {
const QImage &loaded(QImage &image, const char *resource)
{
    if (image.isNull())
        image.load(QString::fromLatin1(resource));
    return image;
}
} // namespace

GraphicsITDiagramObjectItem::GraphicsITDiagramObjectItem(GraphicsSceneMap *map, bool editable)
    : GraphicsITDiagramItem(map)
{
    if (editable) {
        // Without ItemSendsScenePositionChanges a move would not reach itemChange, and so would
        // not be signalled; read-only items go without it.
        setFlags(ItemIsMovable | ItemIsSelectable | ItemIgnoresTransformations | ItemSendsScenePositionChanges);
        setCursor(Qt::PointingHandCursor);
        setAcceptHoverEvents(true);
    } else {
        setFlags(ItemIgnoresTransformations);
    }
    setZValue(ZValue::ITDevice);
}

GraphicsITDiagramObjectItem::~GraphicsITDiagramObjectItem()
{
    stopPressTimer();
}

const QImage &GraphicsITDiagramObjectItem::getSwitchImage()
{
    return loaded(m_imgSwitch, ":/images/switch_32.png");
}

const QImage &GraphicsITDiagramObjectItem::getInjectorImage()
{
    return loaded(m_imgInjector, ":/images/injector_32.png");
}

const QImage &GraphicsITDiagramObjectItem::getSplitterImage()
{
    return loaded(m_imgSplitter, ":/images/splitter3_32.png");
}

void GraphicsITDiagramObjectItem::updateItem(ITDiagramItem *item)
{
    GraphicsITDiagramItem::updateItem(item);
    const bool placed = item && item->hasObjectPosition();
    if (placed != m_flag) {
        // boundingRect depends on m_flag, so the scene must be told before the flag changes.
        prepareGeometryChange();
        m_flag = placed;
    }
    if (!item || !m_map)
        return;
    const ITDiagram::ObjectPosition position = item->getObjectPosition();
    // setPos reports the move synchronously through itemChange, so the flag has to be up before
    // the call and can drop right after it.
    m_updating = true;
    setPos(toScene(*m_map, position.x, position.y));
    m_updating = false;
}

bool GraphicsITDiagramObjectItem::mousePress(QGraphicsSceneMouseEvent *event)
{
    if (!isInProcess())
        return false;
    setPos(event->scenePos());
    // A timer left from an earlier press is stopped first, so at most one runs and its id is never
    // overwritten while live.
    stopPressTimer();
    clearLongPress();
    m_pressTimerId.store(startTimer(LongPressMs, Qt::CoarseTimer));
    return true;
}

bool GraphicsITDiagramObjectItem::mouseRelease(QGraphicsSceneMouseEvent *event)
{
    // Read before the flag is cleared below, so the release that places the device still counts as
    // consumed. A release after 300 ms places it; one after 700 ms leaves it in process, ready for
    // another press.
    const bool wasInProcess = isInProcess();
    if (wasInProcess) {
        setPos(event->scenePos());
        if (!isLongPress() && m_item)
            m_item->setInProcessFlag(false);
    }
    stopPressTimer();
    clearLongPress();
    return wasInProcess;
}

bool GraphicsITDiagramObjectItem::mouseMove(QGraphicsSceneMouseEvent *event)
{
    if (!isInProcess())
        return false;
    setPos(event->scenePos());
    return true;
}

void GraphicsITDiagramObjectItem::updateSelection()
{
}

void GraphicsITDiagramObjectItem::stopPressTimer()
{
    // The exchange takes the id and leaves 0, meaning no timer, so repeated calls are harmless.
    const int id = m_pressTimerId.exchange(0);
    if (id != 0)
        killTimer(id);
}

void GraphicsITDiagramObjectItem::clearLongPress()
{
    if (m_longPress.exchange(false))
        update();
}

void GraphicsITDiagramObjectItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_pressTimerId.load(std::memory_order_acquire)) {
        GraphicsITDiagramItem::timerEvent(event);
        return;
    }
    // Qt timers repeat until killed, so stopping it here makes the long press fire once per press.
    stopPressTimer();
    m_longPress.store(true);
    update();
}

QRectF GraphicsITDiagramObjectItem::boundingRect() const
{
    // An empty rectangle leaves nothing to paint or hit. Otherwise a 32-pixel icon drawn from -16
    // is centred on the position, with 2 pixels around it for the selection frame.
    return m_flag ? QRectF(-18, -18, 36, 36) : QRectF();
}

void GraphicsITDiagramObjectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_flag || isLongPress() || !m_item)
        return;
    const QString type = m_item->getType();
    const QImage *image = nullptr;
    if (type == ITDiagramItem::Switch)
        image = &getSwitchImage();
    else if (type == ITDiagramItem::Injector)
        image = &getInjectorImage();
    else if (type == ITDiagramItem::Splitter)
        image = &getSplitterImage();
    // A device of another type, or one whose image failed to load, draws nothing, not even the
    // frame, yet can still be hit through its bounding rectangle.
    if (!image || image->isNull())
        return;
    painter->drawImage(QPointF(-16, -16), *image);
    if (isSelected())
        painter->drawRoundedRect(QRectF(-18, -18, 36, 36), 4, 4, Qt::RelativeSize);
}

QVariant GraphicsITDiagramObjectItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // A selected device is given its own stacking value, and gets the normal one back when
    // deselected.
    if (change == ItemSelectedHasChanged)
        setZValue(value.toBool() ? ZValue::ITDeviceSelected : ZValue::ITDevice);
    return GraphicsITDiagramItem::itemChange(change, value);
}
