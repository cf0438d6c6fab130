#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Device/DeviceTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Device/ADSREnvelope.h>
#include <KavelSDK/Device/AudioDeviceInformation.h>
#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using DeviceLibrary = devicetest::DeviceTest;

// The module's whole catalogue, in catalogue order.
const sdktest::CatalogueRow deviceRows[] = {{"VideoSignalMode", "Enumeration"},
                                            {"VideoSignalMonitor", "Object"},
                                            {"DeviceIdentifier", "Object", true},
                                            {"StringDeviceIdentifier", "DeviceIdentifier"},
                                            {"NetworkAddressDeviceIdentifier", "DeviceIdentifier"},
                                            {"PositiveIntegerDeviceIdentifier", "DeviceIdentifier"},
                                            {"BoardAndChannelDeviceIdentifier", "DeviceIdentifier"},
                                            {"Device", "Model", true},
                                            {"DeviceFactory", "Object", true},
                                            {"SingleDeviceFactory", "DeviceFactory", true},
                                            {"PPMVuMeter", "Object"},
                                            {"AudioDeviceInformation", "Object"},
                                            {"AudioDeviceChannel", "NameableObject"},
                                            {"AudioDeviceBufferSize", "ConfigurableString"},
                                            {"AudioDeviceSampleRate", "ConfigurableString"},
                                            {"AudioDevice", "Device", true},
                                            {"VideoInputDevice", "Device", true},
                                            {"Pixel2dBufferVideoInputDevice", "VideoInputDevice", true},
                                            {"VideoOutputDevice", "Device", true},
                                            {"ControlInputChoice", "ConfigurableString"},
                                            {"ControllerIdentifier", "Object", true},
                                            {"DmxControllerIdentifier", "ControllerIdentifier"},
                                            {"ArtNetControllerIdentifier", "DmxControllerIdentifier"},
                                            {"ArtNetUniverseIdentifier", "ControllerIdentifier"},
                                            {"ControlDevice", "Device", true},
                                            {"ControlEvent", "Object"},
                                            {"ArtNetControlDevice", "ControlDevice", true},
                                            {"NetworkDevice", "Device", true},
                                            {"ClockDevice", "Device", true},
                                            {"ADSREnvelope", "Object"},
                                            {"ADSRState", "Enumeration"},
                                            {"MidiNote", "StringWithChoices"},
                                            {"MidiNoteRange", "Object"},
                                            {"MidiControlDevice", "ControlDevice", true},
                                            {"MidiMessageKind", "Enumeration"},
                                            {"MidiControllerIdentifier", "ControllerIdentifier"},
                                            {"MidiFilesControlDevice", "MidiControlDevice"},
                                            {"DeviceConfiguration", "NameableObject", true},
                                            {"AudioDeviceConfiguration", "DeviceConfiguration", true},
                                            {"AudioInputConfiguration", "AudioDeviceConfiguration"},
                                            {"AudioInputChannelChoice", "ConfigurableString"},
                                            {"AudioOutputConfiguration", "AudioDeviceConfiguration"},
                                            {"ControlInputConfiguration", "DeviceConfiguration"},
                                            {"ControlInputsConfiguration", "OwnedVector(ControlInputConfiguration)"},
                                            {"VideoInputDeviceConfiguration", "DeviceConfiguration"},
                                            {"VideoInputDeviceChoice", "ConfigurableString"},
                                            {"VideoOutputDeviceConfiguration", "DeviceConfiguration"},
                                            {"VideoOutputDeviceChoice", "ConfigurableString"},
                                            {"GraphicsWindowChoice", "ConfigurableString"},
                                            {"ClockInputConfiguration", "DeviceConfiguration"},
                                            {"ClockInputsConfiguration", "OwnedVector(ClockInputConfiguration)"},
                                            {"ClockInputChoice", "ConfigurableString"},
                                            {"NetworkDeviceConfiguration", "DeviceConfiguration"}};

qix::Library* deviceLibrary()
{
    return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Device");
}

