#pragma once

#include "common/runningjobs.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QThread;

// Writes lines to a file on a thread of its own, so that the thread that has the lines (the
// GUI thread, a logging thread) only queues them, whatever the disk does:
// - lines are written in batches, at the latest FlushIntervalMs after they were queued, so a
//   process that is killed keeps all but its newest lines;
// - a write the disk refuses (a full disk) is said once (writeFailed), with the disk's reason;
//   the lines that could not be written are counted, and once the disk takes lines again, a
//   line of the file says how many are missing there. writtenAgain says so, with all the lines
//   lost since writeFailed, once the disk has refused nothing for SteadyAfterFailureMs: a disk
//   that takes a few bytes now and then is one failure, not a notice at each of them;
// - the lines waiting for a slow disk take at most MaximumQueuedBytes; lines beyond that are
//   counted, and a line of the file says how many are missing where they were;
// - finish() writes the lines still waiting, but waits for the disk a bounded time: what a
//   disk that slow has not taken by then is not written.
//
// A subclass says which file a line goes to and how it reads there. The writer is shared
// with its thread, which may outlive the owner by the time one write to a crawling disk
// takes: the owner holds it by a shared_ptr, starts it once made and finishes it before it
// lets go.
class LineFileWriter : public std::enable_shared_from_this<LineFileWriter>
{
    Q_DECLARE_TR_FUNCTIONS(LineFileWriter)
public:
    static constexpr int FlushIntervalMs = 250;
    static constexpr qint64 MaximumQueuedBytes = 32 * 1024 * 1024;
    static constexpr int StopWaitMs = 1500;
    static constexpr qint64 SteadyAfterFailureMs = 60 * 1000;

    struct Line {
        qint64 loggedMs = 0;
        QString kind;
        QString text;
        // What appendLine turns into text on the writer's thread, when that work is to be
        // kept off the thread that has the line, and about the memory it holds.
        QVariant data;
        qint64 dataBytes = 0;
    };

    // Makes the (closed) file object for a path; the writers and the files they write
    // through come from it. Tests hand in files that fail or crawl as a full or slow disk
    // would; an empty function restores plain files. A writer keeps the one set when it
    // was made.
    using FileFactory = std::function<std::unique_ptr<QFile>(const QString &path)>;
    static void setFileFactory(FileFactory factory);
    static std::unique_ptr<QFile> makeFile(const QString &path);

    virtual ~LineFileWriter();

    // Starts the writing thread, known to RunningJobs as one its owner ends (it writes the
    // lines of the program's end too). Owner's thread.
    void start(const QString &threadName);
    // Queues a line; from any thread. A line without room in the queue is counted.
    void append(Line line);
    // Returns once every line queued so far is in the file, or counted as not written.
    void flush();
    // Writes what waits and ends the thread, waiting for the disk at most waitMs. The lines
    // that did not reach the file: those the disk refused since it last took one, and those
    // still waiting when the wait ran out. Owner's thread; nothing is queued after.
    qint64 finish(int waitMs = StopWaitMs);
    // Memory the lines waiting for the disk take now (about).
    qint64 queuedBytes() const;

protected:
    LineFileWriter();

    // A file of the factory this writer was made with.
    std::unique_ptr<QFile> newFile(const QString &path) const;

    // On the writer's thread, with fileMutex held. Whether the line goes to the file the
    // last line went to, and that file is open.
    virtual bool staysInFile(const Line &line) const = 0;
    // Makes the file the line goes to the open one: null, or a file not open, when it cannot
    // be opened (its lines are counted as not written).
    virtual QFile *openFileFor(const Line &line) = 0;
    // Appends the line as the file holds it, its line break included.
    virtual void appendLine(QString &text, const Line &line) const = 0;
    virtual QByteArray encode(const QString &text) const;
    // Told on the writer's thread, no lock held, unless the owner let go meanwhile: a write
    // failed (once until one succeeds), and writing goes on again after lost lines.
    virtual void writeFailed(const QString &path, const QString &error) = 0;
    virtual void writtenAgain(const QString &path, qint64 lost) = 0;
    // With fileMutex held, once the last line is written: lets the file go.
    virtual void closeFile() = 0;

    // The kind of the lines saying where lines are missing.
    QString noticeKind;
    // Guards the file the subclass keeps: the writer takes it around every write.
    QMutex fileMutex;

private:
    static qint64 bytesOf(const Line &line);
    void run();
    void writeLines(const std::vector<Line> &lines);
    // Under the queue's lock: the line saying how many lines the queue had no room for.
    void queueDroppedNotice();

    // The queue, fed by the owner's threads and emptied by the writer.
    mutable QMutex m_queueMutex;
    QWaitCondition m_wakeWriter;
    QWaitCondition m_linesWritten;
    std::vector<Line> m_queue;
    qint64 m_queuedBytes = 0;
    qint64 m_writingBytes = 0; // of the batch being written
    qint64 m_queuedCount = 0;  // lines ever queued, those without room included
    qint64 m_writtenCount = 0; // of them, lines written to the file or counted as not written
    qint64 m_droppedCount = 0; // lines without room in the queue since the last notice queued
    qint64 m_droppedSinceMs = 0;
    bool m_flushWanted = false;
    bool m_stopping = false;
    bool m_finished = false;
    bool m_abandoned = false; // the owner let go: whatever is left is not written

    // Writer's thread only (and the owner's once it has finished): lines that did not reach
    // the disk since the last line that did.
    std::atomic<qint64> m_notWritten{0};
    // Writer's thread only: whether writeFailed was told and writtenAgain not yet, the lines
    // lost since, and when the disk last refused a write (Clock's time).
    bool m_failureSaid = false;
    qint64 m_lostSinceSaid = 0;
    qint64 m_lastFailureMs = 0;

    const FileFactory m_factory;

    // Owner's thread only.
    std::unique_ptr<RunningJobs::Registration> m_job;
    QPointer<QThread> m_thread;
};
