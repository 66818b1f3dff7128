/*
 * Lets the user pick an anchor's type by name from a combo box while the model stores the key
 * behind that name, and turns the key back into the name when the cell is painted.
 */
#include "views/anchortypedelegate.h"

#include "common/utils.h"
#include "document/anchor.h"

#include <QAbstractItemModel>
#include <QComboBox>

AnchorTypeDelegate::AnchorTypeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *AnchorTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    const QHash<QString, QString> &types = Anchor::getTypes();
    // The name is the item's text and the key its data, so sorting by name keeps each key with its
    // item.
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        combo->addItem(it.value(), it.key());
    combo->model()->sort(0, Qt::AscendingOrder);
    // The first by name, whatever order the table gave: a cell without a known type opens
    // on the same entry every time.
    combo->setCurrentIndex(0);
    return combo;
}

void AnchorTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectComboItemByData(combo, index.data(Qt::EditRole));
}

void AnchorTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // An empty combo box has index -1, and the cell then keeps its value.
    if (combo && model && combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}

QString AnchorTypeDelegate::displayText(const QVariant &value, const QLocale &) const
{
    // A key that is not in the table of types gives an empty string, so the cell stays blank.
    return Anchor::getTypes().value(value.toString());
}
