#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

// Builds project files for tests the way a zip tool would: each entry stored or deflated,
// directories as entries of their own. The bytes can then be damaged on purpose.
class KtvBuilder
{
public:
    KtvBuilder &add(const QString &name, const QByteArray &data, bool stored = false);
    KtvBuilder &addJson(const QString &name, const QJsonDocument &document, bool stored = false);
    KtvBuilder &addJson(const QString &name, const QByteArray &jsonText, bool stored = false);
    KtvBuilder &addDirectory(const QString &name);

    QByteArray bytes() const;
    // Writes the archive to path; false when the file cannot be written.
    bool write(const QString &path) const;

    // Offsets of one entry's headers in an archive built here; -1 when absent.
    static int centralHeaderOffset(const QByteArray &zip, const QString &name);
    static int localHeaderOffset(const QByteArray &zip, const QString &name);
    // Overwrites a little-endian field of an entry's central and local headers (offsets
    // within each header: compressed size 20/18, uncompressed size 24/22, crc 16/14).
    static void patchSizes(QByteArray &zip, const QString &name, quint32 compressed, quint32 uncompressed);
    // Marks an entry as packed with another compression method (12 is bzip2), in both headers.
    static void patchMethod(QByteArray &zip, const QString &name, quint16 method);

private:
    struct Entry {
        QString name;
        QByteArray data;
        bool stored = false;
        bool directory = false;
    };
    QList<Entry> m_entries;
};
