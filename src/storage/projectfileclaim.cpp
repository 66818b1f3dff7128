#include "storage/projectfileclaim.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// Copies that may have one file open at once, each with a claim of its own.
constexpr int kClaims = 100;
const QString kClaimsFolder = QStringLiteral("open-files");
const QString kLockSuffix = QStringLiteral(".lock");
// A save's mark: "<name>.saving" holds the temporary file's path, "<name>.saving.lock" the lock.
const QString kSaveMarkSuffix = QStringLiteral(".saving");
// The temporary files a save writes end so; nothing else is ever removed by a mark.
const QString kTemporarySuffix = QStringLiteral(".saving");
// Names a save tries for its mark before it goes on without one.
constexpr int kSaveMarkAttempts = 3;

// One path for one file, however it was reached (a link, "..", a relative path).
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}
} // namespace

bool ProjectFileClaim::Stamp::operator==(const Stamp &other) const
{
    return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs && inode == other.inode;
}

ProjectFileClaim::Stamp ProjectFileClaim::stampOf(const QString &path)
{
    Stamp stamp;
#ifdef Q_OS_UNIX
    // A save replaces the file by a rename: the inode tells a new file even when its time and
    // size match the old one's.
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(status.st_size);
#if defined(Q_OS_MACOS)
    stamp.modifiedNs = qint64(status.st_mtimespec.tv_sec) * 1000000000 + status.st_mtimespec.tv_nsec;
#else
    stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#endif
    stamp.inode = quint64(status.st_ino);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

ProjectFileClaim::ProjectFileClaim() = default;

ProjectFileClaim::~ProjectFileClaim()
{
    release();
}

QString ProjectFileClaim::claimsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(kClaimsFolder);
}

QString ProjectFileClaim::claimBaseName(const QString &path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical(path).toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

bool ProjectFileClaim::isClaimed(const QString &path) const
{
    return !m_path.isEmpty() && !path.isEmpty() && canonical(path) == canonical(m_path);
}

void ProjectFileClaim::claim(const QString &path, const Stamp &stamp)
{
    if (!isClaimed(path)) {
        release();
        m_path = path;
        QDir().mkpath(claimsFolder());
        const QString base = QDir(claimsFolder()).filePath(claimBaseName(path));
        for (int claim = 1; claim <= kClaims; ++claim) {
            auto lock = std::make_unique<ProcessLock>(base + QStringLiteral("-%1").arg(claim) + kLockSuffix);
            const ProcessLock::State state = lock->tryLock();
            if (state == ProcessLock::Locked) {
                m_lock = std::move(lock);
                break;
            }
            // The folder takes no lock: the file stays unclaimed, its stamp still works.
            if (state == ProcessLock::Failed)
                break;
        }
    }
    m_path = path;
    m_stamp = stamp;
    // A save puts a new file under the name: the hold goes to it.
    m_hold = FileHold(path);
}

void ProjectFileClaim::release()
{
    m_hold.reset();
    m_lock.reset();
    m_path.clear();
    m_stamp = Stamp();
}

bool ProjectFileClaim::changedOnDisk() const
{
    if (m_path.isEmpty())
        return false;
    const Stamp now = stampOf(m_path);
    return now.exists && now != m_stamp;
}

bool ProjectFileClaim::isOpenElsewhere(const QString &path, qint64 *pid, QString *host) const
{
    if (pid)
        *pid = 0;
    if (host)
        host->clear();
    const QDir folder(claimsFolder());
    const QString base = claimBaseName(path);
    const QString own = m_lock ? QFileInfo(m_lock->path()).fileName() : QString();
    const QStringList claims = folder.entryList({base + QStringLiteral("-*") + kLockSuffix}, QDir::Files);
    for (const QString &name : claims) {
        if (name == own)
            continue;
        // A claim left by a copy that ended is removed on the way.
        if (ProcessLock::isHeld(folder.filePath(name), pid, host))
            return true;
    }
    // A copy of another account, one that reached the file by another name (a hard link), or
    // one whose claim was removed under it: its hold on the file itself tells. This copy's own
    // hold on the same file is let go while it asks.
    const bool ownHold = m_hold.isHolding() && sameFile(path, m_path);
    if (ownHold)
        m_hold.reset();
    const bool held = FileHold::isHeldElsewhere(path);
    if (ownHold)
        m_hold = FileHold(m_path);
    return held;
}

bool ProjectFileClaim::sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    struct stat first = {};
    struct stat second = {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#else
    return canonical(a) == canonical(b);
#endif
}

ProjectFileClaim::SaveMark::SaveMark(const QString &temporaryPath)
{
    // A mark of its own for each save: "<file>-<save>.saving", where <file> stands for the
    // temporary file's path, so that the marks of saves to one file (two copies, or a save
    // after one that was killed) never meet.
    const QString path = QFileInfo(temporaryPath).absoluteFilePath();
    QDir().mkpath(claimsFolder());
    static QAtomicInteger<quint32> saves;
    QString record;
    std::unique_ptr<ProcessLock> lock;
    // A name of this copy's own is taken at once; a lock another copy took over while it was
    // being made (see ProcessLock) is left to it, and the next name tried.
    for (int attempt = 0; attempt < kSaveMarkAttempts && !lock; ++attempt) {
        const QString name = saveMarkFileName(path) + QStringLiteral("-%1-%2-%3")
                                                          .arg(QCoreApplication::applicationPid())
                                                          .arg(QDateTime::currentMSecsSinceEpoch())
                                                          .arg(saves.fetchAndAddRelaxed(1));
        record = QDir(claimsFolder()).filePath(name + kSaveMarkSuffix);
        auto candidate = std::make_unique<ProcessLock>(record + kLockSuffix);
        const ProcessLock::State state = candidate->tryLock();
        if (state == ProcessLock::Locked)
            lock = std::move(candidate);
        else if (state == ProcessLock::Failed)
            return;
    }
    if (!lock)
        return;
    QFile file(record);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(path.toUtf8()) < 0) {
        file.remove();
        return;
    }
    m_recordPath = record;
    m_lock = std::move(lock);
}

