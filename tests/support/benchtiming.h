#pragma once

#include <QElapsedTimer>

#include <ctime>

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

// The processor time this process has used so far, all its threads together, in nanoseconds.
inline qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
