/*
 * Edits an SFD cell through a combo box that keeps the number as item data, while the list and the
 * table both take their text from LSB::getDisplaySFD.
 */
#include "sync/lsbsfddelegate.h"

#include "sync/lsb.h"

#include <QComboBox>

LsbSfdDelegate::LsbSfdDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

LsbSfdDelegate::~LsbSfdDelegate() = default;

QWidget *LsbSfdDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    // Returning no editor keeps a cell without a value from being edited.
    if (index.data(Qt::EditRole).isNull())
        return nullptr;
    auto *editor = new QComboBox(parent);
    for (const int sfd : {1000, 500, 250})
        editor->addItem(LSB::getDisplaySFD(sfd), sfd);
    return editor;
}

void LsbSfdDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A stored 500 selects the second entry; a number outside the three gives -1 and a blank box.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toInt()));
}

void LsbSfdDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentData(), Qt::EditRole);
}

QString LsbSfdDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return LSB::getDisplaySFD(value.toInt());
}
