// Per-line time of the sniffer console's display path: the line parser, the traffic view with
// raw display on and the capture log, at 10,000, 100,000 and 1,000,000 lines of recorded-like
// traffic (data frames, range exchanges, status text) fed in reads of 100 lines, with the
// view redrawn after every 1,000 lines.
//
// The floor, measured in the same run, appends the same lines through a QTextCursor to a bare
// QTextDocument with the same line limit. Goals: within 3x the floor, and the 1,000,000 round
// within 1.5x the 10,000 round per line (the cost does not grow with the view, which keeps
// the newest lines up to its default limit). The console's time runs until the view has
// caught up with every line.
//
// The burst rounds write 100,000 and 300,000 range exchanges of nodes the project does not
// know (a neighbouring site's network, 64 nodes in turn: each exchange logs a warning) to the
// sniffer's port in one go, as a sniffer on USB delivers them, while the event loop runs:
// once with the debug log on, a log dock and the hourly log file registered, once with no
// log at all. Each prints the longest time the GUI thread went without a turn (goal: at most
// 100 ms) and the lines per second until the console has taken every line and its view has
// caught up (and how much later the log dock had caught up too); the log's against no log's is
// the ratio (goal: at most 2).
//
// The long-line rounds write 2,000 and 20,000 lines of 5,000 characters (10 and 100 MB) to
// the port in one go with the log on (the capture log, the debug log, a log dock and the
// hourly log file), and the same bytes again as lines of 50 characters. Each prints the
// longest time the GUI thread went without a turn (goal: at most 100 ms), the lines per
// second of each until the console has taken every line and its view has caught up, the long
// lines' time against the short ones' (goal: at most 2), and the console's memory at the end:
// the characters its view holds (bounded by SerialPortWidget::MaxViewChars) and the growth of
// the process's resident memory over the round.
//
// "bench_sniffer_console N" runs the display round of N lines only, "bench_sniffer_console
// burst" the burst rounds only, "bench_sniffer_console long" the long-line rounds only.

#include "app/vornsetting.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "common/logtexteditwidget.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "simserver/simsniffer.h"
#include "sniffer/serialportdialog.h"
#include "sniffer/serialportparser.h"
#include "sniffer/serialportwidget.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/guiholdprobe.h"
#include "support/testenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

#include <memory>
#include <limits>
#include <random>
#include <thread>

namespace {

constexpr int kLinesPerRead = 100;
constexpr int kLinesPerRedraw = 1000;
constexpr int kBurstRounds = 3;

QString urx(const QByteArray &bytes, int lqi)
{
    return QStringLiteral("#URX r=%1 l=%2 lqi=%3").arg(QString::fromLatin1(bytes.toHex())).arg(bytes.size()).arg(lqi);
}

// A range exchange as two lines: the first frame, from node <site, node>, and the answer.
QStringList exchange(int sequence, char site, char node)
{
    QByteArray first(29, '\0');
    first[0] = 0x07;
    first[1] = 0x11;
    first[2] = char(sequence & 0xff);
    first[3] = char(0xa0);
    first[4] = 0x01;
    first[5] = site;
    first[6] = node;
    first[7] = 0x36;
    first[28] = 6;
    QByteArray answer(27, '\0');
    answer[0] = 0x07;
    answer[1] = 0x12;
    answer[2] = char((sequence + 1) & 0xff);
    answer[3] = site;
    answer[4] = node;
    return {urx(first, 200), urx(answer, 200)};
}

QStringList makeLines(int count)
{
    std::mt19937 random(2026);
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; lines.size() < count; ++i) {
        switch (random() % 4) {
        case 0: {
            QByteArray bytes = QByteArray::fromHex("41880534120100");
            bytes += char(random() & 0xff);
            bytes += char(random() & 0xff);
            bytes += QByteArray(20, char(i & 0x7f));
            lines << urx(bytes, int(random() % 255));
            break;
        }
        case 1:
            lines << exchange(i, char(0xb0), 0x02);
            break;
        default:
            lines << QStringLiteral("@dw3000 stat: rx=%1 tx=%2 err=0 temp=31.5").arg(i * 7).arg(i * 3);
            break;
        }
    }
    while (lines.size() > count)
        lines.removeLast();
    return lines;
}

