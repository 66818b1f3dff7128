// The floor-plan scene's labels: where markers crowd, which of their labels show.

#include "graphics/graphicsscene.h"

#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsnodelabel.h"

#include <QGraphicsTextItem>
#include <QHash>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// The side of the cells (view pixels) the labels shown are filed in while the others are
// tried against them: about a label's width, so that a label meets a few cells.
constexpr double kCellPixels = 96;

struct Candidate
{
    GraphicsNodeLabel *label = nullptr;
    QRectF rect; // in the scene
    // 0 selected, 1 highlighted, 2 any other.
    int rank = 2;
    quint64 changedAt = 0;
    quint64 madeAt = 0;
};

// The labels shown so far, by the cells of the view's pixels they reach.
class ShownLabels
{
public:
    explicit ShownLabels(double cellSize)
        : m_cell(cellSize)
    {
    }

    // Whether the rectangle covers none of the rectangles kept; kept when it covers none.
    bool keepIfFree(const QRectF &rect)
    {
        const Span span = spanOf(rect);
        for (qint64 x = span.left; x <= span.right; ++x) {
            for (qint64 y = span.top; y <= span.bottom; ++y) {
                const auto found = m_cells.constFind(key(x, y));
                if (found == m_cells.constEnd())
                    continue;
                for (const int kept : found.value()) {
                    if (m_rects.at(kept).intersects(rect))
                        return false;
                }
            }
        }
        const int index = m_rects.size();
        m_rects.append(rect);
        for (qint64 x = span.left; x <= span.right; ++x) {
            for (qint64 y = span.top; y <= span.bottom; ++y)
                m_cells[key(x, y)].append(index);
        }
        return true;
    }

private:
    struct Span
    {
        qint64 left, top, right, bottom;
    };
    Span spanOf(const QRectF &rect) const
    {
        return {qint64(std::floor(rect.left() / m_cell)), qint64(std::floor(rect.top() / m_cell)),
                qint64(std::floor(rect.right() / m_cell)), qint64(std::floor(rect.bottom() / m_cell))};
    }
    static quint64 key(qint64 x, qint64 y) { return (quint64(x) << 32) ^ quint64(quint32(y)); }

    double m_cell;
    QVector<QRectF> m_rects;
    QHash<quint64, QVector<int>> m_cells;
};

} // namespace

void GraphicsScene::labelsChanged(const QGraphicsItem *item)
{
    // The moving part's labels always show: its changes choose nothing. During the scene's
    // own destruction the items' scene is no plan's any longer.
    if (!item || isMovingItem(item))
        return;
    if (auto *owner = qobject_cast<GraphicsScene *>(item->scene()))
        owner->labelsChanged();
}

void GraphicsScene::labelsChanged()
{
    m_labelsDue = true;
    if (m_labelsQueued)
        return;
    m_labelsQueued = true;
    // Chosen once for all the changes of a turn of the event loop, before the repaint they ask
    // for (which chooses first where it comes sooner).
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_labelsQueued = false;
            thinLabels();
        },
        Qt::QueuedConnection);
}

void GraphicsScene::thinLabels()
{
    if (!m_labelsDue)
        return;
    m_labelsDue = false;
    QVector<Candidate> candidates;
    QVector<GraphicsNodeLabel *> always;
    for (QGraphicsItem *item : unorderedItems()) {
        if (item->type() != QGraphicsTextItem::Type)
            continue;
        auto *label = dynamic_cast<GraphicsNodeLabel *>(item);
        if (!label)
            continue;
        const auto *marker = dynamic_cast<const GraphicsNodeBaseItem *>(label->parentItem());
        if (!marker || isMovingItem(marker)) {
            always.append(label);
            continue;
        }
        Candidate candidate;
        candidate.label = label;
        candidate.rect = label->mapRectToScene(label->boundingRect());
        candidate.rank = marker->isSelected() ? 0 : (marker->getRadiusType() != GraphicsNodeBaseItem::RadiusNormal ? 1 : 2);
        candidate.changedAt = label->changedAt();
        candidate.madeAt = label->madeAt();
        candidates.append(candidate);
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.changedAt != b.changedAt)
            return a.changedAt > b.changedAt;
        return a.madeAt < b.madeAt;
    });
    // The labels keep their size on the screen: compared in the scene, they are as far apart
    // as the view shows them, cells of a size on the screen holding a few each.
    const double zoom = std::isfinite(m_viewScale) && m_viewScale > 0 ? m_viewScale : 1.0;
    ShownLabels shown(kCellPixels / zoom);
    for (const Candidate &candidate : qAsConst(candidates)) {
        // A marker hidden shows no label, wherever its label would be.
        const bool markerShown = candidate.label->parentItem()->isVisible();
        candidate.label->setThinned(markerShown && !shown.keepIfFree(candidate.rect));
    }
    for (GraphicsNodeLabel *label : qAsConst(always))
        label->setThinned(false);
}
