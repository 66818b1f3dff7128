#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

// The best of several timed rounds of work, in nanoseconds: the figure benchmarks compare
// with a floor measured the same way.
template<typename Work>
qint64 bestOfRoundsNs(int rounds, Work work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed());
    }
    return best;
}
