#include <Plugins/Control/Osc/OscControlDevice.h>

#include <Plugins/Control/Osc/OscPacketCheck.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/MemorySize.h>
#include <qix/values/Real.h>

#include <oscpack/ip/UdpSocket.h>
#include <oscpack/osc/OscException.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kavel
{
namespace
{
const juce::String initializedMessage = "Initialized";

qix::SuccessStatus errorStatus(const juce::String& message)
{
    return qix::SuccessStatus(int64_t{qix::SuccessState::error}, message);
}

// The address of a local interface in host order. Unlike oscpack's own
// lookup, which listens on every interface for a name it cannot resolve, a
// text that names no address is refused.
unsigned long resolveLocalAddress(const juce::String& text)
{
    in_addr numeric{};
    if (inet_pton(AF_INET, text.toRawUTF8(), &numeric) == 1)
        return ntohl(numeric.s_addr);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (text.isNotEmpty() && getaddrinfo(text.toRawUTF8(), nullptr, &hints, &found) == 0 && found != nullptr)
    {
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        const unsigned long result = ntohl(address->sin_addr.s_addr);
        freeaddrinfo(found);
        return result;
    }
    throw std::runtime_error("unable to resolve local address \"" + text.toStdString() + "\"");
}
// An OSC string as text. OSC strings are meant to be ASCII; bytes that are
// not valid UTF-8 are taken one character each, so that no malformed text
// reaches the framework's strings (which would read past their end).
juce::String textOf(const char* bytes)
{
    const auto length = static_cast<int>(std::strlen(bytes));
    if (juce::CharPointer_UTF8::isValidString(bytes, length))
        return juce::String::fromUTF8(bytes, length);
    juce::String text;
    text.preallocateBytes(static_cast<size_t>(length) * 2 + 1);
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(bytes[i])));
    return text;
}
} // namespace

OscControllerIdentifier::OscControllerIdentifier(const juce::String& addressPattern, int64_t valueType, int index)
    : path(addressPattern)
{
    type.setValue(valueType);
    argumentIndex.setValue(index);
}

qix::Class* OscControllerIdentifier::getValueClass() const
{
    switch (type.getValue())
    {
        case OscValueType::oscBoolean: return qix::Boolean::getStaticClass();
        case OscValueType::oscInteger: return qix::Integer::getStaticClass();
        case OscValueType::oscString: return qix::StringObject::getStaticClass();
        case OscValueType::oscReal: return qix::Real::getStaticClass();
        case OscValueType::oscMemorySize: return qix::MemorySize::getStaticClass();
        default: return nullptr;
    }
}

juce::String OscControllerIdentifier::toString() const
{
    return type.toString() + " " + path.getValue() + " [" + argumentIndex.toString() + "]";
}

LocalNetworkAddressDeviceIdentifier::LocalNetworkAddressDeviceIdentifier(const juce::String& factoryName,
                                                                         const juce::String& localIp, int localPort)
    : AtomicDeviceIdentifier(factoryName, qix::LocalNetworkAddress())
{
    value.localIp.setValue(localIp);
    value.localPort.setValue(localPort);
}

class PackOscControlDevice::ReceiveThread : public juce::Thread
{
public:
    explicit ReceiveThread(PackOscControlDevice& owner) : Thread("PackOscControlDevice"), device(owner) {}

    void run() override { device.receiveLoop(*this); }

private:
    PackOscControlDevice& device;
};

PackOscControlDevice::PackOscControlDevice() = default;

PackOscControlDevice::PackOscControlDevice(const DeviceIdentifier& deviceIdentifier)
    : OscControlDevice(deviceIdentifier)
{
}

PackOscControlDevice::~PackOscControlDevice()
{
    // The thread calls this device: it ends first.
    if (thread != nullptr)
        stopThread(-1);
}

