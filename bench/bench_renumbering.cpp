// Time of renumbering a schedule's slots by graph colouring.
//
// 600 anchors on a 30 x 20 grid 12 m apart carry 300, 1,200 and 3,000 connectors: 1D ones
// along a serpentine through the grid (each anchor to the next, then to the one after next,
// and so on) alternating with 0D ones on single anchors, renumbered at a radius of 70 m. The
// floor, measured in the same run, is building the connector adjacency once: every pair of
// connectors tested through the adjacent-anchor set, as isAdjacent does. The ratio is the
// figure to watch; at 1,200 connectors the renumbering should stay within 10x the floor.
// Every result is checked: adjacent connectors never share a colour.

#include "autoschedule/schedulerenumberer.h"
#include "document/tdoascheduleitem.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kColumns = 30;
constexpr int kRows = 20;
constexpr int kSpacingMm = 12000;
constexpr int kRadiusM = 70;
constexpr int kGoalCount = 1200;
constexpr double kGoalRatio = 10.0;

using Connector = ScheduleRenumberer::Connector;

QHash<QString, ScheduleRenumberer::Anchor> makeGrid(QVector<QString> &serpentine)
{
    QHash<QString, ScheduleRenumberer::Anchor> anchors;
    for (int row = 0; row < kRows; ++row) {
        for (int step = 0; step < kColumns; ++step) {
            const int column = row % 2 == 0 ? step : kColumns - 1 - step;
            const QString uid = QStringLiteral("anchor-%1-%2").arg(row).arg(column);
            anchors.insert(uid, ScheduleRenumberer::makeAnchor(uid, column * kSpacingMm, row * kSpacingMm));
            serpentine.append(uid);
        }
    }
    return anchors;
}

QList<Connector> makeConnectors(const QHash<QString, ScheduleRenumberer::Anchor> &anchors,
                                const QVector<QString> &serpentine, std::vector<TDOAScheduleItem> &items)
{
    QList<Connector> linear;
    for (int stride = 1; linear.size() < int(items.size()); ++stride) {
        for (int i = 0; i + stride < serpentine.size(); ++i) {
            Connector connector;
            connector.dimension = 1;
            connector.source = anchors.value(serpentine.at(i));
            connector.destination = anchors.value(serpentine.at(i + stride));
            linear.append(connector);
        }
    }
    QList<Connector> connectors;
    int nextLinear = 0;
    int nextSingle = 0;
    while (connectors.size() < int(items.size())) {
        const bool single = connectors.size() % 2 == 1 && nextSingle < serpentine.size();
        Connector connector;
        if (single) {
            connector.dimension = 0;
            connector.source = anchors.value(serpentine.at(nextSingle++));
            connector.destination = connector.source;
        } else {
            connector = linear.at(nextLinear++);
        }
        connector.item = &items[connectors.size()];
        connectors.append(connector);
    }
    return connectors;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QVector<QString> serpentine;
    const QHash<QString, ScheduleRenumberer::Anchor> anchors = makeGrid(serpentine);
    out << "anchors: " << anchors.size() << " (" << kColumns << " x " << kRows << ", " << kSpacingMm / 1000
        << " m apart), radius " << kRadiusM << " m\n";

    bool goalMet = true;
    double previousMs = 0.0;
    for (const int count : {300, 1200, 3000}) {
        std::vector<TDOAScheduleItem> items(count);
        const QList<Connector> connectors = makeConnectors(anchors, serpentine, items);
        const int rounds = count > 2000 ? 2 : 4;

        // Floor: the adjacency of every connector pair through the anchor-pair set.
        ScheduleRenumberer prepared(anchors, connectors);
        prepared.calculateRadii(kRadiusM);
        prepared.calculateDegrees();
        std::vector<char> adjacency(size_t(count) * count, 0);
        const qint64 floorNs = bestOfRoundsNs(rounds, [&] {
            for (int i = 0; i < count; ++i) {
                for (int j = i + 1; j < count; ++j) {
                    const char adjacent = prepared.isAdjacent(connectors.at(i), connectors.at(j)) ? 1 : 0;
                    adjacency[size_t(i) * count + j] = adjacent;
                    adjacency[size_t(j) * count + i] = adjacent;
                }
            }
        });

        QList<Connector> coloured;
        int colours = 0;
        const qint64 renumberNs = bestOfRoundsNs(rounds, [&] {
            ScheduleRenumberer renumberer(anchors, connectors);
            renumberer.run(kRadiusM);
            coloured = renumberer.getConnectors();
        });

        // Adjacent connectors never share a colour.
        QHash<const TDOAScheduleItem *, int> indexOf;
        for (int i = 0; i < count; ++i)
            indexOf.insert(connectors.at(i).item, i);
        QHash<int, QList<int>> byColour;
        for (const Connector &connector : qAsConst(coloured)) {
            byColour[connector.colour].append(indexOf.value(connector.item));
            colours = std::max(colours, connector.colour + 1);
        }
        bool valid = coloured.size() == count;
        for (const QList<int> &members : qAsConst(byColour)) {
            for (int a = 0; a < members.size() && valid; ++a) {
                for (int b = a + 1; b < members.size() && valid; ++b)
                    valid = !adjacency[size_t(members.at(a)) * count + members.at(b)];
            }
        }

        const double floorMs = floorNs / 1e6;
        const double renumberMs = renumberNs / 1e6;
        const double ratio = renumberMs / std::max(floorMs, 1e-6);
        out << "connectors: " << count << "  colours: " << colours << "  colouring "
            << (valid ? "valid" : "INVALID") << '\n';
        out << "  renumbering: " << renumberMs << " ms, floor (pairwise adjacency): " << floorMs
            << " ms, ratio " << ratio << '\n';
        if (previousMs > 0)
            out << "  growth from the previous size: " << renumberMs / previousMs << "x\n";
        previousMs = renumberMs;
        if (!valid)
            goalMet = false;
        if (count == kGoalCount) {
            out << "  goal (within " << kGoalRatio << "x the floor): " << (ratio <= kGoalRatio ? "met" : "MISSED")
                << '\n';
            goalMet = goalMet && ratio <= kGoalRatio;
        }
        out.flush();
    }
    return goalMet ? 0 : 1;
}
