// Time of a whole schedule verification (the seven rules, from the start of the run to its
// end), as the verify module runs it under its progress dialog.
//
// 1,000 anchors stand on a 40 x 25 grid 12 m apart in one area with one 2D coverage layer
// over all of them; 500, 2,000 and 5,000 connectors join each anchor to a neighbour a few
// grid places further on, with the slots 1A to 20A used in turn, so every connector shares
// its slot with one in twenty others. The progress signals go to a receiver on the GUI
// thread, as they go to the dialog. The floor, measured in the same run on the same
// schedule, is the least a shared-slot check must do: a plain double loop over all pairs of
// connectors comparing their slot numbers and sections, each read once beforehand. The
// ratio is the figure to watch; at 5,000 connectors the run should stay within 3x the floor.

#include "autoschedule/autoscheduleverifymodule.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/benchtiming.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QTextStream>

#include <vector>

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kSpacingMm = 12000;
constexpr int kSlotsInTurn = 20;
constexpr int kGoalCount = 5000;
constexpr double kGoalRatio = 3.0;

// Pairs of connectors that share a slot, counted from numbers and sections read once.
qint64 sharedSlotPairs(const TDOASchedule &schedule)
{
    const QList<TDOAScheduleItem *> &items = schedule.getItems();
    std::vector<int> numbers;
    std::vector<ushort> sections;
    numbers.reserve(size_t(items.size()));
    sections.reserve(size_t(items.size()));
    for (const TDOAScheduleItem *item : items) {
        numbers.push_back(item->getSlotNumber());
        sections.push_back(item->getSlotSection().unicode());
    }
    qint64 shared = 0;
    const size_t count = numbers.size();
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            if (numbers[i] == numbers[j] && (sections[i] == sections[j] || !sections[i] || !sections[j]))
                ++shared;
        }
    }
    return shared;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "anchors: " << kColumns * kRows << " on a " << kColumns << " x " << kRows << " grid "
        << kSpacingMm / 1000 << " m apart; slots reused every " << kSlotsInTurn << " connectors\n";

    bool goalMet = true;
    double previousMs = 0.0;
    for (const int count : {500, 2000, kGoalCount}) {
        AutoScheduleFixture fixture;
        Location *site = fixture.addSite(QStringLiteral("Site"));
        SubLocation *area = fixture.addArea(site, QStringLiteral("Hall"));
        const int anchorCount = kColumns * kRows;
        for (int k = 0; k < anchorCount; ++k)
            fixture.addAnchor(QStringLiteral("anchor-%1").arg(k), (k % kColumns) * kSpacingMm,
                              (k / kColumns) * kSpacingMm, area->getUID());
        fixture.document()->getCoverageModel()->insertLayer(
                nullptr,
                makeCoverageLayer(QStringLiteral("2D"),
                                  {{-1000, -1000}, {kColumns * kSpacingMm, -1000},
                                   {kColumns * kSpacingMm, kRows * kSpacingMm}, {-1000, kRows * kSpacingMm}},
                                  area->getUID()),
                false);
        TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
        for (int i = 0; i < count; ++i) {
            const int source = i % anchorCount;
            const int destination = (source + 1 + i / anchorCount) % anchorCount;
            TDOAScheduleItem *item = fixture.connect(schedule, QStringLiteral("anchor-%1").arg(source),
                                                     QStringLiteral("anchor-%1").arg(destination), 1,
                                                     QStringLiteral("%1A").arg(1 + i % kSlotsInTurn));
            item->insert(QStringLiteral("margin"), 3000);
        }

        AutoScheduleVerifyModule module;
        int lastStep = 0;
        QObject receiver;
        QObject::connect(&module, &IAutoScheduleModule::StepPassed, &receiver,
                         [&lastStep](int step) { lastStep = step; });
        module.preparation();
        const int rounds = 9;

        qint64 shared = 0;
        const qint64 floorNs = bestOfRoundsNs(rounds, [&] { shared = sharedSlotPairs(*schedule); });
        const qint64 runNs = bestOfRoundsNs(rounds, [&] {
            module.startRun();
            module.waitForFinished();
            QCoreApplication::sendPostedEvents();
        });

        int findings = 0;
        for (const AutoScheduleVerifyModule::Result &result : module.getResults())
            findings += result.blocks.size();
        const double floorMs = floorNs / 1e6;
        const double runMs = runNs / 1e6;
        const double ratio = runMs / std::max(floorMs, 1e-6);
        out << "connectors: " << count << "  pairs sharing a slot: " << shared << "  blocks found: " << findings
            << "  last step: " << lastStep << '\n';
        out << "  verification: " << runMs << " ms, floor (slot pair loop): " << floorMs << " ms, ratio " << ratio
            << '\n';
        if (previousMs > 0)
            out << "  growth from the previous size: " << runMs / previousMs << "x\n";
        previousMs = runMs;
        if (count == kGoalCount) {
            out << "  goal (within " << kGoalRatio << "x the floor): " << (ratio <= kGoalRatio ? "met" : "MISSED")
                << '\n';
            goalMet = goalMet && ratio <= kGoalRatio;
        }
        out.flush();
    }
    return goalMet ? 0 : 1;
}
