/*
 * Checks that the test clock shifts its exact and coarse readings by one offset against the system
 * clock, and that the test program's data folder lies under the test root. The clock tests compare
 * with QDateTime's real time, so they hold at whatever hour they run. The offset is shared by the
 * whole process and is put back after every test.
 */
#include "common/clock.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QStandardPaths>
#include <QtTest>

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Clock::reset(); }

    void offsetShiftsEveryReading()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        Clock::setOffsetMs(3600 * 1000);
        QVERIFY(Clock::currentMSecsSinceEpoch() >= before + 3600 * 1000);
        // setOffsetMs() sets the offset while advanceMs() adds to it: +1 h and then -2 h leave -1
        // h, so the reading falls before the time taken at the start.
        Clock::advanceMs(-7200 * 1000);
        QVERIFY(Clock::currentDateTime().toMSecsSinceEpoch() < before);
    }

    // Live stamps come from a cheaper clock and are reused for a short while; they still
    // follow the test offset in both directions and carry the local offset from UTC.
    void coarseReadingsFollowTheOffset()
    {
        constexpr qint64 hourMs = 3600 * 1000;
        constexpr qint64 slackMs = 150;
        const QDateTime now = Clock::currentDateTimeCoarse();
        QVERIFY(qAbs(now.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()) < slackMs);
        QCOMPARE(now.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());

        Clock::setOffsetMs(hourMs);
        QVERIFY(qAbs(Clock::currentMSecsSinceEpochCoarse() - QDateTime::currentMSecsSinceEpoch() - hourMs) < slackMs);
        QVERIFY(qAbs(Clock::currentDateTimeCoarse().toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch() - hourMs)
                < slackMs);
        Clock::advanceMs(-2 * hourMs);
        QVERIFY(qAbs(Clock::currentDateTimeCoarse().toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch() + hourMs)
                < slackMs);
    }

    void testsRunInTheirOwnFolders()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY2(data.startsWith(TestEnvironment::rootPath()), qPrintable(data));
    }
};

MORVANDE_TEST_MAIN(TestClock)
#include "tst_clock.moc"
