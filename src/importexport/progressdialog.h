#pragma once

#include <QDialog>
#include <QPointer>

class ImportThread;
class QProgressBar;

// The modal dialog that runs one import job: the job checks its rows, then its thread runs
// while the bar follows its steps; the dialog closes (accepted) when the job reports that
// it has finished, also after a stop. Destroying the dialog schedules the job's deletion, so
// the caller may still read the job's counters right after exec.
//
// Only what the panels need is here yet: rows in error end the import without listing them,
// nothing is asked before the job starts, and Escape or closing the window asks the job to
// stop at once.
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    ProgressDialog(QWidget *parent, ImportThread *thread);
    ~ProgressDialog() override;

    // 0 when nothing was imported (no job, rows in error), else the result of the modal loop.
    int exec() override;

public slots:
    void reject() override;
    void onStart();
    void onStep(int value, int maximum);
    void onFinish();

private:
    QPointer<ImportThread> m_thread;
    QProgressBar *m_bar = nullptr;
};
