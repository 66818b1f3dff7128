// Built into the core library under ThreadSanitizer only (MORVANDE_TSAN).
//
// Qt 5's libraries are not built for ThreadSanitizer: its mutexes, read-write locks, semaphores
// and wait conditions wait on futexes inside libQt5Core, where the sanitizer sees neither the
// accesses nor the ordering, so two threads that take turns under one QMutex would be reported
// as racing. Each function below has the symbol of Qt's own function; the core library is
// searched before Qt's, so the program's calls come here. It tells the sanitizer what ordering
// the call makes and calls Qt's function.
//
// A signal queued to another thread, or an event posted to it, orders the same way: what the
// sender did before the emission happens before the receiver handles it. Every emission and
// post releases one token, and every event Qt delivers acquires it first.

// Only the types the signatures name: the classes whose functions stand here are not declared
// in this file (what needs them is in tsanqtthreads.cpp).
#include "tsanqtthreads.h"

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qnamespace.h>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// In the sanitizers' common runtime, though not in the interface headers of every compiler.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void *, size_t),
                                                         void (*freed)(const volatile void *));

class QEvent;
class QObject;
struct QMetaObject;

namespace {

// The library function of that symbol (Qt's, or GLib's), the one this library hides.
template <typename Function>
Function qtFunction(const char *symbol)
{
    void *found = dlvsym(RTLD_NEXT, symbol, "Qt_5");
    if (!found)
        found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "tsanqtsync: %s not found in the libraries loaded after this one\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

#define QT_FUNCTION(symbol, type) static const auto qt = qtFunction<type>(#symbol)

char &g_events = TsanQt::eventsToken;

bool eventDelivered(void **)
{
    __tsan_acquire(&g_events);
    return false;
}

// What a thread pool does for itself inside Qt while one of its functions runs here.
struct PoolBookkeeping {
    PoolBookkeeping() { __tsan_ignore_thread_begin(); }
    ~PoolBookkeeping() { __tsan_ignore_thread_end(); }
    PoolBookkeeping(const PoolBookkeeping &) = delete;
    PoolBookkeeping &operator=(const PoolBookkeeping &) = delete;
};

const bool g_eventHook = [] {
    QInternal::registerCallback(QInternal::EventNotifyCallback, eventDelivered);
    return true;
}();

// Qt's implicitly shared data (a string's characters, a list's or a map's block, a URL's or a
// variant's private part) counts its references with an atomic near the start of its block. A
// thread that drops a reference in the program's code releases that count, as the sanitizer
// sees; the thread that drops the last one inside Qt acquires it out of sight, and frees the
// block there. Every free acquires first what was released at the block's count: at its start,
// or after one pointer (a variant's shared box) or two (a hash's block).
void noAllocationHook(const volatile void *, size_t)
{
}

void sharedBlockFreed(const volatile void *block)
{
    char *start = static_cast<char *>(const_cast<void *>(block));
    __tsan_acquire(start);
    __tsan_acquire(start + sizeof(void *));
    __tsan_acquire(start + 2 * sizeof(void *));
}

const bool g_freeHook = [] {
    __sanitizer_install_malloc_and_free_hooks(noAllocationHook, sharedBlockFreed);
    return true;
}();

} // namespace

extern "C" {

void _ZN6QMutex4lockEv(void *mutex)
{
    QT_FUNCTION(_ZN6QMutex4lockEv, void (*)(void *));
    qt(mutex);
    __tsan_acquire(mutex);
}

bool _ZN6QMutex7tryLockEi(void *mutex, int timeout)
{
    QT_FUNCTION(_ZN6QMutex7tryLockEi, bool (*)(void *, int));
    const bool locked = qt(mutex, timeout);
    if (locked)
        __tsan_acquire(mutex);
    return locked;
}

void _ZN6QMutex6unlockEv(void *mutex)
{
    QT_FUNCTION(_ZN6QMutex6unlockEv, void (*)(void *));
    __tsan_release(mutex);
    qt(mutex);
}

// The contended paths of QBasicMutex, whose uncontended ones are inline atomics the sanitizer
// sees in the program's own code.
void _ZN11QBasicMutex12lockInternalEv(void *mutex)
{
    QT_FUNCTION(_ZN11QBasicMutex12lockInternalEv, void (*)(void *));
    qt(mutex);
    __tsan_acquire(mutex);
}

bool _ZN11QBasicMutex12lockInternalEi(void *mutex, int timeout)
{
    QT_FUNCTION(_ZN11QBasicMutex12lockInternalEi, bool (*)(void *, int));
    const bool locked = qt(mutex, timeout);
    if (locked)
        __tsan_acquire(mutex);
    return locked;
}

void _ZN11QBasicMutex14unlockInternalEv(void *mutex)
{
    QT_FUNCTION(_ZN11QBasicMutex14unlockInternalEv, void (*)(void *));
    __tsan_release(mutex);
    qt(mutex);
}

void _ZN14QReadWriteLock11lockForReadEv(void *lock)
{
    QT_FUNCTION(_ZN14QReadWriteLock11lockForReadEv, void (*)(void *));
    qt(lock);
    __tsan_acquire(lock);
}

void _ZN14QReadWriteLock12lockForWriteEv(void *lock)
{
    QT_FUNCTION(_ZN14QReadWriteLock12lockForWriteEv, void (*)(void *));
    qt(lock);
    __tsan_acquire(lock);
}

bool _ZN14QReadWriteLock14tryLockForReadEv(void *lock)
{
    QT_FUNCTION(_ZN14QReadWriteLock14tryLockForReadEv, bool (*)(void *));
    const bool locked = qt(lock);
    if (locked)
        __tsan_acquire(lock);
    return locked;
}

bool _ZN14QReadWriteLock14tryLockForReadEi(void *lock, int timeout)
{
    QT_FUNCTION(_ZN14QReadWriteLock14tryLockForReadEi, bool (*)(void *, int));
    const bool locked = qt(lock, timeout);
    if (locked)
        __tsan_acquire(lock);
    return locked;
}

bool _ZN14QReadWriteLock15tryLockForWriteEv(void *lock)
{
    QT_FUNCTION(_ZN14QReadWriteLock15tryLockForWriteEv, bool (*)(void *));
    const bool locked = qt(lock);
    if (locked)
        __tsan_acquire(lock);
    return locked;
}

bool _ZN14QReadWriteLock15tryLockForWriteEi(void *lock, int timeout)
{
    QT_FUNCTION(_ZN14QReadWriteLock15tryLockForWriteEi, bool (*)(void *, int));
    const bool locked = qt(lock, timeout);
    if (locked)
        __tsan_acquire(lock);
    return locked;
}

void _ZN14QReadWriteLock6unlockEv(void *lock)
{
    QT_FUNCTION(_ZN14QReadWriteLock6unlockEv, void (*)(void *));
    __tsan_release(lock);
    qt(lock);
}

void _ZN10QSemaphore7acquireEi(void *semaphore, int n)
{
    QT_FUNCTION(_ZN10QSemaphore7acquireEi, void (*)(void *, int));
    qt(semaphore, n);
    __tsan_acquire(semaphore);
}

bool _ZN10QSemaphore10tryAcquireEi(void *semaphore, int n)
{
    QT_FUNCTION(_ZN10QSemaphore10tryAcquireEi, bool (*)(void *, int));
    const bool acquired = qt(semaphore, n);
    if (acquired)
        __tsan_acquire(semaphore);
    return acquired;
}

bool _ZN10QSemaphore10tryAcquireEii(void *semaphore, int n, int timeout)
{
    QT_FUNCTION(_ZN10QSemaphore10tryAcquireEii, bool (*)(void *, int, int));
    const bool acquired = qt(semaphore, n, timeout);
    if (acquired)
        __tsan_acquire(semaphore);
    return acquired;
}

void _ZN10QSemaphore7releaseEi(void *semaphore, int n)
{
    QT_FUNCTION(_ZN10QSemaphore7releaseEi, void (*)(void *, int));
    __tsan_release(semaphore);
    qt(semaphore, n);
}

// A wait gives the lock up and takes it again inside Qt; a wake orders the waker before the
// woken.
bool _ZN14QWaitCondition4waitEP6QMutexm(void *condition, void *mutex, unsigned long ms)
{
    QT_FUNCTION(_ZN14QWaitCondition4waitEP6QMutexm, bool (*)(void *, void *, unsigned long));
    __tsan_release(mutex);
    const bool woken = qt(condition, mutex, ms);
    __tsan_acquire(mutex);
    __tsan_acquire(condition);
    return woken;
}

bool _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(void *condition, void *mutex, QDeadlineTimer deadline)
{
    QT_FUNCTION(_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer, bool (*)(void *, void *, QDeadlineTimer));
    __tsan_release(mutex);
    const bool woken = qt(condition, mutex, deadline);
    __tsan_acquire(mutex);
    __tsan_acquire(condition);
    return woken;
}

bool _ZN14QWaitCondition4waitEP14QReadWriteLockm(void *condition, void *lock, unsigned long ms)
{
    QT_FUNCTION(_ZN14QWaitCondition4waitEP14QReadWriteLockm, bool (*)(void *, void *, unsigned long));
    __tsan_release(lock);
    const bool woken = qt(condition, lock, ms);
    __tsan_acquire(lock);
    __tsan_acquire(condition);
    return woken;
}

bool _ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer(void *condition, void *lock, QDeadlineTimer deadline)
{
    QT_FUNCTION(_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer, bool (*)(void *, void *, QDeadlineTimer));
    __tsan_release(lock);
    const bool woken = qt(condition, lock, deadline);
    __tsan_acquire(lock);
    __tsan_acquire(condition);
    return woken;
}

void _ZN14QWaitCondition7wakeOneEv(void *condition)
{
    QT_FUNCTION(_ZN14QWaitCondition7wakeOneEv, void (*)(void *));
    __tsan_release(condition);
    qt(condition);
}

void _ZN14QWaitCondition7wakeAllEv(void *condition)
{
    QT_FUNCTION(_ZN14QWaitCondition7wakeAllEv, void (*)(void *));
    __tsan_release(condition);
    qt(condition);
}

// Emissions (moc's code calls these) and posted events. A blocking queued emission returns once
// the receiver has handled it: the receiver's work before then is ordered before the return.
// The token is released again once Qt's call returns, for what Qt made inside it for the
// receiver (the event, the copies of the arguments). Each acquires the token first: a thread's
// list of posted events, which every post changes, is guarded by a mutex inside Qt.
void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *meta, int index, void **args)
{
    QT_FUNCTION(_ZN11QMetaObject8activateEP7QObjectPKS_iPPv, void (*)(QObject *, const QMetaObject *, int, void **));
    __tsan_acquire(&g_events);
    __tsan_release(&g_events);
    qt(sender, meta, index, args);
    __tsan_release(&g_events);
    __tsan_acquire(&g_events);
}

void _ZN11QMetaObject8activateEP7QObjectiPPv(QObject *sender, int index, void **args)
{
    QT_FUNCTION(_ZN11QMetaObject8activateEP7QObjectiPPv, void (*)(QObject *, int, void **));
    __tsan_acquire(&g_events);
    __tsan_release(&g_events);
    qt(sender, index, args);
    __tsan_release(&g_events);
    __tsan_acquire(&g_events);
}

void _ZN11QMetaObject8activateEP7QObjectiiPPv(QObject *sender, int offset, int index, void **args)
{
    QT_FUNCTION(_ZN11QMetaObject8activateEP7QObjectiiPPv, void (*)(QObject *, int, int, void **));
    __tsan_acquire(&g_events);
    __tsan_release(&g_events);
    qt(sender, offset, index, args);
    __tsan_release(&g_events);
    __tsan_acquire(&g_events);
}

bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    QT_FUNCTION(_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv,
                bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *));
    // Every kind: a queued call's slot is let go by whichever thread drops it last.
    slot = TsanQt::releasingSlot(slot);
    __tsan_acquire(&g_events);
    __tsan_release(&g_events);
    const bool invoked = qt(object, slot, type, ret);
    __tsan_release(&g_events);
    __tsan_acquire(&g_events);
    return invoked;
}

