#include "project/transferdialog.h"

#include "common/promptservice.h"
#include "common/runningjobs.h"
#include "common/windowgeometry.h"
#include "network/apierror.h"
#include "storage/itransfer.h"

#include "ui_transferdialog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QShowEvent>

struct TransferDialog::KeptLine
{
    QMutex mutex;
    QString text;
    int current = 0;
    int total = 0;
    bool shown = true; // no request to show it is pending
};

TransferDialog::TransferDialog(QWidget *parent, ITransfer *transfer)
    : QDialog(parent)
    , ui(new Ui::TransferDialog)
    , m_transfer(transfer)
    , m_keptLine(new KeptLine)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (m_transfer) {
        setWindowTitle(m_transfer->getTitle());
        // Called on the job's thread; the destructor waits for that thread to end.
        connect(m_transfer, &ITransfer::Message1, this, &TransferDialog::keepMessage1, Qt::DirectConnection);
        connect(m_transfer, &ITransfer::Message2, this, &TransferDialog::onMessage2);
        connect(m_transfer, &ITransfer::Finished, this, &TransferDialog::onFinished);
        connect(m_transfer, &ITransfer::Error, this, &TransferDialog::onError);
    }
    updateCounters();
    ui->widget_details->setVisible(ui->button_details->isChecked());
    adjustSize();
}

TransferDialog::~TransferDialog()
{
    if (m_transfer) {
        m_ignoreJob = true;
        waitForTransfer();
        m_transfer->deleteLater();
        m_transfer = nullptr;
    }
    delete ui;
}

void TransferDialog::showEvent(QShowEvent *event)
{
    const bool placed = testAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
    if (!event->spontaneous() && !placed)
        WindowGeometry::centreOnParent(this);
}

int TransferDialog::exec()
{
    show();
    if (!m_transfer)
        return QDialog::exec();
    // Closing the project or the program breaks the job as a confirmed Cancel does.
    const QPointer<TransferDialog> self(this);
    RunningJobs::Registration running(m_transfer, [self] {
        if (self)
            self->stopJob();
    });
    m_transfer->start(QThread::InheritPriority);
    const int result = QDialog::exec();
    // The loop ended before the job did: the program is ending. Its outcome counts for
    // nothing, as after a break.
    if (self && m_transfer && m_transfer->isRunning()) {
        breakJob();
        return QDialog::Rejected;
    }
    return result;
}

void TransferDialog::stopJob()
{
    m_ignoreJob = true;
    m_transfer->stop();
    QDialog::reject();
}

void TransferDialog::breakJob()
{
    stopJob();
    waitForTransfer();
}

