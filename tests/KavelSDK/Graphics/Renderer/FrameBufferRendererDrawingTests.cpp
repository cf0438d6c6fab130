// The frame-buffer renderer drawing for real: the first picture read back
// exactly, blending against a premultiplied reference, skipped renders,
// re-made frame buffers, the depth and UV renderers, and the report of a
// frame buffer that cannot be made.

#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/PixelEncoder/EncoderVertexToFragmentAttributes.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GLEntryPoints.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsOutput.h>
#include <graphics/SamplingParameters.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/values/Integer.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using offscreentest::Rgba;

// A full-target pass: green, with the target's coordinates in blue (0 at
// the left, 1 at the right).
class FrameBufferRendererGreenPass : public graphics::FragmentShader
{
public:
    QIX_CLASS(FrameBufferRendererGreenPass, FragmentShader, .attributes = {{"shaderSourceCode", R"("
#include \"EncoderVertexToFragmentAttributes.kglsl\"
#include \"ColorFragmentOutputAttributes.kglsl\"
struct FrameBufferRendererGreenPass
{
    ColorFragmentOutputAttributes kglslMain(EncoderVertexToFragmentAttributes v)
    {
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(0.0, 1.0, v.texCoord.x, 1.0);
        return o;
    }
};
")"}})
};

class FrameBufferRendererDrawing : public offscreentest::OffscreenDrawingTest
{
protected:
    class TestClasses : public qix::Library
    {
    public:
        TestClasses() { declare<FrameBufferRendererGreenPass>(); }
        juce::String getName() const override { return "FrameBufferRendererTestClasses"; }
    };
    qix::Library* createTestLibrary() override { return new TestClasses(); }
};

Rgba straightToPremultiplied(const glm::vec4& c)
{
    return {static_cast<int>(std::lround(c.r * c.a * 255.0f)), static_cast<int>(std::lround(c.g * c.a * 255.0f)),
            static_cast<int>(std::lround(c.b * c.a * 255.0f)), static_cast<int>(std::lround(c.a * 255.0f))};
}

// A uniform-colour quad and a textured one, read back from the published
// texture; an owner whose stamp is the last one rendered draws nothing.
TEST_F(FrameBufferRendererDrawing, TheFirstPictureIsExactAndAnUnchangedStampSkipsTheRender)
{
    constexpr int size = 256;
    kavel::FrameBufferRenderer& fbr = makeTarget(size, size);
    ASSERT_TRUE(fbr.renderer);
    EXPECT_EQ(fbr.renderer->getFrameBufferRenderer(), &fbr);
    EXPECT_EQ(fbr.renderer->getTargetResolution(), glm::ivec2(size, size));

    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, size / 2, size);
    ASSERT_NE(image.sampler.getPixelBuffer(), nullptr);

    int renders = 0;
    // The owner's frame, as owners draw.
    const auto ownerFrame = [&](int64_t stamp) {
        if (fbr.frameBuffer != nullptr && stamp == fbr.lastRenderedFrame)
            return;
        bool recreated = false;
        if (!fbr.bindFrameBuffer(&recreated))
            return;
        ++renders;
        context->resetRenderState();
        fbr.beginRender(glm::vec4(0.0f), false);
        kavel::ConcreteGraphicsRenderer& renderer = *fbr.renderer;
        if (renderer.beginUniformColorDraw(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)))
        {
            renderer.drawQuad();
            renderer.endColorDraw();
        }
        renderer.pushWindowMatrix(rectangle(0.5f, 0.0f, 1.0f, 1.0f));
        renderer.drawTexture(&image, 1.0);
        renderer.popWindowMatrix();
        fbr.endRender(stamp);
    };
    ownerFrame(7);
    ASSERT_EQ(renders, 1) << reports.joinIntoString("\n");
    EXPECT_EQ(fbr.lastRenderedFrame, 7);
    ASSERT_EQ(fbr.outputTextures.size(), 1u);
    kavel::Sampler2dTexture* output = fbr.outputTextures[0].get();
    EXPECT_EQ(output->redirectedHelpersHost, fbr.renderer.get());
    EXPECT_EQ(fbr.depthMap.sampler.getPixelBuffer(), nullptr);
    const std::vector<Rgba> pixels = readBack(output);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size * size));
    // The uniform colour and the texture, texel for texel: exactly.
    expectPixels(pixels, size, [](int x, int y) {
        return x < size / 2 ? Rgba{255, 0, 0, 255} : offscreentest::patternAt(x - size / 2, y);
    });

    ownerFrame(7);
    EXPECT_EQ(renders, 1) << "the stamp is the one rendered";
    ownerFrame(8);
    EXPECT_EQ(renders, 2);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    image.releaseImage();
}

