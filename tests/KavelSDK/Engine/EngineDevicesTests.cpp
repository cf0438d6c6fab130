#include "KavelSDK/Engine/EngineDevicesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginedevicestest::callLog;
using enginedevicestest::DevicesTestAudioDevice;
using enginedevicestest::DevicesTestVideoOutputDevice;
using EngineDevices = enginedevicestest::EngineDevicesTest;

juce::String engineDevicesFactoryFriendlyName(const char* factoryName)
{
    const kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName(factoryName);
    return factory != nullptr ? factory->getFriendlyName() : juce::String("<no factory>");
}

TEST_F(EngineDevices, PlayerConfigurationCreatesBothDevicesWithTheirSettings)
{
    fillAsPlayer();
    apply();

    ASSERT_EQ(engine->devices.size(), 3);
    auto* audio = dynamic_cast<DevicesTestAudioDevice*>(configuration().audioOutput.devicePointer.get());
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(configuration().builtinVideoOutputs.size(), 1);
    kavel::VideoOutputDeviceConfiguration* tarn = configuration().builtinVideoOutputs.getElement(0);
    EXPECT_EQ(tarn->getName(), "Tarn Output");
    auto* video = dynamic_cast<DevicesTestVideoOutputDevice*>(tarn->devicePointer.get());
    ASSERT_NE(video, nullptr);

    // Created in the configuration's order, each inside its own scope.
    EXPECT_EQ(contextLines.joinIntoString("|"),
              "enter Creating device Test Screen|leave|enter Creating device Silent Audio|leave|enter Creating "
              "device Test Speakers|leave");
    EXPECT_TRUE(audio->isInitialized());
    EXPECT_TRUE(video->isInitialized());
    EXPECT_EQ(callLog().joinIntoString("|"), "initialize Test Screen|initialize Silent Audio|initialize Test Speakers");

    // The stored settings went into the audio device; "Out C" of the
    // configuration's channels is one the device lacks.
    EXPECT_EQ(audio->bufferSize.getValue(), "1024");
    EXPECT_EQ(audio->sampleRate.getValue(), "44100");
    EXPECT_EQ(audio->samplesBlockSize.getValue(), 1024);
    EXPECT_EQ(configuration().audioOutput.channels.getStringArray().joinIntoString(","), "Out L,Out C,Out R");
    EXPECT_EQ(audio->activeOutputs, (std::vector<int>{0, 1}));
    EXPECT_TRUE(audio->activeInputs.empty());

    // The video output had no settings: its defaults were recorded.
    const qix::StatePtr& recorded = tarn->deviceVariables.getState();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->getKind(), qix::State::Kind::Variables);
    EXPECT_FALSE(engine->engineDevices.devicesNeedApplying);
}

TEST_F(EngineDevices, AudioInputSelectsItsNamedInputChannels)
{
    configuration().audioInput.deviceIdentifier.set(identifier("Devices Test Audio", "Test Speakers"), true);
    EXPECT_EQ(configuration().audioInput.channels.getStringArray().joinIntoString(","), "In 1,In 2");
    apply();
    auto* audio = dynamic_cast<DevicesTestAudioDevice*>(configuration().audioInput.devicePointer.get());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->activeInputs, (std::vector<int>{0, 1}));
    EXPECT_TRUE(audio->activeOutputs.empty());
}

TEST_F(EngineDevices, CreationErrorsRepeatAtEveryApplicationAndSpareTheOthers)
{
    const struct
    {
        const char* factory;
        juce::String error;
    } cases[] = {
        {"Devices Test Missing", "Devices of type Devices Test Missing are unavailable"},
        {"Devices Test Refusing",
         "Could not create device " + engineDevicesFactoryFriendlyName("Devices Test Refusing")},
    };
    fillAsPlayer();
    apply();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factory);
        kavel::ControlInputConfiguration* failing =
            addConfiguration(configuration().controlInputs, "Failing", identifier(c.factory, "Unit 1"));
        for (int application = 0; application < 2; ++application)
        {
            contextLines.clear();
            apply();
            EXPECT_EQ(contextLines.joinIntoString("|"), "enter Creating device Unit 1|error " + c.error + "|leave")
                << application;
            EXPECT_EQ(failing->devicePointer.get(), nullptr);
            EXPECT_NE(configuration().audioOutput.devicePointer.get(), nullptr);
            EXPECT_EQ(engine->devices.size(), 3);
        }
        configuration().controlInputs.clear(true);
    }
}

TEST_F(EngineDevices, ApplyingAgainWithoutEditsChangesNothing)
{
    fillAsPlayer();
    apply();
    const std::vector<qix::Object*> before = engine->devices.getElements();
    const uint64_t listChanges = engine->devices.getNumChanges();
    contextLines.clear();
    callLog().clear();

    apply();

    EXPECT_EQ(engine->devices.getElements(), before);
    EXPECT_EQ(engine->devices.getNumChanges(), listChanges);
    EXPECT_TRUE(contextLines.isEmpty()) << contextLines.joinIntoString("|");
    EXPECT_TRUE(callLog().isEmpty()) << callLog().joinIntoString("|");
}

