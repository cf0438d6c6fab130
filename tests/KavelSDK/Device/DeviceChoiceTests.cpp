#include "KavelSDK/Device/DeviceTestSupport.h"
#include "KavelSDK/Engine/EngineDevicesTestSupport.h"

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/DeviceChoices.h>

#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// An engine whose configuration names a device of every kind the choices
// list, applied once: control inputs of MIDI and DMX controllers and one of
// an unregistered factory, clock inputs likewise, a video input, an
// additional video output and a network device.
class DeviceChoices : public enginedevicestest::EngineDevicesTest
{
protected:
    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        fillAsPlayer();
        kavel::EngineConfiguration& c = configuration();
        c.audioInput.deviceIdentifier.set(identifier("Devices Test Audio", "Test Speakers"), true);
        addConfiguration(c.controlInputs, "Faders", identifier("Devices Test Midi Control", "Faders Box"));
        addConfiguration(c.controlInputs, "Lights", identifier("Devices Test Dmx Control", "Lights Desk"));
        addConfiguration(c.controlInputs, "Dead", identifier("Devices Test Missing", "Dead Box"));
        addConfiguration(c.clockInputs, "Wall", identifier("Devices Test Clock", "Wall Clock"));
        addConfiguration(c.clockInputs, "Broken", identifier("Devices Test Missing", "Broken Clock"));
        addConfiguration(c.videoInputs, "Camera", identifier("Devices Test Video Input", "Camera 1"));
        addConfiguration(c.additionalVideoOutputs, "Extra", identifier("Devices Test Video Output", "Extra Output"));
        addConfiguration(c.network, "Stage", identifier("Devices Test Network", "Stage PC"));
        apply();
    }

    kavel::Device* deviceOf(const juce::String& identifierValue) const
    {
        for (qix::Object* element : engine->devices.getElements())
            if (auto* device = dynamic_cast<kavel::Device*>(element))
                if (device->getFriendlyName() == identifierValue)
                    return device;
        return nullptr;
    }

    template <class Choice>
    static juce::String choicesOf(const Choice& choice)
    {
        juce::StringArray choices;
        choice.getChoices(choices);
        return choices.joinIntoString("|");
    }

    juce::String midiFilesName() const { return engine->midiFilesControlDevice.getFriendlyName(); }
};

TEST_F(DeviceChoices, ListsFollowTheConfigurationInOrder)
{
    const kavel::GraphicsWindowChoice window;
    EXPECT_EQ(choicesOf(window), "<No Output>|Window");
    const kavel::VideoOutputDeviceChoice output;
    EXPECT_EQ(choicesOf(output), "Tarn Output|Extra|Stage PC|Stage PC - Left|Stage PC - Right");
    const kavel::VideoInputDeviceChoice input;
    EXPECT_EQ(choicesOf(input), "Camera");
    const kavel::ClockInputChoice clock;
    EXPECT_EQ(choicesOf(clock), "Wall|Broken");
    const kavel::AudioInputChannelChoice channel;
    EXPECT_EQ(choicesOf(channel), "In 1|In 2");
}

TEST_F(DeviceChoices, ControlInputsAreFilteredByTheOwningIdentifiersClass)
{
    const kavel::ControlInputChoice alone;
    EXPECT_EQ(choicesOf(alone), midiFilesName() + "|Faders|Lights|Dead");
    const kavel::MidiControllerIdentifier midi;
    EXPECT_EQ(choicesOf(midi.deviceChoice), midiFilesName() + "|Faders");
    const kavel::DmxControllerIdentifier dmx;
    EXPECT_EQ(choicesOf(dmx.deviceChoice), midiFilesName() + "|Lights");
    // Art-Net channels are DMX channels.
    const kavel::ArtNetControllerIdentifier artNet;
    EXPECT_EQ(choicesOf(artNet.deviceChoice), midiFilesName() + "|Lights");
    const kavel::ArtNetUniverseIdentifier universe;
    EXPECT_EQ(choicesOf(universe.deviceChoice), midiFilesName());
}

