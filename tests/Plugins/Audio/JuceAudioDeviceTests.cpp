#include "KavelSDK/WholeStartTestSupport.h"
#include "Plugins/Audio/AudioTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using audiotest::AudioPluginTest;
using audiotest::FakeAudioIODevice;
using audiotest::FakeDeviceSpec;
using audiotest::FakeTypeSpec;
using audiotest::RecordingAudioCallback;

class JuceAudioDeviceSetUp : public AudioPluginTest
{
protected:
    static std::vector<int> bufferSizes(const kavel::JuceAudioDevice& device)
    {
        std::vector<int> sizes;
        for (int i = 0; i < device.availableBufferSizes.size(); ++i)
            sizes.push_back(device.availableBufferSizes.getElement(i)->getValue());
        return sizes;
    }
    static std::vector<double> sampleRates(const kavel::JuceAudioDevice& device)
    {
        std::vector<double> rates;
        for (int i = 0; i < device.availableSampleRates.size(); ++i)
            rates.push_back(device.availableSampleRates.getElement(i)->getValue());
        return rates;
    }
    static std::vector<juce::String> channelNames(const qix::OwnedVector<kavel::AudioDeviceChannel>& channels)
    {
        std::vector<juce::String> names;
        for (int i = 0; i < channels.size(); ++i)
            names.push_back(channels.getElement(i)->getName());
        return names;
    }
};

TEST_F(JuceAudioDeviceSetUp, BuiltFromAnIdentifierItTakesTheNativeChannelsSizesAndRates)
{
    qix::Ref<kavel::Device> made = factory()->createDevice(*identifier("Fake", "Duplex", "Duplex"));
    auto* device = dynamic_cast<kavel::JuceAudioDevice*>(made.get());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->hasNativeDevice());
    EXPECT_EQ(channelNames(device->inputChannels), (std::vector<juce::String>{"In 1", "In 2"}));
    EXPECT_EQ(channelNames(device->outputChannels), (std::vector<juce::String>{"Out 1", "Out 2"}));
    EXPECT_EQ(bufferSizes(*device), (std::vector<int>{441, 512, 1024, 2048}));
    EXPECT_EQ(sampleRates(*device), (std::vector<double>{44100.0, 96000.0}));
    EXPECT_EQ(device->bufferSize.getValue(), "512") << "the native default";
    EXPECT_EQ(device->sampleRate.getValue(), "44100") << "the first rate";
    EXPECT_EQ(device->samplesBlockSize.getValue(), 1024);
    EXPECT_EQ(device->spectrumWindowing.getValue(), 0);
    EXPECT_EQ(device->status.getMessage(), "Inactive");
}

