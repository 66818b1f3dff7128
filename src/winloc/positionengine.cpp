// The integer positioning engine: matrix helpers, one weighted least-squares solve and the
// trimming loop around it.
#include "winloc/positionengine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

uint16_t ERR_THRESHOLD = 32;

namespace {

// Intermediates are 64-bit where 32 bits overflow (determinants, elimination products, the
// weighted sum, squared distances); wherever 32 bits suffice the results are the same. The
// bounds below keep every intermediate of absurd input defined: positions (4 mm) beyond
// about 16 km, and target values and offsets (2 mm) beyond about 67 km, are held at the limit.
constexpr int64_t kCoordLimit = int64_t(1) << 22;
constexpr int64_t kValueLimit = int64_t(1) << 25;
constexpr int kMaxVariables = 3;
// Residuals above this (2 mm units, 32 m) compare candidates by the largest weighted
// residual instead of the weighted sum of squares.
constexpr int64_t kLargeResidual = 16000;
constexpr int kMaxAcceptedSteps = 30;
constexpr int kMaxHalvings = 9;
// Steps below this (4 mm units) end the solve: converged.
constexpr int64_t kMinStep = 3;
// A previous solution within this distance (4 mm units, 7.5 m) of the start point is the start.
constexpr int64_t kPreviousReach = 1874;

int64_t clampTo(int64_t v, int64_t limit)
{
    return v < -limit ? -limit : (v > limit ? limit : v);
}

int32_t saturate32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Whether v lies within ±2^bits.
bool fitsIn(int64_t v, int bits)
{
    const int64_t limit = int64_t(1) << bits;
    return v > -limit && v < limit;
}

int64_t saturate64(__int128 v)
{
    if (v > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

// The exact root by bits, two bits of the value per step, without branches: the comparison
// goes either way about half the time, and a mispredicted branch per bit costs more than the
// arithmetic.
constexpr uint32_t rootByBits(uint64_t v)
{
    if (v == 0)
        return 0;
    uint64_t root = 0;
    int top = 62;
    while ((uint64_t(1) << top) > v)
        top -= 2;
    for (uint64_t bit = uint64_t(1) << top; bit != 0; bit >>= 2) {
        const uint64_t trial = root + bit;
        const uint64_t take = uint64_t(0) - uint64_t(v >= trial);
        v -= trial & take;
        root = (root >> 1) + (bit & take);
    }
    return uint32_t(root);
}

// Inlined into the loops that take a root per record. Below 2^50 a value is exact as a double,
// and the correctly rounded root of one short of a square k² (k < 2^25) still lies below k by
// more than half a unit in the last place, so that truncating it gives the integer root; the
// hardware root costs a fraction of an integer one. Larger values take the root by bits.
inline __attribute__((always_inline)) uint32_t root64(uint64_t v)
{
    if (v >= (uint64_t(1) << 50))
        return rootByBits(v);
    return uint32_t(__builtin_sqrt(double(int64_t(v))));
}

uint32_t distance(const int64_t p[3], const int64_t q[3])
{
    const int64_t dx = p[0] - q[0];
    const int64_t dy = p[1] - q[1];
    const int64_t dz = p[2] - q[2];
    return root64(uint64_t(dx * dx) + uint64_t(dy * dy) + uint64_t(dz * dz));
}

// What the residuals at one point come to.
struct Fit
{
    int64_t sum = 0;          // S: Σ ((W_ii · r_i) >> 10) · r_i
    int64_t weighted = 0;     // M: the largest residual weight · |r_i|
    int64_t largest = 0;      // A: the largest |r_i|
    int32_t largestModel = 0; // the largest |model − target|, without the offset
    int worst = -1;           // the first record reaching it
};

// How the records weigh, from the cheapest form of the arithmetic to the most general. With
// every quality equal (the usual case: the estimation gives each range full quality) each
// weight is 1024, and a product with it shifted right by 10 is the other factor itself.
enum class Weighting { Uniform, Bounded, General };

// The records of one solve as the iteration reads them: positions held in range, targets,
// weights.
struct Workspace
{
    int n = 0;
    Weighting weighting = Weighting::General;
    int64_t first[kPeMaxRecords][3];
    int64_t second[kPeMaxRecords][3];
    // The height of the solution is fixed for a solve, so the squared height differences are too.
    uint64_t firstDz2[kPeMaxRecords];
    uint64_t secondDz2[kPeMaxRecords];
    // With distances (not differences) both positions are one: one root serves both.
    bool samePosition[kPeMaxRecords];
    int64_t target[kPeMaxRecords];
    int32_t weight[kPeMaxRecords];         // W_ii, Q10
    int32_t residualWeight[kPeMaxRecords]; // Q10
};

// The distance from p (at the solve's height) to one position of record i.
inline __attribute__((always_inline)) uint32_t planarDistance(const int64_t p[3], const int64_t position[3],
                                                           uint64_t dz2)
{
    const int64_t dx = p[0] - position[0];
    const int64_t dy = p[1] - position[1];
    return root64(uint64_t(dx * dx) + uint64_t(dy * dy) + dz2);
}

template<Weighting Form>
Fit evaluate(const Workspace &ws, const int64_t p[3], int64_t offset, int32_t *residuals, uint32_t *d1, uint32_t *d2)
{
    Fit fit;
    for (int i = 0; i < ws.n; ++i) {
        d1[i] = planarDistance(p, ws.first[i], ws.firstDz2[i]);
        d2[i] = ws.samePosition[i] ? d1[i] : planarDistance(p, ws.second[i], ws.secondDz2[i]);
        const int64_t model = int64_t(d1[i]) + int64_t(d2[i]);
        const int64_t r = model + offset - ws.target[i];
        residuals[i] = int32_t(r);
        const int64_t absR = r < 0 ? -r : r;
        if (Form == Weighting::Uniform) {
            fit.sum += r * r;
        } else {
            fit.sum += ((int64_t(ws.weight[i]) * r) >> 10) * r;
            fit.weighted = std::max(fit.weighted, int64_t(ws.residualWeight[i]) * absR);
        }
        fit.largest = std::max(fit.largest, absR);
        const int64_t modelError = std::llabs(model - ws.target[i]);
        if (modelError > fit.largestModel) {
            fit.largestModel = int32_t(modelError);
            fit.worst = i;
        }
    }
    // Every residual weight is 1024: the largest weighted residual is the largest one, scaled.
    if (Form == Weighting::Uniform)
        fit.weighted = fit.largest * 1024;
    return fit;
}

Fit evaluate(const Workspace &ws, const int64_t p[3], int64_t offset, int32_t *residuals, uint32_t *d1, uint32_t *d2)
{
    return ws.weighting == Weighting::Uniform ? evaluate<Weighting::Uniform>(ws, p, offset, residuals, d1, d2)
                                              : evaluate<Weighting::General>(ws, p, offset, residuals, d1, d2);
}

// (Δ · 1024) / d, 0 for a zero distance; in 32 bits when the product fits, as it does within
// some 8 km.
int64_t slope(int64_t delta, uint32_t d)
{
    if (d == 0)
        return 0;
    if (delta > -(1 << 20) && delta < (1 << 20) && d <= uint32_t(std::numeric_limits<int32_t>::max()))
        return int32_t(delta * 1024) / int32_t(d);
    return (delta * 1024) / int64_t(d);
}

// N = ((Hᵀ W) H), every product shifted before it is summed and each intermediate held to 32
// bits as a stored matrix entry is. W is diagonal, held as its diagonal: its other terms add
// exactly 0. One pass over the records with every sum in its own register gives the numbers
// the matrix functions give one entry at a time, without their serial sums.
template<int V>
void normalMatrix(const int32_t *h, const int32_t *weight, int n, int32_t *normal)
{
    int64_t sums[V][V] = {};
    for (int k = 0; k < n; ++k) {
        const int32_t *row = h + k * V;
        for (int a = 0; a < V; ++a) {
            const int64_t weighted = saturate32((int64_t(row[a]) * weight[k]) >> 10);
            for (int b = 0; b < V; ++b)
                sums[a][b] += (weighted * row[b]) >> 10;
        }
    }
    for (int a = 0; a < V; ++a) {
        for (int b = 0; b < V; ++b)
            normal[a * V + b] = saturate32(sums[a][b]);
    }
}

// δ = −(((N⁻¹ Hᵀ) W) r), in the same manner.
template<int V>
void gaussNewtonStep(const int32_t *h, const int32_t *inverse, const int32_t *weight, const int32_t *residuals, int n,
                     int32_t *step)
{
    int64_t sums[V] = {};
    for (int k = 0; k < n; ++k) {
        const int32_t *row = h + k * V;
        for (int a = 0; a < V; ++a) {
            int64_t inverseHt = 0;
            for (int b = 0; b < V; ++b)
                inverseHt += (int64_t(inverse[a * V + b]) * row[b]) >> 10;
            const int64_t gain = saturate32((int64_t(saturate32(inverseHt)) * weight[k]) >> 10);
            sums[a] += (gain * residuals[k]) >> 10;
        }
    }
    for (int a = 0; a < V; ++a)
        step[a] = saturate32(-int64_t(saturate32(sums[a])));
}

// The fast forms below lean on bounds the solve keeps: a row of H holds slopes (Δ·1024)/d with
// d ≥ |Δ|, so no entry exceeds 2048 in magnitude, and the offset column is 1024; a weight lies in
// 0..1024 whenever no quality exceeds the largest one (checked once per solve). Within them
// every product above fits where the general forms hold it, nothing saturates, and a product
// with the offset column's 1024 shifted right by 10 is the other factor itself. The numbers
// are those of the general forms, to the bit.
constexpr int32_t kOffsetSlope = 1024;
constexpr int32_t kMaxWeight = 1024;
// Below this a quality's square times 1024 fits 64 bits, and the largest quality's weight is
// exactly 1024 without dividing.
constexpr int64_t kQualityLimit = int64_t(1) << 26;

// N for weights in range: see above.
template<int V>
void boundedNormalMatrix(const int32_t *h, const int32_t *weight, int n, int32_t *normal)
{
    int32_t s00 = 0, s01 = 0, s10 = 0, s11 = 0, w0Sum = 0, w1Sum = 0, wSum = 0;
    for (int k = 0; k < n; ++k) {
        const int32_t r0 = h[k * V];
        const int32_t r1 = h[k * V + 1];
        const int32_t w = weight[k];
        const int32_t w0 = (r0 * w) >> 10;
        const int32_t w1 = (r1 * w) >> 10;
        s00 += (w0 * r0) >> 10;
        s01 += (w0 * r1) >> 10;
        s10 += (w1 * r0) >> 10;
        s11 += (w1 * r1) >> 10;
        w0Sum += w0;
        w1Sum += w1;
        wSum += w;
    }
    if (V == 2) {
        normal[0] = s00;
        normal[1] = s01;
        normal[2] = s10;
        normal[3] = s11;
        return;
    }
    const int32_t full[9] = {s00, s01, w0Sum, s10, s11, w1Sum, w0Sum, w1Sum, wSum};
    std::copy(full, full + 9, normal);
}

// N for uniform weights: each weighted entry of a row is the entry itself, and N is symmetric.
template<int V>
void uniformNormalMatrix(const int32_t *h, int n, int32_t *normal)
{
    int32_t s00 = 0, s01 = 0, s11 = 0, r0Sum = 0, r1Sum = 0;
    for (int k = 0; k < n; ++k) {
        const int32_t r0 = h[k * V];
        const int32_t r1 = h[k * V + 1];
        s00 += (r0 * r0) >> 10;
        s01 += (r0 * r1) >> 10;
        s11 += (r1 * r1) >> 10;
        r0Sum += r0;
        r1Sum += r1;
    }
    if (V == 2) {
        const int32_t full[4] = {s00, s01, s01, s11};
        std::copy(full, full + 4, normal);
        return;
    }
    const int32_t full[9] = {s00, s01, r0Sum, s01, s11, r1Sum, r0Sum, r1Sum, n * kMaxWeight};
    std::copy(full, full + 9, normal);
}

// Whether δ may take the bounded form: weights in range and no entry of N⁻¹ beyond 2^20, so
// that (N⁻¹ Hᵀ) entries stay within 2^22 and no sum of the step can overflow.
template<int V>
bool inverseIsBounded(const int32_t *inverse)
{
    constexpr int32_t kLimit = int32_t(1) << 20;
    for (int i = 0; i < V * V; ++i) {
        if (inverse[i] <= -kLimit || inverse[i] >= kLimit)
            return false;
    }
    return true;
}

// δ for weights in range and a bounded N⁻¹: see above.
template<int V>
void boundedGaussNewtonStep(const int32_t *h, const int32_t *inverse, const int32_t *weight,
                            const int32_t *residuals, int n, int32_t *step)
{
    int64_t sums[V] = {};
    for (int k = 0; k < n; ++k) {
        const int64_t r0 = h[k * V];
        const int64_t r1 = h[k * V + 1];
        const int64_t w = weight[k];
        const int64_t residual = residuals[k];
        for (int a = 0; a < V; ++a) {
            int64_t inverseHt = ((inverse[a * V] * r0) >> 10) + ((inverse[a * V + 1] * r1) >> 10);
            if (V == 3)
                inverseHt += inverse[a * V + 2];
            sums[a] += (((inverseHt * w) >> 10) * residual) >> 10;
        }
    }
    for (int a = 0; a < V; ++a)
        step[a] = saturate32(-int64_t(saturate32(sums[a])));
}

// δ for uniform weights and a bounded N⁻¹: the gain of a record is its entry of N⁻¹ Hᵀ.
template<int V>
void uniformGaussNewtonStep(const int32_t *h, const int32_t *inverse, const int32_t *residuals, int n,
                            int32_t *step)
{
    // Each sum in a register of its own: kept in memory, every record would wait on the
    // store of the one before.
    const int64_t i00 = inverse[0], i01 = inverse[1], i02 = V == 3 ? inverse[2] : 0;
    const int64_t i10 = inverse[V], i11 = inverse[V + 1], i12 = V == 3 ? inverse[V + 2] : 0;
    const int64_t i20 = V == 3 ? inverse[6] : 0, i21 = V == 3 ? inverse[7] : 0, i22 = V == 3 ? inverse[8] : 0;
    int64_t sum0 = 0, sum1 = 0, sum2 = 0;
    for (int k = 0; k < n; ++k) {
        const int64_t r0 = h[k * V];
        const int64_t r1 = h[k * V + 1];
        const int64_t residual = residuals[k];
        int64_t inverseHt0 = ((i00 * r0) >> 10) + ((i01 * r1) >> 10);
        int64_t inverseHt1 = ((i10 * r0) >> 10) + ((i11 * r1) >> 10);
        if (V == 3) {
            inverseHt0 += i02;
            inverseHt1 += i12;
            const int64_t inverseHt2 = ((i20 * r0) >> 10) + ((i21 * r1) >> 10) + i22;
            sum2 += (inverseHt2 * residual) >> 10;
        }
        sum0 += (inverseHt0 * residual) >> 10;
        sum1 += (inverseHt1 * residual) >> 10;
    }
    const int64_t sums[3] = {sum0, sum1, sum2};
    for (int a = 0; a < V; ++a)
        step[a] = saturate32(-int64_t(saturate32(sums[a])));
}

template<int V>
void normalMatrix(Weighting form, const int32_t *h, const int32_t *weight, int n, int32_t *normal)
{
    if (form == Weighting::Uniform)
        uniformNormalMatrix<V>(h, n, normal);
    else if (form == Weighting::Bounded)
        boundedNormalMatrix<V>(h, weight, n, normal);
    else
        normalMatrix<V>(h, weight, n, normal);
}

template<int V>
void gaussNewtonStep(Weighting form, const int32_t *h, const int32_t *inverse, const int32_t *weight,
                     const int32_t *residuals, int n, int32_t *step)
{
    if (form == Weighting::Uniform && inverseIsBounded<V>(inverse))
        uniformGaussNewtonStep<V>(h, inverse, residuals, n, step);
    else if (form != Weighting::General && inverseIsBounded<V>(inverse))
        boundedGaussNewtonStep<V>(h, inverse, weight, residuals, n, step);
    else
        gaussNewtonStep<V>(h, inverse, weight, residuals, n, step);
}

// trunc(n / d) by one multiplication with m = ⌈2^62 / d⌉, for |n| < 2^34 and 0 < d < 2^24:
// n·m / 2^62 exceeds n / d by less than |n|·d / 2^62 / d, which cannot carry the remainder
// past the next whole number. Two slopes share one distance, and so one division.
inline __attribute__((always_inline)) uint64_t reciprocalOf(uint32_t d)
{
    return ((uint64_t(1) << 62) - 1) / d + 1;
}

inline __attribute__((always_inline)) int64_t divideByReciprocal(int64_t n, uint64_t reciprocal)
{
    const uint64_t magnitude = uint64_t(n < 0 ? -n : n);
    const int64_t quotient = int64_t((unsigned __int128)(magnitude) * reciprocal >> 62);
    return n < 0 ? -quotient : quotient;
}

constexpr int64_t kReciprocalNumerator = int64_t(1) << 34;
constexpr uint32_t kReciprocalDivisor = uint32_t(1) << 24;

// The slopes of one record towards a position: the x and y entries of its row of H.
inline __attribute__((always_inline)) void slopes(const int64_t point[3], const int64_t position[3], uint32_t d, int64_t out[2])
{
    const int64_t dx = point[0] - position[0];
    const int64_t dy = point[1] - position[1];
    if (d == 0) {
        out[0] = out[1] = 0;
        return;
    }
    // Within the distance, as a slope's Δ always is (d ≥ |Δ|), the quotient is at most 1024 in
    // magnitude: a double holds Δ·1024 and d exactly, a whole quotient comes out exact, and a
    // fraction lies at least 1/d from the next whole number, far more than rounding moves it;
    // truncating gives the integer quotient, and two such divisions cost less than one of 64 bits.
    if (d < kReciprocalDivisor && std::llabs(dx) <= int64_t(d) && std::llabs(dy) <= int64_t(d)) {
        const double divisor = double(d);
        out[0] = int64_t(double(dx * 1024) / divisor);
        out[1] = int64_t(double(dy * 1024) / divisor);
        return;
    }
    if (d < kReciprocalDivisor && dx > -kReciprocalNumerator / 1024 && dx < kReciprocalNumerator / 1024
        && dy > -kReciprocalNumerator / 1024 && dy < kReciprocalNumerator / 1024) {
        const uint64_t reciprocal = reciprocalOf(d);
        out[0] = divideByReciprocal(dx * 1024, reciprocal);
        out[1] = divideByReciprocal(dy * 1024, reciprocal);
        return;
    }
    out[0] = slope(dx, d);
    out[1] = slope(dy, d);
}

// pe_matrix_NNinvLU for the solver's own 2 × 2 and 3 × 3 with shift 10, step for step.
template<int V>
int invertSmall(const int32_t *a, int32_t *inverse, int64_t *determinant)
{
    constexpr int shift = 10;
    constexpr int width = 2 * V;
    constexpr int64_t one = int64_t(1) << shift;
    *determinant = 0;
    int64_t m[V][width];
    for (int i = 0; i < V; ++i) {
        for (int j = 0; j < V; ++j) {
            m[i][j] = a[i * V + j];
            m[i][V + j] = i == j ? one : 0;
        }
    }
    for (int l = 0; l < V; ++l) {
        const int64_t pivot = m[l][l];
        if (pivot == 0)
            return 2;
        for (int i = 0; i < V; ++i) {
            if (i == l)
                continue;
            const int64_t factor = fitsIn(m[i][l], 62 - shift) ? m[i][l] * one / pivot
                                                               : saturate64(__int128(m[i][l]) * one / pivot);
            for (int j = 0; j < width; ++j) {
                if (fitsIn(factor, 31) && fitsIn(m[l][j], 31) && fitsIn(m[i][j], 62)) {
                    m[i][j] -= (factor * m[l][j]) >> shift;
                    continue;
                }
                const __int128 product = (__int128(factor) * m[l][j]) >> shift;
                m[i][j] = saturate64(__int128(m[i][j]) - product);
            }
        }
    }
    for (int i = 0; i < V; ++i) {
        if (m[i][i] == 0)
            return 2;
    }
    int64_t det = one;
    for (int i = 0; i < V; ++i)
        det = saturate64((__int128(det) * m[i][i]) >> shift);
    *determinant = det;
    for (int i = 0; i < V; ++i) {
        const int64_t scale = (int64_t(1) << (2 * shift)) / m[i][i];
        for (int j = 0; j < V; ++j) {
            const int64_t entry = m[i][V + j];
            inverse[i * V + j] = fitsIn(scale, 31) && fitsIn(entry, 31)
                                     ? saturate32((scale * entry) >> shift)
                                     : saturate32(saturate64((__int128(scale) * entry) >> shift));
        }
    }
    return 0;
}

} // namespace

int pe_matrix_zero(PeMatrix *m)
{
    for (int i = 0; i < m->rows * m->cols; ++i)
        m->data[i] = 0;
    return 0;
}

int pe_matrix_trans(const PeMatrix *a, PeMatrix *t)
{
    if (t->rows != a->cols || t->cols != a->rows)
        return 1;
    for (int i = 0; i < a->rows; ++i) {
        for (int j = 0; j < a->cols; ++j)
            t->data[j * t->cols + i] = a->data[i * a->cols + j];
    }
    return 0;
}

int pe_matrix_mult_with_shift(int shift, const PeMatrix *a, const PeMatrix *b, PeMatrix *c)
{
    if (a->cols != b->rows || c->rows != a->rows || c->cols != b->cols)
        return 1;
    for (int i = 0; i < a->rows; ++i) {
        for (int j = 0; j < b->cols; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < a->cols; ++k)
                sum += (int64_t(a->data[i * a->cols + k]) * b->data[k * b->cols + j]) >> shift;
            c->data[i * c->cols + j] = saturate32(sum);
        }
    }
    return 0;
}

int pe_matrix_scalar_mult(int32_t k, const PeMatrix *a, PeMatrix *b)
{
    for (int i = 0; i < b->rows * b->cols; ++i)
        b->data[i] = saturate32(int64_t(k) * a->data[i]);
    return 0;
}

int pe_matrix_NNinvLU(int shift, const PeMatrix *a, PeMatrix *inverse, int64_t *determinant)
{
    *determinant = 0;
    if (a->rows != a->cols || shift < 0 || shift > 30)
        return 2;
    const int n = a->rows;
    const int width = 2 * n;
    // The solver inverts at most 3 × 3: that stays on the stack.
    constexpr int kStackRows = 8;
    int64_t stackRows[kStackRows * 2 * kStackRows];
    std::vector<int64_t> heapRows(n > kStackRows ? size_t(n) * size_t(width) : 0);
    int64_t *m = heapRows.empty() ? stackRows : heapRows.data();
    const int64_t one = int64_t(1) << shift;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            m[i * width + j] = a->data[i * n + j];
            m[i * width + n + j] = i == j ? one : 0;
        }
    }
    for (int l = 0; l < n; ++l) {
        const int64_t pivot = m[l * width + l];
        if (pivot == 0)
            return 2;
        for (int i = 0; i < n; ++i) {
            if (i == l)
                continue;
            const int64_t factor = fitsIn(m[i * width + l], 62 - shift)
                                       ? m[i * width + l] * one / pivot
                                       : saturate64(__int128(m[i * width + l]) * one / pivot);
            for (int j = 0; j < width; ++j) {
                // 128 bits only where 64 could overflow: the same numbers either way.
                if (fitsIn(factor, 31) && fitsIn(m[l * width + j], 31) && fitsIn(m[i * width + j], 62)) {
                    m[i * width + j] -= (factor * m[l * width + j]) >> shift;
                    continue;
                }
                const __int128 product = (__int128(factor) * m[l * width + j]) >> shift;
                m[i * width + j] = saturate64(__int128(m[i * width + j]) - product);
            }
        }
    }
    // Truncation leaves eliminated entries near, not at, zero: a diagonal may still end at 0.
    for (int i = 0; i < n; ++i) {
        if (m[i * width + i] == 0)
            return 2;
    }
    int64_t det = one;
    for (int i = 0; i < n; ++i)
        det = saturate64((__int128(det) * m[i * width + i]) >> shift);
    *determinant = det;
    inverse->rows = uint8_t(n);
    inverse->cols = uint8_t(n);
    for (int i = 0; i < n; ++i) {
        const int64_t pivot = m[i * width + i];
        const int64_t scale = (int64_t(1) << (2 * shift)) / pivot;
        for (int j = 0; j < n; ++j) {
            const int64_t entry = m[i * width + n + j];
            inverse->data[i * n + j] = fitsIn(scale, 31) && fitsIn(entry, 31)
                                           ? saturate32((scale * entry) >> shift)
                                           : saturate32(saturate64((__int128(scale) * entry) >> shift));
        }
    }
    return 0;
}

