/*
 * Tests a position solver from its smallest parts up: integer matrix and square root helpers,
 * single solves over records, and CalcPosition::Execute, which turns reference points with
 * measured ranges into a planar point. Most tests start from a known target, derive ranges with
 * toward, disturb some of them, and compare the point found with the target. The two sweeps know
 * no target error; they fold every result into a Digest and compare it with a recorded number, so
 * there the order of draws and of added values is part of the expectation. All random input comes
 * from engines with fixed seeds.
 */
#include "support/testenvironment.h"
#include "winloc/calcposition.h"
#include "winloc/positionengine.h"

#include <QPoint>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Measurement = CalcPosition::Measurement;
using Measurements = QList<Measurement>;

// Needed for the list to be a test data column: addColumn and QFETCH move values through Qt's
// metatype system.
Q_DECLARE_METATYPE(Measurements)

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a measurement that fits the target exactly, apart from rounding the spatial distance to a
// whole number. From (0, 0) to (4000, 3000) at equal height the range is 5000.
Measurement toward(int x, int y, int z, QPoint target, int targetZ, int quality = 100)
{
    // The differences are multiplied as doubles. A reference 300000 away squares to 9e10, which no
    // 32-bit int holds.
    const double d = std::sqrt(double(x - target.x()) * (x - target.x()) + double(y - target.y()) * (y - target.y())
                               + double(z - targetZ) * (z - targetZ));
    return {x, y, z, int(std::lround(d)), 20, quality};
}

