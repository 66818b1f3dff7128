/*
 * Checks that WinLocCalculator recovers anchor positions from measured ranges, and that it refuses
 * input it cannot solve. The tests append devices and ranges, call solve() and read the positions
 * back from devices() by mac, or the reason for a refusal from errors(). The positions are
 * compared with a known truth, taken from a small fixed room or from halls that WinLocHall
 * generates from a seed. Ranges alone do not fix the turn and shift of a layout, so with fewer
 * than two locked anchors the truth is first moved onto the hints by bestRigidFit.
 */
#include "support/testenvironment.h"
#include "support/winlochall.h"
#include "winloc/winloccalculator.h"

#include <QtTest>

#include <cmath>

namespace {

using Device = WinLocCalculatorBase::Device;

// Eight anchors in a 20 x 15 m room: (x, y, z) in mm.
const int kRoom[8][3] = {{1000, 1000, 2500},  {10000, 500, 3000},  {19000, 2000, 3500},  {2000, 8000, 2800},
                         {11000, 7500, 3200}, {18500, 9000, 2600}, {4000, 14000, 3100}, {14000, 14500, 2900}};
// Left out of the runs: neither locked nor selected.
const int kOut = 6;

QString macOf(int i)
{
    // Holds a single digit, so i must stay within 0 to 9. smallRoom depends on this when it turns
    // the last character of a mac back into an index.
    return QStringLiteral("00AA0000000%1").arg(i);
}

QPointF roomPoint(int i)
{
    return QPointF(kRoom[i][0], kRoom[i][1]);
}

double distance3d(QPointF a, int za, QPointF b, int zb)
{
    // Heights count in the measured length although the solver looks only for x and y. The
    // subtraction is done on int and converted before it is squared, so the square cannot
    // overflow.
    return std::sqrt(std::pow(a.x() - b.x(), 2) + std::pow(a.y() - b.y(), 2) + std::pow(double(za - zb), 2));
}

// The rigid motion (turn about the pivot, or turn and shift without one) that best carries
// the points onto the targets, applied to the points.
QVector<QPointF> bestRigidFit(const QVector<QPointF> &points, const QVector<QPointF> &targets, const QPointF *pivot)
{
    // Both lists are paired by index and must have the same length. With a pivot, both centres are
    // that point, so it stays in place; without one, the two centroids are laid on each other,
    // which gives the best shift in the least squares sense.
    QPointF from = pivot ? *pivot : QPointF();
    QPointF to = pivot ? *pivot : QPointF();
    if (!pivot) {
        for (int i = 0; i < points.size(); ++i) {
            from += points[i] / points.size();
            to += targets[i] / points.size();
        }
    }
    // Sums over all pairs as seen from the centres. Their ratio gives the best turn directly: for
    // a = (1, 0) and b = (0, 1), dot is 0 and cross is 1, so the angle is 90 degrees.
    double dot = 0, cross = 0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF a = points[i] - from;
        const QPointF b = targets[i] - to;
        dot += a.x() * b.x() + a.y() * b.y();
        cross += a.x() * b.y() - a.y() * b.x();
    }
    // Using atan2 keeps the full circle of angles apart. The result is a pure turn and never a
    // reflection, so a solution that came out mirrored would not match the reference.
    const double angle = std::atan2(cross, dot);
    QVector<QPointF> out;
    for (const QPointF &p : points) {
        const QPointF a = p - from;
        out.append(QPointF(std::cos(angle) * a.x() - std::sin(angle) * a.y(),
                           std::sin(angle) * a.x() + std::cos(angle) * a.y())
                   + to);
    }
    return out;
}

// The installer's arrangement: the truth turned and shifted (about the pivot when given),
// each anchor a little off.
QPointF arranged(int i, const QPointF *pivot)
{
    const QPointF p = roomPoint(i);
    // In radians, about 17 degrees.
    const double angle = 0.3;
    // Without a pivot the turn goes around a point near the middle of the room, and the shift is
    // added afterwards.
    const QPointF centre = pivot ? *pivot : QPointF(10000, 7000);
    const QPointF a = p - centre;
    const QPointF turned(std::cos(angle) * a.x() - std::sin(angle) * a.y(),
                         std::sin(angle) * a.x() + std::cos(angle) * a.y());
    // With a pivot there is no shift, since the locked anchor has to stay where it is. The last
    // term moves each anchor by -100 to 99 mm on each axis, fixed by its index: anchor 3 gets 111
    // - 100 = 11 and 159 - 100 = 59.
    return turned + centre + (pivot ? QPointF() : QPointF(1500, -800)) + QPointF((i * 37) % 200 - 100, (i * 53) % 200 - 100);
}

