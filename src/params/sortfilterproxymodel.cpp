/*
 * Compares cells for sorting through a small cache and numbers the rows in the vertical header.
 * The base class calls lessThan, which takes both values from sortValue; that reads a cell on
 * first use and keeps it under its source row, for one column at a time. Signals of the source
 * model, the proxy's layout signal, sort() and a queued call all end in forgetSortValues, which
 * empties the cache. Row numbers are separate and rest on the function given to setRowShown.
 */
#include "params/sortfilterproxymodel.h"

#include <QtCore/private/qabstractitemmodel_p.h>

#include <algorithm>

SortFilterProxyModel::SortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Every sort of the proxy's own (sort(), invalidate(), a new case sensitivity or locale
    // awareness, a sort on a change) begins by announcing the new layout: it reads the cells as
    // they are then.
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { forgetSortValues(); });
}

SortFilterProxyModel::~SortFilterProxyModel() = default;

void SortFilterProxyModel::setSourceModel(QAbstractItemModel *source)
{
    // A connection to a lambda can be cut only through its handle, hence the kept list.
    for (const QMetaObject::Connection &connection : qAsConst(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    forgetSortValues();
    // Connected before the base class connects, so that the values are forgotten before it
    // sorts again on any of these.
    if (source) {
        // Values are kept by source row number, so an insert, removal or move would leave them at
        // the wrong rows. The announcing and the finishing signal both forget, as a comparison
        // between the two may fill the cache again.
        const auto forget = [this] { forgetSortValues(); };
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::dataChanged, this, forget),
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, forget),
            connect(source, &QAbstractItemModel::rowsInserted, this, forget),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget),
            connect(source, &QAbstractItemModel::rowsRemoved, this, forget),
            connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, forget),
            connect(source, &QAbstractItemModel::rowsMoved, this, forget),
            connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, forget),
            connect(source, &QAbstractItemModel::columnsInserted, this, forget),
            connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, forget),
            connect(source, &QAbstractItemModel::columnsRemoved, this, forget),
            connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, forget),
            connect(source, &QAbstractItemModel::columnsMoved, this, forget),
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, forget),
            connect(source, &QAbstractItemModel::layoutChanged, this, forget),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, forget),
            connect(source, &QAbstractItemModel::modelReset, this, forget),
            connect(source, &QObject::destroyed, this, forget),
        };
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void SortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    // A sort asked for reads the cells as they are now.
    forgetSortValues();
    QSortFilterProxyModel::sort(column, order);
}

QVariant SortFilterProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        if (!m_rowShown)
            return section + 1;
        // Counts the shown rows from the top through this one: rows shown, hidden, shown give 1,
        // 1, 2.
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

QVariant SortFilterProxyModel::sortValue(const QModelIndex &source) const
{
    // Only top-level rows are kept: the row number alone would not tell children of different
    // parents apart.
    const int row = source.row();
    if (source.parent().isValid() || row < 0)
        return sourceModel()->data(source, Qt::DisplayRole);
    if (m_sortValuesColumn != source.column() || row >= m_sortValues.size()) {
        if (m_sortValuesColumn != source.column()) {
            m_sortValues.clear();
            m_sortValueRead.clear();
        }
        m_sortValuesColumn = source.column();
        // Room for the row asked for even if rowCount() is smaller. Growing for the same column
        // keeps what was read, and the added bits start unset.
        const int rows = std::max(row + 1, sourceModel()->rowCount());
        m_sortValues.resize(rows);
        m_sortValueRead.resize(rows);
        // A call left over from an earlier fill may empty a newer cache early, which costs only
        // repeated reads.
        if (!m_forgetQueued) {
            // Whatever the model did not say, the next event sees anew.
            m_forgetQueued = true;
            QMetaObject::invokeMethod(const_cast<SortFilterProxyModel *>(this), [this] { forgetSortValues(); },
                                      Qt::QueuedConnection);
        }
    }
    // A bit of its own marks the cell as read, because an invalid QVariant may be its real value.
    if (!m_sortValueRead.testBit(row)) {
        m_sortValues[row] = sourceModel()->data(source, Qt::DisplayRole);
        m_sortValueRead.setBit(row);
    }
    return m_sortValues.at(row);
}

void SortFilterProxyModel::forgetSortValues() const
{
    m_sortValues.clear();
    m_sortValueRead.clear();
    m_sortValuesColumn = -1;
    m_forgetQueued = false;
}

// The types of the two display values choose the comparison: the integers 9 and 10 compare as
// numbers, while 10 and "? 5" differ in type and compare as text.
bool SortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant leftValue = sortValue(left);
    const QVariant rightValue = sortValue(right);
    if (leftValue.userType() == rightValue.userType()) {
        // What the base class compares, without reading both cells again: sorting thousands
        // of rows reads each cell many times.
        if (sortRole() == Qt::DisplayRole)
            return QAbstractItemModelPrivate::isVariantLessThan(leftValue, rightValue, sortCaseSensitivity(),
                                                                isSortLocaleAware());
        // Under another sort role the kept display values are not what is compared, so the base
        // class reads the cells itself.
        return QSortFilterProxyModel::lessThan(left, right);
    }
    return QString::localeAwareCompare(leftValue.toString(), rightValue.toString()) < 0;
}
