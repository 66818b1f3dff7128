#include "graphics/graphicstraceitem.h"

#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/markerimage.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

int GraphicsTraceItem::_CAPACITY = 5;
int GraphicsTraceItem::_INSTANCE_COUNTER = 0;
const double GraphicsTraceItem::_RADIUS_MAX = 7.0;
const double GraphicsTraceItem::_RADIUS_MIN = 2.0;

const std::array<QColor, 14> GraphicsTraceItem::_TRACE_COLORS = {
    QColor(0, 0, 0),      QColor(150, 100, 190), QColor(255, 80, 5),   QColor(0, 70, 150),
    QColor(123, 43, 0),   QColor(0, 92, 49),     QColor(255, 0, 16),   QColor(0, 103, 153),
    QColor(76, 0, 92),    QColor(150, 100, 100), QColor(25, 25, 25),   QColor(0, 51, 128),
    QColor(143, 124, 0),  QColor(153, 0, 0)};

namespace {

// start + i × (end − start) / n per channel, truncated towards zero. The divisor is the
// number of positions, so the oldest point stays short of the end colour.
QColor blend(const QColor &start, const QColor &end, int i, int n)
{
    const auto channel = [i, n](int from, int to) { return int(from + double(i) * (to - from) / n); };
    return QColor(channel(start.red(), end.red()), channel(start.green(), end.green()),
                  channel(start.blue(), end.blue()));
}

// The points' bounds; a point alone gives an empty rectangle at it (not QRectF's null one,
// which a union would drop).
QRectF reachOf(const QList<QPointF> &points)
{
    return QPolygonF(points.toVector()).boundingRect();
}

// Whether the point lies in the bounds, edges included; unlike QRectF::contains, also for
// bounds of no width or height (a trace along a straight aisle).
bool within(const QRectF &reach, const QPointF &p)
{
    return p.x() >= reach.left() && p.x() <= reach.right() && p.y() >= reach.top() && p.y() <= reach.bottom();
}

// A gradient in device pixels from start to stop whose colours do not hang on where a repaint
// starts a row. The raster engine steps a linear gradient along each row of pixels from where
// the row's run starts (the repaint's clip), adding a fixed-point increment of 1/256 of an entry
// of its 1,023-step colour table; a fraction of that increment adds up along the row, so that a
// pixel repainted in a part of the view took a level or two other than in a whole repaint. The
// gradient's slope along x is put on a whole increment (it moves by at most 1/512 of a table
// entry per pixel), a hair over it so that the engine's truncation keeps it.
QLinearGradient rowStableGradient(const QPointF &start, const QPointF &stop)
{
    constexpr double kIncrements = 1023.0 * 256.0;
    const QPointF along = stop - start;
    const double squared = QPointF::dotProduct(along, along);
    if (!(squared > 0) || !std::isfinite(squared))
        return QLinearGradient(start, stop);
    QPointF slope = along / squared;
    const double whole = std::round(slope.x() * kIncrements);
    slope.setX((whole + (whole > 0 ? 1e-8 : whole < 0 ? -1e-8 : 0)) / kIncrements);
    const double slopeSquared = QPointF::dotProduct(slope, slope);
    if (!(slopeSquared > 0))
        return QLinearGradient(start, stop);
    return QLinearGradient(start, start + slope / slopeSquared);
}

} // namespace

GraphicsTraceItem::GraphicsTraceItem()
    : m_colorStart(_TRACE_COLORS[size_t(qAbs(_INSTANCE_COUNTER) % int(_TRACE_COLORS.size()))])
{
    ++_INSTANCE_COUNTER;
    setZValue(ZValue::Trace);
}

GraphicsTraceItem::~GraphicsTraceItem()
{
    if (m_marker)
        m_marker->m_trace = nullptr;
}

void GraphicsTraceItem::addPos(const QPointF &p)
{
    prepareGeometryChange();
    if (_CAPACITY <= 0) {
        m_positions.clear();
        m_reach = QRectF();
        return;
    }
    // At least, not exactly: a scene made later can lower the class-wide capacity without
    // telling the traces that exist, which would otherwise grow without bound.
    while (!m_positions.isEmpty() && m_positions.size() >= _CAPACITY)
        m_positions.removeLast();
    m_positions.prepend(p);
    m_reach = reachOf(m_positions);
}

void GraphicsTraceItem::updateHeadPos(const QPointF &p)
{
    if (m_positions.size() < 2)
        return;
    if (!within(m_reach, p)) {
        prepareGeometryChange();
        m_positions.first() = p;
        m_reach = reachOf({m_reach.topLeft(), m_reach.bottomRight(), p});
        return;
    }
    // The bounds stay: what changes is the newest segment, where it was and where it is.
    const QRectF before = headSegmentRect();
    m_positions.first() = p;
    update(before.united(headSegmentRect()));
}

void GraphicsTraceItem::setHeadTarget(const QPointF &target)
{
    if (m_positions.size() < 2 || within(m_reach, target))
        return;
    prepareGeometryChange();
    m_reach = reachOf({m_reach.topLeft(), m_reach.bottomRight(), target});
}

void GraphicsTraceItem::onCapacityChanged()
{
    const int capacity = qMax(0, _CAPACITY);
    if (m_positions.size() <= capacity)
        return;
    prepareGeometryChange();
    while (m_positions.size() > capacity)
        m_positions.removeLast();
    m_reach = reachOf(m_positions);
}

