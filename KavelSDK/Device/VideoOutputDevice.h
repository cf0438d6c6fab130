#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Enumeration.h>

#include <memory>
#include <vector>

namespace graphics
{
class Color2dBuffer;
class GraphicsContext;
} // namespace graphics

namespace kavel
{
class GraphicsRenderer;
class Texture;
class FrameInformation;

// What a signal monitor shows in place of the signal.
class VideoSignalMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        content = 0,
        testPattern = 1,
        black = 2,
        white = 3
    };

    QIX_ENUMERATION(VideoSignalMode,
                    .elements = {
                        {"content", content}, {"testPattern", testPattern}, {"black", black}, {"white", white}})
};

// Lets the user replace an output's signal by a test pattern, black or
// white, or freeze it.
class VideoSignalMonitor : public qix::Object
{
public:
    VideoSignalMonitor();

    VideoSignalMode signalMode;
    qix::Boolean freeze;
    qix::OwnedPointer<LayerGenerator> testPattern;

    // The texture to show for the signal, or none. Loads the test pattern the
    // first time one is there. While frozen, the signal of the first frame
    // since freezing, captured on the context; the capture is let go at the
    // first frame that is not frozen.
    Texture* process(graphics::GraphicsContext* context, Texture* texture);
    // The texture the signal mode shows for the signal; any replacement comes
    // wrapped, with the signal's helpers.
    Texture* selectTexture(Texture* texture);
    // Updates a loaded test pattern.
    void update(const FrameInformation& frame);
    // Lets go of the frozen frame and unloads the test pattern.
    void release();
    // Freezing again on the rendering thread captures the signal anew.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // The frozen frame, or none.
    const FrameBufferRenderer& getFrozenFrameRenderer() const noexcept { return frozenFrameRenderer; }

    QIX_CLASS(VideoSignalMonitor, Object,
              .members = {{QIX_MEMBER(signalMode)},
                          {QIX_MEMBER(freeze), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(testPattern), .readOnly = true,
                           .attributes = {{"default", "=> 'TestPatternLayerGenerator void"},
                                          {"displayInElementTree", "True"}}}})

private:
    void loadTestPattern();
    Texture* captureFrame(graphics::GraphicsContext* context, Texture* texture);

    UniformTexture blackTexture;
    UniformTexture whiteTexture;
    HelpersTexture outputTexture;
    FrameBufferRenderer frozenFrameRenderer;
};

// A screen that receives the rendered output: it fits the texture it is
// given into its own resolution, passes it through its signal monitor and
// presents it in its own way. As a canvas it has a resolution and no size.
class VideoOutputDevice : public Device, public Canvas
{
public:
    VideoOutputDevice();
    explicit VideoOutputDevice(const DeviceIdentifier& deviceIdentifier);
    // For the factories: the context the device draws with.
    VideoOutputDevice(graphics::GraphicsContext* context, const DeviceIdentifier& deviceIdentifier);

    VideoSignalMonitor signalMonitor;
    FitMode fitMode{FitMode::pixelPerfect};
    Canvas2dPosition fitPosition;
    ImageResolution resolution{1280, 720};

    // Answers none in every output of the system.
    virtual qix::Object* getOutputObject() const { return nullptr; }
    // Shows a finished texture on the device's output.
    virtual void present(GraphicsRenderer& renderer, Texture& texture) = 0;

    graphics::GraphicsContext* getDeviceGraphicsContext() const noexcept { return graphicsContext; }
    // For a device made by its class: its factory gives the context.
    void setDeviceGraphicsContext(graphics::GraphicsContext* context) noexcept { graphicsContext = context; }

    // The output's frame: the texture (transparent black for none) fitted
    // into the output, through the signal monitor, then presented.
    void render(GraphicsRenderer& renderer, Texture* texture, const glm::vec2& textureResolution);
    // The source placed in the output by `fitMode` and `fitPosition`.
    Texture& fitSourceTexture(Texture& texture, const glm::vec2& textureResolution);
    const Homogeneous2dTransform& getFitTransform() const noexcept { return fitTransform; }
    const ModifyPositionTexture& getPositionModifier() const noexcept { return positionModifier; }
    Texture& getTransparentTexture() noexcept { return transparentTexture; }

    void update(const FrameInformation& frame) override;
    void deinitialize() override;
    // `fitPosition` means nothing while stretching.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    glm::vec2 getResolution() const override;
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }
    qix::Object* getObject() const override { return nullptr; }

    QIX_CLASS(VideoOutputDevice, Device,
              .members = {{QIX_MEMBER(signalMonitor)},
                          {QIX_MEMBER(fitMode), .attributes = {{"default", "\"pixelPerfect\""}}},
                          {QIX_MEMBER(fitPosition), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                          {QIX_MEMBER(resolution), .attributes = {{"default", "{width=1280, height=720}"},
                                                                  {"minimum", "{width = 1, height = 1}"}}}})

private:
    graphics::GraphicsContext* graphicsContext = nullptr;
    ModifyPositionTexture positionModifier;
    Homogeneous2dTransform fitTransform;
    FullMaskTexture fullMask;
    UniformTexture transparentTexture;
};

// An output that sends each frame as CPU images: the finished texture read
// back at the device's resolution through a pixel encoder that the subclass
// makes for it, and made again when the resolution changes.
class RasterizedVideoOutputDevice : public VideoOutputDevice
{
public:
    using VideoOutputDevice::VideoOutputDevice;
    ~RasterizedVideoOutputDevice() override;

    // Sends one frame: the planes of its image, which belong to the encoder
    // and are overwritten by the next frame.
    virtual void sendFrame(GraphicsRenderer& renderer, const std::vector<graphics::Color2dBuffer*>& images) = 0;
    // Makes `textureEncoder` anew for the current `resolution`.
    virtual void createTextureEncoder() = 0;

    // Makes the encoder first when there is none or it has another size
    // than `resolution`, then sends the texture read back through it.
    void present(GraphicsRenderer& renderer, Texture& texture) override;
    // The video output's, then the encoder goes.
    void deinitialize() override;

    TexturePixelEncoder* getTextureEncoder() const noexcept { return textureEncoder.get(); }

protected:
    std::unique_ptr<TexturePixelEncoder> textureEncoder;
};

// For outputs that draw into a graphics window: the texture at the opacity
// over the rectangle at `position` of `size` pixels, in a window of
// `windowSize` pixels whose origin is its top-left corner. The texture
// replaces what the rectangle held, without depth test or depth write.
// Nothing is drawn into a window without area.
void drawTextureInWindow(GraphicsRenderer& renderer, Texture* texture, const glm::vec2& position, const glm::vec2& size,
                         const glm::vec2& windowSize, double opacity);
} // namespace kavel