TEST_F(EngineDevices, ApplicationThatChangesTheListNotifiesItOnce)
{
    fillAsPlayer();
    const uint64_t listChanges = engine->devices.getNumChanges();
    apply();
    EXPECT_EQ(engine->devices.getNumChanges(), listChanges + 1);
}

TEST_F(EngineDevices, DevicesNoConfigurationNamesAreDeletedInsideAScope)
{
    fillAsPlayer();
    apply();
    // A device of no configuration, and one without identifier.
    auto* stray = new DevicesTestVideoOutputDevice(kavel::StringDeviceIdentifier("Devices Test Video Output", "Stray"));
    engine->devices.append(stray, true);
    stray->callInitialize();
    auto* anonymous = new DevicesTestVideoOutputDevice();
    engine->devices.append(anonymous, true);
    const juce::String anonymousName = anonymous->getFriendlyName();
    configuration().builtinVideoOutputs.clear(true);
    contextLines.clear();
    callLog().clear();

    apply();

    EXPECT_EQ(contextLines.joinIntoString("|"),
              "enter Deleting device Test Screen|leave|enter Deleting device Stray|leave|enter Deleting device "
                  + anonymousName + "|leave");
    EXPECT_EQ(callLog().joinIntoString("|"), "deinitialize Test Screen|deinitialize Stray");
    ASSERT_EQ(engine->devices.size(), 2);
    EXPECT_EQ(engine->devices.getElement(1), configuration().audioOutput.devicePointer.get());
}

TEST_F(EngineDevices, EditedIdentifierReplacesTheDevice)
{
    fillAsPlayer();
    apply();
    kavel::VideoOutputDeviceConfiguration* tarn = configuration().builtinVideoOutputs.getElement(0);
    tarn->deviceIdentifier.set(identifier("Devices Test Video Output", "Second Output"), true);
    EXPECT_EQ(tarn->devicePointer.get(), nullptr);
    contextLines.clear();

    apply();

    EXPECT_EQ(contextLines.joinIntoString("|"),
              "enter Deleting device Test Screen|leave|enter Creating device Second Output|leave");
    ASSERT_NE(tarn->devicePointer.get(), nullptr);
    EXPECT_EQ(tarn->devicePointer.get()->getFriendlyName(), "Second Output");
}

TEST_F(EngineDevices, DeinitializeAllTakesDownDevicesThenFactories)
{
    fillAsPlayer();
    apply();
    callLog().clear();
    const uint64_t listChanges = engine->devices.getNumChanges();

    engine->engineDevices.deinitializeAll();

    EXPECT_TRUE(engine->devices.isEmpty());
    EXPECT_EQ(engine->devices.getNumChanges(), listChanges + 1);
    EXPECT_EQ(configuration().audioOutput.devicePointer.get(), nullptr);
    ASSERT_GE(callLog().size(), 4);
    EXPECT_EQ(callLog()[0], "deinitialize Test Screen");
    EXPECT_EQ(callLog()[1], "deinitialize Silent Audio");
    EXPECT_EQ(callLog()[2], "deinitialize Test Speakers");
    // Every test factory after the devices, whatever their order.
    for (int i = 3; i < callLog().size(); ++i)
        EXPECT_TRUE(callLog()[i].startsWith("deinitialize factory ")) << callLog()[i];
    EXPECT_TRUE(callLog().contains("deinitialize factory Devices Test Audio"));
    EXPECT_TRUE(callLog().contains("deinitialize factory Devices Test Video Output"));
}

TEST_F(EngineDevices, OnlyDeviceConfigurationEditsMarkTheDevicesForApplying)
{
    fillAsPlayer();
    apply();
    const struct
    {
        const char* edit;
        std::function<void(kavel::EngineConfiguration&)> make;
        bool marks;
    } cases[] = {
        {"audio output settings",
         [](kavel::EngineConfiguration& c) { c.audioOutput.deviceVariables.setState(nullptr, true); }, true},
        {"audio output identifier",
         [](kavel::EngineConfiguration& c) {
             c.audioOutput.deviceIdentifier.set(new kavel::StringDeviceIdentifier("Devices Test Audio", "Other"), true);
         },
         true},
        {"control input added",
         [](kavel::EngineConfiguration& c) { c.controlInputs.append(new kavel::ControlInputConfiguration(), true); },
         true},
        {"built-in output removed", [](kavel::EngineConfiguration& c) { c.builtinVideoOutputs.clear(true); }, true},
        {"general setting", [](kavel::EngineConfiguration& c) { c.general.onAir.setValue(false, true); }, false},
        {"graphics context setting",
         [](kavel::EngineConfiguration& c) {
             c.general.graphicsContextConfiguration.useShaderCache.setValue(true, true);
         },
         false},
        {"window edited",
         [](kavel::EngineConfiguration& c) { c.graphicsWindows.getElement(0)->setName("Renamed", true); }, false},
        {"window added",
         [](kavel::EngineConfiguration& c) {
             c.graphicsWindows.append(new graphics::GraphicsWindowConfiguration(), true);
         },
         false},
    };
    for (const auto& c : cases)
    {
        engine->engineDevices.devicesNeedApplying = false;
        c.make(configuration());
        EXPECT_EQ(engine->engineDevices.devicesNeedApplying, c.marks) << c.edit;
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
