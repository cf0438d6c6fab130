#pragma once

// The control plug-in with its OSC module, OSC devices listening on the
// loopback interface at a free port of each test's own, and senders.

#include "KavelSDK/Device/ControlEventTestSupport.h"
#include "Plugins/Control/ControlPluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Control/Osc/OscControlDevice.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <oscpack/ip/UdpSocket.h>
#include <oscpack/osc/OscOutboundPacketStream.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace osctest
{
// A UDP port of the loopback interface that nothing used a moment ago.
inline int freeUdpPort()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = -1;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

// A plain UDP socket that sends raw datagrams to the loopback interface; a
// bound one holds its port.
class RawUdpSocket
{
public:
    RawUdpSocket() : handle(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~RawUdpSocket() { close(); }
    RawUdpSocket(const RawUdpSocket&) = delete;
    RawUdpSocket& operator=(const RawUdpSocket&) = delete;

    bool bindTo(int port)
    {
        const sockaddr_in address = loopback(port);
        return ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    bool sendTo(int port, const void* data, size_t size)
    {
        const sockaddr_in address = loopback(port);
        return ::sendto(handle, data, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address))
               == static_cast<ssize_t>(size);
    }
    bool sendTo(int port, const osc::OutboundPacketStream& packet)
    {
        return sendTo(port, packet.Data(), packet.Size());
    }
    void close()
    {
        if (handle >= 0)
            ::close(handle);
        handle = -1;
    }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    int handle;
};

// One event as received, with the class of its value.
struct OscEvent
{
    juce::String identifier;
    juce::String value;
    juce::String valueClass;
};

class OscPluginTest : public controltest::ControlPluginTest
{
protected:
    void TearDown() override
    {
        recorder.stopObservingAll();
        ControlPluginTest::TearDown();
    }

    static kavel::PackOscControlDeviceFactory* oscFactory()
    {
        return dynamic_cast<kavel::PackOscControlDeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("PackOscControlDeviceFactory"));
    }

    // A device of the factory for that local address, not initialised.
    static qix::Ref<kavel::PackOscControlDevice> makeDevice(const juce::String& localIp, int port)
    {
        const kavel::LocalNetworkAddressDeviceIdentifier id(oscFactory()->getName(), localIp, port);
        const qix::Ref<kavel::Device> made = oscFactory()->createDevice(id);
        return qix::Ref<kavel::PackOscControlDevice>(dynamic_cast<kavel::PackOscControlDevice*>(made.get()));
    }

    // A device listening on the loopback interface at a free port, observed
    // by the recorder.
    qix::Ref<kavel::PackOscControlDevice> startDevice()
    {
        port = freeUdpPort();
        qix::Ref<kavel::PackOscControlDevice> device = makeDevice("127.0.0.1", port);
        if (!device)
            return device;
        recorder.observe(device.get());
        device->callInitialize();
        if (!waitUntilListening(*device))
            return {};
        return device;
    }

    // Sends a probe until it arrives, then takes it in a frame: the device
    // listens. Datagrams sent before it binds are lost, as they would be
    // without any listener.
    bool waitUntilListening(kavel::ControlDevice& device)
    {
        char buffer[64];
        osc::OutboundPacketStream probe(buffer, sizeof(buffer));
        probe << osc::BeginMessage("/probe") << int32_t(0) << osc::EndMessage;
        const juce::String probeId =
            kavel::OscControllerIdentifier("/probe", kavel::OscValueType::oscInteger, 0).toString();
        RawUdpSocket raw;
        bool arrived = servicetest::eventually([&] {
            raw.sendTo(port, probe);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return isPending(device, probeId);
        });
        // Probes sent while the first was on its way arrive after it, and
        // would show in a later frame: a last message, sent once, arrives
        // after all of them.
        if (arrived)
        {
            char lastBuffer[64];
            osc::OutboundPacketStream last(lastBuffer, sizeof(lastBuffer));
            last << osc::BeginMessage("/listening") << int32_t(0) << osc::EndMessage;
            raw.sendTo(port, last);
            const juce::String lastId =
                kavel::OscControllerIdentifier("/listening", kavel::OscValueType::oscInteger, 0).toString();
            arrived = servicetest::eventually([&] { return isPending(device, lastId); });
        }
        nextFrame(device);
        recorder.events.clear();
        return arrived;
    }

    void nextFrame(kavel::ControlDevice& device)
    {
        frame.update(false);
        device.update(frame);
    }

    // Whether a pending message of that controller waits for the next frame.
    static bool isPending(const kavel::ControlDevice& device, const juce::String& identifier)
    {
        for (const auto& pending : device.describePendingMessages())
            if (pending.identifier == identifier)
                return true;
        return false;
    }

    // Frames until the status reads so.
    bool statusBecomes(kavel::ControlDevice& device, int64_t state, const juce::String& message)
    {
        return servicetest::eventually([&] {
            nextFrame(device);
            return device.status.getState() == state && device.status.message.getValue() == message;
        });
    }

    // The events the recorder was told since the last call.
    std::vector<OscEvent> takeEvents()
    {
        std::vector<OscEvent> taken;
        qix::ExecutionContext context;
        for (const qix::StatePtr& event : recorder.events)
        {
            const devicetest::ReceivedControlEvent read = devicetest::readControlEventState(*event);
            OscEvent e{read.identifier, read.value, {}};
            if (const qix::State* value = devicetest::pointedEventMember(*event, "value"))
            {
                const qix::Ref<qix::Object> made(
                    qix::Object::createObjectFromState(context, *value, nullptr, 0, nullptr));
                if (made)
                    e.valueClass = made->getClass()->getName();
            }
            taken.push_back(e);
        }
        recorder.events.clear();
        return taken;
    }

    int port = -1;
    kavel::FrameInformation frame;
    devicetest::ControlEventRecorder recorder;
};
} // namespace osctest
