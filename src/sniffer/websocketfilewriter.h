#pragma once

#include "common/runningjobs.h"
#include "document/iproperties.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class QFile;

// Writes the stream monitor's rows to its stream file on a thread of its own, so that turning
// each message into JSON text holds up neither the table nor its repaint. Batches are written
// in the order they are handed over, each flushed to the disk as soon as it is written.
class WebSocketFileWriter : public QThread
{
    Q_OBJECT
public:
    // file and fileLock are not owned. The writer holds fileLock while it writes to file, and
    // writes only while file is open.
    WebSocketFileWriter(QFile *file, QMutex *fileLock, QObject *parent = nullptr);
    // Writes what was handed over, then ends.
    ~WebSocketFileWriter() override;

    // The line of the stream file that holds row: its time, then the whole message as
    // compact JSON.
    static QByteArray line(const IProperties &row);

    void append(const QList<IProperties> &rows);
    // Any thread: the loop writes what was handed over, then ends (a later append starts it
    // again for what it hands over).
    void stop();
    // Returns once every row handed over so far is written. Call it without holding fileLock.
    void waitForWritten();

protected:
    void run() override;

private:
    QFile *m_file;
    QMutex *m_fileLock;
    QMutex m_mutex;
    QWaitCondition m_queued;
    QWaitCondition m_written;
    QList<QList<IProperties>> m_queue;
    bool m_writing = false;
    bool m_stopRequested = false;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
