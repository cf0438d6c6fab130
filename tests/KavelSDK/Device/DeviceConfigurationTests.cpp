#include "KavelSDK/Device/DeviceTestSupport.h"

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/View.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A device with settings of its own: two the user sets and one it reports.
class SettingsTestDevice : public kavel::Device
{
public:
    SettingsTestDevice() = default;
    explicit SettingsTestDevice(const kavel::DeviceIdentifier& id) : Device(id) {}

    qix::Real gain{0.5};
    qix::Boolean inverted;
    qix::StringObject firmware{"1.0"};

    QIX_CLASS(SettingsTestDevice, Device,
              .members = {{QIX_MEMBER(gain), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(inverted)},
                          {QIX_MEMBER(firmware), .readOnly = true, .attributes = {{"default", "\"1.0\""}}}})
};

// An audio device that reports its hardware when it is made for an
// identifier, as a real one does when its factory opens it: the class's
// prototype lists nothing.
class HardwareAudioTestDevice : public kavel::AudioDevice
{
public:
    HardwareAudioTestDevice() = default;
    explicit HardwareAudioTestDevice(const kavel::DeviceIdentifier& id) : AudioDevice(id)
    {
        for (const int size : {256, 512})
            availableBufferSizes.append(new qix::PositiveInteger(size), false);
        for (const char* name : {"Left", "Right"})
            outputChannels.append(new kavel::AudioDeviceChannel(name), false);
        bufferSize.setValue("512", false);
    }

    void setActiveChannels(const std::vector<int>&, const std::vector<int>&) override {}
    void addCallback(kavel::AudioDeviceCallback*) override {}
    void removeCallback(kavel::AudioDeviceCallback*) override {}

    QIX_CLASS(HardwareAudioTestDevice, AudioDevice)
};

// A single audio device with one input and two outputs.
class StereoAudioDeviceFactory : public kavel::SingleDeviceFactory
{
    QIX_CLASS(StereoAudioDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceClass", "HardwareAudioTestDevice"},
                             {"deviceInformation", "'AudioDeviceInformation {inputChannels = {=> 'String \"Mic\"}, "
                                                   "outputChannels = {=> 'String \"Left\", => 'String \"Right\"}}"}})
};

class DeviceConfigurationTestLibrary : public qix::Library
{
public:
    DeviceConfigurationTestLibrary()
    {
        declare<SettingsTestDevice>();
        declare<HardwareAudioTestDevice>();
        declare<StereoAudioDeviceFactory>();
    }
    juce::String getName() const override { return "DeviceConfigurationTest"; }
};

// Counts the changes that reach the observed object.
class DeviceConfigurationChangeCounter : public qix::View
{
public:
    explicit DeviceConfigurationChangeCounter(qix::Object& observed) { observe(&observed); }
    ~DeviceConfigurationChangeCounter() override { unobserveAll(); }
    void objectChanged(qix::Object*, qix::Object*) override { ++count; }
    int count = 0;
};

// The rendering service runs on the test thread with its whole start; the
// configurations react in the rendering engine its start made, at the root of
// its space "engine". The engine stays the service's: its stop reports into
// that engine's issues until the end.
class DeviceConfigurations : public devicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new DeviceConfigurationTestLibrary());
        startFullServices();
        ASSERT_FALSE(HasFatalFailure());
        engine = dynamic_cast<kavel::RenderingEngine*>(program->rendering()->engineSpace.getEngine());
        ASSERT_NE(engine, nullptr);
    }

    void TearDown() override
    {
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("DeviceConfigurationTest");
        DeviceTest::TearDown();
    }

    template <class T>
    T* addDevice(const juce::String& factory, const juce::String& value)
    {
        auto* device = new T(kavel::StringDeviceIdentifier(factory, value));
        engine->devices.append(device, true);
        return device;
    }

    kavel::ControlInputConfiguration* addControlInput(const juce::String& name, const juce::String& factory,
                                                      const juce::String& value)
    {
        auto* configuration = new kavel::ControlInputConfiguration();
        configuration->setName(name, false);
        configuration->deviceIdentifier.set(new kavel::StringDeviceIdentifier(factory, value), false);
        engine->configuration.controlInputs.append(configuration, true);
        return configuration;
    }

    static juce::String recorded(const kavel::DeviceConfiguration& configuration)
    {
        const qix::StatePtr& state = configuration.deviceVariables.getState();
        return state != nullptr ? state->toText() : juce::String("<none>");
    }

    static qix::StatePtr parse(const juce::String& text)
    {
        qix::ToStringExecutionContext context;
        return qix::State::parse(context, text, "recorded");
    }

    kavel::RenderingEngine* engine = nullptr;
};

