#pragma once

#include "importexport/backgroundsort.h"
#include "importexport/importthread.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>
#include <vector>

// The rows of the list of an import's errors: one per error (line, column, value,
// description), read from the job's own list as the view asks for the rows it shows, so that
// millions of errors cost the list no more than a row number each.
//
// A click on a column header sorts the rows: the line by its number, the texts as QString
// orders them, stably. The sort runs on a thread of its own (isSorting meanwhile), the rows
// showing the order before until it is done; another sort or the model's end stops it.
class ImportErrorsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColumnLine, ColumnColumn, ColumnValue, ColumnDescription, ColumnCount };

    explicit ImportErrorsModel(const QList<ImportThread::Error> &errors, QObject *parent = nullptr);
    ~ImportErrorsModel() override;

    // The error a row shows as the rows are ordered now.
    const ImportThread::Error &errorAt(int row) const;
    bool isSorting() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // The value column shows the start of a long value, its tool tip more, and its export
    // role all of it.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A sort began or ended.
    void sortingChanged(bool sorting);

private:
    class Sorting;
    void stopSorting();
    void onSorted(Sorting &sorting);

    QList<ImportThread::Error> m_errors;
    // The rows as sorted: positions in m_errors; none while in the list's order. Made, and let
    // go of, on the sort's thread: a list of millions of positions is slow to allocate in a
    // heap of millions of small texts.
    std::shared_ptr<const std::vector<quint32>> m_order;
    BackgroundSort m_sort;
};
