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
        Clock::advanceMs(-7200 * 1000);
        QVERIFY(Clock::currentDateTime().toMSecsSinceEpoch() < before);
    }

    void testsRunInTheirOwnFolders()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY2(data.startsWith(TestEnvironment::rootPath()), qPrintable(data));
    }
};

MORVANDE_TEST_MAIN(TestClock)
#include "tst_clock.moc"
