/*
 * Lays out, hit-tests, paints and describes one schedule connector. The two stored scene points
 * are the shared state: adjust() refreshes them from the markers according to the mode and places
 * the item, and shape(), boundingRect() and paint() then work relative to that position. Dragging
 * writes the loose point and runs through adjust() again. The schedule item supplies the pen's
 * colour and dash style and the tool tip, while its stored uids change only when
 * updateTDOAScheduleItem() copies them from the markers.
 */
#include "graphics/graphicsscheduleitem.h"

#include "common/clock.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsslotnumber.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Screen pixels.
constexpr double kHitWidth = 12;
constexpr double kBoundsWidth = 36;
constexpr double kLoopRadius = 45;

const QString kItemKind = QStringLiteral("item_kind");
const QString kAlive = QStringLiteral("alive");
const QString kDimension = QStringLiteral("dimension");
const QString kEdgeType = QStringLiteral("edge_type");
const QString kMargin = QStringLiteral("margin");

// The planned connector and the one on air agree.
constexpr int kKindMatched = 3;
// Seen on air (alone or matched) in the sniffer view.
constexpr int kKindPlanned = 1;

// Millimetres as metres in the shortest form ("3", "2.5"); a missing margin stays missing.
QVariant marginMetres(const QVariant &margin)
{
    // Without this test toFloat() would turn a missing margin into 0, which would read as a real
    // margin of zero metres.
    if (!margin.isValid() || margin.isNull())
        return QVariant();
    return double(margin.toFloat()) / 1000.0;
}

} // namespace

GraphicsScheduleItem::GraphicsScheduleItem(TDOAScheduleItem *item, GraphicsAnchorItem *source,
                                           GraphicsAnchorItem *destination)
    : GraphicsConnectorItem(source, destination)
    , m_scheduleItem(item)
{
    m_zNormal = int(ZValue::Schedule);
    m_zRaised = int(ZValue::ScheduleRaised);
    setZValue(m_zNormal);
    setCursor(Qt::ArrowCursor);
    // The ends are stored here but the item is not moved to them; adjustIfMoved() compares pos()
    // with the source point and so notices an item that still has to be placed.
    m_sourcePoint = source ? source->pos() : QPointF();
    m_destPoint = destination ? destination->pos() : QPointF();
    m_slotLabel = new GraphicsSlotNumber(this);
    m_slotLabel->adjust(m_scheduleItem, m_node1, m_node2);
}

GraphicsScheduleItem::~GraphicsScheduleItem()
{
    // Ownership must be given up with setOwnsScheduleItem(false) once something else holds the
    // schedule item, or it would be deleted twice.
    if (m_ownsScheduleItem)
        delete m_scheduleItem;
}

void GraphicsScheduleItem::adjust()
{
    // Must come before the points change, because boundingRect() is computed from them and the
    // scene needs the old area to erase it.
    prepareGeometryChange();
    switch (m_mode) {
    // Only the fixed end is read from its marker; copying both would pull the dragged end back. An
    // end without a marker keeps its last point.
    case DestinationLoose:
        if (m_node1)
            m_sourcePoint = m_node1->pos();
        break;
    case SourceLoose:
        if (m_node2)
            m_destPoint = m_node2->pos();
        break;
    case Attached:
        if (m_node1)
            m_sourcePoint = m_node1->pos();
        if (m_node2)
            m_destPoint = m_node2->pos();
        break;
    default:
        setPos(m_sourcePoint);
        return;
    }
    // A loop is drawn around the local origin, so while the source is dragged over the destination
    // marker the origin must be that marker, not the pointer.
    setPos(m_mode == SourceLoose && isCircle() ? m_destPoint : m_sourcePoint);
    // The constructor of the base lays the item out before the label exists.
    if (m_slotLabel)
        m_slotLabel->adjust(m_mode == Attached ? m_scheduleItem : nullptr, m_node1, m_node2);
}

