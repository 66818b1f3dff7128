#include "graphics/graphicstraceitem.h"

#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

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
        return;
    }
    // At least, not exactly: a scene made later can lower the class-wide capacity without
    // telling the traces that exist, which would otherwise grow without bound.
    while (!m_positions.isEmpty() && m_positions.size() >= _CAPACITY)
        m_positions.removeLast();
    m_positions.prepend(p);
}

void GraphicsTraceItem::updateHeadPos(const QPointF &p)
{
    if (m_positions.size() < 2)
        return;
    prepareGeometryChange();
    m_positions.first() = p;
}

void GraphicsTraceItem::onCapacityChanged()
{
    const int capacity = qMax(0, _CAPACITY);
    if (m_positions.size() <= capacity)
        return;
    prepareGeometryChange();
    while (m_positions.size() > capacity)
        m_positions.removeLast();
}

double GraphicsTraceItem::viewScale() const
{
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    const double s = owner ? owner->scale() : 1.0;
    return (std::isfinite(s) && s > 0) ? s : 1.0;
}

QRectF GraphicsTraceItem::boundingRect() const
{
    if (m_positions.isEmpty())
        return QRectF();
    const double margin = _RADIUS_MAX / viewScale();
    return QPolygonF(m_positions.toVector()).boundingRect().adjusted(-margin, -margin, margin, margin);
}

void GraphicsTraceItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const int n = m_positions.size();
    if (n < 2)
        return;
    const double s = viewScale();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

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

        const QLineF segment(m_positions.at(i), m_positions.at(i + 1));
        const double length = segment.length();
        painter->save();
        painter->translate(segment.p1());
        painter->rotate(-segment.angle());

        painter->setBrush(QBrush(colorA, Qt::SolidPattern));
        painter->drawEllipse(QPointF(0, 0), r1, r1);

        QLinearGradient gradient(QPointF(r1, 0), QPointF(length - r0, 0));
        gradient.setColorAt(0, colorA);
        gradient.setColorAt(1, colorB);
        painter->setBrush(gradient);
        const QPolygonF band({QPointF(0, -r1), QPointF(length, -r0), QPointF(length, r0), QPointF(0, r1)});
        painter->drawPolygon(band, Qt::OddEvenFill);
        painter->restore();
    }
}