QStringList makeReads(const QStringList &lines)
{
    QStringList reads;
    for (int i = 0; i < lines.size(); i += kLinesPerRead)
        reads << lines.mid(i, kLinesPerRead).join(QLatin1Char('\n')) + QLatin1Char('\n');
    return reads;
}

double usPerLine(qint64 ns, int lines)
{
    return double(ns) / lines / 1000.0;
}

// Each exchange is two lines: its first frame, from one of 64 nodes of a site the project
// does not know, and the answer.
QByteArray makeUnknownExchanges(int count)
{
    QByteArray burst;
    burst.reserve(count * 200);
    for (int i = 0; i < count; ++i) {
        const QStringList lines = exchange(i, char(0xc0), char(i % 64));
        burst += lines.at(0).toLatin1() + '\n' + lines.at(1).toLatin1() + '\n';
    }
    return burst;
}

struct BurstRun {
    qint64 ns = 0;          // until the console had taken every line and its view had caught up
    qint64 dockLaterNs = 0; // the log dock's catching up after that
    qint64 longestHoldNs = 0;
    bool complete = false;
    int viewChars = 0;      // what the console's view held at the end
    qint64 residentGrowthKb = 0;
};

// The process's resident memory.
qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4 : 0;
}

// Writes the burst to the port from a thread of its own while the event loop runs, until the
// console has taken every line and the view and the log dock have caught up.
BurstRun feedBurst(SimSniffer &sniffer, const QByteArray &burst, int lines, bool logOn, const QString &folder)
{
    std::unique_ptr<LogTextEditWidget> dock;
    LogFileWidget *file = nullptr;
    if (logOn) {
        Log::setDebug(true);
        dock = std::make_unique<LogTextEditWidget>();
        dock->setLineWrapMode(QTextEdit::NoWrap);
        dock->setTimeTemplate(QStringLiteral("hh:mm:ss.zzz"));
        dock->resize(1366, 200);
        dock->show();
        Log::appendLogWidget(dock.get());
        file = new LogFileWidget(folder);
        Log::appendLogWidget(file);
    }

    BurstRun run;
    const qint64 residentBeforeKb = residentKb();
    {
        SerialPortWidget console;
        console.resize(1366, 500);
        console.show();
        console.findChild<QAbstractButton *>(QStringLiteral("button_start"))->click();
        int taken = 0;
        QObject::connect(console.parser(), &SerialPortParser::PackRaw, [&taken] { ++taken; });
        QApplication::processEvents();

        QEventLoop loop;
        GuiHoldProbe probe;
        QElapsedTimer clock;
        clock.start();
        probe.start([&] {
            if (run.ns == 0 && taken >= lines && console.pendingViewLines() == 0)
                run.ns = clock.nsecsElapsed();
            if ((run.ns > 0 && (!dock || dock->pendingLines() == 0)) || clock.elapsed() > 300 * 1000)
                loop.quit();
        });
        std::thread writer([&sniffer, &burst] { sniffer.write(burst); });
        loop.exec();
        run.dockLaterNs = clock.nsecsElapsed() - run.ns;
        run.longestHoldNs = probe.longestHoldNs();
        run.complete = taken >= lines;
        probe.stop();
        writer.join();
        run.viewChars = console.findChild<QPlainTextEdit *>(QStringLiteral("text_log"))->document()->characterCount();
        run.residentGrowthKb = residentKb() - residentBeforeKb;
        console.findChild<QAbstractButton *>(QStringLiteral("button_stop"))->click();
    }

    if (logOn) {
        Log::removeLogWidget(file);
        delete file;
        Log::removeLogWidget(dock.get());
        Log::setDebug(false);
    }
    return run;
}

