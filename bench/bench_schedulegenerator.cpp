// Time of drafting the connectors of one corridor (1D coverage layer), as the coverage editor
// does on the GUI thread while a layer is dragged.
//
// 1,000, 5,000 and 20,000 anchors lie at random (fixed seed) in a 1 km x 30 m strip of one
// area; a wavy corridor of 200 points, 10 m wide, runs along the strip and holds about a
// third of them. The draft reads the anchors from the document, keeps those inside the
// corridor and chains them. The floor, measured in the same run on the same anchors, is
// getAnchorsWithinZone alone, the point-in-polygon test every draft needs. The ratio is the
// figure to watch; at 5,000 anchors the draft should stay within 3x the floor.

#include "autoschedule/schedulegenerator.h"
#include "document/coveragelayer.h"
#include "support/autoschedulefixture.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTextStream>

#include <cmath>

namespace {

constexpr int kLengthMm = 1000000;
constexpr int kStripHalfWidthMm = 15000;
constexpr int kCorridorHalfWidthMm = 5000;
constexpr int kCorridorPoints = 200;
constexpr int kGoalCount = 5000;
constexpr double kGoalRatio = 3.0;
const QString kArea = QStringLiteral("strip");

// The corridor's centre line wanders up and down by 8 m.
int centreY(int x)
{
    return int(std::lround(8000.0 * std::sin(x / 40000.0)));
}

CoverageLayer makeCorridor()
{
    QList<QPoint> points;
    const int half = kCorridorPoints / 2;
    for (int i = 0; i < half; ++i) {
        const int x = int(qint64(kLengthMm) * i / (half - 1));
        points.append(QPoint(x, centreY(x) - kCorridorHalfWidthMm));
    }
    for (int i = half - 1; i >= 0; --i) {
        const int x = int(qint64(kLengthMm) * i / (half - 1));
        points.append(QPoint(x, centreY(x) + kCorridorHalfWidthMm));
    }
    CoverageLayer layer;
    layer.insert(QStringLiteral("type"), QStringLiteral("1D"));
    layer.insert(QStringLiteral("sublocation_uid"), kArea);
    layer.setPositions(points);
    layer.setRibbon({{0, 0}, {kLengthMm, 0}});
    layer.setMargin(1000);
    return layer;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QTextStream out(stdout);

    const CoverageLayer corridor = makeCorridor();
    const QList<QPoint> zone = corridor.getPositions();
    out << "corridor: " << zone.size() << " points, " << kLengthMm / 1000 << " m long, "
        << 2 * kCorridorHalfWidthMm / 1000 << " m wide\n";

    bool goalMet = true;
    double previousMs = 0.0;
    for (const int count : {1000, 5000, 20000}) {
        AutoScheduleFixture fixture;
        QRandomGenerator random(20240601u + count);
        for (int i = 0; i < count; ++i) {
            const int x = int(random.bounded(kLengthMm + 1));
            const int y = int(random.bounded(2 * kStripHalfWidthMm + 1)) - kStripHalfWidthMm;
            fixture.addAnchor(QStringLiteral("anchor-%1").arg(i), x, y, kArea);
        }
        const QList<ScheduleGenerator::Anchor> candidates = ScheduleGenerator::getSublocationAnchors(kArea);
        const int rounds = count > 10000 ? 3 : 5;

        int inside = 0;
        const qint64 floorNs = bestOfRoundsNs(rounds, [&] {
            inside = ScheduleGenerator::getAnchorsWithinZone(candidates, zone).size();
        });
        ScheduleGenerator::Schedule draft;
        const qint64 draftNs = bestOfRoundsNs(rounds, [&] { draft = ScheduleGenerator::generate1DSchedule(corridor); });

        const double floorMs = floorNs / 1e6;
        const double draftMs = draftNs / 1e6;
        const double ratio = draftMs / std::max(floorMs, 1e-6);
        const bool consistent = draft.anchors.size() == inside;
        out << "anchors: " << count << "  inside: " << inside << "  connectors: " << draft.connectors.size()
            << (consistent ? "" : "  (draft anchors DIFFER from the floor's)") << '\n';
        out << "  draft: " << draftMs << " ms, floor (getAnchorsWithinZone): " << floorMs << " ms, ratio " << ratio
            << '\n';
        if (previousMs > 0)
            out << "  growth from the previous size: " << draftMs / previousMs << "x\n";
        previousMs = draftMs;
        goalMet = goalMet && consistent;
        if (count == kGoalCount) {
            out << "  goal (within " << kGoalRatio << "x the floor): " << (ratio <= kGoalRatio ? "met" : "MISSED")
                << '\n';
            goalMet = goalMet && ratio <= kGoalRatio;
        }
        out.flush();
    }
    return goalMet ? 0 : 1;
}
