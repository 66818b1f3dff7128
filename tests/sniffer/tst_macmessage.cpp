/*
 * Checks MacMessage against fixed frames and against tshark. The table-driven slots pin down
 * header decoding, link quality limits, text formats, time conversion, address comparison and the
 * bounds of the byte readers. The last slot generates frames, writes them with their truncations
 * into a capture file, lets tshark print the header fields, and compares these with MacMessage
 * frame by frame. Dissection holds one printed line and works out a header length from it, which
 * serves as the independent verdict on whether a header is complete. Lines and frames are matched
 * by position alone, so both must keep the same order.
 */
#include "support/testenvironment.h"

#include "sniffer/macmessage.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <random>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Frames that both decoders read by the same standard: versions 0 and 1, types 0 to 3,
// addressing modes 0, 2 and 3, PAN identifier compression only with both addresses and
// security only with version 1.
QByteArray randomFrame(std::mt19937 &random)
{
    // Gives 0 to count - 1, so count must not be 0. The plain remainder is used because the
    // standard fixes the numbers mt19937 yields for a seed, but not what its distribution classes
    // make of them. An added or removed call changes the frames that follow.
    auto pick = [&random](int count) { return int(random() % unsigned(count)); };
    static const int modes[3] = {0, 2, 3};
    const int version = pick(2);
    const int type = pick(4);
    const int destMode = modes[pick(3)];
    const int srcMode = modes[pick(3)];
    // Without both addresses no number is drawn and the bit stays 0.
    const int compression = destMode && srcMode ? pick(2) : 0;
    const int security = version == 1 ? pick(2) : 0;
    // Type 1 with compression and two short addresses in version 0 gives 1 | 0x40 | 0x800 | 0x8000
    // = 0x8841. Bits 4 and 5 are the pending and acknowledge flags.
    const unsigned control = unsigned(type) | unsigned(security) << 3 | unsigned(pick(2)) << 4
                             | unsigned(pick(2)) << 5 | unsigned(compression) << 6 | unsigned(destMode) << 10
                             | unsigned(version) << 12 | unsigned(srcMode) << 14;
    QByteArray bytes;
    auto randomBytes = [&](int count) {
        for (int i = 0; i < count; ++i)
            bytes.append(char(random() & 0xFF));
    };
    // The low byte goes first: 0x8841 is sent as 41 88.
    bytes.append(char(control & 0xFF));
    bytes.append(char(control >> 8));
    randomBytes(1);
    // A PAN identifier of 2 bytes plus an address of 2 or 8.
    if (destMode)
        randomBytes(destMode == 2 ? 4 : 10);
    // Compression drops the source PAN, so a short source then takes 2 bytes instead of 4.
    if (srcMode)
        randomBytes((compression ? 0 : 2) + (srcMode == 2 ? 2 : 8));
    if (security) {
        // Indexed by the key identifier mode: nothing, a key index of 1 byte, or a key source of 4
        // or 8 bytes followed by that index. Dissection::headerLength() counts the same sizes from
        // tshark's fields.
        static const int keyIdLength[4] = {0, 1, 5, 9};
        const int keyIdMode = pick(4);
        // The level fills bits 0 to 2 and the mode bits 3 and 4: level 5 with mode 2 gives 0x15.
        // The 4 bytes after it are the frame counter.
        bytes.append(char(pick(8) | keyIdMode << 3));
        randomBytes(4 + keyIdLength[keyIdMode]);
    }
    // A payload of 0 to 20 bytes, so a frame has 3 to 57 bytes: 3 + 10 + 10 + 14 for the longest
    // header, plus 20.
    randomBytes(pick(21));
    return bytes;
}

// A pcap file of IEEE 802.15.4 frames without the frame check sequence (link type 230).
bool writeCapture(const QString &path, const QVector<QByteArray> &frames)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QDataStream writes big-endian unless told otherwise. A pcap reader learns the byte order
    // from the magic number, so the header and the record fields must share one order.
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // The casts set the width of each field on disk; together they make the 24 bytes of the file
    // header.
    out << quint32(0xa1b2c3d4) << quint16(2) << quint16(4) << qint32(0) << quint32(0) << quint32(65535) << quint32(230);
    for (const QByteArray &frame : frames) {
        // Captured and original length are equal, so a truncated frame counts as a complete short
        // frame and not as one cut by the capture.
        out << quint32(0) << quint32(0) << quint32(frame.size()) << quint32(frame.size());
        // The stream operator for QByteArray would put a length of its own before the bytes.
        out.writeRawData(frame.constData(), frame.size());
    }
    return out.status() == QDataStream::Ok;
}

