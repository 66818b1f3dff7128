#pragma once

#include <QByteArray>
#include <QString>

// A position carried in a radio frame: three signed 32-bit coordinates, little-endian on the air.
class NodeLocation
{
public:
    NodeLocation() = default;
    NodeLocation(int x, int y, int z) : x(x), y(y), z(z) {}
    // x, y and z from the little-endian 32-bit values at index, index + 4 and index + 8.
    NodeLocation(const QByteArray &bytes, int index);

    QByteArray toByteArray() const;
    QString toString() const;

    bool operator==(const NodeLocation &other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const NodeLocation &other) const { return !(*this == other); }

    int x = 0;
    int y = 0;
    int z = 0;
};

NodeLocation operator*(const NodeLocation &location, int factor);
NodeLocation operator*(int factor, const NodeLocation &location);
