/*
 * Drives one calculation on a worker thread and moves the dialog through Idle, Running and
 * Finished as that thread's signals arrive. The first press of the OK button requests the run,
 * onResult keeps the proposal, and onFinished turns the same button into the one that accepts. A
 * confirmed cancel goes the other way: reject asks the calculator to terminate, and its Terminated
 * signal closes the dialog. m_startRequested covers the gap in which a run is requested but
 * m_state is still Idle.
 */
#include "sync/autosyncdialog.h"

#include "ui_autosyncdialog.h"

#include "common/clock.h"
#include "common/log.h"
#include "common/promptservice.h"
#include "sync/synccalculator.h"

#include <QPushButton>
#include <QStandardPaths>

AutoSyncDialog::AutoSyncDialog(const QJsonDocument &neighbors, const QJsonDocument &parameters, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AutoSyncDialog)
    , m_calculator(new sync::SyncCalculator(neighbors, parameters, this))
{
    // setupUi also connects on_buttonBox_accepted and on_buttonBox_rejected by their names, so
    // renaming either slot silently cuts the buttons off.
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Generate"));
    ui->progressBar->hide();
    adjustSize();
    connect(m_calculator, &QThread::started, this, &AutoSyncDialog::onStarted);
    connect(m_calculator, &sync::SyncCalculator::Terminated, this, &AutoSyncDialog::onTerminated);
    connect(m_calculator, &sync::SyncCalculator::Progress, this, &AutoSyncDialog::onProgress);
    connect(m_calculator, &QThread::finished, this, &AutoSyncDialog::onFinished);
    connect(m_calculator, &sync::SyncCalculator::Result, this, &AutoSyncDialog::onResult);
}

AutoSyncDialog::~AutoSyncDialog()
{
    // The calculator is a child: its destructor terminates the run and waits for it.
    delete m_calculator;
    delete ui;
}

void AutoSyncDialog::on_buttonBox_accepted()
{
    // Outside Idle the button can only mean acceptance, since it stays disabled from the request
    // until onFinished enables it.
    if (m_state != Idle) {
        accept();
        return;
    }
    if (m_startRequested)
        return;
    m_startRequested = true;
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    // An empty name stands for a run without a log, and onFinished then names no file.
    m_fileName.clear();
    if (ui->logsCheckBox->isChecked()) {
        m_fileName = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/AutoSync_")
            + Clock::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh:mm:ss")) + QStringLiteral(".log");
    }
    m_calculator->calculate(m_fileName);
}

void AutoSyncDialog::on_buttonBox_rejected()
{
    reject();
}

void AutoSyncDialog::reject()
{
    if (m_state == Running) {
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, this, tr("Terminate"), tr("Do you want to terminate?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            m_calculator->terminate();
        // The dialog stays open even after Yes; onTerminated closes it once the calculator reports
        // the end.
        return;
    }
    // Between the start request and the run's start there is nothing to terminate yet.
    if (m_state == Idle && m_startRequested)
        return;
    QDialog::reject();
}

void AutoSyncDialog::onStarted()
{
    m_state = Running;
    ui->progressBar->setValue(0);
    ui->progressBar->show();
    Log::debug(QStringLiteral("Autosync: ") + QStringLiteral("Started"));
}

void AutoSyncDialog::onProgress(uint value)
{
    // Values over 100 are dropped, not clamped: after 60, a 120 leaves the bar at 60.
    if (value <= 100)
        ui->progressBar->setValue(int(value));
}

void AutoSyncDialog::onResult(const QJsonDocument &result)
{
    m_result = result;
}

void AutoSyncDialog::onFinished()
{
    if (m_state == Idle && !m_startRequested)
        return;
    m_state = Finished;
    // After a termination the dialog is already rejected, so its texts and buttons stay as they
    // are.
    if (m_terminated)
        return;
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("Done"));
    ok->setEnabled(true);
    QString text = tr("Finished");
    // Only a log that was written is named.
    if (!m_fileName.isEmpty() && m_calculator->isLogOpened())
        text += tr("\nThe log is saved in the file: ") + m_fileName;
    ui->label_question->setText(text);
    adjustSize();
    ui->buttonBox->button(QDialogButtonBox::Cancel)->hide();
    Log::debug(QStringLiteral("Autosync: ") + tr("Finished"));
}

void AutoSyncDialog::onTerminated()
{
    Log::debug(QStringLiteral("Autosync: ") + tr("Terminated"));
    m_calculator->wait();
    m_terminated = true;
    m_state = Finished;
    QDialog::reject();
}
