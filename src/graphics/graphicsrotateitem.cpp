/*
 * Draws a draggable lever and turns mouse movement around its pivot into angle changes. The lever
 * end, in item coordinates, is the shared state: placement and dragging write it, while painting,
 * bounds and hit testing derive from it. Loading the icon also sets the radius those calculations
 * use, so it has to happen before they run.
 */
#include "graphics/graphicsrotateitem.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace {

const QString kRotateImagePath = QStringLiteral(":/images/icon_rotate.png");

} // namespace

GraphicsRotateItem::GraphicsRotateItem(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setCursor(Qt::SizeAllCursor);
    setAcceptHoverEvents(true);
    // The icon sets the item's extent, so it is read before the scene first asks for it.
    getRotationCircleImage();
}

void GraphicsRotateItem::updatePosition(const QPointF &pos, bool reset)
{
    if (pos == this->pos())
        return;
    prepareGeometryChange();
    setPos(pos);
    // A lever dragged exactly onto the pivot has a null end too, so the next move of the pivot
    // sets it upright again.
    if (reset || m_leverEnd.isNull())
        m_leverEnd = QPointF(0, -6 * getRotationCircleImage().width());
    m_leverLength = int(QLineF(QPointF(), m_leverEnd).length());
}

QImage &GraphicsRotateItem::getRotationCircleImage()
{
    if (m_icon.isNull()) {
        m_icon.load(kRotateImagePath);
        // Integer division: a 25-pixel icon gives radius 12 and is drawn 24 wide.
        m_iconRadius = m_icon.width() / 2;
    }
    return m_icon;
}

QRectF GraphicsRotateItem::iconRect() const
{
    return QRectF(m_leverEnd.x() - m_iconRadius, m_leverEnd.y() - m_iconRadius, 2 * m_iconRadius,
                  2 * m_iconRadius);
}

QRectF GraphicsRotateItem::boundingRect() const
{
    QPainterPath lever;
    lever.moveTo(0, 0);
    lever.lineTo(m_leverEnd);
    QPainterPathStroker stroker;
    stroker.setWidth(m_strokeWidth);
    // The pivot circle lies within the stroke's reach only for thick strokes; it is added too.
    const QRectF pivot(-m_pivotRadius, -m_pivotRadius, 2 * m_pivotRadius, 2 * m_pivotRadius);
    return stroker.createStroke(lever).boundingRect().united(iconRect()).united(pivot);
}

QPainterPath GraphicsRotateItem::shape() const
{
    QPainterPath path;
    path.addEllipse(iconRect());
    return path;
}

void GraphicsRotateItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QImage &icon = getRotationCircleImage();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int penWidth = 2;
    painter->setPen(QPen(QColor(QStringLiteral("#9a9d9f")), penWidth));
    painter->setBrush(Qt::NoBrush);

    const QLineF lever(QPointF(), m_leverEnd);
    const double d = lever.length();
    painter->save();
    // QLineF angles grow counter-clockwise, painter rotation clockwise, hence the sign. An upright
    // lever has angle 90; rotating by -90 points the x axis along it.
    painter->rotate(-lever.angle());
    if (d > m_iconRadius) {
        painter->drawLine(m_pivotRadius, 0, int(d - m_iconRadius - penWidth), 0);
        painter->drawEllipse(QRect(QPoint(-m_pivotRadius, -m_pivotRadius),
                                   QPoint(m_pivotRadius - 1, m_pivotRadius - 1)));
    }
    painter->restore();
    painter->drawImage(iconRect(), icon);
}

void GraphicsRotateItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes this item the mouse grabber, so the moves that follow reach it.
    event->accept();
}

void GraphicsRotateItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    prepareGeometryChange();
    const double previous = QLineF(QPointF(), event->lastPos()).angle();
    const QLineF direction(QPointF(), event->pos());
    const double current = direction.angle();
    if (event->pos() != QPointF()) {
        QLineF lever = direction;
        // Uses the stored length, not the current one, so a pass over the pivot doesn't lose it.
        lever.setLength(m_leverLength);
        m_leverEnd = lever.p2();
    } else {
        m_leverEnd = QPointF();
    }
    // Crossing the zero direction jumps: from 10 to 350 degrees this emits -340, not 20.
    emit AngleChanged(previous - current);
    QGraphicsObject::mouseMoveEvent(event);
}
