#include "common/processlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

namespace {
// How often a wait for a lock that a running copy holds looks again.
constexpr int kRetryIntervalMs = 20;
} // namespace

ProcessLock::ProcessLock(const QString &path)
    : m_path(path)
    , m_lock(std::make_unique<QLockFile>(path))
{
    // A running copy may hold its lock for days: only a copy that no longer runs leaves a
    // stale lock, which the lock's content (or, without content, the file's system lock)
    // tells; the age of a readable lock says nothing.
    m_lock->setStaleLockTime(0);
}

ProcessLock::~ProcessLock()
{
    unlock();
}

ProcessLock::State ProcessLock::tryLock(int timeoutMs)
{
    if (m_state == Locked)
        return m_state;
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        m_state = attempt();
        if (m_state != HeldElsewhere || deadline.hasExpired())
            return m_state;
        QThread::msleep(quint64(qMin<qint64>(kRetryIntervalMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
}

ProcessLock::State ProcessLock::attempt()
{
    m_problem.clear();
    m_holderPid = 0;
    if (m_lock->tryLock(0))
        return Locked;
    if (m_lock->error() != QLockFile::LockFailedError) {
        m_problem = describeFailure();
        return Failed;
    }

    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock->getLockInfo(&pid, &host, &application)) {
        // QLockFile has looked at that process already: it runs (or runs on another host).
        m_holderPid = pid;
        return HeldElsewhere;
    }
    // Empty or unreadable. A copy that is writing it holds the file's system lock, which
    // removeStaleLockFile() cannot take; one killed meanwhile left the file alone.
    const QDateTime written = QFileInfo(m_path).lastModified();
    if (written.isValid() && qAbs(written.msecsTo(QDateTime::currentDateTime())) < kUnreadableGraceMs)
        return HeldElsewhere;
    if (!m_lock->removeStaleLockFile())
        return HeldElsewhere;
    if (m_lock->tryLock(0))
        return Locked;
    if (m_lock->error() == QLockFile::LockFailedError)
        return HeldElsewhere; // another copy took it over first
    m_problem = describeFailure();
    return Failed;
}

void ProcessLock::unlock()
{
    if (m_state == Locked)
        m_lock->unlock();
    m_state = Unlocked;
}

QString ProcessLock::describeFailure() const
{
    const QFileInfo folder(QFileInfo(m_path).absolutePath());
    const QString shown = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.exists())
        return QCoreApplication::translate("ProcessLock", "the folder %1 does not exist").arg(shown);
    // Tried rather than asked: what the system answers a question about permissions need not
    // be what it does with a write.
    QFile probe(QDir(folder.absoluteFilePath())
                    .filePath(QStringLiteral(".write-check-%1").arg(QCoreApplication::applicationPid())));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QCoreApplication::translate("ProcessLock", "the folder %1 cannot be written").arg(shown);
    probe.close();
    probe.remove();
    return QCoreApplication::translate("ProcessLock", "the lock file %1 cannot be made")
        .arg(QDir::toNativeSeparators(m_path));
}

bool ProcessLock::isHeld(const QString &path, qint64 *pid)
{
    ProcessLock probe(path);
    const State state = probe.tryLock();
    if (pid)
        *pid = probe.holderPid();
    // A lock taken here was free (or left by a copy that ended): it goes again with the probe.
    return state == HeldElsewhere;
}
