#pragma once

// Test shader classes for the layer module's shading classes (the plug-ins'
// concrete shapes do not exist here) and an owner that provides a canvas of
// a resolution a test sets.

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Shape2d.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>

#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace layertest
{
// A circle about the middle of the canvas, `radius` pixels wide.
class TestCircleSdf : public kavel::Shape2dSdf
{
public:
    qix::Real radius;

    QIX_CLASS(TestCircleSdf, Shape2dSdf, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Shape2dSdf.kglsl\\\"\n"
                              "struct TestCircleSdf : Shape2dSdf { float radius;\n"
                              "  float computeSignedDistance(const in vec2 position) {\n"
                              "    return length(position - vec2(resolution) * 0.5) - radius; } };\n\""}},
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "10.0"}}}})
};

// The owner of what it provides a canvas to, of the resolution it is set.
class TestCanvasOwner : public qix::Object, public kavel::CanvasProvider
{
public:
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    kavel::SimpleCanvas canvas;
};
// One frame through the renderer of a frame-buffer renderer (float unless
// told otherwise) of width x height cleared to `clear`, every pixel read
// back (rows from the bottom) before the frame ends.
inline std::vector<glm::vec4> drawFrame(graphics::GLGraphicsContext& gpu, int width, int height, const glm::vec4& clear,
                                        const std::function<void(kavel::ConcreteGraphicsRenderer&)>& draw,
                                        int32_t pixelType = graphics::PixelType::hdr32Bits)
{
    std::vector<glm::vec4> pixels;
    kavel::FrameBufferRenderer target;
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(pixelType);
    target.configure(quality, {static_cast<float>(width), static_cast<float>(height)}, true, false);
    target.initialize(&gpu, nullptr, "layer test", false);
    if (!target.bindFrameBuffer())
    {
        ADD_FAILURE() << "no target";
        return pixels;
    }
    gpu.resetRenderState();
    target.beginRender(clear, false);
    draw(*target.renderer);
    std::vector<float> raw(static_cast<size_t>(4 * width * height));
    gpu.getCurrentFunctions()->readPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, raw.data());
    for (size_t k = 0; k + 3 < raw.size(); k += 4)
        pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
    target.endRender(1);
    target.release();
    return pixels;
}
} // namespace layertest
