/*
 * Checks what is read from frames behind the MAC header: the decoded values and text line of
 * MacMessage, and the Beacon, DataItem, DataItemsBlock and NodeLocation types built on the same
 * bytes. Table rows hold hand-written frames with their expected text. The helper lambdas that add
 * them also store most frames in a shared list. The last slot draws from that list, overwrites and
 * truncates the frames, and checks that the decoded text and items stay within limits. It
 * therefore depends on the table functions having run earlier in the same process.
 */
#include "support/testenvironment.h"

#include "sniffer/beacon.h"
#include "sniffer/dataitem.h"
#include "sniffer/dataitemsblock.h"
#include "sniffer/macmessage.h"
#include "sniffer/nodelocation.h"

#include <QTest>

#include <random>

namespace {

// QByteArray::fromHex skips characters that are not hexadecimal digits, so the spaces in the
// literals below only group the fields.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A data frame from 5678 to abcd on PAN 1234 (header of 9 bytes) carrying the payload.
QByteArray dataFrame(const char *payload)
{
    return hex("4188053412cdab7856") + hex(payload);
}

// A beacon from 5678 on PAN 1234 (header of 7 bytes).
QByteArray beaconFrame(const char *payload)
{
    // Control 0x8000 is a beacon with a short source and no destination; the PAN in front of the
    // source is the source's own.
    return hex("0080053412 7856") + hex(payload);
}

// A data frame whose payload starts with a transport prefix carrying an owner with bit 57 set,
// its network header at the offset the prefix gives.
QByteArray prefixedFrame(const char *prefix, int ownerAt, int networkAt, const char *network)
{
    // Both offsets count from the start of the payload, not of the frame. The prefix must not be
    // longer than networkAt, and the 8 owner bytes must end before it, as with 17 + 8 <= 57.
    QByteArray payload = hex(prefix);
    payload.append(QByteArray(networkAt - payload.size(), '\0'));
    // The top byte 02 is bit 57 of the big-endian value. With it cleared, 0x0000aabbccddeeff
    // remains, which is the 187723572702975 expected in the tables.
    const QByteArray owner = hex("0200aabbccddeeff");
    payload.replace(ownerAt, 8, owner);
    return hex("4188053412cdab7856") + payload + hex(network);
}

// Every frame the tables below use: the randomized test mutates them.
QVector<QByteArray> &vectors()
{
    // Created at the first call and kept until the process ends, so rows added by one slot are
    // still there for a later one.
    static QVector<QByteArray> all;
    return all;
}

QString describe(const QHash<MsgParam, QVariant> &values)
{
    QStringList parts;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QVariant &value = it.value();
        // Byte arrays are shown as hexadecimal, since their bytes need not be printable text.
        parts << QStringLiteral("%1=%2").arg(int(it.key())).arg(value.type() == QVariant::ByteArray
                                                                    ? QString::fromLatin1(value.toByteArray().toHex())
                                                                    : value.toString());
    }
    // QHash has no fixed order, so the parts are sorted to give a stable text. They are compared
    // by number: as text, key 10 would come before key 2.
    std::sort(parts.begin(), parts.end(), [](const QString &a, const QString &b) {
        return a.section('=', 0, 0).toInt() < b.section('=', 0, 0).toInt();
    });
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The table functions do two jobs: they feed the slot of the same name and they fill vectors().
// survivesAnyInput() must stay behind them.
class TestMacPayload : public QObject
{
    Q_OBJECT
private slots:
    // The decoded values (key=value, by key) and the line of a frame.
    void decodesPayload_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("line");

        // Stores the frame for survivesAnyInput() and opens the table row. A row added without
        // this helper would not be mutated there.
        auto row = [](const char *name, const QByteArray &bytes, const QString &values, const QString &line) {
            vectors().append(bytes);
            QTest::newRow(name) << bytes << values << line;
        };

        // Top level.
        row("no valid header", hex("0102"), "", "...");
        // Control 0x8841 needs 9 header bytes and the frame has 4. The line is then three dots and
        // no value is set.
        row("header does not fit", hex("41880534"), "", "...");
        // Frames of type 3 give no values; the line shows the bytes after the header as they are.
        row("MAC command", hex("4388053412cdab78560401"), "", "0401");
        row("ACK", hex("020005"), "", "");
        // After control 0x1111 there is no sequence number: two big-endian addresses follow at
        // once, 000a and 000b. The first one also becomes the owner, key 2.
        row("distribution frame", hex("1111000a000b"), "0=DELUGE 1=000a->000b 2=10 16=10 17=11",
            "DELUGE 000a->000b owner: 000a");

        // Network headers.
        row("NWK_IND", dataFrame("0001070200 10082a"), "0=NWK_IND(7)[2]  1=REST_ACK(42) 2=22136",
            "NWK_IND(7)[2]  REST_ACK(42) owner: 5678");
        // The network header is two code bytes, sequence 07 and the length 0200, low byte first,
        // which gives (7)[2]. Header text goes to key 0, content to key 1 and the owner to key 2.
        // The owner is the MAC source, 0x5678 = 22136.
        row("NWK_IND-A", dataFrame("0011070200 10082a"), "0=NWK_IND-A(7)[2]  1=REST_ACK(42) 2=22136",
            "NWK_IND-A(7)[2]  REST_ACK(42) owner: 5678");
        // This request names no owner, so key 2 is missing, in contrast to the indications above.
        row("NWK_REQ", dataFrame("0008010300 10082a"), "0=NWK_REQ(1)[3]  1=REST_ACK(42)", "NWK_REQ(1)[3]  REST_ACK(42)");
        // Content that is not recognised is shown as hexadecimal behind the header text.
        row("DIRECT_REQ", dataFrame("0009ff0100 aabb"), "0=DIRECT_REQ(255)[1]  1=aabb 2=22136",
            "DIRECT_REQ(255)[1]  aabb owner: 5678");
        row("DIRECT_RESP", dataFrame("0109000000"), "0=DIRECT_RESP(0)[0]  2=22136", "DIRECT_RESP(0)[0]   owner: 5678");
        // Without a known network code nothing is split off: the code bytes 3412 are part of the
        // content shown.
        row("unknown network code", dataFrame("3412aabb"), "1=3412aabb", "3412aabb");
        row("one byte after the header", dataFrame("34"), "1=34", "34");
        row("nothing after the header", dataFrame(""), "", "");

