#pragma once

#include "autoschedule/autoschedulereport.h"
#include "document/anchor.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class TDOASchedule;
class TDOAScheduleItem;

// Finds the connectors of one schedule that transmit in the same slot while an anchor of
// one stands close to an anchor of the other. Two connectors share a slot when their slot
// texts are equal ("3A" and "3A"), or their numbers are equal and at least one has no
// section ("3" and "3B"); "3A" and "3B" do not. Every anchor gets the entered distance as
// its radius, so two anchors are close when they stand less than twice that distance apart.
// Each close pair of anchors gives one message; the messages are grouped by slot number
// into report blocks that count as errors.
//
// The constructor runs the whole check on the calling thread; getResult() gives the blocks.
// The schedule must outlive the checker; neither it nor the anchors are changed.
class DuplicateSlotNumbersChecker
{
public:
    // Called with (connectors done, connector count) after each connector; false stops the
    // check, keeping what was found so far.
    using Progress = std::function<bool(int done, int total)>;

    struct AnchorInfo
    {
        int radius = 0;  // mm
        QPoint position; // "loc_x", "loc_y" rounded half up, mm
        Anchor anchor;   // a copy sharing the item's bag, for its name
    };

    struct CloseAnchorPair
    {
        Anchor first;      // the anchor of the first connector
        Anchor second;     // the anchor of the second connector
        int distance = 0;  // mm, truncated
    };

    // distance: the entered minimum distance in whole metres. The anchors are every anchor
    // of the project; a later one with the same uid replaces an earlier one. An empty
    // progress callback is never called.
    DuplicateSlotNumbersChecker(TDOASchedule &schedule, const QList<Anchor *> &anchors, int distance,
                                Progress progress);

    // One block per slot number, in ascending order: its connectors once each in schedule
    // order, and one error text of its messages joined by "<br>" (the first 10, then
    // "And more"). The messages are HTML: the anchor names in them are escaped.
    QList<AutoScheduleReport::ReportBlock> getResult() const;

    bool isRelatedSlots(const TDOAScheduleItem *a, const TDOAScheduleItem *b) const;
    // The close pairs between the connectors' ends, in the order source-source,
    // source-destination, destination-source, destination-destination; none when an end's
    // anchor is unknown.
    QList<CloseAnchorPair> getCloseAnchors(const TDOAScheduleItem *a, const TDOAScheduleItem *b) const;
    QList<CloseAnchorPair> getCloseAnchors(const AnchorInfo *a, const AnchorInfo *b) const;
    const AnchorInfo *findAnchorInfo(const QString &uid) const;
    AnchorInfo *findAnchorInfo(const QString &uid);
    // mm, truncated; a distance beyond int reads as INT_MAX.
    int distance(const AnchorInfo *a, const AnchorInfo *b) const;

private:
    // The findings under one slot number. Only what the result shows is kept: the
    // connectors' positions and the first messages.
    struct SlotFindings
    {
        QVector<int> positions;
        QStringList messages;
    };

    void calculateRadii(const QList<Anchor *> &anchors);
    void checkScheduleDistances();
    // The ends of two connectors that share a slot.
    struct Ends
    {
        const AnchorInfo *sourceA;
        const AnchorInfo *destinationA;
        const AnchorInfo *sourceB;
        const AnchorInfo *destinationB;
    };

    // Records in the block of the slot number that connectors i and j share the slot while
    // some of their ends are close.
    void addResult(SlotFindings &findings, int slotNumber, int i, int j, const Ends &ends);
    static QString message(const CloseAnchorPair &pair);

    TDOASchedule &m_schedule;
    int m_distance = 0;
    QHash<QString, AnchorInfo> m_anchors;
    Progress m_progress;
    QMap<int, SlotFindings> m_results;
    // Per connector: the slot number whose block lists it last.
    std::vector<qint64> m_listedUnder;
};
