/*
 * Puts one or two rows above the records of CsvTableModel and colours each column by whether its
 * title is chosen elsewhere too. setNames sizes the per-column arrays and leaves them unassigned;
 * setData then stores names and titles, and a changed title leads to markDuplicates. That keeps
 * m_duplicates in step with m_assignedTitles, and data and topData take their colours from it.
 * setNames has to come before setAssignment, as setData refuses a column beyond the arrays.
 */
#include "importexport/csvassignmodel.h"

#include <QBrush>
#include <QCoreApplication>
#include <QHash>

namespace {

// The top rows: what each column is imported as, and the column's name in the file.
enum TopRow { FieldRow = 0, NameRow = 1 };

} // namespace

CsvAssignModel::CsvAssignModel(QObject *parent)
    : CsvTableModel(parent)
{
}

// Three columns give the fields 0, 1, 2 and the titles "1", "2", "3". The arrays are in place
// before setColumns is called, because its model reset makes views ask for the data again.
void CsvAssignModel::setNames(int columns, const QStringList &names, bool showNames)
{
    m_names = names;
    m_showNames = showNames;
    m_assignedNames = QVector<QString>(columns);
    m_assignedTitles = QVector<QString>(columns);
    m_duplicates = QBitArray(columns);
    QVector<int> fields(columns);
    QStringList titles;
    titles.reserve(columns);
    for (int column = 0; column < columns; ++column) {
        fields[column] = column;
        titles.append(QString::number(column + 1));
    }
    setColumns(fields, titles);
}

void CsvAssignModel::setAssignment(int column, const QString &name, const QString &title)
{
    // The name goes first, so that whoever hears of the new title already finds the name belonging
    // to it. A column out of range gives an invalid index, which setData refuses.
    setData(index(FieldRow, column), name, Qt::UserRole);
    setData(index(FieldRow, column), title, Qt::EditRole);
}

QString CsvAssignModel::assignedName(int column) const
{
    return m_assignedNames.value(column);
}

QString CsvAssignModel::assignedTitle(int column) const
{
    return m_assignedTitles.value(column);
}

bool CsvAssignModel::isDuplicate(int column) const
{
    return column >= 0 && column < m_duplicates.size() && m_duplicates.testBit(column);
}

int CsvAssignModel::topRowCount() const
{
    return m_showNames ? 2 : 1;
}

QVariant CsvAssignModel::data(const QModelIndex &index, int role) const
{
    // Only the records are coloured here; the base class sends the top rows to topData.
    if (role == Qt::ForegroundRole && index.isValid() && index.row() >= topRowCount() && index.row() < rowCount())
        return QBrush(isDuplicate(index.column()) ? Qt::red : Qt::darkGray);
    return CsvTableModel::data(index, role);
}

QVariant CsvAssignModel::topData(int row, int column, int role) const
{
    switch (role) {
    case Qt::ForegroundRole:
        return QBrush(isDuplicate(column) ? Qt::darkRed : Qt::black);
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row == FieldRow ? m_assignedTitles.value(column) : m_names.value(column);
    case Qt::UserRole:
        return row == FieldRow ? QVariant(m_assignedNames.value(column)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant CsvAssignModel::topHeaderData(int row, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    return row == FieldRow ? QCoreApplication::translate("TransferCSV", "Imported as:")
                           : QCoreApplication::translate("TransferCSV", "CSV name:");
}

bool CsvAssignModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() != FieldRow || index.column() >= m_assignedNames.size())
        return false;
    const int column = index.column();
    if (role == Qt::UserRole) {
        const QString name = value.toString();
        if (name == m_assignedNames.at(column))
            return true;
        m_assignedNames[column] = name;
        emit dataChanged(index, index, {Qt::UserRole});
        return true;
    }
    if (role != Qt::EditRole && role != Qt::DisplayRole)
        return false;
    const QString title = value.toString();
    if (title == m_assignedTitles.at(column))
        return true;
    m_assignedTitles[column] = title;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    // Only titles decide the marking, so a change of name alone does not get here.
    markDuplicates();
    return true;
}

Qt::ItemFlags CsvAssignModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = CsvTableModel::flags(index);
    if (index.isValid() && index.row() == FieldRow)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void CsvAssignModel::markDuplicates()
{
    // Empty titles are not counted, so unassigned columns look up 0 and stay unmarked. With the
    // titles "Author", "Year", "Author" the first and third columns look up 2 and are marked.
    QHash<QString, int> counts;
    for (const QString &title : qAsConst(m_assignedTitles)) {
        if (!title.isEmpty())
            ++counts[title];
    }
    const int rows = rowCount();
    for (int column = 0; column < m_assignedTitles.size(); ++column) {
        const bool duplicate = counts.value(m_assignedTitles.at(column)) >= 2;
        if (duplicate == m_duplicates.testBit(column))
            continue;
        m_duplicates.setBit(column, duplicate);
        // The records change colour along with the top rows, so the column is announced down to
        // its last row.
        emit dataChanged(this->index(0, column), this->index(rows - 1, column), {Qt::ForegroundRole});
    }
}
