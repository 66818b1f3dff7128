#pragma once

#include "storage/iconnector.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QZipWriter;

// One project file (a zip archive of JSON members and floor-plan images), opened for
// reading, for writing, or both when a project is saved over the file it came from.
//
// Reading never trusts the archive: entries are found by name in the central directory,
// inflated in memory only (nothing is ever extracted to disk), checked against their CRC
// and refused once the bytes actually inflated pass a size cap, whatever size the entry
// declares. A damaged or refused entry reads as if the archive did not hold it; why it gave
// nothing (missing, refused and for what reason, not JSON) is kept for the member reader to
// report. Only a file that cannot be opened or whose directory cannot be read puts the
// reader into a failed status, and its error text then says which of the two it was.
//
// An entry is found under the name it was written with, or under the plain form of that
// name that zip tools and other readers use (no leading "/" or "./", "/" as separator):
// an absolute path written as an entry name is found whichever form the archive kept.
//
// Writing goes through Qt's zip writer into a file written without a buffer, so that a
// write the disk refuses (full, or cut short) is seen by the member or image that caused
// it: that member's write fails, and so does every later one. The archive is complete once
// finishWriting() has written its directory, flushed it to the disk and read it back, or
// once the connector is destroyed (which only closes it).
class FileConnector : public IConnector
{
public:
    enum eType {
        eRead = 0,
        eWrite = 1
    };

    // Status codes of the reader and writer, shown as "Error: %1".
    enum eStatus {
        NoError = 0,
        FileReadError = 1,
        FileWriteError = 1, // the same code, as the writer reports it
        FileOpenError = 2,
        FilePermissionsError = 3,
        FileError = 4
    };

    // Largest member and image a read inflates; larger entries are refused.
    static constexpr qint64 kDefaultMaxJsonBytes = 256LL * 1024 * 1024;
    static constexpr qint64 kDefaultMaxResourceBytes = 1024LL * 1024 * 1024;

    FileConnector(const QString &path, eType type);
    // The save form: reads the source, writes the destination. Saving over the source
    // first moves it to its backup name and reads the backup.
    FileConnector(const QString &sourcePath, const QString &destinationPath);
    ~FileConnector() override;

    FileConnector(const FileConnector &) = delete;
    FileConnector &operator=(const FileConnector &) = delete;

    // The backup of a project file: in its folder, its name up to its last suffix and ".bak",
    // absolute ("Depot v1.2.ktv" -> "Depot v1.2.bak"), so that files whose names share their
    // part before the first dot keep a backup each.
    static QString backupPath(const QString &path);
    QString getBakPath(const QString &path) const { return backupPath(path); }
    // Moves a file, replacing the target; false when from does not exist or to cannot go.
    bool rename(const QString &from, const QString &to);
    bool rename(const QString &path);

    QJsonDocument getJsonDocument(const QString &name);
    QJsonDocument putJsonDocument(const QString &name, const QJsonDocument &document);
    QJsonDocument postJsonDocument(const QString &name, const QJsonDocument &document);
    QByteArray getResource(const QString &name);
    bool putResource(const QString &name, const QByteArray &data);
    // Why the last getJsonDocument or getResource gave nothing although the reader is open:
    // the entry is missing, refused (compression method, damage, size, encryption) or, for a
    // member, not JSON. Empty when the entry was read.
    QString entryProblem() const { return m_entryProblem; }
    // Whether that read found no entry of the name at all.
    bool entryMissing() const { return m_entryMissing; }
    // Copies the source entries whose path contains filter and that this connector has not
    // written (directories never), unchanged, into the destination.
    void copyRest(const QString &filter);

    // Completes the archive being written: writes its directory, flushes the file to the
    // disk and reads it back (every entry added, in order, whole and matching its
    // checksum). False, with the error text set, when any write failed or the archive does
    // not read back; nothing can be written afterwards.
    bool finishWriting();
    // Flushes a folder's entries (a file renamed into it) to the disk; false when that fails.
    static bool syncFolder(const QString &path);
    // Puts a closed file's content on the disk, so that a power cut after it is renamed over
    // another file leaves the whole new file, never an empty or partial one; false when that
    // fails.
    static bool syncFile(const QString &path);

