#pragma once

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/DeviceIdentifier.h>

#include <qix/values/Enumeration.h>
#include <qix/values/NetworkAddress.h>

#include <oscpack/osc/OscPacketListener.h>

#include <memory>
#include <mutex>

class UdpListeningReceiveSocket;

namespace kavel
{
// The type of one OSC argument, as its controller's values carry it.
class OscValueType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        oscBoolean = 0,
        oscInteger = 1,
        oscString = 2,
        oscReal = 3,
        oscMemorySize = 4
    };

    QIX_ENUMERATION(OscValueType, .elements = {{"oscBoolean", oscBoolean},
                                               {"oscInteger", oscInteger},
                                               {"oscString", oscString},
                                               {"oscReal", oscReal},
                                               {"oscMemorySize", oscMemorySize}})
};

// One argument of the messages sent to one OSC address: the address as
// received, the argument's type, and its place among the arguments of its
// message that the device understands.
class OscControllerIdentifier : public ControllerIdentifier
{
public:
    OscControllerIdentifier() = default;
    OscControllerIdentifier(const juce::String& addressPattern, int64_t valueType, int index);

    qix::StringObject path;
    OscValueType type;
    qix::PositiveInteger argumentIndex;

    // Boolean, Integer, String, Real or MemorySize by type; none for a type
    // outside the enumeration.
    qix::Class* getValueClass() const override;
    // "oscReal /fader/1 [0]".
    juce::String toString() const override;

    QIX_CLASS(OscControllerIdentifier, ControllerIdentifier,
              .members = {{QIX_MEMBER(path)},
                          {QIX_MEMBER(type), .attributes = {{"default", "\"oscBoolean\""}}},
                          {QIX_MEMBER(argumentIndex)}})
};

class OscControlDevice : public ControlDevice
{
public:
    OscControlDevice() = default;
    explicit OscControlDevice(const DeviceIdentifier& deviceIdentifier) : ControlDevice(deviceIdentifier) {}

    QIX_CLASS(OscControlDevice, ControlDevice, .abstract = true,
              .attributes = {{"controllerIdentifier", "OscControllerIdentifier"}})
};

// A local interface address and port to listen on.
class LocalNetworkAddressDeviceIdentifier : public AtomicDeviceIdentifier<qix::LocalNetworkAddress>
{
public:
    LocalNetworkAddressDeviceIdentifier() = default;
    LocalNetworkAddressDeviceIdentifier(const juce::String& factoryName, const juce::String& localIp, int localPort);

    QIX_CLASS(LocalNetworkAddressDeviceIdentifier, DeviceIdentifier,
              .members = {{.name = "value",
                           .member = static_cast<qix::LocalNetworkAddress LocalNetworkAddressDeviceIdentifier::*>(
                               &LocalNetworkAddressDeviceIdentifier::value)}})
};

// Receives OSC over UDP on its identifier's address. A thread of its own
// binds the socket and turns every argument it understands of every message
// into one control value; a bundle's messages are taken in stored order as
// they arrive, whatever their time tags. Receive only.
//
// A datagram that is not a well-formed packet is dropped alone and shown as
// the status; the socket stays bound. An address that cannot be bound is
// tried again after 5 ms, then after twice as long each time up to a second.
// The status goes back to "Initialized" once the socket is bound, and at the
// first message taken after a bad datagram.
class PackOscControlDevice : public OscControlDevice, public osc::OscPacketListener
{
public:
    PackOscControlDevice();
    explicit PackOscControlDevice(const DeviceIdentifier& deviceIdentifier);
    // Waits for the thread, however long it takes.
    ~PackOscControlDevice() override;

    // Starts the thread; false, with the status saying so, without a local
    // address or while the thread of the last run has still not ended.
    bool initialize() override;
    // Breaks the socket and waits for the thread; one that has not ended
    // after 20 s is reported and kept until the device goes.
    void deinitialize() override;

    // One datagram, checked whole before oscpack reads it; its errors become
    // the status. The receiving thread calls it for every datagram.
    void ProcessPacket(const char* data, int size, const IpEndpointName& remoteEndpoint) override;

    // Whether the thread runs now.
    bool isReceiving() const;

    static constexpr int stopTimeoutMilliseconds = 20000;
    static constexpr int firstRetryMilliseconds = 5;
    static constexpr int longestRetryMilliseconds = 1000;

protected:
    void ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName& remoteEndpoint) override;

private:
    class ReceiveThread;

    // The thread's body: binds, receives, binds again, until asked to end.
    void receiveLoop(ReceiveThread& self);
    // A new bound socket as the current one; false after a failure or once
    // asked to end.
    bool createSocket();
    // Receives until the socket is broken or fails, then deletes it.
    void runSocket();
    // Asks the thread to end and waits for it, breaking the socket again
    // while it runs; true once it has ended. A negative time waits for ever.
    bool stopThread(int timeoutMilliseconds);
    void reportError(const juce::String& message);
    // Called inside a catch handler: reports the exception it handles.
    void reportCurrentException();

    // Copied from the identifier at initialisation, read by the thread.
    juce::String localIp;
    int localPort = 0;

    // Guards the current socket and the stop request: a socket is created,
    // published, broken and deleted under it.
    std::mutex socketLock;
    std::unique_ptr<UdpListeningReceiveSocket> socket;
    bool stopRequested = false;

    // Whoever handles packets (the thread): whether an error is the status
    // now.
    bool errorShown = false;

    std::unique_ptr<ReceiveThread> thread;

    QIX_CLASS(PackOscControlDevice, OscControlDevice, .attributes = {{"friendlyName", "\"Osc Control\""}})
};

// Makes an OSC device for each local address a configuration names; lists
// none of its own. Its default address is the loopback interface, port
// 13000: other hosts reach a device only once it is configured for them.
class PackOscControlDeviceFactory : public DeviceFactory
{
public:
    // Only for a LocalNetworkAddressDeviceIdentifier.
    qix::Ref<Device> createDevice(const DeviceIdentifier& deviceIdentifier) override;
    bool hasDeviceList() const override { return false; }
    using DeviceFactory::createDefaultDeviceIdentifier;
    // "127.0.0.1" and 13000.
    qix::Ref<DeviceIdentifier> createDefaultDeviceIdentifier() const override;

    static constexpr int defaultPort = 13000;

    QIX_CLASS(PackOscControlDeviceFactory, DeviceFactory,
              .attributes = {{"friendlyName", "\"OSC Controller\""},
                             {"deviceBaseClass", "OscControlDevice"},
                             {"deviceIdentifierClass", "LocalNetworkAddressDeviceIdentifier"}})
};
} // namespace kavel
