#pragma once

#include <QStyledItemDelegate>

// Edits the Sync Slot cell of the location-service anchors table: a number from 0 to 254,
// and no editor for an anchor without slot.
class LsbSlotDelegate : public QStyledItemDelegate
{
public:
    explicit LsbSlotDelegate(QObject *parent = nullptr);
    ~LsbSlotDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
