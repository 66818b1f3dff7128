/*
 * Assembles the nested JSON that describes an item's editable properties. Callers build rows with
 * row(), nest them with group() if needed, and wrap the result once with document(). Nothing is
 * shared between calls.
 */
#include "document/propertiestree.h"

const char *const PropertiesTree::MeterEditor = "MeterEditor";
const char *const PropertiesTree::ScaleEditor = "ScaleEditor";

QJsonObject PropertiesTree::row(const QString &display, const QString &key, const QString &type,
                                const QString &editor, const QString &tooltip)
{
    QJsonObject row{{QStringLiteral("display"), display},
                    {QStringLiteral("name"), key},
                    {QStringLiteral("type"), type}};
    // Empty arguments leave their key out altogether, so a reader can test for presence.
    if (!editor.isEmpty())
        row.insert(QStringLiteral("editor"), editor);
    if (!tooltip.isEmpty())
        row.insert(QStringLiteral("tooltip"), tooltip);
    return row;
}

QJsonObject PropertiesTree::group(const QString &display, const QJsonArray &rows, const QString &tooltip)
{
    // A group carries neither "name" nor "type", which sets it apart from a property row and from
    // the root.
    QJsonObject group{{QStringLiteral("display"), display},
                      {QStringLiteral("readonly"), true},
                      {QStringLiteral("children"), rows}};
    if (!tooltip.isEmpty())
        group.insert(QStringLiteral("tooltip"), tooltip);
    return group;
}

QJsonDocument PropertiesTree::document(const QString &typeName, const QJsonArray &rows)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), typeName},
                                     {QStringLiteral("type"), QStringLiteral("root")},
                                     {QStringLiteral("children"), rows}});
}
