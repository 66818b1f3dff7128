#pragma once

#include <QSortFilterProxyModel>

// The sorting proxy of the node parameter table (and of other tables whose columns mix
// numbers with texts). Rows are numbered 1, 2, 3 ... down the order they are shown in, and a
// column whose cells hold values of different types (a number beside "? 5" or "null") sorts
// them all as text, in the user's locale order.
class SortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit SortFilterProxyModel(QObject *parent = nullptr);
    ~SortFilterProxyModel() override;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
