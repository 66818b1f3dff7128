/*
 * Builds, reads and writes one type-length-data entry. The length travels in one byte, so
 * setData() cuts at 255 and toRaw() can state the size in full.
 */
#include "sniffer/dataitem.h"

#include "sniffer/macmessage.h"

DataItem::DataItem(int type, const QByteArray &data)
    : m_type(type)
{
    setData(data);
}

void DataItem::setData(const QByteArray &data)
{
    m_data = data.left(MaxDataSize);
}

int DataItem::read(const QByteArray &bytes, int position, int available)
{
    // Both bounds count, the list's remaining bytes and the buffer's, and they are checked before
    // a member is changed.
    if (position < 0 || available < 2 || position > bytes.size() - 2)
        return 0;
    const int length = MacMessage::readUInt8(bytes, position + 1);
    if (length + 2 > available || length + 2 > bytes.size() - position)
        return 0;
    m_type = MacMessage::readUInt8(bytes, position);
    m_data = bytes.mid(position + 2, length);
    return length + 2;
}

QByteArray DataItem::toRaw() const
{
    QByteArray raw;
    raw.reserve(m_data.size() + 2);
    raw.append(char(m_type & 0xFF));
    raw.append(char(m_data.size()));
    raw.append(m_data);
    return raw;
}
