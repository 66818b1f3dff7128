#include "common/logfilewidget.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextStream>
#include <QThread>
#include <QTimeZone>

#include <algorithm>

namespace {
constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;
// A batch this long is written at once rather than at the end of the interval: a flood
// reaches the file in pieces that take the writer moments, and waits no longer for it.
constexpr size_t kBatchLines = 8192;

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
}

LogFileWidget::LogFileWidget(const QString &folder, QObject *parent)
    : QObject(parent),
      m_folder(folder),
      m_kindError(tr("Error")),
      m_kindWarning(tr("Warning")),
      m_kindMessage(tr("Message")),
      m_kindDebug(tr("Debug"))
{
    if (m_folder.isEmpty())
        m_folder = QCoreApplication::applicationDirPath();
    if (m_folder.isEmpty())
        m_folder = QDir::current().absolutePath();
    init();
    // Direct: the line is queued on the logging thread, inside the logger's lock, so lines
    // from different threads keep the order they were logged in.
    connect(this, &LogFileWidget::sendMessage, this, &LogFileWidget::onMessageSent, Qt::DirectConnection);
    m_writer.reset(QThread::create([this] { writeLoop(); }));
    m_writer->setObjectName(QStringLiteral("Log file writer"));
    m_writerJob = std::make_unique<RunningJobs::Registration>(m_writer.get(), nullptr, RunningJobs::UntilOwnerEnds);
    m_writer->start();
}

LogFileWidget::~LogFileWidget()
{
    {
        QMutexLocker locker(&m_queueMutex);
        m_stopping = true;
        m_wakeWriter.wakeOne();
    }
    m_writer->wait();
    delete m_stream;
    m_stream = nullptr;
    m_file.close();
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
    return m_folder + QLatin1String("/Log/") + localTime.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/')
           + localTime.toString(QStringLiteral("hh")) + QLatin1String(".log");
}

QString LogFileWidget::getCurrentLogFileName() const
{
    return fileNameFor(Clock::currentDateTime());
}

void LogFileWidget::init()
{
    QMutexLocker locker(&m_fileMutex);
    useHourOf(Clock::currentMSecsSinceEpoch());
}

void LogFileWidget::flush()
{
    QMutexLocker locker(&m_queueMutex);
    const qint64 wanted = m_queuedCount;
    if (m_writtenCount >= wanted)
        return;
    m_flushWanted = true;
    m_wakeWriter.wakeOne();
    while (m_writtenCount < wanted)
        m_linesWritten.wait(&m_queueMutex);
}

void LogFileWidget::onMessageSent(QString msg, QString msgType)
{
    Line line;
    line.loggedMs = Clock::currentMSecsSinceEpoch();
    line.kind = std::move(msgType);
    line.text = std::move(msg);
    QMutexLocker locker(&m_queueMutex);
    m_queue.push_back(std::move(line));
    ++m_queuedCount;
    if (m_queue.size() == 1 || m_queue.size() == kBatchLines)
        m_wakeWriter.wakeOne();
}

void LogFileWidget::writeLoop()
{
    QMutexLocker locker(&m_queueMutex);
    for (;;) {
        if (m_queue.empty() && !m_flushWanted && !m_stopping) {
            m_wakeWriter.wait(&m_queueMutex);
            continue;
        }
        // Lines gather for a while, so that a burst costs a few writes rather than one each.
        if (!m_flushWanted && !m_stopping && m_queue.size() < kBatchLines)
            m_wakeWriter.wait(&m_queueMutex, FlushIntervalMs);
        std::vector<Line> batch;
        batch.swap(m_queue);
        m_flushWanted = false;
        const qint64 upTo = m_queuedCount;
        const bool last = m_stopping;
        locker.unlock();
        writeLines(batch);
        batch.clear();
        locker.relock();
        m_writtenCount = upTo;
        m_linesWritten.wakeAll();
        // Whatever was logged before the sink was told to stop is in this batch or an earlier one.
        if (last)
            return;
    }
}

void LogFileWidget::writeLines(const std::vector<Line> &lines)
{
    QMutexLocker locker(&m_fileMutex);
    char time[13];
    for (const Line &line : lines) {
        if (!useHourOf(line.loggedMs))
            continue;
        *m_stream << timeOfDay(floorMod(line.loggedMs + m_localOffsetMs, kDayMs), time) << QLatin1String(" - ")
                  << line.kind << QLatin1String("\t:\t") << line.text << QLatin1Char('\n');
    }
    if (m_stream)
        m_stream->flush();
}

bool LogFileWidget::useHourOf(qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch >= m_hourStartMs && msecsSinceEpoch < m_hourEndMs)
        return m_stream != nullptr;

    // The time zone is looked up here, once an hour, not for every line.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    m_localOffsetMs = qint64(local.offsetFromUtc()) * 1000;
    m_hourStartMs = msecsSinceEpoch - floorMod(msecsSinceEpoch + m_localOffsetMs, kHourMs);
    m_hourEndMs = m_hourStartMs + kHourMs;
    // A zone whose offset changes within the hour (a half-hour shift) starts a new one there.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.hasTransitions()) {
        const QDateTime next = zone.nextTransition(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC)).atUtc;
        if (next.isValid())
            m_hourEndMs = std::clamp(next.toMSecsSinceEpoch(), msecsSinceEpoch + 1, m_hourEndMs);
    }

    // Both sides absolute, so that a relative folder does not make every hour reopen its file.
    const QString wanted = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileNameFor(local)).absoluteFilePath()));
    if (!m_file.fileName().isEmpty()) {
        const QString open = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(m_file).absoluteFilePath()));
        if (open == wanted)
            return m_stream != nullptr;
    }
    openFile(wanted);
    return m_stream != nullptr;
}

void LogFileWidget::openFile(const QString &path)
{
    // The stream belongs to the file being closed; without a new file no line is written.
    if (m_stream)
        m_stream->flush();
    delete m_stream;
    m_stream = nullptr;
    m_file.close();
    m_file.setFileName(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_stream = new QTextStream(&m_file);
        return;
    }
    // From the writer this goes to the logger like any entry from a thread: the logger never
    // waits for the writer, and the entry comes back to this sink only to be queued.
    qDebug().noquote() << tr("Can't open Log file. Path is: %1").arg(path);
}
