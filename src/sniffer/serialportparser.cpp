/*
 * Cuts a sniffer's text stream into lines, picks the parameters out of the lines that are sniffer
 * messages, decodes the radio frame they carry and reports what it finds through signals. Incoming
 * text gathers in m_buffer, and each complete line goes through handleLine() to parseLine(), which
 * calls on the stateless helpers for splitting, decoding and reading range frames. One range
 * request at most waits in m_pendingRange until the next usable frame settles it, so lines must be
 * fed in the order they were received. Sent text takes a separate, short path and is never parsed.
 */
#include "sniffer/serialportparser.h"

#include "sniffer/macmessage.h"

namespace {

// Gives 0 to 15, or -1 for anything that is no hexadecimal digit. It takes the whole UTF-16 unit,
// so a character beyond ASCII cannot be narrowed into a digit by accident.
int hexValue(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict: an odd count or any other character than a hexadecimal digit is no frame.
bool decodeHex(const QStringRef &text, QByteArray &bytes)
{
    if (text.size() % 2 != 0)
        return false;
    // Two digits make one byte: "4f" gives (4 << 4) | 15 = 79. On a bad digit the array is left
    // partly filled, so its content counts only when the result is true.
    bytes.resize(text.size() / 2);
    const QChar *data = text.constData();
    for (int i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(data[2 * i].unicode());
        const int low = hexValue(data[2 * i + 1].unicode());
        if (high < 0 || low < 0)
            return false;
        bytes[i] = char((high << 4) | low);
    }
    return true;
}

// Strict like decodeHex(): one illegal character fails the whole text, and whatever was put into
// bytes must then be ignored.
bool decodeBase64(const QStringRef &text, QByteArray &bytes)
{
    // toLatin1() has no defined result for characters outside Latin-1, so anything beyond ASCII is
    // refused before the conversion.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    bytes = result.decoded;
    return result.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
}

QString hex4(unsigned short value)
{
    return MacMessage::addressToString(value);
}

// Frame control values of the range frames, security bit cleared.
constexpr unsigned short RangeFirstWithPosition = 0x1107;
constexpr unsigned short RangeAnswerWithPosition = 0x1207;
constexpr unsigned short RangeFirstSecondLayout = 0x2107;
constexpr unsigned short RangeFirstNoData = 0x0107;
constexpr unsigned short RangeAnswerNoData = 0x0207;
constexpr unsigned short RangeAnswerSecondLayout = 0x2207;

} // namespace

SerialPortParser::SerialPortParser(QObject *parent)
    : QObject(parent)
{
}

// A waiting range request is dropped here without a PackTDOA.
void SerialPortParser::clear()
{
    m_buffer.clear();
    m_pendingRange.clear();
}

void SerialPortParser::onIncomingData(const QString &data)
{
    m_buffer += data;
    // Lines are handled in place and the used text is removed once after the loop, which avoids
    // shifting the buffer for every line. With "ab\ncd" the line "ab" is handled and "cd" stays
    // for the next call.
    int position = 0;
    for (;;) {
        const int lineFeed = m_buffer.indexOf(QLatin1Char('\n'), position);
        if (lineFeed < 0)
            break;
        handleLine(m_buffer, position, lineFeed);
        position = lineFeed + 1;
    }
    if (position > 0)
        m_buffer.remove(0, position);
    if (m_buffer.size() > MaxPendingLine) {
        // A device that never ends its line: pass the text on rather than hold it forever.
        const QString text = m_buffer;
        // Emptied before the signal goes out, so a receiver finds nothing held back. The text
        // bypasses parseLine(), and the rest of that long line later counts as a line of its own.
        m_buffer.clear();
        emit PackRaw(text, true, false);
    }
}

// The line is text[start, end), with end at its line feed. Carriage returns are trimmed at both
// ends and one prompt is skipped: "\rabcd> x\r" leaves "x". A line holding just a prompt or
// carriage returns ends up empty and emits nothing.
void SerialPortParser::handleLine(const QString &text, int start, int end)
{
    const QChar *data = text.constData();
    while (start < end && data[start] == QLatin1Char('\r'))
        ++start;
    // A sniffer prompt: four characters and "> ".
    if (end - start >= 6 && data[start + 4] == QLatin1Char('>') && data[start + 5] == QLatin1Char(' '))
        start += 6;
    while (end > start && data[end - 1] == QLatin1Char('\r'))
        --end;
    if (end == start)
        return;
    const QString line = text.mid(start, end - start);
    // Parsed first because PackRaw carries the outcome; the PackLQI and PackTDOA of a line
    // therefore precede its PackRaw.
    const bool parsed = parseLine(line);
    emit PackRaw(line, true, parsed);
}

// Every line break is taken out, inner ones too, so one call gives at most one PackRaw, and none
// when nothing else is left.
void SerialPortParser::onOutcomingData(const QString &data)
{
    QString text = data;
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    if (!text.isEmpty())
        emit PackRaw(text, false, false);
}

// Accepts "#URX l=2 r=0a0b" and "@dwrx(l=2,r=0a0b)". A '#' followed by another name does not
// settle the matter; the '@' form is still tried. True means the form was recognised, even with no
// parameters in it. The pieces refer to line itself, so line must outlive params.
bool SerialPortParser::messageParams(const QString &line, Params &params)
{
    params.clear();
    const int hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        const int blank = line.indexOf(QLatin1Char(' '), hash + 1);
        if (blank >= 0) {
            const QStringRef name = line.midRef(hash + 1, blank - hash - 1);
            if (name == QLatin1String("URX") || name == QLatin1String("LRX")) {
                splitParams(line.midRef(blank + 1), QLatin1Char(' '), params);
                return true;
            }
        }
    }
    const int at = line.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const int open = line.indexOf(QLatin1Char('('), at + 1);
    if (open < 0 || line.midRef(at + 1, open - at - 1) != QLatin1String("dwrx"))
        return false;
    const int close = line.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return false;
    splitParams(line.midRef(open + 1, close - open - 1), QLatin1Char(','), params);
    return true;
}

