#include <platform/Network.h>

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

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
} // namespace platform