    // What a read of the archive finds: the names of its entries in the archive's order, as
    // the reader reports them (empty when the archive could not be read), and the bytes of
    // the entry at a position of that list, read and checked like any other entry (null when
    // damaged or above the image cap). A written archive is checked against these, so that
    // the reader that loads a file is the one that decides what it holds.
    QStringList entryNames() const;
    QByteArray readEntryAt(int position);
    // The reader's status (eStatus); NoError when no reader is open.
    int readerStatus() const { return m_reader ? m_reader->status : NoError; }

    // The file that write errors name: the one the user chose, where the archive is written
    // to a temporary file beside it first. The archive's own path by default.
    void setShownWritePath(const QString &path) { m_shownWritePath = path; }

    bool isReaderOpen() const { return m_reader != nullptr; }
    bool isWriterOpen() const { return m_writer != nullptr; }
    // The path the reader was opened on (the backup when saving over the source).
    QString readerPath() const;

    // The same bounded reading for other archives (firmware packages): whether the reader
    // is open with its directory read, whether the directory lists an entry of that name,
    // the largest size any entry declares, and one entry's bytes inflated up to limit
    // (null when missing, damaged, above the limit, or the reader is not open).
    bool hasReadableDirectory() const;
    bool hasEntry(const QString &name) const;
    qint64 largestDeclaredSize() const;
    QByteArray readEntry(const QString &name, qint64 limit);

    // An entry name as zip tools and other readers give it: backslashes turned into "/",
    // without leading "/" and "./". Two names with the same plain form name the same entry.
    static QString plainEntryName(const QString &name);

    // Test seam: the caps of getJsonDocument and getResource. Values <= 0 restore the defaults.
    static void setSizeLimitsForTests(qint64 maxJsonBytes, qint64 maxResourceBytes);
    static qint64 maxJsonBytes();
    static qint64 maxResourceBytes();
    // Test seam: an archive being written takes at most this many bytes, then its writes fail
    // as on a full disk ("No space left on device"). A negative value, the default, lifts it.
    static void setDiskSpaceForTests(qint64 bytes);
    // Test seam: called with the path of each file and folder put on the disk by syncFile()
    // and syncFolder(), after it is; an empty function stops it.
    static void setSyncObserverForTests(std::function<void(const QString &)> observer);

private:
    static bool syncPath(const QString &path);

    struct Entry {
        QString name;
        quint16 method = 0;
        quint16 flags = 0;
        quint32 crc = 0;
        qint64 compressedSize = 0;
        qint64 uncompressedSize = 0;
        qint64 localHeaderOffset = 0;
        bool isDir = false;
        bool isSymLink = false;
    };

    // The read side: the archive file and its directory, parsed once when opened.
    struct Reader {
        QFile file;
        int status = NoError;
        QString cause;             // why the archive cannot be read, when status is not NoError
        QList<Entry> entries;
        QHash<QString, int> index; // first entry of each name
        QHash<QString, int> plainIndex; // first entry of each plain name (plainEntryName)
    };

    class ArchiveFile;

    void openReader(const QString &path);
    void openWriter(const QString &path);
    int writerStatus() const;
    // The text of a failed write: the file and the cause the system gave, when known.
    QString writeErrorText() const;
    // Records an entry just handed to the zip writer and whether its bytes reached the file.
    void noteAdded(const QString &name);
    void closeWriter();
    bool readsBack(const QString &path) const;
    bool readDirectory(Reader &reader);
    // The position of the entry of that name, as written or in its plain form; -1 when none.
    int findEntry(const QString &name) const;
    // The entry's bytes, or a null array when it is damaged or above the cap; problem then
    // says why, naming the entry.
    QByteArray readEntry(const Entry &entry, qint64 limit, QString *problem = nullptr);
    // The text of a failed reader: its cause, or its status code when the cause is unknown.
    QString readerErrorText() const;
    // Looks the entry up, reads it and keeps what went wrong for entryProblem.
    QByteArray readNamedEntry(const QString &name, qint64 limit);

    QZipWriter *m_writer = nullptr;
    ArchiveFile *m_archive = nullptr; // the file m_writer writes to
    int m_writeStatus = NoError;      // the first failure of the file under the writer
    QString m_writeCause;             // why the file under the writer failed, as the system says
    QString m_shownWritePath;
    QStringList m_addedNames;         // every entry added, copied ones too, in order
    std::unique_ptr<Reader> m_reader;
    QSet<QString> m_writtenNames;
    QString m_entryProblem;
    bool m_entryMissing = false;
};
