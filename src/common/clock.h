#pragma once

#include <QDateTime>

// The wall clock of the application. Time-dependent code asks this class instead of
// QDateTime::currentDateTime so that tests can pin or shift the time.
class Clock
{
public:
    static QDateTime currentDateTime();
    static QDateTime currentDateTimeUtc();
    static qint64 currentMSecsSinceEpoch();
    static qint64 currentSecsSinceEpoch();

    // Test seam: every later reading is shifted by offsetMs (may be negative).
    static void setOffsetMs(qint64 offsetMs);
    static void advanceMs(qint64 deltaMs);
    static qint64 offsetMs();
    static void reset();
};
