// The floor-plan scene's repaints: the timed repaint of states that age and how it is spaced,
// the notes to the views of what changes in the still part of the plan and in its moving part,
// and the glide step that follows what a repaint costs.

#include "graphics/graphicsscene.h"

#include "graphics/graphicsview.h"
#include "graphics/markerdrag.h"
#include "graphics/itemtype.h"

#include <QGraphicsView>

void GraphicsScene::onTimer()
{
    // A view drawing its pictures in steps draws each marker as it is when it gets there:
    // this turn is theirs, and the next comes an interval after it.
    for (QGraphicsView *view : views()) {
        const auto *plan = qobject_cast<GraphicsView *>(view);
        if (plan && plan->isRepaintingInSteps())
            return;
    }
    // Markers show states that age (an anchor's inactivity) without an update of their own:
    // the whole plan is drawn anew. A view that keeps pictures of the plan under moving tags
    // draws them anew a slice of items at a time between events and shows them once done, so
    // that on a plan of thousands of markers this repaint never holds the window for long;
    // the others repaint the whole scene at once.
    bool atOnce = false;
    for (QGraphicsView *view : views()) {
        auto *plan = qobject_cast<GraphicsView *>(view);
        if (plan && plan->canRepaintInSteps())
            plan->repaintInSteps();
        else
            atOnce = true;
    }
    if (!atOnce)
        return;
    stillPartChanged(true);
    update();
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
    const QGraphicsItem *top = item->topLevelItem();
    const int kind = top->type();
    return kind == TrackItemType || kind == TraceItemType || kind == NodesGroupItemType || MarkerDrag::isDragged(top);
}

namespace {
// Calls act on each floor-plan view of the item's scene.
template<typename Act>
void forEachPlanView(const QGraphicsItem *item, Act act)
{
    const QGraphicsScene *owner = item ? item->scene() : nullptr;
    if (!owner)
        return;
    for (QGraphicsView *view : owner->views()) {
        if (auto *plan = qobject_cast<GraphicsView *>(view))
            act(plan);
    }
}
} // namespace

void GraphicsScene::movingItemWillChange(const QGraphicsItem *item)
{
    forEachPlanView(item, [item](GraphicsView *plan) { plan->noteMovingPlace(item); });
}

void GraphicsScene::deleteMovingItem(QGraphicsItem *item)
{
    const QGraphicsScene *owner = item ? item->scene() : nullptr;
    if (!owner) {
        delete item;
        return;
    }
    // The views that saw the item go, each told before and after.
    const QList<QGraphicsView *> seen = owner->views();
    forEachPlanView(item, [](GraphicsView *plan) { plan->movingItemGoing(); });
    delete item;
    for (QGraphicsView *view : seen) {
        if (auto *plan = qobject_cast<GraphicsView *>(view))
            plan->movingItemGone();
    }
}

void GraphicsScene::stillItemChanged(const QGraphicsItem *item)
{
    forEachPlanView(item, [item](GraphicsView *plan) { plan->noteStillPlace(item); });
}

void GraphicsScene::stillPartChanged(bool whole)
{
    for (QGraphicsView *view : views()) {
        if (auto *plan = qobject_cast<GraphicsView *>(view))
            plan->invalidatePaintLayer(whole);
    }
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
