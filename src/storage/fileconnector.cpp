#include "storage/fileconnector.h"

#include "common/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtGui/private/qzipwriter_p.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>
#include <zlib.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr quint32 kEndOfDirectorySignature = 0x06054b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kSpannedMarkerSignature = 0x08074b50;
constexpr int kEndOfDirectorySize = 22;
constexpr int kCentralHeaderSize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr int kMaxCommentSize = 0xffff;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr int kZip64LocatorSize = 20;
constexpr int kZip64EndSize = 56;
constexpr quint16 kZip64ExtraId = 0x0001;
// A directory larger than this is no project file's.
constexpr qint64 kMaxDirectoryBytes = 64LL * 1024 * 1024;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint16 kFlagUtf8Names = 0x0800;
constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflated = 8;
constexpr int kHostUnix = 3;
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixDirectory = 0040000;
constexpr quint32 kUnixSymLink = 0120000;
constexpr quint32 kDosDirectory = 0x10;

std::atomic<qint64> g_maxJsonBytes{FileConnector::kDefaultMaxJsonBytes};
std::atomic<qint64> g_maxResourceBytes{FileConnector::kDefaultMaxResourceBytes};
std::atomic<qint64> g_diskSpaceForTests{-1};
std::function<void(const QString &)> g_syncObserver;

quint16 readU16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint16(u[0] | (u[1] << 8));
}

quint32 readU32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint64 readU64(const char *p)
{
    return quint64(readU32(p)) | (quint64(readU32(p + 4)) << 32);
}

QString errorText(int status)
{
    return QCoreApplication::translate("QObject", "Error: %1").arg(status);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// Whether the file opens the way a zip archive does: with an entry's local header, the marker
// of an archive written in one stream, or the end record of an empty archive.
bool startsAsZip(QFile &file)
{
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(4);
    if (head.size() != 4)
        return false;
    const quint32 signature = readU32(head.constData());
    return signature == kLocalHeaderSignature || signature == kSpannedMarkerSignature
        || signature == kEndOfDirectorySignature;
}

// The usual name of a zip compression method, with its number.
QString compressionMethodName(quint16 method)
{
    static const QHash<quint16, QLatin1String> names{
        {1, QLatin1String("Shrink")},     {2, QLatin1String("Reduce")},       {3, QLatin1String("Reduce")},
        {4, QLatin1String("Reduce")},     {5, QLatin1String("Reduce")},       {6, QLatin1String("Implode")},
        {9, QLatin1String("Deflate64")},  {10, QLatin1String("PKWARE DCL Implode")},
        {12, QLatin1String("bzip2")},     {14, QLatin1String("LZMA")},        {18, QLatin1String("IBM TERSE")},
        {19, QLatin1String("IBM LZ77")},  {93, QLatin1String("Zstandard")},   {94, QLatin1String("MP3")},
        {95, QLatin1String("XZ")},        {96, QLatin1String("JPEG")},        {97, QLatin1String("WavPack")},
        {98, QLatin1String("PPMd")},      {99, QLatin1String("AES encryption")}};
    const auto name = names.constFind(method);
    if (name == names.constEnd())
        return QCoreApplication::translate("QObject", "an unknown method (%1)").arg(method);
    return QStringLiteral("%1 (%2)").arg(name.value()).arg(method);
}

// Logs a refused entry and says why, naming it, for the member reader's report.
QString refuse(const QString &name, const QString &why)
{
    Log::warning(QStringLiteral("Archive entry \"%1\" refused: %2").arg(name, why));
    return tr("member '%1' is damaged (%2)").arg(name, why);
}

// Asks the system to put an open file's data on the disk itself, not only in its cache.
bool syncDescriptor(int descriptor)
{
#if defined(Q_OS_DARWIN)
    // fsync() there stops at the drive's cache; a full sync goes through it.
    if (::fcntl(descriptor, F_FULLFSYNC) == 0)
        return true;
    return ::fsync(descriptor) == 0;
#elif defined(Q_OS_UNIX)
    return ::fsync(descriptor) == 0;
#else
    Q_UNUSED(descriptor)
    return true;
#endif
}

} // namespace

// The file under the zip writer, which does not look at the results of its writes. Every
// write goes straight to the system (no buffer), so a refused or short write is caught at
// once; closing puts the data on the disk first.
class FileConnector::ArchiveFile : public QFile
{
public:
    using QFile::QFile;

