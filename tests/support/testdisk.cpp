#include "support/testdisk.h"

#include "common/linefilewriter.h"

namespace {
class DiskFile : public QFile
{
public:
    DiskFile(const QString &path, std::shared_ptr<TestDisk::State> disk)
        : QFile(path),
          m_disk(std::move(disk))
    {
    }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_disk->gated.load()) {
            ++m_disk->writesWaiting;
            m_disk->gate.acquire();
            m_disk->gate.release();
            --m_disk->writesWaiting;
        }
        const qint64 room = m_disk->room.load();
        const qint64 fits = std::min(room, length);
        if (fits <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        // What fits goes in, and the write reports no failure, as Qt's own file does on a
        // full disk: only the next write fails, with the reason.
        const qint64 written = QFile::writeData(data, fits);
        m_disk->room -= written;
        return written;
    }

private:
    std::shared_ptr<TestDisk::State> m_disk;
};
} // namespace

TestDisk::TestDisk()
    : disk(std::make_shared<State>())
{
    LineFileWriter::setFileFactory([disk = disk](const QString &path) -> std::unique_ptr<QFile> {
        return std::make_unique<DiskFile>(path, disk);
    });
}

TestDisk::~TestDisk()
{
    LineFileWriter::setFileFactory({});
}

void TestDisk::close()
{
    disk->gate.acquire();
    disk->gated = true;
}

void TestDisk::open()
{
    disk->gated = false;
    disk->gate.release();
}
