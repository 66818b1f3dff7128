#include "params/sortfilterproxymodel.h"

#include <QtCore/private/qabstractitemmodel_p.h>

SortFilterProxyModel::SortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

SortFilterProxyModel::~SortFilterProxyModel() = default;

QVariant SortFilterProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        if (!m_rowShown)
            return section + 1;
        int number = 0;
        for (int row = 0; row <= section; ++row)
            number += m_rowShown(row) ? 1 : 0;
        return number;
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

void SortFilterProxyModel::setRowShown(const std::function<bool(int row)> &shown)
{
    m_rowShown = shown;
    refreshRowNumbers();
}

void SortFilterProxyModel::refreshRowNumbers()
{
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

bool SortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant leftValue = sourceModel()->data(left, Qt::DisplayRole);
    const QVariant rightValue = sourceModel()->data(right, Qt::DisplayRole);
    if (leftValue.userType() == rightValue.userType()) {
        // What the base class compares, without reading both cells again: sorting thousands
        // of rows reads each cell many times.
        if (sortRole() == Qt::DisplayRole)
            return QAbstractItemModelPrivate::isVariantLessThan(leftValue, rightValue, sortCaseSensitivity(),
                                                                isSortLocaleAware());
        return QSortFilterProxyModel::lessThan(left, right);
    }
    return QString::localeAwareCompare(leftValue.toString(), rightValue.toString()) < 0;
}
