#include "Plugins/Control/Midi/MidiSourceTestSupport.h"

#include <Plugins/Control/Midi/MidiLinkSources.h>

#include <KavelSDK/Tool/LinkBank.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ADSRState;
using kavel::MidiNoteASDRDeviceLinkSource;
using kavel::MidiNoteRangeDeviceLinkSource;
using kavel::MidiRythmADSRDeviceLinkSource;
using miditest::noteEvent;

class MidiSources : public miditest::MidiElementTest
{
protected:
    // The link goes while its classes are there.
    void TearDown() override
    {
        link = {};
        MidiElementTest::TearDown();
    }

    // A link that holds the source, so that its requests show.
    template <class Source>
    Source* linked(Source* source)
    {
        link = new kavel::Link();
        link->source.set(source, false);
        return source;
    }

    template <class Source>
    void frames(Source& source, int count)
    {
        for (int i = 0; i < count; ++i)
            source.update(frame());
    }

    qix::Ref<kavel::Link> link;
};

TEST_F(MidiSources, ANoteRisesDecaysSustainsAndIsReleased)
{
    auto* source = linked(new MidiNoteASDRDeviceLinkSource());
    EXPECT_EQ(source->note.getValue(), "C0");
    EXPECT_EQ(source->getValueClass(), qix::Percentage::getStaticClass());
    source->onControlEvent(*noteEvent(true, 3, 24));
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::attack);
    EXPECT_DOUBLE_EQ(source->velocity.getValue(), 1.0);
    EXPECT_FALSE(link->pending) << "the frame asks for the link";
    const struct
    {
        int frames;
        double value;
        int state;
    } steps[] = {{1, 0.2, ADSRState::attack},
                 {4, 1.0, ADSRState::decay},
                 {10, 0.8, ADSRState::decay},
                 {10, 0.6, ADSRState::sustain},
                 {100, 0.6, ADSRState::sustain}};
    double time = 0.0;
    for (const auto& step : steps)
    {
        frames(*source, step.frames);
        time += step.frames * 0.01;
        SCOPED_TRACE(testing::Message() << "at " << time << " s");
        EXPECT_NEAR(source->value.getValue(), step.value, 1e-6);
        EXPECT_EQ(source->getEnvelopeState(), step.state);
        EXPECT_TRUE(link->pending);
        EXPECT_EQ(source->getValue(frame()), &source->value);
    }

    source->onControlEvent(*noteEvent(false, 3, 24, 0));
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::release);
    frames(*source, 15);
    EXPECT_NEAR(source->value.getValue(), 0.3, 1e-6);
    frames(*source, 15);
    EXPECT_NEAR(source->value.getValue(), 0.0, 1e-9);
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::noteOff);
    EXPECT_EQ(source->velocity.getValue(), 0.0);
    link->pending = false;
    frames(*source, 1);
    EXPECT_TRUE(link->pending) << "every frame, idle too";
}

TEST_F(MidiSources, TheNoteSourceTakesItsNoteOnItsChannelOrOnAny)
{
    const qix::Ref<MidiNoteASDRDeviceLinkSource> source(new MidiNoteASDRDeviceLinkSource());
    source->note.setValue("C3", false);
    qix::Ref<kavel::ControlEvent> control = noteEvent(true, 1, 60);
    control->controllerIdentifier.set(new kavel::MidiControllerIdentifier(kavel::MidiMessageKind::controlChange, 1, 60),
                                      false);
    const struct
    {
        const char* what;
        int channelOption; // 0: not set
        qix::Ref<kavel::ControlEvent> event;
        bool taken;
    } cases[] = {
        {"its note", 0, noteEvent(true, 1, 60), true},
        {"its note-off", 0, noteEvent(false, 1, 60), true},
        {"its note on channel 16", 0, noteEvent(true, 16, 60), true},
        {"another note", 0, noteEvent(true, 1, 61), false},
        {"a controller of its number", 0, control, false},
        {"its note on another channel than set", 2, noteEvent(true, 16, 60), false},
        {"its note on the channel set", 2, noteEvent(true, 2, 60), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        source->midiChannel.setEnabled(c.channelOption != 0, false);
        if (c.channelOption != 0)
            source->midiChannel.getValue()->setValue(c.channelOption, false);
        EXPECT_EQ(source->isSourceOfEvent(*c.event), c.taken);
    }
    // Ignored events leave it idle.
    source->midiChannel.setEnabled(false, false);
    source->onControlEvent(*noteEvent(true, 1, 61));
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::noteOff);
    EXPECT_EQ(source->velocity.getValue(), 0.0);
    EXPECT_FALSE(source->isVariableVisible(&source->value));
    EXPECT_TRUE(source->isVariableVisible(&source->note));
}

