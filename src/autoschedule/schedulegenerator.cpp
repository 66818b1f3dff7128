/*
 * Picks the anchors a coverage layer concerns and pairs them into proposed connectors. The
 * overloads taking only a layer fetch candidates from the current document and hand them to the
 * overloads that touch no document. For a corridor, anchors are filtered by the polygon, turned
 * together with it and sorted by X; columns are then cut off the front, sorted by Y and chained.
 * Cutting relies on the X order and chaining on the Y order. Turned positions live in a working
 * list pointing back into the draft's anchors, whose indexes the connectors store.
 */
#include "autoschedule/schedulegenerator.h"

#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/plangeometry.h"

#include <QLineF>
#include <QPolygon>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

using Int128 = __int128;

// The z component of the cross product of two integer vectors, exact.
Int128 cross(qint64 ax, qint64 ay, qint64 bx, qint64 by)
{
    // Widened before multiplying: differences of two int coordinates need up to 33 bits, so a
    // product can exceed 64 bits.
    return Int128(ax) * by - Int128(ay) * bx;
}

// Whether segment p1-p2 and segment q1-q2 meet within both, end points included, computed
// exactly. Parallel (also collinear) segments never meet, as with QLineF::intersects.
bool segmentsMeet(const QPoint &p1, const QPoint &p2, const QPoint &q1, const QPoint &q2)
{
    // Disjoint boxes cannot meet; most edges of a long corridor end here.
    if (std::max(p1.x(), p2.x()) < std::min(q1.x(), q2.x()) || std::max(q1.x(), q2.x()) < std::min(p1.x(), p2.x())
        || std::max(p1.y(), p2.y()) < std::min(q1.y(), q2.y()) || std::max(q1.y(), q2.y()) < std::min(p1.y(), p2.y()))
        return false;
    // Each coordinate is widened before the subtraction, because the difference of two ints can
    // overflow an int.
    const qint64 ax = qint64(p2.x()) - p1.x(), ay = qint64(p2.y()) - p1.y();
    const qint64 ex = qint64(q2.x()) - q1.x(), ey = qint64(q2.y()) - q1.y();
    const qint64 wx = qint64(q1.x()) - p1.x(), wy = qint64(q1.y()) - p1.y();
    Int128 denominator = cross(ax, ay, ex, ey);
    // Zero also when either segment has no length, so two anchors at the same point meet no edge.
    if (denominator == 0)
        return false;
    // p1 + t·a = q1 + s·e with t = (w × e) / (a × e) and s = (w × a) / (a × e).
    Int128 t = cross(wx, wy, ex, ey);
    Int128 s = cross(wx, wy, ax, ay);
    // Making the denominator positive lets the range test below work without dividing. For
    // (0,0)-(10,0) and (5,5)-(5,-5) the values are -100, t = -50, s = -50; flipped they are 100,
    // 50, 50, so the segments meet halfway along both.
    if (denominator < 0) {
        denominator = -denominator;
        t = -t;
        s = -s;
    }
    return t >= 0 && t <= denominator && s >= 0 && s <= denominator;
}

bool meetsZone(const QPoint &a, const QPoint &b, const QList<QPoint> &zone)
{
    // Starting at 1 pairs each point with its predecessor, so an empty or single-point zone has no
    // edge and gives false.
    for (int i = 1; i < zone.size(); ++i) {
        if (segmentsMeet(a, b, zone.at(i - 1), zone.at(i)))
            return true;
    }
    return false;
}

bool isWholePoint(const QPointF &point)
{
    // NaN fails the floor comparison and infinities fail the limit, so only finite whole
    // coordinates within the limit take the integer path in crossBorder.
    const double limit = double(PlanGeometry::MaxCoordinateMm);
    return std::floor(point.x()) == point.x() && std::floor(point.y()) == point.y() && std::fabs(point.x()) <= limit
        && std::fabs(point.y()) <= limit;
}

