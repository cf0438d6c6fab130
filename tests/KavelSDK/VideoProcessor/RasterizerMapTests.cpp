// The rasterizer info map on the suite's Mesa context: when rasterizers
// render, what they give back, their render targets' lives, the no-signal
// pictures of content maps, and the pixelized view read back.

#include "KavelSDK/Engine/RenderingEngineTestSupport.h"
#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"
#include "KavelSDK/Graphics/Renderer/PixelReadBackTestSupport.h"
#include "KavelSDK/VideoProcessor/RasterizerMapTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/PixelizedTexture.h>

#include <graphics/FrameBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>

#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace rasterizermaptest;
using offscreentest::Rgba;

namespace
{
class RasterizerMap : public elementtest::ElementTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RasterizerMapTestClasses(); }

    void SetUp() override
    {
        ElementTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        context = program->rendering()->graphicsContext.get();
        engine = program->rendering()->engineSpace.getEngine();
        ASSERT_NE(engine, nullptr);
        content = make<MapTestContent>();
        rasterizer = make<MapTestRasterizer>();
        rasterizer->resolution.setResolution(8, 8);
        map = std::make_unique<kavel::VideoRasterizerInfoMap>();
        map->contentRenderable.set(content.get(), false);
        map->setOwner(context, engine);
    }

    void TearDown() override
    {
        map.reset();
        screen.reset();
        rasterizer = {};
        content = {};
        ElementTest::TearDown();
    }

    // The next frame of the map.
    void nextFrame() { map->update(++frame); }

    // Draws the texture over a size x size target of 8-bit colours and
    // answers its pixels, row 0 at the top.
    std::vector<Rgba> drawOnScreen(kavel::Texture* texture, int size)
    {
        screen = std::make_unique<kavel::FrameBufferRenderer>();
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        screen->configure(quality, glm::vec2(static_cast<float>(size)), true, false);
        screen->initialize(context, nullptr, "screen", false);
        if (!screen->bindFrameBuffer())
        {
            ADD_FAILURE() << "no screen target";
            return {};
        }
        context->resetRenderState();
        screen->beginRender(glm::vec4(0.0f), false);
        screen->renderer->drawTexture(texture, 1.0);
        return offscreentest::readBackPixels(screen->endRenderToTexture(1));
    }

    // What the map published for the rasterizer, read back.
    std::vector<Rgba> publishedPixels(MapTestRasterizer& r)
    {
        kavel::FrameBufferRenderer& target = map->getInfo(r).frameBufferRenderer;
        if (target.outputTextures.empty())
        {
            ADD_FAILURE() << "nothing published";
            return {};
        }
        return offscreentest::readBackPixels(target.outputTextures.front().get());
    }

    bool hasAlphaTarget(const kavel::FrameBufferRenderer& target) const
    {
        const auto* color = dynamic_cast<graphics::ColorRenderTargetParameters*>(target.parameters.renderTargets[0]);
        return color != nullptr && color->components.getValue() == graphics::PixelComponents::colorWithAlpha;
    }

    graphics::GraphicsContext* context = nullptr;
    kavel::Engine* engine = nullptr;
    qix::Ref<MapTestContent> content;
    qix::Ref<MapTestRasterizer> rasterizer;
    std::unique_ptr<kavel::VideoRasterizerInfoMap> map;
    std::unique_ptr<kavel::FrameBufferRenderer> screen;
    int64_t frame = 0;
};

// The fill colour of the test rasterizer, 8 bits a channel.
constexpr Rgba fillPixel{51, 102, 153, 255};
} // namespace

