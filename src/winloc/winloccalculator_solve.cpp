// The self-localisation solver: plan positions of a cluster's selected anchors from the
// locked anchors' positions, the heights and the ranges measured between the anchors.
//
// Method: the ranges are reduced to plan distances; a first arrangement is built (each sought
// anchor placed from already placed neighbours, or, with fewer than two locked anchors,
// classical scaling of the shortest-path distances), then refined by weighted least squares
// (Levenberg-Marquardt) with the locked anchors held, dropping the worst range while it is
// clearly an outlier. The motions the ranges cannot see (the mirror image across two locked
// anchors, a turn about one, a turn and shift without any) are taken from the installer's
// arrangement, the devices' hints.
#include "winloc/winloccalculator.h"

#include "document/plangeometry.h"

#include <QMap>
#include <QPair>
#include <QPointF>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The floor keeps 1/sigma² finite when a spread of zero is reported, and stops one very steady
// range from outweighing the rest; no weight exceeds 1/900.
constexpr double kMinSigmaMm = 30;
// Decides for ranges with a sigma below about 167 mm, where three sigmas would be less than this.
constexpr double kOutlierFloorMm = 500;
// Both acceptance limits apply to the plain residuals of the kept ranges at the end of solve,
// without weights.
constexpr double kAcceptRmsMm = 300;
constexpr double kAcceptMaxMm = 1000;
constexpr int kMaxIterations = 100;

// The ends a and b are node indices into the lists of Problem. A dropped range stays in the list
// with active false, so edge indices remain valid while outliers are removed.
struct Edge
{
    int a = 0;
    int b = 0;
    double distance = 0;   // plan distance, mm
    double sigma = 0;      // mm, never below kMinSigmaMm
    double robust = 1;     // down-weighting of a suspect range while outliers are sought
    bool active = true;
};

// The per-node lists run in parallel and must grow together, one entry for a node. The struct is
// copied and swapped whole to compare two starts, so nothing in it may point into itself.
struct Problem
{
    QStringList macs;          // node index -> MAC, sorted
    QVector<QPointF> position; // current (fixed ones hold their known place)
    QVector<QPointF> hint;
    std::vector<bool> fixed;
    QVector<int> variable;     // node -> index of its x in the unknown vector, or -1
    QVector<int> unknowns;     // node indices of the sought anchors
    QVector<int> fixedNodes;
    std::vector<Edge> edges;   // each touches at least one sought anchor
};

double length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Solves the symmetric positive definite system in place (Cholesky); false when singular.
bool choleskySolve(std::vector<double> &m, std::vector<double> &rhs, int n)
{
    // Works on the lower triangle alone and overwrites it with the factor, so a caller that may
    // retry has to pass a copy. On failure rhs is still untouched.
    for (int j = 0; j < n; ++j) {
        double *rowJ = &m[size_t(j) * n];
        double diagonal = rowJ[j];
        for (int k = 0; k < j; ++k)
            diagonal -= rowJ[k] * rowJ[k];
        // Written as a negation so that a NaN diagonal is refused along with zero and negative
        // ones.
        if (!(diagonal > 0))
            return false;
        const double root = std::sqrt(diagonal);
        rowJ[j] = root;
        for (int i = j + 1; i < n; ++i) {
            double *rowI = &m[size_t(i) * n];
            double sum = rowI[j];
            for (int k = 0; k < j; ++k)
                sum -= rowI[k] * rowJ[k];
            rowI[j] = sum / root;
        }
    }
    // Forward substitution with the factor; rhs then holds the intermediate vector that the
    // backward pass below turns into the solution.
    for (int i = 0; i < n; ++i) {
        const double *row = &m[size_t(i) * n];
        double sum = rhs[i];
        for (int k = 0; k < i; ++k)
            sum -= row[k] * rhs[k];
        rhs[i] = sum / row[i];
    }
    // The transposed factor is read by going down column i of the lower triangle, as the upper one
    // still holds old values.
    for (int i = n - 1; i >= 0; --i) {
        double sum = rhs[i];
        for (int k = i + 1; k < n; ++k)
            sum -= m[size_t(k) * n + i] * rhs[k];
        rhs[i] = sum / m[size_t(i) * n + i];
    }
    return true;
}

// The arrangement is passed apart from the problem so that refine can price a trial step before
// taking it. A residual of 60 mm at sigma 30 costs 4, or 2 with a robust weight of 0.5.
double weightedCost(const Problem &problem, const QVector<QPointF> &position)
{
    double cost = 0;
    for (const Edge &edge : problem.edges) {
        if (!edge.active)
            continue;
        const double residual = length(position[edge.a] - position[edge.b]) - edge.distance;
        cost += edge.robust * residual * residual / (edge.sigma * edge.sigma);
    }
    return cost;
}