// Two overlapping translucent quads: "normal" composites the second over
// the first, an empty stack replaces.
TEST_F(FrameBufferRendererDrawing, TranslucentQuadsMatchThePremultipliedReference)
{
    constexpr int size = 64;
    const glm::vec4 first(1.0f, 0.5f, 0.0f, 0.6f), second(0.0f, 0.25f, 1.0f, 0.5f);
    for (const bool normal : {true, false})
    {
        kavel::FrameBufferRenderer& fbr = makeTarget(size, size);
        ASSERT_TRUE(beginFrame());
        kavel::ConcreteGraphicsRenderer& renderer = *fbr.renderer;
        const auto quad = [&](const glm::vec4& color, const glm::mat4& where) {
            renderer.pushWindowMatrix(where);
            if (normal)
            {
                ASSERT_TRUE(renderer.beginUniformColorDraw(color));
                renderer.drawQuad();
                renderer.endColorDraw();
            }
            else
            {
                ASSERT_TRUE(renderer.beginDraw(*resources().getUniformColorShader(color), nullptr));
                renderer.drawQuad();
                renderer.endDraw();
            }
            renderer.popWindowMatrix();
        };
        quad(first, rectangle(0.0f, 0.0f, 0.75f, 0.75f));
        quad(second, rectangle(0.25f, 0.25f, 1.0f, 1.0f));
        fbr.endRender(1);

        const glm::vec4 a(glm::vec3(first) * first.a, first.a), b(glm::vec3(second) * second.a, second.a);
        const glm::vec4 over = b + a * (1.0f - b.a);
        const auto toBytes = [](const glm::vec4& p) {
            return Rgba{static_cast<int>(std::lround(p.r * 255.0f)), static_cast<int>(std::lround(p.g * 255.0f)),
                        static_cast<int>(std::lround(p.b * 255.0f)), static_cast<int>(std::lround(p.a * 255.0f))};
        };
        expectPixels(
            readBack(fbr.outputTextures.at(0).get()), size,
            [&](int x, int y) {
                const bool inFirst = x < 48 && y < 48, inSecond = x >= 16 && y >= 16;
                if (inSecond)
                    return inFirst && normal ? toBytes(over) : straightToPremultiplied(second);
                return inFirst ? straightToPremultiplied(first) : Rgba{0, 0, 0, 0};
            },
            1);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// Alike requests only bind; a changed one re-makes the frame buffer. Depth
// on and off again takes the depth map's buffer away.
TEST_F(FrameBufferRendererDrawing, TheFrameBufferIsMadeAgainOnlyWhenTheRequestChanges)
{
    kavel::FrameBufferRenderer& fbr = makeTarget(32, 16, true);
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    bool recreated = false;
    ASSERT_TRUE(fbr.bindFrameBuffer(&recreated));
    EXPECT_TRUE(recreated);
    fbr.beginRender(glm::vec4(0.0f), true);
    fbr.endRender(1);
    ASSERT_NE(fbr.depthMap.sampler.getPixelBuffer(), nullptr);
    EXPECT_TRUE(fbr.depthMap.projectionMatrix.isIdentity());
    EXPECT_TRUE(fbr.depthMap.inverseProjectionMatrix.isIdentity());

    fbr.configure(quality, {32.0f, 16.0f}, true, true);
    ASSERT_TRUE(fbr.bindFrameBuffer(&recreated));
    EXPECT_FALSE(recreated) << "configured alike";
    fbr.endRender(2);

    fbr.configure(quality, {32.0f, 16.0f}, true, false);
    ASSERT_TRUE(fbr.bindFrameBuffer(&recreated));
    EXPECT_TRUE(recreated) << "without depth";
    EXPECT_FALSE(fbr.frameBuffer->getParameters().hasDepthRenderTarget());
    fbr.endRender(3);
    EXPECT_EQ(fbr.depthMap.sampler.getPixelBuffer(), nullptr);
    ASSERT_EQ(fbr.outputTextures.size(), 1u);
    EXPECT_NE(fbr.outputTextures[0]->sampler.getPixelBuffer(), nullptr);

    fbr.release();
    EXPECT_EQ(fbr.frameBuffer, nullptr);
    EXPECT_TRUE(fbr.outputTextures.empty());
    EXPECT_EQ(fbr.lastRenderedFrame, -1);
    fbr.release();
    ASSERT_TRUE(fbr.bindFrameBuffer(&recreated));
    EXPECT_TRUE(recreated) << "made again after release";
    fbr.endRender(4);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(FrameBufferRendererDrawing, ADepthOnlyTargetPublishesTheDepthMapAndNoTexture)
{
    target = std::make_unique<kavel::FrameBufferRenderer>();
    target->parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                            graphics::DepthPixelType::clamped24Bits, true, 0);
    target->setResolution(16, 16);
    target->initialize(context.get(), nullptr, "depth only", true);
    ASSERT_NE(target->frameBuffer, nullptr) << "made at once";
    bool recreated = true;
    ASSERT_TRUE(target->bindFrameBuffer(&recreated));
    EXPECT_FALSE(recreated);
    context->clearDepthBuffer();
    EXPECT_EQ(target->endRenderToTexture(5), nullptr);
    EXPECT_NE(target->depthMap.sampler.getPixelBuffer(), nullptr);
    EXPECT_TRUE(target->outputTextures.empty());
    EXPECT_EQ(target->lastRenderedFrame, 5);
}

TEST_F(FrameBufferRendererDrawing, RenderTextureAndRenderFullScreenStampMinusOne)
{
    constexpr int width = 32, height = 16;
    kavel::FrameBufferRenderer& fbr = makeTarget(width, height);
    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, width, height);
    context->resetRenderState();
    fbr.lastRenderedFrame = 9;
    kavel::Sampler2dTexture* rendered = fbr.renderTexture(&image);
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rendered, fbr.outputTextures.at(0).get());
    EXPECT_EQ(fbr.lastRenderedFrame, -1);
    expectPixels(readBack(rendered), width, offscreentest::patternAt);

    FrameBufferRendererGreenPass pass;
    fbr.lastRenderedFrame = 9;
    const auto& outputs = fbr.renderFullScreen(pass);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(fbr.lastRenderedFrame, -1);
    expectPixels(
        readBack(outputs[0].get()), width,
        [](int x, int) {
            return Rgba{0, 255, static_cast<int>(std::lround((x + 0.5) / width * 255.0)), 255};
        },
        1);

    // Without a size nothing binds: nothing is published, the stamp stays.
    fbr.lastRenderedFrame = 3;
    fbr.setResolution(0, 16);
    EXPECT_EQ(fbr.renderTexture(&image), nullptr);
    EXPECT_TRUE(fbr.outputTextures.empty());
    fbr.endRender(3);
    EXPECT_TRUE(fbr.renderFullScreen(pass).empty());
    EXPECT_EQ(fbr.lastRenderedFrame, 3);
    image.releaseImage();
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// The colour texture published at the first render, and again after a
// release, samples as the quality configured before it existed, as every
// later frame's does; a renderer never configured keeps the defaults.
TEST_F(FrameBufferRendererDrawing, TexturesPublishedAfterTheSamplingWasGivenTakeIt)
{
    constexpr int width = 16, height = 8;
    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, width, height);
    const graphics::SamplingParameters defaults;

    kavel::FrameBufferRenderer fbr;
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    quality.samplingParameters.anisotropy.setValue(1);
    quality.samplingParameters.minificationFilter.setValue(false);
    fbr.configure(quality, {static_cast<float>(width), static_cast<float>(height)}, true, false);
    fbr.initialize(context.get(), nullptr, "offscreen test", false);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "first render" : "after a release");
        context->resetRenderState();
        kavel::Sampler2dTexture* rendered = fbr.renderTexture(&image);
        ASSERT_NE(rendered, nullptr);
        EXPECT_TRUE(rendered->sampler.samplingParameters.equals(quality.samplingParameters));
        EXPECT_EQ(rendered->sampler.samplingParameters.anisotropy.getValue(), 1);
        EXPECT_FALSE(defaults.equals(rendered->sampler.samplingParameters));
        expectPixels(readBack(rendered), width, offscreentest::patternAt);
        fbr.release();
    }

    kavel::FrameBufferRenderer unconfigured;
    unconfigured.setResolution(width, height);
    unconfigured.parameters.addColorRenderTarget(
        graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::colorWithAlpha,
        graphics::PixelType::clamped8Bits, true, true, graphics::CubeFace::positiveX);
    unconfigured.initialize(context.get(), nullptr, "offscreen test", false);
    context->resetRenderState();
    kavel::Sampler2dTexture* rendered = unconfigured.renderTexture(&image);
    ASSERT_NE(rendered, nullptr);
    EXPECT_TRUE(rendered->sampler.samplingParameters.equals(defaults));
    unconfigured.release();
    image.releaseImage();
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// The flushes of the context, counted through its function table.
int countedFlushes = 0;
decltype(graphics::GLEntryPoints::Flush) driverFlushForCount = nullptr;

