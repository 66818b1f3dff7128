#pragma once

#include <QDialog>

namespace Ui {
class WaitDialog;
}

// The busy window "Loading data from server..." shown, not modal, while the login screens
// wait for the server.
class WaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WaitDialog(QWidget *parent = nullptr);
    ~WaitDialog() override;

private:
    Ui::WaitDialog *ui;
};
