#include <platform/Network.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform
{
std::vector<std::string> getIPv4Addresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr)
            addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

bool sendAllOnSocket(int socketHandle, const void* data, size_t size)
{
    if (socketHandle < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t sent = send(socketHandle, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

void shutdownSocket(int socketHandle)
{
    if (socketHandle >= 0)
        shutdown(socketHandle, SHUT_RDWR);
}

long sendAvailableOnSocket(int socketHandle, const void* data, size_t size)
{
    if (socketHandle < 0)
        return -1;
    for (;;)
    {
        const ssize_t sent = send(socketHandle, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return static_cast<long>(sent);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

long receiveAvailableOnSocket(int socketHandle, void* buffer, size_t size)
{
    if (socketHandle < 0)
        return -1;
    for (;;)
    {
        const ssize_t got = recv(socketHandle, buffer, size, MSG_DONTWAIT);
        if (got > 0)
            return static_cast<long>(got);
        if (got == 0)
            return size == 0 ? 0 : -1;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

SocketWaiter::SocketWaiter() : wakeHandle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

SocketWaiter::~SocketWaiter()
{
    if (wakeHandle >= 0)
        close(wakeHandle);
}

SocketWaiter::Ready SocketWaiter::wait(int socketHandle, bool forWriting, int timeoutMilliseconds)
{
    pollfd handles[2] = {{socketHandle, static_cast<short>(POLLIN | (forWriting ? POLLOUT : 0)), 0},
                         {wakeHandle, POLLIN, 0}};
    const nfds_t count = wakeHandle >= 0 ? 2 : 1;
    Ready ready;
    if (poll(handles, count, timeoutMilliseconds) <= 0)
        return ready;
    if (count == 2 && (handles[1].revents & POLLIN) != 0)
    {
        uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t drained = read(wakeHandle, &wakes, sizeof wakes);
    }
    // A hang-up or an error is seen by the next read or write.
    const short failed = POLLERR | POLLHUP | POLLNVAL;
    ready.readable = (handles[0].revents & (POLLIN | failed)) != 0;
    ready.writable = forWriting && (handles[0].revents & (POLLOUT | failed)) != 0;
    return ready;
}

void SocketWaiter::wake()
{
    if (wakeHandle < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeHandle, &one, sizeof one);
}
} // namespace platform