bool PackOscControlDevice::initialize()
{
    const auto* address = qix::Object::castTo<LocalNetworkAddressDeviceIdentifier>(identifier.get());
    if (address == nullptr)
    {
        setStatus(errorStatus("OSC device has no local address"));
        return false;
    }
    if (thread != nullptr)
    {
        // A thread of the last run that has not ended still holds the
        // socket's address: a second one would not bind.
        if (!stopThread(stopTimeoutMilliseconds))
        {
            setStatus(errorStatus("OSC thread did not stop"));
            return false;
        }
        thread.reset();
    }
    localIp = address->value.localIp.getValue();
    localPort = static_cast<int>(address->value.localPort.getValue());
    // The status first, so that an error of the thread's first bind is not
    // covered by it.
    OscControlDevice::initialize();
    {
        const std::lock_guard<std::mutex> guard(socketLock);
        stopRequested = false;
    }
    errorShown = false;
    thread = std::make_unique<ReceiveThread>(*this);
    thread->startThread();
    return true;
}

void PackOscControlDevice::deinitialize()
{
    bool stopped = true;
    if (thread != nullptr)
    {
        stopped = stopThread(stopTimeoutMilliseconds);
        if (stopped)
            thread.reset();
    }
    OscControlDevice::deinitialize();
    if (!stopped)
    {
        const juce::String message = "OSC thread did not stop";
        qix::getCurrentExecutionContext().error(message);
        setStatus(errorStatus(message));
    }
}

bool PackOscControlDevice::isReceiving() const
{
    return thread != nullptr && thread->isThreadRunning();
}

bool PackOscControlDevice::stopThread(int timeoutMilliseconds)
{
    const auto breakSocket = [this] {
        const std::lock_guard<std::mutex> guard(socketLock);
        stopRequested = true;
        thread->signalThreadShouldExit();
        if (socket != nullptr)
        {
            try
            {
                socket->AsynchronousBreak();
            }
            catch (...)
            {
                // Only a full wake-up pipe fails: the socket has been told.
            }
        }
    };
    breakSocket();
    thread->notify();
    const auto start = std::chrono::steady_clock::now();
    constexpr int sliceMilliseconds = 10;
    while (!thread->waitForThreadToExit(sliceMilliseconds))
    {
        if (timeoutMilliseconds >= 0
            && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMilliseconds))
            return false;
        // The socket's loop forgets a break that came just before it began:
        // it is told again until the thread has ended.
        breakSocket();
        thread->notify();
    }
    return true;
}

void PackOscControlDevice::receiveLoop(ReceiveThread& self)
{
    int retryMilliseconds = firstRetryMilliseconds;
    while (!self.threadShouldExit())
    {
        const bool bound = createSocket();
        if (bound)
        {
            retryMilliseconds = firstRetryMilliseconds;
            runSocket();
        }
        self.wait(retryMilliseconds);
        if (!bound)
            retryMilliseconds = std::min(retryMilliseconds * 2, longestRetryMilliseconds);
    }
}

bool PackOscControlDevice::createSocket()
{
    {
        const std::lock_guard<std::mutex> guard(socketLock);
        if (stopRequested)
            return false;
        try
        {
            const IpEndpointName endpoint(resolveLocalAddress(localIp), localPort);
            socket = std::make_unique<UdpListeningReceiveSocket>(endpoint, this);
        }
        catch (...)
        {
            reportCurrentException();
        }
        if (socket == nullptr)
            return false;
    }
    errorShown = false;
    setStatusFromDeviceThread(qix::SuccessStatus(int64_t{qix::SuccessState::success}, initializedMessage));
    return true;
}

void PackOscControlDevice::runSocket()
{
    // Only this thread writes the pointer: it reads it without the lock.
    try
    {
        socket->Run();
    }
    catch (...)
    {
        reportCurrentException();
    }
    const std::lock_guard<std::mutex> guard(socketLock);
    socket.reset();
}

void PackOscControlDevice::reportError(const juce::String& message)
{
    errorShown = true;
    setStatusFromDeviceThread(errorStatus(message));
}

void PackOscControlDevice::reportCurrentException()
{
    try
    {
        throw;
    }
    catch (const osc::Exception& e)
    {
        reportError("OSC Exception: " + juce::String(e.what()));
    }
    catch (const std::exception& e)
    {
        const juce::String text(e.what());
        reportError("OSC std Exception: " + (text.isNotEmpty() ? text : juce::String("Unknown exception")));
    }
    catch (...)
    {
        reportError("OSC Other Exception");
    }
}

