#include "KavelSDK/Device/DeviceTestSupport.h"

#include <KavelSDK/Device/AudioDevice.h>

#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using devicetest::TestAudioDevice;
using AudioDeviceBase = devicetest::DeviceTest;

qix::Ref<TestAudioDevice> makeTestAudioDevice()
{
    return qix::Ref<TestAudioDevice>(dynamic_cast<TestAudioDevice*>(TestAudioDevice::getStaticClass()->createObject()));
}

void offerBufferSizes(kavel::AudioDevice& device, const std::vector<int>& sizes)
{
    device.availableBufferSizes.clear(false);
    for (const int size : sizes)
        device.availableBufferSizes.append(new qix::PositiveInteger(size), false);
}

void offerSampleRates(kavel::AudioDevice& device, const std::vector<double>& rates)
{
    device.availableSampleRates.clear(false);
    for (const double rate : rates)
        device.availableSampleRates.append(new qix::Frequency(rate), false);
}

// Counts the changes the texts tell.
struct AudioTextChangeCounter : qix::View
{
    void objectChanged(qix::Object*, qix::Object*) override { ++changes; }
    int changes = 0;
};

TEST_F(AudioDeviceBase, TheDeviceOpensWithTheOfferedValueNearestToTheTextsNumber)
{
    const struct
    {
        std::vector<int> offered;
        const char* text;
        int effective;
    } sizes[] = {{{64, 128, 256, 512}, "200", 256},
                 {{64, 128, 256, 512}, "192", 128}, // a tie: the earlier one
                 {{512, 256, 128}, "384", 512},     // a tie in another order
                 {{64, 128, 256, 512}, "4096", 512},
                 {{64, 128, 256, 512}, "1024", 512},
                 {{}, "300", 300},      // nothing offered: the text's number
                 {{0, 1024}, "10", 10}, // the nearest is 0: the text's number
                 {{1024, 0}, "10", 10},
                 {{1024, 0}, "900", 1024},
                 {{64, 128}, "", 64}, // no number reads as 0
                 {{64, 128}, "abc", 64}};
    const qix::Ref<TestAudioDevice> device = makeTestAudioDevice();
    ASSERT_TRUE(device);
    for (const auto& c : sizes)
    {
        SCOPED_TRACE(c.text);
        offerBufferSizes(*device, c.offered);
        device->bufferSize.setValue(c.text, false);
        EXPECT_EQ(device->bufferSize.getEffectiveValue(), c.effective);
    }

    const struct
    {
        std::vector<double> offered;
        const char* text;
        double effective;
    } rates[] = {{{44100.0, 48000.0, 96000.0}, "47000", 48000.0},
                 {{44100.0, 48000.0, 96000.0}, "46050", 44100.0}, // a tie: the earlier one
                 {{48000.0, 44100.0}, "46050", 48000.0},
                 {{44100.0, 48000.0}, "192000", 48000.0},
                 {{}, "22050.5", 22050.5},
                 {{0.0}, "8000", 8000.0}};
    for (const auto& c : rates)
    {
        SCOPED_TRACE(c.text);
        offerSampleRates(*device, c.offered);
        device->sampleRate.setValue(c.text, false);
        EXPECT_DOUBLE_EQ(device->sampleRate.getEffectiveValue(), c.effective);
    }

    // Outside a device nothing is offered.
    kavel::AudioDeviceBufferSize loose("333");
    EXPECT_EQ(loose.getEffectiveValue(), 333);
}