QPoint roundedPoint(double x, double y)
{
    return QPoint(PlanGeometry::roundHalfUp(x), PlanGeometry::roundHalfUp(y));
}

const Document *documentOrCurrent(const Document *document)
{
    // The result can still be null when there is no current document, so callers check it before
    // use.
    return document ? document : DocumentsManager::Instance()->getCurrentDocument();
}

} // namespace

ScheduleGenerator::Schedule ScheduleGenerator::generate0DSchedule(const CoverageLayer &layer)
{
    return generate0DSchedule(layer, getSublocationAnchors(layer.getAreaUID()));
}

ScheduleGenerator::Schedule ScheduleGenerator::generate1DSchedule(const CoverageLayer &layer)
{
    // The document is resolved once, so that the anchors and the length limit come from the same
    // one.
    const Document *document = documentOrCurrent(nullptr);
    if (!document)
        return {};
    return generate1DSchedule(layer, getSublocationAnchors(layer.getAreaUID(), document),
                              document->getCoverageModel()->getMaxConnectorLength1D());
}

ScheduleGenerator::Schedule ScheduleGenerator::generate2DSchedule(const CoverageLayer &layer)
{
    return generate2DSchedule(layer, getSublocationAnchors(layer.getAreaUID()));
}

ScheduleGenerator::Schedule ScheduleGenerator::generate0DSchedule(const CoverageLayer &layer,
                                                                  const QList<Anchor> &candidates)
{
    Schedule draft;
    const QList<QPoint> zone = layer.getPositions();
    if (zone.isEmpty() || candidates.isEmpty())
        return draft;
    // For a circle only the first position counts: it is the centre.
    const QPointF centre = zone.first();
    const double radius = layer.getRadius();
    int chosen = -1;
    double chosenDistance = 0.0;
    for (int i = 0; i < candidates.size(); ++i) {
        const double distance = QLineF(centre, candidates.at(i).position).length();
        // An anchor exactly on the radius qualifies, and the strict comparison keeps the earlier
        // of two equals. With radius 500 and distances 900, 400, 400, the second anchor is chosen.
        if (distance <= radius && (chosen < 0 || distance < chosenDistance)) {
            chosen = i;
            chosenDistance = distance;
        }
    }
    if (chosen < 0)
        return draft;
    Anchor anchor = candidates.at(chosen);
    anchor.unlinked = false;
    draft.anchors.append(anchor);
    // The draft holds just the chosen anchor, so both ends are index 0, and a link of no length
    // cannot be too long.
    draft.connectors.append(Connector{0, 0, false});
    return draft;
}

ScheduleGenerator::Schedule ScheduleGenerator::generate1DSchedule(const CoverageLayer &layer,
                                                                  const QList<Anchor> &candidates, int maxLength)
{
    Schedule draft;
    const QList<QPoint> zone = layer.getPositions();
    draft.anchors = getAnchorsWithinZone(candidates, zone);
    // Works on the draft's own filtered list, not on candidates: the indexes refer to it and its
    // unlinked flags are cleared in place. Anchors that get no connector stay in the draft as
    // unlinked.
    draft.connectors = generate1DConnectors(draft.anchors, layer.getAngle(), layer.getMargin(), maxLength, zone);
    return draft;
}

ScheduleGenerator::Schedule ScheduleGenerator::generate2DSchedule(const CoverageLayer &layer,
                                                                  const QList<Anchor> &candidates)
{
    Schedule draft;
    draft.anchors = getAnchorsWithinZone(candidates, layer.getPositions());
    return draft;
}

QList<ScheduleGenerator::Anchor> ScheduleGenerator::getSublocationAnchors(const QString &areaUid,
                                                                          const Document *document)
{
    QList<Anchor> result;
    document = documentOrCurrent(document);
    if (!document)
        return result;
    const QList<::Anchor *> anchors = document->getNodesModel()->getAnchors(QSet<QString>{areaUid});
    result.reserve(anchors.size());
    for (const ::Anchor *anchor : anchors) {
        const QPointF position = anchor->getPosition();
        result.append(Anchor{anchor->getUID(), roundedPoint(position.x(), position.y()), true});
    }
    return result;
}

