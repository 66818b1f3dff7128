#pragma once

#include "common/ilog.h"
#include "common/runningjobs.h"

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <memory>
#include <vector>

class QTextStream;
class QThread;

// A log sink that appends one line per entry to a file per hour:
// <folder>/Log/<yyyy-MM-dd>/<hh>.log, lines "hh:mm:ss:zzz - Kind\t:\ttext", each line in the
// file of the hour it was logged in and stamped with the time it was logged.
//
// The logging thread only queues the entry with its time; a thread of the sink's own formats
// the lines and writes them in batches, at the latest FlushIntervalMs after they were logged,
// so a process that is killed keeps all but its newest lines, and a flood of entries costs
// the thread that logs them next to nothing. Destroying the sink writes every line still
// queued.
class LogFileWidget : public QObject, public ILog
{
    Q_OBJECT
public:
    static constexpr int FlushIntervalMs = 250;

    // An empty folder stands for the application's folder, or else the current folder.
    explicit LogFileWidget(const QString &folder, QObject *parent = nullptr);
    ~LogFileWidget() override;

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void message(const QString &text) override;
    void debug(const QString &text) override;

    // The file for the current local hour.
    QString getCurrentLogFileName() const;
    // Opens the current hour's file when another one is open. A file that cannot be opened
    // is not tried again within that hour.
    void init();
    // Returns once every line logged so far is in its file.
    void flush();

signals:
    void sendMessage(QString msg, QString msgType);

private slots:
    // Queues the line, stamped now; safe from any thread.
    void onMessageSent(QString msg, QString msgType);

private:
    struct Line {
        qint64 loggedMs = 0;
        QString kind;
        QString text;
    };

    void writeLoop();
    void writeLines(const std::vector<Line> &lines);
    // Makes the file of the hour that msecsSinceEpoch falls in the open one; false when it
    // cannot be opened.
    bool useHourOf(qint64 msecsSinceEpoch);
    void openFile(const QString &path);
    QString fileNameFor(const QDateTime &localTime) const;

    QString m_folder;
    // Translated once: a lookup per line would cost more than the rest of queuing it.
    QString m_kindError;
    QString m_kindWarning;
    QString m_kindMessage;
    QString m_kindDebug;

    // The queue, fed by the logging threads and emptied by the writer.
    QMutex m_queueMutex;
    QWaitCondition m_wakeWriter;
    QWaitCondition m_linesWritten;
    std::vector<Line> m_queue;
    qint64 m_queuedCount = 0;  // lines ever queued
    qint64 m_writtenCount = 0; // of them, lines handed to the file (or dropped with it)
    bool m_flushWanted = false;
    bool m_stopping = false;

    // The file and the hour it is for; the writer uses them, init() too.
    QMutex m_fileMutex;
    QFile m_file;
    QTextStream *m_stream = nullptr;
    qint64 m_hourStartMs = 0;
    qint64 m_hourEndMs = 0; // the hour is [start, end) since the epoch; empty when none is open
    qint64 m_localOffsetMs = 0;

    std::unique_ptr<QThread> m_writer;
    // The writer is known to RunningJobs, which never stops it: it writes the lines of the
    // program's end too, and ends with the sink.
    std::unique_ptr<RunningJobs::Registration> m_writerJob;
};
