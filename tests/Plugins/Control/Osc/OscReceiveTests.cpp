#include "Plugins/Control/Osc/OscTestSupport.h"

#include <qix/values/MemorySize.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::OscControllerIdentifier;
using kavel::OscValueType;
using osctest::OscEvent;

class OscReceive : public osctest::OscPluginTest
{
protected:
    // Sends the packet, then a marker message, and takes one frame once the
    // marker waits: what the packet gave arrives in that one frame.
    std::vector<OscEvent> receiveInOneFrame(kavel::PackOscControlDevice& device,
                                            const std::function<void(osc::OutboundPacketStream&)>& write)
    {
        char buffer[1024];
        osc::OutboundPacketStream packet(buffer, sizeof(buffer));
        write(packet);
        UdpTransmitSocket sender(IpEndpointName("127.0.0.1", port));
        if (packet.Size() > 0)
            sender.Send(packet.Data(), packet.Size());
        char markerBuffer[64];
        osc::OutboundPacketStream marker(markerBuffer, sizeof(markerBuffer));
        marker << osc::BeginMessage("/marker") << ++markerCount << osc::EndMessage;
        sender.Send(marker.Data(), marker.Size());
        const juce::String markerId = OscControllerIdentifier("/marker", OscValueType::oscInteger, 0).toString();
        EXPECT_TRUE(servicetest::eventually([&] { return isPending(device, markerId); }));
        nextFrame(device);
        std::vector<OscEvent> events = takeEvents();
        EXPECT_FALSE(events.empty());
        if (!events.empty() && events.back().identifier == markerId)
            events.pop_back();
        return events;
    }

    int markerCount = 0;
};

OscEvent expected(const juce::String& path, int64_t type, int index, const qix::Object& value)
{
    return {OscControllerIdentifier(path, type, index).toString(), value.toString(), value.getClass()->getName()};
}

