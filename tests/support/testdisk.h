#pragma once

#include <QFile>
#include <QSemaphore>

#include <atomic>
#include <limits>
#include <memory>

// A disk for the files the line writers write (LineFileWriter: the hourly log, the capture
// log): while it lives, every such file made is on it.
// - room: the bytes it takes; a write past them puts in what fits and reports that much,
//   without a reason, and the next write fails ("No space left on device"), as a full disk
//   does under Qt's file, until room is given again;
// - close(): every write waits until open(), as on a disk that takes its time.
class TestDisk
{
public:
    struct State {
        std::atomic<qint64> room{std::numeric_limits<qint64>::max()};
        QSemaphore gate{1};
        std::atomic<bool> gated{false};
        std::atomic<int> writesWaiting{0};
    };

    TestDisk();
    ~TestDisk();
    TestDisk(const TestDisk &) = delete;
    TestDisk &operator=(const TestDisk &) = delete;

    void setRoom(qint64 bytes) { disk->room = bytes; }
    // Writes wait until open() (a writer is held at its current write).
    void close();
    void open();
    int writesWaiting() const { return disk->writesWaiting.load(); }

    std::shared_ptr<State> disk;
};
