#pragma once

#include <QList>

class Anchor;

// Reading order of anchors on the floor plan: rows from bottom to top, each row from left
// to right. Anchors whose "loc_y" lies within the tolerance (millimetres) above the lowest
// anchor of a row belong to that row, so a row never spans more than the tolerance.
// Reads only the stored "loc_x" and "loc_y" (a missing one counts as 0).
class AnchorSorter
{
public:
    AnchorSorter() = delete;

    // The anchors in reading order; the caller's list is left as it is. A negative
    // tolerance puts every anchor into a row of its own (the order by y).
    static QList<Anchor *> SortLeftRightBottomTop(QList<Anchor *> anchors, double toleranceMm);
    // In place, by ascending "loc_y" / "loc_x"; anchors at the same coordinate keep no
    // promised order.
    static void SortAnchorsByY(QList<Anchor *> &anchors);
    static void SortAnchorsByX(QList<Anchor *> &anchors);
};
