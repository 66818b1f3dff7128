/*
 * Draws and handles the numbered handle of a cable's bend point. A press starts a single-shot
 * timer; when it fires, all selected handles become see-through and movable, and the release
 * reverts them before telling the cable. Selection and hover set the state, which fixes the radius
 * and with it the outline, the hit area and the paint. Item changes are signalled as they happen,
 * so a drag is followed move by move and not just at its end.
 */
#include "graphics/graphicsitdiagramvertexitem.h"

#include "graphics/graphicsitdiagramcableitem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

GraphicsITDiagramVertexItem::GraphicsITDiagramVertexItem(QGraphicsItem *cable, GraphicsSceneMap *map)
    : QGraphicsObject(cable)
    , m_map(map)
{
    setFlags(ItemIsSelectable | ItemIgnoresTransformations | ItemSendsGeometryChanges);
    setCursor(Qt::PointingHandCursor);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    setZValue(ZValue::ITCableVertex);
    m_pressTimer.setSingleShot(true);
    m_pressTimer.setInterval(LongPressMs);
    // Acts on the whole selection, so several selected handles can be dragged together.
    connect(&m_pressTimer, &QTimer::timeout, this, [this] { onSetSelectedVerticesTransparent(true); });
}

void GraphicsITDiagramVertexItem::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    update();
}

double GraphicsITDiagramVertexItem::getRadius() const
{
    switch (m_state) {
    case Plain:
        return 12;
    case Selected:
        return 16;
    case Hovered:
        return 14;
    default:
        return 0;
    }
}

void GraphicsITDiagramVertexItem::setState(int state)
{
    if (state == m_state)
        return;
    // The radius follows from the state, so the old bounds must be announced before it changes.
    prepareGeometryChange();
    m_state = state;
}

void GraphicsITDiagramVertexItem::setTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    setCursor(transparent ? Qt::BlankCursor : Qt::PointingHandCursor);
    // Qt tests the movable flag on each mouse move, so setting it in mid-press lets the drag begin
    // without a new press.
    setFlag(ItemIsMovable, transparent);
    update();
}

void GraphicsITDiagramVertexItem::onSetSelectedVerticesTransparent(bool transparent)
{
    QGraphicsScene *owner = scene();
    if (!owner)
        return;
    const QList<QGraphicsItem *> selected = owner->selectedItems();
    for (QGraphicsItem *item : selected) {
        // The type value guards the static_cast, as the selection may also hold cables, devices or
        // other items.
        if (item->type() == Type)
            static_cast<GraphicsITDiagramVertexItem *>(item)->setTransparent(transparent);
    }
}

QRectF GraphicsITDiagramVertexItem::boundingRect() const
{
    const double r = getRadius();
    // Wider than the disc: radius 16 gives a square from -24 to 24. The spare corner holds the
    // number while the handle is see-through; shape() keeps the hit area to the disc.
    return QRectF(-1.5 * r, -1.5 * r, 3 * r, 3 * r);
}

QPainterPath GraphicsITDiagramVertexItem::shape() const
{
    const double r = getRadius();
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), r, r);
    return path;
}

void GraphicsITDiagramVertexItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill;
    switch (m_state) {
    case Plain:
        fill = QColor(33, 150, 243);
        break;
    case Selected:
        fill = QColor(255, 154, 19);
        break;
    default:
        fill = QColor(255, 154, 59);
        break;
    }
    if (m_transparent) {
        // Just the fill vanishes; the outline is still drawn, so the spot under the cross stays
        // visible.
        fill.setAlpha(0);
        painter->drawLine(QPointF(6, 0), QPointF(-6, 0));
        painter->drawLine(QPointF(0, -6), QPointF(0, 6));
    }
    painter->setBrush(QBrush(fill));
    painter->drawPath(shape());

    QFont font = painter->font();
    font.setWeight(QFont::Bold);
    int alignment = Qt::AlignLeft | Qt::AlignTop;
    if (!m_transparent) {
        // The number grows with the disc: a 9-point font becomes 11 when plain, 12 when hovered
        // and 13 when selected.
        const int grow = m_state == Plain ? 2 : m_state == Selected ? 4 : 3;
        font.setPointSizeF(font.pointSizeF() + grow);
        painter->setPen(Qt::white);
        alignment = Qt::AlignCenter;
    }
    painter->setFont(font);
    // Indexes count from 0, the shown numbers from 1.
    painter->drawText(boundingRect().normalized(), alignment, QString::number(m_index + 1));
}

QVariant GraphicsITDiagramVertexItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The state is set before the signal goes out, so a listener already sees the new radius.
    if (change == ItemSelectedHasChanged)
        setState(value.toBool() ? Selected : Plain);
    emit ItemChange(change, value);
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsITDiagramVertexItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    if (m_state == Plain)
        setState(Hovered);
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsITDiagramVertexItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    if (m_state == Hovered)
        setState(Plain);
    QGraphicsObject::hoverLeaveEvent(event);
}

void GraphicsITDiagramVertexItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class is left out on purpose: its default passes a double click on to
    // mousePressEvent, which would start the hold timer.
    event->accept();
    if (auto *cable = dynamic_cast<GraphicsITDiagramCableItem *>(parentItem()))
        cable->openVertexDialog(this);
}

void GraphicsITDiagramVertexItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressTimer.start();
    QGraphicsObject::mousePressEvent(event);
}

void GraphicsITDiagramVertexItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressTimer.stop();
    // Has to come before the base call, which may change the selection: a handle deselected there
    // would be missed and stay see-through and movable.
    onSetSelectedVerticesTransparent(false);
    QGraphicsObject::mouseReleaseEvent(event);
    // Comes last, so the cable is told once the handles are back to normal and the selection is
    // settled.
    if (auto *cable = dynamic_cast<GraphicsITDiagramCableItem *>(parentItem()))
        cable->onVertexReleased();
}
