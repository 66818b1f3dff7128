#include "common/memoryrelease.h"

#include "common/runningjobs.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::atomic<bool> g_pending{false};

// A release thread, registered while it lives; the program's object keeps it until it has
// ended. It ends by itself within moments: a stop has nothing to ask of it, and the end of
// the program waits for it.
class ReleaseJob : public QObject
{
public:
    ReleaseJob(QObject *parent, QThread *thread)
        : QObject(parent)
        , m_thread(thread)
        , m_registration(thread, [] {})
    {
        thread->setParent(this);
        connect(thread, &QThread::finished, this, &QObject::deleteLater);
    }

    ~ReleaseJob() override { m_thread->wait(); }

private:
    QThread *m_thread;
    RunningJobs::Registration m_registration;
};

void trimHeap()
{
#if defined(__GLIBC__)
    // glibc keeps what is freed in its arenas, those of threads that ended too.
    malloc_trim(0);
#endif
}
} // namespace

void runReleaseThread(const std::function<void()> &work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        work();
        return;
    }
    QThread *thread = QThread::create([work] {
        work();
        trimHeap();
    });
    new ReleaseJob(application, thread);
    thread->start(QThread::LowPriority);
}

void releaseFreedMemorySoon()
{
#if defined(__GLIBC__)
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || g_pending.exchange(true))
        return;
    QTimer::singleShot(0, application, [] {
        g_pending = false;
        runReleaseThread([] {});
    });
#endif
}
