#include "project/waitdialog.h"

#include "common/windowgeometry.h"

#include "ui_waitdialog.h"

#include <QPushButton>
#include <QShowEvent>

namespace {
// The window the busy window belongs over: the first of the parent's windows, going up, that
// is shown; the parent itself when none is.
QWidget *shownWindowOf(QWidget *parent)
{
    for (QWidget *window = parent ? parent->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window->isVisible())
            return window;
    }
    return parent;
}
} // namespace

WaitDialog::WaitDialog(QWidget *parent)
    : QDialog(shownWindowOf(parent))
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

void WaitDialog::showEvent(QShowEvent *event)
{
    const bool placed = testAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
    if (event->spontaneous() || placed)
        return;
    // Its size as its layout makes it, before the place is worked out from it.
    adjustSize();
    WindowGeometry::centreOnParent(this);
}
