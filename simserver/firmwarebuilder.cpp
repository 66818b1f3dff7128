/*
 * Builds firmware test data in memory and, as a separate step, saves it to disk. An image is made
 * by appending, so the order of the appends is the file layout; multi-byte numbers go in high byte
 * first, and the block's checksum comes from zlib. A package zips a JSON descriptor with images
 * that the caller has already built.
 */
#include "simserver/firmwarebuilder.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QtGui/private/qzipwriter_p.h>

#include <zlib.h>

namespace {

// Keeps only the low width bytes of value: 0x0301 with width 2 gives 03 01.
void appendBe(QByteArray &bytes, quint32 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

quint32 zlibCrc(const QByteArray &bytes)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

} // namespace

QByteArray FirmwareBuilder::body(int size)
{
    QByteArray bytes(size, '\0');
    // 7 and 26 share no factor, so the letters run a, h, o, v, c and repeat only after 26 bytes.
    // Being lower case, they cannot form "FIS" or a tag.
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7) % 26);
    return bytes;
}

QByteArray FirmwareBuilder::blockImage(const FirmwareBlockImage &image)
{
    QByteArray bytes = image.body;
    bytes.append("FIS");
    bytes.append(3, '\0');
    bytes.append(char(image.firmwareType));
    bytes.append('\0');
    appendBe(bytes, image.hardware, 2);
    bytes.append(char(image.chipId));
    bytes.append('\0');
    appendBe(bytes, image.git, 4);
    bytes.append(12, '\0');
    QByteArray version = image.version.left(40);
    // left(40) keeps this count from going negative. A 40-byte version fills the field and has no
    // closing zero.
    version.append(40 - version.size(), '\0');
    bytes.append(version);
    // The sum covers the body and the block's first 68 bytes; the tail, appended later, stays
    // outside it.
    appendBe(bytes, zlibCrc(bytes) + image.crcFault, 4);
    bytes.append(image.tail);
    return bytes;
}

QByteArray FirmwareBuilder::taggedImage(qint8 hwVer, qint8 hwRev, quint32 git, const QByteArray &version,
                                        const QStringList &omit)
{
    QByteArray bytes("xx");
    if (!omit.contains(QStringLiteral("@BoardVer"))) {
        bytes.append("@BoardVer:");
        bytes.append(char(hwVer));
        bytes.append(char(hwRev));
    }
    if (!omit.contains(QStringLiteral("@Firmware"))) {
        bytes.append("..@Firmware:");
        appendBe(bytes, git, 4);
    }
    if (!omit.contains(QStringLiteral("@FwStr"))) {
        bytes.append("..@FwStr:");
        bytes.append(version);
        bytes.append('\0');
    }
    return bytes;
}

QJsonObject FirmwareBuilder::component(const QString &member, int sn, int chipId, int fwType, const QString &archId,
                                       const QString &fwName)
{
    return QJsonObject{{"binFileName", member},
                       {"sn", sn},
                       {"fwName", fwName.isEmpty() ? member : fwName},
                       {"chipId", chipId},
                       {"archId", archId},
                       {"fwType", fwType}};
}

QByteArray FirmwareBuilder::package(const QJsonObject &descriptor, const QList<QPair<QString, QByteArray>> &members)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope finishes the archive, whose directory close() writes, before the buffer
        // is read.
        QZipWriter zip(&buffer);
        zip.setCompressionPolicy(QZipWriter::AlwaysCompress);
        zip.addFile(QStringLiteral("DESCRIPTOR"), QJsonDocument(descriptor).toJson(QJsonDocument::Compact));
        for (const auto &member : members)
            zip.addFile(member.first, member.second);
        zip.close();
    }
    return buffer.data();
}

bool FirmwareBuilder::write(const QString &path, const QByteArray &bytes)
{
    // QFile creates no folders, so the caller makes them first.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