void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event, int priority)
{
    QT_FUNCTION(_ZN16QCoreApplication9postEventEP7QObjectP6QEventi, void (*)(QObject *, QEvent *, int));
    __tsan_acquire(&g_events);
    __tsan_release(&g_events);
    qt(receiver, event, priority);
    __tsan_release(&g_events);
}

// A thread handling its posted events reads their list, under its mutex inside Qt, before it
// delivers them (a delivery acquires the token): a wait in the tests, or a turn of a GLib loop.
void _ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEE(int flags)
{
    QT_FUNCTION(_ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEE, void (*)(int));
    __tsan_acquire(&g_events);
    qt(flags);
}

void _ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEEi(int flags, int ms)
{
    QT_FUNCTION(_ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEEi, void (*)(int, int));
    __tsan_acquire(&g_events);
    qt(flags, ms);
}

void _ZN16QCoreApplication16sendPostedEventsEP7QObjecti(QObject *receiver, int type)
{
    QT_FUNCTION(_ZN16QCoreApplication16sendPostedEventsEP7QObjecti, void (*)(QObject *, int));
    __tsan_acquire(&g_events);
    qt(receiver, type);
}

// Events taken off a thread's list before delivery (an object deleted, a scene re-indexed).
void _ZN16QCoreApplication18removePostedEventsEP7QObjecti(QObject *receiver, int type)
{
    QT_FUNCTION(_ZN16QCoreApplication18removePostedEventsEP7QObjecti, void (*)(QObject *, int));
    __tsan_acquire(&g_events);
    qt(receiver, type);
    __tsan_release(&g_events);
}

