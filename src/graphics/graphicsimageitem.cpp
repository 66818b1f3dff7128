/*
 * Keeps a whole-number picture size centred on the item's origin and draws a dashed frame around
 * it. The sides are scene units: pictureRect divides them by the item's own scale, and
 * boundingRect widens the result by the frame's margin. Setters therefore announce a geometry
 * change before they store a new side or margin, as Qt's scene index needs. paint passes
 * pictureRect to the virtual paintPicture, and moves leave through itemChange as a signal.
 */
#include "graphics/graphicsimageitem.h"

#include "graphics/graphicsscene.h"

#include <QCursor>
#include <QPainter>
#include <QPen>

#include <climits>
#include <cmath>

namespace {

// A side as the item stores it: truncated towards zero; false for what no int can hold.
bool toSide(double value, int *side)
{
    if (!std::isfinite(value) || value <= double(INT_MIN) || value >= double(INT_MAX))
        return false;
    *side = int(value);
    return true;
}

// A divisor that is usable as a scale factor: finite and not 0.
double usableFactor(double factor)
{
    return std::isfinite(factor) && factor != 0 ? std::abs(factor) : 1.0;
}

} // namespace

GraphicsImageItem::GraphicsImageItem(const QString &floorPlanUid, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_floorPlanUid(floorPlanUid)
{
    // Qt reports position changes to itemChange only with ItemSendsGeometryChanges set. The flags
    // precede setFocus because Qt ignores a focus request on an item that is not focusable.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemIsFocusable);
    setFocus();
    setAcceptHoverEvents(true);
    setZValue(ZValue::Image);
    setCursor(Qt::SizeAllCursor);
}

void GraphicsImageItem::setWidth(double width)
{
    int side = 0;
    if (!toSide(width, &side) || width == m_width)
        return;
    prepareGeometryChange();
    m_width = side;
}

void GraphicsImageItem::setHeight(double height)
{
    int side = 0;
    if (!toSide(height, &side) || height == m_height)
        return;
    prepareGeometryChange();
    m_height = side;
}

QSizeF GraphicsImageItem::fitIntoRect(const QSizeF &size, double length)
{
    if (!(length > 0))
        return QSizeF(-1, -1);
    const double w = size.width();
    const double h = size.height();
    // A size without area has no proportions to keep.
    if (w == length || h == length || !(w > 0) || !(h > 0))
        return size;
    // The width is tried first: 100 x 200 with length 50 gives k = 0.5 and a height of 100, too
    // long, so k becomes 0.25 and the result 25 x 50.
    double k = length / w;
    if (h * k > length)
        k = length / h;
    return QSizeF(w * k, h * k);
}

void GraphicsImageItem::fitIntoRect(double length)
{
    if (!(length > 0))
        return;
    const QSizeF fitted = fitIntoRect(QSizeF(m_width, m_height), length);
    int width = 0;
    int height = 0;
    if (!toSide(fitted.width(), &width) || !toSide(fitted.height(), &height))
        return;
    // Truncation can bring the short side to 0: 1000 x 5 fitted to 100 gives 100 x 0.5, which
    // would be stored as 100 x 0, so the old size stays.
    if (width == m_width || width <= 0 || height <= 0)
        return;
    prepareGeometryChange();
    m_width = width;
    m_height = height;
}

void GraphicsImageItem::setDashBorderOffset(const double &offset)
{
    if (offset == m_dashBorderOffset)
        return;
    prepareGeometryChange();
    m_dashBorderOffset = offset;
}

QRectF GraphicsImageItem::pictureRect() const
{
    // Dividing cancels the item's scale: width 200 at scale 2 gives 100 item units, which Qt draws
    // as 200 scene units.
    const double s = usableFactor(scale());
    return QRectF(-m_width / 2.0 / s, -m_height / 2.0 / s, m_width / s, m_height / s);
}

QRectF GraphicsImageItem::boundingRect() const
{
    double viewScale = 1.0;
    if (const auto *canvas = qobject_cast<const GraphicsScene *>(scene()))
        viewScale = usableFactor(canvas->scale());
    const double margin = m_dashBorderOffset / viewScale / usableFactor(scale());
    return pictureRect().adjusted(-margin, -margin, margin, margin);
}

void GraphicsImageItem::paintPicture(QPainter *painter, const QRectF &rect)
{
    // The length a scene unit along x takes on the device, whatever the rotation.
    const QTransform &matrix = painter->worldTransform();
    const double k = std::hypot(matrix.m11(), matrix.m12());
    QRectF frame = rect;
    if (k != 0 && std::isfinite(k)) {
        const double margin = m_dashBorderOffset / k;
        frame.adjust(-margin, -margin, margin, margin);
    }

    QPen pen(Qt::black, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setDashPattern({8, 4});
    // A dash and its gap span 12 pen widths, so the offset repeats after 12; in steps of 3 the
    // pattern is back at its start after four ticks.
    pen.setDashOffset(double(m_dashPhase % 12));
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::transparent);
    painter->drawRect(frame);
}

void GraphicsImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintPicture(painter, pictureRect());
}

void GraphicsImageItem::onDashTimer()
{
    m_dashPhase += 3;
    update();
}

QVariant GraphicsImageItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged) {
        const QPointF position = value.toPointF();
        emit ItemPositionChanged(position.x(), -position.y());
    }
    return QGraphicsObject::itemChange(change, value);
}
