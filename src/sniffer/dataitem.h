#pragma once

#include <QByteArray>

// One typed entry of a parameter list carried in a frame: [type][length][data], the data at
// most 255 bytes.
class DataItem
{
public:
    static constexpr int MaxDataSize = 255;

    DataItem() = default;
    DataItem(int type, const QByteArray &data);

    int type() const { return m_type; }
    const QByteArray &data() const { return m_data; }
    void setType(int type) { m_type = type; }
    // Longer data is cut to 255 bytes.
    void setData(const QByteArray &data);

    // Reads the entry at position, using at most available bytes; returns its size, or 0 (the
    // item unchanged) when no whole entry lies there.
    int read(const QByteArray &bytes, int position, int available);
    QByteArray toRaw() const;

private:
    int m_type = 0;
    QByteArray m_data;
};
