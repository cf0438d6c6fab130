#pragma once

// Test rasterizers and owners for the rasterizer info map: a rasterizer that
// counts its renders and post-processing and fills its target with one
// colour, a renderable with a background, a content map owning such a
// rasterizer, and a stand-in named as the setup the map looks for by name.

#include "KavelSDK/Element/ElementTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Type/RenderingQuality.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <qix/values/Number.h>
#include <qix/values/Integer.h>

#include <functional>

namespace rasterizermaptest
{
class MapTestRasterizer : public kavel::VideoRasterizer
{
public:
    MapTestRasterizer() { fill.color.setValue(0.2, 0.4, 0.6, 1.0); }

    // A member of a class below the base: it moves the change counter.
    qix::Integer detail;

    int rasterized = 0;
    int postProcessed = 0;
    bool depth = false;
    kavel::DepthMap* lastDepth = nullptr;
    // When set, post-processing answers it, decorating the rendered colour.
    kavel::DecoratorTexture* decorator = nullptr;
    // What the draw does besides filling the target.
    std::function<void(kavel::VideoRasterizerInfoMap&, kavel::GraphicsRenderer&)> whileRasterizing;
    // What it draws; none: the uniform fill.
    kavel::Texture* drawn = nullptr;
    kavel::UniformTexture fill;
    // The rendering quality it answers as a canvas.
    kavel::RenderingQuality* canvasQuality = nullptr;

    kavel::RenderingQuality* getRenderingQuality() const override { return canvasQuality; }

    bool writesDepth(kavel::Renderable* /*content*/) const override { return depth; }
    kavel::Texture* postProcess(kavel::Texture* color, kavel::DepthMap* depthMap) override
    {
        ++postProcessed;
        lastDepth = depthMap;
        if (decorator == nullptr)
            return color;
        decorator->setDecoratedTexture(color, false);
        return decorator;
    }
    bool rasterize(kavel::VideoRasterizerInfoMap& map, kavel::GraphicsRenderer& renderer) override
    {
        ++rasterized;
        renderer.drawTexture(drawn != nullptr ? drawn : &fill, 1.0);
        if (whileRasterizing)
            whileRasterizing(map, renderer);
        return true;
    }

    QIX_CLASS(MapTestRasterizer, VideoRasterizer, .members = {{QIX_MEMBER(detail)}})
};

// A renderable with a background of the test's choosing.
class MapTestContent : public kavel::Renderable
{
public:
    qix::Integer detail;
    glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};

    glm::vec4 getBackgroundColor() const override { return background; }

    QIX_CLASS(MapTestContent, Renderable, .members = {{QIX_MEMBER(detail)}})
};

// A content map that also owns a counting rasterizer: the map treats it as
// a rasterizer of the content map, with the map's signal monitor and its
// wish to be rendered before the frame's outputs.
class MapTestContentMap : public kavel::ContentMap
{
public:
    MapTestRasterizer testProcessor;

    QIX_CLASS(MapTestContentMap, ContentMap, .members = {{QIX_MEMBER(testProcessor)}})
};

// A setup that owns a rasterizer of its own.
class MapTestSetup : public kavel::Setup
{
public:
    MapTestRasterizer processor;

    QIX_CLASS(MapTestSetup, Setup, .members = {{QIX_MEMBER(processor)}})
};

class RasterizerMapTestClasses : public qix::Library
{
public:
    RasterizerMapTestClasses()
    {
        declare<MapTestRasterizer>();
        declare<MapTestContent>();
        declare<MapTestContentMap>();
        declare<MapTestSetup>();
    }
    juce::String getName() const override { return "RasterizerMapTest"; }
};

template <class T>
qix::Ref<T> make()
{
    qix::Class* c = T::getStaticClass();
    EXPECT_NE(c, nullptr);
    return qix::Ref<T>(c != nullptr ? static_cast<T*>(c->createObject()) : nullptr);
}
} // namespace rasterizermaptest
