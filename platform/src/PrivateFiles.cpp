#include <platform/PrivateFiles.h>

#include "WriteAll.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/random.h>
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

PrivateFileRead readPrivateFile(const std::string& path, size_t size, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT  ? PrivateFileRead::missing
               : errno == ELOOP ? PrivateFileRead::notRegular
                                : PrivateFileRead::unreadable;
    struct stat info
    {
    };
    PrivateFileRead result = PrivateFileRead::read;
    if (fstat(fd, &info) != 0)
        result = PrivateFileRead::unreadable;
    else if (!S_ISREG(info.st_mode))
        result = PrivateFileRead::notRegular;
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        result = PrivateFileRead::openToOthers;
    else if (static_cast<uint64_t>(info.st_size) != size)
        result = PrivateFileRead::wrongSize;
    std::string content(size, '\0');
    size_t done = 0;
    while (result == PrivateFileRead::read && done < size)
    {
        const ssize_t got = read(fd, content.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            result = PrivateFileRead::unreadable;
        else
            done += static_cast<size_t>(got);
    }
    close(fd);
    if (result == PrivateFileRead::read)
        bytes = std::move(content);
    return result;
}

bool fillWithSecretRandomBytes(void* buffer, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0)
    {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}
} // namespace platform