// The order matters: it sets the order of the -e arguments and so of the columns that
// agreesWithTshark() reads back by index. A name that Dissection or the comparison asks for must
// be listed here, or its value reads as empty and its number as 0.
const QStringList kFields{
    "wpan.fcf", "wpan.frame_type", "wpan.security", "wpan.pending", "wpan.ack_request",
    "wpan.pan_id_compression", "wpan.dst_addr_mode", "wpan.src_addr_mode", "wpan.version", "wpan.seq_no",
    "wpan.dst_pan", "wpan.dst16", "wpan.dst64", "wpan.src_pan", "wpan.src16", "wpan.src64",
    "wpan.aux_sec.sec_level", "wpan.aux_sec.key_id_mode", "wpan.aux_sec.frame_counter",
    "wpan.aux_sec.key_source", "wpan.aux_sec.key_index"};

// What tshark shows of one frame, by field name; absent fields are empty.
struct Dissection
{
    QHash<QString, QString> fields;

    bool has(const QString &name) const { return !fields.value(name).isEmpty(); }
    // An absent field gives 0 as well, so use has() where missing and zero must be told apart.
    unsigned long long number(const QString &name) const
    {
        QString text = fields.value(name);
        // Extended addresses come as byte pairs: 00:11:22:33:44:55:66:77 becomes
        // 0x0011223344556677. The colons are removed from a local copy.
        if (text.contains(QLatin1Char(':')))
            return text.remove(QLatin1Char(':')).toULongLong(nullptr, 16);
        // Base 0 lets the text decide: 0x8841 is read as hexadecimal and 5 as decimal.
        return text.toULongLong(nullptr, 0);
    }

