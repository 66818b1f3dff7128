#include "common/runningjobs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>

namespace {
// Between two looks at the events: the longest a job's call to the GUI thread waits.
constexpr unsigned long kPollMs = 5;

QList<RunningJobs::Registration *> &registrations()
{
    static QList<RunningJobs::Registration *> list;
    return list;
}
} // namespace

RunningJobs::Registration::Registration(QThread *thread, std::function<void()> stop)
    : m_thread(thread)
    , m_stop(std::move(stop))
{
    registrations().append(this);
}

RunningJobs::Registration::~Registration()
{
    registrations().removeAll(this);
}

bool RunningJobs::isAnyRunning()
{
    for (const Registration *registration : registrations()) {
        if (registration->m_thread && registration->m_thread->isRunning())
            return true;
    }
    return false;
}

void RunningJobs::requestStop()
{
    // A stop may end a job whose owner then unregisters it: the list is walked as a copy.
    const QList<Registration *> current = registrations();
    for (Registration *registration : current) {
        if (registrations().contains(registration) && registration->m_thread && registration->m_stop)
            registration->m_stop();
    }
}

bool RunningJobs::stopAll(int timeoutMs)
{
    requestStop();
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QPointer<QThread> running;
        for (const Registration *registration : registrations()) {
            if (registration->m_thread && registration->m_thread->isRunning()) {
                running = registration->m_thread;
                break;
            }
        }
        if (!running)
            return true;
        const int leftMs = deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
        if (!waitFor(running, leftMs))
            return false;
    }
}

bool RunningJobs::waitFor(QThread *thread, int timeoutMs)
{
    const QPointer<QThread> watched(thread);
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    // An event loop would do, but one started while the program ends returns at once.
    while (watched && !watched->wait(kPollMs)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}