TEST_F(DeviceLibrary, DeclaresItsRowsInCatalogueOrderEachOnItsBase)
{
    qix::Library* library = deviceLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Device");
    sdktest::expectCatalogueRows(*library, deviceRows);
    EXPECT_EQ(std::size(deviceRows), 53u);
    EXPECT_EQ(std::count_if(std::begin(deviceRows), std::end(deviceRows),
                            [](const sdktest::CatalogueRow& row) { return row.abstract; }),
              16);
    EXPECT_EQ(kavel::Device::getStaticClass(), qix::findClass("Device"));
    EXPECT_EQ(kavel::VideoSignalMode::getStaticClass(), qix::findClass("VideoSignalMode"));
    EXPECT_EQ(kavel::MidiControllerIdentifier::getStaticClass(), qix::findClass("MidiControllerIdentifier"));
}

TEST_F(DeviceLibrary, EveryClassMatchesItsDeclaration)
{
    const qix::Library* library = deviceLibrary();
    ASSERT_NE(library, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}

struct MemberTableCase
{
    const char* className;
    const char* firstOwnAfter; // the base whose members come first, or none
    std::vector<sdktest::MemberRow> members;
};

TEST_F(DeviceLibrary, ClassesDeclareTheirMembersInOrderWithTheirFlags)
{
    const MemberTableCase cases[] = {
        {"Device",
         nullptr,
         {{"identifier", "OwnedPointer(DeviceIdentifier)", true},
          {"initialized", "Boolean", true},
          {"status", "SuccessStatus", true},
          {"mute", "Boolean"}}},
        {"NetworkDevice", "Device", {{"connected", "Boolean", true}}},
        {"ClockDevice",
         "Device",
         {{"time", "Seconds", true}, {"playing", "Boolean", true}, {"timeBase", "Rational", true}}},
        {"VideoOutputDevice",
         "Device",
         {{"signalMonitor", "VideoSignalMonitor"},
          {"fitMode", "FitMode"},
          {"fitPosition", "Canvas2dPosition"},
          {"resolution", "ImageResolution"}}},
        {"VideoSignalMonitor",
         nullptr,
         {{"signalMode", "VideoSignalMode"},
          {"freeze", "Boolean"},
          {"testPattern", "OwnedPointer(LayerGenerator)", true}}},
        {"AudioDeviceInformation", nullptr, {{"inputChannels", "StringVector"}, {"outputChannels", "StringVector"}}},
        {"ADSREnvelope",
         nullptr,
         {{"attack", "Seconds"}, {"decay", "Seconds"}, {"sustainLevel", "PositiveReal"}, {"release", "Seconds"}}},
        {"MidiNoteRange", nullptr, {{"from", "StringWithChoices"}, {"to", "StringWithChoices"}}},
        {"DeviceIdentifier", nullptr, {{"factory", "String"}}},
        {"StringDeviceIdentifier", "DeviceIdentifier", {{"value", "String"}}},
        {"NetworkAddressDeviceIdentifier", "DeviceIdentifier", {{"value", "NetworkAddress"}}},
        {"PositiveIntegerDeviceIdentifier", "DeviceIdentifier", {{"value", "PositiveInteger"}}},
        {"BoardAndChannelDeviceIdentifier",
         "DeviceIdentifier",
         {{"board", "PositiveInteger"}, {"channel", "PositiveInteger"}}},
        {"ControllerIdentifier", nullptr, {{"deviceChoice", "ControlInputChoice"}}},
        {"MidiControllerIdentifier",
         "ControllerIdentifier",
         {{"kind", "MidiMessageKind"}, {"channel", "PositiveInteger"}, {"controller", "PositiveInteger"}}},
        {"DmxControllerIdentifier", "ControllerIdentifier", {{"channel", "PositiveInteger9Bits"}}},
        {"ArtNetControllerIdentifier",
         "DmxControllerIdentifier",
         {{"network", "PositiveInteger8Bits"}, {"universe", "PositiveInteger8Bits"}}},
        {"ArtNetUniverseIdentifier",
         "ControllerIdentifier",
         {{"network", "PositiveInteger8Bits"}, {"universe", "PositiveInteger8Bits"}}},
        {"PPMVuMeter", nullptr, {{"intensity", "Decibel", true}, {"clipping", "Boolean"}}},
        {"AudioDeviceChannel",
         "NameableObject",
         {{"vuMeter", "PPMVuMeter"}, {"waveform", "SampledRealFunction"}, {"spectrum", "SampledRealFunction"}}},
        {"AudioDevice",
         "Device",
         {{"bufferSize", "AudioDeviceBufferSize"},
          {"availableBufferSizes", "OwnedVector(PositiveInteger)", true},
          {"sampleRate", "AudioDeviceSampleRate"},
          {"availableSampleRates", "OwnedVector(Frequency)", true},
          {"computeWaveformAndSpectrum", "Boolean"},
          {"inputChannels", "OwnedVector(AudioDeviceChannel)", true},
          {"outputChannels", "OwnedVector(AudioDeviceChannel)", true},
          {"inputLatencyInSamples", "PositiveInteger", true},
          {"outputLatencyInSamples", "PositiveInteger", true}}},
        {"VideoInputDevice",
         "Device",
         {{"size", "PixelSize", true},
          {"frameCountAndRate", "CountAndRate", true},
          {"frameHistorySize", "PositiveInteger"}}},
        {"ControlDevice",
         "Device",
         {{"messageHistorySize", "PositiveInteger"},
          {"messageCountAndRate", "CountAndRate", true},
          {"lastReceivedMessage", "String", true}}},
        {"ControlEvent",
         nullptr,
         {{"device", "WeakPointer(ControlDevice)"},
          {"controllerIdentifier", "OwnedPointer(ControllerIdentifier)"},
          {"value", "ObjectOwnedPointer"},
          {"timestamp", "Seconds"}}},
        {"AudioDeviceBufferSize", "ConfigurableString", {}},
        {"AudioDeviceSampleRate", "ConfigurableString", {}},
        {"Pixel2dBufferVideoInputDevice", "VideoInputDevice", {}},
        {"ArtNetControlDevice", "ControlDevice", {}},
        {"MidiControlDevice", "ControlDevice", {}},
        {"MidiFilesControlDevice", "ControlDevice", {}},
        {"DeviceFactory", nullptr, {}},
        {"SingleDeviceFactory", nullptr, {}},
        {"MidiNote", "StringWithChoices", {}},
        {"ControlInputChoice", "ConfigurableString", {}},
        {"DeviceConfiguration",
         "NameableObject",
         {{"deviceIdentifier", "OwnedPointer(DeviceIdentifier)"},
          {"devicePointer", "WeakPointer(Device)", true},
          {"deviceVariables", "State"}}},
        {"AudioDeviceConfiguration", "DeviceConfiguration", {{"channels", "StringVector", true}}},
        {"AudioInputConfiguration", "AudioDeviceConfiguration", {}},
        {"AudioOutputConfiguration", "AudioDeviceConfiguration", {}},
        {"ControlInputConfiguration", "DeviceConfiguration", {}},
        {"VideoInputDeviceConfiguration", "DeviceConfiguration", {}},
        {"VideoOutputDeviceConfiguration", "DeviceConfiguration", {}},
        {"ClockInputConfiguration", "DeviceConfiguration", {}},
        {"NetworkDeviceConfiguration", "DeviceConfiguration", {}},
    };
    for (const MemberTableCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        const qix::Class* base = c.firstOwnAfter != nullptr ? qix::findClass(c.firstOwnAfter) : nullptr;
        sdktest::expectMemberRows(qix::findClass(c.className), c.members,
                                  base != nullptr ? base->getNumVariables() : 0);
    }
}

TEST_F(DeviceLibrary, DeclaredDefaultsAndAttributesAreThoseOfTheCatalogue)
{
    const qix::Class* network = qix::findClass("NetworkDevice");
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->getFriendlyName(), "Network Device");
    const auto* connected = network->findVariableDeclaration("connected");
    ASSERT_NE(connected, nullptr);
    ASSERT_NE(connected->attributes.getState("default"), nullptr);
    EXPECT_EQ(connected->attributes.getState("default")->toString(), "False");
    EXPECT_EQ(network->getTextAttribute("friendlyName"), "Network Device");
    EXPECT_NE(qix::findClass("ClockDevice")->getFriendlyName(), "Network Device") << "not inherited by other devices";

    const auto* testPattern = qix::findClass("VideoSignalMonitor")->findVariableDeclaration("testPattern");
    ASSERT_NE(testPattern, nullptr);
    EXPECT_NE(testPattern->attributes.getState("displayInElementTree"), nullptr);

    // A class-made envelope and one built directly hold the same values.
    const qix::Ref<qix::Object> made(qix::findClass("ADSREnvelope")->createObject());
    const kavel::ADSREnvelope built;
    EXPECT_TRUE(made->equals(built));
    EXPECT_DOUBLE_EQ(built.attack.getValue(), 0.05);
    EXPECT_DOUBLE_EQ(built.sustainLevel.getValue(), 0.6);
}

