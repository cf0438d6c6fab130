#pragma once

// Devices and factories of each kind the engine's configuration names,
// declared as a plug-in's would be, a log of what they are asked to do, and
// the SDK fixture whose rendering service runs its whole start on the test
// thread, the tests working in the engine that start made.

#include "KavelSDK/Engine/ServiceEngineTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/AudioDeviceInformation.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/RenderingEngine.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/Integer.h>
#include <qix/values/StringObject.h>

#include <memory>
#include <vector>

namespace enginedevicestest
{
// What the devices and factories were asked, in order, across all of them.
inline juce::StringArray& callLog()
{
    static juce::StringArray log;
    return log;
}

inline void logCall(const qix::Object& who, const juce::String& what)
{
    callLog().add(what + " " + who.getFriendlyName());
}

// An audio device with two inputs and two outputs, and the block size the
// real audio devices add to the base's settings.
class DevicesTestAudioDevice : public kavel::AudioDevice
{
public:
    DevicesTestAudioDevice() = default;
    explicit DevicesTestAudioDevice(const kavel::DeviceIdentifier& id) : AudioDevice(id)
    {
        for (const char* name : {"In 1", "In 2"})
            inputChannels.append(new kavel::AudioDeviceChannel(name), false);
        for (const char* name : {"Out L", "Out R"})
            outputChannels.append(new kavel::AudioDeviceChannel(name), false);
    }

    qix::PositiveInteger samplesBlockSize;

    void setActiveChannels(const std::vector<int>& inputIndices, const std::vector<int>& outputIndices) override
    {
        activeInputs = inputIndices;
        activeOutputs = outputIndices;
        ++channelSelections;
    }
    void addCallback(kavel::AudioDeviceCallback*) override {}
    void removeCallback(kavel::AudioDeviceCallback*) override {}
    bool initialize() override
    {
        logCall(*this, "initialize");
        return AudioDevice::initialize();
    }
    void deinitialize() override
    {
        logCall(*this, "deinitialize");
        AudioDevice::deinitialize();
    }

    std::vector<int> activeInputs;
    std::vector<int> activeOutputs;
    int channelSelections = 0;

    QIX_CLASS(DevicesTestAudioDevice, AudioDevice, .members = {{QIX_MEMBER(samplesBlockSize)}})
};

class DevicesTestVideoOutputDevice : public kavel::VideoOutputDevice
{
public:
    DevicesTestVideoOutputDevice() = default;
    explicit DevicesTestVideoOutputDevice(const kavel::DeviceIdentifier& id) : VideoOutputDevice(id) {}

    void present(kavel::GraphicsRenderer&, kavel::Texture&) override {}
    bool initialize() override
    {
        logCall(*this, "initialize");
        return VideoOutputDevice::initialize();
    }
    void deinitialize() override
    {
        logCall(*this, "deinitialize");
        VideoOutputDevice::deinitialize();
    }

    QIX_CLASS(DevicesTestVideoOutputDevice, VideoOutputDevice)
};

class DevicesTestVideoInputDevice : public kavel::VideoInputDevice
{
public:
    DevicesTestVideoInputDevice() = default;
    explicit DevicesTestVideoInputDevice(const kavel::DeviceIdentifier& id) : VideoInputDevice(id) {}

    kavel::Texture* getTexture() override { return nullptr; }

    QIX_CLASS(DevicesTestVideoInputDevice, VideoInputDevice)
};

class DevicesTestClockDevice : public kavel::ClockDevice
{
public:
    DevicesTestClockDevice() = default;
    explicit DevicesTestClockDevice(const kavel::DeviceIdentifier& id) : ClockDevice(id) {}

    QIX_CLASS(DevicesTestClockDevice, ClockDevice)
};

// Control devices of MIDI controllers and of DMX channels.
class DevicesTestMidiControlDevice : public kavel::ControlDevice
{
public:
    DevicesTestMidiControlDevice() = default;
    explicit DevicesTestMidiControlDevice(const kavel::DeviceIdentifier& id) : ControlDevice(id) {}

    QIX_CLASS(DevicesTestMidiControlDevice, ControlDevice,
              .attributes = {{"controllerIdentifier", "MidiControllerIdentifier"}})
};

class DevicesTestDmxControlDevice : public kavel::ControlDevice
{
public:
    DevicesTestDmxControlDevice() = default;
    explicit DevicesTestDmxControlDevice(const kavel::DeviceIdentifier& id) : ControlDevice(id) {}

    QIX_CLASS(DevicesTestDmxControlDevice, ControlDevice,
              .attributes = {{"controllerIdentifier", "DmxControllerIdentifier"}})
};

// What a network device knows of the machine it reaches: its name and its
// video outputs.
class DevicesTestRemoteDescription : public qix::Object
{
public:
    qix::StringObject machineName;
    qix::OwnedVector<qix::NameableObject> videoOutputs;

