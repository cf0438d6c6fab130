#include "Plugins/Control/Midi/MidiTestSupport.h"

#include <KavelSDK/Device/MidiControlDevice.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::MidiControllerIdentifier;
using kavel::MidiMessageKind;

// Messages reach the port device from its input and the MIDI-files device
// from the players: both translate them alike.
class MidiIncoming : public miditest::MidiPluginTest
{
protected:
    struct Source
    {
        const char* name;
        std::function<qix::Ref<kavel::MidiControlDevice>(MidiIncoming&)> make;
        std::function<void(kavel::MidiControlDevice&, const juce::MidiMessage&)> deliver;
    };

    static std::vector<Source> sources()
    {
        return {{"port device",
                 [](MidiIncoming& test) {
                     test.ports->setPorts({"Keys in 1"}, {});
                     return qix::Ref<kavel::MidiControlDevice>(makeDevice("Keys in 1", "").get());
                 },
                 [](kavel::MidiControlDevice& device, const juce::MidiMessage& message) {
                     dynamic_cast<kavel::JuceMidiControlDevice&>(device).handleIncomingMidiMessage(nullptr, message);
                 }},
                {"MIDI-files device",
                 [](MidiIncoming&) {
                     const qix::Ref<qix::Object> made(kavel::MidiFilesControlDevice::getStaticClass()->createObject());
                     return qix::Ref<kavel::MidiControlDevice>(dynamic_cast<kavel::MidiControlDevice*>(made.get()));
                 },
                 [](kavel::MidiControlDevice& device, const juce::MidiMessage& message) {
                     dynamic_cast<kavel::MidiFilesControlDevice&>(device).handleMidiMessage(message);
                 }}};
    }

    // A new initialised device of the source, observed by the recorder.
    qix::Ref<kavel::MidiControlDevice> start(const Source& source)
    {
        recorder.stopObservingAll();
        recorder.events.clear();
        qix::Ref<kavel::MidiControlDevice> device = source.make(*this);
        if (!device)
            return device;
        device->callInitialize();
        recorder.observe(device.get());
        return device;
    }

    void nextFrame(kavel::MidiControlDevice& device)
    {
        frame.update(false);
        device.update(frame);
    }

    void TearDown() override
    {
        recorder.stopObservingAll();
        MidiPluginTest::TearDown();
    }

    kavel::FrameInformation frame;
    devicetest::ControlEventRecorder recorder;
};

struct Queued
{
    int64_t kind;
    int channel;
    int controller;
    juce::String value;
};

juce::String identifierText(const Queued& q)
{
    return MidiControllerIdentifier(q.kind, q.channel, q.controller).toString();
}

const juce::String pressed = qix::Boolean(true).toString();
const juce::String released = qix::Boolean(false).toString();