        // Transport prefixes: the owner from the prefix, bit 57 cleared; a network header that
        // names no owner keeps it, one that does replaces it.
        const QString prefixed = QStringLiteral("0=%1NWK_REQ(1)[3]  1=REST_ACK(42) 2=187723572702975");
        // The first bytes select the prefix, and each has its own offsets: owner at 17, 12 or 11
        // and network header at 57, 52 or 51, which is 40 further on in all three.
        row("6LoWPAN+UDP", prefixedFrame("4160", 17, 57, "0008010300 10082a"), prefixed.arg("6LoWPAN+UDP "),
            "6LoWPAN+UDP NWK_REQ(1)[3]  REST_ACK(42) owner: 0000aabbccd:deeff");
        row("6LoWPAN_?+UDP", prefixedFrame("7800", 12, 52, "0008010300 10082a"), prefixed.arg("6LoWPAN_?+UDP "),
            "6LoWPAN_?+UDP NWK_REQ(1)[3]  REST_ACK(42) owner: 0000aabbccd:deeff");
        row("6LoWPAN_IPHC+UDP", prefixedFrame("7a00", 11, 51, "0008010300 10082a"), prefixed.arg("6LoWPAN_IPHC+UDP "),
            "6LoWPAN_IPHC+UDP NWK_REQ(1)[3]  REST_ACK(42) owner: 0000aabbccd:deeff");
        // NWK_IND names an owner, the MAC source, so 5678 replaces the one from the prefix.
        row("prefix then NWK_IND", prefixedFrame("7a00", 11, 51, "0001010300 10082a"),
            "0=6LoWPAN_IPHC+UDP NWK_IND(1)[3]  1=REST_ACK(42) 2=22136",
            "6LoWPAN_IPHC+UDP NWK_IND(1)[3]  REST_ACK(42) owner: 5678");
        // One byte is too short for a network header, so it becomes content and the owner of the
        // prefix stays.
        row("prefix without a network header", prefixedFrame("4160", 17, 57, "aa"),
            "0=6LoWPAN+UDP  1=aa 2=187723572702975", "6LoWPAN+UDP  aa owner: 0000aabbccd:deeff");

        // Indications.
        const char *indication = "0309 0ae5 0c 0011223344556677 8899aabbccddeeff 01020304 01000000feffffff03000000";
        // Byte e5 is split: 128, 64 and 32 go to keys 11 to 13 and the rest, 5, is the role. The
        // two 8-byte addresses are big-endian, while 01020304 is read low byte first as 0x04030201
        // = 67305985. Key 18 keeps the 12 position bytes as they came; the line shows them as 1,
        // -2, 3.
        row("HB_IND", dataFrame(QByteArray("0401").append(indication).constData()),
            "0=HB_IND(3) 2=4822678189205111 3=9843086184167632639 6=67305985 7=5 8=12 9=9 10=10 11=128 12=64 13=32 "
            "18=01000000feffffff03000000",
            "HB_IND(3)  role=5 sl=12 pos(1, -2, 3) owner: 00112233445:56677");
        // The longer form ends with 8 more bytes, a big-endian number under key 4, and 16 raw
        // bytes under key 5. Neither appears in the line, which matches that of the shorter form
        // apart from the name.
        row("AN_IND, long", dataFrame(QByteArray("0f11").append(indication).append("0102030405060708 000102030405060708090a0b0c0d0e0f").constData()),
            "0=AN_IND(3) 2=4822678189205111 3=9843086184167632639 4=72623859790382856 5=000102030405060708090a0b0c0d0e0f "
            "6=67305985 7=5 8=12 9=9 10=10 11=128 12=64 13=32 18=01000000feffffff03000000",
            "AN_IND(3)  role=5 sl=12 pos(1, -2, 3) owner: 00112233445:56677");
        // The owner inside the indication wins over the MAC source that NWK_IND would give. The
        // network header states length 0 and the indication is decoded all the same, so that
        // length does not limit it.
        row("HB_IND after NWK_IND", dataFrame(QByteArray("0001010000 0401").append(indication).constData()),
            "0=NWK_IND(1)[0] HB_IND(3) 2=4822678189205111 3=9843086184167632639 6=67305985 7=5 8=12 9=9 10=10 11=128 "
            "12=64 13=32 18=01000000feffffff03000000",
            "NWK_IND(1)[0] HB_IND(3)  role=5 sl=12 pos(1, -2, 3) owner: 00112233445:56677");
        // The length 000e is big-endian here, unlike in the network header, but the coordinates
        // are little-endian: e8030000 is 1000 and 18fcffff is -1000. What remains after them
        // decides the owner: 8 bytes are an extended address.
        row("POS_IND_NEW, long owner", dataFrame("0c02 05 000e 0708 e8030000 18fcffff 05000000 0011223344556677"),
            "0=POS_IND_NEW(5)[14] 2=4822678189205111 8=7 18=e803000018fcffff05000000 19=8",
            "POS_IND_NEW(5)[14]  sl=7 pos(1000, -1000, 5) fom=8 owner: 00112233445:56677");
        row("POS_IND_NEW, short owner", dataFrame("0c02 05 000e 0708 e8030000 18fcffff 05000000 1234"),
            "0=POS_IND_NEW(5)[14] 2=4660 8=7 18=e803000018fcffff05000000 19=8",
            "POS_IND_NEW(5)[14]  sl=7 pos(1000, -1000, 5) fom=8 owner: 1234");
        // Three remaining bytes fit neither address size, so there is no owner at all, and the MAC
        // source does not step in.
        row("POS_IND_NEW, no owner", dataFrame("0c02 05 000e 0708 e8030000 18fcffff 05000000 123456"),
            "0=POS_IND_NEW(5)[14] 8=7 18=e803000018fcffff05000000 19=8",
            "POS_IND_NEW(5)[14]  sl=7 pos(1000, -1000, 5) fom=8");
        // In 0x93 the low part is role 3 and the high bits announce the position; the plain form
        // with 0x03 ends after sl_id. The last coordinate comes from two 16-bit values, 5 and -2,
        // and -15 equals 5 + 10 * -2.
        row("CONF_REQ", dataFrame("0408 0a02 93 07 e8030000 30f8ffff 0500 feff"),
            "0=CONF_REQ 1=hb_per=10 rng_freq=2 role=3 sl_id=7 3D (1000, -2000, -15)",
            "CONF_REQ hb_per=10 rng_freq=2 role=3 sl_id=7 3D (1000, -2000, -15)");
        row("CONF_REQ, plain", dataFrame("0408 0a02 03 07"), "0=CONF_REQ 1=hb_per=10 rng_freq=2 role=3 sl_id=7",
            "CONF_REQ hb_per=10 rng_freq=2 role=3 sl_id=7");
        // The second byte is 18 here and 08 in the rows with a network header, and both are read
        // as REST_ACK.
        row("REST_ACK", dataFrame("10182a"), "1=REST_ACK(42)", "REST_ACK(42)");
        row("CONF_SENSOR", dataFrame("1608 03 0000 aabbcc"), "1=CONF_SENSOR(3) aabbcc", "CONF_SENSOR(3) aabbcc");
        // Sequence 0x0102 = 258 and both addresses are big-endian. The fixed part takes 8 of the
        // 11 payload bytes, and the number in brackets counts the 3 left.
        row("PING_REQ", dataFrame("000e 0102 abcd 0012 010203"), "1=PING_REQ(258)[3] tAddr=abcd iAddr=0012 ",
            "PING_REQ(258)[3] tAddr=abcd iAddr=0012");
        // Five bytes minus the fixed 8 give -3, shown as the unsigned 16-bit value 65533. Fields
        // that do not fit read as 0.
        row("PING_REQ, short", dataFrame("000e 0102 ab"), "1=PING_REQ(258)[65533] tAddr=0000 iAddr=0000 ",
            "PING_REQ(258)[65533] tAddr=0000 iAddr=0000");
        row("PING_RESP", dataFrame("008e 0102 abcd 0012 c8 0102"), "1=PING_RESP(258)[2] tAddr=abcd iAddr=0012 iLQI=200 ",
            "PING_RESP(258)[2] tAddr=abcd iAddr=0012 iLQI=200");
        // The response has one more fixed byte, the iLQI, so 5 - 9 = -4 becomes 65532.
        row("PING_RESP, short", dataFrame("008e 0102 ab"), "1=PING_RESP(258)[65532] tAddr=0000 iAddr=0000 iLQI=0 ",
            "PING_RESP(258)[65532] tAddr=0000 iAddr=0000 iLQI=0");