// Weighted least-squares refinement of the sought anchors with the fixed ones held.
void refine(Problem &problem)
{
    // Each sought anchor has two unknowns, its x at variable[node] and its y right after it.
    const int n = 2 * problem.unknowns.size();
    if (n == 0)
        return;
    std::vector<double> normal(size_t(n) * n);
    std::vector<double> gradient(n);
    std::vector<double> system;
    std::vector<double> step;
    // The damping blends between a Gauss-Newton step when small and a short downhill step when
    // large; it falls after a success and grows after a failure.
    double lambda = 1e-3;
    double cost = weightedCost(problem, problem.position);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        std::fill(normal.begin(), normal.end(), 0.0);
        std::fill(gradient.begin(), gradient.end(), 0.0);
        // Every active range adds its share to the normal matrix and the gradient. The derivative
        // of a distance is the unit vector between the two anchors, with opposite signs at the two
        // ends.
        for (const Edge &edge : problem.edges) {
            if (!edge.active)
                continue;
            const QPointF diff = problem.position[edge.a] - problem.position[edge.b];
            const double distance = length(diff);
            // Two anchors at one place have no direction; any fixed one keeps this finite.
            const QPointF unit = distance > 1e-9 ? diff / distance : QPointF(1, 0);
            const double residual = distance - edge.distance;
            const double weight = edge.robust / (edge.sigma * edge.sigma);
            // A locked anchor has -1 here and adds no rows or columns, which is what holds it in
            // place.
            const int va = problem.variable[edge.a];
            const int vb = problem.variable[edge.b];
            const double ja[2] = {unit.x(), unit.y()};
            const double jb[2] = {-unit.x(), -unit.y()};
            for (int i = 0; i < 2; ++i) {
                if (va >= 0) {
                    gradient[va + i] += weight * ja[i] * residual;
                    for (int k = 0; k < 2; ++k) {
                        normal[size_t(va + i) * n + va + k] += weight * ja[i] * ja[k];
                        if (vb >= 0)
                            normal[size_t(va + i) * n + vb + k] += weight * ja[i] * jb[k];
                    }
                }
                if (vb >= 0) {
                    gradient[vb + i] += weight * jb[i] * residual;
                    for (int k = 0; k < 2; ++k) {
                        normal[size_t(vb + i) * n + vb + k] += weight * jb[i] * jb[k];
                        if (va >= 0)
                            normal[size_t(vb + i) * n + va + k] += weight * jb[i] * ja[k];
                    }
                }
            }
        }
        bool accepted = false;
        double largestMove = 0;
        for (int attempt = 0; attempt < 12 && !accepted; ++attempt) {
            // Started afresh on every attempt because choleskySolve destroys the matrix it is
            // given.
            system = normal;
            step.assign(gradient.begin(), gradient.end());
            // Damping in proportion to the diagonal suits strongly and weakly measured directions
            // alike. The tiny constant keeps the diagonal above zero in a direction that no range
            // measures.
            for (int i = 0; i < n; ++i)
                system[size_t(i) * n + i] += lambda * normal[size_t(i) * n + i] + 1e-9;
            for (double &value : step)
                value = -value;
            if (!choleskySolve(system, step, n)) {
                lambda *= 10;
                continue;
            }
            QVector<QPointF> trial = problem.position;
            largestMove = 0;
            for (int node : qAsConst(problem.unknowns)) {
                const int v = problem.variable[node];
                trial[node] += QPointF(step[v], step[v + 1]);
                largestMove = std::max(largestMove, std::hypot(step[v], step[v + 1]));
            }
            const double trialCost = weightedCost(problem, trial);
            // A step that raises the cost is thrown away, so refine cannot leave the arrangement
            // fitting worse than it found it.
            if (std::isfinite(trialCost) && trialCost <= cost) {
                const double gain = cost - trialCost;
                problem.position = trial;
                cost = trialCost;
                lambda = std::max(lambda / 3, 1e-12);
                accepted = true;
                // Stops once the gain is negligible beside the cost or no anchor moved by a
                // thousandth of a millimetre.
                if (gain <= 1e-12 * (1 + cost) || largestMove < 1e-3)
                    return;
            } else {
                lambda *= 4;
            }
        }
        // Twelve dampings in a row gave no improvement, so the last accepted arrangement stands.
        if (!accepted)
            return;
    }
}

