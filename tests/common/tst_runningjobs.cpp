#include "common/runningjobs.h"

#include "support/testenvironment.h"

#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

// The registry of the threads the application starts: what closing the project and ending the
// program stop, and the census that finds a thread nobody registered.

namespace {
// A job that runs until it is asked to stop (or for good, when it ignores the request).
class LoopingThread : public QThread
{
public:
    explicit LoopingThread(bool stubborn = false)
        : m_stubborn(stubborn)
    {
    }
    ~LoopingThread() override
    {
        m_end = true;
        wait();
    }
    void stop()
    {
        if (!m_stubborn)
            m_end = true;
    }

protected:
    void run() override
    {
        while (!m_end)
            msleep(2);
    }

private:
    const bool m_stubborn;
    std::atomic<bool> m_end{false};
};

// A worker object with its own event loop on a plain QThread, as moveToThread makes one.
class MovedWorker : public QObject
{
public:
    MovedWorker()
    {
        moveToThread(&m_thread);
        m_thread.start();
    }
    ~MovedWorker() override
    {
        m_thread.quit();
        m_thread.wait();
    }
    QThread *thread() { return &m_thread; }

private:
    QThread m_thread;
};

// One kind of thread the application could start without registering it: started at once,
// stopped by the returned function (which waits), the thread (or null for a pool) reported.
struct Started
{
    QThread *thread = nullptr;
    QThreadPool *pool = nullptr;
    std::function<void()> stop;
    std::shared_ptr<void> keep;
};

Started startKind(const QString &kind)
{
    Started started;
    if (kind == QLatin1String("subclass")) {
        auto job = std::make_shared<LoopingThread>();
        job->start();
        started.thread = job.get();
        started.stop = [job] { job->stop(); job->wait(); };
        started.keep = job;
    } else if (kind == QLatin1String("QThread::create")) {
        auto end = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<QThread> thread(QThread::create([end] {
            while (!*end)
                QThread::msleep(2);
        }));
        thread->start();
        started.thread = thread.get();
        started.stop = [thread, end] { *end = true; thread->wait(); };
        started.keep = thread;
    } else if (kind == QLatin1String("moveToThread")) {
        auto worker = std::make_shared<MovedWorker>();
        started.thread = worker->thread();
        started.stop = [worker] { worker->thread()->quit(); worker->thread()->wait(); };
        started.keep = worker;
    } else if (kind == QLatin1String("global pool")) {
        auto end = std::make_shared<std::atomic<bool>>(false);
        QThreadPool::globalInstance()->start([end] {
            while (!*end)
                QThread::msleep(2);
        });
        started.pool = QThreadPool::globalInstance();
        started.stop = [end] { *end = true; QThreadPool::globalInstance()->waitForDone(); };
        started.keep = end;
    }
    return started;
}
} // namespace

class TestRunningJobs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lifetimeDecidesWhatIsStopped();
    void aThreadThatDoesNotStopIsNamed();
    void unknownThreadsAreFound_data();
    void unknownThreadsAreFound();
};

void TestRunningJobs::initTestCase()
{
    // Every test program watches from its start (TestEnvironment::prepareProcess).
    QVERIFY(RunningJobs::isWatchingThreads());
    QCOMPARE(RunningJobs::unknownThreads(), QStringList{});
}

// Closing the project stops its jobs and leaves the services; the program's end stops both;
// a thread its owner ends is never stopped by the registry, though it is known.
void TestRunningJobs::lifetimeDecidesWhatIsStopped()
{
    LoopingThread job, service, ownerEnded;
    RunningJobs::Registration jobRegistration(&job, [&job] { job.stop(); });
    RunningJobs::Registration serviceRegistration(&service, [&service] { service.stop(); },
                                                  RunningJobs::UntilProgramEnds);
    RunningJobs::Registration ownerRegistration(&ownerEnded, [&ownerEnded] { ownerEnded.stop(); },
                                                RunningJobs::UntilOwnerEnds);
    job.start();
    service.start();
    ownerEnded.start();
    QVERIFY(RunningJobs::isAnyRunning());
    QCOMPARE(RunningJobs::unknownThreads(), QStringList{});

    QVERIFY(RunningJobs::stopAll(RunningJobs::kStopWaitMs));
    QVERIFY(job.isFinished());
    QVERIFY(service.isRunning());
    QVERIFY(!RunningJobs::isAnyRunning());
    QVERIFY(RunningJobs::isAnyRunning(RunningJobs::UntilProgramEnds));

    QVERIFY(RunningJobs::stopAll(RunningJobs::kStopWaitMs, RunningJobs::UntilProgramEnds));
    QVERIFY(service.isFinished());
    QVERIFY(ownerEnded.isRunning());
    QCOMPARE(RunningJobs::unknownThreads(), QStringList{});
    ownerEnded.stop();
    QVERIFY(ownerEnded.wait(RunningJobs::kStopWaitMs));
}

// A job that ignores the request is waited for no longer than asked, and named for the log.
void TestRunningJobs::aThreadThatDoesNotStopIsNamed()
{
    LoopingThread stubborn(true);
    stubborn.setObjectName(QStringLiteral("Stubborn"));
    RunningJobs::Registration registration(&stubborn, [&stubborn] { stubborn.stop(); });
    stubborn.start();
    QVERIFY(!RunningJobs::stopAll(50));
    const QStringList running = RunningJobs::describeRunning();
    QCOMPARE(running.size(), 1);
    QVERIFY2(running.first().endsWith(QStringLiteral("(Stubborn)")), qPrintable(running.first()));
}

void TestRunningJobs::unknownThreadsAreFound_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("described");
    QTest::newRow("a QThread subclass") << "subclass" << "QThread";
    QTest::newRow("QThread::create") << "QThread::create" << "QThread";
    QTest::newRow("a worker moved to a QThread") << "moveToThread" << "QThread";
    QTest::newRow("a task in the global pool") << "global pool" << "QThreadPool (the global pool)";
}

// Whatever way a thread is started, the census finds it while nobody registered it, and no
// longer once a registration names it.
void TestRunningJobs::unknownThreadsAreFound()
{
    QFETCH(QString, kind);
    QFETCH(QString, described);
    Started started = startKind(kind);
    QVERIFY(started.stop);
    QTRY_VERIFY(started.thread ? started.thread->isRunning() : started.pool->activeThreadCount() > 0);
    const QStringList unknown = RunningJobs::unknownThreads();
    QCOMPARE(unknown.size(), 1);
    QVERIFY2(unknown.first().startsWith(described), qPrintable(unknown.first()));
    {
        std::unique_ptr<RunningJobs::Registration> registration =
            started.thread ? std::make_unique<RunningJobs::Registration>(started.thread, started.stop)
                           : std::make_unique<RunningJobs::Registration>(started.pool, started.stop);
        QCOMPARE(RunningJobs::unknownThreads(), QStringList{});
    }
    started.stop();
    QCOMPARE(RunningJobs::unknownThreads(), QStringList{});
}

MORVANDE_TEST_MAIN(TestRunningJobs)
#include "tst_runningjobs.moc"
