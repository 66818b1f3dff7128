#pragma once

#include <QPointer>
#include <QThread>

#include <functional>

// The long jobs that run in worker threads while the user waits or works on: imports,
// project transfers, firmware updates, range collections. Whoever starts one registers it
// here for as long as it may run, with the way to stop it at the row or step at hand.
// Closing the project or the program stops them all first and waits for them, so that no
// job touches a project that is gone and no thread outlives the objects it uses.
//
//     RunningJobs::Registration running(job, [job] { job->requestBreak(); });
//
// GUI thread only.
class RunningJobs
{
public:
    // Registers the job while it exists; stop is called on the GUI thread and must not wait.
    class Registration
    {
    public:
        Registration(QThread *thread, std::function<void()> stop);
        ~Registration();
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;

    private:
        friend class RunningJobs;
        QPointer<QThread> m_thread;
        std::function<void()> m_stop;
    };

    RunningJobs() = delete;

    // Whether a registered job's thread runs.
    static bool isAnyRunning();
    // Asks every registered job that runs to stop; returns at once.
    static void requestStop();
    // Asks every registered job to stop, then waits for their threads as waitFor does, at
    // most timeoutMs in all; true when none runs any more.
    static bool stopAll(int timeoutMs);
    // Waits until the thread has ended, serving the events the GUI thread owes it meanwhile
    // (the blocking queued calls a job makes), but no user input; also while the program
    // is ending, when an event loop would return at once. At most timeoutMs (-1: as long
    // as it takes); true when the thread has ended.
    static bool waitFor(QThread *thread, int timeoutMs = -1);

    // How long closing the project or the program waits for its jobs to stop.
    static constexpr int kStopWaitMs = 30000;
};
