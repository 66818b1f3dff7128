#pragma once

#include "common/filereadthread.h"
#include "importexport/csvtable.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>


// Reads a CSV file for the import wizard on a thread of its own: the bytes are decoded into
// lines, the lines joined into records and the records split into fields as the pieces come
// (ModelReport's dialect), so that only the fields are held, in a CsvTable, never the whole
// text.
//
// A record that is blank or a comment once trimmed is skipped; every other one is trimmed and
// split at the delimiter, at most maxColumns fields kept, and kept with the line it begins on.
// Whatever reading changed or left out is counted with the first line it concerns, so that
// the wizard can say it.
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
    // The fields left out of records longer than maxColumns, and the first line with any.
    int droppedFields() const { return m_dropped; }
    int firstDroppedLine() const { return m_firstDroppedLine; }
    // The comment lines skipped.
    int commentLines() const { return m_comments; }
    // The file's encoding as the decoder found it: 8-bit throughout, or UTF-8 with bytes
    // that are not (the first line with one), and the NUL characters left out.
    bool isEightBit() const;
    bool isMixed() const;
    int firstEightBitLine() const;
    qint64 nulCharacters() const;
    int firstNulLine() const;
    // 0, or the 1-based line of the first quote that opens a field the file never closes;
    // such a quote is read as a character of its field.
    int openQuoteLine() const { return m_openLine; }
    // The records that span several lines (a quoted field with line breaks) and the line the
    // first begins on.
    int multiLineRecords() const;
    int firstMultiLineRecord() const;

protected:
    Next takePiece(const char *data, qint64 size) override;
    Next takeEnd() override;
    void begin() override;

private:
    // Joins the lines of the piece into records, then takes those.
    void takeLines();
    // Splits the records at hand into the table.
    void takeRecords();

    class Reading;
    QChar m_delimiter;
    QString m_comment;
    int m_maxColumns;
    std::unique_ptr<Reading> m_reading;
    QStringList m_lines;   // the lines of the piece at hand
    QStringList m_records; // the records of the piece at hand
    QVector<int> m_starts; // the lines they begin on
    std::shared_ptr<CsvTable> m_table;
    int m_columnCount = 0;
    int m_dropped = 0;
    int m_firstDroppedLine = 0;
    int m_comments = 0;
    int m_openLine = 0;
};
