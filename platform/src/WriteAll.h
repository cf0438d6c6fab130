#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace platform
{
// Writes the whole of data to fd, going on after interrupted and short writes.
// Answers whether all of it was written. Only calls write(), so a signal
// handler may use it.
inline bool writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done == size;
}
} // namespace platform
