/*
 * Translates between the type key held by the model and the title shown to the user, both taken
 * from Zone::getTypes(). The combo box lists titles but carries the keys as item data, so only
 * keys are written back.
 */
#include "views/zonetypedelegate.h"

#include "document/zone.h"

#include <QComboBox>

ZoneTypeDelegate::ZoneTypeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString ZoneTypeDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return Zone::getTypes().value(value.toString());
}

QWidget *ZoneTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    const QHash<QString, QString> &types = Zone::getTypes();
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        editor->addItem(it.value(), it.key());
    // The hash has no fixed order; sorting by title moves each key along with its text.
    editor->model()->sort(0);
    return editor;
}

void ZoneTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // A key missing from the list gives -1, and the box keeps the entry it already had.
    const int row = combo->findData(index.data(Qt::EditRole));
    if (row >= 0)
        combo->setCurrentIndex(row);
}

void ZoneTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo && combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}