// Within a frame a rasterizer renders once; in the next frames, while its
// stamp stays, not at all, and the same post-processed picture comes back;
// each skipped render clears the profiling flags of content and owner.
TEST_F(RasterizerMap, ARasterizerRendersOncePerFrameAndNotAgainWhileItsStampStays)
{
    const qix::Ref<MapTestContentMap> owner = make<MapTestContentMap>();
    MapTestRasterizer& r = owner->testProcessor;
    r.resolution.setResolution(8, 8);
    nextFrame();
    kavel::Texture* first = map->getTexture(r);
    kavel::Texture* second = map->getTexture(r);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(r.rasterized, 1);
    EXPECT_EQ(r.postProcessed, 1);
    EXPECT_EQ(first, map->getInfo(r).frameBufferRenderer.outputTextures.front().get());
    offscreentest::expectPixels(
        publishedPixels(r), 8, [](int, int) { return fillPixel; }, 1);

    for (int i = 0; i < 2; ++i)
    {
        content->frameProfileRendered.setValue(true);
        owner->frameProfileRendered.setValue(true);
        nextFrame();
        EXPECT_EQ(map->getTexture(r), first);
        EXPECT_EQ(r.rasterized, 1) << "frame " << frame;
        EXPECT_EQ(r.postProcessed, 1) << "frame " << frame;
        EXPECT_FALSE(content->frameProfileRendered.getValue());
        EXPECT_FALSE(owner->frameProfileRendered.getValue());
    }
}

TEST_F(RasterizerMap, OnlyTheResolutionAndMembersOfConcreteRasterizersMoveTheRasterizersCount)
{
    const struct
    {
        const char* change;
        std::function<void(MapTestRasterizer&)> make;
        bool counted;
    } cases[] = {
        {"resolution", [](MapTestRasterizer& r) { r.resolution.setResolution(32, 16); }, true},
        {"member of the concrete class", [](MapTestRasterizer& r) { r.detail.setValue(r.detail.getValue() + 1); },
         true},
        {"quality", [](MapTestRasterizer& r) { r.quality.enableMipMapping.setValue(true, true); }, false},
        {"alpha layer", [](MapTestRasterizer& r) { r.alphaLayer.setValue(true); }, false},
        {"label", [](MapTestRasterizer& r) { r.label.setValue("renamed"); }, false},
    };
    for (const auto& c : cases)
    {
        const qix::Ref<MapTestRasterizer> r = make<MapTestRasterizer>();
        const uint64_t before = r->getChangeCount();
        c.make(*r);
        EXPECT_EQ(r->getChangeCount() > before, c.counted) << c.change;
        EXPECT_EQ(r->getChangeCount(), r->changeCounter) << c.change;
    }
}

// What renders again: a change of the frame-buffer parameters, of the
// content or of the rasterizer's count, or every target made invalid; a new
// render is post-processed again unless it gave the same stamp.
TEST_F(RasterizerMap, TheStampFollowsParametersContentAndRasterizer)
{
    const struct
    {
        const char* change;
        std::function<void()> make;
        int renders;
        int postProcessings;
    } cases[] = {
        {"nothing", [] {}, 0, 0},
        {"the rasterizer's label", [&] { rasterizer->label.setValue("other"); }, 0, 0},
        {"the content", [&] { content->detail.setValue(content->detail.getValue() + 1); }, 1, 1},
        {"the rasterizer's member", [&] { rasterizer->detail.setValue(rasterizer->detail.getValue() + 1); }, 1, 1},
        {"the resolution", [&] { rasterizer->resolution.setResolution(16, 8); }, 1, 1},
        {"the quality's parameters", [&] { rasterizer->quality.multiSampling.setValue(2); }, 1, 1},
        {"every target invalid", [] { kavel::FrameBufferRenderer::invalidateAll(); }, 1, 0},
    };
    nextFrame();
    ASSERT_NE(map->getTexture(*rasterizer), nullptr);
    for (const auto& c : cases)
    {
        const int renders = rasterizer->rasterized;
        const int postProcessings = rasterizer->postProcessed;
        c.make();
        nextFrame();
        EXPECT_NE(map->getTexture(*rasterizer), nullptr) << c.change;
        EXPECT_EQ(rasterizer->rasterized - renders, c.renders) << c.change;
        EXPECT_EQ(rasterizer->postProcessed - postProcessings, c.postProcessings) << c.change;
    }
}