TEST_F(MidiSources, ANoteOffDuringTheAttackReleasesFromTheLevelReached)
{
    auto* source = linked(new MidiNoteASDRDeviceLinkSource());
    source->onControlEvent(*noteEvent(true, 1, 24, 127));
    frames(*source, 2);
    EXPECT_NEAR(source->value.getValue(), 0.4, 1e-6);
    source->onControlEvent(*noteEvent(false, 1, 24, 64));
    EXPECT_EQ(source->position.getValue(), 0.0);
    frames(*source, 1);
    EXPECT_NEAR(source->value.getValue(), 0.4 - 0.01 / 0.3 * 0.4, 1e-6);
}

TEST_F(MidiSources, TheRythmFollowsTheLastNoteOfItsChannel)
{
    auto* source = linked(new MidiRythmADSRDeviceLinkSource());
    EXPECT_EQ(source->channel.getValue(), 1);
    EXPECT_FALSE(source->isSourceOfEvent(*noteEvent(false, 1, 60))) << "no note-off before a note-on";
    EXPECT_FALSE(source->isSourceOfEvent(*noteEvent(true, 2, 60))) << "another channel";
    source->onControlEvent(*noteEvent(true, 1, 60, 127));
    EXPECT_EQ(source->getLastNoteNumber(), 60);
    frames(*source, 3);
    EXPECT_NEAR(source->value.getValue(), 0.6, 1e-6);

    source->onControlEvent(*noteEvent(false, 1, 61));
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::attack) << "another note's release";
    frames(*source, 1);
    EXPECT_NEAR(source->value.getValue(), 0.8, 1e-6);

    source->onControlEvent(*noteEvent(true, 1, 62, 127));
    EXPECT_EQ(source->position.getValue(), 0.0);
    EXPECT_EQ(source->getLastNoteNumber(), 62);
    frames(*source, 1);
    EXPECT_NEAR(source->value.getValue(), 0.2, 1e-6) << "the attack again from 0";
    EXPECT_FALSE(source->isSourceOfEvent(*noteEvent(false, 1, 60)));
    source->onControlEvent(*noteEvent(false, 1, 62));
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::release);
}