int g_main_context_iteration(void *context, int mayBlock)
{
    QT_FUNCTION(g_main_context_iteration, int (*)(void *, int));
    __tsan_acquire(&g_events);
    return qt(context, mayBlock);
}

// A connection to a function or a member: its slot releases the events' token when it has run,
// which a blocking emission's stand-in above acquires on return, and is let go only after
// whatever ran or compared it. QMetaObject::Connection is returned through the hidden pointer
// first.
void *_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    void *connection, const QObject *sender, void **signal, const QObject *receiver, void **slotPointer,
    QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, const int *types, const QMetaObject *senderMeta)
{
    QT_FUNCTION(_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject,
                void *(*)(void *, const QObject *, void **, const QObject *, void **, QtPrivate::QSlotObjectBase *,
                          Qt::ConnectionType, const int *, const QMetaObject *));
    // Every kind: the slot may be called, compared (a disconnection) and let go on different
    // threads, ordered by Qt's locks and counts.
    slot = TsanQt::releasingSlot(slot);
    // A connection made on one thread is used by the emissions of another.
    __tsan_acquire(&g_events);
    __tsan_release(&g_events);
    void *made = qt(connection, sender, signal, receiver, slotPointer, slot, type, types, senderMeta);
    __tsan_release(&g_events);
    return made;
}

