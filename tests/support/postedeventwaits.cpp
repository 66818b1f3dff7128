/*
 * Measures event-loop delay: a worker thread stamps events with nowNs() and posts them to this
 * object, and event() subtracts the stamp from the time of handling. The two lists are filled in
 * the object's own thread and have no lock, so start() and the readers belong on that thread too;
 * the atomic m_posting carries the stop request to the worker.
 */
#include "support/postedeventwaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace {

const QEvent::Type kStampedType = QEvent::Type(QEvent::registerEventType());

// Spaces between two posts, in microseconds: 2 to 12 ms, drawn at random.
constexpr int kShortestSpaceUs = 2000;
constexpr int kLongestSpaceUs = 12000;

class StampedEvent : public QEvent
{
public:
    explicit StampedEvent(qint64 postedNs)
        : QEvent(kStampedType)
        , postedNs(postedNs)
    {
    }
    const qint64 postedNs;
};

} // namespace

PostedEventWaits::PostedEventWaits(QObject *parent)
    : QObject(parent)
{
}

PostedEventWaits::~PostedEventWaits()
{
    // The worker posts to this object, so it has to end first.
    stop();
}

qint64 PostedEventWaits::nowNs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.nsecsElapsed();
}

void PostedEventWaits::start()
{
    // Assigning to a std::thread that is still joinable would terminate the program.
    stop();
    m_waitsNs.clear();
    m_handledNs.clear();
    nowNs();
    m_posting = true;
    m_poster = std::thread([this] {
        // The fixed seed repeats the same series of spaces in each run.
        std::mt19937 random(147);
        std::uniform_int_distribution<int> space(kShortestSpaceUs, kLongestSpaceUs);
        while (m_posting) {
            std::this_thread::sleep_for(std::chrono::microseconds(space(random)));
            QCoreApplication::postEvent(this, new StampedEvent(nowNs()));
        }
    });
}

void PostedEventWaits::stop()
{
    // The worker notices this only after its current sleep and post, so the join may last some 12
    // ms and one more event can follow.
    m_posting = false;
    if (m_poster.joinable())
        m_poster.join();
}

QVector<qint64> PostedEventWaits::waitsHandledFromNs(qint64 fromNs) const
{
    QVector<qint64> waits;
    for (int index = 0; index < m_waitsNs.size(); ++index) {
        if (m_handledNs.at(index) >= fromNs)
            waits.append(m_waitsNs.at(index));
    }
    return waits;
}

qint64 PostedEventWaits::percentileOfNs(QVector<qint64> waitsNs, double share)
{
    if (waitsNs.isEmpty())
        return 0;
    std::sort(waitsNs.begin(), waitsNs.end());
    // Nearest rank: of 10 waits, share 0.5 gives ceil(5) - 1 = index 4; share 0 gives -1, raised
    // to 0.
    const int index = qBound(0, int(std::ceil(share * waitsNs.size())) - 1, waitsNs.size() - 1);
    return waitsNs.at(index);
}

bool PostedEventWaits::event(QEvent *event)
{
    if (event->type() != kStampedType)
        return QObject::event(event);
    const qint64 handledNs = nowNs();
    m_waitsNs.append(handledNs - static_cast<StampedEvent *>(event)->postedNs);
    m_handledNs.append(handledNs);
    return true;
}