void countFlush()
{
    ++countedFlushes;
    driverFlushForCount();
}

// The engine's frame-buffer flush strategies flush the context once at the
// end of a render, except for a renderer that skips them; a new renderer
// does not.
TEST_F(FrameBufferRendererDrawing, ARendererThatSkipsTheFlushStrategyDoesNotFlush)
{
    EXPECT_FALSE(kavel::FrameBufferRenderer().skipFlush);
    // The renderers' owner belongs to an engine, whose strategy applies.
    const qix::Ref<kavel::Engine> engine(new kavel::Engine());
    kavel::UniformTexture owner;
    owner.setOwner(engine.get());
    ASSERT_EQ(kavel::findEngine(&owner), engine.get());
    kavel::FlushStrategy& strategy = engine->configuration.general.flushStrategy;
    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, 8, 8);
    graphics::GLFunctions& table = graphics::getCurrentGLFunctions(*context);
    const graphics::GLEntryPoints driver = table.getEntryPoints();
    graphics::GLEntryPoints counting = driver;
    driverFlushForCount = driver.Flush;
    counting.Flush = &countFlush;
    const struct
    {
        int64_t strategy;
        bool skip;
        int flushes;
    } cases[] = {
        {kavel::FlushStrategy::afterFrameBufferRender, false, 1},
        {kavel::FlushStrategy::afterFrameBufferRender, true, 0},
        {kavel::FlushStrategy::beforeFrameBufferRender, false, 1},
        {kavel::FlushStrategy::beforeFrameBufferRender, true, 0},
        {kavel::FlushStrategy::none, false, 0},
    };
    for (const auto& c : cases)
    {
        kavel::FrameBufferRenderer& fbr = makeTarget(8, 8);
        fbr.owner.set(&owner, false);
        fbr.skipFlush = c.skip;
        strategy.setValue(c.strategy);
        context->resetRenderState();
        countedFlushes = 0;
        table.setEntryPoints(counting);
        kavel::Sampler2dTexture* rendered = fbr.renderTexture(&image);
        table.setEntryPoints(driver);
        EXPECT_NE(rendered, nullptr);
        EXPECT_EQ(countedFlushes, c.flushes) << c.strategy << (c.skip ? " skipped" : "");
    }
    image.releaseImage();
    owner.setOwner(nullptr);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// The context's failure text is reported once per frame-buffer renderer, as