// A thread's end: QThread's own flags are read under its private mutex, inside Qt. Every
// QThread the program makes is watched (tsanqtthreads.cpp), and these acquire what it released.
void _ZN7QThreadC1EP7QObject(QThread *thread, QObject *parent)
{
    QT_FUNCTION(_ZN7QThreadC1EP7QObject, void (*)(QThread *, QObject *));
    qt(thread, parent);
    TsanQt::watchThread(thread);
}

void _ZN7QThreadC2EP7QObject(QThread *thread, QObject *parent)
{
    QT_FUNCTION(_ZN7QThreadC2EP7QObject, void (*)(QThread *, QObject *));
    qt(thread, parent);
    TsanQt::watchThread(thread);
}

// QThread::create's thread, made inside Qt.
QThread *_ZN7QThread16createThreadImplEOSt6futureIvE(void *future)
{
    QT_FUNCTION(_ZN7QThread16createThreadImplEOSt6futureIvE, QThread *(*)(void *));
    QThread *thread = qt(future);
    if (thread)
        TsanQt::watchThread(thread);
    return thread;
}

void _ZN7QThread5startENS_8PriorityE(QThread *thread, int priority)
{
    QT_FUNCTION(_ZN7QThread5startENS_8PriorityE, void (*)(QThread *, int));
    TsanQt::threadStarting(thread);
    qt(thread, priority);
}