void GraphicsScheduleItem::adjustIfMoved()
{
    // Exact comparison is enough, since adjust() copies the markers' positions unchanged. Any mode
    // but Attached, or a missing marker, takes the full path.
    if (m_mode != Attached || !m_node1 || !m_node2 || m_sourcePoint != m_node1->pos() || m_destPoint != m_node2->pos()
        || pos() != m_sourcePoint) {
        adjust();
        return;
    }
    m_slotLabel->adjust(m_scheduleItem, m_node1, m_node2);
}

bool GraphicsScheduleItem::isCircle() const
{
    // Equal points alone do not make a loop: two different markers at the same place still count
    // as a line.
    if (m_sourcePoint == m_destPoint && m_node1 && m_node1 == m_node2)
        return true;
    // The distance is in scene units and the limit is exclusive: with a radius of 10, a pointer 9
    // away gives a loop and one 10 away a line.
    if (m_mode == DestinationLoose && m_node1 && m_node1->pos() != m_destPoint)
        return QLineF(m_destPoint, m_node1->pos()).length() < m_node1->getRadius();
    if (m_mode == SourceLoose && m_node2 && m_node2->pos() != m_sourcePoint)
        return QLineF(m_sourcePoint, m_node2->pos()).length() < m_node2->getRadius();
    return false;
}

bool GraphicsScheduleItem::isAtRest() const
{
    // The height is compared as well as the flags, so an item still at its raised height does not
    // count as resting.
    return m_mode == Attached && !m_ownsScheduleItem && !m_hovered && !isSelected() && !hasFocus()
           && zValue() == m_zNormal && isVisible() && isEnabled() && opacity() == 1.0;
}

QPainterPath GraphicsScheduleItem::shape() const
{
    if (!inGraphicsScene())
        return QPainterPath();
    // The zoom is a divisor below, so zero or a non-finite value yields an empty shape instead of
    // infinite coordinates.
    const double k = zoom();
    if (!std::isfinite(k) || k == 0)
        return QPainterPath();
    QPainterPath path;
    if (isCircle()) {
        // Dividing by the zoom keeps the size on screen constant: at zoom 2 the radius is 22.5
        // scene units, which again covers 45 pixels.
        const double r = kLoopRadius / k;
        path.addEllipse(QPointF(0, 0), r, r);
        return stroked(path, kHitWidth);
    }
    // The path starts at (0, 0), which is the source point for a line, so the destination is given
    // as a difference.
    path.lineTo(m_destPoint - m_sourcePoint);
    return stroked(path, kHitWidth / k);
}

QRectF GraphicsScheduleItem::boundingRect() const
{
    // Outside a scene shape() is empty, so a loop has empty bounds there, whereas a line falls
    // back to zoom 1.
    if (isCircle())
        return shape().boundingRect();
    double k = inGraphicsScene() ? zoom() : 1.0;
    // The zoom only widens the margin; a broken one must not make the rectangle infinite.
    if (!std::isfinite(k) || k <= 0)
        k = 1;
    QPainterPath path;
    path.lineTo(m_destPoint - m_sourcePoint);
    // Wider than the hit area, because whatever paint() draws has to stay inside the bounds or it
    // leaves traces when the item moves.
    return stroked(path, kBoundsWidth / k).boundingRect();
}

void GraphicsScheduleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_node1 || !m_node2)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Without a current document the connector is painted as in the planned view.
    int viewMode = TDOAScheduleView::Planned;
    if (const Document *document = DocumentsManager::Instance()->getCurrentDocument())
        viewMode = document->getTDOAModel()->getScheduleView()->getMode();
    preparePainter(painter, viewMode);
    if (isCircle())
        drawCircle(painter);
    else
        drawLine(painter, m_destPoint - m_sourcePoint, m_mode == SourceLoose ? nullptr : m_node1,
                 m_mode == DestinationLoose ? nullptr : m_node2);
}

