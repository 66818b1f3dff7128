#pragma once

#include "winloc/winlocviewmodelbase.h"

#include <QSet>
#include <QString>

// The ranges window's model: clusters with the ranges measured between their anchors
// (anchors are never rows). Ranges are ticked to be used or unticked to be dismissed; the
// list can be narrowed to the ranges of some anchors (member MACs) and to the wrong ones.
class RangesViewModel : public WinLocViewModelBase
{
    Q_OBJECT
public:
    enum Column {
        ColumnNameA,
        ColumnNameB,
        ColumnRangeA,
        ColumnRangeB,
        ColumnRange,
        ColumnDelta,
        ColumnBias,
        ColumnTimeA,
        ColumnTimeB,
        ColumnTime,
        ColumnCount
    };

    explicit RangesViewModel(QObject *parent = nullptr);

    void setFilterSelectedMembers(bool on, bool refresh);
    void setFilterWrongRanges(bool on, bool refresh);
    // The anchors whose ranges pass the member filter, by their MACs.
    void setFilterMembers(const QList<ClusterItem *> &items, bool refresh);
    bool filterSelectedMembers() const { return m_filterMembers; }
    bool filterWrongRanges() const { return m_filterWrong; }

    QString columnTitle(int column) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    bool filterItem(ClusterItem *item) override;
    QVariant dataDisplayRole(const QModelIndex &index, ClusterItem::eItemType type,
                             const ClusterItem *item) const override;
    // The bias text again, for a narrow Bias column that elides it.
    QVariant dataToolTipRole(const QModelIndex &index, ClusterItem::eItemType type,
                             const ClusterItem *item) const override;
    QVariant dataForegroundRole(const QModelIndex &index, ClusterItem::eItemType type,
                                const ClusterItem *item) const override;
    QVariant dataCheckStateRole(const QModelIndex &index, ClusterItem::eItemType type,
                                const ClusterItem *item) const override;

    QString nameText(const ClusterItem *item, const QString &nameKey, const QString &macKey) const;
    QString rangeText(const ClusterItem *item, const QString &rangeKey, const QString &stdKey) const;
    QString deltaText(const ClusterItem *item) const;
    QString biasText(const ClusterItem *item) const;
    QString timeText(const QDateTime &time) const;
    // The earlier of the two report times; the valid one when only one is.
    static QDateTime earlierTime(const QDateTime &a, const QDateTime &b);

private:
    QSet<QString> m_members;
    bool m_filterMembers = false;
    bool m_filterWrong = false;
};
