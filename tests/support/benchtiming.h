#pragma once

#include <QElapsedTimer>
#include <QFile>

#include <ctime>
#include <unistd.h>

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

// The memory this process holds in RAM now (its resident set), in bytes; 0 where the system
// does not say.
inline qint64 processResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}
