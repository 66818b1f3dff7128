/*
 * Builds schema entries as variant maps and finds tree rows by the "jname" in the map each item
 * keeps as user data in column 0, so look-ups don't depend on the text shown. parameterRow() is
 * fieldRow() started at the tree's invisible root.
 */
#include "support/paramsdialogtesting.h"

#include "document/datanode.h"
#include "document/nodeparameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTreeWidget>

namespace ParamsDialogTesting {

QVariant entry(int num, const QString &name, const QString &jname, const QString &format, bool readOnly,
               const QVariantList &fields)
{
    QVariantMap map{{"num", num}, {"name", name}, {"jname", jname}, {"format", format}};
    if (readOnly)
        map.insert("readonly", true);
    if (!fields.isEmpty())
        map.insert("fields", fields);
    return map;
}

QVariant field(const QString &jname, const QString &format, const QString &name)
{
    return QVariantMap{{"jname", jname}, {"format", format}, {"name", name}};
}

QTreeWidgetItem *parameterRow(QTreeWidget *tree, const QString &jname)
{
    return fieldRow(tree->invisibleRootItem(), jname);
}

QTreeWidgetItem *fieldRow(QTreeWidgetItem *parent, const QString &jname)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *item = parent->child(i);
        if (item->data(0, Qt::UserRole).toMap().value("jname").toString() == jname)
            return item;
    }
    // qFatal() ends the program, so callers need no null check.
    qFatal("no row %s", qPrintable(jname));
    return nullptr;
}

void setParameter(DataNode *node, const QString &key, const QJsonValue &value)
{
    node->getParameters()->insert(key, QVariant::fromValue(value));
}

QJsonValue json(const QString &text)
{
    // The brackets let a bare scalar parse as a document: "5" becomes [5], and element 0 is 5.
    // Text that doesn't parse gives an undefined value.
    const QJsonDocument document = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8());
    return document.array().at(0);
}

} // namespace ParamsDialogTesting
