// GraphicsView's paint layer: a kept picture of the plan without its moving part, so that a
// repaint while tags move draws only where they are.
#include "graphics/graphicsview.h"

#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <qpa/qplatformpixmap.h>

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

// Beyond this many moving markers a repaint draws most of the plan anyway: no layer.
constexpr int kMostMovingMarkers = 200;
// The view repaints an item over its bounding rectangle and two pixels round it for
// smoothing; one more for rounding.
constexpr int kRepaintMargin = 3;
// A trace is covered in pieces this long along each of its segments (pixels).
constexpr double kTracePiece = 16;
} // namespace

void GraphicsView::setPaintLayerEnabled(bool on)
{
    if (on == m_layerEnabled)
        return;
    m_layerEnabled = on;
    m_layer = QImage();
    m_layerStale = QRegion();
    m_movingWere = QRegion();
    viewport()->update();
}

void GraphicsView::noteMovingPlace(const QGraphicsItem *item)
{
    if (m_layerEnabled && item)
        m_movingWere += placeOf(item->topLevelItem(), false, viewportTransform());
}

void GraphicsView::invalidatePaintLayer(bool whole)
{
    if (whole)
        m_layerStale = QRegion(viewport()->rect());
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
    return places & viewport()->rect();
}

bool GraphicsView::paintLayered(const QRegion &region, bool *wholeCost)
{
    if (!m_layerEnabled || !m_scene)
        return false;
    const QRect port = viewport()->rect();
    if (m_scene->graphicsTrackableGetAll().size() > kMostMovingMarkers) {
        m_layerStale = port;
        return false;
    }
    ClippableTarget target;
    const QImage *device = clippableTarget(region, &target) ? shownPixels(target.device) : nullptr;
    if (!device || !device->rect().contains(port.translated(target.offset))) {
        m_layerStale += region;
        return false;
    }
    if (m_layer.size() != port.size() || m_layer.format() != device->format()) {
        m_layer = QImage(port.size(), device->format());
        m_layerStale = port;
    }
    const QTransform transform = viewportTransform();
    if (transform != m_layerTransform) {
        m_layerTransform = transform;
        m_layerStale = port;
    }

    // A repaint the moving part does not wholly explain (its places now and those it left)
    // is of something still too. Changes of the still part within those places come by input
    // or through the scene (m_nextRepaintStill): the layer is drawn anew over all the repaint.
    if (m_nextRepaintStill) {
        m_layerStale += region;
    } else {
        // A change is one rectangle of the repaint, so it lies within one patch of it (what
        // lies near together): the patch is drawn anew wherever some of it is unexplained.
        const QRegion unexplained = region.subtracted(m_movingWere | movingPlaces(false));
        if (!unexplained.isEmpty()) {
            for (const QRegion &patch : patchesOf(region)) {
                if (patch.intersects(unexplained))
                    m_layerStale += patch;
            }
        }
    }
    m_nextRepaintStill = false;

    // Where the moving part paints, the view draws as ever; elsewhere the plan shows what the
    // layer holds, once the layer is up to date there.
    const QRegion live = movingPlaces(true) & region;
    const QRegion fromLayer = region.subtracted(live);
    const QRegion fill = m_layerStale & fromLayer;
    const QRegion kept = fromLayer.subtracted(fill);
    if (!kept.isEmpty()) {
        QPainter painter(viewport());
        for (const QRect &rect : kept)
            painter.drawImage(rect.topLeft(), m_layer, rect);
    }
    const QRegion drawn = live | fill;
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
        QPainter keep(&m_layer);
        keep.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &rect : fill)
            keep.drawImage(rect.topLeft(), *device, rect.translated(target.offset));
        m_layerStale -= fill;
    }
    qint64 filled = 0;
    for (const QRect &rect : fill)
        filled += area(rect);
    *wholeCost = 2 * filled > area(port);
    return true;
}
