#include "Plugins/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
// JUCE's own device types: ALSA over the null default PCM that the test
// environment configures (ALSA_CONFIG_PATH), no sound card needed.
class JuceAudioOverAlsa : public audiotest::AudioPluginTest
{
protected:
    void SetUp() override
    {
        AudioPluginTest::SetUp();
        kavel::setJuceAudioDeviceTypeProvider({});
    }

    // Whether a block reached the output snapshot within a bounded wait.
    static bool waitForBlock(kavel::JuceAudioDevice& device)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::vector<std::vector<float>> lists;
            int count = 0;
            device.getAudioIOCallback().internal.outputSnapshot.copyTo(lists, count);
            if (count > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    template <class Work>
    static double millisecondsOf(Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(JuceAudioOverAlsa, TheDefaultOutputIsListedOpensRunsAndOpensAgain)
{
    kavel::JuceAudioDeviceFactory* f = factory();
    ASSERT_NE(f, nullptr);
    juce::String message;
    const double enumeration = millisecondsOf([&] { ASSERT_TRUE(f->initialize(nullptr, message)); });
    qix::Ref<kavel::DeviceIdentifier> id;
    const double defaultIdentifier = millisecondsOf([&] { id = f->createDefaultDeviceIdentifier(); });
    std::cout << "[ measure  ] enumeration " << enumeration << " ms, default identifier " << defaultIdentifier
              << " ms, " << f->getNumDevices() << " entries" << std::endl;

    auto* juceId = dynamic_cast<kavel::JuceAudioDeviceIdentifier*>(id.get());
    ASSERT_NE(juceId, nullptr);
    EXPECT_EQ(juceId->deviceType.getValue(), "ALSA");
    ASSERT_TRUE(juceId->outputDeviceName.getValue().isNotEmpty()) << "the null default PCM is an output";
    bool listed = false;
    for (int i = 0; i < f->getNumDevices(); ++i)
        listed = listed || f->getDeviceIdentifier(i)->toString() == juceId->toString();
    EXPECT_TRUE(listed) << juceId->toString();

    // The null plug-in offers any channel count: two output channels only.
    qix::Ref<kavel::JuceAudioDevice> device = makeDevice(*juceId, {}, {0, 1});
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->hasNativeDevice());
    EXPECT_GE(device->outputChannels.size(), 2);
    device->callInitialize();
    ASSERT_TRUE(device->isInitialized()) << device->status.getMessage();
    EXPECT_TRUE(device->status.getMessage().endsWith("2 output channels")) << device->status.getMessage();
    audiotest::RecordingAudioCallback callback(0.0f);
    device->addCallback(&callback);
    EXPECT_TRUE(waitForBlock(*device)) << "JUCE's audio thread hands blocks on";
    device->update(frame);
    EXPECT_GT(device->outputChannels.getElement(0)->waveform.values.getNumElements(), 0u);
    // The block seen above may have been made before the audio thread took
    // the callback in: wait, a bounded time, for one made with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (callback.calls.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device->removeCallback(&callback);
    EXPECT_GT(callback.calls.load(), 0);
    EXPECT_EQ(callback.lastOutputs, 2);

    device->callDeinitialize();
    EXPECT_FALSE(device->getNativeDevice()->isOpen());
    device->callInitialize();
    EXPECT_TRUE(device->isInitialized()) << device->status.getMessage();
    EXPECT_TRUE(device->getNativeDevice()->isOpen());
    device->callDeinitialize();
    f->deinitialize();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
