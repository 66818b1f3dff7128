/*
 * Sits on its first anchor and draws an arrow from there to the second, or a loop when both ends
 * are the same anchor. No end points are stored: bounds, shape and painting work out the far end
 * from the markers each time, so adjust() and the zoom signal mainly have to announce that the
 * geometry changes. Sizes in device pixels are turned into item units by the scene's zoom for
 * bounds and hits, and by the painter's transform for the arrow.
 */
#include "graphics/graphicsconnectoritem.h"

#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscene.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// Device pixels.
constexpr double kHitWidth = 12;
// A full stroke width, so 18 on each side of the line; the arrowhead reaches 4.5 to the side.
constexpr double kBoundsWidth = 36;
constexpr double kArrowLength = 15;
constexpr double kLoopRadius = 45;
// Radians per degree.
constexpr double kDegree = 0.017453292519943295;

} // namespace

QPainterPath GraphicsConnectorItem::stroked(const QPainterPath &path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    return stroker.createStroke(path);
}

GraphicsConnectorItem::GraphicsConnectorItem(GraphicsAnchorItem *node1, GraphicsAnchorItem *node2)
    : m_node1(node1)
    , m_node2(node2)
{
    // With one anchor at both ends, the same marker gets this call twice, and removeEdge twice on
    // destruction.
    if (m_node1)
        m_node1->appendEdge(this);
    if (m_node2)
        m_node2->appendEdge(this);
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, false);
    setAcceptHoverEvents(true);
    setZValue(m_zNormal);
    setCursor(Qt::PointingHandCursor);
    // A virtual call in a constructor runs this class's adjust(), even when a derived class
    // overrides it.
    adjust();
}

GraphicsConnectorItem::~GraphicsConnectorItem()
{
    // The ends are raw pointers: a marker destroyed earlier must have set its end to null, or this
    // would use freed memory.
    if (m_node1)
        m_node1->removeEdge(this);
    if (m_node2)
        m_node2->removeEdge(this);
}

void GraphicsConnectorItem::adjust()
{
    // Needed even when the first anchor has not moved: a move of the second changes the bounds
    // while the item's position stays the same.
    prepareGeometryChange();
    if (m_node1)
        setPos(m_node1->scenePos());
}

QPointF GraphicsConnectorItem::farEnd() const
{
    if (!m_node1 || !m_node2)
        return QPointF();
    // A difference of scene positions serves as item coordinates as long as the item is neither
    // rotated nor scaled.
    return m_node2->scenePos() - m_node1->scenePos();
}

bool GraphicsConnectorItem::inGraphicsScene() const
{
    return qobject_cast<GraphicsScene *>(scene()) != nullptr;
}

double GraphicsConnectorItem::zoom() const
{
    const auto *owner = qobject_cast<GraphicsScene *>(scene());
    return owner ? owner->scale() : 1.0;
}

QRectF GraphicsConnectorItem::boundingRect() const
{
    if (!m_node1 || !m_node2)
        return QRectF();
    if (m_node1 == m_node2)
        return shape().boundingRect();
    double z = zoom();
    // The zoom only widens the margin; a broken one must not make the rectangle infinite.
    if (!std::isfinite(z) || z <= 0)
        z = 1;
    QPainterPath path;
    path.lineTo(farEnd());
    // At zoom 0.5 the stroke is 72 scene units wide, which is again 36 device pixels.
    return stroked(path, kBoundsWidth / z).boundingRect();
}

QPainterPath GraphicsConnectorItem::shape() const
{
    if (!m_node1 || !m_node2 || !inGraphicsScene())
        return QPainterPath();
    const double z = zoom();
    if (!std::isfinite(z) || z <= 0)
        return QPainterPath();
    QPainterPath path;
    if (m_node1 == m_node2) {
        const double r = kLoopRadius / z;
        path.addEllipse(QPointF(0, 0), r, r);
        return stroked(path, kHitWidth);
    }
    path.lineTo(farEnd());
    return stroked(path, kHitWidth / z);
}

void GraphicsConnectorItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!m_node1 || !m_node2)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool selected = option && (option->state & QStyle::State_Selected);
    QPen pen = painter->pen();
    // Selection outranks hover. Colour and style stay as the painter's pen brought them.
    pen.setWidthF(selected ? 4 : (m_hovered ? 3 : 2));
    pen.setCosmetic(true);
    painter->setPen(pen);
    if (m_node1 == m_node2)
        drawCircle(painter);
    else
        drawLine(painter, farEnd(), m_node1, m_node2);
}

double GraphicsConnectorItem::calcOffset(double angle, GraphicsAnchorItem *anchor, double k)
{
    if (!anchor)
        return 0;
    const double a = angle * kDegree;
    // Each sector takes the larger of |cos| and |sin|, so for angles from 0 to 360 f lies between
    // about 0.707 and 1 and the division below cannot blow up.
    double f;
    if (angle < 45)
        f = std::cos(a);
    else if (angle < 135)
        f = std::sin(a);
    else if (angle < 225)
        f = -std::cos(a);
    else if (angle < 315)
        f = -std::sin(a);
    else
        f = std::cos(a);
    // With radius 10 and k = 1 the half-side is 12: the offset is 12 at 0 degrees and about 17 at
    // 45, the square's corner.
    return (anchor->getRadius() + 2) * k / f;
}

