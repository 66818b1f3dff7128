#include "common/logfilewidget.h"

#include "common/clock.h"
#include "common/log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextCodec>
#include <QTimeZone>

#include <algorithm>

namespace {
constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;
// How often a file that did not open is tried again.
constexpr qint64 kReopenIntervalMs = 1000;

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

// The hour's file, as the writer's thread sees it: each line goes to the file of the hour it
// was logged in, stamped with its time of day.
struct LogFileWidget::Writer : public LineFileWriter {
    Writer(const QString &folder, const QString &kindWarning)
        : folder(folder)
    {
        noticeKind = kindWarning;
    }

    bool staysInFile(const Line &line) const override
    {
        return line.loggedMs >= hourStartMs && line.loggedMs < hourEndMs && file && file->isOpen();
    }
    QFile *openFileFor(const Line &line) override
    {
        useHourOf(line.loggedMs);
        return file.get();
    }
    void appendLine(QString &text, const Line &line) const override
    {
        char time[13];
        text += timeOfDay(floorMod(line.loggedMs + localOffsetMs, kDayMs), time);
        text += QLatin1String(" - ");
        text += line.kind;
        text += QLatin1String("\t:\t");
        text += line.text;
        text += QLatin1Char('\n');
    }
    QByteArray encode(const QString &text) const override { return QTextCodec::codecForLocale()->fromUnicode(text); }
    // What the log is told comes back to this sink only to be queued.
    void writeFailed(const QString &path, const QString &error) override
    {
        Log::warning(LogFileWidget::tr("The log file %1 could not be written (%2): its lines are left out until the disk "
                                       "takes them again, and the file will say how many are missing.")
                         .arg(path, error));
    }
    void writtenAgain(const QString &path, qint64 lost) override
    {
        Log::message(LogFileWidget::tr("The log file %1 is written again; %Ln lines could not be written to it.", nullptr,
                                       int(lost))
                         .arg(path));
    }
    void closeFile() override { file.reset(); }

    // Makes the file of the hour that msecsSinceEpoch falls in the open one; false when it
    // cannot be opened. With fileMutex held.
    bool useHourOf(qint64 msecsSinceEpoch);
    void openFile(const QString &path);
    QString fileNameFor(const QDateTime &localTime) const
    {
        return folder + QLatin1String("/Log/") + localTime.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/')
               + localTime.toString(QStringLiteral("hh")) + QLatin1String(".log");
    }
    // The file's hour is taken by init() too.
    void useHourNow()
    {
        QMutexLocker locker(&fileMutex);
        useHourOf(Clock::currentMSecsSinceEpoch());
    }

    const QString folder;
    std::unique_ptr<QFile> file;
    qint64 hourStartMs = 0;
    qint64 hourEndMs = 0; // the hour is [start, end) since the epoch; empty when none is open
    qint64 localOffsetMs = 0;
    QElapsedTimer lastOpenAttempt;
    QString complainedAbout; // the file whose opening failed, said once
};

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
    m_writer = std::make_shared<Writer>(m_folder, m_kindWarning);
    init();
    // Direct: the line is queued on the logging thread, inside the logger's lock, so lines
    // from different threads keep the order they were logged in.
    connect(this, &LogFileWidget::sendMessage, this, &LogFileWidget::onMessageSent, Qt::DirectConnection);
    m_writer->start(QStringLiteral("Log file writer"));
}

LogFileWidget::~LogFileWidget()
{
    // The program's end waits for the disk a moment, not for as long as a failing disk takes.
    m_writer->finish(StopWaitMs);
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
    m_writer->useHourNow();
}

void LogFileWidget::flush()
{
    m_writer->flush();
}

qint64 LogFileWidget::queuedBytes() const
{
    return m_writer->queuedBytes();
}

void LogFileWidget::onMessageSent(QString msg, QString msgType)
{
    m_writer->append({Clock::currentMSecsSinceEpoch(), std::move(msgType), std::move(msg), {}, 0});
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
    file = newFile(path);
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
