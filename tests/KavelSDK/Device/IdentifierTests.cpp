#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/DeviceIdentifier.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using DeviceIdentifiers = sdktest::SdkTest;

// An identifier made through its class, so that its members carry their
// declarations (the one-based channels), then given its values.
template <class T>
qix::Ref<T> makeIdentifierThroughClass(const std::function<void(T&)>& fill = {})
{
    qix::Ref<T> made(dynamic_cast<T*>(T::getStaticClass()->createObject()));
    if (made && fill)
        fill(*made);
    return made;
}

struct TextFormCase
{
    const char* what;
    std::function<qix::Ref<qix::Object>()> make;
    const char* text;
};

qix::Ref<qix::Object> artNetChannel(int network, int universe, int channel)
{
    return qix::Ref<qix::Object>(
        makeIdentifierThroughClass<kavel::ArtNetControllerIdentifier>([=](kavel::ArtNetControllerIdentifier& id) {
            id.network.setValue(network);
            id.universe.setValue(universe);
            id.channel.setValue(channel);
        }).get());
}

TEST_F(DeviceIdentifiers, EveryKindReadsAsItsTextForm)
{
    const TextFormCase cases[] = {
        {"default board and channel",
         [] {
             return qix::Ref<qix::Object>(makeIdentifierThroughClass<kavel::BoardAndChannelDeviceIdentifier>().get());
         },
         "Board 1 - channel 1"},
        {"board 2 channel 4",
         [] {
             return qix::Ref<qix::Object>(makeIdentifierThroughClass<kavel::BoardAndChannelDeviceIdentifier>(
                                              [](kavel::BoardAndChannelDeviceIdentifier& id) {
                                                  id.board.setValue(1);
                                                  id.channel.setValue(3);
                                              })
                                              .get());
         },
         "Board 2 - channel 4"},
        {"default positive integer",
         [] {
             return qix::Ref<qix::Object>(makeIdentifierThroughClass<kavel::PositiveIntegerDeviceIdentifier>().get());
         },
         "id 0"},
        {"positive integer 12",
         [] { return qix::Ref<qix::Object>(new kavel::PositiveIntegerDeviceIdentifier("X", 12)); }, "id 12"},
        {"default network address",
         [] {
             return qix::Ref<qix::Object>(makeIdentifierThroughClass<kavel::NetworkAddressDeviceIdentifier>().get());
         },
         ":1"},
        {"string",
         [] { return qix::Ref<qix::Object>(new kavel::StringDeviceIdentifier("Null Control", "Null Control")); },
         "Null Control"},
        {"string that differs from its factory",
         [] { return qix::Ref<qix::Object>(new kavel::StringDeviceIdentifier("Described Test", "Speakers")); },
         "Speakers"},
        {"default MIDI controller",
         [] { return qix::Ref<qix::Object>(makeIdentifierThroughClass<kavel::MidiControllerIdentifier>().get()); },
         "Channel 0 - Control Change 0"},
        {"MIDI control change",
         [] {
             return qix::Ref<qix::Object>(
                 new kavel::MidiControllerIdentifier(kavel::MidiMessageKind::controlChange, 1, 7));
         },
         "Channel 1 - Control Change 7"},
        {"MIDI pitch bend",
         [] {
             return qix::Ref<qix::Object>(
                 new kavel::MidiControllerIdentifier(kavel::MidiMessageKind::pitchBend, 16, 0));
         },
         "Channel 16 - Pitch Bend 0"},
        {"MIDI note off",
         [] {
             return qix::Ref<qix::Object>(new kavel::MidiControllerIdentifier(kavel::MidiMessageKind::noteOff, 3, 60));
         },
         "Channel 3 - Note Off 60"},
        {"default DMX channel",
         [] { return qix::Ref<qix::Object>(makeIdentifierThroughClass<kavel::DmxControllerIdentifier>().get()); }, "1"},
        {"Art-Net first channel", [] { return artNetChannel(0, 0, 0); }, "1.001"},
        {"Art-Net channel 9", [] { return artNetChannel(0, 0, 8); }, "1.009"},
        {"Art-Net channel 10", [] { return artNetChannel(0, 0, 9); }, "1.010"},
        {"Art-Net channel 99", [] { return artNetChannel(0, 0, 98); }, "1.099"},
        {"Art-Net channel 100", [] { return artNetChannel(0, 0, 99); }, "1.100"},
        {"Art-Net channel 512", [] { return artNetChannel(0, 0, 511); }, "1.512"},
        {"Art-Net second network", [] { return artNetChannel(1, 4, 0); }, "5.001 [Network 2]"},
        {"default Art-Net universe",
         [] { return qix::Ref<qix::Object>(makeIdentifierThroughClass<kavel::ArtNetUniverseIdentifier>().get()); },
         "Universe: 1"},
        {"Art-Net universe of a second network",
         [] {
             return qix::Ref<qix::Object>(
                 makeIdentifierThroughClass<kavel::ArtNetUniverseIdentifier>([](kavel::ArtNetUniverseIdentifier& id) {
                     id.network.setValue(1);
                     id.universe.setValue(2);
                 }).get());
         },
         "Universe: 3 [Network 2]"},
    };
    for (const TextFormCase& c : cases)
    {
        const qix::Ref<qix::Object> id = c.make();
        ASSERT_NE(id.get(), nullptr) << c.what;
        EXPECT_EQ(id->toString(), c.text) << c.what;
        // A device's name is its identifier's text, never its factory.
        if (qix::Object::castTo<kavel::DeviceIdentifier>(id.get()) != nullptr)
        {
            EXPECT_EQ(id->getFriendlyName(), c.text) << c.what;
        }
    }
}

