/*
 * Paints a stored draft schedule in the coordinates of the shape that shows it: the connectors
 * first, as straight arrows or loops, then the anchor dots on top. The extent and the drawing get
 * their points from the same helper, so both must be called with the same map, f and origin, or
 * the drawing can leave the extent. Lengths are divided by f, whereas pens are cosmetic and take
 * their width in pixels as it stands.
 */
#include "graphics/graphicscoverageschedule.h"

#include "graphics/graphicscoverageitem.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <QTransform>

#include <utility>

namespace {
// Index 1 for a set flag (too long, unjoined).
const QColor kColors[2] = {QColor(Qt::yellow), QColor(Qt::red)};

const QColor &colorFor(bool flag)
{
    return kColors[flag ? 1 : 0];
}

QPen cosmeticPen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCosmetic(true);
    return pen;
}

// An empty anchor list rejects every index. Both ends of a connector must pass before the schedule
// is asked for their anchors.
bool isValidIndex(const ScheduleGenerator::Schedule &schedule, int index)
{
    return index >= 0 && index < schedule.anchors.size();
}
} // namespace

void GraphicsCoverageSchedule::setDraftSchedule(ScheduleGenerator::Schedule schedule)
{
    m_draftSchedule = std::move(schedule);
}

void GraphicsCoverageSchedule::clearDraftSchedule()
{
    // The connectors refer to anchors by index, so the two lists are emptied together.
    m_draftSchedule.anchors.clear();
    m_draftSchedule.connectors.clear();
}

void GraphicsCoverageSchedule::restartDraftSchedule(QTimer &timer, bool preview)
{
    clearDraftSchedule();
    // Starting a running QTimer begins its wait anew: updates at 0, 400 and 900 ms lead to one
    // timeout, at 1900 ms.
    if (preview)
        timer.start(DraftDelayMs);
    else
        timer.stop();
}

QPointF GraphicsCoverageSchedule::anchorPoint(const ScheduleGenerator::Anchor &anchor, const GraphicsSceneMap &map,
                                              const QPointF &origin) const
{
    return GraphicsCoverageItem::toScene(map, anchor.position) - origin;
}

QRectF GraphicsCoverageSchedule::draftBoundingRect(const GraphicsSceneMap &map, double f,
                                                  const QPointF &origin) const
{
    // Without this return an empty draft would still get the margin, as a rectangle round the
    // shape's origin.
    if (m_draftSchedule.anchors.isEmpty())
        return QRectF();
    QPolygonF points;
    points.reserve(m_draftSchedule.anchors.size());
    for (const ScheduleGenerator::Anchor &anchor : m_draftSchedule.anchors)
        points.append(anchorPoint(anchor, map, origin));
    // Connectors run between the anchors; round each anchor there is at most its loop with
    // the head at its gap, and the pens.
    const double margin = (LoopRadius + ArrowSize + 2) / f;
    // At f = 2 the margin is (45 + 20 + 2) / 2 = 33.5 units on each side, which is 67 pixels on
    // the screen.
    return points.boundingRect().adjusted(-margin, -margin, margin, margin);
}

void GraphicsCoverageSchedule::drawDraftSchedule(QPainter &painter, const GraphicsSceneMap &map, double f,
                                                 const QPointF &origin) const
{
    QPen pen = cosmeticPen(Qt::black, 1);
    for (const ScheduleGenerator::Connector &connector : m_draftSchedule.connectors) {
        // A draft is a value the shape was handed; a connector pointing outside it is skipped
        // rather than read out of bounds.
        if (!isValidIndex(m_draftSchedule, connector.source) || !isValidIndex(m_draftSchedule, connector.destination))
            continue;
        // Compared by uid, not by index, so two entries for the same anchor also give a loop,
        // drawn at the source's entry.
        if (m_draftSchedule.source(connector).uid == m_draftSchedule.destination(connector).uid)
            drawCircularConnector(connector, painter, map, f, origin);
        else
            drawDirectConnector(connector, painter, map, f, origin);
    }

    // The connectors have left their own pens and brushes on the painter, so each dot sets both
    // again. Coming last, the dots cover the line starts.
    painter.setPen(pen);
    const double r = AnchorRadius / f;
    for (const ScheduleGenerator::Anchor &anchor : m_draftSchedule.anchors) {
        const QColor &color = colorFor(anchor.unlinked);
        pen.setColor(color.darker(200));
        painter.setPen(pen);
        painter.setBrush(QBrush(color));
        const QPointF p = anchorPoint(anchor, map, origin);
        painter.drawEllipse(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r));
    }
}

void GraphicsCoverageSchedule::drawDirectConnector(const ScheduleGenerator::Connector &connector, QPainter &painter,
                                                   const GraphicsSceneMap &map, double f,
                                                   const QPointF &origin) const
{
    const QPointF a = anchorPoint(m_draftSchedule.source(connector), map, origin);
    QLineF line(a, anchorPoint(m_draftSchedule.destination(connector), map, origin));
    const double length = line.length();
    // Room at the destination for its dot and the arrow head; anchors at one place keep the
    // line as it is.
    if (length > 0)
        line.setLength(length - AnchorRadius / f - ArrowSize / f);

    const QColor &color = colorFor(connector.tooLong);
    painter.setBrush(QBrush(color));
    painter.setPen(cosmeticPen(color, 2));
    painter.drawLine(line);
    // The offset puts the head's base on the end of the shortened line. With f = 2 and anchors 100
    // units apart, the line is 100 - 6 - 10 = 84 long and the tip lies at 94, on the rim of the
    // destination's dot (radius 6).
    drawArrow(painter, ArrowSize / f, line.angle(), line.p2(), QPointF(ArrowSize / f, 0), color);
}

void GraphicsCoverageSchedule::drawCircularConnector(const ScheduleGenerator::Connector &connector,
                                                     QPainter &painter, const GraphicsSceneMap &map, double f,
                                                     const QPointF &origin) const
{
    const QColor yellow(Qt::yellow);
    painter.setBrush(QBrush(yellow));
    painter.setPen(cosmeticPen(yellow, 2));

    const QPointF c = anchorPoint(m_draftSchedule.source(connector), map, origin);
    const double radius = LoopRadius / f;
    // From 125 degrees over 300 counter-clockwise: the gap is at the top.
    painter.drawArc(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 2000, 4800);
    // Turned by 35 degrees, the head's base comes to about 130 degrees on the circle, near the
    // arc's start at 125, and its tip to about 105. It thus points clockwise into the gap, which
    // runs from 65 to 125.
    drawArrow(painter, ArrowSize / f, 35, c, QPointF(0.8 * ArrowSize / f, -radius), yellow);
}

void GraphicsCoverageSchedule::drawArrow(QPainter &painter, double size, double angleDeg, const QPointF &place,
                                         const QPointF &offset, const QColor &color) const
{
    // Pointing along +x with its tip at the origin.
    QPolygonF head({QPointF(0, 0), QPointF(-size, 0.25 * size), QPointF(-size, -0.25 * size)});
    // Moved before the turn, so the offset turns with the head; place is added after it and stays
    // in the shape's coordinates.
    head.translate(offset);
    QTransform rotation;
    // QLineF::angle counts counter-clockwise, while a positive QTransform::rotate turns clockwise
    // with y pointing down, hence the minus.
    rotation.rotate(-angleDeg);
    head = rotation.map(head);
    head.translate(place);

    painter.setPen(cosmeticPen(color, 1));
    painter.drawPolygon(head, Qt::OddEvenFill);
}
