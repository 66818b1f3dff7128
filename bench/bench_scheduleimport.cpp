// Time of importing connectors from a CSV file into the selected schedule.
//
// A project of 1,000 anchors has a schedule of N connectors between distinct pairs, shown
// in the connector table. The wizard hands the table N rows: half name pairs the schedule
// has (with another margin, so each is updated), half name new pairs (each is added). The
// floor, measured in the same run, is the least an import must do: look each row's two
// names up in a hash of anchor names and its pair in a hash of the schedule's pairs, both
// hashes built in the timed part, and append a connector for every new pair.
// Goal: the import stays within 5x the floor at every size. Every result is checked: the
// counts the final box reports and the schedule's connectors afterwards.
//
// Then two long files of 200,000 rows, as the window meets them: one whose rows all name
// anchors the project lacks (400,000 names), one whose rows all add a connector. Printed: the
// longest hold of the GUI thread from the start of the import to its final box (goal: at most
// 100 ms) and the number of log entries it wrote (goal: a handful, not one per name).
//
// Last, files of 2,000,000 rows that name their pairs again and again, into a schedule of
// 30,000 connectors shown in the table: 60,000 pairs, half of them in the schedule, and 156
// pairs, 56 of them in the schedule. Every row of a pair gives it another slot, so each row
// changes its connector. Printed: the longest hold of the GUI thread from the start of the
// import to its final box, which the import's slices and its end make up (goal: at most
// 100 ms), with the processor time the GUI thread spent in it (on a busy machine a hold can
// be time the thread waited for a processor), the time in all, and the peak of the memory
// the program holds above what it held with the rows handed over. Checked: one connector per
// pair, each with its last row's slot.

#include "common/runningjobs.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "schedule/scheduleitemtablemodel.h"
#include "schedule/scheduleitemtableview.h"
#include "support/benchtiming.h"
#include "support/capturedlog.h"
#include "support/guiholdprobe.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>

namespace {

constexpr double kGoalRatio = 5.0;
constexpr int kAnchors = 1000;

using Row = ScheduleItemTableView::Row;

QString anchorName(int index)
{
    return QStringLiteral("Anchor %1").arg(index, 4, 10, QLatin1Char('0'));
}

QString anchorUid(int index)
{
    // Uids as long as the generated ones.
    return QStringLiteral("anchor-uid-%1").arg(index, 11, 10, QLatin1Char('0'));
}

// Pair i: anchor i mod 1,000 to the anchor a step further on, the step growing every
// 1,000 pairs, so that no pair repeats below 999,000 pairs.
QPair<int, int> pair(int i)
{
    const int source = i % kAnchors;
    const int step = 1 + i / kAnchors;
    return {source, (source + step) % kAnchors};
}

struct Project
{
    explicit Project(int count)
    {
        NodesModel *nodes = document.getNodesModel();
        for (int i = 0; i < kAnchors; ++i) {
            auto *anchor = new Anchor(nullptr);
            anchor->setUID(anchorUid(i));
            anchor->insert(QStringLiteral("name"), anchorName(i));
            nodes->insertAnchor(anchor, false);
        }
        schedule = new TDOASchedule;
        schedule->setName(QStringLiteral("Plan"));
        schedule->setTDOAVersion(document.getTDOAModel()->getTDOAVersion());
        for (int i = 0; i < count; ++i) {
            auto *item = new TDOAScheduleItem(nullptr);
            item->insert(QStringLiteral("src_uid"), anchorUid(pair(i).first));
            item->insert(QStringLiteral("dst_uid"), anchorUid(pair(i).second));
            item->insert(QStringLiteral("dimension"), 2);
            item->insert(QStringLiteral("margin"), 1000);
            item->setSlot(QString::number(i % 200));
            schedule->appendItem(item);
        }
        document.getTDOAModel()->insertSchedule(schedule);
        document.getTDOAModel()->selectSchedule(schedule);
        view.setDocument(&document);
    }

