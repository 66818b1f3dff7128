// GraphicsView's paint layer: a kept picture of the plan without its moving part, so that a
// repaint while tags move draws only where they are.
#include "graphics/graphicsview.h"

#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/itemtype.h"
#include "graphics/markerdrag.h"

#include <QBitArray>
#include <QElapsedTimer>
#include <QLabel>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QStyleOptionRubberBand>
#include <QTimer>
#include <private/qgraphicsitem_p.h>
#include <private/qgraphicsscene_p.h>
#include <private/qgraphicsview_p.h>
#include <private/qobject_p.h>
#include <qpa/qplatformpixmap.h>

#include <algorithm>
#include <cmath>

namespace {
qint64 area(const QRect &rect)
{
    return qint64(rect.width()) * rect.height();
}

// The pixels of a paint device, where they can be read: the image of a raster
// window's backing store, or of a raster pixmap.
const QImage *shownPixels(QPaintDevice *device)
{
    if (!device)
        return nullptr;
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage *>(device);
    if (device->devType() == QInternal::Pixmap) {
        QPlatformPixmap *pixels = static_cast<QPixmap *>(device)->handle();
        return pixels ? pixels->buffer() : nullptr;
    }
    return nullptr;
}

// What a repaint of the view draws over: the region it exposes, kept by the view.
QGraphicsViewPrivate *privateOf(QGraphicsView *view)
{
    return static_cast<QGraphicsViewPrivate *>(QObjectPrivate::get(view));
}

const QGraphicsViewPrivate *privateOf(const QGraphicsView *view)
{
    return static_cast<const QGraphicsViewPrivate *>(QObjectPrivate::get(view));
}

QRegion &exposedRegionOf(QGraphicsView *view)
{
    return privateOf(view)->exposedRegion;
}

// Where an item and those below it were last drawn in the viewport, as the scene repaints them
// when they change, move, hide or go.
QRegion lastDrawnPlaces(const QGraphicsItem *item, const QWidget *viewport, const QPoint &scrolled)
{
    QRegion places(QGraphicsItemPrivate::get(item)->paintedViewBoundingRects.value(const_cast<QWidget *>(viewport))
                       .translated(scrolled));
    for (const QGraphicsItem *child : item->childItems())
        places += lastDrawnPlaces(child, viewport, scrolled);
    return places;
}

// The moving part's top-level items that show, each with its height.
QVector<QGraphicsItem *> shownMovingItems(const GraphicsScene &scene)
{
    QVector<QGraphicsItem *> items;
    const auto add = [&items](QGraphicsItem *item) {
        if (item && item->isVisible())
            items.append(item);
    };
    for (GraphicsTrackItem *marker : scene.graphicsTrackableGetAll()) {
        add(marker);
        add(marker->getTrace());
    }
    for (GraphicsNodesGroupItem *group : scene.graphicsGroupGetAll())
        add(group);
    add(MarkerDrag::draggedIn(&scene));
    return items;
}

// The heights of the moving part: traces, tags, group markers (hovered too), and a hovered
// or selected tag.
const QVector<qreal> kMovingHeights{ZValue::Trace, ZValue::Track, ZValue::NodesGroup, ZValue::NodesGroupHovered,
                                    ZValue::NodeRaised};

// Rectangles the out-of-date part of the kept pictures gathers before it is taken in cells of
// kStaleCell pixels: a region of ever more rectangles costs ever more to add to, while drawing
// the whole view anew costs a large plan a quarter of a second.
constexpr int kMostStaleRects = 64;
constexpr int kStaleCell = 32;
// Beyond this many moving markers a repaint draws most of the plan anyway: no layer.
constexpr int kMostMovingMarkers = 200;
// The view repaints an item over its bounding rectangle and two pixels round it for
// smoothing; one more for rounding.
constexpr int kRepaintMargin = 3;
// A trace is covered in pieces this long along each of its segments (pixels).
constexpr double kTracePiece = 16;
// A drawing of the pictures in steps: how long one step draws (ms), and the items it draws
// between two looks at the clock.
constexpr qint64 kStepMs = 12;
constexpr int kItemsPerLook = 64;
constexpr double kMetresPerInch = 0.0254;

// The cells of a grid of kStaleCell pixels that the region's rectangles touch: at most a few
// hundred on a screen, in rows.
QRegion cellsOf(const QRegion &region)
{
    if (region.isEmpty())
        return region;
    const QRect box = region.boundingRect();
    const QPoint origin(box.left() - box.left() % kStaleCell - (box.left() % kStaleCell < 0 ? kStaleCell : 0),
                        box.top() - box.top() % kStaleCell - (box.top() % kStaleCell < 0 ? kStaleCell : 0));
    const int columns = (box.right() - origin.x()) / kStaleCell + 1;
    const int rows = (box.bottom() - origin.y()) / kStaleCell + 1;
    QBitArray cells(columns * rows);
    for (const QRect &rect : region) {
        const int left = (rect.left() - origin.x()) / kStaleCell;
        const int right = (rect.right() - origin.x()) / kStaleCell;
        const int top = (rect.top() - origin.y()) / kStaleCell;
        const int bottom = (rect.bottom() - origin.y()) / kStaleCell;
        for (int row = top; row <= bottom; ++row)
            cells.fill(true, row * columns + left, row * columns + right + 1);
    }
    // Each row's runs of cells, left to right, rows top to bottom: the banded form a region
    // takes at once.
    QVector<QRect> runs;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns;) {
            if (!cells.testBit(row * columns + column)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns && cells.testBit(row * columns + column))
                ++column;
            runs.append(QRect(origin.x() + first * kStaleCell, origin.y() + row * kStaleCell,
                              (column - first) * kStaleCell, kStaleCell));
        }
    }
    QRegion coarse;
    coarse.setRects(runs.constData(), runs.size());
    return coarse;
}

