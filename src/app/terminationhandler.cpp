#include "app/terminationhandler.h"

#include "common/log.h"
#include "common/runningjobs.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// [0] is written by the signal handler, [1] read on the GUI thread.
int g_pipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Signals received so far.
volatile sig_atomic_t g_received = 0;

extern "C" void onTerminationSignal(int signal)
{
    // Only async-signal-safe calls here; a full pipe just means an end is pending.
    const sig_atomic_t received = ++g_received;
    if (received > 2) {
        // Told a third time: the program ends now, as the signal's default does.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (received == 2) {
        // Told again while ending: the GUI thread stops waiting for its jobs and ends with
        // the work kept; should it not get there, the alarm ends the process.
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(TerminationHandler::kSecondSignalGraceS);
    }
    const char byte = char(signal);
    ssize_t written = ::write(g_pipe[0], &byte, 1);
    (void)written;
}
}

TerminationHandler::TerminationHandler(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationHandler::onSignalReceived);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationHandler::~TerminationHandler()
{
    if (!m_notifier)
        return;
    for (int signal : kSignals)
        ::signal(signal, SIG_DFL);
    g_received = 0;
    ::alarm(0);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationHandler::onSignalReceived()
{
    char byte = 0;
    ssize_t received = ::read(g_pipe[1], &byte, 1);
    (void)received;
    const char *name = byte == SIGINT ? "SIGINT" : byte == SIGHUP ? "SIGHUP" : "SIGTERM";
    if (m_ending) {
        // Told again: the jobs that have not stopped yet are no longer waited for.
        Log::warning(QStringLiteral("The program was told again to end (%1): it no longer waits for %2")
                         .arg(QLatin1String(name), RunningJobs::describeRunning().join(QStringLiteral(", "))));
        RunningJobs::stopWaiting();
        return;
    }
    m_ending = true;
    Log::message(QStringLiteral("The program was told to end (%1)").arg(QLatin1String(name)));
    // A thread nobody registered would go on running: named here, so that it is found.
    for (const QString &thread : RunningJobs::unknownThreads())
        Log::warning(QStringLiteral("A thread the program does not know still runs: %1").arg(thread));
    RunningJobs::requestStop(RunningJobs::UntilProgramEnds);
    // Every event loop returns, the open dialogs' ones first; their owners wait for the jobs
    // they run to stop.
    QCoreApplication::exit(0);
}
