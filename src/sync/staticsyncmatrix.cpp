/*
 * Keeps the rows and a reverse index from each column to its rows in step, so that
 * containsInOneLine can intersect two sets of rows instead of scanning the table. Each change must
 * touch both hashes.
 */
#include "sync/staticsyncmatrix.h"

void StaticSyncMatrix::setValue(quint16 row, quint16 column, quint8 value)
{
    m_rows[row].insert(column, value);
    m_rowsByColumn[column].insert(row);
}

quint8 StaticSyncMatrix::value(quint16 row, quint16 column) const
{
    const auto it = m_rows.constFind(row);
    return it == m_rows.constEnd() ? 0 : it->value(column, 0);
}

void StaticSyncMatrix::setLine(quint16 row, const Line &cells)
{
    // The old cells leave the index first; otherwise a column missing from the new line would
    // still point to this row and containsInOneLine would report a stale match.
    const auto old = m_rows.constFind(row);
    if (old != m_rows.constEnd()) {
        for (auto it = old->constBegin(); it != old->constEnd(); ++it)
            m_rowsByColumn[it.key()].remove(row);
    }
    m_rows.insert(row, cells);
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
        m_rowsByColumn[it.key()].insert(row);
}

bool StaticSyncMatrix::containsInOneLine(quint16 a, quint16 b) const
{
    const auto withA = m_rowsByColumn.constFind(a);
    const auto withB = m_rowsByColumn.constFind(b);
    if (withA == m_rowsByColumn.constEnd() || withB == m_rowsByColumn.constEnd())
        return false;
    return withA->size() <= withB->size() ? withA->intersects(*withB) : withB->intersects(*withA);
}

void StaticSyncMatrix::clear()
{
    m_rows.clear();
    m_rowsByColumn.clear();
}