    QIX_CLASS(DevicesTestRemoteDescription, Object, .members = {{QIX_MEMBER(machineName)}, {QIX_MEMBER(videoOutputs)}})
};

class DevicesTestDistantState : public qix::Object
{
public:
    DevicesTestRemoteDescription description;

    QIX_CLASS(DevicesTestDistantState, Object, .members = {{QIX_MEMBER(description)}})
};

// A network device connected to the machine its identifier names, which has
// the outputs "Left" and "Right".
class DevicesTestNetworkDevice : public kavel::NetworkDevice
{
public:
    DevicesTestNetworkDevice() = default;
    explicit DevicesTestNetworkDevice(const kavel::DeviceIdentifier& id) : NetworkDevice(id)
    {
        distantState.description.machineName.setValue(id.toString(), false);
        for (const char* name : {"Left", "Right"})
            distantState.description.videoOutputs.append(new qix::NameableObject(name), false);
    }

    DevicesTestDistantState distantState;

    QIX_CLASS(DevicesTestNetworkDevice, NetworkDevice, .members = {{QIX_MEMBER(distantState), .readOnly = true}})
};

// A factory that makes a T for any identifier and logs its de-initialisation.
template <class T>
class DevicesTestFactoryBase : public kavel::DeviceFactory
{
public:
    qix::Ref<kavel::Device> createDevice(const kavel::DeviceIdentifier& id) override
    {
        return qix::Ref<kavel::Device>(new T(id));
    }
    bool hasDeviceList() const override { return false; }
    void deinitialize() override { callLog().add("deinitialize factory " + getName()); }
};

// "Devices Test Audio": enumerates one device, whose information lists an
// output channel the device itself lacks.
class DevicesTestAudioDeviceFactory : public DevicesTestFactoryBase<DevicesTestAudioDevice>
{
public:
    bool hasDeviceList() const override { return true; }
    int getNumDevices() const override { return 1; }
    qix::Ref<kavel::DeviceIdentifier> getDeviceIdentifier(int) const override
    {
        return createDefaultDeviceIdentifier();
    }
    qix::Ref<kavel::DeviceIdentifier> createDefaultDeviceIdentifier() const override
    {
        return qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier(getName(), "Test Speakers"));
    }
    qix::Object* getDeviceInformation(int) override
    {
        if (!information)
        {
            information = new kavel::AudioDeviceInformation();
            information->inputChannels.setStrings(juce::StringArray("In 1", "In 2"), false);
            information->outputChannels.setStrings(juce::StringArray("Out L", "Out C", "Out R"), false);
        }
        return information.get();
    }

private:
    qix::Ref<kavel::AudioDeviceInformation> information;

    QIX_CLASS(DevicesTestAudioDeviceFactory, DeviceFactory)
};

// "Devices Test Silent Audio": the player's configuration leaves the audio
// input to it.
class DevicesTestSilentAudioDeviceFactory : public DevicesTestFactoryBase<DevicesTestAudioDevice>
{
    QIX_CLASS(DevicesTestSilentAudioDeviceFactory, DeviceFactory)
};

// "Devices Test Video Output": the player's built-in output "Tarn Output".
class DevicesTestVideoOutputDeviceFactory : public DevicesTestFactoryBase<DevicesTestVideoOutputDevice>
{
    QIX_CLASS(DevicesTestVideoOutputDeviceFactory, DeviceFactory)
};

class DevicesTestVideoInputDeviceFactory : public DevicesTestFactoryBase<DevicesTestVideoInputDevice>
{
    QIX_CLASS(DevicesTestVideoInputDeviceFactory, DeviceFactory)
};

class DevicesTestClockDeviceFactory : public DevicesTestFactoryBase<DevicesTestClockDevice>
{
    QIX_CLASS(DevicesTestClockDeviceFactory, DeviceFactory)
};

class DevicesTestMidiControlDeviceFactory : public DevicesTestFactoryBase<DevicesTestMidiControlDevice>
{
    QIX_CLASS(DevicesTestMidiControlDeviceFactory, DeviceFactory)
};

class DevicesTestDmxControlDeviceFactory : public DevicesTestFactoryBase<DevicesTestDmxControlDevice>
{
    QIX_CLASS(DevicesTestDmxControlDeviceFactory, DeviceFactory)
};

class DevicesTestNetworkDeviceFactory : public DevicesTestFactoryBase<DevicesTestNetworkDevice>
{
    QIX_CLASS(DevicesTestNetworkDeviceFactory, DeviceFactory)
};

// "Devices Test Refusing": makes nothing.
class DevicesTestRefusingDeviceFactory : public kavel::DeviceFactory
{
public:
    qix::Ref<kavel::Device> createDevice(const kavel::DeviceIdentifier&) override { return {}; }
    bool hasDeviceList() const override { return false; }

    QIX_CLASS(DevicesTestRefusingDeviceFactory, DeviceFactory)
};