uint32_t isqrt32(uint32_t v)
{
    return root64(v);
}

uint32_t isqrt64(uint64_t v)
{
    return root64(v);
}

int calc_position_tdoa(int mode, int dimension, int h, PeResult *previous, uint8_t count, PeRecord *records,
                       PeResult *result, int32_t *maxResidual, int *worstIndex, bool allowOffset)
{
    *maxResidual = 0;
    *worstIndex = -1;
    if (mode != 2 || dimension != 2) {
        result->valid = 0;
        return 1;
    }

    // Target values; records far below zero drop out, those near it weigh less. The records
    // kept move to the front, and their positions, held in range, into the workspace.
    Workspace ws;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        PeRecord record = records[i];
        if (!record.use)
            continue;
        int64_t *first = ws.first[n];
        int64_t *second = ws.second[n];
        first[0] = clampTo(record.x1, kCoordLimit);
        first[1] = clampTo(record.y1, kCoordLimit);
        first[2] = clampTo(record.z1, kCoordLimit);
        second[0] = clampTo(record.x2, kCoordLimit);
        second[1] = clampTo(record.y2, kCoordLimit);
        second[2] = clampTo(record.z2, kCoordLimit);
        const bool same = first[0] == second[0] && first[1] == second[1] && first[2] == second[2];
        const int64_t between = same ? 0 : distance(first, second);
        const int64_t target = clampTo(int64_t(record.measured) + record.offset + between, kValueLimit);
        record.work = int32_t(target);
        if (target < -124) {
            records[i].use = 0;
            continue;
        }
        if (target <= 0)
            record.quality = int32_t(int64_t(record.quality) * (target + 125) / 125);
        ws.samePosition[n] = same;
        ws.target[n] = target;
        records[n++] = record;
    }
    for (int i = n; i < count; ++i)
        records[i].use = 0;
    if (n <= dimension)
        return 0;

    ws.n = n;
    int64_t qmax = 0;
    for (int i = 0; i < n; ++i)
        qmax = std::max<int64_t>(qmax, records[i].quality);
    bool weightsBounded = true;
    bool weightsFull = true;
    for (int i = 0; i < n; ++i) {
        const int64_t q = records[i].quality;
        // No weight at all when every quality fell to 0: the normal matrix is then singular.
        if (qmax <= 0) {
            ws.weight[i] = 0;
            ws.residualWeight[i] = 0;
        } else if (q == qmax && qmax < kQualityLimit) {
            ws.weight[i] = kMaxWeight;
            ws.residualWeight[i] = kMaxWeight;
        } else {
            ws.weight[i] = int32_t((q * q * 1024) / (qmax * qmax));
            ws.residualWeight[i] = int32_t((q * 1024) / qmax);
        }
        weightsBounded = weightsBounded && ws.weight[i] >= 0 && ws.weight[i] <= kMaxWeight;
        weightsFull = weightsFull && ws.weight[i] == kMaxWeight && ws.residualWeight[i] == kMaxWeight;
    }
    ws.weighting = weightsFull ? Weighting::Uniform : weightsBounded ? Weighting::Bounded : Weighting::General;

    // The start: the mean of the positions at the given height, or the previous solution
    // when it lies near.
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (int i = 0; i < n; ++i) {
        sumX += ws.first[i][0] + ws.second[i][0];
        sumY += ws.first[i][1] + ws.second[i][1];
    }
    int64_t point[3] = {sumX / 2 / n, sumY / 2 / n, clampTo(int64_t(h) * 4, kCoordLimit)};
    bool fromPrevious = false;
    if (previous && previous->valid) {
        const int64_t before[3] = {clampTo(int64_t(previous->x) * 4, kCoordLimit),
                                   clampTo(int64_t(previous->y) * 4, kCoordLimit),
                                   clampTo(int64_t(previous->z) * 4, kCoordLimit)};
        if (distance(point, before) <= kPreviousReach) {
            point[0] = before[0];
            point[1] = before[1];
            point[2] = before[2];
            fromPrevious = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        const int64_t dz1 = point[2] - ws.first[i][2];
        const int64_t dz2 = point[2] - ws.second[i][2];
        ws.firstDz2[i] = uint64_t(dz1 * dz1);
        ws.secondDz2[i] = uint64_t(dz2 * dz2);
    }

    const int variables = allowOffset ? 3 : 2;
    int64_t offset = allowOffset ? 6 : 0;

    int32_t residualsA[kPeMaxRecords];
    int32_t residualsB[kPeMaxRecords];
    uint32_t d1A[kPeMaxRecords];
    uint32_t d2A[kPeMaxRecords];
    uint32_t d1B[kPeMaxRecords];
    uint32_t d2B[kPeMaxRecords];
    int32_t *residuals = residualsA;
    int32_t *candidateResiduals = residualsB;
    uint32_t *d1 = d1A;
    uint32_t *d2 = d2A;
    uint32_t *candidateD1 = d1B;
    uint32_t *candidateD2 = d2B;

    int32_t hData[kPeMaxRecords * kMaxVariables];
    int32_t nData[kMaxVariables * kMaxVariables];
    int32_t invData[kMaxVariables * kMaxVariables];
    int32_t stepData[kMaxVariables];

    Fit current = evaluate(ws, point, offset, residuals, d1, d2);
    const bool startLarge = current.largest > kLargeResidual;
    int code = 0;
    int accepted = 0;
    bool converged = false;
    int32_t errorFigure = ERR_THRESHOLD;

    while (accepted < kMaxAcceptedSteps) {
        for (int i = 0; i < n; ++i) {
            int64_t s1[2];
            slopes(point, ws.first[i], d1[i], s1);
            int64_t s2[2] = {s1[0], s1[1]};
            if (!ws.samePosition[i])
                slopes(point, ws.second[i], d2[i], s2);
            hData[i * variables] = int32_t(s1[0] + s2[0]);
            hData[i * variables + 1] = int32_t(s1[1] + s2[1]);
            if (allowOffset)
                hData[i * variables + 2] = kOffsetSlope;
        }
        if (allowOffset)
            normalMatrix<3>(ws.weighting, hData, ws.weight, n, nData);
        else
            normalMatrix<2>(ws.weighting, hData, ws.weight, n, nData);
        int64_t determinant = 0;
        if ((allowOffset ? invertSmall<3>(nData, invData, &determinant)
                         : invertSmall<2>(nData, invData, &determinant))
            != 0) {
            code = 2;
            break;
        }
        if (determinant < 1024)
            break;
        if (allowOffset)
            gaussNewtonStep<3>(ws.weighting, hData, invData, ws.weight, residuals, n, stepData);
        else
            gaussNewtonStep<2>(ws.weighting, hData, invData, ws.weight, residuals, n, stepData);

        int64_t lambda = 1024;
        for (int halving = 0;; ++halving) {
            int64_t delta[kMaxVariables] = {0, 0, 0};
            for (int k = 0; k < variables; ++k)
                delta[k] = (int64_t(stepData[k]) * lambda) >> 10;
            if (std::max(std::llabs(delta[0]), std::llabs(delta[1])) < kMinStep) {
                converged = true;
                break;
            }
            const int64_t candidate[3] = {clampTo(point[0] + delta[0], kCoordLimit),
                                          clampTo(point[1] + delta[1], kCoordLimit), point[2]};
            const int64_t candidateOffset = allowOffset ? clampTo(offset + delta[2], kValueLimit) : 0;
            const Fit next = evaluate(ws, candidate, candidateOffset, candidateResiduals, candidateD1,
                                      candidateD2);
            const bool byLargest = startLarge || next.largest > kLargeResidual;
            const int64_t nextFigure = byLargest ? next.weighted : next.sum;
            const int64_t currentFigure = byLargest ? current.weighted : current.sum;
            if (nextFigure <= currentFigure || halving == kMaxHalvings) {
                point[0] = candidate[0];
                point[1] = candidate[1];
                offset = candidateOffset;
                current = next;
                std::swap(residuals, candidateResiduals);
                std::swap(d1, candidateD1);
                std::swap(d2, candidateD2);
                errorFigure = int32_t(isqrt64(uint64_t(std::max<int64_t>(nextFigure, 0)) / uint64_t(n)));
                ++accepted;
                break;
            }
            lambda >>= 1;
        }
        if (converged)
            break;
    }

    result->x = int32_t(point[0] >> 2);
    result->y = int32_t(point[1] >> 2);
    result->z = int32_t(point[2] >> 2);
    result->error = errorFigure;
    result->valid = code == 0 && (fromPrevious || accepted > 0 || converged) ? 1 : 0;
    *maxResidual = current.largestModel;
    *worstIndex = current.worst;
    return code | (offset < 0 ? kPeNegativeOffset : 0);
}