    bool hasFailed() const { return m_failed; }
    // Why the first write or the flush failed, in the system's words.
    QString cause() const { return m_cause; }

    void close() override
    {
        if (isOpen() && !m_failed) {
            errno = 0;
            if (!syncDescriptor(handle()))
                fail(errno);
        }
        QFile::close();
    }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_failed)
            return -1;
        qint64 allowed = length;
        const qint64 space = g_diskSpaceForTests.load();
        if (space >= 0)
            allowed = qBound<qint64>(0, space - m_written, length);
        errno = 0;
        // A short write leaves the reason in errno: the file engine keeps writing until the
        // system refuses, and reports an error of its own only when nothing was written.
        const qint64 written = allowed > 0 ? QFile::writeData(data, allowed) : 0;
        const int code = allowed < length ? ENOSPC : errno;
        if (written > 0)
            m_written += written;
        if (written != length)
            fail(code);
        return written;
    }

private:
    void fail(int code)
    {
        m_failed = true;
        if (code != 0)
            m_cause = qt_error_string(code);
        else if (error() != QFileDevice::NoError)
            m_cause = errorString();
    }

    bool m_failed = false;
    qint64 m_written = 0;
    QString m_cause;
};

FileConnector::FileConnector(const QString &path, eType type)
{
    if (type == eRead)
        openReader(path);
    else if (type == eWrite)
        openWriter(path);
}

FileConnector::FileConnector(const QString &sourcePath, const QString &destinationPath)
{
    if (sourcePath.isEmpty() || !QFile::exists(sourcePath)) {
        if (!destinationPath.isEmpty())
            openWriter(destinationPath);
        return;
    }
    if (destinationPath.isEmpty()) {
        openReader(sourcePath);
        return;
    }
    if (sourcePath != destinationPath) {
        openReader(sourcePath);
        openWriter(destinationPath);
        return;
    }

    // Saving over the source: the previous file becomes the backup and is read from there.
    // When it cannot be moved aside the destination is written afresh without a source.
    const QString bakPath = getBakPath(destinationPath);
    bool moved = false;
    if (QFile::exists(destinationPath)) {
        const bool bakCleared = !QFile::exists(bakPath) || QFile::remove(bakPath);
        moved = bakCleared && QFile::rename(destinationPath, bakPath);
    }
    if (moved)
        openReader(bakPath);
    openWriter(destinationPath);
}

FileConnector::~FileConnector()
{
    // The reader goes first: it may hold the backup file open. Closing the writer writes
    // the central directory that makes the destination a complete archive.
    m_reader.reset();
    closeWriter();
}

void FileConnector::closeWriter()
{
    if (!m_writer)
        return;
    m_writer->close(); // the directory, then the file's close (flushed to the disk)
    if (m_writeStatus == NoError && m_archive->hasFailed()) {
        m_writeStatus = FileWriteError;
        m_writeCause = m_archive->cause();
    }
    delete m_writer;
    m_writer = nullptr;
    delete m_archive;
    m_archive = nullptr;
}

bool FileConnector::finishWriting()
{
    if (!m_writer) {
        m_errorText = QCoreApplication::translate("QObject", "Error: Writer is not init...");
        return false;
    }
    const QString path = m_archive->fileName();
    closeWriter();
    if (m_writeStatus == NoError && !readsBack(path)) {
        m_writeStatus = FileWriteError;
        m_writeCause = QCoreApplication::translate("QObject", "the written file does not read back whole");
    }
    if (m_writeStatus != NoError) {
        m_errorText = writeErrorText();
        return false;
    }
    return true;
}

QString FileConnector::writeErrorText() const
{
    if (m_writeCause.isEmpty())
        return errorText(writerStatus());
    return QCoreApplication::translate("QObject", "Could not write %1: %2")
        .arg(QDir::toNativeSeparators(m_shownWritePath), m_writeCause);
}

bool FileConnector::readsBack(const QString &path) const
{
    FileConnector check(path, eRead);
    const Reader &reader = *check.m_reader;
    if (reader.status != NoError || reader.entries.size() != m_addedNames.size())
        return false;
    for (int i = 0; i < reader.entries.size(); ++i) {
        const Entry &entry = reader.entries.at(i);
        if (entry.name != m_addedNames.at(i) || check.readEntry(entry, maxResourceBytes()).isNull())
            return false;
    }
    return true;
}