TEST_F(OscReceive, MessagesAndBundlesBecomeOneValuePerArgumentTheDeviceUnderstands)
{
    using Write = std::function<void(osc::OutboundPacketStream&)>;
    struct Case
    {
        const char* what;
        Write write;
        std::vector<OscEvent> events;
    };
    const char blob[] = {1, 2, 3};
    const Case cases[] = {
        {"one float",
         [](osc::OutboundPacketStream& p) { p << osc::BeginMessage("/x") << 0.5f << osc::EndMessage; },
         {expected("/x", OscValueType::oscReal, 0, qix::Real(0.5))}},
        {"integer, string, float",
         [](osc::OutboundPacketStream& p) {
             p << osc::BeginMessage("/isf") << int32_t(7) << "seven" << 7.5f << osc::EndMessage;
         },
         {expected("/isf", OscValueType::oscInteger, 0, qix::Integer(7)),
          expected("/isf", OscValueType::oscString, 1, qix::StringObject("seven")),
          expected("/isf", OscValueType::oscReal, 2, qix::Real(7.5))}},
        {"a blob takes no index",
         [&blob](osc::OutboundPacketStream& p) {
             p << osc::BeginMessage("/ibf") << int32_t(-3) << osc::Blob(blob, 3) << 1.25f << osc::EndMessage;
         },
         {expected("/ibf", OscValueType::oscInteger, 0, qix::Integer(-3)),
          expected("/ibf", OscValueType::oscReal, 1, qix::Real(1.25))}},
        {"true and false",
         [](osc::OutboundPacketStream& p) { p << osc::BeginMessage("/tf") << true << false << osc::EndMessage; },
         {expected("/tf", OscValueType::oscBoolean, 0, qix::Boolean(true)),
          expected("/tf", OscValueType::oscBoolean, 1, qix::Boolean(false))}},
        {"double and 64-bit integer",
         [](osc::OutboundPacketStream& p) {
             p << osc::BeginMessage("/dh") << 2.25 << osc::int64(5000000000) << osc::EndMessage;
         },
         {expected("/dh", OscValueType::oscReal, 0, qix::Real(2.25)),
          expected("/dh", OscValueType::oscMemorySize, 1, qix::MemorySize(5000000000))}},
        {"no arguments", [](osc::OutboundPacketStream& p) { p << osc::BeginMessage("/none") << osc::EndMessage; }, {}},
        {"only arguments it does not understand",
         [&blob](osc::OutboundPacketStream& p) {
             p << osc::BeginMessage("/other") << osc::OscNil << osc::Infinitum << 'c' << osc::RgbaColor(0x01020304)
               << osc::MidiMessage(0x903c64) << osc::TimeTag(1) << osc::Symbol("sym") << osc::Blob(blob, 3)
               << osc::BeginArray << osc::EndArray << osc::EndMessage;
         },
         {}},
        {"a bundle with a nested bundle, late time tags first",
         [](osc::OutboundPacketStream& p) {
             p << osc::BeginBundle(osc::uint64(0xffffffff00000000)) << osc::BeginMessage("/b/1") << int32_t(1)
               << osc::EndMessage << osc::BeginMessage("/b/2") << int32_t(2) << osc::EndMessage
               << osc::BeginBundleImmediate << osc::BeginMessage("/b/3") << int32_t(3) << osc::EndMessage
               << osc::EndBundle << osc::EndBundle;
         },
         {expected("/b/1", OscValueType::oscInteger, 0, qix::Integer(1)),
          expected("/b/2", OscValueType::oscInteger, 0, qix::Integer(2)),
          expected("/b/3", OscValueType::oscInteger, 0, qix::Integer(3))}},
        {"two messages to one path in one frame",
         [](osc::OutboundPacketStream& p) {
             p << osc::BeginBundleImmediate << osc::BeginMessage("/m") << 0.25f << osc::EndMessage
               << osc::BeginMessage("/m") << 0.75f << osc::EndMessage << osc::EndBundle;
         },
         {expected("/m", OscValueType::oscReal, 0, qix::Real(0.75))}},
    };

    const qix::Ref<kavel::PackOscControlDevice> device = startDevice();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->isInitialized());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<OscEvent> events = receiveInOneFrame(*device, c.write);
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ(events[i].identifier, c.events[i].identifier) << i;
            EXPECT_EQ(events[i].value, c.events[i].value) << i;
            EXPECT_EQ(events[i].valueClass, c.events[i].valueClass) << i;
        }
    }

    // Two datagrams to one path before a frame leave the later value.
    UdpTransmitSocket sender(IpEndpointName("127.0.0.1", port));
    for (const float value : {0.125f, 0.375f})
    {
        char buffer[64];
        osc::OutboundPacketStream p(buffer, sizeof(buffer));
        p << osc::BeginMessage("/twice") << value << osc::EndMessage;
        sender.Send(p.Data(), p.Size());
    }
    const std::vector<OscEvent> merged = receiveInOneFrame(*device, [](osc::OutboundPacketStream&) {});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].value, qix::Real(0.375).toString());
    EXPECT_EQ(device->status.message.getValue(), "Initialized");
    device->callDeinitialize();
    EXPECT_FALSE(device->isReceiving());
}