// The region, or its cells when it has more than kMostStaleRects rectangles.
QRegion coarsened(const QRegion &region)
{
    return region.rectCount() <= kMostStaleRects ? region : cellsOf(region);
}
} // namespace

void GraphicsView::setPaintLayerEnabled(bool on)
{
    if (on == m_layerEnabled)
        return;
    stopSteps();
    m_layerEnabled = on;
    m_layer = QImage();
    m_layerStale = QRegion();
    m_stack.clear();
    m_stackStale = QRegion();
    m_movingWere = QRegion();
    viewport()->update();
}

void GraphicsView::setPaintStackEnabled(bool on)
{
    if (on == m_stackEnabled)
        return;
    stopSteps();
    m_stackEnabled = on;
    m_stack.clear();
    m_stackStale = QRegion();
    viewport()->update();
}

void GraphicsView::markStale(const QRegion &region)
{
    // Each is drawn anew where it is out of date, in rectangles merged into cells rather than
    // as a whole once there are many: changes spread over the plan (the stream's notices to
    // many markers at once, the parts under the moving tags that the layer does not take)
    // redraw only where they are.
    if (!region.subtracted(m_layerStale).isEmpty())
        m_layerStale = coarsened(m_layerStale + region);
    if (!region.subtracted(m_stackStale).isEmpty())
        m_stackStale = coarsened(m_stackStale + region);
}

void GraphicsView::noteStillPlace(const QGraphicsItem *item)
{
    repaintPlaceOf(item);
    // Before the first layered repaint there is nothing kept, unless the steps draw it.
    if (!m_layerEnabled || !item || (m_layer.isNull() && !m_stepping))
        return;
    markStale(placeOf(item->topLevelItem(), false, viewportTransform()) & viewport()->rect());
}

void GraphicsView::noteMovingPlace(const QGraphicsItem *item)
{
    repaintPlaceOf(item);
    if (m_layerEnabled && item)
        m_movingWere += placeOf(item->topLevelItem(), false, viewportTransform());
}

void GraphicsView::repaintPlaceOf(const QGraphicsItem *item)
{
    // Qt repaints where an item was last drawn once the scene hands its change over. A repaint
    // before that (the readout's, a glide's) that reaches the item, or only a cell of the
    // scene's index it lies in, notes it where it is then: where a moved marker was would keep
    // its pixels. Past many still places at once (the stream's notices to many markers, a
    // refresh of the plan) each is asked for in the grid's cells the kept pictures are then
    // drawn anew in, so the view's region stays a few hundred rectangles; the moving part's
    // places are those Qt repaints anyway.
    if (!item || !isVisible())
        return;
    // The place itself, as the moving part's places are noted: a rectangle round it would ask
    // for parts of the plan nothing explains.
    const QRegion place = placeOf(item->topLevelItem(), false, viewportTransform()) & viewport()->rect();
    if (place.isEmpty())
        return;
    if (!GraphicsScene::isMovingItem(item) && ++m_placesAsked > kMostStaleRects)
        viewport()->update(cellsOf(place));
    else
        viewport()->update(place);
}

