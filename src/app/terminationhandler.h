#pragma once

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM, SIGINT and SIGHUP (a session that ends, a terminal that closes, the
// run script that stops) into an ordinary close request of the application window, so
// that the usual confirmation and the orderly shut-down take place instead of an
// abrupt end that would leave the auto-save files behind.
//
// The signal handler only writes one byte into a socket pair; the close happens on the
// GUI thread when the event loop sees that byte. One instance at a time; it restores
// the default dispositions when destroyed.
class TerminationHandler : public QObject
{
    Q_OBJECT
public:
    explicit TerminationHandler(QObject *parent = nullptr);
    ~TerminationHandler() override;

    // The window to close. A signal that arrives before there is one, or before the event
    // loop runs, is acted on once the loop runs.
    void setWindow(QWidget *window) { m_window = window; }

    bool isInstalled() const { return m_notifier != nullptr; }

private slots:
    void onSignalReceived();

private:
    QPointer<QWidget> m_window;
    QSocketNotifier *m_notifier = nullptr;
};