// an error of the current execution context.
TEST_F(FrameBufferRendererDrawing, AFrameBufferThatCannotBeMadeIsReportedOnce)
{
    kavel::FrameBufferRenderer& fbr = makeTarget(16, 16);
    fbr.setResolution(1 << 20, 16);
    bool recreated = false;
    EXPECT_FALSE(fbr.bindFrameBuffer(&recreated));
    EXPECT_TRUE(recreated);
    EXPECT_FALSE(fbr.bindFrameBuffer(&recreated));
    const auto countReports = [&] {
        int count = 0;
        for (const juce::String& line : reports)
            if (line.startsWith("error") && line.contains("Resampled frame buffer of 1048576x16 cannot be made"))
                ++count;
        return count;
    };
    EXPECT_EQ(countReports(), 1) << reports.joinIntoString("\n");

    kavel::FrameBufferRenderer other(fbr);
    other.initialize(context.get(), nullptr, "other", false);
    EXPECT_FALSE(other.bindFrameBuffer());
    EXPECT_EQ(countReports(), 2) << "once per renderer";

    fbr.setResolution(16, 16);
    EXPECT_TRUE(fbr.bindFrameBuffer(&recreated));
    EXPECT_TRUE(recreated);
    fbr.endRender(1);
}

// --- depth and UV renderers ---------------------------------------------------------------------------------------

