/*
 * Checks how SerialPortParser turns sniffer text into raw, LQI and TDOA records. The static
 * parseMessage and parseRange are called directly with tables of lines and frames, while the
 * stateful side is fed text and watched through a Recorder, which writes the signals into one
 * ordered log. The parser keeps two things between calls, an unfinished line and a first range
 * frame waiting for its answer, so feed() builds a fresh parser each time and the tests of clear()
 * keep one. A repeatable generated capture then shows that the cutting of the input does not
 * change the log.
 */
#include "support/testenvironment.h"

#include "sniffer/macmessage.h"
#include "sniffer/serialportparser.h"

#include <QTest>

#include <random>

namespace {

// fromHex skips characters that are not hex digits, so the blanks in the test frames are only
// there to group fields.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A frame of the given size starting with the given bytes, the rest zero.
QByteArray frame(const char *start, int size)
{
    QByteArray bytes = hex(start);
    // qMax keeps the count from going negative; a start longer than size is left whole, not cut.
    bytes.append(QByteArray(qMax(0, size - bytes.size()), '\0'));
    return bytes;
}

// QMap iterates in key order, which makes the text stable. The type name is part of it so that a
// changed type fails too: margin=0:int and margin=0:double are different results.
QString describe(const QMap<QString, QVariant> &record)
{
    QStringList parts;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        parts << QStringLiteral("%1=%2:%3").arg(it.key(), it.value().toString(), QString::fromLatin1(it.value().typeName()));
    return parts.join(QLatin1Char(' '));
}

// Everything a parser emits, in order, as text.
class Recorder : public QObject
{
public:
    // The two digits after "raw" are incoming and parsed, so "raw 11" is a received line that was
    // recognised and "raw 00" is sent text. The line is filled in last, so a percent sign in it
    // cannot be taken for a placeholder.
    explicit Recorder(SerialPortParser *parser)
    {
        connect(parser, &SerialPortParser::PackRaw, this, [this](const QString &line, bool incoming, bool parsed) {
            log << QStringLiteral("raw %1%2 %3").arg(int(incoming)).arg(int(parsed)).arg(line);
        });
        connect(parser, &SerialPortParser::PackLQI, this,
                [this](const QMap<QString, QVariant> &record) { log << QStringLiteral("lqi ") + describe(record); });
        connect(parser, &SerialPortParser::PackTDOA, this,
                [this](const QMap<QString, QVariant> &first, const QMap<QString, QVariant> &answer) {
                    // An empty answer leaves nothing after the bar, which is how a first frame
                    // without a partner shows in the log.
                    log << QStringLiteral("tdoa %1 | %2").arg(describe(first), describe(answer));
                });
    }
    QStringList log;
};

// Here l is the number of bytes, half the number of hex digits. No line end is added; the callers
// do that.
QString urx(const QByteArray &bytes, int lqi = 200)
{
    return QStringLiteral("#URX r=%1 l=%2 lqi=%3").arg(QString::fromLatin1(bytes.toHex())).arg(bytes.size()).arg(lqi);
}

// The two belong together: the answer's address 00cd is the source address of the first frame.
// Byte 2 is the sequence number, 2a (42) here and 2b (43) in the answer, and the tests change it
// to tell frames apart.
const QByteArray kRangeFirst = frame("07112a12ab00cd36", 29);
const QByteArray kRangeAnswer = frame("07122b00cd", 27);

// A capture of a few hundred lines of every kind the sniffer prints, with the odd bit of noise.
QString recordedCapture()
{
    // The seed is fixed and the output of mt19937 is laid down by the C++ standard, so each call
    // builds the same capture. The comparisons between differently cut inputs depend on that.
    std::mt19937 random(2026);
    auto pick = [&random](int count) { return int(random() % unsigned(count)); };
    QString text;
    for (int i = 0; i < 240; ++i) {
        QByteArray bytes;
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
            // The frame is 20 to 60 bytes long. Its first two bytes stay fixed and the rest is
            // random, so the addresses vary.
            bytes = frame("4188", 20 + pick(41));
            for (int b = 2; b < bytes.size(); ++b)
                bytes[b] = char(random() & 0xFF);
            text += urx(bytes, pick(300)) + QStringLiteral("\r\n");
            break;
        case 3:
            bytes = kRangeFirst;
            // The loop ends at 239, so i fits in the byte and each of these frames has its own
            // sequence number.
            bytes[2] = char(i);
            text += urx(bytes) + QLatin1Char('\n');
            break;
        case 4:
            bytes = kRangeAnswer;
            bytes[2] = char(i);
            text += QStringLiteral("abcd> ") + urx(bytes) + QLatin1Char('\n');
            break;
        case 5:
            bytes = frame("412105341278563412", 12 + pick(10));
            // Base64 padding puts further equals signs into the value, so a parameter has to be
            // split at its first one only.
            text += QStringLiteral("@dwrx(r64=%1,l=%2,lqi=%3)\n")
                        .arg(QString::fromLatin1(bytes.toBase64())).arg(bytes.size()).arg(pick(256));
            break;
        case 6:
            text += QStringLiteral("\r\n");
            break;
        case 7:
            text += QStringLiteral("stat: rx=%1 ovr=0 \xfc\xfd\n").arg(pick(100000));
            break;
        case 8:
            // The digits "zz" make this a recognised line with an unreadable frame.
            text += QStringLiteral("#URX r=0711zz l=3 lqi=9\n");
            break;
        default:
            text += QStringLiteral("#LRX raw=%1 l=%2\n").arg(QString::fromLatin1(frame("072105", 25).toHex())).arg(25);
            break;
        }
    }
    return text;
}

