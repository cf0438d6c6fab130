#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Audio/AudioTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Device/AudioDeviceInformation.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using audiotest::AudioPluginTest;
using audiotest::FakeDeviceSpec;
using audiotest::FakeTypeSpec;

class JuceAudioFactory : public AudioPluginTest
{
protected:
    // Inputs A and B, outputs B and C: each device names its channels after
    // itself.
    static FakeTypeSpec typeWithABC()
    {
        FakeTypeSpec type;
        type.typeName = "Fake";
        type.inputNames = {"A", "B"};
        type.outputNames = {"B", "C"};
        for (const char* name : {"A", "B", "C"})
        {
            FakeDeviceSpec device;
            device.inputChannelNames = {juce::String(name) + " in"};
            device.outputChannelNames = {juce::String(name) + " out L", juce::String(name) + " out R"};
            type.devices[name] = device;
        }
        return type;
    }

    static juce::StringArray strings(const qix::StringVector& vector) { return vector.getStringArray(); }
};

TEST_F(JuceAudioFactory, IsNamedJuceAudioAndHasOneInstanceWhenTheLibraryIsLoaded)
{
    kavel::JuceAudioDeviceFactory* f = factory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getName(), "Juce Audio");
    int count = 0;
    auto& factories = kavel::DeviceFactories::getInstance();
    for (int i = 0; i < factories.getSize(); ++i)
        if (dynamic_cast<kavel::JuceAudioDeviceFactory*>(factories.get(i)) != nullptr)
            ++count;
    EXPECT_EQ(count, 1);
}

const sdktest::CatalogueRow audioRows[] = {{"JuceAudioDeviceIdentifier", "DeviceIdentifier"},
                                           {"AudioSpectrumWindow", "Enumeration"},
                                           {"JuceAudioDevice", "AudioDevice"},
                                           {"JuceAudioDeviceFactory", "DeviceFactory"},
                                           {"AudioFunctionShape", "BufferFunctionShape", true},
                                           {"WaveformAudioFunctionShape", "AudioFunctionShape"},
                                           {"SpectrumAudioFunctionShape", "AudioFunctionShape"},
                                           {"AudioSpectrumExtractorMethod", "Enumeration"},
                                           {"AudioSpectrumExtractor", "Object"},
                                           {"AudioSpectrumLinkSource", "LinkSource"},
                                           {"OscillatorSoundTrack", "Renderable"}};

