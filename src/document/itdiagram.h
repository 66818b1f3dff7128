#pragma once

#include <QMetaType>
#include <QString>

// Value types of the IT cabling diagram. Coordinates are whole millimetres in the area's
// plan coordinates.
namespace ITDiagram {

struct Position
{
    int x = 0;
    int y = 0;
    int z = 0;
};

// One end of a cable: the kind of thing it refers to ("SWITCH", "INJECTOR", "SPLITTER" or
// "WIN_ANCHOR") and that thing's uid.
struct LinkPoint
{
    QString type;
    QString uid;
};

struct ObjectPosition
{
    int x = 0;
    int y = 0;
    int z = 0;
    QString type;
    QString uid;
};

inline bool operator==(const Position &a, const Position &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline bool operator==(const LinkPoint &a, const LinkPoint &b)
{
    return a.type == b.type && a.uid == b.uid;
}

} // namespace ITDiagram

Q_DECLARE_METATYPE(ITDiagram::Position)
Q_DECLARE_METATYPE(ITDiagram::LinkPoint)
Q_DECLARE_METATYPE(ITDiagram::ObjectPosition)
