#pragma once

#include <cstdint>
#include <string>

// What a program needs from the file system to replace files so that a crash
// or a kill at any moment leaves something it can make sense of: which file a
// name points at, bytes forced to the disk, and a lock that keeps the programs
// that save into one folder from working on it at the same time.
namespace platform
{
// The file a directory entry names, as far as a rename keeps it: renaming a
// file keeps its device, inode, size and modification time, so a name that
// still shows the same identity still holds the same bytes (a file written
// anew gets a new modification time even where it gets the inode of one just
// removed). A symbolic link is taken as itself.
struct FileIdentity
{
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    // Nanoseconds since the epoch.
    int64_t modified = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity getFileIdentity(const std::string& path);

// Forces the bytes and the size of a file to the disk. True when they are there.
bool syncFile(const std::string& path);

// A lock on a folder, held by one exclusive holder or by several shared
// holders, across threads and processes (each lock is an open handle of its
// own). A process that dies releases its locks. Where the folder cannot be
// opened or the file system has no locks, the lock is not held and says so.
class DirectoryLock
{
public:
    enum class Mode
    {
        shared,
        exclusive
    };

    // Waits until the lock is free.
    DirectoryLock(const std::string& directory, Mode mode);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool isLocked() const noexcept { return locked; }

    // Forces the folder's entries (files created, renamed or removed in it) to
    // the disk. True when they are there.
    bool sync();

private:
    int fd = -1;
    bool locked = false;
};
} // namespace platform