// The best turn (and, without a pivot, shift) of the sought anchors onto their hints; with
// mirroring allowed also the mirror image when it fits better. The pivot, when given, stays.
void alignToHints(Problem &problem, int pivot, bool mayMirror)
{
    const QVector<int> &moving = problem.unknowns;
    if (moving.isEmpty())
        return;
    QPointF from(0, 0);
    QPointF to(0, 0);
    // With a pivot both centres are its own position, so the others turn about it. It is a locked
    // anchor, hence not among the moving ones.
    if (pivot >= 0) {
        from = problem.position[pivot];
        to = problem.position[pivot];
    } else {
        // Without a pivot the best shift takes the centre of the arrangement onto the centre of
        // the hints, whatever the turn, so the turn can be found separately.
        for (int node : moving) {
            from += problem.position[node];
            to += problem.hint[node];
        }
        from /= moving.size();
        to /= moving.size();
    }
    struct Fit
    {
        double angle = 0;
        double error = 0;
    };
    // Gives the turn with the least squared distance to the hints in closed form. For a = (1, 0)
    // and b = (0, 1) the dot sum is 0 and the cross sum 1, so the angle is 90 degrees. Flipping y
    // first is enough for any mirror axis, because the turn that follows makes up the difference.
    const auto fit = [&](double mirror) {
        double dot = 0;
        double cross = 0;
        for (int node : moving) {
            const QPointF a = problem.position[node] - from;
            const QPointF ma(a.x(), mirror * a.y());
            const QPointF b = problem.hint[node] - to;
            dot += ma.x() * b.x() + ma.y() * b.y();
            cross += ma.x() * b.y() - ma.y() * b.x();
        }
        Fit result;
        result.angle = std::atan2(cross, dot);
        const double c = std::cos(result.angle);
        const double s = std::sin(result.angle);
        for (int node : moving) {
            const QPointF a = problem.position[node] - from;
            const QPointF ma(a.x(), mirror * a.y());
            const QPointF turned(c * ma.x() - s * ma.y(), s * ma.x() + c * ma.y());
            const QPointF off = turned - (problem.hint[node] - to);
            result.error += off.x() * off.x() + off.y() * off.y();
        }
        return result;
    };
    const Fit plain = fit(1);
    double mirror = 1;
    Fit chosen = plain;
    if (mayMirror) {
        const Fit mirrored = fit(-1);
        // On a tie the arrangement is left unmirrored.
        if (mirrored.error < plain.error) {
            mirror = -1;
            chosen = mirrored;
        }
    }
    const double c = std::cos(chosen.angle);
    const double s = std::sin(chosen.angle);
    for (int node : moving) {
        const QPointF a = problem.position[node] - from;
        const QPointF ma(a.x(), mirror * a.y());
        problem.position[node] = QPointF(c * ma.x() - s * ma.y(), s * ma.x() + c * ma.y()) + to;
    }
}

