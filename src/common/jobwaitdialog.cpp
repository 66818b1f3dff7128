/*
 * Runs a thread while the caller waits, at first without a window and then behind a modal dialog.
 * The dialog polls the progress with a timer and closes when the thread has finished; cancelling
 * only calls the stop function.
 */
#include "common/jobwaitdialog.h"

#include "common/filereadthread.h"
#include "common/runningjobs.h"

#include "ui_jobwaitdialog.h"

#include <QFileInfo>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {
constexpr int kProgressSteps = 1000;
constexpr int kRefreshMs = 50;
} // namespace

void JobWaitDialog::run(QWidget *parent, QThread *thread, const QString &title, const QString &text,
                     const std::function<double()> &done, const std::function<void()> &stop)
{
    // Registered before the start and until this function returns, so the thread never runs
    // unregistered.
    RunningJobs::Registration running(thread, stop);
    thread->start();
    // Meanwhile the windows paint, while what the user does waits for the job.
    if (RunningJobs::waitFor(thread, kShowAfterMs))
        return;
    {
        // The inner scope destroys the window before any further wait for the thread.
        JobWaitDialog dialog(parent, thread, title, text, done, stop);
        dialog.exec();
    }
    // The window's loop also ends when the program does.
    if (!thread->isFinished()) {
        stop();
        RunningJobs::waitFor(thread);
    }
}

void JobWaitDialog::read(QWidget *parent, FileReadThread *reader, const QString &title)
{
    run(parent, reader, title, tr("Reading \"%1\"…").arg(QFileInfo(reader->path()).fileName()),
        [reader] {
            // A total of 0 gives -1, which avoids a division by zero and leaves the bar alone.
            const qint64 total = reader->bytesTotal();
            return total > 0 ? double(reader->bytesRead()) / double(total) : -1.0;
        },
        [reader] { reader->requestStop(); });
}

JobWaitDialog::JobWaitDialog(QWidget *parent, QThread *thread, const QString &title, const QString &text,
                       const std::function<double()> &done, const std::function<void()> &stop)
    : QDialog(parent)
    , ui(new Ui::JobWaitDialog)
    , m_thread(thread)
    , m_done(done)
    , m_stop(stop)
    , m_timer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(title);
    ui->label->setText(text);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &JobWaitDialog::reject);
    connect(thread, &QThread::finished, this, &QDialog::accept);
    connect(m_timer, &QTimer::timeout, this, &JobWaitDialog::showProgress);
    m_timer->start(kRefreshMs);
    showProgress();
}

JobWaitDialog::~JobWaitDialog()
{
    delete ui;
}

void JobWaitDialog::reject()
{
    // The base class's reject() is not called, as it would close the window while the thread still
    // runs. Escape can come here again after the button is disabled, so the stop function must
    // bear repeated calls.
    m_stop();
    ui->label->setText(tr("Stopping…"));
    ui->buttons->button(QDialogButtonBox::Cancel)->setEnabled(false);
}

void JobWaitDialog::showProgress()
{
    // It may have ended before the window could hear of it.
    if (m_thread->isFinished()) {
        accept();
        return;
    }
    const double done = m_done ? m_done() : -1.0;
    if (done < 0)
        return;
    ui->progress_bar->setRange(0, kProgressSteps);
    // A share of 0.25 gives 250 of 1000 steps; a file that grew past its first size would give
    // more than 1 and is held at 1000.
    ui->progress_bar->setValue(int(qBound(0.0, done, 1.0) * kProgressSteps));
}
