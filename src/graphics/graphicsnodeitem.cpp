/*
 * Adds to the base marker a stacking height that follows selection and a translucent disc coloured
 * by link quality. On a selection change the heights are settled first, then the base class
 * handles radius, label and regrouping. The disc is painted from what calcDebugInfo last stored;
 * that method asks for no repaint itself.
 */
#include "graphics/graphicsnodeitem.h"

#include "common/clock.h"
#include "document/iproperties.h"
#include "graphics/itemtype.h"

#include <QGraphicsScene>
#include <QPainter>

#include <climits>

namespace {

const QString kDebugInfo = QStringLiteral("debug_info");
const QString kIdle = QStringLiteral("idle");
const QString kLqi = QStringLiteral("lqi");
const QString kTs = QStringLiteral("ts");

} // namespace

GraphicsNodeItem::GraphicsNodeItem(GraphicsSceneMap *map, IProperties *data)
    : m_map(map)
    , m_data(data)
{
}

QVariant GraphicsNodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        if (value.toBool()) {
            if (QGraphicsScene *owner = scene()) {
                // Reads every item of the scene, so each selection costs one pass over the plan.
                const QList<QGraphicsItem *> items = owner->items(Qt::DescendingOrder);
                for (QGraphicsItem *item : items) {
                    // The exact comparison of heights works because raising a marker assigns this
                    // same constant.
                    if (item == this || (item->type() != AnchorItemType && item->type() != TrackItemType)
                        || item->zValue() != ZValue::NodeRaised)
                        continue;
                    if (auto *other = dynamic_cast<GraphicsNodeItem *>(item))
                        other->setZValue(other->restingZ());
                }
            }
            setZValue(ZValue::NodeRaised);
        } else {
            setZValue(restingZ());
        }
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneHasChanged) {
        // The overlap list of the tool tip reads every item of the scene.
        m_deferToolTip = true;
        const QVariant result = GraphicsNodeBaseItem::itemChange(change, value);
        // Reset at once, so that a later selection change builds the tool tip directly.
        m_deferToolTip = false;
        return result;
    }
    return GraphicsNodeBaseItem::itemChange(change, value);
}

double GraphicsNodeItem::restingZ() const
{
    return ZValue::Anchor;
}

void GraphicsNodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    drawDebug(painter, option);
    GraphicsNodeBaseItem::paint(painter, option, widget);
}

QVariant GraphicsNodeItem::batteryCharge() const
{
    return QVariant();
}

double GraphicsNodeItem::nodeOpacity() const
{
    return 1.0;
}

void GraphicsNodeItem::refresh()
{
}

void GraphicsNodeItem::drawDebug(QPainter *painter, const QStyleOptionGraphicsItem *)
{
    if (m_debugInfo.isEmpty())
        return;
    // Without a stored "lqi" the lookup yields 0, which gives the white disc.
    const QColor color = getLqiColor(m_debugInfo.value(kLqi).toInt());
    // The marker is drawn next with the painter's current pen and brush, so the disc's must not
    // stay set.
    painter->save();
    painter->setBrush(QBrush(color, Qt::SolidPattern));
    painter->setPen(QPen(outlineColor(color), 2, Qt::SolidLine));
    painter->drawEllipse(QRectF(-40, -40, 80, 80));
    painter->restore();
}

void GraphicsNodeItem::calcDebugInfo(IProperties *data)
{
    m_debugInfo.clear();
    if (!data || !data->contains(kDebugInfo))
        return;
    const QVariantHash info = data->value(kDebugInfo).toHash();
    const qint64 ts = info.value(kTs).toLongLong();
    // Stays -1 unless "ts" is positive. A stamp 3500 ms old gives 3500 / 1000 = 3; bounding in 64
    // bits keeps the conversion to int from overflowing.
    int idle = -1;
    // A stamp ahead of this machine's clock is an age of 0, not a negative one.
    if (ts >= 1)
        idle = int(qBound<qint64>(0, (Clock::currentMSecsSinceEpoch() - ts) / 1000, INT_MAX));
    m_debugInfo.insert(kIdle, idle);
    // A missing, zero or negative value stores no key, rather than leaving one that looks
    // measured.
    const int lqi = info.contains(kLqi) ? info.value(kLqi).toInt() : -1;
    if (lqi > 0)
        m_debugInfo.insert(kLqi, lqi);
}

QColor GraphicsNodeItem::getLqiColor(int lqi)
{
    // Tested from the top down: 80 fails here and turns yellow, 20 fails the next test too and
    // turns red.
    if (lqi > 80)
        return QColor(0, 255, 0, 90);
    if (lqi > 20)
        return QColor(255, 255, 0, 90);
    if (lqi > 0)
        return QColor(255, 0, 0, 90);
    return QColor(255, 255, 255, 90);
}

QColor GraphicsNodeItem::outlineColor(const QColor &fill)
{
    QColor outline = fill;
    // An alpha of 90 becomes 180; the cap matters from 128 up, where doubling would pass 255.
    // Darkening by 200 then halves the brightness, so full green 255 ends near 127.
    outline.setAlpha(qMin(255, fill.alpha() * 2));
    return outline.darker(200);
}
