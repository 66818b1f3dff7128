#pragma once

#include "document/iproperties.h"

#include <QAbstractTableModel>
#include <QList>

// The stream monitor's table: one row per stream message, oldest first, in four columns
// (time in UTC, channel, MAC, text). The number of rows is bounded: the oldest rows leave
// first, in one block, whenever the limit is exceeded. GUI thread only.
class WebSocketModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColumnTime = 0, ColumnChannel = 1, ColumnMac = 2, ColumnText = 3, ColumnCount = 4 };

    static constexpr int DefaultLimit = 10000;

    explicit WebSocketModel(QObject *parent = nullptr);

    // Appends a batch, then applies the limit. Returns the index at which the batch's first
    // row now stands: negative when the limit removed rows of the batch itself (then row 0
    // is the first of the batch's rows that remain).
    int appendItems(const QList<IProperties> &rows);
    // Removes the oldest rows above the limit; returns how many.
    int updateLimit();
    // A negative limit counts as 0. Applies it at once; returns how many rows it removed.
    int setLimit(int limit);
    int getLimit() const { return m_limit; }
    // Ignored unless 0 <= row < rowCount().
    void removeItem(int row);
    // Removes count rows from first in one step; the part outside the table is ignored.
    void removeItems(int first, int count);
    void clearItems();
    // Lets views rebuild without changing the rows.
    void refresh();
    const QList<IProperties> &getItems() const { return m_rows; }
    // row must be valid.
    const IProperties &getItem(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool isValidIndex(const QModelIndex &index) const;

    QList<IProperties> m_rows;
    int m_limit = DefaultLimit;
};
