#include "common/clock.h"

#include <atomic>

#include <time.h>

namespace {
std::atomic<qint64> g_offsetMs{0};
}

QDateTime Clock::currentDateTime()
{
    // Shifting a local time converts it through the time zone again; skip that when unshifted.
    const qint64 offsetMs = g_offsetMs.load();
    const QDateTime now = QDateTime::currentDateTime();
    return offsetMs == 0 ? now : now.addMSecs(offsetMs);
}

QDateTime Clock::currentDateTimeCoarse()
{
    // Every local-time conversion reads the time zone again (a file check per call), and each
    // stamp with an offset is an allocation; both are spared for all but a few calls.
    thread_local qint64 offsetValidUntilMs = 0;
    thread_local int offsetSeconds = 0;
    thread_local qint64 stampMs = 0;
    thread_local QDateTime stamp;
    const qint64 nowMs = currentMSecsSinceEpochCoarse();
    if (nowMs >= stampMs && nowMs - stampMs < 100 && stamp.isValid())
        return stamp;
    if (nowMs >= offsetValidUntilMs || nowMs < stampMs) {
        offsetSeconds = currentDateTime().offsetFromUtc();
        offsetValidUntilMs = nowMs + 60 * 1000;
    }
    stampMs = nowMs;
    stamp = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::OffsetFromUTC, offsetSeconds);
    return stamp;
}

QDateTime Clock::currentDateTimeUtc()
{
    return QDateTime::currentDateTimeUtc().addMSecs(g_offsetMs.load());
}

qint64 Clock::currentMSecsSinceEpoch()
{
    return QDateTime::currentMSecsSinceEpoch() + g_offsetMs.load();
}

qint64 Clock::currentMSecsSinceEpochCoarse()
{
#ifdef CLOCK_REALTIME_COARSE
    // The kernel's last tick: no clock read at all, about ten times cheaper than the precise one.
    timespec now;
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + g_offsetMs.load();
#endif
    return currentMSecsSinceEpoch();
}

qint64 Clock::currentSecsSinceEpoch()
{
    return currentMSecsSinceEpoch() / 1000;
}

void Clock::setOffsetMs(qint64 offsetMs)
{
    g_offsetMs.store(offsetMs);
}

void Clock::advanceMs(qint64 deltaMs)
{
    g_offsetMs.fetch_add(deltaMs);
}

qint64 Clock::offsetMs()
{
    return g_offsetMs.load();
}

void Clock::reset()
{
    g_offsetMs.store(0);
}
