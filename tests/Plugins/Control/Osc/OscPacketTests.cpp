#include "Plugins/Control/Osc/OscTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
using OscPacket = osctest::OscPluginTest;

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

std::string bigEndian(uint32_t v)
{
    return bytes({static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                  static_cast<int>(v & 255)});
}

// An address of bytes that are no UTF-8, with a float and a boolean after
// it, then bytes that no argument takes.
const std::string addressOfNoUtf8("\x2f\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf0\xf3\xf3"
                                  "\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3"
                                  "\xf3\xf3\xf3\xf3\xf3\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
                                  "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xf3\xf3\x31\xf3\xf3\xf3\x5d"
                                  "\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\xf3\x78\x00\x00\x2c\x66\x46\x00"
                                  "\x3f\x00\x00\x00\x2f\x00\x66\x74\x2c\x54\x46\x00",
                                  92);

const std::string bundleHeader = std::string("#bundle\0", 8) + std::string(8, '\0');

// Datagrams handed straight to the device's packet handling, without a
// socket: each is refused whole with its status, or queues its values.
TEST_F(OscPacket, MalformedDatagramsAreRefusedWithoutReadingOutsideThem)
{
    struct Case
    {
        const char* what;
        std::string datagram;
        const char* status; // none: accepted
        size_t queued;
    };
    const std::string ints = std::string("/x\0\0,ii\0", 8);
    const Case cases[] = {
        {"three bytes", "abc", "OSC Exception: element size must be multiple of four", 0},
        {"no bytes", "", "OSC Exception: zero length elements not permitted", 0},
        {"an unterminated address", "/abc", "OSC Exception: unterminated address pattern", 0},
        {"no type tags", std::string("/x\0\0xi\0\0", 8), "OSC Exception: type tags not present", 0},
        {"unterminated type tags", std::string("/x\0\0,iii", 8),
         "OSC Exception: type tags were not terminated before end of message", 0},
        {"an integer past the end", std::string("/x\0\0,i\0\0", 8), "OSC Exception: arguments exceed message size", 0},
        {"a second integer past the end", ints + bigEndian(1), "OSC Exception: arguments exceed message size", 0},
        {"a blob size past the end", std::string("/x\0\0,b\0\0", 8) + bigEndian(0xdbdbdbdb) + std::string(4, 'x'),
         "OSC Exception: arguments exceed message size", 0},
        {"a blob size one byte too long", std::string("/x\0\0,b\0\0", 8) + bigEndian(5) + std::string(4, 'x'),
         "OSC Exception: arguments exceed message size", 0},
        {"an unterminated string", std::string("/x\0\0,s\0\0abcd", 12), "OSC Exception: unterminated string argument",
         0},
        {"an unknown type tag", std::string("/x\0\0,Q\0\0", 8), "OSC Exception: unknown type tag", 0},
        {"a short bundle", std::string("#bundle\0", 8), "OSC Exception: packet too short for bundle", 0},
        {"a bad bundle name", std::string("#bundlX\0", 8) + std::string(8, '\0'),
         "OSC Exception: bad bundle address pattern", 0},
        {"an element size past the end", bundleHeader + bigEndian(64) + std::string(4, 'x'),
         "OSC Exception: packet too short for bundle element", 0},
        {"an element size not a multiple of four", bundleHeader + bigEndian(3) + std::string(4, 'x'),
         "OSC Exception: bundle element size must be multiple of four", 0},
        {"an empty element", bundleHeader + bigEndian(0), "OSC Exception: zero length elements not permitted", 0},
        {"a bad message after a good one in a bundle",
         bundleHeader + bigEndian(12) + ints + bigEndian(1) + bigEndian(8) + std::string("/y\0\0,i\0\0", 8),
         "OSC Exception: arguments exceed message size", 0},
        {"two integers", ints + bigEndian(1) + bigEndian(2), nullptr, 2},
        {"an address alone", std::string("/x\0\0", 4), nullptr, 0},
        {"an empty blob", std::string("/x\0\0,bi\0", 8) + bigEndian(0) + bigEndian(9), nullptr, 1},
        {"an empty bundle", bundleHeader, nullptr, 0},
        {"an address of bytes that are no UTF-8", addressOfNoUtf8, nullptr, 2},
        {"bytes that are no UTF-8 in the address and a string", std::string("/\xf3\xff\0,s\0\0\xe9t\xe9\0", 12),
         nullptr, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<kavel::PackOscControlDevice> device = makeDevice("127.0.0.1", 13000);
        ASSERT_TRUE(device);
        // Values wait for an initialised device; no thread runs.
        device->initialized.setValue(true, false);
        device->ProcessPacket(c.datagram.data(), static_cast<int>(c.datagram.size()), IpEndpointName());
        EXPECT_EQ(device->describePendingMessages().size(), c.queued);
        nextFrame(*device);
        if (c.status == nullptr)
            EXPECT_EQ(device->status.getState(), int64_t{qix::SuccessState::success});
        else
        {
            EXPECT_EQ(device->status.getState(), int64_t{qix::SuccessState::error});
            EXPECT_EQ(device->status.message.getValue(), c.status);
        }
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
