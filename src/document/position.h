#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// One position of a trackable: "x", "y", "z" (integer millimetres in the area's
// coordinate system), "sl_id" (the area's uid) and "date_time" (seconds since the epoch,
// stamped when the position is stored). Other keys of the source are carried along.
// An empty position is valid and means "no position".
class Position : public QHash<QString, QVariant>
{
public:
    Position() = default;
    Position(const QHash<QString, QVariant> &values);
};
