/*
 * Decodes the MAC header of a radio frame once, in the constructor, and answers later questions
 * from the packed descriptor and the stored bytes. The address and PAN accessors recompute field
 * offsets from the addressing modes and first check that the header is valid. They go through
 * bounds-checked readers that give 0 outside the frame. The static helpers below convert addresses
 * and device time to text and numbers without touching a message.
 */
#include "sniffer/macmessage.h"

namespace {

// Subtracting the width from the size keeps a large index from overflowing. With 3 bytes and width
// 4 the limit is -1, so no index fits.
bool fits(const QByteArray &bytes, int index, int width)
{
    return index >= 0 && index <= bytes.size() - width;
}

quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

unsigned long long readLE(const QByteArray &bytes, int index, int width)
{
    if (!fits(bytes, index, width))
        return 0;
    // The last byte is taken first and ends up highest: 34 12 reads as 0x1234.
    unsigned long long value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | byteAt(bytes, index + i);
    return value;
}

unsigned long long readBE(const QByteArray &bytes, int index, int width)
{
    if (!fits(bytes, index, width))
        return 0;
    unsigned long long value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | byteAt(bytes, index + i);
    return value;
}

} // namespace

MacMessage::MacMessage(unsigned long long timestamp, int lqi, const QByteArray &bytes)
    : m_timestamp(timestamp)
    , m_bytes(bytes)
{
    // Clamped to one byte so that it cannot spill into the header length above it: 300 becomes
    // 255. It is stored before the early returns, so a frame with an invalid header keeps its link
    // quality.
    const unsigned int quality = lqi <= 0 ? 0u : lqi >= 256 ? 255u : unsigned(lqi);
    m_descriptor = quality << 16;
    const int size = bytes.size();
    // Three bytes hold the frame control and the sequence number. A frame starting with 0x1111
    // stays invalid here, and parsed() recognises it by exactly that state.
    if (size < 3 || LEreadUInt16(bytes, 0) == 0x1111)
        return;

    const unsigned int control = LEreadUInt16(bytes, 0);
    const unsigned int destMode = (control >> 10) & 0x3;
    const unsigned int srcMode = (control >> 14) & 0x3;
    const bool compression = control & (1u << 6);
    // The low seven control bits already sit where the descriptor wants them, while both
    // addressing modes and the version are moved down to bits 8-13.
    unsigned int descriptor = (control & 0x7F) | (destMode << 8) | (srcMode << 10) | (((control >> 12) & 0x3) << 12);

    // Three bytes of control and sequence, then two of PAN identifier and two or eight of address.
    int length = destMode == 3 ? 13 : destMode == 2 ? 7 : 3;
    const bool destPresent = destMode == 2 || destMode == 3;
    // Compression drops the source PAN identifier, but only when a destination is present to share
    // its own. Two short addresses give 7 + 2 = 9 bytes compressed and 7 + 4 = 11 otherwise.
    if (srcMode == 2)
        length += compression && destPresent ? 2 : 4;
    else if (srcMode == 3)
        length += compression && destPresent ? 8 : 10;
    // The auxiliary header is five bytes plus a key identifier whose size depends on the mode. If
    // its first byte is already outside the frame, adding five makes the length exceed the size
    // and the header stays invalid.
    if (control & (1u << 3)) {
        if (length < size) {
            const unsigned int keyIdMode = (byteAt(bytes, length) >> 3) & 0x3;
            descriptor |= keyIdMode << 14;
            static const int keyIdLength[4] = {0, 1, 5, 9};
            length += keyIdLength[keyIdMode];
        }
        length += 5;
    }
    if (length > size)
        return;
    // The longest header is 13 + 10 + 5 + 9 = 37 bytes, which fits the six length bits. The
    // assignment ORs so that the link quality set above survives.
    m_descriptor |= descriptor | ValidBit | (unsigned(length) << 24);
}

unsigned short MacMessage::frameControl() const
{
    return LEreadUInt16(m_bytes, 0);
}

QString MacMessage::frameTypeStr() const
{
    return headerValid() ? frameTypeToString(frameType()) : QString();
}