TEST_F(AudioDeviceBase, TheTextsAreSetFromNumbersWithOrWithoutNotification)
{
    const qix::Ref<TestAudioDevice> device = makeTestAudioDevice();
    AudioTextChangeCounter bufferChanges;
    AudioTextChangeCounter rateChanges;
    bufferChanges.observe(&device->bufferSize);
    rateChanges.observe(&device->sampleRate);

    device->bufferSize.setNumber(1024, false);
    EXPECT_EQ(device->bufferSize.getValue(), "1024");
    EXPECT_EQ(device->bufferSize.getNumber(), 1024);
    EXPECT_EQ(bufferChanges.changes, 0);
    device->bufferSize.setNumber(512, true);
    EXPECT_EQ(device->bufferSize.getValue(), "512");
    EXPECT_EQ(bufferChanges.changes, 1);

    const struct
    {
        double rate;
        const char* text;
    } rates[] = {{44100.0, "44100"}, {48000.0, "48000"}, {22050.5, "22050.5"}};
    for (const auto& c : rates)
    {
        device->sampleRate.setNumber(c.rate, false);
        EXPECT_EQ(device->sampleRate.getValue(), c.text);
        EXPECT_DOUBLE_EQ(device->sampleRate.getNumber(), c.rate);
    }
    EXPECT_EQ(rateChanges.changes, 0);
    device->sampleRate.setNumber(96000.0, true);
    EXPECT_EQ(rateChanges.changes, 1);
    bufferChanges.unobserveAll();
    rateChanges.unobserveAll();
}

TEST_F(AudioDeviceBase, TheChoicesAreTheDevicesOfferedValuesInItsOrder)
{
    const qix::Ref<TestAudioDevice> device = makeTestAudioDevice();
    juce::StringArray choices;
    device->bufferSize.getChoices(choices);
    EXPECT_TRUE(choices.isEmpty()) << "nothing offered yet";

    offerBufferSizes(*device, {512, 128, 1024});
    offerSampleRates(*device, {48000.0, 44100.0, 88200.5});
    device->bufferSize.getChoices(choices);
    EXPECT_EQ(choices, juce::StringArray({"512", "128", "1024"}));
    device->sampleRate.getChoices(choices);
    EXPECT_EQ(choices, juce::StringArray({"48000", "44100", "88200.5"}));

    // A chosen text reads back as the value offered.
    device->sampleRate.setValue(choices[1], false);
    EXPECT_DOUBLE_EQ(device->sampleRate.getEffectiveValue(), 44100.0);

    kavel::AudioDeviceSampleRate loose("44100");
    loose.getChoices(choices);
    EXPECT_TRUE(choices.isEmpty()) << "without a device";
}

TEST_F(AudioDeviceBase, ANewDeviceHasEmptyTextsAndListsAndComputesWaveforms)
{
    TestAudioDevice built;
    const qix::Ref<TestAudioDevice> made = makeTestAudioDevice();
    for (const TestAudioDevice* device : {&built, made.get()})
    {
        EXPECT_EQ(device->bufferSize.getValue(), "");
        EXPECT_EQ(device->sampleRate.getValue(), "");
        EXPECT_EQ(device->availableBufferSizes.getNumElements(), 0u);
        EXPECT_EQ(device->availableSampleRates.getNumElements(), 0u);
        EXPECT_EQ(device->inputChannels.getNumElements(), 0u);
        EXPECT_EQ(device->outputChannels.getNumElements(), 0u);
        EXPECT_TRUE(device->computeWaveformAndSpectrum.getValue());
        EXPECT_EQ(device->inputLatencyInSamples.getValue(), 0);
        EXPECT_EQ(device->outputLatencyInSamples.getValue(), 0);
        EXPECT_EQ(device->bufferSize.getOwner(), device) << "the texts find their device";
    }
}

// A client that does nothing with the blocks.
class RecordingAudioCallback : public kavel::AudioDeviceClient
{
public:
    void processAudioBlock(const float* const*, int, int, float* const*, int, int, int, double) override {}
};