TEST_F(JuceAudioDeviceSetUp, OpensAtTheNearestValuesAndTheFirstUpdateChecksThem)
{
    struct Case
    {
        const char* name;
        juce::Array<int> sizes;
        juce::Array<double> rates;
        const char* bufferSize;
        const char* sampleRate;
        int blockSize;
        int openedSize;
        double openedRate;
        int64_t state;
        const char* message;
    };
    const Case cases[] = {
        {"the player's settings",
         {441, 512, 1024, 2048},
         {44100.0, 96000.0},
         "1024",
         "44100",
         1024,
         1024,
         44100.0,
         qix::SuccessState::success,
         ""},
        {"rate not offered",
         {441, 512, 1024, 2048},
         {44100.0, 96000.0},
         "1024",
         "48000",
         1024,
         1024,
         44100.0,
         qix::SuccessState::warning,
         "Sample Rate 48000 Hz is not available, using 44100 Hz instead"},
        {"fractional rate",
         {1024},
         {22050.0},
         "1024",
         "11025.5",
         1024,
         1024,
         22050.0,
         qix::SuccessState::warning,
         "Sample Rate 11025.5 Hz is not available, using 22050 Hz instead"},
        {"size not offered",
         {441, 512, 1024, 2048},
         {44100.0},
         "1000",
         "44100",
         1024,
         1024,
         44100.0,
         qix::SuccessState::warning,
         "Buffer Size 1000 is not available, using 1024 instead"},
        {"the first of equally near sizes",
         {256, 768},
         {44100.0},
         "512",
         "44100",
         1024,
         256,
         44100.0,
         qix::SuccessState::warning,
         "Buffer Size 512 is not available, using 256 instead"},
        {"block size not a power of two",
         {1024},
         {44100.0},
         "1024",
         "44100",
         1000,
         1024,
         44100.0,
         qix::SuccessState::warning,
         "Samples block size should be a power of two"},
        {"rate comes first",
         {1024},
         {44100.0},
         "1000",
         "48000",
         1000,
         1024,
         44100.0,
         qix::SuccessState::warning,
         "Sample Rate 48000 Hz is not available, using 44100 Hz instead"},
        {"nothing offered: the numbers asked",
         {},
         {},
         "300",
         "8000",
         1024,
         300,
         8000.0,
         qix::SuccessState::success,
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeTypeSpec type = defaultFakeType();
        type.devices["Duplex"].bufferSizes = c.sizes;
        type.devices["Duplex"].sampleRates = c.rates;
        useFakeTypes({type});
        qix::Ref<kavel::JuceAudioDevice> device = makeDevice(*identifier("Fake", "Duplex", "Duplex"));
        ASSERT_TRUE(device);
        device->bufferSize.setValue(c.bufferSize, true);
        device->sampleRate.setValue(c.sampleRate, true);
        device->samplesBlockSize.setValue(c.blockSize, true);
        device->callInitialize();
        ASSERT_TRUE(device->isInitialized());
        EXPECT_EQ(native(*device)->openedBufferSize, c.openedSize);
        EXPECT_EQ(native(*device)->openedRate, c.openedRate);
        EXPECT_EQ(device->status.getMessage(), "2 input channels / 2 output channels");
        EXPECT_EQ(device->inputLatencyInSamples.getValue(), 11);
        EXPECT_EQ(device->outputLatencyInSamples.getValue(), 22);
        device->update(frame);
        EXPECT_EQ(device->status.getState(), c.state);
        EXPECT_EQ(device->status.getMessage(), c.message);
        EXPECT_EQ(native(*device)->opens, 1) << "the stored settings restart nothing";
        device->callDeinitialize();
        EXPECT_EQ(device->status.getMessage(), "Deinitialized");
        EXPECT_FALSE(native(*device)->isOpen());
    }
}

TEST_F(JuceAudioDeviceSetUp, ChannelSummaryNamesTheSidesTheIdentifierHas)
{
    struct Case
    {
        const char* input;
        const char* output;
        std::vector<int> inputs;
        std::vector<int> outputs;
        const char* summary;
    };
    const Case cases[] = {
        {"Duplex", "Duplex", {0, 1}, {0, 1}, "2 input channels / 2 output channels"},
        {"Duplex", "Duplex", {1}, {}, "1 input channel / 0 output channels"},
        {"", "Speakers", {}, {0}, "1 output channel"},
        {"Duplex", "", {0, 1}, {}, "2 input channels"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.summary);
        qix::Ref<kavel::JuceAudioDevice> device =
            makeDevice(*identifier("Fake", c.input, c.output), c.inputs, c.outputs);
        ASSERT_TRUE(device);
        device->callInitialize();
        EXPECT_TRUE(device->status.isSuccess());
        EXPECT_EQ(device->status.getMessage(), c.summary);
        device->update(frame);
        EXPECT_EQ(device->status.getMessage(), "");
        device->callDeinitialize();
    }
}

TEST_F(JuceAudioDeviceSetUp, ChangesRestartTheRunningDeviceOncePerFrame)
{
    qix::Ref<kavel::JuceAudioDevice> device = makeDevice(*identifier("Fake", "Duplex", "Duplex"));
    device->callInitialize();
    FakeAudioIODevice* fake = native(*device);
    device->update(frame);
    ASSERT_EQ(fake->opens, 1);

    device->bufferSize.setValue("2048", true);
    device->sampleRate.setValue("96000", true);
    device->bufferSize.setValue("441", true);
    EXPECT_EQ(fake->opens, 1) << "nothing before the frame";
    device->update(frame);
    EXPECT_EQ(fake->opens, 2) << "three changes, one restart";
    EXPECT_EQ(fake->openedBufferSize, 441);
    EXPECT_EQ(fake->openedRate, 96000.0);
    EXPECT_TRUE(device->isInitialized());
    device->update(frame);
    EXPECT_EQ(fake->opens, 2);

    device->bufferSize.setValue("", true);
    EXPECT_EQ(device->bufferSize.getValue(), "512") << "the native default";
    device->update(frame);
    EXPECT_EQ(fake->opens, 3);
    EXPECT_EQ(fake->openedBufferSize, 512);

    device->sampleRate.setValue("", true);
    EXPECT_EQ(device->sampleRate.getValue(), "44100") << "the first rate";

    device->setActiveChannels({0}, {0, 1});
    EXPECT_EQ(fake->opens, 4) << "changed sets restart at once";
    EXPECT_EQ(fake->getActiveInputChannels().countNumberOfSetBits(), 1);
    EXPECT_EQ(fake->openedRate, 44100.0) << "with the rate changed in the same frame";
    device->setActiveChannels({0}, {0, 1});
    EXPECT_EQ(fake->opens, 4) << "the same sets restart nothing";
    device->update(frame);
    EXPECT_EQ(fake->opens, 4) << "the re-opened device already has the new rate";

    device->callDeinitialize();
    device->bufferSize.setValue("1024", true);
    device->update(frame);
    EXPECT_EQ(fake->opens, 4) << "a device that is not running is not restarted";
    EXPECT_FALSE(device->isInitialized());
}

TEST_F(JuceAudioDeviceSetUp, ControlPanelWithoutOneDoesNothing)
{
    qix::Ref<kavel::JuceAudioDevice> device = makeDevice(*identifier("Fake", "Duplex", "Duplex"));
    device->callInitialize();
    device->controlPanel.trigger();
    EXPECT_TRUE(device->isInitialized());
    device->callDeinitialize();
}

// The audio thread's work, one hardware buffer at a time on the test
// thread: input sample i of channel c is c + i / 100000.
class JuceAudioThread : public AudioPluginTest
{
protected:
    void SetUp() override
    {
        AudioPluginTest::SetUp();
        device = makeDevice(*identifier("Fake", "Duplex", "Duplex"));
        ASSERT_TRUE(device);
        device->callInitialize();
        ASSERT_TRUE(device->isInitialized());
        fake = native(*device);
        fake->inputSignal = [](int channel, juce::int64 index) {
            return static_cast<float>(channel) * 0.5f + static_cast<float>(index) / 100000.0f;
        };
    }

    void TearDown() override
    {
        if (device)
            device->callDeinitialize();
        device = {};
        AudioPluginTest::TearDown();
    }

    std::vector<std::vector<float>> inputSnapshot()
    {
        std::vector<std::vector<float>> lists;
        int count = 0;
        device->getAudioIOCallback().internal.inputSnapshot.copyTo(lists, count);
        lists.resize(static_cast<size_t>(count));
        return lists;
    }

    static float inputAt(int channel, int index) { return static_cast<float>(channel) * 0.5f + index / 100000.0f; }

    qix::Ref<kavel::JuceAudioDevice> device;
    FakeAudioIODevice* fake = nullptr;
};

TEST_F(JuceAudioThread, OutputsAreClearedAndCallbacksRunInListOrderWithTheRemembredValues)
{
    std::vector<int> order;
    RecordingAudioCallback first(0.25f, &order, 1);
    RecordingAudioCallback second(0.5f, &order, 2);
    device->addCallback(&first);
    device->addCallback(&second);
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    for (const RecordingAudioCallback* callback : {&first, &second})
    {
        EXPECT_EQ(callback->lastInputs, 2);
        EXPECT_EQ(callback->lastInputLatency, 11);
        EXPECT_EQ(callback->lastOutputs, 2);
        EXPECT_EQ(callback->lastOutputLatency, 22);
        EXPECT_EQ(callback->lastSamples, 441);
        EXPECT_EQ(callback->lastRate, 44100.0);
    }
    for (const auto& channel : fake->lastOutputs)
        for (const float sample : channel)
            ASSERT_EQ(sample, 0.75f) << "cleared, then both callbacks added";

    device->removeCallback(&first);
    device->removeCallback(&first);
    ASSERT_TRUE(fake->deliver(441));
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(second.calls.load(), 2);
    device->removeCallback(&second);
    ASSERT_TRUE(fake->deliver(441));
    for (const auto& channel : fake->lastOutputs)
        for (const float sample : channel)
            ASSERT_EQ(sample, 0.0f);
}

TEST_F(JuceAudioThread, BuffersOf441SamplesAreReblockedWithoutLoss)
{
    fake->deliver(441);
    fake->deliver(441);
    EXPECT_TRUE(inputSnapshot().empty()) << "882 samples are not a block yet";
    fake->deliver(441);
    std::vector<std::vector<float>> lists = inputSnapshot();
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[1].size(), 1024u);
    EXPECT_EQ(lists[0][0], inputAt(0, 0));
    EXPECT_EQ(lists[1][1023], inputAt(1, 1023));
    // 299 samples carried over: the next block starts with sample 1024.
    fake->deliver(441);
    EXPECT_EQ(inputSnapshot()[0][0], inputAt(0, 0));
    fake->deliver(441);
    lists = inputSnapshot();
    EXPECT_EQ(lists[0][0], inputAt(0, 1024));
    EXPECT_EQ(lists[0][1023], inputAt(0, 2047));
}