QList<ScheduleGenerator::Anchor> ScheduleGenerator::getAnchorsWithinZone(const QList<Anchor> &anchors,
                                                                         const QList<QPoint> &zone)
{
    QList<Anchor> inside;
    // containsPoint closes the outline from the last point to the first by itself; an empty zone
    // contains no anchor.
    const QPolygon polygon(zone.toVector());
    for (const Anchor &anchor : anchors) {
        if (polygon.containsPoint(anchor.position, Qt::OddEvenFill))
            inside.append(anchor);
    }
    return inside;
}

QList<ScheduleGenerator::Connector> ScheduleGenerator::generate1DConnectors(QList<Anchor> &anchors, double angle,
                                                                            int margin, int maxLength,
                                                                            const QList<QPoint> &zone)
{
    QList<Connector> result;
    // The working list points into anchors: nothing below may add to it or share it.
    anchors.detach();
    WorkingAnchors working;
    working.reserve(anchors.size());
    // The index is recorded before sorting, so connectors can still name the anchor's place in the
    // caller's list afterwards.
    for (int i = 0; i < anchors.size(); ++i)
        working.append(WorkingAnchor{&anchors[i], i, anchors.at(i).position});
    // A copy is turned, leaving the caller's zone as it is. The border test needs zone and anchors
    // in the same turned frame.
    QList<QPoint> turnedZone = zone;
    rotateZoneWithAnchors(turnedZone, working, angle);
    sortAnchorsByX(working);

    // A reversed layer is turned by 180 degrees less than its angle, so its ribbon runs towards
    // falling Y and the first column must start descending.
    bool descending = isReversed(angle);
    // Ends because each pass removes at least one anchor from the working list.
    while (!working.isEmpty()) {
        WorkingAnchors column = getAnchorsWithinMargin(working, margin);
        // A lone anchor has no neighbour to join; it stays unlinked and does not change the
        // direction of the next column.
        if (column.size() < 2)
            continue;
        sortAnchorsByY(column, descending);
        const QList<Connector> chain = ceateConnectors(column, maxLength, turnedZone);
        // The direction flips only after a column that produced a connector, so a column whose
        // links were all blocked does not break the alternation.
        if (!chain.isEmpty()) {
            result.append(chain);
            descending = !descending;
        }
    }
    return result;
}

QList<ScheduleGenerator::Connector> ScheduleGenerator::generate2DConnectors(QList<Anchor> &anchors, int maxLength,
                                                                            const QList<QPoint> &zone)
{
    Q_UNUSED(anchors)
    Q_UNUSED(maxLength)
    Q_UNUSED(zone)
    return {};
}

bool ScheduleGenerator::isReversed(double angle)
{
    return angle > 90.0 && angle < 270.0;
}

double ScheduleGenerator::rotationFor(double angle)
{
    // For angles from 0 to 360 this keeps the effective turn within 90 degrees either way: 100
    // becomes -80, 260 becomes 80, and 300 stays, which equals -60.
    return isReversed(angle) ? angle - 180.0 : angle;
}

void ScheduleGenerator::rotateZoneWithAnchors(QList<QPoint> &zone, WorkingAnchors &anchors, double angle)
{
    // QTransform gives the exact sines of the right angles; the points are mapped here so
    // that huge coordinates round and clamp instead of overflowing.
    QTransform transform;
    transform.rotate(rotationFor(angle));
    const double m11 = transform.m11(), m12 = transform.m12();
    const double m21 = transform.m21(), m22 = transform.m22();
    // Only the rotation terms are needed, as nothing is translated. At 90 degrees (1000, 0)
    // becomes (0, 1000).
    auto turn = [&](const QPoint &p) {
        return roundedPoint(m11 * p.x() + m21 * p.y(), m12 * p.x() + m22 * p.y());
    };
    for (QPoint &point : zone)
        point = turn(point);
    for (WorkingAnchor &anchor : anchors)
        anchor.position = turn(anchor.position);
}