// Draws an opaque quad at depth z = 0 (depth 0.5) through the renderer.
class CountingDepthRenderer : public kavel::DepthRenderer
{
public:
    int64_t getRenderStamp(qix::Object* source) override { return static_cast<qix::Integer*>(source)->getValue(); }
    void renderContent(qix::Object* source) override
    {
        ++contents;
        // Asked again while rendering: the map as it stands, nothing drawn.
        if (reenter)
        {
            EXPECT_EQ(render(source, {16.0f, 16.0f}), &depthMap);
        }
        renderer->pushDepthState(true, true);
        if (renderer->beginUniformColorDraw(glm::vec4(1.0f)))
        {
            renderer->drawQuad();
            renderer->endColorDraw();
        }
        renderer->popDepthState();
    }
    int contents = 0;
    bool reenter = false;
};

class CountingUVRenderer : public kavel::UVRenderer
{
public:
    int64_t getRenderStamp(qix::Object* source, const glm::vec2&, kavel::Texture*) override
    {
        return static_cast<qix::Integer*>(source)->getValue();
    }
    void renderContent(qix::Object*) override
    {
        ++contents;
        if (renderer->beginUniformColorDraw(glm::vec4(0.25f, 0.5f, 0.0f, 1.0f)))
        {
            renderer->drawQuad();
            renderer->endColorDraw();
        }
    }
    int contents = 0;
};