// The pieces are passed on without anything between them, so a piece may end in the middle of a
// line.
QStringList feed(const QStringList &pieces)
{
    SerialPortParser parser;
    Recorder recorder(&parser);
    for (const QString &piece : pieces)
        parser.onIncomingData(piece);
    return recorder.log;
}

} // namespace

class TestSerialPortParser : public QObject
{
    Q_OBJECT
private slots:
    void readsRangeFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The result is 1 for a first frame, 2 for an answer and 0 for anything else.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("record");

        // Positions are little-endian, 01000000 giving x=1, while the addresses are read in the
        // order they stand. The last byte counts quarters: 06 gives a margin of 1.5.
        const QByteArray full = frame("07112a12ab00cd36010000000200000003000000ffffffff07000100 06", 29);
        QTest::newRow("first frame, full")
            << full << 1
            << "bias=1:int boundary_edge=3:int dst_mac=12ab:QString lqi=200:int margin=1.5:double num_dims=1:int "
               "sequence=42:int sl_id=7:int slot_no=42:int src_mac=00cd:QString x=1:int y=2:int z=3:int";
        // In byte 7 the upper half is boundary_edge, still 3. The lower half goes from 6 to 0,
        // which removes num_dims from the record instead of setting it to zero. The last byte ff
        // gives 255 / 4 = 63.75.
        QByteArray noDims = full;
        noDims[7] = char(0x30);
        noDims[28] = char(0xff);
        QTest::newRow("first frame, no dimension bit")
            << noDims << 1
            << "bias=1:int boundary_edge=3:int dst_mac=12ab:QString lqi=200:int margin=63.75:double "
               "sequence=42:int sl_id=7:int slot_no=42:int src_mac=00cd:QString x=1:int y=2:int z=3:int";
        // One byte short of 29, this layout keeps only the addresses, sequence and slot; even lqi
        // is left out. An answer cut to 26 bytes loses its position but keeps lqi.
        QTest::newRow("first frame, 28 bytes")
            << full.left(28) << 1 << "dst_mac=12ab:QString sequence=42:int slot_no=42:int src_mac=00cd:QString";
        // The first byte is 0f instead of 07, yet the addresses are still found at the same
        // offsets.
        QTest::newRow("first frame with security header")
            << frame("0f112a12ab00cd36", 29) << 1
            << "bias=0:int boundary_edge=3:int dst_mac=12ab:QString lqi=200:int margin=0:double num_dims=1:int "
               "sequence=42:int slot_no=42:int src_mac=00cd:QString x=0:int y=0:int z=0:int";
        // Coordinates are signed: f9ffffff is -7.
        QTest::newRow("answer, position, no sl_id")
            << frame("07122bfedc0500000006000000f9ffffff", 27) << 2
            << "dst_mac=fedc:QString lqi=200:int sequence=43:int slot_no=43:int x=5:int y=6:int z=-7:int";
        QTest::newRow("answer, 26 bytes")
            << frame("07122bfedc05", 26) << 2 << "dst_mac=fedc:QString lqi=200:int sequence=43:int slot_no=43:int";
        // In this layout the slot has its own byte, so slot_no is 9 while the sequence is 2c (44).
        // The margin is the plain last byte, 9, and an int, not a number of quarters.
        QTest::newRow("second layout")
            << frame("07212c0912ab00cd00fffe0000000100000002 0500feff 00 09", 25) << 1
            << "bias=-257:int dst_mac=12ab:QString lqi=200:int margin=9:int sequence=44:int sl_id=0:int slot_no=9:int "
               "src_mac=00cd:QString x=1:int y=2:int z=-15:int";
        // Unlike the first layout, fields beyond the end of the frame are reported as 0 and their
        // keys stay.
        QTest::newRow("second layout, short frame")
            << frame("07212c0912ab00cd", 10) << 1
            << "bias=0:int dst_mac=12ab:QString lqi=200:int margin=0:int sequence=44:int sl_id=0:int slot_no=9:int "
               "src_mac=00cd:QString x=0:int y=0:int z=0:int";
        // The second byte carries both choices: its low digit tells first (1) from answer (2), its
        // high digit selects the layout. 01 and 02 have a kind but no data, so the record is
        // empty; 31 is no range frame at all.
        QTest::newRow("first, no data") << frame("0701", 10) << 1 << "";
        QTest::newRow("answer, no data") << frame("0702", 10) << 2 << "";
        QTest::newRow("answer, second layout") << frame("0722", 10) << 2 << "";
        QTest::newRow("other range kind") << frame("0731", 30) << 0 << "";
        // Ten bytes is the least that counts as a range frame, as the rows above and this one
        // show.
        QTest::newRow("nine bytes") << frame("0711", 9) << 0 << "";
        QTest::newRow("data frame") << frame("41880534", 30) << 0 << "";
        QTest::newRow("security header does not fit") << frame("0f112a18", 10) << 0 << "";
    }

    void readsRangeFrames()
    {
        QFETCH(QByteArray, bytes);
        const MacMessage message(0, 200, bytes);
        // The leftover entry proves that parseRange empties the record it is given, also when it
        // returns 0.
        QMap<QString, QVariant> record{{"stale", 1}};
        QTEST(SerialPortParser::parseRange(message, record), "result");
        QTEST(describe(record), "record");
    }

    void splitsParameters_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("params");
        // Brackets around a value are removed, and an empty value is kept. "=3" has no key and "c"
        // has no equals sign, so both are dropped.
        QTest::newRow("hash form") << "#URX a=1 b=[2] =3 c  d=" << "a=1 b=2 d=";
        QTest::newRow("text before the hash") << "12:00 #LRX a=1" << "a=1";
        QTest::newRow("bracket keeps separators in the hash form") << "#URX x=[a,b] y=[c" << "x=a,b";
        // The at form splits at commas even inside brackets, leaving "x=[a" and "b]", and neither
        // makes a parameter.
        QTest::newRow("at form cuts brackets") << "@dwrx(x=[a,b],y=2)" << "y=2";
        QTest::newRow("at form, last bracket") << "@dwrx(x=[a]b])" << "x=a]b";
        QTest::newRow("repeated key keeps the last") << "#URX a=1 a=2" << "a=2";
        // An unknown hash name does not end the search; the at form later in the line is still
        // found.
        QTest::newRow("other hash name, at form follows") << "#TX a=1 @dwrx(b=2)" << "b=2";
        QTest::newRow("other at name") << "@dwtx(a=1)" << "";
        QTest::newRow("no closing parenthesis") << "@dwrx(a=1" << "";
        QTest::newRow("hash without blank") << "#URX" << "";
        QTest::newRow("case matters") << "#urx a=1" << "";
    }

    void splitsParameters()
    {
        QFETCH(QString, line);
        const QHash<QString, QVariant> params = SerialPortParser::parseMessage(line);
        QStringList parts;
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value().toString();
        // QHash has no fixed iteration order, so the parts are sorted before they are compared.
        parts.sort();
        QTEST(parts.join(QLatin1Char(' ')), "params");
    }

    void emitsRecords_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("emitted");

        const QString first = urx(kRangeFirst);
        QByteArray secondBytes = kRangeFirst;
        secondBytes[2] = char(0x2b);
        const QString second = urx(secondBytes);
        const QString answer = urx(kRangeAnswer);
        // %1 stands twice, and a single arg() call fills both places, giving sequence and slot_no
        // the same number.
        const QString full = "bias=0:int boundary_edge=3:int dst_mac=12ab:QString lqi=200:int margin=0:double "
                             "num_dims=1:int sequence=%1:int slot_no=%1:int src_mac=00cd:QString x=0:int y=0:int z=0:int";
        const QString answerRecord = "dst_mac=00cd:QString lqi=200:int sequence=43:int slot_no=43:int x=0:int y=0:int z=0:int";

        // The frame has 5 bytes, too few for a range record, but the line still counts as parsed.
        // That flag says the line was recognised, not that its frame was usable, as the length
        // mismatch below shows too.
        QTest::newRow("range frame too short to pair")
            << "#URX r=0711050102 l=5 lqi=200\n" << QStringList{"raw 11 #URX r=0711050102 l=5 lqi=200"};
        QTest::newRow("length mismatch") << "#URX r=0711050102 l=4 lqi=200\n"
                                         << QStringList{"raw 11 #URX r=0711050102 l=4 lqi=200"};
        // Carriage returns and the prompt are removed before the line is reported. A line with
        // nothing left after that emits nothing.
        QTest::newRow("prompt and carriage returns")
            << "\r\rabcd> #URX r=0711050102 l=5\r\r\n" << QStringList{"raw 11 #URX r=0711050102 l=5"};
        QTest::newRow("lone prompt") << "abcd> \n" << QStringList{};
        QTest::newRow("empty lines") << "\r\n\n\r\r\n" << QStringList{};
        QTest::newRow("plain text") << "stat: ok\n" << QStringList{"raw 10 stat: ok"};
        QTest::newRow("invalid text") << QString::fromUtf8("\xef\xbf\xbd\x01 #URX\n")
                                      << QStringList{QString::fromUtf8("raw 10 \xef\xbf\xbd\x01 #URX")};
        // The source bytes 34 12 are little-endian and read as 1234. An lqi of 300 passes
        // unclamped, and the LQI record comes before the raw line it was taken from.
        QTest::newRow("data frame with a short source")
            << "#URX r=41880534120100341201 l=10 lqi=300\n"
            << QStringList{"lqi lqi=300:int src_mac=1234:QString", "raw 11 #URX r=41880534120100341201 l=10 lqi=300"};
        // Reversed, the eight source bytes read 0123456789abcdef, and the record keeps the last
        // five characters, bcdef.
        QTest::newRow("extended source, last five characters")
            << "#URX r=41c8053412cdabefcdab8967452301 l=15 lqi=7\n"
            << QStringList{"lqi lqi=7:int src_mac=bcdef:QString", "raw 11 #URX r=41c8053412cdabefcdab8967452301 l=15 lqi=7"};
        QTest::newRow("r64 when r is missing")
            << "@dwrx(r64=QYgFNBIBADQSAQ==,l=10,lqi=5,raw=00)\n"
            << QStringList{"lqi lqi=5:int src_mac=1234:QString", "raw 11 @dwrx(r64=QYgFNBIBADQSAQ==,l=10,lqi=5,raw=00)"};
        QTest::newRow("raw when both are missing")
            << "#LRX raw=41880534120100341201 l=10\n"
            << QStringList{"lqi lqi=0:int src_mac=1234:QString", "raw 11 #LRX raw=41880534120100341201 l=10"};
        // The first key present decides, in the order r, r64, raw. Here r has 2 bytes against
        // l=10, and the parser does not fall back to the r64 that would have fitted.
        QTest::newRow("r wins over r64") << "#URX r=0711 r64=QYgFNBIBADQSAQ== l=10\n"
                                         << QStringList{"raw 11 #URX r=0711 r64=QYgFNBIBADQSAQ== l=10"};
        // A first frame is held until something settles it. The second one pushes out the first
        // with an empty answer, ahead of its own raw line, and the answer then pairs with the
        // second.
        QTest::newRow("two first frames, then the answer")
            << first + "\n" + second + "\n" + answer + "\n"
            << QStringList{"raw 11 " + first, "tdoa " + full.arg(42) + " | ", "raw 11 " + second,
                           "tdoa " + full.arg(43) + " | " + answerRecord, "raw 11 " + answer};
        QTest::newRow("answer without a first frame") << answer + "\n"
                                                      << QStringList{"raw 11 " + answer};
        // A readable frame of another sort also releases the held one, so the answer after it
        // finds no partner.
        QTest::newRow("other frame ends the exchange")
            << first + "\n#URX r=0711050102 l=5\n" + answer + "\n"
            << QStringList{"raw 11 " + first, "tdoa " + full.arg(42) + " | ", "raw 11 #URX r=0711050102 l=5",
                           "raw 11 " + answer};
        // Frames with bad digits, a missing or wrong length, or no data at all are reported raw
        // and do not touch the held frame, so the answer still pairs with it.
        QTest::newRow("bad frames leave the exchange open")
            << first + "\n#URX r=07zz l=2\n#URX r=071 l=2\n@dwrx(r64=!!!!,l=3)\n#URX l=2\n#URX r=0711\nnoise\n" + answer + "\n"
            << QStringList{"raw 11 " + first, "raw 11 #URX r=07zz l=2", "raw 11 #URX r=071 l=2", "raw 11 @dwrx(r64=!!!!,l=3)",
                           "raw 11 #URX l=2", "raw 11 #URX r=0711", "raw 10 noise",
                           "tdoa " + full.arg(42) + " | " + answerRecord, "raw 11 " + answer};
    }

    void emitsRecords()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, emitted);
        QCOMPARE(feed({input}), emitted);
    }

    void sentTextIsOneRawLine()
    {
        SerialPortParser parser;
        Recorder recorder(&parser);
        parser.onOutcomingData(QStringLiteral("\nstat\n"));
        // Sent text made of line ends alone gives no raw line.
        parser.onOutcomingData(QStringLiteral("\r\n"));
        parser.onOutcomingData(QStringLiteral("\na b\r\n"));
        QCOMPARE(recorder.log, (QStringList{"raw 00 stat", "raw 00 a b"}));
    }

    // However the port's reads cut the text, the records are the same and in the same order.
    void linesDoNotDependOnHowTheTextIsCut()
    {
        const QString capture = recordedCapture();
        const QStringList whole = feed({capture});
        // These minimums keep the comparisons below from passing on a capture that yields few or
        // no records.
        QVERIFY(whole.size() > 200);
        QVERIFY(whole.filter(QStringLiteral("tdoa ")).size() > 10);
        QVERIFY(whole.filter(QStringLiteral("lqi ")).size() > 10);
        // Each cut parses the whole capture again, so under a sanitizer only every 37th position
        // is tried.
        const int step = TestEnvironment::underSanitizer() ? 37 : 1;
        for (int cut = 1; cut < capture.size(); cut += step) {
            const QStringList pieces{capture.left(cut), capture.mid(cut)};
            if (feed(pieces) != whole)
                QFAIL(qPrintable(QStringLiteral("differs when cut at %1").arg(cut)));
        }
        std::mt19937 random(64);
        for (int round = 0; round < 20; ++round) {
            QStringList pieces;
            for (int position = 0; position < capture.size();) {
                // Pieces are 1 to 64 characters long, so a single line may be spread over many of
                // them.
                const int length = 1 + int(random() % 64);
                pieces << capture.mid(position, length);
                position += length;
            }
            QCOMPARE(feed(pieces), whole);
        }
    }

    void holdsTheUnterminatedTail()
    {
        QCOMPARE(feed({"#URX r=07", "11 l=2\n"}), (QStringList{"raw 11 #URX r=0711 l=2"}));
        // An empty piece changes nothing, and a line end split between \r and \n still ends just
        // one line. "rest" has no newline yet and stays unreported.
        QCOMPARE(feed({"ab", "", "c", "d\r", "\nrest"}), (QStringList{"raw 10 abcd"}));

        SerialPortParser parser;
        Recorder recorder(&parser);
        parser.onIncomingData(QStringLiteral("half a line"));
        parser.clear();
        parser.onIncomingData(QStringLiteral("new\n"));
        QCOMPARE(recorder.log, (QStringList{"raw 10 new"}));
    }

    void passesOnAnEndlessLine()
    {
        SerialPortParser parser;
        QList<QPair<QString, bool>> lines;
        connect(&parser, &SerialPortParser::PackRaw, this,
                [&lines](const QString &line, bool, bool parsed) { lines.append({line, parsed}); });
        // 70 * 1024 is 71680 characters without a newline. The parser must give them out as one
        // unparsed line instead of holding them, and start empty afterwards, so that "next" is not
        // joined to them.
        const QString endless(70 * 1024, QLatin1Char('x'));
        parser.onIncomingData(endless);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().first.size(), endless.size());
        QVERIFY(!lines.first().second);
        parser.onIncomingData(QStringLiteral("next\n"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.last().first, QStringLiteral("next"));
    }

    void clearForgetsThePendingExchange()
    {
        SerialPortParser parser;
        Recorder recorder(&parser);
        parser.onIncomingData(urx(kRangeFirst) + QLatin1Char('\n'));
        // clear() drops the held first frame without emitting it, so neither a lone record nor a
        // pair may appear once the answer arrives.
        parser.clear();
        parser.onIncomingData(urx(kRangeAnswer) + QLatin1Char('\n'));
        QVERIFY(recorder.log.filter(QStringLiteral("tdoa ")).isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included below it.
MORVANDE_TEST_MAIN(TestSerialPortParser)
#include "tst_serialportparser.moc"