double planarError(QPoint a, QPoint b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

// Reference points around a target at evenly spread bearings (jittered), 3-9 m away, at its height.
struct Layout
{
    QPoint target;
    int z = 0;
    Measurements measurements;
};

// Every value comes from one engine, so each call shifts all later ones. An extra draw anywhere
// changes the layouts that follow and with them the errors that the tests compare with fixed
// limits.
class LayoutGenerator
{
public:
    explicit LayoutGenerator(unsigned seed)
        : m_random(seed)
    {
    }

    // The count must be at least 3 for the target to lie inside the references. With 3, neighbours
    // are 2.09 rad apart and the jitter adds at most 0.6, so the widest gap is 2.69 rad, less than
    // half a turn.
    Layout make(int count)
    {
        Layout layout;
        layout.target = QPoint(int(uniform(20000, 60000)), int(uniform(20000, 60000)));
        layout.z = int(uniform(1500, 4000));
        const double turn = uniform(0, 2 * kPi);
        for (int i = 0; i < count; ++i) {
            const double bearing = turn + 2 * kPi * i / count + uniform(-0.3, 0.3);
            const double distance = uniform(3000, 9000);
            const int x = layout.target.x() + int(std::lround(distance * std::cos(bearing)));
            const int y = layout.target.y() + int(std::lround(distance * std::sin(bearing)));
            // The range is taken from the rounded coordinates, so rounding the reference adds no
            // error. What remains is the rounding of the range itself, at most half a unit.
            layout.measurements.append(toward(x, y, layout.z, layout.target, layout.z));
        }
        return layout;
    }

    // Both ends can come out, because the engine's largest value divided by itself is 1. Callers
    // have to cope with exactly low and exactly high.
    double uniform(double low, double high)
    {
        return low + (high - low) * (double(m_random()) / double(std::mt19937::max()));
    }

    // Box-Muller: the same numbers with every standard library.
    double gaussian(double sigma)
    {
        // A draw of 0 would make the logarithm infinite. The floor of 1e-12 also bounds the result
        // at about 7.4 sigma, so a sigma of 50 never moves a range by more than 372.
        const double u1 = std::max(uniform(0, 1), 1e-12);
        const double u2 = uniform(0, 1);
        return sigma * std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

    // Gives 0 to count - 1. The count must be positive, since the remainder by zero is undefined.
    int index(int count) { return int(m_random() % unsigned(count)); }

private:
    std::mt19937 m_random;
};

// Keeps refused runs apart from the errors of accepted ones. The error figures say nothing about
// refusals, so a test that cares must look at invalid as well.
struct Accuracy
{
    int invalid = 0;
    QVector<double> errors;

    // Nearest rank: the smallest recorded error that at least the share p of all errors does not
    // exceed. With 150 errors and p 0.95, 142.5 rounds up to rank 143, which is index 142. The
    // lower bound of 1 keeps p 0 from asking for index -1.
    double percentile(double p) const
    {
        // With every run refused, infinity fails any upper limit, where a 0 would pass it.
        if (errors.isEmpty())
            return std::numeric_limits<double>::infinity();
        QVector<double> sorted = errors;
        std::sort(sorted.begin(), sorted.end());
        const int rank = std::max(1, int(std::ceil(p * sorted.size())));
        return sorted.at(rank - 1);
    }
    // Gives 0 for an empty list, which passes any upper limit. The tests that limit this value
    // therefore compare invalid with 0 first.
    double largest() const { return errors.isEmpty() ? 0 : *std::max_element(errors.begin(), errors.end()); }
};

enum class Disturbance { Exact, Noise, Outlier };

// Runs 150 fresh layouts through Execute and collects the planar errors. Layouts and disturbances
// share one generator, so two kinds of disturbance do not see the same layouts even with equal
// seeds.
Accuracy measure(int count, Disturbance disturbance, unsigned seed)
{
    // Each count has a series of its own: seed 2 with 6 references starts the engine at 2006.
    // Counts below 1000 cannot run into the series of the next seed.
    LayoutGenerator generator(seed * 1000u + unsigned(count));
    Accuracy accuracy;
    for (int run = 0; run < 150; ++run) {
        Layout layout = generator.make(count);
        if (disturbance == Disturbance::Noise) {
            for (Measurement &m : layout.measurements)
                m.range += int(std::lround(generator.gaussian(50)));
        } else if (disturbance == Disturbance::Outlier) {
            Measurement &m = layout.measurements[generator.index(count)];
            // Alternates between too long and too short. References are about 3000 away at the
            // least, so the shortened range stays near 500 or more and is not refused merely for
            // being negative.
            m.range += run % 2 == 0 ? 3000 : -2500;
        }
        QPoint found(-1, -1);
        if (!CalcPosition::Execute(layout.measurements, layout.z, found))
            ++accuracy.invalid;
        else
            accuracy.errors.append(planarError(found, layout.target));
    }
    return accuracy;
}

// FNV-1a over the bytes of the values added: one number that moves when any result does.
class Digest
{
public:
    // Always takes eight bytes, lowest first, by shifting. The digest thus depends neither on the
    // byte order of the machine nor on the width of the type passed in; -1 goes in as eight bytes
    // of 0xFF. Adding the same values in another order gives another digest.
    void add(qint64 value)
    {
        for (int byte = 0; byte < 8; ++byte) {
            m_value ^= quint64(value >> (8 * byte)) & 0xFF;
            m_value *= 1099511628211ull;
        }
    }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 14695981039346656037ull;
};

// Integer draws only (the engine of the random numbers is fixed by the standard; its
// distributions are not), and square roots, which IEEE rounds the same everywhere.
class Draw
{
public:
    explicit Draw(unsigned seed)
        : m_random(seed)
    {
    }
    // Both ends are included: -20000 to 90000 spans 110001 values. High must not be below low, and
    // the span must fit an int.
    int between(int low, int high) { return low + int(m_random() % quint32(high - low + 1)); }
    // Uses up one draw whether it answers true or false.
    bool oneIn(int n) { return m_random() % quint32(n) == 0; }

private:
    std::mt19937 m_random;
};

// The 64-bit parameters keep the squares whole: a difference of 400000 squares to 1.6e11. Adding a
// half before the floor rounds halves up.
int roundedDistance(qint64 dx, qint64 dy, qint64 dz)
{
    return int(std::floor(std::sqrt(double(dx * dx + dy * dy + dz * dz)) + 0.5));
}

// Layouts of every kind the engine meets and some it should not: near and far references,
// noise, outliers, weak and too weak qualities, ranges below zero, more than 255 measurements.
// With equal qualities every range weighs the same, as it does when the estimation gives each
// range full quality.
quint64 executeSweep(unsigned seed, int layouts, int fewest, int most, int reach, bool equalQuality = false)
{
    Draw draw(seed);
    Digest digest;
    for (int l = 0; l < layouts; ++l) {
        // Each value is drawn in a statement of its own, so the sequence is fixed by the order of
        // the statements here. Swapping two of them or leaving one out changes every later value
        // and so the recorded digest.
        const int tx = draw.between(-20000, 90000);
        const int ty = draw.between(-20000, 90000);
        const int tz = draw.between(0, 5000);
        const int count = draw.between(fewest, most);
        Measurements measurements;
        for (int i = 0; i < count; ++i) {
            Measurement m;
            m.x = tx + draw.between(-reach, reach);
            m.y = ty + draw.between(-reach, reach);
            m.z = draw.between(0, 5000);
            m.range = roundedDistance(m.x - tx, m.y - ty, m.z - tz) + draw.between(-60, 60);
            // About one range in six becomes an outlier on top of its small error of up to 60.
            if (draw.oneIn(6))
                m.range += draw.between(-4000, 6000);
            // Replaces the range altogether, outlier included, by a value from -400 to 0.
            if (draw.oneIn(40))
                m.range = -draw.between(0, 400);
            m.std = draw.between(0, 600);
            // Quality 20 is the lowest that counts as usable; about one measurement in eight gets
            // 0 to 19 and should have no influence.
            m.quality = draw.oneIn(8) ? draw.between(0, 19) : draw.between(20, 100);
            // Overwrites the quality after it was drawn instead of skipping the draws, so the flag
            // leaves positions and ranges of the same seed as they were.
            if (equalQuality)
                m.quality = 100;
            measurements.append(m);
        }
        // A refused layout puts these two numbers into the digest as they stand. If Execute wrote
        // to the point on a refusal, the digest would change.
        QPoint found(123, 456);
        digest.add(CalcPosition::Execute(measurements, tz, found));
        digest.add(found.x());
        digest.add(found.y());
    }
    return digest.value();
}

// One solve over records that use both positions, offsets and a previous solution, with and
// without the offset variable: paths the distance form of Execute never takes.
quint64 solveSweep(unsigned seed, int solves)
{
    Draw draw(seed);
    Digest digest;
    std::vector<PeRecord> records;
    for (int s = 0; s < solves; ++s) {
        const int count = draw.between(3, 40);
        const int cx = draw.between(0, 20000);
        const int cy = draw.between(0, 20000);
        // Resets every record, so that work, quality and use left by the solve before do not reach
        // the next one.
        records.assign(size_t(count), PeRecord{});
        for (PeRecord &r : records) {
            r.x1 = cx + draw.between(-2500, 2500);
            r.y1 = cy + draw.between(-2500, 2500);
            r.z1 = draw.between(0, 1200);
            // About half of the records get a second position equal to the first, the others two
            // independent ones.
            const bool same = draw.oneIn(2);
            r.x2 = same ? r.x1 : cx + draw.between(-2500, 2500);
            r.y2 = same ? r.y1 : cy + draw.between(-2500, 2500);
            r.z2 = same ? r.z1 : draw.between(0, 1200);
            r.measured = draw.between(-300, 6000);
            r.quality = draw.between(0, 100);
            r.offset = draw.oneIn(3) ? draw.between(-200, 200) : 0;
            r.use = draw.oneIn(10) ? 0 : 1;
        }
        PeResult previous{};
        // The previous solution lies around a quarter of the records' centre: a cx of 20000 gives
        // an x from 4400 to 5600. It is marked valid in about half of the solves.
        previous.x = cx / 4 + draw.between(-600, 600);
        previous.y = cy / 4 + draw.between(-600, 600);
        previous.z = draw.between(0, 300);
        previous.valid = draw.oneIn(2) ? 1 : 0;
        PeResult result{};
        // Distinct starting values that enter the digest unchanged if the solve does not write
        // them.
        int32_t largest = -1;
        int worst = -2;
        const int flags = calc_position_tdoa(2, 2, draw.between(0, 300), &previous, uint8_t(count), records.data(),
                                             &result, &largest, &worst, draw.oneIn(2));
        for (qint64 v : {qint64(flags), qint64(largest), qint64(worst), qint64(result.x), qint64(result.y),
                         qint64(result.z), qint64(result.error), qint64(result.valid)})
            digest.add(v);
        // The records are part of the result too: what the solve leaves in these three fields is
        // digested for each of them.
        for (const PeRecord &r : records) {
            for (qint64 v : {qint64(r.work), qint64(r.quality), qint64(r.use)})
                digest.add(v);
        }
        // The second solver works on the records as the first one left them, without a reset, so
        // the two calls cannot trade places. Its previous solution is all zero and therefore not
        // valid.
        PeResult trimmed{};
        PeResult before{};
        digest.add(trim_solver(2, 2, draw.between(0, 300), &before, uint8_t(count), records.data(), &trimmed));
        for (qint64 v : {qint64(trimmed.x), qint64(trimmed.y), qint64(trimmed.error), qint64(trimmed.valid)})
            digest.add(v);
    }
    return digest.value();
}

} // namespace

// Qt Test calls each slot ending in _data before the slot of the same name and then runs that slot
// once per row. There are no members, so each test builds its own input and can run alone.
class TestCalcPosition : public QObject
{
    Q_OBJECT

private slots:
    void inversion_data();
    void inversion();
    void matrixShapes();
    void squareRoot_data();
    void squareRoot();
    void squareRootEverywhere();
    void squareRootWhereDoublesRunShort();
    void threeReferences();
    void tooFewUsableMeasurements_data();
    void tooFewUsableMeasurements();
    void lowQualityChangesNothing();
    void shiftMovesTheResultExactly();
    void centreOfARing_data();
    void centreOfARing();
    void outlierIsDropped();
    void poorFitIsRefused();
    void accuracyOnGeneratedLayouts();
    void hostileInput_data();
    void hostileInput();
    void sweepGivesTheRecordedResults_data();
    void sweepGivesTheRecordedResults();
};

// Matrix entries and determinants are fixed-point with 10 fractional bits, so 1024 is one. In the
// first row 2 and 4 invert to 0.5 and 0.25, stored as 512 and 256, and the determinant 8 as 8192.
// An empty inverse together with code 0 makes the test check by multiplication; the determinant
// column is not read then.
void TestCalcPosition::inversion_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QVector<int>>("matrix");
    QTest::addColumn<int>("code");
    QTest::addColumn<QVector<int>>("inverse");
    QTest::addColumn<qint64>("determinant");
    QTest::newRow("diagonal") << 2 << 2 << QVector<int>{2048, 0, 0, 4096} << 0 << QVector<int>{512, 0, 0, 256}
                              << qint64(8192);
    QTest::newRow("identity 3") << 3 << 3 << QVector<int>{1024, 0, 0, 0, 1024, 0, 0, 0, 1024} << 0
                                << QVector<int>{1024, 0, 0, 0, 1024, 0, 0, 0, 1024} << qint64(1024);
    // The inverse of 2, 1, 1, 2 has entries 2/3 and -1/3, or 682.67 and -341.33 in this format.
    // The expected 682 and -341 are cut toward zero, not rounded.
    QTest::newRow("full") << 2 << 2 << QVector<int>{2048, 1024, 1024, 2048} << 0
                          << QVector<int>{682, -341, -341, 682} << qint64(3072);
    // This matrix does have an inverse, yet failure is expected: a zero in the first pivot is
    // reported, not avoided by exchanging rows.
    QTest::newRow("zero pivot") << 2 << 2 << QVector<int>{0, 1024, 1024, 0} << 2 << QVector<int>{} << qint64(0);
    // The second row is twice the first, so elimination leaves 4 - 2 * 2 = 0 as the second pivot.
    QTest::newRow("singular") << 2 << 2 << QVector<int>{1024, 2048, 2048, 4096} << 2 << QVector<int>{} << qint64(0);
    QTest::newRow("not square") << 2 << 3 << QVector<int>{1024, 0, 0, 0, 1024, 0} << 2 << QVector<int>{}
                                << qint64(0);
    // Products of 9 records' worth of entries need more than 32 bits.
    QTest::newRow("large entries") << 3 << 3
                                   << QVector<int>{9 * 4096, 9 * 1024, 9 * 1024, 9 * 1024, 9 * 4096, 0, 9 * 1024,
                                                   0, 9 * 1024}
                                   << 0 << QVector<int>{} << qint64(-1);
}

