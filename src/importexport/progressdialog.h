#pragma once

#include <QDialog>
#include <QPointer>

#include <atomic>

class ImportThread;

namespace Ui {
class ProgressDialog;
}

// The modal dialog that runs one import job. exec has the job check its rows first, on a
// thread of its own (behind a JobWaitDialog when that takes more than a moment, whose Cancel
// ends it at once): rows in error are listed (ImportErrorsDialog) and nothing is imported;
// otherwise the user confirms the forecast (with what the job notes of its rows: names
// repeated, rows beyond the node ids left, when a warning that only the first rows fit),
// the job's thread starts and the bar follows its steps. The dialog closes (accepted) only
// when the job reports that it has finished, also after a stop.
//
// A running import is stopped in two steps: Abort (also Escape or the window's close button)
// asks whether to stop, offering Confirm and Continue, and holds the job before its next row
// until the answer; Confirm asks the job to stop there, Continue lets it go on.
//
// The job is registered with RunningJobs while it runs: closing the project or the program
// stops it before the row at hand, as a confirmed Abort does, but the dialog then closes
// rejected, as the project goes. When exec's loop ends before the job has finished (the
// program is ending), the job is stopped the same way and exec returns once its thread has
// ended.
//
// Destroying the dialog waits for a started job's thread to return and schedules the job's
// deletion, so the caller may still read the job's counters right after exec.
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    ProgressDialog(QWidget *parent, ImportThread *thread);
    ~ProgressDialog() override;

    // 0 when nothing was imported (no job, rows in error, forecast declined) or the import was
    // stopped by closing the project or the program, else Accepted.
    int exec() override;

public slots:
    // Asks whether to stop, offering Confirm and Continue; the import waits meanwhile.
    void reject() override;
    void onStart();
    void onStep(int value, int maximum);
    void onFinish();

private slots:
    void on_button_abort_clicked();
    void on_button_continue_clicked();
    void on_button_confirm_clicked();

private:
    // Has the job check its rows on a thread of its own, behind a JobWaitDialog when that takes
    // more than a moment (its Cancel stops the check at once). The number of errors, or -1
    // when the check was stopped.
    int check(int &toAdd, int &toUpdate);
    // Asks the job to stop before its next row; the bar then keeps where it is.
    void stopJob();

    Ui::ProgressDialog *ui;
    QPointer<ImportThread> m_thread;
    // Set once the stop is confirmed; the bar then ignores the steps still on their way.
    std::atomic<bool> m_bAborted{false};
    // Stopped because the project or the program closes: the import is over for the user.
    bool m_closing = false;
    bool m_finished = false; // the job reported its end
};