// Appends to params without clearing it. Pieces with no '=' or with nothing before it are skipped,
// and so is a value whose '[' is never closed. Cutting at the separator comes first, so a
// bracketed value cannot contain one.
void SerialPortParser::splitParams(const QStringRef &text, QChar separator, Params &params)
{
    int from = 0;
    for (;;) {
        int to = text.indexOf(separator, from);
        if (to < 0)
            to = text.size();
        const QStringRef part = text.mid(from, to - from);
        const int equals = part.indexOf(QLatin1Char('='));
        if (equals > 0) {
            QStringRef value = part.mid(equals + 1);
            bool keep = true;
            if (value.startsWith(QLatin1Char('['))) {
                // For "[ab]" the last ']' is at 3, and mid(1, 2) gives "ab"; "[]" is kept as an
                // empty value.
                const int close = value.lastIndexOf(QLatin1Char(']'));
                keep = close >= 0;
                if (keep)
                    value = value.mid(1, close - 1);
            }
            if (keep)
                params.append({part.left(equals), value});
        }
        if (to >= text.size())
            break;
        from = to + 1;
    }
}

// Searches from the end so that the last of several equal keys wins. The found flag tells a key
// with an empty value from a missing one.
QStringRef SerialPortParser::lastValue(const Params &params, QLatin1String key, bool *found)
{
    for (int i = params.size() - 1; i >= 0; --i) {
        if (params.at(i).key == key) {
            *found = true;
            return params.at(i).value;
        }
    }
    *found = false;
    return QStringRef();
}

QHash<QString, QVariant> SerialPortParser::parseMessage(const QString &line)
{
    Params params;
    QHash<QString, QVariant> hash;
    if (messageParams(line, params)) {
        // insert() overwrites, so a repeated key ends with its last value, in agreement with
        // lastValue(). The strings are copies and do not depend on line.
        for (const Param &param : qAsConst(params))
            hash.insert(param.key.toString(), param.value.toString());
    }
    return hash;
}

