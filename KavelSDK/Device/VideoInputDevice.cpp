#include <KavelSDK/Device/VideoInputDevice.h>

#include <KavelSDK/Engine/Engine.h>

#include <graphics/ColorBuffer.h>

#include <algorithm>

namespace kavel
{
namespace
{
double readVideoInputClock()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

VideoInputDevice::VideoInputDevice()
    : size(4, 4), frameHistorySize(defaultFrameHistorySize), counter(&readVideoInputClock)
{
}

VideoInputDevice::VideoInputDevice(const DeviceIdentifier& deviceIdentifier)
    : VideoInputDevice(nullptr, deviceIdentifier)
{
}

VideoInputDevice::VideoInputDevice(graphics::GraphicsContext* context, const DeviceIdentifier& deviceIdentifier)
    : Device(deviceIdentifier),
      size(0, 0),
      frameHistorySize(defaultFrameHistorySize),
      graphicsContext(context),
      counter(&readVideoInputClock)
{
}

void VideoInputDevice::setCounter(FrameInformation::Counter newCounter)
{
    counter = std::move(newCounter);
}

void VideoInputDevice::frameReceived()
{
    const double time = counter() / 1000.0;
    const juce::ScopedLock sl(queueLock);
    frameStatistics.addEvent(time);
}

void VideoInputDevice::update(const FrameInformation& frame)
{
    Device::update(frame);
    const double frameStart = frame.getMeasuredTime();
    const auto historySize = static_cast<uint64_t>(std::max(0, frameHistorySize.getValue()));
    IntervalStatistics statistics;
    {
        const juce::ScopedLock sl(queueLock);
        statistics = frameStatistics.takeForFrame(frameStart, statisticsResetSeconds, historySize);
    }
    frameCountAndRate.updateFrom(statistics);
}

void VideoInputDevice::deinitialize()
{
    size.width.setValue(0);
    size.height.setValue(0);
    Device::deinitialize();
    const juce::ScopedLock sl(queueLock);
    frameStatistics = IntervalStatistics::create();
}

VideoInputConfigurationChangeWatcher::~VideoInputConfigurationChangeWatcher()
{
    unobserveAll();
}

void VideoInputConfigurationChangeWatcher::objectChanged(qix::Object*, qix::Object*)
{
    changed = true;
}

void Pixel2dBufferVideoInputDevice::FrameResources::createDecoders()
{
    for (auto& decoder : decoders)
        decoder = std::make_unique<FrameDecoder>(graphicsContext, format, width, height);
}

Pixel2dBufferVideoInputDevice::Pixel2dBufferVideoInputDevice() = default;

Pixel2dBufferVideoInputDevice::Pixel2dBufferVideoInputDevice(const DeviceIdentifier& deviceIdentifier)
    : VideoInputDevice(deviceIdentifier)
{
}

Pixel2dBufferVideoInputDevice::Pixel2dBufferVideoInputDevice(graphics::GraphicsContext* context,
                                                             const DeviceIdentifier& deviceIdentifier)
    : VideoInputDevice(context, deviceIdentifier)
{
}

Pixel2dBufferVideoInputDevice::~Pixel2dBufferVideoInputDevice()
{
    watcher.unobserveAll();
    frameResources.reset();
}

bool Pixel2dBufferVideoInputDevice::initialize()
{
    if (!VideoInputDevice::initialize())
        return false;
    if (Engine* engine = findEngine(this))
        watcher.observe(&engine->configuration.videoInputs);
    createFrameResources();
    return true;
}

void Pixel2dBufferVideoInputDevice::deinitialize()
{
    frameResources.reset();
    watcher.unobserveAll();
    // A change seen before the stop must not bring the resources back.
    watcher.takeChanged();
    VideoInputDevice::deinitialize();
}

void Pixel2dBufferVideoInputDevice::createFrameResources()
{
    frameResources.reset();
    // Without a context there is nothing to decode into: no texture.
    if (getDeviceGraphicsContext() == nullptr)
        return;
    auto made = std::make_unique<FrameResources>();
    made->graphicsContext = getDeviceGraphicsContext();
    made->format.assign(getPixelFormat());
    made->width = size.width.getValue();
    made->height = size.height.getValue();
    made->createDecoders();
    made->deinterlaced = qix::Ref<BlendFieldsDeinterlacedTexture>(new BlendFieldsDeinterlacedTexture());
    frameResources = std::move(made);
}

Texture* Pixel2dBufferVideoInputDevice::getTexture()
{
    if (watcher.takeChanged())
        createFrameResources();
    if (frameResources == nullptr)
        return nullptr;
    const std::vector<const graphics::Color2dBuffer*> buffers = takeFrameBuffers();
    if (buffers.empty())
        return nullptr;

    FrameResources& resources = *frameResources;
    const graphics::PixelFormat format = getPixelFormat();
    const int32_t width = size.width.getValue(), height = size.height.getValue();
    if (!format.equals(resources.format) || width != resources.width || height != resources.height)
    {
        resources.format.assign(format);
        resources.width = width;
        resources.height = height;
        resources.createDecoders();
    }

    const bool fields = (format.getFlags() & graphics::PixelFormat::interlacedFlag) != 0;
    if (fields && buffers.size() % 2 == 0)
    {
        const auto half = static_cast<std::ptrdiff_t>(buffers.size() / 2);
        DecoderTexture* first = resources.decoders[0]->upload({buffers.begin(), buffers.begin() + half});
        DecoderTexture* second = resources.decoders[1]->upload({buffers.begin() + half, buffers.end()});
        resources.deinterlaced->currentFrame.set(first, true);
        resources.deinterlaced->previousFrame.set(second, true);
        return resources.deinterlaced.get();
    }
    return resources.decoders[0]->upload(buffers);
}
} // namespace kavel
