#pragma once

#include <QString>

// A folder that this process cannot write while the object lives, as a user's folder that
// has been made read-only: its permission bits lose every write bit. A process running as
// root writes anywhere regardless, so the calling thread (and the threads it starts
// meanwhile) gives up the capabilities that override file permissions until the object
// goes. Threads started before keep theirs: make the folder unwritable before the work
// whose writes it must refuse starts its threads.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    // Gives the write bits back before the object goes (the folder "becomes writable").
    void makeWritable();
    // Whether writing there is refused now (checked by trying).
    bool refusesWrites() const;

    // For a child process that must see read-only folders as read-only from its start:
    // drops the permission-overriding capabilities of the calling thread for good.
    static void dropPermissionOverride();

private:
    QString m_path;
    bool m_writable = false;
    bool m_dropped = false;
};