        // Range frames.
        row("range 0x1107, margin", hex("07112a12ab00cd 3f 01000000 02000000 03000000 04000000 0700 0100 80"),
            "0=Req 1=00cd->12ab sl_id=7 bias=1 0D 1D 2D 3D BC margin=-32000 (1, 2, 3) 7-(,,4)",
            "Req 00cd->12ab sl_id=7 bias=1 0D 1D 2D 3D BC margin=-32000 (1, 2, 3) 7-(,,4)");
        // Flags 0x04 select 2D alone, where 0x3f in the row above turns on all six marks. One of
        // these is the margin, whose byte 80 is signed: -128 * 250 = -32000. The low control byte
        // 0f differs from 07 only in bit 3, and the frame is still read as a range frame.
        row("range 0x1107, flags 0x04, no margin", hex("0f112a12ab00cd 04 01000000 02000000 03000000 04000000 0700 0100 00"),
            "0=Req 1=00cd->12ab sl_id=7 bias=1 2D (1, 2, 3) 7-(,,4)", "Req 00cd->12ab sl_id=7 bias=1 2D (1, 2, 3) 7-(,,4)");
        row("range 0x1107, short", hex("07112a12ab00cd"), "0=Req 1=00cd->12ab", "Req 00cd->12ab");
        // The bias is the little-endian value ffff = -1 at offset 20, behind the addresses and 13
        // more bytes. This form has no sl_id.
        row("range 0x0107", hex("07012a12ab00cd 00000000000000000000000000 ffff"), "0=Req 1=00cd->12ab bias=-1",
            "Req 00cd->12ab bias=-1");
        // The last 5 bytes are a little-endian tick count: 0x4e000 = 319,488 ticks, and 319,488 /
        // 63,897.6 = 5.000 microseconds.
        row("range 0x0207", hex("07022a12ab 00000000000000000000000000 00e0040000"), "0=Resp 1=from 12ab (5.000 uSec)",
            "Resp from 12ab (5.000 uSec)");
        // The time works the same way here: 0x1f400 = 128,000 ticks are 2.003 microseconds.
        row("range 0x1207", hex("07122a12ab 01000000 02000000 03000000 04000000 0700 00f4010000"),
            "0=Resp 1=->12ab (2.003 uSec) (1, 2, 3) 7-(,,4)", "Resp ->12ab (2.003 uSec) (1, 2, 3) 7-(,,4)");
        // These controls carry an extra byte, 09, between the sequence number and the rest; it is
        // shown as an=9.
        row("range 0x2107", hex("07212c0912ab00cd00feff"), "0=Req 1=an=9 00cd->12ab bias=-2", "Req an=9 00cd->12ab bias=-2");
        row("range 0x2207", hex("07222c09 01000000"), "0=Resp 1=an=9 (1)", "Resp an=9 (1)");
        // A control that matches none of the known forms leaves the values empty, and the line
        // shows the bytes after the 3-byte header.
        row("range, other control", hex("07312c09"), "", "09");
        // One set of bytes serves all the sub-kinds, which lay their fields over it differently.
        // Values such as 131072 come from that: a 32-bit field starting two bytes early reads 00
        // 00 02 00, which is 2 << 16.
        const char *ranges = "0700 2a %1 12ab 00cd 00e80300 01000000 02000000 03000000 04000000 05000000 06000000 0700 c5";
        // Two digits padded with 0 are needed so that the sub-kind stays one byte: 10 becomes 0a.
        // A single digit would shift the bytes behind it.
        auto range = [ranges](int subKind) {
            return hex(QString::fromLatin1(ranges).arg(subKind, 2, 16, QLatin1Char('0')).toLatin1().constData());
        };
        row("RangeReq", range(1), "1=RangeReq 12ab->00cd", "RangeReq 12ab->00cd");
        // The answer reverses the direction of the addresses. Its time is the 4 bytes 00e80300,
        // 0x3e800 = 256,000 ticks or 4.006 microseconds.
        row("RangeResp", range(2), "1=RangeResp 00cd->12ab (4.006 uSec)", "RangeResp 00cd->12ab (4.006 uSec)");
        // The tag is the 6 bytes from the sub-kind on. The battery value is big-endian: 0300 gives
        // 768.
        row("UL-Req", range(3), "0=UL-Req  1=Tag 12ab00cd00e8, SeqNo 3, HW 1.0, Flags 0x 0, GitId  2000000, BattV 768 mv",
            "UL-Req  Tag 12ab00cd00e8, SeqNo 3, HW 1.0, Flags 0x 0, GitId  2000000, BattV 768 mv");
        // The time difference is the bytes 00 00 03 00 after the anchor, 196,608 ticks or 3.076
        // microseconds.
        row("UL-Resp", range(4), "0=UL-Resp 1=Tag 12ab00cd00e8, SeqNo 3, Anch 010000000200, tDiff 3.076 uSec",
            "UL-Resp Tag 12ab00cd00e8, SeqNo 3, Anch 010000000200, tDiff 3.076 uSec");
        // The same bytes give 0xcd00 = 52480 and 0x3e800 = 256000 here, while M is the byte 04
        // times 250.
        row("TDOA-0D", range(5), "1=TDOA-0D 12ab (1, 2, 3) 52480-(,,256000) M=1000",
            "TDOA-0D 12ab (1, 2, 3) 52480-(,,256000) M=1000");
        // M uses the last byte: 0xc5 = 197, and 197 * 250 = 49250.
        row("TDOA-1D", range(6),
            "1=TDOA-1D 12ab->00cd (131072, 196608, 262144)->(327680, 393216, 458752) 59392-(,,65539) M=49250",
            "TDOA-1D 12ab->00cd (131072, 196608, 262144)->(327680, 393216, 458752) 59392-(,,65539) M=49250");
        row("TDOA-2D-Req", range(7),
            "1=TDOA-2D-Req 12ab->00cd (131072, 196608, 262144)->(327680, 393216, 458752) 59392-(,,65539) B=0",
            "TDOA-2D-Req 12ab->00cd (131072, 196608, 262144)->(327680, 393216, 458752) 59392-(,,65539) B=0");
        // With two more bytes B shows the 0xc5 that is reported as 0 without them. The last byte
        // c1 is split into et, its two high bits = 3, and M, the rest = 1.
        row("TDOA-2D-Req, extended", range(7) + hex("00c1"),
            "1=TDOA-2D-Req 12ab->00cd (131072, 196608, 262144)->(327680, 393216, 458752) 59392-(,,65539) B=197 et=3 M=1",
            "TDOA-2D-Req 12ab->00cd (131072, 196608, 262144)->(327680, 393216, 458752) 59392-(,,65539) B=197 et=3 M=1");
        row("TDOA-2D-Resp", range(8), "1=TDOA-2D-Resp 00cd->12ab (4.006 uSec)", "TDOA-2D-Resp 00cd->12ab (4.006 uSec)");
        row("TWTOA-Req", range(9), "1=TWTOA-Req 12ab->00cd", "TWTOA-Req 12ab->00cd");
        row("TWTOA-Resp", range(10), "1=TWTOA-Resp 00cd->12ab (131072, 196608, 262144) 59392-(,,65539) (4.006 uSec)",
            "TWTOA-Resp 00cd->12ab (131072, 196608, 262144) 59392-(,,65539) (4.006 uSec)");
        row("PE-Gen", range(11), "0=PE-Gen", "PE-Gen");
        // The time needs 4 bytes and one is there, so it reads as 0 instead of being made up from
        // a part.
        row("RangeResp, short frame", hex("07002a0212ab00cd00"), "1=RangeResp 00cd->12ab (0.000 uSec)",
            "RangeResp 00cd->12ab (0.000 uSec)");