TEST_F(DeviceChoices, ChosenNamesResolveToTheirDevices)
{
    const struct
    {
        const char* value;
        std::function<kavel::Device*(const juce::String&)> resolve;
        const char* device; // the identifier value of the device, or none
    } cases[] = {
        {"Tarn Output", [](const juce::String& v) { return kavel::VideoOutputDeviceChoice(v).getVideoOutputDevice(); },
         "Test Screen"},
        {"Extra", [](const juce::String& v) { return kavel::VideoOutputDeviceChoice(v).getVideoOutputDevice(); },
         "Extra Output"},
        {"Stage PC", [](const juce::String& v) { return kavel::VideoOutputDeviceChoice(v).getVideoOutputDevice(); },
         nullptr},
        {"Camera", [](const juce::String& v) { return kavel::VideoInputDeviceChoice(v).getVideoInputDevice(); },
         "Camera 1"},
        {"camera", [](const juce::String& v) { return kavel::VideoInputDeviceChoice(v).getVideoInputDevice(); },
         nullptr},
        {"Wall", [](const juce::String& v) { return kavel::ClockInputChoice(v).getClockDevice(); }, "Wall Clock"},
        {"Broken", [](const juce::String& v) { return kavel::ClockInputChoice(v).getClockDevice(); }, nullptr},
        {"Faders", [](const juce::String& v) { return kavel::ControlInputChoice(v).getControlDevice(); }, "Faders Box"},
        {"Dead", [](const juce::String& v) { return kavel::ControlInputChoice(v).getControlDevice(); }, nullptr},
        {"Nope", [](const juce::String& v) { return kavel::ControlInputChoice(v).getControlDevice(); }, nullptr},
    };
    for (const auto& c : cases)
    {
        kavel::Device* expected = c.device != nullptr ? deviceOf(c.device) : nullptr;
        if (c.device != nullptr)
        {
            ASSERT_NE(expected, nullptr) << c.device;
        }
        EXPECT_EQ(c.resolve(c.value), expected) << c.value;
    }
    EXPECT_EQ(kavel::ControlInputChoice(midiFilesName()).getControlDevice(), &engine->midiFilesControlDevice);
}

TEST_F(DeviceChoices, LabelsAndLookupsOfTheChoices)
{
    EXPECT_EQ(kavel::ClockInputChoice().getChoiceLabel(""), "None");
    EXPECT_EQ(kavel::ClockInputChoice().getChoiceLabel("Wall"), "Wall Clock");
    EXPECT_EQ(kavel::ClockInputChoice().getChoiceLabel("Broken"), "");
    EXPECT_EQ(kavel::ClockInputChoice().getChoiceLabel("Nope"), "");

    const struct
    {
        const char* value;
        bool noOutput;
    } windows[] = {{"", true}, {"<No Output>", true}, {"Window", false}, {"<no output>", false}};
    for (const auto& w : windows)
        EXPECT_EQ(kavel::GraphicsWindowChoice(w.value).isNoOutput(), w.noOutput) << w.value;

    const struct
    {
        const char* value;
        bool remote;
    } outputs[] = {{"Stage PC", true}, {"Stage PC - Right", true}, {"Extra", false}, {"Stage PC - Top", false}};
    for (const auto& o : outputs)
        EXPECT_EQ(kavel::VideoOutputDeviceChoice(o.value).isRemoteOutput(), o.remote) << o.value;
    EXPECT_EQ(kavel::VideoOutputDeviceChoice("Extra").getConfiguration(),
              configuration().additionalVideoOutputs.getElement(0));

    const struct
    {
        const char* value;
        int index;
    } channels[] = {{"In 1", 0}, {"In 2", 1}, {"Out L", -1}, {"", -1}};
    for (const auto& ch : channels)
        EXPECT_EQ(kavel::AudioInputChannelChoice(ch.value).getChannelIndex(), ch.index) << ch.value;
}

