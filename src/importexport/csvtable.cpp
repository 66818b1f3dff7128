#include "importexport/csvtable.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The blocks the texts are kept in: large enough that they are few, small enough that the
// last one's unused end does not matter.
constexpr qint64 kBlockBytes = 1024 * 1024;

// Bytes no UTF-8 text holds: the end of a field before the next one, and a record without
// fields.
constexpr char kFieldEnd = char(0xFF);
constexpr char kNoFields = char(0xFE);

// Writes the text as UTF-8 at out, which has room for three bytes a character; returns the
// bytes written. A lone surrogate, which no UTF-8 text can hold, becomes U+FFFD.
qint64 encodeUtf8(const QString &text, char *out)
{
    char *at = out;
    const ushort *unit = text.utf16();
    const ushort *const end = unit + text.size();
    while (unit != end) {
        uint code = *unit++;
        if (code < 0x80) {
            *at++ = char(code);
            continue;
        }
        if (code < 0x800) {
            *at++ = char(0xC0 | (code >> 6));
            *at++ = char(0x80 | (code & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(code)) {
            if (QChar::isHighSurrogate(code) && unit != end && QChar::isLowSurrogate(*unit)) {
                code = QChar::surrogateToUcs4(ushort(code), *unit++);
                *at++ = char(0xF0 | (code >> 18));
                *at++ = char(0x80 | ((code >> 12) & 0x3F));
                *at++ = char(0x80 | ((code >> 6) & 0x3F));
                *at++ = char(0x80 | (code & 0x3F));
                continue;
            }
            code = QChar::ReplacementCharacter;
        }
        *at++ = char(0xE0 | (code >> 12));
        *at++ = char(0x80 | ((code >> 6) & 0x3F));
        *at++ = char(0x80 | (code & 0x3F));
    }
    return at - out;
}

// The character of a well-formed UTF-8 text at its start, as QString holds it: its UTF-16
// unit, or for a character beyond the first 65,536 its two units, the first in the high half.
uint utf16Units(const uchar *text)
{
    uint code;
    if (text[0] < 0x80)
        return text[0] << 16;
    if (text[0] < 0xE0)
        code = ((text[0] & 0x1Fu) << 6) | (text[1] & 0x3Fu);
    else if (text[0] < 0xF0)
        code = ((text[0] & 0x0Fu) << 12) | ((text[1] & 0x3Fu) << 6) | (text[2] & 0x3Fu);
    else
        code = ((text[0] & 0x07u) << 18) | ((text[1] & 0x3Fu) << 12) | ((text[2] & 0x3Fu) << 6) | (text[3] & 0x3Fu);
    if (code < 0x10000)
        return code << 16;
    return (uint(QChar::highSurrogate(code)) << 16) | QChar::lowSurrogate(code);
}

// Orders two UTF-8 texts as QString orders them, by UTF-16 units.
int compareTexts(const char *a, int sizeA, const char *b, int sizeB)
{
    const int common = std::min(sizeA, sizeB);
    int at = int(std::mismatch(a, a + common, b).first - a);
    if (at == common)
        return sizeA == sizeB ? 0 : (sizeA < sizeB ? -1 : 1);
    // UTF-8 orders by characters, QString by UTF-16 units: they differ for the characters
    // beyond the first 65,536, so the first characters that differ decide as units.
    while (at > 0 && (uchar(a[at]) & 0xC0) == 0x80)
        --at;
    const uint unitsA = utf16Units(reinterpret_cast<const uchar *>(a + at));
    const uint unitsB = utf16Units(reinterpret_cast<const uchar *>(b + at));
    return unitsA == unitsB ? 0 : (unitsA < unitsB ? -1 : 1);
}

// Whether the text is a decimal number (a sign, digits with a point, an exponent) and its
// value; no hexadecimal, no infinity, no blanks.
bool readNumber(const char *text, int size, double *value)
{
    const char *at = text;
    const char *const end = text + size;
    if (at != end && (*at == '+' || *at == '-'))
        ++at;
    int digits = 0;
    while (at != end && *at >= '0' && *at <= '9') {
        ++at;
        ++digits;
    }
    if (at != end && *at == '.') {
        ++at;
        while (at != end && *at >= '0' && *at <= '9') {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (at != end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at != end && (*at == '+' || *at == '-'))
            ++at;
        int exponent = 0;
        while (at != end && *at >= '0' && *at <= '9') {
            ++at;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    if (at != end)
        return false;
    // from_chars takes no plus sign.
    const char *first = *text == '+' ? text + 1 : text;
    const auto read = std::from_chars(first, end, *value);
    return read.ec == std::errc() || read.ec == std::errc::result_out_of_range;
}

} // namespace

CsvTable::CsvTable() = default;

CsvTable::~CsvTable() = default;

char *CsvTable::reserve(qint64 size)
{
    if (m_blocks.empty() || m_blockSizes.back() - m_blockEnds.back() < size) {
        // A record larger than a block has a block of its own size.
        const qint64 blockSize = std::max(kBlockBytes, size);
        char *block = static_cast<char *>(std::malloc(size_t(std::max<qint64>(blockSize, 1))));
        if (!block)
            throw std::bad_alloc();
        m_blocks.emplace_back(block);
        m_blockSizes.push_back(blockSize);
        m_blockFirstRecords.push_back(rowCount());
        m_blockEnds.push_back(0);
    }
    return m_blocks.back().get() + m_blockEnds.back();
}

void CsvTable::append(const QStringList &fields, int line)
{
    qint64 units = 0;
    for (const QString &field : fields)
        units += field.size() + 1;
    if (m_encoded.size() < size_t(3 * units + 1))
        m_encoded.resize(size_t(3 * units + 1));
    qint64 size = 0;
    if (fields.isEmpty()) {
        m_encoded[0] = kNoFields;
        size = 1;
    }
    for (int at = 0; at < fields.size(); ++at) {
        if (at > 0)
            m_encoded[size_t(size++)] = kFieldEnd;
        size += encodeUtf8(fields.at(at), m_encoded.data() + size);
    }
    char *place = reserve(size);
    if (size > 0)
        std::memcpy(place, m_encoded.data(), size_t(size));
    const int row = rowCount();
    m_starts.push_back(quint32(m_blockEnds.back()));
    m_blockEnds.back() += size;
    const int previous = m_lastLine;
    if (line <= 0)
        line = previous + 1;
    if (line != previous + 1)
        m_lineJumps.emplace_back(row, line);
    m_lastLine = line;
    // The buffer of a very long line goes with it.
    if (m_encoded.size() > size_t(4 * kBlockBytes))
        std::vector<char>().swap(m_encoded);
}

void CsvTable::recordBytes(int row, const char **begin, const char **end) const
{
    // The block whose first record is the last at or before the row.
    const auto after = std::upper_bound(m_blockFirstRecords.begin(), m_blockFirstRecords.end(), row);
    const size_t block = size_t(after - m_blockFirstRecords.begin()) - 1;
    const char *const base = m_blocks[block].get();
    *begin = base + m_starts[size_t(row)];
    const bool lastInBlock =
            row + 1 == rowCount() || (block + 1 < m_blocks.size() && m_blockFirstRecords[block + 1] == row + 1);
    *end = lastInBlock ? base + m_blockEnds[block] : base + m_starts[size_t(row) + 1];
}

int CsvTable::fieldCount(int row) const
{
    const char *begin = nullptr;
    const char *end = nullptr;
    recordBytes(row, &begin, &end);
    if (end - begin == 1 && *begin == kNoFields)
        return 0;
    return 1 + int(std::count(begin, end, kFieldEnd));
}

bool CsvTable::fieldText(int row, int column, const char **text, int *size) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return false;
    const char *begin = nullptr;
    const char *end = nullptr;
    recordBytes(row, &begin, &end);
    if (end - begin == 1 && *begin == kNoFields)
        return false;
    for (int skipped = 0; skipped < column; ++skipped) {
        const void *next = std::memchr(begin, kFieldEnd, size_t(end - begin));
        if (!next)
            return false;
        begin = static_cast<const char *>(next) + 1;
    }
    const void *fieldEnd = std::memchr(begin, kFieldEnd, size_t(end - begin));
    *text = begin;
    *size = int((fieldEnd ? static_cast<const char *>(fieldEnd) : end) - begin);
    return true;
}

QString CsvTable::field(int row, int column) const
{
    const char *text = nullptr;
    int size = 0;
    if (!fieldText(row, column, &text, &size))
        return QString();
    // An empty field is an empty text, not a missing one.
    return size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(text, size);
}

QStringList CsvTable::row(int row) const
{
    QStringList fields;
    const int count = fieldCount(row);
    fields.reserve(count);
    for (int column = 0; column < count; ++column)
        fields.append(field(row, column));
    return fields;
}

int CsvTable::lineOf(int row) const
{
    const auto after = std::upper_bound(m_lineJumps.begin(), m_lineJumps.end(), row,
                                        [](int value, const std::pair<int, int> &jump) { return value < jump.first; });
    if (after == m_lineJumps.begin())
        return row + 1;
    const auto &jump = *(after - 1);
    return jump.second + (row - jump.first);
}

qint64 CsvTable::heldBytes() const
{
    qint64 bytes = qint64(m_starts.size()) * qint64(sizeof(quint32));
    for (qint64 size : m_blockSizes)
        bytes += size;
    return bytes + qint64(m_lineJumps.capacity() * sizeof(m_lineJumps.front()));
}

int CsvTable::compareField(int rowA, int rowB, int column) const
{
    const char *a = nullptr;
    const char *b = nullptr;
    int sizeA = 0;
    int sizeB = 0;
    fieldText(rowA, column, &a, &sizeA);
    fieldText(rowB, column, &b, &sizeB);
    return compareTexts(a, sizeA, b, sizeB);
}

int CsvTable::compareFieldAsNumbers(int rowA, int rowB, int column) const
{
    const char *a = nullptr;
    const char *b = nullptr;
    int sizeA = 0;
    int sizeB = 0;
    fieldText(rowA, column, &a, &sizeA);
    fieldText(rowB, column, &b, &sizeB);
    double valueA = 0;
    double valueB = 0;
    const bool numberA = readNumber(a, sizeA, &valueA);
    const bool numberB = readNumber(b, sizeB, &valueB);
    if (numberA != numberB)
        return numberA ? -1 : 1;
    if (numberA && valueA != valueB)
        return valueA < valueB ? -1 : 1;
    // Equal values, or two texts: the texts decide ("1" before "1.0").
    return compareTexts(a, sizeA, b, sizeB);
}
