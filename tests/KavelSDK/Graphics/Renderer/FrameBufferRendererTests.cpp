// The frame-buffer renderer without a graphics card: the parameters that
// configure derives, the copy, the set of live renderers of the rendering
// thread that invalidateAll reaches, and the description of owners.

#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/FrameBufferParameters.h>

#include <qix/values/Integer.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::FrameBufferRenderer;

using FrameBufferRendererParameters = sdktest::SdkTest;

const graphics::ColorRenderTargetParameters* colorTarget(const FrameBufferRenderer& renderer, int index)
{
    return dynamic_cast<const graphics::ColorRenderTargetParameters*>(renderer.parameters.renderTargets[index]);
}

const graphics::DepthRenderTargetParameters* depthTarget(const FrameBufferRenderer& renderer, int index)
{
    return dynamic_cast<const graphics::DepthRenderTargetParameters*>(renderer.parameters.renderTargets[index]);
}

TEST_F(FrameBufferRendererParameters, AFreshRendererAsksForFullHdWithoutTargetAndNothingMade)
{
    FrameBufferRenderer renderer;
    EXPECT_EQ(renderer.getResolution(), glm::ivec2(1920, 1080));
    EXPECT_EQ(renderer.parameters.multiSampling.getValue(), 1);
    EXPECT_FALSE(renderer.parameters.enableMipMapping.getValue());
    EXPECT_TRUE(renderer.parameters.renderTargets.isEmpty());
    EXPECT_EQ(renderer.context, nullptr);
    EXPECT_FALSE(renderer.renderer);
    EXPECT_EQ(renderer.frameBuffer, nullptr);
    EXPECT_TRUE(renderer.outputTextures.empty());
    EXPECT_EQ(renderer.depthMap.sampler.getPixelBuffer(), nullptr);
    EXPECT_EQ(renderer.lastRenderedFrame, -1);
    // Nothing to bind with: no context, no renderer.
    bool recreated = true;
    EXPECT_FALSE(renderer.bindFrameBuffer(&recreated));
    EXPECT_FALSE(recreated);
}

struct ConfigureCase
{
    float width, height;
    int64_t horizontalFactor, verticalFactor;
    int expectedWidth, expectedHeight;
};

// Down-sampled sizes are rounded half away from zero and never below one pixel.
TEST_F(FrameBufferRendererParameters, ConfigureDownSamplesRoundsAndKeepsAtLeastOnePixel)
{
    const ConfigureCase cases[] = {
        {1921.0f, 1081.0f, kavel::DownSamplingFactor::oneOverTwo, kavel::DownSamplingFactor::oneOverTwo, 961, 541},
        {0.2f, 0.2f, kavel::DownSamplingFactor::one, kavel::DownSamplingFactor::one, 1, 1},
        {1920.0f, 1080.0f, kavel::DownSamplingFactor::oneOverSixtyFour, kavel::DownSamplingFactor::oneOverFour, 30,
         270},
        {1000.0f, 1080.0f, kavel::DownSamplingFactor::oneOverSixtyFour, kavel::DownSamplingFactor::oneOverSixtyFour, 16,
         17},
        {-40.0f, 0.0f, kavel::DownSamplingFactor::one, kavel::DownSamplingFactor::one, 1, 1},
        {2.5f, 3.5f, kavel::DownSamplingFactor::one, kavel::DownSamplingFactor::one, 3, 4},
    };
    for (const ConfigureCase& c : cases)
    {
        kavel::RenderingQuality quality;
        quality.downSampling.link.setValue(false);
        quality.downSampling.width.setValue(c.horizontalFactor);
        quality.downSampling.height.setValue(c.verticalFactor);
        FrameBufferRenderer renderer;
        renderer.configure(quality, {c.width, c.height}, true, false);
        EXPECT_EQ(renderer.getResolution(), glm::ivec2(c.expectedWidth, c.expectedHeight))
            << c.width << " x " << c.height;
    }
}

