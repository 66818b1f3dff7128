/*
 * Defines the key names of a schema record and the getters that read them from the underlying
 * hash. The lookups are const, so asking for an absent key inserts nothing and yields an empty
 * text or list, or -1 for the mode.
 */
#include "params/paramsconfig.h"

const QString ParamsConfig::KeyMode = QStringLiteral("mode");
const QString ParamsConfig::KeyPath = QStringLiteral("path");
const QString ParamsConfig::KeyText = QStringLiteral("text");
const QString ParamsConfig::KeyVersion = QStringLiteral("version");
const QString ParamsConfig::KeyBody = QStringLiteral("body");
const QString ParamsConfig::KeyError = QStringLiteral("error");

const QString ParamsConfig::EntryNum = QStringLiteral("num");
const QString ParamsConfig::EntryJName = QStringLiteral("jname");
const QString ParamsConfig::EntryName = QStringLiteral("name");
const QString ParamsConfig::EntryFormat = QStringLiteral("format");
const QString ParamsConfig::EntryReadOnly = QStringLiteral("readonly");
const QString ParamsConfig::EntryFields = QStringLiteral("fields");

QString ParamsConfig::getPath() const
{
    return value(KeyPath).toString().trimmed();
}

QString ParamsConfig::getError() const
{
    return value(KeyError).toString();
}

bool ParamsConfig::isUsable() const
{
    // An empty record has no error text either, so emptiness needs its own test.
    return !isEmpty() && getError().isEmpty();
}

int ParamsConfig::getMode() const
{
    // Looks the key up first because toInt() of an absent value gives 0, which is eServer.
    const auto it = constFind(KeyMode);
    return it == constEnd() ? -1 : it.value().toInt();
}

QString ParamsConfig::getVersion() const
{
    return value(KeyVersion).toString();
}

QVariantList ParamsConfig::getBody() const
{
    return value(KeyBody).toList();
}