void TestCalcPosition::inversion()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QVector<int>, matrix);
    QFETCH(int, code);
    QFETCH(QVector<int>, inverse);
    QFETCH(qint64, determinant);
    PeMatrix a{uint8_t(rows), uint8_t(cols), matrix.data()};
    // Nine entries hold the largest case, 3 by 3. A 2 by 2 inverse fills only the first four,
    // which is why the comparison below cuts the vector.
    QVector<int> out(9, -7);
    // The shape starts at 0 by 0 because the call is expected to set it; rows and cols are checked
    // after a success.
    PeMatrix inv{0, 0, out.data()};
    int64_t det = -1;
    QCOMPARE(pe_matrix_NNinvLU(10, &a, &inv, &det), code);
    // The determinant started at -1, so a 0 here shows that it is written on failure too.
    if (code != 0) {
        QCOMPARE(qint64(det), qint64(0));
        return;
    }
    QCOMPARE(int(inv.rows), rows);
    QCOMPARE(int(inv.cols), rows);
    if (!inverse.isEmpty()) {
        QCOMPARE(out.mid(0, rows * rows), inverse);
        QCOMPARE(qint64(det), determinant);
        return;
    }
    // 36·324 − 9·81 − 9·324 = 8019 in Q10; the products on the way there pass 2^31.
    QVERIFY2(std::abs(det - 8019 * 1024) <= 64, qPrintable(QString::number(det)));
    QVector<int> product(rows * rows);
    PeMatrix p{uint8_t(rows), uint8_t(rows), product.data()};
    // The inverse times the matrix must come near the identity, each entry within 64, a sixteenth
    // of one. This also relies on the inversion leaving its input as it was.
    QCOMPARE(pe_matrix_mult_with_shift(10, &inv, &a, &p), 0);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < rows; ++j)
            QVERIFY2(std::abs(product[i * rows + j] - (i == j ? 1024 : 0)) <= 64, qPrintable(QString::number(product[i * rows + j])));
    }
}