void PackOscControlDevice::ProcessPacket(const char* data, int size, const IpEndpointName& remoteEndpoint)
{
    try
    {
        checkOscPacket(data, size);
        osc::OscPacketListener::ProcessPacket(data, size, remoteEndpoint);
    }
    catch (...)
    {
        reportCurrentException();
    }
}

void PackOscControlDevice::ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName& /*remoteEndpoint*/)
{
    const juce::String path = textOf(message.AddressPattern());
    std::vector<std::unique_ptr<OscControllerIdentifier>> identifiers;
    std::vector<std::unique_ptr<qix::Object>> values;
    const auto count = static_cast<size_t>(message.ArgumentCount());
    identifiers.reserve(count);
    values.reserve(count);
    int index = 0;
    for (auto argument = message.ArgumentsBegin(); argument != message.ArgumentsEnd(); ++argument)
    {
        int64_t type = 0;
        std::unique_ptr<qix::Object> value;
        switch (argument->TypeTag())
        {
            case osc::TRUE_TYPE_TAG:
            case osc::FALSE_TYPE_TAG:
                type = OscValueType::oscBoolean;
                value = std::make_unique<qix::Boolean>(argument->AsBool());
                break;
            case osc::INT32_TYPE_TAG:
                type = OscValueType::oscInteger;
                value = std::make_unique<qix::Integer>(argument->AsInt32());
                break;
            case osc::STRING_TYPE_TAG:
                type = OscValueType::oscString;
                value = std::make_unique<qix::StringObject>(textOf(argument->AsString()));
                break;
            case osc::DOUBLE_TYPE_TAG:
                type = OscValueType::oscReal;
                value = std::make_unique<qix::Real>(argument->AsDouble());
                break;
            case osc::FLOAT_TYPE_TAG:
                type = OscValueType::oscReal;
                value = std::make_unique<qix::Real>(static_cast<double>(argument->AsFloat()));
                break;
            case osc::INT64_TYPE_TAG:
                type = OscValueType::oscMemorySize;
                value = std::make_unique<qix::MemorySize>(static_cast<uint64_t>(argument->AsInt64()));
                break;
            default: continue;
        }
        identifiers.push_back(std::make_unique<OscControllerIdentifier>(path, type, index++));
        values.push_back(std::move(value));
    }
    std::vector<const ControllerIdentifier*> identifierPointers;
    std::vector<const qix::Object*> valuePointers;
    identifierPointers.reserve(identifiers.size());
    valuePointers.reserve(values.size());
    for (size_t i = 0; i < identifiers.size(); ++i)
    {
        identifierPointers.push_back(identifiers[i].get());
        valuePointers.push_back(values[i].get());
    }
    receiveControllerValues(identifierPointers.data(), valuePointers.data(), static_cast<int>(identifiers.size()));
    if (errorShown)
    {
        errorShown = false;
        setStatusFromDeviceThread(qix::SuccessStatus(int64_t{qix::SuccessState::success}, initializedMessage));
    }
}

qix::Ref<Device> PackOscControlDeviceFactory::createDevice(const DeviceIdentifier& deviceIdentifier)
{
    if (qix::Object::castTo<LocalNetworkAddressDeviceIdentifier>(&deviceIdentifier) == nullptr)
        return {};
    qix::ObjectSpace* space = getObjectSpace();
    qix::Class* deviceClass = PackOscControlDevice::getStaticClass();
    qix::Ref<qix::Object> made(space != nullptr ? space->createInstance(deviceClass, nullptr)
                                                : deviceClass->createObject(nullptr));
    qix::Ref<Device> device(dynamic_cast<PackOscControlDevice*>(made.get()));
    if (device)
        device->identifier.set(dynamic_cast<DeviceIdentifier*>(deviceIdentifier.clone()), true);
    return device;
}

qix::Ref<DeviceIdentifier> PackOscControlDeviceFactory::createDefaultDeviceIdentifier() const
{
    return qix::Ref<DeviceIdentifier>(new LocalNetworkAddressDeviceIdentifier(getName(), "127.0.0.1", defaultPort));
}
} // namespace kavel
