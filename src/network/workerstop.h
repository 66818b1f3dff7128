#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class ApiBase;
class IError;

// The stop of a worker thread that talks to the server. The flag starts false and only
// stop() sets it, so a stop that comes before the run begins is not lost. stop() sets the
// flag, then under the lock stops the REST client the run has attached: the blocking request
// in progress ends at once and every later one is refused. A client attached after the stop
// is stopped as it is attached. The run's sleeps end at the stop, so an owner that waits for
// the thread never waits out a time-out or a pause.
class WorkerStop
{
public:
    WorkerStop() = default;
    WorkerStop(const WorkerStop &) = delete;
    WorkerStop &operator=(const WorkerStop &) = delete;

    // Any thread.
    void stop();
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }

    // The worker's client for the length of the run; detach before deleting it.
    void attach(ApiBase *client);
    void detach();

    // Runs the work unless stopped, holding the lock, so a stop() that returns has seen
    // the work done or knows it will never be; false when stopped. The work must not wait
    // for the thread that stops.
    bool runUnlessStopped(const std::function<void()> &work);

    // Sleeps the calling thread; returns false at once, or as soon as, it is stopped.
    bool sleepMs(int ms);

    // A request the server refused (ApiBase::isRefusal) stops the run, since every later
    // request of the session would be refused too; true when it did. The first refusal's
    // text (ApiBase::refusalText) is kept for the owner to show.
    bool stopOnRefusal(const IError &error);
    // Why the run stopped by itself; empty unless a refusal stopped it. Any thread.
    QString getRefusal() const;

private:
    std::atomic<bool> m_stopped{false};
    mutable QMutex m_mutex;
    QString m_refusal; // under m_mutex
    QWaitCondition m_stopCondition;
    ApiBase *m_client = nullptr;
};