// Shapes that do not fit give 1 and fitting ones 0. The result matrix must already have the right
// shape, since these functions do not set it for the caller.
void TestCalcPosition::matrixShapes()
{
    QVector<int> data(12, 1024);
    QVector<int> out(12, 0);
    PeMatrix a{2, 3, data.data()};
    PeMatrix b{2, 3, data.data()};
    PeMatrix c{2, 3, out.data()};
    QCOMPARE(pe_matrix_mult_with_shift(10, &a, &b, &c), 1);
    QVector<int> ones(6, 1024);
    PeMatrix t{3, 2, ones.data()};
    QCOMPARE(pe_matrix_mult_with_shift(10, &a, &t, &c), 1); // product would be 2 × 2
    PeMatrix square{2, 2, out.data()};
    QCOMPARE(pe_matrix_mult_with_shift(10, &a, &t, &square), 0);
    // Each entry sums three products of one by one, so 3 in fixed point, 3072.
    QCOMPARE(out.mid(0, 4), (QVector<int>{3072, 3072, 3072, 3072}));
    QCOMPARE(pe_matrix_trans(&a, &c), 1);
    // Writes into the storage of ones, so it has to come after the products that read it.
    QCOMPARE(pe_matrix_trans(&a, &t), 0);
    // Scaling by -1 in place, the lowest value included.
    QVector<int> v{5, -6, std::numeric_limits<int>::min()};
    PeMatrix m{3, 1, v.data()};
    QCOMPARE(pe_matrix_scalar_mult(-1, &m, &m), 0);
    // Minus the lowest int would be 2147483648, one more than an int holds, so the largest int is
    // expected instead of a wrapped value.
    QCOMPARE(v, (QVector<int>{-5, 6, std::numeric_limits<int>::max()}));
    QCOMPARE(pe_matrix_zero(&m), 0);
    QCOMPARE(v, (QVector<int>{0, 0, 0}));
}

