/*
 * Shows a list of errors as a table and sorts it without moving the errors themselves. A sort
 * works out a new list of positions on another thread, starting from the order on show, while the
 * views go on reading the old one. When it is done, onSorted() runs for the model, carries the
 * persistent indexes over and puts the new list in place. Cells are read through errorAt(), which
 * turns a row into a position.
 */
#include "importexport/importerrorsmodel.h"

#include "common/boundedtextfeed.h"
#include "importexport/modelreport.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

// One sort, on its thread: the rows' positions, in the order they stand, sorted in place.
class ImportErrorsModel::Sorting : public BackgroundSort::Job
{
public:
    // Shares its data with the model's list, as QList copies do, so handing over millions of
    // errors costs next to nothing.
    QList<ImportThread::Error> errors;
    // The order the rows stand in (none: the list's), the order sorted and where each
    // position stands in it.
    std::shared_ptr<const std::vector<quint32>> before;
    std::shared_ptr<std::vector<quint32>> order;
    // The inverse of order, for moving indexes: order {2, 0, 1} gives rowOf {1, 2, 0}, so the
    // error at position 2 now stands in row 0.
    std::vector<quint32> rowOf;
    int column = 0;
    Qt::SortOrder direction = Qt::AscendingOrder;

    const QString &text(const ImportThread::Error &error) const
    {
        // The line column does not come here: compare() deals with it as a number first.
        return column == ColumnColumn ? error.column : column == ColumnValue ? error.value : error.description;
    }

    int compare(quint32 a, quint32 b) const
    {
        const ImportThread::Error &first = errors.at(int(a));
        const ImportThread::Error &second = errors.at(int(b));
        if (column == ColumnLine)
            return first.line == second.line ? 0 : (first.line < second.line ? -1 : 1);
        return QString::compare(text(first), text(second));
    }

    void run() override
    {
        // The sort is stable from the order the rows stand in, as a sorted table sorts again.
        if (before) {
            // A copy, because the model still shows its rows through the old list while this one
            // is sorted.
            order = std::make_shared<std::vector<quint32>>(*before);
        } else {
            order = std::make_shared<std::vector<quint32>>(size_t(errors.size()));
            for (int position = 0; position < errors.size(); ++position)
                (*order)[size_t(position)] = quint32(position);
        }
        sortOrder();
        rowOf.resize(order->size());
        for (size_t row = 0; row < order->size(); ++row)
            rowOf[(*order)[row]] = quint32(row);
    }

    void sortOrder()
    {
        // Both algorithms below need a strict order: two equal errors must not come before each
        // other, in either direction, or their earlier order would be lost.
        const auto earlier = comesBefore(direction, [this](quint32 a, quint32 b) { return compare(a, b); });
        // The check lists its errors by line: most lists are in order already.
        if (!std::is_sorted(order->begin(), order->end(), earlier))
            std::stable_sort(order->begin(), order->end(), earlier);
    }
};

ImportErrorsModel::ImportErrorsModel(const QList<ImportThread::Error> &errors, QObject *parent)
    : QAbstractTableModel(parent)
    , m_errors(errors)
{
}

ImportErrorsModel::~ImportErrorsModel()
{
    // The job's end calls back into this object, so the sort has to be stopped while the members
    // are still there.
    stopSorting();
}

const ImportThread::Error &ImportErrorsModel::errorAt(int row) const
{
    // The row is not checked here; it must be below rowCount(), as data() makes sure.
    return m_errors.at(m_order ? int((*m_order)[size_t(row)]) : row);
}

bool ImportErrorsModel::isSorting() const
{
    return m_sort.isSorting();
}

int ImportErrorsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_errors.size();
}

int ImportErrorsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportErrorsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const ImportThread::Error &error = errorAt(index.row());
    switch (index.column()) {
    case ColumnLine:
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(error.line) : QVariant();
    case ColumnColumn:
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(error.column) : QVariant();
    case ColumnValue:
        // A value of thousands of characters shows its start only: laying it out whole would
        // cost every repaint of its cell.
        if (role == Qt::DisplayRole)
            return BoundedTextFeed::cutForCell(error.value);
        if (role == Qt::ToolTipRole)
            return BoundedTextFeed::cutForTip(error.value);
        if (role == ModelReport::ExportRole || role == Qt::EditRole)
            return error.value;
        return QVariant();
    case ColumnDescription:
        return role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole ? QVariant(error.description)
                                                                                         : QVariant();
    default:
        return QVariant();
    }
}

QVariant ImportErrorsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The rows are numbered from 1 as they stand, so these numbers do not move with the errors
    // when the table is sorted.
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColumnLine:
        return QCoreApplication::translate("ImportErrorsDialog", "Line");
    case ColumnColumn:
        return QCoreApplication::translate("ImportErrorsDialog", "Column");
    case ColumnValue:
        return QCoreApplication::translate("ImportErrorsDialog", "Value");
    case ColumnDescription:
        return QCoreApplication::translate("ImportErrorsDialog", "Description");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ImportErrorsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ImportErrorsModel::sort(int column, Qt::SortOrder order)
{
    // A column of -1, a header without a sort indicator, ends here: the rows stay as they are and
    // a sort under way goes on.
    if (column < 0 || column >= ColumnCount)
        return;
    stopSorting();
    if (m_errors.size() < 2)
        return;
    auto sorting = std::make_shared<Sorting>();
    sorting->errors = m_errors;
    sorting->column = column;
    sorting->direction = order;
    sorting->before = m_order;
    // The callback holds the job too, so its results are still there when onSorted() reads them.
    m_sort.start(sorting, [this, sorting] { onSorted(*sorting); });
    emit sortingChanged(true);
}

void ImportErrorsModel::stopSorting()
{
    // The signal goes out only when there was a sort to stop, which keeps each end paired with a
    // beginning.
    if (m_sort.stop())
        emit sortingChanged(false);
}

void ImportErrorsModel::onSorted(Sorting &sorting)
{
    // The persistent indexes (selection, current cell) have to be changed between this signal and
    // layoutChanged(), and while m_order is still the old order, since their rows are read through
    // it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before) {
            // From the old row to the position, then to the new row: with no order before and
            // rowOf {1, 2, 0}, an index in row 2 moves to row 0.
            const quint32 position = m_order ? (*m_order)[size_t(index.row())] : quint32(index.row());
            after.append(createIndex(int(sorting.rowOf[position]), index.column()));
        }
        changePersistentIndexList(before, after);
    }
    // The order before goes beside the window, with the sort's own list. Not through the
    // release that hands memory back: that walks the heap, holding every allocation of the
    // window meanwhile.
    auto old = std::make_shared<std::pair<std::shared_ptr<const std::vector<quint32>>, std::vector<quint32>>>(
            std::move(m_order), std::move(sorting.rowOf));
    // The job refers to the same old list. Let go of here, it leaves the pool's task with the last
    // reference of the two, so the memory is freed there and not on this thread.
    sorting.before.reset();
    QThreadPool::globalInstance()->start([old]() mutable { old.reset(); });
    m_order = std::move(sorting.order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit sortingChanged(false);
}