void TransferDialog::reject()
{
    if (m_asking)
        return;
    if (!m_transfer || !m_transfer->isRunning()) {
        QDialog::reject();
        return;
    }
    // The job has reported its end and its thread is finishing: the dialog decides then.
    if (m_finished)
        return;

    m_asking = true;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, nullptr, tr("Transferring..."), tr("Do you want to break this process?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    m_asking = false;

    if (answer == QMessageBox::Yes) {
        breakJob();
    } else if (m_pendingFinish >= 0) {
        const bool ok = m_pendingFinish;
        m_pendingFinish = -1;
        finish(ok);
    }
}

void TransferDialog::updateCounters()
{
    ui->label_errors->setText(QString::number(m_errors));
    ui->label_warnings->setText(QString::number(m_warnings));
}

void TransferDialog::onMessage1(const QString &text, int current, int total)
{
    showProgress(ui->label_state_1, ui->progress_state_1, text, current, total);
}

void TransferDialog::keepMessage1(const QString &text, int current, int total)
{
    QMutexLocker locker(&m_keptLine->mutex);
    m_keptLine->text = text;
    m_keptLine->current = current;
    m_keptLine->total = total;
    if (!m_keptLine->shown)
        return;
    m_keptLine->shown = false;
    locker.unlock();
    QMetaObject::invokeMethod(this, &TransferDialog::showKeptMessage1, Qt::QueuedConnection);
}

void TransferDialog::showKeptMessage1()
{
    QMutexLocker locker(&m_keptLine->mutex);
    const QString text = m_keptLine->text;
    const int current = m_keptLine->current;
    const int total = m_keptLine->total;
    m_keptLine->shown = true;
    locker.unlock();
    onMessage1(text, current, total);
}

void TransferDialog::onMessage2(const QString &text, int current, int total)
{
    showProgress(ui->label_state_2, ui->progress_state_2, text, current, total);
}

void TransferDialog::showProgress(QLabel *label, QProgressBar *bar, const QString &text, int current, int total)
{
    // After the end the lines keep saying how it ended.
    if (m_finished || m_ignoreJob)
        return;
    bar->setRange(0, total);
    bar->setValue(current);
    label->setText(text);
}

void TransferDialog::onError(const ApiError &error)
{
    // Signals sent before a confirmed break may still be queued; they change nothing.
    if (m_ignoreJob)
        return;
    ui->widget_details->onError(error);
    const int level = error.getLevel();
    if (level == ApiError::NoError)
        return;
    if (level == ApiError::Warning) {
        ++m_warnings;
    } else {
        ++m_errors;
        // A job stops at the failure it reports last; a critical one outweighs later errors.
        if (level >= m_failureLevel) {
            m_failureLevel = level;
            m_failure = error.getMessage();
        }
    }
    updateCounters();
}

void TransferDialog::onFinished(bool ok)
{
    if (m_finished || m_ignoreJob)
        return;
    m_finished = true;
    if (ok) {
        ui->progress_state_1->setRange(0, 1);
        ui->progress_state_1->setValue(1);
        ui->label_state_1->clear();
        ui->progress_state_2->setRange(0, 1);
        ui->progress_state_2->setValue(1);
        ui->label_state_2->setText(tr("Complete"));
        ui->button_finish->setEnabled(true);
    } else {
        // The lines stay where the job stopped: the step's text over its bar as it stood, and
        // how far the whole job got. A step that was still busy shows an empty bar, without a
        // percentage that would read as its outcome.
        if (ui->progress_state_1->maximum() == 0) {
            ui->progress_state_1->setRange(0, 1);
            ui->progress_state_1->setValue(0);
            ui->progress_state_1->setTextVisible(false);
        }
        ui->label_state_2->setText(tr("Process aborted..."));
        // Finished either way: Finish closes the dialog, with the job's failure as the outcome.
        ui->button_finish->setEnabled(true);
    }
    m_succeeded = ok;
    // The user is deciding whether to break the job; the answer decides what the end means.
    if (m_asking) {
        m_pendingFinish = ok;
        return;
    }
    finish(ok);
}

void TransferDialog::finish(bool ok)
{
    // A job may still work after reporting its end (a save clears the change flags then):
    // its outcome is only complete, and the dialog only closes, once its thread is done.
    waitForTransfer();
    if (m_ignoreJob)
        return;

    if (ok && m_errors == 0 && m_warnings == 0) {
        accept();
        return;
    }
    QString question = ok ? tr("Some errors or warnings occurred during the process.")
                          : tr("Process aborted due to a critical error!");
    // An aborted job names what stopped it (for a file: the file and the system's cause).
    if (!ok && !m_failure.isEmpty())
        question += QLatin1Char('\n') + m_failure;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        ok ? QMessageBox::Warning : QMessageBox::Critical, this, windowTitle(),
        question + QLatin1Char('\n') + tr("Do you want to see the details?"), QMessageBox::Yes | QMessageBox::No,
        ok ? QMessageBox::No : QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        showDetails();
    else if (ok)
        accept();
    else
        QDialog::reject();
}

void TransferDialog::on_button_details_clicked()
{
    ui->widget_details->setVisible(ui->button_details->isChecked());
    adjustSize();
}

void TransferDialog::on_button_cancel_clicked()
{
    reject();
}

void TransferDialog::on_button_finish_clicked()
{
    // A job that failed never yields Accepted.
    if (m_succeeded)
        accept();
    else
        QDialog::reject();
}

void TransferDialog::showDetails()
{
    if (ui->button_details->isChecked())
        return;
    ui->button_details->setChecked(true);
    on_button_details_clicked();
}

void TransferDialog::waitForTransfer()
{
    if (m_transfer)
        RunningJobs::waitFor(m_transfer);
}