TEST_F(OscReceive, ABadDatagramIsDroppedAloneAndTheNextMessageClearsTheError)
{
    const qix::Ref<kavel::PackOscControlDevice> device = startDevice();
    ASSERT_TRUE(device);
    osctest::RawUdpSocket raw;
    const char threeBytes[] = {'a', 'b', 'c'};
    ASSERT_TRUE(raw.sendTo(port, threeBytes, 3));
    EXPECT_TRUE(
        statusBecomes(*device, qix::SuccessState::error, "OSC Exception: element size must be multiple of four"));

    // The same again, with a message right behind it on the same socket:
    // the socket that took the bad one takes the message too.
    char buffer[64];
    osc::OutboundPacketStream message(buffer, sizeof(buffer));
    message << osc::BeginMessage("/after") << 1.5f << osc::EndMessage;
    ASSERT_TRUE(raw.sendTo(port, threeBytes, 3));
    ASSERT_TRUE(raw.sendTo(port, message));
    const juce::String after = OscControllerIdentifier("/after", OscValueType::oscReal, 0).toString();
    EXPECT_TRUE(servicetest::eventually([&] { return isPending(*device, after); }));
    EXPECT_TRUE(statusBecomes(*device, qix::SuccessState::success, "Initialized"));
    const std::vector<OscEvent> events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].identifier, after);

    // Bad messages inside well-sized datagrams are refused alike.
    struct Case
    {
        const char* what;
        std::vector<char> bytes;
        const char* status;
    };
    const Case cases[] = {
        {"an empty bundle element",
         {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         nullptr},
        {"a bundle element past the end",
         {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64},
         nullptr},
        {"an argument past the end", {'/', 'x', 0, 0, ',', 'i', 0, 0}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(raw.sendTo(port, c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(servicetest::eventually([&] {
            nextFrame(*device);
            return device->status.getState() == qix::SuccessState::error
                   && (c.status == nullptr || device->status.message.getValue() == c.status);
        })) << device->status.message.getValue();
        EXPECT_TRUE(device->status.message.getValue().startsWith("OSC Exception: "));
        ASSERT_TRUE(raw.sendTo(port, message));
        EXPECT_TRUE(statusBecomes(*device, qix::SuccessState::success, "Initialized"));
    }
    device->callDeinitialize();
}

TEST_F(OscReceive, ABusyPortIsReportedAndBoundOnceItIsFree)
{
    port = osctest::freeUdpPort();
    auto holder = std::make_unique<osctest::RawUdpSocket>();
    ASSERT_TRUE(holder->bindTo(port));
    const qix::Ref<kavel::PackOscControlDevice> device = makeDevice("127.0.0.1", port);
    ASSERT_TRUE(device);
    recorder.observe(device.get());
    device->callInitialize();
    ASSERT_TRUE(device->isInitialized());
    EXPECT_TRUE(statusBecomes(*device, qix::SuccessState::error, "OSC std Exception: unable to bind udp socket\n"));

    holder.reset();
    EXPECT_TRUE(statusBecomes(*device, qix::SuccessState::success, "Initialized"));
    char buffer[64];
    osc::OutboundPacketStream message(buffer, sizeof(buffer));
    message << osc::BeginMessage("/bound") << int32_t(1) << osc::EndMessage;
    const juce::String bound = OscControllerIdentifier("/bound", OscValueType::oscInteger, 0).toString();
    osctest::RawUdpSocket raw;
    // Sent until it arrives: the device may still be waiting to bind again.
    EXPECT_TRUE(waitUntilListening(*device));
    ASSERT_TRUE(raw.sendTo(port, message));
    EXPECT_TRUE(servicetest::eventually([&] { return isPending(*device, bound); }));
    device->callDeinitialize();
    EXPECT_FALSE(device->isReceiving());
}

TEST_F(OscReceive, AStopWakesTheBlockingReceive)
{
    const qix::Ref<kavel::PackOscControlDevice> device = startDevice();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->isReceiving());
    // Bound: a message gets through.
    char buffer[64];
    osc::OutboundPacketStream message(buffer, sizeof(buffer));
    message << osc::BeginMessage("/ready") << true << osc::EndMessage;
    osctest::RawUdpSocket raw;
    ASSERT_TRUE(raw.sendTo(port, message));
    EXPECT_TRUE(servicetest::eventually([&] { return !device->describePendingMessages().empty(); }));

    device->callDeinitialize();
    EXPECT_FALSE(device->isReceiving());
    EXPECT_FALSE(device->isInitialized());
    EXPECT_EQ(device->status.message.getValue(), "Deinitialized");

    // The port is free again, and a new start binds it.
    osctest::RawUdpSocket other;
    EXPECT_TRUE(other.bindTo(port));
    other.close();
    device->callInitialize();
    EXPECT_TRUE(device->isReceiving());
    EXPECT_TRUE(waitUntilListening(*device));
    device->callDeinitialize();
    EXPECT_FALSE(device->isReceiving());
}

TEST_F(OscReceive, StartsAndStopsWhileDatagramsFlow)
{
    const qix::Ref<kavel::PackOscControlDevice> device = startDevice();
    ASSERT_TRUE(device);
    std::atomic<bool> sending{true};
    std::thread sender([this, &sending] {
        osctest::RawUdpSocket raw;
        char buffer[64];
        int32_t count = 0;
        while (sending.load())
        {
            osc::OutboundPacketStream message(buffer, sizeof(buffer));
            message << osc::BeginMessage("/flow") << ++count << 0.5f << osc::EndMessage;
            raw.sendTo(port, message);
            if (count % 3 == 0)
                raw.sendTo(port, "bad", 3);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        nextFrame(*device);
        device->callDeinitialize();
        ASSERT_FALSE(device->isReceiving());
        device->callInitialize();
        ASSERT_TRUE(device->isInitialized());
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
        nextFrame(*device);
    }
    sending = false;
    sender.join();
    device->callDeinitialize();
    EXPECT_FALSE(device->isReceiving());
    EXPECT_FALSE(takeEvents().empty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