void GraphicsView::movingItemGoing()
{
    m_pendingBeforeMovingGone = privateOf(this)->dirtyRegion;
}

void GraphicsView::movingItemGone()
{
    QRegion &pending = privateOf(this)->dirtyRegion;
    const QRegion left = pending.subtracted(m_pendingBeforeMovingGone);
    m_pendingBeforeMovingGone = QRegion();
    if (!m_layerEnabled || left.isEmpty())
        return;
    pending -= left;
    m_movingWere += left;
    viewport()->update(left);
}

bool GraphicsView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport under the readout repainted before the readout paints.
    if (watched == static_cast<QObject *>(m_cursorLabel) && event->type() == QEvent::Paint)
        m_overlayRepaints = QRegion();
    if (watched == m_scene && event->type() == QEvent::MetaCall) {
        // The scene hands its items' changes, and its own updates, over to the views in these
        // two queued calls.
        static const int handsChangesOver = QGraphicsScene::staticMetaObject.indexOfMethod("_q_processDirtyItems()");
        static const int handsUpdatesOver = QGraphicsScene::staticMetaObject.indexOfMethod("_q_emitUpdated()");
        Q_ASSERT(handsChangesOver >= 0 && handsUpdatesOver >= 0);
        const int called = static_cast<QMetaCallEvent *>(event)->id();
        if (called == handsChangesOver || called == handsUpdatesOver)
            noteSceneChanges();
    }
    return QGraphicsView::eventFilter(watched, event);
}

void GraphicsView::handSceneChangesOver()
{
    if (!m_scene)
        return;
    const auto *scene = static_cast<const QGraphicsScenePrivate *>(QObjectPrivate::get(m_scene));
    if (!scene->processDirtyItemsEmitted)
        return;
    // The kept pictures of each plan view learn what of the still part changed, as from the
    // queued call. That call still comes, and finds nothing left to hand over.
    for (QGraphicsView *view : m_scene->views()) {
        if (auto *plan = qobject_cast<GraphicsView *>(view))
            plan->noteSceneChanges();
    }
    QMetaObject::invokeMethod(m_scene, "_q_processDirtyItems", Qt::DirectConnection);
}

void GraphicsView::noteSceneChanges()
{
    if (!m_layerEnabled || !m_scene)
        return;
    const QRect port = viewport()->rect();
    QGraphicsViewPrivate *view = privateOf(this);
    const auto *scene = static_cast<const QGraphicsScenePrivate *>(QObjectPrivate::get(m_scene));
    // What reached the view before the scene's items are looked at is none of the moving part's
    // glides: an item removed (where it was last drawn), an update of the scene.
    if (view->fullUpdatePending || scene->updateAll) {
        markStale(port);
        return;
    }
    QRegion changed = view->dirtyRegion;
    const QTransform transform = viewportTransform();
    for (const QRectF &rect : scene->updatedRects)
        changed += transform.mapRect(rect).toAlignedRect().adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin, kRepaintMargin);
    for (QGraphicsItem *top : scene->topLevelItems) {
        const QGraphicsItemPrivate *item = QGraphicsItemPrivate::get(top);
        if (!(item->dirty || item->dirtyChildren || item->paintedViewBoundingRectsNeedRepaint) || GraphicsScene::isMovingItem(top))
            continue;
        // An item the steps have not drawn yet is drawn as it is when they get there.
        if (m_stepping && !m_stepsDrawn.contains(top))
            continue;
        changed += lastDrawnPlaces(top, viewport(), view->dirtyScrollOffset);
        changed += placeOf(top, false, transform);
    }
    if (!changed.isEmpty())
        markStale(changed & port);
}

void GraphicsView::drawRubberBand(const QRegion &region)
{
    const QRect band = privateOf(this)->rubberBandRect;
    if (band.isEmpty() || !band.intersects(region.boundingRect()))
        return;
    QPainter painter(viewport());
    painter.setRenderHints(renderHints());
    painter.setClipRegion(region);
    QStyleOptionRubberBand option;
    option.initFrom(viewport());
    option.rect = band;
    option.shape = QRubberBand::Rectangle;
    QStyleHintReturnMask mask;
    if (viewport()->style()->styleHint(QStyle::SH_RubberBand_Mask, &option, viewport(), &mask))
        painter.setClipRegion(mask.region, Qt::IntersectClip);
    viewport()->style()->drawControl(QStyle::CE_RubberBand, &option, &painter, viewport());
}

