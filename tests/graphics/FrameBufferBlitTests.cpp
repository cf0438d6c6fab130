// Colour blits between the GL context's frame buffers: the whole source
// area lands scaled in the whole target area, whatever scissor box is set,
// and a frame buffer without storage (or without the colour target asked
// for) on either side makes the blit do nothing, without a GL error.

#include "GLContextTestSupport.h"

#include <graphics/GLFrameBuffer.h>
#include <graphics/GLResampledFrameBuffer.h>

#include <GL/gl.h>

#include <array>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

// Every pixel of an 8-bit target as r, g, b, a, rows from the bottom.
std::vector<std::array<int, 4>> frameBufferBlitRead(graphics::GLFunctions& gl, graphics::GLFrameBuffer& target)
{
    const int width = target.getParameters().width.getValue();
    const int height = target.getParameters().height.getValue();
    std::vector<unsigned char> raw(static_cast<size_t>(4 * width * height));
    EXPECT_TRUE(target.bind());
    gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    target.unbind();
    std::vector<std::array<int, 4>> pixels;
    for (size_t k = 0; k + 3 < raw.size(); k += 4)
        pixels.push_back({raw[k], raw[k + 1], raw[k + 2], raw[k + 3]});
    return pixels;
}

class FrameBufferBlitFixture : public graphicstest::GLContextTest
{
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        if (IsSkipped())
            return;
        source = context->createManagedFrameBuffer(*colorTarget(4, 2), nullptr, "blit source");
        target = context->createManagedFrameBuffer(*colorTarget(8, 4), nullptr, "blit target");
        ASSERT_TRUE(source != nullptr && target != nullptr);
        // The source: its left half green, its right half red.
        ASSERT_TRUE(source->bind());
        context->resetRenderState();
        context->setScissorTest(false);
        context->clearColorBuffer({1.0f, 0.0f, 0.0f, 1.0f});
        context->setScissorBox({0, 0, 2, 2});
        context->setScissorTest(true);
        context->clearColorBuffer({0.0f, 1.0f, 0.0f, 1.0f});
        source->unbind();
        fillTarget();
    }

    void TearDown() override
    {
        if (context != nullptr)
        {
            context->releaseManagedFrameBuffer(source);
            context->releaseManagedFrameBuffer(target);
        }
        GLContextTest::TearDown();
    }

    // The target all blue; the scissor box stays a single pixel.
    void fillTarget()
    {
        ASSERT_TRUE(target->bind());
        context->setScissorTest(false);
        context->clearColorBuffer({0.0f, 0.0f, 1.0f, 1.0f});
        context->setScissorBox({0, 0, 1, 1});
        context->setScissorTest(true);
        target->unbind();
    }

    graphics::GLFrameBuffer* source = nullptr;
    graphics::GLFrameBuffer* target = nullptr;
};