TEST_F(FrameBufferRendererDrawing, TheDepthRendererRendersOnlyWhenStampOrSizeChange)
{
    CountingDepthRenderer depth;
    depth.initialize(context.get(), nullptr, "depth", false);
    qix::Integer source(4);
    context->resetRenderState();
    kavel::Sampler2dDepthMap* map = depth.render(&source, {8.0f, 8.0f});
    ASSERT_EQ(map, &depth.depthMap);
    EXPECT_EQ(depth.contents, 1);
    EXPECT_EQ(depth.getResolution(), glm::ivec2(8, 8));
    ASSERT_EQ(depth.parameters.renderTargets.size(), 1);
    EXPECT_NE(dynamic_cast<graphics::DepthRenderTargetParameters*>(depth.parameters.renderTargets[0]), nullptr);
    EXPECT_EQ(depth.lastRenderedFrame, 4);

    EXPECT_EQ(depth.render(&source, {8.0f, 8.0f}), map);
    EXPECT_EQ(depth.contents, 1) << "unchanged";
    EXPECT_EQ(depth.render(&source, {8.5f, 8.0f}), map);
    EXPECT_EQ(depth.contents, 2) << "the size is compared before truncation";
    source.setValue(5);
    depth.reenter = true;
    EXPECT_EQ(depth.render(&source, {8.0f, 8.0f}), map);
    EXPECT_EQ(depth.contents, 3) << "the inner call rendered nothing";
    EXPECT_FALSE(depth.rendering);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// A bind that fails puts the guard down again: the next call renders.
TEST_F(FrameBufferRendererDrawing, ADepthRendererWhoseBindFailedRendersAtItsNextCall)
{
    CountingDepthRenderer depth;
    depth.initialize(context.get(), nullptr, "depth", false);
    qix::Integer source(2);
    // The failure seam: no context to make the frame buffer with.
    graphics::GraphicsContext* saved = depth.context;
    depth.context = nullptr;
    EXPECT_EQ(depth.render(&source, {8.0f, 8.0f}), nullptr);
    EXPECT_EQ(depth.contents, 0);
    EXPECT_FALSE(depth.rendering);
    depth.context = saved;

    context->resetRenderState();
    EXPECT_EQ(depth.render(&source, {8.0f, 8.0f}), &depth.depthMap);
    EXPECT_EQ(depth.contents, 1);

    // Failing later, the last depth map stays published.
    source.setValue(3);
    depth.context = nullptr;
    EXPECT_EQ(depth.render(&source, {8.0f, 8.0f}), &depth.depthMap);
    EXPECT_EQ(depth.contents, 1);
    depth.context = saved;
}

TEST_F(FrameBufferRendererDrawing, TheUVRendererFeedsItsMapToTheApplyTextureWithStandardFallbacks)
{
    CountingUVRenderer uv;
    uv.initialize(context.get(), nullptr, "uv", false);
    qix::Integer source(1);
    kavel::OwnedImageTexture input;
    input.setImage(*context, offscreentest::patternImage(4, 4));
    context->resetRenderState();
    kavel::ApplyUVMapTexture* applied = uv.applyUVMap(&source, {8.0f, 4.0f}, &input, nullptr, nullptr);
    ASSERT_EQ(applied, &uv.applyUVMapTexture);
    EXPECT_EQ(uv.contents, 1);
    const auto* color = dynamic_cast<graphics::ColorRenderTargetParameters*>(uv.parameters.renderTargets[0]);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->type.getValue(), graphics::PixelType::hdr16Bits);
    EXPECT_EQ(color->components.getValue(), graphics::PixelComponents::color);
    EXPECT_EQ(applied->maskTexture.get(), &resources().fullMaskTexture);
    EXPECT_EQ(applied->backgroundTexture.get(), &resources().transparentTexture);
    EXPECT_EQ(applied->inputTexture.get(), &input);
    EXPECT_EQ(applied->uvMapTexture.get(), uv.outputTextures.at(0).get());

    kavel::OwnedImageTexture mask, background;
    EXPECT_EQ(uv.applyUVMap(&source, {8.0f, 4.0f}, &input, &mask, &background), applied);
    EXPECT_EQ(uv.contents, 1) << "unchanged";
    EXPECT_EQ(applied->maskTexture.get(), &mask);
    EXPECT_EQ(applied->backgroundTexture.get(), &background);

    // Nothing rendered yet: none.
    CountingUVRenderer fresh;
    fresh.initialize(context.get(), nullptr, "fresh", false);
    fresh.context = nullptr;
    EXPECT_EQ(fresh.applyUVMap(&source, {8.0f, 4.0f}, &input, nullptr, nullptr), nullptr);
    EXPECT_FALSE(fresh.rendering);
    fresh.context = context.get();
    input.releaseImage();
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
