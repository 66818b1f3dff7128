#pragma once

#include <QDateTime>

// The wall clock of the application. Time-dependent code asks this class instead of
// QDateTime::currentDateTime so that tests can pin or shift the time.
class Clock
{
public:
    static QDateTime currentDateTime();
    // Local "now" for stamping live data. Accurate to about 100 ms (a stamp is reused that
    // long), with the zone offset read at most once a minute; the result carries a fixed UTC
    // offset instead of local time (Qt::LocalTime). Use currentDateTime() wherever the time zone
    // rules themselves matter.
    static QDateTime currentDateTimeCoarse();
    static QDateTime currentDateTimeUtc();
    static qint64 currentMSecsSinceEpoch();
    // The same reading from the cheapest clock the system offers: a few milliseconds
    // behind at most, for stamping live data that arrives by the thousand per second.
    static qint64 currentMSecsSinceEpochCoarse();
    static qint64 currentSecsSinceEpoch();

    // Test seam: every later reading is shifted by offsetMs (may be negative).
    static void setOffsetMs(qint64 offsetMs);
    static void advanceMs(qint64 deltaMs);
    static qint64 offsetMs();
    static void reset();
};
