#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One firmware image with its 72-byte information block: body, block, then tail.
struct FirmwareBlockImage {
    QByteArray body;
    int firmwareType = 1;
    int chipId = 0;
    // The block's two hardware bytes: the board id of a host image (chip id not 0), or the
    // hardware version (high byte) and revision (low byte) of a module image.
    quint16 hardware = 0;
    quint32 git = 0;
    QByteArray version;
    // Added to the block's stored CRC, so that the check fails.
    quint32 crcFault = 0;
    QByteArray tail;
};

// Builds firmware files in the formats nodes take: images with an information block or with
// tags, and ".fw" packages (a "DESCRIPTOR" member and one member per component). Tests build
// their fixtures with it, and the simulated server writes the demo's firmware with it.
class FirmwareBuilder
{
public:
    // body bytes that differ from byte to byte and hold no marker or tag.
    static QByteArray body(int size);
    static QByteArray blockImage(const FirmwareBlockImage &image);
    // "xx@BoardVer:" ver rev "..@Firmware:" git "..@FwStr:" version 0; the tags named in
    // omit are left out.
    static QByteArray taggedImage(qint8 hwVer, qint8 hwRev, quint32 git, const QByteArray &version,
                                  const QStringList &omit = {});

    // One element of a descriptor's "firmwareList".
    static QJsonObject component(const QString &member, int sn, int chipId, int fwType, const QString &archId,
                                 const QString &fwName = QString());
    // A package: the descriptor as "DESCRIPTOR", then the members (deflated).
    static QByteArray package(const QJsonObject &descriptor, const QList<QPair<QString, QByteArray>> &members);

    static bool write(const QString &path, const QByteArray &bytes);
};
