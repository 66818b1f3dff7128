#pragma once

#include "common/filehold.h"
#include "common/processlock.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// The project file a copy of the application has open. Three things keep copies (and other
// programs) from saving one file over each other unknown:
// - the hold: a shared lock of the system on the file itself (FileHold), which any copy that
//   can read the file sees, whatever name or link it reaches the file by and whatever account
//   it runs under, and which no cleaner can remove;
// - the claim: a lock per copy that has the file open, in the per-user application data
//   folder ("open-files"), which names the process (and computer) that has it open;
// - the stamp: the file's state on disk when this copy last read or wrote it, so that a
//   save over it learns that someone else wrote it since.
// A folder where no lock can be made leaves the file unclaimed; the hold and the stamp work
// all the same.
class ProjectFileClaim
{
public:
    // What tells one version of a file on disk from the next.
    struct Stamp
    {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp &other) const;
        bool operator!=(const Stamp &other) const { return !(*this == other); }
    };
    static Stamp stampOf(const QString &path);

    ProjectFileClaim();
    ~ProjectFileClaim();
    ProjectFileClaim(const ProjectFileClaim &) = delete;
    ProjectFileClaim &operator=(const ProjectFileClaim &) = delete;

    // Claims the file for this copy, letting go of the one claimed before (the same file is
    // kept), and records its state as given: taken before it was read, or after it was written.
    void claim(const QString &path, const Stamp &stamp);
    void release();
    // The claimed file; empty when none is.
    QString path() const { return m_path; }
    bool isClaimed(const QString &path) const;
    // Whether the claimed file on disk is no longer the version this copy last read or
    // wrote. A file that has gone counts as unchanged: saving puts it back.
    bool changedOnDisk() const;
    // Whether another running copy has the file open, by whatever path or account; its process
    // id goes to *pid (0 when no claim of this account names it), and the name of its computer
    // to *host when it runs on another one (a home folder that computers share; else empty).
    bool isOpenElsewhere(const QString &path, qint64 *pid = nullptr, QString *host = nullptr) const;

    // The folder of the claims.
    static QString claimsFolder();

    // A save under way writes its archive to a temporary file beside the destination, which
    // a copy killed meanwhile leaves behind. While it lives, a mark says so in the claims
    // folder (a lock this copy holds, and the temporary file's path); once no running copy
    // holds the lock any more, removeUnfinishedSaves() removes what the save left.
    class SaveMark
    {
    public:
        explicit SaveMark(const QString &temporaryPath);
        ~SaveMark();
        SaveMark(const SaveMark &) = delete;
        SaveMark &operator=(const SaveMark &) = delete;

    private:
        QString m_recordPath;
        std::unique_ptr<ProcessLock> m_lock;
    };
    // At start: removes the temporary files of saves whose copy ended before them (killed,
    // crashed, a power cut), and their marks; those of running copies stay. Returns the files
    // removed.
    static QStringList removeUnfinishedSaves();

private:
    // Whether the two paths name one file (a link, another path to it).
    static bool sameFile(const QString &a, const QString &b);
    // The claims of one file share a name made from its path; each copy holds one of them.
    static QString claimBaseName(const QString &path);
    // The part of a save mark's name that stands for its temporary file's path.
    static QString saveMarkFileName(const QString &temporaryPath);

    QString m_path;
    Stamp m_stamp;
    std::unique_ptr<ProcessLock> m_lock;
    // Let go for a moment while this copy asks whether another one holds the same file.
    mutable FileHold m_hold;
};
