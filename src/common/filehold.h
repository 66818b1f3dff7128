#pragma once

#include <QString>

// A hold of a running copy on a file it owns: a shared advisory lock of the system on the
// file (not on its name), which the system lets go when the copy ends in any way, a kill or
// a crash included. Unlike a lock file it cannot be removed under the copy: another copy
// asks isHeldElsewhere() before it takes over files that may still be a running copy's.
//
// The hold follows the file when it is renamed, and stays on a file replaced under its name:
// a copy that writes a new file under the name takes a new hold. Where the system has no such
// locks a hold holds nothing, and isHeldElsewhere() is always false.
//
// Move-only; destroying or resetting it lets the file go.
class FileHold
{
public:
    FileHold() = default;
    // Holds the file at path; nothing when it does not exist or cannot be opened.
    explicit FileHold(const QString &path);
    ~FileHold();
    FileHold(FileHold &&other) noexcept;
    FileHold &operator=(FileHold &&other) noexcept;
    FileHold(const FileHold &) = delete;
    FileHold &operator=(const FileHold &) = delete;

    bool isHolding() const { return m_descriptor >= 0; }
    void reset();

    // Whether a hold of another open file (another copy's, or another FileHold of this one)
    // stands on the file at path.
    static bool isHeldElsewhere(const QString &path);

private:
    int m_descriptor = -1;
};
