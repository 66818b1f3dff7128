#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

// Reads a file the user chose on a thread of its own, piece by piece, so that a large file
// never holds the GUI thread: the bytes read so far show the progress, and a stop ends the
// read before its next piece. A file larger than the cap it is given is refused before a byte
// is read.
//
// The plain reader keeps the bytes (bytes()); a subclass takes each piece as it comes
// (takePiece) and keeps only what it makes of them.
//
// Whoever starts one registers it with RunningJobs for as long as it runs, with requestStop
// as its stop (JobWaitDialog does), and waits for it before destroying it.
class FileReadThread : public QThread
{
    Q_OBJECT
public:
    enum class Outcome {
        NotRun,   // the thread has not ended yet
        Read,     // every byte was read
        Stopped,  // a stop was asked for before the end
        Failed,   // the file could not be opened or read (errorText)
        TooLarge, // the file is larger than the cap
    };

    // maxBytes < 0: no cap.
    FileReadThread(const QString &path, qint64 maxBytes, QObject *parent = nullptr);
    ~FileReadThread() override;

    QString path() const { return m_path; }
    qint64 maxBytes() const { return m_maxBytes; }

    // Asks the read to end before its next piece; from any thread.
    void requestStop();
    bool isStopRequested() const;

    // The progress, from any thread: the bytes read so far and the file's size (0 until it
    // is known).
    qint64 bytesRead() const { return m_read.load(std::memory_order_relaxed); }
    qint64 bytesTotal() const { return m_total.load(std::memory_order_relaxed); }

    // Once the thread has ended: how the read ended, why it failed (the system's text) and,
    // for the plain reader, the bytes read.
    Outcome outcome() const { return m_outcome; }
    QString errorText() const { return m_errorText; }
    QByteArray bytes() const { return m_bytes; }
    // Hands the bytes over, leaving none behind.
    QByteArray takeBytes();

    // The size of the pieces (1 MiB); tests make it small to cut files anywhere.
    void setPieceBytes(int bytes);
    static constexpr int kPieceBytes = 1024 * 1024;

protected:
    void run() override;

    // What the reader does after a piece, or after the end.
    enum class Next {
        Go,        // read on
        FromStart, // read the file again from its first byte (what the pieces made is void)
    };
    // Takes the next piece of the file. The plain reader keeps it.
    virtual Next takePiece(const char *data, qint64 size);
    // After the last piece.
    virtual Next takeEnd();
    // Before the first piece, and again before the file is read from its start.
    virtual void begin();

private:
    QString m_path;
    qint64 m_maxBytes;
    int m_pieceBytes = kPieceBytes;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_read{0};
    std::atomic<qint64> m_total{0};
    Outcome m_outcome = Outcome::NotRun;
    QString m_errorText;
    QByteArray m_bytes;
};