        // Beacons.
        row("short beacon", beaconFrame("20 03 02 05 09 0b 0c 28"),
            "1=R=12 SL=11 ctrl=0x05 (13,12) H=3 S=2 shift=64  2=22136 7=9 14=32 15=5",
            "R=12 SL=11 ctrl=0x05 (13,12) H=3 S=2 shift=64  role=9 owner: 5678");
        // Only the control byte differs from the row above, 04 instead of 05. Without a period the
        // details from ctrl to shift and key 15 are left out.
        row("short beacon without period", beaconFrame("20 03 02 04 09 0b 0c 28"), "1=R=12 SL=11  2=22136 7=9 14=32",
            "R=12 SL=11  role=9 owner: 5678");
        // The period 6400 is 100 and the slot length 7d is 125 * 16 = 2000. In (10,5) stand the
        // sum of both counts, 10 + 0, and the group value. The shift is the offset 4000 less one
        // slot of 2000.
        row("long beacon", beaconFrame("22 30 0c 0b  a00f0000 abcd 6400 7d 0a 20 05 0000 04 01"),
            "1=R=12 SL=11 [abcd] (10,5) H=4 S=1 shift=2000  2=22136 14=17 15=0",
            "R=12 SL=11 [abcd] (10,5) H=4 S=1 shift=2000  owner: 5678");
    }

    void decodesPayload()
    {
        QFETCH(QByteArray, bytes);
        const MacMessage message(0, 0, bytes);
        // The row pins the values and the line separately, since some values, such as keys 4 and 5
        // of AN_IND, do not show up in the line.
        QTEST(describe(message.parsed()), "values");
        QTEST(message.payloadStr(), "line");
    }

