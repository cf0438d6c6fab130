#pragma once

// Test devices and factories, declared in a library of their own that joins
// after the SDK's modules, as a plug-in's would.

#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Device/DeviceFactory.h>

#include <qix/state/ObjectSpace.h>

#include <memory>
#include <vector>

namespace devicetest
{
// A device that counts the calls of the engine's entries; its initialise can
// be told to fail with a message.
class TestDevice : public kavel::Device
{
public:
    TestDevice() = default;
    explicit TestDevice(const kavel::DeviceIdentifier& id) : Device(id) {}

    bool initialize() override
    {
        ++initializeCalls;
        if (failureMessage.isNotEmpty())
        {
            setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::error}, failureMessage));
            return false;
        }
        return Device::initialize();
    }

    void deinitialize() override
    {
        ++deinitializeCalls;
        Device::deinitialize();
    }

    int initializeCalls = 0;
    int deinitializeCalls = 0;
    juce::String failureMessage;

    QIX_CLASS(TestDevice, Device)
};

// A control device of MIDI controllers that accepts the first
// `acceptedSends` values sent back to it (all of them when negative) and
// refuses the rest, recording what it was sent.
class TestControlDevice : public kavel::ControlDevice
{
public:
    TestControlDevice() = default;
    explicit TestControlDevice(const kavel::DeviceIdentifier& id) : ControlDevice(id) {}

    bool sendValue(const kavel::ControllerIdentifier& id, const qix::Object& value) override
    {
        if (acceptedSends >= 0 && static_cast<int>(sent.size()) >= acceptedSends)
            return false;
        sent.push_back(id.toString() + "=" + value.toString());
        return true;
    }

    int acceptedSends = -1;
    std::vector<juce::String> sent;

    QIX_CLASS(TestControlDevice, ControlDevice, .attributes = {{"controllerIdentifier", "MidiControllerIdentifier"}})
};

// An audio device whose overrides use the base's callback list, and which
// lets the tests see that list.
class TestAudioDevice : public kavel::AudioDevice
{
public:
    TestAudioDevice() = default;
    explicit TestAudioDevice(const kavel::DeviceIdentifier& id) : AudioDevice(id) {}

    void setActiveChannels(const std::vector<int>& inputIndices, const std::vector<int>& outputIndices) override
    {
        activeInputs = inputIndices;
        activeOutputs = outputIndices;
    }
    void addCallback(kavel::AudioDeviceCallback* callback) override { addToCallbackList(callback); }
    void removeCallback(kavel::AudioDeviceCallback* callback) override { removeFromCallbackList(callback); }

    std::vector<kavel::AudioDeviceCallback*> listedCallbacks()
    {
        const juce::ScopedLock sl(callbackLock);
        return callbacks;
    }

    std::vector<int> activeInputs;
    std::vector<int> activeOutputs;

    QIX_CLASS(TestAudioDevice, AudioDevice)
};

// A single-device factory of test devices, described as the null audio
// factory describes its device.
class DescribedTestDeviceFactory : public kavel::SingleDeviceFactory
{
    QIX_CLASS(DescribedTestDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "Device"},
                             {"deviceClass", "TestDevice"},
                             {"deviceInformation", "'AudioDeviceInformation {inputChannels = {=> 'String \"Null "
                                                   "Input\"}, outputChannels = {=> 'String \"Null Output\"}}"}})
};

// A single device with an identifier of its own and no information.
class KeyboardTestDeviceFactory : public kavel::SingleDeviceFactory
{
    QIX_CLASS(KeyboardTestDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceClass", "TestDevice"}, {"deviceIdentifier", "\"Keyboard\""}})
};

// Single-device factories whose device class cannot be instantiated.
class AbstractClassDeviceFactory : public kavel::SingleDeviceFactory
{
    QIX_CLASS(AbstractClassDeviceFactory, SingleDeviceFactory, .attributes = {{"deviceClass", "Device"}})
};

class UnknownClassDeviceFactory : public kavel::SingleDeviceFactory
{
    QIX_CLASS(UnknownClassDeviceFactory, SingleDeviceFactory, .attributes = {{"deviceClass", "NoSuchTestDevice"}})
};

// A factory of user-configured devices: it enumerates nothing and makes
// default identifiers of its own class.
class ConfiguredTestDeviceFactory : public kavel::DeviceFactory
{
public:
    qix::Ref<kavel::Device> createDevice(const kavel::DeviceIdentifier& id) override
    {
        return qix::Ref<kavel::Device>(new TestDevice(id));
    }
    bool hasDeviceList() const override { return false; }

    QIX_CLASS(ConfiguredTestDeviceFactory, DeviceFactory,
              .attributes = {{"deviceIdentifierClass", "PositiveIntegerDeviceIdentifier"}})
};

// Abstract factories get no instance.
class AbstractTestDeviceFactory : public ConfiguredTestDeviceFactory
{
    QIX_CLASS(AbstractTestDeviceFactory, ConfiguredTestDeviceFactory, .abstract = true)
};

// A factory whose class name holds no "DeviceFactory": it has the empty name.
class TestDevicesMaker : public ConfiguredTestDeviceFactory
{
    QIX_CLASS(TestDevicesMaker, ConfiguredTestDeviceFactory, .attributes = {{"deviceIdentifierClass", "Device"}})
};

class DeviceTestLibrary : public qix::Library
{
public:
    DeviceTestLibrary()
    {
        declare<TestDevice>();
        declare<TestControlDevice>();
        declare<TestAudioDevice>();
        declare<DescribedTestDeviceFactory>();
        declare<KeyboardTestDeviceFactory>();
        declare<AbstractClassDeviceFactory>();
        declare<UnknownClassDeviceFactory>();
        declare<ConfiguredTestDeviceFactory>();
        declare<AbstractTestDeviceFactory>();
        declare<TestDevicesMaker>();
    }
    juce::String getName() const override { return "DeviceTest"; }
};

// The SDK fixture with the test devices and factories declared after the
// SDK's modules; `startFullServices` starts the services with the rendering
// service's whole start.
class DeviceTest : public sdktest::WholeStartTest
{
protected:
    void SetUp() override
    {
        WholeStartTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new DeviceTestLibrary());
    }

    void TearDown() override
    {
        endProgram();
        current.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("DeviceTest");
        WholeStartTest::TearDown();
    }
};

// A space that counts the instances made in it.
class CountingDeviceSpace : public qix::ObjectSpace
{
public:
    CountingDeviceSpace() : ObjectSpace("devices") {}

    qix::Object* createInstance(qix::Class* classObject, qix::Object* owner) override
    {
        ++instancesMade;
        return ObjectSpace::createInstance(classObject, owner);
    }

    int instancesMade = 0;
};
} // namespace devicetest
