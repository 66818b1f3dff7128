#include "common/sharedrecord.h"

#include "common/log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRecursiveMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace {
// A merge holds the lock for milliseconds: a lock older than this was left by a copy that
// hangs, and one that cannot be had within the wait is not waited for any longer.
constexpr int kStaleLockMs = 10000;
constexpr int kLockWaitMs = 5000;

QRecursiveMutex g_processLock;
int g_depth = 0;               // guarded by g_processLock
bool g_lockProblemSaid = false; // guarded by g_processLock

// One text per distinct value, for looking entries of a list up.
QString keyOf(const QJsonValue &value)
{
    if (value.isString())
        return QLatin1Char('s') + value.toString();
    return QLatin1Char('j') + QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}
} // namespace

SharedRecord::SharedRecord(Reader read, Writer write)
    : m_read(std::move(read))
    , m_write(std::move(write))
{
}

SharedRecord SharedRecord::settingsTextList(const QString &group, const QString &key, int limit)
{
    const QString path = group + QLatin1Char('/') + key;
    const auto read = [path]() -> QJsonValue { return QJsonArray::fromStringList(QSettings().value(path).toStringList()); };
    const auto write = [path, limit](const QJsonValue &list) -> QJsonValue {
        const QStringList kept = texts(list).mid(0, limit);
        QSettings().setValue(path, kept);
        return QJsonArray::fromStringList(kept);
    };
    return SharedRecord(read, write);
}

QStringList SharedRecord::texts(const QJsonValue &list)
{
    QStringList result;
    const QJsonArray array = list.toArray();
    result.reserve(array.size());
    for (const QJsonValue &entry : array)
        result.append(entry.toString());
    return result;
}

QJsonValue SharedRecord::load()
{
    m_base = m_read();
    return m_base;
}

QJsonValue SharedRecord::save(const QJsonValue &mine, Keep keep)
{
    const Lock lock;
    const QJsonValue theirs = m_read();
    if (mine == m_base) {
        if (keep == KeepWritten)
            m_base = theirs;
        return theirs;
    }
    const QJsonValue written = m_write(merge(m_base, mine, theirs));
    m_base = keep == KeepMine ? mine : written;
    return written;
}

QJsonValue SharedRecord::merge(const QJsonValue &base, const QJsonValue &mine, const QJsonValue &theirs)
{
    if (mine == base)
        return theirs;
    const bool baseFits = base.isUndefined() || base.type() == mine.type();
    if (mine.isObject() && theirs.isObject() && baseFits) {
        const QJsonObject baseObject = base.toObject();
        const QJsonObject mineObject = mine.toObject();
        QJsonObject result = theirs.toObject();
        const auto mergeKey = [&](const QString &key) {
            const QJsonValue before = baseObject.value(key);
            const QJsonValue now = mineObject.value(key);
            if (now == before)
                return;
            if (now.isUndefined())
                result.remove(key);
            else
                result.insert(key, merge(before, now, result.value(key)));
        };
        for (auto it = mineObject.constBegin(); it != mineObject.constEnd(); ++it)
            mergeKey(it.key());
        for (auto it = baseObject.constBegin(); it != baseObject.constEnd(); ++it) {
            if (!mineObject.contains(it.key()))
                mergeKey(it.key());
        }
        return result;
    }
    if (mine.isArray() && theirs.isArray() && baseFits)
        return mergeRecent(base.toArray(), mine.toArray(), theirs.toArray());
    return mine;
}

QJsonArray SharedRecord::mergeRecent(const QJsonArray &base, const QJsonArray &mine, const QJsonArray &theirs)
{
    // Entries only move to the front or go: the entries of mine that still stand in the
    // order base had them form its longest tail that base holds in that order, found from the
    // ends backwards; the entries before that tail are the ones mine put in front.
    int untouched = mine.size();
    for (int j = base.size() - 1; untouched > 0 && j >= 0; --j) {
        if (base.at(j) == mine.at(untouched - 1))
            --untouched;
    }
    QSet<QString> inMine;
    for (const QJsonValue &entry : mine)
        inMine.insert(keyOf(entry));
    QSet<QString> skipped; // put in front by mine, or removed by mine
    QJsonArray result;
    for (int i = 0; i < untouched; ++i) {
        result.append(mine.at(i));
        skipped.insert(keyOf(mine.at(i)));
    }
    for (const QJsonValue &entry : base) {
        const QString key = keyOf(entry);
        if (!inMine.contains(key))
            skipped.insert(key);
    }
    for (const QJsonValue &entry : theirs) {
        if (!skipped.contains(keyOf(entry)))
            result.append(entry);
    }
    return result;
}

SharedRecord::Lock::Lock()
{
    g_processLock.lock();
    if (g_depth++ > 0)
        return;
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_file = std::make_unique<QLockFile>(path);
    m_file->setStaleLockTime(kStaleLockMs);
    if (m_file->tryLock(kLockWaitMs) || g_lockProblemSaid)
        return;
    // Said once: the merge goes on without the lock, every time.
    g_lockProblemSaid = true;
    const QString shown = QDir::toNativeSeparators(path);
    Log::log(LogWarning,
             m_file->error() == QLockFile::LockFailedError
                 ? QStringLiteral("%1 is held by another copy of the program: remembered data is merged without it").arg(shown)
                 : QStringLiteral("%1 cannot be made: remembered data is merged without it").arg(shown),
             QStringLiteral("SharedRecord"), __LINE__, false);
}

SharedRecord::Lock::~Lock()
{
    if (m_file)
        m_file->unlock();
    --g_depth;
    g_processLock.unlock();
}

bool SharedRecord::Lock::isLocked() const
{
    return !m_file || m_file->isLocked();
}

QString SharedRecord::Lock::filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .absoluteFilePath(QStringLiteral("shared-records.lock"));
}
