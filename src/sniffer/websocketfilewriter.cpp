#include "sniffer/websocketfilewriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

WebSocketFileWriter::WebSocketFileWriter(QFile *file, QMutex *fileLock, QObject *parent)
    : QThread(parent)
    , m_file(file)
    , m_fileLock(fileLock)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProgramEnds)
{
}

WebSocketFileWriter::~WebSocketFileWriter()
{
    stop();
    wait();
}

void WebSocketFileWriter::stop()
{
    QMutexLocker locker(&m_mutex);
    m_stopRequested = true;
    m_queued.wakeAll();
}

QByteArray WebSocketFileWriter::line(const IProperties &row)
{
    return row.value(QStringLiteral("date_time")).toString().toLatin1() + ": "
           + QJsonDocument(row.value(QStringLiteral("object")).toJsonObject()).toJson(QJsonDocument::Compact) + '\n';
}

void WebSocketFileWriter::append(const QList<IProperties> &rows)
{
    if (rows.isEmpty())
        return;
    {
        QMutexLocker locker(&m_mutex);
        m_queue.append(rows);
        m_queued.wakeAll();
    }
    if (!isRunning())
        start();
}

void WebSocketFileWriter::waitForWritten()
{
    QMutexLocker locker(&m_mutex);
    while (!m_queue.isEmpty() || m_writing)
        m_written.wait(&m_mutex);
}

void WebSocketFileWriter::run()
{
    QMutexLocker locker(&m_mutex);
    for (;;) {
        while (m_queue.isEmpty() && !m_stopRequested)
            m_queued.wait(&m_mutex);
        if (m_queue.isEmpty())
            break;
        const QList<QList<IProperties>> batches = std::exchange(m_queue, {});
        m_writing = true;
        locker.unlock();
        QByteArray bytes;
        for (const QList<IProperties> &rows : batches) {
            for (const IProperties &row : rows)
                bytes += line(row);
        }
        {
            QMutexLocker fileLocker(m_fileLock);
            if (m_file->isOpen()) {
                m_file->write(bytes);
                m_file->flush();
            }
        }
        locker.relock();
        m_writing = false;
        m_written.wakeAll();
    }
}
