#pragma once

#include <QElapsedTimer>
#include <QFile>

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

// A size the process's status file gives in kB ("VmRSS:   12345 kB"), in bytes; 0 where the
// system does not say. (unistd.h's page size would clash with the program's own namespaces
// named like its functions.)
inline qint64 processStatusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The memory this process holds in RAM now (its resident set), in bytes; 0 where the system
// does not say.
inline qint64 processResidentBytes()
{
    return processStatusBytes("VmRSS:");
}

// The most this process has held in RAM since it started or since resetProcessPeakResident,
// in bytes; 0 where the system does not say.
inline qint64 processPeakResidentBytes()
{
    return processStatusBytes("VmHWM:");
}

// Starts the peak of processPeakResidentBytes afresh from what the process holds now (Linux).
inline void resetProcessPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
