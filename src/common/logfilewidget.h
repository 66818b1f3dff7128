#pragma once

#include "common/ilog.h"
#include "common/linefilewriter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDateTime;

// A log sink that appends one line per entry to a file per hour:
// <folder>/Log/<yyyy-MM-dd>/<hh>.log, lines "hh:mm:ss:zzz - Kind\t:\ttext", each line in the
// file of the hour it was logged in and stamped with the time it was logged.
//
// The logging thread only queues the entry with its time; a LineFileWriter of the sink's own
// formats the lines and writes them in batches, at the latest FlushIntervalMs after they were
// logged, so a process that is killed keeps all but its newest lines, and a flood of entries
// costs the thread that logs them next to nothing.
//
// A disk that does not keep its promises never holds up the program nor fills its memory:
// - a write the disk refuses (a full disk) is said once in the log; the lines that could not
//   be written are counted, and once the disk takes them again, a line of the file says how
//   many are missing there and the log says that the file is written again;
// - the lines waiting for a slow disk take at most MaximumQueuedBytes; lines beyond that are
//   counted, and a line of the file says how many are missing where they were;
// - destroying the sink writes the lines still waiting, but waits for the disk at most
//   StopWaitMs: what a disk that slow has not taken by then is lost.
// Its files come from LineFileWriter's file factory (tests make them full or slow).
class LogFileWidget : public QObject, public ILog
{
    Q_OBJECT
public:
    static constexpr int FlushIntervalMs = LineFileWriter::FlushIntervalMs;
    static constexpr qint64 MaximumQueuedBytes = LineFileWriter::MaximumQueuedBytes;
    static constexpr int StopWaitMs = LineFileWriter::StopWaitMs;

    // An empty folder stands for the application's folder, or else the current folder.
    explicit LogFileWidget(const QString &folder, QObject *parent = nullptr);
    ~LogFileWidget() override;

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void message(const QString &text) override;
    void debug(const QString &text) override;

    // The file for the current local hour.
    QString getCurrentLogFileName() const;
    // Opens the current hour's file when another one is open.
    void init();
    // Returns once every line logged so far is in its file, or counted as not written.
    void flush();
    // Memory the lines waiting for the disk take now (about).
    qint64 queuedBytes() const;

signals:
    void sendMessage(QString msg, QString msgType);

private slots:
    // Queues the line, stamped now; safe from any thread.
    void onMessageSent(QString msg, QString msgType);

private:
    struct Writer;
    QString fileNameFor(const QDateTime &localTime) const;

    QString m_folder;
    // Translated once: a lookup per line would cost more than the rest of queuing it.
    QString m_kindError;
    QString m_kindWarning;
    QString m_kindMessage;
    QString m_kindDebug;
    // The queue, the file and the thread that writes it. Shared with that thread, which may
    // outlive the sink by the time a write to a crawling disk takes.
    std::shared_ptr<Writer> m_writer;
};
