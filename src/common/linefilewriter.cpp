#include "common/linefilewriter.h"

#include "common/clock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <utility>

namespace {
// A batch this long is written at once rather than at the end of the interval: a flood
// reaches the file in pieces that take the writer moments, and waits no longer for it.
// Long lines count by their size, so that they never fill the queue while the writer waits.
constexpr size_t kBatchLines = 8192;
constexpr qint64 kBatchBytes = 4 * 1024 * 1024;
// The text of a batch goes to the disk in pieces of about this many characters.
constexpr int kWriteChars = 512 * 1024;

LineFileWriter::FileFactory &fileFactory()
{
    static LineFileWriter::FileFactory factory;
    return factory;
}
} // namespace

void LineFileWriter::setFileFactory(FileFactory factory)
{
    fileFactory() = std::move(factory);
}

std::unique_ptr<QFile> LineFileWriter::makeFile(const QString &path)
{
    return fileFactory() ? fileFactory()(path) : std::make_unique<QFile>(path);
}

LineFileWriter::LineFileWriter()
    : m_factory(fileFactory())
{
}

LineFileWriter::~LineFileWriter() = default;

std::unique_ptr<QFile> LineFileWriter::newFile(const QString &path) const
{
    return m_factory ? m_factory(path) : std::make_unique<QFile>(path);
}

qint64 LineFileWriter::bytesOf(const Line &line)
{
    return qint64(sizeof(Line)) + 2 * qint64(line.text.size()) + line.dataBytes + 32;
}

QByteArray LineFileWriter::encode(const QString &text) const
{
    return text.toUtf8();
}

void LineFileWriter::start(const QString &threadName)
{
    // The thread deletes itself once the writer is done, which may be after the owner.
    QThread *thread = QThread::create([writer = shared_from_this()] { writer->run(); });
    thread->setObjectName(threadName);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_job = std::make_unique<RunningJobs::Registration>(thread, nullptr, RunningJobs::UntilOwnerEnds);
    m_thread = thread;
    thread->start();
}

qint64 LineFileWriter::finish(int waitMs)
{
    QMutexLocker locker(&m_queueMutex);
    m_stopping = true;
    if (m_droppedCount > 0)
        queueDroppedNotice();
    m_wakeWriter.wakeOne();
    QDeadlineTimer deadline(waitMs);
    while (!m_finished) {
        if (!m_linesWritten.wait(&m_queueMutex, deadline))
            break;
    }
    m_job.reset();
    if (!m_finished) {
        // The batch being written still goes to the disk when it takes it; nothing after it.
        m_abandoned = true;
        return m_notWritten + qint64(m_queue.size());
    }
    locker.unlock();
    // Done in time: its thread ends at once and goes with the owner, event loop or not.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    return m_notWritten;
}

void LineFileWriter::flush()
{
    QMutexLocker locker(&m_queueMutex);
    const qint64 wanted = m_queuedCount;
    if (m_writtenCount >= wanted)
        return;
    m_flushWanted = true;
    m_wakeWriter.wakeOne();
    while (m_writtenCount < wanted && !m_finished)
        m_linesWritten.wait(&m_queueMutex);
}

qint64 LineFileWriter::queuedBytes() const
{
    QMutexLocker locker(&m_queueMutex);
    return m_queuedBytes + m_writingBytes;
}

void LineFileWriter::append(Line line)
{
    const qint64 bytes = bytesOf(line);
    QMutexLocker locker(&m_queueMutex);
    if (m_stopping)
        return;
    ++m_queuedCount;
    // A disk that cannot keep up costs lines, never the memory of the program nor the time
    // of the thread that has them.
    if (!m_queue.empty() && m_queuedBytes + m_writingBytes + bytes > MaximumQueuedBytes) {
        if (m_droppedCount == 0)
            m_droppedSinceMs = line.loggedMs;
        ++m_droppedCount;
        return;
    }
    if (m_droppedCount > 0)
        queueDroppedNotice();
    const bool wasBelowBatch = m_queuedBytes < kBatchBytes;
    m_queuedBytes += bytes;
    m_queue.push_back(std::move(line));
    if (m_queue.size() == 1 || m_queue.size() == kBatchLines || (wasBelowBatch && m_queuedBytes >= kBatchBytes))
        m_wakeWriter.wakeOne();
}

void LineFileWriter::queueDroppedNotice()
{
    Line notice;
    notice.loggedMs = m_droppedSinceMs;
    notice.kind = noticeKind;
    notice.text = tr("(%Ln lines missing here: they came faster than the disk took them)", nullptr, int(m_droppedCount));
    m_droppedCount = 0;
    m_queuedBytes += bytesOf(notice);
    m_queue.push_back(std::move(notice));
}

