#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

// Watches how long the GUI thread's event loop goes without a turn while work floods it: a
// timer due every millisecond notes the longest time between two of its turns, less the
// millisecond. What the work does between turns (a slice of the log dock, a repaint, a read of
// the sniffer's port) all counts.
class GuiHoldProbe : public QObject
{
public:
    explicit GuiHoldProbe(QObject *parent = nullptr);

    // Starts watching afresh; onTurn, when given, runs at every turn (to end a wait).
    void start(const std::function<void()> &onTurn = {});
    void stop();
    qint64 longestHoldNs() const { return m_longestNs; }

private:
    void onTurn();

    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastTurnNs = 0;
    qint64 m_longestNs = 0;
    std::function<void()> m_onTurn;
};