TEST_F(DeviceConfigurations, AFreshConfigurationHasItsNameAndItsClasssDefaultIdentifier)
{
    struct Case
    {
        const char* className;
        const char* name;
        const char* identifier;
    };
    const Case cases[] = {{"AudioInputConfiguration", "Audio Input", "Null Audio"},
                          {"AudioOutputConfiguration", "Audio Output", "Null Audio"},
                          {"ClockInputConfiguration", "Clock Input", "Null Audio"},
                          {"ControlInputConfiguration", "Control Input", "Null Control"},
                          {"NetworkDeviceConfiguration", "Network Device", "Null Network"},
                          {"VideoInputDeviceConfiguration", "Video Input", "Null Video Input"},
                          {"VideoOutputDeviceConfiguration", "Video Output", "Null Video Output"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        const qix::Ref<kavel::DeviceConfiguration> made(
            dynamic_cast<kavel::DeviceConfiguration*>(qix::findClass(c.className)->createObject()));
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getName(), c.name);
        EXPECT_FALSE(made->deviceIdentifier.isSet());
        const auto* identifier = dynamic_cast<const kavel::StringDeviceIdentifier*>(&made->getIdentifier());
        ASSERT_NE(identifier, nullptr);
        EXPECT_EQ(identifier->getFactoryName(), c.identifier);
        EXPECT_EQ(identifier->value.getValue(), c.identifier);
        EXPECT_EQ(made->devicePointer.get(), nullptr);
        EXPECT_EQ(made->deviceVariables.getState(), nullptr);
        EXPECT_TRUE(made->isTransactionUnit());
    }
}

TEST_F(DeviceConfigurations, AudioChannelsFollowTheIdentifiersDeviceInformation)
{
    struct Case
    {
        const char* factory;
        std::vector<juce::String> inputs, outputs;
    };
    const Case cases[] = {{"Stereo Audio", {"Mic"}, {"Left", "Right"}},
                          {"Described Test", {"Null Input"}, {"Null Output"}},
                          {"No Such Audio", {}, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factory);
        kavel::AudioInputConfiguration input;
        kavel::AudioOutputConfiguration output;
        for (kavel::AudioDeviceConfiguration* configuration :
             std::initializer_list<kavel::AudioDeviceConfiguration*>{&input, &output})
        {
            configuration->channels.setStrings(std::vector<juce::String>{"stale"}, false);
            configuration->deviceIdentifier.set(new kavel::StringDeviceIdentifier(c.factory, c.factory), true);
        }
        EXPECT_EQ(input.channels.getStrings(), c.inputs);
        EXPECT_EQ(output.channels.getStrings(), c.outputs);

        // Clearing the identifier empties the channels, with notification.
        DeviceConfigurationChangeCounter counter(output);
        output.deviceIdentifier.set(nullptr, true);
        EXPECT_TRUE(output.channels.getStrings().empty());
        EXPECT_GT(counter.count, 0);
    }
}

TEST_F(DeviceConfigurations, AConfigurationResolvesThroughTheEngineAndAgainWhenTheDevicesChange)
{
    kavel::AudioOutputConfiguration& output = engine->configuration.audioOutput;
    EXPECT_EQ(output.getDevice(), nullptr) << "no device with an equal identifier";

    auto* nullAudio = addDevice<devicetest::TestAudioDevice>("Null Audio", "Null Audio");
    EXPECT_EQ(output.devicePointer.get(), nullAudio) << "resolved when the engine's devices changed";
    EXPECT_EQ(output.getDevice(), nullAudio);

    auto* stereo = addDevice<HardwareAudioTestDevice>("Stereo Audio", "Stereo Audio");
    output.deviceIdentifier.set(new kavel::StringDeviceIdentifier("Stereo Audio", "Stereo Audio"), true);
    EXPECT_EQ(output.devicePointer.get(), stereo) << "resolved again for the new identifier";

    // An edit inside the identifier is a change of the identifier.
    output.deviceIdentifier.get()->factory.setValue("Null Audio");
    EXPECT_EQ(output.devicePointer.get(), nullptr);
    output.deviceIdentifier.get()->factory.setValue("Stereo Audio");
    EXPECT_EQ(output.devicePointer.get(), stereo);

    engine->devices.remove(stereo, true);
    EXPECT_EQ(output.devicePointer.get(), nullptr) << "the device left the engine";

    // Without an engine nothing resolves.
    kavel::AudioOutputConfiguration loose;
    loose.deviceIdentifier.set(new kavel::StringDeviceIdentifier("Null Audio", "Null Audio"), false);
    kavel::Device* resolvedWithoutEngine = nullAudio;
    std::thread plain([&] { resolvedWithoutEngine = loose.resolveDevice(); });
    plain.join();
    EXPECT_EQ(resolvedWithoutEngine, nullptr);
    EXPECT_EQ(loose.devicePointer.get(), nullptr);
}

