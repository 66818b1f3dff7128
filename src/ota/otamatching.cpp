/*
 * Decides whether a node already runs the firmware of a file record and whether that firmware fits
 * the node's hardware. Two entry points choose the test by the record's "FileType": 0 for a
 * package, 1 for a module, 2 for a host. The tests compare the record with the node's "hw_info"
 * and "host_fw" parameters, and a package is judged through its components. The functions keep no
 * state and change neither file nor node, so each answer reflects the parameters at the time of
 * the call.
 */
#include "ota/otamatching.h"

#include "common/utils.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// A number 0 is not empty, so a revision 0 can still equal another 0.
bool isEmptyValue(const QVariant &value)
{
    return !value.isValid() || value.isNull() || (value.userType() == QMetaType::QString && value.toString().isEmpty());
}

// Equal as values: numbers numerically whatever their storage, texts exactly; an empty
// value equals nothing.
bool equalValues(const QVariant &a, const QVariant &b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return false;
    // JSON numbers may arrive as doubles: an integer 7 in the file equals 7.0 from the node.
    if (isNumericVariant(a) && isNumericVariant(b))
        return a.toDouble() == b.toDouble();
    // A number never equals a text, even when they print alike: 7 and "7" differ.
    if (isNumericVariant(a) != isNumericVariant(b))
        return false;
    return a.toString() == b.toString();
}

// A missing value or a text that is no number gives 0 instead of an error.
int asInteger(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

QVariant parameter(const DataNode *node, const QString &name)
{
    return node->getParameters()->value(name);
}

// The node's "hw_info" record. Members are converted one by one as they are read: the
// node table asks for every node's match each second.
class HardwareInfo
{
public:
    // Parses the parameter once; later reads go to the parsed object.
    explicit HardwareInfo(const DataNode *node)
        : m_object(NodeParameters::jsonValue(parameter(node, QStringLiteral("hw_info"))).toObject())
    {
    }
    // A missing key gives an invalid variant, which equalValues() treats as equal to nothing.
    QVariant value(const QString &key) const { return m_object.value(key).toVariant(); }

private:
    QJsonObject m_object;
};

HardwareInfo hardwareInfo(const DataNode *node)
{
    return HardwareInfo(node);
}

// A missing "FileType" reads as 0, the value for a package.
int fileType(const QVariantMap &file)
{
    return file.value(QStringLiteral("FileType")).toInt();
}

QJsonArray hostFirmware(const DataNode *node)
{
    return NodeParameters::jsonValue(parameter(node, QStringLiteral("host_fw"))).toArray();
}

bool moduleMatched(const QVariantMap &file, const HardwareInfo &hardware)
{
    return equalValues(hardware.value(QStringLiteral("fw")), file.value(QStringLiteral("GIT")));
}

// Checksum and "git" must agree within the same entry; one from each of two entries is no match. A
// node that reports no host firmware matches nothing.
bool hostMatched(const QVariantMap &file, const QJsonArray &running)
{
    const QVariant crc = file.value(QStringLiteral("CRC"));
    const QVariant git = file.value(QStringLiteral("GIT"));
    for (const QJsonValue &item : running) {
        const QJsonObject host = item.toObject();
        if (equalValues(host.value(QLatin1String("crc")).toVariant(), crc)
            && equalValues(host.value(QLatin1String("git")).toVariant(), git))
            return true;
    }
    return false;
}

} // namespace

namespace OTA {

// An unknown file type matches no node.
bool isNodeMatched(const QVariantMap &file, const DataNode *node)
{
    switch (fileType(file)) {
    case 0:
        return isPackageMatched(file, node);
    case 1:
        return isModuleMatched(file, node);
    case 2:
        return isHostMatched(file, node);
    default:
        return false;
    }
}

bool isNodeCompatible(const QVariantMap &file, const DataNode *node)
{
    switch (fileType(file)) {
    case 0:
        return isPackageCompatible(file, node);
    case 1:
        return isModuleCompatible(file, node);
    case 2:
        return isHostCompatible(file, node);
    default:
        return false;
    }
}

bool isModuleMatched(const QVariantMap &file, const DataNode *node)
{
    return moduleMatched(file, hardwareInfo(node));
}

bool isHostMatched(const QVariantMap &file, const DataNode *node)
{
    return hostMatched(file, hostFirmware(node));
}

// True when every component is already running; the first one that differs ends the search. An
// empty component list gives true.
bool isPackageMatched(const QVariantMap &file, const DataNode *node)
{
    // The node's reports are read once for all components.
    const HardwareInfo hardware = hardwareInfo(node);
    const QJsonArray running = hostFirmware(node);
    for (const QVariant &item : file.value(QStringLiteral("Components")).toList()) {
        const QVariantMap component = item.toMap();
        const int type = fileType(component);
        if (type == 1) {
            if (!moduleMatched(component, hardware))
                return false;
        } else if (type == 2) {
            if (!hostMatched(component, running))
                return false;
        } else {
            // A component has to be a module or a host image. One without a type reads as 0 and
            // fails the whole package.
            return false;
        }
    }
    return true;
}

// Version and revision must both be present and equal on the two sides.
bool isModuleCompatible(const QVariantMap &file, const DataNode *node)
{
    const HardwareInfo hardware = hardwareInfo(node);
    return equalValues(file.value(QStringLiteral("HwVer")), hardware.value(QStringLiteral("ver")))
        && equalValues(file.value(QStringLiteral("HwRev")), hardware.value(QStringLiteral("rev")));
}

bool isHostCompatible(const QVariantMap &file, const DataNode *node)
{
    const HardwareInfo hardware = hardwareInfo(node);
    // An exact board id is enough. Failing that, a file whose id starts with "071" fits any node
    // with version 7 and revision 1, whatever board id the node reports.
    const QString board = file.value(QStringLiteral("CBID")).toString();
    if (!board.isEmpty() && board == hardware.value(QStringLiteral("cbid")).toString())
        return true;
    // Boards of the 071 family run the same host firmware on hardware 7.1.
    if (board.startsWith(QLatin1String("071")))
        return asInteger(hardware.value(QStringLiteral("ver"))) == 7
            && asInteger(hardware.value(QStringLiteral("rev"))) == 1;
    return false;
}

bool isPackageCompatible(const QVariantMap &file, const DataNode *node)
{
    const HardwareInfo hardware = hardwareInfo(node);
    // Once the key is there the board id alone decides: a different or empty id gives false,
    // without trying the architecture.
    if (file.contains(QStringLiteral("CBID")))
        return equalValues(file.value(QStringLiteral("CBID")), hardware.value(QStringLiteral("cbid")));
    // Version 7 with revision 1 gives 7 * 100 + 1 = 701.
    const int architecture =
        asInteger(hardware.value(QStringLiteral("ver"))) * 100 + asInteger(hardware.value(QStringLiteral("rev")));
    for (const QVariant &item : file.value(QStringLiteral("Components")).toList()) {
        const QVariantMap component = item.toMap();
        // Just components with ChipID 0, or without one, are compared. The search goes on after a
        // mismatch, so any such component with the right "ArchId" makes the package fit.
        if (asInteger(component.value(QStringLiteral("ChipID"))) != 0)
            continue;
        if (asInteger(component.value(QStringLiteral("ArchId"))) == architecture)
            return true;
    }
    return false;
}

} // namespace OTA
