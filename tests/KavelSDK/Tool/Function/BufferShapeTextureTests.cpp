// A buffer shape's texture on a rendering service started on the test thread
// (without windows, over a context current there): made from the samples at
// preload, given new samples by updates on the rendering service's thread
// alone, and released at unload. What the texture holds is read back by
// drawing the shape's compute over a float target of one pixel a sample.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Tool/Function/BufferFunctionTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using bufferfunctiontest::SamplesProbeShape;

class BufferShapeTextureTypes : public qix::Object
{
    QIX_CLASS(BufferShapeTextureTypes, Object,
              .attributes = {{"shaderIncludeBufferShapeTextureTypes",
                              "\"struct BufferShapeTextureVertexIn { vec2 position; vec4 color; };\n"
                              "struct BufferShapeTextureVertexOut { vec4 position; vec2 uv; };\n\""}})
};

class BufferShapeTextureVertex : public qix::Object
{
    QIX_CLASS(BufferShapeTextureVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"BufferShapeTextureTypes.kglsl\\\"\n"
                              "struct BufferShapeTextureVertex { BufferShapeTextureVertexOut "
                              "kglslMain(BufferShapeTextureVertexIn v) {\n"
                              "  BufferShapeTextureVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// compute(x) of the shape it holds, x from 0 to 1 across the target.
class BufferShapeTextureStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::FunctionShape> shape;

    QIX_CLASS(
        BufferShapeTextureStage, Object,
        .attributes = {{"shaderSourceCode",
                        "\"#include \\\"BufferShapeTextureTypes.kglsl\\\"\n"
                        "#include \\\"FunctionShape.kglsl\\\"\n"
                        "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                        "struct BufferShapeTextureStage { FunctionShape shape;\n"
                        "  ColorFragmentOutputAttributes kglslMain(BufferShapeTextureVertexOut v) {\n"
                        "    ColorFragmentOutputAttributes o; o.color0 = vec4(shape.compute(v.uv.x), 0.0, 0.0, 1.0);\n"
                        "    return o; } };\n\""}},
        .members = {{QIX_MEMBER(shape)}})
};

class BufferShapeTextureLibrary : public qix::Library
{
public:
    BufferShapeTextureLibrary()
    {
        declare<SamplesProbeShape>();
        declare<BufferShapeTextureTypes>();
        declare<BufferShapeTextureVertex>();
        declare<BufferShapeTextureStage>();
    }
    juce::String getName() const override { return "BufferShapeTextureTest"; }
};

class BufferShapeTexture : public sdktest::WholeStartTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new BufferShapeTextureLibrary(); }
};

std::vector<float> ramp(float scale, float offset)
{
    std::vector<float> values(kavel::BufferFunctionShape::numSamples);
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = offset + scale * static_cast<float>(k) / 1024.0f;
    return values;
}

// The shape's compute drawn at the centre of each of its texels: at texel
// centres, filtered or not, the texels themselves.
std::vector<float> drawnSamples(graphics::GLGraphicsContext& context, graphics::GLFunctions& gl,
                                BufferShapeTextureStage& stage)
{
    std::vector<float> quad;
    graphicstest::addInterleavedQuad(quad, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    BufferShapeTextureVertex vertex;
    const std::vector<glm::vec4> pixels =
        sdkshadertest::drawFloatVerticesOn(context, gl, vertex, stage, kavel::BufferFunctionShape::numSamples, 1, quad,
                                           graphics::PrimitiveType::triangles, nullptr, {});
    std::vector<float> drawn;
    for (const glm::vec4& pixel : pixels)
        drawn.push_back(pixel.r);
    return drawn;
}

std::vector<float> samplesOf(const kavel::BufferFunctionShape& shape)
{
    const qix::Float32Buffer& values = shape.getShapeValues();
    std::vector<float> out;
    for (size_t i = 0; i < values.getNumElements(); ++i)
        out.push_back(values[i]);
    return out;
}
} // namespace

TEST_F(BufferShapeTexture, TheTextureHoldsTheSamplesWhileTheShapeIsLoaded)
{
    startFullServices();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    auto* context = dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    ASSERT_NE(context, nullptr);
    graphics::GLFunctions* gl = context->getCurrentFunctions();
    ASSERT_NE(gl, nullptr);

    BufferShapeTextureStage stage;
    auto* probe = new SamplesProbeShape();
    stage.shape.set(probe, false);
    SamplesProbeShape& shape = *probe;
    shape.samples = ramp(1.0f, 0.0f);
    shape.refreshBuffer();
    EXPECT_EQ(shape.shapeSampler.getPixelBuffer(), nullptr) << "a refresh before preload uploads nothing";
    shape.samples = ramp(2.0f, -1.0f);
    shape.invalidateBuffer();

    shape.preload(nullptr);
    ASSERT_TRUE(shape.isLoaded());
    graphics::Pixel1dBuffer* texture = shape.shapeSampler.getPixelBuffer();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), 1024);
    EXPECT_EQ(drawnSamples(*context, *gl, stage), shape.samples) << "the preload takes the current samples";

    const kavel::FrameInformation frame;
    struct Step
    {
        const char* what;
        bool onRenderingThread;
        std::vector<float> samples;
    };
    const Step steps[] = {
        {"an update on the rendering thread uploads", true, ramp(-0.5f, 3.0f)},
        {"a refresh on another thread changes the samples only", false, ramp(4.0f, 0.25f)},
        {"the next update on the rendering thread uploads again", true, ramp(0.125f, -2.0f)},
    };
    std::vector<float> uploaded = shape.samples;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        shape.samples = step.samples;
        shape.invalidateBuffer();
        if (step.onRenderingThread)
        {
            shape.update(frame);
            uploaded = step.samples;
        }
        else
            std::thread([&shape] { shape.refreshBuffer(); }).join();
        EXPECT_EQ(samplesOf(shape), step.samples);
        EXPECT_EQ(shape.shapeSampler.getPixelBuffer(), texture) << "the same texture";
        EXPECT_EQ(drawnSamples(*context, *gl, stage), uploaded);
    }

    const GLuint name = texture->getTextureId();
    ASSERT_EQ(gl->isTexture(name), GL_TRUE);
    shape.unload(true);
    EXPECT_EQ(shape.shapeSampler.getPixelBuffer(), nullptr) << "released";
    EXPECT_EQ(gl->isTexture(name), GL_FALSE);
    EXPECT_FALSE(shape.isLoaded());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
