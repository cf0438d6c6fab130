#pragma once

// A frame-buffer renderer drawing for real on a Mesa context, on the
// rendering test service of the calling thread (its graphics context and
// standard resources), with the pixels it publishes read back.

#include "KavelSDK/Graphics/Renderer/PixelReadBackTestSupport.h"
#include "KavelSDK/Graphics/RenderingServiceTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/PixelBuffer.h>

#include <qix/core/ExecutionContext.h>

#include <juce_graphics/juce_graphics.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace offscreentest
{
class OffscreenDrawingTest : public sdkshadertest::SdkShaderTest
{
protected:
    class NoTestClasses : public qix::Library
    {
    public:
        juce::String getName() const override { return "OffscreenDrawingNoClasses"; }
    };
    qix::Library* createTestLibrary() override { return new NoTestClasses(); }

    void SetUp() override
    {
        // These suites count every report: their programs are compiled, not
        // taken from the binary cache that the other processes of this test
        // program fill at the same time (a binary another context wrote may
        // be refused, with a warning, and compiled again).
        configuration.useShaderCache.setValue(false, false);
        SdkShaderTest::SetUp();
        if (HasFatalFailure())
            return;
        rendering = std::make_unique<renderingtest::RenderingOnThisThread>(*program, context.get());
        // What the drawing code reports goes to the service's context.
        qix::ExecutionContext& current = qix::getCurrentExecutionContext();
        if (&current != &program->getExecutionContext())
            current.addView(new graphicstest::AllMessages(reports));
    }

    void TearDown() override
    {
        target.reset();
        rendering.reset();
        SdkShaderTest::TearDown();
    }

    // A renderer of size x size, 8-bit premultiplied colours with alpha,
    // initialised on the context, nothing made yet.
    kavel::FrameBufferRenderer& makeTarget(int width, int height, bool withDepth = false)
    {
        target = std::make_unique<kavel::FrameBufferRenderer>();
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target->configure(quality, {static_cast<float>(width), static_cast<float>(height)}, true, withDepth);
        target->initialize(context.get(), nullptr, "offscreen test", false);
        return *target;
    }

    // Binds, resets the render state as a frame starts, and clears to the colour.
    bool beginFrame(const glm::vec4& clear = glm::vec4(0.0f), bool clearDepth = false)
    {
        if (!target->bindFrameBuffer())
            return false;
        context->resetRenderState();
        target->beginRender(clear, clearDepth);
        return true;
    }

    static std::vector<Rgba> readBack(kavel::Sampler2dTexture* texture) { return readBackPixels(texture); }
    static void expectPixels(const std::vector<Rgba>& pixels, int width,
                             const std::function<Rgba(int x, int y)>& reference, int tolerance = 0)
    {
        offscreentest::expectPixels(pixels, width, reference, tolerance);
    }

    // The window matrix that puts the unit quad on the rectangle (x0, y0)-(x1, y1).
    static glm::mat4 rectangle(float x0, float y0, float x1, float y1)
    {
        return glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x0, y0, 0.0f)), glm::vec3(x1 - x0, y1 - y0, 1.0f));
    }

    kavel::GraphicsStandardResources& resources() { return rendering->resources(); }

    std::unique_ptr<renderingtest::RenderingOnThisThread> rendering;
    std::unique_ptr<kavel::FrameBufferRenderer> target;
};

// An opaque image whose pixel (x, y) is (250 or 0, y, 200 - x, 255), for x
// below 128 and y below 256: red is a checker of single texels (250 where
// x + y is even), which any lookup that mixes neighbouring texels turns
// grey, and green and blue tell each row and column from its neighbours.
inline juce::Image patternImage(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<uint8_t>((x + y) % 2 == 0 ? 250 : 0), static_cast<uint8_t>(y),
                                          static_cast<uint8_t>(200 - x), static_cast<uint8_t>(255)));
    return image;
}

inline Rgba patternAt(int x, int y)
{
    return {(x + y) % 2 == 0 ? 250 : 0, y, 200 - x, 255};
}

// The pattern uploaded and sampled texel for texel: linear filters, which
// land on each texel's centre when drawn one to one, and no anisotropic
// filtering, whose footprint (the samplers' default of 16) mixes in the
// neighbouring texels on Mesa even then.
inline void setPatternImage(kavel::OwnedImageTexture& texture, graphics::GraphicsContext& context, int width,
                            int height)
{
    texture.sampler.samplingParameters.anisotropy.setValue(1, false);
    texture.setImage(context, patternImage(width, height));
}
} // namespace offscreentest