TEST_F(AudioDeviceBase, AClientIsRegisteredWithOneDeviceAtATime)
{
    const qix::Ref<TestAudioDevice> first = makeTestAudioDevice();
    const qix::Ref<TestAudioDevice> second = makeTestAudioDevice();
    RecordingAudioCallback client;
    using List = std::vector<kavel::AudioDeviceCallback*>;
    const List justClient{&client};

    EXPECT_FALSE(client.setAudioDevice(nullptr)) << "none, and none held";
    EXPECT_TRUE(client.setAudioDevice(first.get()));
    EXPECT_EQ(first->listedCallbacks(), justClient);
    EXPECT_TRUE(client.setAudioDevice(first.get())) << "the same device again";
    EXPECT_EQ(first->listedCallbacks(), justClient) << "not registered twice";

    EXPECT_TRUE(client.setAudioDevice(second.get()));
    EXPECT_TRUE(first->listedCallbacks().empty());
    EXPECT_EQ(second->listedCallbacks(), justClient);
    EXPECT_EQ(client.getAudioDevice(), second.get());

    EXPECT_FALSE(client.setAudioDevice(nullptr)) << "none: detached";
    EXPECT_TRUE(second->listedCallbacks().empty());
    EXPECT_EQ(client.getAudioDevice(), nullptr);

    client.setAudioDevice(first.get());
    client.detachFromAudioDevice();
    EXPECT_TRUE(first->listedCallbacks().empty());
    EXPECT_EQ(client.getAudioDevice(), nullptr);
    client.detachFromAudioDevice();
    EXPECT_TRUE(first->listedCallbacks().empty()) << "detached twice: nothing";
}

TEST_F(AudioDeviceBase, AClientOfADeletedDeviceHoldsNoneAndTouchesNothing)
{
    RecordingAudioCallback client;
    {
        const qix::Ref<TestAudioDevice> gone = makeTestAudioDevice();
        ASSERT_TRUE(client.setAudioDevice(gone.get()));
    }
    EXPECT_EQ(client.getAudioDevice(), nullptr);
    client.detachFromAudioDevice();
    EXPECT_FALSE(client.setAudioDevice(nullptr));
}

TEST_F(AudioDeviceBase, RemovingACallbackListedTwiceRemovesOneListing)
{
    const qix::Ref<TestAudioDevice> device = makeTestAudioDevice();
    RecordingAudioCallback a;
    RecordingAudioCallback b;
    device->addCallback(&a);
    device->addCallback(&b);
    device->addCallback(&a);
    device->removeCallback(&a);
    EXPECT_EQ(device->listedCallbacks(), (std::vector<kavel::AudioDeviceCallback*>{&b, &a}));
    device->removeCallback(&a);
    device->removeCallback(&a);
    EXPECT_EQ(device->listedCallbacks(), (std::vector<kavel::AudioDeviceCallback*>{&b})) << "absent: nothing";
}

TEST_F(AudioDeviceBase, ANewChannelHasASilentMeterAndNoSamples)
{
    const kavel::AudioDeviceChannel named("Line In 1");
    const qix::Ref<qix::Object> made(qix::findClass("AudioDeviceChannel")->createObject());
    const auto* fromClass = dynamic_cast<const kavel::AudioDeviceChannel*>(made.get());
    ASSERT_NE(fromClass, nullptr);
    EXPECT_EQ(named.getName(), "Line In 1");
    EXPECT_EQ(fromClass->getName(), "");
    for (const kavel::AudioDeviceChannel* channel : {&named, fromClass})
    {
        EXPECT_EQ(channel->vuMeter.intensity.getValue(), 0.0);
        EXPECT_FALSE(channel->vuMeter.clipping.getValue());
        EXPECT_EQ(channel->waveform.values.getNumElements(), 0u);
        EXPECT_EQ(channel->spectrum.values.getNumElements(), 0u);
    }
    EXPECT_EQ(kavel::PPMVuMeter().intensity.getValue(), 0.0) << "not the unit gain of a Decibel";

    const struct
    {
        const char* member;
        double begin;
        double end;
    } ranges[] = {{"waveform", -1.0, 1.0}, {"spectrum", 0.0, 1.0}};
    for (const auto& r : ranges)
    {
        SCOPED_TRACE(r.member);
        const auto* declaration = kavel::AudioDeviceChannel::getStaticClass()->findVariableDeclaration(r.member);
        ASSERT_NE(declaration, nullptr);
        const qix::State* range = declaration->attributes.getState("fixedVerticalRange");
        ASSERT_NE(range, nullptr);
        ASSERT_NE(range->findVariable("begin"), nullptr);
        ASSERT_NE(range->findVariable("end"), nullptr);
        EXPECT_DOUBLE_EQ(range->findVariable("begin")->getReal(), r.begin);
        EXPECT_DOUBLE_EQ(range->findVariable("end")->getReal(), r.end);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