TEST_F(RasterizerMap, APostProcessedDecoratorThatLostItsPictureIsMadeAgain)
{
    kavel::HelpersTexture decorator;
    rasterizer->decorator = &decorator;
    nextFrame();
    EXPECT_EQ(map->getTexture(*rasterizer), &decorator);
    nextFrame();
    EXPECT_EQ(map->getTexture(*rasterizer), &decorator);
    EXPECT_EQ(rasterizer->postProcessed, 1);

    decorator.texture.set(nullptr, false);
    nextFrame();
    EXPECT_EQ(map->getTexture(*rasterizer), &decorator);
    EXPECT_EQ(rasterizer->postProcessed, 2);
    EXPECT_EQ(rasterizer->rasterized, 1) << "made again from the same render";
    EXPECT_TRUE(decorator.texture.isSet());
    map->releaseAll();
}

// Used last in frame 100, a render target stays through frame 130 and goes
// at 131; the entry stays, and the next request renders into a new target.
TEST_F(RasterizerMap, ARenderTargetUnusedForThirtyFramesIsGivenBack)
{
    map->update(100);
    ASSERT_NE(map->getTexture(*rasterizer), nullptr);
    const kavel::FrameBufferRenderer& target = map->getInfo(*rasterizer).frameBufferRenderer;
    map->update(130);
    EXPECT_NE(target.frameBuffer, nullptr);
    map->update(131);
    EXPECT_EQ(target.frameBuffer, nullptr);
    EXPECT_TRUE(target.outputTextures.empty());
    EXPECT_EQ(map->getNumElements(), 1u);
    EXPECT_EQ(map->getInfo(*rasterizer).lastUsedFrame, 100);

    ASSERT_NE(map->getTexture(*rasterizer), nullptr);
    EXPECT_EQ(rasterizer->rasterized, 2);
    EXPECT_NE(target.frameBuffer, nullptr);
    offscreentest::expectPixels(
        publishedPixels(*rasterizer), 8, [](int, int) { return fillPixel; }, 1);
}

TEST_F(RasterizerMap, ARasterizerAlreadyRasterizingDrawsNothingAndReportsTheCycle)
{
    // Only an element of a space reports its status.
    elementtest::TestElement* root = setRoot(makeTree({}));
    auto* owner = static_cast<MapTestContentMap*>(MapTestContentMap::getStaticClass()->createObject());
    owner->label.setValue("stage", false);
    root->part.set(owner, true);
    MapTestRasterizer& r = owner->testProcessor;
    nextFrame();
    kavel::VideoRasterizerInfo& info = map->getInfo(r);
    ASSERT_TRUE(info.frameBufferRenderer.renderer);
    info.isRasterizing = true;
    map->rasterize(*info.frameBufferRenderer.renderer, r);
    EXPECT_EQ(r.rasterized, 0);
    EXPECT_TRUE(r.status.isError());
    EXPECT_EQ(r.status.getMessage(), "Cycle in video processors");
    EXPECT_TRUE(info.isRasterizing) << "the outer render clears it";
    bool logged = false;
    for (const auto& line : reported)
        logged = logged || (line.contains(r.getPath()) && line.contains("Cycle in video processors"));
    EXPECT_TRUE(logged) << r.getPath();
    info.isRasterizing = false;
    map.reset();
    task->space.clearRootElement();
}

// A rasterizer that asks for its own picture while it renders gets what its
// target holds, at once: no second render, no cycle.
TEST_F(RasterizerMap, ARequestFromInsideItsOwnRenderReturnsAtOnce)
{
    int inner = 0;
    rasterizer->whileRasterizing = [&](kavel::VideoRasterizerInfoMap& m, kavel::GraphicsRenderer&) {
        ++inner;
        m.getTexture(*rasterizer);
        m.renderToTarget(*rasterizer, false);
    };
    nextFrame();
    EXPECT_NE(map->getTexture(*rasterizer), nullptr);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(rasterizer->rasterized, 1);
    EXPECT_FALSE(rasterizer->status.isError());
    EXPECT_FALSE(map->getInfo(*rasterizer).isRasterizing);
}