    // The header length the fields tshark shows add up to, or -1 when a field its own frame
    // control calls for is missing (the header did not fit).
    int headerLength() const
    {
        if (!has("wpan.fcf") || !has("wpan.seq_no"))
            return -1;
        const int destMode = int(number("wpan.dst_addr_mode"));
        const int srcMode = int(number("wpan.src_addr_mode"));
        const bool compression = number("wpan.pan_id_compression");
        // Two bytes of frame control and one of sequence number. For control 0x8841 the steps
        // below add 2 + 2 for the destination and 2 for the source, which makes 9.
        int length = 3;
        // Adds the size only when the field was shown. The callers join these calls with || and
        // return -1 at the first failure, so a partly added length is not returned.
        auto need = [&](const char *name, int size) {
            if (!has(name))
                return false;
            length += size;
            return true;
        };
        if (destMode) {
            if (!need("wpan.dst_pan", 2) || !need(destMode == 2 ? "wpan.dst16" : "wpan.dst64", destMode == 2 ? 2 : 8))
                return -1;
        }
        if (srcMode) {
            // The source PAN is left out of the frame only when compression is set and there is a
            // destination whose PAN can stand for it.
            if (!(compression && destMode) && !need("wpan.src_pan", 2))
                return -1;
            if (!need(srcMode == 2 ? "wpan.src16" : "wpan.src64", srcMode == 2 ? 2 : 8))
                return -1;
        }
        if (number("wpan.security")) {
            // The level stands for the whole security control byte, which also holds the key
            // identifier mode, hence size 1.
            if (!need("wpan.aux_sec.sec_level", 1) || !need("wpan.aux_sec.frame_counter", 4))
                return -1;
            const int keyIdMode = int(number("wpan.aux_sec.key_id_mode"));
            // With the key index below, the modes 0 to 3 add 0, 1, 5 and 9 bytes, as in
            // randomFrame().
            if (keyIdMode >= 2 && !need("wpan.aux_sec.key_source", keyIdMode == 2 ? 4 : 8))
                return -1;
            if (keyIdMode >= 1 && !need("wpan.aux_sec.key_index", 1))
                return -1;
        }
        return length;
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test: it fills the table for the slot it is named after, which then runs once per
// row.
class TestMacMessage : public QObject
{
    Q_OBJECT
private slots:
    void decodesHeader_data()
    {
        // Column names and types must match the QFETCH and QTEST calls of decodesHeader(). This is
        // why the address literals carry ULL: Qt Test checks a value against the type of its
        // column.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("frameControl");
        QTest::addColumn<unsigned long long>("source");
        QTest::addColumn<unsigned long long>("destination");
        QTest::addColumn<QString>("sourceText");
        QTest::addColumn<QString>("destinationText");

        // Control 0x1107 has both addressing modes 0, so three bytes are a complete header.
        QTest::newRow("range frame without addresses")
            << hex("071105") << true << 5 << 0x1107 << 0ULL << 0ULL << QString() << QString();
        // PAN 1234, destination abcd and source 5678 are stored low byte first. Compression leaves
        // out the source PAN, so the 9 bytes are all header.
        QTest::newRow("data frame, compressed PAN, short addresses")
            << hex("4188053412cdab7856") << true << 5 << 0x8841 << 0x5678ULL << 0xabcdULL << "5678" << "abcd";
        // Control 0xcc01 calls for two extended addresses with a PAN each, 3 + 10 + 10 = 23 bytes,
        // and only 11 are there. The sequence byte 05 is present but reported as 0: of an
        // incomplete header only the frame control is kept.
        QTest::newRow("long destination in 10 bytes")
            << hex("01cc053412010203040506") << false << 0 << 0xcc01 << 0ULL << 0ULL << QString() << QString();
        // The text follows the value and not the addressing mode: an 8-byte source holding 0x1234
        // prints like a short address.
        QTest::newRow("extended source of a small value")
            << hex("41c8053412cdab3412000000000000") << true << 5 << 0xc841 << 0x1234ULL << 0xabcdULL << "1234"
            << "abcd";
        // The control has no addressing mode set, so three bytes would do by the field rules. The
        // expected result is still an invalid header: this control value is an exception to them.
        QTest::newRow("0x1111 form") << hex("1111050102030405060708") << false << 0 << 0x1111 << 0ULL << 0ULL
                                     << QString() << QString();
        // Two bytes are enough for the frame control, one is not, and then the control reads as 0.
        QTest::newRow("two bytes") << hex("0711") << false << 0 << 0x1107 << 0ULL << 0ULL << QString() << QString();
        QTest::newRow("one byte") << hex("07") << false << 0 << 0 << 0ULL << 0ULL << QString() << QString();
        // Control 0x9809 sets security and two short addresses with their own PANs. That puts the
        // security control byte at offset 11, and the frame ends after 10 bytes.
        QTest::newRow("security control beyond the end")
            << hex("09980534123412785600") << false << 0 << 0x9809 << 0ULL << 0ULL << QString() << QString();
    }

    void decodesHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const MacMessage message(0, 100, bytes);
        QCOMPARE(message.headerValid(), valid);
        // QTEST fetches the column with the type of its first argument, hence the casts to int.
        QTEST(int(message.sequenceNumber()), "sequence");
        QTEST(int(message.frameControl()), "frameControl");
        QTEST(message.srcAddress(), "source");
        QTEST(message.destAddress(), "destination");
        QTEST(message.srcAddressStr(), "sourceText");
        QTEST(message.destAddressStr(), "destinationText");
        QCOMPARE(message.sequenceNumberStr().isEmpty(), !valid);
        QCOMPARE(message.frameTypeStr().isEmpty(), !valid);
        // An invalid header must not leave half-decoded values behind, so the PANs and the length
        // are 0 too.
        if (!valid) {
            QCOMPARE(message.srcPanId(), 0);
            QCOMPARE(message.destPanId(), 0);
            QCOMPARE(message.headerLength(), 0);
        }
        // Link quality and raw text do not depend on the header, so they are checked for valid and
        // invalid frames alike. The raw text of 071105 is "[3] 071105".
        QCOMPARE(message.lqi(), 100);
        QCOMPARE(message.rawMessageStr(), QStringLiteral("[%1] %2").arg(bytes.size()).arg(QString::fromLatin1(bytes.toHex())));
    }

    void clampsLinkQuality_data()
    {
        QTest::addColumn<int>("lqi");
        QTest::addColumn<int>("stored");
        QTest::newRow("negative") << -5 << 0;
        QTest::newRow("in range") << 200 << 200;
        QTest::newRow("255") << 255 << 255;
        // Cutting 300 to 8 bits would give 44; 255 shows that the value is clamped instead.
        QTest::newRow("too high") << 300 << 255;
    }

    void clampsLinkQuality()
    {
        QFETCH(int, lqi);
        // The quality shares the descriptor with the header bits: neither may spill into the other.
        const MacMessage message(0, lqi, hex("4188053412cdab7856"));
        QTEST(message.lqi(), "stored");
        QCOMPARE(message.frameType(), 1);
        QCOMPARE(message.headerLength(), 9);
    }

    void formatsValues_data()
    {
        // The conversions run here, while the table is built, so formatsValues() only compares two
        // strings.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The last 5 hexadecimal digits follow the colon and 11 digits stand before it. The long
        // form starts at 0x10000; smaller values print as 4 digits.
        QTest::newRow("extended address") << MacMessage::addressToString(0x0123456789ABCDEFULL) << "0123456789a:bcdef";
        QTest::newRow("extended address of a short value") << MacMessage::addressToString(0x1234ULL) << "1234";
        QTest::newRow("short address padded") << MacMessage::addressToString((unsigned short)0x00a) << "000a";
        QTest::newRow("just above short") << MacMessage::addressToString(0x10000ULL) << "00000000000:10000";
        // The version agrees with the two lowest bits: 0xD6 & 3 is 2 and 0x12B & 3 is 3. Besides
        // these, 0x12B has bits 3, 5 and 8 set and shows only one tag for them, so the others are
        // ignored.
        QTest::newRow("hardware features") << MacMessage::hwFeaturesToString(0xD6) << "<Ext16MHz><Ext32KHz><Eth><Bt><Ver=2>";
        QTest::newRow("hardware features, ignored bits") << MacMessage::hwFeaturesToString(0x12B) << "<Acc><Ver=3>";
        // 63,897,600 ticks make a millisecond, which is 63,897.6 per microsecond. The text shows
        // seconds with six decimals, so 12,000 ms + 5 ms give 12.005000.
        QTest::newRow("one millisecond") << MacMessage::timeStampToString(63897600) << "0.001000";
        QTest::newRow("seconds") << MacMessage::timeStampToString(63897600ULL * 1000 * 12 + 63897600ULL * 5) << "12.005000";
        // The type has three bits, so 7 is the highest value a frame can carry and 8 stands for a
        // value outside the range.
        QTest::newRow("type names") << QStringList{MacMessage::frameTypeToString(0), MacMessage::frameTypeToString(3),
                                                   MacMessage::frameTypeToString(5), MacMessage::frameTypeToString(7),
                                                   MacMessage::frameTypeToString(8)}.join('|')
                                    << "Beacon|MacCommand|(5)Reserved|Range|Unknown";
    }

    void formatsValues()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void convertsTimes()
    {
        QCOMPARE(MacMessage::timeStampToUsec(63897600), 1000ULL);
        QCOMPARE(MacMessage::timeStampFromUsec(1000), 63897600ULL);
        QCOMPARE(MacMessage::timeStampToUsec(63897599), 999ULL); // truncated, not rounded
    }

    void comparesAddresses_data()
    {
        // When one side fits in 16 bits, only the low 16 bits of the other count:
        // 0x0011223344551234 equals 0x1234. Equality is therefore not transitive, since two
        // extended addresses can both equal 0x1234 and still differ from each other, as a row
        // below shows.
        QTest::addColumn<unsigned long long>("lhs");
        QTest::addColumn<unsigned long long>("rhs");
        QTest::addColumn<int>("result");
        QTest::newRow("short against its extended form") << 0x1234ULL << 0x0011223344551234ULL << 0;
        QTest::newRow("extended against its short form") << 0x0011223344551234ULL << 0x1234ULL << 0;
        QTest::newRow("short greater") << 0x1235ULL << 0x1234ULL << 1;
        QTest::newRow("short smaller") << 0x1233ULL << 0x1234ULL << -1;
        QTest::newRow("extended, different high part") << 0x0011223344551234ULL << 0x0011223344661234ULL << -1;
        QTest::newRow("equal") << 0xFFFFFFFFFFFFFFFFULL << 0xFFFFFFFFFFFFFFFFULL << 0;
    }

    void comparesAddresses()
    {
        QFETCH(unsigned long long, lhs);
        QFETCH(unsigned long long, rhs);
        QTEST(MacMessage::addrCompare(lhs, rhs), "result");
    }

    // Every reader at -1, on the last byte and past the end of a 9-byte array.
    void readersStayInside_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("reader");
        QTest::newRow("u8") << 1 << "readUInt8";
        QTest::newRow("LE u16") << 2 << "LEreadUInt16";
        QTest::newRow("BE u16") << 2 << "BEreadUInt16";
        QTest::newRow("LE i16") << 2 << "LEreadInt16";
        QTest::newRow("LE u32") << 4 << "LEreadUInt32";
        QTest::newRow("BE u32") << 4 << "BEreadUInt32";
        QTest::newRow("LE i32") << 4 << "LEreadInt32";
        QTest::newRow("BE i32") << 4 << "BEreadInt32";
        QTest::newRow("LE u64") << 8 << "LEreadUInt64";
        QTest::newRow("BE u64") << 8 << "BEreadUInt64";
    }