TEST_F(FrameBufferRendererParameters, ConfigureMakesOneColourTargetAndADepthTargetWhenAsked)
{
    kavel::RenderingQuality quality;
    quality.multiSampling.setValue(4);
    quality.enableMipMapping.setValue(true);
    quality.pixelType.setValue(graphics::PixelType::hdr16Bits);
    quality.samplingParameters.minificationFilter.setValue(false);
    FrameBufferRenderer renderer;
    renderer.configure(quality, {64.0f, 32.0f}, false, true);

    EXPECT_EQ(renderer.getResolution(), glm::ivec2(64, 32));
    EXPECT_EQ(renderer.parameters.multiSampling.getValue(), 4);
    EXPECT_TRUE(renderer.parameters.enableMipMapping.getValue());
    ASSERT_EQ(renderer.parameters.renderTargets.size(), 2);
    const auto* color = colorTarget(renderer, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->targetType.getValue(), graphics::RenderTargetType::pixel2dBuffer);
    EXPECT_EQ(color->components.getValue(), graphics::PixelComponents::color);
    EXPECT_EQ(color->type.getValue(), graphics::PixelType::hdr16Bits);
    EXPECT_TRUE(color->premultipliedAlpha.getValue());
    EXPECT_TRUE(color->bottomToTop.getValue());
    EXPECT_EQ(color->face.getValue(), graphics::CubeFace::positiveX);
    const auto* depth = depthTarget(renderer, 1);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->targetType.getValue(), graphics::RenderTargetType::pixel2dBuffer);
    EXPECT_EQ(depth->type.getValue(), graphics::DepthPixelType::clamped24Bits);
    EXPECT_TRUE(depth->bottomToTop.getValue());
    EXPECT_FALSE(renderer.depthMap.sampler.samplingParameters.minificationFilter.getValue())
        << "the quality's sampling parameters reach the depth map";

    // The colour target is kept and changed; the depth target goes.
    const graphics::ColorRenderTargetParameters* kept = color;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    renderer.configure(quality, {64.0f, 32.0f}, true, false);
    ASSERT_EQ(renderer.parameters.renderTargets.size(), 1);
    EXPECT_EQ(colorTarget(renderer, 0), kept);
    EXPECT_EQ(kept->components.getValue(), graphics::PixelComponents::colorWithAlpha);
    EXPECT_EQ(kept->type.getValue(), graphics::PixelType::clamped8Bits);

    // Configured twice alike, the request is the same.
    std::unique_ptr<graphics::FrameBufferParameters> before(
        dynamic_cast<graphics::FrameBufferParameters*>(renderer.parameters.clone()));
    ASSERT_NE(before, nullptr);
    renderer.configure(quality, {64.0f, 32.0f}, true, false);
    EXPECT_TRUE(renderer.parameters.equals(*before));

    // A sampling parameter changed between two frames' requests reaches the
    // sampler at the second, though an unchanged request copies nothing.
    quality.samplingParameters.anisotropy.setValue(4);
    renderer.configure(quality, {64.0f, 32.0f}, true, false);
    EXPECT_EQ(renderer.depthMap.sampler.samplingParameters.anisotropy.getValue(), 4);
    EXPECT_FALSE(renderer.depthMap.sampler.samplingParameters.minificationFilter.getValue());
}

// A first target that is not a colour target gives way to one colour target;
// a second target that is not a depth target keeps its place.
TEST_F(FrameBufferRendererParameters, ConfigureReplacesTargetsThatDoNotStartWithColour)
{
    kavel::RenderingQuality quality;
    FrameBufferRenderer renderer;
    renderer.parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                             graphics::DepthPixelType::clamped32Bits, true, 0);
    renderer.parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                             graphics::DepthPixelType::clamped16Bits, true, 0);
    renderer.configure(quality, {8.0f, 8.0f}, true, false);
    ASSERT_EQ(renderer.parameters.renderTargets.size(), 1);
    EXPECT_NE(colorTarget(renderer, 0), nullptr);

    renderer.parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                             graphics::PixelComponents::color, graphics::PixelType::clamped8Bits, true,
                                             true, 0);
    renderer.configure(quality, {8.0f, 8.0f}, true, true);
    ASSERT_EQ(renderer.parameters.renderTargets.size(), 3);
    EXPECT_NE(colorTarget(renderer, 1), nullptr);
    EXPECT_NE(depthTarget(renderer, 2), nullptr);
}

