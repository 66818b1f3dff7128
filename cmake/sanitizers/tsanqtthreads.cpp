// Built into the core library under ThreadSanitizer only (MORVANDE_TSAN), with tsanqtsync.cpp:
// the parts of its stand-ins for Qt's functions that need Qt's classes, which that file, whose
// functions bear the symbols of Qt's members, must not declare.
//
// What they tell the sanitizer:
// - a thread's end happens before QThread::wait() returns true, isFinished() says so, and any
//   receiver hears its finished signal: the thread releases a token of its own and the events'
//   token from the first receiver of finished, connected when the QThread is made, on the
//   ending thread (Qt emits finished from inside its own library, where the program's stand-in
//   for emissions does not see it), and again once every receiver has heard it;
// - a slot run by a blocking queued call happens before the caller goes on: the slot releases
//   the events' token after it has run, and the caller acquires it when Qt's call returns;
// - a task handed to a thread pool starts after its hand-over, and its end happens before the
//   pool's waitForDone() returns true.

#include "tsanqtthreads.h"

#include <QObject>
#include <QRunnable>
#include <QThread>

#include <sanitizer/tsan_interface.h>

#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace TsanQt {

char eventsToken;

namespace {

// Made on an ending thread as it emits finished and deleted later: Qt deletes it on that
// thread once every receiver of finished has heard the signal, those queued to another thread
// included, for which Qt made the copies of the arguments in between, inside its library. Its
// end releases the thread's token and the events' token again.
class ThreadEndMark : public QObject
{
public:
    explicit ThreadEndMark(QThread *thread)
        : m_thread(thread)
    {
    }

    ~ThreadEndMark() override
    {
        __tsan_release(m_thread);
        __tsan_release(&eventsToken);
    }

private:
    QThread *m_thread;
};

// How many runs of each watched thread were started, and how many of their ends released.
// Qt says a thread finished from the moment it enters its end, just before it emits finished:
// a caller told so waits the moment until the end is released.
struct Runs {
    int started = 0;
    int ended = 0;
};
std::mutex g_runsMutex;
std::unordered_map<const QThread *, Runs> g_runs;

} // namespace

void watchThread(QThread *thread)
{
    {
        std::lock_guard<std::mutex> lock(g_runsMutex);
        g_runs[thread] = Runs();
    }
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            __tsan_release(thread);
            __tsan_release(&eventsToken);
            {
                std::lock_guard<std::mutex> lock(g_runsMutex);
                ++g_runs[thread].ended;
            }
            (new ThreadEndMark(thread))->deleteLater();
        },
        Qt::DirectConnection);
    QObject::connect(thread, &QObject::destroyed, [thread] {
        std::lock_guard<std::mutex> lock(g_runsMutex);
        g_runs.erase(thread);
    });
}

void threadStarting(const QThread *thread)
{
    // Qt refuses to start a thread that runs already.
    if (thread->isRunning())
        return;
    std::lock_guard<std::mutex> lock(g_runsMutex);
    const auto found = g_runs.find(thread);
    if (found != g_runs.end())
        ++found->second.started;
}

void awaitEndReleased(const QThread *thread)
{
    if (QThread::currentThread() == thread)
        return;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_runsMutex);
            const auto found = g_runs.find(thread);
            if (found == g_runs.end() || found->second.ended >= found->second.started)
                return;
        }
        std::this_thread::yield();
    }
}

namespace {

// Runs the slot it stands for, then releases the events' token.
class ReleasingSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit ReleasingSlot(QtPrivate::QSlotObjectBase *slot)
        : QSlotObjectBase(&impl)
        , m_slot(slot)
    {
    }

private:
    static void impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<ReleasingSlot *>(base);
        switch (which) {
        case Destroy:
            // Qt lets the slot go once it has run, or once a disconnection on another
            // thread compared it, in either case under its own locks.
            __tsan_acquire(self);
            __tsan_acquire(&eventsToken);
            self->m_slot->destroyIfLastRef();
            delete self;
            break;
        case Call:
            self->m_slot->call(receiver, args);
            __tsan_release(self);
            __tsan_release(&eventsToken);
            break;
        case Compare:
            *ret = self->m_slot->compare(args);
            __tsan_release(self);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_slot;
};

// Runs the task it stands for (a runnable, or a function) after acquiring its hand-over, then
// releases the pool's token. It is made whole before the hand-over is released, so that the
// pool's thread reads nothing the handing thread wrote after it.
class OrderedRunnable : public QRunnable
{
public:
    OrderedRunnable(QRunnable *task, void *pool)
        : m_task(task)
        , m_pool(pool)
        , m_deletesTask(task->autoDelete())
    {
        setAutoDelete(true);
    }

    OrderedRunnable(std::function<void()> &&function, void *pool)
        : m_function(std::move(function))
        , m_pool(pool)
    {
        setAutoDelete(true);
    }

    ~OrderedRunnable() override
    {
        // A pool cleared before the task ran deletes only this.
        if (m_deletesTask)
            delete m_task;
    }

    // Not taken by the pool: its owner keeps the task.
    void forgetTask() { m_deletesTask = false; }

    void run() override
    {
        // The pool's thread did its own bookkeeping since its last task unseen.
        t_betweenTasks.end();
        __tsan_acquire(this);
        if (m_task)
            m_task->run();
        else if (m_function)
            m_function();
        if (m_deletesTask) {
            delete m_task;
            m_deletesTask = false;
        }
        __tsan_release(m_pool);
        __tsan_release(&eventsToken);
        // Until the next task: the pool's bookkeeping, under its private mutex inside Qt,
        // deleting this runnable included.
        t_betweenTasks.begin();
    }

private:
    // A pool's thread between two tasks; a thread that ends there sees again what it does
    // after (Qt's end of a thread), so that the sanitizer finds no ignore left open.
    struct BetweenTasks {
        bool ignoring = false;
        void begin()
        {
            if (!ignoring)
                __tsan_ignore_thread_begin();
            ignoring = true;
        }
        void end()
        {
            if (ignoring)
                __tsan_ignore_thread_end();
            ignoring = false;
        }
        ~BetweenTasks() { end(); }
    };
    static thread_local BetweenTasks t_betweenTasks;

    QRunnable *m_task = nullptr;
    std::function<void()> m_function;
    void *m_pool;
    bool m_deletesTask = false;
};

thread_local OrderedRunnable::BetweenTasks OrderedRunnable::t_betweenTasks;

} // namespace

QtPrivate::QSlotObjectBase *releasingSlot(QtPrivate::QSlotObjectBase *slot)
{
    return slot ? new ReleasingSlot(slot) : slot;
}

QRunnable *orderedTask(QRunnable *task, void *pool)
{
    if (!task)
        return task;
    auto *ordered = new OrderedRunnable(task, pool);
    __tsan_release(ordered);
    return ordered;
}

void dropOrderedTask(QRunnable *ordered)
{
    auto *runnable = static_cast<OrderedRunnable *>(ordered);
    runnable->forgetTask();
    delete runnable;
}

QRunnable *orderedTask(std::function<void()> &&function, void *pool)
{
    auto *ordered = new OrderedRunnable(std::move(function), pool);
    __tsan_release(ordered);
    return ordered;
}

} // namespace TsanQt
