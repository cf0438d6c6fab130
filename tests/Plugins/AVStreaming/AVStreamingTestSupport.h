#pragma once

// The streaming plug-in added to the top-level library as the program adds
// it, with test devices of the tests' own: an audio device whose blocks a
// thread of the test pulls and records, and a video input whose frame is a
// pattern texture. Their factories are declared as a plug-in's would be.

#include "Plugins/PluginTestSupport.h"

#include <Plugins/AVStreaming/AVStreamingLibrary.h>

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <qix/core/Library.h>

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace avstreamingtest
{
inline constexpr char pluginName[] = "AVStreaming";

// The pattern the test video input shows: a colour per pixel from its place.
inline juce::Colour patternAt(int x, int y)
{
    return juce::Colour(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), static_cast<uint8_t>((x + y) * 2));
}

// Two output channels whose callbacks run when the test pulls blocks, on the
// pulling thread, under the callback list's lock (so that a removal waits
// for a running block), each block starting silent.
class StreamingTestAudioDevice : public kavel::AudioDevice
{
public:
    StreamingTestAudioDevice() = default;
    explicit StreamingTestAudioDevice(const kavel::DeviceIdentifier& id) : AudioDevice(id)
    {
        for (const char* name : {"Out L", "Out R"})
            outputChannels.append(new kavel::AudioDeviceChannel(name), false);
    }

    void setActiveChannels(const std::vector<int>&, const std::vector<int>&) override {}
    void addCallback(kavel::AudioDeviceCallback* callback) override { addToCallbackList(callback); }
    void removeCallback(kavel::AudioDeviceCallback* callback) override { removeFromCallbackList(callback); }

    int getNumCallbacks()
    {
        const juce::ScopedLock guard(callbackLock);
        return static_cast<int>(callbacks.size());
    }

    // `blocks` blocks of `blockSize` samples at the rate; the two channels
    // as they came out.
    std::vector<std::vector<float>> pull(int blocks, int blockSize = 1024, double rate = 44100.0)
    {
        std::vector<std::vector<float>> captured(2);
        std::vector<float> left(static_cast<size_t>(blockSize)), right(static_cast<size_t>(blockSize));
        float* outputs[] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b)
        {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            {
                const juce::ScopedLock guard(callbackLock);
                for (kavel::AudioDeviceCallback* callback : callbacks)
                    callback->processAudioBlock(nullptr, 0, 0, outputs, 2, 0, blockSize, rate);
            }
            captured[0].insert(captured[0].end(), left.begin(), left.end());
            captured[1].insert(captured[1].end(), right.begin(), right.end());
        }
        return captured;
    }

    QIX_CLASS(StreamingTestAudioDevice, AudioDevice)
};

// A video input of 64 × 48 whose frame is the pattern, made on the graphics
// context of the rendering service that first asks for it.
class StreamingTestVideoInputDevice : public kavel::VideoInputDevice
{
public:
    static constexpr int width = 64;
    static constexpr int height = 48;

    StreamingTestVideoInputDevice() = default;
    explicit StreamingTestVideoInputDevice(const kavel::DeviceIdentifier& id) : VideoInputDevice(id) { setFrameSize(); }

    void setFrameSize()
    {
        size.width.setValue(width, false);
        size.height.setValue(height, false);
    }

    kavel::Texture* getTexture() override
    {
        if (frame.getOwnedPixelBuffer() == nullptr)
        {
            auto* service = dynamic_cast<kavel::RenderingService*>(qix::getCurrentService());
            graphics::GraphicsContext* context = service != nullptr ? service->graphicsContext.get() : nullptr;
            if (context == nullptr)
                return nullptr;
            juce::Image image(juce::Image::ARGB, width, height, false);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    image.setPixelAt(x, y, patternAt(x, y));
            frame.setImage(*context, image);
        }
        return &frame;
    }

    void deinitialize() override
    {
        frame.releaseImage();
        VideoInputDevice::deinitialize();
        setFrameSize();
    }

    kavel::OwnedImageTexture frame;

    QIX_CLASS(StreamingTestVideoInputDevice, VideoInputDevice)
};

template <class T>
class StreamingTestFactoryBase : public kavel::DeviceFactory
{
public:
    qix::Ref<kavel::Device> createDevice(const kavel::DeviceIdentifier& id) override
    {
        return qix::Ref<kavel::Device>(new T(id));
    }
    bool hasDeviceList() const override { return false; }
};

class StreamingTestAudioDeviceFactory : public StreamingTestFactoryBase<StreamingTestAudioDevice>
{
    QIX_CLASS(StreamingTestAudioDeviceFactory, DeviceFactory)
};

class StreamingTestVideoInputDeviceFactory : public StreamingTestFactoryBase<StreamingTestVideoInputDevice>
{
    QIX_CLASS(StreamingTestVideoInputDeviceFactory, DeviceFactory)
};

class StreamingTestLibrary : public qix::Library
{
public:
    StreamingTestLibrary()
    {
        declare<StreamingTestAudioDevice>();
        declare<StreamingTestVideoInputDevice>();
        declare<StreamingTestAudioDeviceFactory>();
        declare<StreamingTestVideoInputDeviceFactory>();
    }
    ~StreamingTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "StreamingTest"; }
};

// The identifier of a device of the factory of class F.
template <class F>
qix::Ref<kavel::DeviceIdentifier> testDeviceIdentifier(const juce::String& value)
{
    const qix::Ref<F> factory(new F());
    return qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier(factory->getName(), value));
}

// The SDK's modules, the test devices and the plug-in.
class AVStreamingTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new StreamingTestLibrary());
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createAVStreamingLibrary), nullptr);
    }

    void TearDown() override
    {
        // The services read the libraries: they stop before one is removed.
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        plugintest::removePlugin(top, pluginName);
        top.releasePrototypes();
        top.removeSubLibrary("StreamingTest");
        SdkTest::TearDown();
    }
};
} // namespace avstreamingtest