TEST_F(DeviceLibrary, ControlDevicesNameTheirControllerClassAsABareClassName)
{
    const struct
    {
        const char* device;
        const char* controllerClass; // none: the device names none
    } cases[] = {{"ArtNetControlDevice", "ArtNetControllerIdentifier"},
                 {"MidiControlDevice", "MidiControllerIdentifier"},
                 {"MidiFilesControlDevice", "MidiControllerIdentifier"},
                 {"ControlDevice", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.device);
        qix::Class* device = qix::findClass(c.device);
        ASSERT_NE(device, nullptr);
        qix::Class* expected = c.controllerClass != nullptr ? qix::findClass(c.controllerClass) : nullptr;
        EXPECT_EQ(device->getClassAttribute("controllerIdentifier"), expected);
        if (c.controllerClass == nullptr)
            continue;
        ASSERT_NE(expected, nullptr);
        const qix::StatePtr attribute = device->getAttribute("controllerIdentifier");
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->getKind(), qix::State::Kind::ClassExpression) << "a class, not a text";
    }

    // The device asks its own class: the attribute is inherited.
    const qix::Ref<qix::Object> made(qix::findClass("MidiFilesControlDevice")->createObject());
    auto* midiFiles = dynamic_cast<kavel::MidiFilesControlDevice*>(made.get());
    ASSERT_NE(midiFiles, nullptr);
    EXPECT_EQ(midiFiles->getControllerIdentifierClass(), kavel::MidiControllerIdentifier::getStaticClass());
    const qix::Ref<qix::Object> test(qix::findClass("TestControlDevice")->createObject());
    EXPECT_EQ(dynamic_cast<kavel::ControlDevice*>(test.get())->getControllerIdentifierClass(),
              kavel::MidiControllerIdentifier::getStaticClass());
    EXPECT_EQ(qix::findClass("MidiControlDevice")->createObject(), nullptr) << "abstract: not made by name";
}

