#include "common/clock.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "support/stderrcapture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString expectedPath(const QString &folder, const QDateTime &when)
{
    return folder + QStringLiteral("/Log/") + when.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("/")
           + when.toString(QStringLiteral("hh")) + QStringLiteral(".log");
}
}

class TestLogFileWidget : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Log::clearLogWidgets();
        Log::setDebug(false);
        Clock::reset();
    }

    void oneLinePerEntryInTheHoursFile()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-line"));
        // Keep clear of an hour boundary while the entry is written.
        if (QTime::currentTime().minute() == 59 && QTime::currentTime().second() >= 58)
            Clock::setOffsetMs(5000);
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        const QString path = expectedPath(folder, Clock::currentDateTime());
        QCOMPARE(QDir::cleanPath(sink->getCurrentLogFileName()), QDir::cleanPath(path));

        Log::log(LogError, QStringLiteral("abc"), QStringLiteral("oneLinePerEntryInTheHoursFile"), __LINE__, false);
        Log::log(LogDebug, QStringLiteral("hidden"));
        Log::setDebug(true);
        Log::log(LogDebug, QStringLiteral("shown"));
        Log::log(LogWarning, QStringLiteral("w"));
        Log::log(LogMessage, QStringLiteral("m é"));

        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 4);
        const QRegularExpression form(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - (\\w+)\\t:\\t(.*)$"));
        const QStringList expected{"Error|abc", "Debug|shown", "Warning|w", "Message|m é"};
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = form.match(lines.at(i));
            QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
            QCOMPARE(match.captured(1) + QLatin1Char('|') + match.captured(2), expected.at(i));
        }
    }

    void newHourAndNewDayGetNewFiles()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-hours"));
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        const QDateTime start = Clock::currentDateTime();
        Log::message(QStringLiteral("first"));
        Log::message(QStringLiteral("second"));

        Clock::advanceMs(3600 * 1000);
        const QDateTime nextHour = Clock::currentDateTime();
        Log::message(QStringLiteral("next hour"));

        Clock::advanceMs(24 * 3600 * 1000);
        const QDateTime nextDay = Clock::currentDateTime();
        Log::message(QStringLiteral("next day"));

        // The hour may have ticked over between the first two entries on a slow machine.
        QStringList startHour = readLines(expectedPath(folder, start));
        QVERIFY(startHour.size() >= 1);
        QVERIFY(startHour.first().endsWith(QStringLiteral("\tfirst")));
        QVERIFY(readLines(expectedPath(folder, nextHour)).last().endsWith(QStringLiteral("\tnext hour")));
        QVERIFY(QDir(folder + QStringLiteral("/Log/") + nextDay.toString(QStringLiteral("yyyy-MM-dd"))).exists());
        QCOMPARE(readLines(expectedPath(folder, nextDay)).size(), 1);
    }

    void restartWithinTheHourAppends()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-restart"));
        Clock::setOffsetMs(-QTime::currentTime().msecsSinceStartOfDay() + 10 * 3600 * 1000); // about 10:00
        const QString path = expectedPath(folder, Clock::currentDateTime());
        {
            LogFileWidget first(folder);
            first.error(QStringLiteral("before restart"));
        }
        {
            LogFileWidget second(folder);
            second.error(QStringLiteral("after restart"));
        }
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QStringLiteral("before restart")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("after restart")));
    }

    void threadsWriteWholeLines()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-threads"));
        Clock::setOffsetMs(-QTime::currentTime().msecsSinceStartOfDay() + 10 * 3600 * 1000); // clear of hour changes
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([t] {
                for (int i = 0; i < 1000; ++i)
                    Log::log(LogError, QStringLiteral("thread %1 entry %2").arg(t).arg(i));
            });
        }
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QStringList lines = readLines(sink->getCurrentLogFileName());
        QCOMPARE(lines.size(), 4000);
        const QRegularExpression form(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - Error\\t:\\tthread [0-3] entry \\d+$"));
        for (const QString &line : lines)
            QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
    }

    void unopenableFileWritesNothingAndDoesNotHang()
    {
        // A plain file where the "Log" folder should be: no hour file can be created.
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-blocked"));
        QFile blocker(folder + QStringLiteral("/Log"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const QtMessageHandler previous = qInstallMessageHandler(Log::msgHandler);
        Log::setDebug(true);
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        StderrCapture capture;
        Log::error(QStringLiteral("lost"));
        Clock::advanceMs(3600 * 1000); // a new hour tries again, from inside a logging call
        Log::error(QStringLiteral("lost too"));
        const QString stderrText = capture.text();
        qInstallMessageHandler(previous);

        // The complaint raised inside the logging call cannot go back into the logger.
        QVERIFY2(stderrText.contains(QStringLiteral("Can't open Log file. Path is: ")), qPrintable(stderrText));

        QCOMPARE(QFileInfo(blocker.fileName()).isFile(), true);
        QVERIFY(!QFileInfo::exists(sink->getCurrentLogFileName()));
    }
};

MORVANDE_TEST_MAIN(TestLogFileWidget)
#include "tst_logfilewidget.moc"
