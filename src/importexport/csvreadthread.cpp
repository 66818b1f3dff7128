#include "importexport/csvreadthread.h"

#include "importexport/modelreport.h"

// The decoder lives as long as the read, through a start afresh as Windows-1252; the joiner
// begins again with the file.
class CsvReadThread::Reading
{
public:
    explicit Reading(const QString &comment)
        : joiner(comment)
    {
    }

    ModelReport::LineDecoder decoder;
    ModelReport::RecordJoiner joiner;
};

CsvReadThread::CsvReadThread(const QString &path, QChar delimiter, const QString &comment, int maxColumns,
                             QObject *parent)
    : FileReadThread(path, -1, parent)
    , m_delimiter(delimiter)
    , m_comment(comment)
    , m_maxColumns(maxColumns)
    , m_reading(std::make_unique<Reading>(comment))
    , m_table(std::make_shared<CsvTable>())
{
}

CsvReadThread::~CsvReadThread() = default;

std::shared_ptr<CsvTable> CsvReadThread::takeTable()
{
    std::shared_ptr<CsvTable> table;
    table.swap(m_table);
    return table;
}

bool CsvReadThread::isEightBit() const
{
    return m_reading->decoder.isEightBit();
}

void CsvReadThread::begin()
{
    m_reading->joiner = ModelReport::RecordJoiner(m_comment);
    m_table = std::make_shared<CsvTable>();
    m_columnCount = 0;
    m_dropped = 0;
    m_comments = 0;
    m_openLine = 0;
}

FileReadThread::Next CsvReadThread::takePiece(const char *data, qint64 size)
{
    m_lines.clear();
    if (!m_reading->decoder.add(data, size, &m_lines))
        return Next::FromStart;
    takeLines();
    return Next::Go;
}

FileReadThread::Next CsvReadThread::takeEnd()
{
    m_lines.clear();
    if (!m_reading->decoder.finish(&m_lines))
        return Next::FromStart;
    takeLines();
    m_reading->joiner.finish(&m_openLine);
    m_lines = QStringList();
    m_records = QStringList();
    return Next::Go;
}

void CsvReadThread::takeLines()
{
    m_records.clear();
    for (const QString &line : qAsConst(m_lines))
        m_reading->joiner.add(line, &m_records);
    const bool splits = !m_delimiter.isNull();
    for (const QString &raw : qAsConst(m_records)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!m_comment.isEmpty() && line.startsWith(m_comment)) {
            ++m_comments;
            continue;
        }
        int lost = 0;
        const QStringList row =
                splits ? ModelReport::parseCSV(line, m_delimiter, m_maxColumns, &lost) : QStringList{line};
        m_dropped += lost;
        m_columnCount = std::max(m_columnCount, int(row.size()));
        m_table->append(row);
    }
}
