#pragma once

#include "common/runningjobs.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

// The sort of a model's rows on a thread of its own, while the rows show the order before:
// one sort under way at the most, its result handed to its owner on the owner's thread. A
// sort stopped (another sort, new rows) runs out within moments and is let go of once its
// thread has ended; every sort's thread is a running job of the window, which the program's
// end stops too. The owner's end waits for the threads still running.
class BackgroundSort : public QObject
{
    Q_OBJECT
public:
    // One sort's work, run on its thread.
    class Job
    {
    public:
        virtual ~Job() = default;
        virtual void run() = 0;

        bool isStopped() const { return m_stop.load(std::memory_order_relaxed); }
        void stop() { m_stop.store(true, std::memory_order_relaxed); }

        // The "comes before" of positions that compare(a, b) orders (less than, equal to or
        // greater than zero), in the direction asked. Once the job is stopped it says "not
        // before" to every pair: the sort runs out at once.
        template <class Compare>
        auto comesBefore(Qt::SortOrder direction, Compare compare) const
        {
            const bool ascending = direction == Qt::AscendingOrder;
            return [this, ascending, compare](quint32 a, quint32 b) {
                if (isStopped())
                    return false;
                const int compared = compare(a, b);
                return ascending ? compared < 0 : compared > 0;
            };
        }

    private:
        std::atomic<bool> m_stop{false};
    };

    explicit BackgroundSort(QObject *parent = nullptr);
    ~BackgroundSort() override;

    bool isSorting() const { return m_current != nullptr; }
    // Runs job on a thread of its own, stopping the sort under way; sorted is called on this
    // object's thread once the job has run, unless it was stopped meanwhile.
    void start(const std::shared_ptr<Job> &job, std::function<void()> sorted);
    // Stops the sort under way, whose sorted is then never called; false when none was.
    bool stop();

private:
    void onThreadEnded(QThread *thread);

    std::shared_ptr<Job> m_current;
    // The threads of the sorts that have yet to end, the current one and those stopped.
    struct Sorter
    {
        QThread *thread;
        std::unique_ptr<RunningJobs::Registration> running;
    };
    std::vector<Sorter> m_sorters;
};
