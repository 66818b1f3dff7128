/*
 * Keeps the rows in one list and reports each change to the views through Qt's begin/end pairs,
 * which must enclose the change to the list. New rows enter at the end and updateLimit() cuts the
 * excess off the front, so row numbers held from before an append may no longer fit. Cells are not
 * stored: data() looks the value up in the row under its column's key and shortens it for display.
 */
#include "sniffer/websocketmodel.h"

#include "common/boundedtextfeed.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// In the order of the Column enum, since data() uses the column number as the index here.
const char *const kColumnKeys[WebSocketModel::ColumnCount] = {"date_time", "channel", "mac", "text"};
}

WebSocketModel::WebSocketModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int WebSocketModel::appendItems(const QList<IProperties> &rows)
{
    const int count = m_rows.size();
    // An empty batch has no last row to announce: the range below would end before it begins.
    if (rows.isEmpty())
        return count;
    beginInsertRows(QModelIndex(), count, count + rows.size() - 1);
    m_rows.append(rows);
    endInsertRows();
    // With a limit of 10000, 9990 rows and a batch of 30, 20 rows leave the front and the batch
    // starts at 9990 - 20 = 9970.
    return count - updateLimit();
}

int WebSocketModel::updateLimit()
{
    const int excess = m_rows.size() - m_limit;
    if (excess <= 0)
        return 0;
    // Qt takes the last row inclusively, while erase() below stops before its end.
    beginRemoveRows(QModelIndex(), 0, excess - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + excess);
    endRemoveRows();
    return excess;
}

int WebSocketModel::setLimit(int limit)
{
    // A negative limit would ask to remove more rows than there are.
    m_limit = qMax(0, limit);
    return updateLimit();
}

void WebSocketModel::removeItem(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void WebSocketModel::removeItems(int first, int count)
{
    // The end is counted from first as given, not from the clipped begin: first -2 with count 5
    // removes rows 0 to 2.
    const int begin = qMax(0, first);
    const int end = qMin(m_rows.size(), first + qMax(0, count));
    if (begin >= end)
        return;
    beginRemoveRows(QModelIndex(), begin, end - 1);
    m_rows.erase(m_rows.begin() + begin, m_rows.begin() + end);
    endRemoveRows();
}

void WebSocketModel::clearItems()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void WebSocketModel::refresh()
{
    // The reset makes views drop their selection and read all they show anew.
    beginResetModel();
    endResetModel();
}

int WebSocketModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int WebSocketModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

bool WebSocketModel::isValidIndex(const QModelIndex &index) const
{
    // isValid() already rules out negative numbers. The upper bounds catch an index kept from
    // before rows were removed.
    return index.isValid() && index.model() == this && index.row() < m_rows.size()
           && index.column() < ColumnCount;
}

QVariant WebSocketModel::data(const QModelIndex &index, int role) const
{
    if (!isValidIndex(index))
        return QVariant();
    const IProperties &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A cell shows the start of a long message; a copy of the row gives it whole.
        return BoundedTextFeed::cutForCell(row.getString(QLatin1String(kColumnKeys[index.column()])));
    case Qt::ToolTipRole:
        // The text column's tip is the message laid out for reading, as much of it as a tip
        // shows.
        if (index.column() == ColumnText)
            return BoundedTextFeed::cutForTip(QString::fromUtf8(
                QJsonDocument(row.value(QStringLiteral("object")).toJsonObject()).toJson(QJsonDocument::Indented)));
        // The other columns show their plain value as the tip, which helps when the column is too
        // narrow for it.
        return BoundedTextFeed::cutForTip(row.getString(QLatin1String(kColumnKeys[index.column()])));
    default:
        return QVariant();
    }
}

QVariant WebSocketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case ColumnTime:
            return tr("Time (UTC)");
        case ColumnChannel:
            return tr("Channel");
        case ColumnMac:
            return tr("MAC");
        case ColumnText:
            return tr("Text");
        default:
            break;
        }
    }
    // The row header gets its numbers from the base class, counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WebSocketModel::flags(const QModelIndex &index) const
{
    if (!isValidIndex(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
