/*
 * Turns a board identifier into a display text through a table read from a JSON file on demand.
 * Identifiers from the file and from callers pass through the same normal form, so that they meet
 * in one hash, which leads to an index in the list of group names. An empty hash counts as not
 * loaded.
 */
#include "views/devicetype.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

const char *const kDeviceTypesFile = "cbids.json";

struct DeviceTypeTables
{
    QStringList groupNames;
    // Identifier in normal form -> index into groupNames.
    QHash<QString, int> groupOfId;
};

DeviceTypeTables &tables()
{
    static DeviceTypeTables instance;
    return instance;
}

QString normalForm(const QString &cbid)
{
    // For example " ab  01 " becomes "AB 01".
    return cbid.simplified().toUpper();
}

// An empty document when the file cannot be opened or does not parse.
QJsonDocument readDeviceTypesFile()
{
    QFile file(QString::fromLatin1(kDeviceTypesFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QJsonDocument();
    return QJsonDocument::fromJson(file.readAll());
}

void loadDeviceTypes(QHash<QString, int> &groupOfId, QStringList &groupNames)
{
    // Both are emptied together, as the hash holds positions in the list.
    groupOfId.clear();
    groupNames.clear();
    const QJsonArray groups = readDeviceTypesFile().object().value(QStringLiteral("groups")).toArray();
    for (const QJsonValue &groupValue : groups) {
        const QJsonObject group = groupValue.toObject();
        const QString name = group.value(QStringLiteral("name")).toString();
        // A nameless group is skipped with its devices.
        if (name.isEmpty())
            continue;
        // Taken before the append, so it is the position the name is about to get.
        const int index = groupNames.size();
        groupNames.append(name);
        const QJsonArray devices = group.value(QStringLiteral("devices")).toArray();
        for (const QJsonValue &deviceValue : devices) {
            const QString id = normalForm(deviceValue.toObject().value(QStringLiteral("cbid")).toString());
            if (!id.isEmpty())
                groupOfId.insert(id, index);
        }
    }
}

} // namespace

QString DeviceType::GetDeviceTypeDescription(const QString &cbid)
{
    const QString id = normalForm(cbid);
    if (id.isEmpty())
        return QObject::tr("Not Available");
    // Answered before the table is touched, so a listed FFFF has no effect.
    if (id == QLatin1String("FFFF"))
        return QObject::tr("Not Available (%1)").arg(id);

    DeviceTypeTables &known = tables();
    if (known.groupOfId.isEmpty())
        loadDeviceTypes(known.groupOfId, known.groupNames);
    const auto found = known.groupOfId.constFind(id);
    const QString name = found != known.groupOfId.constEnd() ? known.groupNames.at(found.value())
                                                             : QObject::tr("Unknown");
    // One arg call fills both places at once: a "%2" inside a group name is left as it is.
    return QStringLiteral("%1 (%2)").arg(name, id);
}

void DeviceType::forgetTableForTests()
{
    tables() = DeviceTypeTables();
}