// The best time of a few rounds, and the longest hold of any of them.
BurstRun bestOfBursts(SimSniffer &sniffer, const QByteArray &burst, int lines, bool logOn, const QString &folder)
{
    BurstRun best;
    for (int round = 0; round < kBurstRounds; ++round) {
        const BurstRun run = feedBurst(sniffer, burst, lines, logOn, folder);
        if (!run.complete)
            return run;
        const qint64 longestHoldNs = std::max(best.longestHoldNs, run.longestHoldNs);
        if (round == 0 || run.ns < best.ns)
            best = run;
        best.longestHoldNs = longestHoldNs;
    }
    return best;
}

void runBursts(SimSniffer &sniffer, const QString &folder, QTextStream &out)
{
    out << "bursts of unknown-node exchanges written to the port at once: debug log, dock and hourly file on, "
           "against no log (best of "
        << kBurstRounds << " rounds, longest hold of any)\n";
    for (const int exchanges : {100000, 300000}) {
        const QByteArray burst = makeUnknownExchanges(exchanges);
        const int lines = 2 * exchanges;
        const BurstRun logged = bestOfBursts(sniffer, burst, lines, true, folder + QStringLiteral("/burst-log"));
        const BurstRun quiet = bestOfBursts(sniffer, burst, lines, false, QString());
        if (!logged.complete || !quiet.complete) {
            out << "  " << exchanges << " exchanges: the console did not take every line\n";
            continue;
        }
        const auto perSecond = [lines](const BurstRun &run) { return double(lines) * 1e9 / double(run.ns); };
        out << "  " << exchanges << " exchanges (" << lines << " lines): log on "
            << QString::number(perSecond(logged), 'f', 0) << " lines/s, the dock "
            << QString::number(logged.dockLaterNs / 1e6, 'f', 0) << " ms later, longest hold "
            << QString::number(logged.longestHoldNs / 1e6, 'f', 1) << " ms (goal <= 100); no log "
            << QString::number(perSecond(quiet), 'f', 0) << " lines/s, longest hold "
            << QString::number(quiet.longestHoldNs / 1e6, 'f', 1) << " ms; ratio "
            << QString::number(double(logged.ns) / double(quiet.ns), 'f', 2) << " (goal <= 2.00)" << Qt::endl;
    }
}

// Lines of the given length, "@long <n> " and then letters, as many as make the bytes.
QByteArray makeLongLines(int count, int length)
{
    QByteArray burst;
    burst.reserve(qint64(count) * (length + 1));
    for (int i = 0; i < count; ++i) {
        QByteArray line = "@long " + QByteArray::number(i) + ' ';
        line += QByteArray(length - line.size(), char('a' + i % 26));
        burst += line + '\n';
    }
    return burst;
}

