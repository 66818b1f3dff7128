#pragma once

#include <QHash>
#include <QSet>
#include <QtGlobal>

// A sparse square table of small values indexed by two node ids: a hash from the row id to
// a hash from the column id to the value. A row exists once one of its cells was set or it
// was set whole; an absent row or cell reads as 0.
class StaticSyncMatrix
{
public:
    using Line = QHash<quint16, quint8>;

    void setValue(quint16 row, quint16 column, quint8 value);
    quint8 value(quint16 row, quint16 column) const;
    Line line(quint16 row) const { return m_rows.value(row); }
    void setLine(quint16 row, const Line &cells);
    bool hasLine(quint16 row) const { return m_rows.contains(row); }
    // A link either way.
    bool containsLink(quint16 a, quint16 b) const { return value(a, b) != 0 || value(b, a) != 0; }
    // Whether some row holds a cell for both (any values): a and b share a neighbour.
    bool containsInOneLine(quint16 a, quint16 b) const;
    void clear();
    const QHash<quint16, Line> &matrix() const { return m_rows; }

private:
    QHash<quint16, Line> m_rows;
    // For each column, the rows holding a cell for it: the common-neighbour test of every
    // pair of distributors would otherwise walk the whole table.
    QHash<quint16, QSet<quint16>> m_rowsByColumn;
};