TEST_F(RasterizerMap, TheRenderTargetHasAlphaAndDepthExactlyWhenAsked)
{
    const struct
    {
        float backgroundAlpha;
        bool alphaLayer;
        bool forceAlpha;
        bool depth;
        bool alphaTarget;
    } cases[] = {
        {1.0f, true, false, false, false}, {0.99f, true, false, false, true}, {0.99f, false, false, false, false},
        {1.0f, false, true, false, true},  {0.0f, true, true, false, true},   {1.0f, false, false, true, false},
    };
    for (const auto& c : cases)
    {
        const juce::String what = juce::String(c.backgroundAlpha) + (c.alphaLayer ? " alpha layer" : "")
                                  + (c.forceAlpha ? " forced" : "") + (c.depth ? " depth" : "");
        content->background = glm::vec4(0.0f, 0.0f, 0.0f, c.backgroundAlpha);
        rasterizer->alphaLayer.setValue(c.alphaLayer);
        rasterizer->depth = c.depth;
        nextFrame();
        const kavel::FrameBufferRenderer& target = map->renderToTarget(*rasterizer, c.forceAlpha);
        ASSERT_NE(target.frameBuffer, nullptr) << what;
        EXPECT_EQ(hasAlphaTarget(target), c.alphaTarget) << what;
        EXPECT_EQ(target.parameters.renderTargets.size(), c.depth ? 2 : 1) << what;
        EXPECT_EQ(target.frameBuffer->getParameters().renderTargets.size(), c.depth ? 2 : 1) << what;
    }
    nextFrame();
    map->getTexture(*rasterizer);
    EXPECT_NE(rasterizer->lastDepth, nullptr) << "the depth map goes to post-processing";
    rasterizer->depth = false;
    nextFrame();
    map->getTexture(*rasterizer);
    EXPECT_EQ(rasterizer->lastDepth, nullptr);
}

TEST_F(RasterizerMap, NothingIsRenderedForAnInactiveRasterizerWithoutTargetOrWithoutContent)
{
    nextFrame();
    rasterizer->setActivation(qix::ActivationState::inactive);
    EXPECT_EQ(map->getTexture(*rasterizer), nullptr);
    EXPECT_EQ(rasterizer->rasterized, 0);
    rasterizer->setActivation(qix::ActivationState::active);

    // A map whose owner never gave it a context makes no render target.
    kavel::VideoRasterizerInfoMap unowned;
    unowned.contentRenderable.set(content.get(), false);
    unowned.update(1);
    EXPECT_EQ(unowned.getTexture(*rasterizer), nullptr);
    EXPECT_EQ(rasterizer->rasterized, 0);

    map->contentRenderable.set(nullptr, false);
    map->rasterize(*map->getInfo(*rasterizer).frameBufferRenderer.renderer, *rasterizer);
    map->getTexture(*rasterizer);
    EXPECT_EQ(rasterizer->rasterized, 0);
}

TEST_F(RasterizerMap, RenderTargetsAreNamedAfterTheMapsOwnerAndTheRasterizer)
{
    const qix::Ref<MapTestContentMap> contentMap = make<MapTestContentMap>();
    contentMap->label.setValue("Map A", false);
    EXPECT_EQ(contentMap->testProcessor.getFriendlyName(), "Map A") << "named after the element that owns it";
    rasterizer->label.setValue("alone", false);
    EXPECT_EQ(rasterizer->getFriendlyName(), "alone");

    const qix::Ref<elementtest::TestElement> root(makeTree({"screens"}));
    kavel::UniformTexture plainObject;
    const struct
    {
        const char* owner;
        qix::Object* object;
        juce::String label;
    } cases[] = {
        {"the engine", engine, "<Engine>"},
        {"an element", root->child(0), root->child(0)->getPath()},
        {"another object", &plainObject, plainObject.getFriendlyName()},
    };
    for (const auto& c : cases)
    {
        kavel::VideoRasterizerInfoMap named;
        named.setOwner(context, c.object);
        EXPECT_EQ(named.getInfo(contentMap->testProcessor).frameBufferRenderer.name, c.label + " - Map A") << c.owner;
    }
    EXPECT_TRUE(root->child(0)->getPath().contains("screens"));
}