TEST_F(JuceAudioThread, AThousandBlocksInOneBufferLeaveTheLastInTheSnapshot)
{
    fake->deliver(441);
    fake->deliver(1024 * 1000);
    const std::vector<std::vector<float>> lists = inputSnapshot();
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[0].size(), 1024u);
    // 441 + 1,024,000 samples: the last full block ends at sample 1,024,000.
    EXPECT_EQ(lists[0][0], inputAt(0, 1024 * 999));
    EXPECT_EQ(lists[1][1023], inputAt(1, 1024 * 1000 - 1));
}

TEST_F(JuceAudioThread, ABufferOfTwoBlocksLeavesTheSecondInTheSnapshot)
{
    RecordingAudioCallback adds(0.125f);
    device->addCallback(&adds);
    fake->deliver(2048);
    std::vector<std::vector<float>> lists = inputSnapshot();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0][0], inputAt(0, 1024));
    EXPECT_EQ(lists[1][1023], inputAt(1, 2047));
    std::vector<std::vector<float>> outputs;
    int count = 0;
    device->getAudioIOCallback().internal.outputSnapshot.copyTo(outputs, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(outputs[0][0], 0.125f) << "the outputs as the callbacks left them";
    device->removeCallback(&adds);
}

TEST_F(JuceAudioThread, ANewBlockSizeStartsBothBlocksAgain)
{
    fake->deliver(441);
    device->samplesBlockSize.setValue(512, true);
    device->update(frame);
    fake->deliver(441);
    EXPECT_TRUE(inputSnapshot().empty()) << "the first buffer's samples were dropped with the old block";
    fake->deliver(441);
    std::vector<std::vector<float>> lists = inputSnapshot();
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[0].size(), 512u);
    EXPECT_EQ(lists[0][0], inputAt(0, 441));
}

