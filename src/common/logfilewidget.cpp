#include "common/logfilewidget.h"

#include "common/clock.h"
#include "common/log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTextCodec>
#include <QThread>
#include <QTimeZone>
#include <QWaitCondition>

#include <algorithm>
#include <vector>

namespace {
constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;
// A batch this long is written at once rather than at the end of the interval: a flood
// reaches the file in pieces that take the writer moments, and waits no longer for it.
constexpr size_t kBatchLines = 8192;
// How often a file that did not open is tried again.
constexpr qint64 kReopenIntervalMs = 1000;
// The text of a batch goes to the disk in pieces of about this many characters.
constexpr int kWriteChars = 512 * 1024;

qint64 floorMod(qint64 value, qint64 divisor)
{
    const qint64 rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// "hh:mm:ss:zzz" of a time of day.
QLatin1String timeOfDay(qint64 msOfDay, char (&text)[13])
{
    const int ms = int(msOfDay % 1000);
    const int seconds = int(msOfDay / 1000);
    const int parts[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    char *out = text;
    for (int part : parts) {
        *out++ = char('0' + part / 10);
        *out++ = char('0' + part % 10);
        *out++ = ':';
    }
    *out++ = char('0' + ms / 100);
    *out++ = char('0' + ms / 10 % 10);
    *out++ = char('0' + ms % 10);
    *out = '\0';
    return QLatin1String(text, 12);
}

LogFileWidget::FileFactory &fileFactory()
{
    static LogFileWidget::FileFactory factory;
    return factory;
}
}

// Everything the writing thread uses; it holds a share of it for as long as it runs.
struct LogFileWidget::Writer {
    struct Line {
        qint64 loggedMs = 0;
        QString kind;
        QString text;
    };

    static qint64 bytesOf(const Line &line)
    {
        return qint64(sizeof(Line)) + 2 * qint64(line.text.size()) + 32;
    }

    void run();
    void writeLines(const std::vector<Line> &lines);
    // Makes the file of the hour that msecsSinceEpoch falls in the open one; false when it
    // cannot be opened.
    bool useHourOf(qint64 msecsSinceEpoch);
    void openFile(const QString &path);
    QString fileNameFor(const QDateTime &localTime) const
    {
        return folder + QLatin1String("/Log/") + localTime.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/')
               + localTime.toString(QStringLiteral("hh")) + QLatin1String(".log");
    }
    // Under the queue's lock: the line saying how many lines the queue had no room for.
    void queueDroppedNotice();

    QString folder;
    QString kindWarning;
    FileFactory factory;

    // The queue, fed by the logging threads and emptied by the writer.
    QMutex queueMutex;
    QWaitCondition wakeWriter;
    QWaitCondition linesWritten;
    std::vector<Line> queue;
    qint64 queuedBytes = 0;
    qint64 writingBytes = 0; // of the batch being written
    qint64 queuedCount = 0;  // lines ever queued, those without room included
    qint64 writtenCount = 0; // of them, lines written to the file or counted as not written
    qint64 droppedCount = 0; // lines without room in the queue since the last notice queued
    qint64 droppedSinceMs = 0;
    bool flushWanted = false;
    bool stopping = false;
    bool finished = false;
    bool abandoned = false; // the sink is gone: whatever is left is not written

    // The file and the hour it is for; the writer uses them, init() too.
    QMutex fileMutex;
    std::unique_ptr<QFile> file;
    qint64 hourStartMs = 0;
    qint64 hourEndMs = 0; // the hour is [start, end) since the epoch; empty when none is open
    qint64 localOffsetMs = 0;
    QElapsedTimer lastOpenAttempt;
    QString complainedAbout; // the file whose opening failed, said once
    // Lines that did not reach the disk since the last line that did, and whether the last
    // write was refused (said once, until one succeeds).
    qint64 notWritten = 0;
    bool failing = false;
};

void LogFileWidget::setFileFactory(FileFactory factory)
{
    fileFactory() = std::move(factory);
}

LogFileWidget::LogFileWidget(const QString &folder, QObject *parent)
    : QObject(parent),
      m_folder(folder),
      m_kindError(tr("Error")),
      m_kindWarning(tr("Warning")),
      m_kindMessage(tr("Message")),
      m_kindDebug(tr("Debug")),
      m_writer(std::make_shared<Writer>())
{
    if (m_folder.isEmpty())
        m_folder = QCoreApplication::applicationDirPath();
    if (m_folder.isEmpty())
        m_folder = QDir::current().absolutePath();
    m_writer->folder = m_folder;
    m_writer->kindWarning = m_kindWarning;
    m_writer->factory = fileFactory();
    init();
    // Direct: the line is queued on the logging thread, inside the logger's lock, so lines
    // from different threads keep the order they were logged in.
    connect(this, &LogFileWidget::sendMessage, this, &LogFileWidget::onMessageSent, Qt::DirectConnection);
    // The thread deletes itself once the writer is done, which may be after the sink.
    QThread *thread = QThread::create([writer = m_writer] { writer->run(); });
    thread->setObjectName(QStringLiteral("Log file writer"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_writerJob = std::make_unique<RunningJobs::Registration>(thread, nullptr, RunningJobs::UntilOwnerEnds);
    m_writerThread = thread;
    thread->start();
}

LogFileWidget::~LogFileWidget()
{
    Writer &writer = *m_writer;
    QMutexLocker locker(&writer.queueMutex);
    writer.stopping = true;
    if (writer.droppedCount > 0)
        writer.queueDroppedNotice();
    writer.wakeWriter.wakeOne();
    // The program's end waits for the disk a moment, not for as long as a failing disk takes.
    QDeadlineTimer deadline(StopWaitMs);
    while (!writer.finished) {
        if (!writer.linesWritten.wait(&writer.queueMutex, deadline))
            break;
    }
    if (!writer.finished) {
        writer.abandoned = true;
        return;
    }
    locker.unlock();
    // Done in time: its thread ends at once and goes with the sink, event loop or not.
    m_writerJob.reset();
    if (m_writerThread) {
        m_writerThread->wait();
        delete m_writerThread;
    }
}

void LogFileWidget::error(const QString &text)
{
    emit sendMessage(text, m_kindError);
}

void LogFileWidget::warning(const QString &text)
{
    emit sendMessage(text, m_kindWarning);
}

void LogFileWidget::message(const QString &text)
{
    emit sendMessage(text, m_kindMessage);
}

void LogFileWidget::debug(const QString &text)
{
    emit sendMessage(text, m_kindDebug);
}

QString LogFileWidget::fileNameFor(const QDateTime &localTime) const
{
    return m_writer->fileNameFor(localTime);
}

QString LogFileWidget::getCurrentLogFileName() const
{
    return fileNameFor(Clock::currentDateTime());
}

void LogFileWidget::init()
{
    QMutexLocker locker(&m_writer->fileMutex);
    m_writer->useHourOf(Clock::currentMSecsSinceEpoch());
}

void LogFileWidget::flush()
{
    Writer &writer = *m_writer;
    QMutexLocker locker(&writer.queueMutex);
    const qint64 wanted = writer.queuedCount;
    if (writer.writtenCount >= wanted)
        return;
    writer.flushWanted = true;
    writer.wakeWriter.wakeOne();
    while (writer.writtenCount < wanted && !writer.finished)
        writer.linesWritten.wait(&writer.queueMutex);
}

qint64 LogFileWidget::queuedBytes() const
{
    QMutexLocker locker(&m_writer->queueMutex);
    return m_writer->queuedBytes + m_writer->writingBytes;
}

void LogFileWidget::onMessageSent(QString msg, QString msgType)
{
    Writer::Line line;
    line.loggedMs = Clock::currentMSecsSinceEpoch();
    line.kind = std::move(msgType);
    line.text = std::move(msg);
    const qint64 bytes = Writer::bytesOf(line);
    Writer &writer = *m_writer;
    QMutexLocker locker(&writer.queueMutex);
    ++writer.queuedCount;
    // A disk that cannot keep up costs lines, never the memory of the program nor the time
    // of the thread that logs.
    if (!writer.queue.empty() && writer.queuedBytes + writer.writingBytes + bytes > MaximumQueuedBytes) {
        if (writer.droppedCount == 0)
            writer.droppedSinceMs = line.loggedMs;
        ++writer.droppedCount;
        return;
    }
    if (writer.droppedCount > 0)
        writer.queueDroppedNotice();
    writer.queuedBytes += bytes;
    writer.queue.push_back(std::move(line));
    if (writer.queue.size() == 1 || writer.queue.size() == kBatchLines)
        writer.wakeWriter.wakeOne();
}

void LogFileWidget::Writer::queueDroppedNotice()
{
    Line notice;
    notice.loggedMs = droppedSinceMs;
    notice.kind = kindWarning;
    notice.text = LogFileWidget::tr("(%Ln lines missing here: they came faster than the disk took them)", nullptr, int(droppedCount));
    droppedCount = 0;
    queuedBytes += bytesOf(notice);
    queue.push_back(std::move(notice));
}

void LogFileWidget::Writer::run()
{
    QMutexLocker locker(&queueMutex);
    for (;;) {
        if (queue.empty() && !flushWanted && !stopping) {
            wakeWriter.wait(&queueMutex);
            continue;
        }
        // Lines gather for a while, so that a burst costs a few writes rather than one each.
        if (!flushWanted && !stopping && queue.size() < kBatchLines)
            wakeWriter.wait(&queueMutex, FlushIntervalMs);
        std::vector<Line> batch;
        batch.swap(queue);
        writingBytes = queuedBytes;
        queuedBytes = 0;
        flushWanted = false;
        const qint64 upTo = queuedCount;
        const bool last = stopping;
        const bool write = !abandoned;
        locker.unlock();
        if (write)
            writeLines(batch);
        batch.clear();
        locker.relock();
        writingBytes = 0;
        writtenCount = upTo;
        // Whatever was logged before the sink was told to stop is in this batch or an
        // earlier one; a sink that went meanwhile wants nothing more written.
        if (last || abandoned) {
            QMutexLocker fileLocker(&fileMutex);
            file.reset();
            finished = true;
        }
        linesWritten.wakeAll();
        if (finished)
            return;
    }
}

void LogFileWidget::Writer::writeLines(const std::vector<Line> &lines)
{
    // What the log is told goes to the logger after the file is let go: it comes back here.
    QStringList warnings;
    QStringList messages;
    {
        QMutexLocker locker(&fileMutex);
        QTextCodec *codec = QTextCodec::codecForLocale();
        QString text;
        qint64 textLines = 0;
        char time[13];
        const auto append = [&](qint64 loggedMs, const QString &kind, const QString &line) {
            text += timeOfDay(floorMod(loggedMs + localOffsetMs, kDayMs), time);
            text += QLatin1String(" - ");
            text += kind;
            text += QLatin1String("\t:\t");
            text += line;
            text += QLatin1Char('\n');
        };
        // One write per hour's file: whole lines reach the disk, or none of them.
        const auto writeText = [&] {
            if (textLines == 0)
                return;
            const QString path = file ? file->fileName() : QString();
            bool written = false;
            if (file && file->isOpen()) {
                const QByteArray bytes = codec->fromUnicode(text);
                const qint64 sizeBefore = file->size();
                const qint64 count = file->write(bytes);
                written = count == bytes.size();
                const QString error = file->errorString();
                // Half a line would run into the next one written.
                if (!written && count > 0)
                    file->resize(sizeBefore);
                if (!written && !failing) {
                    failing = true;
                    warnings << LogFileWidget::tr("The log file %1 could not be written (%2): its lines are left out until "
                                                  "the disk takes them again, and the file will say how many are missing.")
                                    .arg(QDir::toNativeSeparators(path), error);
                }
            }
            if (written) {
                if (failing)
                    messages << LogFileWidget::tr("The log file %1 is written again; %Ln lines could not be written to it.", nullptr,
                                   int(notWritten))
                                    .arg(QDir::toNativeSeparators(path));
                failing = false;
                notWritten = 0;
            } else {
                notWritten += textLines;
            }
            text.clear();
            textLines = 0;
        };
        for (const Line &line : lines) {
            if (line.loggedMs < hourStartMs || line.loggedMs >= hourEndMs || !file || !file->isOpen()) {
                writeText();
                useHourOf(line.loggedMs);
            }
            if (textLines == 0 && notWritten > 0 && file && file->isOpen())
                append(line.loggedMs, kindWarning,
                       LogFileWidget::tr("(%Ln lines missing here: the disk did not take them)", nullptr, int(notWritten)));
            append(line.loggedMs, line.kind, line.text);
            ++textLines;
            if (text.size() >= kWriteChars)
                writeText();
        }
        writeText();
    }
    {
        // A sink that went meanwhile is past telling anything.
        QMutexLocker locker(&queueMutex);
        if (abandoned)
            return;
    }
    for (const QString &warning : qAsConst(warnings))
        Log::warning(warning);
    for (const QString &message : qAsConst(messages))
        Log::message(message);
}

bool LogFileWidget::Writer::useHourOf(qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch >= hourStartMs && msecsSinceEpoch < hourEndMs) {
        if (file && file->isOpen())
            return true;
        // A file that did not open (a folder that could not be made on a full disk) is
        // tried again now and then.
        if (!file || (lastOpenAttempt.isValid() && !lastOpenAttempt.hasExpired(kReopenIntervalMs)))
            return false;
        openFile(file->fileName());
        return file->isOpen();
    }

    // The time zone is looked up here, once an hour, not for every line.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    localOffsetMs = qint64(local.offsetFromUtc()) * 1000;
    hourStartMs = msecsSinceEpoch - floorMod(msecsSinceEpoch + localOffsetMs, kHourMs);
    hourEndMs = hourStartMs + kHourMs;
    // A zone whose offset changes within the hour (a half-hour shift) starts a new one there.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.hasTransitions()) {
        const QDateTime next = zone.nextTransition(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC)).atUtc;
        if (next.isValid())
            hourEndMs = std::clamp(next.toMSecsSinceEpoch(), msecsSinceEpoch + 1, hourEndMs);
    }

    // Both sides absolute, so that a relative folder does not make every hour reopen its file.
    const QString wanted = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileNameFor(local)).absoluteFilePath()));
    if (file && file->isOpen()) {
        const QString open = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(*file).absoluteFilePath()));
        if (open == wanted)
            return true;
    }
    openFile(wanted);
    return file->isOpen();
}

void LogFileWidget::Writer::openFile(const QString &path)
{
    // Without a new file no line is written.
    file.reset();
    file = factory ? factory(path) : std::make_unique<QFile>(path);
    lastOpenAttempt.start();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Unbuffered: a write the disk refuses fails at once and keeps nothing.
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
        complainedAbout.clear();
        return;
    }
    if (complainedAbout == path)
        return;
    complainedAbout = path;
    // From the writer this goes to the logger like any entry from a thread: the logger never
    // waits for the writer, and the entry comes back to this sink only to be queued.
    qDebug().noquote() << LogFileWidget::tr("Can't open Log file. Path is: %1").arg(path);
}