// A content map whose scene shows nothing active has no signal: black,
// opaque unless it has an alpha layer, or its monitor's picture; nothing is
// rendered and the entry's last use stays.
TEST_F(RasterizerMap, AContentMapWithoutActiveRenderableShowsItsFallback)
{
    const qix::Ref<MapTestContentMap> contentMap = make<MapTestContentMap>();
    MapTestRasterizer& processor = contentMap->testProcessor;
    processor.resolution.setResolution(8, 8);
    const qix::Ref<kavel::Scene> scene(static_cast<kavel::Scene*>(qix::findClass("Scene")->createObject()));
    auto* sleeping = static_cast<MapTestContent*>(MapTestContent::getStaticClass()->createObject());
    scene->renderables.append(sleeping, false);
    sleeping->setActivation(qix::ActivationState::inactive);
    map->contentRenderable.set(scene.get(), false);
    nextFrame();
    map->getInfo(processor).lastUsedFrame = 5;

    const struct
    {
        bool alphaLayer;
        int64_t monitorMode;
        bool fallback;
        float alpha;
    } cases[] = {
        {false, kavel::VideoSignalMode::content, true, 1.0f},
        {true, kavel::VideoSignalMode::content, true, 0.0f},
        {false, kavel::VideoSignalMode::black, false, 1.0f},
    };
    for (const auto& c : cases)
    {
        processor.alphaLayer.setValue(c.alphaLayer);
        contentMap->signalMonitor.signalMode.setValue(c.monitorMode);
        kavel::Texture* picture = map->getTexture(processor);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture == &map->fallbackTexture, c.fallback);
        if (c.fallback)
        {
            EXPECT_EQ(map->fallbackTexture.color.alpha.getValue(), c.alpha);
            EXPECT_EQ(map->fallbackTexture.color.red.getValue(), 0.0);
            EXPECT_EQ(map->fallbackColor.alpha.getValue(), c.alpha);
        }
        EXPECT_EQ(processor.rasterized, 0);
        EXPECT_EQ(map->getInfo(processor).lastUsedFrame, 5);
    }
    contentMap->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::content);

    sleeping->setActivation(qix::ActivationState::active);
    EXPECT_NE(map->getTexture(processor), &map->fallbackTexture);
    EXPECT_EQ(processor.rasterized, 1) << "an active renderable is a signal";
    contentMap->signalMonitor.release();
}

// Content maps that ask for it are rendered while the frame is set up, once
// the map knows them; the others wait for a request.
TEST_F(RasterizerMap, PrepassContentMapsWithAnEntryRenderDuringTheUpdate)
{
    const qix::Ref<MapTestContentMap> contentMap = make<MapTestContentMap>();
    MapTestRasterizer& processor = contentMap->testProcessor;
    processor.resolution.setResolution(8, 8);
    contentMap->prepassRendering.setValue(true);
    nextFrame();
    EXPECT_EQ(processor.rasterized, 0) << "no entry yet";
    map->getTexture(processor);
    EXPECT_EQ(processor.rasterized, 1);

    content->detail.setValue(1);
    nextFrame();
    EXPECT_EQ(processor.rasterized, 2) << "rendered by the update alone";

    contentMap->prepassRendering.setValue(false);
    content->detail.setValue(2);
    nextFrame();
    EXPECT_EQ(processor.rasterized, 2);
}

// The engine's flush strategy adds one flush of the context around the end
// of a render for the two pipeline-render choices, none for the others: before
// the end gives the frame buffer back (its viewport restored last), or after.
TEST_F(RasterizerMap, PipelineRenderFlushStrategiesFlushOnceAroundTheEndOfARender)
{
    const struct
    {
        int64_t strategy;
        int flushes;
        const char* lastCalls;
    } cases[] = {
        {kavel::FlushStrategy::none, 0, "viewport"},
        {kavel::FlushStrategy::beforeSwap, 0, "viewport"},
        {kavel::FlushStrategy::afterGraphicsOutput, 0, "viewport"},
        {kavel::FlushStrategy::beforePipelineRender, 1, "flush viewport"},
        {kavel::FlushStrategy::afterPipelineRender, 1, "viewport flush"},
    };
    kavel::FlushStrategy& strategy = engine->configuration.general.flushStrategy;
    const int64_t kept = strategy.getValue();
    renderingenginetest::GLCallLog calls(graphics::getCurrentGLFunctions(*context));
    for (const auto& c : cases)
    {
        strategy.setValue(c.strategy);
        content->detail.setValue(content->detail.getValue() + 1);
        nextFrame();
        calls.clear();
        ASSERT_NE(map->getTexture(*rasterizer), nullptr);
        EXPECT_EQ(calls.numFlushes, c.flushes) << c.strategy;
        const juce::StringArray expected = juce::StringArray::fromTokens(c.lastCalls, false);
        ASSERT_GE(calls.order.size(), expected.size()) << c.strategy;
        juce::StringArray last(calls.order);
        last.removeRange(0, calls.order.size() - expected.size());
        EXPECT_EQ(last.joinIntoString(" "), juce::String(c.lastCalls))
            << c.strategy << ": " << calls.order.joinIntoString(" ");
        calls.clear();
        nextFrame();
        map->getTexture(*rasterizer);
        EXPECT_EQ(calls.numFlushes, 0) << "no render, no flush: " << c.strategy;
    }
    strategy.setValue(kept);
}