TEST_F(DeviceIdentifiers, ConstructorsWithValuesGiveTheStoredNumbers)
{
    const kavel::ArtNetControllerIdentifier channel(1, 2, 3);
    EXPECT_EQ(channel.network.getValue(), 1);
    EXPECT_EQ(channel.universe.getValue(), 2);
    EXPECT_EQ(channel.channel.getValue(), 3);
    const kavel::ArtNetUniverseIdentifier universe(4, 5);
    EXPECT_EQ(universe.network.getValue(), 4);
    EXPECT_EQ(universe.universe.getValue(), 5);
    EXPECT_EQ(kavel::DmxControllerIdentifier(7).channel.getValue(), 7);
    const kavel::MidiControllerIdentifier midi(kavel::MidiMessageKind::noteOn, 2, 64);
    EXPECT_EQ(midi.kind.getValue(), kavel::MidiMessageKind::noteOn);
    EXPECT_EQ(midi.channel.getValue(), 2);
    EXPECT_EQ(midi.controller.getValue(), 64);
    const kavel::StringDeviceIdentifier text("Null Audio", "Null Input");
    EXPECT_EQ(text.getFactoryName(), "Null Audio");
    EXPECT_EQ(text.value.getValue(), "Null Input");
}

TEST_F(DeviceIdentifiers, ValueClassesFollowTheKindOfController)
{
    const struct
    {
        int64_t kind;
        const char* valueClass;
    } midiCases[] = {{kavel::MidiMessageKind::controlChange, "PositiveInteger7Bits"},
                     {kavel::MidiMessageKind::noteOn, "PositiveInteger7Bits"},
                     {kavel::MidiMessageKind::noteOff, "PositiveInteger7Bits"},
                     {kavel::MidiMessageKind::note, "PositiveInteger7Bits"},
                     {kavel::MidiMessageKind::pitchBend, "PositiveInteger14Bits"}};
    for (const auto& c : midiCases)
    {
        const kavel::MidiControllerIdentifier id(c.kind, 1, 1);
        ASSERT_NE(id.getValueClass(), nullptr) << c.kind;
        EXPECT_EQ(id.getValueClass()->getName(), c.valueClass) << c.kind;
    }
    EXPECT_EQ(kavel::DmxControllerIdentifier().getValueClass()->getName(), "PositiveInteger8Bits");
    EXPECT_EQ(kavel::ArtNetControllerIdentifier().getValueClass()->getName(), "PositiveInteger8Bits");
    ASSERT_NE(kavel::ArtNetUniverseIdentifier().getValueClass(), nullptr);
    EXPECT_EQ(kavel::ArtNetUniverseIdentifier().getValueClass()->getName(), "UInt8Buffer");
}

