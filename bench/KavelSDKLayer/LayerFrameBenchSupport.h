// What the benchmarks of whole layer frames share: a rendering service with
// the standard resources, a layer generator showing a uniform picture as the
// plug-ins' uniform generator does, an interpreter that composites as a
// composition's does, and the 8-bit frame buffer the layers are drawn into.
// One benchmark program includes it once.
#pragma once

#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Service.h>

#include <glm/vec4.hpp>

#include <vector>

namespace layerbench
{
constexpr int layerFrameWidth = 1920;
constexpr int layerFrameHeight = 1080;

class LayerFrameBenchService : public qix::Service
{
public:
    LayerFrameBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(LayerFrameBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

class LayerFrameBenchGenerator : public kavel::LayerGenerator
{
public:
    kavel::UniformTexture picture;

    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {layerFrameWidth, layerFrameHeight}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(LayerFrameBenchGenerator, LayerGenerator)
};

// The benchmark's classes, unless another host of the program has declared
// them, then those of the library given (if any).
class LayerFrameBenchLibrary : public qix::Library
{
public:
    LayerFrameBenchLibrary(const juce::String& libraryName, qix::Library* more) : name(libraryName)
    {
        if (qix::findClass("LayerFrameBenchService") == nullptr)
        {
            declare<LayerFrameBenchService>();
            declare<LayerFrameBenchGenerator>();
        }
        if (more != nullptr)
            addSubLibrary(more);
    }
    juce::String getName() const override { return name; }

private:
    juce::String name;
};

// Flat renderers draw, each in its own blending mode.
class LayerFrameBenchInterpreter : public kavel::LayerInterpreter
{
public:
    bool drawsFlatRenderers() const override { return true; }
    bool acceptsSceneTarget(kavel::SceneTarget& /*target*/) const override { return true; }
    bool drawLayer(kavel::GraphicsRenderer& renderer, kavel::SingleLayerRenderer& layerRenderer,
                   kavel::Texture* texture, double opacity) override
    {
        renderer.pushBlendingMode(static_cast<int32_t>(layerRenderer.blendingMode.getValue()));
        layerRenderer.drawLayerTexture(renderer, texture, opacity);
        renderer.popBlendingMode();
        return true;
    }
    kavel::VideoRasterizer* getOwner() const override { return nullptr; }
    bool draws3dRenderers() const override { return true; }
};

// A layer showing the uniform picture in the colour given, through a single
// renderer, appended to the composition's renderables.
inline kavel::SingleLayerRenderer* addUniformLayer(kavel::Compo& compo, const glm::vec4& color,
                                                   std::vector<kavel::Layer*>& layers)
{
    auto* layer = new kavel::Layer();
    compo.renderables.append(layer, false);
    auto* generator = new LayerFrameBenchGenerator();
    generator->picture.color.setValue(color.r, color.g, color.b, color.a);
    layer->generator.set(generator, false);
    auto* single = new kavel::SingleLayerRenderer();
    layer->renderer.set(single, false);
    layers.push_back(layer);
    return single;
}

// The full-HD 8-bit frame buffer the layers are drawn into.
inline void initializeLayerFrameTarget(kavel::FrameBufferRenderer& target, graphics::GraphicsContext* context,
                                       const juce::String& name)
{
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {layerFrameWidth, layerFrameHeight}, true, false);
    target.initialize(context, nullptr, name, false);
}
} // namespace layerbench
