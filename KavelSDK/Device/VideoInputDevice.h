#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.h>
#include <KavelSDK/Graphics/PixelDecoder/FrameDecoder.h>
#include <KavelSDK/Tool/CountAndRate.h>

#include <graphics/PixelFormat.h>

#include <qix/core/View.h>
#include <qix/values/PixelGeometry.h>

#include <atomic>
#include <memory>
#include <vector>

namespace graphics
{
class Color2dBuffer;
class GraphicsContext;
} // namespace graphics

namespace kavel
{

// A live video source (capture card, camera, network stream) whose latest
// frame video-input layers show as a texture. It reports the frame size and
// counts the arriving frames with their rate.
class VideoInputDevice : public Device
{
public:
    VideoInputDevice();
    explicit VideoInputDevice(const DeviceIdentifier& deviceIdentifier);
    // The context its factory gives it, in which its textures live.
    VideoInputDevice(graphics::GraphicsContext* context, const DeviceIdentifier& deviceIdentifier);

    qix::PixelSize size;
    CountAndRate frameCountAndRate;
    qix::PositiveInteger frameHistorySize;

    // The texture of the latest frame, or none.
    virtual Texture* getTexture() = 0;

    // For the capture thread of a subclass: one frame arrived now.
    void frameReceived();

    // Shows the frame statistics; without a frame for more than
    // statisticsResetSeconds the rate starts again from nothing.
    void update(const FrameInformation& frame) override;
    // The size becomes 0 x 0 and every count goes.
    void deinitialize() override;

    // The arrival times read this millisecond counter; tests give their own.
    // Set it before capture threads start.
    void setCounter(FrameInformation::Counter newCounter);

    graphics::GraphicsContext* getDeviceGraphicsContext() const noexcept { return graphicsContext; }

    static constexpr int defaultFrameHistorySize = 256;
    static constexpr double statisticsResetSeconds = 3.0;

private:
    graphics::GraphicsContext* graphicsContext = nullptr;
    FrameInformation::Counter counter;
    // Guards frameStatistics; held by capture threads for one arrival, by
    // the rendering thread for a copy.
    juce::CriticalSection queueLock;
    IntervalStatistics frameStatistics;

    QIX_CLASS(VideoInputDevice, Device, .abstract = true,
              .members = {
                  {QIX_MEMBER(size), .readOnly = true},
                  {QIX_MEMBER(frameCountAndRate), .readOnly = true},
                  {QIX_MEMBER(frameHistorySize), .attributes = {{"default", juce::String(defaultFrameHistorySize)}}}})
};

// Raises its flag whenever the list it observes changes: the engine
// configuration's video inputs, for the inputs to make their resources anew
// at their next frame rather than in the middle of whatever changed it.
class VideoInputConfigurationChangeWatcher : public qix::View
{
public:
    ~VideoInputConfigurationChangeWatcher() override;

    void objectChanged(qix::Object* observed, qix::Object* origin) override;

    // Clears the flag; whether it was raised.
    bool takeChanged() noexcept { return changed.exchange(false); }

private:
    std::atomic<bool> changed{false};
};

// The base of video inputs whose frames arrive as CPU pixel buffers, one per
// plane, decoded on the graphics card. A frame of an interlaced format with
// an even number of buffers holds two fields, shown blended into one picture.
class Pixel2dBufferVideoInputDevice : public VideoInputDevice
{
public:
    Pixel2dBufferVideoInputDevice();
    explicit Pixel2dBufferVideoInputDevice(const DeviceIdentifier& deviceIdentifier);
    Pixel2dBufferVideoInputDevice(graphics::GraphicsContext* context, const DeviceIdentifier& deviceIdentifier);
    ~Pixel2dBufferVideoInputDevice() override;

    // The pixel format of the frames.
    virtual graphics::PixelFormat getPixelFormat() = 0;
    // The buffers of the latest frame, one per plane, or none when no frame
    // came since the last call; they stay valid until the next call. Called
    // on the rendering thread: the exchange with the capture thread is the
    // subclass's.
    virtual std::vector<const graphics::Color2dBuffer*> takeFrameBuffers() = 0;

    bool initialize() override;
    void deinitialize() override;
    Texture* getTexture() override;

    // The decoders and the deinterlacer of the current format and size.
    struct FrameResources
    {
        graphics::GraphicsContext* graphicsContext = nullptr;
        graphics::PixelFormat format;
        int32_t width = 0;
        int32_t height = 0;
        std::unique_ptr<FrameDecoder> decoders[2];
        // Its fields point at the two decoders' textures.
        qix::Ref<BlendFieldsDeinterlacedTexture> deinterlaced;

        // Both decoders made anew for the context, format and size.
        void createDecoders();
    };
    FrameResources* getFrameResources() const noexcept { return frameResources.get(); }

private:
    std::unique_ptr<FrameResources> frameResources;
    VideoInputConfigurationChangeWatcher watcher;

    void createFrameResources();

    QIX_CLASS(Pixel2dBufferVideoInputDevice, VideoInputDevice, .abstract = true)
};
} // namespace kavel
