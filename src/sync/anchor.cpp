/*
 * Reduces the cells of one table row to single figures: the sums of the current and the initial
 * weights, and the largest hop with the number of cells sharing it.
 */
#include "sync/anchor.h"

namespace sync {

quint32 Anchor::summ() const
{
    quint32 sum = 0;
    for (const Element &cell : neighbors)
        sum += cell.value;
    return sum;
}

quint32 Anchor::initial_summ() const
{
    quint32 sum = 0;
    for (const Element &cell : neighbors)
        sum += cell.initial_value;
    return sum;
}

void Anchor::get_maximum_hop(quint32 &hop, quint32 &count) const
{
    hop = 0;
    count = 0;
    for (const Element &cell : neighbors) {
        if (cell.hop > hop) {
            hop = cell.hop;
            count = 1;
        } else if (cell.hop == hop) {
            ++count;
        }
    }
}

}