TEST_F(MidiIncoming, NotesControllersAndThePitchWheelBecomeControlValues)
{
    constexpr int64_t note = MidiMessageKind::note;
    constexpr int64_t on = MidiMessageKind::noteOn;
    constexpr int64_t off = MidiMessageKind::noteOff;
    constexpr int64_t cc = MidiMessageKind::controlChange;
    constexpr int64_t bend = MidiMessageKind::pitchBend;
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        std::vector<Queued> queued; // none: the status stays as it was
    };
    const uint8_t cutShort[] = {0x90, 0x3c};
    const Case cases[] = {
        {"note on", juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), {{note, 1, 60, pressed}, {on, 1, 60, "100"}}},
        {"note on at velocity 0",
         juce::MidiMessage::noteOn(5, 61, juce::uint8(0)),
         {{note, 5, 61, released}, {off, 5, 61, "0"}}},
        {"note off", juce::MidiMessage::noteOff(1, 60, juce::uint8(64)), {{note, 1, 60, released}, {off, 1, 60, "64"}}},
        {"controller", juce::MidiMessage::controllerEvent(2, 7, 127), {{cc, 2, 7, "127"}}},
        {"pitch wheel at rest", juce::MidiMessage::pitchWheel(16, 8192), {{bend, 16, 0, "8192"}}},
        {"pitch wheel up", juce::MidiMessage::pitchWheel(3, 16383), {{bend, 3, 0, "16383"}}},
        {"program change", juce::MidiMessage::programChange(1, 5), {}},
        {"channel aftertouch", juce::MidiMessage::channelPressureChange(1, 40), {}},
        {"key aftertouch", juce::MidiMessage::aftertouchChange(1, 60, 40), {}},
        {"system exclusive", juce::MidiMessage::createSysExMessage(cutShort, 2), {}},
        {"clock", juce::MidiMessage::midiClock(), {}},
        {"time code", juce::MidiMessage::quarterFrame(1, 2), {}},
        {"a note cut short", juce::MidiMessage(cutShort, 2), {}},
    };
    for (const Source& source : sources())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(juce::String(source.name) + ": " + c.what);
            const qix::Ref<kavel::MidiControlDevice> device = start(source);
            ASSERT_TRUE(device);
            ASSERT_TRUE(device->isInitialized());
            const juce::String statusBefore = device->status.message.getValue();
            miditest::RecordingMidiCallback first, second;
            device->addMidiInputCallback(&first);
            device->addMidiInputCallback(&second);
            device->addMidiInputCallback(&first);

            source.deliver(*device, c.message);

            const juce::String raw = juce::String::toHexString(c.message.getRawData(), c.message.getRawDataSize());
            EXPECT_EQ(first.received(), juce::StringArray(raw)) << "once, though added twice";
            EXPECT_EQ(second.received(), juce::StringArray(raw));
            const auto pending = device->describePendingMessages();
            ASSERT_EQ(pending.size(), c.queued.size());
            for (size_t i = 0; i < pending.size(); ++i)
            {
                EXPECT_EQ(pending[i].identifier, identifierText(c.queued[i])) << i;
                EXPECT_EQ(pending[i].value, c.queued[i].value) << i;
            }
            nextFrame(*device);
            const juce::String status =
                c.queued.empty() ? statusBefore : identifierText(c.queued.back()) + " = " + c.queued.back().value;
            EXPECT_EQ(device->status.message.getValue(), status);
            EXPECT_EQ(device->status.getState(), int64_t{qix::SuccessState::success});
            EXPECT_EQ(recorder.events.size(), c.queued.size());

            device->removeMidiInputCallback(&first);
            device->removeMidiInputCallback(&second);
            source.deliver(*device, c.message);
            EXPECT_EQ(first.received().size(), 1);
            device->callDeinitialize();
        }
}

TEST_F(MidiIncoming, ANotePressedAndReleasedBetweenTwoFramesGivesThreeEvents)
{
    for (const Source& source : sources())
    {
        SCOPED_TRACE(source.name);
        const qix::Ref<kavel::MidiControlDevice> device = start(source);
        ASSERT_TRUE(device);
        source.deliver(*device, juce::MidiMessage::noteOn(1, 60, juce::uint8(100)));
        source.deliver(*device, juce::MidiMessage::noteOff(1, 60, juce::uint8(64)));
        nextFrame(*device);
        const auto events = devicetest::readControlEvents(recorder);
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].identifier, identifierText({MidiMessageKind::note, 1, 60, {}}));
        EXPECT_EQ(events[0].value, released);
        EXPECT_EQ(events[1].identifier, identifierText({MidiMessageKind::noteOn, 1, 60, {}}));
        EXPECT_EQ(events[1].value, "100");
        EXPECT_EQ(events[2].identifier, identifierText({MidiMessageKind::noteOff, 1, 60, {}}));
        EXPECT_EQ(events[2].value, "64");
        device->callDeinitialize();
    }
}

TEST_F(MidiIncoming, AMutedDeviceDeliversNothingWhileCallbacksStillReceive)
{
    for (const Source& source : sources())
    {
        SCOPED_TRACE(source.name);
        const qix::Ref<kavel::MidiControlDevice> device = start(source);
        ASSERT_TRUE(device);
        miditest::RecordingMidiCallback callback;
        device->addMidiInputCallback(&callback);
        device->mute.setValue(true, true);
        source.deliver(*device, juce::MidiMessage::controllerEvent(1, 7, 64));
        nextFrame(*device);
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(callback.received(), juce::StringArray("b0 07 40"));
        device->removeMidiInputCallback(&callback);
        device->callDeinitialize();
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
