#pragma once

#include <functional>

class QHeaderView;
class QTableView;

// Hiding a row resizes its section of the vertical header, and a header that paints works out
// that section's position at once, walking every section before it: hiding the rows of a
// large table one by one costs the square of its rows. With the header's updates off while a
// run of rows is hidden or shown, the positions are worked out once, at the next layout.
//
//     {
//         const SectionChanges changes(table);
//         for (int row : rows)
//             table->setRowHidden(row, true);
//     }
class SectionChanges
{
public:
    explicit SectionChanges(QTableView *table);
    ~SectionChanges();
    SectionChanges(const SectionChanges &) = delete;
    SectionChanges &operator=(const SectionChanges &) = delete;

private:
    QHeaderView *m_header;
    bool m_wasEnabled;
};

// Shows or hides each row of table from first on as hidden(row) says, in one run of section
// changes; rows already as asked are left alone.
void setRowsHidden(QTableView *table, const std::function<bool(int row)> &hidden, int first = 0);
