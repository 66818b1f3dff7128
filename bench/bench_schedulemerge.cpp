// Time of merging one schedule into another.
//
// A base schedule of N connectors between distinct pairs of anchors takes an additional
// schedule of N connectors: a third join the same pairs in the same direction, a third
// join them reversed and a third join new pairs, interleaved. Only the new third is
// copied in. The floor, measured in the same run, is copying every connector of the
// additional schedule once (the schedule's deep copy), as the merge copies the ones it keeps.
// Goal: the merge stays within 3x the floor at every size. Every result is checked: the
// base's connectors, then the new ones in the additional schedule's order.
//
// Floor and merge take turns, round by round, so that a busy spell of a shared machine
// falls on both; each is judged by its best round (the one least disturbed), and the
// medians are printed beside.

#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double kGoalRatio = 3.0;

void addConnector(TDOASchedule &schedule, const QString &src, const QString &dst, int slot)
{
    auto *item = new TDOAScheduleItem(&schedule);
    item->insert(QStringLiteral("src_uid"), src);
    item->insert(QStringLiteral("dst_uid"), dst);
    item->setSlot(QStringLiteral("%1A").arg(slot));
    schedule.appendItem(item);
}

QString anchorUid(int index)
{
    // Uids as long as the generated ones.
    return QStringLiteral("anchor-uid-%1").arg(index, 11, 10, QLatin1Char('0'));
}

// Base: anchor 2i -> 2i+1. Additional: the same pair, the reversed pair or a new pair
// 2i+1 -> 2i+2, in turn.
void build(int count, TDOASchedule &base, TDOASchedule &additional, QStringList &expected)
{
    for (int i = 0; i < count; ++i) {
        addConnector(base, anchorUid(2 * i), anchorUid(2 * i + 1), i % 200);
        expected.append(anchorUid(2 * i) + QLatin1Char('>') + anchorUid(2 * i + 1));
    }
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
        case 0:
            addConnector(additional, anchorUid(2 * i), anchorUid(2 * i + 1), i % 200);
            break;
        case 1:
            addConnector(additional, anchorUid(2 * i + 1), anchorUid(2 * i), i % 200);
            break;
        default:
            addConnector(additional, anchorUid(2 * i + 1), anchorUid(2 * i + 2), i % 200);
            expected.append(anchorUid(2 * i + 1) + QLatin1Char('>') + anchorUid(2 * i + 2));
            break;
        }
    }
}

QStringList pairsOf(const TDOASchedule &schedule)
{
    QStringList pairs;
    for (const TDOAScheduleItem *item : schedule.getItems())
        pairs.append(item->getString(QStringLiteral("src_uid")) + QLatin1Char('>') +
                     item->getString(QStringLiteral("dst_uid")));
    return pairs;
}

qint64 best(const std::vector<qint64> &times)
{
    return *std::min_element(times.begin(), times.end());
}

qint64 median(std::vector<qint64> times)
{
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    bool goalMet = true;
    for (const int count : {1000, 5000, 20000}) {
        TDOASchedule base;
        TDOASchedule additional;
        QStringList expected;
        build(count, base, additional, expected);
        const int rounds = count > 10000 ? 9 : 15;

        // Set-up and clean-up of each round stay outside the timed parts.
        std::vector<qint64> floorNs;
        std::vector<qint64> mergeNs;
        bool valid = true;
        for (int round = 0; round < rounds; ++round) {
            {
                std::unique_ptr<TDOASchedule> copy;
                QElapsedTimer timer;
                timer.start();
                copy = std::make_unique<TDOASchedule>(&additional);
                floorNs.push_back(timer.nsecsElapsed());
            }
            auto target = std::make_unique<TDOASchedule>(&base);
            QElapsedTimer timer;
            timer.start();
            target->merge(&additional);
            mergeNs.push_back(timer.nsecsElapsed());
            valid = valid && pairsOf(*target) == expected;
        }

        const double floorMs = best(floorNs) / 1e6;
        const double mergeMs = best(mergeNs) / 1e6;
        const double ratio = mergeMs / std::max(floorMs, 1e-6);
        const double medianRatio = double(median(mergeNs)) / std::max<qint64>(median(floorNs), 1);
        const bool met = valid && ratio <= kGoalRatio;
        out << "connectors: " << count << "  result " << (valid ? "valid" : "INVALID") << "  rounds " << rounds
            << '\n';
        out << "  merge: " << mergeMs << " ms, floor (copying the additional schedule): " << floorMs
            << " ms (best rounds), ratio " << ratio << " (of medians " << medianRatio << ")  "
            << (met ? "GOAL MET" : "GOAL MISSED") << " (within " << kGoalRatio << "x)" << '\n';
        out.flush();
        goalMet = goalMet && met;
    }
    return goalMet ? 0 : 1;
}