bool FileConnector::syncFolder(const QString &path)
{
    return syncPath(path);
}

bool FileConnector::syncFile(const QString &path)
{
    return syncPath(path);
}

bool FileConnector::syncPath(const QString &path)
{
#ifdef Q_OS_UNIX
    // A descriptor opened for reading is enough: fsync() puts the file's (or the folder's)
    // whole content on the disk, whoever wrote it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (descriptor < 0)
        return false;
    const bool synced = syncDescriptor(descriptor);
    ::close(descriptor);
#else
    const bool synced = true;
#endif
    if (synced && g_syncObserver)
        g_syncObserver(path);
    return synced;
}

void FileConnector::setSyncObserverForTests(std::function<void(const QString &)> observer)
{
    g_syncObserver = std::move(observer);
}

QString FileConnector::backupPath(const QString &path)
{
    const QFileInfo info(path);
    return QFileInfo(info.absoluteDir(), info.completeBaseName() + QStringLiteral(".bak")).absoluteFilePath();
}

bool FileConnector::rename(const QString &from, const QString &to)
{
    if (!QFile::exists(from))
        return false;
    if (QFile::exists(to) && !QFile::remove(to))
        return false;
    return QFile::rename(from, to);
}

bool FileConnector::rename(const QString &path)
{
    return rename(path, getBakPath(path));
}

QJsonDocument FileConnector::getJsonDocument(const QString &name)
{
    if (!m_reader) {
        m_errorText = QCoreApplication::translate("QObject", "Error: Reader is not init...");
        return QJsonDocument();
    }
    if (m_reader->status != NoError) {
        m_errorText = readerErrorText();
        return QJsonDocument();
    }
    const QByteArray bytes = readNamedEntry(name, maxJsonBytes());
    if (m_reader->status != NoError) {
        m_errorText = readerErrorText();
        return QJsonDocument();
    }
    // A missing, damaged or malformed member gives a null document and no error text: the
    // member reader tells those cases apart from an empty member, and entryProblem says why.
    if (bytes.isNull())
        return QJsonDocument();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (document.isNull()) {
        m_entryProblem = tr("member '%1' is not JSON (%2 at byte %3)")
                             .arg(name, parseError.errorString())
                             .arg(parseError.offset);
    }
    return document;
}

QJsonDocument FileConnector::putJsonDocument(const QString &name, const QJsonDocument &document)
{
    if (!m_writer) {
        m_errorText = QCoreApplication::translate("QObject", "Error: Writer is not init...");
        return document;
    }
    if (writerStatus() != NoError) {
        m_errorText = writeErrorText();
        return document;
    }
    m_writer->addFile(name, document.toJson(QJsonDocument::Indented));
    noteAdded(name);
    if (writerStatus() != NoError)
        m_errorText = writeErrorText();
    m_writtenNames.insert(name);
    return document;
}

QJsonDocument FileConnector::postJsonDocument(const QString &name, const QJsonDocument &document)
{
    return putJsonDocument(name, document);
}

QByteArray FileConnector::getResource(const QString &name)
{
    if (!m_reader) {
        m_errorText = QCoreApplication::translate("QObject", "Error: Reader is not init...");
        return QByteArray();
    }
    if (m_reader->status != NoError)
        return QByteArray();
    const QByteArray bytes = readNamedEntry(name, maxResourceBytes());
    if (m_reader->status != NoError)
        return QByteArray();
    return bytes;
}

bool FileConnector::putResource(const QString &name, const QByteArray &data)
{
    if (!m_writer) {
        m_errorText = QCoreApplication::translate("QObject", "Error: Writer is not init...");
        return false;
    }
    if (writerStatus() != NoError) {
        m_errorText = writeErrorText();
        return false;
    }
    m_writer->addFile(name, data);
    noteAdded(name);
    if (writerStatus() != NoError) {
        m_errorText = writeErrorText();
        return false;
    }
    m_writtenNames.insert(name);
    return true;
}