TEST_F(DeviceLibrary, DevicesMadeByTheirClassHoldTheDeclaredHistorySizes)
{
    const qix::Ref<qix::Object> control(qix::findClass("MidiFilesControlDevice")->createObject());
    auto* midiFiles = dynamic_cast<kavel::MidiFilesControlDevice*>(control.get());
    ASSERT_NE(midiFiles, nullptr);
    EXPECT_EQ(midiFiles->messageHistorySize.getValue(), 256);
    EXPECT_EQ(midiFiles->messageCountAndRate.count.getValue(), 0);
    EXPECT_EQ(midiFiles->lastReceivedMessage.getValue(), "");
    EXPECT_FALSE(midiFiles->sendValue(kavel::MidiControllerIdentifier(0, 1, 7), qix::Integer(3)))
        << "the base refuses every value";

    const auto* frameHistory = kavel::VideoInputDevice::getStaticClass()->findVariableDeclaration("frameHistorySize");
    ASSERT_NE(frameHistory, nullptr);
    ASSERT_NE(frameHistory->attributes.getState("default"), nullptr);
    EXPECT_EQ(frameHistory->attributes.getState("default")->toString(), "256");
}

TEST_F(DeviceLibrary, EnumerationsDefaultToTheirFirstValueAndShowReadableNames)
{
    const struct
    {
        const char* enumeration;
        const char* defaultValue;
        int32_t value;
        const char* displayName;
    } cases[] = {{"VideoSignalMode", "content", 1, "Test Pattern"},
                 {"VideoSignalMode", "content", 3, "White"},
                 {"ADSRState", "noteOff", 0, "Note Off"},
                 {"ADSRState", "noteOff", 4, "Release"},
                 {"MidiMessageKind", "controlChange", 4, "Pitch Bend"},
                 {"MidiMessageKind", "controlChange", 0, "Control Change"}};
    for (const auto& c : cases)
    {
        auto* e = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.enumeration));
        ASSERT_NE(e, nullptr) << c.enumeration;
        const qix::Ref<qix::Object> made(e->createObject());
        ASSERT_NE(made.get(), nullptr) << c.enumeration;
        EXPECT_EQ(made->toString(), c.defaultValue) << c.enumeration;
        EXPECT_EQ(e->getElementDisplayText(e->findElementIndexByValue(c.value)), c.displayName) << c.enumeration;
    }
    EXPECT_EQ(dynamic_cast<qix::EnumerationClass*>(qix::findClass("VideoSignalMode"))->getNumElements(), 4);
    EXPECT_EQ(dynamic_cast<qix::EnumerationClass*>(qix::findClass("ADSRState"))->getNumElements(), 5);
    EXPECT_EQ(dynamic_cast<qix::EnumerationClass*>(qix::findClass("MidiMessageKind"))->getNumElements(), 5);
}

