#pragma once

#include <QStyledItemDelegate>

// The editor of the nodes table's Type column: a combo box of the node-type keys, each
// entry holding its key as data.
class NodeTypeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit NodeTypeDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
