#pragma once

#include <QStyledItemDelegate>

// The editor of a coordinate cell: metres with three decimals (millimetres) from
// -1000000 to 1000000. The cell's edit value is read as a double and the spin box's value
// written back as one; the model decides what is stored.
class CoordDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CoordDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Writes nothing when the value was left as the editor showed it: the cell shows a
    // rounded value, and writing it back would move the item by that rounding.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