TEST_F(RasterizerMap, TheFallbackIsTheMonitorsPictureOrAUniformColour)
{
    const qix::Ref<MapTestContentMap> contentMap = make<MapTestContentMap>();
    kavel::Texture* uniform = map->getFallbackTexture(contentMap->testProcessor, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(uniform, &map->fallbackTexture);
    EXPECT_DOUBLE_EQ(map->fallbackTexture.color.green.getValue(), 0.5);
    EXPECT_DOUBLE_EQ(map->fallbackColor.blue.getValue(), 0.75);
    EXPECT_EQ(map->getFallbackTexture(*rasterizer, glm::vec4(0.0f)), &map->fallbackTexture) << "no owner, no monitor";

    for (const int64_t mode : {kavel::VideoSignalMode::white, kavel::VideoSignalMode::black})
    {
        contentMap->signalMonitor.signalMode.setValue(mode);
        kavel::Texture* monitored = map->getFallbackTexture(contentMap->testProcessor, glm::vec4(1.0f));
        EXPECT_NE(monitored, &map->fallbackTexture) << mode;
        const Rgba expected = mode == kavel::VideoSignalMode::white ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        offscreentest::expectPixels(
            drawOnScreen(monitored, 4), 4, [&](int, int) { return expected; }, 1);
    }
    contentMap->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::content);
    contentMap->signalMonitor.freeze.setValue(true);
    EXPECT_EQ(map->getFallbackTexture(contentMap->testProcessor, glm::vec4(1.0f)), &map->fallbackTexture)
        << "a frozen monitor without a signal to hold has no picture";
    contentMap->signalMonitor.release();
}

TEST_F(RasterizerMap, DrawRasterizerDrawsThePictureAtFullOpacity)
{
    nextFrame();
    ASSERT_NE(map->getTexture(*rasterizer), nullptr);
    screen = std::make_unique<kavel::FrameBufferRenderer>();
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    screen->configure(quality, glm::vec2(8.0f), true, false);
    screen->initialize(context, nullptr, "screen", false);
    ASSERT_TRUE(screen->bindFrameBuffer());
    context->resetRenderState();
    screen->beginRender(glm::vec4(0.0f), false);
    map->drawRasterizer(*screen->renderer, *rasterizer, false, false);
    kavel::Sampler2dTexture* drawn = screen->endRenderToTexture(1);
    offscreentest::expectPixels(
        offscreentest::readBackPixels(drawn), 8, [](int, int) { return fillPixel; }, 1);
    EXPECT_EQ(rasterizer->rasterized, 1) << "the picture of this frame, drawn as it is";
}

TEST_F(RasterizerMap, TheExtractedPictureNeedsASetupAndIsThenTheRasterizersOwn)
{
    nextFrame();
    EXPECT_EQ(map->getExtractedTexture(*rasterizer, false), nullptr) << "no setup";
    EXPECT_EQ(rasterizer->rasterized, 0);
    const qix::Ref<MapTestSetup> setup = make<MapTestSetup>();
    setup->processor.resolution.setResolution(8, 8);
    kavel::Texture* extracted = map->getExtractedTexture(setup->processor, false);
    ASSERT_NE(extracted, nullptr);
    EXPECT_EQ(extracted, map->getTexture(setup->processor));
    EXPECT_EQ(setup->processor.rasterized, 1);
}

