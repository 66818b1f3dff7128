#pragma once

#include <QBitArray>
#include <QSortFilterProxyModel>
#include <QVector>

#include <functional>

// The sorting proxy of the node parameter table (and of other tables whose columns mix
// numbers with texts). Rows are numbered 1, 2, 3 ... down the order they are shown in, and a
// column whose cells hold values of different types (a number beside "? 5" or "null") sorts
// them all as text, in the user's locale order.
//
// A sort reads each cell of the sorted column once: the values read are kept until the source
// model says anything (a change, an insert, a removal, a move, a reset), the proxy sorts anew
// (sort(), invalidate(), setSortCaseSensitivity(), setSortLocaleAware(), a sort on a change)
// or control returns to the event loop, whichever comes first.
class SortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit SortFilterProxyModel(QObject *parent = nullptr);
    ~SortFilterProxyModel() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // For a view that hides some of the rows itself: tells whether a proxy row is shown, so
    // that only the shown rows take a number. Without it every row counts.
    void setRowShown(const std::function<bool(int row)> &shown);
    // The view showed or hid rows: the numbers are told anew.
    void refreshRowNumbers();

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // The value a sort compares for a source cell: read once, then kept.
    QVariant sortValue(const QModelIndex &source) const;
    void forgetSortValues() const;

    std::function<bool(int row)> m_rowShown;
    QList<QMetaObject::Connection> m_sourceConnections;
    mutable QVector<QVariant> m_sortValues;
    mutable QBitArray m_sortValueRead;
    mutable int m_sortValuesColumn = -1;
    mutable bool m_forgetQueued = false;
};
