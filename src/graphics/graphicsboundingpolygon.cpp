#include "graphics/graphicsboundingpolygon.h"

#include <QLineF>
#include <QMultiMap>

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
