#pragma once

#include <QDialog>

#include <functional>

class FileReadThread;
class QThread;
class QTimer;

namespace Ui {
class JobWaitDialog;
}

// The window a job the user waits for runs behind (a file read, a check of rows), when it
// takes more than a moment: it shows only after kShowAfterMs (a short job ends before
// anything could be seen), with what the job does, how far it is and a Cancel that asks it
// to stop.
//
//     FileReadThread reader(path, maxBytes);
//     JobWaitDialog::read(this, &reader, tr("Open File"));
//     if (reader.outcome() == FileReadThread::Outcome::Read) ...
//
// While the job runs it is registered with RunningJobs, so closing the program stops it.
class JobWaitDialog : public QDialog
{
    Q_OBJECT
public:
    // Starts the thread and returns once it has ended. text says what it does; done gives
    // how far it is, from 0 to 1 (below 0: not known); stop asks it to stop and must not
    // wait. title is the window's title.
    static void run(QWidget *parent, QThread *thread, const QString &title, const QString &text,
                    const std::function<double()> &done, const std::function<void()> &stop);
    // Reads the file on reader's thread; reader->outcome() says how it ended (Stopped after
    // Cancel).
    static void read(QWidget *parent, FileReadThread *reader, const QString &title);

    // How long a job runs before the window shows.
    static constexpr int kShowAfterMs = 200;

    ~JobWaitDialog() override;

    // Cancel, Escape and the window's close button: asks the job to stop; the window closes
    // once its thread has ended.
    void reject() override;

private:
    JobWaitDialog(QWidget *parent, QThread *thread, const QString &title, const QString &text,
               const std::function<double()> &done, const std::function<void()> &stop);
    void showProgress();

    Ui::JobWaitDialog *ui;
    QThread *m_thread;
    std::function<double()> m_done;
    std::function<void()> m_stop;
    QTimer *m_timer;
};