    // Generic requests after a header: code, sequence, length m, command g, then the rest.
    void decodesGenericRequests_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        auto row = [](const char *name, const char *payload, const QString &line) {
            const QByteArray bytes = dataFrame(payload);
            vectors().append(bytes);
            QTest::newRow(name) << bytes << line;
        };
        // The length 0x010e = 270 is a head of 14 bytes, the command included, plus the page size
        // of 256. The page data itself is not in the frame and is not needed for the text.
        row("page", "0e08 09 010e 0010 12345678 9abcdef0 0100 0003",
            "GENERIC_REQ(9)[270]  OTA-Page #3[256] GitId=12345678 Crc32=9abcdef0");
        // A length of exactly the 14-byte head means that the page is asked for, not sent.
        row("page request", "0e08 09 000e 0010 12345678 9abcdef0 0100 0003",
            "GENERIC_REQ(9)[14]  OTA-ReqPage #3[256] GitId=12345678 Crc32=9abcdef0");
        // With 13 the length fits neither 14 nor 14 + 256, so the line says so but still shows the
        // fields.
        row("page of a bad size", "0e08 09 000d 0010 12345678 9abcdef0 0100 0003",
            "GENERIC_REQ(9)[13]  OTA-Page BAD size #3[256] GitId=12345678 Crc32=9abcdef0");
        row("reboot", "0e08 01 0004 0001 0002 003c", "GENERIC_REQ(1)[4]  Reboot[2] TO=60 sec.");
        // Requests starting with 0e01 store their length low byte first, 0400 = 4; those with 0e08
        // store it high byte first.
        row("sensor configuration", "0e01 01 0400 0001", "GENERIC_SERVER_REQ(1)[4]  SENSOR_CONFIG_REQUEST");
        row("sync MAC", "0e08 01 0004 0006 0102", "GENERIC_REQ(1)[4]  Conf SYNC MAC sm=1, ds=2");
        row("self localization", "0e08 01 0002 8000", "GENERIC_REQ(1)[2]  Perform self localization");
        row("hardware parameters", "0e08 01 0002 000e 0101 0b", "GENERIC_REQ(1)[2]  HW_PARAM Channel=11");
        row("set configuration", "0e08 01 0002 000f 0801 01", "GENERIC_REQ(1)[2]  SET_CONFIG: ZAlarm=1");
        // Command 000f again, but in a server request it is shown as GET_CONFIG instead of
        // SET_CONFIG.
        row("get configuration", "0e01 01 0200 000f 0801 01", "GENERIC_SERVER_REQ(1)[2]  GET_CONFIG: ZAlarm=1");
        row("apply", "0e08 01 0002 0011", "GENERIC_REQ(1)[2]  OTA-Apply");
        // The coordinates are big-endian here, other than in the indications. The solver byte c4
        // is 0x80 + 0x40 + 4: the 4 gives TDOA, and the two high bits add EC and 3D.
        row("position", "0e08 01 0002 0020 00000001 fffffffe 00000003 07 50 0000 2a c4",
            "GENERIC_REQ(1)[2]  GEN_POS(1, -2, 3) sl=7 fom=80 sfsn=42 solver=TDOA,EC,3D");
        row("position, plain solver", "0e08 01 0002 0020 00000001 fffffffe 00000003 07 50 0000 2a 01",
            "GENERIC_REQ(1)[2]  GEN_POS(1, -2, 3) sl=7 fom=80 sfsn=42 solver=PD");
        row("position, unknown solver", "0e08 01 0002 0020 00000001 fffffffe 00000003 07 50 0000 2a 06",
            "GENERIC_REQ(1)[2]  GEN_POS(1, -2, 3) sl=7 fom=80 sfsn=42 solver=?");
        // The fields after the command take 26 bytes, so a stated length of 25 leaves only the
        // name.
        row("uplink report, short", "0e08 01 0019 0028", "GENERIC_REQ(1)[25]  UL-RPT");
        const char *report = "0028 a1a2a3a4a5a6 0102 b1b2b3b4b5b6 000000000000 000004d2 c8 64 0203 000a 12345678 0bb8";
        row("uplink report", QByteArray("0e08 01 001a ").append(report).constData(),
            "GENERIC_REQ(1)[26]  UL-RPT Tag a1a2a3a4a5a6, SeqNo 258, Anch b1b2b3b4b5b6, R 1234 mm, tLQI 200, aLQI 100");
        // The bytes are those of the row above; only the stated length grows, by the 10 bytes of
        // the hardware part (2 + 2 + 4 + 2). The length, not the size of the frame, decides
        // whether that part is shown.
        row("uplink report, long", QByteArray("0e08 01 0024 ").append(report).constData(),
            "GENERIC_REQ(1)[36]  UL-RPT Tag a1a2a3a4a5a6, SeqNo 258, Anch b1b2b3b4b5b6, R 1234 mm, tLQI 200, aLQI 100"
            " (HW 2.3, Flags 0x a, GitId 12345678, BattV 3000 mv)");
        // An unknown command, or one that is cut off as in the next row, keeps the text of the
        // request header and adds nothing.
        row("unknown command", "0e08 01 0002 0063 aa", "GENERIC_REQ(1)[2]");
        row("command outside the frame", "0e08 01 0002 00", "GENERIC_REQ(1)[2]");
    }

    void decodesGenericRequests()
    {
        QFETCH(QByteArray, bytes);
        QTEST(MacMessage(0, 0, bytes).payloadStr(), "line");
    }

    // Parameter lists, here of a HW_PARAM request.
    void decodesParameterLists_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("list");
        // An entry is one byte of type, one byte of length and that many bytes of value. The
        // helper puts the entries behind command 000e in a data frame.
        auto row = [](const char *name, const char *entries, const QString &list) {
            const QByteArray bytes = dataFrame(QByteArray("0e08 01 0002 000e ").append(entries).constData());
            vectors().append(bytes);
            QTest::newRow(name) << bytes << list;
        };
        // The same type may come with different lengths: TxPower has 1 or 4 bytes and AntDelay 1
        // or 2. The features byte a5 is written in binary.
        row("tx power, channel, delay, features", "0001 1f 0004 1f2f3f4f 0101 05 0201 0a 0202 4020 0301 a5",
            " TxPower=1f TxPower=1f2f3f4f Channel=5 AntDelay=a AntDelay=4020 Featutes=10100101");
        // An entry of length 0 prints the bare name, and the reading goes on with the next type.
        row("empty values", "0000 0100 0200 0300 0400 0800 0c00 0d00 0f00 1000 1100 1e00 2000 2100 f000",
            " TxPower Channel AntDelay Featutes Battery ZAlarm BTmode USBmode ETHmode ETHipv4 GWipv4 OtaStatus OtaFw FwStr MCUmem");
        // 0x0e74 = 3700 millivolts, then 0x57 = 87 percent.
        row("battery", "0403 0e74 57", " Battery=3700mV (87%)");
        // The items are only counted: 12 bytes at 4 per item make 3.
        row("neighbours", "050c 000000000000000000000000", " NBR(3 items)");
        row("board info", "0a08 0102 000a 0badcafe", " BoardInfo(1.2, 0x a, 0badcafe)");
        row("modes", "0c01 01 0d01 00 0f01 02 0801 09", " BTmode=1 USBmode=0 ETHmode=2 ZAlarm=9");
        // An address of zero reads as None, even when a mask follows.
        row("addresses", "1008 00000000 ffffff00 1008 c0a80102 ffffff00 1104 0a000001 1104 00000000",
            " ETHipv4=None ETHipv4=192.168.1.2/255.255.255.0 GWipv4=10.0.0.1 GWipv4=None");
        row("address, no mask", "1004 c0a80102", " ETHipv4=192.168.1.2");
        row("ota status", "1e04 00000000 1e04 0000abcd", " OtaStatus(off) OtaStatus(0000abcd)");
        // The last two numbers change places in the text: 0020 and 0010 are shown as 16/32. With
        // both leading words zero the status is off, but the counts are still printed.
        row("ota status, long", "1e0e 11223344 55667788 0100 0020 0010 1e0e 00000000 00000000 0100 0020 0010",
            " OtaStatus(11223344-55667788 [256] 16/32) OtaStatus(off [256] 16/32)");
        // The last two bytes tell the source: ffff is passive, 0000 the gateway, anything else a
        // node address.
        row("ota firmware, passive", "200e 11223344 55667788 00000010 ffff", " OtaFw(11223344-55667788, 16, passive)");
        row("ota firmware, from gateway", "200e 11223344 55667788 00000010 0000", " OtaFw(11223344-55667788, 16, from GW)");
        row("ota firmware, from a node", "200e 11223344 55667788 00000010 00ab", " OtaFw(11223344-55667788, 16, from 00ab)");
        // If the first word is zero, none is printed whatever follows.
        row("ota firmware, none", "200e 00000000 55667788 00000010 00ab", " OtaFw(none)");
        // Twelve bytes are the least that can be read, so lengths of 2, 3 and 8 are errors. The
        // reading still carries on with the next entry.
        row("ota firmware, error", "2002 1122 2003 112233 2008 11223344 55667788", " OtaFw(Error) OtaFw(Error) OtaFw(Error)");
        // Without the source field the text is the same as for ffff.
        row("ota firmware, twelve bytes", "200c 11223344 55667788 00000010", " OtaFw(11223344-55667788, 16, passive)");
        // Length 0x14 = 20 carries an 8-byte source, to which the same three cases apply.
        row("ota firmware, long, passive", "2014 11223344 55667788 00000010 ffffffffffffffff",
            " OtaFw(11223344-55667788, 16, passive)");
        row("ota firmware, long, from gateway", "2014 11223344 55667788 00000010 0000000000000000",
            " OtaFw(11223344-55667788, 16, from GW)");
        row("ota firmware, long, from a node", "2014 11223344 55667788 00000010 00112233aabbccdd",
            " OtaFw(11223344-55667788, 16, from 00112233aabbccdd)");
        // The text is read as Latin-1, one character per byte. The expected string needs
        // fromLatin1 too, because a plain literal would be taken as UTF-8, where a lone e9 is not
        // valid.
        row("firmware text", "2106 76352e37e9 25", QString::fromLatin1(" FwStr(v5.7\xe9%)"));
        // The device text is literally %1. Putting it into a pattern before a later QString::arg()
        // call would let that call replace it, and Channel=7 would end up in the wrong place.
        row("firmware text with a placeholder", "2102 2531 0101 07", " FwStr(%1) Channel=7");
        // An address of 2 bytes, a count, then the data. With a count of 0 the equals sign is left
        // out.
        row("memory", "f005 1234 02 aabb f003 1234 00", " MCUmem(0x1234)[2]=aabb MCUmem(0x1234)[0]");
        row("unknown", "6302 0000", " Unknown(99)[2]");
        // The stated length 255 is cut to the 3 bytes that are left, which are still shown.
        row("entry running past the frame", "0101 05 21ff 414243", " Channel=5 FwStr(ABC)");
        // The count in brackets is the one the entry states, not the number of bytes that were
        // found.
        row("memory running past the frame", "f0ff 1234 ff aabb", " MCUmem(0x1234)[255]=aabb");
    }

    void decodesParameterLists()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, list);
        // The list strings begin with a space, because each entry brings its own separator.
        QCOMPARE(MacMessage(0, 0, bytes).payloadStr(), QStringLiteral("GENERIC_REQ(1)[2]  HW_PARAM") + list);
    }

    void readsBeacons()
    {
        const unsigned long long oneSecond = MacMessage::timeStampFromUsec(1000000);
        // The constructor takes the frame time in ticks, and timeUs is that time converted to
        // microseconds.
        const Beacon shortForm(MacMessage(oneSecond, 0, beaconFrame("20 03 02 05 09 0b 0c 28")));
        QCOMPARE(shortForm.kind, 32);
        QCOMPARE(shortForm.periodUs, 250000u);
        QCOMPARE(shortForm.groupValue, 12u);
        QCOMPARE(shortForm.firstCount, 6u);
        QCOMPARE(shortForm.secondCount, 7u);
        QCOMPARE(shortForm.slotLength, 2000u);
        // The offset is made of whole slots and the shift: 2 * 2000 + 64 = 4064, with 2 being the
        // S value of the frame.
        QCOMPARE(shortForm.offsetUs, 4064u);
        QCOMPARE(shortForm.shift, 64);
        QCOMPARE(shortForm.timeUs, 1000000ULL);
        QCOMPARE(shortForm.sequence, 5);

        // Control 0c differs from 05 in two ways: there is no period, so the counts and the offset
        // stay 0, and the group value is 37 instead of 12.
        const Beacon noPeriod(MacMessage(0, 0, beaconFrame("20 03 02 0c 09 0b 0c 28")));
        QCOMPARE(noPeriod.periodUs, 0u);
        QCOMPARE(noPeriod.groupValue, 37u);
        QCOMPARE(noPeriod.firstCount, 0u);
        QCOMPARE(noPeriod.offsetUs, 0u);

        const Beacon longForm(MacMessage(0, 0, beaconFrame("22 30 0c 0b  a00f0000 abcd 6400 7d 0a 20 05 0000 04 01")));
        QCOMPARE(longForm.kind, 17);
        QCOMPARE(longForm.rValue, 12);
        QCOMPARE(longForm.slValue, 11);
        // Here the offset is in the frame, a00f0000 = 4000, and the shift is derived from it: 4000
        // - 1 * 2000 = 2000. The short form goes the other way.
        QCOMPARE(longForm.offsetUs, 4000u);
        QCOMPARE(longForm.identifier, quint16(0xabcd));
        // 6400 is 100 in milliseconds.
        QCOMPARE(longForm.periodUs, 100000u);
        // Both lengths are stored in units of 16: 0x7d = 125 gives 2000 and 0x20 = 32 gives 512.
        QCOMPARE(longForm.slotLength, 2000u);
        QCOMPARE(longForm.firstCount, 10u);
        QCOMPARE(longForm.secondCount, 0u);
        QCOMPARE(longForm.secondLength, 512u);
        QCOMPARE(longForm.groupValue, 5u);
        QCOMPARE(longForm.hValue, 4);
        QCOMPARE(longForm.slotIndex, 1);
        QCOMPARE(longForm.shift, 2000);

        // A slot index at or past the first count leaves the shift alone.
        const Beacon lateSlot(MacMessage(0, 0, beaconFrame("22 30 0c 0b  a00f0000 abcd 6400 7d 0a 20 05 0000 04 0a")));
        // The first count is 10, so index 10 is just past the last slot, 9.
        QCOMPARE(lateSlot.slotIndex, 10);
        QCOMPARE(lateSlot.shift, 0);
        // Blocks longer than the frame: nothing is read.
        const Beacon truncated(MacMessage(0, 0, beaconFrame("22 30 0c 0b  a00f0000 abcd 6400 7d 0a 20 05 0000 04")));
        // The frame is one byte short. Fields that come before the missing byte keep their initial
        // values as well, so there is no half-read beacon.
        QCOMPARE(truncated.kind, 0);
        QCOMPARE(truncated.rValue, -1);
        // Not a beacon.
        QCOMPARE(Beacon(MacMessage(0, 0, dataFrame("20 03 02 05 09 0b 0c 28"))).kind, 0);

        Beacon reset = longForm;
        reset.init();
        // After init() the index is 255 and not 0, because 0 is a valid slot.
        QCOMPARE(reset.slotIndex, 255);
        QCOMPARE(reset.periodUs, 0u);
    }

    void computesBeaconTimes_data()
    {
        // The superframe starts at time - offset, so the first row gives 100,000 - 4,000 + 13,000
        // = 109,000 for the sync segment and 96,000 + 50,000 = 146,000 for the end.
        QTest::addColumn<unsigned long long>("time");
        QTest::addColumn<unsigned int>("offset");
        QTest::addColumn<unsigned int>("period");
        QTest::addColumn<unsigned long long>("syncStart");
        QTest::addColumn<unsigned long long>("superframeEnd");
        // Slot length 1000 and counts 6 and 7: the sync segment starts 13,000 after the superframe.
        QTest::newRow("offset inside the slots") << 100000ULL << 4000u << 50000u << 109000ULL << 146000ULL;
        QTest::newRow("offset after the slots") << 100000ULL << 20000u << 50000u << 93000ULL << 130000ULL;
        // The start would lie before time 0, so the sync time is clamped: 100,000 - 120,000 +
        // 13,000 is negative. The end uses the remainder of the offset, 120,000 % 50,000 = 20,000,
        // which leaves 30,000 to go.
        QTest::newRow("offset beyond the period") << 100000ULL << 120000u << 50000u << 0ULL << 130000ULL;
        QTest::newRow("behind by more than the time") << 5000ULL << 20000u << 50000u << 0ULL << 35000ULL;
        // With period 0 no remainder is taken. The expected end repeats the 32-bit unsigned
        // subtraction, where 0 - 4000 gives 4,294,963,296.
        QTest::newRow("no period") << 100000ULL << 4000u << 0u << 109000ULL << ((100000ULL + quint32(0u - 4000u)));
    }

    void computesBeaconTimes()
    {
        QFETCH(unsigned long long, time);
        QFETCH(unsigned int, offset);
        QFETCH(unsigned int, period);
        // The fields are set directly, so the two time methods are tested without decoding a
        // frame.
        Beacon beacon;
        beacon.timeUs = time;
        beacon.offsetUs = offset;
        beacon.periodUs = period;
        beacon.slotLength = 1000;
        beacon.firstCount = 6;
        beacon.secondCount = 7;
        QTEST(beacon.syncSegmentStartTime(), "syncStart");
        QTEST(beacon.superframeEndTime(), "superframeEnd");
    }

    void readsDataItems()
    {
        const QByteArray bytes = hex("0703aabbcc");
        DataItem item;
        // The arguments are the bytes, the start and the end of the readable range. The item takes
        // type 07, length 03 and three data bytes, so 5 is returned.
        QCOMPARE(item.read(bytes, 0, 5), 5);
        QCOMPARE(item.type(), 7);
        QCOMPARE(item.data(), hex("aabbcc"));
        QCOMPARE(item.toRaw(), bytes);

        DataItem unchanged(9, hex("01"));
        // A refused read returns 0 and leaves the item as it was. The cases are an end that cuts
        // the data, a negative start, no room for the length byte (twice), and an end beyond the
        // array.
        QCOMPARE(unchanged.read(bytes, 0, 4), 0);
        QCOMPARE(unchanged.read(bytes, -1, 5), 0);
        QCOMPARE(unchanged.read(bytes, 0, 1), 0);
        QCOMPARE(unchanged.read(bytes, 4, 5), 0);
        QCOMPARE(unchanged.read(bytes.left(4), 0, 5), 0);
        QCOMPARE(unchanged.type(), 9);
        QCOMPARE(unchanged.data(), hex("01"));

        const DataItem empty(3, QByteArray());
        QCOMPARE(empty.toRaw(), hex("0300"));
        // The length is stored in one byte, so longer data is cut to 255 both here and in
        // setData(). The raw form is 2 bytes longer.
        DataItem large(1, QByteArray(300, 'x'));
        QCOMPARE(large.data().size(), 255);
        QCOMPARE(large.toRaw().size(), 257);
        large.setData(QByteArray(256, 'y'));
        QCOMPARE(large.data(), QByteArray(255, 'y'));
    }

    void readsDataItemsBlocks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<unsigned long long>("owner");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("items");
        auto row = [](const char *name, const QByteArray &bytes, unsigned long long owner, int kind, const QString &items) {
            vectors().append(bytes);
            QTest::newRow(name) << bytes << owner << kind << items;
        };
        // Network header 00 01, then a server request of length 9: 00 0e and two items.
        row("items of a server request", dataFrame("0001 05 0e00 0e01 07 0900 000e 0101 0b 0302 aabb"), 0x5678ULL, 14,
            "01 01 0b|03 02 aa bb");
        // The stated network length 9 ends with the request (5 + 4 bytes), and the 8 bytes behind
        // it are the owner. They win over the owner in the prefix and over the MAC source.
        row("owner after the request", prefixedFrame("7a00", 11, 51, "0001 05 0900 0e01 07 0400 000e 0100 0011223344556677"),
            0x0011223344556677ULL, 14, "01 00");
        // With nothing behind the request and no network header the owner of the prefix is used,
        // bit 57 cleared.
        row("prefix owner", prefixedFrame("7a00", 11, 51, "0e01 07 0400 000e 0100"), 0x00aabbccddeeffULL, 14, "01 00");
        // Command 000f carries no item list. Owner and kind stay 0 too, although the network
        // header would name an owner.
        row("not a configuration list", dataFrame("0001 05 0e00 0e01 07 0900 000f 0101 0b 0302 aabb"), 0ULL, 0, "");
        // The request states 10 bytes and 9 are left, so nothing is taken over, not even the first
        // item, which is complete.
        row("request longer than the frame", dataFrame("0001 05 0e00 0e01 07 0a00 000e 0101 0b 0302 aabb"), 0ULL, 0, "");
        row("too short", dataFrame("0e01 07 0200 00"), 0ULL, 0, "");
        row("other frame type", hex("4388053412cdab7856 0e01 07 0400 000e 0100"), 0ULL, 0, "");
        // The stated length 6 covers the command, the first item and the single byte 03. The
        // second item cannot be completed inside the list, so the reading stops and the first item
        // is kept.
        row("item longer than the list", dataFrame("0e01 07 0600 000e 0101 0b 0305 aabb"), 0x0ULL, 14, "01 01 0b");
    }

    void readsDataItemsBlocks()
    {
        QFETCH(QByteArray, bytes);
        const DataItemsBlock block{MacMessage(0, 0, bytes)};
        QTEST(block.owner(), "owner");
        QTEST(block.kind(), "kind");
        QStringList raw;
        // The items are compared in their raw form, which checks type, length and data in one
        // string.
        for (const DataItem &item : block.items())
            raw << QString::fromLatin1(item.toRaw().toHex(' '));
        QTEST(raw.join(QLatin1Char('|')), "items");
    }

    void locations()
    {
        const NodeLocation location(1, -2, 3);
        QCOMPARE(location.toString(), QStringLiteral("pos(1, -2, 3)"));
        QCOMPARE(location * 0, NodeLocation());
        QCOMPARE(0 * location, NodeLocation(0, 0, 0));
        QCOMPARE(2 * location, NodeLocation(2, -4, 6));
        QVERIFY(location != NodeLocation(1, -2, 4));
        QVERIFY(!(location == NodeLocation(1, -2, 4)));
        // A location written with toByteArray() must read back unchanged; the second argument is
        // the start index.
        QCOMPARE(NodeLocation(location.toByteArray(), 0), location);
        QCOMPARE(location.toByteArray(), hex("01000000feffffff03000000"));
        // The first coordinate is complete and the second has one byte of four, so it and the
        // third are 0.
        QCOMPARE(NodeLocation(hex("0100000002"), 0), NodeLocation(1, 0, 0));
    }

    // Random frames, and flips and truncations of every frame above: nothing reads outside a
    // frame (the sanitizer build reports it) and no text outgrows what a frame can carry.
    void survivesAnyInput()
    {
        // The list is filled by the table functions, so this slot fails when it is run on its own.
        QVERIFY(!vectors().isEmpty());
        std::mt19937 random(100);
        auto pick = [&random](int count) { return int(random() % unsigned(count)); };
        // Written as they are sent, low byte first: 4188 is control 0x8841. Purely random control
        // bytes would seldom form a header that leads into the payload decoders.
        static const char *const controls[] = {"4188", "41c8", "0188", "0180", "0080", "0700", "0711", "0712", "0721",
                                               "0722", "0701", "0702", "1111", "4388", "0f11", "49ca"};
        const int rounds = TestEnvironment::underSanitizer() ? 10000 : 1000000;
        for (int round = 0; round < rounds; ++round) {
            QByteArray bytes;
            // One round in four builds a new frame with up to 89 random bytes; the others change a
            // known one, and a third of these shorten it first.
            const int how = pick(4);
            if (how == 0) {
                bytes = hex(controls[pick(int(sizeof controls / sizeof *controls))]);
                const int length = pick(90);
                for (int i = 0; i < length; ++i)
                    bytes.append(char(random() & 0xFF));
            } else {
                bytes = vectors().at(pick(vectors().size()));
                // pick() must not be given 0, hence the check for an empty frame. The new size is
                // below the old one and may be 0, which the loop below checks again.
                if (how == 1 && !bytes.isEmpty())
                    bytes.truncate(pick(bytes.size()));
                // One to three bytes are overwritten; a position may come up twice, or get the
                // value it already had.
                const int flips = 1 + pick(3);
                for (int f = 0; f < flips && !bytes.isEmpty(); ++f)
                    bytes[pick(bytes.size())] = char(random() & 0xFF);
            }
            // The link quality runs from -20 to 279, past both ends of the range 0 to 255.
            const MacMessage message(random(), pick(300) - 20, bytes);
            const QHash<MsgParam, QVariant> values = message.parsed();
            const QString line = message.payloadStr();
            // The text may grow with the frame, but not with a length stated inside it: a frame of
            // 10 bytes may yield 512 + 640 = 1152 characters.
            const int limit = 512 + 64 * bytes.size();
            if (line.size() > limit || values.value(MsgKind).toString().size() > limit
                || values.value(MsgDetail).toString().size() > limit)
                QFAIL(qPrintable(QStringLiteral("text too long for %1").arg(QString::fromLatin1(bytes.toHex()))));
            // Both types are built from whatever message comes up, including ones without a valid
            // header, and have to cope with it in their constructors.
            const Beacon beacon(message);
            const DataItemsBlock block(message);
            int itemBytes = 0;
            // Two bytes are added for the type and length of an item. Items lie one behind the
            // other, so their sum can exceed the frame only if something was read twice or from
            // outside.
            for (const DataItem &item : block.items())
                itemBytes += item.data().size() + 2;
            if (itemBytes > bytes.size() || beacon.kind > 255)
                QFAIL(qPrintable(QStringLiteral("read beyond %1").arg(QString::fromLatin1(bytes.toHex()))));
        }
    }
};

// As the class is declared in this source file, the moc code for it is included here.
MORVANDE_TEST_MAIN(TestMacPayload)
#include "tst_macpayload.moc"