QString MacMessage::frameTypeToString(int type)
{
    switch (type) {
    case 0: return QStringLiteral("Beacon");
    case 1: return QStringLiteral("Data");
    case 2: return QStringLiteral("ACK");
    case 3: return QStringLiteral("MacCommand");
    case 4: return QStringLiteral("(4)Reserved");
    case 5: return QStringLiteral("(5)Reserved");
    case 6: return QStringLiteral("(6)Reserved");
    case 7: return QStringLiteral("Range");
    default: return QStringLiteral("Unknown");
    }
}

unsigned char MacMessage::sequenceNumber() const
{
    return headerValid() ? readUInt8(m_bytes, 2) : 0;
}

QString MacMessage::sequenceNumberStr() const
{
    return headerValid() ? QString::number(sequenceNumber()) : QString();
}

// Must agree with the lengths added in the constructor: 3 + 2 + 2 = 7 after a short destination,
// two more when the source has its own PAN identifier.
int MacMessage::srcAddressOffset() const
{
    switch (destAddressMode()) {
    case ShortAddress: return panIdCompression() ? 7 : 9;
    case ExtendedAddress: return panIdCompression() ? 13 : 15;
    default: return 5;
    }
}

unsigned long long MacMessage::destAddress() const
{
    if (!headerValid())
        return 0;
    switch (destAddressMode()) {
    case ShortAddress: return LEreadUInt16(m_bytes, 5);
    case ExtendedAddress: return LEreadUInt64(m_bytes, 5);
    default: return 0;
    }
}

unsigned long long MacMessage::srcAddress() const
{
    if (!headerValid())
        return 0;
    switch (srcAddressMode()) {
    case ShortAddress: return LEreadUInt16(m_bytes, srcAddressOffset());
    case ExtendedAddress: return LEreadUInt64(m_bytes, srcAddressOffset());
    default: return 0;
    }
}

unsigned short MacMessage::destPanId() const
{
    if (!headerValid() || destAddressMode() == NoAddress)
        return 0;
    return LEreadUInt16(m_bytes, 3);
}

unsigned short MacMessage::srcPanId() const
{
    if (!headerValid())
        return 0;
    const bool destPresent = destAddressMode() == ShortAddress || destAddressMode() == ExtendedAddress;
    // With compression the one PAN identifier in the frame, at offset 3, serves both sides.
    if (panIdCompression() && destPresent)
        return LEreadUInt16(m_bytes, 3);
    if (srcAddressMode() == NoAddress)
        return 0;
    switch (destAddressMode()) {
    case ShortAddress: return LEreadUInt16(m_bytes, 7);
    case ExtendedAddress: return LEreadUInt16(m_bytes, 13);
    default: return LEreadUInt16(m_bytes, 3);
    }
}

QString MacMessage::addressText(int mode, int offset) const
{
    if (!headerValid())
        return QString();
    switch (mode) {
    case ReservedAddress:
        return QStringLiteral("0000");
    case ShortAddress:
        return fits(m_bytes, offset, 2) ? addressToString(LEreadUInt16(m_bytes, offset)) : QStringLiteral("0000");
    case ExtendedAddress:
        return fits(m_bytes, offset, 8) ? addressToString(LEreadUInt64(m_bytes, offset)) : QStringLiteral("0000");
    default:
        return QString();
    }
}

QString MacMessage::srcAddressStr() const
{
    return addressText(srcAddressMode(), srcAddressOffset());
}

QString MacMessage::destAddressStr() const
{
    return addressText(destAddressMode(), 5);
}

QString MacMessage::rawMessageStr() const
{
    return QStringLiteral("[%1] %2").arg(m_bytes.size()).arg(QString::fromLatin1(m_bytes.toHex()));
}

unsigned char MacMessage::readUInt8(const QByteArray &bytes, int index)
{
    return (unsigned char)readLE(bytes, index, 1);
}

unsigned short MacMessage::LEreadUInt16(const QByteArray &bytes, int index)
{
    return (unsigned short)readLE(bytes, index, 2);
}

unsigned short MacMessage::BEreadUInt16(const QByteArray &bytes, int index)
{
    return (unsigned short)readBE(bytes, index, 2);
}

