#pragma once

#include <string>
#include <vector>

// What the rest of the code base needs to know of the machine's network.
namespace platform
{
// The dotted texts of the IPv4 addresses of the machine's network interfaces,
// in the order the system reports them; empty when they cannot be read.
std::vector<std::string> getIPv4Addresses();
} // namespace platform
