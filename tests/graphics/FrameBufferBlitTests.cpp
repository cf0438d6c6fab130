// Colour blits between the GL context's frame buffers: the whole source
// area lands scaled in the whole target area, whatever scissor box is set,
// and a frame buffer without storage (or without the colour target asked
// for) on either side makes the blit do nothing, without a GL error.

#include "GLContextTestSupport.h"

#include <graphics/GLFrameBuffer.h>
#include <graphics/GLResampledFrameBuffer.h>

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
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
