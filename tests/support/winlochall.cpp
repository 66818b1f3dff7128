/*
 * Makes random anchor halls whose true positions are known, loads them into a calculator, and
 * solves the same ranges by Gauss-Newton for comparison. One seeded generator supplies each random
 * value of a hall, so adding or moving a draw changes what follows it. The solver works on plan
 * positions only: gaussNewtonStep builds the normal equations for the unlocked anchors and
 * cholesky solves them in place. floorSolution repeats that step until it settles, while
 * oneGaussNewtonIteration does it once for its cost.
 */
#include "support/winlochall.h"

#include <QRandomGenerator>

#include <cmath>
#include <vector>

namespace {

// A draw with mean 0 and deviation 1. The first uniform runs from 1 to 2^32 over 2^32 + 1,
// strictly between 0 and 1, so the logarithm is finite and negative.
double gaussian(QRandomGenerator &random)
{
    // Box-Muller; the first uniform kept away from 0.
    const double u1 = (random.generate() + 1.0) / 4294967297.0;
    const double u2 = random.generateDouble();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

struct Normal
{
    int n = 0;
    std::vector<double> matrix;
    std::vector<double> rhs;
};

// Solves m * x = b for a symmetric, positive definite, row-major m, leaving x in b. Only the lower
// triangle is read, and the factor L overwrites it. For m = {4, 2, 2, 5} and b = {8, 10}, L is 2,
// 1, 2 and b becomes {1.25, 1.5}. On false b is untouched but m is partly overwritten.
bool cholesky(std::vector<double> &m, std::vector<double> &b, int n)
{
    for (int j = 0; j < n; ++j) {
        double d = m[size_t(j) * n + j];
        for (int k = 0; k < j; ++k)
            d -= m[size_t(j) * n + k] * m[size_t(j) * n + k];
        // Written as a negation so that a NaN pivot is refused too.
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        m[size_t(j) * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = m[size_t(i) * n + j];
            for (int k = 0; k < j; ++k)
                s -= m[size_t(i) * n + k] * m[size_t(j) * n + k];
            m[size_t(i) * n + j] = s / d;
        }
    }
    // Forward substitution with L, then below it back substitution with its transpose, read from
    // the same lower triangle.
    for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k)
            s -= m[size_t(i) * n + k] * b[k];
        b[i] = s / m[size_t(i) * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < n; ++k)
            s -= m[size_t(k) * n + i] * b[k];
        b[i] = s / m[size_t(i) * n + i];
    }
    return true;
}

// One Gauss-Newton step on the plan positions; false when the system is singular.
bool gaussNewtonStep(const WinLocHall &hall, QVector<QPointF> &position, bool withoutOutliers)
{
    // Index of an anchor's x among the unknowns, its y following; -1 marks a locked one. With
    // anchor 0 of three locked, the others get 0 and 2, and n is 4.
    QVector<int> variable(hall.macs.size(), -1);
    int n = 0;
    for (int i = 0; i < hall.macs.size(); ++i) {
        if (!hall.locked[i]) {
            variable[i] = n;
            n += 2;
        }
    }
    std::vector<double> m(size_t(n) * n, 0.0);
    std::vector<double> g(n, 0.0);
    // The deviation counts as at least 30 mm. One weight serves all ranges, so it scales both
    // sides of the system alike and does not change the step.
    const double weight = 1.0 / (std::max(hall.stdMm, 30) * double(std::max(hall.stdMm, 30)));
    for (const WinLocHall::Measured &range : hall.ranges) {
        if (withoutOutliers && range.outlier)
            continue;
        const double dz = hall.z[range.a] - hall.z[range.b];
        // The plan distance the range implies at these fixed heights: a range of 5000 with dz 3000
        // gives 4000. Noise can make a range shorter than dz, hence the clamp at 0.
        const double planned = std::sqrt(std::max(0.0, double(range.range) * range.range - dz * dz));
        const QPointF diff = position[range.a] - position[range.b];
        const double distance = std::hypot(diff.x(), diff.y());
        // Coincident points have no direction; the x axis stands in to avoid dividing by zero.
        const QPointF unit = distance > 1e-9 ? diff / distance : QPointF(1, 0);
        const double residual = distance - planned;
        const int va = variable[range.a];
        const int vb = variable[range.b];
        const double j[2] = {unit.x(), unit.y()};
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 2; ++k) {
                // Each range adds to the diagonal block of either end and subtracts from the two
                // cross blocks. A locked end has no unknowns, so only the other end's block is
                // filled.
                if (va >= 0)
                    m[size_t(va + i) * n + va + k] += weight * j[i] * j[k];
                if (vb >= 0)
                    m[size_t(vb + i) * n + vb + k] += weight * j[i] * j[k];
                if (va >= 0 && vb >= 0) {
                    m[size_t(va + i) * n + vb + k] -= weight * j[i] * j[k];
                    m[size_t(vb + i) * n + va + k] -= weight * j[i] * j[k];
                }
            }
            // The right side is the negative gradient: with a positive residual, the points too
            // far apart, a is pushed toward b and b toward a.
            if (va >= 0)
                g[va + i] -= weight * j[i] * residual;
            if (vb >= 0)
                g[vb + i] += weight * j[i] * residual;
        }
    }
    // A failed solve leaves the positions as they were.
    if (!cholesky(m, g, n))
        return false;
    for (int i = 0; i < hall.macs.size(); ++i) {
        if (variable[i] >= 0)
            position[i] += QPointF(g[variable[i]], g[variable[i] + 1]);
    }
    return true;
}

} // namespace

