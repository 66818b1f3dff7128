#include "common/processlock.h"
#include "support/childcopy.h"
#include "support/screenchecks.h"
#include "support/testenvironment.h"
#include "support/unwritablefolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QtTest>

#include <memory>
#include <thread>

// Locks between copies of the application: taken, held by another copy, and left behind by
// one that ended in every way a lock file can be left.

namespace {
QString lockIn(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("slot.lock"));
}

void writeLockFile(const QString &path, const QByteArray &content, qint64 ageMs)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // Written out first: a write after it would give the file the time of now.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime));
}

// A process id that runs nothing: the highest the system hands out, which no test reaches.
qint64 endedProcess()
{
    QFile max(QStringLiteral("/proc/sys/kernel/pid_max"));
    return max.open(QIODevice::ReadOnly) ? max.readAll().trimmed().toLongLong() : 4194304;
}
} // namespace

// The copies the tests start: each holds a lock as a running copy does.
class LockChecks : public QObject
{
    Q_OBJECT
private slots:
    // Takes the lock at the path given, then empties its file, as a copy caught between
    // creating its lock file and writing it; runs until it is killed.
    void holdEmptiedLock()
    {
        const QString path = screenCheckArguments().value(0);
        ProcessLock lock(path);
        QCOMPARE(lock.tryLock(), ProcessLock::Locked);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        reportToParent(QStringLiteral("holding"));
        QTest::qWait(10 * 60 * 1000);
    }
};

int childMain(const QString &arguments)
{
    LockChecks checks;
    return runScreenChecks(checks, arguments);
}

class TestProcessLock : public QObject
{
    Q_OBJECT
private slots:
    void takenThenHeldThenReleased()
    {
        const QString path = lockIn(TestEnvironment::makeTempDir("taken"));
        ProcessLock first(path);
        QCOMPARE(first.tryLock(), ProcessLock::Locked);
        QVERIFY(QFile::exists(path));

        ProcessLock second(path);
        QCOMPARE(second.tryLock(), ProcessLock::HeldElsewhere);
        QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
        QVERIFY(ProcessLock::isHeld(path));

        first.unlock();
        QVERIFY(!QFile::exists(path));
        QVERIFY(!ProcessLock::isHeld(path));
        QCOMPARE(second.tryLock(), ProcessLock::Locked);
    }

    void lockLeftByAnEndedCopy_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("expected");
        // Process id, program, host (none: this one).
        const QByteArray ended = QByteArray::number(endedProcess()) + "\nmorvande\n\n";
        QTest::newRow("names a process that has ended") << ended << qint64(0) << int(ProcessLock::Locked);
        QTest::newRow("empty") << QByteArray() << qint64(60000) << int(ProcessLock::Locked);
        QTest::newRow("unreadable") << QByteArray("\x01\x02garbage") << qint64(60000) << int(ProcessLock::Locked);
        // A copy may be between creating its lock file and writing it.
        QTest::newRow("empty, just made") << QByteArray() << qint64(0) << int(ProcessLock::HeldElsewhere);
    }

    void lockLeftByAnEndedCopy()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, ageMs);
        QFETCH(int, expected);
        const QString path = lockIn(TestEnvironment::makeTempDir("ended"));
        writeLockFile(path, content, ageMs);
        ProcessLock lock(path);
        QCOMPARE(int(lock.tryLock()), expected);
        if (expected == ProcessLock::Locked) {
            // The lock is this copy's now, and says so.
            QLockFile reader(path);
            qint64 pid = 0;
            QString host;
            QString application;
            QVERIFY(reader.getLockInfo(&pid, &host, &application));
            QCOMPARE(pid, QCoreApplication::applicationPid());
        }
    }

    // A running copy's lock file that has no content: the copy holds the file itself, so the
    // lock is never taken from it, however old the file.
    void emptyLockOfARunningCopyStaysItsOwn()
    {
        const QString path = lockIn(TestEnvironment::makeTempDir("running"));
        ChildCopy copy(QStringLiteral("holdEmptiedLock ") + path);
        QVERIFY2(!copy.waitForReport(QStringLiteral("holding")).isNull(), qPrintable(copy.output()));
        QCOMPARE(QFileInfo(path).size(), 0);

        ProcessLock lock(path);
        QCOMPARE(lock.tryLock(), ProcessLock::HeldElsewhere);
        QVERIFY(ProcessLock::isHeld(path));
        QVERIFY(QFile::exists(path));

        copy.kill();
        QCOMPARE(lock.tryLock(), ProcessLock::Locked);
    }

    void waitsForTheHolderToLetGo()
    {
        const QString path = lockIn(TestEnvironment::makeTempDir("wait"));
        auto holder = std::make_unique<ProcessLock>(path);
        QCOMPARE(holder->tryLock(), ProcessLock::Locked);
        ProcessLock waiting(path);
        QCOMPARE(waiting.tryLock(50), ProcessLock::HeldElsewhere);
        // Let go from another thread while this one waits.
        std::thread release([&holder] {
            QThread::msleep(100);
            holder.reset();
        });
        QCOMPARE(waiting.tryLock(60000), ProcessLock::Locked);
        release.join();
    }

    void folderThatCannotBeWritten()
    {
        const QString folder = TestEnvironment::makeTempDir("read-only");
        UnwritableFolder readOnly(folder);
        if (!readOnly.refusesWrites())
            QSKIP("this process writes into read-only folders");
        ProcessLock lock(lockIn(folder));
        QCOMPARE(lock.tryLock(), ProcessLock::Failed);
        QCOMPARE(lock.problem(), QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(folder)));
        QVERIFY(!ProcessLock::isHeld(lockIn(folder)));

        readOnly.makeWritable();
        QCOMPARE(lock.tryLock(), ProcessLock::Locked);
        QVERIFY(lock.problem().isEmpty());
    }
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestProcessLock, childMain)
#include "tst_processlock.moc"
