#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QLockFile;

// A lock file that marks something as held by a running copy of the application: the
// files of its auto-save slot, a project file it has open, a record that copies share
// while one of them writes it. Only a running copy holds a lock; one left behind by a copy
// that ended (killed, crashed) is taken over:
// - a lock that names its process (the lock file's content) is left when that process is
//   gone, or runs another program now;
// - an empty or unreadable lock (a copy killed while writing it) is left when no running
//   process holds the lock file itself (the system lock a copy takes on the file before it
//   writes the content). Such a file is given a moment first: a copy may be between
//   creating the file and writing it. A copy held up longer than that between creating and
//   locking its file may find it taken over: it then holds nothing (HeldElsewhere), and
//   leaves the other copy's lock in place.
// A lock that cannot be made at all (a folder that cannot be written) is a failure of its
// own, with the cause in words: the caller decides what it keeps from then on.
//
// A lock records the computer of its copy as well: in a home folder that several computers
// share, a lock of a copy running on another computer cannot be checked from here and counts
// as held; it is told by its computer's name, never by a process of this one.
//
// A held lock's file can still be removed under the copy (a cleaner, a user): isStillHeld()
// tells, and abandon() lets such a lock go without removing what now stands at its path,
// which may be another copy's lock.
//
// Not thread-safe: one object per thread that locks. Destroying a held lock releases it
// (the file is removed).
class ProcessLock
{
public:
    enum State {
        Unlocked,      // nothing tried yet, or released
        Locked,        // this copy holds it
        HeldElsewhere, // a running copy holds it
        Failed         // no lock can be made there (problem() says why)
    };

    // How long an empty or unreadable lock file is left to the copy that may be writing it.
    static constexpr int kUnreadableGraceMs = 1000;

    explicit ProcessLock(const QString &path);
    ~ProcessLock();
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // Takes the lock unless a running copy holds it, waiting up to timeoutMs for that copy
    // to let it go (0: no wait). Blocks the calling thread while it waits.
    State tryLock(int timeoutMs = 0);
    // Releases the lock when this copy holds it (the file goes).
    void unlock();

    State state() const { return m_state; }
    bool isLocked() const { return m_state == Locked; }
    QString path() const { return m_path; }
    // After Failed: why no lock can be made there, in words. Empty otherwise.
    QString problem() const { return m_problem; }
    // After HeldElsewhere: the process that holds the lock, when the lock names it; 0 when not.
    qint64 holderPid() const { return m_holderPid; }
    // After HeldElsewhere: the name of the computer the holder runs on when that is another
    // one than this (its process id then means nothing here); empty when it is this one.
    QString holderHost() const { return m_holderHost; }

    // Whether this lock is held and its file is still this copy's: it exists and names this
    // process on this computer. False once the file was removed or replaced under it.
    bool isStillHeld() const;
    // Lets go of a lock whose file is no longer this copy's (isStillHeld() false) without
    // removing the file at its path; the lock can then be taken again with tryLock().
    void abandon();

    // Whether a running copy (this one included) holds the lock at path; a lock left by a
    // copy that ended is removed on the way. The holder's process id goes to *pid when the
    // lock names it, and the name of its computer to *host when that is another one (else
    // empty). False as well when no lock can be made there.
    static bool isHeld(const QString &path, qint64 *pid = nullptr, QString *host = nullptr);

    // Test seam: runs with the path each time a lock file has just been made and locked,
    // before it is known to be this copy's (another copy may take it over in between). An
    // empty function stops it.
    static void setAfterMakingForTests(std::function<void(const QString &)> hook);

private:
    State attempt();
    // After the lock file was made and locked: Locked when the file at the path is still
    // this copy's, HeldElsewhere when another copy took it over meanwhile.
    State checkTaken();
    // The cause of a lock that cannot be made, from what the folder allows.
    QString describeFailure() const;

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    State m_state = Unlocked;
    QString m_problem;
    qint64 m_holderPid = 0;
    QString m_holderHost;
};
