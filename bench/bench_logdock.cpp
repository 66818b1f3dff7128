// Lines per second into the main window's Log dock, at 10,000, 100,000 and 1,000,000 lines of
// distinct warnings (the sniffer's unknown nodes of a neighbouring site, no two in a row alike),
// logged through the logger as the application delivers them, with the main window at
// 1366 x 768 and the Log dock shown:
//  - "GUI thread": in bursts of 100 lines (one serial read's worth), the event loop turned
//    after every 1,000 lines;
//  - "worker thread": one thread logging as fast as it can while the GUI thread runs its loop.
// The dock's time runs until it has caught up with the last line.
//
// The floor, measured in the same run, appends the same lines with their time stamps and
// colour through a QTextCursor to a bare QTextDocument with the same line limit. Goals: within
// 3x the floor, and the 1,000,000 round within 1.5x the 10,000 round per line (the cost of a
// line does not grow as the log fills).
//
// The long-line rounds: 2,000 and 20,000 lines of debug JSON of 5,000 characters, each built
// and logged by a worker thread as fast as it can (a transfer's replies), with the Log dock
// shown and the hourly log file on, against the same work with the debug log off. Each prints
// the longest time the GUI thread went without a turn until the dock had caught up (goal: at
// most 100 ms) and the worker's lines per second; the log's time against no log's is the
// ratio (goal: at most 2).
//
// "bench_logdock N" runs the rounds of N short lines only, "bench_logdock long" the long-line
// rounds only.

#include "app/mainwindow.h"
#include "common/log.h"
#include "common/logtexteditwidget.h"
#include "support/benchtiming.h"
#include "support/guiholdprobe.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <limits>
#include <memory>
#include <random>

