#include <platform/Network.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace KAVEL_TEST_UNIT
{
TEST(Network, TheLoopbackAddressIsListedInDottedForm)
{
    const auto addresses = platform::getIPv4Addresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
    for (const auto& address : addresses)
        EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3) << address;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
