#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class CoverageLayer;
class Document;
class QLineF;

// Drafts TDOA connectors from one coverage layer: which anchors of the layer's area take
// part and which pairs of them are joined.
//
//   0D (a circle): one connector from the anchor nearest the centre (within the radius; of
//      equal distances the earlier in the nodes model) to itself.
//   1D (a corridor polygon whose ribbon gives the direction): the anchors inside the
//      polygon are turned so that the ribbon runs along Y, cut into columns across it
//      (anchors whose turned X lies within the layer's margin of the column's first one)
//      and chained along each column, the columns alternating in direction (a serpentine),
//      the first running from the ribbon's first point towards its second. Two neighbours
//      whose link meets the polygon's border are not joined; the chain goes on from the
//      second of them.
//   2D: the anchors inside the polygon, no connectors.
//
// The draft is a plain value that stays valid when copied. The coverage editor draws the
// drafts of the layer being edited (generate0DSchedule, generate1DSchedule on the GUI
// thread); the generate module turns them into schedule items.
//
// Positions and lengths are integer millimetres, angles degrees. The operations that take
// no anchors read the current document's models (GUI thread) and give empty drafts without
// a current document, anchors or positions. The others work on what they are given and run
// on any thread. Nothing keeps state between calls.
class ScheduleGenerator
{
public:
    struct Anchor
    {
        QString uid;
        // "loc_x", "loc_y" rounded to whole millimetres, halves upwards.
        QPoint position;
        // Cleared once a connector of the draft uses the anchor.
        bool unlinked = true;
    };

    // A proposed connector. Its ends are indexes into the anchors of the same draft (or
    // the list generate1DConnectors was given), so every copy of a draft stays valid. A 0D
    // connector has the same anchor at both ends.
    struct Connector
    {
        int source = -1;
        int destination = -1;
        // Longer than the maximum 1D connector length; still proposed.
        bool tooLong = false;
    };

    struct Schedule
    {
        // The anchors the draft concerns, in the order they were produced.
        QList<Anchor> anchors;
        // The connectors in generation order.
        QList<Connector> connectors;

        bool isEmpty() const { return anchors.isEmpty() && connectors.isEmpty(); }
        const Anchor &source(const Connector &connector) const { return anchors.at(connector.source); }
        const Anchor &destination(const Connector &connector) const { return anchors.at(connector.destination); }
    };

    // An anchor of a 1D draft while its connectors are worked out: the anchor it stands
    // for, its index in the anchor list, and its position turned with the zone.
    struct WorkingAnchor
    {
        Anchor *anchor = nullptr;
        int index = -1;
        QPoint position;
    };
    using WorkingAnchors = QList<WorkingAnchor>;

    ScheduleGenerator() = delete;

    // Drafts of one layer, with the anchors and the 1D length limit of the current document.
    static Schedule generate0DSchedule(const CoverageLayer &layer);
    static Schedule generate1DSchedule(const CoverageLayer &layer);
    static Schedule generate2DSchedule(const CoverageLayer &layer);

    // The same over given candidates (getSublocationAnchors of the layer's area), for
    // callers that took them earlier, e.g. on another thread.
    static Schedule generate0DSchedule(const CoverageLayer &layer, const QList<Anchor> &candidates);
    static Schedule generate1DSchedule(const CoverageLayer &layer, const QList<Anchor> &candidates, int maxLength);
    static Schedule generate2DSchedule(const CoverageLayer &layer, const QList<Anchor> &candidates);

    // The anchors of the area (and those of no area) not flagged deleted, in nodes-model
    // order, all unlinked. Reads the document (the current one when null); empty without.
    static QList<Anchor> getSublocationAnchors(const QString &areaUid, const Document *document = nullptr);
    // The anchors, in order, whose position lies inside the polygon of the zone points
    // under the odd-even rule.
    static QList<Anchor> getAnchorsWithinZone(const QList<Anchor> &anchors, const QList<QPoint> &zone);

    // The connectors of a 1D layer over the anchors: angle is the layer's direction
    // (CoverageLayer::getAngle), margin the column width and maxLength the length beyond
    // which a connector is tooLong. Clears unlinked on the anchors it links; the connectors
    // index into anchors.
    static QList<Connector> generate1DConnectors(QList<Anchor> &anchors, double angle, int margin, int maxLength,
                                                 const QList<QPoint> &zone);
    // Always empty: 2D layers propose no connectors.
    static QList<Connector> generate2DConnectors(QList<Anchor> &anchors, int maxLength, const QList<QPoint> &zone);

    // The steps of generate1DConnectors.

    // Whether a layer of this angle is worked in reverse (angle strictly between 90 and
    // 270), and the angle its zone and anchors are turned by (angle - 180 then, else angle).
    static bool isReversed(double angle);
    static double rotationFor(double angle);
    // Turns the zone points and the anchors' working positions about the origin by the
    // rotation for angle, as QTransform::rotate and map do, rounding halves upwards.
    static void rotateZoneWithAnchors(QList<QPoint> &zone, WorkingAnchors &anchors, double angle);
    // By turned X, ascending; equal X in model order (the anchors' index).
    static void sortAnchorsByX(WorkingAnchors &anchors);
    // Takes the next column off the front of anchors (sorted by X): the first anchor and
    // every following one whose X is at most the first's X + margin.
    static WorkingAnchors getAnchorsWithinMargin(WorkingAnchors &anchors, int margin);
    // By turned Y, ascending or descending; equal Y in model order.
    static void sortAnchorsByY(WorkingAnchors &anchors, bool descending);
    // Chains the column: one connector per two neighbours unless their link meets the zone
    // border (see crossBorder). (The name is the one the generator has always had.)
    static QList<Connector> ceateConnectors(WorkingAnchors &anchors, int maxLength, const QList<QPoint> &zone);
    // Whether the segment meets one of the zone's edges, end points included. The edges run
    // from each point to the next; there is none from the last point back to the first, and
    // parallel segments never meet. False for fewer than two points. Exact for integer ends.
    static bool crossBorder(const QLineF &segment, const QList<QPoint> &zone);
};