void GraphicsView::invalidatePaintLayer(bool whole)
{
    if (whole)
        markStale(viewport()->rect());
    else
        m_nextRepaintStill = true;
}

QRegion GraphicsView::placeOf(const QGraphicsItem *item, bool tight, const QTransform &view) const
{
    QRegion place;
    if (!item || !item->isVisible())
        return place;
    const QTransform toView = item->deviceTransform(view);
    const auto *trace = tight && item->type() == TraceItemType ? static_cast<const GraphicsTraceItem *>(item) : nullptr;
    if (trace) {
        // A trace may span much of the plan; it paints only along its segments, each a band
        // at most _RADIUS_MAX pixels from its line, with a round end.
        const int reach = int(std::ceil(GraphicsTraceItem::_RADIUS_MAX)) + kRepaintMargin;
        const QList<QPointF> &points = trace->positions();
        for (int i = 0; i + 1 < points.size(); ++i) {
            const QPointF from = toView.map(points.at(i));
            const QPointF to = toView.map(points.at(i + 1));
            const double length = QLineF(from, to).length();
            const int pieces = std::isfinite(length) ? qBound(1, int(std::ceil(length / kTracePiece)), 1000) : 1;
            for (int k = 0; k < pieces; ++k) {
                const QPointF a = from + (to - from) * (double(k) / pieces);
                const QPointF b = from + (to - from) * (double(k + 1) / pieces);
                place += QRectF(a, b).normalized().toAlignedRect().adjusted(-reach, -reach, reach, reach);
            }
        }
    } else {
        place += toView.mapRect(item->boundingRect())
                     .toAlignedRect()
                     .adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin, kRepaintMargin);
    }
    for (const QGraphicsItem *child : item->childItems())
        place += placeOf(child, tight, view);
    return place;
}

QRegion GraphicsView::movingPlaces(bool tight) const
{
    QRegion places;
    if (!m_scene)
        return places;
    const QTransform view = viewportTransform();
    for (const GraphicsTrackItem *marker : m_scene->graphicsTrackableGetAll()) {
        places += placeOf(marker, tight, view);
        places += placeOf(marker->getTrace(), tight, view);
    }
    for (const GraphicsNodesGroupItem *group : m_scene->graphicsGroupGetAll())
        places += placeOf(group, tight, view);
    places += placeOf(MarkerDrag::draggedIn(m_scene), tight, view);
    return places & viewport()->rect();
}

bool GraphicsView::paintLayered(const QRegion &region, bool *wholeCost)
{
    if (!m_layerEnabled || !m_scene)
        return false;
    const QRect port = viewport()->rect();
    if (m_scene->graphicsTrackableGetAll().size() > kMostMovingMarkers) {
        markStale(port);
        return false;
    }
    ClippableTarget target;
    const QImage *device = clippableTarget(region, &target) ? shownPixels(target.device) : nullptr;
    const PicturePixels pixels(target.ratio, target.offset, port.size());
    if (!device || !device->rect().contains(pixels.onDevice(port).boundingRect())) {
        markStale(region);
        return false;
    }
    if (pixels != m_pixels) {
        m_pixels = pixels;
        m_stack.clear();
        markStale(port);
    }
    if (m_layer.size() != m_pixels.pictureSize() || m_layer.format() != device->format()) {
        m_layer = QImage(m_pixels.pictureSize(), device->format());
        markStale(port);
    }
    const QTransform transform = viewportTransform();
    if (transform != m_layerTransform) {
        m_layerTransform = transform;
        markStale(port);
    }

    // Changes of the still part that come through the scene are marked as the scene hands them
    // over (noteSceneChanges), wherever they lie. A repaint the moving part does not wholly
    // explain (its places now and those it left) may be the view's own too (an exposure, input):
    // the layer is drawn anew over its patches, or over all the repaint (m_nextRepaintStill).
    const bool fromSteps = m_stackFresh;
    if (m_stackFresh) {
        // The steps drew all the pictures just now, and marked what changed meanwhile.
        m_stackFresh = false;
    } else if (m_nextRepaintStill) {
        markStale(region);
    } else {
        markStale(unexplainedPatches(region));
    }
    m_nextRepaintStill = false;

    // The rubber band is drawn over all the repaint at its end, never into the pictures: the view
    // draws the items of the repaint without it.
    QRect &band = privateOf(this)->rubberBandRect;
    const QRect bandWas = band;
    band = QRect();
    paintLayeredItems(region, target, *device, fromSteps, wholeCost);
    band = bandWas;
    drawRubberBand(region);
    return true;
}

