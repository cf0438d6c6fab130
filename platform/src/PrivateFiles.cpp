#include <platform/PrivateFiles.h>

#include "WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
bool createPrivateDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    // Each missing level is made in turn, so that the new parents are owner-only too.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1))
    {
        const std::string level = path.substr(0, end);
        if (!level.empty() && mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createPrivateFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

namespace
{
int openForAppending(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return -1;
    }
    return fd;
}
} // namespace

PrivateAppendFile::PrivateAppendFile(const std::string& path) : fd(openForAppending(path))
{
}

PrivateAppendFile::~PrivateAppendFile()
{
    close();
}

bool PrivateAppendFile::write(const char* data, size_t size)
{
    return fd >= 0 && writeAll(fd, data, size);
}

void PrivateAppendFile::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool appendToPrivateFile(const std::string& path, const std::string& bytes)
{
    PrivateAppendFile file(path);
    return file.write(bytes.data(), bytes.size());
}
} // namespace platform
