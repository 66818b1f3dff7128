#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QList>
#include <QModelIndex>
#include <QStringList>

// Selects the rows of the indexes one after the other, the last one current, as ctrl-clicks
// on them would; an empty list clears the selection.
inline void selectRowsInTurn(QAbstractItemView *view, const QList<QModelIndex> &indexes)
{
    QItemSelectionModel *selection = view->selectionModel();
    selection->clearSelection();
    for (const QModelIndex &index : indexes)
        selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The texts of the selected rows in one column, sorted.
inline QStringList selectedRowTexts(const QAbstractItemView *view, int column)
{
    QStringList texts;
    for (const QModelIndex &index : view->selectionModel()->selectedRows(column))
        texts.append(index.data().toString());
    texts.sort();
    return texts;
}