namespace {

constexpr int kLinesPerBurst = 100;
constexpr int kLinesPerTurn = 1000;
constexpr int kLongRounds = 3;

QStringList makeLines(int count)
{
    std::mt19937 random(2026);
    QStringList macs;
    for (int i = 0; i < 64; ++i)
        macs << QStringLiteral("00AA0000%1").arg(quint32(random()), 8, 16, QLatin1Char('0')).toUpper();
    QStringList lines;
    lines.reserve(count);
    int previous = -1;
    while (lines.size() < count) {
        int node = int(random() % macs.size());
        if (node == previous)
            node = (node + 1) % macs.size();
        previous = node;
        lines << QStringLiteral("TODO: add src node (mac = ") + macs.at(node) + QStringLiteral(")...");
    }
    return lines;
}

double usPerLine(qint64 ns, int lines)
{
    return double(ns) / lines / 1000.0;
}

struct Window {
    std::unique_ptr<MainWindow> main;
    LogTextEditWidget *log = nullptr;
};

Window openWindow()
{
    Window window;
    window.main = std::make_unique<MainWindow>();
    window.main->resize(1366, 768);
    window.main->show();
    window.main->findChild<QDockWidget *>(QStringLiteral("dock_log"))->show();
    window.log = window.main->findChild<LogTextEditWidget *>(QStringLiteral("logTextEdit"));
    window.log->clear();
    QApplication::processEvents();
    return window;
}

void waitForTheDock(LogTextEditWidget *log)
{
    while (log->pendingLines() > 0)
        QApplication::processEvents();
}

qint64 fromTheGuiThread(const QStringList &lines)
{
    Window window = openWindow();
    return bestOfRoundsNs(1, [&] {
        for (int i = 0; i < lines.size(); ++i) {
            Log::log(LogWarning, lines.at(i), QStringLiteral("bench"), __LINE__, false);
            if ((i + 1) % kLinesPerTurn == 0)
                QApplication::processEvents();
        }
        waitForTheDock(window.log);
    });
}

qint64 fromAWorkerThread(const QStringList &lines)
{
    Window window = openWindow();
    return bestOfRoundsNs(1, [&] {
        std::unique_ptr<QThread> worker(QThread::create([&lines] {
            for (const QString &line : lines)
                Log::log(LogWarning, line, QStringLiteral("bench"), __LINE__, false);
        }));
        worker->start();
        while (!worker->isFinished())
            QApplication::processEvents();
        waitForTheDock(window.log);
    });
}

// A reply of about 5,000 characters as the debug log shows it, different for every index.
QString debugJson(int index)
{
    QJsonObject reply;
    for (int field = 0; field < 56; ++field)
        reply.insert(QStringLiteral("field_%1").arg(field, 2, 10, QLatin1Char('0')),
                     QStringLiteral("value %1 of reply %2, as long as a node's parameter text tends to be")
                         .arg(field)
                         .arg(index));
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

struct LongRun {
    qint64 workerNs = 0;
    qint64 workerCpuNs = 0;
    qint64 caughtUpNs = 0;
    qint64 longestHoldNs = 0;
};

LongRun longLines(int count, bool logOn)
{
    Window window = openWindow();
    window.main->setDebugFile(logOn);
    Log::setDebug(logOn);
    QApplication::processEvents();

    LongRun run;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> workerNs{0};
    std::atomic<qint64> workerCpuNs{0};
    std::unique_ptr<QThread> worker(QThread::create([count, &clock, &workerNs, &workerCpuNs] {
        timespec cpu{};
        for (int i = 0; i < count; ++i)
            Log::log(LogDebug, debugJson(i), QStringLiteral("bench"), __LINE__, false);
        workerNs.store(clock.nsecsElapsed());
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        workerCpuNs.store(qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec);
    }));
    QEventLoop loop;
    GuiHoldProbe probe;
    probe.start([&] {
        if (worker->isFinished() && window.log->pendingLines() == 0)
            loop.quit();
    });
    worker->start();
    loop.exec();
    probe.stop();
    run.workerNs = workerNs.load();
    run.workerCpuNs = workerCpuNs.load();
    run.caughtUpNs = clock.nsecsElapsed();
    run.longestHoldNs = probe.longestHoldNs();
    window.main->setDebugFile(false);
    return run;
}

// The best worker time of a few rounds, and the longest hold of any of them.
LongRun bestOfLongLines(int count, bool logOn)
{
    LongRun best;
    for (int round = 0; round < kLongRounds; ++round) {
        const LongRun run = longLines(count, logOn);
        const qint64 longestHoldNs = std::max(best.longestHoldNs, run.longestHoldNs);
        if (round == 0 || run.workerNs < best.workerNs)
            best = run;
        best.longestHoldNs = longestHoldNs;
    }
    return best;
}

void runLongLines(QTextStream &out)
{
    out << "Lines of 5,000 characters of debug JSON from a worker thread, dock and hourly file on, against the "
           "debug log off (best of "
        << kLongRounds << " rounds, longest hold of any)\n";
    for (const int count : {2000, 20000}) {
        const LongRun logged = bestOfLongLines(count, true);
        const LongRun quiet = bestOfLongLines(count, false);
        const auto perSecond = [count](qint64 ns) { return double(count) * 1e9 / double(ns); };
        out << "  " << count << " lines: log on " << QString::number(perSecond(logged.workerNs), 'f', 0)
            << " lines/s, dock caught up " << QString::number((logged.caughtUpNs - logged.workerNs) / 1e6, 'f', 0)
            << " ms later, longest hold " << QString::number(logged.longestHoldNs / 1e6, 'f', 1)
            << " ms (goal <= 100); log off " << QString::number(perSecond(quiet.workerNs), 'f', 0)
            << " lines/s, longest hold " << QString::number(quiet.longestHoldNs / 1e6, 'f', 1) << " ms; ratio "
            << QString::number(double(logged.workerNs) / double(quiet.workerNs), 'f', 2)
            << " (goal <= 2.00); the worker's processor time "
            << QString::number(double(logged.workerCpuNs) / double(quiet.workerCpuNs), 'f', 2) << "x" << Qt::endl;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QList<int> counts{10000, 100000, 1000000};
    if (argument == QLatin1String("long"))
        counts.clear();
    else if (!argument.isEmpty())
        counts = {argument.toInt()};
    if (!counts.isEmpty())
        out << "Log dock (main window shown, lines logged through the logger) against a bare QTextDocument\n";
    using Delivery = qint64 (*)(const QStringList &);
    const QList<QPair<QString, Delivery>> deliveries{{QStringLiteral("GUI thread"), &fromTheGuiThread},
                                                     {QStringLiteral("worker thread"), &fromAWorkerThread}};
    QHash<QString, double> firstPerLine;
    for (const int count : counts) {
        const QStringList lines = makeLines(count);
        const int rounds = count >= 1000000 ? 1 : 3;

        QTextCharFormat format;
        format.setForeground(QColor(QStringLiteral("#9B0000")));
        const QString stamp = QStringLiteral("12:34:56.789: ");
        const qint64 floorNs = bestOfRoundsNs(rounds, [&] {
            QTextDocument bare;
            bare.setMaximumBlockCount(LogTextEditWidget::MaximumLines);
            QTextCursor cursor(&bare);
            bool first = true;
            for (const QString &line : lines) {
                cursor.movePosition(QTextCursor::End);
                if (!first)
                    cursor.insertBlock(QTextBlockFormat(), format);
                first = false;
                cursor.insertText(stamp + line, format);
            }
        });

        for (const auto &delivery : deliveries) {
            qint64 dockNs = std::numeric_limits<qint64>::max();
            for (int round = 0; round < rounds; ++round)
                dockNs = std::min(dockNs, delivery.second(lines));
            const double perLine = usPerLine(dockNs, count);
            if (!firstPerLine.contains(delivery.first))
                firstPerLine.insert(delivery.first, perLine);
            out << "  " << count << " lines from the " << delivery.first << ": dock "
                << QString::number(perLine, 'f', 2) << " us/line, floor " << QString::number(usPerLine(floorNs, count), 'f', 2)
                << " us/line, ratio " << QString::number(double(dockNs) / double(floorNs), 'f', 2) << " (goal <= 3.00); "
                << QString::number(perLine / firstPerLine.value(delivery.first), 'f', 2)
                << "x the first round per line (goal <= 1.50)" << Qt::endl;
        }
    }
    if (argument.isEmpty() || argument == QLatin1String("long"))
        runLongLines(out);
    return 0;
}
