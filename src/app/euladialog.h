#pragma once

#include <QDialog>

namespace Ui {
class EulaDialog;
}

// Shows the licence agreement the application carries, for reading and copying.
class EulaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EulaDialog(QWidget *parent = nullptr);
    ~EulaDialog() override;

private:
    Ui::EulaDialog *ui;
};
