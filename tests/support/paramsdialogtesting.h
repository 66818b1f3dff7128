#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

class DataNode;
class QTreeWidget;
class QTreeWidgetItem;

// Schema entries and tree look-ups for the tests of the node parameters dialog.
namespace ParamsDialogTesting {

// A schema entry as the schema manager delivers it: "readonly" only when true, "fields" only
// when given.
QVariant entry(int num, const QString &name, const QString &jname, const QString &format, bool readOnly = false,
               const QVariantList &fields = {});
QVariant field(const QString &jname, const QString &format, const QString &name = QString());

// The top-level row of the parameter jname; the test stops when there is none.
QTreeWidgetItem *parameterRow(QTreeWidget *tree, const QString &jname);
// The child row of parent whose field is jname; the test stops when there is none.
QTreeWidgetItem *fieldRow(QTreeWidgetItem *parent, const QString &jname);

// Stores a value among the node's live parameters, as a node report does.
void setParameter(DataNode *node, const QString &key, const QJsonValue &value);
// A JSON value from its text: an object, an array or a scalar ("5", "\"x\"", "null").
QJsonValue json(const QString &text);

} // namespace ParamsDialogTesting
