#pragma once

#include <QList>
#include <QPoint>
#include <QVariant>

// Integer-millimetre arithmetic shared by the coverage layers and the IT diagram.
// Plan coordinates are whole millimetres; values that come from files or the server
// arrive as JSON reals and are brought back to integers here, never by a bare cast.
class PlanGeometry
{
public:
    // Largest magnitude (mm) a plan coordinate may take: ±2000 km, far beyond any site
    // and safely inside int.
    static constexpr qint64 MaxCoordinateMm = 2000000000;

    // True for a finite value within ±MaxCoordinateMm.
    static bool isValidCoordinate(double valueMm);

    // Nearest integer, halves towards positive infinity (2.5 -> 3, -2.5 -> -2), clamped to
    // ±MaxCoordinateMm; NaN gives 0.
    static int roundHalfUp(double value);

    // A stored value read as whole millimetres: numbers and numeric texts go through
    // roundHalfUp, anything else reads as 0.
    static int toMillimetres(const QVariant &value);

    // Sum of two coordinates kept inside ±MaxCoordinateMm.
    static int addClamped(int value, qint64 delta);

    // Straight 3D distance rounded half up; a distance beyond int reads as INT_MAX.
    static int distance(qint64 dx, qint64 dy, qint64 dz);

    // True when both coordinates are valid.
    static bool isValidPoint(const QPoint &point);

    // Logs that a setter refused an out-of-range coordinate (what: the setter's name).
    static void warnRefused(const QString &what, double valueMm);

    // True when some point occurs twice in the list (same x and y).
    static bool hasRepeatedPoint(const QList<QPoint> &points);
};