TEST_F(JuceAudioThread, MuteSilencesCallsNoCallbackAndFreezesTheSnapshots)
{
    RecordingAudioCallback adds(0.25f);
    device->addCallback(&adds);
    fake->deliver(1024);
    const std::vector<std::vector<float>> before = inputSnapshot();
    device->mute.setValue(true, true);
    fake->deliver(1024);
    fake->deliver(1024);
    EXPECT_EQ(adds.calls.load(), 1);
    for (const auto& channel : fake->lastOutputs)
        for (const float sample : channel)
            ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(inputSnapshot(), before);
    device->mute.setValue(false, true);
    fake->deliver(1024);
    EXPECT_EQ(adds.calls.load(), 2);
    EXPECT_NE(inputSnapshot(), before);
    device->removeCallback(&adds);
}

// What the frame makes of the latest blocks.
class JuceAudioFrameAnalysis : public JuceAudioThread
{
protected:
    kavel::AudioDeviceChannel& input(int i) { return *device->inputChannels.getElement(i); }
    kavel::AudioDeviceChannel& output(int i) { return *device->outputChannels.getElement(i); }
};

TEST_F(JuceAudioFrameAnalysis, MetersWaveformsAndSpectraOfTheLatestBlock)
{
    device->update(frame);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(input(i).vuMeter.intensity.getValue(), 1.0) << "before the first block";
        EXPECT_EQ(input(i).waveform.values.getNumElements(), 0u);
        EXPECT_EQ(output(i).spectrum.values.getNumElements(), 0u);
    }
    // Channel 0 spans -0.6 ... 0.5, channel 1 stays quiet.
    fake->inputSignal = [](int channel, juce::int64 index) {
        return channel == 0 ? (index % 2 == 0 ? -0.6f : 0.5f) : 0.25f;
    };
    fake->deliver(1024);
    device->update(frame);
    EXPECT_NEAR(input(0).vuMeter.intensity.getValue(), 1.1, 1e-6);
    EXPECT_TRUE(input(0).vuMeter.clipping.getValue());
    EXPECT_EQ(input(1).vuMeter.intensity.getValue(), 0.0);
    EXPECT_FALSE(input(1).vuMeter.clipping.getValue());
    ASSERT_EQ(input(0).waveform.values.getNumElements(), 1024u);
    EXPECT_EQ(input(0).waveform.values[1], 0.5f);
    EXPECT_EQ(input(0).spectrum.values.getNumElements(), 512u);
    EXPECT_EQ(output(0).vuMeter.intensity.getValue(), 0.0) << "silent outputs";

    fake->inputSignal = {};
    fake->deliver(1024);
    device->update(frame);
    EXPECT_EQ(input(0).vuMeter.intensity.getValue(), 0.0);
    EXPECT_TRUE(input(0).vuMeter.clipping.getValue()) << "clipping stays until de-initialisation";
    device->callDeinitialize();
    EXPECT_FALSE(input(0).vuMeter.clipping.getValue());
}

