#pragma once

#include "common/runningjobs.h"
#include "network/workerstop.h"

#include <QString>
#include <QStringList>
#include <QThread>

class ApiProject;
class Document;

// Refreshes a document's neighbour store from the server: asks for the neighbour lists of
// the given anchors, 100 per request, and merges each answer into the store as it comes.
// A part that fails is logged and counted as wrong; the run goes on with the next one,
// unless the server refused it: the run then stops (getRefusal says why).
// Update reports the anchors handled so far with the progress text.
class NeighborsDataThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kPartSize = 100;

    // The anchors' uids are read by the caller, on its thread: the run never reads an item.
    NeighborsDataThread(QObject *parent, Document *document, const QStringList &anchorUids);
    ~NeighborsDataThread() override;

    // Any thread: the request in progress ends at once, nothing more is asked or merged.
    // The flag is never cleared.
    void stop();
    bool isStopped() const { return m_stop.isStopped(); }
    // Why the run stopped by itself: the server refused a request. Empty unless it did.
    QString getRefusal() const { return m_stop.getRefusal(); }

signals:
    void Update(int value, QString text);

protected:
    void run() override;

private:
    void requestPart(ApiProject &api, const QStringList &part);
    void reportProgress();

    QStringList m_anchorUids;
    Document *m_document = nullptr;
    WorkerStop m_stop;
    int m_loaded = 0;
    int m_failed = 0;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
