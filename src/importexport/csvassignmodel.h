#pragma once

#include "importexport/csvtablemodel.h"

#include <QBitArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The model of the import wizard's column-selection page: above the file's records, the
// "Imported as:" row, whose cells say which field each column is imported as (edited with the
// wizard's field list), and, when the file has a header row, the "CSV name:" row with the
// columns' names. Both stay on top whichever way the records are sorted.
//
// A field's title chosen for two columns or more marks those columns: dark red in the two
// top rows, red in the records; the other columns read black and dark grey.
class CsvAssignModel : public CsvTableModel
{
    Q_OBJECT
public:
    explicit CsvAssignModel(QObject *parent = nullptr);

    // The columns of the records, one per field, with the names the "CSV name:" row shows
    // (none: no such row). Every column is then unassigned.
    void setNames(int columns, const QStringList &names, bool showNames);
    // The field (its "name", shown as title) a column is imported as; an empty name clears it.
    void setAssignment(int column, const QString &name, const QString &title);
    QString assignedName(int column) const;
    QString assignedTitle(int column) const;
    // Whether the column's title is chosen for another column too.
    bool isDuplicate(int column) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The "Imported as:" row takes the field's name (Qt::UserRole) and its title (edit role).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    int topRowCount() const override;
    QVariant topData(int row, int column, int role) const override;
    QVariant topHeaderData(int row, int role) const override;

private:
    // Marks the columns whose titles repeat; the columns whose marking changed are
    // announced.
    void markDuplicates();

    QStringList m_names;
    bool m_showNames = false;
    QVector<QString> m_assignedNames;
    QVector<QString> m_assignedTitles;
    QBitArray m_duplicates;
};
