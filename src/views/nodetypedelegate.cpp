/*
 * Lets a node type be picked from a list instead of typed: createEditor builds the list,
 * setEditorData selects the cell's present key in it, and setModelData hands the chosen key to the
 * model.
 */
#include "views/nodetypedelegate.h"

#include "common/utils.h"
#include "document/datanode.h"

#include <QComboBox>

NodeTypeDelegate::NodeTypeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *NodeTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    const QHash<QString, QString> &types = DataNode::getTypes();
    // A QHash has no defined order, so neither have the entries.
    for (auto it = types.constBegin(); it != types.constEnd(); ++it)
        editor->addItem(it.key(), it.key());
    return editor;
}

void NodeTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        selectComboItemByData(box, index.data(Qt::EditRole));
}

void NodeTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    // With nothing selected the index is -1; the model then keeps its value.
    if (box && box->currentIndex() >= 0)
        model->setData(index, box->currentData(), Qt::EditRole);
}

void NodeTypeDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
