/*
 * Shows records of a CsvTable as rows below the top rows a subclass may add, and sorts them
 * without moving any record. A row leads through m_order to a position, and the position through
 * m_listed or m_first to a record; an empty m_order means the rows stand as given. sort hands a
 * copy of the order to a Sorting on another thread, and onSorted puts the result in place of
 * m_order. New records or columns stop the sort first, so a result fits the rows it is applied to.
 */
#include "importexport/csvtablemodel.h"

#include "importexport/csvtable.h"

#include <algorithm>

// One sort, on its thread: the rows' positions in the records as given, in the order they
// stand, sorted in place.
class CsvTableModel::Sorting : public BackgroundSort::Job
{
public:
    std::shared_ptr<const CsvTable> table;
    int first = 0;
    std::shared_ptr<const std::vector<quint32>> listed;
    std::vector<quint32> order;
    int field = 0;
    Qt::SortOrder direction = Qt::AscendingOrder;

    int recordOf(quint32 position) const { return listed ? int((*listed)[position]) : first + int(position); }

    // Rows whose record lacks the field go last in either direction and keep their order, as the
    // comparison needs the field on both sides. Ascending, "10", "x", "9" become "9", "10", "x";
    // descending, "x", "10", "9".
    void run() override
    {
        const auto lacking = std::stable_partition(order.begin(), order.end(), [this](quint32 position) {
            return table->fieldCount(recordOf(position)) > field;
        });
        std::stable_sort(order.begin(), lacking, comesBefore(direction, [this](quint32 a, quint32 b) {
                             return table->compareFieldAsNumbers(recordOf(a), recordOf(b), field);
                         }));
    }
};

CsvTableModel::CsvTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

CsvTableModel::~CsvTableModel()
{
    // The callback given to m_sort uses this model; once the sort is stopped, it is not called.
    stopSorting();
}

void CsvTableModel::setRecords(const std::shared_ptr<const CsvTable> &table, int first, int count)
{
    beginResetModel();
    stopSorting();
    m_table = table;
    m_first = first;
    // Without a table the count is 0, so data() returns before it would use the null m_table.
    m_count = table ? std::max(0, count) : 0;
    m_listed.reset();
    // The swap frees the memory, which clear() would keep. The new records start in the order
    // given, whatever sort the old ones had.
    std::vector<quint32>().swap(m_order);
    recordsChanging();
    endResetModel();
}

void CsvTableModel::setRecords(const std::shared_ptr<const CsvTable> &table,
                               const std::shared_ptr<const std::vector<quint32>> &records)
{
    beginResetModel();
    stopSorting();
    m_table = table;
    m_first = 0;
    m_count = table && records ? int(records->size()) : 0;
    m_listed = records;
    std::vector<quint32>().swap(m_order);
    recordsChanging();
    endResetModel();
}

// A negative field makes a column that is empty in each record. m_order is kept, so rows sorted
// before stay in that order under the new columns.
void CsvTableModel::setColumns(const QVector<int> &fields, const QStringList &titles)
{
    beginResetModel();
    stopSorting();
    m_fields = fields;
    m_titles = titles;
    endResetModel();
}

void CsvTableModel::clear()
{
    setRecords(nullptr, 0, 0);
    setColumns({}, {});
}

// dataRow counts from 0 below the top rows and has to be in range. With m_first 1 and m_order {2,
// 0, 1}, row 0 is position 2 and so record 3.
int CsvTableModel::recordAt(int dataRow) const
{
    const quint32 position = m_order.empty() ? quint32(dataRow) : m_order[size_t(dataRow)];
    return m_listed ? int((*m_listed)[position]) : m_first + int(position);
}

bool CsvTableModel::isSorting() const
{
    return m_sort.isSorting();
}

int CsvTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_fields.isEmpty() ? 0 : topRowCount() + m_count;
}

int CsvTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fields.size();
}

QVariant CsvTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int top = topRowCount();
    if (index.row() < top)
        return topData(index.row(), index.column(), role);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int field = m_fields.at(index.column());
    // A missing field gives a null text and so an invalid value, an empty field a valid empty one.
    const QString text = field < 0 ? QString() : m_table->field(recordAt(index.row() - top), field);
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant CsvTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(m_titles.value(section)) : QVariant();
    const int top = topRowCount();
    if (section < top)
        return topHeaderData(section, role);
    // The numbers count the rows as shown, so they do not move with the records when these are
    // sorted.
    return role == Qt::DisplayRole ? QVariant(section - top + 1) : QVariant();
}

Qt::ItemFlags CsvTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant CsvTableModel::topData(int, int, int) const
{
    return QVariant();
}

QVariant CsvTableModel::topHeaderData(int, int) const
{
    return QVariant();
}

void CsvTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_fields.size())
        return;
    stopSorting();
    const int field = m_fields.at(column);
    // A column without a field is empty in every row: a stable sort leaves the rows be.
    if (field < 0 || m_count < 2)
        return;
    auto sorting = std::make_shared<Sorting>();
    // The sort shares the table and the list, so they outlive a setRecords call that comes while a
    // stopped sort is still running out.
    sorting->table = m_table;
    sorting->first = m_first;
    sorting->listed = m_listed;
    sorting->field = field;
    sorting->direction = order;
    // The sort is stable from the order the rows stand in, as a sorted table sorts again.
    if (m_order.empty()) {
        sorting->order.resize(size_t(m_count));
        for (int position = 0; position < m_count; ++position)
            sorting->order[size_t(position)] = quint32(position);
    } else {
        // A copy, because the rows are still shown through m_order while the thread works.
        sorting->order = m_order;
    }
    m_sort.start(sorting, [this, sorting] { onSorted(*sorting); });
    emit sortingChanged(true);
}

void CsvTableModel::stopSorting()
{
    // Announced only if a sort was under way, so each sortingChanged(true) is followed by one
    // false, from here or from onSorted.
    if (m_sort.stop())
        emit sortingChanged(false);
}

void CsvTableModel::onSorted(Sorting &sorting)
{
    const int top = topRowCount();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, since its receivers may still create persistent indexes in
    // answer to it.
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // Where each position stands now.
        std::vector<quint32> rowOf(static_cast<size_t>(m_count));
        // Inverts the new order: {2, 0, 1} gives rowOf {1, 2, 0}, so the record at position 0 now
        // stands in row 1.
        for (int row = 0; row < m_count; ++row)
            rowOf[sorting.order[size_t(row)]] = quint32(row);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before) {
            if (index.row() < top) {
                after.append(index);
                continue;
            }
            const int dataRow = index.row() - top;
            // This needs the order the rows had until now, which is why m_order is replaced only
            // after the indexes are moved.
            const quint32 position = m_order.empty() ? quint32(dataRow) : m_order[size_t(dataRow)];
            after.append(createIndex(top + int(rowOf[position]), index.column()));
        }
        changePersistentIndexList(before, after);
    }
    m_order = std::move(sorting.order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit sortingChanged(false);
}
