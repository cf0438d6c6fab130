#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/Midi/MidiTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using MidiRegistry = miditest::MidiPluginTest;

const sdktest::CatalogueRow midiRows[] = {
    {"JuceMidiControlDeviceIdentifier", "DeviceIdentifier"}, {"JuceMidiControlDevice", "MidiControlDevice"},
    {"JuceMidiControlDeviceFactory", "DeviceFactory"},       {"MidiTimeCodeTimeBase", "Enumeration"},
    {"MidiRythmADSRDeviceLinkSource", "DeviceLinkSource"},   {"MidiNoteASDRDeviceLinkSource", "LinkSource"},
    {"MidiNoteRangeDeviceLinkSource", "LinkSource"},         {"MidiKeyboardFunctionShape", "BufferFunctionShape"}};

TEST_F(MidiRegistry, DeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* library = moduleLibrary("Midi");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Midi");
    EXPECT_EQ(library->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*library, midiRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const sdktest::MemberRow identifierMembers[] = {{"inName", "String"}, {"outName", "String"}, {"name", "String"}};
    sdktest::expectMemberRows(qix::findClass("JuceMidiControlDeviceIdentifier"), identifierMembers,
                              qix::findClass("DeviceIdentifier")->getNumVariables());
    EXPECT_EQ(qix::findClass("JuceMidiControlDevice")->getNumVariables(),
              qix::findClass("MidiControlDevice")->getNumVariables());

    const sdktest::ClassAttributeRow attributes[] = {
        {"MidiRythmADSRDeviceLinkSource", "friendlyName", "\"MIDI Rythm - Attack Decay Sustain Release\""},
        {"MidiRythmADSRDeviceLinkSource", "deprecated", "True"},
        {"MidiRythmADSRDeviceLinkSource", "deprecationMessage",
         "\"This is still experimental, only use if you know what you doing\""},
        {"MidiNoteASDRDeviceLinkSource", "friendlyName", "\"MIDI note - Attack Decay Sustain Release\""},
        {"MidiNoteASDRDeviceLinkSource", "deprecated", "True"},
        {"MidiNoteASDRDeviceLinkSource", "deprecationMessage",
         "\"This is still experimental, only use if you know what you do\""},
        {"MidiNoteRangeDeviceLinkSource", "friendlyName", nullptr},
        {"MidiNoteRangeDeviceLinkSource", "deprecated", "True"},
        {"MidiNoteRangeDeviceLinkSource", "deprecationMessage",
         "\"This is still experimental, only use if you know what you do\""},
        {"MidiKeyboardFunctionShape", "deprecated", nullptr},
    };
    sdktest::expectClassAttributes(attributes);
    const int sourceBase = qix::findClass("DeviceLinkSource")->getNumVariables();
    const sdktest::MemberRow noteMembers[] = {{"value", "Percentage", true},
                                              {"position", "Seconds", true},
                                              {"velocity", "Percentage", true},
                                              {"note", "MidiNote"},
                                              {"midiChannel", "Option(PositiveInteger)"},
                                              {"noteEnvelope", "ADSREnvelope"}};
    sdktest::expectMemberRows(qix::findClass("MidiNoteASDRDeviceLinkSource"), noteMembers, sourceBase);
    const sdktest::MemberRow rythmMembers[] = {{"value", "Percentage", true},
                                               {"position", "Seconds", true},
                                               {"velocity", "Percentage", true},
                                               {"channel", "StrictlyPositiveInteger"},
                                               {"enveloppe", "ADSREnvelope"}};
    sdktest::expectMemberRows(qix::findClass("MidiRythmADSRDeviceLinkSource"), rythmMembers, sourceBase);
    const sdktest::MemberRow rangeMembers[] = {
        {"value", "Percentage", true},           {"hold", "Boolean"},
        {"useNoteVelocity", "Boolean"},          {"includeNotesOutOfRange", "Boolean"},
        {"notesAboveRangeEqualZero", "Boolean"}, {"lowerController", "PositiveInteger"},
        {"higherController", "PositiveInteger"}, {"midiChannel", "Option(PositiveInteger)"}};
    sdktest::expectMemberRows(qix::findClass("MidiNoteRangeDeviceLinkSource"), rangeMembers, sourceBase);
    const sdktest::MemberRow shapeMembers[] = {{"device", "ControlInputChoice"},
                                               {"channel", "StrictlyPositiveInteger"},
                                               {"noteEnvelope", "ADSREnvelope"},
                                               {"reset", "Trigger"},
                                               {"noteRange", "MidiNoteRange"}};
    sdktest::expectMemberRows(qix::findClass("MidiKeyboardFunctionShape"), shapeMembers,
                              qix::findClass("BufferFunctionShape")->getNumVariables());
    const sdktest::MemberAttributeRow defaults[] = {
        {"MidiNoteASDRDeviceLinkSource", "note", "default", "\"C0\""},
        {"MidiRythmADSRDeviceLinkSource", "channel", "maximum", "16"},
        {"MidiKeyboardFunctionShape", "device", "default", "\"Midi Files\""},
        {"MidiKeyboardFunctionShape", "channel", "maximum", "16"},
    };
    sdktest::expectMemberAttributes(defaults);
    // Every source is a device source in code, whatever its declared base.
    for (const char* name : {"MidiNoteASDRDeviceLinkSource", "MidiNoteRangeDeviceLinkSource"})
    {
        const qix::Ref<qix::Object> made(qix::findClass(name)->createObject());
        EXPECT_NE(dynamic_cast<kavel::DeviceLinkSource*>(made.get()), nullptr) << name;
    }

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, midiRows);
    for (const sdktest::CatalogueRow& row : midiRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(MidiRegistry, TheTimeBaseHasItsFourRates)
{
    struct Case
    {
        int value;
        const char* identifier;
        const char* displayName;
    };
    const Case cases[] = {{0, "twentyFourFps", "24 fps"},
                          {1, "twentyFiveFps", "25 fps"},
                          {2, "thirtyFpsFrop", "30 drop"},
                          {3, "thirtyFps", "30 fps"}};
    const auto* enumeration = dynamic_cast<qix::EnumerationClass*>(qix::findClass("MidiTimeCodeTimeBase"));
    ASSERT_NE(enumeration, nullptr);
    EXPECT_EQ(enumeration->getNumElements(), 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        const int index = enumeration->findElementIndexByValue(c.value);
        ASSERT_GE(index, 0);
        EXPECT_EQ(enumeration->getElementName(index), c.identifier);
        EXPECT_EQ(enumeration->getElementAttribute(index, "us-en"), c.displayName);
        kavel::MidiTimeCodeTimeBase value;
        value.setValue(c.value);
        EXPECT_EQ(value.getDisplayText(), c.displayName);
    }
}

TEST_F(MidiRegistry, TheFactoryMakesDevicesOfItsOwnIdentifiersOnly)
{
    kavel::DeviceFactory* factory = midiFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getName(), "Juce Midi Control");
    EXPECT_TRUE(factory->hasDeviceList());
    EXPECT_EQ(factory->getDeviceBaseClass(), qix::findClass("MidiControlDevice"));
    EXPECT_FALSE(factory->createDefaultDeviceIdentifier());
    EXPECT_EQ(factory->getDeviceInformation(0), nullptr);

    EXPECT_FALSE(factory->createDevice(kavel::StringDeviceIdentifier("Juce Midi Control", "Keys")));
    const kavel::JuceMidiControlDeviceIdentifier id("Keys in", "Keys out", "Keys");
    EXPECT_EQ(id.toString(), "Keys");
    EXPECT_EQ(id.getFactoryName(), "Juce Midi Control");
    const qix::Ref<kavel::Device> device = factory->createDevice(id);
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<kavel::JuceMidiControlDevice*>(device.get()), nullptr);
    ASSERT_NE(device->getIdentifier(), nullptr);
    EXPECT_NE(device->getIdentifier(), &id);
    EXPECT_TRUE(device->getIdentifier()->equals(id));
    EXPECT_EQ(device->getFriendlyName(), "Keys");
    EXPECT_FALSE(device->isInitialized());

    auto* midi = dynamic_cast<kavel::MidiControlDevice*>(device.get());
    EXPECT_EQ(midi->getControllerIdentifierClass(), kavel::MidiControllerIdentifier::getStaticClass());
    EXPECT_FALSE(midi->sendValue(kavel::MidiControllerIdentifier(0, 1, 7), qix::PositiveInteger7Bits(3)));
    EXPECT_TRUE(ports->log->take().isEmpty()) << "made, nothing opened";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
