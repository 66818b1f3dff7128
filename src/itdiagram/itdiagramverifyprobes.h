#pragma once

#include "itdiagram/winadapters.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the IT network check asks of the PC and of the network: its adapters, its interfaces
// that are up, a TXT lookup and a TCP connection. This class itself asks the real system;
// tests put a fake in its place (setInstance), so that no check leaves the machine.
//
// adapters(), lookupText() and connectTcp() run in the check's worker thread and create their
// Qt objects there; runningInterfaces() runs in the GUI thread. An instance set for tests must
// outlive every check that uses it.
class ITDiagramVerifyProbes
{
public:
    struct TextAnswer
    {
        bool finished = false;     // false: the lookup failed or was aborted at its limit
        QString error;             // the lookup's error text when it did not finish
        QList<QByteArray> values;  // every value of every TXT record, in order
    };

    virtual ~ITDiagramVerifyProbes();

    static ITDiagramVerifyProbes *getInstance();
    // Replaces the probes (null: the real ones again); returns the one that was set.
    static ITDiagramVerifyProbes *setInstance(ITDiagramVerifyProbes *probes);

    // The adapter of the one interface that is up, running and not the loopback; none when
    // there is no such interface.
    virtual QList<WinAdapters::Adapter> adapters();
    // Human-readable names of the interfaces that are up, running and not the loopback.
    virtual QStringList runningInterfaces();
    // The TXT records of the name through the system's resolver, aborted after limitMs, or
    // as soon as stopped says so (asked every PollMs).
    virtual TextAnswer lookupText(const QString &name, int limitMs, const std::function<bool()> &stopped);
    // Whether a TCP connection to the host and port is established within limitMs; given up
    // as soon as stopped says so.
    virtual bool connectTcp(const QString &host, quint16 port, int limitMs, const std::function<bool()> &stopped);

    // How often a wait asks whether the check was stopped.
    static constexpr int PollMs = 100;
};
