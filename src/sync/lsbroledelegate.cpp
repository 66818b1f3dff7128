/*
 * Edits a role cell through a combo box whose items carry the integer role code, so that loading
 * and storing match by code and the translated name serves only for display.
 */
#include "sync/lsbroledelegate.h"

#include "sync/lsb.h"

#include <QComboBox>

LsbRoleDelegate::LsbRoleDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

LsbRoleDelegate::~LsbRoleDelegate() = default;

QWidget *LsbRoleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    for (const LSB::eRole role : {LSB::Client, LSB::Distributor, LSB::Master})
        editor->addItem(LSB::getDisplayRole(role), int(role));
    return editor;
}

void LsbRoleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A code missing from the list gives findData() -1, which leaves the box without a selection.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toInt()));
}

void LsbRoleDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentData(), Qt::EditRole);
}

QString LsbRoleDelegate::displayText(const QVariant &value, const QLocale &) const
{
    // Null is tested separately because toInt() would turn it into 0.
    if (value.isNull() || value.toInt() == LSB::Client)
        return QString();
    return LSB::getDisplayRole(LSB::eRole(value.toInt()));
}
