#pragma once

#include <QDialog>

namespace Ui {
class WaitDialog;
}

// The busy window "Loading data from server..." shown while the login screens wait for the
// server: it says what is under way, and its Cancel (also Escape and the close button) asks
// the waiting screen to stop (CancelRequested); the screen closes it when the wait ends.
// Shown modal, so that no other window takes input meanwhile.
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

private:
    Ui::WaitDialog *ui;
};