TEST_F(FrameBufferBlitFixture, TheWholeColourLandsScaledInTheWholeTarget)
{
    const GLuint drawBefore = gl->getDrawFramebuffer();
    const GLuint readBefore = gl->getReadFramebuffer();
    source->blitColorTo(0, *target, 0, 0);
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(gl->getDrawFramebuffer(), drawBefore);
    EXPECT_EQ(gl->getReadFramebuffer(), readBefore);
    EXPECT_TRUE(gl->isEnabled(graphics::GLFunctions::Capability::scissorTest)) << "the scissor test is put back";

    const auto pixels = frameBufferBlitRead(*gl, *target);
    ASSERT_EQ(pixels.size(), 32u);
    int wrong = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const std::array<int, 4> expected =
                x < 4 ? std::array<int, 4>{0, 255, 0, 255} : std::array<int, 4>{255, 0, 0, 255};
            if (pixels[static_cast<size_t>(y * 8 + x)] != expected && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FrameBufferBlitFixture, AFrameBufferWithoutStorageOrTheColourTargetMakesItDoNothing)
{
    graphics::DummyGLFrameBuffer dummy(context.get(), nullptr);
    graphics::GLResampledFrameBuffer notMade(context.get(), "not made");
    struct Case
    {
        const char* what;
        std::function<void()> blit;
    };
    const Case cases[] = {
        {"into a frame buffer without storage", [&] { source->blitColorTo(0, dummy, 0, 0); }},
        {"from a frame buffer without storage", [&] { dummy.blitColorTo(0, *target, 0, 0); }},
        {"into a resampled frame buffer never made", [&] { source->blitColorTo(0, notMade, 0, 0); }},
        {"from a resampled frame buffer never made", [&] { notMade.blitColorTo(0, *target, 0, 0); }},
        {"from a render target that is not there", [&] { source->blitColorTo(1, *target, 0, 0); }},
        {"into a render target that is not there", [&] { source->blitColorTo(0, *target, 1, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.blit();
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
        for (const auto& pixel : frameBufferBlitRead(*gl, *target))
            ASSERT_EQ(pixel, (std::array<int, 4>{0, 0, 255, 255}));
    }
}

TEST_F(FrameBufferBlitFixture, AResampledFrameBufferIsBlittedIntoWhereItsReadersSample)
{
    juce::String error;
    graphics::FrameBuffer* resampled = context->createResampledFrameBuffer(*colorTarget(8, 4), error, "copy");
    ASSERT_NE(resampled, nullptr) << error;
    source->blitColorTo(0, *resampled, 0, 0);
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    // And back out of it, into the plain target.
    resampled->blitColorTo(0, *target, 0, 0);
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto pixels = frameBufferBlitRead(*gl, *target);
    EXPECT_EQ(pixels.front(), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixels.back(), (std::array<int, 4>{255, 0, 0, 255}));
    context->destroyResampledFrameBuffer(resampled);
}

// Depth blits: what the target holds is the source's depth, read back with
// OpenGL's own calls; a multisampled source is resolved on the way.
class DepthBlitFixture : public graphicstest::GLContextTest
{
protected:
    static std::unique_ptr<graphics::FrameBufferParameters> depthTarget(int width, int height, int samples)
    {
        auto parameters = colorTarget(width, height, samples);
        parameters->addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::DepthPixelType::clamped24Bits, true, 0);
        return parameters;
    }

    graphics::GLFrameBuffer* make(const graphics::FrameBufferParameters& parameters, const char* name)
    {
        graphics::GLFrameBuffer* made = context->createManagedFrameBuffer(parameters, nullptr, name);
        if (made != nullptr)
            made_.push_back(made);
        return made;
    }

    void TearDown() override
    {
        if (context != nullptr)
            for (graphics::GLFrameBuffer* f : made_)
                context->releaseManagedFrameBuffer(f);
        GLContextTest::TearDown();
    }

    // The depth `all` everywhere, then `left` over the left half.
    void fillDepth(graphics::FrameBuffer& frameBuffer, double all, double left)
    {
        ASSERT_TRUE(frameBuffer.bind());
        context->resetRenderState();
        context->setScissorTest(false);
        glClearDepth(all);
        context->clearDepthBuffer();
        const int width = frameBuffer.getParameters().width.getValue();
        const int height = frameBuffer.getParameters().height.getValue();
        context->setScissorBox({0, 0, width / 2, height});
        context->setScissorTest(true);
        glClearDepth(left);
        context->clearDepthBuffer();
        glClearDepth(1.0);
        context->setScissorTest(false);
        frameBuffer.unbind();
    }

    std::vector<float> readDepth(graphics::FrameBuffer& frameBuffer)
    {
        const int width = frameBuffer.getParameters().width.getValue();
        const int height = frameBuffer.getParameters().height.getValue();
        std::vector<float> depth(static_cast<size_t>(width * height), -1.0f);
        EXPECT_TRUE(frameBuffer.bind());
        gl->readPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        frameBuffer.unbind();
        return depth;
    }

    static void expectHalves(const std::vector<float>& depth, int width, float left, float right)
    {
        int wrong = 0;
        for (size_t k = 0; k < depth.size(); ++k)
        {
            const float expected = static_cast<int>(k) % width < width / 2 ? left : right;
            if (std::abs(depth[k] - expected) > 1e-6f && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << k << ": " << depth[k] << " instead of " << expected;
        }
        EXPECT_EQ(wrong, 0);
    }

    std::vector<graphics::GLFrameBuffer*> made_;
};

TEST_F(DepthBlitFixture, TheDepthOfASingleOrMultisampledFrameBufferReadsBackEqualInTheCopy)
{
    for (const int samples : {1, 4})
    {
        SCOPED_TRACE(samples);
        graphics::GLFrameBuffer* source = make(*depthTarget(8, 4, samples), "depth source");
        graphics::GLFrameBuffer* target = make(*depthTarget(8, 4, 1), "depth copy");
        ASSERT_TRUE(source != nullptr && target != nullptr);
        fillDepth(*source, 0.25, 0.75);
        fillDepth(*target, 1.0, 1.0);
        // The copy goes whole whatever scissor box is set.
        context->setScissorBox({0, 0, 1, 1});
        context->setScissorTest(true);
        const GLuint drawBefore = gl->getDrawFramebuffer();
        const GLuint readBefore = gl->getReadFramebuffer();
        source->blitDepthTo(*target);
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(gl->getDrawFramebuffer(), drawBefore);
        EXPECT_EQ(gl->getReadFramebuffer(), readBefore);
        EXPECT_TRUE(gl->isEnabled(graphics::GLFunctions::Capability::scissorTest));
        context->setScissorTest(false);
        const std::vector<float> copied = readDepth(*target);
        expectHalves(copied, 8, 0.75f, 0.25f);
        if (samples == 1)
            EXPECT_EQ(copied, readDepth(*source));
    }
}

TEST_F(DepthBlitFixture, AResampledCopyHoldsTheDepthWhereItsReadersSampleIt)
{
    graphics::GLFrameBuffer* source = make(*depthTarget(8, 4, 4), "depth source");
    ASSERT_NE(source, nullptr);
    fillDepth(*source, 0.5, 0.125);
    juce::String error;
    graphics::FrameBuffer* copy = context->createResampledFrameBuffer(*depthTarget(8, 4, 4), error, "depth copy");
    ASSERT_NE(copy, nullptr) << error;
    source->blitDepthTo(*copy);
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    auto* resolved = static_cast<graphics::GLResampledFrameBuffer*>(copy)->getResolvedFrameBuffer();
    ASSERT_NE(resolved, nullptr);
    expectHalves(readDepth(*resolved), 8, 0.125f, 0.5f);
    // And from it, while it is bound and drawn to, into a plain frame buffer.
    graphics::GLFrameBuffer* plain = make(*depthTarget(8, 4, 1), "plain");
    ASSERT_NE(plain, nullptr);
    fillDepth(*plain, 1.0, 1.0);
    copy->blitDepthTo(*plain);
    expectHalves(readDepth(*plain), 8, 0.125f, 0.5f);
    context->destroyResampledFrameBuffer(copy);
}

TEST_F(DepthBlitFixture, WithoutDepthOnEitherSideOrAtAnotherSizeNothingIsCopied)
{
    graphics::GLFrameBuffer* source = make(*depthTarget(8, 4, 1), "depth source");
    graphics::GLFrameBuffer* target = make(*depthTarget(8, 4, 1), "depth target");
    graphics::GLFrameBuffer* colourOnly = make(*colorTarget(8, 4), "colour only");
    graphics::GLFrameBuffer* larger = make(*depthTarget(16, 8, 1), "larger");
    ASSERT_TRUE(source != nullptr && target != nullptr && colourOnly != nullptr && larger != nullptr);
    graphics::DummyGLFrameBuffer dummy(context.get(), nullptr);
    graphics::GLResampledFrameBuffer notMade(context.get(), "not made");
    fillDepth(*source, 0.25, 0.25);
    fillDepth(*larger, 0.25, 0.25);
    struct Case
    {
        const char* what;
        std::function<void()> blit;
    };
    const Case cases[] = {
        {"from a frame buffer without depth", [&] { colourOnly->blitDepthTo(*target); }},
        {"into a frame buffer without depth", [&] { source->blitDepthTo(*colourOnly); }},
        {"from a frame buffer of another size", [&] { larger->blitDepthTo(*target); }},
        {"from a frame buffer without storage", [&] { dummy.blitDepthTo(*target); }},
        {"from a resampled frame buffer never made", [&] { notMade.blitDepthTo(*target); }},
        {"into itself", [&] { target->blitDepthTo(*target); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fillDepth(*target, 1.0, 1.0);
        c.blit();
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
        expectHalves(readDepth(*target), 8, 1.0f, 1.0f);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
