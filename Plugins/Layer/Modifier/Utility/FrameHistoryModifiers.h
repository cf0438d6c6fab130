#pragma once

#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Modifier/Utility/FrameDelayModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Utility/OpticalFlowModifiedTexture.kglsl.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/Sampler.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <array>

// The frame-history modifiers of the utility family: each frame their input
// is drawn into one of two alternating targets, and the new frame and the
// one drawn by the previous call are combined: blended (frame delay) or
// compared for the apparent motion between them (optical flow).

namespace kavel
{
// Keeps the input of its previous call: each call draws the input into the
// frame renderer that does not hold the newest frame and hands both frames
// to combineFrames. None on the first call after loading, after the
// history was dropped (a change of "rasterizeQuality") and after a frame
// that could not be drawn. Rendering thread only.
class FrameDelayBasedLayerModifier : public LayerModifier
{
public:
    RenderingQuality rasterizeQuality;

    // The new frame, the one before it (never the target being drawn) and
    // the modifier's mask; what the modifier shows.
    virtual Texture* combineFrames(Sampler2dTexture& current, Sampler2dTexture& previous, Texture* mask) = 0;

    Texture* modify(const LayerTexture& input) override;
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The renderer that holds the newest frame.
    int getCurrentIndex() const noexcept { return currentIndex; }
    FrameBufferRenderer& getFrameRenderer(int index) noexcept { return frameRenderers[static_cast<size_t>(index & 1)]; }

    QIX_CLASS(FrameDelayBasedLayerModifier, LayerModifier, .abstract = true,
              .members = {{QIX_MEMBER(rasterizeQuality)}})

protected:
    void initializeFrameRenderers();
    void releaseFrameRenderers();
    // Drops the stored frames while loaded: the next call answers none.
    void restartHistoryIfLoaded();

private:
    std::array<FrameBufferRenderer, 2> frameRenderers;
    int currentIndex = 0;
};

// The current frame with the previous one composited over it by the
// blending technique, mixed with the current frame by the mask weight.
class FrameDelayModifiedTexture : public ModifiedTexture
{
public:
    qix::WeakPointer<Texture> previousTexture;
    qix::WeakPointer<BlendingModeTechnique> blendingMode;

    QIX_CLASS(FrameDelayModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Utility_FrameDelayModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Utility/FrameDelayModifiedTexture.kglsl\""}},
              .members = {{QIX_MEMBER(previousTexture)}, {QIX_MEMBER(blendingMode)}})
};

// The previous frame blended over the current one; "difference" shows what
// moved.
class FrameDelayLayerModifier : public FrameDelayBasedLayerModifier
{
public:
    FrameDelayLayerModifier();

    BlendingMode blendingMode{BlendingMode::difference};

    Texture* combineFrames(Sampler2dTexture& current, Sampler2dTexture& previous, Texture* mask) override;

    FrameDelayModifiedTexture& getFrameDelayTexture() noexcept { return frameDelay; }

    QIX_CLASS(FrameDelayLayerModifier, FrameDelayBasedLayerModifier,
              .attributes = {{"secondValue", "\"blendingMode\""}},
              .members = {{QIX_MEMBER(blendingMode), .attributes = {{"default", "\"difference\""}}}})

private:
    FrameDelayModifiedTexture frameDelay;
};

// One level of a coarse-to-fine optical flow between two frames, read texel
// by texel at mip level `currentLod`: the flow found there plus the one of
// the coarser level before it (`previousIterationTexture`), encoded as
// red = horizontal and green = vertical, 0.5 for no motion. Where the mask
// is exactly 0 the current frame shows instead.
class OpticalFlowModifiedTexture : public Texture
{
public:
    qix::WeakPointer<graphics::Sampler2d> inputTexture;
    qix::WeakPointer<graphics::Sampler2d> previousTexture;
    qix::WeakPointer<Texture> maskTexture;
    qix::WeakPointer<Texture> previousIterationTexture;
    qix::PositiveInteger currentLod;
    qix::Percentage redPower{0.2989};
    qix::Percentage greenPower{0.587};
    qix::Percentage bluePower{0.114};
    qix::PositiveReal zeroThreshold{0.01};
    qix::PositiveReal lambda{0.1};

    // The first member the modifier shows as its own.
    static constexpr int firstParameterIndex = 5;

    QIX_CLASS(
        OpticalFlowModifiedTexture, Texture,
        .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Utility_OpticalFlowModifiedTexture},
                       {"shaderSourceCodeOrigin",
                        "\"Plugins/Layer/Modifier/Utility/OpticalFlowModifiedTexture.kglsl\""}},
        .members = {
            {QIX_MEMBER(inputTexture)},
            {QIX_MEMBER(previousTexture)},
            {QIX_MEMBER(maskTexture)},
            {QIX_MEMBER(previousIterationTexture)},
            {QIX_MEMBER(currentLod), .attributes = {{"default", "0"}}},
            {QIX_MEMBER(redPower), .attributes = {{"default", "0.2989"}, {"advanced", "True"}}},
            {QIX_MEMBER(greenPower), .attributes = {{"default", "0.587"}, {"advanced", "True"}}},
            {QIX_MEMBER(bluePower), .attributes = {{"default", "0.114"}, {"advanced", "True"}}},
            {QIX_MEMBER(zeroThreshold),
             .attributes = {{"default", "0.01"}, {"minimum", "0.0001"}, {"maximum", "1.0"}, {"advanced", "True"}}},
            {QIX_MEMBER(lambda), .attributes = {{"default", "0.1"}, {"minimum", "0.0001"}, {"advanced", "True"}}}})
};

// The apparent motion between the previous frame and the current one,
// estimated coarse to fine over `numIterations` levels: each level but the
// finest is drawn into a target of its own at a fraction of the frame's
// size, reading the frames' mip level of its number; the finest is the
// block itself, drawn by what draws the modifier. The block's parameters
// from `redPower` on are the modifier's own members.
class OpticalFlowLayerModifier : public FrameDelayBasedLayerModifier
{
public:
    static constexpr int maximumLevels = 10;

    OpticalFlowLayerModifier();
    ~OpticalFlowLayerModifier() override;

    qix::StrictlyPositiveInteger numIterations;

    Texture* combineFrames(Sampler2dTexture& current, Sampler2dTexture& previous, Texture* mask) override;

    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // With several levels the frames need their mip levels.
    bool checkValidity(qix::SuccessStatus& result) override;

    // Readies the level renderers in use (their frame buffers come at their
    // first pass) and gives back the others.
    void setupLevelRenderers();

    // The levels in use, 1 to 10.
    int getNumLevels() const;
    FrameBufferRenderer& getLevelRenderer(int level) noexcept { return levelRenderers[static_cast<size_t>(level)]; }
    OpticalFlowModifiedTexture& getEmbeddedObject() noexcept { return opticalFlow; }
    // The zero flow the coarsest level starts from; none while unloaded.
    UniformTexture* getZeroFlowTexture() const noexcept { return zeroFlow.get(); }

    static qix::Class* createOpticalFlowLayerModifierClass();

    QIX_CLASS(OpticalFlowLayerModifier, FrameDelayBasedLayerModifier,
              .members = {{QIX_MEMBER(numIterations), .attributes = {{"maximum", "10"}}}})

private:
    OpticalFlowModifiedTexture opticalFlow;
    std::array<FrameBufferRenderer, maximumLevels> levelRenderers;
    qix::OwnedPointer<UniformTexture> zeroFlow;
};
} // namespace kavel