TEST_F(RasterizerMap, ReleaseAllGivesBackEveryTargetAndEmptiesTheMap)
{
    const qix::Ref<MapTestRasterizer> other = make<MapTestRasterizer>();
    other->resolution.setResolution(4, 4);
    nextFrame();
    ASSERT_NE(map->getTexture(*rasterizer), nullptr);
    ASSERT_NE(map->getTexture(*other), nullptr);
    const size_t live = kavel::FrameBufferRenderer::getLiveFrameBufferRenderers().size();
    map->releaseAll();
    EXPECT_EQ(map->getNumElements(), 0u);
    EXPECT_EQ(kavel::FrameBufferRenderer::getLiveFrameBufferRenderers().size(), live - 2);
    nextFrame();
    EXPECT_NE(map->getTexture(*rasterizer), nullptr) << "the map works on";
    EXPECT_EQ(rasterizer->rasterized, 2);
}

// A rasterizer that goes takes its entry with it at the map's next read.
TEST_F(RasterizerMap, AnEntryGoesWithItsRasterizer)
{
    qix::Ref<MapTestRasterizer> passing = make<MapTestRasterizer>();
    nextFrame();
    map->getTexture(*passing);
    map->getTexture(*rasterizer);
    ASSERT_EQ(map->getNumElements(), 2u);
    passing = {};
    nextFrame();
    EXPECT_EQ(map->getNumElements(), 1u);
    EXPECT_EQ(map->getKey(0), rasterizer.get());
}

TEST_F(RasterizerMap, StoredToolsAreDroppedAndAnAutomaticQualityFollowsTheCanvas)
{
    const auto state =
        qix::State::parse(program->getExecutionContext(), "'MapTestRasterizer {tools = {1, 2}, detail = 3}", "old");
    ASSERT_NE(state, nullptr);
    const qix::Ref<MapTestRasterizer> loaded = make<MapTestRasterizer>();
    std::vector<juce::String> programReports;
    program->getExecutionContext().addView(new runtime_test::RecordingView(programReports));
    EXPECT_TRUE(loaded->loadFromState(program->getExecutionContext(), *state));
    EXPECT_EQ(loaded->detail.getValue(), 3);
    EXPECT_TRUE(programReports.empty()) << programReports.front();

    kavel::RenderingQuality canvasQuality;
    canvasQuality.multiSampling.setValue(4);
    loaded->canvasQuality = &canvasQuality;
    loaded->preUpdate(task->context.frameInformation);
    EXPECT_EQ(loaded->quality.multiSampling.getValue(), 4);
    canvasQuality.multiSampling.setValue(8);
    loaded->quality.automatic.setValue(false);
    loaded->preUpdate(task->context.frameInformation);
    EXPECT_EQ(loaded->quality.multiSampling.getValue(), 4) << "a quality set by hand stays";
}

// The pixelized view takes the rasterizer's resolution as its texel grid
// and carries the helpers of the picture while helpers are collected.
TEST_F(RasterizerMap, ThePixelizedViewTakesTheResolutionAndTheHelpers)
{
    kavel::HelpersTexture decorator;
    rasterizer->decorator = &decorator;
    rasterizer->resolution.setResolution(12, 6);
    const qix::Ref<elementtest::TestElement> helper(makeTree({}));
    auto* service = dynamic_cast<kavel::RenderingService*>(program->rendering());
    ASSERT_NE(service, nullptr);
    nextFrame();
    ASSERT_EQ(map->getTexture(*rasterizer), &decorator);
    for (const bool collecting : {true, false})
    {
        service->setCollectHelpers(collecting);
        decorator.addHelper(*helper);
        auto* view = dynamic_cast<kavel::PixelizedTexture*>(map->getOutputTexture(*rasterizer, true));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->texture.get(), &decorator);
        EXPECT_EQ(view->resolution.width.getValue(), 12);
        EXPECT_EQ(view->resolution.height.getValue(), 6);
        EXPECT_EQ(view->getHelpers().size(), collecting ? 1u : 0u) << collecting;
        EXPECT_TRUE(decorator.getHelpers().empty()) << collecting;
    }
    service->setCollectHelpers(false);
    EXPECT_EQ(map->getOutputTexture(*rasterizer, false), &decorator);
}

