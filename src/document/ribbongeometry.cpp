/*
 * Derives a corridor's two-point ribbon from its polygon and converts between ribbon and angle.
 * angle() and rotated() use the same 90 degree offset and must change together.
 */
#include "document/ribbongeometry.h"

#include "document/plangeometry.h"

#include <QLineF>

QList<QPoint> RibbonGeometry::defaultRibbon(const QList<QPoint> &vertices)
{
    if (vertices.size() <= 2)
        return {QPoint(0, 0), QPoint(0, 0)};

    // Summed in 64 bits, since a few large coordinates would overflow int.
    qint64 sumX = 0;
    int minY = vertices.first().y();
    int maxY = minY;
    for (const QPoint &p : vertices) {
        sumX += p.x();
        minY = qMin(minY, p.y());
        maxY = qMax(maxY, p.y());
    }
    // Integer division truncates towards zero, as does the cast of the 10 % margin.
    const int meanX = int(sumX / vertices.size());
    // For y from 0 to 1005 the margin is 100.5, cut to 100, giving ends at 100 and 905.
    const int inset = int((double(maxY) - double(minY)) * 0.1);
    return {QPoint(meanX, minY + inset), QPoint(meanX, maxY - inset)};
}

double RibbonGeometry::angle(const QPoint &p0, const QPoint &p1)
{
    // QLineF::angle stays below 360, so one subtraction is enough.
    double a = QLineF(p0, p1).angle() + 90.0;
    if (a >= 360.0)
        a -= 360.0;
    return a;
}

QList<QPoint> RibbonGeometry::rotated(const QPoint &p0, const QPoint &p1, double angleDeg)
{
    const QPointF a(p0), b(p1);
    const QPointF centre = a + (b - a) * 0.5;

    QLineF first(centre, a);
    // For 30 degrees the ends point to 120 and -60, so the segment runs at 300 and angle() gives
    // 390 - 360 = 30.
    first.setAngle(angleDeg + 90.0);
    QLineF second(centre, b);
    second.setAngle(angleDeg - 90.0);

    auto toPoint = [](const QPointF &p) {
        return QPoint(PlanGeometry::roundHalfUp(p.x()), PlanGeometry::roundHalfUp(p.y()));
    };
    return {toPoint(first.p2()), toPoint(second.p2())};
}