bool _ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline)
{
    QT_FUNCTION(_ZN7QThread4waitE14QDeadlineTimer, bool (*)(QThread *, QDeadlineTimer));
    const bool ended = qt(thread, deadline);
    if (ended)
        __tsan_acquire(thread);
    return ended;
}

bool _ZN7QThread4waitEm(QThread *thread, unsigned long ms)
{
    QT_FUNCTION(_ZN7QThread4waitEm, bool (*)(QThread *, unsigned long));
    const bool ended = qt(thread, ms);
    if (ended)
        __tsan_acquire(thread);
    return ended;
}

bool _ZNK7QThread10isFinishedEv(const QThread *thread)
{
    QT_FUNCTION(_ZNK7QThread10isFinishedEv, bool (*)(const QThread *));
    const bool finished = qt(thread);
    if (finished) {
        TsanQt::awaitEndReleased(thread);
        __tsan_acquire(const_cast<QThread *>(thread));
    }
    return finished;
}

bool _ZNK7QThread9isRunningEv(const QThread *thread)
{
    QT_FUNCTION(_ZNK7QThread9isRunningEv, bool (*)(const QThread *));
    const bool running = qt(thread);
    if (!running) {
        TsanQt::awaitEndReleased(thread);
        __tsan_acquire(const_cast<QThread *>(thread));
    }
    return running;
}

// Thread pools. A task starts after its hand-over and ends before waitForDone() returns true,
// or activeThreadCount() says 0: a function is handed to the pool as a runnable made here, and
// every task runs inside one that orders it (tsanqtthreads.cpp). The pool's own bookkeeping
// (its queue, its lists of threads), guarded by its private mutex inside Qt, is hidden from the
// sanitizer: on the calling thread while one of these runs, on the pool's threads between two
// tasks. The std::function argument is passed by the caller's address, as the ABI passes a
// class with a destructor.
void _ZN11QThreadPool5startEP9QRunnablei(void *pool, QRunnable *task, int priority)
{
    QT_FUNCTION(_ZN11QThreadPool5startEP9QRunnablei, void (*)(void *, QRunnable *, int));
    QRunnable *ordered = TsanQt::orderedTask(task, pool);
    const PoolBookkeeping hidden;
    qt(pool, ordered, priority);
}

bool _ZN11QThreadPool8tryStartEP9QRunnable(void *pool, QRunnable *task)
{
    QT_FUNCTION(_ZN11QThreadPool8tryStartEP9QRunnable, bool (*)(void *, QRunnable *));
    QRunnable *ordered = TsanQt::orderedTask(task, pool);
    bool started = false;
    {
        const PoolBookkeeping hidden;
        started = qt(pool, ordered);
    }
    if (!started && ordered)
        TsanQt::dropOrderedTask(ordered);
    return started;
}

