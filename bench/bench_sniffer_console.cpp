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

#include "app/vornsetting.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "simserver/simsniffer.h"
#include "sniffer/serialportdialog.h"
#include "sniffer/serialportparser.h"
#include "sniffer/serialportwidget.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

#include <memory>
#include <limits>
#include <random>

namespace {

constexpr int kLinesPerRead = 100;
constexpr int kLinesPerRedraw = 1000;

QString urx(const QByteArray &bytes, int lqi)
{
    return QStringLiteral("#URX r=%1 l=%2 lqi=%3").arg(QString::fromLatin1(bytes.toHex())).arg(bytes.size()).arg(lqi);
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
        case 1: {
            QByteArray first(29, '\0');
            first[0] = 0x07;
            first[1] = 0x11;
            first[2] = char(i & 0xff);
            first[3] = char(0xa0);
            first[4] = 0x01;
            first[5] = char(0xb0);
            first[6] = 0x02;
            first[7] = 0x36;
            first[28] = 6;
            lines << urx(first, 200);
            QByteArray answer(27, '\0');
            answer[0] = 0x07;
            answer[1] = 0x12;
            answer[2] = char((i + 1) & 0xff);
            answer[3] = char(0xb0);
            answer[4] = 0x02;
            lines << urx(answer, 200);
            break;
        }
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

    out << "display path (parser, view with raw display, log) against a bare QTextDocument\n";
    double firstPerLine = 0;
    QList<int> counts{10000, 100000, 1000000};
    if (argc > 1)
        counts = {QString::fromLocal8Bit(argv[1]).toInt()};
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
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    SerialPortWidget::setPortDialogRunner({});
    return 0;
}