void runLongLines(SimSniffer &sniffer, const QString &folder, QTextStream &out)
{
    out << "lines of 5,000 characters written to the port at once, the log on, against the same bytes as "
           "lines of 50 characters\n";
    for (const int lines : {2000, 20000}) {
        const int shortLines = lines * 100;
        const BurstRun longRun =
            feedBurst(sniffer, makeLongLines(lines, 4999), lines, true, folder + QStringLiteral("/long-log"));
        const BurstRun shortRun =
            feedBurst(sniffer, makeLongLines(shortLines, 49), shortLines, true, folder + QStringLiteral("/short-log"));
        if (!longRun.complete || !shortRun.complete) {
            out << "  " << lines << " lines: the console did not take every line\n";
            continue;
        }
        const auto perSecond = [](const BurstRun &run, int count) { return double(count) * 1e9 / double(run.ns); };
        out << "  " << lines << " lines (" << lines / 200 << " MB): longest hold "
            << QString::number(longRun.longestHoldNs / 1e6, 'f', 1) << " ms (goal <= 100), "
            << QString::number(perSecond(longRun, lines), 'f', 0) << " lines/s; short lines "
            << QString::number(perSecond(shortRun, shortLines), 'f', 0) << " lines/s, longest hold "
            << QString::number(shortRun.longestHoldNs / 1e6, 'f', 1) << " ms; time ratio "
            << QString::number(double(longRun.ns) / double(shortRun.ns), 'f', 2) << " (goal <= 2.00); the view "
            << longRun.viewChars << " characters (bound " << SerialPortWidget::MaxViewChars << "), resident memory +"
            << longRun.residentGrowthKb / 1024 << " MB (short lines +" << shortRun.residentGrowthKb / 1024 << " MB)"
            << Qt::endl;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    SimSniffer sniffer;
    if (!sniffer.isOpen()) {
        out << "no pseudo-terminal for the sniffer\n";
        return 1;
    }
    VornSetting::getInstance()->insert(QLatin1String(SerialPortDialog::SettingKey),
                                       QVariantMap{{"serial_port", sniffer.slavePath()}, {"baud_rate", 1000000}});
    const QString folder = TestEnvironment::makeTempDir(QStringLiteral("bench_sniffer_console"));
    SerialPortWidget::setPortDialogRunner([&folder](QWidget *, bool, const QString &, const QString &) {
        SerialPortWidget::PortChoice choice;
        choice.accepted = true;
        choice.logFileChecked = true;
        choice.logFilePath = folder + QStringLiteral("/capture.txt");
        return choice;
    });
    std::unique_ptr<Document> document = DocumentBuilder::build(QStringLiteral(R"({
        "anchors": [{"name": "A", "area": "Hall", "mac": "00AA00000000A001"},
                    {"name": "B", "area": "Hall", "mac": "00AA00000000B002"}]})"));
    DocumentsManager::Instance()->setCurrentDocument(document.get());

    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QList<int> counts{10000, 100000, 1000000};
    if (argument == QLatin1String("burst") || argument == QLatin1String("long"))
        counts.clear();
    else if (!argument.isEmpty())
        counts = {argument.toInt()};
    if (!counts.isEmpty())
        out << "display path (parser, view with raw display, log) against a bare QTextDocument\n";
    double firstPerLine = 0;
    for (const int count : counts) {
        const QStringList lines = makeLines(count);
        const QStringList reads = makeReads(lines);
        const int rounds = count >= 1000000 ? 1 : 3;

        const qint64 floorNs = bestOfRoundsNs(rounds, [&] {
            QTextDocument bare;
            bare.setMaximumBlockCount(SerialPortWidget::DefaultViewLimit);
            QTextCursor cursor(&bare);
            bool first = true;
            for (const QString &line : lines) {
                cursor.movePosition(QTextCursor::End);
                if (!first)
                    cursor.insertBlock();
                first = false;
                cursor.insertText(line);
            }
        });

        qint64 consoleNs = std::numeric_limits<qint64>::max();
        for (int round = 0; round < rounds; ++round) {
            SerialPortWidget console;
            console.resize(900, 500);
            console.show();
            console.findChild<QAbstractButton *>(QStringLiteral("button_start"))->click();
            if (!console.getShowMode()) {
                out << "the capture did not start\n";
                return 1;
            }
            consoleNs = std::min(consoleNs, bestOfRoundsNs(1, [&] {
                int fed = 0;
                for (const QString &read : reads) {
                    console.parser()->onIncomingData(read);
                    fed += kLinesPerRead;
                    if (fed % kLinesPerRedraw == 0)
                        QApplication::processEvents();
                }
                while (console.pendingViewLines() > 0)
                    QApplication::processEvents();
            }));
            console.findChild<QAbstractButton *>(QStringLiteral("button_stop"))->click();
        }

        const double perLine = usPerLine(consoleNs, count);
        if (firstPerLine == 0)
            firstPerLine = perLine;
        out << "  " << count << " lines: console " << QString::number(perLine, 'f', 2) << " us/line, floor "
            << QString::number(usPerLine(floorNs, count), 'f', 2) << " us/line, ratio "
            << QString::number(double(consoleNs) / double(floorNs), 'f', 2) << " (goal <= 3.00); "
            << QString::number(perLine / firstPerLine, 'f', 2) << "x the 10,000 round per line (goal <= 1.50)" << Qt::endl;
    }
    if (argument.isEmpty() || argument == QLatin1String("burst"))
        runBursts(sniffer, folder, out);
    if (argument.isEmpty() || argument == QLatin1String("long"))
        runLongLines(sniffer, folder, out);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    SerialPortWidget::setPortDialogRunner({});
    return 0;
}
