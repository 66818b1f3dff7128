#pragma once

#include <QtGlobal>

namespace sync {

// One cell of a Sync Estimation table: the link from the row's anchor to the column's.
struct Element
{
    static constexpr quint32 kUnreachable = 0xffffffffu;

    explicit Element(quint32 lqi = 0)
        : lqi(lqi)
    {
    }

    quint32 lqi;                // the same both ways once the table is built
    quint32 value = 0;          // weight 0..3; 0 once the column's anchor is marked
    quint32 initial_value = 0;  // weight 0..3 from the LQI; never cleared
    quint32 hop = 0;            // hops found by the hop search; kUnreachable when none
};

}
