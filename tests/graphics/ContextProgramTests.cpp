#include "GLContextTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <graphics/ColorBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLProgramManager.h>
#include <graphics/GLSamplerBinding.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/Sampler.h>
#include <graphics/SamplingParametersManager.h>
#include <graphics/X11GraphicsWindow.h>

#include <qix/containers/MemoryBlockDescription.h>

#include <algorithm>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using namespace graphicstest;

namespace
{
// A window's context current and an OpenGL graphics context over it.
class ContextProgramTest : public CurrentWindowTest
{
protected:
    void SetUp() override
    {
        CurrentWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        configuration.useShaderCache.setValue(false, false);
        context.addView(new runtime_test::RecordingView(events));
        graphicsContext = std::make_unique<GLGraphicsContext>(system.get(), &configuration, ShaderInterface{});
        ASSERT_TRUE(graphicsContext->initialize(context));
    }

    void TearDown() override
    {
        graphicsContext.reset();
        CurrentWindowTest::TearDown();
    }

    GLuint currentProgram()
    {
        GLint name = -1;
        gl->getIntegerv(GL_CURRENT_PROGRAM, &name);
        return static_cast<GLuint>(name);
    }

    std::vector<juce::String> events;
    GraphicsContextConfiguration configuration;
    std::unique_ptr<GLGraphicsContext> graphicsContext;
};

GLSLProgramSource whiteProgram()
{
    GLSLProgramSource source;
    source.name = "white";
    source.vertex = "#version 330\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
    source.fragment = "#version 330\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    return source;
}
} // namespace

TEST_F(ContextProgramTest, TheContextStartsUsesAndEndsItsProgramManager)
{
    const auto outer = std::find(events.begin(), events.end(), "enter Initialize OpenGL Graphics");
    const auto inner = std::find(events.begin(), events.end(), "enter Initialize glsl");
    ASSERT_NE(outer, events.end());
    ASSERT_NE(inner, events.end());
    EXPECT_LT(outer, inner) << "the programs start inside the context's own start";

    GLProgramManager& manager = graphicsContext->getProgramManager();
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_FALSE(manager.usesBinaryCache()) << "the configuration turns the cache off";
    const GLProgramPtr program = manager.getProgram(whiteProgram(), context);
    ASSERT_NE(program, nullptr);
    bool changed = false;
    ASSERT_TRUE(manager.bindProgram(*program, changed));
    EXPECT_EQ(currentProgram(), program->getName());

    // A chain needs at least its vertex stage's shader object.
    EXPECT_FALSE(graphicsContext->bindShaderProgram(nullptr, nullptr, nullptr, nullptr, nullptr, changed));
    EXPECT_FALSE(changed);

    qix::MemoryBlockDescription memory("Context", 0);
    graphicsContext->collectMemoryUsage(&memory);
    ASSERT_GE(memory.subBlocks.size(), 1);
    EXPECT_EQ(memory.subBlocks[0]->identifier.getValue(), "Shader and Program");
    EXPECT_EQ(memory.subBlocks[0]->subBlocks.size(), 1);

    graphicsContext.reset();
    EXPECT_EQ(currentProgram(), 0u) << "the context's end leaves no program of its own current";
}

TEST_F(ContextProgramTest, ASamplerBindsItsTextureUntilTheTextureGoes)
{
    const PixelFormat format = PixelFormat::createStandard(true);
    OwnedColor2dBuffer pixels(format, 2, 2);
    uint8_t* bytes = pixels.beginReadWrite();
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i * 16 + 3);
    pixels.endReadWrite(bytes);

    qix::Ref<Pixel2dBuffer> texture = graphicsContext->createColorPixel2dBuffer(&pixels, false);
    ASSERT_NE(texture.get(), nullptr);
    graphicsContext->finish();
    OwnedColor2dBuffer readBack(format, 2, 2);
    ASSERT_TRUE(texture->downloadTo(readBack));
    const uint8_t* read = readBack.beginRead();
    EXPECT_TRUE(std::equal(read, read + 16, pixels.beginRead())) << "the texture holds what was uploaded";

    const qix::Ref<Sampler2d> sampler = make<Sampler2d>("Sampler2d");
    ASSERT_NE(sampler.get(), nullptr);
    sampler->setPixelBuffer(texture.get());
    sampler->samplingParameters.setFilters(false, false);
    EXPECT_EQ(bindSampler(*graphicsContext, *gl, 3, *sampler), texture->getTextureId());
    GLint bound = -1, samplerObject = -1;
    gl->activeTexture(GL_TEXTURE3);
    gl->getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl->getIntegerv(GL_SAMPLER_BINDING, &samplerObject);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->getTextureId());
    const GLSamplingParameters* nearest = graphicsContext->getSamplingParameters(sampler->samplingParameters, 0);
    ASSERT_NE(nearest, nullptr);
    EXPECT_NE(samplerObject, 0);
    EXPECT_EQ(static_cast<GLuint>(samplerObject), nearest->getSampler()) << "the sampler's state, without mip-maps";

    graphicsContext->releasePixel2dBuffer(texture.get());
    texture = nullptr;
    EXPECT_EQ(sampler->getPixelBuffer(), nullptr);
    EXPECT_EQ(bindSampler(*graphicsContext, *gl, 3, *sampler), 0u);
    gl->getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
