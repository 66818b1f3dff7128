#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

// The records of a CSV file split into fields, held as compactly as the import wizard's pages
// need them: the fields' texts as UTF-8, one after the other in large blocks, and where each
// field ends. A file of millions of short lines takes little more than its own size, where a
// list of strings would take several times that, a string and its allocation per field.
//
// It is filled by appending records on one thread, then only read, from any thread.
class CsvTable
{
public:
    CsvTable();
    ~CsvTable();
    CsvTable(const CsvTable &) = delete;
    CsvTable &operator=(const CsvTable &) = delete;

    void append(const QStringList &fields);

    int rowCount() const { return int(m_records.size()); }
    int fieldCount(int row) const;
    // The text of a field; a null text when the record has fewer fields.
    QString field(int row, int column) const;
    QStringList row(int row) const;
    // Orders two records by the texts of one of their fields as QString orders texts
    // (negative, 0 or positive); both records must have the field.
    int compareField(int rowA, int rowB, int column) const;

private:
    struct Record
    {
        quint32 block;
        quint32 offset;     // where the record's text begins in its block
        quint32 firstField; // its first entry in m_fieldEnds
    };
    struct FreeBlock
    {
        void operator()(char *block) const { std::free(block); }
    };
    // Where the field's text lies; false when the record has no such field.
    bool fieldText(int row, int column, const char **text, int *size) const;
    // Room for size more bytes at the end of the last block.
    char *reserve(qint64 size);

    // The bytes of each field of a record end at these offsets from the record's start. A
    // record's text comes from one line of text, far below 4 GB.
    std::deque<quint32> m_fieldEnds;
    std::deque<Record> m_records;
    std::vector<std::unique_ptr<char, FreeBlock>> m_blocks;
    std::vector<qint64> m_blockSizes;
    qint64 m_blockUsed = 0;
    // A record's fields as UTF-8, before they are copied into a block.
    std::vector<char> m_encoded;
};
