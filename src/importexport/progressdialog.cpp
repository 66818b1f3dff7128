#include "importexport/progressdialog.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/runningjobs.h"
#include "common/jobwaitdialog.h"
#include "importexport/importerrorsdialog.h"
#include "importexport/importthread.h"

#include "ui_progressdialog.h"

#include <memory>

ProgressDialog::ProgressDialog(QWidget *parent, ImportThread *thread)
    : QDialog(parent)
    , ui(new Ui::ProgressDialog)
    , m_thread(thread)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->button_confirm->hide();
    ui->button_continue->hide();
    ui->label_question->hide();
    if (!thread)
        return;
    setWindowTitle(thread->getTitle());
    ui->label->setText(thread->getLabel(true) + QLatin1Char(':'));
    connect(thread, &ImportThread::Start, this, &ProgressDialog::onStart);
    // The job waits at each row until the bar has taken it, so the bar shows the row at hand.
    connect(thread, &ImportThread::Step, this, &ProgressDialog::onStep, Qt::BlockingQueuedConnection);
    connect(thread, &ImportThread::Finish, this, &ProgressDialog::onFinish);
}

ProgressDialog::~ProgressDialog()
{
    if (m_thread) {
        // The dialog closes on Finish, the job's last act, so this wait is at most the
        // return from run; destroying a running QThread would abort the program. The job
        // may still be at a row it hands to this thread: the wait serves it.
        RunningJobs::waitFor(m_thread);
        m_thread->deleteLater();
        m_thread = nullptr;
    }
    delete ui;
}

int ProgressDialog::exec()
{
    if (!m_thread) {
        Log::warning(QStringLiteral("ProgressDialog::exec(): m_thread is null"));
        return 0;
    }
    int toAdd = 0;
    int toUpdate = 0;
    const int errors = check(toAdd, toUpdate);
    if (errors < 0) {
        Log::message(tr("The import was cancelled: nothing was changed."));
        return 0;
    }
    if (errors != 0) {
        ImportErrorsDialog errors(parentWidget(), m_thread->getErrors());
        errors.setWindowTitle(m_thread->getTitle());
        errors.exec();
        return 0;
    }
    // Rows that do not fit are said before anything is added, even when the rows before them
    // change nothing.
    const int rowsThatFit = m_thread->rowsThatFit();
    if (toAdd != 0 || toUpdate != 0 || rowsThatFit >= 0) {
        QString text =
                tr("The import will add %1 and update %2.").arg(m_thread->countOf(toAdd), m_thread->countOf(toUpdate));
        for (const QString &note : m_thread->forecastNotes())
            text += QStringLiteral("\n\n") + note;
        // Asked before this dialog shows: over the window the import started from.
        PromptService *prompts = PromptService::getInstance();
        if (rowsThatFit == 0) {
            prompts->message(QMessageBox::Warning, parentWidget(), m_thread->getTitle(), text, QMessageBox::Ok);
            Log::message(tr("The import was cancelled: nothing was changed."));
            return 0;
        }
        const QMessageBox::StandardButton answer = prompts->message(
                rowsThatFit < 0 ? QMessageBox::Information : QMessageBox::Warning, parentWidget(),
                m_thread->getTitle(), text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton,
                Qt::PlainText, {{QMessageBox::Yes, tr("Continue")}});
        if (answer != QMessageBox::Yes) {
            Log::message(tr("The import was cancelled: nothing was changed."));
            return 0;
        }
    }
    const QPair<int, int> range = m_thread->getRange();
    ui->progress_bar->setRange(range.first, range.second);
    const QPointer<ProgressDialog> self(this);
    RunningJobs::Registration running(m_thread, [self] {
        if (self) {
            self->m_closing = true;
            self->stopJob();
        }
    });
    m_thread->start();
    const int result = QDialog::exec();
    // The loop ended before the job reported its end: the program is ending. The job stops at
    // the row at hand, and what it applied stays applied.
    if (self && !m_finished && m_thread && m_thread->isRunning()) {
        m_closing = true;
        stopJob();
        RunningJobs::waitFor(m_thread);
    }
    return self && m_closing ? int(QDialog::Rejected) : result;
}

int ProgressDialog::check(int &toAdd, int &toUpdate)
{
    int errors = 0;
    ImportThread *job = m_thread;
    const std::unique_ptr<QThread> checking(QThread::create([&] { errors = job->prepare(toAdd, toUpdate); }));
    const double steps = 2.0 * qMax(1, job->getRange().second - job->getRange().first);
    JobWaitDialog::run(
            parentWidget(), checking.get(), job->getTitle(), tr("Checking the rows…"),
            [job, steps] { return job->checkedRows() / steps; }, [job] { job->requestBreak(); });
    // A stopped check found nothing worth showing.
    if (job->isBreakRequested())
        return -1;
    return errors;
}

void ProgressDialog::reject()
{
    // The import waits for the answer: the rows imported are those there were when asked.
    if (m_thread && !m_bAborted.load(std::memory_order_acquire))
        m_thread->holdRows(true);
    ui->label_question->show();
    ui->button_confirm->show();
    ui->button_abort->hide();
    ui->button_continue->show();
}

void ProgressDialog::onStart()
{
}

void ProgressDialog::onStep(int value, int maximum)
{
    if (m_bAborted.load(std::memory_order_acquire))
        return;
    if (ui->progress_bar->maximum() != maximum)
        ui->progress_bar->setMaximum(maximum);
    if (ui->progress_bar->value() != value)
        ui->progress_bar->setValue(value);
}

void ProgressDialog::onFinish()
{
    m_finished = true;
    if (m_closing)
        done(QDialog::Rejected);
    else
        accept();
}

void ProgressDialog::on_button_abort_clicked()
{
    reject();
}

void ProgressDialog::on_button_continue_clicked()
{
    if (m_thread)
        m_thread->holdRows(false);
    ui->label_question->hide();
    ui->button_confirm->hide();
    ui->button_abort->show();
    ui->button_continue->hide();
}

void ProgressDialog::on_button_confirm_clicked()
{
    if (!m_thread)
        return;
    stopJob();
    ui->label_question->setText(tr("Stopping the import after the row at hand…"));
}

void ProgressDialog::stopJob()
{
    if (!m_thread)
        return;
    m_bAborted.store(true, std::memory_order_release);
    m_thread->requestBreak();
}
