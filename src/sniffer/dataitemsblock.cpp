/*
 * Follows a data frame from its MAC header through an optional transport prefix and an optional
 * network header to a 0x010E message, then reads that message's parameter list entry by entry. A
 * failed check returns before owner and kind are set, so a partly matching frame leaves the block
 * empty.
 */
#include "sniffer/dataitemsblock.h"

#include "sniffer/macmessage.h"

DataItemsBlock::DataItemsBlock(const MacMessage &message)
{
    const QByteArray &bytes = message.bytes();
    const int size = bytes.size();
    const int header = message.headerLength();
    if (!message.headerValid() || message.frameType() != MacMessage::DataFrame || header >= size)
        return;

    bool hasCandidate = false;
    unsigned long long candidate = 0;
    int start = header;
    int transportStart = 0;
    if (MacMessage::transportPrefix(bytes, header, &candidate, &transportStart)) {
        hasCandidate = true;
        start = transportStart;
    }
    if (size <= start + 7)
        return;
    unsigned code = MacMessage::LEreadUInt16(bytes, start) & ~0x1000u;
    if (code == 0x0901 || code == 0x0100) {
        if (size < start + 12)
            return;
        const int length = MacMessage::LEreadUInt16(bytes, start + 3);
        if (size < start + 5 + length)
            return;
        // Without a prefix the owner is the MAC source. With one, eight bytes following the
        // message body replace the prefix's node when the frame reaches that far.
        if (!hasCandidate)
            candidate = message.srcAddress();
        else if (size >= start + length + 13)
            candidate = MacMessage::BEreadUInt64(bytes, start + 5 + length);
        code = MacMessage::LEreadUInt16(bytes, start + 5) & ~0x1000u;
        start += 5;
    }
    if (code != 0x010E)
        return;
    const int length = MacMessage::LEreadUInt16(bytes, start + 3);
    if (length <= 1 || size < start + length + 5)
        return;
    if (MacMessage::readUInt8(bytes, start + 5) != 0 || MacMessage::readUInt8(bytes, start + 6) != 14)
        return;
    m_owner = candidate;
    m_kind = 14;
    int position = start + 7;
    // The length includes the two bytes just compared, so a length of 8 leaves 6 bytes for
    // entries.
    int available = length - 2;
    for (;;) {
        DataItem item;
        const int read = item.read(bytes, position, available);
        // A successful read is at least two bytes, so the loop advances, and an incomplete entry
        // ends it with the earlier ones kept.
        if (read == 0)
            break;
        m_items.append(item);
        position += read;
        available -= read;
    }
}

int DataItemsBlock::indexOf(int type, int from) const
{
    for (int i = qMax(0, from); i < m_items.size(); ++i) {
        if (m_items.at(i).type() == type)
            return i;
    }
    return -1;
}
