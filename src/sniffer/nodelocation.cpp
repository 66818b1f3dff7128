/*
 * Converts a position between its 12 raw bytes, the text used for display and scaled copies, with
 * toByteArray laying out the values exactly as the byte constructor reads them.
 */
#include "sniffer/nodelocation.h"

#include "sniffer/macmessage.h"

NodeLocation::NodeLocation(const QByteArray &bytes, int index)
    : x(MacMessage::LEreadInt32(bytes, index))
    , y(MacMessage::LEreadInt32(bytes, index + 4))
    , z(MacMessage::LEreadInt32(bytes, index + 8))
{
}

QByteArray NodeLocation::toByteArray() const
{
    QByteArray bytes(12, '\0');
    const int values[3] = {x, y, z};
    for (int v = 0; v < 3; ++v) {
        // The unsigned cast keeps the shifts well defined for negatives: -2 becomes 0xFFFFFFFE and
        // is written as FE FF FF FF.
        const quint32 value = quint32(values[v]);
        for (int b = 0; b < 4; ++b)
            bytes[4 * v + b] = char((value >> (8 * b)) & 0xFF);
    }
    return bytes;
}

QString NodeLocation::toString() const
{
    return QStringLiteral("pos(%1, %2, %3)").arg(x).arg(y).arg(z);
}

NodeLocation operator*(const NodeLocation &location, int factor)
{
    return NodeLocation(location.x * factor, location.y * factor, location.z * factor);
}

NodeLocation operator*(int factor, const NodeLocation &location)
{
    return location * factor;
}
