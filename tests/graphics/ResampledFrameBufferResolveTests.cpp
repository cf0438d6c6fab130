// A resampled frame buffer of several colour targets hands each target's
// picture to the same target of the frame buffer that readers sample, both
// with one sample and with several.

#include "GLContextTestSupport.h"

#include <graphics/ColorBuffer.h>
#include <graphics/GLResampledFrameBuffer.h>
#include <graphics/PixelFormat.h>

#include <array>
#include <cstdint>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ResampledFrameBufferResolve : public graphicstest::GLContextTest
{
};

TEST_F(ResampledFrameBufferResolve, EachColourTargetKeepsItsOwnPicture)
{
    for (const int samples : {1, 4})
    {
        SCOPED_TRACE(samples);
        constexpr int width = 4, height = 2;
        auto parameters = colorTarget(width, height, samples);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits,
                                         true, true, 0);
        juce::String error;
        graphics::FrameBuffer* frameBuffer = context->createResampledFrameBuffer(*parameters, error, "two targets");
        ASSERT_NE(frameBuffer, nullptr) << error;
        ASSERT_TRUE(frameBuffer->bind());
        context->resetRenderState();
        // Red into the first target alone, green into the second alone.
        const std::array<GLenum, 2> attachments{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        const std::array<graphics::GraphicsColor, 2> colors{graphics::GraphicsColor{1.0f, 0.0f, 0.0f, 1.0f},
                                                            graphics::GraphicsColor{0.0f, 1.0f, 0.0f, 1.0f}};
        for (size_t i = 0; i < 2; ++i)
        {
            gl->drawBuffers(1, &attachments[i]);
            context->clearColorBuffer(colors[i]);
        }
        gl->drawBuffers(2, attachments.data());
        frameBuffer->unbind();

        const std::array<uint32_t, 2> expected{0xffff0000u, 0xff00ff00u};
        for (int i = 0; i < 2; ++i)
        {
            graphics::OwnedColor2dBuffer read(graphics::PixelFormat::createStandard(true), width, height);
            ASSERT_TRUE(frameBuffer->downloadTo(read, i));
            const juce::Image image = graphics::Color2dBuffer::copyToJuceImage(read);
            EXPECT_EQ(image.getPixelAt(1, 1).getARGB(), expected[static_cast<size_t>(i)]) << "target " << i;
        }
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
        context->destroyResampledFrameBuffer(frameBuffer);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