void TestCalcPosition::squareRoot_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("root");
    QTest::newRow("0") << 0u << 0u;
    QTest::newRow("1") << 1u << 1u;
    QTest::newRow("15") << 15u << 3u;
    QTest::newRow("16") << 16u << 4u;
    QTest::newRow("65535^2") << 65535u * 65535u << 65535u;
    // The root is cut to a whole number: 65536 squared is 2^32, one past this value, so 65535 is
    // still right.
    QTest::newRow("largest") << 0xFFFFFFFFu << 65535u;
}

void TestCalcPosition::squareRoot()
{
    QFETCH(quint32, value);
    QFETCH(quint32, root);
    QCOMPARE(isqrt32(value), root);
    QCOMPARE(isqrt64(value), root);
    // The 64-bit one goes past what 32 bits hold.
    QCOMPARE(isqrt64(uint64_t(root) * root * 1024 * 1024), root * 1024);
}

void TestCalcPosition::squareRootEverywhere()
{
    // Around every square the 32 bits hold, where a root by estimate would be off by one.
    for (uint32_t k = 1; k <= 65535; ++k) {
        const uint32_t square = k * k;
        // Three values pin each root: one below the square, the square, and the last value before
        // the next square. For k 65535 that last one is 4294967295, exactly the largest 32-bit
        // number, so nothing wraps.
        if (isqrt32(square) != k || isqrt32(square - 1) != k - 1 || isqrt32(square + 2 * k) != k)
            QFAIL(qPrintable(QStringLiteral("wrong near %1^2").arg(k)));
        if (isqrt64(square) != k || isqrt64(square - 1) != k - 1)
            QFAIL(qPrintable(QStringLiteral("64-bit wrong near %1^2").arg(k)));
    }
    // And past 32 bits.
    for (uint64_t k = 65536; k < (uint64_t(1) << 32); k = k * 3 / 2 + 7) {
        // k grows by half each round and stays below 2^32, so its square always fits 64 bits.
        QCOMPARE(isqrt64(k * k), uint32_t(k));
        QCOMPARE(isqrt64(k * k - 1), uint32_t(k - 1));
    }
    QCOMPARE(isqrt64(std::numeric_limits<uint64_t>::max()), 0xFFFFFFFFu);
}

void TestCalcPosition::squareRootWhereDoublesRunShort()
{
    // The widest roots, where a root taken in doubles is closest to rounding up to the next
    // whole number, up to and past where the exact root by bits takes over (2^50).
    for (uint64_t k = uint64_t(1) << 24; k <= (uint64_t(1) << 25) + 4096; ++k) {
        // The squares run from 2^48 to just past 2^50. The last 4097 values of k, from 2^25 on,
        // have squares at or above the switch.
        const uint64_t square = k * k;
        if (isqrt64(square) != k || isqrt64(square - 1) != k - 1 || isqrt64(square + 2 * k) != k)
            QFAIL(qPrintable(QStringLiteral("wrong near %1^2").arg(k)));
    }
}

