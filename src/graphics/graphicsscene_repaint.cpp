// The floor-plan scene's repaints: the timed repaint of states that age and how it is spaced,
// the moving part of the plan, and the glide step that follows what a repaint costs.

#include "graphics/graphicsscene.h"
#include "graphics/graphicsscene_p.h"

#include "graphics/itemtype.h"

void GraphicsScene::onTimer()
{
    // Markers show states that age (an anchor's inactivity) without an update of their own:
    // all each view shows is drawn anew.
    GraphicsSceneDetail::repaintShown(this);
}

void GraphicsScene::repaintTook(qint64 ms)
{
    constexpr qint64 kShare = 40;
    const int interval = int(qBound<qint64>(kRepaintIntervalMs, ms * kShare, 60 * kRepaintIntervalMs));
    if (interval != m_repaintTimer.interval())
        m_repaintTimer.setInterval(interval);
}

void GraphicsScene::partRepaintTook(qint64 ms)
{
    m_partRepaintMs = (3 * m_partRepaintMs + double(ms)) / 4;
}

bool GraphicsScene::isMovingItem(const QGraphicsItem *item)
{
    if (!item)
        return false;
    const int kind = item->topLevelItem()->type();
    return kind == TrackItemType || kind == TraceItemType || kind == NodesGroupItemType;
}

int GraphicsScene::glideStepMs() const
{
    // A display's frame: a repaint within it keeps up with every step of a glide.
    constexpr double kFrameMs = 16;
    // A glide's length: a step as long moves the marker onto its target at once.
    constexpr int kLongestStepMs = 250;
    constexpr double kRepaintsPerStep = 4;
    if (m_partRepaintMs <= kFrameMs)
        return 0;
    return qMin(kLongestStepMs, qRound(kRepaintsPerStep * m_partRepaintMs));
}
