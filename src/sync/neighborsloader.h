#pragma once

#include "common/runningjobs.h"
#include "network/workerstop.h"

#include <QSet>
#include <QString>
#include <QThread>

class Document;

// Asks the radio nodes of a MAC set for their live neighbour list ("nbrs") through the
// server's message queue, about once a second, until it is stopped. The nodes answer on the
// server's stream, where the nodes model takes the lists; the loader reads no answer. Once
// the server has ended the document's session it stops asking, and says so in the log.
//
// The owner fills the MAC set before start and stops it with stop(), without waiting: the run
// leaves its pass at once, sends nothing more and deletes the object on the owner's event
// loop. Destroying a running loader stops it and waits for its thread.
class NeighborsLoader : public QThread
{
    Q_OBJECT
public:
    NeighborsLoader(QObject *parent, Document *document);
    ~NeighborsLoader() override;

    // Before start.
    void setMacs(const QSet<QString> &macs);
    QSet<QString> getMacs() const { return m_macs; }

    // Any thread. Once it returns, no further request is sent. The flag is never cleared.
    void stop();
    bool isStopped() const { return m_stop.isStopped(); }

protected:
    void run() override;

private:
    Document *m_document = nullptr;
    WorkerStop m_stop;
    QSet<QString> m_macs;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