void GraphicsView::paintLayeredItems(const QRegion &region, const ClippableTarget &target, const QImage &device,
                                     bool fromSteps, bool *wholeCost)
{
    const QRect port = viewport()->rect();
    // Where the moving part paints, the view draws as ever; elsewhere the plan shows what the
    // layer holds, once the layer is up to date there.
    const QRegion live = movingPlaces(true) & region;
    const QRegion fromLayer = region.subtracted(live);
    const QRegion fill = m_layerStale & fromLayer;
    const QRegion kept = fromLayer.subtracted(fill);
    if (!kept.isEmpty())
        m_pixels.show(device, m_layer, kept);
    QRegion drawn = live | fill;
    if (!drawn.isEmpty() && paintStacked(drawn, target))
        drawn = QRegion();
    if (!drawn.isEmpty()) {
        QVector<QRegion> patches = patchesOf(drawn);
        qint64 patchesArea = 0;
        for (const QRegion &patch : qAsConst(patches))
            patchesArea += area(patch.boundingRect());
        if (patchesArea >= area(drawn.boundingRect()))
            patches = {drawn};
        paintPatches(patches, target);
    }
    // No moving item paints there: what the view drew is the still part alone.
    if (!fill.isEmpty()) {
        m_pixels.take(m_layer, device, fill);
        m_layerStale -= fill;
    }
    qint64 filled = 0;
    for (const QRect &rect : fill)
        filled += area(rect);
    // What the steps took told the cost of the whole view already; this repaint only lays
    // their pictures over each other.
    *wholeCost = !fromSteps && 2 * filled > area(port);
}

QRegion GraphicsView::unexplainedPatches(const QRegion &region) const
{
    // A change is one rectangle of the repaint, so it lies within one patch of it (what lies
    // near together): the patch is drawn anew wherever some of it is unexplained.
    QRegion patches;
    // Qt repaints a moving item where it was last drawn, which may be older than the last
    // repaint: a repaint that did not reach it, the steps that draw nothing meanwhile.
    QRegion lastDrawn;
    const QPoint scrolled = privateOf(this)->dirtyScrollOffset;
    for (const QGraphicsItem *item : shownMovingItems(*m_scene))
        lastDrawn += lastDrawnPlaces(item, viewport(), scrolled);
    const QRegion unexplained = region.subtracted(m_movingWere | lastDrawn | movingPlaces(false) | m_overlayRepaints);
    if (unexplained.isEmpty())
        return patches;
    for (const QRegion &patch : patchesOf(region)) {
        if (patch.intersects(unexplained))
            patches += patch;
    }
    return patches;
}

