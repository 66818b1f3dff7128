/*
 * Reads a file to its end in a loop on the thread and hands each piece to a virtual hook, whose
 * answer can send the loop back to the first byte. The stop flag and the two counters are atomics
 * because other threads use them while the loop runs. The outcome, the error text and the bytes
 * are plain members, so they must wait until the thread has ended.
 */
#include "common/filereadthread.h"

#include <QFile>

#include <limits>

FileReadThread::FileReadThread(const QString &path, qint64 maxBytes, QObject *parent)
    : QThread(parent)
    , m_path(path)
    , m_maxBytes(maxBytes)
{
}

FileReadThread::~FileReadThread() = default;

void FileReadThread::requestStop()
{
    m_stop.store(true, std::memory_order_release);
}

bool FileReadThread::isStopRequested() const
{
    return m_stop.load(std::memory_order_acquire);
}

QByteArray FileReadThread::takeBytes()
{
    QByteArray taken;
    taken.swap(m_bytes);
    return taken;
}

void FileReadThread::setPieceBytes(int bytes)
{
    // At least 1: a read of 0 bytes returns 0, which run() would take for the end of the file.
    m_pieceBytes = qMax(1, bytes);
}

void FileReadThread::run()
{
    // The stop flag is not cleared here, so a stop asked for before the start still counts.
    m_outcome = Outcome::NotRun;
    m_errorText.clear();
    m_read.store(0, std::memory_order_relaxed);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorText = file.errorString();
        m_outcome = Outcome::Failed;
        return;
    }
    const qint64 size = file.size();
    m_total.store(size, std::memory_order_relaxed);
    // A file of exactly the cap passes: with a cap of 10, 10 bytes are read and 11 are refused.
    const auto tooLarge = [this](qint64 bytes) { return m_maxBytes >= 0 && bytes > m_maxBytes; };
    if (tooLarge(size)) {
        m_outcome = Outcome::TooLarge;
        return;
    }
    // The count restarts too, or a second pass would add to the first and run into the cap.
    const auto fromStart = [&] {
        m_read.store(0, std::memory_order_relaxed);
        begin();
        return file.seek(0);
    };
    begin();
    QByteArray piece(m_pieceBytes, Qt::Uninitialized);
    for (;;) {
        if (isStopRequested()) {
            m_outcome = Outcome::Stopped;
            return;
        }
        const qint64 count = file.read(piece.data(), piece.size());
        // A count of 0 means the end only when the file reports no error.
        if (count < 0 || (count == 0 && file.error() != QFileDevice::NoError)) {
            m_errorText = file.errorString();
            m_outcome = Outcome::Failed;
            return;
        }
        if (count == 0) {
            if (takeEnd() != Next::FromStart)
                break;
            if (!fromStart()) {
                m_errorText = file.errorString();
                m_outcome = Outcome::Failed;
                return;
            }
            continue;
        }
        const qint64 read = m_read.load(std::memory_order_relaxed) + count;
        m_read.store(read, std::memory_order_relaxed);
        // A file that grows while it is read, or one that says no size (a device), is
        // held to the cap as it comes.
        if (tooLarge(read)) {
            m_outcome = Outcome::TooLarge;
            return;
        }
        if (takePiece(piece.constData(), count) == Next::FromStart && !fromStart()) {
            m_errorText = file.errorString();
            m_outcome = Outcome::Failed;
            return;
        }
    }
    m_outcome = Outcome::Read;
}

FileReadThread::Next FileReadThread::takePiece(const char *data, qint64 size)
{
    m_bytes.append(data, int(size));
    return Next::Go;
}

FileReadThread::Next FileReadThread::takeEnd()
{
    return Next::Go;
}

void FileReadThread::begin()
{
    m_bytes.clear();
    const qint64 size = m_total.load(std::memory_order_relaxed);
    // Reserving once spares regrowing at each piece; a size of 0 or one beyond an int is left to
    // append().
    if (size > 0 && size < std::numeric_limits<int>::max())
        m_bytes.reserve(int(size));
}