void GraphicsConnectorItem::drawLine(QPainter *painter, const QPointF &d, GraphicsAnchorItem *a1, GraphicsAnchorItem *a2)
{
    const QLineF line(QPointF(0, 0), d);
    const double len = line.length();
    const double ang = line.angle();
    // Read before the rotation below, which would mix the angle's cosine into m11 and make it
    // about 0 for an upright line.
    const double m11 = painter->transform().m11();
    if (m11 == 0)
        return;
    // At m11 = 0.5 one device pixel is 2 item units.
    const double k = scale() / m11;
    const double off1 = calcOffset(ang, a1, k);
    const double off2 = calcOffset(ang, a2, k);
    if (off1 + off2 > len)
        return;

    painter->save();
    // QLineF counts angles counter-clockwise and QPainter turns clockwise, hence the minus. From
    // here on the line runs along the x axis from 0 to len.
    painter->rotate(-ang);
    const double a = kArrowLength * k;
    // With offsets of 12 and a = 15, a length of 35 is too short for a head (39 needed), so a bare
    // line runs from 12 to 23.
    if (off1 + off2 + a > len) {
        painter->drawLine(QPointF(off1, 0), QPointF(len - off2, 0));
        painter->restore();
        return;
    }
    // The shaft ends in the head's notch. For len 100, offsets 12 and a = 15, the notch is at 76,
    // the barbs at (73, ±4.5) and the tip at 88.
    const double g = len - off2 - 0.8 * a;
    painter->drawLine(QPointF(off1, 0), QPointF(g, 0));
    QPainterPath head;
    head.moveTo(g, 0);
    head.lineTo(g - 0.2 * a, -0.3 * a);
    head.lineTo(len - off2, 0);
    head.lineTo(g - 0.2 * a, 0.3 * a);
    head.lineTo(g, 0);
    QPen pen = painter->pen();
    // A dashed pen would break up the small head's outline; only the style changes, and restore()
    // brings the old pen back.
    if (pen.style() != Qt::SolidLine) {
        pen.setStyle(Qt::SolidLine);
        painter->setPen(pen);
    }
    painter->drawPath(head);
    painter->restore();
}

void GraphicsConnectorItem::drawCircle(QPainter *painter)
{
    painter->save();
    // Unit scale keeps the loop the same size on screen at every zoom.
    const QTransform t = painter->transform();
    // Only the two scale factors are replaced; m31 and m32 still place the loop on the anchor.
    painter->setTransform(QTransform(1, t.m12(), t.m13(), t.m21(), 1, t.m23(), t.m31(), t.m32(), 1));
    painter->rotate(-35);
    const QRectF ring(-kLoopRadius, -kLoopRadius, 2 * kLoopRadius, 2 * kLoopRadius);
    // drawArc counts in sixteenths of a degree: it starts at 90 degrees, the top, and runs 303
    // degrees counter-clockwise, leaving a gap of 57 for the arrowhead.
    painter->drawArc(ring, 1440, 4848);
    QPainterPath head;
    head.moveTo(0, -45);
    head.lineTo(-3, -49.5);
    head.lineTo(12, -45);
    head.lineTo(-3, -40.5);
    head.lineTo(0, -45);
    QPen pen = painter->pen();
    // The head keeps its size while the ring gets thicker on hover or selection.
    pen.setWidthF(2);
    painter->setPen(pen);
    painter->drawPath(head);
    painter->restore();
}

QVariant GraphicsConnectorItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    // Sent before the state changes, so the new state is in value and isSelected() is still the
    // old one.
    case ItemSelectedChange:
        setZValue(value.toBool() ? m_zRaised : m_zNormal);
        break;
    case ItemSceneChange:
        // At this point scene() is still the scene being left; its zoom signal must not reach the
        // item afterwards.
        if (QGraphicsScene *old = scene())
            disconnect(old, nullptr, this, nullptr);
        break;
    case ItemSceneHasChanged:
        // The width around the line and the loop's ring are device pixels: their extent in
        // scene units changes with the zoom, and the scene's index must know it.
        if (auto *owner = qobject_cast<GraphicsScene *>(scene()))
            connect(owner, &GraphicsScene::viewScaleChanged, this, &GraphicsConnectorItem::onViewScaleChanged);
        break;
    default:
        break;
    }
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsConnectorItem::onViewScaleChanged()
{
    prepareGeometryChange();
}

void GraphicsConnectorItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    m_hovered = true;
    setZValue(m_zRaised);
    // Built on entry, so the text shows the values of that moment for as long as the pointer
    // stays.
    setToolTip(getToolTip());
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsConnectorItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    m_hovered = false;
    // A selected connector stays raised after the pointer has left.
    if (!isSelected())
        setZValue(m_zNormal);
    QGraphicsObject::hoverLeaveEvent(event);
}

QString GraphicsConnectorItem::getToolTip() const
{
    return QString();
}

QString GraphicsConnectorItem::getMac(GraphicsAnchorItem *anchor) const
{
    return anchor ? anchor->getMac() : QString();
}