// Classical scaling of the shortest-path distances between all nodes: a first arrangement
// when too few anchors are locked to place the others from.
void scaleFromDistances(Problem &problem)
{
    const int count = problem.macs.size();
    const double infinity = std::numeric_limits<double>::infinity();
    // Infinity marks pairs with no known path; the diagonal is zero.
    std::vector<double> d(size_t(count) * count, infinity);
    for (int i = 0; i < count; ++i)
        d[size_t(i) * count + i] = 0;
    for (const Edge &edge : problem.edges) {
        if (!edge.active)
            continue;
        // Both halves of the matrix are written, since the steps below rely on it being symmetric.
        double &ab = d[size_t(edge.a) * count + edge.b];
        ab = std::min(ab, edge.distance);
        d[size_t(edge.b) * count + edge.a] = ab;
    }
    // Floyd-Warshall: a pair without a range of its own gets the length of the shortest chain of
    // ranges between its anchors. This tends to overstate the straight distance, which is good
    // enough for a start that is refined later.
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < count; ++i) {
            const double ik = d[size_t(i) * count + k];
            if (ik == infinity)
                continue;
            for (int j = 0; j < count; ++j) {
                const double through = ik + d[size_t(k) * count + j];
                if (through < d[size_t(i) * count + j])
                    d[size_t(i) * count + j] = through;
            }
        }
    }
    double largest = 0;
    for (double value : d) {
        if (value != infinity)
            largest = std::max(largest, value);
    }
    for (double &value : d) {
        if (value == infinity)
            value = 2 * largest + 1000;
    }
    // B = -1/2 J D^2 J.
    std::vector<double> rowMean(count, 0.0);
    double mean = 0;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const double sq = d[size_t(i) * count + j] * d[size_t(i) * count + j];
            rowMean[i] += sq / count;
        }
        mean += rowMean[i] / count;
    }
    // Row means serve as column means too, the matrix being symmetric. Two nodes 4 apart have
    // squares 0 and 16, row means 8 and overall mean 8, so b is 4 on the diagonal and -4 off it;
    // its eigenvalue 8 puts them at 2 and -2, again 4 apart.
    std::vector<double> b(size_t(count) * count);
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const double sq = d[size_t(i) * count + j] * d[size_t(i) * count + j];
            b[size_t(i) * count + j] = -0.5 * (sq - rowMean[i] - rowMean[j] + mean);
        }
    }
    // The two largest eigenpairs by power iteration with deflation, from fixed start vectors.
    std::vector<std::vector<double>> vectors;
    std::vector<double> values;
    for (int pair = 0; pair < 2; ++pair) {
        std::vector<double> v(count);
        // Centring makes b send a constant vector to zero, so the start values vary with the
        // index. Being fixed, they give the same result for the same input.
        for (int i = 0; i < count; ++i)
            v[i] = pair == 0 ? 1.0 + i % 7 : ((i * 37) % 11) - 5.0;
        double value = 0;
        for (int round = 0; round < 500; ++round) {
            // The directions already found are taken out in every round, because rounding would
            // let the stronger first one creep back into the second.
            for (size_t p = 0; p < vectors.size(); ++p) {
                double dot = 0;
                for (int i = 0; i < count; ++i)
                    dot += v[i] * vectors[p][i];
                for (int i = 0; i < count; ++i)
                    v[i] -= dot * vectors[p][i];
            }
            std::vector<double> next(count, 0.0);
            for (int i = 0; i < count; ++i) {
                double sum = 0;
                for (int j = 0; j < count; ++j)
                    sum += b[size_t(i) * count + j] * v[j];
                next[i] = sum;
            }
            double norm = 0;
            for (double x : next)
                norm += x * x;
            norm = std::sqrt(norm);
            // A zero norm means b has nothing left in this direction; if that happens in the first
            // round, value stays 0 and this axis comes out flat.
            if (!(norm > 0))
                break;
            double change = 0;
            for (int i = 0; i < count; ++i) {
                next[i] /= norm;
                change = std::max(change, std::abs(next[i] - v[i]));
            }
            v = next;
            value = norm;
            if (change < 1e-12)
                break;
        }
        vectors.push_back(v);
        values.push_back(value);
    }
    // A single locked anchor also gets its scaled place here, since the shift below is measured
    // from it. Two or more would be left where they are.
    for (int i = 0; i < count; ++i) {
        if (problem.fixed[i] && problem.fixedNodes.size() != 1)
            continue;
        problem.position[i] = QPointF(std::sqrt(std::max(values[0], 0.0)) * vectors[0][i],
                                      std::sqrt(std::max(values[1], 0.0)) * vectors[1][i]);
    }
    // With one locked anchor the arrangement is shifted onto it.
    if (problem.fixedNodes.size() == 1) {
        const int pivot = problem.fixedNodes.first();
        const QPointF shift = problem.hint[pivot] - problem.position[pivot];
        for (int i = 0; i < count; ++i)
            problem.position[i] += shift;
        // Set again outright, so that rounding in the shift does not move the locked anchor.
        problem.position[pivot] = problem.hint[pivot];
    }
}

