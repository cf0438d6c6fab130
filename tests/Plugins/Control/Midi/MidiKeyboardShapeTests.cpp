#include "Plugins/Control/Midi/MidiSourceTestSupport.h"

#include <Plugins/Control/Midi/MidiKeyboardFunctionShape.h>

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/DeviceIdentifier.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ADSRState;
using kavel::MidiKeyboardFunctionShape;

class MidiKeyboardShapes : public miditest::MidiElementTest
{
protected:
    qix::Ref<MidiKeyboardFunctionShape> makeShape()
    {
        qix::Ref<MidiKeyboardFunctionShape> shape(new MidiKeyboardFunctionShape());
        return shape;
    }

    void play(const juce::MidiMessage& message) { engine->midiFilesControlDevice.handleMidiMessage(message); }
    static juce::MidiMessage on(int note, int velocity = 127, int channel = 1)
    {
        return juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity));
    }
    static juce::MidiMessage off(int note, int channel = 1) { return juce::MidiMessage::noteOff(channel, note); }

    // One frame: the shape advances its keys and refills its samples.
    void frameOf(MidiKeyboardFunctionShape& shape) { shape.update(frame()); }
};

TEST_F(MidiKeyboardShapes, TheKeysOfAPianoAreItsSamples)
{
    const qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    ASSERT_TRUE(start(*shape));
    EXPECT_EQ(shape->getMidiDevice(), &engine->midiFilesControlDevice) << "\"Midi Files\"";
    play(on(21, 127));
    play(on(108, 127));
    play(on(60, 127, 2)) /* another channel */;
    const std::vector<MidiKeyboardFunctionShape::Note> notes = shape->getNotes();
    ASSERT_EQ(notes.size(), 128u);
    EXPECT_EQ(notes[21].state, ADSRState::attack);
    EXPECT_EQ(notes[60].state, ADSRState::noteOff);
    play(off(108));
    frameOf(*shape);
    ASSERT_EQ(shape->getShapeValues().getNumElements(), 88u);
    EXPECT_NEAR(shape->evaluate(0.0), 0.2, 1e-6) << "note 21, 0.01 s into its attack";
    EXPECT_NEAR(shape->evaluate(1.0), 0.0, 1e-6) << "note 108, released from 0 at once";
    EXPECT_EQ(shape->getNotes()[108].state, ADSRState::release);

    play(on(108, 127));
    frameOf(*shape);
    EXPECT_NEAR(shape->evaluate(1.0), 0.2, 1e-6) << "note 108 again";
    EXPECT_NEAR(shape->evaluate(0.0), 0.4, 1e-6);
    for (int i = 0; i < 30; ++i)
        frameOf(*shape);
    EXPECT_NEAR(shape->evaluate(0.0), 0.6, 1e-5) << "sustained";
    play(on(21, 0)) /* a note-on of velocity 0 releases */;
    // Thirty steps of 0.01 s in single precision fall just short of 0.3 s.
    for (int i = 0; i < 31; ++i)
        frameOf(*shape);
    EXPECT_EQ(shape->getNotes()[21].state, ADSRState::noteOff);
    EXPECT_EQ(shape->evaluate(0.0), 0.0);
    EXPECT_GT(shape->evaluate(1.0), 0.5);
}

TEST_F(MidiKeyboardShapes, OnlyMidiDevicesAreListenedTo)
{
    auto* desk = new miditest::MidiTestDesk(kavel::StringDeviceIdentifier("Desk Test", "Desk"));
    engine->devices.append(desk, false);
    auto* input = dynamic_cast<kavel::ControlInputConfiguration*>(
        kavel::ControlInputConfiguration::getStaticClass()->createObject());
    input->setName("Desk", false);
    input->deviceIdentifier.set(new kavel::StringDeviceIdentifier("Desk Test", "Desk"), false);
    engine->configuration.controlInputs.append(input, false);

    const qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    ASSERT_TRUE(start(*shape));
    qix::SuccessStatus status;
    EXPECT_TRUE(shape->checkValidity(status));
    shape->device.setValue("Desk", true);
    EXPECT_EQ(shape->getMidiDevice(), nullptr);
    EXPECT_FALSE(shape->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "is only compatible with MIDI devices");
    shape->device.setValue("", true);
    EXPECT_TRUE(shape->checkValidity(status)) << "no device named";
    shape->device.setValue("Desk", true);
    shape->deactivate(true, false);
    EXPECT_TRUE(shape->checkValidity(status)) << "while inactive";
    ASSERT_TRUE(shape->activate());
    shape->device.setValue("Midi Files", true);
    EXPECT_EQ(shape->getMidiDevice(), &engine->midiFilesControlDevice);
    EXPECT_TRUE(shape->checkValidity(status));
}

TEST_F(MidiKeyboardShapes, TheShapeLeavesItsDeviceWhenUnloaded)
{
    qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    EXPECT_TRUE(shape->getNotes().empty()) << "no table before the preload";
    ASSERT_TRUE(start(*shape));
    play(on(60));
    EXPECT_EQ(shape->getNotes()[60].state, ADSRState::attack);
    shape->deactivateAndUnload();
    EXPECT_EQ(shape->getMidiDevice(), nullptr);
    EXPECT_TRUE(shape->getNotes().empty());
    EXPECT_TRUE(shape->getSamples().empty());
    started.clear();
    shape = {};
    // A shape still listed would be called here after its end.
    play(on(61));
    play(off(61));
}

