#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Builds the property-editor document that an item class hands to the properties panel:
// a root {"name": type name, "type": "root", "children": rows}, where a property row
// names the bag key it shows ("name"), its label ("display"), its value kind ("type":
// "text", "string", "int", "real" or "bool") and optionally a special editor, a read-only
// flag and a hint, and a group row holds nested rows and shows no value of its own.
// The document carries no values: the panel reads and writes them under each row's key.
class PropertiesTree
{
public:
    // Special editors the panel knows.
    static const char *const MeterEditor; // bag holds millimetres, panel shows metres
    static const char *const ScaleEditor; // decimal numbers not below 0.0000001

    static QJsonObject row(const QString &display, const QString &key, const QString &type,
                           const QString &editor = QString(), const QString &tooltip = QString());
    static QJsonObject group(const QString &display, const QJsonArray &rows,
                             const QString &tooltip = QString());
    static QJsonDocument document(const QString &typeName, const QJsonArray &rows);
};
