/*
 * Stateless arithmetic that keeps plan coordinates whole, finite and inside the allowed range.
 * Conversions end in roundHalfUp, which does the clamping, while the validity checks only report
 * and leave the value alone.
 */
#include "document/plangeometry.h"

#include "common/log.h"

#include <QSet>
#include <cmath>
#include <limits>

bool PlanGeometry::isValidCoordinate(double valueMm)
{
    return std::isfinite(valueMm) && std::fabs(valueMm) <= double(MaxCoordinateMm);
}

int PlanGeometry::roundHalfUp(double value)
{
    // NaN fails both comparisons below and would reach the int cast, where its result is
    // undefined.
    if (std::isnan(value))
        return 0;
    const double limit = double(MaxCoordinateMm);
    // Clamping comes before the cast because a double outside int has no defined conversion;
    // infinities end here too.
    if (value >= limit)
        return int(MaxCoordinateMm);
    if (value <= -limit)
        return int(-MaxCoordinateMm);
    return int(std::floor(value + 0.5));
}

int PlanGeometry::toMillimetres(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? roundHalfUp(number) : 0;
}

int PlanGeometry::addClamped(int value, qint64 delta)
{
    // Added in 64 bits: 2000000000 + 2000000000 gives 4000000000, which would overflow int, and is
    // then bounded to 2000000000.
    const qint64 sum = qint64(value) + delta;
    return int(qBound(-MaxCoordinateMm, sum, MaxCoordinateMm));
}

int PlanGeometry::distance(qint64 dx, qint64 dy, qint64 dz)
{
    // Squared as doubles: a difference of 4000000000 squares to 1.6e19, more than qint64 holds.
    const double x = double(dx), y = double(dy), z = double(dz);
    const double rounded = std::floor(std::sqrt(x * x + y * y + z * z) + 0.5);
    return rounded >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(rounded);
}

bool PlanGeometry::hasRepeatedPoint(const QList<QPoint> &points)
{
    QSet<QPair<int, int>> seen;
    for (const QPoint &p : points) {
        const QPair<int, int> key(p.x(), p.y());
        if (seen.contains(key))
            return true;
        seen.insert(key);
    }
    return false;
}

bool PlanGeometry::isValidPoint(const QPoint &point)
{
    return isValidCoordinate(point.x()) && isValidCoordinate(point.y());
}

void PlanGeometry::warnRefused(const QString &what, double valueMm)
{
    Log::log(LogWarning,
             QStringLiteral("%1: coordinate %2 mm refused (not finite or beyond ±%3 mm)")
                 .arg(what)
                 .arg(valueMm, 0, 'g', 12)
                 .arg(MaxCoordinateMm),
             QStringLiteral(__FILE__), __LINE__, false);
}
