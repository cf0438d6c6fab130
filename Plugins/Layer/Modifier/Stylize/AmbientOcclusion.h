#pragma once

#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Modifier/Stylize/AmbientOcclusionBlurMergerTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/AmbientOcclusionTexture.kglsl.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

#include <glm/vec2.hpp>

namespace kavel
{
// The occlusion of the surface seen at each pixel of a depth map, 1 where
// nothing occludes it: samples around the surface point, projected back
// onto the depth map, count where they lie behind the surface there by a
// depth difference within `shadowRange`.
class AmbientOcclusionTexture : public LeafTexture
{
public:
    AmbientOcclusionTexture();

    qix::WeakPointer<DepthMap> depthMap;
    Interval shadowRange;
    qix::Boolean projectInHemisphere{true};
    qix::PositiveReal radius{0.5};
    qix::PositiveReal luminance;
    qix::PositiveInteger complexity{8};

    QIX_CLASS(AmbientOcclusionTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_AmbientOcclusionTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/AmbientOcclusionTexture.kglsl\""}},
              .members = {{QIX_MEMBER(depthMap)},
                          {QIX_MEMBER(shadowRange), .type = "Interval(PositiveMeters)",
                           .attributes = {{"default", "{center = 1.1, size = 2, begin = 0.1, end = 2.1}"}}},
                          {QIX_MEMBER(projectInHemisphere), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(radius), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(luminance), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(complexity), .attributes = {{"default", "8"}}}})
};

// The occlusion blurred along the surface, turned into `color` and blended
// over the input with the technique, under the mask.
class AmbientOcclusionBlurMergerTexture : public ModifiedTexture
{
public:
    qix::PixelSize resolution;
    qix::WeakPointer<DepthMap> depthMap;
    qix::WeakPointer<Texture> occlusionTexture;
    qix::ColorWithAlpha color{0.0, 0.0, 0.0, 0.5};
    qix::PositiveReal blurRadius{0.005};
    qix::PositiveReal blurPrecision{0.3};
    qix::PositiveInteger blurComplexity{6};
    qix::Percentage sourceLevel{1.0};
    qix::WeakPointer<BlendingModeTechnique> blendingMode;

    // 1.5 per tap and 1 for the centre, plus the input's cost once per tap
    // and once more (none without input).
    double getLookupCost() override;

    QIX_CLASS(AmbientOcclusionBlurMergerTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode",
                              shadersource::LayerModifier_Stylize_AmbientOcclusionBlurMergerTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/AmbientOcclusionBlurMergerTexture.kglsl\""},
                             {"baseLookupCost", "1.0"}},
              .members = {{QIX_MEMBER(resolution)},
                          {QIX_MEMBER(depthMap)},
                          {QIX_MEMBER(occlusionTexture)},
                          {QIX_MEMBER(color)},
                          {QIX_MEMBER(blurRadius)},
                          {QIX_MEMBER(blurPrecision)},
                          {QIX_MEMBER(blurComplexity)},
                          {QIX_MEMBER(sourceLevel)},
                          {QIX_MEMBER(blendingMode)}})
};

// Screen-space ambient occlusion of a layer that comes with a depth map:
// each frame the occlusion is drawn into a grey target of the modifier's,
// at the size its rendering quality gives, and the blur-and-merge block is
// returned over it. The occlusion block's parameters are the modifier's;
// so are the merge's but for its connections. Rendering thread only.
class AmbientOcclusionLayerModifier : public LayerModifier
{
public:
    AmbientOcclusionLayerModifier();

    RenderingQuality quality;
    BlendingMode blendingMode{BlendingMode::normal};

    // The input unchanged without depth map, none without input.
    Texture* modify(const LayerTexture& input) override;
    bool onPreload() override;
    void onUnload() override;
    void update(const FrameInformation& frame) override;

    // The occlusion target's size for a render resolution: each side scaled
    // by its down-sampling factor and the number of samples, at least 1 and
    // at most `largestSide`.
    static glm::ivec2 computeTargetSize(const glm::ivec2& resolution, const RenderingQuality& quality, int largestSide);

    FrameBufferRenderer& getOcclusionRenderer() noexcept { return occlusionRenderer; }
    AmbientOcclusionTexture& getOcclusion() noexcept { return occlusion; }
    AmbientOcclusionBlurMergerTexture& getMerger() noexcept { return merger; }

    class AmbientOcclusionLayerModifierClass;
    static qix::Class* createAmbientOcclusionLayerModifierClass();

    // The members held by the blocks are declared by name only: the class
    // object hands out the blocks' own, and puts the occlusion block's
    // parameters after `quality`.
    QIX_CLASS(
        AmbientOcclusionLayerModifier, LayerModifier,
        .members = {
            {.name = "sourceLevel", .type = "Percentage", .attributes = {{"default", "1"}, {"advanced", "True"}}},
            {QIX_MEMBER(quality), .attributes = {{"advanced", "True"}}},
            {.name = "blurRadius", .type = "PositiveReal", .attributes = {{"default", "0.005"}, {"advanced", "True"}}},
            {.name = "blurPrecision", .type = "PositiveReal", .attributes = {{"default", "0.3"}, {"advanced", "True"}}},
            {.name = "blurComplexity", .type = "PositiveInteger", .attributes = {{"default", "6"}}},
            {.name = "color",
             .type = "ColorWithAlpha",
             .attributes = {{"default", "{red=0., green=0., blue=0., alpha=.5}"}}},
            {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}}})

private:
    FrameBufferRenderer occlusionRenderer;
    AmbientOcclusionBlurMergerTexture merger;
    AmbientOcclusionTexture occlusion;
};
} // namespace kavel