// Ties go by model order (the anchors' index), so the same input always gives the same draft.
void ScheduleGenerator::sortAnchorsByX(WorkingAnchors &anchors)
{
    std::sort(anchors.begin(), anchors.end(), [](const WorkingAnchor &a, const WorkingAnchor &b) {
        return a.position.x() != b.position.x() ? a.position.x() < b.position.x() : a.index < b.index;
    });
}

ScheduleGenerator::WorkingAnchors ScheduleGenerator::getAnchorsWithinMargin(WorkingAnchors &anchors, int margin)
{
    WorkingAnchors column;
    if (anchors.isEmpty())
        return column;
    // The limit is measured from the column's first anchor, not from the previous one: with margin
    // 100, X values 0, 60, 110 give a column of 0 and 60, and 110 opens the next. The sum is
    // 64-bit so it cannot overflow.
    const qint64 limit = qint64(anchors.first().position.x()) + margin;
    // The first anchor is taken whatever the margin, which guarantees the caller's loop progress.
    int count = 1;
    while (count < anchors.size() && anchors.at(count).position.x() <= limit)
        ++count;
    column = anchors.mid(0, count);
    anchors.erase(anchors.begin(), anchors.begin() + count);
    return column;
}

void ScheduleGenerator::sortAnchorsByY(WorkingAnchors &anchors, bool descending)
{
    std::sort(anchors.begin(), anchors.end(), [descending](const WorkingAnchor &a, const WorkingAnchor &b) {
        // The index breaks ties the same way in both directions; std::sort alone does not keep
        // equal elements in order.
        if (a.position.y() == b.position.y())
            return a.index < b.index;
        return descending ? a.position.y() > b.position.y() : a.position.y() < b.position.y();
    });
}

QList<ScheduleGenerator::Connector> ScheduleGenerator::ceateConnectors(WorkingAnchors &anchors, int maxLength,
                                                                       const QList<QPoint> &zone)
{
    QList<Connector> connectors;
    for (int i = 1; i < anchors.size(); ++i) {
        const WorkingAnchor &previous = anchors.at(i - 1);
        const WorkingAnchor &current = anchors.at(i);
        // A blocked pair is skipped without ending the chain: for A, B, C, D with only B-C
        // blocked, the result is A-B and C-D.
        if (meetsZone(previous.position, current.position, zone))
            continue;
        // Writes through to the caller's anchor list, so that list must not be reallocated while
        // working entries exist.
        previous.anchor->unlinked = false;
        current.anchor->unlinked = false;
        // Measured between the turned, rounded positions; a length equal to maxLength is not too
        // long.
        const double length = QLineF(previous.position, current.position).length();
        connectors.append(Connector{previous.index, current.index, length > maxLength});
    }
    return connectors;
}

bool ScheduleGenerator::crossBorder(const QLineF &segment, const QList<QPoint> &zone)
{
    if (zone.size() < 2)
        return false;
    // Whole-number ends use the same exact test as the generator; others fall back to the
    // floating-point test below.
    if (isWholePoint(segment.p1()) && isWholePoint(segment.p2()))
        return meetsZone(segment.p1().toPoint(), segment.p2().toPoint(), zone);
    for (int i = 1; i < zone.size(); ++i) {
        // A bounded intersection lies within both segments; a crossing of their extensions does
        // not count.
        if (segment.intersects(QLineF(zone.at(i - 1), zone.at(i)), nullptr) == QLineF::BoundedIntersection)
            return true;
    }
    return false;
}
