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
} // namespace platform