TEST_F(MidiSources, TheRangeIsTheMeanPositionOfTheHeldNotes)
{
    auto* source = linked(new MidiNoteRangeDeviceLinkSource());
    source->higherController.setValue(72, true);
    source->lowerController.setValue(60, true);
    const struct
    {
        const char* what;
        bool weighted;
        bool outOfRange;
        bool aboveIsZero;
        std::vector<std::pair<int, int>> notes; // note, velocity
        double value;
    } cases[] = {
        {"both ends", false, false, false, {{60, 96}, {72, 32}}, 0.5},
        {"both ends by velocity", true, false, false, {{60, 96}, {72, 32}}, 0.25},
        {"the middle", false, false, false, {{66, 10}}, 0.5},
        {"a note above, refused", false, false, false, {{66, 10}, {80, 10}}, 0.5},
        {"a note above counts 1", false, true, false, {{66, 10}, {80, 10}}, 0.75},
        {"a note above counts 0", false, true, true, {{66, 10}, {80, 10}}, 0.25},
        {"a note below counts 0", false, true, false, {{72, 10}, {10, 10}}, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        source->useNoteVelocity.setValue(c.weighted, false);
        source->includeNotesOutOfRange.setValue(c.outOfRange, false);
        source->notesAboveRangeEqualZero.setValue(c.aboveIsZero, false);
        for (const auto& [note, velocity] : c.notes)
            source->onControlEvent(*noteEvent(true, 1, note, velocity));
        EXPECT_NEAR(source->value.getValue(), c.value, 1e-9);
        for (const auto& [note, velocity] : c.notes)
            source->onControlEvent(*noteEvent(false, 1, note, 0));
        EXPECT_EQ(source->getHeldNotes().getNumElements(), 0u);
        EXPECT_EQ(source->value.getValue(), 0.0) << "no note held";
    }
}

TEST_F(MidiSources, TheRangeKeepsItsEndsInOrder)
{
    const qix::Ref<MidiNoteRangeDeviceLinkSource> source(new MidiNoteRangeDeviceLinkSource());
    source->higherController.setValue(40, true);
    source->lowerController.setValue(50, true);
    EXPECT_EQ(source->higherController.getValue(), 50) << "raised with the lower end";
    source->higherController.setValue(30, true);
    EXPECT_EQ(source->lowerController.getValue(), 30) << "lowered with the higher end";
    source->lowerController.setValue(20, true);
    EXPECT_EQ(source->higherController.getValue(), 30);
}

TEST_F(MidiSources, AHeldRangeLetsGoWithoutRunningItsLink)
{
    auto* source = linked(new MidiNoteRangeDeviceLinkSource());
    source->higherController.setValue(72, true);
    source->lowerController.setValue(60, true);
    source->hold.setValue(true, false);
    source->onControlEvent(*noteEvent(true, 1, 72));
    EXPECT_TRUE(link->pending);
    EXPECT_DOUBLE_EQ(source->value.getValue(), 1.0);
    link->pending = false;
    source->onControlEvent(*noteEvent(false, 1, 72));
    EXPECT_EQ(source->value.getValue(), 0.0);
    EXPECT_FALSE(link->pending);
    source->onControlEvent(*noteEvent(true, 1, 66));
    EXPECT_TRUE(link->pending);
    link->pending = false;
    frames(*source, 2);
    EXPECT_FALSE(link->pending) << "frames ask for nothing";
}

TEST_F(MidiSources, DeactivationResetsAndTheChecksWarnOfTheDeprecation)
{
    const qix::Ref<MidiNoteASDRDeviceLinkSource> note(new MidiNoteASDRDeviceLinkSource());
    const qix::Ref<MidiRythmADSRDeviceLinkSource> rythm(new MidiRythmADSRDeviceLinkSource());
    const qix::Ref<MidiNoteRangeDeviceLinkSource> range(new MidiNoteRangeDeviceLinkSource());
    range->higherController.setValue(72, true);
    range->lowerController.setValue(60, true);
    ASSERT_TRUE(start(*note));
    ASSERT_TRUE(start(*rythm));
    ASSERT_TRUE(start(*range));
    note->onControlEvent(*noteEvent(true, 1, 24));
    rythm->onControlEvent(*noteEvent(true, 1, 30));
    range->onControlEvent(*noteEvent(true, 1, 66));
    note->update(frame());
    rythm->update(frame());
    EXPECT_GT(note->value.getValue(), 0.0);
    EXPECT_GT(rythm->value.getValue(), 0.0);
    EXPECT_GT(range->value.getValue(), 0.0);
    note->deactivate(true, false);
    rythm->deactivate(true, false);
    range->deactivate(true, false);
    for (const MidiNoteASDRDeviceLinkSource* s : {note.get()})
    {
        EXPECT_EQ(s->getEnvelopeState(), ADSRState::noteOff);
        EXPECT_EQ(s->value.getValue(), 0.0);
        EXPECT_EQ(s->position.getValue(), 0.0);
        EXPECT_EQ(s->velocity.getValue(), 0.0);
    }
    EXPECT_EQ(rythm->getEnvelopeState(), ADSRState::noteOff);
    EXPECT_EQ(rythm->value.getValue(), 0.0);
    EXPECT_EQ(rythm->velocity.getValue(), 0.0);
    EXPECT_EQ(range->value.getValue(), 0.0);
    EXPECT_EQ(range->getHeldNotes().getNumElements(), 0u);

    const struct
    {
        kavel::LinkSource* source;
        const char* message;
    } checks[] = {{note.get(), "This is still experimental, only use if you know what you do."},
                  {rythm.get(), "This is still experimental, only use if you know what you doing."},
                  {range.get(), "This is still experimental, only use if you know what you do."}};
    for (const auto& c : checks)
    {
        SCOPED_TRACE(c.source->getClassName());
        qix::SuccessStatus status;
        EXPECT_FALSE(c.source->checkValidity(status));
        EXPECT_EQ(status.getState(), qix::SuccessState::warning);
        EXPECT_TRUE(status.getMessage().endsWith(c.message)) << status.getMessage();
        EXPECT_TRUE(status.getMessage().contains("is deprecated.")) << status.getMessage();
    }
}

// Phases of no length end at the next frame at their end levels.
TEST_F(MidiSources, AnEnvelopeOfNoLengthsNeverGivesNaN)
{
    auto* source = linked(new MidiNoteASDRDeviceLinkSource());
    source->noteEnvelope.attack.setValue(0.0, false);
    source->noteEnvelope.decay.setValue(0.0, false);
    source->noteEnvelope.release.setValue(0.0, false);
    source->onControlEvent(*noteEvent(true, 1, 24));
    frames(*source, 1);
    EXPECT_NEAR(source->value.getValue(), 0.6, 1e-6) << "through the decay into the sustain";
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::sustain);
    source->onControlEvent(*noteEvent(false, 1, 24));
    frames(*source, 1);
    EXPECT_EQ(source->value.getValue(), 0.0);
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::noteOff);

    // A level read at once in each phase.
    for (const int state : {ADSRState::attack, ADSRState::decay, ADSRState::release})
        EXPECT_FALSE(std::isnan(source->noteEnvelope.computeLevel(state, 0.0f, 0.6f))) << state;
}