// The CPU reference of the pixelized view: the colour of the texel under
// the fragment, with an opaque grey line where a texel border crosses it.
// Fragments whose neighbourhood ends exactly on a border are left out (-1).
int pixelizedReferenceTexel(int screenPixel, int screenSize, int texels, bool& border)
{
    const double perTexel = static_cast<double>(texels) / screenSize;
    const double low = screenPixel * perTexel, high = (screenPixel + 1) * perTexel;
    if (std::abs(low - std::round(low)) < 1e-9 || std::abs(high - std::round(high)) < 1e-9)
    {
        border = false;
        return -1;
    }
    border = std::floor(low) != std::floor(high);
    return static_cast<int>(std::floor((screenPixel + 0.5) * perTexel));
}

TEST_F(RasterizerMap, ThePixelizedViewShowsTexelsAndTheirGridWhenMagnified)
{
    constexpr int texels = 3, size = 160; // 53.3 screen pixels a texel
    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, texels, texels);
    rasterizer->drawn = &image;
    rasterizer->resolution.setResolution(texels, texels);
    rasterizer->quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    // Anisotropic filtering mixes neighbouring texels into the centre's read.
    // The render target's textures take the quality's sampling when it is
    // configured, from the frame after the one that made them.
    rasterizer->quality.samplingParameters.anisotropy.setValue(1, false);
    nextFrame();
    map->getTexture(*rasterizer, true);
    nextFrame();
    kavel::Texture* view = map->getTexture(*rasterizer, true);
    ASSERT_NE(dynamic_cast<kavel::PixelizedTexture*>(view), nullptr);
    offscreentest::expectPixels(publishedPixels(*rasterizer), texels, offscreentest::patternAt);
    const std::vector<Rgba> pixels = drawOnScreen(view, size);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size * size));
    int compared = 0, lines = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            bool borderX = false, borderY = false;
            const int tx = pixelizedReferenceTexel(x, size, texels, borderX);
            const int ty = pixelizedReferenceTexel(y, size, texels, borderY);
            if (tx < 0 || ty < 0)
                continue;
            const Rgba expected = borderX || borderY ? Rgba{77, 77, 77, 255} : offscreentest::patternAt(tx, ty);
            const Rgba& got = pixels[static_cast<size_t>(y * size + x)];
            bool same = true;
            for (int k = 0; k < 4; ++k)
                same = same && std::abs(got[k] - expected[k]) <= 1;
            EXPECT_TRUE(same) << "pixel " << x << "," << y << ": " << got[0] << " " << got[1] << " " << got[2] << " "
                              << got[3];
            if (!same)
                return;
            ++compared;
            lines += borderX || borderY ? 1 : 0;
        }
    EXPECT_EQ(lines, 4 * (size - 2) - 4) << "two grid lines across each axis, crossing four times";
    EXPECT_EQ(compared, (size - 2) * (size - 2)) << "all but the outermost rows and columns";
    image.releaseImage();
}

TEST_F(RasterizerMap, ThePixelizedViewIsThePlainPictureWhenTexelsAreSmallerThanPixels)
{
    constexpr int texels = 320, size = 160; // half a screen pixel a texel
    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, texels, texels);
    rasterizer->drawn = &image;
    rasterizer->resolution.setResolution(texels, texels);
    rasterizer->quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    nextFrame();
    kavel::Texture* plain = map->getTexture(*rasterizer, false);
    ASSERT_NE(plain, nullptr);
    const std::vector<Rgba> expected = drawOnScreen(plain, size);
    kavel::Texture* view = map->getTexture(*rasterizer, true);
    ASSERT_NE(dynamic_cast<kavel::PixelizedTexture*>(view), nullptr);
    const std::vector<Rgba> pixels = drawOnScreen(view, size);
    offscreentest::expectPixels(pixels, size,
                                [&](int x, int y) { return expected[static_cast<size_t>(y * size + x)]; });
    image.releaseImage();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