    Document document;
    TDOASchedule *schedule = nullptr;
    ScheduleItemTableView view;
};

// Even rows: existing pair i with a new margin; odd rows: a new pair.
QList<Row> importRows(int count)
{
    QList<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPair<int, int> ends = pair(i % 2 == 0 ? i : count + i);
        rows.append(Row{{QStringLiteral("Source"), anchorName(ends.first)},
                        {QStringLiteral("Destination"), anchorName(ends.second)},
                        {QStringLiteral("Slot"), QString::number(i % 200)},
                        {QStringLiteral("Dimension"), QStringLiteral("2")},
                        {QStringLiteral("Boundary"), QStringLiteral("0")},
                        {QStringLiteral("Margin"), QStringLiteral("2500")}});
    }
    return rows;
}

// The least work of an import; returns the number of connectors added.
int floorImport(const Project &project, const QList<Row> &rows, QList<TDOAScheduleItem *> &added)
{
    QHash<QString, QString> uidByName;
    for (const Anchor *anchor : project.document.getNodesModel()->getAnchors())
        uidByName.insert(anchor->getName(), anchor->getUID());
    QHash<QPair<QString, QString>, TDOAScheduleItem *> pairs;
    for (TDOAScheduleItem *item : project.schedule->getItems())
        pairs.insert({item->getString(QStringLiteral("src_uid")), item->getString(QStringLiteral("dst_uid"))}, item);
    for (const Row &row : rows) {
        const QString source = uidByName.value(row.value(QStringLiteral("Source")).toString());
        const QString destination = uidByName.value(row.value(QStringLiteral("Destination")).toString());
        if (pairs.contains({source, destination}))
            continue;
        auto *item = new TDOAScheduleItem(nullptr);
        item->insert(QStringLiteral("src_uid"), source);
        item->insert(QStringLiteral("dst_uid"), destination);
        added.append(item);
    }
    return added.size();
}

// The wizard, as the user finishes it, hands these rows to every import.
void handOver(const QList<Row> &rows)
{
    ScheduleItemTableView::setTransferCSVFactory([&rows](QWidget *, const QList<Row> &, const QString &) {
        ScheduleItemTableView::CsvChoice choice;
        choice.result = 1;
        choice.path = QStringLiteral("/tmp/connectors.csv");
        choice.rows = rows;
        return choice;
    });
}

constexpr int kLongRows = 200000;
constexpr qint64 kGoalHoldMs = 100;
constexpr int kGoalLogEntries = 10;

