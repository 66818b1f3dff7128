#include "graphics/graphicsboundingpolygon.h"

#include <QCursor>
#include <QLineF>
#include <QMultiMap>

namespace {

QRectF pointsRect(const QMap<QString, QPointF> &points)
{
    if (points.isEmpty())
        return QRectF();
    // Joined by hand: QRectF::united skips the empty rectangle of a single point.
    QPointF low = points.first();
    QPointF high = low;
    for (const QPointF &p : points) {
        low = QPointF(qMin(low.x(), p.x()), qMin(low.y(), p.y()));
        high = QPointF(qMax(high.x(), p.x()), qMax(high.y(), p.y()));
    }
    return QRectF(low, high);
}

} // namespace

GraphicsBoundingPolygon::GraphicsBoundingPolygon(const QMap<QString, QPointF> &members)
    : m_members(members)
{
    if (!m_members.isEmpty())
        m_polygon = calcBoundingPolygon(m_members.values().toVector());
    setCursor(Qt::PointingHandCursor);
}

void GraphicsBoundingPolygon::addUID(const QString &uid, const QPointF &scenePoint)
{
    m_members.insert(uid, scenePoint - pos());
}

void GraphicsBoundingPolygon::refresh()
{
    prepareGeometryChange();
    m_polygon = calcBoundingPolygon(m_members.values().toVector());
}

QRectF GraphicsBoundingPolygon::boundingRect() const
{
    return pointsRect(m_members);
}

void GraphicsBoundingPolygon::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}

QVector<QPointF> GraphicsBoundingPolygon::calcBoundingPolygon(const QVector<QPointF> &points)
{
    const int count = points.size();
    if (count < 4) {
        QVector<QPointF> closed = points;
        if (count > 1)
            closed.append(points.first());
        return closed;
    }

    double left = points.first().x();
    for (const QPointF &point : points)
        left = qMin(left, point.x());
    QPointF start = points.first();
    for (const QPointF &point : points) {
        if (point.x() == left) {
            start = point;
            break;
        }
    }

    QVector<QPointF> result{start};
    QPointF current = start;
    // The wrap turns from the previous edge; before the first edge it looks straight down.
    QPointF reference(start.x(), start.y() + 1);
    bool firstPass = true;
    // Every step appends a point not yet in the outline, so the wrap ends within count steps;
    // the bound only guards against rounding making a step revisit a point.
    for (int step = 0; step <= count; ++step) {
        if (current == start && !firstPass)
            return result;
        const QLineF back(current, reference);
        QMultiMap<double, QPointF> byAngle;
        for (const QPointF &point : points) {
            if (!(point == start) && result.contains(point))
                continue;
            const double angle = back.angleTo(QLineF(current, point));
            if (angle <= 180)
                byAngle.insert(angle, point);
        }
        if (byAngle.isEmpty())
            break;
        const QList<QPointF> widest = byAngle.values(byAngle.lastKey());
        if (widest.size() >= 2 && widest.contains(start))
            break;
        const QPointF next = widest.first();
        result.append(next);
        if (next == start)
            return result;
        firstPass = false;
        reference = current;
        current = next;
    }
    if (!(result.last() == start))
        result.append(start);
    return result;
}

QPointF GraphicsBoundingPolygon::centerOfMass() const
{
    double doubleArea = 0;
    double cx = 0;
    double cy = 0;
    for (int i = 0; i + 1 < m_polygon.size(); ++i) {
        const QPointF &p = m_polygon.at(i);
        const QPointF &q = m_polygon.at(i + 1);
        const double c = p.x() * q.y() - q.x() * p.y();
        doubleArea += c;
        cx += (p.x() + q.x()) * c;
        cy += (p.y() + q.y()) * c;
    }
    const QRectF rect = pointsRect(m_members);
    // Rounding leaves a trace of area on points that lie on one line; measured against the
    // extent, that is no area.
    const double extent = rect.width() * rect.width() + rect.height() * rect.height();
    if (qAbs(doubleArea) <= 1e-12 * extent)
        return rect.center();
    return QPointF(cx / (3 * doubleArea), cy / (3 * doubleArea));
}