TEST_F(DeviceIdentifiers, EqualityTakesTheFactoryIntoAccount)
{
    const kavel::StringDeviceIdentifier nullControl("Null Control", "Device");
    const kavel::StringDeviceIdentifier sameAgain("Null Control", "Device");
    const kavel::StringDeviceIdentifier otherFactory("Null Audio", "Device");
    const kavel::StringDeviceIdentifier otherValue("Null Control", "Other");
    EXPECT_TRUE(nullControl.equals(sameAgain));
    EXPECT_FALSE(nullControl.equals(otherFactory)) << "the same value under another factory is another device";
    EXPECT_FALSE(nullControl.equals(otherValue));
    EXPECT_EQ(nullControl.toString(), otherFactory.toString()) << "the factory is not part of the text";

    const qix::Ref<qix::Object> copy(nullControl.clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getClass(), nullControl.getClass());
    EXPECT_TRUE(copy->equals(nullControl));

    // Identifiers of different kinds are never equal, whatever their values.
    const kavel::PositiveIntegerDeviceIdentifier number("Null Control", 0);
    kavel::BoardAndChannelDeviceIdentifier board;
    board.factory.setValue("Null Control");
    EXPECT_FALSE(number.equals(board));
}

TEST_F(DeviceIdentifiers, MatchingIgnoresTheDeviceChoiceButNotTheClass)
{
    kavel::MidiControllerIdentifier first(kavel::MidiMessageKind::controlChange, 1, 7);
    kavel::MidiControllerIdentifier second(kavel::MidiMessageKind::controlChange, 1, 7);
    first.deviceChoice.setValue("Keyboard");
    second.deviceChoice.setValue("MIDI In");
    EXPECT_TRUE(kavel::ControllerIdentifier::matches(first, second));
    EXPECT_FALSE(first.equals(second)) << "equality still sees the choice";
    EXPECT_TRUE(kavel::ControllerIdentifier::matches(first, first));

    const kavel::MidiControllerIdentifier otherController(kavel::MidiMessageKind::controlChange, 1, 8);
    const kavel::MidiControllerIdentifier otherKind(kavel::MidiMessageKind::noteOn, 1, 7);
    EXPECT_FALSE(kavel::ControllerIdentifier::matches(first, otherController));
    EXPECT_FALSE(kavel::ControllerIdentifier::matches(first, otherKind));

    const kavel::DmxControllerIdentifier dmx(3);
    const kavel::ArtNetControllerIdentifier artNet(0, 0, 3);
    EXPECT_FALSE(kavel::ControllerIdentifier::matches(dmx, artNet)) << "one channel, two kinds of controller";
    EXPECT_FALSE(kavel::ControllerIdentifier::matches(artNet, dmx));
    EXPECT_TRUE(kavel::ControllerIdentifier::matches(artNet, kavel::ArtNetControllerIdentifier(0, 0, 3)));
    EXPECT_FALSE(kavel::ControllerIdentifier::matches(artNet, kavel::ArtNetControllerIdentifier(1, 0, 3)));
}

struct LegacyLoadCase
{
    const char* stored;
    int channel;
    int network;
};

TEST_F(DeviceIdentifiers, LegacyMemberNamesLoadIntoTheirNewMembers)
{
    const LegacyLoadCase dmxCases[] = {{"{controller = 5}", 5, 0}, {"{channel = 6}", 6, 0}};
    for (const LegacyLoadCase& c : dmxCases)
    {
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const auto state = qix::State::parse(context, c.stored, "saved");
        ASSERT_NE(state, nullptr) << c.stored;
        const qix::Ref<kavel::DmxControllerIdentifier> id =
            makeIdentifierThroughClass<kavel::DmxControllerIdentifier>();
        EXPECT_TRUE(id->loadFromState(context, *state)) << c.stored;
        EXPECT_EQ(id->channel.getValue(), c.channel) << c.stored;
        EXPECT_EQ(report, "") << c.stored;
    }
    const LegacyLoadCase artNetCases[] = {{"{subNet = 2, controller = 7, universe = 1}", 7, 2},
                                          {"{network = 3, channel = 4}", 4, 3}};
    for (const LegacyLoadCase& c : artNetCases)
    {
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const auto state = qix::State::parse(context, c.stored, "saved");
        ASSERT_NE(state, nullptr) << c.stored;
        const qix::Ref<kavel::ArtNetControllerIdentifier> id =
            makeIdentifierThroughClass<kavel::ArtNetControllerIdentifier>();
        EXPECT_TRUE(id->loadFromState(context, *state)) << c.stored;
        EXPECT_EQ(id->channel.getValue(), c.channel) << c.stored;
        EXPECT_EQ(id->network.getValue(), c.network) << c.stored;
        EXPECT_EQ(report, "") << c.stored;
    }
}

