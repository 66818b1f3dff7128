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

extern "C" void onTerminationSignal(int signal)
{
    const char byte = char(signal);
    // Only async-signal-safe calls here; a full pipe just means an end is pending.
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
    // A second signal while ending changes nothing.
    if (m_ending)
        return;
    m_ending = true;
    const char *name = byte == SIGINT ? "SIGINT" : byte == SIGHUP ? "SIGHUP" : "SIGTERM";
    Log::message(QStringLiteral("The program was told to end (%1)").arg(QLatin1String(name)));
    RunningJobs::requestStop();
    // Every event loop returns, the open dialogs' ones first; their owners wait for the jobs
    // they run to stop.
    QCoreApplication::exit(0);
}