QHash<QString, QVariant> SerialPortParser::parseParams(const QString &text, char separator)
{
    Params params;
    splitParams(QStringRef(&text), QLatin1Char(separator), params);
    QHash<QString, QVariant> hash;
    for (const Param &param : qAsConst(params))
        hash.insert(param.key.toString(), param.value.toString());
    return hash;
}

// The result says only whether the line is a sniffer message with parameters; a frame that cannot
// be decoded still gives true. Such a line, like one that is no message, leaves a waiting range
// request untouched.
bool SerialPortParser::parseLine(const QString &line)
{
    // m_params is a member so that its storage can be reused between lines. Its references are
    // valid only while line exists, and messageParams() clears them before each use.
    if (!messageParams(line, m_params) || m_params.isEmpty())
        return false;

    QByteArray bytes;
    bool decoded = false;
    bool found = false;
    // The first key present decides, in the order "r", "r64", "raw". If "r" is there but
    // malformed, the others are not tried.
    QStringRef frame = lastValue(m_params, QLatin1String("r"), &found);
    if (found) {
        decoded = decodeHex(frame, bytes);
    } else if (frame = lastValue(m_params, QLatin1String("r64"), &found), found) {
        decoded = decodeBase64(frame, bytes);
    } else if (frame = lastValue(m_params, QLatin1String("raw"), &found), found) {
        decoded = decodeHex(frame, bytes);
    }
    // "l" counts decoded bytes, not characters: "l=2" fits "r=0a0b". A missing or non-numeric
    // value reads as 0 and rejects the frame.
    const int length = lastValue(m_params, QLatin1String("l"), &found).toInt();
    if (!decoded || length == 0 || length != bytes.size())
        return true;

    const int lqi = lastValue(m_params, QLatin1String("lqi"), &found).toInt();
    const MacMessage message(0, lqi, bytes);
    const QString source = message.srcAddressStr().right(5);
    if (!source.isEmpty())
        emit PackLQI({{QStringLiteral("src_mac"), source}, {QStringLiteral("lqi"), lqi}});

    QMap<QString, QVariant> record;
    // Pairing goes by order alone; sequence numbers and addresses are not compared. A new request,
    // or a frame outside any exchange, first reports the waiting request with an empty answer. An
    // answer with no request waiting is dropped.
    switch (parseRange(message, record)) {
    case 1:
        if (!m_pendingRange.isEmpty())
            emit PackTDOA(m_pendingRange, {});
        m_pendingRange = record;
        break;
    case 2:
        if (!m_pendingRange.isEmpty())
            emit PackTDOA(m_pendingRange, record);
        m_pendingRange.clear();
        break;
    default:
        if (!m_pendingRange.isEmpty())
            emit PackTDOA(m_pendingRange, {});
        m_pendingRange.clear();
        break;
    }
    return true;
}