TEST_F(JuceAudioFrameAnalysis, ChannelsBeyondTheCapturedListsShowFullScaleAndNoCurves)
{
    device->callDeinitialize();
    device->setActiveChannels({1}, {0});
    device->callInitialize();
    fake->deliver(1024);
    device->update(frame);
    EXPECT_NEAR(input(0).vuMeter.intensity.getValue(), 1023 / 100000.0, 1e-6)
        << "the one captured list goes with the first channel";
    EXPECT_EQ(input(0).waveform.values.getNumElements(), 1024u);
    EXPECT_EQ(input(1).vuMeter.intensity.getValue(), 1.0);
    EXPECT_EQ(input(1).waveform.values.getNumElements(), 0u);
    EXPECT_EQ(input(1).spectrum.values.getNumElements(), 0u);
    EXPECT_EQ(output(1).vuMeter.intensity.getValue(), 1.0);
}

TEST_F(JuceAudioFrameAnalysis, WithoutWaveformAndSpectrumTheMetersStillMove)
{
    fake->deliver(1024);
    device->update(frame);
    ASSERT_EQ(input(1).waveform.values.getNumElements(), 1024u);
    device->computeWaveformAndSpectrum.setValue(false, true);
    fake->inputSignal = [](int, juce::int64 index) { return index % 2 == 0 ? 0.0f : 0.3f; };
    fake->deliver(1024);
    device->update(frame);
    EXPECT_NEAR(input(1).vuMeter.intensity.getValue(), 0.3, 1e-6);
    EXPECT_EQ(input(1).waveform.values.getNumElements(), 0u);
    EXPECT_EQ(input(1).spectrum.values.getNumElements(), 0u);
}

TEST_F(JuceAudioFrameAnalysis, TheSpectrumUsesTheChosenWindow)
{
    fake->inputSignal = [](int, juce::int64) { return 1.0f; };
    fake->deliver(1024);
    device->spectrumWindowing.setValue(kavel::AudioSpectrumWindow::hanning);
    device->update(frame);
    EXPECT_NEAR(input(0).spectrum.values[0], std::log10(512.0 * 512.0 + 1.0) / 10.0, 1e-5);
}

// Failures, with the rendering service on the test thread so that status
// reports are seen: its whole start, shared by the tests of the suite. Each
// test records the reports made while it runs, and gives the fake types back.
class JuceAudioDeviceFailures : public sdktest::SharedWholeStart<AudioPluginTest>
{
public:
    static void TearDownTestSuite()
    {
        SharedWholeStart::TearDownTestSuite();
        kavel::setJuceAudioDeviceTypeProvider({});
    }

protected:
    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        recording = new runtime_test::RecordingView(reports);
        program->rendering()->getExecutionContext().addView(recording);
    }

    void giveBack() override
    {
        program->rendering()->getExecutionContext().removeView(recording);
        recording = nullptr;
        useFakeTypes({defaultFakeType()});
    }

    // Owned by the service's execution context while the test runs.
    runtime_test::RecordingView* recording = nullptr;
    std::vector<juce::String> reports;
};

