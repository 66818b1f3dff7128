// Solve time of the self-localisation solver on generated halls, against the floor of one
// Gauss-Newton iteration (Jacobian, normal equations, their solution) over the same devices
// and ranges, measured in the same run.
//
// Halls of 10, 50, 100 and 200 sought anchors plus 10 locked ones on a jittered 7 m grid,
// about 15 ranges per anchor, sigma 50 mm, hints 0.5 m off. The goal: the solve stays within
// 30x the floor at every size.

#include "support/benchtiming.h"
#include "support/winlochall.h"
#include "winloc/winloccalculator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    bool withinGoal = true;
    for (int sought : {10, 50, 100, 200}) {
        WinLocHall::Options options;
        options.anchors = sought + 10;
        options.locked = 10;
        options.sigmaMm = 50;
        options.reachMm = 15500;
        options.seed = quint32(sought);
        const WinLocHall hall = WinLocHall::generate(options);
        bool solved = true;
        const qint64 solveNs = bestOfRoundsNs(5, [&] {
            WinLocCalculator calculator;
            hall.fill(calculator);
            solved = calculator.solve() && solved;
        });
        const qint64 floorNs = bestOfRoundsNs(5, [&] { hall.oneGaussNewtonIteration(); });
        const double ratio = double(solveNs) / double(std::max<qint64>(floorNs, 1));
        withinGoal = withinGoal && ratio <= 30;
        out << QStringLiteral("%1 sought + 10 locked, %2 ranges: solve %3 ms, one Gauss-Newton iteration %4 ms, "
                              "ratio %5 (goal <= 30)%6\n")
                   .arg(sought)
                   .arg(hall.ranges.size())
                   .arg(solveNs / 1e6, 0, 'f', 2)
                   .arg(floorNs / 1e6, 0, 'f', 2)
                   .arg(ratio, 0, 'f', 1)
                   .arg(solved ? QString() : QStringLiteral(" - NOT SOLVED"));
        out.flush();
    }
    return withinGoal ? 0 : 1;
}
