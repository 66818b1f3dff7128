// GraphicsView's drawing of the plan: the background, the items (the anchor markers drawn
// together, each look once at each place it shows), the foreground and the rubber band.
#include "graphics/graphicsview.h"

#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/itemtype.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QStyleOptionRubberBand>
#include <private/qgraphicsitem_p.h>
#include <private/qgraphicsscene_p.h>
#include <private/qgraphicssceneindex_p.h>
#include <private/qgraphicsview_p.h>
#include <private/qobject_p.h>

#include <algorithm>

namespace {

QGraphicsViewPrivate *viewPrivate(QGraphicsView *view)
{
    return static_cast<QGraphicsViewPrivate *>(QObjectPrivate::get(view));
}

QGraphicsScenePrivate *scenePrivate(QGraphicsScene *scene)
{
    return static_cast<QGraphicsScenePrivate *>(QObjectPrivate::get(scene));
}

// Qt repaints an item over its bounding rectangle and this many pixels round it, for smoothing.
constexpr int kRepaintMargin = 2;

// A marker of the band drawn: its look at its place (device pixels).
struct Placed
{
    GraphicsAnchorItem::Look look;
    QPoint at;
};

} // namespace

void GraphicsView::drawPlan(QPainter *painter, const QRegion &region)
{
    QGraphicsViewPrivate *d = viewPrivate(this);
    // What the items read of the repaint through their option, as in a repaint of Qt's own.
    d->exposedRegion = region;
    const QRectF exposedSceneRect = mapToScene(region.boundingRect()).boundingRect();
    painter->setRenderHints(painter->renderHints(), false);
    painter->setRenderHints(renderHints(), true);
    const QTransform view = viewportTransform();
    painter->setWorldTransform(view);
    painter->save();
    drawBackground(painter, exposedSceneRect);
    painter->restore();
    if (m_scene)
        drawItemsOver(painter, region, view);
    painter->setOpacity(1.0);
    painter->setWorldTransform(view);
    drawForeground(painter, exposedSceneRect);
    const QRect band = d->rubberBandRect;
    if (d->rubberBanding && !band.isEmpty()) {
        painter->save();
        painter->setWorldTransform(QTransform());
        QStyleOptionRubberBand option;
        option.initFrom(viewport());
        option.rect = band;
        option.shape = QRubberBand::Rectangle;
        QStyleHintReturnMask mask;
        if (viewport()->style()->styleHint(QStyle::SH_RubberBand_Mask, &option, viewport(), &mask))
            painter->setClipRegion(mask.region, Qt::IntersectClip);
        viewport()->style()->drawControl(QStyle::CE_RubberBand, &option, painter, viewport());
        painter->restore();
    }
    d->exposedRegion = QRegion();
}

QVector<QGraphicsItem *> GraphicsView::topLevelItemsOver(const QRegion &region) const
{
    // The scene keeps no spatial index (GraphicsScene's constructor): every top-level item, each
    // drawn where it meets the region (drawAnchorBand, and Qt's drawing of the others, test
    // that). Taken unsorted: the stacking order is sorted below from a copy of what it is sorted
    // by, in a fraction of the time thousands of items take to sort themselves.
    const QGraphicsSceneIndex *index = scenePrivate(m_scene)->index;
    const QRectF exposed = mapToScene(region.boundingRect()).boundingRect();
    const QList<QGraphicsItem *> found = index->estimateTopLevelItems(exposed, Qt::SortOrder(-1));
    // The stacking order of top-level items, as Qt's repaint sorts them (qt_notclosestLeaf).
    struct Stacked
    {
        bool behind;
        qreal z;
        int sibling;
        QGraphicsItem *item;
        bool operator<(const Stacked &other) const
        {
            if (behind != other.behind)
                return behind;
            if (z != other.z)
                return z < other.z;
            return sibling < other.sibling;
        }
    };
    QVector<Stacked> stacked;
    stacked.reserve(found.size());
    for (QGraphicsItem *item : qAsConst(found)) {
        const QGraphicsItemPrivate *d = QGraphicsItemPrivate::get(item);
        stacked.append({bool(d->flags & QGraphicsItem::ItemStacksBehindParent), d->z, d->siblingIndex, item});
    }
    std::sort(stacked.begin(), stacked.end());
    QVector<QGraphicsItem *> items;
    items.reserve(stacked.size());
    for (const Stacked &entry : qAsConst(stacked))
        items.append(entry.item);
    return items;
}

void GraphicsView::drawItemsOver(QPainter *painter, const QRegion &region, const QTransform &view)
{
    QGraphicsScenePrivate *scene = scenePrivate(m_scene);
    // What Qt's own repaint does first: the items added are polished, and a whole update of the
    // scene is over once the view is drawn.
    if (!scene->unpolishedItems.isEmpty())
        QMetaObject::invokeMethod(m_scene, "_q_polishItems", Qt::DirectConnection);
    scene->updateAll = false;

    // The anchor markers of the plan, at their own height, are drawn together where the items
    // of that height are (the others of it just after them): each look once at each place,
    // then their labels over them.
    const QVector<QGraphicsItem *> items = topLevelItemsOver(region);
    QVector<QGraphicsItem *> run;
    QVector<GraphicsAnchorItem *> band;
    const auto flush = [&] {
        painter->setWorldTransform(view);
        m_scene->drawTopLevelItems(painter, run, viewport());
        run.clear();
    };
    int i = 0;
    for (; i < items.size() && items.at(i)->zValue() < ZValue::Anchor; ++i)
        run.append(items.at(i));
    flush();
    QVector<QGraphicsItem *> sameHeight;
    for (; i < items.size() && items.at(i)->zValue() == ZValue::Anchor; ++i) {
        QGraphicsItem *item = items.at(i);
        if (item->type() == AnchorItemType)
            band.append(static_cast<GraphicsAnchorItem *>(item));
        else
            sameHeight.append(item);
    }
    drawAnchorBand(painter, band, region, view);
    run = sameHeight;
    for (; i < items.size(); ++i)
        run.append(items.at(i));
    flush();
}