int trim_solver(int mode, int dimension, int h, PeResult *previous, uint8_t count, PeRecord *records,
                PeResult *result)
{
    int n = count;
    if (n <= 2 || mode != 2 || dimension != 2) {
        result->valid = 0;
        result->error = 255;
        return 0;
    }
    int64_t figure = 0;
    int64_t previousFigure = (int64_t(1) << 30) - 1;
    while (n > 2) {
        int32_t largest = 0;
        int worst = -1;
        int flags = calc_position_tdoa(mode, dimension, h, previous, uint8_t(n), records, result, &largest, &worst,
                                       n >= 4);
        if (flags & kPeNegativeOffset) {
            result->valid = 0;
            calc_position_tdoa(mode, dimension, h, previous, uint8_t(n), records, result, &largest, &worst, false);
        }
        figure = largest >> 2;
        if (largest < 200)
            break;
        if (figure >= previousFigure + previousFigure / 4) {
            // Dropping the last record made the fit worse: the solution before it stands.
            *result = *previous;
            figure = previousFigure;
            break;
        }
        *previous = *result;
        if (worst < 0 || worst >= n)
            break;
        records[worst].use = 0;
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (records[i].use)
                records[kept++] = records[i];
        }
        for (int i = kept; i < n; ++i)
            records[i].use = 0;
        n = kept;
        previousFigure = figure;
    }
    if (figure <= 50) {
        result->error = 50;
    } else if (figure > 200) {
        result->valid = 0;
        result->error = 255;
    } else {
        result->error = int32_t(figure);
    }
    return 0;
}
