#include <platform/BlockFiles.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
uint64_t roundUpToPages(uint64_t size)
{
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}
} // namespace

void* mapBlockMemory(uint64_t size) noexcept
{
    if (size == 0 || size > (uint64_t(1) << 48))
        return nullptr;
    void* data = mmap(nullptr, roundUpToPages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return data == MAP_FAILED ? nullptr : data;
}

void unmapBlockMemory(void* data, uint64_t size) noexcept
{
    if (data != nullptr)
        munmap(data, roundUpToPages(size));
}

int openBlockFile(const std::string& path, bool direct) noexcept
{
    int fd = -1;
    if (direct)
    {
        do
            fd = open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EINVAL)
            return -1;
    }
    if (fd < 0)
        do
            fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

int64_t getBlockFileSize(int fd) noexcept
{
    struct stat status
    {
    };
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<int64_t>(status.st_size);
}

int64_t readBlockFileAt(int fd, void* data, uint64_t size, int64_t offset) noexcept
{
    uint64_t done = 0;
    while (done < size)
    {
        const ssize_t n = pread(fd, static_cast<char*>(data) + done, size - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
        // A direct read refuses the unaligned offset a short read leaves:
        // a short read that reached the end is the whole answer.
        if (done < size && offset + static_cast<int64_t>(done) >= getBlockFileSize(fd))
            break;
    }
    return static_cast<int64_t>(done);
}

bool closeBlockFile(int fd) noexcept
{
    // The descriptor is gone even when close reports an interruption.
    return close(fd) == 0;
}

std::string getFileDeviceKey(const std::string& path)
{
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) != 0)
        return {};
    return std::to_string(static_cast<unsigned long long>(status.st_dev));
}

int64_t seekStdioFile(std::FILE* file, int64_t offset, int origin) noexcept
{
    if (fseeko(file, static_cast<off_t>(offset), origin) != 0)
        return -1;
    return static_cast<int64_t>(ftello(file));
}
} // namespace platform
