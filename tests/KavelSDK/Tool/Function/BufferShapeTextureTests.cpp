// A buffer shape's texture on a rendering service started on the test thread
// (without windows, over a context current there): made from the samples at
// preload, given new samples by updates on the rendering service's thread
// alone, and released at unload.

#include "KavelSDK/Tool/Function/BufferFunctionTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Tool/Function/BufferFunctionShape.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>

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

class BufferShapeTextureLibrary : public qix::Library
{
public:
    BufferShapeTextureLibrary() { declare<SamplesProbeShape>(); }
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

std::vector<float> texelsOf(graphics::GLFunctions& gl, const graphics::Pixel1dBuffer& texture)
{
    std::vector<float> texels(static_cast<size_t>(texture.getWidth()));
    graphics::GLTextureBindingCache& bindings = gl.getTextureBindings(graphics::GLFunctions::TextureTarget::texture1d);
    const GLuint previous = bindings.getBoundTexture();
    bindings.bindTexture(texture.getTextureId());
    gl.getTexImage(GL_TEXTURE_1D, 0, GL_RED, GL_FLOAT, texels.data());
    bindings.bindTexture(previous);
    return texels;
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

    SamplesProbeShape shape;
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
    EXPECT_EQ(texelsOf(*gl, *texture), shape.samples) << "the preload takes the current samples";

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
        EXPECT_EQ(texelsOf(*gl, *texture), uploaded);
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
