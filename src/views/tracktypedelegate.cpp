/*
 * Shows and edits a type cell through its key: the combo box carries the translated name as text
 * and the key as item data, so the model reads and writes keys while translation stays in the
 * display.
 */
#include "views/tracktypedelegate.h"

#include "common/utils.h"
#include "document/trackableobject.h"

#include <QAbstractItemModel>
#include <QComboBox>

TrackTypeDelegate::TrackTypeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

const QStringList &TrackTypeDelegate::typeKeys()
{
    static const QStringList keys{QStringLiteral("MOBILE"), QStringLiteral("NAV"), QStringLiteral("ASSET")};
    return keys;
}

QWidget *TrackTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (const QString &key : typeKeys())
        combo->addItem(TrackableObject::getTypes().value(key), key);
    return combo;
}

void TrackTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectComboItemByData(combo, index.data(Qt::EditRole));
}

void TrackTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // An index of -1 means no type is chosen; currentData would then be an invalid QVariant, so
    // the model keeps its old value.
    if (combo && model && combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}

QString TrackTypeDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return TrackableObject::getTypes().value(value.toString());
}