// Places each sought anchor from neighbours placed before it: by least squares from three or
// more, by the circle intersection on the hint's side from two, towards the hint from one.
void placeFromNeighbours(Problem &problem)
{
    const int count = problem.macs.size();
    // Locked anchors count as placed from the start; sought ones join as they get a position, and
    // later anchors build on them.
    std::vector<bool> placed = problem.fixed;
    QVector<QVector<int>> edgesOf(count);
    for (int e = 0; e < int(problem.edges.size()); ++e) {
        if (!problem.edges[e].active)
            continue;
        edgesOf[problem.edges[e].a].append(e);
        edgesOf[problem.edges[e].b].append(e);
    }
    // One anchor is placed per round, the one with the most placed neighbours, so that weakly tied
    // ones wait for better support. On a tie the first in unknowns wins.
    for (int round = 0; round < problem.unknowns.size(); ++round) {
        int best = -1;
        // Starting below zero lets an anchor without any placed neighbour be chosen too; it then
        // takes its hint as position.
        int bestCount = -1;
        for (int node : qAsConst(problem.unknowns)) {
            if (placed[node])
                continue;
            int neighbours = 0;
            for (int e : edgesOf[node]) {
                const Edge &edge = problem.edges[e];
                neighbours += placed[edge.a == node ? edge.b : edge.a] ? 1 : 0;
            }
            if (neighbours > bestCount) {
                best = node;
                bestCount = neighbours;
            }
        }
        if (best < 0)
            break;
        QVector<QPointF> centres;
        QVector<double> radii;
        for (int e : edgesOf[best]) {
            const Edge &edge = problem.edges[e];
            const int other = edge.a == best ? edge.b : edge.a;
            if (placed[other]) {
                centres.append(problem.position[other]);
                radii.append(edge.distance);
            }
        }
        const QPointF hint = problem.hint[best];
        QPointF result = hint;
        bool done = false;
        if (centres.size() >= 3) {
            // Linearised against the first circle: 2 (c_k - c_0) . p = r_0^2 - r_k^2 + |c_k|^2 - |c_0|^2.
            double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
            // Subtracting the first circle cancels the squares of the unknown point. With centres
            // (0, 0), (4, 0), (0, 4) and squared radii 2, 10, 10 the equations are 8x = 8 and 8y =
            // 8, giving (1, 1).
            const QPointF c0 = centres[0];
            for (int k = 1; k < centres.size(); ++k) {
                const QPointF ck = centres[k];
                const double ax = 2 * (ck.x() - c0.x());
                const double ay = 2 * (ck.y() - c0.y());
                const double rhs = radii[0] * radii[0] - radii[k] * radii[k] + ck.x() * ck.x() + ck.y() * ck.y()
                                   - c0.x() * c0.x() - c0.y() * c0.y();
                a11 += ax * ax;
                a12 += ax * ay;
                a22 += ay * ay;
                b1 += ax * rhs;
                b2 += ay * rhs;
            }
            const double det = a11 * a22 - a12 * a12;
            // Neighbours nearly on one line leave the side open: the two-circle rule decides.
            if (det > 1e-6 * (a11 + a22) * (a11 + a22)) {
                result = QPointF((a22 * b1 - a12 * b2) / det, (a11 * b2 - a12 * b1) / det);
                done = finite(result);
            }
        }
        if (!done && centres.size() >= 2) {
            // The two centres farthest apart are used, as their circles cross at the best defined
            // place.
            int first = 0;
            int second = 1;
            double widest = -1;
            for (int i = 0; i < centres.size(); ++i) {
                for (int k = i + 1; k < centres.size(); ++k) {
                    const double apart = length(centres[i] - centres[k]);
                    if (apart > widest) {
                        widest = apart;
                        first = i;
                        second = k;
                    }
                }
            }
            const QPointF c1 = centres[first];
            const QPointF c2 = centres[second];
            const double r1 = radii[first];
            const double r2 = radii[second];
            const double apart = length(c2 - c1);
            if (apart > 1e-6) {
                const QPointF along = (c2 - c1) / apart;
                const QPointF across(-along.y(), along.x());
                // x is the way along the line of centres to the foot of the crossing points, h
                // their height above it. Centres 6 apart with radii 5 and 5 give x = 3 and h = 4,
                // so the candidates lie 4 to either side of the midpoint.
                const double x = (apart * apart + r1 * r1 - r2 * r2) / (2 * apart);
                // Circles that do not meet give a negative value, taken as 0; both candidates then
                // fall together on the line of centres.
                const double h = std::sqrt(std::max(0.0, r1 * r1 - x * x));
                const QPointF foot = c1 + along * x;
                const QPointF left = foot + across * h;
                const QPointF right = foot - across * h;
                result = length(left - hint) <= length(right - hint) ? left : right;
                done = finite(result);
            }
        }
        // Reached with one placed neighbour, or with several that share one spot. The range fixes
        // how far away the anchor is and the hint just the direction.
        if (!done && !centres.isEmpty()) {
            const QPointF towards = hint - centres[0];
            const double apart = length(towards);
            // A hint lying on the neighbour itself gives no direction, so the x axis is taken.
            const QPointF unit = apart > 1e-6 ? towards / apart : QPointF(1, 0);
            result = centres[0] + unit * radii[0];
        }
        problem.position[best] = finite(result) ? result : hint;
        placed[best] = true;
    }
}

// True when the fixed anchors lie on one line (or are fewer than three).
bool fixedOnOneLine(const Problem &problem, QPointF *p1, QPointF *p2)
{
    const QVector<int> &fixed = problem.fixedNodes;
    // p1 and p2 are left as the caller set them; mirrorTowardsHints starts them equal, which makes
    // it stop.
    if (fixed.size() < 2)
        return true;
    double widest = -1;
    for (int i = 0; i < fixed.size(); ++i) {
        for (int k = i + 1; k < fixed.size(); ++k) {
            const double apart = length(problem.position[fixed[i]] - problem.position[fixed[k]]);
            if (apart > widest) {
                widest = apart;
                *p1 = problem.position[fixed[i]];
                *p2 = problem.position[fixed[k]];
            }
        }
    }
    // The line runs through the two anchors farthest apart, so a small error in either tilts it
    // least.
    const double apart = length(*p2 - *p1);
    if (apart < 1e-6)
        return true;
    const QPointF along = (*p2 - *p1) / apart;
    for (int node : fixed) {
        const QPointF off = problem.position[node] - *p1;
        // The cross product with a unit vector is the distance from the line; up to 1 mm still
        // counts as on it.
        if (std::abs(off.x() * along.y() - off.y() * along.x()) > 1)
            return false;
    }
    return true;
}