void FileConnector::copyRest(const QString &filter)
{
    if (!m_reader || !m_writer)
        return;
    for (int i = 0; i < m_reader->entries.size(); ++i) {
        const Entry &entry = m_reader->entries.at(i);
        if (entry.isDir || !entry.name.contains(filter) || m_writtenNames.contains(entry.name))
            continue;
        // Reads only ever see the first entry of a name, so a later duplicate is not carried over.
        if (m_reader->index.value(entry.name, -1) != i)
            continue;
        const QByteArray bytes = readEntry(entry, maxResourceBytes());
        if (bytes.isNull())
            continue;
        if (writerStatus() != NoError)
            return;
        m_writer->addFile(entry.name, bytes);
        noteAdded(entry.name);
    }
}

QStringList FileConnector::entryNames() const
{
    QStringList names;
    if (!m_reader || m_reader->status != NoError)
        return names;
    names.reserve(m_reader->entries.size());
    for (const Entry &entry : m_reader->entries)
        names.append(entry.name);
    return names;
}

QByteArray FileConnector::readEntryAt(int position)
{
    if (!m_reader || m_reader->status != NoError || position < 0 || position >= m_reader->entries.size())
        return QByteArray();
    return readEntry(m_reader->entries.at(position), maxResourceBytes());
}

QString FileConnector::readerPath() const
{
    return m_reader ? m_reader->file.fileName() : QString();
}

void FileConnector::setSizeLimitsForTests(qint64 maxJson, qint64 maxResource)
{
    g_maxJsonBytes.store(maxJson > 0 ? maxJson : kDefaultMaxJsonBytes);
    g_maxResourceBytes.store(maxResource > 0 ? maxResource : kDefaultMaxResourceBytes);
}

qint64 FileConnector::maxJsonBytes()
{
    return g_maxJsonBytes.load();
}

qint64 FileConnector::maxResourceBytes()
{
    return g_maxResourceBytes.load();
}

void FileConnector::setDiskSpaceForTests(qint64 bytes)
{
    g_diskSpaceForTests.store(bytes < 0 ? -1 : bytes);
}

void FileConnector::openReader(const QString &path)
{
    m_reader = std::make_unique<Reader>();
    m_reader->file.setFileName(path);
    if (!m_reader->file.open(QIODevice::ReadOnly)) {
        m_reader->status = m_reader->file.error() == QFileDevice::PermissionsError ? FilePermissionsError
                                                                                    : FileOpenError;
        m_reader->cause = tr("the file cannot be opened (%1)").arg(m_reader->file.errorString());
        return;
    }
    if (!readDirectory(*m_reader)) {
        Log::warning(QStringLiteral("Project file \"%1\" has no readable zip directory").arg(path));
        m_reader->status = FileReadError;
        if (m_reader->file.error() != QFileDevice::NoError)
            m_reader->cause = tr("the file cannot be read (%1)").arg(m_reader->file.errorString());
        else if (m_reader->file.size() == 0)
            m_reader->cause = tr("the file is empty");
        else if (startsAsZip(m_reader->file))
            // A zip archive whose directory at the end is missing or broken: most often a copy
            // or a download that stopped early.
            m_reader->cause = tr("the file is damaged or incomplete (its zip directory cannot be read)");
        else
            m_reader->cause = tr("not a project file (no zip archive)");
        m_reader->entries.clear();
        m_reader->index.clear();
        m_reader->plainIndex.clear();
    }
}

void FileConnector::openWriter(const QString &path)
{
    m_shownWritePath = path;
    m_archive = new ArchiveFile(path);
    if (!m_archive->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_writeStatus = m_archive->error() == QFileDevice::PermissionsError ? FilePermissionsError : FileOpenError;
        m_writeCause = m_archive->errorString();
    }
    m_writer = new QZipWriter(m_archive);
    m_writer->setCompressionPolicy(QZipWriter::AutoCompress);
}

int FileConnector::writerStatus() const
{
    if (m_writeStatus != NoError)
        return m_writeStatus;
    return m_writer ? int(m_writer->status()) : NoError;
}

void FileConnector::noteAdded(const QString &name)
{
    m_addedNames.append(name);
    if (m_writeStatus == NoError && m_archive->hasFailed()) {
        m_writeStatus = FileWriteError;
        m_writeCause = m_archive->cause();
    }
}

