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
#include <QSysInfo>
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

    // A home folder that computers share: a running copy of another computer wrote the lock.
    // Nothing here can tell whether it still runs, so it stays held, and the holder is told
    // by its computer, not by a process id that means nothing on this one.
    void lockOfAnotherComputer_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("host");
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        QTest::newRow("another name and id") << pid + "\nmorvande\nother-desk\n0123456789abcdef\nboot\n"
                                             << "other-desk";
        QTest::newRow("another name, no id") << QByteArray("4242\nmorvande\nother-desk\n") << "other-desk";
        // Two computers may share a name: the id tells them apart.
        QTest::newRow("this name, another id")
            << QByteArray("4242\nmorvande\n") + QSysInfo::machineHostName().toLocal8Bit() + "\nfedcba9876543210\nboot\n"
            << QSysInfo::machineHostName();
    }

    void lockOfAnotherComputer()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, host);
        if (QSysInfo::machineUniqueId().isEmpty() && !content.contains("other-desk"))
            QSKIP("this system gives no machine id");
        const QString path = lockIn(TestEnvironment::makeTempDir("shared-home"));
        writeLockFile(path, content, 3600 * 1000);
        ProcessLock lock(path);
        QCOMPARE(lock.tryLock(), ProcessLock::HeldElsewhere);
        QCOMPARE(lock.holderHost(), host);
        qint64 pid = 0;
        QString heldBy;
        QVERIFY(ProcessLock::isHeld(path, &pid, &heldBy));
        QCOMPARE(heldBy, host);
        QVERIFY(QFile::exists(path));

        // A copy of this computer that holds it is told by its process, as before.
        const QString own = lockIn(TestEnvironment::makeTempDir("this-desk"));
        ProcessLock holder(own);
        QCOMPARE(holder.tryLock(), ProcessLock::Locked);
        QVERIFY(ProcessLock::isHeld(own, &pid, &heldBy));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        QCOMPARE(heldBy, QString());
    }

    // The lock file removed under a copy (a cleaner, a user): the copy learns it, takes it
    // again; once another copy took it meanwhile, letting it go leaves that copy's lock alone.
    void lockRemovedUnderItsCopy()
    {
        const QString path = lockIn(TestEnvironment::makeTempDir("removed"));
        ProcessLock lock(path);
        QCOMPARE(lock.tryLock(), ProcessLock::Locked);
        QVERIFY(lock.isStillHeld());

        QVERIFY(QFile::remove(path));
        QVERIFY(!lock.isStillHeld());
        lock.abandon();
        QCOMPARE(lock.tryLock(), ProcessLock::Locked);
        QVERIFY(lock.isStillHeld());

        // Removed again, and another copy's lock stands there now.
        QVERIFY(QFile::remove(path));
        const QByteArray other = "4242\nmorvande\nother-desk\n";
        writeLockFile(path, other, 0);
        QVERIFY(!lock.isStillHeld());
        lock.abandon();
        QCOMPARE(lock.tryLock(), ProcessLock::HeldElsewhere);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), other);
    }

    // Between making its lock file and locking it, a copy's file is empty and held by nothing:
    // a copy that takes it for a killed copy's then may remove it and make its own. The copy
    // that made the first learns it, holds nothing, and leaves the other's lock where it is.
    void lockTakenOverWhileBeingMade()
    {
        const QString path = lockIn(TestEnvironment::makeTempDir("taken-over"));
        const QByteArray other = "4242\nmorvande\nother-desk\n";
        ProcessLock::setAfterMakingForTests([&other](const QString &made) {
            QVERIFY(QFile::remove(made));
            writeLockFile(made, other, 0);
        });
        {
            ProcessLock lock(path);
            const ProcessLock::State state = lock.tryLock();
            ProcessLock::setAfterMakingForTests({});
            QCOMPARE(state, ProcessLock::HeldElsewhere);
            QVERIFY(!lock.isLocked());
            QCOMPARE(lock.holderHost(), QStringLiteral("other-desk"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), other);

        // Nothing taken over: the lock is this copy's, as always.
        file.close();
        QVERIFY(QFile::remove(path));
        int checked = 0;
        ProcessLock::setAfterMakingForTests([&checked](const QString &) { ++checked; });
        ProcessLock lock(path);
        const ProcessLock::State state = lock.tryLock();
        ProcessLock::setAfterMakingForTests({});
        QCOMPARE(state, ProcessLock::Locked);
        QCOMPARE(checked, 1);
        QVERIFY(lock.isStillHeld());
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
