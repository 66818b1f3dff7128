#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The records of a CSV file split into fields, held as compactly as the import wizard's pages
// need them: each record's fields as UTF-8, one after the other in large blocks, a byte that
// no UTF-8 text holds between two fields, and where each record begins. A record costs its
// text, a byte a field and four bytes more, so a file of millions of one-character lines takes
// a few times its own size, where a list of strings would take dozens, a string and its
// allocation per field.
//
// Each record knows the line of the file it begins on; a file whose records are one line each
// keeps nothing for that.
//
// It is filled by appending records on one thread, then only read, from any thread.
class CsvTable
{
public:
    CsvTable();
    ~CsvTable();
    CsvTable(const CsvTable &) = delete;
    CsvTable &operator=(const CsvTable &) = delete;

    // Appends a record that begins on the file's line (1-based); 0: the line after the
    // record before.
    void append(const QStringList &fields, int line = 0);

    int rowCount() const { return int(m_starts.size()); }
    int fieldCount(int row) const;
    // The text of a field; a null text when the record has fewer fields.
    QString field(int row, int column) const;
    QStringList row(int row) const;
    // The line of the file the record begins on.
    int lineOf(int row) const;
    // Orders two records by the texts of one of their fields as QString orders texts
    // (negative, 0 or positive); both records must have the field.
    int compareField(int rowA, int rowB, int column) const;
    // The same, but a field that reads as a decimal number (digits, a sign, a point, an
    // exponent) comes before any other and orders by its value, so that 9 comes before 10.
    int compareFieldAsNumbers(int rowA, int rowB, int column) const;
    // The bytes the table holds, for the benchmarks.
    qint64 heldBytes() const;

private:
    struct FreeBlock
    {
        void operator()(char *block) const { std::free(block); }
    };
    // Where the record's bytes lie.
    void recordBytes(int row, const char **begin, const char **end) const;
    // Where the field's text lies; false when the record has no such field.
    bool fieldText(int row, int column, const char **text, int *size) const;
    // Room for size more bytes at the end of the last block.
    char *reserve(qint64 size);

    // Where each record begins in its block; a block's records follow each other.
    std::deque<quint32> m_starts;
    std::vector<std::unique_ptr<char, FreeBlock>> m_blocks;
    std::vector<qint64> m_blockSizes;
    // The first record of each block, and where its last record ends.
    std::vector<int> m_blockFirstRecords;
    std::vector<qint64> m_blockEnds;
    // The records whose line is not the one after the record before's first line: the record
    // and its line, in record order.
    std::vector<std::pair<int, int>> m_lineJumps;
    int m_lastLine = 0;
    // A record's fields as UTF-8, before they are copied into a block.
    std::vector<char> m_encoded;
};
