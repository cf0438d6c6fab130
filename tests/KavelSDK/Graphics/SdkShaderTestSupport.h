#pragma once

// A GL context whose libraries are the SDK's and a test's own, with the shader
// library it registered and the GLSL it generates for a stage.
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include <qix/core/Library.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdkshadertest
{
// A dialect source as the state literal of a class attribute.
inline juce::String shaderSourceLiteral(const juce::String& source)
{
    return "\"" + source.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

// Each pixel of a width x height read-back against the reference at its
// position p (pixel centres, from 0 to 1 on both axes); the first four
// mismatching channels are reported.
inline void expectPixels(const std::vector<glm::vec4>& pixels, int width, int height,
                         const std::function<glm::vec4(glm::vec2)>& reference, float tolerance)
{
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const glm::vec2 p((x + 0.5f) / width, (y + 0.5f) / height);
            const glm::vec4 expected = reference(p);
            const glm::vec4 actual = pixels[static_cast<size_t>(y * width + x)];
            for (int k = 0; k < 4; ++k)
                if (!(std::abs(actual[k] - expected[k]) <= tolerance) && ++mismatches <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << actual[k]
                                  << " instead of " << expected[k];
        }
    EXPECT_EQ(mismatches, 0);
}

// The GLSL of one stage of the object's program on the context, with the
// uniform-block object's struct as `globals` when there is one; empty when
// the chain cannot be made.
inline juce::String generateStage(graphics::GLGraphicsContext& context, qix::Object& stageObject, int32_t stage,
                                  qix::Object* uniformBlock = nullptr)
{
    const auto signature = context.createProgramSignature(&stageObject, stage, false, uniformBlock);
    if (signature == nullptr)
        return {};
    graphics::KglslShader shader(stage);
    return shader.generate(*context.getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
}

// Draws the vertices, given as interleaved x, y (clip space), r, g, b, a, as
// the primitives with the two stages into a float target of width x height
// on the context, and reads back every pixel, row by row from the bottom;
// none when the target or the program could not be made (the reports say
// why).
inline std::vector<glm::vec4> drawFloatVerticesOn(graphics::GLGraphicsContext& context, graphics::GLFunctions& gl,
                                                  qix::Object& vertex, qix::Object& fragment, int width, int height,
                                                  const std::vector<float>& values, int32_t primitive,
                                                  qix::Object* uniformBlock, const juce::StringArray& reports)
{
    std::vector<glm::vec4> pixels;
    auto parameters = std::make_unique<graphics::FrameBufferParameters>(width, height, 1, false);
    parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                     graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits, true,
                                     true, 0);
    graphics::GLFrameBuffer* frameBuffer = context.createManagedFrameBuffer(*parameters, nullptr, "target");
    if (frameBuffer == nullptr || !frameBuffer->bind())
    {
        ADD_FAILURE() << "no float target";
        return pixels;
    }
    context.resetRenderState();
    context.clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
    bool changed = false;
    if (context.bindShaderProgram(&vertex, nullptr, &fragment, nullptr, uniformBlock, changed))
    {
        graphicstest::InterleavedGeometry geometry(values);
        EXPECT_TRUE(context.drawArrays(&geometry.arrays, primitive, 0, geometry.getNumVertices()));
        std::vector<float> raw(static_cast<size_t>(4 * width * height));
        gl.readPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, raw.data());
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        // The GPU copies are known by their CPU objects' addresses: the
        // next draw's geometry may be made at the same ones.
        context.releaseBufferArray(&geometry.arrays);
        context.releaseBuffer(geometry.buffer.get());
    }
    else
        ADD_FAILURE() << "the program could not be bound: " << reports.joinIntoString("\n");
    frameBuffer->unbind();
    context.releaseManagedFrameBuffer(frameBuffer);
    return pixels;
}

class SdkShaderTest : public graphicstest::GLContextTest
{
protected:
    // The test's own classes, added after the SDK's.
    virtual qix::Library* createTestLibrary() = 0;

    void addLibraries() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(createTestLibrary());
    }

    // The rendering service's: its attribute locations and defaults, its
    // outputs, "Common.kglsl".
    graphics::ShaderInterface createShaderInterface() const override { return kavel::createRenderingShaderInterface(); }

    kglsl::ShaderLibrary& shaders() { return *context->getShaderLibrary(); }

    std::string registeredSource(const std::string& name)
    {
        const auto found = shaders().units.find(name);
        return found != shaders().units.end() ? found->second->source : "<none>";
    }

    // The GLSL of one stage of the object's program, with the uniform-block
    // object's struct as `globals` when there is one.
    juce::String generate(qix::Object& stageObject, int32_t stage, qix::Object* uniformBlock = nullptr)
    {
        return generateStage(*context, stageObject, stage, uniformBlock);
    }

    // Draws a quad over the whole of a float target of width x height with the
    // two stages and reads back every pixel, row by row from the bottom; none
    // when the target or the program could not be made.
    std::vector<glm::vec4> drawFloatTarget(qix::Object& vertex, qix::Object& fragment, int width, int height,
                                           const std::array<float, 4>& vertexColor, qix::Object* uniformBlock = nullptr)
    {
        std::vector<float> values;
        addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, vertexColor);
        return drawFloatVertices(vertex, fragment, width, height, values, graphics::PrimitiveType::triangles,
                                 uniformBlock);
    }

    // The same for vertices given as interleaved x, y (clip space), r, g, b, a,
    // drawn as the primitives.
    std::vector<glm::vec4> drawFloatVertices(qix::Object& vertex, qix::Object& fragment, int width, int height,
                                             const std::vector<float>& values, int32_t primitive,
                                             qix::Object* uniformBlock = nullptr)
    {
        return drawFloatVerticesOn(*context, *gl, vertex, fragment, width, height, values, primitive, uniformBlock,
                                   reports);
    }
};
} // namespace sdkshadertest