    void readersStayInside()
    {
        QFETCH(int, width);
        QFETCH(QString, reader);
        // No byte is zero, so a result of 0 can only mean that the read was refused. Nine bytes
        // leave even the 8-byte readers two valid indexes, 0 and 1.
        const QByteArray bytes = hex("f1f2f3f4f5f6f7f8f9");
        // Brings the different return types to one. The 64-bit values may turn negative here,
        // which does no harm because they are only compared with 0. The last line takes whatever
        // name is left, so a new reader needs a line above it.
        auto read = [&](int index) -> long long {
            if (reader == "readUInt8") return MacMessage::readUInt8(bytes, index);
            if (reader == "LEreadUInt16") return MacMessage::LEreadUInt16(bytes, index);
            if (reader == "BEreadUInt16") return MacMessage::BEreadUInt16(bytes, index);
            if (reader == "LEreadInt16") return MacMessage::LEreadInt16(bytes, index);
            if (reader == "LEreadUInt32") return MacMessage::LEreadUInt32(bytes, index);
            if (reader == "BEreadUInt32") return MacMessage::BEreadUInt32(bytes, index);
            if (reader == "LEreadInt32") return MacMessage::LEreadInt32(bytes, index);
            if (reader == "BEreadInt32") return MacMessage::BEreadInt32(bytes, index);
            if (reader == "LEreadUInt64") return (long long)MacMessage::LEreadUInt64(bytes, index);
            return (long long)MacMessage::BEreadUInt64(bytes, index);
        };
        QCOMPARE(read(-1), 0);
        // For width 4 this is index 5: bytes 5 to 8 are the last four, and a read at 6 would need
        // one byte too many.
        const int last = bytes.size() - width;
        QVERIFY(read(last) != 0);
        QCOMPARE(read(last + 1), 0);
        QCOMPARE(read(bytes.size()), 0);
        QCOMPARE(read(1 << 30), 0);
    }