bool GraphicsView::paintStacked(const QRegion &region, const ClippableTarget &target)
{
    const QRect port = viewport()->rect();
    // The foreground covers the items, and pictures are shown by the pixels of the window's
    // backing store: otherwise the view draws every item there.
    const QImage *device = shownPixels(target.device);
    if (!m_stackEnabled || !device || m_scene->getEditMode() || m_scene->drawsForeground()) {
        m_stack.clear();
        markStale(port);
        return false;
    }
    // The moving items of each height, in the scene's order.
    QVector<QGraphicsItem *> moving = shownMovingItems(*m_scene);
    // Nothing moves: the view draws the plan as ever, and the pictures wait for a tag.
    if (moving.isEmpty()) {
        m_stackStale = port;
        return false;
    }
    std::sort(moving.begin(), moving.end(), qt_notclosestLeaf);
    QVector<QVector<QGraphicsItem *>> movingAt(kMovingHeights.size());
    for (QGraphicsItem *item : qAsConst(moving)) {
        const int at = kMovingHeights.indexOf(item->zValue());
        if (at < 0 || item->parentItem())
            return false;
        movingAt[at].append(item);
    }
    if (!fitStack())
        m_stackStale = port;
    // What is out of date is drawn anew at once, wherever it lies: tags moving on into parts
    // of the view not yet drawn would otherwise make each repaint draw some of the plan.
    const QRegion stale = m_stackStale & port;
    if (!stale.isEmpty()) {
        drawStack(stale);
        m_stackStale = QRegion();
    }
    // A still item as high as a moving one that shows is stacked by the scene's own order:
    // the view draws every item then.
    for (int at = 0; at < movingAt.size(); ++at) {
        if (movingAt.at(at).isEmpty() || !m_stackShares.testBit(at))
            continue;
        // The item that stood there (an anchor hovered while a tag is selected) may have gone
        // back to its own height since: then the pictures serve again.
        if (stillItemStandsAt(kMovingHeights.at(at)))
            return false;
        m_stackShares.clearBit(at);
    }

    QRegion &exposed = exposedRegionOf(this);
    const QRegion exposedWas = exposed;
    const QTransform view = viewportTransform();
    for (const QRegion &patch : patchesOf(region)) {
        target.engine->setSystemClip(patch.translated(target.offset));
        QPainter painter(viewport());
        painter.setRenderHints(renderHints());
        for (int level = 0; level < m_stack.size(); ++level) {
            if (!m_stack.at(level).isNull())
                m_pixels.show(*device, m_stack.at(level), patch);
            if (level < movingAt.size() && !movingAt.at(level).isEmpty()) {
                painter.setWorldTransform(view);
                exposed = patch;
                m_scene->drawTopLevelItems(&painter, movingAt.at(level), viewport());
            }
        }
    }
    target.engine->setSystemClip(target.systemClip);
    exposed = exposedWas;
    return true;
}

bool GraphicsView::stillItemStandsAt(qreal height) const
{
    const QList<QGraphicsItem *> all = m_scene->items();
    return std::any_of(all.cbegin(), all.cend(), [height](const QGraphicsItem *item) {
        return !item->parentItem() && item->zValue() == height && item->isVisible() && !GraphicsScene::isMovingItem(item);
    });
}

bool GraphicsView::fitStack()
{
    const QSize port = m_pixels.pictureSize();
    if (m_stack.size() == kMovingHeights.size() + 1 && m_stackPort == port)
        return true;
    m_stack = QVector<QImage>(kMovingHeights.size() + 1);
    m_stackPort = port;
    return false;
}

QVector<QPair<QGraphicsItem *, int>> GraphicsView::stillItemsOver(const QRect &reach)
{
    const QTransform view = viewportTransform();
    // The view's transform neither rotates nor shears (the plan's zoom and scroll): the
    // rectangle is one of the scene too.
    const QList<QGraphicsItem *> over = view.isAffine() && view.type() <= QTransform::TxScale
                                            ? m_scene->items(mapToScene(reach).boundingRect(), Qt::IntersectsItemBoundingRect, Qt::AscendingOrder, view)
                                            : m_scene->items(mapToScene(reach), Qt::IntersectsItemBoundingRect, Qt::AscendingOrder, view);
    QVector<QPair<QGraphicsItem *, int>> still;
    QSet<QGraphicsItem *> seen;
    for (QGraphicsItem *item : over) {
        QGraphicsItem *top = item->topLevelItem();
        if (seen.contains(top) || GraphicsScene::isMovingItem(top))
            continue;
        seen.insert(top);
        // Below the lowest moving height the first picture; at a moving height or up to it
        // the one composed just before the moving items of that height.
        const qreal z = top->zValue();
        int level = 0;
        while (level < kMovingHeights.size() && z > kMovingHeights.at(level))
            ++level;
        if (level < kMovingHeights.size() && z == kMovingHeights.at(level))
            m_stackShares.setBit(level);
        still.append(qMakePair(top, level));
    }
    return still;
}