TEST_F(DeviceLibrary, AnIndexPastTheLastMemberGivesTheInstanceOnlyInThisModule)
{
    kavel::NetworkDevice device;
    const qix::Class* network = kavel::NetworkDevice::getStaticClass();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->getVariable(&device, network->getNumVariables()), &device);
    EXPECT_EQ(network->getVariable(&device, network->getNumVariables() + 5), &device);
    EXPECT_EQ(network->getVariable(&device, 4), &device.connected);
    EXPECT_EQ(network->getVariable(&device, 0), &device.identifier) << "base members first";

    // Classes without members of their own, and enumerations, answer the same.
    kavel::ControlInputChoice choice;
    EXPECT_EQ(kavel::ControlInputChoice::getStaticClass()->getVariable(&choice, 0), &choice);
    kavel::ADSRState state;
    EXPECT_EQ(kavel::ADSRState::getStaticClass()->getVariable(&state, 0), &state);

    kavel::ImageResolution resolution;
    const qix::Class* other = kavel::ImageResolution::getStaticClass();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getVariable(&resolution, other->getNumVariables()), nullptr) << "another module answers none";
}

TEST_F(DeviceLibrary, AMonitorMadeByItsClassHasNoTestPatternAndItsDefaultReportsTheUnknownClass)
{
    const qix::Ref<qix::Object> made(qix::findClass("VideoSignalMonitor")->createObject());
    auto* monitor = dynamic_cast<kavel::VideoSignalMonitor*>(made.get());
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->testPattern.isSet());
    EXPECT_EQ(monitor->signalMode.getValue(), kavel::VideoSignalMode::content);

    // Prototypes take their defaults silently; loading the declared default
    // where a report is heard names the class that no module declares yet.
    const auto* declaration = kavel::VideoSignalMonitor::getStaticClass()->findVariableDeclaration("testPattern");
    ASSERT_NE(declaration, nullptr);
    const qix::State* testPatternDefault = declaration->attributes.getState("default");
    ASSERT_NE(testPatternDefault, nullptr);
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    monitor->testPattern.loadFromState(context, *testPatternDefault);
    EXPECT_FALSE(monitor->testPattern.isSet());
    EXPECT_TRUE(report.contains("Could not find class \"TestPatternLayerGenerator\"")) << report;
}

TEST_F(DeviceLibrary, TeardownLeavesNoClassNorRegistryAndAReloadStartsAfresh)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("DeviceTest");
    top.removeSubLibrary("KavelSDKTest");
    for (const sdktest::CatalogueRow& row : deviceRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::Device::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::DeviceFactory::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::SingleDeviceFactory::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::VideoSignalMode::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::MidiControllerIdentifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::StringDeviceIdentifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ControlDevice::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::AudioDevice::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::MidiFilesControlDevice::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::PPMVuMeter::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::DeviceFactories::getInstanceIfExists(), nullptr);

    top.addSubLibrary(new sdktest::SdkModules());
    top.addSubLibrary(new devicetest::DeviceTestLibrary());
    kavel::DeviceFactories* again = kavel::DeviceFactories::getInstanceIfExists();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getSize(), 6);
    for (const char* name : {"Described Test", "Keyboard Test", "Configured Test"})
        EXPECT_NE(again->findByName(name), nullptr) << name;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
