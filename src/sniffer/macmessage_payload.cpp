// MacMessage: the payload as the location system's radio protocols read it (beacons, network
// and application messages, range frames, distribution frames) and its one-line text.

#include "sniffer/beacon.h"
#include "sniffer/macmessage.h"
#include "sniffer/nodelocation.h"

#include <QVector>

#include <algorithm>

namespace {

using Reader = MacMessage;

// Fills "%N" placeholders (one or two digits) in one pass, the values given in ascending
// placeholder order, so text taken from a frame is never read as a placeholder.
QString fill(const QString &form, const QStringList &values)
{
    // One placeholder found in the form: where its percent sign stands, its length with the sign
    // (2 or 3), and its number.
    struct Mark
    {
        int position;
        int length;
        int number;
    };
    QVector<Mark> marks;
    // A second digit is taken whenever there is one, so "%10" is placeholder ten and not
    // placeholder one followed by a zero. A percent sign without a digit after it stays ordinary
    // text.
    for (int i = 0; i < form.size() - 1; ++i) {
        if (form.at(i) != QLatin1Char('%') || !form.at(i + 1).isDigit())
            continue;
        int length = 2;
        int number = form.at(i + 1).digitValue();
        if (i + 2 < form.size() && form.at(i + 2).isDigit()) {
            number = number * 10 + form.at(i + 2).digitValue();
            length = 3;
        }
        marks.append({i, length, number});
        i += length - 1;
    }
    // A value is picked by the rank of its placeholder's number among the distinct numbers, not by
    // the number itself. In "RangeResp %20->%10 (%51.%52 uSec)" the ranks are 10, 20, 51, 52, so
    // %20 takes the second value although it is printed first. A repeated number takes the same
    // value again.
    QVector<int> numbers;
    for (const Mark &mark : marks)
        numbers.append(mark.number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QString text;
    text.reserve(form.size() + 64);
    int from = 0;
    for (const Mark &mark : marks) {
        text += form.midRef(from, mark.position - from);
        const int index = int(std::lower_bound(numbers.begin(), numbers.end(), mark.number) - numbers.begin());
        // A placeholder with no value left is printed as it stands, and surplus values are
        // ignored.
        text += index < values.size() ? values.at(index) : form.mid(mark.position, mark.length);
        from = mark.position + mark.length;
    }
    text += form.midRef(from);
    return text;
}

QString dec(long long value)
{
    return QString::number(value);
}

QString hex(unsigned long long value)
{
    return QString::number(value, 16);
}

QString hex4(unsigned int value)
{
    // Four is a minimum width: smaller values get leading zeros, larger ones are not cut.
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

QString hex8(unsigned int value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

QString hex16(unsigned long long value)
{
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

QString hexBlank(unsigned int value, int width)
{
    // Pads with blanks instead of zeros, so 5 at width 2 prints as " 5".
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char(' '));
}

// The lower-case hexadecimal of the bytes from start (count of them, or all), only as far as
// the frame reaches.
QString bytesHex(const QByteArray &bytes, int start, int count = -1)
{
    if (start < 0 || start >= bytes.size())
        return QString();
    return QString::fromLatin1(bytes.mid(start, count).toHex());
}

// A device time value as microseconds with three decimals.
QStringList timeValue(unsigned long long value)
{
    // One unit is 10000/638976 of a nanosecond. The first string is whole microseconds, the second
    // the nanoseconds left over, so 100000 units give "1" and "565". The callers pass 32-bit
    // values, for which the product cannot overflow.
    return {dec(qint64(value * 10000 / 638976000)),
            QStringLiteral("%1").arg((value * 10000 / 638976) % 1000, 3, 10, QLatin1Char('0'))};
}

QByteArray locationBytes(const QByteArray &bytes, int index)
{
    // The location travels through the result hash as a byte array; payloadStr() builds a
    // NodeLocation from it again, at index 0.
    return NodeLocation(bytes, index).toByteArray();
}

// In an address read big-endian this is bit 0x02 of the first byte. transportPrefix() clears it in
// the node it returns.
constexpr unsigned long long Bit57 = 1ULL << 57;

QString parameterList(const QByteArray &bytes, int start)
{
    QString text;
    // Each entry is a type byte, a length byte and n value bytes. The walk runs to the end of the
    // frame, not to a message length, and moves at least two bytes per turn, so zero-length
    // entries cannot stall it. Values reaching past the end read as 0. The bytes 01 01 05 give "
    // Channel=5".
    for (int p = start; p >= 0 && p < bytes.size();) {
        const int type = Reader::readUInt8(bytes, p);
        const int n = Reader::readUInt8(bytes, p + 1);
        const int v = p + 2;
        switch (type) {
        case 0:
            text += QLatin1String(" TxPower");
            // The entry's length picks the width: one byte below a length of 4, otherwise a
            // big-endian 32-bit value. An empty entry prints its name alone.
            if (n > 0)
                text += QLatin1Char('=') + hex(n < 4 ? Reader::readUInt8(bytes, v) : Reader::BEreadUInt32(bytes, v));
            break;
        case 1:
            text += QLatin1String(" Channel");
            if (n > 0)
                text += QLatin1Char('=') + dec(Reader::readUInt8(bytes, v));
            break;
        case 2:
            text += QLatin1String(" AntDelay");
            if (n > 0)
                text += QLatin1Char('=') + hex(n == 1 ? Reader::readUInt8(bytes, v) : Reader::BEreadUInt16(bytes, v));
            break;
        case 3:
            text += QLatin1String(" Featutes");
            if (n > 0)
                text += QStringLiteral("=%1").arg(uint(Reader::readUInt8(bytes, v)), 8, 2, QLatin1Char('0'));
            break;
        case 4:
            text += QLatin1String(" Battery");
            // A big-endian voltage and a percentage: 0C E4 50 prints "=3300mV (80%)". The last
            // percent sign of the form has no digit after it, so fill() leaves it in the text.
            if (n >= 3)
                text += fill(QStringLiteral("=%1mV (%2%)"),
                             {dec(Reader::BEreadUInt16(bytes, v)), dec(Reader::readUInt8(bytes, v + 2))});
            break;
        case 5:
            // Four bytes count as one item; only the number of items is shown, not their contents.
            text += QLatin1String(" NBR") + fill(QStringLiteral("(%1 items)"), {dec(n / 4)});
            break;
        case 8:
            text += QLatin1String(" ZAlarm");
            if (n > 0)
                text += QLatin1Char('=') + dec(Reader::readUInt8(bytes, v));
            break;
        case 10:
            text += QLatin1String(" BoardInfo");
            if (n >= 8)
                text += fill(QStringLiteral("(%1.%2, 0x%3, %4)"),
                             {dec(Reader::readUInt8(bytes, v)), dec(Reader::readUInt8(bytes, v + 1)),
                              hexBlank(Reader::BEreadUInt16(bytes, v + 2), 2), hex8(Reader::BEreadUInt32(bytes, v + 4))});
            break;
        case 12:
        case 13:
        case 15:
            text += type == 12 ? QLatin1String(" BTmode") : type == 13 ? QLatin1String(" USBmode") : QLatin1String(" ETHmode");
            if (n > 0)
                text += QLatin1Char('=') + dec(Reader::readUInt8(bytes, v));
            break;
        case 16:
        case 17:
            text += type == 16 ? QLatin1String(" ETHipv4") : QLatin1String(" GWipv4");
            if (n >= 4) {
                // An all-zero address prints as None, and then the second quad is left out as
                // well.
                if (Reader::BEreadUInt32(bytes, v) == 0) {
                    text += QLatin1String("=None");
                } else {
                    auto quad = [&bytes](int at) {
                        return fill(QStringLiteral("%1.%2.%3.%4"),
                                    {dec(Reader::readUInt8(bytes, at)), dec(Reader::readUInt8(bytes, at + 1)),
                                     dec(Reader::readUInt8(bytes, at + 2)), dec(Reader::readUInt8(bytes, at + 3))});
                    };
                    text += QLatin1Char('=') + quad(v);
                    // Only type 16 carries a second quad, and only when the entry has eight bytes.
                    if (type == 16 && n >= 8)
                        text += QLatin1Char('/') + quad(v + 4);
                }
            }
            break;
        case 30: {
            text += QLatin1String(" OtaStatus");
            // Read before the length is known, which is harmless because it is used only for a
            // length of 4 or of at least 14. Other lengths print the bare name.
            const unsigned int c = Reader::BEreadUInt32(bytes, v);
            if (n == 4) {
                text += c == 0 ? QStringLiteral("(off)") : QLatin1Char('(') + hex8(c) + QLatin1Char(')');
            } else if (n >= 14) {
                // Offset 12 is printed before offset 10, so the strings are named by offset and
                // passed in printing order.
                const QString at8 = dec(Reader::BEreadUInt16(bytes, v + 8));
                const QString at12 = dec(Reader::BEreadUInt16(bytes, v + 12));
                const QString at10 = dec(Reader::BEreadUInt16(bytes, v + 10));
                if (c != 0)
                    text += fill(QStringLiteral("(%1-%2 [%3] %4/%5)"),
                                 {hex8(c), hex8(Reader::BEreadUInt32(bytes, v + 4)), at8, at12, at10});
                else
                    text += fill(QStringLiteral("(off [%1] %2/%3)"), {at8, at12, at10});
            }
            break;
        }
        case 32: {
            text += QLatin1String(" OtaFw");
            // An empty entry prints the name alone, and 1 to 3 bytes are too few for the leading
            // 32-bit value. A zero there means none, whatever follows; a nonzero one needs 12
            // bytes for the three numbers printed below.
            if (n >= 1 && n <= 3) {
                text += QLatin1String("(Error)");
            } else if (n >= 4) {
                const unsigned int c = Reader::BEreadUInt32(bytes, v);
                if (c == 0) {
                    text += QLatin1String("(none)");
                } else if (n < 12) {
                    text += QLatin1String("(Error)");
                } else {
                    QString source = QStringLiteral("passive");
                    // The source is optional and its width follows from the length: eight bytes
                    // from 20 up, two at exactly 14. Zero means the gateway text, and all ones
                    // keeps "passive", as do the remaining lengths (12, 13 and 15 to 19).
                    if (n >= 20) {
                        const unsigned long long a = Reader::BEreadUInt64(bytes, v + 12);
                        if (a == 0)
                            source = QStringLiteral("from GW");
                        else if (a != ~0ULL)
                            source = QLatin1String("from ") + hex16(a);
                    } else if (n == 14) {
                        const unsigned int a = Reader::BEreadUInt16(bytes, v + 12);
                        if (a == 0)
                            source = QStringLiteral("from GW");
                        else if (a != 0xFFFF)
                            source = QLatin1String("from ") + hex4(a);
                    }
                    text += fill(QStringLiteral("(%1-%2, %3, %4)"),
                                 {hex8(c), hex8(Reader::BEreadUInt32(bytes, v + 4)), dec(Reader::BEreadUInt32(bytes, v + 8)), source});
                }
            }
            break;
        }
        case 33:
            text += QLatin1String(" FwStr");
            if (n > 0) {
                const QByteArray value = v < bytes.size() ? bytes.mid(v, n) : QByteArray();
                text += QLatin1Char('(') + QString::fromLatin1(value) + QLatin1Char(')');
            }
            break;
        case 240:
            text += QLatin1String(" MCUmem");
            if (n >= 3) {
                // The count of bytes to show comes from inside the entry, not from n; bytesHex()
                // stops at the end of the frame.
                const int k = Reader::readUInt8(bytes, v + 2);
                text += fill(QStringLiteral("(0x%1)[%2]"), {hex4(Reader::BEreadUInt16(bytes, v)), dec(k)});
                if (k > 0)
                    text += QLatin1Char('=') + bytesHex(bytes, v + 3, k);
            }
            break;
        default:
            // An unknown type is named with its length and stepped over, so the entries after it
            // are still read.
            text += fill(QStringLiteral(" Unknown(%1)[%2]"), {dec(type), dec(n)});
            break;
        }
        p = v + n;
    }
    return text;
}

// The command of a generic request (GENERIC_REQ when serverRequest is false).
QString genericCommand(const QByteArray &bytes, int a, unsigned int m, bool serverRequest)
{
    // Here a is the position of the message code. Five bytes of header (code, one byte, 16-bit
    // length) precede the command at a + 5, and its arguments begin at a + 7. Both command bytes
    // must exist; arguments outside the frame read as 0.
    if (a + 6 >= bytes.size())
        return QString();
    const unsigned int g = Reader::BEreadUInt16(bytes, a + 5);
    switch (g) {
    case 1:
        // The same command number means different things in the two directions.
        if (serverRequest)
            return QStringLiteral("SENSOR_CONFIG_REQUEST");
        return fill(QStringLiteral("Reboot[%1] TO=%2 sec."),
                    {dec(Reader::BEreadUInt16(bytes, a + 7)), dec(Reader::BEreadUInt16(bytes, a + 9))});
    case 6:
        return fill(QStringLiteral("Conf SYNC MAC sm=%1, ds=%2"),
                    {dec(Reader::readUInt8(bytes, a + 7)), dec(Reader::readUInt8(bytes, a + 8))});
    case 0x8000:
        return QStringLiteral("Perform self localization");
    case 14:
        return QLatin1String("HW_PARAM") + parameterList(bytes, a + 7);
    case 15:
        return (serverRequest ? QLatin1String("GET_CONFIG:") : QLatin1String("SET_CONFIG:")) + parameterList(bytes, a + 7);
    case 16: {
        // The length m counts from the command: 2 bytes of command and 12 of arguments make 14,
        // ending at a + 18. Exactly 14 is a request for a page, more means that bytes follow the
        // arguments, and less is too short for them.
        const QString name = m < 14 ? QStringLiteral("OTA-Page BAD size")
                                    : m == 14 ? QStringLiteral("OTA-ReqPage") : QStringLiteral("OTA-Page");
        // The placeholders are numbered by their order in the values, not in the text: the word at
        // a + 17 is printed first, then the one at a + 15, and the two 32-bit values come last.
        return name + fill(QStringLiteral(" #%3[%4] GitId=%1 Crc32=%2"),
                           {hex8(Reader::BEreadUInt32(bytes, a + 7)), hex8(Reader::BEreadUInt32(bytes, a + 11)),
                            dec(Reader::BEreadUInt16(bytes, a + 17)), dec(Reader::BEreadUInt16(bytes, a + 15))});
    }
    case 17:
        return QStringLiteral("OTA-Apply");
    case 32: {
        const int s = Reader::readUInt8(bytes, a + 24);
        static const char *const solvers[8] = {"none", "PD", "0D", "1D", "TDOA", "TWOA", "?", "?"};
        // The mask keeps the index inside the eight names, and the two top bits add suffixes: 0x84
        // gives "TDOA,3D".
        QString solver = QLatin1String(solvers[s & 7]);
        if (s & 0x40)
            solver += QLatin1String(",EC");
        if (s & 0x80)
            solver += QLatin1String(",3D");
        return fill(QStringLiteral("GEN_POS(%1, %2, %3) sl=%4 fom=%5 sfsn=%6 solver=%7"),
                    {dec(Reader::BEreadInt32(bytes, a + 7)), dec(Reader::BEreadInt32(bytes, a + 11)),
                     dec(Reader::BEreadInt32(bytes, a + 15)), dec(Reader::readUInt8(bytes, a + 19)),
                     dec(Reader::readUInt8(bytes, a + 20)), dec(Reader::readUInt8(bytes, a + 23)), solver});
    }
    case 40: {
        QString text = QStringLiteral("UL-RPT");
        // The length the message states, not the frame's size, decides which groups are printed.
        // Numbers outside the frame show as 0 and identifiers come out shorter. The bytes from a +
        // 21 to a + 26 are not shown.
        if (m >= 26)
            text += fill(QStringLiteral(" Tag %1, SeqNo %2, Anch %3, R %4 mm, tLQI %5, aLQI %6"),
                         {bytesHex(bytes, a + 7, 6), dec(Reader::BEreadUInt16(bytes, a + 13)), bytesHex(bytes, a + 15, 6),
                          dec(Reader::BEreadInt32(bytes, a + 27)), dec(Reader::readUInt8(bytes, a + 31)),
                          dec(Reader::readUInt8(bytes, a + 32))});
        if (m > 35)
            text += fill(QStringLiteral(" (HW %1.%2, Flags 0x%3, GitId %4, BattV %5 mv)"),
                         {dec(Reader::readUInt8(bytes, a + 33)), dec(Reader::readUInt8(bytes, a + 34)),
                          hexBlank(Reader::BEreadUInt16(bytes, a + 35), 2), hexBlank(Reader::BEreadUInt32(bytes, a + 37), 8),
                          dec(Reader::BEreadUInt16(bytes, a + 41))});
        return text;
    }
    default:
        return QString();
    }
}

} // namespace

bool MacMessage::transportPrefix(const QByteArray &bytes, int header, unsigned long long *owner, int *networkStart,
                                 QString *kindText)
{
    // On false neither output is written, so a caller can preset them; parseDataFrame() relies on
    // this for the position of the network header.
    if (header < 0 || header + 2 > bytes.size())
        return false;
    int ownerAt = 0;
    // The first two bytes select a fixed layout: where the eight-byte node lies and where the
    // network header begins. With a MAC header of 9 bytes, 0x4160 puts them at 26 and 66. The
    // start is not compared with the frame's size here; both callers do that before reading on.
    switch (BEreadUInt16(bytes, header)) {
    case 0x4160:
        ownerAt = 17;
        *networkStart = header + 57;
        // Appended, so the transport name stands in front of the message name the caller adds
        // later.
        if (kindText)
            *kindText += QLatin1String("6LoWPAN+UDP ");
        break;
    case 0x7800:
        ownerAt = 12;
        *networkStart = header + 52;
        if (kindText)
            *kindText += QLatin1String("6LoWPAN_?+UDP ");
        break;
    case 0x7A00:
        ownerAt = 11;
        *networkStart = header + 51;
        if (kindText)
            *kindText += QLatin1String("6LoWPAN_IPHC+UDP ");
        break;
    default:
        return false;
    }
    *owner = BEreadUInt64(bytes, header + ownerAt) & ~Bit57;
    return true;
}

// Chooses a decoder by frame type and collects what it finds under keys. Kind and detail are
// entered only when they are not empty, so a missing key means that nothing was found, and an
// empty hash makes payloadStr() fall back to plain bytes.
QHash<MsgParam, QVariant> MacMessage::parsed() const
{
    QHash<MsgParam, QVariant> values;
    QString kind;
    QString detail;
    const int size = m_bytes.size();
    if (headerValid() && frameType() == DataFrame) {
        parseDataFrame(values, kind, detail);
    } else if (headerValid() && frameType() == BeaconFrame && headerLength() < size) {
        parseBeaconFrame(values, detail);
    } else if (headerValid() && frameType() == RangeFrame && size > 1) {
        // The low bits of 0x1111 would read as a data frame, but the constructor leaves that
        // header invalid, so it is told apart here by its first two bytes.
        parseRangeFrame(kind, detail);
    } else if (!headerValid() && size > 1 && LEreadUInt16(m_bytes, 0) == 0x1111) {
        const int from = BEreadUInt16(m_bytes, 2);
        const int to = BEreadUInt16(m_bytes, 4);
        kind = QStringLiteral("DELUGE");
        // Stored as an int where other branches store 64 bits; payloadStr() converts either with
        // toULongLong().
        values.insert(MsgOwner, from);
        values.insert(MsgDistributionFirst, from);
        values.insert(MsgDistributionSecond, to);
        detail = hex4(unsigned(from)) + QLatin1String("->") + hex4(unsigned(to));
    }
    if (!kind.isEmpty())
        values.insert(MsgKind, kind);
    if (!detail.isEmpty())
        values.insert(MsgDetail, detail);
    return values;
}

// Peels off the layers in order: transport prefix, network header, message. Each may name an
// owner, and a later insert replaces an earlier one, so the innermost layer that names a node
// wins.
void MacMessage::parseDataFrame(QHash<MsgParam, QVariant> &values, QString &kind, QString &detail) const
{
    const QByteArray &bytes = m_bytes;
    const int size = bytes.size();
    const int h = headerLength();
    if (h >= size)
        return;
    // Stays at the end of the MAC header when there is no transport prefix.
    int n = h;
    unsigned long long owner = 0;
    if (transportPrefix(bytes, h, &owner, &n, &kind))
        values.insert(MsgOwner, owner);

    // Whatever is not understood is shown as bytes from where understanding ended.
    auto fallback = [&](int from) {
        // A position at or after the end leaves the detail as it is.
        if (from >= 0 && from < size)
            detail = bytesHex(bytes, from);
    };
    if (n + 2 > size) {
        fallback(n);
        return;
    }

    const unsigned int c = LEreadUInt16(bytes, n);
    int a = n;
    // Bit 0x1000 is ignored when matching codes; for a network header it shows only as the "-A"
    // suffix.
    unsigned int code = c & ~0x1000u;
    const char *network = nullptr;
    bool setsOwner = true;
    switch (code) {
    case 0x0100: network = "NWK_IND"; break;
    case 0x0800: network = "NWK_REQ"; setsOwner = false; break;
    case 0x0900: network = "DIRECT_REQ"; break;
    case 0x0901: network = "DIRECT_RESP"; break;
    default: break;
    }
    if (network) {
        // The MAC source replaces the node from a transport prefix for these network codes except
        // NWK_REQ, which leaves that node in place.
        if (setsOwner)
            values.insert(MsgOwner, srcAddress());
        kind += QLatin1String(network);
        if (c & 0x1000)
            kind += QLatin1String("-A");
        kind += fill(QStringLiteral("(%1)[%2] "), {dec(readUInt8(bytes, n + 2)), dec(LEreadUInt16(bytes, n + 3))});
        // The network header is five bytes, and the code switched on below is then the inner
        // message's. If the frame ends here the code reads as 0, and the default branch adds no
        // bytes because a is already at the end.
        a = n + 5;
        code = LEreadUInt16(bytes, a) & ~0x1000u;
    }

    switch (code) {
    case 0x0104:
    case 0x010F: {
        kind += (code == 0x0104 ? QLatin1String("HB") : QLatin1String("AN"))
                + fill(QStringLiteral("_IND(%1)"), {dec(readUInt8(bytes, a + 2))});
        values.insert(MsgIndicationByte3, int(readUInt8(bytes, a + 3)));
        values.insert(MsgIndicationByte4, int(readUInt8(bytes, a + 4)));
        // The low four bits are the role. The flags keep their masked values instead of becoming 0
        // or 1: 0xA3 gives role 3, then 128, 0 and 32. A consumer must test them for nonzero.
        const unsigned int role = readUInt8(bytes, a + 5);
        values.insert(MsgRole, role & 0x0Fu);
        values.insert(MsgRoleBit80, role & 0x80u);
        values.insert(MsgRoleBit40, role & 0x40u);
        values.insert(MsgRoleBit20, role & 0x20u);
        values.insert(MsgSlot, int(readUInt8(bytes, a + 6)));
        // The address inside the message replaces an owner entered from the outer layers.
        values.insert(MsgOwner, BEreadUInt64(bytes, a + 7));
        values.insert(MsgSecondAddress, BEreadUInt64(bytes, a + 15));
        values.insert(MsgIndicationWord, LEreadUInt32(bytes, a + 23));
        values.insert(MsgLocation, locationBytes(bytes, a + 27));
        // The optional fields follow on each other: the address fills a + 39 to a + 46 and the
        // block a + 47 to a + 62, so each is entered only when its last byte is present.
        if (size > a + 46)
            values.insert(MsgThirdAddress, BEreadUInt64(bytes, a + 39));
        if (size > a + 62)
            values.insert(MsgTrailingBlock, bytes.mid(a + 47, 16));
        break;
    }
    case 0x020C: {
        // This length is big-endian, unlike the one in the network header, and counts from a + 5.
        const int length = BEreadUInt16(bytes, a + 3);
        kind += fill(QStringLiteral("POS_IND_NEW(%1)[%2]"), {dec(readUInt8(bytes, a + 2)), dec(length)});
        values.insert(MsgSlot, int(readUInt8(bytes, a + 5)));
        values.insert(MsgFigureOfMerit, int(readUInt8(bytes, a + 6)));
        values.insert(MsgLocation, locationBytes(bytes, a + 7));
        // What remains after the body tells the owner's width: eight bytes are a long address, two
        // a short one. Any other remainder leaves the owner found earlier. With a = 9 and a length
        // of 15 the body ends at 29, so a frame of 37 bytes has a long owner.
        const int b = a + 5 + length;
        if (size - b == 8)
            values.insert(MsgOwner, BEreadUInt64(bytes, b));
        else if (size - b == 2)
            values.insert(MsgOwner, int(BEreadUInt16(bytes, b)));
        break;
    }
    case 0x0804: {
        kind += QLatin1String("CONF_REQ");
        const int flags = readUInt8(bytes, a + 4);
        detail = fill(QStringLiteral("hb_per=%1 rng_freq=%2 role=%3 sl_id=%4"),
                      {dec(readUInt8(bytes, a + 2)), dec(readUInt8(bytes, a + 3)), dec(flags & 0x0F), dec(readUInt8(bytes, a + 5))});
        if (flags & 0x10)
            detail += QLatin1String(" 3D");
        // The third coordinate is split into two signed 16-bit parts, the second counting tens: 5
        // and 120 give 1205.
        if (flags & 0x80)
            detail += fill(QStringLiteral(" (%1, %2, %3)"),
                           {dec(LEreadInt32(bytes, a + 6)), dec(LEreadInt32(bytes, a + 10)),
                            dec(LEreadInt16(bytes, a + 14) + 10 * LEreadInt16(bytes, a + 16))});
        break;
    }
    case 0x080E:
    case 0x010E: {
        const bool serverRequest = code == 0x010E;
        // Both messages share one layout but differ in the byte order of their length.
        const unsigned int m = serverRequest ? LEreadUInt16(bytes, a + 3) : BEreadUInt16(bytes, a + 3);
        kind += (serverRequest ? QLatin1String("GENERIC_SERVER_REQ") : QLatin1String("GENERIC_REQ"))
                + fill(QStringLiteral("(%1)[%2] "), {dec(readUInt8(bytes, a + 2)), dec(m)});
        detail = genericCommand(bytes, a, m, serverRequest);
        break;
    }
    case 0x0810:
        // This message and the next set only the detail, so what stands in front of them comes
        // from the outer layers.
        detail = fill(QStringLiteral("REST_ACK(%1)"), {dec(readUInt8(bytes, a + 2))});
        break;
    case 0x0816:
        detail = fill(QStringLiteral("CONF_SENSOR(%1) "), {dec(readUInt8(bytes, a + 2))}) + bytesHex(bytes, a + 5);
        break;
    case 0x0E00:
    case 0x8E00: {
        const bool response = code == 0x8E00;
        // The count is a 16-bit field on the node: a frame too short for it shows it wrapped.
        const quint16 count = quint16(size - a - 8 - (response ? 1 : 0));
        // The count goes last because fill() picks values by rank. A response uses numbers 1 to 5
        // and a request 1, 2, 3 and 5, so the count is the fifth value in one and the fourth in
        // the other. A request with a = 9 in a 15-byte frame shows 65534.
        QStringList parts{dec(BEreadUInt16(bytes, a + 2)), hex4(BEreadUInt16(bytes, a + 4)), hex4(BEreadUInt16(bytes, a + 6))};
        if (response)
            parts << dec(readUInt8(bytes, a + 8));
        parts << dec(count);
        detail = fill(response ? QStringLiteral("PING_RESP(%1)[%5] tAddr=%2 iAddr=%3 iLQI=%4 ")
                               : QStringLiteral("PING_REQ(%1)[%5] tAddr=%2 iAddr=%3 "),
                      parts);
        break;
    }
    default:
        fallback(a);
        break;
    }
}

// Prints what the Beacon object holds, using its defaults as marks for missing values: -1 for the
// R and SL values and 0 for the period, without which no timing is shown. The caller has made sure
// that at least one payload byte exists.
void MacMessage::parseBeaconFrame(QHash<MsgParam, QVariant> &values, QString &detail) const
{
    const Beacon beacon(*this);
    values.insert(MsgOwner, srcAddress());
    values.insert(MsgBeaconKind, beacon.kind);
    if (beacon.rValue >= 0)
        detail += QLatin1String("R=") + dec(beacon.rValue) + QLatin1Char(' ');
    if (beacon.slValue >= 0)
        detail += QLatin1String("SL=") + dec(beacon.slValue) + QLatin1Char(' ');
    if (beacon.periodUs != 0) {
        values.insert(MsgBeaconControl, beacon.control);
        if (beacon.kind == 32)
            detail += QStringLiteral("ctrl=0x%1").arg(beacon.control, 2, 16, QLatin1Char('0'));
        else
            detail += QLatin1Char('[') + hex4(beacon.identifier) + QLatin1Char(']');
        detail += fill(QStringLiteral(" (%1,%2) H=%3 "),
                       {dec(beacon.firstCount + beacon.secondCount), dec(beacon.groupValue), dec(beacon.hValue)});
        // The form starts at %4, but fill() goes by rank, so two values are enough.
        if (beacon.offsetUs != 0)
            detail += fill(QStringLiteral("S=%4 shift=%5 "), {dec(beacon.slotIndex), dec(beacon.shift)});
    }
    if (beacon.kind == 32)
        values.insert(MsgRole, int(readUInt8(m_bytes, headerLength() + 4)));
}

void MacMessage::parseRangeFrame(QString &kind, QString &detail) const
{
    const QByteArray &bytes = m_bytes;
    const int size = bytes.size();
    // The whole control word selects the layout, not just the type bits. Bit 3 is cleared first,
    // so 0x000F is handled like 0x0007.
    const unsigned int control = frameControl() & ~0x0008u;
    switch (control) {
    case 0x0007: {
        // Byte 3 selects the message, so shorter frames give no kind and no detail.
        if (size < 4)
            return;
        // Addresses are big-endian while counters, times and coordinates are mostly little-endian.
        // These values are prepared for several messages below; some lay the same bytes out
        // differently and ignore them.
        const QString from = hex4(BEreadUInt16(bytes, 4));
        const QString to = hex4(BEreadUInt16(bytes, 6));
        const QStringList time = timeValue(size < 12 ? 0 : LEreadUInt32(bytes, 8));
        auto positions = [&bytes](int at) {
            return QStringList{dec(LEreadInt32(bytes, at)), dec(LEreadInt32(bytes, at + 4)), dec(LEreadInt32(bytes, at + 8))};
        };
        switch (readUInt8(bytes, 3)) {
        case 1:
            detail = fill(QStringLiteral("RangeReq %10->%20"), {from, to});
            break;
        case 2:
            // The two addresses are passed in frame order and swapped by the form, which prints
            // the second one first.
            detail = fill(QStringLiteral("RangeResp %20->%10 (%51.%52 uSec)"), QStringList{from, to} + time);
            break;
        case 3:
            kind = QStringLiteral("UL-Req ");
            // Bytes 4 to 9 form one six-byte identifier here, not two short addresses. A longer
            // frame adds a second group from byte 12, whose fields are big-endian.
            if (size >= 12)
                detail = fill(QStringLiteral("Tag %1, SeqNo %2"), {bytesHex(bytes, 4, 6), dec(LEreadUInt16(bytes, 10))});
            if (size >= 22)
                detail += fill(QStringLiteral(", HW %1.%2, Flags 0x%3, GitId %4, BattV %5 mv"),
                               {dec(readUInt8(bytes, 12)), dec(readUInt8(bytes, 13)), hexBlank(BEreadUInt16(bytes, 14), 2),
                                hexBlank(BEreadUInt32(bytes, 16), 8), dec(BEreadUInt16(bytes, 20))});
            break;
        case 4:
            kind = QStringLiteral("UL-Resp");
            if (size >= 22)
                detail = fill(QStringLiteral("Tag %1, SeqNo %2, Anch %3, tDiff %4.%5 uSec"),
                              QStringList{bytesHex(bytes, 4, 6), dec(LEreadUInt16(bytes, 10)), bytesHex(bytes, 12, 6)}
                                      + timeValue(LEreadUInt32(bytes, 18)));
            break;
        case 5:
            detail = fill(QStringLiteral("TDOA-0D %10 (%11, %12, %13) %31-(,,%32) M=%41"),
                          QStringList{from} + positions(12)
                                  + QStringList{dec(LEreadUInt16(bytes, 6)), dec(LEreadInt32(bytes, 8)),
                                                dec(250 * readUInt8(bytes, 24))});
            break;
        case 6:
        case 7: {
            // Types 6 and 7 share their layout up to byte 37. From 38 on, type 7 has a signed
            // 16-bit value and type 6 a single byte in steps of 250.
            const bool second = readUInt8(bytes, 3) == 7;
            const QStringList values = QStringList{from} + positions(14) + QStringList{to} + positions(26)
                                       + QStringList{dec(LEreadUInt16(bytes, 8)), dec(LEreadInt32(bytes, 10)),
                                                     second ? dec(LEreadInt16(bytes, 38)) : dec(250 * readUInt8(bytes, 38))};
            detail = fill(second ? QStringLiteral("TDOA-2D-Req %10->%20 (%11, %12, %13)->(%21, %22, %23) %31-(,,%32) B=%41")
                                 : QStringLiteral("TDOA-1D %10->%20 (%11, %12, %13)->(%21, %22, %23) %31-(,,%32) M=%41"),
                          values);
            // The top two bits and the low six are separate fields: 0x85 gives et=2 M=5. From 64
            // up the top field is not zero, which is the condition for showing the pair.
            const int e = readUInt8(bytes, 40);
            if (second && size >= 41 && e >= 64)
                detail += fill(QStringLiteral(" et=%1 M=%2"), {dec(e >> 6), dec(e & 63)});
            break;
        }
        case 8:
            detail = fill(QStringLiteral("TDOA-2D-Resp %20->%10 (%51.%52 uSec)"), QStringList{from, to} + time);
            break;
        case 9:
            detail = fill(QStringLiteral("TWTOA-Req %10->%20"), {from, to});
            break;
        case 10:
            // The second address has number 20 and so ranks ahead of the coordinates 21 to 23; the
            // values must be listed in that order, with the time last.
            detail = fill(QStringLiteral("TWTOA-Resp %20->%10 (%21, %22, %23) %31-(,,%32) (%51.%52 uSec)"),
                          QStringList{from, to} + positions(14)
                                  + QStringList{dec(LEreadUInt16(bytes, 8)), dec(LEreadInt32(bytes, 10))} + time);
            break;
        default:
            // An unknown subtype still gets a kind, so the result is not empty and payloadStr()
            // does not fall back to plain bytes.
            kind = QStringLiteral("PE-Gen");
            break;
        }
        break;
    }
    case 0x0107:
    case 0x1107: {
        kind = QStringLiteral("Req");
        // The address at 5 is printed before the one at 3.
        if (size >= 7)
            detail = hex4(BEreadUInt16(bytes, 5)) + QLatin1String("->") + hex4(BEreadUInt16(bytes, 3));
        // The shorter form ends with the bias at byte 20. The longer one has coordinates there and
        // needs 29 bytes, the last being the margin at 28.
        if (control == 0x0107) {
            if (size >= 22)
                detail += QLatin1String(" bias=") + dec(LEreadInt16(bytes, 20));
            break;
        }
        if (size < 29)
            break;
        detail += QLatin1String(" sl_id=") + dec(LEreadUInt16(bytes, 24)) + QLatin1String(" bias=") + dec(LEreadInt16(bytes, 26));
        const int flags = readUInt8(bytes, 7);
        // Each of the four low bits adds its own number, so flags of 6 print " 1D 2D". A set bit
        // above them adds " BC".
        for (int bit = 0; bit < 4; ++bit) {
            if (flags & (1 << bit))
                detail += QStringLiteral(" %1D").arg(bit);
        }
        if (flags > 15)
            detail += QLatin1String(" BC");
        // The margin byte is signed and counts steps of 250 mm.
        const int margin = qint8(readUInt8(bytes, 28));
        // A zero margin is left out; 0xFE is -2 and prints as margin=-500.
        if (margin != 0)
            detail += QLatin1String(" margin=") + dec(250 * margin);
        detail += fill(QStringLiteral(" (%1, %2, %3) %4-(,,%5)"),
                       {dec(LEreadInt32(bytes, 8)), dec(LEreadInt32(bytes, 12)), dec(LEreadInt32(bytes, 16)),
                        dec(LEreadInt16(bytes, 24)), dec(LEreadInt32(bytes, 20))});
        break;
    }
    case 0x0207:
        kind = QStringLiteral("Resp");
        // The time occupies bytes 18 to 21, hence the minimum of 22.
        if (size >= 22)
            detail = fill(QStringLiteral("from %1 (%2.%3 uSec)"),
                          QStringList{hex4(BEreadUInt16(bytes, 3))} + timeValue(LEreadUInt32(bytes, 18)));
        break;
    case 0x1207:
        kind = QStringLiteral("Resp");
        // The time ends at byte 26. The text comes from two fill() calls, so the numbering
        // restarts at %1 in the second form.
        if (size >= 27)
            detail = fill(QStringLiteral("->%1 (%2.%3 uSec)"), QStringList{hex4(BEreadUInt16(bytes, 3))} + timeValue(LEreadUInt32(bytes, 23)))
                     + fill(QStringLiteral(" (%1, %2, %3) %4-(,,%5)"),
                            {dec(LEreadInt32(bytes, 5)), dec(LEreadInt32(bytes, 9)), dec(LEreadInt32(bytes, 13)),
                             dec(LEreadInt16(bytes, 21)), dec(LEreadInt32(bytes, 17))});
        break;
    case 0x2107:
        kind = QStringLiteral("Req");
        // Without a size check here, fields outside a short frame print as 0 and the detail is
        // never empty.
        detail = fill(QStringLiteral("an=%1 %2->%3 bias=%4"),
                      {dec(readUInt8(bytes, 3)), hex4(BEreadUInt16(bytes, 6)), hex4(BEreadUInt16(bytes, 4)), dec(LEreadInt16(bytes, 9))});
        break;
    case 0x2207:
        kind = QStringLiteral("Resp");
        detail = fill(QStringLiteral("an=%1 (%2)"), {dec(readUInt8(bytes, 3)), dec(LEreadUInt32(bytes, 4))});
        break;
    default:
        break;
    }
}

// Looks the values up key by key, so the text has a fixed order however the hash stores them. The
// test is for presence, not for value: a role or slot of 0 is still printed.
QString MacMessage::payloadStr() const
{
    const QHash<MsgParam, QVariant> values = parsed();
    // With nothing decoded, a valid header gives the payload in hexadecimal, which is empty if the
    // frame ends there, and an invalid one gives three dots.
    if (values.isEmpty())
        return headerValid() ? bytesHex(m_bytes, headerLength()) : QStringLiteral("...");
    QString text;
    text.reserve(4096);
    auto found = values.constFind(MsgKind);
    if (found != values.constEnd())
        text += found->toString() + QLatin1Char(' ');
    if ((found = values.constFind(MsgDetail)) != values.constEnd())
        text += found->toString();
    if ((found = values.constFind(MsgRole)) != values.constEnd())
        text += QLatin1String(" role=") + found->toString();
    if ((found = values.constFind(MsgSlot)) != values.constEnd())
        text += QLatin1String(" sl=") + found->toString();
    if ((found = values.constFind(MsgLocation)) != values.constEnd())
        text += QLatin1Char(' ') + NodeLocation(found->toByteArray(), 0).toString();
    if ((found = values.constFind(MsgFigureOfMerit)) != values.constEnd())
        text += QLatin1String(" fom=") + found->toString();
    // Converting to 64 bits selects the overload that prints values up to 0xFFFF as four digits
    // and larger ones as sixteen with a colon.
    if ((found = values.constFind(MsgOwner)) != values.constEnd())
        text += QLatin1String(" owner: ") + addressToString(found->toULongLong());
    // Several kinds and details end in a blank, and some parts begin with one, so the outer blanks
    // are removed at the end.
    return text.trimmed();
}
