/*
 * Pairs an atomic flag with one mutex, which guards the client pointer, the refusal text and the
 * condition wait, so a stop reaches a run that is requesting or sleeping.
 */
#include "network/workerstop.h"

#include "network/apibase.h"

#include <QDeadlineTimer>

void WorkerStop::stop()
{
    m_stopped.store(true, std::memory_order_release);
    QMutexLocker lock(&m_mutex);
    if (m_client)
        m_client->stop();
    m_stopCondition.wakeAll();
}

void WorkerStop::attach(ApiBase *client)
{
    QMutexLocker lock(&m_mutex);
    m_client = client;
    if (client && isStopped())
        client->stop();
}

void WorkerStop::detach()
{
    QMutexLocker lock(&m_mutex);
    m_client = nullptr;
}

bool WorkerStop::runUnlessStopped(const std::function<void()> &work)
{
    QMutexLocker lock(&m_mutex);
    if (isStopped())
        return false;
    work();
    return true;
}

bool WorkerStop::sleepMs(int ms)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    while (!isStopped()) {
        // A wake-up without a stop loops back with only the remaining time, since the deadline is
        // fixed once.
        if (!m_stopCondition.wait(&m_mutex, deadline))
            return !isStopped();
    }
    return false;
}

bool WorkerStop::stopOnRefusal(const IError &error)
{
    if (!ApiBase::isRefusal(error))
        return false;
    {
        // The lock ends with this block because stop() takes the same non-recursive mutex.
        QMutexLocker lock(&m_mutex);
        if (m_refusal.isEmpty())
            m_refusal = ApiBase::refusalText(error);
    }
    stop();
    return true;
}

QString WorkerStop::getRefusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_refusal;
}
