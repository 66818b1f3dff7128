/*
 * Collects entries in memory and writes them as a ZIP archive through Qt's private writer. The
 * static functions work on finished bytes instead: they find an entry's headers and overwrite
 * single fields, leaving its data untouched. An entry is described in both a local and a central
 * header, so the patches change both.
 */
#include "support/ktvbuilder.h"

#include <QBuffer>
#include <QFile>
#include <QtGui/private/qzipwriter_p.h>

namespace {
quint32 readU32(const QByteArray &b, int at)
{
    // Read as unsigned bytes, since a negative char would spread its sign over the higher bits.
    // ZIP is little endian: 50 4b 01 02 reads as 0x02014b50.
    const auto *u = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}
quint16 readU16(const QByteArray &b, int at)
{
    const auto *u = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(u[0] | (u[1] << 8));
}
void writeU32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
void writeU16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
} // namespace

KtvBuilder &KtvBuilder::add(const QString &name, const QByteArray &data, bool stored)
{
    m_entries.append({name, data, stored, false});
    return *this;
}

KtvBuilder &KtvBuilder::addJson(const QString &name, const QJsonDocument &document, bool stored)
{
    return add(name, document.toJson(QJsonDocument::Indented), stored);
}

KtvBuilder &KtvBuilder::addJson(const QString &name, const QByteArray &jsonText, bool stored)
{
    return add(name, jsonText, stored);
}

KtvBuilder &KtvBuilder::addDirectory(const QString &name)
{
    m_entries.append({name, QByteArray(), true, true});
    return *this;
}

QByteArray KtvBuilder::bytes() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QZipWriter writer(&buffer);
        for (const Entry &entry : m_entries) {
            if (entry.directory) {
                writer.addDirectory(entry.name);
                continue;
            }
            // The policy belongs to the writer, not to a file, so it is set anew before each one.
            writer.setCompressionPolicy(entry.stored ? QZipWriter::NeverCompress : QZipWriter::AlwaysCompress);
            writer.addFile(entry.name, entry.data);
        }
        // Closing writes the central directory, so the buffer is complete only after this.
        writer.close();
    }
    return buffer.data();
}

bool KtvBuilder::write(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = bytes();
    return file.write(data) == data.size();
}

int KtvBuilder::centralHeaderOffset(const QByteArray &zip, const QString &name)
{
    const QByteArray key = name.toUtf8();
    // A central header has 46 fixed bytes, then the name, whose length is at offset 28. Searching
    // from the end meets the directory before any entry data that happens to contain the
    // signature, and finds the last of several entries with one name.
    for (int at = zip.size() - 46; at >= 0; --at) {
        if (readU32(zip, at) != 0x02014b50)
            continue;
        const int length = readU16(zip, at + 28);
        if (at + 46 + length <= zip.size() && zip.mid(at + 46, length) == key)
            return at;
    }
    return -1;
}

int KtvBuilder::localHeaderOffset(const QByteArray &zip, const QString &name)
{
    const int central = centralHeaderOffset(zip, name);
    // The central header keeps the position of the local one at offset 42.
    return central < 0 ? -1 : int(readU32(zip, central + 42));
}

void KtvBuilder::patchSizes(QByteArray &zip, const QString &name, quint32 compressed, quint32 uncompressed)
{
    const int central = centralHeaderOffset(zip, name);
    const int local = localHeaderOffset(zip, name);
    // An unknown name leaves the archive unchanged and is not reported.
    if (central < 0 || local < 0)
        return;
    // The same two fields lie two bytes earlier in the local header, which lacks the central one's
    // extra version field.
    writeU32(zip, central + 20, compressed);
    writeU32(zip, central + 24, uncompressed);
    writeU32(zip, local + 18, compressed);
    writeU32(zip, local + 22, uncompressed);
}

void KtvBuilder::patchMethod(QByteArray &zip, const QString &name, quint16 method)
{
    const int central = centralHeaderOffset(zip, name);
    const int local = localHeaderOffset(zip, name);
    if (central < 0 || local < 0)
        return;
    // For method 8 the bytes become 08 00 in both headers; the data is not recompressed.
    writeU16(zip, central + 10, method);
    writeU16(zip, local + 8, method);
}
