/*
 * Sorts anchors by one stored coordinate and builds the reading order on that: first by y, then
 * cut into rows, then each row by x.
 */
#include "views/anchorsorter.h"

#include "document/anchor.h"

#include <algorithm>

namespace {

void sortByCoordinate(QList<Anchor *> &anchors, const QString &key)
{
    // A merge sort: no coordinate read from a file can make it run past the list.
    std::stable_sort(anchors.begin(), anchors.end(), [&key](const Anchor *a, const Anchor *b) {
        return a->getDouble(key) < b->getDouble(key);
    });
}

} // namespace

QList<Anchor *> AnchorSorter::SortLeftRightBottomTop(QList<Anchor *> anchors, double toleranceMm)
{
    static const QString kLocY = QStringLiteral("loc_y");
    SortAnchorsByY(anchors);
    QList<Anchor *> result;
    result.reserve(anchors.size());
    int next = 0;
    while (next < anchors.size()) {
        const double baseY = anchors.at(next)->getDouble(kLocY);
        QList<Anchor *> row{anchors.at(next++)};
        // Measured from the row's first anchor, not the previous one: with a tolerance of 500, y
        // values 0, 400 and 700 give the rows 0, 400 and 700. The negated test keeps a NaN in the
        // current row.
        while (next < anchors.size() && !(anchors.at(next)->getDouble(kLocY) - baseY > toleranceMm))
            row.append(anchors.at(next++));
        SortAnchorsByX(row);
        result.append(row);
    }
    return result;
}

void AnchorSorter::SortAnchorsByY(QList<Anchor *> &anchors)
{
    sortByCoordinate(anchors, QStringLiteral("loc_y"));
}

void AnchorSorter::SortAnchorsByX(QList<Anchor *> &anchors)
{
    sortByCoordinate(anchors, QStringLiteral("loc_x"));
}