struct ErrorStats
{
    double rms = 0;
    double largest = 0;
};

ErrorStats errorsAgainst(const QVector<QPointF> &solved, const QVector<QPointF> &reference, const QVector<bool> &locked)
{
    // While the loop runs, rms holds the sum of squares and becomes a root mean square only at the
    // end. Errors of 30 and 40 mm sum to 2500, and the root of 1250 is about 35.4 mm.
    ErrorStats stats;
    int count = 0;
    for (int i = 0; i < solved.size(); ++i) {
        // Locked anchors are given, not solved, so counting them would distort the mean.
        if (locked[i])
            continue;
        const double error = std::hypot(solved[i].x() - reference[i].x(), solved[i].y() - reference[i].y());
        stats.rms += error * error;
        stats.largest = std::max(stats.largest, error);
        ++count;
    }
    // With every anchor locked nothing is counted, and the result is 0 instead of a division by
    // zero.
    stats.rms = count ? std::sqrt(stats.rms / count) : 0;
    return stats;
}

QVector<QPointF> solvedPositions(const WinLocCalculator &calculator, const WinLocHall &hall)
{
    QVector<QPointF> out;
    // Follows the order of hall.macs, so index i of the result belongs to the same anchor as index
    // i of hall.truth and hall.locked.
    for (const QString &mac : hall.macs) {
        const Device device = calculator.devices().value(mac);
        out.append(QPointF(device.x, device.y));
    }
    return out;
}

} // namespace

class TestWinLocSolver : public QObject
{
    Q_OBJECT

private slots:
    void smallRoom_data();
    void smallRoom();
    void refusals_data();
    void refusals();
    void generatedHalls_data();
    void generatedHalls();
    void hostileInput_data();
    void hostileInput();
};

void TestWinLocSolver::smallRoom_data()
{
    QTest::addColumn<QList<int>>("locked");
    // The rows cover the different degrees of freedom: two or three locked anchors tie the layout
    // to the room, one leaves a turn about it, and none leaves both turn and shift open.
    QTest::newRow("three locked") << QList<int>{0, 2, 7};
    QTest::newRow("two locked") << QList<int>{0, 5};
    QTest::newRow("one locked") << QList<int>{4};
    QTest::newRow("none locked") << QList<int>{};
}

