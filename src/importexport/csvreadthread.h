#pragma once

#include "common/filereadthread.h"
#include "importexport/csvtable.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>


// Reads a CSV file for the import wizard on a thread of its own: the bytes are decoded into
// lines, the lines joined into records and the records split into fields as the pieces come
// (ModelReport's dialect), so that only the fields are held, in a CsvTable, never the whole
// text.
//
// A record that is blank or a comment once trimmed is skipped; every other one is trimmed and
// split at the delimiter, at most maxColumns fields kept.
class CsvReadThread : public FileReadThread
{
    Q_OBJECT
public:
    // A null delimiter splits nothing: every record is one field. An empty comment prefix
    // makes no line a comment.
    CsvReadThread(const QString &path, QChar delimiter, const QString &comment, int maxColumns,
                  QObject *parent = nullptr);
    ~CsvReadThread() override;

    // Once the thread has read the file: the split records, in file order, and what reading
    // them found.
    std::shared_ptr<CsvTable> takeTable();
    int rowCount() const { return m_table ? m_table->rowCount() : 0; }
    // The most fields a record had (up to maxColumns).
    int columnCount() const { return m_columnCount; }
    // The fields left out of records longer than maxColumns.
    int droppedFields() const { return m_dropped; }
    // The comment lines skipped.
    int commentLines() const { return m_comments; }
    bool isEightBit() const;
    // 0, or the 1-based line where a quoted field begins that the file never closes; the
    // records before it are read.
    int openQuoteLine() const { return m_openLine; }

protected:
    Next takePiece(const char *data, qint64 size) override;
    Next takeEnd() override;
    void begin() override;

private:
    void takeLines();

    class Reading;
    QChar m_delimiter;
    QString m_comment;
    int m_maxColumns;
    std::unique_ptr<Reading> m_reading;
    QStringList m_lines;   // the lines of the piece at hand
    QStringList m_records; // the records of the piece at hand
    std::shared_ptr<CsvTable> m_table;
    int m_columnCount = 0;
    int m_dropped = 0;
    int m_comments = 0;
    int m_openLine = 0;
};