TEST_F(JuceAudioDeviceFailures, ADeviceWithoutNativeDeviceFailsWithAnError)
{
    struct Case
    {
        const char* type;
        const char* output;
        const char* message;
    };
    const Case cases[] = {{"Missing", "Duplex", "No audio device for Missing/Duplex"},
                          {"Fake", "Nowhere", "No audio device for Fake/Nowhere"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        reports.clear();
        qix::Ref<kavel::JuceAudioDevice> device = makeDevice(*identifier(c.type, "", c.output));
        ASSERT_TRUE(device);
        EXPECT_FALSE(device->hasNativeDevice());
        device->callInitialize();
        EXPECT_FALSE(device->isInitialized());
        EXPECT_TRUE(device->status.isError());
        EXPECT_EQ(device->status.getMessage(), c.message);
        device->callInitialize();
        EXPECT_EQ(reports, std::vector<juce::String>{"error " + device->getFriendlyName() + " " + c.message})
            << "reported once";
    }
}

TEST_F(JuceAudioDeviceFailures, AnOpenErrorLeavesTheDeviceWithoutNativeDevice)
{
    FakeTypeSpec type = defaultFakeType();
    type.devices["Duplex"].openError = "Device busy";
    useFakeTypes({type});
    qix::Ref<kavel::JuceAudioDevice> device = makeDevice(*identifier("Fake", "Duplex", "Duplex"));
    device->callInitialize();
    EXPECT_FALSE(device->isInitialized());
    EXPECT_EQ(device->status.getMessage(), "Device busy");
    EXPECT_FALSE(device->hasNativeDevice());
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(JuceAudioDeviceFailures, ARestartWhoseOpenFailsLeavesTheDeviceUninitialisedWithTheError)
{
    qix::Ref<kavel::JuceAudioDevice> device = makeDevice(*identifier("Fake", "Duplex", "Duplex"));
    device->callInitialize();
    device->update(frame);
    ASSERT_TRUE(device->isInitialized());
    native(*device)->spec.openError = "Device unplugged";
    device->bufferSize.setValue("2048", true);
    device->update(frame);
    EXPECT_FALSE(device->isInitialized());
    EXPECT_TRUE(device->status.isError());
    EXPECT_EQ(device->status.getMessage(), "Device unplugged");
    EXPECT_FALSE(device->hasNativeDevice());
    EXPECT_EQ(reports, std::vector<juce::String>{"error Fake/Duplex Device unplugged"});
    device->callInitialize();
    EXPECT_FALSE(device->isInitialized());
}

// The audio thread runs on a thread of the test while the frame thread
// changes what it shares with it.
class JuceAudioConcurrency : public JuceAudioThread
{
};

// Fails the test when called after its removal returned.
class RemovedAudioCallbackGuard : public kavel::AudioDeviceCallback
{
public:
    void processAudioBlock(const float* const*, int, int, float* const* outputChannelData, int numOutputChannels, int,
                           int numSamples, double) override
    {
        if (removed.load())
            lateCalls.fetch_add(1);
        calls.fetch_add(1);
        for (int c = 0; c < numOutputChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputChannelData[c][i] += 0.1f;
    }
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
};

TEST_F(JuceAudioConcurrency, CallbacksRemovedFromTheFrameThreadAreNeverCalledAfterwards)
{
    fake->startThread(64);
    int totalCalls = 0;
    for (int round = 0; round < 200; ++round)
    {
        RemovedAudioCallbackGuard guard;
        // The frame thread's own work meanwhile: shared fields change.
        const bool muted = round % 7 == 3;
        device->mute.setValue(muted, true);
        device->addCallback(&guard);
        while (guard.calls.load() == 0 && round % 4 == 0 && !muted)
            std::this_thread::yield();
        device->samplesBlockSize.setValue(round % 2 == 0 ? 256 : 128, true);
        device->update(frame);
        device->removeCallback(&guard);
        guard.removed.store(true);
        totalCalls += guard.calls.load();
        EXPECT_EQ(guard.lateCalls.load(), 0) << "round " << round;
    }
    fake->stopThread();
    EXPECT_GT(totalCalls, 0);
    EXPECT_GT(device->inputChannels.getElement(0)->waveform.values.getNumElements(), 0u);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