TEST_F(DeviceConfigurations, RecordedVariablesFollowWritableEditsOfTheLiveDeviceOnly)
{
    kavel::ControlInputConfiguration* configuration = addControlInput("Pad", "Settings", "A");
    auto* device = addDevice<SettingsTestDevice>("Settings", "A");
    ASSERT_EQ(configuration->devicePointer.get(), device);

    device->gain.setValue(0.75);
    EXPECT_EQ(recorded(*configuration), parse("{mute = False, gain = 0.75, inverted = False}")->toText());
    device->mute.setValue(true);
    EXPECT_EQ(recorded(*configuration), parse("{mute = True, gain = 0.75, inverted = False}")->toText());

    const qix::StatePtr before = configuration->deviceVariables.getState();
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
    };
    const Edit readOnlyEdits[] = {
        {"firmware", [&] { device->firmware.setValue("2.0"); }},
        {"status", [&] { device->setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::warning}, "hot")); }},
        {"initialized", [&] { device->initialized.setValue(true); }},
    };
    for (const Edit& edit : readOnlyEdits)
    {
        edit.apply();
        EXPECT_EQ(configuration->deviceVariables.getState(), before) << edit.what;
    }

    // Another device of the engine is not followed.
    auto* other = addDevice<SettingsTestDevice>("Settings", "B");
    other->gain.setValue(0.1);
    EXPECT_EQ(configuration->deviceVariables.getState(), before);
}

TEST_F(DeviceConfigurations, DefaultsAreStoredBeforeTheFirstApplyWhichThenWarnsNothing)
{
    kavel::ControlInputConfiguration* configuration = addControlInput("Pad", "Settings", "A");
    auto* device = addDevice<SettingsTestDevice>("Settings", "A");
    device->gain.setValue(0.9, false);
    device->firmware.setValue("3.1", false);

    EXPECT_TRUE(configuration->needsDefaultDeviceVariables(*device));
    configuration->storeDefaultDeviceVariables(*device);
    EXPECT_FALSE(configuration->needsDefaultDeviceVariables(*device));
    EXPECT_EQ(recorded(*configuration),
              parse("{mute = False, gain = 0.5, inverted = False, firmware = \"1.0\"}")->toText());

    juce::String report;
    qix::ToStringExecutionContext context(&report);
    EXPECT_TRUE(configuration->applyDeviceVariables(*device, context));
    EXPECT_EQ(report, "");
    EXPECT_DOUBLE_EQ(device->gain.getValue(), 0.5);
    EXPECT_EQ(device->firmware.getValue(), "3.1") << "what the device reports stays";

    // A device with no variables of its own needs nothing and takes nothing.
    auto* plain = addDevice<devicetest::TestDevice>("Plain", "A");
    kavel::ControlInputConfiguration* plainInput = addControlInput("Plain", "Plain", "A");
    EXPECT_FALSE(plainInput->needsDefaultDeviceVariables(*plain));
    EXPECT_TRUE(plainInput->applyDeviceVariables(*plain, context));
    EXPECT_EQ(report, "");
}

