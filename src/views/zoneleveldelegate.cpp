/*
 * Edits a severity cell with a spin box: the view has it created, loaded from the model's edit
 * value and, when editing ends, written back through setData.
 */
#include "views/zoneleveldelegate.h"

#include <QSpinBox>

ZoneLevelDelegate::ZoneLevelDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *ZoneLevelDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QSpinBox(parent);
    editor->setRange(1, 4);
    return editor;
}

void ZoneLevelDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(index.data(Qt::EditRole).toInt());
}

void ZoneLevelDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Parses text still being typed, so that value() does not return the number before it.
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
    }
}
