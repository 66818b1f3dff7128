#include "common/runningjobs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <typeinfo>

#include <dlfcn.h>

// QtCore's hook table, read by debugging tools: slot 3 is called from every QObject
// constructor, slot 4 from every destructor, on the thread that makes or destroys it.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {
// Between two looks at the events: the longest a job's call to the GUI thread waits.
constexpr unsigned long kPollMs = 5;
constexpr int kAddQObjectHook = 3;
constexpr int kRemoveQObjectHook = 4;
using ObjectHook = void (*)(QObject *);

std::atomic<bool> g_waitingStopped{false};

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<RunningJobs::Registration *> &registrations()
{
    static QList<RunningJobs::Registration *> list;
    return list;
}

bool covers(RunningJobs::Lifetime upTo, RunningJobs::Lifetime lifetime)
{
    return lifetime <= upTo;
}

// Whether the registry stops (and waits for) the registration when asked up to upTo.
bool stops(RunningJobs::Lifetime upTo, RunningJobs::Lifetime lifetime)
{
    return lifetime != RunningJobs::UntilOwnerEnds && covers(upTo, lifetime);
}

// Every QObject alive since watching began. Made once, kept for the life of the process: the
// hooks may still be called while static objects are destroyed.
struct Census
{
    QMutex mutex;
    QSet<QObject *> objects;
    quintptr previousAdd = 0;
    quintptr previousRemove = 0;
};
Census *g_census = nullptr;

// Keeps the census, then calls the hook that was there before (a debugging tool's).
void recordObject(QObject *object, bool added)
{
    Census *census = g_census;
    {
        QMutexLocker lock(&census->mutex);
        if (added)
            census->objects.insert(object);
        else
            census->objects.remove(object);
    }
    if (const quintptr previous = added ? census->previousAdd : census->previousRemove)
        reinterpret_cast<ObjectHook>(previous)(object);
}

void onObjectAdded(QObject *object)
{
    recordObject(object, true);
}

void onObjectRemoved(QObject *object)
{
    recordObject(object, false);
}

// A thread of Qt's own: one of its classes (a pool's worker, a daemon thread, a file
// dialog's gatherer), told by the library its type lives in, or a plain QThread under a name
// Qt gives its own (the network access manager's HTTP thread). Any other plain QThread is
// anyone's.
bool isQtOwn(QThread *thread)
{
    const std::type_info &type = typeid(*thread);
    if (type == typeid(QThread)) {
        static const QStringList qtNames = {QStringLiteral("QNetworkAccessManager thread"),
                                            QStringLiteral("Qt HTTP synchronous thread"),
                                            QStringLiteral("Qt bearer thread")};
        return qtNames.contains(thread->objectName());
    }
    // QThread::create's class lives in QtCore too, but runs the caller's function.
    if (std::strstr(type.name(), "QThreadCreateThread"))
        return false;
    Dl_info info = {};
    if (!dladdr(&type, &info) || !info.dli_fname)
        return false;
    return QFileInfo(QFile::decodeName(info.dli_fname)).fileName().startsWith(QLatin1String("libQt"));
}

QString describeObject(const QObject *object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return object->objectName().isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, object->objectName());
}
} // namespace

RunningJobs::Registration::Registration(QThread *thread, std::function<void()> stop, Lifetime lifetime)
    : m_thread(thread)
    , m_stop(std::move(stop))
    , m_lifetime(lifetime)
{
    QMutexLocker lock(&registryMutex());
    registrations().append(this);
}

RunningJobs::Registration::Registration(QThreadPool *pool, std::function<void()> stop, Lifetime lifetime)
    : m_pool(pool)
    , m_stop(std::move(stop))
    , m_lifetime(lifetime)
{
    QMutexLocker lock(&registryMutex());
    registrations().append(this);
}

RunningJobs::Registration::~Registration()
{
    QMutexLocker lock(&registryMutex());
    registrations().removeAll(this);
}

bool RunningJobs::Registration::isRunning() const
{
    if (m_thread)
        return m_thread->isRunning();
    return m_pool && m_pool->activeThreadCount() > 0;
}

QString RunningJobs::Registration::describe() const
{
    if (m_thread)
        return describeObject(m_thread);
    return m_pool ? describeObject(m_pool) : QString();
}

bool RunningJobs::isAnyRunning(Lifetime upTo)
{
    QMutexLocker lock(&registryMutex());
    for (const Registration *registration : registrations()) {
        if (covers(upTo, registration->m_lifetime) && registration->isRunning())
            return true;
    }
    return false;
}

