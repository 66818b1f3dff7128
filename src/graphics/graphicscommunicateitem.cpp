/*
 * Draws the link between two anchors as a bowed curve and sums up both directions in colour, dash
 * style and tool tip. getPath() is the one source of geometry for bounds, hit shape and painting,
 * measured from the first anchor, where the base class keeps the item's origin. The public lqi and
 * ts fields are read afresh at each paint and each tool tip, so writing them changes nothing on
 * screen until a repaint.
 */
#include "graphics/graphicscommunicateitem.h"

#include "common/clock.h"
#include "graphics/graphicsanchoritem.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// Scene units around the curve; the widest pen (4 device pixels) must stay inside at any zoom.
constexpr double kBoundsWidth = 10;
// Scene units too, so the band that reacts to the pointer grows on screen as the view zooms in.
constexpr double kHitWidth = 6;
// How far the curve's control points turn off the straight way, in degrees.
constexpr double kBow = 10;

} // namespace

GraphicsCommunicateItem::GraphicsCommunicateItem(GraphicsAnchorItem *node1, GraphicsAnchorItem *node2)
    : GraphicsConnectorItem(node1, node2)
{
    // The base constructor has just made the item selectable; this has to run after it.
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setZValue(ZValue::Communicate);
}

QPainterPath GraphicsCommunicateItem::getPath() const
{
    QPainterPath path;
    if (!m_node1 || !m_node2)
        return path;
    const QPointF d = farEnd();
    const QLineF line(QPointF(0, 0), d);
    const double length = line.length();
    // Both control points turn counter-clockwise from the way to the far end. For d = (300, 0)
    // they are about (98.5, -17.4) and (197, -34.7), above the straight way. A link in the
    // opposite direction therefore bows to the other side.
    const double angle = line.angle() + kBow;
    const QPointF c1 = QLineF::fromPolar(length / 3, angle).p2();
    const QPointF c2 = QLineF::fromPolar(2 * length / 3, angle).p2();
    // An empty path starts at (0, 0), the first anchor's centre.
    path.cubicTo(c1, c2, d);
    return path;
}

QRectF GraphicsCommunicateItem::boundingRect() const
{
    double width = kBoundsWidth;
    const double z = zoom();
    // Zoomed out, device pixels cover more scene units: at zoom 0.05 the width becomes 200, while
    // a 4 pixel pen covers 80. Zoomed in, it stays at 10, as it does for a zero or broken zoom.
    if (std::isfinite(z) && z > 0)
        width = qMax(width, kBoundsWidth / z);
    return stroked(getPath(), width).boundingRect();
}

QPainterPath GraphicsCommunicateItem::shape() const
{
    return stroked(getPath(), kHitWidth);
}

void GraphicsCommunicateItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!m_node1 || !m_node2)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    double width = 2;
    if (m_hovered)
        width = 4;
    else if (m_node1->isSelected() || m_node2->isSelected())
        width = 3;
    else if (option && (option->state & QStyle::State_Selected))
        width = 3;
    QPen pen = painter->pen();
    pen.setWidthF(width);
    pen.setCosmetic(true);
    pen.setColor(getColor());
    pen.setStyle(getStyle());
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(getPath());
}

QColor GraphicsCommunicateItem::getColor() const
{
    // A missing second direction is left out, not averaged as 0: lqi1 = 90 alone stays 90 and
    // green, where 45 would be yellow.
    const double mean = lqi2 != 0 ? (lqi1 + lqi2) * 0.5 : lqi1;
    if (mean < 20)
        return QColor(Qt::red);
    if (mean < 80)
        return QColor(255, 200, 15);
    return QColor(Qt::green).darker(200);
}

Qt::PenStyle GraphicsCommunicateItem::getStyle() const
{
    return lqi1 != 0 && lqi2 != 0 ? Qt::SolidLine : Qt::DashLine;
}

QString GraphicsCommunicateItem::getMean() const
{
    if (lqi1 != 0 && lqi2 == 0)
        return QString::number(lqi1, 'g', 6);
    if (lqi1 == 0 && lqi2 != 0)
        return QString::number(lqi2, 'g', 6);
    // Reached with both values set or both 0: 70 and 85 give "77.5", two zeros give "-".
    const double mean = (lqi1 + lqi2) * 0.5;
    return mean != 0 ? QString::number(mean, 'g', 6) : QStringLiteral("-");
}

QString GraphicsCommunicateItem::lqi2string(double value) const
{
    return value == 0 ? QStringLiteral("-") : QString::number(value, 'g', 6);
}

QString GraphicsCommunicateItem::ts2string(unsigned long long ts) const
{
    if (ts == 0)
        return QStringLiteral("-");
    // A clock before the epoch is raised to 0, since a negative value would wrap to a huge
    // unsigned one.
    const unsigned long long now = static_cast<unsigned long long>(qMax<qint64>(0, Clock::currentSecsSinceEpoch()));
    // Tested before subtracting, because the unsigned difference would wrap for a report time
    // ahead of the clock.
    const unsigned long long s = ts > now ? 0 : now - ts;
    // The limits are strict and the division drops the rest: 60 s gives "60s", 61 s "1m", 3600 s
    // "60m", 7199 s "1h".
    if (s > 86400)
        return QStringLiteral("%1d").arg(s / 86400);
    if (s > 3600)
        return QStringLiteral("%1h").arg(s / 3600);
    if (s > 60)
        return QStringLiteral("%1m").arg(s / 60);
    return QStringLiteral("%1s").arg(s);
}

QString GraphicsCommunicateItem::tooltipRow(const QString &label, const QString &value) const
{
    // Four cells, like the two-value row, with the value in the gap column so that it stands
    // between the two directions. Values go in as markup, so callers escape text first.
    return QStringLiteral("<tr><td align=\"right\"><b>") + label + QStringLiteral(":</b></td><td></td><td align=\"center\">")
           + value + QStringLiteral("</td><td></td></tr>");
}

QString GraphicsCommunicateItem::tooltipRow(const QString &label, const QString &first, const QString &second) const
{
    return QStringLiteral("<tr><td align=\"right\"><b>") + label + QStringLiteral(":</b></td><td align=\"center\">")
           + first + QStringLiteral("</td><td></td><td align=\"center\">") + second + QStringLiteral("</td></tr>");
}

QString GraphicsCommunicateItem::getToolTip() const
{
    if (!m_node1 || !m_node2)
        return QString();
    return tooltipRow(tr("MAC"), m_node1->getMac().toHtmlEscaped(), m_node2->getMac().toHtmlEscaped())
           + tooltipRow(tr("LQI"), lqi2string(lqi1), lqi2string(lqi2)) + tooltipRow(tr("Mean"), getMean())
           + tooltipRow(tr("Elapse"), ts2string(ts1), ts2string(ts2));
}
