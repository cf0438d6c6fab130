// Loads arbitrary state text into an engine configuration, as configuration
// files and documents are loaded, then does with it what the rendering
// service's start does: collects its device configurations, keeps one
// built-in video output, and stores and applies each configuration's device
// variables into a device made for it. Then saves the configuration, and
// has an engine running it create its devices through the null factories
// the configurations name by default and take them down again. Whatever
// the text says, every step reports and returns.
//
//   cp -r fuzz/corpus/KavelSDK_EngineConfigurationFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_EngineConfigurationFuzzer -max_len=8192 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <Plugins/Control/NullDevices.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Real.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A device with variables of its own, writable and read-only.
class FuzzSettingsDevice : public kavel::Device
{
public:
    FuzzSettingsDevice() = default;
    explicit FuzzSettingsDevice(const kavel::DeviceIdentifier& id) : Device(id) {}

    qix::Real gain{0.5};
    qix::StringObject label;
    qix::StringObject firmware{"1.0"};

    QIX_CLASS(FuzzSettingsDevice, Device,
              .members = {{QIX_MEMBER(gain), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(label)},
                          {QIX_MEMBER(firmware), .readOnly = true, .attributes = {{"default", "\"1.0\""}}}})
};

// An audio device that reports channels and sizes, as opened devices do.
class FuzzAudioDevice : public kavel::AudioDevice
{
public:
    FuzzAudioDevice() = default;
    explicit FuzzAudioDevice(const kavel::DeviceIdentifier& id) : AudioDevice(id)
    {
        availableBufferSizes.append(new qix::PositiveInteger(256), false);
        outputChannels.append(new kavel::AudioDeviceChannel("Left"), false);
    }

    void setActiveChannels(const std::vector<int>&, const std::vector<int>&) override {}
    void addCallback(kavel::AudioDeviceCallback*) override {}
    void removeCallback(kavel::AudioDeviceCallback*) override {}

    QIX_CLASS(FuzzAudioDevice, AudioDevice)
};

class EngineConfigurationFuzzLibrary : public qix::Library
{
public:
    EngineConfigurationFuzzLibrary()
    {
        declare<FuzzSettingsDevice>();
        declare<FuzzAudioDevice>();
        // The factories the configurations' default identifiers name, and
        // their devices.
        declare<kavel::NullAudioDevice>();
        declare<kavel::NullControlDevice>();
        declare<kavel::NullAudioDeviceFactory>();
        declare<kavel::NullControlDeviceFactory>();
    }
    juce::String getName() const override { return "EngineConfigurationFuzz"; }
};

struct EngineConfigurationFuzzSetup
{
    EngineConfigurationFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new EngineConfigurationFuzzLibrary());
        configurationClass = qix::findClass("EngineConfiguration");
        if (configurationClass == nullptr)
            std::abort();
    }
    qix::Class* configurationClass = nullptr;
};

// Stores and applies the configuration's variables as the engine does when
// it creates the configuration's device, then once more after an edit.
template <class DeviceClass>
void storeAndApply(kavel::DeviceConfiguration& configuration, qix::ExecutionContext& context)
{
    const qix::Ref<DeviceClass> device(new DeviceClass(configuration.getIdentifier()));
    if (configuration.needsDefaultDeviceVariables(*device))
        configuration.storeDefaultDeviceVariables(*device);
    configuration.applyDeviceVariables(*device, context);
    configuration.storeDeviceVariables(*device);
    configuration.applyDeviceVariables(*device, context);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EngineConfigurationFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    const qix::Ref<kavel::EngineConfiguration> configuration(
        dynamic_cast<kavel::EngineConfiguration*>(setup.configurationClass->createObject()));
    if (!configuration)
        std::abort();
    configuration->loadFromState(context, *state);

    bool audio = false;
    for (kavel::DeviceConfiguration* device : configuration->collectDeviceConfigurations())
    {
        if (device == nullptr)
            std::abort();
        if (audio)
            storeAndApply<FuzzAudioDevice>(*device, context);
        else
            storeAndApply<FuzzSettingsDevice>(*device, context);
        audio = !audio;
    }
    configuration->ensureBuiltinVideoOutput();
    if (configuration->builtinVideoOutputs.size() > 1)
        std::abort();
    const juce::String saved = configuration->exportToState(false)->toText();
    if (qix::State::parse(context, saved, "saved") == nullptr)
        std::abort();

    const qix::Ref<kavel::RenderingEngine> engine(new kavel::RenderingEngine());
    configuration->copyTo(engine->configuration);
    engine->engineDevices.applyConfiguration(context);
    engine->engineDevices.deinitializeAll();
    if (!engine->devices.isEmpty())
        std::abort();
    return 0;
}