// A long file through the import; false when a goal is missed.
bool measureLongFile(QTextStream &out, bool unknownNames)
{
    QList<Row> rows;
    rows.reserve(kLongRows);
    for (int i = 0; i < kLongRows; ++i) {
        const QPair<int, int> ends = pair(i);
        rows.append(Row{{QStringLiteral("Source"), unknownNames ? QStringLiteral("Gone %1 a").arg(i) : anchorName(ends.first)},
                        {QStringLiteral("Destination"),
                         unknownNames ? QStringLiteral("Gone %1 b").arg(i) : anchorName(ends.second)},
                        {QStringLiteral("Slot"), QString::number(i % 200)},
                        {QStringLiteral("Dimension"), QStringLiteral("2")}});
    }
    handOver(rows);
    Project project(0);
    project.view.resize(800, 400);
    project.view.show();
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    CapturedLog log;
    GuiHoldProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    // From the event loop, as the menu's command starts it.
    QTimer::singleShot(0, &project.view, [&project] { project.view.onImport(); });
    while (prompts.calls().isEmpty() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 elapsedMs = clock.elapsed();
    QCoreApplication::processEvents();
    probe.stop();
    const int entries = log.errorEntries().size() + log.warningEntries().size() + log.messageEntries().size();
    const int connectors = project.schedule->getItems().size();
    const bool valid = prompts.calls().size() == 1 && connectors == (unknownNames ? 0 : kLongRows);
    const qint64 holdMs = probe.longestHoldNs() / 1000000;
    const bool met = valid && holdMs <= kGoalHoldMs && entries <= kGoalLogEntries;
    out << kLongRows << " rows " << (unknownNames ? "naming unknown anchors" : "each adding a connector")
        << "  result " << (valid ? "valid" : "INVALID") << ", " << connectors << " connectors, " << elapsedMs
        << " ms in all\n";
    out << "  longest hold of the GUI thread: " << holdMs << " ms (goal " << kGoalHoldMs << "), log entries: " << entries
        << " (goal at most " << kGoalLogEntries << ")  " << (met ? "met" : "MISSED") << '\n';
    out.flush();
    ScheduleItemTableView::setTransferCSVFactory({});
    return met;
}

// The GUI thread's processor time between two turns of its event loop: in the longest hold,
// and the most in any one hold.
struct HoldProcessorTime
{
    QElapsedTimer wall;
    qint64 lastCpuNs = threadCpuNs();
    qint64 longestWallNs = -1;
    qint64 longestHoldCpuNs = 0;
    qint64 mostCpuNs = 0;

    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    void turn()
    {
        const qint64 cpuNs = threadCpuNs();
        const qint64 wallNs = wall.isValid() ? wall.nsecsElapsed() : 0;
        if (wallNs > longestWallNs) {
            longestWallNs = wallNs;
            longestHoldCpuNs = cpuNs - lastCpuNs;
        }
        mostCpuNs = std::max(mostCpuNs, cpuNs - lastCpuNs);
        lastCpuNs = cpuNs;
        wall.start();
    }
};

// Lets the memory release a previous measurement left behind run to its end (it waits for a
// quiet second, then locks the allocator while it walks the heap), so that it does not fall
// into the next measurement.
void settleReleases()
{
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1500 || RunningJobs::isAnyRunning(RunningJobs::UntilProgramEnds))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

constexpr int kRepeatingRows = 2000000;
constexpr int kScheduleConnectors = 30000;

// 2,000,000 rows over as many pairs of pair(), inSchedule of them among the schedule's
// pair(0 .. kScheduleConnectors - 1), in turn; false when a goal is missed.
bool measureRepeatedPairs(QTextStream &out, int pairs, int inSchedule)
{
    // Row r names pair first + r mod pairs, with the slot of its round through the pairs.
    const int first = kScheduleConnectors - inSchedule;
    const auto slotOf = [pairs](int row) { return QString::number(row / pairs % 120); };
    settleReleases();
    Project project(kScheduleConnectors);
    project.view.resize(800, 400);
    project.view.show();
    QList<Row> rows;
    rows.reserve(kRepeatingRows);
    for (int i = 0; i < kRepeatingRows; ++i) {
        const QPair<int, int> ends = pair(first + i % pairs);
        rows.append(Row{{QStringLiteral("Source"), anchorName(ends.first)},
                        {QStringLiteral("Destination"), anchorName(ends.second)},
                        {QStringLiteral("Slot"), slotOf(i)},
                        {QStringLiteral("Dimension"), QStringLiteral("2")}});
    }
    // Handed over as the wizard hands them: the only copy.
    ScheduleItemTableView::setTransferCSVFactory([&rows](QWidget *, const QList<Row> &, const QString &) {
        ScheduleItemTableView::CsvChoice choice;
        choice.result = 1;
        choice.path = QStringLiteral("/tmp/connectors.csv");
        choice.rows = std::move(rows);
        return choice;
    });
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    CapturedLog log;
    QCoreApplication::processEvents();
    const qint64 residentBefore = processResidentBytes();
    resetProcessPeakResident();
    GuiHoldProbe probe;
    // Beside each hold, the processor time the GUI thread spent in it: on a busy machine a
    // hold may be time the thread waited for a processor.
    HoldProcessorTime processor;
    probe.start([&processor] { processor.turn(); });
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, &project.view, [&project] { project.view.onImport(); });
    while (prompts.calls().isEmpty() && clock.elapsed() < 900000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 elapsedMs = clock.elapsed();
    QCoreApplication::processEvents();
    probe.stop();
    const qint64 peakAboveMb = (processPeakResidentBytes() - residentBefore) / (1024 * 1024);
    ScheduleItemTableView::setTransferCSVFactory({});

    const int existing = inSchedule;
    const int added = pairs - existing;
    const QString expected = QStringLiteral("As a result of importing the selected file:\n%1 items inserted and %2 items "
                                            "updated.\n%3 rows repeated the source and destination of an earlier row: "
                                            "each pair has one connector, with the values of its last row.")
                                     .arg(QLocale().toString(added), QLocale().toString(existing),
                                          QLocale().toString(kRepeatingRows - pairs));
    bool valid = prompts.calls().size() == 1 && prompts.calls().first().text == expected
        && project.schedule->getItems().size() == kScheduleConnectors + added
        && project.view.getModel()->recordCount() == kScheduleConnectors + added;
    // Each pair's connector holds the slot of the pair's last row: pair q is the schedule's
    // item q, the ones it had and those added in the order the file first named them alike.
    const QList<TDOAScheduleItem *> items = project.schedule->getItems();
    for (int p = 0; valid && p < pairs; ++p) {
        const int lastRow = p + (kRepeatingRows - 1 - p) / pairs * pairs;
        valid = items.at(first + p)->getSlot() == slotOf(lastRow);
    }
    const qint64 holdMs = probe.longestHoldNs() / 1000000;
    const bool met = valid && holdMs <= kGoalHoldMs;
    out << kRepeatingRows << " rows over " << pairs << " pairs (" << existing << " in the schedule of "
        << kScheduleConnectors << ")  result " << (valid ? "valid" : "INVALID") << ", " << elapsedMs
        << " ms in all, peak " << peakAboveMb << " MB above the rows handed over\n";
    out << "  longest hold of the GUI thread: " << holdMs << " ms (processor " << processor.longestHoldCpuNs / 1000000
        << " ms in it; most processor time in one hold " << processor.mostCpuNs / 1000000 << " ms) (goal "
        << kGoalHoldMs << ")  " << (met ? "met" : "MISSED") << '\n';
    out.flush();
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    bool goalMet = true;
    for (const int count : {1000, 5000, 20000}) {
        const QList<Row> rows = importRows(count);
        handOver(rows);
        const int rounds = count > 10000 ? 3 : 5;
        const QString expected = QStringLiteral("As a result of importing the selected file:\n%1 items inserted and "
                                                "%2 items updated.")
                                         .arg(QLocale().toString(count / 2), QLocale().toString(count / 2));

        // Set-up and clean-up of each round stay outside the timed part.
        qint64 floorNs = std::numeric_limits<qint64>::max();
        bool valid = true;
        for (int round = 0; round < rounds; ++round) {
            Project project(count);
            QList<TDOAScheduleItem *> added;
            QElapsedTimer timer;
            timer.start();
            const int addedCount = floorImport(project, rows, added);
            floorNs = std::min(floorNs, timer.nsecsElapsed());
            valid = valid && addedCount == count / 2;
            qDeleteAll(added);
        }

        qint64 importNs = std::numeric_limits<qint64>::max();
        for (int round = 0; round < rounds; ++round) {
            Project project(count);
            ScriptedPrompts prompts;
            prompts.answerMessage(QMessageBox::Ok);
            QElapsedTimer timer;
            timer.start();
            project.view.onImport();
            importNs = std::min(importNs, timer.nsecsElapsed());
            valid = valid && prompts.calls().size() == 1 && prompts.calls().first().text == expected
                && project.schedule->getItems().size() == count + count / 2
                && project.view.getModel()->recordCount() == count + count / 2;
        }

        const double floorMs = floorNs / 1e6;
        const double importMs = importNs / 1e6;
        const double ratio = importMs / std::max(floorMs, 1e-6);
        const bool met = valid && ratio <= kGoalRatio;
        out << "rows: " << count << " into " << count << " connectors  result " << (valid ? "valid" : "INVALID")
            << '\n';
        out << "  import: " << importMs << " ms, floor (hash look-ups and new connectors): " << floorMs
            << " ms, ratio " << ratio << "  goal (within " << kGoalRatio << "x): " << (met ? "met" : "MISSED")
            << '\n';
        out.flush();
        goalMet = goalMet && met;
    }
    ScheduleItemTableView::setTransferCSVFactory({});
    goalMet = measureLongFile(out, true) && goalMet;
    goalMet = measureLongFile(out, false) && goalMet;
    goalMet = measureRepeatedPairs(out, 2 * kScheduleConnectors, kScheduleConnectors) && goalMet;
    goalMet = measureRepeatedPairs(out, 156, 56) && goalMet;
    return goalMet ? 0 : 1;
}
