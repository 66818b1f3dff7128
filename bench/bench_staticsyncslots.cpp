// Time of the static sync-slot calculation with the neighbour-list method.
//
// 30, 120 and 300 distributors on a square grid 20 m apart, among masters (one in twelve)
// and twice as many clients; each anchor hears its neighbours up to 45 m away with LQI 50.
// Method 2 at 80 m. Printed: the time to build the distributor matrix, the time from the
// search's start to its first (first-fit) result, the whole search with its number of steps.
// The floor, measured in the same run, is the class's one-pass first-fit calc() on the same
// input plus the one-microsecond sleep every search step makes, measured here, times the
// steps the first result takes (one per distributor and one more). Goal: matrix plus first
// result within 2x the floor. Then the stop latency (from stop() until the run has ended) on
// a search that would run long, against the mean time of one search step of the same run:
// goal at most 100x.

#include "document/anchor.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "support/benchtiming.h"
#include "support/syncanchors.h"
#include "support/testenvironment.h"
#include "sync/staticsyncslots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>
#include <QThread>

#include <cmath>

namespace {

constexpr int kSpacingMm = 20000;
constexpr int kHearMm = 45000;
constexpr int kMinDistanceMm = 80000;
constexpr double kGoalRatio = 2.0;
constexpr double kGoalStop = 100.0;

struct Layout
{
    std::unique_ptr<Document> document;
    QJsonDocument store;
};

Layout makeLayout(int distributors)
{
    const int total = distributors * 3 + distributors / 4 + 1;
    const int side = int(std::ceil(std::sqrt(double(total))));
    QList<SyncAnchor> anchors;
    int made = 0;
    for (int i = 0; made < distributors || anchors.size() < total; ++i) {
        const int role = i % 12 == 0 ? 2 : (i % 3 == 1 && made < distributors ? 1 : 0);
        if (role == 1)
            ++made;
        anchors.append({QStringLiteral("A%1").arg(i), i + 1, role, -1, double((i % side) * kSpacingMm),
                        double((i / side) * kSpacingMm)});
    }
    QJsonArray elements;
    for (const SyncAnchor &anchor : qAsConst(anchors)) {
        QList<QPair<int, QJsonValue>> links;
        for (const SyncAnchor &other : qAsConst(anchors)) {
            if (other.id != anchor.id && std::hypot(other.x - anchor.x, other.y - anchor.y) <= kHearMm)
                links.append({other.id, 50});
        }
        elements.append(SyncAnchors::heard(anchor.name, anchor.id, links));
    }
    return {SyncAnchors::build(anchors), SyncAnchors::store(elements)};
}

std::unique_ptr<StaticSyncSlots> fed(const Layout &layout)
{
    auto calculation = std::make_unique<StaticSyncSlots>(nullptr, layout.document->getNodesModel()->getAnchors(),
                                                         QList<Anchor *>());
    calculation->setMethod(StaticSyncSlots::NeighborsDistributors);
    calculation->setMinDistance(kMinDistanceMm);
    calculation->setMaxLQI(5);
    calculation->addNeighbors(layout.store);
    return calculation;
}

double sleepCostNs()
{
    constexpr int kSleeps = 2000;
    return double(bestOfRoundsNs(3, [] {
               for (int i = 0; i < kSleeps; ++i)
                   QThread::usleep(1);
           }))
        / kSleeps;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    registerDocumentMetaTypes();
    QTextStream out(stdout);

    const double sleepNs = sleepCostNs();
    out << "one usleep(1): " << sleepNs / 1000 << " us\n";
    bool goalMet = true;
    double meanStepNs = 0;
    for (const int distributors : {30, 120, 300}) {
        const Layout layout = makeLayout(distributors);
        const int rounds = 3;

        const qint64 calcNs = bestOfRoundsNs(rounds, [&] { fed(layout)->calc(); });
        const double floorNs = calcNs + sleepNs * (distributors + 1);

        qint64 matrixNs = 0;
        qint64 firstNs = 0;
        qint64 searchNs = 0;
        qint64 steps = 0;
        int lines = 0;
        matrixNs = bestOfRoundsNs(rounds, [&] {
            auto calculation = fed(layout);
            calculation->initDistributorMatrix();
        });
        firstNs = std::numeric_limits<qint64>::max();
        for (int round = 0; round < rounds; ++round) {
            auto calculation = fed(layout);
            calculation->initDistributorMatrix();
            QElapsedTimer timer;
            timer.start();
            calculation->calcResult();
            searchNs = timer.nsecsElapsed();
            firstNs = std::min(firstNs, calculation->firstResultNs());
            steps = calculation->searchCalls();
            lines = calculation->resultCount();
        }
        const double ratio = (matrixNs + firstNs) / floorNs;
        meanStepNs = double(searchNs) / std::max<qint64>(steps, 1);
        out << "distributors: " << distributors << "  anchors: " << layout.document->getNodesModel()->getAnchors().size()
            << "  lines: " << lines << '\n';
        out << "  matrix: " << matrixNs / 1e6 << " ms, first result: " << firstNs / 1e6 << " ms, whole search: "
            << searchNs / 1e6 << " ms in " << steps << " steps\n";
        out << "  floor (calc() " << calcNs / 1e6 << " ms + sleeps): " << floorNs / 1e6 << " ms, ratio " << ratio
            << "  goal (within " << kGoalRatio << "x): " << (ratio <= kGoalRatio ? "met" : "MISSED") << '\n';
        goalMet = goalMet && ratio <= kGoalRatio;
        out.flush();
    }

    // A search stopped half way: 3,000 distributors in one spot need a line each, and first
    // fit alone takes 3,000 steps. The matrix is built first, so the stop meets the search.
    QList<SyncAnchor> anchors{{"M", 1, 2}};
    for (int i = 0; i < 3000; ++i)
        anchors.append({QStringLiteral("D%1").arg(i), 100 + i, 1, -1, 0, 0});
    const Layout crowd{SyncAnchors::build(anchors), QJsonDocument()};
    auto calculation = fed(crowd);
    calculation->setMethod(StaticSyncSlots::Distance);
    calculation->initDistributorMatrix();
    QThread *search = QThread::create([&] { calculation->calcResult(); });
    QElapsedTimer running;
    running.start();
    search->start();
    QThread::msleep(60);
    QElapsedTimer stopping;
    stopping.start();
    calculation->stop();
    search->wait();
    const qint64 latencyNs = stopping.nsecsElapsed();
    const qint64 steps = calculation->searchCalls();
    delete search;
    const bool stoppedEarly = calculation->resultCount() == 0;
    const double stepNs = double(running.nsecsElapsed()) / std::max<qint64>(steps, 1);
    const double stopRatio = latencyNs / stepNs;
    out << "stop latency: " << latencyNs / 1000.0 << " us after " << steps << " steps; mean step " << stepNs / 1000.0
        << " us (this run), " << meanStepNs / 1000.0 << " us (300 distributors); ratio " << stopRatio
        << "  goal (at most " << kGoalStop << "x): " << (stoppedEarly && stopRatio <= kGoalStop ? "met" : "MISSED")
        << '\n';
    goalMet = goalMet && stoppedEarly && stopRatio <= kGoalStop;
    return goalMet ? 0 : 1;
}
