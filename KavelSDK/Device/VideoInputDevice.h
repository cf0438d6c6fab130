#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Tool/CountAndRate.h>

#include <qix/values/PixelGeometry.h>

namespace kavel
{
class Texture;

// A live video source (capture card, camera, network stream) whose latest
// frame video-input layers show as a texture. It reports the frame size and
// counts the arriving frames with their rate.
class VideoInputDevice : public Device
{
public:
    VideoInputDevice() : size(4, 4), frameHistorySize(defaultFrameHistorySize) {}
    explicit VideoInputDevice(const DeviceIdentifier& deviceIdentifier)
        : Device(deviceIdentifier), size(0, 0), frameHistorySize(defaultFrameHistorySize)
    {
    }

    qix::PixelSize size;
    CountAndRate frameCountAndRate;
    qix::PositiveInteger frameHistorySize;

    // The texture of the latest frame, or none.
    virtual Texture* getTexture() = 0;

    static constexpr int defaultFrameHistorySize = 256;

    QIX_CLASS(VideoInputDevice, Device, .abstract = true,
              .members = {
                  {QIX_MEMBER(size), .readOnly = true},
                  {QIX_MEMBER(frameCountAndRate), .readOnly = true},
                  {QIX_MEMBER(frameHistorySize), .attributes = {{"default", juce::String(defaultFrameHistorySize)}}}})
};

// The base of video inputs whose frames arrive as CPU pixel buffers, decoded
// on the graphics card.
class Pixel2dBufferVideoInputDevice : public VideoInputDevice
{
public:
    Pixel2dBufferVideoInputDevice() = default;
    explicit Pixel2dBufferVideoInputDevice(const DeviceIdentifier& deviceIdentifier)
        : VideoInputDevice(deviceIdentifier)
    {
    }

    QIX_CLASS(Pixel2dBufferVideoInputDevice, VideoInputDevice, .abstract = true)
};
} // namespace kavel
