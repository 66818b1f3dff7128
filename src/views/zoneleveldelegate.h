#pragma once

#include <QStyledItemDelegate>

// The severity cell of the zones table: a spin box from 1 to 4.
class ZoneLevelDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ZoneLevelDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
