#pragma once

#include <QPointer>
#include <QStringList>
#include <QThread>

#include <functional>

class QThreadPool;

// Every thread the application starts is known here, with the way to stop it at the row or
// step at hand: the long jobs that run while the user waits or works on (imports, project
// transfers, automatic scheduling, firmware updates, parameter, neighbour and range loaders,
// network checks, sync calculations, image decoding, auto-save writes), and the services
// that run beside the window for as long as their owner lives (the plan's grouping of tags,
// the sniffer's reader, the stream monitor's batches). Closing the project stops the jobs
// and waits for them, so that no job touches a project that is gone; a program that ends
// stops them all, services included, so that no thread outlives the objects it uses or
// keeps the process alive.
//
//     RunningJobs::Registration running(job, [job] { job->requestBreak(); });
//
// A thread class may register itself for its whole life (a member Registration made in its
// constructor): whoever starts it is then covered. Registrations are made, and stops are
// called, on the GUI thread; a stop sets a flag or cancels a request and never waits.
//
// The census (watchThreads) finds a thread nobody registered: every QThread the process runs
// that the registry does not know, so that a thread added without a registration is found
// the first time it runs while the program is told to end, and by the tests.
class RunningJobs
{
public:
    // How long a registered thread may run.
    enum Lifetime {
        // A job of the open project: stopped when the project closes, and when the program
        // ends.
        UntilProjectCloses,
        // A service of a window or of the program: stopped only when the program ends (its
        // owner stops it before then when it goes).
        UntilProgramEnds,
        // Known, never stopped by the registry: its owner ends it at a fixed point of the
        // program's end, after every job has stopped (the log file's writer, which writes
        // the lines of the end itself, ends when main removes the log sinks).
        UntilOwnerEnds,
    };

    // Registers a thread, or the tasks of a thread pool, while the registration exists.
    class Registration
    {
    public:
        Registration(QThread *thread, std::function<void()> stop, Lifetime lifetime = UntilProjectCloses);
        Registration(QThreadPool *pool, std::function<void()> stop, Lifetime lifetime = UntilProjectCloses);
        ~Registration();
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;

    private:
        friend class RunningJobs;
        bool isRunning() const;
        QString describe() const;

        QPointer<QThread> m_thread;
        QPointer<QThreadPool> m_pool;
        std::function<void()> m_stop;
        Lifetime m_lifetime;
    };

    RunningJobs() = delete;

    // Whether a registered thread that the lifetime covers runs: UntilProjectCloses covers
    // the jobs, UntilProgramEnds the jobs and the services, UntilOwnerEnds every one.
    static bool isAnyRunning(Lifetime upTo = UntilProjectCloses);
    // Asks every registered thread that the lifetime covers and that runs to stop (those
    // their owner ends excepted); returns at once.
    static void requestStop(Lifetime upTo = UntilProjectCloses);
    // Asks them to stop, then waits for them as waitFor does, at most timeoutMs in all;
    // true when none of them runs any more.
    static bool stopAll(int timeoutMs, Lifetime upTo = UntilProjectCloses);
    // Waits until the thread has ended, serving the events the GUI thread owes it meanwhile
    // (the blocking queued calls a job makes), but no user input; also while the program
    // is ending, when an event loop would return at once. At most timeoutMs (-1: as long
    // as it takes); true when the thread has ended.
    static bool waitFor(QThread *thread, int timeoutMs = -1);
    // From now on stopAll() returns at once, as one that ran out of time: the program is to
    // end without waiting any longer for its jobs (a second signal). waitFor() is left as it
    // is: its callers destroy the thread once it returns.
    static void stopWaiting();
    static bool isWaitingStopped();

    // The registered threads that the lifetime covers and that still run, as "class (name)"
    // texts, for the log.
    static QStringList describeRunning(Lifetime upTo = UntilProgramEnds);

    // The census. Watching starts once, before the application object is made (it follows
    // every QObject from then on); without it unknownThreads() finds nothing.
    static void watchThreads();
    static bool isWatchingThreads();
    // The threads made on the GUI thread that run now and that no registration names,
    // described as "class (name)": threads of the application's own classes, plain QThreads
    // (QThread::create, moveToThread workers) and the process-wide thread pool while it runs
    // a task nobody registered. Qt's own threads (its pools' workers, its daemons) are left
    // out; a pool of the application's own is known by its registration.
    static QStringList unknownThreads();

    // How long closing the project or the program waits for its jobs to stop.
    static constexpr int kStopWaitMs = 30000;
};