void TestWinLocSolver::smallRoom()
{
    QFETCH(QList<int>, locked);
    // Kept in a local variable because pivot points to it. With any other number of locked anchors
    // pivot is null, and the helpers then use a shift as well.
    const QPointF pivotPoint = locked.size() == 1 ? roomPoint(locked.first()) : QPointF();
    const QPointF *pivot = locked.size() == 1 ? &pivotPoint : nullptr;
    WinLocCalculator calculator;
    QVector<QPointF> hints;
    for (int i = 0; i < 8; ++i) {
        Device device;
        device.mac = macOf(i);
        device.z = kRoom[i][2];
        device.locked = locked.contains(i);
        // Two anchors stay out of the run: neither locked nor selected.
        device.selected = !device.locked && i != kOut;
        // Among the anchors taking part, just the locked ones are given their true position. The
        // sought ones keep the default and offer the solver nothing but a hint.
        if (device.locked) {
            device.x = kRoom[i][0];
            device.y = kRoom[i][1];
        }
        // A recognisable position that has nothing to do with the room, so that the later check
        // can tell that the solver left this anchor alone.
        if (i == kOut) {
            device.x = 111;
            device.y = 222;
        }
        // With two or more locked the hints are the truth a little off (on the true side);
        // with fewer the installer's arrangement is turned and shifted.
        const QPointF hint = locked.size() >= 2 ? roomPoint(i) + QPointF(300, -200) : arranged(i, pivot);
        hints.append(device.locked ? roomPoint(i) : hint);
        // The conversion cuts off fractions, while hints keeps the full value for the fit. The
        // difference is below 1 mm and far inside the tolerance.
        device.hintX = int(hints.last().x());
        device.hintY = int(hints.last().y());
        calculator.appendDevice(device);
    }
    for (int a = 0; a < 8; ++a) {
        for (int b = a + 1; b < 8; ++b) {
            // Ranges are exact apart from rounding to whole millimetres. Between anchors 0 and 1,
            // the differences 9000, 500 and 500 give 9027.7 and so 9028. Pairs more than 12 m
            // apart get none, such as 0 and 2, which are 18 m apart in x alone.
            const double real = distance3d(roomPoint(a), kRoom[a][2], roomPoint(b), kRoom[b][2]);
            if (real <= 12000)
                calculator.appendRange({macOf(a), macOf(b), int(std::lround(real)), 20});
        }
    }
    QVERIFY2(calculator.solve(), qPrintable(calculator.errors().isEmpty()
                                                ? QString()
                                                : WinLocCalculatorBase::displayError(calculator.errors().first())));
    QVERIFY(calculator.errors().isEmpty());

    // The reference: the truth itself, or with fewer than two locked the truth carried by the
    // rigid motion that best fits it to the installer's arrangement.
    QVector<QPointF> truth, targets;
    // Lists the indexes of the anchors to be placed. Entry k of truth, targets and later reference
    // belongs to anchor sought[k], not to anchor k.
    QList<int> sought;
    for (int i = 0; i < 8; ++i) {
        if (!locked.contains(i) && i != kOut) {
            sought.append(i);
            truth.append(roomPoint(i));
            targets.append(hints[i]);
        }
    }
    const QVector<QPointF> reference = locked.size() >= 2 ? truth : bestRigidFit(truth, targets, pivot);
    const double tolerance = locked.size() >= 2 ? 10 : 20;
    QHash<int, QPointF> solved;
    for (int i = 0; i < 8; ++i) {
        const Device device = calculator.devices().value(macOf(i));
        solved.insert(i, QPointF(device.x, device.y));
        if (locked.contains(i)) {
            // Locked anchors must come back exactly as given, with no tolerance.
            QCOMPARE(solved[i], roomPoint(i));
            QVERIFY(device.selected == false);
        }
    }
    QCOMPARE(solved[kOut], QPointF(111, 222));
    QVERIFY(!calculator.devices().value(macOf(kOut)).selected);
    for (int k = 0; k < sought.size(); ++k) {
        // The one index k serves both lists, but the solved positions are looked up by the
        // anchor's own number.
        const QPointF off = solved[sought[k]] - reference[k];
        QVERIFY2(std::hypot(off.x(), off.y()) <= tolerance,
                 qPrintable(QStringLiteral("anchor %1 off by %2 mm").arg(sought[k]).arg(std::hypot(off.x(), off.y()))));
        QVERIFY(calculator.devices().value(macOf(sought[k])).selected);
    }
    // Every range among the placed anchors is met.
    for (const WinLocCalculatorBase::Range &range : calculator.ranges()) {
        const int a = range.mac_a.right(1).toInt();
        const int b = range.mac_b.right(1).toInt();
        if (a == kOut || b == kOut)
            continue;
        // Distances do not change when a layout is turned or shifted, so this check holds in all
        // four rows without using the reference.
        const double fitted = distance3d(solved[a], kRoom[a][2], solved[b], kRoom[b][2]);
        QVERIFY2(std::abs(fitted - range.range) <= 20, qPrintable(QStringLiteral("range %1-%2").arg(a).arg(b)));
    }
}

void TestWinLocSolver::refusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("argument");
    // An empty argument means that arg1 of the error is not compared.
    QTest::newRow("no devices") << "no devices" << int(WinLocCalculatorBase::DeviceInfoMissing) << "";
    QTest::newRow("no ranges") << "no ranges" << int(WinLocCalculatorBase::NoRanges) << "";
    QTest::newRow("nothing selected") << "nothing selected" << int(WinLocCalculatorBase::NoAnchorSelected) << "";
    QTest::newRow("one range, reported") << "one range" << int(WinLocCalculatorBase::NotEnoughLockedRanges)
                                         << "00AA00000009";
    QTest::newRow("one range, no report") << "one range, listed" << int(WinLocCalculatorBase::NotEnoughRanges)
                                          << "00AA00000009";
    QTest::newRow("ranges contradict") << "contradiction" << int(WinLocCalculatorBase::ShapeFailed) << "";
}

