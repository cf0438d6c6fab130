#pragma once

// Devices of each kind, declared as a plug-in's would be, the control
// plug-in's standard video outputs, and the SDK fixture whose rendering
// service runs its whole start on the test thread, the tests working in the
// engine that start made.

#include "KavelSDK/Engine/ServiceEngineTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/RenderingEngine.h>

#include <Plugins/Control/VideoOutput/ControlVideoOutputLibrary.h>

#include <qix/state/ObjectSpace.h>

#include <memory>

namespace enginemodeltest
{
class ModelAudioDevice : public kavel::AudioDevice
{
public:
    ModelAudioDevice() = default;
    explicit ModelAudioDevice(const kavel::DeviceIdentifier& id) : AudioDevice(id) {}

    void setActiveChannels(const std::vector<int>&, const std::vector<int>&) override {}
    void addCallback(kavel::AudioDeviceCallback*) override {}
    void removeCallback(kavel::AudioDeviceCallback*) override {}

    QIX_CLASS(ModelAudioDevice, AudioDevice)
};

class ModelVideoOutputDevice : public kavel::VideoOutputDevice
{
public:
    ModelVideoOutputDevice() = default;
    explicit ModelVideoOutputDevice(const kavel::DeviceIdentifier& id) : VideoOutputDevice(id) {}

    void present(kavel::GraphicsRenderer&, kavel::Texture&) override {}

    QIX_CLASS(ModelVideoOutputDevice, VideoOutputDevice)
};

class ModelControlDevice : public kavel::ControlDevice
{
public:
    ModelControlDevice() = default;
    explicit ModelControlDevice(const kavel::DeviceIdentifier& id) : ControlDevice(id) {}

    QIX_CLASS(ModelControlDevice, ControlDevice)
};

class ModelNetworkDevice : public kavel::NetworkDevice
{
public:
    ModelNetworkDevice() = default;
    explicit ModelNetworkDevice(const kavel::DeviceIdentifier& id) : NetworkDevice(id) {}

    QIX_CLASS(ModelNetworkDevice, NetworkDevice)
};

class EngineModelTestLibrary : public qix::Library
{
public:
    EngineModelTestLibrary()
    {
        declare<ModelAudioDevice>();
        declare<ModelVideoOutputDevice>();
        declare<ModelControlDevice>();
        declare<ModelNetworkDevice>();
    }
    juce::String getName() const override { return "EngineModelTest"; }
};

// The SDK with the test devices, then the control plug-in's video outputs
// (the factory of the standard ones) unless a test says otherwise.
class EngineModelClasses : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new EngineModelTestLibrary());
        if (withStandardVideoOutputFactory)
            top.addSubLibrary(kavel::createControlVideoOutputLibrary());
    }

    bool withStandardVideoOutputFactory = true;
};

// The test devices and the rendering service's whole start on the test
// thread, shared by the tests of a suite; the tests work in the service's
// engine, at the root of its space "engine". The set-up takes down the
// devices the start made (`deinitializeAll`): the tests see only the devices
// they add. Each test gives back the engine's devices, its windows and its
// configuration as it found them.
class EngineModelTest : public enginetest::ServiceEngineWithoutDevices<EngineModelClasses>
{
protected:
    void giveBackMore() override { engine->graphicsWindows.clear(true); }

    // A device for the identifier, added to the engine's devices as the
    // engine adds the devices it creates.
    template <class T>
    T* addDevice(const juce::String& factory, const juce::String& value)
    {
        auto* device = new T(kavel::StringDeviceIdentifier(factory, value));
        engine->devices.append(device, true);
        return device;
    }
};
} // namespace enginemodeltest
