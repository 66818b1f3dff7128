#pragma once

#include "winloc/winlocviewmodelbase.h"

// The clusters window's model: clusters with their anchors, and the anchors of no cluster
// (listed only when they have rows below them, which they never do). Names, MAC, type,
// height, the original, working and estimated positions, the average bias and the range
// counts; the height and the working position are edited here, anchors and clusters ticked.
class ClustersViewModel : public WinLocViewModelBase
{
    Q_OBJECT
public:
    enum Column {
        ColumnName,
        ColumnMac,
        ColumnType,
        ColumnZ,
        ColumnOriginal,
        ColumnPosition,
        ColumnEstimated,
        ColumnBias,
        ColumnRanges,
        ColumnCount
    };

    explicit ClustersViewModel(QObject *parent = nullptr);

    QString columnTitle(int column) const override;
    // Also: a cluster's box is tristate; the height and working position of an anchor not
    // locked are edited.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    bool filterItem(ClusterItem *item) override;
    QVariant dataDisplayRole(const QModelIndex &index, ClusterItem::eItemType type,
                             const ClusterItem *item) const override;
    QVariant dataToolTipRole(const QModelIndex &index, ClusterItem::eItemType type,
                             const ClusterItem *item) const override;
    QVariant dataForegroundRole(const QModelIndex &index, ClusterItem::eItemType type,
                                const ClusterItem *item) const override;
    QVariant dataCheckStateRole(const QModelIndex &index, ClusterItem::eItemType type,
                                const ClusterItem *item) const override;
    // The lock image of a locked item, and the height and working position to edit.
    QVariant dataDecorationRole(const QModelIndex &index, ClusterItem::eItemType type,
                                const ClusterItem *item) const override;
    QVariant dataEditRole(const QModelIndex &index, ClusterItem::eItemType type, const ClusterItem *item) const override;

private:
    QVariant rangeCounts(const ClusterItem *item, bool longForm) const;
};