TEST_F(DeviceConfigurations, RecordedEntriesApplyToWritableVariablesOnly)
{
    struct Case
    {
        const char* name;
        const char* recordedText;
        bool answer;
        const char* warning; // "" for none
        double gain;
        bool inverted;
    };
    const Case cases[] = {
        {"every entry known", "{gain = 0.25, inverted = True}", true, "", 0.25, true},
        {"a name the device lacks", "{gain = 0.25, colour = 3, inverted = True}", false,
         "Unknown variable colour in ControlInputConfiguration", 0.25, true},
        {"read-only entries", "{firmware = \"9.9\", initialized = True, status = {state = 2}, gain = 0.3}", true, "",
         0.3, false},
        {"an identifier entry",
         "{identifier = 'StringDeviceIdentifier {factory = \"Other\", value = \"Z\"}, inverted = True}", true, "", 0.5,
         true},
        {"nothing recorded", "{}", true, "", 0.5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->configuration.controlInputs.clear(true);
        engine->devices.clear(true);
        kavel::ControlInputConfiguration* configuration = addControlInput("Pad", "Settings", "A");
        auto* device = addDevice<SettingsTestDevice>("Settings", "A");
        configuration->deviceVariables.setState(parse(c.recordedText), true);

        juce::String report;
        qix::ToStringExecutionContext context(&report);
        EXPECT_EQ(configuration->applyDeviceVariables(*device, context), c.answer);
        if (juce::String(c.warning).isEmpty())
            EXPECT_EQ(report, "");
        else
            EXPECT_TRUE(report.contains(c.warning)) << report;
        EXPECT_DOUBLE_EQ(device->gain.getValue(), c.gain);
        EXPECT_EQ(device->inverted.getValue(), c.inverted);
        EXPECT_EQ(device->firmware.getValue(), "1.0");
        EXPECT_FALSE(device->isInitialized());
        EXPECT_EQ(device->getIdentifier()->toString(), "A");
        EXPECT_EQ(device->getIdentifier()->getFactoryName(), "Settings");
    }
}

TEST_F(DeviceConfigurations, AnAudioDeviceKeepsWhatItReportsAcrossTheFirstStoreAndApply)
{
    kavel::AudioOutputConfiguration& output = engine->configuration.audioOutput;
    output.deviceIdentifier.set(new kavel::StringDeviceIdentifier("Stereo Audio", "Stereo Audio"), true);
    auto* device = addDevice<HardwareAudioTestDevice>("Stereo Audio", "Stereo Audio");
    ASSERT_EQ(output.resolveDevice(), device);

    ASSERT_TRUE(output.needsDefaultDeviceVariables(*device));
    output.storeDefaultDeviceVariables(*device);
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    EXPECT_TRUE(output.applyDeviceVariables(*device, context));
    EXPECT_EQ(report, "");

    ASSERT_EQ(device->availableBufferSizes.size(), 2);
    EXPECT_EQ(device->availableBufferSizes[1]->getValue(), 512);
    ASSERT_EQ(device->outputChannels.size(), 2);
    EXPECT_EQ(device->outputChannels[0]->getName(), "Left");
    EXPECT_EQ(device->outputChannels[1]->getName(), "Right");
    EXPECT_EQ(device->bufferSize.getValue(), "") << "the writable size takes the recorded default";
}

TEST_F(DeviceConfigurations, OnlyVideoOutputsLoadUnknownNamesQuietly)
{
    struct Case
    {
        const char* className;
        bool warns;
    };
    for (const Case& c : {Case{"VideoOutputDeviceConfiguration", false}, Case{"ControlInputConfiguration", true},
                          Case{"AudioOutputConfiguration", true}})
    {
        SCOPED_TRACE(c.className);
        const qix::Ref<kavel::DeviceConfiguration> made(
            dynamic_cast<kavel::DeviceConfiguration*>(qix::findClass(c.className)->createObject()));
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        made->loadFromState(context, *parse("{name = \"Main\", legacyFit = 3}"));
        EXPECT_EQ(made->getName(), "Main");
        EXPECT_EQ(report.contains("Unknown variable legacyFit in " + juce::String(c.className)), c.warns) << report;
    }
}

TEST_F(DeviceConfigurations, InputVectorsFindByNameAndPassEditsOn)
{
    kavel::EngineConfiguration& configuration = engine->configuration;
    auto* first = addControlInput("Keys", "Null Control", "Keys");
    addControlInput("Pad", "Null Control", "Pad");
    addControlInput("Keys", "Null Control", "Keys 2");
    EXPECT_EQ(configuration.controlInputs.findByName("Keys"), first);
    EXPECT_EQ(configuration.controlInputs.findByName("keys"), nullptr);
    EXPECT_EQ(configuration.controlInputs.getNames(), juce::StringArray("Keys", "Pad", "Keys"));

    auto* clock = new kavel::ClockInputConfiguration();
    configuration.clockInputs.append(clock, true);
    EXPECT_EQ(configuration.clockInputs.findByName("Clock Input"), clock);
    EXPECT_EQ(configuration.clockInputs.getNames(), juce::StringArray("Clock Input"));
    EXPECT_EQ(kavel::findDeviceConfigurationByName(configuration.network, "Clock Input"), nullptr);

    for (kavel::DeviceConfiguration* edited :
         {static_cast<kavel::DeviceConfiguration*>(first), static_cast<kavel::DeviceConfiguration*>(clock)})
    {
        DeviceConfigurationChangeCounter counter(configuration);
        edited->setName("Renamed", true);
        EXPECT_GT(counter.count, 0) << edited->getClassName();
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
