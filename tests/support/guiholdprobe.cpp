/*
 * A precise 1 ms timer measures the gaps between its own timeouts, and start() resets the figures.
 */
#include "support/guiholdprobe.h"

#include <QTimer>

#include <algorithm>

namespace {
constexpr int kIntervalMs = 1;
}

GuiHoldProbe::GuiHoldProbe(QObject *parent)
    : QObject(parent),
      m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &GuiHoldProbe::onTurn);
}

void GuiHoldProbe::start(const std::function<void()> &onTurn)
{
    m_onTurn = onTurn;
    m_longestNs = 0;
    m_clock.start();
    m_lastTurnNs = 0;
    m_timer->start();
}

void GuiHoldProbe::stop()
{
    m_timer->stop();
}

void GuiHoldProbe::onTurn()
{
    const qint64 now = m_clock.nsecsElapsed();
    // Turns at 5 ms and 12 ms give a hold of 6 ms. Starting from zero keeps early timeouts from
    // counting as negative.
    m_longestNs = std::max(m_longestNs, now - m_lastTurnNs - kIntervalMs * 1000 * 1000);
    m_lastTurnNs = now;
    if (m_onTurn)
        m_onTurn();
}