TEST_F(DeviceChoices, ChecksTellWhyAChoiceFails)
{
    const struct
    {
        const char* value;
        bool valid;
        const char* message;
    } controls[] = {
        {"", false, "Control Input not set"},
        {"Nope", false, "Unknown Control Input Nope"},
        {"faders", false, "Unknown Control Input faders"},
        {"Faders", true, ""},
        // Configured, though its device could not be made.
        {"Dead", true, ""},
    };
    for (const auto& c : controls)
    {
        qix::SuccessStatus status;
        EXPECT_EQ(kavel::ControlInputChoice(c.value).check(status), c.valid) << c.value;
        EXPECT_EQ(status.getMessage(), c.message) << c.value;
    }
    qix::SuccessStatus midiFiles;
    EXPECT_TRUE(kavel::ControlInputChoice(midiFilesName()).check(midiFiles));

    const struct
    {
        const char* value;
        bool required;
        bool valid;
        const char* message;
    } clocks[] = {
        {"Wall", true, true, ""},
        {"Broken", false, false, "Could not find clock device Broken"},
        {"Nope", false, false, "Could not find clock device Nope"},
        {"", true, false, "No configured clock"},
        {"", false, true, ""},
    };
    for (const auto& c : clocks)
    {
        qix::SuccessStatus status;
        EXPECT_EQ(kavel::checkClockDeviceChoice(kavel::ClockInputChoice(c.value), c.required, status), c.valid)
            << c.value;
        EXPECT_EQ(status.getMessage(), c.message) << c.value;
        EXPECT_EQ(status.getState(), c.valid ? int64_t{qix::SuccessState::success} : int64_t{qix::SuccessState::error})
            << c.value;
    }
}

TEST_F(DeviceChoices, ControlInputsFoundByDeviceAndCollected)
{
    kavel::ControlInputsConfiguration& inputs = configuration().controlInputs;
    kavel::Device* faders = deviceOf("Faders Box");
    kavel::Device* lights = deviceOf("Lights Desk");
    ASSERT_NE(faders, nullptr);
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(inputs.findByDeviceUid(faders->getUid()), inputs.findByName("Faders"));
    EXPECT_EQ(inputs.findByDeviceUid(lights->getUid()), inputs.findByName("Lights"));
    EXPECT_EQ(inputs.findByDeviceUid(deviceOf("Wall Clock")->getUid()), nullptr);

    const struct
    {
        const char* name;
        std::vector<kavel::Device*> devices;
    } cases[] = {
        {"", {faders, lights}},
        {"Lights", {lights}},
        {"Dead", {}},
        {"Nope", {}},
    };
    for (const auto& c : cases)
    {
        const std::vector<kavel::ControlDevice*> collected = inputs.collectControlDevices(*engine, c.name);
        EXPECT_EQ(std::vector<kavel::Device*>(collected.begin(), collected.end()), c.devices) << c.name;
    }
}

// Without a running engine every choice is empty and names nothing.
using DeviceChoicesWithoutEngine = devicetest::DeviceTest;

TEST_F(DeviceChoicesWithoutEngine, CheckSaysThereIsNoEngine)
{
    qix::SuccessStatus status;
    EXPECT_FALSE(kavel::ControlInputChoice("Faders").check(status));
    EXPECT_EQ(status.getMessage(), "No Engine");
    juce::StringArray choices;
    kavel::ControlInputChoice().getChoices(choices);
    EXPECT_TRUE(choices.isEmpty());
    EXPECT_EQ(kavel::AudioInputChannelChoice("In 1").getChannelIndex(), -1);
    EXPECT_EQ(kavel::ClockInputChoice("Wall").getClockDevice(), nullptr);
}

using AudioDeviceSettingTexts = devicetest::DeviceTest;

TEST_F(AudioDeviceSettingTexts, NumbersLoadAsTheirTextWithNotification)
{
    const struct
    {
        const char* state;
        const char* bufferSize; // none when the buffer size is not tried
        const char* sampleRate; // likewise
    } cases[] = {
        {"512", "512", nullptr},         {"\"256\"", "256", "256"},       {"48000.0", nullptr, "48000"},
        {"44100.5", nullptr, "44100.5"}, {"\"44100\"", "44100", "44100"},
    };
    for (const auto& c : cases)
    {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, c.state, "setting");
        ASSERT_NE(state, nullptr) << c.state;
        if (c.bufferSize != nullptr)
        {
            kavel::AudioDeviceBufferSize size("64");
            const uint64_t before = size.getNumChanges();
            EXPECT_TRUE(size.loadFromState(context, *state)) << c.state;
            EXPECT_EQ(size.getValue(), c.bufferSize) << c.state;
            EXPECT_GT(size.getNumChanges(), before) << c.state;
        }
        if (c.sampleRate != nullptr)
        {
            kavel::AudioDeviceSampleRate rate("8000");
            const uint64_t before = rate.getNumChanges();
            EXPECT_TRUE(rate.loadFromState(context, *state)) << c.state;
            EXPECT_EQ(rate.getValue(), c.sampleRate) << c.state;
            EXPECT_GT(rate.getNumChanges(), before) << c.state;
        }
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
