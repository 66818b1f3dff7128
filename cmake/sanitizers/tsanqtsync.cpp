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
// in this file.
#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qnamespace.h>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

class QEvent;
class QObject;
struct QMetaObject;
namespace QtPrivate {
class QSlotObjectBase;
}

namespace {

// Qt's function of that symbol, the one this library hides.
template <typename Function>
Function qtFunction(const char *symbol)
{
    void *found = dlvsym(RTLD_NEXT, symbol, "Qt_5");
    if (!found)
        found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "tsanqtsync: %s not found in Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

#define QT_FUNCTION(symbol, type) static const auto qt = qtFunction<type>(#symbol)

char g_events;

bool eventDelivered(void **)
{
    __tsan_acquire(&g_events);
    return false;
}

const bool g_eventHook = [] {
    QInternal::registerCallback(QInternal::EventNotifyCallback, eventDelivered);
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
void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *meta, int index, void **args)
{
    QT_FUNCTION(_ZN11QMetaObject8activateEP7QObjectPKS_iPPv, void (*)(QObject *, const QMetaObject *, int, void **));
    __tsan_release(&g_events);
    qt(sender, meta, index, args);
    __tsan_acquire(&g_events);
}

void _ZN11QMetaObject8activateEP7QObjectiPPv(QObject *sender, int index, void **args)
{
    QT_FUNCTION(_ZN11QMetaObject8activateEP7QObjectiPPv, void (*)(QObject *, int, void **));
    __tsan_release(&g_events);
    qt(sender, index, args);
    __tsan_acquire(&g_events);
}

void _ZN11QMetaObject8activateEP7QObjectiiPPv(QObject *sender, int offset, int index, void **args)
{
    QT_FUNCTION(_ZN11QMetaObject8activateEP7QObjectiiPPv, void (*)(QObject *, int, int, void **));
    __tsan_release(&g_events);
    qt(sender, offset, index, args);
    __tsan_acquire(&g_events);
}

bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    QT_FUNCTION(_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv,
                bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *));
    __tsan_release(&g_events);
    const bool invoked = qt(object, slot, type, ret);
    __tsan_acquire(&g_events);
    return invoked;
}

void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event, int priority)
{
    QT_FUNCTION(_ZN16QCoreApplication9postEventEP7QObjectP6QEventi, void (*)(QObject *, QEvent *, int));
    __tsan_release(&g_events);
    qt(receiver, event, priority);
}

} // extern "C"
