#include "Plugins/Control/Midi/MidiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using MidiPortListing = miditest::MidiPluginTest;

struct ListedDevice
{
    const char* name;
    const char* inName;
    const char* outName;
};

juce::String describe(const kavel::DeviceIdentifier& listed)
{
    const auto& id = dynamic_cast<const kavel::JuceMidiControlDeviceIdentifier&>(listed);
    return id.name.getValue() + " <" + id.inName.getValue() + "|" + id.outName.getValue() + ">";
}

TEST_F(MidiPortListing, PortsOfOneNamePairIntoOneDevice)
{
    struct Case
    {
        const char* what;
        juce::StringArray inputs;
        juce::StringArray outputs;
        std::vector<ListedDevice> devices;
    };
    const Case cases[] = {
        {"a direction word at the end is not one",
         {"Keys In"},
         {"Keys Out"},
         {{"Keys In", "Keys In", ""}, {"Keys Out", "", "Keys Out"}}},
        {"words between spaces go", {"Keys in 1"}, {"Keys out 1"}, {{"Keys 1", "Keys in 1", "Keys out 1"}}},
        {"in any case",
         {"Pad IN 2", "Pad Input 3", "Pad I 4"},
         {"Pad oUt 2", "Pad OUTPUT 3", "Pad o 4"},
         {{"Pad 2", "Pad IN 2", "Pad oUt 2"},
          {"Pad 3", "Pad Input 3", "Pad OUTPUT 3"},
          {"Pad 4", "Pad I 4", "Pad o 4"}}},
        {"short words", {"Deck inp 1"}, {"Deck inp 1"}, {{"Deck 1", "Deck inp 1", "Deck inp 1"}}},
        {"names compare exactly once normalised",
         {"Pad In 2"},
         {"PAD OUTPUT 2"},
         {{"Pad 2", "Pad In 2", ""}, {"PAD 2", "", "PAD OUTPUT 2"}}},
        {"MIDIIN and MIDIOUT go anywhere",
         {"MIDIIN2 (X)"},
         {"MIDIOUT2 (X)"},
         {{"2 (X)", "MIDIIN2 (X)", "MIDIOUT2 (X)"}}},
        {"a slash becomes a dash in the name only", {"A/B"}, {"A/B"}, {{"A-B", "A/B", "A/B"}}},
        {"an input alone", {"Solo In 1"}, {}, {{"Solo 1", "Solo In 1", ""}}},
        {"an output alone", {}, {"Solo Out 1"}, {{"Solo 1", "", "Solo Out 1"}}},
        {"inputs first, then outputs, each in order",
         {"B in 1", "A in 1"},
         {"C out 1", "A out 1"},
         {{"B 1", "B in 1", ""}, {"A 1", "A in 1", "A out 1"}, {"C 1", "", "C out 1"}}},
        {"two identical inputs give one device", {"Twin", "Twin"}, {}, {{"Twin", "Twin", ""}}},
        {"two inputs normalised alike give the first", {"Duo in 1", "Duo input 1"}, {}, {{"Duo 1", "Duo in 1", ""}}},
        {"no port, no device", {}, {}, {}},
    };
    kavel::DeviceFactory* factory = midiFactory();
    ASSERT_NE(factory, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ports->setPorts(c.inputs, c.outputs);
        ASSERT_EQ(factory->getNumDevices(), static_cast<int>(c.devices.size()));
        for (size_t i = 0; i < c.devices.size(); ++i)
        {
            const qix::Ref<kavel::DeviceIdentifier> listed = factory->getDeviceIdentifier(static_cast<int>(i));
            ASSERT_TRUE(listed) << i;
            EXPECT_EQ(describe(*listed),
                      juce::String(c.devices[i].name) + " <" + c.devices[i].inName + "|" + c.devices[i].outName + ">");
            EXPECT_EQ(listed->getFactoryName(), "Juce Midi Control");
            EXPECT_EQ(listed->toString(), c.devices[i].name);
        }
        EXPECT_FALSE(factory->getDeviceIdentifier(static_cast<int>(c.devices.size())));
        EXPECT_FALSE(factory->getDeviceIdentifier(-1));
    }
}

TEST_F(MidiPortListing, NormalisingTakesOutOnlyWholeWords)
{
    const std::pair<const char*, const char*> cases[] = {{"Keys in 1", "Keys 1"},
                                                         {"Keys In", "Keys In"},
                                                         {" in ", " "},
                                                         {"Main input Out 2", "Main 2"},
                                                         {"Link in in 1", "Link in 1"},
                                                         {"Yamaha Inside 1", "Yamaha Inside 1"},
                                                         {"midiin 3", " 3"},
                                                         {"Port o 1", "Port 1"},
                                                         {"", ""}};
    for (const auto& [port, normalised] : cases)
        EXPECT_EQ(kavel::normalizeMidiPortName(port), normalised) << port;
}

TEST_F(MidiPortListing, EveryCallListsThePortsAnew)
{
    kavel::DeviceFactory* factory = midiFactory();
    ASSERT_NE(factory, nullptr);
    ports->setPorts({"Keys in 1"}, {});
    EXPECT_EQ(factory->getNumDevices(), 1);
    ports->setPorts({"Keys in 1", "Pads in 1"}, {"Keys out 1"});
    EXPECT_EQ(factory->getNumDevices(), 2);
    const qix::Ref<kavel::DeviceIdentifier> second = factory->getDeviceIdentifier(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(describe(*second), "Pads 1 <Pads in 1|>");
    ports->setPorts({}, {});
    EXPECT_EQ(factory->getNumDevices(), 0);
    EXPECT_FALSE(factory->getDeviceIdentifier(0));
}

// The framework's own ports; on a machine without a sequencer there are
// none, and nothing fails.
TEST_F(MidiPortListing, TheFrameworksPortsAreListedAsTheFrameworkListsThem)
{
    kavel::setMidiPortProvider(nullptr);
    juce::StringArray inputs, outputs;
    for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices())
        inputs.add(info.name);
    for (const juce::MidiDeviceInfo& info : juce::MidiOutput::getAvailableDevices())
        outputs.add(info.name);
    kavel::DeviceFactory* factory = midiFactory();
    ASSERT_NE(factory, nullptr);
    const auto expected = kavel::listMidiDevices(inputs, outputs);
    ASSERT_EQ(factory->getNumDevices(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(describe(*factory->getDeviceIdentifier(static_cast<int>(i))), describe(*expected[i]));

    const qix::Ref<kavel::JuceMidiControlDevice> device = makeDevice("No such port in", "No such port out");
    ASSERT_TRUE(device);
    device->callInitialize();
    EXPECT_FALSE(device->isInitialized());
    EXPECT_EQ(device->status.message.getValue(), "no i/o");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
