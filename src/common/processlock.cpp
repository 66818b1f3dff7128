#include "common/processlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <utility>

namespace {
// How often a wait for a lock that a running copy holds looks again.
constexpr int kRetryIntervalMs = 20;

// What a lock file says of its holder: QLockFile writes the process id, the program, the
// computer's name and, where the system has them, the computer's and the boot's unique ids,
// one a line.
struct Holder
{
    bool readable = false;
    qint64 pid = 0;
    QString hostName;
    QByteArray hostId;
};

Holder holderOf(const QString &path)
{
    Holder holder;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return holder;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool isNumber = false;
    holder.pid = lines.value(0).toLongLong(&isNumber);
    holder.readable = isNumber && holder.pid > 0;
    holder.hostName = QString::fromLocal8Bit(lines.value(2));
    holder.hostId = lines.value(3);
    return holder;
}

// Whether the holder runs on another computer: its unique id tells where both have one (two
// computers may share a name), else its name.
bool onAnotherComputer(const Holder &holder)
{
    const QByteArray ownId = QSysInfo::machineUniqueId();
    if (!holder.hostId.isEmpty() && !ownId.isEmpty())
        return holder.hostId != ownId;
    return !holder.hostName.isEmpty() && holder.hostName != QSysInfo::machineHostName();
}

// Locks let go with abandon(), or found taken over as they were made: QLockFile removes its
// file when it is unlocked or destroyed, whatever stands at the path by then, so these are
// never unlocked nor destroyed. The list itself outlives the process's statics, so that they
// stay reachable to its end.
QList<QLockFile *> &abandonedLocks()
{
    static auto *locks = new QList<QLockFile *>;
    return *locks;
}
std::function<void(const QString &)> &afterMakingHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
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
    m_holderHost.clear();
    if (m_lock->tryLock(0))
        return checkTaken();
    if (m_lock->error() != QLockFile::LockFailedError) {
        m_problem = describeFailure();
        return Failed;
    }

    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock->getLockInfo(&pid, &host, &application)) {
        // QLockFile has looked at that process already: it runs, or runs on another computer,
        // where no process of this one can tell whether it still does.
        m_holderPid = pid;
        const Holder holder = holderOf(m_path);
        if (onAnotherComputer(holder))
            m_holderHost = holder.hostName.isEmpty() ? QString::fromLatin1(holder.hostId) : holder.hostName;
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
        return checkTaken();
    if (m_lock->error() == QLockFile::LockFailedError)
        return HeldElsewhere; // another copy took it over first
    m_problem = describeFailure();
    return Failed;
}

void ProcessLock::setAfterMakingForTests(std::function<void(const QString &)> hook)
{
    afterMakingHook() = std::move(hook);
}

ProcessLock::State ProcessLock::checkTaken()
{
    if (afterMakingHook())
        afterMakingHook()(m_path);
    // The lock file is made, then locked, then written. Made but not yet locked, it is an
    // empty file that nothing holds: a copy that finds it old enough takes it for one left by
    // a killed copy, removes it and makes its own. The file this copy then locks and writes
    // is no longer at the path. Once locked, nobody removes it: what stands at the path now
    // tells for good.
    const Holder holder = holderOf(m_path);
    if (holder.readable && holder.pid == QCoreApplication::applicationPid() && !onAnotherComputer(holder))
        return Locked;
    // Unlocking would remove the other copy's lock at the path.
    abandonedLocks().append(m_lock.release());
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0);
    if (holder.readable) {
        m_holderPid = holder.pid;
        if (onAnotherComputer(holder))
            m_holderHost = holder.hostName.isEmpty() ? QString::fromLatin1(holder.hostId) : holder.hostName;
    }
    return HeldElsewhere;
}

void ProcessLock::unlock()
{
    if (m_state == Locked)
        m_lock->unlock();
    m_state = Unlocked;
}

bool ProcessLock::isStillHeld() const
{
    if (m_state != Locked)
        return false;
    const Holder holder = holderOf(m_path);
    return holder.readable && holder.pid == QCoreApplication::applicationPid() && !onAnotherComputer(holder);
}

void ProcessLock::abandon()
{
    if (m_state == Locked) {
        abandonedLocks().append(m_lock.release());
        m_lock = std::make_unique<QLockFile>(m_path);
        m_lock->setStaleLockTime(0);
    }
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

bool ProcessLock::isHeld(const QString &path, qint64 *pid, QString *host)
{
    ProcessLock probe(path);
    const State state = probe.tryLock();
    if (pid)
        *pid = probe.holderPid();
    if (host)
        *host = probe.holderHost();
    // A lock taken here was free (or left by a copy that ended): it goes again with the probe.
    return state == HeldElsewhere;
}
