#pragma once

// A concrete renderer on a real Mesa context, with the standard resources of
// the test rendering service on the test thread, drawing into an rgba 8-bit
// frame buffer of the fixture that is bound for the whole test; pixels are
// read back in target coordinates (x right, y down).

#include "KavelSDK/Graphics/RenderingServiceTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>

#include <qix/core/ExecutionContext.h>

#include <array>
#include <memory>
#include <vector>

namespace renderertest
{
// Red, green, blue, alpha, 0 to 255.
using Rgba = std::array<int, 4>;

class ConcreteRendererTest : public sdkshadertest::SdkShaderTest
{
protected:
    static constexpr int width = 64;
    static constexpr int height = 64;

    void SetUp() override
    {
        // These suites count every report: their programs are compiled, not
        // taken from the binary cache that the other processes of this test
        // program fill at the same time (a binary another context wrote may
        // be refused, with a warning, and compiled again).
        configuration.useShaderCache.setValue(false, false);
        SdkShaderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        rendering = std::make_unique<renderingtest::RenderingOnThisThread>(*program, context.get());
        rendering->service.getExecutionContext().addView(new graphicstest::AllMessages(serviceReports));
        target = context->createManagedFrameBuffer(*colorTarget(width, height), nullptr, "renderer target");
        ASSERT_NE(target, nullptr) << reports.joinIntoString("\n");
        ASSERT_TRUE(target->bind());
        context->resetRenderState();
        context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        renderer = kavel::ConcreteGraphicsRenderer::create(*context);
        ASSERT_TRUE(renderer);
    }

    void TearDown() override
    {
        renderer = {};
        if (target != nullptr)
        {
            target->unbind();
            context->releaseManagedFrameBuffer(target);
            target = nullptr;
        }
        rendering.reset();
        SdkShaderTest::TearDown();
    }

    kavel::GraphicsStandardResources& resources() const { return rendering->resources(); }

    // Every pixel of the bound target; pixel(x, y) with y down.
    std::vector<Rgba> readPixels()
    {
        std::vector<unsigned char> raw(static_cast<size_t>(4 * width * height));
        gl->readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        std::vector<Rgba> pixels(static_cast<size_t>(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t from = static_cast<size_t>(4 * ((height - 1 - y) * width + x));
                pixels[static_cast<size_t>(y * width + x)] = {raw[from], raw[from + 1], raw[from + 2], raw[from + 3]};
            }
        return pixels;
    }

    static Rgba at(const std::vector<Rgba>& pixels, int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }

    static int countLit(const std::vector<Rgba>& pixels)
    {
        int lit = 0;
        for (const Rgba& p : pixels)
            if (p[3] != 0)
                ++lit;
        return lit;
    }

    void clear(float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 0.0f)
    {
        context->clearColorBuffer({r, g, b, a});
    }

    std::unique_ptr<renderingtest::RenderingOnThisThread> rendering;
    graphics::GLFrameBuffer* target = nullptr;
    qix::Ref<kavel::ConcreteGraphicsRenderer> renderer;
    // What the rendering service's execution context was told.
    juce::StringArray serviceReports;
};
} // namespace renderertest
