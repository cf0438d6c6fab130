#include <platform/FileReplacement.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
FileIdentity getFileIdentity(const std::string& path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0)
        return {};
    return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

bool syncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    close(fd);
    return result == 0;
}

DirectoryLock::DirectoryLock(const std::string& directory, Mode mode)
    : fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd < 0)
        return;
    int result;
    do
        result = flock(fd, mode == Mode::exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    locked = result == 0;
}

DirectoryLock::~DirectoryLock()
{
    if (fd >= 0)
        close(fd);
}

bool DirectoryLock::sync()
{
    if (fd < 0)
        return false;
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    // Some file systems cannot sync a folder; their entries are as safe as
    // they will get.
    return result == 0 || errno == EINVAL || errno == EROFS;
}
} // namespace platform
