#include "common/clock.h"

#include <atomic>

namespace {
std::atomic<qint64> g_offsetMs{0};
}

QDateTime Clock::currentDateTime()
{
    return QDateTime::currentDateTime().addMSecs(g_offsetMs.load());
}

QDateTime Clock::currentDateTimeUtc()
{
    return QDateTime::currentDateTimeUtc().addMSecs(g_offsetMs.load());
}

qint64 Clock::currentMSecsSinceEpoch()
{
    return QDateTime::currentMSecsSinceEpoch() + g_offsetMs.load();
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
