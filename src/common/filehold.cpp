#include "common/filehold.h"

#include <QFile>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

FileHold::FileHold(const QString &path)
{
#ifdef Q_OS_UNIX
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    // Waits rather than fails: another copy's check holds the file exclusively for a moment.
    int locked = -1;
    do {
        locked = ::flock(descriptor, LOCK_SH);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(descriptor);
        return;
    }
    m_descriptor = descriptor;
#else
    Q_UNUSED(path)
#endif
}

FileHold::~FileHold()
{
    reset();
}

FileHold::FileHold(FileHold &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

FileHold &FileHold::operator=(FileHold &&other) noexcept
{
    if (this != &other) {
        reset();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void FileHold::reset()
{
#ifdef Q_OS_UNIX
    if (m_descriptor >= 0)
        ::close(m_descriptor); // closing the last descriptor of the open file lets the lock go
#endif
    m_descriptor = -1;
}

bool FileHold::isHeldElsewhere(const QString &path)
{
#ifdef Q_OS_UNIX
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // An exclusive lock is refused while any shared one stands; taken, it goes with the close.
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
#else
    Q_UNUSED(path)
    return false;
#endif
}