int SerialPortParser::parseRange(const MacMessage &message, QMap<QString, QVariant> &record)
{
    record.clear();
    if (!message.headerValid() || message.frameType() != MacMessage::RangeFrame || message.size() < 10)
        return 0;
    const QByteArray &bytes = message.bytes();
    // Bit 3 is masked out so that a frame with it set matches the same case: 0x110F becomes
    // 0x1107.
    const unsigned short control = message.frameControl() & ~(1u << 3);
    switch (control) {
    case RangeFirstWithPosition: {
        const int sequence = MacMessage::readUInt8(bytes, 2);
        record.insert(QStringLiteral("sequence"), sequence);
        record.insert(QStringLiteral("slot_no"), sequence);
        record.insert(QStringLiteral("dst_mac"), hex4(MacMessage::BEreadUInt16(bytes, 3)));
        record.insert(QStringLiteral("src_mac"), hex4(MacMessage::BEreadUInt16(bytes, 5)));
        // The last field sits at offset 28, so 29 bytes are needed. A shorter frame still opens an
        // exchange, with just its sequence, slot and addresses.
        if (bytes.size() < 29)
            return 1;
        const int flags = MacMessage::readUInt8(bytes, 7);
        // The lowest set bit of the low four gives num_dims, and the high four bits give
        // boundary_edge: 0x34 yields 2 and 3. With none of the low bits set, num_dims is left out.
        for (int bit = 0; bit < 4; ++bit) {
            if (flags & (1 << bit)) {
                record.insert(QStringLiteral("num_dims"), bit);
                break;
            }
        }
        record.insert(QStringLiteral("boundary_edge"), flags >> 4);
        record.insert(QStringLiteral("x"), MacMessage::LEreadInt32(bytes, 8));
        record.insert(QStringLiteral("y"), MacMessage::LEreadInt32(bytes, 12));
        record.insert(QStringLiteral("z"), MacMessage::LEreadInt32(bytes, 16));
        // Zero is treated as no value, so the key is then missing from the record.
        if (const int slId = MacMessage::LEreadUInt16(bytes, 24))
            record.insert(QStringLiteral("sl_id"), slId);
        record.insert(QStringLiteral("bias"), int(MacMessage::LEreadInt16(bytes, 26)));
        // The margin byte counts steps of 250 mm; the record holds metres.
        record.insert(QStringLiteral("margin"), MacMessage::readUInt8(bytes, 28) * 250 / 1000.0);
        record.insert(QStringLiteral("lqi"), message.lqi());
        return 1;
    }
    case RangeAnswerWithPosition: {
        const int sequence = MacMessage::readUInt8(bytes, 2);
        record.insert(QStringLiteral("sequence"), sequence);
        record.insert(QStringLiteral("slot_no"), sequence);
        record.insert(QStringLiteral("dst_mac"), hex4(MacMessage::BEreadUInt16(bytes, 3)));
        // The position is taken only from a frame of at least 27 bytes; a shorter one still counts
        // as the answer. This layout gives no src_mac.
        if (bytes.size() >= 27) {
            record.insert(QStringLiteral("x"), MacMessage::LEreadInt32(bytes, 5));
            record.insert(QStringLiteral("y"), MacMessage::LEreadInt32(bytes, 9));
            record.insert(QStringLiteral("z"), MacMessage::LEreadInt32(bytes, 13));
            if (const int slId = MacMessage::LEreadUInt16(bytes, 21))
                record.insert(QStringLiteral("sl_id"), slId);
        }
        record.insert(QStringLiteral("lqi"), message.lqi());
        return 2;
    }
    case RangeFirstSecondLayout:
        // Sequence and slot are separate bytes here, while the layouts with position above use one
        // byte for both.
        record.insert(QStringLiteral("sequence"), int(MacMessage::readUInt8(bytes, 2)));
        record.insert(QStringLiteral("slot_no"), int(MacMessage::readUInt8(bytes, 3)));
        record.insert(QStringLiteral("dst_mac"), hex4(MacMessage::BEreadUInt16(bytes, 4)));
        record.insert(QStringLiteral("src_mac"), hex4(MacMessage::BEreadUInt16(bytes, 6)));
        record.insert(QStringLiteral("sl_id"), int(MacMessage::readUInt8(bytes, 8)));
        record.insert(QStringLiteral("bias"), int(MacMessage::LEreadInt16(bytes, 9)));
        // Byte order is chosen field by field: x and y use the BE readers here, unlike the first
        // layout, while bias and the height parts use the LE ones.
        record.insert(QStringLiteral("x"), MacMessage::BEreadInt32(bytes, 11));
        record.insert(QStringLiteral("y"), MacMessage::BEreadInt32(bytes, 15));
        // The height comes in two parts: low + 10 * high.
        record.insert(QStringLiteral("z"), MacMessage::LEreadInt16(bytes, 19) + 10 * MacMessage::LEreadInt16(bytes, 21));
        record.insert(QStringLiteral("margin"), int(MacMessage::readUInt8(bytes, 24)));
        record.insert(QStringLiteral("lqi"), message.lqi());
        return 1;
    // The record stays empty, and parseLine() takes an empty m_pendingRange as no request waiting.
    // Such a frame therefore closes the previous request but is not itself reported or paired.
    case RangeFirstNoData:
        return 1;
    // Ends the exchange with an empty record, so the resulting PackTDOA looks the same as that of
    // an unanswered request.
    case RangeAnswerNoData:
    case RangeAnswerSecondLayout:
        return 2;
    default:
        return 0;
    }
}
