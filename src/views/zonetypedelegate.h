#pragma once

#include <QStyledItemDelegate>

// The type cell of the zones table: shows the type's name for the stored key (nothing for
// an unknown key) and edits it with a list of the zone types.
class ZoneTypeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ZoneTypeDelegate(QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
