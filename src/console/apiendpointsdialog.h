#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QTableWidgetItem;

namespace Ui {
class ApiEndPointsDialog;
}

// The catalogue of the server's GET endpoints, each with a short note: the user picks one
// path for the API console's request field.
class ApiEndPointsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ApiEndPointsDialog(QWidget *parent = nullptr);
    ~ApiEndPointsDialog() override;

    // The path of the selected row; empty when no cell of the path column is selected.
    QString getResult() const;

    // Path and note (untranslated, context "QObject") of every endpoint, in catalogue order.
    // A note ending in "*" marks a collection whose single items are read by appending an
    // item's uid.
    static const QList<QPair<QString, QString>> m_body;

private slots:
    void on_buttons_accepted();
    void on_buttons_rejected();
    void on_table_itemDoubleClicked(QTableWidgetItem *item);

private:
    bool readSettings();
    void writeSettings();

    Ui::ApiEndPointsDialog *ui;
};