void GraphicsView::drawIntoStack(int level, const QRegion &clip, const QVector<QGraphicsItem *> &items, bool fresh)
{
    QImage &picture = m_stack[level];
    if (picture.isNull()) {
        picture = QImage(m_stackPort, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
    }
    // A font sized in points takes its pixels from the device's resolution: the pictures have
    // the viewport's, or a text would be drawn at another size than a repaint of the view
    // draws it (a screen's resolution is rarely the 96 dpi of an image).
    const int dotsPerMeterX = qRound(viewport()->logicalDpiX() / kMetresPerInch);
    const int dotsPerMeterY = qRound(viewport()->logicalDpiY() / kMetresPerInch);
    if (picture.dotsPerMeterX() != dotsPerMeterX || picture.dotsPerMeterY() != dotsPerMeterY) {
        picture.setDotsPerMeterX(dotsPerMeterX);
        picture.setDotsPerMeterY(dotsPerMeterY);
    }
    QRegion &exposed = exposedRegionOf(this);
    const QRegion exposedWas = exposed;
    const QRegion paintRegionWas = m_paintRegion;
    const QRect box = clip.boundingRect();
    const QRegion pixels = m_pixels.inPicture(clip);
    if (fresh) {
        picture.paintEngine()->setSystemClip(pixels);
        QPainter clear(&picture);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(pixels.boundingRect(), Qt::transparent);
    }
    // Drawn at the device's ratio, onto the pixels a repaint of the view gives each item.
    picture.setDevicePixelRatio(m_pixels.ratio());
    QPaintEngine *engine = picture.paintEngine();
    engine->setSystemClip(pixels);
    {
        QPainter painter(&picture);
        painter.setRenderHints(renderHints());
        painter.setWorldTransform(viewportTransform() * m_pixels.toPicture());
        if (fresh && level == 0) {
            painter.save();
            m_paintRegion = clip;
            drawBackground(&painter, mapToScene(box).boundingRect());
            painter.restore();
        }
        exposed = clip;
        m_scene->drawTopLevelItems(&painter, items, viewport());
    }
    engine->setSystemClip(QRegion());
    picture.setDevicePixelRatio(1);
    m_paintRegion = paintRegionWas;
    exposed = exposedWas;
}

void GraphicsView::drawStack(const QRegion &stale)
{
    const QRect port = viewport()->rect();
    // The heights shared are those of every still item in the pictures: gathered anew only when
    // all of the pictures are drawn anew (an item that takes another height is drawn anew
    // where it is, and counted then).
    if (m_stackShares.size() != kMovingHeights.size() || QRegion(port).subtracted(stale).isEmpty())
        m_stackShares = QBitArray(kMovingHeights.size());
    // The pictures keep what they are drawn with: a label drawn into them is drawn directly,
    // since a picture of its own would be made, filled and blitted only to be drawn once (a
    // whole view of thousands of labels took over half a second that way). Those it has are
    // blitted as ever.
    const int labelPicturesLeft = GraphicsNodeLabel::picturesLeftToMake();
    GraphicsNodeLabel::startRepaint(0);
    for (const QRegion &patch : patchesOf(stale)) {
        const QRect reach = patch.boundingRect().adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin, kRepaintMargin);
        // The still top-level items over the patch, by the picture they go to.
        QVector<QVector<QGraphicsItem *>> still(m_stack.size());
        for (const auto &item : stillItemsOver(reach))
            still[item.second].append(item.first);
        for (int level = 0; level < m_stack.size(); ++level) {
            if (still.at(level).isEmpty() && level > 0) {
                QImage &picture = m_stack[level];
                // The picture holds the device's pixels: the patch is cleared where it lies
                // on them, at any pixel ratio.
                if (!picture.isNull()) {
                    QPainter clear(&picture);
                    clear.setCompositionMode(QPainter::CompositionMode_Source);
                    for (const QRect &rect : m_pixels.inPicture(patch))
                        clear.fillRect(rect, Qt::transparent);
                }
                continue;
            }
            drawIntoStack(level, patch, still.at(level), true);
        }
    }
    if (labelPicturesLeft < 0)
        GraphicsNodeLabel::finishRepaint();
    else
        GraphicsNodeLabel::startRepaint(labelPicturesLeft);
}

// ---------------------------------------------------------------------------------------
// The pictures drawn in steps

bool GraphicsView::canRepaintInSteps() const
{
    return m_scene && m_layerEnabled && m_stackEnabled && isVisible() && !viewport()->rect().isEmpty()
           && window()->backingStore() && !m_scene->getEditMode() && !m_scene->drawsForeground()
           && viewport()->devicePixelRatioF() == 1.0 && m_scene->graphicsTrackableGetAll().size() <= kMostMovingMarkers
           && !shownMovingItems(*m_scene).isEmpty();
}