bool FileConnector::readDirectory(Reader &reader)
{
    QFile &file = reader.file;
    const qint64 fileSize = file.size();
    if (fileSize < kEndOfDirectorySize)
        return false;

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const qint64 tailSize = qMin<qint64>(fileSize, kEndOfDirectorySize + kMaxCommentSize);
    if (!file.seek(fileSize - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return false;
    int end = -1;
    for (int pos = tail.size() - kEndOfDirectorySize; pos >= 0; --pos) {
        if (readU32(tail.constData() + pos) == kEndOfDirectorySignature) {
            end = pos;
            break;
        }
    }
    if (end < 0)
        return false;
    const char *eocd = tail.constData() + end;
    quint64 entryCount = readU16(eocd + 10);
    quint64 directorySize = readU32(eocd + 12);
    quint64 directoryOffset = readU32(eocd + 16);
    // A zip64 archive (zip tools write one when asked to, or when streaming) keeps the true
    // values in its zip64 end record, which a locator right before the end record points at.
    const qint64 endPosition = fileSize - tailSize + end;
    if (endPosition >= kZip64LocatorSize) {
        if (!file.seek(endPosition - kZip64LocatorSize))
            return false;
        const QByteArray locator = file.read(kZip64LocatorSize);
        if (locator.size() == kZip64LocatorSize && readU32(locator.constData()) == kZip64LocatorSignature) {
            const quint64 zip64End = readU64(locator.constData() + 8);
            if (fileSize < kZip64EndSize || zip64End > quint64(fileSize - kZip64EndSize)
                || !file.seek(qint64(zip64End)))
                return false;
            const QByteArray record = file.read(kZip64EndSize);
            if (record.size() != kZip64EndSize || readU32(record.constData()) != kZip64EndSignature)
                return false;
            entryCount = readU64(record.constData() + 32);
            directorySize = readU64(record.constData() + 40);
            directoryOffset = readU64(record.constData() + 48);
        }
    }
    if (directorySize > quint64(qMin(fileSize, kMaxDirectoryBytes)) || directoryOffset > quint64(fileSize)
        || directoryOffset + directorySize > quint64(fileSize))
        return false;
    // Every entry takes a header of its own in the directory.
    if (entryCount > directorySize / kCentralHeaderSize)
        return false;
    if (!file.seek(qint64(directoryOffset)))
        return false;
    const QByteArray directory = file.read(qint64(directorySize));
    if (directory.size() != qint64(directorySize))
        return false;

    int pos = 0;
    for (quint64 i = 0; i < entryCount; ++i) {
        if (pos + kCentralHeaderSize > directory.size())
            return false;
        const char *h = directory.constData() + pos;
        if (readU32(h) != kCentralHeaderSignature)
            return false;
        Entry entry;
        const quint16 madeBy = readU16(h + 4);
        entry.flags = readU16(h + 8);
        entry.method = readU16(h + 10);
        entry.crc = readU32(h + 16);
        entry.compressedSize = readU32(h + 20);
        entry.uncompressedSize = readU32(h + 24);
        const int nameLength = readU16(h + 28);
        const int extraLength = readU16(h + 30);
        const int commentLength = readU16(h + 32);
        const quint32 externalAttributes = readU32(h + 38);
        entry.localHeaderOffset = readU32(h + 42);
        const int recordSize = kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (pos + recordSize > directory.size())
            return false;
        const QByteArray rawName(h + kCentralHeaderSize, nameLength);
        // Sizes and the offset that do not fit 32 bits are in the zip64 extra field, in this
        // order, each present only where the header holds the 0xffffffff marker.
        if (entry.uncompressedSize == 0xffffffffu || entry.compressedSize == 0xffffffffu
            || entry.localHeaderOffset == 0xffffffffu) {
            const char *extra = h + kCentralHeaderSize + nameLength;
            int at = 0;
            bool found = false;
            while (!found && at + 4 <= extraLength) {
                const quint16 id = readU16(extra + at);
                const int size = readU16(extra + at + 2);
                if (at + 4 + size > extraLength)
                    return false;
                if (id == kZip64ExtraId) {
                    found = true;
                    const char *field = extra + at + 4;
                    int used = 0;
                    for (qint64 *value : {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset}) {
                        if (*value != 0xffffffffLL)
                            continue;
                        if (used + 8 > size)
                            return false;
                        // No true value comes near this; a larger one is damage.
                        const quint64 wide = readU64(field + used);
                        if (wide > quint64(std::numeric_limits<qint32>::max()) * 1024)
                            return false;
                        *value = qint64(wide);
                        used += 8;
                    }
                }
                at += 4 + size;
            }
            if (!found)
                return false;
        }
        entry.name = (entry.flags & kFlagUtf8Names) ? QString::fromUtf8(rawName) : QString::fromLocal8Bit(rawName);
        if ((madeBy >> 8) == kHostUnix) {
            const quint32 mode = externalAttributes >> 16;
            entry.isDir = (mode & kUnixTypeMask) == kUnixDirectory;
            entry.isSymLink = (mode & kUnixTypeMask) == kUnixSymLink;
        } else {
            entry.isDir = externalAttributes & kDosDirectory;
        }
        entry.isDir = entry.isDir || entry.name.endsWith(QLatin1Char('/'));
        if (!reader.index.contains(entry.name))
            reader.index.insert(entry.name, reader.entries.size());
        const QString plain = plainEntryName(entry.name);
        if (!reader.plainIndex.contains(plain))
            reader.plainIndex.insert(plain, reader.entries.size());
        // A name written in UTF-8 without the flag that says so (as by a writer whose local
        // encoding is UTF-8) is found under its UTF-8 reading too.
        if (!(entry.flags & kFlagUtf8Names)) {
            const QString utf8 = plainEntryName(QString::fromUtf8(rawName));
            if (!reader.plainIndex.contains(utf8))
                reader.plainIndex.insert(utf8, reader.entries.size());
        }
        reader.entries.append(entry);
        pos += recordSize;
    }
    return true;
}

bool FileConnector::hasReadableDirectory() const
{
    return m_reader && m_reader->status == NoError && m_reader->file.isOpen();
}

bool FileConnector::hasEntry(const QString &name) const
{
    return findEntry(name) >= 0;
}

int FileConnector::findEntry(const QString &name) const
{
    if (!m_reader)
        return -1;
    const int exact = m_reader->index.value(name, -1);
    return exact >= 0 ? exact : m_reader->plainIndex.value(plainEntryName(name), -1);
}

QString FileConnector::plainEntryName(const QString &name)
{
    QString plain = name;
    plain.replace(QLatin1Char('\\'), QLatin1Char('/'));
    int start = 0;
    while (start < plain.size()) {
        if (plain.at(start) == QLatin1Char('/'))
            ++start;
        else if (plain.midRef(start, 2) == QLatin1String("./"))
            start += 2;
        else
            break;
    }
    return plain.mid(start);
}

QString FileConnector::readerErrorText() const
{
    if (!m_reader || m_reader->cause.isEmpty())
        return errorText(m_reader ? m_reader->status : NoError);
    return m_reader->cause;
}

QByteArray FileConnector::readNamedEntry(const QString &name, qint64 limit)
{
    m_entryProblem.clear();
    m_entryMissing = false;
    const int i = findEntry(name);
    if (i < 0) {
        m_entryMissing = true;
        m_entryProblem = tr("member '%1' is missing").arg(name);
        return QByteArray();
    }
    return readEntry(m_reader->entries.at(i), limit, &m_entryProblem);
}

qint64 FileConnector::largestDeclaredSize() const
{
    qint64 largest = 0;
    if (m_reader) {
        for (const Entry &entry : m_reader->entries)
            largest = qMax<qint64>(largest, entry.uncompressedSize);
    }
    return largest;
}

QByteArray FileConnector::readEntry(const QString &name, qint64 limit)
{
    const int i = findEntry(name);
    if (i < 0)
        return QByteArray();
    return readEntry(m_reader->entries.at(i), limit);
}

QByteArray FileConnector::readEntry(const Entry &entry, qint64 limit, QString *problem)
{
    const auto damaged = [&](const QString &why) {
        const QString text = refuse(entry.name, why);
        if (problem)
            *problem = text;
        return QByteArray();
    };
    // Refusals that a user can act on (repack the file) are named plainly, the others as
    // damage with the reason.
    const auto refusedFor = [&](const QString &logged, const QString &text) {
        refuse(entry.name, logged);
        if (problem)
            *problem = text;
        return QByteArray();
    };
    if (entry.isDir) {
        if (problem)
            *problem = tr("member '%1' is a folder").arg(entry.name);
        return QByteArray();
    }
    if (entry.flags & kFlagEncrypted)
        return refusedFor(QStringLiteral("encrypted"), tr("member '%1' is encrypted").arg(entry.name));
    if (entry.method != kMethodStored && entry.method != kMethodDeflated)
        return refusedFor(QStringLiteral("compression method %1").arg(entry.method),
                         tr("member '%1' uses a compression method this application does not read: %2")
                             .arg(entry.name, compressionMethodName(quint16(entry.method))));
    if (qint64(entry.uncompressedSize) > limit)
        return refusedFor(QStringLiteral("declares %1 bytes, above the limit").arg(entry.uncompressedSize),
                         tr("member '%1' is larger than this application reads (%2 bytes)")
                             .arg(entry.name)
                             .arg(entry.uncompressedSize));
    // Deflate expands incompressible data by a few bytes per 16 KiB block at most.
    if (qint64(entry.compressedSize) > limit + limit / 1000 + 1024)
        return damaged(tr("compressed size above the limit"));

    QFile &file = m_reader->file;
    const qint64 fileSize = file.size();
    if (qint64(entry.localHeaderOffset) + kLocalHeaderSize > fileSize || !file.seek(entry.localHeaderOffset))
        return damaged(tr("local header outside the file"));
    const QByteArray local = file.read(kLocalHeaderSize);
    if (local.size() != kLocalHeaderSize || readU32(local.constData()) != kLocalHeaderSignature)
        return damaged(tr("damaged local header"));
    const qint64 dataOffset = qint64(entry.localHeaderOffset) + kLocalHeaderSize
        + readU16(local.constData() + 26) + readU16(local.constData() + 28);
    if (dataOffset + qint64(entry.compressedSize) > fileSize || !file.seek(dataOffset))
        return damaged(tr("truncated"));
    const QByteArray compressed = file.read(entry.compressedSize);
    if (compressed.size() != qint64(entry.compressedSize)) {
        if (file.error() != QFileDevice::NoError)
            m_reader->status = FileReadError;
        return damaged(tr("truncated"));
    }

    QByteArray data;
    if (entry.method == kMethodStored) {
        data = compressed;
    } else {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return damaged(tr("cannot be inflated"));
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
        stream.avail_in = uInt(compressed.size());
        // The output is checked against the cap on what was really inflated, so an entry
        // that lies about its size cannot blow up memory. The first buffer takes the
        // declared size (plus a byte, so that inflate reaches the end of the stream without
        // a last grow) as far as the compressed bytes could ever inflate to: a true size
        // costs one allocation, a false one no more than the data itself could produce.
        constexpr qint64 kChunk = 256 * 1024;
        constexpr qint64 kMaxDeflateRatio = 1032;
        const qint64 reachable = qMax<qint64>(qint64(compressed.size()) * kMaxDeflateRatio, kChunk);
        data.resize(int(qMin(limit, qMin<qint64>(qint64(entry.uncompressedSize) + 1, reachable))));
        qint64 produced = 0;
        int result = Z_OK;
        bool refused = false;
        while (result == Z_OK) {
            if (produced == data.size()) {
                if (produced >= limit) {
                    refused = true;
                    break;
                }
                data.resize(int(qMin<qint64>(limit, produced + qMax<qint64>(kChunk, produced / 2))));
            }
            stream.next_out = reinterpret_cast<Bytef *>(data.data() + produced);
            stream.avail_out = uInt(data.size() - produced);
            result = inflate(&stream, Z_NO_FLUSH);
            produced = data.size() - stream.avail_out;
            if (result == Z_BUF_ERROR && stream.avail_in == 0)
                break;
            if (result == Z_BUF_ERROR && stream.avail_out == 0)
                result = Z_OK;
        }
        inflateEnd(&stream);
        if (refused) {
            return refusedFor(QStringLiteral("inflates to more than %1 bytes").arg(limit),
                             tr("member '%1' is larger than this application reads (%2 bytes)")
                                 .arg(entry.name)
                                 .arg(limit));
        }
        if (result != Z_STREAM_END) {
            return damaged(tr("damaged deflate data"));
        }
        data.resize(int(produced));
    }

    if (data.size() != qint64(entry.uncompressedSize))
        return damaged(tr("size does not match the directory"));
    const quint32 crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()),
                                      uInt(data.size())));
    if (crc != entry.crc)
        return damaged(tr("checksum mismatch"));
    if (data.isNull())
        data = QByteArray("", 0); // an empty entry that was read is not a missing one
    return data;
}
