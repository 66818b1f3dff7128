/*
 * Installs a string-list model that adds the case-sensitive flag to each match() call, so lookups
 * passing through the model tell apart items that differ in case alone.
 */
#include "sniffer/editablecombobox.h"

EditableComboBox::Model::Model(QObject *parent)
    : QStringListModel(parent)
{
}

QModelIndexList EditableComboBox::Model::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                               Qt::MatchFlags flags) const
{
    return QStringListModel::match(start, role, value, hits, flags | Qt::MatchCaseSensitive);
}

EditableComboBox::EditableComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // The combo box is the model's parent and deletes it.
    setModel(new Model(this));
}

QStringList EditableComboBox::items() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts << itemText(i);
    return texts;
}
