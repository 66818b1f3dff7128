#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

// Keys of the values the payload decoder reads out of a frame.
enum MsgParam : int {
    MsgKind = 0,
    MsgDetail = 1,
    MsgOwner = 2,
    MsgSecondAddress = 3,
    MsgThirdAddress = 4,
    MsgTrailingBlock = 5,
    MsgIndicationWord = 6,
    MsgRole = 7,
    MsgSlot = 8,
    MsgIndicationByte3 = 9,
    MsgIndicationByte4 = 10,
    MsgRoleBit80 = 11,
    MsgRoleBit40 = 12,
    MsgRoleBit20 = 13,
    MsgBeaconKind = 14,
    MsgBeaconControl = 15,
    MsgDistributionFirst = 16,
    MsgDistributionSecond = 17,
    MsgLocation = 18,
    MsgFigureOfMerit = 19
};

// One radio frame heard by the serial sniffer: the bytes as sent over the air (IEEE 802.15.4,
// starting with the frame control field), the receive time and the link quality. The MAC
// header is decoded once, on construction, into a 32-bit descriptor that every accessor reads.
//
// Descriptor bits: 0-2 frame type, 3 security, 4 frame pending, 5 acknowledgement request,
// 6 PAN identifier compression, 7 header valid, 8-9 destination addressing mode, 10-11 source
// addressing mode, 12-13 frame version, 14-15 key identifier mode, 16-23 link quality,
// 24-29 header length in bytes.
class MacMessage
{
public:
    enum FrameType { BeaconFrame = 0, DataFrame = 1, AckFrame = 2, MacCommandFrame = 3, RangeFrame = 7 };
    enum AddressMode { NoAddress = 0, ReservedAddress = 1, ShortAddress = 2, ExtendedAddress = 3 };

    MacMessage() = default;
    MacMessage(unsigned long long timestamp, int lqi, const QByteArray &bytes);

    unsigned long long timestamp() const { return m_timestamp; }
    const QByteArray &bytes() const { return m_bytes; }
    int size() const { return m_bytes.size(); }

    bool headerValid() const { return m_descriptor & ValidBit; }
    int frameType() const { return int(m_descriptor & 0x7); }
    bool securityEnabled() const { return m_descriptor & (1u << 3); }
    bool framePending() const { return m_descriptor & (1u << 4); }
    bool ackRequest() const { return m_descriptor & (1u << 5); }
    bool panIdCompression() const { return m_descriptor & (1u << 6); }
    int destAddressMode() const { return int((m_descriptor >> 8) & 0x3); }
    int srcAddressMode() const { return int((m_descriptor >> 10) & 0x3); }
    int frameVersion() const { return int((m_descriptor >> 12) & 0x3); }
    int keyIdMode() const { return int((m_descriptor >> 14) & 0x3); }
    int lqi() const { return int((m_descriptor >> 16) & 0xFF); }
    // Frame control up to and including the auxiliary security header; 0 when not valid.
    int headerLength() const { return int((m_descriptor >> 24) & 0x3F); }

    unsigned short frameControl() const;
    QString frameTypeStr() const;
    static QString frameTypeToString(int type);
    unsigned char sequenceNumber() const;
    QString sequenceNumberStr() const;

    unsigned long long srcAddress() const;
    unsigned long long destAddress() const;
    unsigned short srcPanId() const;
    unsigned short destPanId() const;
    QString srcAddressStr() const;
    QString destAddressStr() const;
    QString rawMessageStr() const;

    // The payload as the location system's radio protocols read it.
    QString payloadStr() const;
    QHash<MsgParam, QVariant> parsed() const;

    // Byte readers: 0 when the index is negative or the field does not lie wholly inside.
    static unsigned char readUInt8(const QByteArray &bytes, int index);
    static unsigned short LEreadUInt16(const QByteArray &bytes, int index);
    static unsigned short BEreadUInt16(const QByteArray &bytes, int index);
    static short LEreadInt16(const QByteArray &bytes, int index);
    static unsigned int LEreadUInt32(const QByteArray &bytes, int index);
    static unsigned int BEreadUInt32(const QByteArray &bytes, int index);
    static int LEreadInt32(const QByteArray &bytes, int index);
    static int BEreadInt32(const QByteArray &bytes, int index);
    static unsigned long long LEreadUInt64(const QByteArray &bytes, int index);
    static unsigned long long BEreadUInt64(const QByteArray &bytes, int index);

    static QString addressToString(unsigned long long address);
    static QString addressToString(unsigned short address);

    // One device time unit is 5/319488 of a microsecond.
    static unsigned long long timeStampToUsec(unsigned long long timestamp);
    static unsigned long long timeStampFromUsec(unsigned long long usec);
    static QString timeStampToString(unsigned long long timestamp);

    // 0 when equal, or when one is a short address (at most 0xFFFF) equal to the other's low
    // 16 bits; else -1 or 1 as unsigned values compare.
    static int addrCompare(unsigned long long lhs, unsigned long long rhs);
    static QString hwFeaturesToString(unsigned int flags);

    // A transport prefix in front of the network header of a data frame (at the header length
    // header): true with the node it carries and where the network header starts.
    static bool transportPrefix(const QByteArray &bytes, int header, unsigned long long *owner, int *networkStart,
                                QString *kindText = nullptr);

private:
    static constexpr unsigned int ValidBit = 1u << 7;

    int srcAddressOffset() const;
    void parseDataFrame(QHash<MsgParam, QVariant> &values, QString &kind, QString &detail) const;
    void parseBeaconFrame(QHash<MsgParam, QVariant> &values, QString &detail) const;
    void parseRangeFrame(QString &kind, QString &detail) const;
    QString addressText(int mode, int offset) const;

    unsigned long long m_timestamp = 0;
    unsigned int m_descriptor = 0;
    QByteArray m_bytes;
};
