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

#include "app/mainwindow.h"
#include "common/log.h"
#include "common/logtexteditwidget.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDockWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QThread>

#include <limits>
#include <memory>
#include <random>

namespace {

constexpr int kLinesPerBurst = 100;
constexpr int kLinesPerTurn = 1000;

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

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    QList<int> counts{10000, 100000, 1000000};
    if (argc > 1)
        counts = {QString::fromLocal8Bit(argv[1]).toInt()};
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
    return 0;
}
