#pragma once

#include <QObject>
#include <QVector>

#include <atomic>
#include <thread>

// How long events posted to the GUI thread wait there before they are handled, as an input
// event from the window system waits while the GUI thread paints or works: a thread of its own
// posts a stamped event to the probe every few milliseconds (at irregular spaces, so that the
// posts never keep step with a timer of the GUI thread), and the probe notes each one's wait
// when the GUI thread's event loop hands it over.
class PostedEventWaits : public QObject
{
public:
    explicit PostedEventWaits(QObject *parent = nullptr);
    ~PostedEventWaits() override;

    // Forgets the waits noted so far and starts posting.
    void start();
    // Stops posting; events still queued are noted when they arrive.
    void stop();

    // The waits noted, in nanoseconds, in the order the events arrived.
    const QVector<qint64> &waitsNs() const { return m_waitsNs; }
    // The waits of the events the GUI thread handed over at or after fromNs (a reading of
    // nowNs()), in the order they arrived: what a person acting from that moment on met.
    QVector<qint64> waitsHandledFromNs(qint64 fromNs) const;
    // The wait that the given share (0 to 1) of the events did not exceed; 0 without any.
    qint64 percentileNs(double share) const { return percentileOfNs(m_waitsNs, share); }
    qint64 longestNs() const { return percentileOfNs(m_waitsNs, 1.0); }
    // The same of any list of waits.
    static qint64 percentileOfNs(QVector<qint64> waitsNs, double share);

    // Nanoseconds of the clock the stamps are taken from (monotonic, shared by all threads).
    static qint64 nowNs();

protected:
    bool event(QEvent *event) override;

private:
    std::atomic<bool> m_posting{false};
    std::thread m_poster;
    QVector<qint64> m_waitsNs;
    // When each was handed over (nowNs()), beside m_waitsNs.
    QVector<qint64> m_handledNs;
};
