// ModelReport: reading CSV files: their bytes decoded into lines, whole or piece by piece,
// and the lines joined into records.

#include "importexport/modelreport.h"

#include "common/log.h"

#include <QFile>

#include <limits>

namespace {

const QChar kLineFeed(QLatin1Char('\n'));
const QChar kReturn(QLatin1Char('\r'));

// The bytes that tell the encoding: the longest byte-order mark.
constexpr int kHeadBytes = 3;

} // namespace

ModelReport::LineDecoder::LineDecoder() = default;

ModelReport::LineDecoder::~LineDecoder() = default;

void ModelReport::LineDecoder::start(const QByteArray &head)
{
    int skipped = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Marked;
        m_codec = QTextCodec::codecForName("UTF-8");
        skipped = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16;
        m_codec = QTextCodec::codecForName(head.at(0) == '\xFF' ? "UTF-16LE" : "UTF-16BE");
        skipped = 2;
    } else {
        // Valid UTF-8 decodes without a replacement; anything else is taken for a
        // spreadsheet's 8-bit export (fallBack).
        m_encoding = Encoding::Utf8;
        m_codec = QTextCodec::codecForName("UTF-8");
    }
    // A mark found is dropped; the UTF-16 codec still reads a second one as its own.
    m_state = std::make_unique<QTextCodec::ConverterState>(
            m_encoding == Encoding::Utf16 ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
    decode(head.constData() + skipped, head.size() - skipped);
}

void ModelReport::LineDecoder::fallBack()
{
    m_encoding = Encoding::EightBit;
    m_codec = QTextCodec::codecForName("Windows-1252");
    m_state.reset();
    m_head.clear();
    m_pending.clear();
    m_searched = 0;
    m_lineFeedSeen = false;
}

void ModelReport::LineDecoder::decode(const char *data, int size)
{
    if (size <= 0)
        return;
    if (m_encoding == Encoding::EightBit && !m_codec)
        m_pending += QString::fromLatin1(data, size);
    else
        m_pending += m_codec->toUnicode(data, size, m_state.get());
}

bool ModelReport::LineDecoder::add(const char *data, qint64 size, QStringList *lines)
{
    while (size > 0) {
        // The codecs take an int's worth at a time.
        const int piece = int(qMin<qint64>(size, std::numeric_limits<int>::max() / 2));
        if (m_encoding == Encoding::Unknown) {
            const int taken = qMin(piece, kHeadBytes - int(m_head.size()));
            m_head.append(data, taken);
            data += taken;
            size -= taken;
            if (m_head.size() < kHeadBytes)
                continue;
            start(m_head);
            m_head.clear();
            continue;
        }
        decode(data, piece);
        data += piece;
        size -= piece;
        if (m_encoding == Encoding::Utf8 && m_state->invalidChars > 0) {
            fallBack();
            return false;
        }
    }
    takeLines(lines);
    return true;
}

void ModelReport::LineDecoder::takeLines(QStringList *lines)
{
    int begin = 0;
    for (;;) {
        const int end = m_pending.indexOf(kLineFeed, qMax(begin, m_searched));
        if (end < 0)
            break;
        m_lineFeedSeen = true;
        // A carriage return before the line feed is part of the terminator.
        const int length = end > begin && m_pending.at(end - 1) == kReturn ? end - 1 - begin : end - begin;
        if (lines)
            lines->append(m_pending.mid(begin, length));
        begin = end + 1;
    }
    if (begin > 0)
        m_pending.remove(0, begin);
    m_searched = m_pending.size();
}

bool ModelReport::LineDecoder::finish(QStringList *lines)
{
    if (m_encoding == Encoding::Unknown) {
        start(m_head);
        m_head.clear();
    }
    if (m_encoding == Encoding::Utf8 && (m_state->invalidChars > 0 || m_state->remainingChars > 0)) {
        fallBack();
        return false;
    }
    // A marked file cut inside a character ends with a replacement for it.
    if (m_state && m_state->remainingChars > 0 && m_encoding == Encoding::Utf8Marked)
        m_pending += QChar(QChar::ReplacementCharacter);
    takeLines(lines);
    // A file without any line feed ends its lines at carriage returns.
    const QChar end = !m_lineFeedSeen && m_pending.contains(kReturn) ? kReturn : kLineFeed;
    QStringList last = m_pending.split(end);
    // A terminator after the last line does not begin another one.
    if (last.last().isEmpty())
        last.removeLast();
    if (end == kLineFeed && !last.isEmpty() && last.last().endsWith(kReturn))
        last.last().chop(1);
    if (lines)
        lines->append(last);
    m_pending.clear();
    m_searched = 0;
    return true;
}

ModelReport::RecordJoiner::RecordJoiner(const QString &comment)
    : m_comment(comment)
{
}

void ModelReport::RecordJoiner::add(const QString &line, QStringList *records)
{
    const QChar quote = QLatin1Char('"');
    const int index = m_line++;
    if (m_quoted) {
        m_record += kLineFeed;
        m_record += line;
    } else {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || (!m_comment.isEmpty() && trimmed.startsWith(m_comment))) {
            records->append(line);
            return;
        }
        m_record = line;
        m_start = index;
    }
    // Whether a quoted field is still open after the line, the way parseCSV reads quotes: a
    // doubled quote is a quote character, any other one opens or closes.
    const QChar *it = line.constData();
    const QChar *const end = it + line.size();
    for (; it != end; ++it) {
        if (*it != quote)
            continue;
        if (it + 1 != end && it[1] == quote)
            ++it;
        else
            m_quoted = !m_quoted;
    }
    if (!m_quoted) {
        records->append(m_record);
        m_record.clear();
    }
}

bool ModelReport::RecordJoiner::finish(int *openLine) const
{
    if (m_quoted && openLine)
        *openLine = m_start + 1;
    return !m_quoted;
}

QStringList ModelReport::decodeCSVLines(const QByteArray &bytes, bool *eightBit)
{
    LineDecoder decoder;
    QStringList lines;
    // Given again from the first byte when they turn out not to be UTF-8.
    while (!decoder.add(bytes.constData(), bytes.size(), &lines) || !decoder.finish(&lines))
        lines.clear();
    if (eightBit)
        *eightBit = decoder.isEightBit();
    return lines;
}

bool ModelReport::readCSVFile(const QString &path, QStringList *lines, QString *errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    bool eightBit = false;
    const QStringList read = decodeCSVLines(bytes, &eightBit);
    if (eightBit)
        Log::warning(eightBitMessage(path));
    if (lines)
        *lines = read;
    return true;
}

QString ModelReport::eightBitMessage(const QString &path)
{
    return tr("The file '%1' is not UTF-8 text; it is read as Windows-1252.").arg(path);
}

bool ModelReport::joinCSVRecords(const QStringList &lines, const QString &comment, QStringList *records,
                                 int *openLine)
{
    RecordJoiner joiner(comment);
    QStringList joined;
    joined.reserve(lines.size());
    for (const QString &line : lines)
        joiner.add(line, &joined);
    if (records)
        *records = joined;
    return joiner.finish(openLine);
}

QString ModelReport::unclosedQuoteMessage(const QString &path, int line)
{
    return tr("The file \"%1\" ends inside a quoted field that begins on line %2.").arg(path).arg(line);
}
