#pragma once

#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/DepthOfFieldDecomposerModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/DepthOfFieldRecomposerModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <glm/vec2.hpp>

namespace kavel
{
// The part of the input whose depth lies between two soft edges: `range`
// holds (offset, size) for the near edge in x, y and for the far edge in
// z, w.
class DepthOfFieldDecomposerModifiedTexture : public ModifiedTexture
{
public:
    qix::WeakPointer<DepthMap> depthMap;
    graphics::Vector4d range{0.0, 0.0, 0.0, 0.0};

    QIX_CLASS(DepthOfFieldDecomposerModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode",
                              shadersource::LayerModifier_Blur_DepthOfFieldDecomposerModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Blur/DepthOfFieldDecomposerModifiedTexture.kglsl\""}},
              .members = {{QIX_MEMBER(depthMap)}, {QIX_MEMBER(range)}})
};

// The focus layer laid over the far layer and the near layer over both,
// optionally tinted so that the cuts show.
class DepthOfFieldRecomposerModifiedTexture : public ModifiedTexture
{
public:
    qix::WeakPointer<Texture> nearTexture;
    qix::WeakPointer<Texture> focusTexture;
    qix::WeakPointer<Texture> farTexture;
    qix::Boolean visualizeLayers;

    QIX_CLASS(DepthOfFieldRecomposerModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode",
                              shadersource::LayerModifier_Blur_DepthOfFieldRecomposerModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Blur/DepthOfFieldRecomposerModifiedTexture.kglsl\""},
                             {"baseLookupCost", "1.0"}},
              .members = {{QIX_MEMBER(nearTexture)},
                          {QIX_MEMBER(focusTexture)},
                          {QIX_MEMBER(farTexture)},
                          {QIX_MEMBER(visualizeLayers), .attributes = {{"default", "False"}}}})
};

// Blurs a layer by its distance from the camera: the picture is cut by its
// depth map into a near, a focus and a far layer with soft transitions,
// the near and far layers are blurred by the embedded blur, and the three
// are laid over one another again, far first. Every layer is drawn at the
// canvas's render resolution; the blurred layers go into targets of their
// own, so that the blur's final mix never reads the target it is drawn
// into. Rendering thread only.
class DepthOfFieldLayerModifier : public PreRasterizableLayerModifier
{
public:
    DepthOfFieldLayerModifier();

    qix::Boolean visualizeLayers;
    qix::Boolean blurLayerVisualization;
    BlurLayerModifier blurModifier;
    qix::PositiveMeters focalDistance{10.0};
    qix::PositiveMeters focalRegion{6.0};
    qix::PositiveMeters nearTransition{3.0};
    qix::PositiveMeters farTransition{3.0};

    // The shortest transition: a shorter one (0 among them) cuts as hard as
    // this one, without dividing by zero.
    static constexpr double shortestTransition = 1e-4;

    // The target layers and the texture of each pass.
    enum Target
    {
        nearLayer,
        focusLayer,
        farLayer,
        blurredNearLayer,
        blurredFarLayer,
        numTargets
    };

    // None without input texture, depth map, or a near or far layer.
    Texture* modify(const LayerTexture& input) override;
    bool onPreload() override;
    void onUnload() override;

    FrameBufferRenderer& getTarget(Target target) noexcept { return targets[target]; }
    DepthOfFieldDecomposerModifiedTexture& getDecomposer() noexcept { return decomposer; }
    DepthOfFieldRecomposerModifiedTexture& getRecomposer() noexcept { return recomposer; }

    // The names the targets take after the element's path.
    static const char* getTargetSuffix(Target target);

    QIX_CLASS(DepthOfFieldLayerModifier, PreRasterizableLayerModifier,
              .members = {{QIX_MEMBER(visualizeLayers), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(blurLayerVisualization), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(blurModifier)},
                          {QIX_MEMBER(focalDistance), .attributes = {{"default", "10.0"}}},
                          {QIX_MEMBER(focalRegion), .attributes = {{"default", "6.0"}}},
                          {QIX_MEMBER(nearTransition), .attributes = {{"default", "3.0"}}},
                          {QIX_MEMBER(farTransition), .attributes = {{"default", "3.0"}}}})

private:
    // The target at the resolution, with its colour target made once.
    static void prepareTarget(FrameBufferRenderer& target, const glm::ivec2& resolution);
    // The decomposer drawn with the range into the target; none when it
    // cannot be bound.
    Texture* cut(Target target, double nearOffset, double nearSize, double farOffset, double farSize);

    DepthOfFieldDecomposerModifiedTexture decomposer;
    DepthOfFieldRecomposerModifiedTexture recomposer;
    FrameBufferRenderer targets[numTargets];
};
} // namespace kavel
