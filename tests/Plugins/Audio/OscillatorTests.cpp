#include "Plugins/Audio/AudioElementTestSupport.h"

#include <Plugins/Audio/OscillatorSoundTrack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::OscillatorSoundTrack;

// The tone as a plain single-precision loop computes it, buffer after buffer.
struct ReferenceTone
{
    float phase = 0.0f;

    std::vector<float> next(int count, float frequency, float level, float rate = 44100.0f)
    {
        const float increment = 6.2831855f * frequency / rate;
        std::vector<float> samples;
        for (int s = 0; s < count; ++s)
        {
            samples.push_back(std::sin(phase) * level);
            phase += increment;
        }
        phase = std::fmod(phase, 6.2831855f);
        return samples;
    }
};

class Oscillators : public audiotest::AudioElementTest
{
protected:
    qix::Ref<OscillatorSoundTrack> makeTrack(double frequency = 440.0, double level = 1.0)
    {
        qix::Ref<OscillatorSoundTrack> track(new OscillatorSoundTrack());
        track->frequency.setValue(frequency, false);
        track->audioLevel.setValue(level, false);
        return track;
    }

    // The samples of output `channel` of the last buffer.
    std::vector<float> lastOutput(int channel = 0) const { return fake->lastOutputs.at(static_cast<size_t>(channel)); }
};

TEST_F(Oscillators, TheToneIsTheSinglePrecisionLoopSampleForSample)
{
    const float increment = OscillatorSoundTrack::twoPi * 440.0f / 44100.0f;
    EXPECT_NEAR(increment, 0.0626893f, 1e-7f);
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    ASSERT_TRUE(start(*track));
    EXPECT_EQ(track->getAudioDevice(), duplex.get());
    nextFrame(*track);
    EXPECT_EQ(track->getAudioFrequency(), 440.0f);
    EXPECT_EQ(track->getAudioLevel(), 1.0f);

    ReferenceTone reference;
    for (int buffer = 0; buffer < 3; ++buffer)
    {
        SCOPED_TRACE(testing::Message() << "buffer " << buffer);
        ASSERT_TRUE(fake->deliver(441));
        const std::vector<float> expected = reference.next(441, 440.0f, 1.0f);
        ASSERT_EQ(fake->lastOutputs.size(), 2u);
        EXPECT_EQ(lastOutput(0), expected);
        EXPECT_EQ(lastOutput(1), expected) << "one sine for every channel";
        EXPECT_EQ(track->getPhase(), reference.phase);
        EXPECT_LT(track->getPhase(), OscillatorSoundTrack::twoPi);
    }
    float afterOne = 0.0f;
    for (int s = 0; s < 441; ++s)
        afterOne += increment;
    EXPECT_EQ(ReferenceTone().next(441, 440.0f, 1.0f).size(), 441u);
    ReferenceTone one;
    one.next(441, 440.0f, 1.0f);
    EXPECT_EQ(one.phase, std::fmod(afterOne, 6.2831855f)) << "the remainder of 441 increments";
}

TEST_F(Oscillators, TwoTracksAtOnePhaseMixByAddition)
{
    const qix::Ref<OscillatorSoundTrack> first = makeTrack(440.0, 0.5);
    const qix::Ref<OscillatorSoundTrack> second = makeTrack(440.0, 0.5);
    ASSERT_TRUE(start(*first));
    ASSERT_TRUE(start(*second));
    nextFrame(*first);
    nextFrame(*second);
    ASSERT_TRUE(fake->deliver(441));
    const std::vector<float> expected = ReferenceTone().next(441, 440.0f, 1.0f);
    const std::vector<float> mixed = lastOutput();
    for (size_t s = 0; s < expected.size(); ++s)
        ASSERT_FLOAT_EQ(mixed[s], expected[s]) << s;
    EXPECT_NEAR(*std::max_element(mixed.begin(), mixed.end()), 1.0f, 1e-3f);
}

TEST_F(Oscillators, ANewFrequencyPlaysFromTheBufferAfterTheNextFrameWithoutAPhaseJump)
{
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    ASSERT_TRUE(start(*track));
    nextFrame(*track);
    ReferenceTone reference;
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(lastOutput(), reference.next(441, 440.0f, 1.0f));

    track->frequency.setValue(880.0, true);
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(lastOutput(), reference.next(441, 440.0f, 1.0f)) << "before the frame";
    nextFrame(*track);
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(lastOutput(), reference.next(441, 880.0f, 1.0f)) << "from the phase reached";

    track->audioLevel.setValue(0.25, true);
    nextFrame(*track);
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(lastOutput(), reference.next(441, 880.0f, 0.25f));
}