// With the locked anchors on one line the mirror image across it fits the ranges as well:
// the one nearer the installer's arrangement is kept.
void mirrorTowardsHints(Problem &problem)
{
    QPointF p1;
    QPointF p2;
    // Locked anchors off the line, or sharing one point, leave no mirror axis to use, and the
    // arrangement stays as it is.
    if (!fixedOnOneLine(problem, &p1, &p2) || length(p2 - p1) < 1e-6)
        return;
    const QPointF along = (p2 - p1) / length(p2 - p1);
    double keep = 0;
    double mirror = 0;
    // All sought anchors are mirrored together, since turning over some of them would change the
    // distances among them.
    QVector<QPointF> mirrored = problem.position;
    for (int node : qAsConst(problem.unknowns)) {
        const QPointF off = problem.position[node] - p1;
        const double t = off.x() * along.x() + off.y() * along.y();
        const QPointF foot = p1 + along * t;
        // The reflection goes through the foot on the line to the same distance beyond: with the x
        // axis as line, (3, 4) has foot (3, 0) and becomes (3, -4).
        mirrored[node] = 2 * foot - problem.position[node];
        const QPointF a = problem.position[node] - problem.hint[node];
        const QPointF b = mirrored[node] - problem.hint[node];
        keep += a.x() * a.x() + a.y() * a.y();
        mirror += b.x() * b.x() + b.y() * b.y();
    }
    if (mirror < keep)
        problem.position = mirrored;
}

// The active range whose residual most exceeds max(3 sigma, 500 mm); -1 for none.
int worstOutlier(const Problem &problem, double floorMm = kOutlierFloorMm, double sigmas = 3)
{
    int worst = -1;
    // Starting at 1 means that a range exactly at its limit is no outlier. At sigma 30 the default
    // limit is 500 mm, so a residual of 600 gives 1.2; at sigma 200 the limit is 600 and the same
    // residual passes.
    double worstRatio = 1;
    for (int e = 0; e < int(problem.edges.size()); ++e) {
        const Edge &edge = problem.edges[e];
        if (!edge.active)
            continue;
        const double residual = std::abs(length(problem.position[edge.a] - problem.position[edge.b]) - edge.distance);
        const double ratio = residual / std::max(sigmas * edge.sigma, floorMm);
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worst = e;
        }
    }
    return worst;
}

// Holds MACs for the error messages; both lists empty means the ranges suffice, and solve tests
// for just that.
struct Check
{
    QStringList short4; // in the list of anchors without a report
    QStringList short6;
};

} // namespace