TEST_F(JuceAudioFactory, LibraryDeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* audio = qix::TopLevelLibrary::getInstance().findSubLibrary("Audio");
    ASSERT_NE(audio, nullptr);
    sdktest::expectCatalogueRows(*audio, audioRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*audio);
    EXPECT_EQ(audio->getLocalizedName("us-en"), "Audio device plugin");
    EXPECT_EQ(audio->getLocalizedName("fr-fr"), "");

    EXPECT_EQ(qix::findClass("WaveformAudioFunctionShape")->getFriendlyName(), "Audio Waveform");
    EXPECT_EQ(qix::findClass("SpectrumAudioFunctionShape")->getFriendlyName(), "Audio Spectrum");
    const sdktest::ClassAttributeRow attributes[] = {{"OscillatorSoundTrack", "mainValue", "\"frequency\""},
                                                     {"OscillatorSoundTrack", "secondValue", "\"audioLevel\""},
                                                     {"OscillatorSoundTrack", "friendlyName", nullptr}};
    sdktest::expectClassAttributes(attributes);
    const sdktest::MemberRow shapeMembers[] = {{"outputChannel", "Boolean"}, {"channel", "BoundedPositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("AudioFunctionShape"), shapeMembers,
                              qix::findClass("BufferFunctionShape")->getNumVariables());
    const sdktest::MemberRow sourceMembers[] = {
        {"outputValue", "Percentage", true},   {"outputChannel", "Boolean"},
        {"channel", "BoundedPositiveInteger"}, {"method", "AudioSpectrumExtractorMethod"},
        {"exponent", "PositiveReal"},          {"extractor", "AudioSpectrumExtractor"}};
    sdktest::expectMemberRows(qix::findClass("AudioSpectrumLinkSource"), sourceMembers,
                              qix::findClass("LinkSource")->getNumVariables());
    const sdktest::MemberRow trackMembers[] = {{"frequency", "Frequency"}, {"audioLevel", "Percentage"}};
    sdktest::expectMemberRows(qix::findClass("OscillatorSoundTrack"), trackMembers,
                              qix::findClass("Renderable")->getNumVariables());
    const sdktest::MemberAttributeRow defaults[] = {
        {"OscillatorSoundTrack", "frequency", "default", "440.0"},
        {"OscillatorSoundTrack", "audioLevel", "default", "1.0"},
        {"AudioSpectrumLinkSource", "method", "default", "\"mean\""},
        {"AudioSpectrumLinkSource", "exponent", "default", "1.0"},
        {"AudioFunctionShape", "outputChannel", "default", "False"},
        {"AudioFunctionShape", "channel", "default", "0"},
    };
    sdktest::expectMemberAttributes(defaults);

    endProgram();
    const juce::StringArray order = sdktest::recordDeinitialisation([] {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Audio");
    });
    sdktest::expectDeinitialisedInReverse(order, audioRows);
    for (const sdktest::CatalogueRow& row : audioRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(JuceAudioFactory, EnumeratesInputsThenUnpairedOutputsWithTheirChannelNames)
{
    useFakeTypes({typeWithABC()});
    kavel::JuceAudioDeviceFactory* f = factory();
    juce::String message;
    ASSERT_TRUE(f->initialize(nullptr, message));
    struct Expected
    {
        const char* input;
        const char* output;
        juce::StringArray inputChannels;
        juce::StringArray outputChannels;
    };
    const Expected expected[] = {
        {"A", "", {"A in"}, {}}, {"B", "B", {"B in"}, {"B out L", "B out R"}}, {"", "C", {}, {"C out L", "C out R"}}};
    ASSERT_EQ(f->getNumDevices(), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        qix::Ref<kavel::DeviceIdentifier> id = f->getDeviceIdentifier(i);
        auto* juceId = dynamic_cast<kavel::JuceAudioDeviceIdentifier*>(id.get());
        ASSERT_NE(juceId, nullptr);
        EXPECT_EQ(juceId->getFactoryName(), "Juce Audio");
        EXPECT_EQ(juceId->deviceType.getValue(), "Fake");
        EXPECT_EQ(juceId->inputDeviceName.getValue(), expected[i].input);
        EXPECT_EQ(juceId->outputDeviceName.getValue(), expected[i].output);
        auto* information = dynamic_cast<kavel::AudioDeviceInformation*>(f->getDeviceInformation(i));
        ASSERT_NE(information, nullptr);
        EXPECT_EQ(strings(information->inputChannels), expected[i].inputChannels);
        EXPECT_EQ(strings(information->outputChannels), expected[i].outputChannels);
        // A copy: changing it leaves the entry.
        juceId->inputDeviceName.setValue("changed", false);
        EXPECT_EQ(dynamic_cast<kavel::JuceAudioDeviceIdentifier*>(f->getDeviceIdentifier(i).get())
                      ->inputDeviceName.getValue(),
                  expected[i].input);
    }
    EXPECT_EQ(f->getDeviceInformation(3), nullptr);
    EXPECT_FALSE(f->getDeviceIdentifier(-1));

    f->deinitialize();
    EXPECT_EQ(f->getNumDevices(), 0);
    EXPECT_EQ(f->getDeviceInformation(0), nullptr);
}

TEST_F(JuceAudioFactory, EnumeratesEveryTypeInOrderAndKeepsDevicesWithoutChannels)
{
    FakeTypeSpec second;
    second.typeName = "Other";
    second.outputNames = {"Ghost"}; // creates no device: listed without channels
    useFakeTypes({typeWithABC(), second});
    kavel::JuceAudioDeviceFactory* f = factory();
    juce::String message;
    ASSERT_TRUE(f->initialize(nullptr, message));
    ASSERT_EQ(f->getNumDevices(), 4);
    EXPECT_EQ(f->getDeviceIdentifier(3)->toString(), "Other/Ghost");
    auto* information = dynamic_cast<kavel::AudioDeviceInformation*>(f->getDeviceInformation(3));
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(information->outputChannels.getStringArray().isEmpty());
    EXPECT_TRUE(f->hasDeviceList());
}

TEST_F(JuceAudioFactory, IdentifierTexts)
{
    struct Case
    {
        const char* input;
        const char* output;
        const char* expected;
    };
    const Case cases[] = {
        {"Speakers (USB)", "Speakers (USB)", "Fake/Speakers (USB)"},
        {"Line In (X)", "Line Out (X)", "Fake/Line "},
        {"Mic 1/2", "", "Fake/Mic 1-2"},
        {"", "Out 3/4", "Fake/Out 3-4"},
        {"Mic", "Speakers", "Fake/Mic, Speakers"},
        {"", "", "Fake/"},
        {"Ab", "Abc", "Fake/Ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identifier("Fake", c.input, c.output)->toString(), c.expected) << c.input << " | " << c.output;
}

TEST_F(JuceAudioFactory, DefaultIdentifierNamesTheFirstTypesDefaultOutput)
{
    struct Case
    {
        const char* name;
        FakeTypeSpec type;
        const char* input;
        const char* output;
    };
    FakeTypeSpec empty;
    empty.typeName = "Empty";
    FakeTypeSpec outOfRange = typeWithABC();
    outOfRange.defaultOutputIndex = 5;
    FakeTypeSpec outputOnly = typeWithABC();
    outputOnly.defaultOutputIndex = 1;
    const Case cases[] = {{"paired", typeWithABC(), "B", "B"},
                          {"output only", outputOnly, "", "C"},
                          {"index outside the list", outOfRange, "", ""},
                          {"no devices", empty, "", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeTypeSpec later;
        later.typeName = "Later";
        later.outputNames = {"Never"};
        useFakeTypes({c.type, later});
        qix::Ref<kavel::DeviceIdentifier> id = factory()->createDefaultDeviceIdentifier();
        auto* juceId = dynamic_cast<kavel::JuceAudioDeviceIdentifier*>(id.get());
        ASSERT_NE(juceId, nullptr);
        EXPECT_EQ(juceId->getFactoryName(), "Juce Audio");
        EXPECT_EQ(juceId->deviceType.getValue(), c.type.typeName);
        EXPECT_EQ(juceId->inputDeviceName.getValue(), c.input);
        EXPECT_EQ(juceId->outputDeviceName.getValue(), c.output);
    }
}

TEST_F(JuceAudioFactory, CreatesDevicesOnlyFromItsOwnIdentifiers)
{
    kavel::JuceAudioDeviceFactory* f = factory();
    EXPECT_FALSE(f->createDevice(kavel::StringDeviceIdentifier("Juce Audio", "Duplex")));
    qix::Ref<kavel::Device> device = f->createDevice(*identifier("Fake", "Duplex", "Duplex"));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getFriendlyName(), "Fake/Duplex");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
