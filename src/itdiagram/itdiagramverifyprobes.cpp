/*
 * Asks the operating system for what the network check needs: the adapters and names of running
 * interfaces, a TXT lookup and a TCP connection. Callers go through getInstance, which hands out
 * the replacement set by setInstance or else one real object. The enumeration calls return at
 * once, while lookupText and connectTcp block the calling thread until an answer, the limit or a
 * stop. Each of these two builds its Qt objects on its own stack, so nothing is kept between
 * calls.
 */
#include "itdiagram/itdiagramverifyprobes.h"

#include <QDeadlineTimer>
#include <QDnsLookup>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
ITDiagramVerifyProbes *g_instance = nullptr;

bool isRunning(const QNetworkInterface &interface)
{
    // Up means enabled by configuration and running means operational, typically with a cable or a
    // wireless link; an enabled port with no cable is therefore left out.
    const QNetworkInterface::InterfaceFlags flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
           && !flags.testFlag(QNetworkInterface::IsLoopBack);
}
} // namespace

ITDiagramVerifyProbes::~ITDiagramVerifyProbes() = default;

ITDiagramVerifyProbes *ITDiagramVerifyProbes::getInstance()
{
    // Both the worker thread and the GUI thread come through here, and C++ guarantees that a local
    // static is constructed once even if they arrive together.
    static ITDiagramVerifyProbes real;
    return g_instance ? g_instance : &real;
}

ITDiagramVerifyProbes *ITDiagramVerifyProbes::setInstance(ITDiagramVerifyProbes *probes)
{
    ITDiagramVerifyProbes *previous = g_instance;
    g_instance = probes;
    return previous;
}

QList<WinAdapters::Adapter> ITDiagramVerifyProbes::adapters()
{
    QList<WinAdapters::Adapter> found;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!isRunning(interface))
            continue;
        WinAdapters::Adapter adapter =
            WinAdapters::readLinuxAdapter(QStringLiteral("/"), interface.name(), interface.index());
        adapter.description = interface.humanReadableName();
        // The first IPv4 entry wins. An interface with IPv6 addresses alone is still listed, with
        // the address that readLinuxAdapter gave it.
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                adapter.address = entry.ip().toString();
                break;
            }
        }
        found.append(adapter);
    }
    return found;
}

QStringList ITDiagramVerifyProbes::runningInterfaces()
{
    QStringList names;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (isRunning(interface))
            names.append(interface.humanReadableName());
    }
    return names;
}

ITDiagramVerifyProbes::TextAnswer ITDiagramVerifyProbes::lookupText(const QString &name, int limitMs,
                                                                    const std::function<bool()> &stopped)
{
    TextAnswer answer;
    QEventLoop loop;
    QDnsLookup lookup(QDnsLookup::TXT, name);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&lookup, &QDnsLookup::finished, &loop, &QEventLoop::quit);
    // A resolver that never answers must not hold the check, nor a check that was stopped:
    // abort ends the lookup with an error.
    QObject::connect(&limit, &QTimer::timeout, &lookup, &QDnsLookup::abort);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &lookup, [&lookup, &stopped] {
        if (stopped && stopped())
            lookup.abort();
    });
    poll.start(PollMs);
    limit.start(limitMs);
    lookup.lookup();
    // A lookup that has already ended would have called quit on a loop not yet running, which has
    // no effect, so exec must be skipped then.
    if (!lookup.isFinished())
        loop.exec();
    // The limit and a stop both arrive here as a cancelled lookup, so the caller tells them from a
    // resolver failure by the error text alone.
    if (lookup.error() != QDnsLookup::NoError) {
        answer.error = lookup.errorString();
        return answer;
    }
    answer.finished = true;
    // One TXT record can hold several strings; they are flattened into a single list.
    for (const QDnsTextRecord &record : lookup.textRecords())
        answer.values.append(record.values());
    return answer;
}

bool ITDiagramVerifyProbes::connectTcp(const QString &host, quint16 port, int limitMs,
                                       const std::function<bool()> &stopped)
{
    // The check is about the site network itself: no proxy stands between.
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    const QDeadlineTimer deadline(limitMs);
    while (!socket.waitForConnected(int(std::min<qint64>(PollMs, deadline.remainingTime())))) {
        if (socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired() || (stopped && stopped()))
            break;
    }
    // The state has to be read before abort, which resets the socket to unconnected.
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return connected;
}
