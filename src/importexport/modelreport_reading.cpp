// ModelReport: reading CSV files: their bytes decoded into lines, whole or piece by piece,
// and the lines joined into records.

#include "importexport/modelreport.h"

#include "common/log.h"

#include <QFile>

#include <limits>

namespace {

const QChar kLineFeed(QLatin1Char('\n'));
const QChar kReturn(QLatin1Char('\r'));
const QChar kQuote(QLatin1Char('"'));

// The bytes that tell the encoding: the longest byte-order mark.
constexpr int kHeadBytes = 3;

// The characters Windows-1252 gives the bytes 0x80 to 0x9F; the five it leaves free stand
// for the control characters of the same number, as other readers of the code take them.
const ushort kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

ushort windows1252(uchar byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : ushort(byte);
}

// The length of the UTF-8 character that begins with lead, 0 for a byte no character begins
// with; and whether a byte may follow lead as the character's second (the first continuation
// byte is narrower for some leads: no overlong forms, no surrogates, nothing past U+10FFFF).
int utf8Length(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool validSecond(uchar lead, uchar byte)
{
    switch (lead) {
    case 0xE0:
        return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
        return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
        return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
        return byte >= 0x80 && byte <= 0x8F;
    default:
        return (byte & 0xC0) == 0x80;
    }
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

ModelReport::LineDecoder::LineDecoder() = default;

ModelReport::LineDecoder::~LineDecoder() = default;

bool ModelReport::LineDecoder::isEightBit() const
{
    return m_encoding == Encoding::Utf8 && m_eightBitBytes > 0 && m_utf8Characters == 0;
}

bool ModelReport::LineDecoder::isMixed() const
{
    return m_eightBitBytes > 0 && !isEightBit();
}

void ModelReport::LineDecoder::start(const QByteArray &head)
{
    int skipped = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Marked;
        skipped = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16;
        m_codec = QTextCodec::codecForName(head.at(0) == '\xFF' ? "UTF-16LE" : "UTF-16BE");
        skipped = 2;
        // The mark found is dropped; the codec still reads a second one as its own.
        m_state = std::make_unique<QTextCodec::ConverterState>(QTextCodec::DefaultConversion);
    } else {
        m_encoding = Encoding::Utf8;
    }
    decode(head.constData() + skipped, head.size() - skipped, false);
}

void ModelReport::LineDecoder::decodeUtf8(const char *data, int size, bool last, QString *text)
{
    // The bytes of a character cut at the last piece's end come first.
    QByteArray joined;
    if (!m_carry.isEmpty()) {
        joined = m_carry + QByteArray::fromRawData(data, size);
        m_carry.clear();
        data = joined.constData();
        size = joined.size();
    }
    const int before = text->size();
    text->resize(before + size);
    ushort *out = reinterpret_cast<ushort *>(text->data()) + before;
    ushort *const first = out;
    const uchar *at = reinterpret_cast<const uchar *>(data);
    const uchar *const end = at + size;
    int firstEightBit = -1;
    while (at != end) {
        const uchar lead = *at;
        if (lead < 0x80) {
            *out++ = lead;
            ++at;
            continue;
        }
        const int length = utf8Length(lead);
        int valid = length > 1 ? 1 : 0; // the bytes of the character found so far
        while (valid > 0 && valid < length && at + valid != end) {
            const uchar next = at[valid];
            if (valid == 1 ? !validSecond(lead, next) : (next & 0xC0) != 0x80) {
                valid = 0;
                break;
            }
            ++valid;
        }
        if (length > 1 && valid == length) {
            uint code = lead & (0xFF >> (length + 1));
            for (int byte = 1; byte < length; ++byte)
                code = (code << 6) | (at[byte] & 0x3F);
            if (code >= 0x10000) {
                *out++ = QChar::highSurrogate(code);
                *out++ = QChar::lowSurrogate(code);
            } else {
                *out++ = ushort(code);
            }
            at += length;
            ++m_utf8Characters;
            continue;
        }
        if (valid > 0 && at + valid == end && !last) {
            // The rest of the character is in the next piece.
            m_carry = QByteArray(reinterpret_cast<const char *>(at), int(end - at));
            break;
        }
        // A byte no UTF-8 character holds here: the character it is in Windows-1252.
        if (firstEightBit < 0)
            firstEightBit = int(out - first) + before;
        ++m_eightBitBytes;
        *out++ = windows1252(lead);
        ++at;
    }
    text->resize(int(out - reinterpret_cast<ushort *>(text->data())));
    scanDecoded(before, firstEightBit);
}

void ModelReport::LineDecoder::decode(const char *data, int size, bool last)
{
    if (m_encoding == Encoding::Utf16) {
        if (size <= 0)
            return;
        const int from = m_pending.size();
        m_pending += m_codec->toUnicode(data, size, m_state.get());
        scanDecoded(from, -1);
        return;
    }
    if (size <= 0 && (m_carry.isEmpty() || !last))
        return;
    decodeUtf8(data, qMax(size, 0), last, &m_pending);
}

void ModelReport::LineDecoder::scanDecoded(int from, int firstEightBit)
{
    ushort *const text = reinterpret_cast<ushort *>(m_pending.data());
    const int size = m_pending.size();
    int kept = from;
    for (int at = from; at < size; ++at) {
        const ushort c = text[at];
        if (at == firstEightBit && m_firstEightBitLine == 0)
            m_firstEightBitLine = m_lineEnds + 1;
        if (c == 0) {
            if (m_firstNulLine == 0)
                m_firstNulLine = m_lineEnds + 1;
            ++m_nuls;
            continue;
        }
        // A line feed right after a carriage return ends the same line.
        if (c == '\n') {
            if (!m_afterReturn)
                ++m_lineEnds;
            m_afterReturn = false;
        } else if (c == '\r') {
            ++m_lineEnds;
            m_afterReturn = true;
        } else {
            m_afterReturn = false;
        }
        text[kept++] = c;
    }
    if (kept < size)
        m_pending.resize(kept);
}

bool ModelReport::LineDecoder::add(const char *data, qint64 size, QStringList *lines)
{
    while (size > 0) {
        // The codecs take an int's worth at a time.
        const int piece = int(qMin<qint64>(size, std::numeric_limits<int>::max() / 4));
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
        decode(data, piece, false);
        data += piece;
        size -= piece;
    }
    takeLines(lines, false);
    return true;
}

void ModelReport::LineDecoder::takeLines(QStringList *lines, bool last)
{
    const QChar *const text = m_pending.constData();
    const int size = m_pending.size();
    int begin = 0;
    int at = m_searched;
    while (at < size) {
        const QChar c = text[at];
        if (c != kLineFeed && c != kReturn) {
            ++at;
            continue;
        }
        int next = at + 1;
        if (c == kReturn) {
            // Whether a line feed follows is known only with the next character.
            if (next == size && !last)
                break;
            if (next < size && text[next] == kLineFeed)
                ++next;
        }
        if (lines)
            lines->append(m_pending.mid(begin, at - begin));
        begin = next;
        at = next;
    }
    if (begin > 0)
        m_pending.remove(0, begin);
    m_searched = at - begin;
    if (last) {
        // A line end after the last line does not begin another one.
        if (!m_pending.isEmpty() && lines)
            lines->append(m_pending);
        m_pending.clear();
        m_searched = 0;
    }
}

bool ModelReport::LineDecoder::finish(QStringList *lines)
{
    if (m_encoding == Encoding::Unknown) {
        start(m_head);
        m_head.clear();
    }
    if (m_encoding == Encoding::Utf16) {
        // A file cut inside a character ends with a replacement for it.
        if (m_state && m_state->remainingChars > 0)
            m_pending += QChar(QChar::ReplacementCharacter);
    } else {
        decode(nullptr, 0, true);
    }
    takeLines(lines, true);
    return true;
}

ModelReport::RecordJoiner::RecordJoiner(const QString &comment, QChar delimiter)
    : m_comment(comment)
    , m_delimiter(delimiter)
{
}

void ModelReport::RecordJoiner::scan(const QString &line, int index)
{
    const QChar *const first = line.constData();
    const QChar *it = first;
    const QChar *const end = it + line.size();
    const bool splits = !m_delimiter.isNull();
    // A record begins with a field; a line inside quotes continues the quoted field.
    bool fieldStart = !m_quoted && index == m_start;
    while (it != end) {
        if (m_quoted) {
            if (*it == kQuote) {
                if (it + 1 != end && it[1] == kQuote) {
                    it += 2;
                    continue;
                }
                m_quoted = false;
                fieldStart = false;
            }
            ++it;
            continue;
        }
        if (splits && *it == m_delimiter) {
            fieldStart = true;
            ++it;
            continue;
        }
        if (fieldStart && isBlank(*it)) {
            ++it;
            continue;
        }
        if (fieldStart && *it == kQuote) {
            // A run of quotes opens the field when it is odd: an even one is that many
            // quote characters halved, as an unquoted field writes them.
            const QChar *run = it;
            while (run != end && *run == kQuote)
                ++run;
            const bool forced = m_forced.contains({index, int(it - first)});
            if ((run - it) % 2 == 1 && !forced) {
                m_quoted = true;
                m_openLine = index;
                m_openColumn = int(it - first);
            }
            it = run;
            fieldStart = false;
            continue;
        }
        // Up to the next delimiter the field is text, its quotes characters.
        fieldStart = false;
        ++it;
    }
}

void ModelReport::RecordJoiner::complete(QStringList *records, QVector<int> *starts)
{
    if (m_recordLines > 1) {
        if (m_multiLine++ == 0)
            m_firstMultiLine = m_start + 1;
    }
    if (records)
        records->append(m_record);
    if (starts)
        starts->append(m_start + 1);
    m_record.clear();
    m_recordLines = 0;
}

void ModelReport::RecordJoiner::add(const QString &line, QStringList *records, QVector<int> *starts)
{
    const int index = m_line++;
    if (m_quoted) {
        m_record += kLineFeed;
        m_record += line;
        ++m_recordLines;
    } else {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || (!m_comment.isEmpty() && trimmed.startsWith(m_comment))) {
            if (records)
                records->append(line);
            if (starts)
                starts->append(index + 1);
            return;
        }
        m_record = line;
        m_start = index;
        m_recordLines = 1;
    }
    scan(line, index);
    if (!m_quoted)
        complete(records, starts);
}

bool ModelReport::RecordJoiner::finish(QStringList *records, QVector<int> *starts, int *openLine)
{
    bool closed = true;
    while (m_quoted) {
        closed = false;
        if (m_firstOpenLine == 0)
            m_firstOpenLine = m_openLine + 1;
        // The lines from the open record on again, the quote that never closes read as a
        // character of its field.
        const QStringList again = m_record.split(kLineFeed);
        m_forced.append({m_openLine, m_openColumn});
        m_quoted = false;
        m_record.clear();
        m_recordLines = 0;
        m_line = m_start;
        for (const QString &line : again)
            add(line, records, starts);
    }
    if (!closed && openLine)
        *openLine = m_firstOpenLine;
    return closed;
}

QStringList ModelReport::decodeCSVLines(const QByteArray &bytes, bool *eightBit)
{
    LineDecoder decoder;
    QStringList lines;
    decoder.add(bytes.constData(), bytes.size(), &lines);
    decoder.finish(&lines);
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
    LineDecoder decoder;
    QStringList read;
    decoder.add(bytes.constData(), bytes.size(), &read);
    decoder.finish(&read);
    if (decoder.isEightBit())
        Log::warning(eightBitMessage(path));
    else if (decoder.isMixed())
        Log::warning(mixedEncodingMessage(path, decoder.firstEightBitLine()));
    if (lines)
        *lines = read;
    return true;
}

QString ModelReport::eightBitMessage(const QString &path)
{
    return tr("The file '%1' is not UTF-8 text; it is read as Windows-1252.").arg(path);
}

QString ModelReport::mixedEncodingMessage(const QString &path, int line)
{
    return tr("The file '%1' is UTF-8 text but line %2 is not: the bytes that are not UTF-8 are read as "
              "Windows-1252.")
            .arg(path)
            .arg(line);
}

bool ModelReport::joinCSVRecords(const QStringList &lines, const QString &comment, QStringList *records,
                                 int *openLine, QChar delimiter)
{
    RecordJoiner joiner(comment, delimiter);
    QStringList joined;
    joined.reserve(lines.size());
    for (const QString &line : lines)
        joiner.add(line, &joined);
    const bool closed = joiner.finish(&joined, nullptr, openLine);
    if (records)
        *records = joined;
    return closed;
}

QString ModelReport::unclosedQuoteMessage(const QString &path, int line)
{
    return tr("The file \"%1\" ends inside a quoted field that begins on line %2.").arg(path).arg(line);
}
