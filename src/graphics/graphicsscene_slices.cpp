// The floor-plan scene's marker slices: a reload of thousands of anchors makes their markers a
// slice at a time between events while the views wait, and the views repaint once at the end.

#include "graphics/graphicsscene.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "sync/neighborshandler.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPointer>
#include <QScopedValueRollback>

namespace {
// Below this many anchors on the plan a reload makes every marker at once.
constexpr int kSlicedReloadFrom = 2000;
// How long one slice of a reload makes markers: about a frame.
constexpr qint64 kMarkerSliceMs = 10;
// Markers made between two looks at the clock.
constexpr int kMarkersPerLook = 32;
} // namespace

void GraphicsScene::reloadAnchorMarkers()
{
    dropPendingMarkers();
    const QList<Anchor *> anchors = m_mode != eWinlocMode && hasArea()
                                            ? m_document->getNodesModel()->getAnchors(areaUIDs)
                                            : QList<Anchor *>();
    if (anchors.size() < kSlicedReloadFrom) {
        refreshAnchors(true);
        refreshScheduleEdges(false);
        refreshParentItems();
        return;
    }
    // What refreshAnchors(true) does, its markers made from the uids a slice at a time: an
    // anchor the model lets go of between two slices is not met through a stale pointer.
    m_newObject = nullptr;
    graphicsAnchorDeleteAll();
    m_pendingMarkers.reserve(anchors.size());
    for (const Anchor *anchor : anchors) {
        if (belongsOnPlan(anchor))
            m_pendingMarkers.append(anchor->getUID());
    }
    m_pendingMarkerAt = 0;
    m_pendingDocument = m_document;
    // The views keep what they show until the last slice: a repaint after each slice would
    // paint every marker made so far again, so that the fill would cost the square of the
    // markers. They repaint once at the end.
    for (QGraphicsView *view : views()) {
        if (view->viewport()->updatesEnabled()) {
            view->viewport()->setUpdatesEnabled(false);
            m_heldViewports.append(view->viewport());
        }
    }
    // The first slice too comes from the event loop: the change that asked for the reload
    // has the other views to tell.
    m_markerSliceTimer.start();
}

void GraphicsScene::makePendingMarkers(bool bounded)
{
    if (m_pendingMarkers.isEmpty())
        return;
    if (m_document != m_pendingDocument || !hasArea()) {
        dropPendingMarkers();
        return;
    }
    NodesModel *nodes = m_document->getNodesModel();
    QElapsedTimer clock;
    clock.start();
    {
        const QScopedValueRollback<bool> refreshing(m_refreshingMarkers, true);
        while (m_pendingMarkerAt < m_pendingMarkers.size()) {
            Anchor *anchor = nodes->findAnchorByUID(m_pendingMarkers.at(m_pendingMarkerAt++));
            if (anchor && belongsOnPlan(anchor))
                insertAnchorItem(anchor);
            if (bounded && m_pendingMarkerAt % kMarkersPerLook == 0 && clock.elapsed() >= kMarkerSliceMs)
                break;
        }
    }
    if (m_pendingMarkerAt < m_pendingMarkers.size()) {
        m_markerSliceTimer.start();
        return;
    }
    // The views wait for what the reload adds besides the markers and, between events, for
    // Qt's polish of the items added (a notice of its visibility to each, posted before this):
    // a repaint before it would owe a part of the plan again. A reload begun meanwhile holds
    // them on. Input on the plan meets a plan that repaints at once.
    const QList<QPointer<QWidget>> held = m_heldViewports;
    m_heldViewports.clear();
    dropPendingMarkers();
    m_heldViewports = held;
    NeighborsHandler::GetInstance()->updateScene(this);
    refreshScheduleEdges(false);
    refreshParentItems();
    updateAnchorActions();
    if (!bounded) {
        releaseHeldViews();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_pendingMarkers.isEmpty())
                releaseHeldViews();
        },
        Qt::QueuedConnection);
}

void GraphicsScene::finishPendingMarkers()
{
    makePendingMarkers(false);
}

void GraphicsScene::dropPendingMarkers()
{
    m_markerSliceTimer.stop();
    m_pendingMarkers.clear();
    m_pendingMarkerAt = 0;
    m_pendingDocument = nullptr;
    releaseHeldViews();
}

void GraphicsScene::releaseHeldViews()
{
    // Each held view repaints all it shows, once.
    const QList<QPointer<QWidget>> held = m_heldViewports;
    m_heldViewports.clear();
    for (QWidget *viewport : held) {
        if (!viewport)
            continue;
        viewport->setUpdatesEnabled(true);
        viewport->update();
    }
}
