/*
 * Decodes the timing fields of a beacon frame and works out from them when parts of its superframe
 * start and end. The constructor reads one of two layouts, chosen by the first byte after the
 * header, and leaves the members at their defaults when the frame is no valid beacon. The time
 * methods then only combine the stored fields.
 */
#include "sniffer/beacon.h"

#include "sniffer/macmessage.h"

namespace {
constexpr int ShortFormMarker = 32;
}

Beacon::Beacon(const MacMessage &message)
{
    if (!message.headerValid() || message.frameType() != MacMessage::BeaconFrame)
        return;
    const QByteArray &bytes = message.bytes();
    timeUs = MacMessage::timeStampToUsec(message.timestamp());
    sequence = message.sequenceNumber();
    const int h = message.headerLength();
    const int first = MacMessage::readUInt8(bytes, h);

    // Must come before the block layout: 32 would also read there as type 1 with length 0.
    if (first == ShortFormMarker) {
        kind = ShortFormMarker;
        hValue = MacMessage::readUInt8(bytes, h + 1);
        slotIndex = MacMessage::readUInt8(bytes, h + 2);
        control = MacMessage::readUInt8(bytes, h + 3);
        slValue = MacMessage::readUInt8(bytes, h + 5);
        rValue = MacMessage::readUInt8(bytes, h + 6);
        // The byte counts steps of 16 around 36: a value of 40 gives 64, and 36 gives 0.
        shift = 16 * MacMessage::readUInt8(bytes, h + 7) - 576;
        static const unsigned int groups[4] = {0, 12, 24, 37};
        groupValue = groups[(control >> 2) & 0x3];
        static const unsigned int periods[4] = {0, 250000, 500000, 1000000};
        periodUs = periods[control & 0x3];
        if (periodUs == 0)
            return;
        firstCount = 6;
        secondCount = 7;
        slotLength = 2000;
        secondLength = 4000;
        thirdLength = 400;
        fourthLength = 5000;
        if (slotIndex <= 12)
            offsetUs = unsigned(slotIndex * 2000 + shift);
        return;
    }

    if (bytes.size() - h < 3)
        return;
    const int second = MacMessage::readUInt8(bytes, h + 1);
    // The low five bits hold a block's length and the top three its type.
    const int firstBlockLength = first & 0x1F;
    const int secondBlockLength = second & 0x1F;
    // The 2 stands for the two leading bytes. This check, with the minimum lengths below, keeps
    // the block reads inside the frame.
    if (bytes.size() - h < firstBlockLength + secondBlockLength + 2)
        return;
    // Two blocks of type 1 give 17.
    kind = (second >> 5) + 16 * (first >> 5);
    if ((first >> 5) == 1 && firstBlockLength >= 2) {
        rValue = MacMessage::readUInt8(bytes, h + 2);
        slValue = MacMessage::readUInt8(bytes, h + 3);
    }
    if ((second >> 5) == 1 && secondBlockLength >= 16) {
        const int q = h + 2 + firstBlockLength;
        offsetUs = MacMessage::LEreadUInt32(bytes, q);
        identifier = MacMessage::BEreadUInt16(bytes, q + 4);
        periodUs = 1000u * MacMessage::LEreadUInt16(bytes, q + 6);
        slotLength = 16u * MacMessage::readUInt8(bytes, q + 8);
        firstCount = MacMessage::readUInt8(bytes, q + 9);
        secondLength = 16u * MacMessage::readUInt8(bytes, q + 10);
        groupValue = MacMessage::readUInt8(bytes, q + 11);
        extraValue = MacMessage::LEreadUInt16(bytes, q + 12);
        hValue = MacMessage::readUInt8(bytes, q + 14);
        slotIndex = MacMessage::readUInt8(bytes, q + 15);
        thirdLength = 192;
        fourthLength = 4000;
        // The shift is how far the offset lies from the slot's nominal start: 6100 in slot 3 of
        // length 2000 gives 100.
        if (unsigned(slotIndex) < firstCount)
            shift = int(offsetUs - slotLength * unsigned(slotIndex));
    }
}

unsigned long long Beacon::syncSegmentStartTime() const
{
    const unsigned int segment = slotLength * (firstCount + secondCount);
    if (segment >= offsetUs)
        return timeUs + (segment - offsetUs);
    const unsigned int behind = offsetUs - segment;
    // Returns 0 where the unsigned subtraction would wrap below zero.
    return behind > timeUs ? 0 : timeUs - behind;
}

unsigned long long Beacon::superframeEndTime() const
{
    unsigned int offset = offsetUs;
    // With a period of 250000, an offset of 260000 becomes 10000, leaving 240000 to the end.
    if (periodUs != 0 && offset > periodUs)
        offset %= periodUs;
    return timeUs + quint32(periodUs - offset);
}