// Works on a local Problem and hands devices back in the last loop, so an early return with an
// error has changed none of them.
bool WinLocCalculator::solve()
{
    if (devices().isEmpty()) {
        appendError(DeviceInfoMissing);
        return false;
    }
    QSet<QString> withoutReport;
    for (const QStringList &list : clusters()) {
        for (const QString &mac : list)
            withoutReport.insert(mac.trimmed().toUpper());
    }

    Problem problem;
    QStringList macs = devices().keys();
    // Sorting fixes the node numbers, and with them how ties are settled later.
    std::sort(macs.begin(), macs.end());
    QHash<QString, int> indexOf;
    for (const QString &mac : qAsConst(macs)) {
        const Device &device = devices().value(mac);
        // Anchors neither locked nor selected get no node, and their ranges drop out below for
        // want of an index.
        if (!device.locked && !device.selected)
            continue;
        const int index = problem.macs.size();
        indexOf.insert(mac.trimmed().toUpper(), index);
        problem.macs.append(mac);
        problem.fixed.push_back(device.locked);
        // A locked anchor's hint is its known place, which scaleFromDistances uses as the target
        // of its shift. An anchor both locked and selected is treated as locked.
        problem.hint.append(device.locked ? QPointF(device.x, device.y) : QPointF(device.hintX, device.hintY));
        problem.position.append(device.locked ? QPointF(device.x, device.y) : QPointF());
        // Must be read before the node joins unknowns: the third sought anchor finds two there and
        // gets 4, so it owns entries 4 and 5.
        problem.variable.append(device.locked ? -1 : 2 * problem.unknowns.size());
        if (device.locked)
            problem.fixedNodes.append(index);
        else
            problem.unknowns.append(index);
    }

    // Pairs given twice become one: the mean range and the smallest spread.
    struct Merged
    {
        double sum = 0;
        int count = 0;
        int std = std::numeric_limits<int>::max();
    };
    QMap<QPair<QString, QString>, Merged> merged;
    for (const Range &range : ranges()) {
        QString a = range.mac_a.trimmed().toUpper();
        QString b = range.mac_b.trimmed().toUpper();
        // Leaves out ranges from an anchor to itself, those of zero or less, and those with an end
        // that is not among the devices.
        if (a == b || range.range <= 0 || !devices().contains(a) || !devices().contains(b))
            continue;
        // Ordering the two ends lets A to B and B to A share one entry; 5000 and 5100 then give a
        // mean of 5050.
        if (b < a)
            std::swap(a, b);
        Merged &entry = merged[qMakePair(a, b)];
        entry.sum += range.range;
        ++entry.count;
        entry.std = std::min(entry.std, range.std);
    }
    // Ranges between anchors that take no part count here as well, so passing this does not mean
    // there are enough; shortOfRanges checks that.
    if (merged.isEmpty()) {
        appendError(NoRanges);
        return false;
    }
    if (problem.unknowns.isEmpty()) {
        appendError(NoAnchorSelected);
        return false;
    }
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const int a = indexOf.value(it.key().first, -1);
        const int b = indexOf.value(it.key().second, -1);
        // A range between two locked anchors says nothing about the sought ones.
        if (a < 0 || b < 0 || (problem.fixed[a] && problem.fixed[b]))
            continue;
        const double range = it->sum / it->count;
        const double dz = devices().value(it.key().first).z - devices().value(it.key().second).z;
        Edge edge;
        edge.a = a;
        edge.b = b;
        // Takes the height difference out by Pythagoras: a range of 5000 with 3000 between the
        // heights is 4000 in plan. A height difference larger than the range gives 0 instead of
        // the root of a negative number.
        edge.distance = std::sqrt(std::max(0.0, range * range - dz * dz));
        edge.sigma = std::max<double>(it->std, kMinSigmaMm);
        problem.edges.push_back(edge);
    }

    // Counts the motions that change no range: a shift in two directions and a turn without locked
    // anchors, the turn alone about a single one, and none with two or more.
    const int freedoms = problem.fixedNodes.isEmpty() ? 3 : (problem.fixedNodes.size() == 1 ? 1 : 0);
    // The sought anchors short of ranges, by code; empty when every one has enough.
    const auto shortOfRanges = [&problem, &withoutReport, freedoms]() {
        QVector<int> perNode(problem.macs.size(), 0);
        int total = 0;
        for (const Edge &edge : problem.edges) {
            if (!edge.active)
                continue;
            ++perNode[edge.a];
            ++perNode[edge.b];
            ++total;
        }
        QVector<int> lacking;
        for (int node : qAsConst(problem.unknowns)) {
            // One range leaves an anchor anywhere on a circle, so two are the least that can place
            // it.
            if (perNode[node] < 2)
                lacking.append(node);
        }
        // A sought anchor brings two unknowns and a range one equation. Three sought anchors
        // without locked ones need 6 - 3 = 3 ranges, a triangle; with one locked they need 5. When
        // just the total falls short, no single anchor is to blame and all sought ones are named.
        if (lacking.isEmpty() && total < 2 * problem.unknowns.size() - freedoms)
            lacking = problem.unknowns;
        Check check;
        for (int node : qAsConst(lacking)) {
            const QString &mac = problem.macs[node];
            (withoutReport.contains(mac) ? check.short4 : check.short6).append(mac);
        }
        return check;
    };
    // Checked before any placing; dropWorst runs the same check after removing a range.
    const Check before = shortOfRanges();
    if (!before.short4.isEmpty() || !before.short6.isEmpty()) {
        if (!before.short4.isEmpty())
            appendError(NotEnoughRanges, before.short4.join(QStringLiteral(", ")));
        if (!before.short6.isEmpty())
            appendError(NotEnoughLockedRanges, before.short6.join(QStringLiteral(", ")));
        return false;
    }

    if (problem.fixedNodes.size() >= 2)
        placeFromNeighbours(problem);
    else
        scaleFromDistances(problem);
    const int pivot = problem.fixedNodes.size() == 1 ? problem.fixedNodes.first() : -1;
    // Brings the scaled arrangement, whose turn and side are arbitrary, close to the hints before
    // it is refined.
    if (problem.fixedNodes.size() <= 1)
        alignToHints(problem, pivot, true);

    // Two starts: the construction and the installer's arrangement (which may be rough, or,
    // with fewer than two locked anchors, turned anywhere). The one the ranges fit better is
    // refined first; the other only when a range is left unmet, as after a construction that
    // went astray (a neighbour placed on the wrong side).
    Problem other = problem;
    for (int node : qAsConst(other.unknowns))
        other.position[node] = other.hint[node];
    if (weightedCost(other, other.position) < weightedCost(problem, problem.position))
        std::swap(problem, other);
    refine(problem);
    if (worstOutlier(problem) >= 0) {
        refine(other);
        // The two costs are comparable because both problems still have the same active ranges and
        // robust weights of 1.
        if (weightedCost(other, other.position) < weightedCost(problem, problem.position))
            problem = other;
    }
    // Ranges far off pull their neighbours along and hide among them: with Huber weights
    // they show their full size, and the worst are dropped one at a time. Plain noise seldom
    // leaves a range beyond four sigmas, so this runs only when something is off.
    const int maxDropped = int(problem.edges.size()) / 5;
    int dropped = 0;
    const auto huber = [&problem](bool on) {
        for (Edge &edge : problem.edges) {
            const double residual = std::abs(length(problem.position[edge.a] - problem.position[edge.b]) - edge.distance);
            const double limit = 2 * edge.sigma;
            // Beyond two sigmas the pull of a range stops growing with its residual. At sigma 50
            // the limit is 100, so a residual of 400 gets the weight 0.25.
            edge.robust = !on || residual <= limit ? 1.0 : limit / residual;
        }
    };
    const auto dropWorst = [&]() {
        const int worst = worstOutlier(problem);
        // Returns 0 when there is nothing to drop or the allowance is used up, 1 after a drop that
        // leaves enough ranges, and -1 after one that leaves too few.
        if (worst < 0 || dropped >= maxDropped)
            return 0;
        problem.edges[worst].active = false;
        ++dropped;
        const Check after = shortOfRanges();
        return after.short4.isEmpty() && after.short6.isEmpty() ? 1 : -1;
    };
    // The first pass works with Huber weights and is skipped when no range lies beyond four
    // sigmas; the second uses plain weights and runs in any case. Both draw on the same allowance
    // of drops.
    for (int pass = 0; pass < 2; ++pass) {
        const bool robust = pass == 0;
        if (robust && worstOutlier(problem, 0, 4) < 0)
            continue;
        // Weights depend on the residuals and these on the weights, so the two are brought into
        // step by a few repeats.
        for (int round = 0; robust && round < 5; ++round) {
            huber(true);
            refine(problem);
        }
        // Weights and positions are renewed after each drop, because removing one bad range can
        // bring others back within their limits.
        forever {
            const int outcome = dropWorst();
            if (outcome < 0) {
                appendError(InsufficientRangeData);
                return false;
            }
            if (outcome == 0)
                break;
            huber(robust);
            refine(problem);
        }
        if (robust) {
            // Full weights return before the second pass, which would otherwise judge positions
            // still shaped by the reduced ones.
            huber(false);
            refine(problem);
        }
    }

    // Refinement may have drifted along the motions the ranges cannot see, so the choice is made
    // again. Turning, shifting or mirroring the anchors this way keeps the fit to the ranges.
    if (problem.fixedNodes.size() <= 1)
        alignToHints(problem, pivot, true);
    else
        mirrorTowardsHints(problem);

    // Sums plain residuals in mm over the kept ranges; dropped ones do not count against the
    // result.
    double sumSquares = 0;
    double largest = 0;
    int kept = 0;
    for (const Edge &edge : problem.edges) {
        if (!edge.active)
            continue;
        const double residual = length(problem.position[edge.a] - problem.position[edge.b]) - edge.distance;
        sumSquares += residual * residual;
        largest = std::max(largest, std::abs(residual));
        ++kept;
    }
    for (int node : qAsConst(problem.unknowns)) {
        if (!finite(problem.position[node])) {
            appendError(PositionsFailed);
            return false;
        }
    }
    const double rms = kept > 0 ? std::sqrt(sumSquares / kept) : 0;
    // Either limit is enough to refuse the result: a small mean can hide one range that is far
    // off, and a modest worst case can go with a poor fit overall.
    if (!std::isfinite(rms) || rms > kAcceptRmsMm || largest > kAcceptMaxMm) {
        appendError(ShapeFailed, QString::number(qRound(rms)), QString::number(qRound(largest)));
        return false;
    }
    for (int node : qAsConst(problem.unknowns)) {
        // Starts from a copy of the device, so its other fields come through unchanged and just
        // the plan position is new.
        Device device = devices().value(problem.macs[node]);
        device.x = PlanGeometry::roundHalfUp(problem.position[node].x());
        device.y = PlanGeometry::roundHalfUp(problem.position[node].y());
        appendDevice(device);
    }
    return true;
}