void TestCalcPosition::threeReferences()
{
    const QPoint truth(4000, 3000);
    const Measurements m{toward(0, 0, 2000, truth, 2000), toward(10000, 0, 2000, truth, 2000),
                         toward(0, 10000, 2000, truth, 2000)};
    QPoint found;
    QVERIFY(CalcPosition::Execute(m, 2000, found));
    // Results lie on a grid of 16. The target's 4000 is on it, but 3000 falls between 2992 and
    // 3008, so an exact hit is impossible and one grid step is allowed.
    QVERIFY2(planarError(found, truth) <= 16, qPrintable(QStringLiteral("%1, %2").arg(found.x()).arg(found.y())));
    QCOMPARE(found.x() % 16, 0);
    QCOMPARE(found.y() % 16, 0);
}

void TestCalcPosition::tooFewUsableMeasurements_data()
{
    QTest::addColumn<Measurements>("measurements");
    const QPoint t(4000, 3000);
    QTest::newRow("none") << Measurements{};
    QTest::newRow("two") << Measurements{toward(0, 0, 0, t, 0), toward(10000, 0, 0, t, 0)};
    // Six measurements, of which only the first two have quality 20 or more. The count that
    // matters is that of the usable ones, and it must reach three.
    QTest::newRow("two and many weak")
        << Measurements{toward(0, 0, 0, t, 0), toward(10000, 0, 0, t, 0), toward(0, 10000, 0, t, 0, 19),
                        toward(9000, 9000, 0, t, 0, 0), toward(5000, 9000, 0, t, 0, 10), toward(100, 7000, 0, t, 0, 19)};
}

void TestCalcPosition::tooFewUsableMeasurements()
{
    QFETCH(Measurements, measurements);
    // Any point will do as long as it is not a likely result; a refusal must leave it untouched.
    QPoint found(-5, 7);
    QVERIFY(!CalcPosition::Execute(measurements, 0, found));
    QCOMPARE(found, QPoint(-5, 7));
}

void TestCalcPosition::lowQualityChangesNothing()
{
    LayoutGenerator generator(7);
    for (int run = 0; run < 20; ++run) {
        Layout layout = generator.make(3 + run % 8);
        for (Measurement &m : layout.measurements)
            m.range += int(generator.gaussian(80));
        QPoint plain(-1, -1);
        const bool plainValid = CalcPosition::Execute(layout.measurements, layout.z, plain);
        Measurements noisy = layout.measurements;
        for (int i = 0; i < 5 + run; ++i) {
            Measurement weak = toward(int(generator.uniform(0, 90000)), int(generator.uniform(0, 90000)), 0,
                                      layout.target, layout.z, generator.index(20));
            // Replaces the fitting range by nearly anything, so a weak measurement that did get
            // used would pull the result away.
            weak.range = int(generator.uniform(-5000, 90000));
            // The size plus one lets the insertion fall behind the last element as well, so weak
            // measurements turn up at the front, between and at the end.
            noisy.insert(generator.index(noisy.size() + 1), weak);
        }
        QPoint withWeak(-1, -1);
        QCOMPARE(CalcPosition::Execute(noisy, layout.z, withWeak), plainValid);
        // Both points started at (-1, -1), so this holds for refused layouts as well.
        QCOMPARE(withWeak, plain);
    }
}

void TestCalcPosition::shiftMovesTheResultExactly()
{
    LayoutGenerator generator(11);
    for (int run = 0; run < 30; ++run) {
        Layout layout = generator.make(3 + run % 12);
        for (Measurement &m : layout.measurements)
            m.range += int(generator.gaussian(100));
        // Every third run has one range far too long, so the rule must hold with a bad measurement
        // among the references too.
        if (run % 3 == 0)
            layout.measurements[0].range += 3000;
        QPoint base(-1, -1);
        const bool valid = CalcPosition::Execute(layout.measurements, layout.z, base);
        // The shift is a multiple of 16 because results lie on that grid. A shift of 5 could not
        // be reproduced exactly.
        const QPoint shift(16 * generator.index(3000), 16 * generator.index(3000));
        Measurements moved = layout.measurements;
        // Ranges stay as they are: moving references and target together changes no distance.
        for (Measurement &m : moved) {
            m.x += shift.x();
            m.y += shift.y();
        }
        QPoint found(-1, -1);
        QCOMPARE(CalcPosition::Execute(moved, layout.z, found), valid);
        if (valid)
            QCOMPARE(found, base + shift);
    }
}

void TestCalcPosition::centreOfARing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<double>("turn");
    for (int count : {4, 8, 12}) {
        for (int layout = 0; layout < 8; ++layout) {
            // The steps of 3137 and 1711 place the centres differently against the grid of 16, and
            // each layout is also turned by another 0.37 rad.
            const QPoint centre(7000 + layout * 3137, 9000 + layout * 1711);
            QTest::newRow(qPrintable(QStringLiteral("%1 refs, layout %2").arg(count).arg(layout)))
                << count << centre << layout * 0.37;
        }
    }
}