TEST_F(Oscillators, WithoutOutputChannelsThePhaseStillAdvances)
{
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    ASSERT_TRUE(start(*track));
    nextFrame(*track);
    track->processAudioBlock(nullptr, 0, 0, nullptr, 0, 0, 441, 44100.0);
    ReferenceTone reference;
    reference.next(441, 440.0f, 1.0f);
    EXPECT_EQ(track->getPhase(), reference.phase);

    // A device that reports no rate holds the phase.
    const float held = track->getPhase();
    track->processAudioBlock(nullptr, 0, 0, nullptr, 0, 0, 441, 0.0);
    EXPECT_EQ(track->getPhase(), held);
}

TEST_F(Oscillators, AMutedDeviceDoesNotCallTheTrack)
{
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    ASSERT_TRUE(start(*track));
    nextFrame(*track);
    ASSERT_TRUE(fake->deliver(441));
    const float reached = track->getPhase();
    duplex->mute.setValue(true, true);
    nextFrame(*track);
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(track->getPhase(), reached);
    EXPECT_EQ(lastOutput(), std::vector<float>(441, 0.0f));
}

TEST_F(Oscillators, WithoutAnOutputDeviceTheTrackStaysInactive)
{
    useDevices(duplex.get(), nullptr);
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    EXPECT_FALSE(start(*track));
    EXPECT_FALSE(track->isActive());
    EXPECT_EQ(track->getAudioDevice(), nullptr);
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(lastOutput(), std::vector<float>(441, 0.0f));
}

TEST_F(Oscillators, ANewOutputDeviceIsTakenAtTheNextUpdate)
{
    const qix::Ref<kavel::JuceAudioDevice> speakers = makeDevice(*identifier("Fake", "", "Speakers"), {}, {0});
    ASSERT_TRUE(speakers);
    speakers->callInitialize();
    ASSERT_TRUE(speakers->isInitialized());
    audiotest::FakeAudioIODevice* other = native(*speakers);
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    ASSERT_TRUE(start(*track));
    nextFrame(*track);

    useDevices(duplex.get(), speakers.get());
    ASSERT_TRUE(other->deliver(441));
    EXPECT_EQ(other->lastOutputs.at(0), std::vector<float>(441, 0.0f)) << "before the update";
    nextFrame(*track);
    EXPECT_EQ(track->getAudioDevice(), speakers.get());
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(lastOutput(), std::vector<float>(441, 0.0f)) << "left";
    ASSERT_TRUE(other->deliver(441));
    EXPECT_EQ(other->lastOutputs.at(0), ReferenceTone().next(441, 440.0f, 1.0f));

    // Deactivated, then active again: registered anew, from phase 0.
    track->deactivate(true, false);
    EXPECT_EQ(track->getAudioDevice(), nullptr);
    ASSERT_TRUE(track->activate());
    EXPECT_EQ(track->getPhase(), 0.0f);
    track->deactivateAndUnload();
    speakers->callDeinitialize();
}

TEST_F(Oscillators, TheOutputsAnalysisShowsAFullScaleToneAt440Hz)
{
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    ASSERT_TRUE(start(*track));
    nextFrame(*track);
    ASSERT_TRUE(fake->deliver(1024));
    nextFrame(*track);
    const kavel::AudioDeviceChannel& out = *duplex->outputChannels.getElement(0);
    const qix::Float32Buffer& spectrum = out.spectrum.values;
    ASSERT_EQ(spectrum.getNumElements(), 512u);
    const float* values = spectrum.getData();
    const auto peak = std::max_element(values, values + 512) - values;
    EXPECT_EQ(peak, static_cast<long>(440.0 * 1024.0 / 44100.0)) << "bin 10";
    EXPECT_NEAR(out.vuMeter.intensity.getValue(), 2.0, 0.01) << "peak to peak";
    EXPECT_TRUE(out.vuMeter.clipping.getValue());
}

// The frame thread changes the tone every frame while the audio thread
// plays, then removes the track: nothing is called after the removal.
TEST_F(Oscillators, ChangesAndRemovalDuringPlaybackAreSafe)
{
    const qix::Ref<OscillatorSoundTrack> track = makeTrack();
    ASSERT_TRUE(start(*track));
    fake->startThread(64);
    for (int frame = 0; frame < 200; ++frame)
    {
        track->frequency.setValue(220.0 + frame, true);
        track->audioLevel.setValue((frame % 10) / 10.0, true);
        nextFrame(*track);
    }
    while (track->getPhase() == 0.0f)
        std::this_thread::yield();
    track->deactivate(true, false);
    const float stopped = track->getPhase();
    for (int round = 0; round < 50; ++round)
    {
        std::this_thread::yield();
        ASSERT_EQ(track->getPhase(), stopped) << "called after its removal";
    }
    fake->stopThread();
    EXPECT_EQ(track->getPhase(), stopped);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