ProjectFileClaim::SaveMark::~SaveMark()
{
    if (!m_recordPath.isEmpty())
        QFile::remove(m_recordPath);
}

QString ProjectFileClaim::saveMarkFileName(const QString &temporaryPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(temporaryPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

QStringList ProjectFileClaim::removeUnfinishedSaves()
{
    QStringList removed;
    const QDir folder(claimsFolder());
    // Every mark, by its lock and by its record: a copy killed between taking the lock and
    // writing the path beside it left a lock alone, and a mark left for a later call below
    // keeps only its record.
    QSet<QString> names;
    for (const QString &lock : folder.entryList({QLatin1Char('*') + kSaveMarkSuffix + kLockSuffix}, QDir::Files))
        names.insert(lock.left(lock.size() - kLockSuffix.size()));
    for (const QString &record : folder.entryList({QLatin1Char('*') + kSaveMarkSuffix}, QDir::Files))
        names.insert(record);

    // The marks of saves that still run are looked at first: a file such a save writes now is
    // never removed for an older save that ended. A mark taken here (its lock free, or left by
    // a copy that ended) is an ended save's, and its lock goes again once it is dealt with.
    std::vector<std::pair<QString, std::unique_ptr<ProcessLock>>> ended;
    QSet<QString> running;
    for (const QString &name : qAsConst(names)) {
        auto lock = std::make_unique<ProcessLock>(folder.filePath(name + kLockSuffix));
        const ProcessLock::State state = lock->tryLock();
        if (state == ProcessLock::Locked)
            ended.emplace_back(name, std::move(lock));
        else if (state == ProcessLock::HeldElsewhere)
            running.insert(name.section(QLatin1Char('-'), 0, 0));
        // Failed: the folder takes no lock, and nothing is touched.
    }
    for (const auto &mark : ended) {
        // A save of the same path runs, or seems to (a mark whose copy was killed while it
        // made it passes for one being made for a moment): the file at the path is that
        // save's, or this one's left behind. The record stays for a later call, which finds
        // the path free or the file gone.
        if (running.contains(mark.first.section(QLatin1Char('-'), 0, 0)))
            continue;
        const QString record = folder.filePath(mark.first);
        QFile file(record);
        const QString path = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(64 * 1024)) : QString();
        file.close();
        if (path.endsWith(kTemporarySuffix) && QFileInfo(path).isFile() && QFile::remove(path))
            removed.append(path);
        QFile::remove(record);
    }
    return removed;
}