TEST_F(MidiKeyboardShapes, AResetOrANewRangeMakesTheKeysAgain)
{
    const qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    ASSERT_TRUE(start(*shape));
    play(on(60));
    frameOf(*shape);
    EXPECT_GT(shape->getSamples()[60 - 21], 0.0f);
    shape->reset.trigger();
    EXPECT_EQ(shape->getNotes()[60].state, ADSRState::noteOff);
    EXPECT_EQ(shape->getSamples(), std::vector<float>(88, 0.0f));

    shape->noteRange.from.setValue("C0", true);
    EXPECT_EQ(shape->getSamples().size(), 85u);
    play(on(24));
    frameOf(*shape);
    ASSERT_EQ(shape->getShapeValues().getNumElements(), 85u);
    EXPECT_NEAR(shape->evaluate(0.0), 0.2, 1e-6) << "C0 is the first key";
    EXPECT_EQ(shape->getMidiDevice(), &engine->midiFilesControlDevice) << "listening again";

    // A range changed while inactive is taken at the next frame.
    shape->deactivate(true, false);
    shape->noteRange.to.setValue("C1", true);
    ASSERT_TRUE(shape->activate());
    frameOf(*shape);
    EXPECT_EQ(shape->getShapeValues().getNumElements(), 13u);
}

TEST_F(MidiKeyboardShapes, KeysWithPhasesOfNoLengthReachTheirEndLevels)
{
    const qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    shape->noteEnvelope.attack.setValue(0.0, false);
    shape->noteEnvelope.decay.setValue(0.0, false);
    shape->noteEnvelope.release.setValue(0.0, false);
    ASSERT_TRUE(start(*shape));
    play(on(21));
    frameOf(*shape);
    EXPECT_NEAR(shape->evaluate(0.0), 0.6, 1e-6) << "the sustain at once";
    play(off(21));
    EXPECT_NEAR(shape->getNotes()[21].releaseLevel, 0.6f, 1e-6f);
    frameOf(*shape);
    EXPECT_EQ(shape->evaluate(0.0), 0.0);
    // A release that starts in an attack of no length starts at full level.
    play(on(22));
    play(off(22));
    EXPECT_EQ(shape->getNotes()[22].releaseLevel, 1.0f);
    for (const float sample : shape->getSamples())
        EXPECT_FALSE(std::isnan(sample));
}

// Messages made of raw bytes name keys and velocities beyond 7 bits.
TEST_F(MidiKeyboardShapes, RawBytesBeyondSevenBitsStayWithinTheKeysAndLevels)
{
    const qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    shape->noteEnvelope.attack.setValue(0.0, false);
    ASSERT_TRUE(start(*shape));
    const juce::uint8 loud[] = {0x90, 60, 0xe1};
    const juce::uint8 high[] = {0x90, 0xc8, 100};
    const juce::uint8 cut[] = {0x90, 60};
    for (const auto& [bytes, size] : {std::pair<const juce::uint8*, int>{loud, 3}, {high, 3}, {cut, 2}})
        play(juce::MidiMessage(bytes, size));
    frameOf(*shape);
    const std::vector<MidiKeyboardFunctionShape::Note> notes = shape->getNotes();
    EXPECT_EQ(notes[60].velocity, 1.0f);
    for (const float sample : shape->getSamples())
        EXPECT_LE(sample, 1.0f);
}

// The spread of the samples covers the keys there are, not a full buffer.
TEST_F(MidiKeyboardShapes, TheKeysCanBeSpread)
{
    const qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    shape->convolution.shape.set(new miditest::MidiTestFlatWindow(), false);
    shape->convolution.windowWidth.setValue(0.02, false);
    shape->convolution.divisionFactor.setValue(1.0, false);
    ASSERT_TRUE(start(*shape));
    play(on(60, 127));
    frameOf(*shape);
    const qix::Float32Buffer& spread = shape->getShapeValues();
    ASSERT_EQ(spread.getNumElements(), 88u);
    const size_t key = 60 - 21;
    EXPECT_NEAR(spread[key], 0.2f, 1e-6f);
    EXPECT_NEAR(spread[key - 2], 0.2f, 1e-6f) << "two keys to each side";
    EXPECT_NEAR(spread[key + 2], 0.2f, 1e-6f);
    EXPECT_EQ(spread[key + 3], 0.0f);
}

// A MIDI thread plays while the frames fill the samples.
TEST_F(MidiKeyboardShapes, NotesFromAnotherThreadWhileTheFramesRun)
{
    const qix::Ref<MidiKeyboardFunctionShape> shape = makeShape();
    ASSERT_TRUE(start(*shape));
    std::atomic<bool> running{true};
    std::thread midi([this, &running] {
        int note = 21;
        while (running.load())
        {
            play(on(note, 100));
            play(off(note + 5));
            note = note == 100 ? 21 : note + 1;
        }
    });
    for (int i = 0; i < 300; ++i)
    {
        frameOf(*shape);
        const double level = shape->evaluate(i / 300.0);
        ASSERT_FALSE(std::isnan(level));
        ASSERT_LE(level, 1.0);
    }
    running = false;
    midi.join();
    EXPECT_EQ(shape->getShapeValues().getNumElements(), 88u);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
