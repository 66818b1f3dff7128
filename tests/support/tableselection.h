#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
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

// The row numbers a person reads down the table: the vertical header's texts of the rows
// shown, top to bottom.
inline QStringList shownRowNumbers(const QTableView *table)
{
    const QHeaderView *header = table->verticalHeader();
    QStringList numbers;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int row = header->logicalIndex(visual);
        if (!table->isRowHidden(row))
            numbers.append(table->model()->headerData(row, Qt::Vertical).toString());
    }
    return numbers;
}