// The same notes from a port device, as its views receive them.
TEST_F(MidiSources, NotesFromAPortDeviceReachTheSources)
{
    ports->setPorts({"Keys in 1"}, {});
    const qix::Ref<kavel::JuceMidiControlDevice> device = makeDevice("Keys in 1", "");
    ASSERT_TRUE(device);
    device->callInitialize();
    devicetest::ControlEventRecorder recorder;
    recorder.observe(device.get());
    const qix::Ref<MidiNoteASDRDeviceLinkSource> note(new MidiNoteASDRDeviceLinkSource());
    const qix::Ref<MidiNoteRangeDeviceLinkSource> range(new MidiNoteRangeDeviceLinkSource());
    range->higherController.setValue(72, true);
    range->lowerController.setValue(60, true);

    device->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(2, 24, static_cast<juce::uint8>(127)));
    device->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(2, 60, static_cast<juce::uint8>(96)));
    device->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(2, 72, static_cast<juce::uint8>(32)));
    device->update(frame());
    ASSERT_FALSE(recorder.events.empty());
    qix::ExecutionContext context;
    int taken = 0;
    for (const qix::StatePtr& state : recorder.events)
    {
        const qix::Ref<kavel::ControlEvent> event(new kavel::ControlEvent());
        ASSERT_TRUE(event->loadFromState(context, *state));
        taken += note->isSourceOfEvent(*event) ? 1 : 0;
        note->onControlEvent(*event);
        range->onControlEvent(*event);
    }
    EXPECT_EQ(taken, 1) << "the note-on velocity, not the note's Boolean";
    EXPECT_EQ(note->getEnvelopeState(), ADSRState::attack);
    EXPECT_DOUBLE_EQ(note->velocity.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(range->value.getValue(), 0.5);
    device->callDeinitialize();
}

// Through a link bank of an element: the engine's MIDI-files device plays a
// note, the bank hands its events to the source, and the frames carry the
// envelope to the target.
TEST_F(MidiSources, ALinkBankCarriesTheEnvelopeOfAPlayedNote)
{
    const qix::Ref<miditest::MidiTestHolder> holder(new miditest::MidiTestHolder());
    auto* bank = new kavel::LinkBank();
    holder->tools.append(bank, false);
    auto* bankLink = new kavel::Link();
    auto* source = new MidiNoteASDRDeviceLinkSource();
    auto* target = new miditest::MidiTestPercentTarget();
    bankLink->source.set(source, false);
    bankLink->targets.append(target, false);
    bank->links.append(bankLink, false);
    engine->midiFilesControlDevice.callInitialize();
    ASSERT_TRUE(start(*holder));
    ASSERT_TRUE(bank->isActive());

    engine->midiFilesControlDevice.handleMidiMessage(juce::MidiMessage::noteOn(1, 24, static_cast<juce::uint8>(127)));
    engine->midiFilesControlDevice.update(frame());
    EXPECT_EQ(source->getEnvelopeState(), ADSRState::attack);
    for (int i = 0; i < 5; ++i)
    {
        source->update(frame());
        bank->update(frame());
    }
    EXPECT_NEAR(target->driven.getValue(), 1.0, 1e-6);
    EXPECT_EQ(target->writes, 5);
    holder->deactivateAndUnload();
    engine->midiFilesControlDevice.callDeinitialize();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
