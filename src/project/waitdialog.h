#pragma once

#include <QDialog>

namespace Ui {
class WaitDialog;
}

// The busy window "Loading data from server..." shown, not modal, while the login screens
// wait for the server. It opens centred over the nearest shown window of its parent's: the
// login screen it belongs to is often not shown yet, and a window centred on a hidden one
// opened at the screen's corner.
class WaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WaitDialog(QWidget *parent = nullptr);
    ~WaitDialog() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::WaitDialog *ui;
};
