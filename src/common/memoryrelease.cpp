#include "common/memoryrelease.h"

#include "common/runningjobs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_THREAD__)
// In the thread sanitizer's runtime: the calling thread's accesses, its frees included, are
// not looked at in between.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace {

// The release waits for the program to be quiet a moment: large contents tend to go
// together (a window's tables, then the job of its rows), and handing memory back locks the
// allocator while it walks the heap.
constexpr int kQuietMs = 1000;
// Less than this held free is not worth the walk.
constexpr size_t kWorthReleasingBytes = 32u * 1024 * 1024;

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

// Runs work on a thread of its own; on the GUI thread only.
void startReleaseJob(QCoreApplication *application, const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    new ReleaseJob(application, thread);
    thread->start();
}

bool worthReleasing()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return mallinfo2().fordblks >= kWorthReleasingBytes;
#elif defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

// The timer of the release, on the GUI thread.
QTimer *releaseTimer(QCoreApplication *application)
{
    static QTimer *timer = nullptr;
    if (!timer) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setInterval(kQuietMs);
        QObject::connect(timer, &QTimer::timeout, application, [application] {
            if (!worthReleasing())
                return;
            startReleaseJob(application, [] {
#if defined(__GLIBC__)
                // glibc keeps what is freed in its arenas, those of threads that ended too.
                malloc_trim(0);
#endif
            });
        });
        QObject::connect(timer, &QObject::destroyed, [] { timer = nullptr; });
    }
    return timer;
}

// Runs work, which lets go of a value that only this thread holds. Parts of it may still be
// shared with the rest of the program: Qt's implicitly shared data, counted by atomic
// references. Qt's libraries count and free such data out of a thread sanitizer's sight, so
// a reference dropped here and the last one dropped inside Qt on another thread, with its
// free, would look like a race; what this thread frees is its own or counted down to none.
void dropHeldValue(const std::function<void()> &work)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_begin();
    work();
    __tsan_ignore_thread_end();
#else
    work();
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
    startReleaseJob(application, [work] {
        dropHeldValue(work);
        releaseFreedMemorySoon();
    });
}

void sortFreedMemory()
{
#if defined(__GLIBC__)
    // Every setting the main arena takes first merges its pieces of freed memory into its
    // free lists; this one (a setting of other allocators) changes nothing else in glibc's.
    mallopt(M_KEEP, 0);
#endif
}

void releaseFreedMemorySoon()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // From any thread: the timer lives on the GUI thread.
    QMetaObject::invokeMethod(application, [application] { releaseTimer(application)->start(); },
                              Qt::QueuedConnection);
}
