#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the rest of the code base needs to know of the machine's network.
namespace platform
{
// The dotted texts of the IPv4 addresses of the machine's network interfaces,
// in the order the system reports them; empty when they cannot be read.
std::vector<std::string> getIPv4Addresses();

// Sends every byte on a connected stream socket, in as many calls as the
// system needs, without the signal a peer that went away would raise (which
// ends the process by default). False when the socket fails, was shut down,
// or the peer is gone.
bool sendAllOnSocket(int socketHandle, const void* data, size_t size);

// Ends both directions of a connected socket: a thread blocked reading or
// writing on it returns at once. The descriptor stays open, so that no other
// file takes its number while another thread may still use it.
void shutdownSocket(int socketHandle);

// Sends what the socket takes at once, without waiting for room and without
// the signal of a peer that went away: the number of bytes sent, 0 when the
// socket has no room now, -1 when it failed or was shut down.
long sendAvailableOnSocket(int socketHandle, const void* data, size_t size);

// Reads what has arrived, without waiting: the number of bytes read, 0 when
// nothing has arrived yet, -1 at the end of the stream or on failure.
long receiveAvailableOnSocket(int socketHandle, void* buffer, size_t size);

// Waits on one socket for bytes to read, for room to write (when asked) or
// for a wake from another thread, whichever comes first.
class SocketWaiter
{
public:
    SocketWaiter();
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;

    struct Ready
    {
        // Bytes, the end of the stream or a failure wait to be read.
        bool readable = false;
        bool writable = false;
    };

    // A negative time waits without limit. A wake that came before the wait
    // ends it at once.
    Ready wait(int socketHandle, bool forWriting, int timeoutMilliseconds);
    // Ends the current or the next wait; from any thread.
    void wake();

private:
    int wakeHandle = -1;
};
} // namespace platform
