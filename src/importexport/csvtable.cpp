#include "importexport/csvtable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The blocks the texts are kept in: large enough that they are few, small enough that the
// last one's unused end does not matter.
constexpr qint64 kBlockBytes = 1024 * 1024;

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

} // namespace

CsvTable::CsvTable() = default;

CsvTable::~CsvTable() = default;

char *CsvTable::reserve(qint64 size)
{
    if (m_blocks.empty() || m_blockSizes.back() - m_blockUsed < size) {
        // A record larger than a block has a block of its own size.
        const qint64 blockSize = std::max(kBlockBytes, size);
        char *block = static_cast<char *>(std::malloc(size_t(std::max<qint64>(blockSize, 1))));
        if (!block)
            throw std::bad_alloc();
        m_blocks.emplace_back(block);
        m_blockSizes.push_back(blockSize);
        m_blockUsed = 0;
    }
    return m_blocks.back().get() + m_blockUsed;
}

void CsvTable::append(const QStringList &fields)
{
    qint64 units = 0;
    for (const QString &field : fields)
        units += field.size();
    if (m_encoded.size() < size_t(3 * units))
        m_encoded.resize(size_t(3 * units));
    const quint32 firstField = quint32(m_fieldEnds.size());
    qint64 size = 0;
    for (const QString &field : fields) {
        size += encodeUtf8(field, m_encoded.data() + size);
        m_fieldEnds.push_back(quint32(std::min<qint64>(size, std::numeric_limits<quint32>::max())));
    }
    char *at = reserve(size);
    if (size > 0)
        std::memcpy(at, m_encoded.data(), size_t(size));
    m_records.push_back({quint32(m_blocks.size() - 1), quint32(m_blockUsed), firstField});
    m_blockUsed += size;
    // The buffer of a very long line goes with it.
    if (m_encoded.size() > size_t(4 * kBlockBytes))
        std::vector<char>().swap(m_encoded);
}

int CsvTable::fieldCount(int row) const
{
    const quint32 first = m_records[size_t(row)].firstField;
    const quint32 next = size_t(row) + 1 < m_records.size() ? m_records[size_t(row) + 1].firstField
                                                             : quint32(m_fieldEnds.size());
    return int(next - first);
}

bool CsvTable::fieldText(int row, int column, const char **text, int *size) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount(row))
        return false;
    const Record &record = m_records[size_t(row)];
    const size_t entry = size_t(record.firstField) + size_t(column);
    const quint32 begin = column == 0 ? 0 : m_fieldEnds[entry - 1];
    const quint32 end = m_fieldEnds[entry];
    *text = m_blocks[record.block].get() + record.offset + begin;
    *size = int(end - begin);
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

int CsvTable::compareField(int rowA, int rowB, int column) const
{
    const char *a = nullptr;
    const char *b = nullptr;
    int sizeA = 0;
    int sizeB = 0;
    fieldText(rowA, column, &a, &sizeA);
    fieldText(rowB, column, &b, &sizeB);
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