void GraphicsScheduleItem::preparePainter(QPainter *painter, int viewMode)
{
    const bool selected = isSelected();
    const double width = selected ? 4 : (m_hovered ? 3 : 2);
    const QColor base = m_scheduleItem && m_scheduleItem->getDimension() == 2 ? QColor(QColor(Qt::green).darker(200).rgb())
                                                                             : QColor(Qt::blue);
    // Without a schedule item the kind is -1, which matches neither constant and so gives red in
    // the sniffer and compare views.
    const int kind = m_scheduleItem ? m_scheduleItem->value(kItemKind).toInt() : -1;

    Qt::PenStyle style = Qt::SolidLine;
    QColor colour = base;
    // Kind 1 keeps its dimension colour in the sniffer view but turns red in the compare view;
    // kind 3 keeps it in both and differs only in dashes. The live view dots every connector
    // whatever its kind.
    switch (viewMode) {
    case TDOAScheduleView::Sniffer:
        if (kind == kKindPlanned || kind == kKindMatched)
            style = Qt::DashDotDotLine;
        else
            colour = Qt::red;
        break;
    case TDOAScheduleView::Compare:
        if (kind == kKindMatched)
            style = Qt::DashLine;
        else
            colour = Qt::red;
        break;
    case TDOAScheduleView::Live:
        style = Qt::DotLine;
        break;
    default:
        break;
    }

    QPen pen(QBrush(colour, Qt::SolidPattern), width, style, Qt::RoundCap, Qt::RoundJoin);
    // A cosmetic pen keeps its width in pixels at any zoom, so 2, 3 and 4 stay distinguishable.
    pen.setCosmetic(true);
    painter->setPen(pen);
    if (selected || m_hovered)
        painter->setBrush(QBrush(colour, Qt::SolidPattern));
}

QVariant GraphicsScheduleItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // A scene stacks a top-level item added later above those at the same height before it.
    static quint64 added = 0;
    // The change is reported after it happened, so scene() is null on removal and the old number
    // is kept. The counter is shared by all connectors and starts at 1, leaving 0 for one never
    // added.
    if (change == ItemSceneHasChanged && scene())
        m_stackingSerial = ++added;
    return GraphicsConnectorItem::itemChange(change, value);
}

void GraphicsScheduleItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_mode != SourceLoose && m_mode != DestinationLoose) {
        GraphicsConnectorItem::mouseMoveEvent(event);
        return;
    }
    // Announced here as well as in adjust(), because the loose point is overwritten before
    // adjust() runs and the old bounds would be lost by then.
    prepareGeometryChange();
    if (m_mode == SourceLoose)
        m_sourcePoint = event->scenePos();
    else
        m_destPoint = event->scenePos();
    adjust();
}

void GraphicsScheduleItem::updateTDOAScheduleItem()
{
    if (!m_scheduleItem)
        return;
    const Anchor *source = m_node1 ? m_node1->getAnchorData() : nullptr;
    const Anchor *destination = m_node2 ? m_node2->getAnchorData() : nullptr;
    // An end without an anchor is written as an empty uid, replacing the earlier one instead of
    // leaving it stale.
    m_scheduleItem->insert(QStringLiteral("src_uid"), source ? source->getUID() : QString());
    m_scheduleItem->insert(QStringLiteral("dst_uid"), destination ? destination->getUID() : QString());
}

QString GraphicsScheduleItem::anchorText(const QString &uid) const
{
    const Document *document = DocumentsManager::Instance()->getCurrentDocument();
    const Anchor *anchor = document ? document->getNodesModel()->findAnchorByUID(uid) : nullptr;
    if (!anchor)
        return QString();
    // Name and MAC go into rich text, so they are escaped here; tooltipRow() inserts its texts
    // unchanged.
    QString text = anchor->getName().toHtmlEscaped();
    if (const DataNode *node = anchor->getChildNode())
        text += QStringLiteral(" (") + node->getMac().toHtmlEscaped() + QLatin1Char(')');
    return text;
}