void GraphicsView::repaintInSteps()
{
    const QRect port = viewport()->rect();
    if (!canRepaintInSteps()) {
        stopSteps();
        viewport()->update();
        return;
    }
    const PicturePixels pixels(1, QPoint(), port.size());
    if (pixels != m_pixels) {
        m_pixels = pixels;
        m_stack.clear();
    }
    if (!m_stepping)
        m_stepsOpaqueWas = viewport()->testAttribute(Qt::WA_OpaquePaintEvent);
    m_stepping = true;
    m_stepsDrawn.clear();
    m_stepsTransform = viewportTransform();
    m_stepsFirstRepaint = true;
    m_stepsTookMs = 0;
    m_stackFresh = false;
    fitStack();
    // The layer is taken from the pictures once they are done; the pictures are the steps'.
    markStale(port);
    m_stackStale = QRegion();
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    if (!m_stepQueued) {
        m_stepQueued = true;
        QTimer::singleShot(0, this, &GraphicsView::drawStackStep);
    }
}

void GraphicsView::drawStackStep()
{
    m_stepQueued = false;
    if (!m_stepping)
        return;
    if (viewportTransform() != m_stepsTransform || m_pixels.pictureSize() != viewport()->size() || !fitStack()) {
        stopSteps();
        return;
    }
    const QRect port = viewport()->rect();
    const QRect reach = port.adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin, kRepaintMargin);
    // The heights shared are gathered anew with the pictures.
    if (m_stepsDrawn.isEmpty())
        m_stackShares = QBitArray(kMovingHeights.size());
    QVector<QPair<QGraphicsItem *, int>> still = stillItemsOver(reach);
    // The items are looked up again at each step (one may have gone meanwhile); where those
    // drawn are no longer the first ones in the scene's order, the pictures start again.
    bool same = still.size() >= m_stepsDrawn.size();
    for (int i = 0; same && i < m_stepsDrawn.size(); ++i)
        same = still.at(i).first == m_stepsDrawn.at(i);
    if (!same) {
        m_stepsDrawn.clear();
        m_stackShares = QBitArray(kMovingHeights.size());
        still = stillItemsOver(reach);
    }
    // Labels draw themselves directly: a picture is made by a repaint of the view.
    GraphicsNodeLabel::startRepaint(0);
    int at = m_stepsDrawn.size();
    QElapsedTimer clock;
    clock.start();
    if (at == 0) {
        drawIntoStack(0, port, {}, true);
        for (int level = 1; level < m_stack.size(); ++level) {
            if (!m_stack.at(level).isNull())
                m_stack[level].fill(Qt::transparent);
        }
    }
    while (at < still.size() && clock.elapsed() < kStepMs) {
        const int until = std::min<int>(still.size(), at + kItemsPerLook);
        // Each picture takes its items in the scene's order.
        QVector<QVector<QGraphicsItem *>> byLevel(m_stack.size());
        for (; at < until; ++at) {
            byLevel[still.at(at).second].append(still.at(at).first);
            m_stepsDrawn.append(still.at(at).first);
        }
        for (int level = 0; level < byLevel.size(); ++level) {
            if (!byLevel.at(level).isEmpty())
                drawIntoStack(level, port, byLevel.at(level), false);
        }
    }
    GraphicsNodeLabel::finishRepaint();
    m_stepsTookMs += clock.elapsed();
    if (at < still.size()) {
        m_stepQueued = true;
        QTimer::singleShot(0, this, &GraphicsView::drawStackStep);
        return;
    }
    m_stepping = false;
    m_stepsDrawn.clear();
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_stepsOpaqueWas);
    m_stackFresh = true;
    viewport()->update();
    // The steps drew the whole view: what that costs spaces the scene's timed repaint, as a
    // whole repaint does.
    if (m_scene)
        m_scene->repaintTook(m_stepsTookMs);
}

void GraphicsView::noteWhileStepping(const QRegion &region)
{
    // The reload's own repaint is what the steps draw; a later one may be of a change of the
    // still part too: drawn anew in the pictures once they are done.
    if (m_stepsFirstRepaint) {
        m_stepsFirstRepaint = false;
    } else if (m_nextRepaintStill) {
        m_stackStale += region;
    } else {
        m_stackStale += unexplainedPatches(region);
    }
    m_nextRepaintStill = false;
}

void GraphicsView::stopSteps()
{
    m_stackFresh = false;
    if (!m_stepping)
        return;
    m_stepping = false;
    m_stepsDrawn.clear();
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_stepsOpaqueWas);
    markStale(viewport()->rect());
    viewport()->update();
}