double GraphicsTraceItem::viewScale() const
{
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    const double s = owner ? owner->scale() : 1.0;
    return (std::isfinite(s) && s > 0) ? s : 1.0;
}

double GraphicsTraceItem::margin() const
{
    return _RADIUS_MAX / viewScale();
}

QRectF GraphicsTraceItem::boundingRect() const
{
    if (m_positions.isEmpty())
        return QRectF();
    const double m = margin();
    return m_reach.adjusted(-m, -m, m, m);
}

QRectF GraphicsTraceItem::headSegmentRect() const
{
    const double m = margin();
    return reachOf({m_positions.at(0), m_positions.at(1)}).adjusted(-m, -m, m, m);
}

void GraphicsTraceItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const int n = m_positions.size();
    if (n < 2)
        return;
    const double s = viewScale();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    const QTransform world = painter->worldTransform();
    const QTransform device = painter->deviceTransform();
    // On a raster device bands are laid in device pixels, so that a long one can go in
    // strips (see drawBand); other devices take each band whole.
    const bool similar = MarkerImage::isImageable(painter);
    const QTransform toDevice = similar ? MarkerImage::pixelWorldTransform(painter) : QTransform();

    const double step = (_RADIUS_MAX - _RADIUS_MIN) / (n - 1);
    double w = _RADIUS_MIN;
    // Oldest segment first: newer ones are drawn over it.
    for (int i = n - 2; i >= 0; --i) {
        const double wOld = w;
        w = wOld + step;
        const double r1 = w / s;
        const double r0 = wOld / s;
        const QColor colorA = blend(m_colorStart, m_colorEnd, i, n);
        const QColor colorB = blend(m_colorStart, m_colorEnd, i + 1, n);

        const QPointF p1 = m_positions.at(i);
        const QPointF p2 = m_positions.at(i + 1);
        const QLineF segment(p1, p2);
        const double length = segment.length();

        // The round end at the newer position: one image per colour, size and place within a
        // pixel, as thousands of traces repeat them.
        MarkerImage::Look end;
        end.pen = QPen(Qt::NoPen);
        end.fill = colorA;
        end.radius = r1;
        end.phases = 4;
        painter->setWorldTransform(QTransform::fromTranslate(p1.x(), p1.y()) * world);
        if (!similar || !MarkerImage::draw(painter, end)) {
            painter->setWorldTransform(world);
            painter->setBrush(QBrush(colorA, Qt::SolidPattern));
            painter->drawEllipse(p1, r1, r1);
        }

        // The band's own frame: x along the segment, y across it.
        QTransform frame;
        frame.translate(p1.x(), p1.y());
        frame.rotate(-segment.angle());
        QLinearGradient gradient(frame.map(QPointF(r1, 0)), frame.map(QPointF(length - r0, 0)));
        gradient.setColorAt(0, colorA);
        gradient.setColorAt(1, colorB);
        const QPolygonF band = frame.map(
            QPolygonF({QPointF(0, -r1), QPointF(length, -r0), QPointF(length, r0), QPointF(0, r1)}));
        if (!similar) {
            painter->setBrush(gradient);
            painter->drawPolygon(band, Qt::OddEvenFill);
            continue;
        }
        const QPolygonF deviceBand = device.map(band);
        QLinearGradient deviceGradient = rowStableGradient(device.map(gradient.start()), device.map(gradient.finalStop()));
        deviceGradient.setStops(gradient.stops());
        painter->setWorldTransform(toDevice);
        painter->setBrush(deviceGradient);
        drawBand(painter, deviceBand);
    }
    painter->setWorldTransform(world);
}

void GraphicsTraceItem::drawBand(QPainter *painter, const QPolygonF &band)
{
    // The smoothing rasteriser's cost grows with the square of a shape's width per row, so a
    // band across the plan (a tag's first jump, a wrap to the next row) is laid in strips of
    // whole device pixels: a pixel lies in one strip only, so the strips join without a seam.
    constexpr double kStrip = 64;
    const QRectF bounds = band.boundingRect();
    if (bounds.width() <= kStrip) {
        painter->drawPolygon(band, Qt::OddEvenFill);
        return;
    }
    for (double left = std::floor(bounds.left()); left < bounds.right(); left += kStrip) {
        const QPolygonF piece = clipToColumns(band, left, left + kStrip);
        if (piece.size() >= 3)
            painter->drawPolygon(piece, Qt::OddEvenFill);
    }
}

QPolygonF GraphicsTraceItem::clipToColumns(const QPolygonF &polygon, double left, double right)
{
    // One edge of the column at a time: the parts of the convex polygon on its inner side.
    const auto clip = [](const QPolygonF &in, double x, bool keepRight) {
        QPolygonF out;
        const int count = in.size();
        for (int k = 0; k < count; ++k) {
            const QPointF &a = in.at(k);
            const QPointF &b = in.at((k + 1) % count);
            const bool aIn = keepRight ? a.x() >= x : a.x() <= x;
            const bool bIn = keepRight ? b.x() >= x : b.x() <= x;
            if (aIn)
                out << a;
            if (aIn != bIn) {
                const double t = (x - a.x()) / (b.x() - a.x());
                out << QPointF(x, a.y() + t * (b.y() - a.y()));
            }
        }
        return out;
    };
    return clip(clip(polygon, left, true), right, false);
}
