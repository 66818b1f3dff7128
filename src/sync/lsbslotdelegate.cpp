/*
 * Lets a table cell be edited in a spin box: the cell's edit value fills the box, and the box's
 * number goes back to the model on commit.
 */
#include "sync/lsbslotdelegate.h"

#include "sync/lsb.h"

#include <QSpinBox>

LsbSlotDelegate::LsbSlotDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

LsbSlotDelegate::~LsbSlotDelegate() = default;

QWidget *LsbSlotDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &index) const
{
    // A null edit value leaves nothing to edit, so the cell stays closed.
    if (index.data(Qt::EditRole).isNull())
        return nullptr;
    auto *editor = new QSpinBox(parent);
    // NoSlot itself is out of reach, so typing cannot produce it.
    editor->setRange(0, LSB::NoSlot - 1);
    return editor;
}

void LsbSlotDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(index.data(Qt::EditRole).toInt());
}

void LsbSlotDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Takes in text still being typed, which value() might otherwise miss.
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
    }
}