TEST_F(FrameBufferRendererParameters, TheCopyTakesContextOwnerAndRequestOnly)
{
    qix::Integer owner(3);
    FrameBufferRenderer original;
    original.owner.set(&owner, false);
    original.name = "original";
    kavel::RenderingQuality quality;
    original.configure(quality, {100.0f, 50.0f}, true, true);
    original.lastRenderedFrame = 12;

    FrameBufferRenderer copy(original);
    EXPECT_EQ(copy.owner.get(), &owner);
    EXPECT_TRUE(copy.name.isEmpty());
    EXPECT_TRUE(copy.parameters.equals(original.parameters));
    EXPECT_NE(copy.parameters.renderTargets[0], original.parameters.renderTargets[0]) << "its own targets";
    EXPECT_FALSE(copy.renderer);
    EXPECT_EQ(copy.frameBuffer, nullptr);
    EXPECT_TRUE(copy.outputTextures.empty());
    EXPECT_EQ(copy.lastRenderedFrame, -1);
}

TEST_F(FrameBufferRendererParameters, ReleaseTwiceIsHarmless)
{
    FrameBufferRenderer renderer;
    renderer.lastRenderedFrame = 4;
    renderer.release();
    EXPECT_EQ(renderer.lastRenderedFrame, -1);
    renderer.release();
    EXPECT_EQ(renderer.frameBuffer, nullptr);
    EXPECT_TRUE(renderer.outputTextures.empty());
}

TEST_F(FrameBufferRendererParameters, OwnersAreDescribedByPathEngineOrFriendlyName)
{
    kavel::Engine engine;
    EXPECT_EQ(kavel::getOwnerDescription(&engine), "<Engine>");
    qix::Integer plain(1);
    EXPECT_EQ(kavel::getOwnerDescription(&plain), plain.getFriendlyName());
    EXPECT_TRUE(kavel::getOwnerDescription(nullptr).isEmpty());
}

// --- the live set -------------------------------------------------------------------------------------------------

using FrameBufferRendererLiveSet = sdktest::WholeStartTest;

// Renderers made on the rendering thread are registered while they live, and
// invalidateAll forgets their stamps; one made on another thread is not, and
// keeps its stamp.
TEST_F(FrameBufferRendererLiveSet, InvalidateAllReachesTheRenderersOfTheRenderingThreadOnly)
{
    const auto& live = FrameBufferRenderer::getLiveFrameBufferRenderers();
    {
        FrameBufferRenderer beforeStart;
        EXPECT_EQ(live.count(&beforeStart), 0u) << "no rendering service on this thread yet";
    }
    startFullServices();
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    const size_t already = live.size();

    auto first = std::make_unique<FrameBufferRenderer>();
    FrameBufferRenderer second(*first);
    EXPECT_EQ(live.count(first.get()), 1u);
    EXPECT_EQ(live.count(&second), 1u);

    std::unique_ptr<FrameBufferRenderer> elsewhere;
    std::thread([&] { elsewhere = std::make_unique<FrameBufferRenderer>(); }).join();
    EXPECT_EQ(live.count(elsewhere.get()), 0u);
    EXPECT_EQ(live.size(), already + 2);

    first->lastRenderedFrame = 5;
    second.lastRenderedFrame = 6;
    elsewhere->lastRenderedFrame = 7;
    FrameBufferRenderer::invalidateAll();
    EXPECT_EQ(first->lastRenderedFrame, -1);
    EXPECT_EQ(second.lastRenderedFrame, -1);
    EXPECT_EQ(elsewhere->lastRenderedFrame, 7);

    FrameBufferRenderer* gone = first.get();
    first.reset();
    EXPECT_EQ(live.count(gone), 0u);
    // Registered here, destroyed on another thread: it still leaves the set.
    auto travelling = std::make_unique<FrameBufferRenderer>();
    FrameBufferRenderer* travelled = travelling.get();
    std::thread([&] { travelling.reset(); }).join();
    EXPECT_EQ(live.count(travelled), 0u);
    std::thread([&] { elsewhere.reset(); }).join();
    EXPECT_EQ(live.size(), already + 1);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
