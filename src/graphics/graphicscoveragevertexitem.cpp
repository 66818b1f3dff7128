/*
 * Draws a numbered disc for one vertex and reports its changes, presses and releases as signals.
 * Hovering, selection and the owner's inProcess state together decide the radius, from which the
 * extent, the hit area and the size of the number follow. Only the double click is acted on here,
 * with a modal dialog.
 */
#include "graphics/graphicscoveragevertexitem.h"

#include "coverage/coveragevertexdialog.h"
#include "graphics/graphicscoveragemultisectionitem.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kColor(33, 150, 243);
const QColor kSelectedColor(255, 154, 19);
} // namespace

GraphicsCoverageVertexItem::GraphicsCoverageVertexItem(GraphicsCoverageMultisectionItem *owner, int index,
                                                       GraphicsSceneMap *map)
    : QGraphicsObject(owner)
    , m_index(index)
    , m_owner(owner)
    , m_map(map)
{
    setFlags(ItemIgnoresTransformations | ItemSendsGeometryChanges);
    setCursor(Qt::PointingHandCursor);
    setZValue(ZValue::CoverageVertex);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
}

void GraphicsCoverageVertexItem::setIndex(int index)
{
    if (index == m_index)
        return;
    // The extent does not depend on the index; the call brings the repaint that shows the new
    // number.
    prepareGeometryChange();
    m_index = index;
}

void GraphicsCoverageVertexItem::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    prepareGeometryChange();
    m_radius = radius;
}

bool GraphicsCoverageVertexItem::ownerInProcess() const
{
    // Without an owner the disc counts as not being drawn, so it may grow.
    return m_owner && m_owner->inProcess();
}

QRectF GraphicsCoverageVertexItem::boundingRect() const
{
    const double r = m_radius;
    // Half as large again as the disc, 36 across for radius 12 and 48 for 16, since the number is
    // laid out in this rectangle too. The hit area stays the disc itself.
    return QRectF(-1.5 * r, -1.5 * r, 3 * r, 3 * r);
}

QPainterPath GraphicsCoverageVertexItem::shape() const
{
    QPainterPath path;
    path.addEllipse(QRectF(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius));
    return path;
}

void GraphicsCoverageVertexItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(QBrush(isSelected() ? kSelectedColor : kColor));
    painter->drawPath(shape());

    QFont font = painter->font();
    font.setWeight(QFont::Bold);
    // The exact comparison works because m_radius only ever holds one of the two constants. A 9
    // point font becomes 11, or 13 on an enlarged disc.
    font.setPointSizeF(font.pointSizeF() + (m_radius == HighlightRadius ? 4 : 2));
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(boundingRect().normalized(), Qt::AlignCenter, QString::number(m_index + 1));
}

QVariant GraphicsCoverageVertexItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        // Deselecting shrinks the disc even while the mouse is still over it. Selecting it while
        // the owner is in process leaves the size alone.
        if (!value.toBool())
            setRadius(NormalRadius);
        else if (!ownerInProcess())
            setRadius(HighlightRadius);
    }
    emit ItemChange(change, value);
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsCoverageVertexItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    if (!isSelected() && !ownerInProcess())
        setRadius(HighlightRadius);
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsCoverageVertexItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // A selected disc stays large when the mouse leaves, unless its owner is in process.
    if (!isSelected() || ownerInProcess())
        setRadius(NormalRadius);
    QGraphicsObject::hoverLeaveEvent(event);
}

void GraphicsCoverageVertexItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mousePressEvent(event);
    emit MousePressed(this);
}

void GraphicsCoverageVertexItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    emit MouseReleased(this);
    QGraphicsObject::mouseReleaseEvent(event);
}

void GraphicsCoverageVertexItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!m_owner)
        return;
    // The dialog gets the index as it is at the double click; exec returns only once the dialog is
    // closed.
    CoverageVertexDialog dialog(this, m_owner->layer(), m_index, m_map);
    dialog.exec();
}
