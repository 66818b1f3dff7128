#pragma once

#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

// The one ordering of every sortable table of the application: a three-way comparison of
// two cell values, negative when a sorts before b, 0 when equal, positive when after.
//
// Two values of the same type Bool, Int, UInt, LongLong, ULongLong, Double or Char compare
// as that type (false before true; a NaN equals every value); anything else, different types
// included, compares as QVariant::toString() texts with QString::compare (case-sensitive,
// by UTF-16 code unit; only the sign of the result carries meaning). So Int 9 sorts before
// Int 10, the text "9" after the text "10", and Int 5 equals Double 5.0 (both read "5").
//
// This is not a strict weak ordering: Int 10 < text "9" == Int 9 < Int 10, and a NaN equals
// everything. Never hand it to std::sort, whose partitioning can run past the ends of the
// range with such a comparison: sort table rows with sortRows or sortRowsByKey below.
int compareVariants(const QVariant &a, const QVariant &b);

// The shared row sort of the table models. Orders rows in place by a three-way comparison
// compare(a, b) with the sign convention of compareVariants: ascending puts a before b when
// the result is negative, descending when it is positive. A merge sort, safe with comparisons
// that are not strict weak orderings; rows that compare equal keep no promised order.
template <typename Container, typename Compare>
void sortRows(Container &rows, Qt::SortOrder order, Compare compare)
{
    using Row = typename Container::value_type;
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(),
                         [&compare](const Row &a, const Row &b) { return compare(a, b) < 0; });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&compare](const Row &a, const Row &b) { return compare(a, b) > 0; });
}

// The usual case: the sort value of every row is computed once (keyOf(row) returns a
// QVariant), then the rows are ordered by compareVariants on those values as sortRows does.
template <typename Container, typename KeyOf>
void sortRowsByKey(Container &rows, Qt::SortOrder order, KeyOf keyOf)
{
    using Row = typename Container::value_type;
    using Keyed = std::pair<QVariant, Row>;
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(rows.size()));
    for (const Row &row : rows)
        keyed.emplace_back(keyOf(row), row);
    sortRows(keyed, order, [](const Keyed &a, const Keyed &b) { return compareVariants(a.first, b.first); });
    auto out = rows.begin();
    for (Keyed &entry : keyed)
        *out++ = std::move(entry.second);
}
