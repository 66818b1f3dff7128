#pragma once

#include "importexport/importthread.h"

#include <QDialog>
#include <QList>

class QAbstractButton;
class QTimer;

namespace Ui {
class ImportErrorsDialog;
}

// Lists the errors the check of an import's rows found, one row each (line, column, value,
// description), so that the user can correct the file; Save writes the list as a CSV file.
// The window's geometry and the table's column layout and sort are kept in the settings.
// Thousands of errors show at once: the first rows are in when the window opens, the others
// follow a slice at a time.
class ImportErrorsDialog : public QDialog
{
    Q_OBJECT
public:
    ImportErrorsDialog(QWidget *parent, const QList<ImportThread::Error> &errors);
    ~ImportErrorsDialog() override;

private slots:
    void on_buttons_clicked(QAbstractButton *button);

private:
    // True when a saved window geometry was restored.
    bool loadSettings();
    void saveSettings() const;
    // Fills the table: the first kFirstRows rows at once, the others a slice at a time.
    void updateTable();
    // Orders the errors as the table orders its rows by the column (none: -1).
    void sortErrors(int column, Qt::SortOrder order);
    // Fills at least atLeast more rows, and more while the slice lasts (sliceMs < 0: none).
    void fillRows(int atLeast, qint64 sliceMs);
    void onFillSlice();
    // The header shows its sort again once every row is in.
    void finishTable();
    // Widens the window, within the screen, until the longest description fits its column.
    void fitDescriptions();
    // Asks for the file ("errors.csv" in the export folder) and writes the table there.
    void exportErrors();

    static constexpr int kFirstRows = 100;
    static constexpr qint64 kSliceMs = 8;

    Ui::ImportErrorsDialog *ui;
    QList<ImportThread::Error> m_errors;
    QTimer *m_filling = nullptr;
    int m_filled = 0; // rows in the table
    int m_sortSection = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