    void readersHonourByteOrderAndSign()
    {
        const QByteArray bytes = hex("fffe0102");
        // The bytes ff fe give 0xfeff = 65279 with the low byte first, and as a signed 16-bit
        // value 65279 - 65536 = -257.
        QCOMPARE(MacMessage::LEreadUInt16(bytes, 0), 0xfeff);
        QCOMPARE(MacMessage::BEreadUInt16(bytes, 0), 0xfffe);
        QCOMPARE(MacMessage::LEreadInt16(bytes, 0), -257);
        QCOMPARE(MacMessage::LEreadInt32(bytes, 0), 0x0201feff);
        QCOMPARE(MacMessage::BEreadInt32(bytes, 0), int(0xfffe0102));
        QCOMPARE(MacMessage::BEreadUInt32(bytes, 0), 0xfffe0102u);
        QCOMPARE(MacMessage::BEreadUInt64(hex("0102030405060708"), 0), 0x0102030405060708ULL);
        QCOMPARE(MacMessage::LEreadUInt64(hex("0102030405060708"), 0), 0x0807060504030201ULL);
    }

    // Seeded frames and every truncation of each, decoded by tshark and by us.
    void agreesWithTshark()
    {
        const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
        // A machine without tshark reports the test as skipped, not as failed.
        if (tshark.isEmpty())
            QSKIP("tshark is not installed (Debian package tshark)");

        std::mt19937 random(95);
        QVector<QByteArray> frames;
        for (int i = 0; i < 2000; ++i) {
            const QByteArray frame = randomFrame(random);
            // The last size is the whole frame, so complete frames are part of the set.
            for (int size = 1; size <= frame.size(); ++size)
                frames.append(frame.left(size));
        }
        const QString path = TestEnvironment::makeTempDir(QStringLiteral("tshark")) + QStringLiteral("/frames.pcap");
        // The file is closed when writeCapture() returns, so its buffered bytes are on disk before
        // tshark opens it.
        QVERIFY(writeCapture(path, frames));

        // One line per frame with the fields split by bars; occurrence=f keeps the first value
        // where a field appears more than once, so a column holds a single value.
        QStringList arguments{"-r", path, "-T", "fields", "-E", "separator=|", "-E", "occurrence=f"};
        // Dissectors of protocols carried over 802.15.4 could take up the random payloads; only
        // the wpan fields are of interest.
        for (const char *protocol : {"zbee_nwk", "zbee_nwk_gp", "lwm", "6lowpan"})
            arguments << "--disable-protocol" << protocol;
        for (const QString &field : kFields)
            arguments << "-e" << field;
        QProcess process;
        process.start(tshark, arguments);
        // Waits up to five minutes. A tshark that could not be started also ends up here, with the
        // reason in errorString().
        QVERIFY2(process.waitForFinished(300000), qPrintable(process.errorString()));
        QCOMPARE(process.exitCode(), 0);
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        // The output ends with a newline, so split() adds an empty last element and there may be
        // more lines than frames.
        QVERIFY(lines.size() >= frames.size());

        int valid = 0;
        for (int i = 0; i < frames.size(); ++i) {
            const QList<QByteArray> values = lines.at(i).split('|');
            // An absent field leaves an empty column, so the count stays the same even for a frame
            // of one byte.
            QCOMPARE(values.size(), kFields.size());
            Dissection theirs;
            for (int f = 0; f < kFields.size(); ++f)
                theirs.fields.insert(kFields.at(f), QString::fromLatin1(values.at(f)));
            const MacMessage ours(0, 0, frames.at(i));
            const QByteArray context = "frame " + frames.at(i).toHex();
            const int theirLength = theirs.headerLength();
            QVERIFY2(ours.headerValid() == (theirLength >= 0), context.constData());
            // The frame control is compared for invalid headers too, as long as its two bytes
            // exist.
            if (frames.at(i).size() >= 2)
                QVERIFY2(ours.frameControl() == theirs.number("wpan.fcf"), context.constData());
            if (!ours.headerValid())
                continue;
            ++valid;
            using Pair = QPair<unsigned long long, unsigned long long>;
            auto pair = [](unsigned long long a, unsigned long long b) { return Pair(a, b); };
            // Absent values are 0 on both sides: with mode 0 the short address field is looked up,
            // which is empty. The source PAN under compression and the key mode without security
            // are not in the frame, so ours is replaced by 0 there.
            const QVector<Pair> pairs{
                pair(ours.frameType(), theirs.number("wpan.frame_type")),
                pair(ours.securityEnabled(), theirs.number("wpan.security")),
                pair(ours.framePending(), theirs.number("wpan.pending")),
                pair(ours.ackRequest(), theirs.number("wpan.ack_request")),
                pair(ours.panIdCompression(), theirs.number("wpan.pan_id_compression")),
                pair(ours.destAddressMode(), theirs.number("wpan.dst_addr_mode")),
                pair(ours.srcAddressMode(), theirs.number("wpan.src_addr_mode")),
                pair(ours.frameVersion(), theirs.number("wpan.version")),
                pair(ours.sequenceNumber(), theirs.number("wpan.seq_no")),
                pair(ours.destPanId(), theirs.number("wpan.dst_pan")),
                pair(ours.destAddress(), theirs.number(ours.destAddressMode() == 3 ? "wpan.dst64" : "wpan.dst16")),
                pair(ours.srcAddress(), theirs.number(ours.srcAddressMode() == 3 ? "wpan.src64" : "wpan.src16")),
                pair(ours.panIdCompression() ? 0 : ours.srcPanId(), theirs.number("wpan.src_pan")),
                pair(ours.securityEnabled() ? ours.keyIdMode() : 0, theirs.number("wpan.aux_sec.key_id_mode")),
                pair(ours.headerLength(), theirLength)};
            // The position p appears in the failure text: value 0 is the frame type, 9 the
            // destination PAN and 14 the header length. Keep this in mind when inserting a pair.
            for (int p = 0; p < pairs.size(); ++p) {
                QVERIFY2(pairs.at(p).first == pairs.at(p).second,
                         qPrintable(QStringLiteral("%1, value %2: ours %3, tshark %4")
                                        .arg(QString::fromLatin1(context)).arg(p)
                                        .arg(pairs.at(p).first).arg(pairs.at(p).second)));
            }
        }
        // The set covers both outcomes in quantity, or it would prove little.
        QVERIFY(valid > 2000);
        QVERIFY(frames.size() - valid > 2000);
    }
};

// The class is declared in this source file and not in a header, so the code moc generates for
// Q_OBJECT has to be included below.
MORVANDE_TEST_MAIN(TestMacMessage)
#include "tst_macmessage.moc"
