#include "project/waitdialog.h"

#include "ui_waitdialog.h"

#include <QPushButton>

WaitDialog::WaitDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::WaitDialog)
{
    ui->setupUi(this);
    setModal(true);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &WaitDialog::reject);
}

WaitDialog::~WaitDialog()
{
    delete ui;
}

void WaitDialog::setMessage(const QString &text)
{
    ui->message->setText(text);
}

QString WaitDialog::message() const
{
    return ui->message->text();
}

void WaitDialog::reject()
{
    // The screen that waits ends the wait and then closes this window.
    ui->buttons->setEnabled(false);
    emit CancelRequested();
}
