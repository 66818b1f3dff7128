#include "common/clock.h"
#include "common/linefilewriter.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "support/capturedlog.h"
#include "support/testdisk.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
bool readAllEndsWithLineBreak(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().endsWith('\n');
}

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

// Pins the clock at a local time of today, in milliseconds since midnight.
void setTimeOfDay(qint64 msOfDay)
{
    Clock::reset();
    Clock::setOffsetMs(msOfDay - QTime::currentTime().msecsSinceStartOfDay());
}

// The time of a file line ("hh:mm:ss:zzz - ..."), in milliseconds since midnight.
int lineTime(const QString &line)
{
    const QTime time = QTime::fromString(line.left(12), QStringLiteral("hh:mm:ss:zzz"));
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

const QRegularExpression &fileLineForm()
{
    static const QRegularExpression form(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - (\\w+)\\t:\\t(.*)$"));
    return form;
}

QString entryText(const QString &line)
{
    const QRegularExpressionMatch match = fileLineForm().match(line);
    return match.hasMatch() ? match.captured(2) : QStringLiteral("<not a log line: %1>").arg(line);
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
        sink->flush();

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
        sink->flush();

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
        sink->flush();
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
        CapturedLog captured(true);
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        const QString complaint = QStringLiteral("Can't open Log file. Path is: ");
        const auto complaints = [&] {
            return captured.debugEntries().filter(complaint).size();
        };
        QCOMPARE(complaints(), 1);

        Log::error(QStringLiteral("lost"));
        sink->flush();
        QCOMPARE(complaints(), 1); // not tried again within the hour
        Clock::advanceMs(3600 * 1000);
        Log::error(QStringLiteral("lost too"));
        sink->flush();
        // The writer's complaint about the new hour reaches the logger like any entry.
        QTRY_COMPARE(complaints(), 2);
        qInstallMessageHandler(previous);

        QCOMPARE(QFileInfo(blocker.fileName()).isFile(), true);
        QVERIFY(!QFileInfo::exists(sink->getCurrentLogFileName()));
    }

    void aBurstReachesItsHoursInOrderWithTheTimeItWasLogged()
    {
        // 100,000 entries in a second and a half that crosses ten o'clock, logged faster than
        // they are written.
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-burst"));
        constexpr int kEntries = 100000;
        constexpr qint64 kStartMs = (9 * 3600 + 59 * 60 + 59) * 1000;
        setTimeOfDay(kStartMs);
        const QDateTime start = Clock::currentDateTime();
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        // Since midnight, without asking for the time zone at every entry.
        const qint64 zoneOffsetMs = qint64(start.offsetFromUtc()) * 1000;
        const auto timeOfDayNow = [zoneOffsetMs] {
            return (Clock::currentMSecsSinceEpoch() + zoneOffsetMs) % (24 * 3600 * 1000);
        };
        QVector<qint64> loggedAfter(kEntries); // the clock just after each entry
        for (int i = 0; i < kEntries; ++i) {
            Log::message(QStringLiteral("entry %1").arg(i));
            loggedAfter[i] = timeOfDayNow();
            if (i % 100 == 99)
                Clock::advanceMs(1);
        }
        // Written later, still stamped when it was logged.
        Log::message(QStringLiteral("before the jump"));
        const qint64 beforeJump = timeOfDayNow();
        Clock::advanceMs(20 * 60 * 1000);
        sink->flush();

        const QStringList nine = readLines(expectedPath(folder, start));
        const QStringList ten = readLines(expectedPath(folder, start.addSecs(3600)));
        QVERIFY2(nine.size() > 0 && ten.size() > 0, qPrintable(QStringLiteral("%1 %2").arg(nine.size()).arg(ten.size())));
        const QStringList lines = nine + ten;
        QCOMPARE(lines.size(), kEntries + 1);
        int previousMs = 0;
        for (int i = 0; i < kEntries; ++i) {
            const QString &line = lines.at(i);
            if (!line.endsWith(QStringLiteral("Message\t:\tentry %1").arg(i)))
                QFAIL(qPrintable(QStringLiteral("line %1 reads: %2").arg(i).arg(line)));
            const int ms = lineTime(line);
            const qint64 earliest = i == 0 ? kStartMs : loggedAfter[i - 1];
            if (ms < earliest || ms > loggedAfter[i] || ms < previousMs)
                QFAIL(qPrintable(QStringLiteral("line %1 stamped %2, logged between %3 and %4")
                                     .arg(i).arg(ms).arg(earliest).arg(loggedAfter[i])));
            // Each line is in the file of its own hour.
            if ((ms < 10 * 3600 * 1000) != (i < nine.size()))
                QFAIL(qPrintable(QStringLiteral("line %1 (%2) in the wrong hour's file").arg(i).arg(line)));
            previousMs = ms;
        }
        QVERIFY(lines.last().endsWith(QStringLiteral("\tbefore the jump")));
        QVERIFY(lineTime(lines.last()) <= beforeJump);
    }

    void linesReachTheFileWithoutBeingFlushed()
    {
        // A process that is killed keeps what was logged a moment before: the writer does not
        // wait for the sink to go.
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-unflushed"));
        setTimeOfDay(10 * 3600 * 1000);
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        Log::warning(QStringLiteral("on its own"));
        QTRY_COMPARE(readLines(sink->getCurrentLogFileName()).size(), 1);
        QVERIFY(readLines(sink->getCurrentLogFileName()).first().endsWith(QStringLiteral("Warning\t:\ton its own")));
    }

    // A full disk: the log says so once, counts the lines it could not write, leaves no half
    // line in the file and writes again once there is room, saying where lines are missing.
    void aFullDiskCostsLinesButSaysHowMany()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-full"));
        setTimeOfDay(10 * 3600 * 1000);
        TestDisk disk;
        CapturedLog captured;
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        const QString path = sink->getCurrentLogFileName();
        for (int i = 0; i < 10; ++i)
            Log::message(QStringLiteral("before %1").arg(i));
        sink->flush();
        QCOMPARE(readLines(path).size(), 10);

        disk.disk->room = 30; // half a line, then nothing
        constexpr int kLost = 100;
        for (int i = 0; i < kLost; ++i) {
            Log::message(QStringLiteral("lost %1").arg(i));
            if (i % 10 == 9)
                sink->flush(); // several writes fail
        }
        sink->flush();
        sink->flush(); // the warning about the file, logged by the writer, fails too
        const QStringList warned = captured.warningEntries().filter(QStringLiteral("could not be written"));
        QCOMPARE(warned.size(), 1);
        QVERIFY2(warned.first().contains(QDir::toNativeSeparators(path)), qPrintable(warned.first()));
        QVERIFY2(warned.first().contains(QStringLiteral("No space left on device")), qPrintable(warned.first()));
        QCOMPARE(readLines(path).size(), 10);
        QVERIFY(readAllEndsWithLineBreak(path));
        QCOMPARE(sink->queuedBytes(), 0); // nothing kept for later

        disk.disk->room = std::numeric_limits<qint64>::max();
        // A while later: the disk takes the lines again for good.
        Clock::advanceMs(LineFileWriter::SteadyAfterFailureMs);
        for (int i = 0; i < 5; ++i)
            Log::message(QStringLiteral("after %1").arg(i));
        sink->flush();
        QTRY_VERIFY(!captured.messageEntries().filter(QStringLiteral("is written again")).isEmpty());
        sink->flush();

        const QStringList lines = readLines(path);
        QStringList texts;
        for (const QString &line : lines)
            texts << entryText(line);
        QCOMPARE(texts.mid(0, 10).last(), QStringLiteral("before 9"));
        const QString missing = QStringLiteral("(%1 lines missing here: the disk did not take them)").arg(kLost + 1);
        QCOMPARE(texts.value(10), missing);
        QCOMPARE(texts.mid(11, 5).first(), QStringLiteral("after 0"));
        QCOMPARE(texts.value(15), QStringLiteral("after 4"));
        QCOMPARE(texts.filter(QStringLiteral("lost ")).size(), 0);
        const QStringList resumed = captured.messageEntries().filter(QStringLiteral("is written again"));
        QCOMPARE(resumed.size(), 1);
        QVERIFY2(resumed.first().contains(QStringLiteral("%1 lines could not be written").arg(kLost + 1)),
                 qPrintable(resumed.first()));
    }

    // A nearly full disk that now and then takes a few bytes (another program frees and fills
    // it): the log says once that the file is not written, with the disk's reason, and that it
    // is written again only once the disk has taken everything for a while, counting every
    // line lost since; the file says where each run of lines is missing.
    void aDiskTakingAFewBytesNowAndThenIsOneFailure()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-flapping"));
        setTimeOfDay(10 * 3600 * 1000);
        TestDisk disk;
        CapturedLog captured;
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        const QString path = sink->getCurrentLogFileName();
        const auto said = [&captured](const QString &text) {
            return captured.warningEntries().filter(text).size() + captured.messageEntries().filter(text).size();
        };

        qint64 lost = 0;
        for (int round = 0; round < 5; ++round) {
            // Room for a line (and the line saying where lines are missing before it) and a
            // piece of the next write, then nothing: the first write of the round goes in, the
            // next is refused.
            const QString fits = QStringLiteral("fits %1").arg(round);
            disk.setRoom(1000);
            Log::message(fits);
            sink->flush();
            for (int i = 0; i < 50; ++i)
                Log::message(QStringLiteral("lost %1.%2").arg(round).arg(i));
            sink->flush();
            lost += 50;
            Clock::advanceMs(10 * 1000);
        }
        sink->flush(); // the writer's own notices may fail too
        QTRY_COMPARE(said(QStringLiteral("could not be written (No space left on device)")), 1);
        QCOMPARE(said(QStringLiteral("is written again")), 0);

        disk.setRoom(std::numeric_limits<qint64>::max());
        Log::message(QStringLiteral("room again"));
        sink->flush();
        QCOMPARE(said(QStringLiteral("is written again")), 0); // the last refusal was a moment ago
        Clock::advanceMs(LineFileWriter::SteadyAfterFailureMs);
        Log::message(QStringLiteral("for good"));
        sink->flush();
        QTRY_COMPARE(said(QStringLiteral("is written again")), 1);
        sink->flush();
        QCOMPARE(said(QStringLiteral("could not be written (")), 1);
        const QStringList resumed = captured.messageEntries().filter(QStringLiteral("is written again"));
        // Every line lost since the notice, the writer's own refused notices included.
        const QRegularExpression count(QStringLiteral("; (\\d+) lines could not be written"));
        const qint64 counted = count.match(resumed.first()).captured(1).toLongLong();
        QVERIFY2(counted >= lost, qPrintable(resumed.first()));
        const QStringList lines = readLines(path);
        QCOMPARE(lines.filter(QStringLiteral("\tlost ")).size(), 0);
        QCOMPARE(lines.filter(QStringLiteral("\tfits ")).size(), 5);
        QVERIFY(readAllEndsWithLineBreak(path));
    }

    // A disk slower than the log: the lines waiting take bounded memory, those without room are
    // counted where they are missing, and the end of the program does not wait for the disk.
    void aSlowDiskCostsLinesNotMemoryNorTheEnd()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-slow"));
        setTimeOfDay(10 * 3600 * 1000);
        TestDisk disk;
        auto *sink = new LogFileWidget(folder);
        Log::appendLogWidget(sink);
        const QString path = sink->getCurrentLogFileName();
        disk.close();
        Log::message(QStringLiteral("held"));
        QTRY_COMPARE(disk.disk->writesWaiting.load(), 1); // the writer waits for the disk

        const QString body(10000, QLatin1Char('b'));
        constexpr int kLines = 4000; // about 80 MB as the queue holds them
        qint64 mostQueued = 0;
        for (int i = 0; i < kLines; ++i) {
            Log::message(QStringLiteral("slow %1 ").arg(i) + body);
            mostQueued = std::max(mostQueued, sink->queuedBytes());
        }
        QVERIFY2(mostQueued <= LogFileWidget::MaximumQueuedBytes, qPrintable(QString::number(mostQueued)));
        QVERIFY(mostQueued > LogFileWidget::MaximumQueuedBytes / 2);

        disk.open();
        Log::message(QStringLiteral("room again"));
        sink->flush();
        const QStringList lines = readLines(path);
        QStringList texts;
        for (const QString &line : lines)
            texts << entryText(line);
        QCOMPARE(texts.first(), QStringLiteral("held"));
        QCOMPARE(texts.last(), QStringLiteral("room again"));
        const QRegularExpression notice(
            QStringLiteral("^\\(([0-9,]+) lines missing here: they came faster than the disk took them\\)$"));
        const QStringList notices = texts.filter(notice);
        QVERIFY2(notices.size() == 1, qPrintable(texts.filter(QStringLiteral("missing")).join(QLatin1Char('|'))));
        const int missing = QLocale().toInt(notice.match(notices.first()).captured(1));
        const int kept = texts.filter(QStringLiteral("slow ")).size();
        QVERIFY(missing > 0);
        QCOMPARE(kept + missing, kLines);
        // In order, the gap where the lines went missing.
        const int gap = texts.indexOf(notices.first());
        QCOMPARE(gap, kept + 1);
        for (int i = 0; i < kept; ++i)
            QVERIFY(texts.at(1 + i).startsWith(QStringLiteral("slow %1 ").arg(i)));

        // A disk that takes no more lines at all: destroying the sink returns all the same.
        disk.close();
        Log::message(QStringLiteral("held at the end"));
        QTRY_COMPARE(disk.disk->writesWaiting.load(), 1);
        for (int i = 0; i < 100; ++i)
            Log::message(QStringLiteral("never written %1").arg(i));
        Log::clearLogWidgets(); // would wait for ever without its bound
        disk.open();
        // The writer ends on its own once its write returns, writing nothing more.
        QTRY_COMPARE(disk.disk->writesWaiting.load(), 0);
        QTRY_VERIFY(readLines(path).last().endsWith(QStringLiteral("\theld at the end")));
    }

    void destroyingTheSinkWritesEveryLine()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-destroyed"));
        setTimeOfDay(10 * 3600 * 1000);
        auto *sink = new LogFileWidget(folder);
        const QString path = sink->getCurrentLogFileName();
        Log::appendLogWidget(sink);
        for (int i = 0; i < 20000; ++i)
            Log::error(QStringLiteral("queued %1").arg(i));
        Log::clearLogWidgets();
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 20000);
        QVERIFY(lines.last().endsWith(QStringLiteral("\tqueued 19999")));
    }
};

MORVANDE_TEST_MAIN(TestLogFileWidget)
#include "tst_logfilewidget.moc"
