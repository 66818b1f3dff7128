#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session that ends, a terminal that closes, a service
// manager or the run script that stops the program) into an end that asks nothing and
// loses nothing: the running jobs are asked to stop at the row or step at hand and every
// event loop returns, a question that was open included, which then counts as unanswered.
// main then ends the run as one told to end (MainFrame::closeForTermination): the unsaved
// work goes to the auto-save files, which stay for the next start's recovery.
//
// Told again while ending (a job that does not stop, a user who presses Ctrl-C twice), the
// program no longer waits for its jobs: it keeps the work and ends, within
// kSecondSignalGraceS at the latest, when the alarm the second signal sets ends the process.
// A third signal ends it at once, as the signal's default does.
//
// The signal handler only writes one byte into a socket pair; the rest happens on the GUI
// thread when an event loop sees that byte (a signal that comes before the event loop runs
// is acted on once it runs). One instance at a time; it restores the default dispositions
// when destroyed.
class TerminationHandler : public QObject
{
    Q_OBJECT
public:
    // The longest a program told twice to end still runs.
    static constexpr unsigned kSecondSignalGraceS = 10;

    explicit TerminationHandler(QObject *parent = nullptr);
    ~TerminationHandler() override;

    bool isInstalled() const { return m_notifier != nullptr; }
    // Whether a termination signal has come: the run is ending, and the program is to end
    // as told, not as closed by the user.
    bool isEnding() const { return m_ending; }

private slots:
    void onSignalReceived();

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_ending = false;
};
