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
    stop();
    m_waitsNs.clear();
    nowNs();
    m_posting = true;
    m_poster = std::thread([this] {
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
    m_posting = false;
    if (m_poster.joinable())
        m_poster.join();
}

qint64 PostedEventWaits::percentileNs(double share) const
{
    if (m_waitsNs.isEmpty())
        return 0;
    QVector<qint64> sorted = m_waitsNs;
    std::sort(sorted.begin(), sorted.end());
    const int index = qBound(0, int(std::ceil(share * sorted.size())) - 1, sorted.size() - 1);
    return sorted.at(index);
}

qint64 PostedEventWaits::longestNs() const
{
    return m_waitsNs.isEmpty() ? 0 : *std::max_element(m_waitsNs.cbegin(), m_waitsNs.cend());
}

bool PostedEventWaits::event(QEvent *event)
{
    if (event->type() != kStampedType)
        return QObject::event(event);
    m_waitsNs.append(nowNs() - static_cast<StampedEvent *>(event)->postedNs);
    return true;
}