void TestWinLocSolver::refusals()
{
    QFETCH(QString, situation);
    QFETCH(int, code);
    QFETCH(QString, argument);
    WinLocCalculator calculator;
    if (situation != "no devices") {
        // Three locked anchors and a sought one (9) in the middle.
        const QList<QPoint> fixed{{0, 0}, {6000, 0}, {0, 6000}};
        for (int i = 0; i < 3; ++i)
            calculator.appendDevice({macOf(i), fixed[i].x(), fixed[i].y(), 3000, true, false, 0, 0});
        // The sought anchor is hinted at (2000, 2000), and all heights are equal. From there it is
        // 2828 mm to the corner at (0, 0) and 4472 mm to each of the other two, which are the
        // consistent lengths used below.
        calculator.appendDevice({"00AA00000009", 0, 0, 3000, false, situation != "nothing selected", 2000, 2000});
        if (situation != "no ranges") {
            calculator.appendRange({macOf(0), "00AA00000009", 2828, 20});
            // The row with nothing selected gets all three consistent ranges, so the missing
            // selection is its only obstacle. In the contradiction, 2828 mm from anchor 0 allows
            // at most 6000 + 2828 = 8828 mm to anchor 1, far short of 15000.
            if (situation == "nothing selected" || situation == "contradiction") {
                // In a contradiction no place is near 0 and far from 1 at once.
                calculator.appendRange({macOf(1), "00AA00000009", situation == "contradiction" ? 15000 : 4472, 20});
                calculator.appendRange({macOf(2), "00AA00000009", 4472, 20});
            }
        }
        // Added in every row that has devices. In the row without ranges it is the only entry, so
        // a list holding nothing but a zero length still has to count as having no ranges.
        calculator.appendRange({macOf(0), macOf(1), 0, 20}); // never usable
        // The ranges are the same as in the other row with one range; listing the anchor in a
        // cluster is all that changes the expected code.
        if (situation == "one range, listed")
            calculator.appendCluster(1, {"00AA00000009"});
    }
    // A copy taken before solving, because a refused run has to leave every position as it was.
    const auto before = calculator.devices();
    QVERIFY(!calculator.solve());
    QVERIFY(!calculator.errors().isEmpty());
    QCOMPARE(calculator.errors().first().code, code);
    if (!argument.isEmpty())
        QCOMPARE(calculator.errors().first().arg1.toString(), argument);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const Device after = calculator.devices().value(it.key());
        QCOMPARE(QPoint(after.x, after.y), QPoint(it->x, it->y));
    }
}

void TestWinLocSolver::generatedHalls_data()
{
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("outliers");
    QTest::newRow("exact ranges") << 0.0 << 0.0;
    QTest::newRow("sigma 50 mm") << 50.0 << 0.0;
    QTest::newRow("sigma 100 mm") << 100.0 << 0.0;
    QTest::newRow("sigma 50 mm, 5 % outliers") << 50.0 << 0.05;
}

void TestWinLocSolver::generatedHalls()
{
    QFETCH(double, sigma);
    QFETCH(double, outliers);
    // Collected over all seeds for the log line at the end; the checks themselves are made seed by
    // seed.
    ErrorStats worstSolved, worstFloor;
    // Fixed seeds make a failure repeatable, and the seed is part of the failure messages.
    for (quint32 seed = 1; seed <= 10; ++seed) {
        WinLocHall::Options options;
        options.sigmaMm = sigma;
        options.outlierShare = outliers;
        options.seed = seed;
        const WinLocHall hall = WinLocHall::generate(options);
        WinLocCalculator calculator;
        hall.fill(calculator);
        QVERIFY2(calculator.solve(), qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(
                                         calculator.errors().isEmpty()
                                             ? QString()
                                             : WinLocCalculatorBase::displayError(calculator.errors().first()))));
        const QVector<QPointF> solved = solvedPositions(calculator, hall);
        const ErrorStats againstTruth = errorsAgainst(solved, hall.truth, hall.locked);
        // With noisy ranges even a perfect solver cannot hit the truth, so this solution serves as
        // the yardstick for what the data allow.
        const QVector<QPointF> floor = hall.floorSolution(outliers > 0);
        const ErrorStats floorAgainstTruth = errorsAgainst(floor, hall.truth, hall.locked);
        worstSolved.rms = std::max(worstSolved.rms, againstTruth.rms);
        worstSolved.largest = std::max(worstSolved.largest, againstTruth.largest);
        worstFloor.rms = std::max(worstFloor.rms, floorAgainstTruth.rms);
        worstFloor.largest = std::max(worstFloor.largest, floorAgainstTruth.largest);
        const QString where = QStringLiteral("seed %1").arg(seed);
        // Three standards apply. Exact ranges must lead to within 10 mm of the truth; noisy ones
        // must lead to within 25 mm of the floor solution; with outliers the overall error may
        // reach 1.5 times that of the floor, so 60 mm where the floor has 40.
        if (sigma == 0) {
            QVERIFY2(againstTruth.largest <= 10, qPrintable(where));
        } else if (outliers == 0) {
            QVERIFY2(errorsAgainst(solved, floor, hall.locked).largest <= 25, qPrintable(where));
        } else {
            QVERIFY2(againstTruth.rms <= 1.5 * floorAgainstTruth.rms,
                     qPrintable(QStringLiteral("%1: rms %2 mm, floor without outliers %3 mm")
                                    .arg(where)
                                    .arg(againstTruth.rms)
                                    .arg(floorAgainstTruth.rms)));
        }
    }
    qInfo().noquote() << QStringLiteral("worst of 10 seeds: solver rms %1 mm, largest %2 mm; floor rms %3 mm, "
                                        "largest %4 mm")
                             .arg(worstSolved.rms, 0, 'f', 1)
                             .arg(worstSolved.largest, 0, 'f', 1)
                             .arg(worstFloor.rms, 0, 'f', 1)
                             .arg(worstFloor.largest, 0, 'f', 1);
}

