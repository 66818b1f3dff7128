// Lines per second of the sniffer line parser: recorded sniffer text ("#URX" data frames of 20
// to 60 bytes, 30 % range frames, some "@dwrx" lines) handed to the parser in 4 KiB pieces, as
// the serial reader delivers it, with every record it emits received. The floor, measured in
// the same run, cuts the same text at its line feeds and hex-decodes each line's "r" value. The
// goal is at most 3x the floor at 10,000, 100,000 and 1,000,000 lines, growing linearly.

#include "sniffer/serialportparser.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QTextStream>

#include <random>

namespace {

constexpr int kChunk = 4096;

QString recordedText(int lines)
{
    std::mt19937 random(95);
    auto pick = [&random](int count) { return int(random() % unsigned(count)); };
    QString text;
    text.reserve(lines * 110);
    for (int i = 0; i < lines; ++i) {
        QByteArray frame;
        const int kind = pick(100);
        if (kind < 30) {
            frame = QByteArray::fromHex(i % 2 ? "07122b00cd" : "07112a12ab00cd36");
            frame.resize(i % 2 ? 27 : 29);
        } else {
            frame = QByteArray::fromHex("4188");
            frame.resize(20 + pick(41));
        }
        for (int b = 2; b < frame.size(); ++b) {
            if (kind >= 30 || b == 2)
                frame[b] = char(random() & 0xFF);
        }
        const QString form = kind >= 95 ? QStringLiteral("@dwrx(r=%1,l=%2,lqi=%3)\n")
                                        : QStringLiteral("#URX r=%1 l=%2 lqi=%3\r\n");
        text += form.arg(QString::fromLatin1(frame.toHex())).arg(frame.size()).arg(pick(256));
    }
    return text;
}

qint64 parserNs(const QString &text, qint64 *records)
{
    return bestOfRoundsNs(3, [&] {
        SerialPortParser parser;
        qint64 count = 0;
        QObject::connect(&parser, &SerialPortParser::PackRaw, [&count](const QString &, bool, bool) { ++count; });
        QObject::connect(&parser, &SerialPortParser::PackLQI, [&count](const QMap<QString, QVariant> &) { ++count; });
        QObject::connect(&parser, &SerialPortParser::PackTDOA,
                         [&count](const QMap<QString, QVariant> &, const QMap<QString, QVariant> &) { ++count; });
        for (int position = 0; position < text.size(); position += kChunk)
            parser.onIncomingData(text.mid(position, kChunk));
        *records = count;
    });
}

qint64 floorNs(const QString &text, qint64 *bytes)
{
    return bestOfRoundsNs(3, [&] {
        qint64 total = 0;
        int start = 0;
        for (;;) {
            const int end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                break;
            const QString line = text.mid(start, end - start);
            const int r = line.indexOf(QLatin1String("r="));
            const int stop = line.indexOf(QLatin1Char(line.at(0) == QLatin1Char('@') ? ',' : ' '), r);
            total += QByteArray::fromHex(line.midRef(r + 2, stop - r - 2).toLatin1()).size();
            start = end + 1;
        }
        *bytes = total;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "lines      parser ms   floor ms   ratio   parser ns/line   records\n";
    for (const int lines : {10000, 100000, 1000000}) {
        const QString text = recordedText(lines);
        qint64 records = 0;
        qint64 bytes = 0;
        const qint64 parser = parserNs(text, &records);
        const qint64 floor = floorNs(text, &bytes);
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(lines, -10)
                   .arg(parser / 1e6, 9, 'f', 1)
                   .arg(floor / 1e6, 10, 'f', 1)
                   .arg(double(parser) / double(floor), 7, 'f', 2)
                   .arg(double(parser) / lines, 16, 'f', 0)
                   .arg(records, 9);
        out.flush();
    }
    return 0;
}