TEST_F(DeviceIdentifiers, AnUnknownSavedNameIsReportedAndTheRestLoads)
{
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const auto state = qix::State::parse(context, "{subNetwork = 2, channel = 9}", "saved");
    ASSERT_NE(state, nullptr);
    const qix::Ref<kavel::ArtNetControllerIdentifier> id =
        makeIdentifierThroughClass<kavel::ArtNetControllerIdentifier>();
    id->loadFromState(context, *state);
    EXPECT_EQ(id->channel.getValue(), 9);
    EXPECT_EQ(id->network.getValue(), 0);
    EXPECT_TRUE(report.contains("Unknown variable subNetwork in ArtNetControllerIdentifier")) << report;
}

TEST_F(DeviceIdentifiers, SavedIdentifiersLoadBackEqual)
{
    const std::function<qix::Ref<qix::Object>()> makers[] = {
        [] { return qix::Ref<qix::Object>(new kavel::StringDeviceIdentifier("Null Audio", "Null Audio")); },
        [] { return qix::Ref<qix::Object>(new kavel::PositiveIntegerDeviceIdentifier("Station", 3)); },
        [] { return artNetChannel(2, 3, 500); },
        [] {
            return qix::Ref<qix::Object>(new kavel::MidiControllerIdentifier(kavel::MidiMessageKind::pitchBend, 4, 0));
        },
    };
    for (const auto& make : makers)
    {
        const qix::Ref<qix::Object> saved = make();
        const qix::StatePtr state = saved->exportToState(false);
        ASSERT_NE(state, nullptr);
        const qix::Ref<qix::Object> loaded(saved->getClass()->createObject());
        EXPECT_TRUE(loaded->loadFromState(program->getExecutionContext(), *state)) << saved->toString();
        EXPECT_TRUE(loaded->equals(*saved)) << saved->toString();
        EXPECT_EQ(loaded->toString(), saved->toString());
    }
}

TEST_F(DeviceIdentifiers, IdentifierMembersRefuseObjectsOfOtherClassesInEveryDeviceClass)
{
    // As saved events and devices come back from documents and configurations:
    // each class loads the state, then shows, names, copies and compares what
    // loaded. The members typed for identifiers refuse the other classes.
    struct Case
    {
        const char* text;
        const char* holder; // the class whose member is refused
    };
    const Case cases[] = {
        {"{controllerIdentifier = => 'PositiveInteger7Bits 127}", "ControlEvent"},
        {"{identifier = => 'ControlEvent {}}", "Device"},
    };
    const qix::Library* module = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Device");
    ASSERT_NE(module, nullptr);
    for (const auto& c : cases)
        for (qix::Class* deviceClass : module->getClasses())
        {
            if (deviceClass->isAbstract())
                continue;
            const juce::String what = deviceClass->getName() + " " + c.text;
            juce::String report;
            qix::ToStringExecutionContext context(&report);
            const qix::StatePtr state = qix::State::parse(context, c.text, {});
            ASSERT_NE(state, nullptr) << c.text;
            const qix::Ref<qix::Object> loaded(deviceClass->createObject());
            ASSERT_NE(loaded.get(), nullptr) << what;
            const bool answered = loaded->loadFromState(context, *state);
            juce::ignoreUnused(loaded->toString(), loaded->getFriendlyName());
            const qix::Ref<qix::Object> copy(loaded->clone());
            ASSERT_NE(copy.get(), nullptr) << what;
            juce::ignoreUnused(copy->equals(*loaded));
            if (deviceClass->getName() == c.holder)
            {
                EXPECT_FALSE(answered) << what;
                EXPECT_TRUE(report.contains("Invalid pointee class")) << what << ": " << report;
            }
        }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
