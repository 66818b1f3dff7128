/*
 * Turns the pieces of a file into table rows in three steps: the decoder makes lines, the joiner
 * makes records of them, and takeRecords splits those into m_table. Lines or records that a piece
 * leaves unfinished wait inside m_reading, which therefore lives as long as one read. takeEnd
 * brings out what is still waiting there, so the table and the counts are complete only after it.
 */
#include "importexport/csvreadthread.h"

#include "importexport/modelreport.h"

namespace {

constexpr int kCsvPieceBytes = 64 * 1024;

} // namespace

// The decoder and the joiner of one read of the file.
class CsvReadThread::Reading
{
public:
    Reading(const QString &comment, QChar delimiter)
        : joiner(comment, delimiter)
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
    , m_reading(std::make_unique<Reading>(comment, delimiter))
    , m_table(std::make_shared<CsvTable>())
{
    // A piece's lines and records are held as texts until split: small pieces keep them few
    // when the lines are short.
    setPieceBytes(kCsvPieceBytes);
}

CsvReadThread::~CsvReadThread() = default;

// Hands the table over and leaves m_table null: a second call returns null and rowCount() is 0
// from then on, while the other counts stay.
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

bool CsvReadThread::isMixed() const
{
    return m_reading->decoder.isMixed();
}

int CsvReadThread::firstEightBitLine() const
{
    return m_reading->decoder.firstEightBitLine();
}

qint64 CsvReadThread::nulCharacters() const
{
    return m_reading->decoder.nulCharacters();
}

int CsvReadThread::firstNulLine() const
{
    return m_reading->decoder.firstNulLine();
}

int CsvReadThread::multiLineRecords() const
{
    return m_reading->joiner.multiLineRecords();
}

int CsvReadThread::firstMultiLineRecord() const
{
    return m_reading->joiner.firstMultiLineRecord();
}

// Renews whatever a read gathers, decoder and joiner included, so that rows and counts of an
// abandoned read do not mix with those of the next.
void CsvReadThread::begin()
{
    m_reading = std::make_unique<Reading>(m_comment, m_delimiter);
    m_table = std::make_shared<CsvTable>();
    m_columnCount = 0;
    m_dropped = 0;
    m_firstDroppedLine = 0;
    m_comments = 0;
    m_openLine = 0;
}

FileReadThread::Next CsvReadThread::takePiece(const char *data, qint64 size)
{
    m_lines.clear();
    // When the decoder refuses the piece, its lines are not taken and the file is asked for from
    // the start.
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
    // The lines a quote never closed are read again as records.
    m_records.clear();
    // takeLines has already put its records into the table; left in the lists, they would be
    // appended twice.
    m_starts.clear();
    m_reading->joiner.finish(&m_records, &m_starts, &m_openLine);
    takeRecords();
    m_lines = QStringList();
    m_records = QStringList();
    m_starts = QVector<int>();
    return Next::Go;
}

void CsvReadThread::takeLines()
{
    m_records.clear();
    m_starts.clear();
    for (const QString &line : qAsConst(m_lines))
        m_reading->joiner.add(line, &m_records, &m_starts);
    takeRecords();
}

void CsvReadThread::takeRecords()
{
    const bool splits = !m_delimiter.isNull();
    for (int index = 0; index < m_records.size(); ++index) {
        // Trimming comes before both tests, so an indented comment prefix still makes a comment.
        const QString line = m_records.at(index).trimmed();
        if (line.isEmpty())
            continue;
        if (!m_comment.isEmpty() && line.startsWith(m_comment)) {
            ++m_comments;
            continue;
        }
        int lost = 0;
        const QStringList row =
                splits ? ModelReport::parseCSV(line, m_delimiter, m_maxColumns, &lost) : QStringList{line};
        // This has to be tested before m_dropped grows: only the first record that loses fields
        // finds it at 0. With at most 3 columns, a record of 5 fields adds 2.
        if (lost > 0 && m_dropped == 0)
            m_firstDroppedLine = m_starts.at(index);
        m_dropped += lost;
        m_columnCount = std::max(m_columnCount, int(row.size()));
        // m_starts runs parallel to m_records, so the line stays right although skipped records
        // get no row.
        m_table->append(row, m_starts.at(index));
    }
}