void RunningJobs::requestStop(Lifetime upTo)
{
    // A stop may end a job whose owner then unregisters it, or register another: the stops
    // are called outside the lock, each only while its registration still exists.
    QList<Registration *> current;
    {
        QMutexLocker lock(&registryMutex());
        current = registrations();
    }
    for (Registration *registration : qAsConst(current)) {
        std::function<void()> stop;
        {
            QMutexLocker lock(&registryMutex());
            if (!registrations().contains(registration) || !stops(upTo, registration->m_lifetime)
                || !registration->m_stop || !registration->isRunning())
                continue;
            stop = registration->m_stop;
        }
        stop();
    }
}

bool RunningJobs::stopAll(int timeoutMs, Lifetime upTo)
{
    requestStop(upTo);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QPointer<QThread> thread;
        QPointer<QThreadPool> pool;
        bool found = false;
        {
            QMutexLocker lock(&registryMutex());
            for (const Registration *registration : registrations()) {
                if (stops(upTo, registration->m_lifetime) && registration->isRunning()) {
                    thread = registration->m_thread;
                    pool = registration->m_pool;
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            return true;
        if (g_waitingStopped.load() || deadline.hasExpired())
            return false;
        const bool ended = thread ? thread->wait(kPollMs) : !pool || pool->waitForDone(int(kPollMs));
        if (!ended)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

bool RunningJobs::waitFor(QThread *thread, int timeoutMs)
{
    const QPointer<QThread> watched(thread);
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    // An event loop would do, but one started while the program ends returns at once. The
    // wait for events ends as soon as the job calls on this thread (a blocking visit of a
    // job that changes the project a slice at a time is served at once, not at the next
    // poll) or ends, and at every poll whatever comes.
    QObject waker;
    bool finishing = false;
    if (thread)
        QObject::connect(thread, &QThread::finished, &waker, [&finishing] { finishing = true; }, Qt::QueuedConnection);
    QTimer poll;
    poll.start(int(kPollMs));
    while (watched && !watched->wait(0)) {
        // Its last act was to say it finished: it returns within moments.
        if (finishing)
            return watched->wait(kPollMs) || waitFor(watched, deadline.remainingTime());
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void RunningJobs::stopWaiting()
{
    g_waitingStopped.store(true);
}

bool RunningJobs::isWaitingStopped()
{
    return g_waitingStopped.load();
}

QStringList RunningJobs::describeRunning(Lifetime upTo)
{
    QStringList running;
    QMutexLocker lock(&registryMutex());
    for (const Registration *registration : registrations()) {
        if (covers(upTo, registration->m_lifetime) && registration->isRunning())
            running.append(registration->describe());
    }
    return running;
}

void RunningJobs::watchThreads()
{
    if (g_census)
        return;
    auto *census = new Census;
    census->previousAdd = qtHookData[kAddQObjectHook];
    census->previousRemove = qtHookData[kRemoveQObjectHook];
    g_census = census;
    qtHookData[kAddQObjectHook] = reinterpret_cast<quintptr>(&onObjectAdded);
    qtHookData[kRemoveQObjectHook] = reinterpret_cast<quintptr>(&onObjectRemoved);
}

bool RunningJobs::isWatchingThreads()
{
    return g_census != nullptr;
}

QStringList RunningJobs::unknownThreads()
{
    QStringList unknown;
    Census *census = g_census;
    QCoreApplication *application = QCoreApplication::instance();
    if (!census || !application)
        return unknown;
    QThread *gui = application->thread();

    QSet<const QThread *> known;
    QSet<const QThreadPool *> knownPools;
    {
        QMutexLocker lock(&registryMutex());
        for (const Registration *registration : registrations()) {
            if (registration->m_thread)
                known.insert(registration->m_thread);
            if (registration->m_pool)
                knownPools.insert(registration->m_pool);
        }
    }
    {
        // Held while the objects are looked at: one destroyed meanwhile waits in its hook.
        // Only objects that live on this thread are looked at, so none is half made.
        QMutexLocker lock(&census->mutex);
        for (QObject *object : qAsConst(census->objects)) {
            if (object == gui || object->thread() != gui)
                continue;
            auto *thread = qobject_cast<QThread *>(object);
            if (!thread || known.contains(thread) || !thread->isRunning() || isQtOwn(thread))
                continue;
            unknown.append(describeObject(thread));
        }
    }
    QThreadPool *global = QThreadPool::globalInstance();
    if (global && !knownPools.contains(global) && global->activeThreadCount() > 0)
        unknown.append(QStringLiteral("QThreadPool (the global pool)"));
    unknown.sort();
    return unknown;
}
