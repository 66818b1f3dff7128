/*
 * Runs one current sort job on a thread of its own and calls back when it ends. A replaced job is
 * told to stop but not waited for, so several threads may be winding down in m_sorters at once.
 */
#include "importexport/backgroundsort.h"

#include <QThread>

#include <algorithm>

BackgroundSort::BackgroundSort(QObject *parent)
    : QObject(parent)
{
}

BackgroundSort::~BackgroundSort()
{
    stop();
    // A sort stopped runs out within moments.
    for (Sorter &sorter : m_sorters) {
        // Destroying a QThread that still runs would abort the program.
        sorter.thread->wait();
        delete sorter.thread;
    }
}

void BackgroundSort::start(const std::shared_ptr<Job> &job, std::function<void()> sorted)
{
    stop();
    m_current = job;
    QThread *thread = QThread::create([job] { job->run(); });
    connect(thread, &QThread::finished, this, [this, thread, job, sorted = std::move(sorted)] {
        onThreadEnded(thread);
        // A job stopped or replaced meanwhile is no longer m_current, so its callback is dropped.
        if (job != m_current)
            return;
        // Cleared first, so that a start() made from the callback finds no job to stop.
        m_current.reset();
        sorted();
    });
    m_sorters.push_back(
            {thread, std::make_unique<RunningJobs::Registration>(thread, [job] { job->stop(); },
                                                                 RunningJobs::UntilProgramEnds)});
    thread->start();
}

bool BackgroundSort::stop()
{
    if (!m_current)
        return false;
    m_current->stop();
    m_current.reset();
    return true;
}

void BackgroundSort::onThreadEnded(QThread *thread)
{
    const auto ended = std::find_if(m_sorters.begin(), m_sorters.end(),
                                    [thread](const Sorter &sorter) { return sorter.thread == thread; });
    if (ended == m_sorters.end())
        return;
    // Its last act was to say it finished.
    thread->wait();
    delete thread;
    m_sorters.erase(ended);
}