short MacMessage::LEreadInt16(const QByteArray &bytes, int index)
{
    // The step through quint16 keeps the sign: FF FF gives -1.
    return short(quint16(readLE(bytes, index, 2)));
}

unsigned int MacMessage::LEreadUInt32(const QByteArray &bytes, int index)
{
    return (unsigned int)readLE(bytes, index, 4);
}

unsigned int MacMessage::BEreadUInt32(const QByteArray &bytes, int index)
{
    return (unsigned int)readBE(bytes, index, 4);
}

int MacMessage::LEreadInt32(const QByteArray &bytes, int index)
{
    return int(quint32(readLE(bytes, index, 4)));
}

int MacMessage::BEreadInt32(const QByteArray &bytes, int index)
{
    return int(quint32(readBE(bytes, index, 4)));
}

unsigned long long MacMessage::LEreadUInt64(const QByteArray &bytes, int index)
{
    return readLE(bytes, index, 8);
}

unsigned long long MacMessage::BEreadUInt64(const QByteArray &bytes, int index)
{
    return readBE(bytes, index, 8);
}

namespace {
// Lower-case hexadecimal digits of value, most significant first, into text.
void putHex(QChar *text, unsigned long long value, int digits)
{
    static const char hexDigits[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = QLatin1Char(hexDigits[value & 0xF]);
}
} // namespace

QString MacMessage::addressToString(unsigned long long address)
{
    // The cast selects the four-digit overload; without it this function would call itself without
    // end.
    if (address <= 0xFFFF)
        return addressToString((unsigned short)address);
    // Sixteen digits with a colon after the eleventh.
    QString text(17, Qt::Uninitialized);
    // The upper 44 bits make eleven digits and the lower 20 make five: 0x0123456789abcdef becomes
    // 0123456789a:bcdef.
    putHex(text.data(), address >> 20, 11);
    text[11] = QLatin1Char(':');
    putHex(text.data() + 12, address & 0xFFFFF, 5);
    return text;
}

QString MacMessage::addressToString(unsigned short address)
{
    QString text(4, Qt::Uninitialized);
    putHex(text.data(), address, 4);
    return text;
}

unsigned long long MacMessage::timeStampToUsec(unsigned long long timestamp)
{
    // Multiplying first keeps the precision, and the result is rounded down.
    return timestamp * 5 / 319488;
}

unsigned long long MacMessage::timeStampFromUsec(unsigned long long usec)
{
    // Rounded down too, so a round trip can lose a microsecond: 1 becomes 63897 units, which
    // convert back to 0.
    return usec * 319488 / 5;
}

QString MacMessage::timeStampToString(unsigned long long timestamp)
{
    // Seconds, then the microseconds within the second padded to six digits: 95846400000 units
    // give 1.500000.
    const unsigned long long scaled = timestamp * 5;
    return QStringLiteral("%1.%2").arg(scaled / 319488000000ULL).arg((scaled / 319488) % 1000000, 6, 10, QLatin1Char('0'));
}

int MacMessage::addrCompare(unsigned long long lhs, unsigned long long rhs)
{
    if (lhs == rhs)
        return 0;
    // A short address matches each long one that ends in it, so 0x1234 equals both 0xA1234 and
    // 0xB1234 although those two differ from each other.
    if ((lhs <= 0xFFFF && lhs == (rhs & 0xFFFF)) || (rhs <= 0xFFFF && rhs == (lhs & 0xFFFF)))
        return 0;
    return lhs > rhs ? 1 : -1;
}

QString MacMessage::hwFeaturesToString(unsigned int flags)
{
    QString text;
    if (flags & 0x80)
        text += QLatin1String("<Ext16MHz>");
    if (flags & 0x40)
        text += QLatin1String("<Ext32KHz>");
    if (flags & 0x10)
        text += QLatin1String("<Eth>");
    if (flags & 0x08)
        text += QLatin1String("<Acc>");
    if (flags & 0x04)
        text += QLatin1String("<Bt>");
    text += QStringLiteral("<Ver=%1>").arg(flags & 0x3);
    return text;
}
