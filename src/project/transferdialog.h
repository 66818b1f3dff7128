#pragma once

#include <QDialog>

#include <memory>

class ApiError;
class ITransfer;
class QLabel;
class QProgressBar;

namespace Ui {
class TransferDialog;
}

// The modal window in which one project transfer job runs: its two progress lines, the
// count of errors and warnings it reports, their details, and the break of the job. exec()
// returns Accepted only after a job that succeeded and was not cancelled: the caller uses
// the job's outcome only then.
//
// The job reaches the GUI thread through blocking queued calls, so this dialog never blocks
// in QThread::wait(): where it must wait for the job's thread it serves the GUI thread's
// events (user input excluded) until the thread has ended.
//
// While the job runs it is registered with RunningJobs: closing the project or the program
// breaks it as a confirmed Cancel does, and so does the end of exec's loop before the job's
// (the program is ending).
//
// A step reports a line per item, tens of thousands in a large project: the job's thread
// leaves only the latest of them, and the first line holds what it said last each time the
// dialog comes to show it. Steps, errors and the end arrive one by one.
class TransferDialog : public QDialog
{
    Q_OBJECT
public:
    // Takes ownership of transfer; the job starts with exec().
    TransferDialog(QWidget *parent, ITransfer *transfer);
    ~TransferDialog() override;

    int exec() override;
    // Cancel, Escape and the window's close button: while the job runs, asks whether to
    // break it, and on Yes stops it and closes once its thread has ended.
    void reject() override;

    void updateCounters();

public slots:
    void onMessage1(const QString &text, int current, int total);
    void onMessage2(const QString &text, int current, int total);
    void onFinished(bool ok);
    void onError(const ApiError &error);

private slots:
    void on_button_details_clicked();
    void on_button_cancel_clicked();
    void on_button_finish_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showProgress(QLabel *label, QProgressBar *bar, const QString &text, int current, int total);
    // Message1 on the job's thread: keeps the line and asks the GUI thread to show it,
    // unless such a request is pending already.
    void keepMessage1(const QString &text, int current, int total);
    void showKeptMessage1();
    void finish(bool ok);
    // Stops the job without a question and rejects the dialog: what the job still sends
    // changes nothing. breakJob also waits for the job's thread.
    void stopJob();
    void breakJob();
    void showDetails();
    // Serves events until the job's thread has ended; at once when it does not run.
    void waitForTransfer();

    struct KeptLine;

    Ui::TransferDialog *ui;
    ITransfer *m_transfer = nullptr;
    std::unique_ptr<KeptLine> m_keptLine; // written by the job's thread, read by the GUI thread
    int m_errors = 0;
    int m_warnings = 0;
    QString m_failure;      // the message of the error that stopped the job
    int m_failureLevel = 0;
    bool m_finished = false;     // Finished arrived
    bool m_succeeded = false;    // and said the job succeeded
    // Set by a confirmed break and by the dialog's destruction: the job's later signals,
    // even those queued already, change nothing and ask nothing.
    bool m_ignoreJob = false;
    bool m_asking = false;       // the break question is open
    int m_pendingFinish = -1;    // Finished that came while the break question was open
};