void _ZN11QThreadPool5startESt8functionIFvvEEi(void *pool, std::function<void()> *function, int priority)
{
    QT_FUNCTION(_ZN11QThreadPool5startEP9QRunnablei, void (*)(void *, QRunnable *, int));
    QRunnable *ordered = TsanQt::orderedTask(std::move(*function), pool);
    const PoolBookkeeping hidden;
    qt(pool, ordered, priority);
}

bool _ZN11QThreadPool8tryStartESt8functionIFvvEE(void *pool, std::function<void()> *function)
{
    QT_FUNCTION(_ZN11QThreadPool8tryStartEP9QRunnable, bool (*)(void *, QRunnable *));
    QRunnable *ordered = TsanQt::orderedTask(std::move(*function), pool);
    bool started = false;
    {
        const PoolBookkeeping hidden;
        started = qt(pool, ordered);
    }
    if (!started)
        TsanQt::dropOrderedTask(ordered);
    return started;
}

bool _ZN11QThreadPool11waitForDoneEi(void *pool, int ms)
{
    QT_FUNCTION(_ZN11QThreadPool11waitForDoneEi, bool (*)(void *, int));
    bool done = false;
    {
        const PoolBookkeeping hidden;
        done = qt(pool, ms);
    }
    if (done)
        __tsan_acquire(pool);
    return done;
}

int _ZNK11QThreadPool17activeThreadCountEv(const void *pool)
{
    QT_FUNCTION(_ZNK11QThreadPool17activeThreadCountEv, int (*)(const void *));
    const int active = qt(pool);
    if (active == 0)
        __tsan_acquire(const_cast<void *>(pool));
    return active;
}

void _ZN11QThreadPool5clearEv(void *pool)
{
    QT_FUNCTION(_ZN11QThreadPool5clearEv, void (*)(void *));
    const PoolBookkeeping hidden;
    qt(pool);
}

void _ZN11QThreadPool17setMaxThreadCountEi(void *pool, int count)
{
    QT_FUNCTION(_ZN11QThreadPool17setMaxThreadCountEi, void (*)(void *, int));
    const PoolBookkeeping hidden;
    qt(pool, count);
}

// The destructor waits for the tasks, then frees the pool's threads.
void _ZN11QThreadPoolD1Ev(void *pool)
{
    QT_FUNCTION(_ZN11QThreadPoolD1Ev, void (*)(void *));
    const PoolBookkeeping hidden;
    qt(pool);
    __tsan_acquire(pool);
}

void _ZN11QThreadPoolD2Ev(void *pool)
{
    QT_FUNCTION(_ZN11QThreadPoolD2Ev, void (*)(void *));
    const PoolBookkeeping hidden;
    qt(pool);
    __tsan_acquire(pool);
}

// GLib runs the event loops of Qt's threads, and each loop's context has a wake-up descriptor
// of its own: the loop's thread makes it with the context, other threads write to it to wake
// the loop when they post to it, and the loop's thread closes it when the context goes. Qt hands
// the context's dispatcher to the posting threads through its own atomics, out of sight: the
// making releases the context's address, a wake-up acquires and releases it, and the last
// reference's drop acquires it.
void *g_main_context_new()
{
    QT_FUNCTION(g_main_context_new, void *(*)());
    void *context = qt();
    if (context)
        __tsan_release(context);
    return context;
}

// A post inside Qt (a queued emission's event, made there with the copies of its arguments)
// wakes the receiving thread's loop once the event is queued: the wake-up releases the events'
// token too.
void g_main_context_wakeup(void *context)
{
    QT_FUNCTION(g_main_context_wakeup, void (*)(void *));
    __tsan_release(&g_events);
    if (context)
        __tsan_acquire(context);
    qt(context);
    if (context)
        __tsan_release(context);
}

void g_main_context_unref(void *context)
{
    QT_FUNCTION(g_main_context_unref, void (*)(void *));
    if (context)
        __tsan_acquire(context);
    qt(context);
}

} // extern "C"