class EngineDevicesTestLibrary : public qix::Library
{
public:
    EngineDevicesTestLibrary()
    {
        declare<DevicesTestAudioDevice>();
        declare<DevicesTestVideoOutputDevice>();
        declare<DevicesTestVideoInputDevice>();
        declare<DevicesTestClockDevice>();
        declare<DevicesTestMidiControlDevice>();
        declare<DevicesTestDmxControlDevice>();
        declare<DevicesTestRemoteDescription>();
        declare<DevicesTestDistantState>();
        declare<DevicesTestNetworkDevice>();
        declare<DevicesTestAudioDeviceFactory>();
        declare<DevicesTestSilentAudioDeviceFactory>();
        declare<DevicesTestVideoOutputDeviceFactory>();
        declare<DevicesTestVideoInputDeviceFactory>();
        declare<DevicesTestClockDeviceFactory>();
        declare<DevicesTestMidiControlDeviceFactory>();
        declare<DevicesTestDmxControlDeviceFactory>();
        declare<DevicesTestNetworkDeviceFactory>();
        declare<DevicesTestRefusingDeviceFactory>();
    }
    juce::String getName() const override { return "EngineDevicesTest"; }
};

// Scopes, errors and warnings told to a context, one line each.
struct DevicesTestContextLog : qix::ExecutionContextView
{
    explicit DevicesTestContextLog(juce::StringArray& l) : lines(l) {}
    void enterScope(const juce::String& name) override { lines.add("enter " + name); }
    void leaveScope() override { lines.add("leave"); }
    void error(const juce::String& text) override { lines.add("error " + text); }
    void warning(const juce::String& text) override { lines.add("warning " + text); }
    juce::StringArray& lines;
};

// The SDK with the test devices and factories.
class EngineDevicesClasses : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new EngineDevicesTestLibrary());
    }
};

// The test devices and factories and the rendering service's whole start on
// the test thread, shared by the tests of a suite: the service's engine is at
// the root of its space "engine" and every factory's space is set to it. The
// set-up takes down the devices in the engine (`deinitializeAll`), so that
// each test applies its configuration to the service's engine without
// devices; each test gives back the configuration it found.
class EngineDevicesTest : public enginetest::ServiceEngineWithoutDevices<EngineDevicesClasses>
{
protected:
    void SetUp() override
    {
        ServiceEngineWithoutDevices::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        callLog().clear();
        context.addView(new DevicesTestContextLog(contextLines));
    }

    void giveBackMore() override { callLog().clear(); }

    kavel::EngineConfiguration& configuration() { return engine->configuration; }

    // The configuration as the player fills it in code, copied into the
    // engine: an audio output of the test audio factory with the player's
    // settings and the built-in output "Tarn Output", its audio input and
    // its output devices of the test's silent audio and video output
    // factories.
    void fillAsPlayer()
    {
        const qix::Ref<kavel::EngineConfiguration> made(new kavel::EngineConfiguration());
        kavel::EngineConfiguration& filled = *made;
        filled.general.onAir.setValue(true, true);
        filled.general.profile.setValue(false, true);
        filled.general.requestedFrameRate.setValue(60.0, true);
        filled.general.enableAutomaticPreviews.setValue(false, true);
        filled.general.graphicsContextConfiguration.useShaderCache.setValue(false, true);
        kavel::DeviceFactory* audio = kavel::DeviceFactories::getInstance().findByName("Devices Test Audio");
        ASSERT_NE(audio, nullptr);
        const qix::Ref<kavel::DeviceIdentifier> audioId = audio->createDefaultDeviceIdentifier();
        filled.audioOutput.deviceIdentifier.set(audioId.get(), true);
        const qix::StatePtr settings = qix::State::parse(
            context, "{bufferSize = \"1024\", sampleRate = \"44100\", samplesBlockSize = 1024}", "player settings");
        ASSERT_NE(settings, nullptr);
        filled.audioOutput.deviceVariables.setState(settings, true);
        filled.audioInput.deviceIdentifier.set(identifier("Devices Test Silent Audio", "Silent Audio"), true);
        filled.addBuiltinVideoOutput("Tarn Output", identifier("Devices Test Video Output", "Test Screen"));
        ASSERT_EQ(filled.builtinVideoOutputs.size(), 1);
        filled.copyTo(engine->configuration);
    }
    void apply() { engine->engineDevices.applyConfiguration(context); }

    // The identifier of a device of the named factory.
    static kavel::StringDeviceIdentifier* identifier(const juce::String& factory, const juce::String& value)
    {
        return new kavel::StringDeviceIdentifier(factory, value);
    }

    // Appends a configuration of class T with the name and identifier.
    template <class T>
    T* addConfiguration(qix::OwnedVector<T>& vector, const juce::String& name, kavel::DeviceIdentifier* id)
    {
        auto* added = dynamic_cast<T*>(T::getStaticClass()->createObject());
        added->setName(name, false);
        added->deviceIdentifier.set(id, false);
        vector.append(added, true);
        return added;
    }

    qix::ExecutionContext context;
    juce::StringArray contextLines;
};
} // namespace enginedevicestest