void TestCalcPosition::centreOfARing()
{
    QFETCH(int, count);
    QFETCH(QPoint, centre);
    QFETCH(double, turn);
    Measurements m;
    for (int i = 0; i < count; ++i) {
        const double bearing = turn + 2 * kPi * i / count;
        m.append(toward(centre.x() + int(std::lround(6000 * std::cos(bearing))),
                        centre.y() + int(std::lround(6000 * std::sin(bearing))), 2500, centre, 2500));
    }
    QPoint found;
    QVERIFY(CalcPosition::Execute(m, 2500, found));
    // The limit per axis is a little more than one grid step of 16.
    QVERIFY2(std::abs(found.x() - centre.x()) <= 20 && std::abs(found.y() - centre.y()) <= 20,
             qPrintable(QStringLiteral("%1, %2").arg(found.x()).arg(found.y())));
}

void TestCalcPosition::outlierIsDropped()
{
    const QPoint truth(5200, 4100);
    Measurements m;
    for (const QPoint &p : {QPoint(0, 0), QPoint(10000, 0), QPoint(10000, 9000), QPoint(0, 9000), QPoint(5000, -2000)})
        m.append(toward(p.x(), p.y(), 2000, truth, 2000));
    // The true distance from (10000, 9000) is 6859, so this range claims 10859. Four good
    // references remain once it is dropped, and the limit of 50 below leaves no room for its pull.
    m[2].range += 4000;
    QPoint found;
    QVERIFY(CalcPosition::Execute(m, 2000, found));
    QVERIFY2(planarError(found, truth) <= 50, qPrintable(QStringLiteral("%1, %2").arg(found.x()).arg(found.y())));
}

void TestCalcPosition::poorFitIsRefused()
{
    // Ranges no point can meet: every one far too short for references 10 m apart.
    const Measurements m{{0, 0, 0, 300, 20, 100}, {10000, 0, 0, 300, 20, 100}, {0, 10000, 0, 300, 20, 100},
                         {10000, 10000, 0, 300, 20, 100}};
    QPoint found(1, 2);
    // Four references of full quality are enough to solve, so the refusal has to come from the
    // fit: the middle of the square is 7071 from each corner while each range says 300.
    QVERIFY(!CalcPosition::Execute(m, 0, found));
    QCOMPARE(found, QPoint(1, 2));
}

// Prints a line for every count and kind, but sets limits only for some. Counts 30 and 50 are
// printed without a limit, as are noisy layouts with fewer than 6 references.
void TestCalcPosition::accuracyOnGeneratedLayouts()
{
    QTextStream out(stdout);
    const auto row = [&](const char *what, int n, const Accuracy &a) {
        out << QStringLiteral("%1 n=%2: invalid %3, median %4 mm, p95 %5 mm, max %6 mm\n")
                   .arg(QLatin1String(what))
                   .arg(n, 2)
                   .arg(a.invalid)
                   .arg(a.percentile(0.5), 0, 'f', 0)
                   .arg(a.percentile(0.95), 0, 'f', 0)
                   .arg(a.largest(), 0, 'f', 0);
    };
    QVector<int> counts;
    for (int n = 3; n <= 20; ++n)
        counts.append(n);
    counts << 30 << 50;
    for (int n : counts) {
        const Accuracy exact = measure(n, Disturbance::Exact, 1);
        row("exact", n, exact);
        if (n <= 20) {
            QCOMPARE(exact.invalid, 0);
            // Up to 8 references must come within 40; from 9 to 20 the limit is 100.
            QVERIFY2(exact.largest() <= (n <= 8 ? 40 : 100), qPrintable(QString::number(exact.largest())));
        }
    }
    for (int n : counts) {
        const Accuracy noisy = measure(n, Disturbance::Noise, 2);
        row("noise 50 mm", n, noisy);
        if (n >= 6 && n <= 20) {
            // If every noisy run were refused, the percentile would be infinite and fail here,
            // although refusals themselves are only printed.
            QVERIFY2(noisy.percentile(0.5) <= 60, qPrintable(QString::number(noisy.percentile(0.5))));
            QVERIFY2(noisy.percentile(0.95) <= 100, qPrintable(QString::number(noisy.percentile(0.95))));
        }
    }
    // Starts at five references, which leaves four once the outlier is dropped.
    for (int n = 5; n <= 12; ++n) {
        const Accuracy outlier = measure(n, Disturbance::Outlier, 3);
        row("one outlier", n, outlier);
        QCOMPARE(outlier.invalid, 0);
        QVERIFY2(outlier.largest() <= 50, qPrintable(QString::number(outlier.largest())));
    }
}

