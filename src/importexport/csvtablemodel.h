#pragma once

#include "importexport/backgroundsort.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class CsvTable;

// The model a page of the CSV import wizard shows a file's records through: rows of the one
// CsvTable the file was read into, the views asking only for the rows they show, so that a
// file of millions of lines costs the page no more than a list of row numbers.
//
// Its rows are a run of the table's records in file order, or a list of records in any
// order; its columns each show one field of the records, or nothing. A row whose record lacks
// a column's field shows no text there.
//
// A click on a column header sorts the rows by that column's texts, stably: numbers first, by
// their values, then the other texts as QString orders them; rows without the field last
// whichever the direction. The sort runs on a thread of
// its own (isSorting meanwhile), the rows showing the order before until it is done; another
// sort, new records or the model's end stop it, and so does the program's end (the sort is
// a running job of the window).
//
// A page that shows rows of its own above the records (topRowCount and the top* functions)
// keeps them there whichever way the rows are sorted.
class CsvTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CsvTableModel(QObject *parent = nullptr);
    ~CsvTableModel() override;

    // Shows count records from first on, in file order.
    void setRecords(const std::shared_ptr<const CsvTable> &table, int first, int count);
    // Shows the records listed, in that order.
    void setRecords(const std::shared_ptr<const CsvTable> &table,
                    const std::shared_ptr<const std::vector<quint32>> &records);
    // The field each column shows (-1: none) and the columns' titles.
    void setColumns(const QVector<int> &fields, const QStringList &titles);
    // Shows nothing.
    void clear();

    const std::shared_ptr<const CsvTable> &table() const { return m_table; }
    // The records shown, and the one of each data row (0: the first below the top rows) as
    // the rows are ordered now.
    int recordCount() const { return m_count; }
    int recordAt(int dataRow) const;
    // The field a column shows, -1 for none.
    int fieldAt(int column) const { return m_fields.value(column, -1); }
    bool isSorting() const;
    // Stops a sort under way: the rows stay as they stand.
    void stopSorting();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Column -1 leaves the rows as they are.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A sort began or ended.
    void sortingChanged(bool sorting);

protected:
    virtual int topRowCount() const { return 0; }
    virtual QVariant topData(int row, int column, int role) const;
    virtual QVariant topHeaderData(int row, int role) const;
    // Called with the model reset under way: the page's own rows may change with the records.
    virtual void recordsChanging() {}

private:
    class Sorting;
    void onSorted(Sorting &sorting);

    std::shared_ptr<const CsvTable> m_table;
    // The records: a run from m_first, or the list, in the order given.
    int m_first = 0;
    int m_count = 0;
    std::shared_ptr<const std::vector<quint32>> m_listed;
    // The rows as sorted: positions in the records as given; empty while unsorted.
    std::vector<quint32> m_order;
    QVector<int> m_fields;
    QStringList m_titles;
    BackgroundSort m_sort;
};
