#pragma once

#include "importexport/importthread.h"

#include <QDialog>
#include <QList>

class ImportErrorsModel;
class QAbstractButton;

namespace Ui {
class ImportErrorsDialog;
}

// Lists the errors the check of an import's rows found, one row each (line, column, value,
// description), so that the user can correct the file; Save writes the list as a CSV file.
// The window's geometry and the table's column layout and sort are kept in the settings.
// Millions of errors open and close at once: the table shows them through a model over the
// job's own list (ImportErrorsModel), which sorts on a thread of its own.
class ImportErrorsDialog : public QDialog
{
    Q_OBJECT
public:
    ImportErrorsDialog(QWidget *parent, const QList<ImportThread::Error> &errors);
    ~ImportErrorsDialog() override;

    // The width the Line column needs for a line number of seven digits.
    int lineColumnWidth() const;

private slots:
    void on_buttons_clicked(QAbstractButton *button);

private:
    // True when a saved window geometry was restored.
    bool loadSettings();
    void saveSettings() const;
    // Widens the window, within the screen, until the longest description fits its column.
    void fitDescriptions();
    // Asks for the file ("errors.csv" in the export folder) and writes the table there.
    void exportErrors();

    Ui::ImportErrorsDialog *ui;
    QList<ImportThread::Error> m_errors;
    ImportErrorsModel *m_model;
};
