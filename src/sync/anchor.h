#pragma once

#include "sync/element.h"

#include <QByteArray>
#include <QMap>

namespace sync {

// One row of a Sync Estimation table: an anchor, its router flag, its cells by the column's
// node id and its role so far.
class Anchor
{
public:
    enum Role {
        Unmarked = 0,
        Distributor = 1,
        Client = 2,
        Master = 3,
    };

    Anchor() = default;
    Anchor(const QByteArray &name, bool router)
        : name(name)
        , router(router)
    {
    }

    quint32 summ() const;
    quint32 initial_summ() const;
    // The largest hop of the row and how many cells have it; both 0 for an empty row.
    void get_maximum_hop(quint32 &hop, quint32 &count) const;

    QByteArray name;
    bool router = false;
    QMap<quint32, Element> neighbors;
    int role = Unmarked;
};

}
