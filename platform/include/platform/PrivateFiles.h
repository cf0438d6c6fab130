#pragma once

#include <cstddef>
#include <string>

// Files that only their owner may read: logs, crash reports and what else the
// program writes about itself into the per-user data folder.
namespace platform
{
// Creates the folder and any missing parents; every folder it creates is
// owner-only (0700). True when the folder exists afterwards.
bool createPrivateDirectories(const std::string& path);

// Creates the file owner-only (0600) when it is missing, without following a
// symbolic link at its place. An existing file is left as it is. True when a
// regular file exists at the path afterwards.
bool createPrivateFile(const std::string& path);

// A file opened for appending, created owner-only when missing and never
// through a symbolic link. Writes go to the system at once, without forcing
// them to the disk.
class PrivateAppendFile
{
public:
    explicit PrivateAppendFile(const std::string& path);
    ~PrivateAppendFile();
    PrivateAppendFile(const PrivateAppendFile&) = delete;
    PrivateAppendFile& operator=(const PrivateAppendFile&) = delete;

    bool isOpen() const noexcept { return fd >= 0; }
    // True when every byte was handed to the system.
    bool write(const char* data, size_t size);
    void close();

private:
    int fd = -1;
};

// Appends the bytes to the file, creating it owner-only when missing and never
// following a symbolic link at its place. True when every byte was written.
bool appendToPrivateFile(const std::string& path, const std::string& bytes);

// What reading a secret from a file found.
enum class PrivateFileRead
{
    read,
    missing,
    // A symbolic link, a folder or anything but a regular file.
    notRegular,
    // Group or others have a permission on it.
    openToOthers,
    wrongSize,
    unreadable
};

// Reads a file that must hold exactly `size` bytes and belong to its owner
// alone (no permission for group or others), without following a symbolic
// link at its place. The bytes are set only when the answer is `read`.
PrivateFileRead readPrivateFile(const std::string& path, size_t size, std::string& bytes);

// Fills the buffer from the system's random source, fit for secrets. False
// when the source cannot give them.
bool fillWithSecretRandomBytes(void* buffer, size_t size);
} // namespace platform
