#pragma once

#include <QDialog>

namespace Ui {
class WaitDialog;
}

// The busy window "Loading data from server..." shown while the login screens wait for the
// server: it says what is under way, and its Cancel (also Escape and the close button) asks
// the waiting screen to stop (CancelRequested); the screen closes it when the wait ends.
// Shown modal, so that no other window takes input meanwhile. It opens centred over the
// nearest shown window of its parent's: the login screen it belongs to is often not shown
// yet, and a window centred on a hidden one opened at the screen's corner.
class WaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WaitDialog(QWidget *parent = nullptr);
    ~WaitDialog() override;

    void setMessage(const QString &text);
    QString message() const;

    void reject() override;

signals:
    void CancelRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::WaitDialog *ui;
};
