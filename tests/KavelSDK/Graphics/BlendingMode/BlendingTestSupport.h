#pragma once

// Draws through the renderer's vertex stage and a blend fragment shader into
// float targets that keep what they held, and reads them back: for the tests
// of the blend shaders and the techniques on a real Mesa context.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/BlendingMode/BlendingModeTechniques.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>

#include <qix/containers/Buffer.h>

#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <vector>

namespace blendingtest
{
// A premultiplied colour from a straight one.
inline glm::vec4 premultiplied(const glm::vec4& straight)
{
    return {glm::vec3(straight) * straight.a, straight.a};
}

class BlendingTest : public sdkshadertest::SdkShaderTest
{
protected:
    void TearDown() override
    {
        for (graphics::GLFrameBuffer* target : targets)
            context->releaseManagedFrameBuffer(target);
        targets.clear();
        SdkShaderTest::TearDown();
    }

    // A float target of the context's pool with one colour render target,
    // released with the fixture.
    graphics::GLFrameBuffer* makeTarget(int width, int height, bool premultipliedAlpha = true,
                                        int64_t type = graphics::RenderTargetType::pixel2dBuffer)
    {
        graphics::FrameBufferParameters parameters(width, height, 1, false);
        parameters.addColorRenderTarget(type, graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits,
                                        premultipliedAlpha, true, 0);
        graphics::GLFrameBuffer* target = context->createManagedFrameBuffer(parameters, nullptr, "blending target");
        EXPECT_NE(target, nullptr) << reports.joinIntoString("\n");
        if (target != nullptr)
            targets.push_back(target);
        return target;
    }

    // Fills the target with a straight colour, stored premultiplied.
    void fill(graphics::GLFrameBuffer& target, const glm::vec4& straight)
    {
        ASSERT_TRUE(target.bind());
        context->resetRenderState();
        context->clearColorBuffer({straight.r, straight.g, straight.b, straight.a});
        target.unbind();
    }

    // Draws quads (x0, y0, x1, y1 in clip space, each with a straight vertex
    // colour) in one draw call through the renderer's vertex stage and the
    // fragment stage, into the currently bound frame buffer, under whatever
    // blend state is set.
    void drawQuads(qix::Object& fragment, const std::vector<std::array<float, 4>>& areas,
                   const std::vector<glm::vec4>& colors)
    {
        std::vector<float> values;
        for (size_t q = 0; q < areas.size(); ++q)
        {
            const auto& a = areas[q];
            const float corners[6][2] = {{a[0], a[1]}, {a[2], a[1]}, {a[2], a[3]},
                                         {a[0], a[1]}, {a[2], a[3]}, {a[0], a[3]}};
            for (const auto& corner : corners)
            {
                values.insert(values.end(), {corner[0], corner[1], 0.0f});
                values.insert(values.end(), {(corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f});
                values.insert(values.end(), {colors[q].r, colors[q].g, colors[q].b, colors[q].a});
            }
        }
        qix::BufferArray arrays;
        qix::Ref<qix::Float32Buffer> buffer(new qix::Float32Buffer());
        const std::pair<const char*, int> layout[] = {{"position", 3}, {"texCoord", 2}, {"color", 4}};
        for (const auto& [name, components] : layout)
        {
            qix::BufferLayout l(static_cast<uint64_t>(components), qix::BufferComponentType::float32, 0, 0);
            l.setName(name, false);
            arrays.addBuffer(l, true);
        }
        buffer->resize(values.size(), false);
        std::copy(values.begin(), values.end(), buffer->getData());
        buffer->changed();
        ASSERT_TRUE(arrays.setBuffer(buffer.get()));
        globals.updateDerivedMatrices();
        bool changed = false;
        ASSERT_TRUE(context->bindShaderProgram(&vertexStage, nullptr, &fragment, nullptr, &globals, changed))
            << reports.joinIntoString("\n");
        EXPECT_TRUE(
            context->drawArrays(&arrays, graphics::PrimitiveType::triangles, 0, static_cast<int>(values.size() / 9)));
        context->releaseBufferArray(&arrays);
        context->releaseBuffer(buffer.get());
    }

    // One whole draw with a technique, as the renderer makes it: begin with
    // the target, the blend shader with the colour shader, the quads, end.
    void drawWith(kavel::BlendingModeTechnique& technique, graphics::GLFrameBuffer* target,
                  const std::vector<std::array<float, 4>>& areas, const std::vector<glm::vec4>& colors)
    {
        if (target != nullptr)
        {
            ASSERT_TRUE(target->bind());
        }
        technique.begin(*context, target);
        kavel::BlendFragmentShader* shader = technique.getBlendFragmentShader();
        ASSERT_NE(shader, nullptr);
        shader->colorShader.set(&vertexColors, false);
        drawQuads(*shader, areas, colors);
        shader->colorShader.set(nullptr, false);
        technique.end(*context);
        if (target != nullptr)
            target->unbind();
    }

    // Every pixel of the target, rows from the bottom.
    std::vector<glm::vec4> read(graphics::GLFrameBuffer& target)
    {
        std::vector<glm::vec4> pixels;
        if (!target.bind())
            return pixels;
        const int width = target.getParameters().width.getValue();
        const int height = target.getParameters().height.getValue();
        std::vector<float> raw(static_cast<size_t>(4 * width * height));
        gl->readPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, raw.data());
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        target.unbind();
        return pixels;
    }

    static constexpr std::array<float, 4> wholeTarget{-1.0f, -1.0f, 1.0f, 1.0f};

    kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
    kavel::GraphicsRendererGlobals globals;
    kavel::ColorAttributesFragmentColorShader vertexColors;
    std::vector<graphics::GLFrameBuffer*> targets;
};
} // namespace blendingtest
