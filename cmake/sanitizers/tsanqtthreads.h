#pragma once

// Helpers of the ThreadSanitizer build's stand-ins for Qt's functions (tsanqtsync.cpp); see
// tsanqtthreads.cpp. Only the names of Qt's classes, which tsanqtsync.cpp must not declare.

#include <functional>

class QRunnable;
class QThread;
namespace QtPrivate {
class QSlotObjectBase;
}

// In the sanitizer's runtime, though not in the interface header of every compiler: the
// calling thread's memory accesses, its allocations included, are not looked at in between.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace TsanQt {

// Released by every emission and post, and by a slot of a blocking queued call once it has
// run; acquired before every event Qt delivers.
extern char eventsToken;

// Once a QThread is made: its end is released on the QThread's address and the events' token.
void watchThread(QThread *thread);
// As a watched thread starts a run.
void threadStarting(const QThread *thread);
// Once Qt says a watched thread finished: returns when its end has been released (Qt says so
// as the thread enters its end, a moment before).
void awaitEndReleased(const QThread *thread);
// The slot of a connection or a queued call: releases the events' token once it has run, and
// is let go after every thread that ran or compared it.
QtPrivate::QSlotObjectBase *releasingSlot(QtPrivate::QSlotObjectBase *slot);
// A task for a thread pool that starts after this hand-over and releases the pool's address
// when it ends, for the pool's start(QRunnable *); dropOrderedTask when the pool did not take
// it.
QRunnable *orderedTask(QRunnable *task, void *pool);
void dropOrderedTask(QRunnable *ordered);
QRunnable *orderedTask(std::function<void()> &&function, void *pool);

} // namespace TsanQt