QString GraphicsScheduleItem::getToolTip() const
{
    if (!m_scheduleItem || !DocumentsManager::Instance()->getCurrentDocument())
        return QString();
    const TDOAScheduleItem &item = *m_scheduleItem;
    // The ends come from the stored uids, not from the markers, so a drag does not show here until
    // updateTDOAScheduleItem() has run. The result is bare table rows without an enclosing table.
    QString rows = tooltipRow(tr("Source"), anchorText(item.getString(QStringLiteral("src_uid"))))
                   + tooltipRow(tr("Destination"), anchorText(item.getString(QStringLiteral("dst_uid"))))
                   + tooltipRow(tr("Slot"), item.getSlot());

    const auto yesNo = [this](const QVariant &flag) -> QVariant {
        if (!flag.isValid() || flag.isNull())
            return QVariant();
        return flag.toBool() ? tr("Yes") : tr("No");
    };
    if (item.value(kItemKind).toInt() != kKindMatched) {
        // Converting to bool and float first makes the variants valid, so an absent boundary reads
        // "No" and an absent margin 0, unlike in the two-value rows below.
        rows += tooltipRow(tr("Dimension"), item.value(kDimension))
                + tooltipRow(tr("Boundary"), yesNo(QVariant(item.value(kEdgeType).toBool())))
                + tooltipRow(tr("Margin"), marginMetres(QVariant(item.value(kMargin).toFloat())));
        return rows;
    }
    // Keys missing from this map give invalid values, which the row shows as "-". A live margin of
    // 2500 against a planned 3000 reads "2.5 / 3".
    const QVariantMap alive = item.value(kAlive).toMap();
    rows += tooltipRow(tr("Dimension"), alive.value(kDimension), item.value(kDimension))
            + tooltipRow(tr("Boundary"), yesNo(alive.value(kEdgeType)), yesNo(item.value(kEdgeType)))
            + tooltipRow(tr("Margin"), marginMetres(alive.value(kMargin)), marginMetres(item.value(kMargin)));
    return rows;
}

QString GraphicsScheduleItem::toString() const
{
    if (!m_node1 || !m_node2)
        return QString();
    const Anchor *source = m_node1->getAnchorData();
    const Anchor *destination = m_node2->getAnchorData();
    return QObject::tr("Connector: '%1' -> '%2'")
        .arg(source ? source->getName() : QString(), destination ? destination->getName() : QString());
}

void GraphicsScheduleItem::setSnifferOpacity(QPainter *painter, int mode)
{
    // The comparison relies on the numeric order of the view modes: those below Live get an empty
    // map and therefore the faintest opacity.
    const QVariantMap alive = mode >= TDOAScheduleView::Live && m_scheduleItem
                                  ? m_scheduleItem->value(kAlive).toMap()
                                  : QVariantMap();
    if (alive.isEmpty()) {
        painter->setOpacity(0.1);
        return;
    }
    const qint64 ts = alive.value(QStringLiteral("ts")).toLongLong();
    const qint64 idle = Clock::currentMSecsSinceEpoch() - ts;
    const qint64 seconds = idle / 1000;
    double opacity;
    // Full strength lasts until 6000 ms, then each whole second takes off 0.06: 6 s gives 0.94, 10
    // s gives 0.7 and 20 s gives 0.1, which meets the constant used beyond. A time stamp a second
    // or more in the future is also drawn at 0.1.
    if (seconds < 0 || seconds > 20)
        opacity = 0.1;
    else if (idle < 6000)
        opacity = 1.0;
    else
        opacity = 1.0 - double(seconds - 5) * (0.9 / 15);
    Log::log(LogMessage,
             QStringLiteral("opacity = %1, ts = %2, idle = %3").arg(QString::number(opacity, 'g')).arg(ts).arg(seconds),
             QStringLiteral("setSnifferOpacity"));
    painter->setOpacity(opacity);
}

QString GraphicsScheduleItem::tooltipRow(const QString &label, const QString &text)
{
    return QStringLiteral("<tr><td>") + label + QStringLiteral(":</td><td>") + text + QStringLiteral("</td></tr>");
}

QString GraphicsScheduleItem::tooltipRow(const QString &label, const QVariant &value)
{
    return tooltipRow(label, value.toString());
}

QString GraphicsScheduleItem::tooltipRow(const QString &label, const QVariant &live, const QVariant &planned)
{
    const auto text = [](const QVariant &value) {
        return !value.isValid() || value.isNull() ? QStringLiteral("-") : value.toString();
    };
    // The raw values are compared, not their texts, and two missing ones count as equal, giving a
    // single "-".
    if (live == planned)
        return tooltipRow(label, text(live));
    return tooltipRow(label, text(live) + QStringLiteral(" / ") + text(planned));
}