WinLocHall WinLocHall::generate(const Options &options)
{
    WinLocHall hall;
    QRandomGenerator random(options.seed);
    // At least one anchor is needed, since columns is a divisor below. 30 anchors give 6 columns
    // and 5 rows.
    const int columns = int(std::ceil(std::sqrt(double(options.anchors))));
    for (int i = 0; i < options.anchors; ++i) {
        const double jitter = options.spacingMm * 0.2;
        // Each coordinate strays up to 20 % of the spacing either way, 1400 mm at 7000.
        const QPointF at((i % columns) * options.spacingMm + (random.generateDouble() - 0.5) * 2 * jitter,
                         (i / columns) * options.spacingMm + (random.generateDouble() - 0.5) * 2 * jitter);
        hall.macs.append(QStringLiteral("00AA%1").arg(i, 12, 10, QLatin1Char('0')));
        // Whole millimetres, so that the int conversion in fill() loses nothing.
        hall.truth.append(QPointF(std::round(at.x()), std::round(at.y())));
        hall.z.append(2500 + int(random.bounded(1001)));
        const double angle = random.generateDouble() * 2 * M_PI;
        hall.hints.append(hall.truth.last()
                          + QPointF(std::cos(angle), std::sin(angle)) * options.hintOffsetMm);
        hall.locked.append(false);
    }
    // The locked anchors far apart: corners of the hall, as far as asked.
    const int rows = (options.anchors + columns - 1) / columns;
    // For 30 anchors these are 0, 5, 24, 29 and 3. In a small hall some coincide; a repeat is
    // skipped without counting as placed.
    const QVector<int> corners{0, columns - 1, (rows - 1) * columns, options.anchors - 1, columns / 2};
    for (int i = 0, placed = 0; i < corners.size() && placed < options.locked; ++i) {
        const int index = qBound(0, corners[i], options.anchors - 1);
        if (!hall.locked[index]) {
            hall.locked[index] = true;
            hall.hints[index] = hall.truth[index];
            ++placed;
        }
    }
    // Beyond five, every seventh anchor is locked until enough are or the hall ends.
    for (int i = 0, extra = options.locked - 5; extra > 0 && i < options.anchors; i += 7) {
        if (!hall.locked[i]) {
            hall.locked[i] = true;
            hall.hints[i] = hall.truth[i];
            --extra;
        }
    }
    hall.stdMm = options.sigmaMm > 0 ? int(options.sigmaMm) : 20;
    for (int a = 0; a < options.anchors; ++a) {
        for (int b = a + 1; b < options.anchors; ++b) {
            const QPointF diff = hall.truth[a] - hall.truth[b];
            const double dz = hall.z[a] - hall.z[b];
            const double real = std::sqrt(diff.x() * diff.x() + diff.y() * diff.y() + dz * dz);
            // Reach is judged on the true distance in space, before noise or outliers.
            if (real > options.reachMm)
                continue;
            Measured range;
            range.a = a;
            range.b = b;
            // The noise is drawn even when sigmaMm is 0, so changing it alone keeps a seed's
            // layout and choice of outliers.
            double measured = real + options.sigmaMm * gaussian(random);
            if (options.outlierShare > 0 && random.generateDouble() < options.outlierShare) {
                range.outlier = true;
                measured += (random.generateDouble() < 0.5 ? -1 : 1) * (1000 + 2000 * random.generateDouble());
            }
            // An outlier may take a short range below zero: 1500 less 2500 is stored as 1.
            range.range = int(std::lround(std::max(1.0, measured)));
            hall.ranges.append(range);
        }
    }
    return hall;
}

void WinLocHall::fill(WinLocCalculatorBase &calculator, bool withoutOutliers) const
{
    for (int i = 0; i < macs.size(); ++i) {
        WinLocCalculatorBase::Device device;
        device.mac = macs[i];
        device.z = z[i];
        device.locked = locked[i];
        device.selected = !locked[i];
        // Only locked anchors get x and y; the others pass on their position just as a hint.
        if (locked[i]) {
            device.x = int(truth[i].x());
            device.y = int(truth[i].y());
        }
        device.hintX = int(std::lround(hints[i].x()));
        device.hintY = int(std::lround(hints[i].y()));
        calculator.appendDevice(device);
    }
    for (const Measured &range : ranges) {
        if (withoutOutliers && range.outlier)
            continue;
        calculator.appendRange({macs[range.a], macs[range.b], range.range, stdMm});
    }
}

// Ends when no anchor moved by 0.001 mm, after 20 rounds, or at a singular system, returning the
// positions reached so far.
QVector<QPointF> WinLocHall::floorSolution(bool withoutOutliers) const
{
    QVector<QPointF> position = truth;
    for (int round = 0; round < 20; ++round) {
        const QVector<QPointF> before = position;
        if (!gaussNewtonStep(*this, position, withoutOutliers))
            break;
        double moved = 0;
        for (int i = 0; i < position.size(); ++i)
            moved = std::max(moved, std::hypot(position[i].x() - before[i].x(), position[i].y() - before[i].y()));
        if (moved < 1e-3)
            break;
    }
    return position;
}

void WinLocHall::oneGaussNewtonIteration() const
{
    // Works on a copy, and the result is dropped.
    QVector<QPointF> position = truth;
    gaussNewtonStep(*this, position, false);
}
