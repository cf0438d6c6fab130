#pragma once

// One frame drawn through the renderer of a frame-buffer renderer (float
// unless told otherwise) on a context current on the calling thread, read
// back as floats.

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace offscreentest
{
// One frame through the renderer of a frame-buffer renderer (float unless
// told otherwise) of width x height cleared to `clear`, every pixel read back
// (rows from the bottom) before the frame ends.
inline std::vector<glm::vec4> drawFrame(graphics::GLGraphicsContext& gpu, int width, int height, const glm::vec4& clear,
                                        const std::function<void(kavel::ConcreteGraphicsRenderer&)>& draw,
                                        int32_t pixelType = graphics::PixelType::hdr32Bits,
                                        std::vector<float>* depths = nullptr)
{
    std::vector<glm::vec4> pixels;
    kavel::FrameBufferRenderer target;
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(pixelType);
    target.configure(quality, {static_cast<float>(width), static_cast<float>(height)}, true, depths != nullptr);
    target.initialize(&gpu, nullptr, "float frame test", false);
    if (!target.bindFrameBuffer())
    {
        ADD_FAILURE() << "no target";
        return pixels;
    }
    gpu.resetRenderState();
    target.beginRender(clear, depths != nullptr);
    draw(*target.renderer);
    std::vector<float> raw(static_cast<size_t>(4 * width * height));
    gpu.getCurrentFunctions()->readPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, raw.data());
    for (size_t k = 0; k + 3 < raw.size(); k += 4)
        pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
    if (depths != nullptr)
    {
        depths->assign(static_cast<size_t>(width * height), 0.0f);
        gpu.getCurrentFunctions()->readPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths->data());
    }
    target.endRender(1);
    target.release();
    return pixels;
}
} // namespace offscreentest
