#pragma once

#include <QList>
#include <QPoint>

// The ribbon of a corridor layer: a two-point segment whose direction gives the corridor's
// angle. Angles are degrees in Qt's convention for plan points (QLineF::angle of the
// segment, counter-clockwise, in [0, 360)); the corridor angle is that direction plus 90.
class RibbonGeometry
{
public:
    // The ribbon proposed for a corridor polygon: a vertical segment at the mean x of the
    // vertices, from 10 % above the lowest vertex to 10 % below the highest. Two points
    // (0, 0) when the polygon has two vertices or fewer.
    static QList<QPoint> defaultRibbon(const QList<QPoint> &vertices);

    // Corridor angle of a two-point ribbon, in [0, 360).
    static double angle(const QPoint &p0, const QPoint &p1);

    // The ribbon turned about its middle so that angle() gives the requested angle; both
    // half lengths are kept, coordinates rounded half up.
    static QList<QPoint> rotated(const QPoint &p0, const QPoint &p1, double angleDeg);
};