void LineFileWriter::run()
{
    QMutexLocker locker(&m_queueMutex);
    for (;;) {
        if (m_queue.empty() && !m_flushWanted && !m_stopping) {
            m_wakeWriter.wait(&m_queueMutex);
            continue;
        }
        // Lines gather for a while, so that a burst costs a few writes rather than one each.
        if (!m_flushWanted && !m_stopping && m_queue.size() < kBatchLines && m_queuedBytes < kBatchBytes)
            m_wakeWriter.wait(&m_queueMutex, FlushIntervalMs);
        std::vector<Line> batch;
        batch.swap(m_queue);
        m_writingBytes = m_queuedBytes;
        m_queuedBytes = 0;
        m_flushWanted = false;
        const qint64 upTo = m_queuedCount;
        const bool last = m_stopping;
        const bool write = !m_abandoned;
        locker.unlock();
        if (write)
            writeLines(batch);
        batch.clear();
        locker.relock();
        m_writingBytes = 0;
        m_writtenCount = upTo;
        // Whatever was queued before the owner said stop is in this batch or an earlier one;
        // an owner that let go meanwhile wants nothing more written.
        if (last || m_abandoned) {
            QMutexLocker fileLocker(&fileMutex);
            closeFile();
            m_finished = true;
        }
        m_linesWritten.wakeAll();
        if (m_finished)
            return;
    }
}

void LineFileWriter::writeLines(const std::vector<Line> &lines)
{
    // What the owner is told goes after the file is let go: it may log, and come back here.
    QList<std::pair<QString, QString>> failures;
    QList<std::pair<QString, qint64>> resumes;
    {
        QMutexLocker locker(&fileMutex);
        QFile *file = nullptr;
        QString text;
        qint64 textLines = 0;
        // One write per piece: whole lines reach the disk, or none of them.
        const auto writeText = [&] {
            if (textLines == 0)
                return;
            bool written = false;
            const qint64 nowMs = Clock::currentMSecsSinceEpoch();
            if (file && file->isOpen()) {
                const QByteArray bytes = encode(text);
                const qint64 sizeBefore = file->size();
                // A disk that takes part of a write gets the rest asked again: Qt gives a
                // short write no reason, the next write fails with the disk's own ("No space
                // left on device").
                qint64 count = 0;
                while (count < bytes.size()) {
                    const qint64 more = file->write(bytes.constData() + count, bytes.size() - count);
                    if (more <= 0)
                        break;
                    count += more;
                }
                written = count == bytes.size();
                const QString error = file->errorString();
                // Half a line would run into the next one written.
                if (!written && count > 0)
                    file->resize(sizeBefore);
                if (!written) {
                    m_lastFailureMs = nowMs;
                    // One notice for a disk that keeps refusing, whatever it takes meanwhile.
                    if (!m_failureSaid)
                        failures.append({QDir::toNativeSeparators(file->fileName()), error});
                    m_failureSaid = true;
                }
            }
            if (written) {
                m_lostSinceSaid += m_notWritten.load();
                // The disk takes the lines again for good once it has refused none for a while.
                if (m_failureSaid && nowMs - m_lastFailureMs >= SteadyAfterFailureMs) {
                    resumes.append({QDir::toNativeSeparators(file->fileName()), m_lostSinceSaid});
                    m_failureSaid = false;
                    m_lostSinceSaid = 0;
                }
                m_notWritten.store(0);
            } else {
                m_notWritten += textLines;
            }
            text.clear();
            textLines = 0;
        };
        for (const Line &line : lines) {
            if (!file || !staysInFile(line)) {
                writeText();
                file = openFileFor(line);
            }
            if (textLines == 0 && m_notWritten > 0 && file && file->isOpen())
                appendLine(text, {line.loggedMs, noticeKind,
                                  tr("(%Ln lines missing here: the disk did not take them)", nullptr, int(m_notWritten.load())),
                                  {}, 0});
            appendLine(text, line);
            ++textLines;
            if (text.size() >= kWriteChars)
                writeText();
        }
        writeText();
    }
    {
        // An owner that let go meanwhile is past telling anything.
        QMutexLocker locker(&m_queueMutex);
        if (m_abandoned)
            return;
    }
    for (const auto &failure : qAsConst(failures))
        writeFailed(failure.first, failure.second);
    for (const auto &resume : qAsConst(resumes))
        writtenAgain(resume.first, resume.second);
}
