#pragma once

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/View.h>

namespace kavel
{
class Engine;

// Shows the current frame of a live video input: the device the choice
// names among the engine configuration's video inputs, copied through a
// frame buffer of its own (with mip-maps) unless `render` is off. A video
// input configured after the layer was loaded is found when the
// configuration's list changes. Rendering-service thread.
class VideoInputLayerGenerator : public ExternalResolutionLayerGenerator, public qix::View
{
public:
    VideoInputLayerGenerator();
    ~VideoInputLayerGenerator() override;

    VideoInputDeviceChoice device{"Video Input"};
    qix::Boolean render{true};

    VideoInputDevice* getVideoInputDevice() const { return videoInputDevice.get(); }
    const FrameBufferRenderer& getFrameBufferRenderer() const noexcept { return frameBufferRenderer; }

    // The device's frame, through the frame buffer when `render` is on; none
    // without a device or a frame.
    Texture* getSourceTexture() override;
    uint64_t getChangeCount() const override;
    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

private:
    OwnedImageTexture image;
    FrameBufferRenderer frameBufferRenderer;
    qix::WeakPointer<VideoInputDevice> videoInputDevice;
    Engine* engine = nullptr;

    void resolveDevice();
    void updateSourceResolutionFromDevice();
    qix::Object* observedVideoInputs() const;

public:
    QIX_CLASS(VideoInputLayerGenerator, ExternalResolutionLayerGenerator,
              .members = {{QIX_MEMBER(device), .attributes = {{"default", "\"Video Input\""}}},
                          {QIX_MEMBER(render), .attributes = {{"default", "True"}, {"advanced", "True"}}}})
};
} // namespace kavel