void GraphicsView::drawAnchorBand(QPainter *painter, const QVector<GraphicsAnchorItem *> &band, const QRegion &region,
                                  const QTransform &view)
{
    if (band.isEmpty())
        return;
    QWidget *port = viewport();
    painter->save();
    painter->setWorldTransform(QTransform());
    // The device's own part of the painter's transform (its pixel ratio, the viewport's place).
    const QTransform toDevice = painter->deviceTransform();
    struct Entry
    {
        GraphicsAnchorItem *marker = nullptr;
        QTransform toView;
        Placed placed;
        qreal opacity = 1;
        // Drawn through the item's own paint (an underlay, a fading) rather than by its look.
        bool own = false;
        bool drawn = false;
    };
    QVector<Entry> entries;
    entries.reserve(band.size());
    const GraphicsAnchorItem::LookContext context = GraphicsAnchorItem::lookContext();
    for (GraphicsAnchorItem *marker : band) {
        QGraphicsItemPrivate *item = QGraphicsItemPrivate::get(marker);
        Entry entry;
        entry.marker = marker;
        entry.opacity = marker->effectiveOpacity();
        if (!item->visible || entry.opacity <= 0)
            continue;
        entry.toView = marker->deviceTransform(view);
        // Where Qt notes the item drawn in this view: a change of it repaints there.
        const QRect placed =
            entry.toView.mapRect(marker->boundingRect()).toAlignedRect().adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin, kRepaintMargin);
        item->paintedViewBoundingRects.insert(port, placed);
        if (region.intersects(placed)) {
            entry.drawn = true;
            entry.own = entry.opacity < 1 || marker->hasUnderlay();
            if (!entry.own) {
                entry.placed.look = marker->lookForPaint(marker->isSelected(), context);
                const QPointF centre = toDevice.map(entry.toView.map(QPointF(0, 0)));
                entry.placed.at = QPoint(qRound(centre.x()), qRound(centre.y()));
            }
        }
        entries.append(entry);
    }
    // Markers piled on one place with one look draw the same pixels: the topmost of them is
    // drawn, where it stands among the others. Looked up by place first: looks are compared
    // only where places meet.
    QHash<quint64, int> topmostAt;
    QVector<int> nextBelow(entries.size(), -1);
    for (int i = entries.size() - 1; i >= 0; --i) {
        Entry &entry = entries[i];
        if (!entry.drawn || entry.own)
            continue;
        const quint64 place = quint64(quint32(entry.placed.at.x())) << 32 | quint32(entry.placed.at.y());
        const auto found = topmostAt.find(place);
        if (found == topmostAt.end()) {
            topmostAt.insert(place, i);
            continue;
        }
        for (int above = found.value(); above >= 0; above = nextBelow.at(above)) {
            if (entries.at(above).placed.look == entry.placed.look) {
                entry.drawn = false;
                break;
            }
        }
        if (entry.drawn) {
            nextBelow[i] = found.value();
            found.value() = i;
        }
    }
    QStyleOptionGraphicsItem option;
    const int dpi = painter->device()->logicalDpiY();
    for (const Entry &entry : qAsConst(entries)) {
        if (!entry.drawn)
            continue;
        painter->setWorldTransform(entry.toView);
        if (entry.own) {
            painter->save();
            painter->setOpacity(entry.opacity);
            option.state = entry.marker->isSelected() ? QStyle::State_Selected : QStyle::State_None;
            option.rect = entry.marker->boundingRect().toRect();
            option.exposedRect = entry.marker->boundingRect();
            entry.marker->paint(painter, &option, port);
            painter->restore();
        } else {
            painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            GraphicsAnchorItem::drawLookAt(painter, entry.placed.look, entry.placed.at, dpi);
        }
    }
    // The labels over the markers: where they crowd, the scene shows those that cover no other
    // (GraphicsScene::thinLabels).
    for (const Entry &entry : qAsConst(entries)) {
        GraphicsNodeLabel *label = entry.marker->getLabel();
        if (!label || !QGraphicsItemPrivate::get(label)->visible)
            continue;
        const QTransform toView = label->deviceTransform(view);
        const QRect placed =
            toView.mapRect(label->boundingRect()).toAlignedRect().adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin, kRepaintMargin);
        QGraphicsItemPrivate::get(label)->paintedViewBoundingRects.insert(port, placed);
        if (!region.intersects(placed))
            continue;
        painter->save();
        painter->setWorldTransform(toView);
        painter->setOpacity(label->effectiveOpacity());
        option.state = QStyle::State_None;
        option.rect = label->boundingRect().toRect();
        option.exposedRect = label->boundingRect();
        label->paint(painter, &option, port);
        painter->restore();
    }
    painter->restore();
}