void TestCalcPosition::hostileInput_data()
{
    QTest::addColumn<Measurements>("measurements");
    QTest::addColumn<int>("z");
    const QPoint t(4000, 3000);
    Measurements many;
    LayoutGenerator generator(5);
    for (int i = 0; i < 300; ++i) {
        // The quality runs from 20 to 100, so all 300 measurements are usable and the count really
        // exceeds 255.
        Measurement m = toward(int(generator.uniform(0, 40000)), int(generator.uniform(0, 40000)), 2000, t, 2000,
                               20 + generator.index(81));
        if (i % 7 == 0)
            m.range += 4000;
        many.append(m);
    }
    QTest::newRow("300 measurements") << many << 2000;
    QTest::newRow("identical references")
        << Measurements{{1000, 1000, 0, 5000, 20, 100}, {1000, 1000, 0, 5000, 20, 100}, {1000, 1000, 0, 5000, 20, 100},
                        {1000, 1000, 0, 5000, 20, 100}}
        << 0;
    // With all references on one line, (4000, 3000) and its mirror image (4000, -3000) fit the
    // ranges equally well.
    QTest::newRow("collinear references")
        << Measurements{toward(0, 0, 0, t, 0), toward(5000, 0, 0, t, 0), toward(10000, 0, 0, t, 0),
                        toward(15000, 0, 0, t, 0)}
        << 0;
    QTest::newRow("300 m away") << Measurements{toward(300000, 0, 0, t, 0), toward(0, 300000, 0, t, 0),
                                                toward(300000, 300000, 0, t, 0), toward(-300000, 0, 0, t, 0)}
                                << 0;
    QTest::newRow("ranges not positive")
        << Measurements{{0, 0, 0, 0, 20, 100}, {10000, 0, 0, -100, 20, 100}, {0, 10000, 0, -300, 20, 100},
                        {10000, 10000, 0, -1, 20, 100}}
        << 0;
    // The largest minus the lowest int is 4294967295, so even the difference of two coordinates
    // does not fit 32 bits here.
    QTest::newRow("std 0 and extreme numbers")
        << Measurements{{std::numeric_limits<int>::max(), 0, 0, 5000, 0, 100},
                        {std::numeric_limits<int>::min(), 0, 0, std::numeric_limits<int>::max(), 0, 100},
                        {0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                         std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max()},
                        {5, 5, 5, 5, 0, 100}}
        << std::numeric_limits<int>::min();
}

void TestCalcPosition::hostileInput()
{
    QFETCH(Measurements, measurements);
    QFETCH(int, z);
    QPoint found(-3, -3);
    // Neither outcome is prescribed, since some of these inputs have no right answer. An accepted
    // point must stay within 2^25 on each axis, and a refusal must leave the point alone.
    if (CalcPosition::Execute(measurements, z, found))
        QVERIFY(std::abs(found.x()) <= (1 << 25) && std::abs(found.y()) <= (1 << 25));
    else
        QCOMPARE(found, QPoint(-3, -3));
}

void TestCalcPosition::sweepGivesTheRecordedResults_data()
{
    // The kind only selects a case of the switch in the test, so the rows need not be in numeric
    // order.
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("digest");
    // The results of the engine as it was checked for accuracy, over thousands of inputs: a
    // faster engine must give every one of them to the bit.
    QTest::newRow("3 to 40 measurements, within 15 m") << 0 << Q_UINT64_C(7119581571055464040);
    QTest::newRow("3 to 12 measurements, within 400 m") << 1 << Q_UINT64_C(12735524160057765967);
    QTest::newRow("200 to 300 measurements") << 2 << Q_UINT64_C(13156809662372138212);
    QTest::newRow("3 to 40 measurements of equal quality") << 4 << Q_UINT64_C(6633987180431897870);
    QTest::newRow("single solves") << 3 << Q_UINT64_C(10206751881194969382);
}

void TestCalcPosition::sweepGivesTheRecordedResults()
{
    QFETCH(int, kind);
    QFETCH(quint64, digest);
    quint64 found = 0;
    // Seeds, counts and reach belong to the recorded digests as much as the solver does; changing
    // one of them calls for a new digest. The reach applies to each axis, so 15000 is a square of
    // 30 m around the target.
    switch (kind) {
    case 0:
        found = executeSweep(101, 3000, 3, 40, 15000);
        break;
    case 1:
        found = executeSweep(202, 1000, 3, 12, 400000);
        break;
    case 2:
        found = executeSweep(303, 12, 200, 300, 20000);
        break;
    case 4:
        found = executeSweep(505, 3000, 3, 40, 15000, true);
        break;
    default:
        found = solveSweep(404, 3000);
        break;
    }
    // The message carries the digest that was found, the value a row would have to hold if the
    // results were changed on purpose.
    QVERIFY2(found == digest, qPrintable(QStringLiteral("digest %1").arg(found)));
}

MORVANDE_TEST_MAIN(TestCalcPosition)
#include "tst_calcposition.moc"