void TestWinLocSolver::hostileInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("duplicate and self ranges") << "duplicates";
    QTest::newRow("ranges of 0 and 1e9 mm") << "extremes";
    QTest::newRow("all anchors at one point") << "one point";
}

void TestWinLocSolver::hostileInput()
{
    QFETCH(QString, kind);
    WinLocHall::Options options;
    options.anchors = 12;
    const WinLocHall hall = WinLocHall::generate(options);
    WinLocCalculator calculator;
    hall.fill(calculator);
    if (kind == "duplicates") {
        for (const WinLocHall::Measured &range : hall.ranges) {
            // The ends are swapped on purpose: a second measurement of a pair has to be recognised
            // whichever end comes first. The line after it adds a range from an anchor to itself.
            calculator.appendRange({hall.macs[range.b], hall.macs[range.a], range.range + 40, 10});
            calculator.appendRange({hall.macs[range.a], hall.macs[range.a], 5000, 10});
        }
    } else if (kind == "extremes") {
        // These come on top of the hall's valid ranges and cover zero, a huge length and a
        // negative one.
        calculator.appendRange({hall.macs[1], hall.macs[2], 0, 0});
        calculator.appendRange({hall.macs[3], hall.macs[4], 1000000000, 0});
        calculator.appendRange({hall.macs[5], hall.macs[6], -7, -3});
    } else {
        for (const QString &mac : hall.macs) {
            Device device = calculator.devices().value(mac);
            // Position and hint both become zero for every anchor, locked or not, while the ranges
            // that fill() added still have their real lengths.
            device.x = device.y = device.hintX = device.hintY = 0;
            calculator.appendDevice(device);
        }
        calculator.appendRange({hall.macs[0], hall.macs[1], 1, 1});
    }
    const bool solved = calculator.solve();
    // Either outcome is accepted, but a refusal has to give a reason.
    QVERIFY(solved || !calculator.errors().isEmpty());
    for (const Device &device : calculator.devices()) {
        // The limit lies just below the largest int, 2147483647. Widening to 64 bits first matters
        // because the absolute value of the smallest int does not fit into an int.
        QVERIFY(std::abs(qint64(device.x)) <= 2000000000);
        QVERIFY(std::abs(qint64(device.y)) <= 2000000000);
    }
    if (kind == "duplicates") {
        // The merged pairs average to 20 mm long: still a fit, well within the truth.
        QVERIFY(solved);
        QVERIFY(errorsAgainst(solvedPositions(calculator, hall), hall.truth, hall.locked).largest <= 60);
    }
    // The same input gives the same output.
    WinLocCalculator again;
    for (const Device &device : calculator.devices()) {
        Device original = device;
        // A successful run has written its result into x and y, so these are reset for the sought
        // anchors. Otherwise the second run would start from the answer of the first.
        if (!original.locked && original.selected && solved) {
            original.x = 0;
            original.y = 0;
        }
        again.appendDevice(original);
    }
    for (const WinLocCalculatorBase::Range &range : calculator.ranges())
        again.appendRange(range);
    QCOMPARE(again.solve(), solved);
    if (solved) {
        for (const Device &device : calculator.devices()) {
            const Device other = again.devices().value(device.mac);
            // Compared exactly and without a tolerance, so any dependence on something outside the
            // input would show up here.
            QCOMPARE(QPoint(other.x, other.y), QPoint(device.x, device.y));
        }
    }
}

MORVANDE_TEST_MAIN(TestWinLocSolver)
#include "tst_winlocsolver.moc"
