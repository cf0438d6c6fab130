#include "Plugins/Layer/Isf/IsfRenderingTestSupport.h"

#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
using isfrendertest::IsfRenderingTest;

const char* const samplingText =
    "mat3 isfuv2kglsl(vec2 uv)\n"
    "{\n"
    "    return mat3(vec3(0.00001, 0.0, 0.0), vec3(0.0, 0.00001, 0.0), vec3(uv.x, 1.0 - uv.y, 1.0));\n"
    "}\n"
    "#define IMG_THIS_PIXEL(isfImage) isfImage.compute(isfuv2kglsl(vv_FragNormCoord))\n"
    "#define IMG_THIS_NORM_PIXEL(isfImage) isfImage.compute(isfuv2kglsl(vv_FragNormCoord))\n"
    "#define IMG_PIXEL(isfImage, isfPixel) isfImage.compute(isfuv2kglsl((isfPixel) / "
    "vec2(isfImage.getResolution())))\n"
    "#define IMG_NORM_PIXEL(isfImage, isfUv) isfImage.compute(isfuv2kglsl(isfUv))\n"
    "#define IMG_SIZE(isfImage) vec2(isfImage.getResolution())\n";

TEST_F(IsfRenderingTest, TheTextsAreTheDeclarationsTheVersionLineTheGlobalsTheSamplingAndTheCode)
{
    ASSERT_TRUE(build("render-version-one.fs"));
    const juce::String uniforms = "uniform float speed;\nuniform Texture inputImage;\n";
    EXPECT_EQ(kavel::isftext::uniformDeclarations(*content), uniforms);
    EXPECT_EQ(kavel::isftext::versionLine(*content), "");
    EXPECT_EQ(kavel::isftext::samplingDefinitions(), samplingText);
    kavel::IsfRendererPass& pass = *renderer->renderPasses[0];
    EXPECT_EQ(pass.vertexStage->sourceCode.getValue(), uniforms + "vec4 gl_Position;\nvec2 vv_FragNormCoord;\n"
                                                           + samplingText + "void main() { isf_vertShaderInit(); }\n");
    EXPECT_EQ(pass.fragmentStage->sourceCode.getValue(),
              uniforms + "vec2 gl_FragCoord;\nvec2 vv_FragNormCoord;\nvec4 gl_FragColor;\n" + samplingText
                  + content->glslCode);

    // Version 2 defines the other name of the coordinates; TIME comes first.
    ASSERT_TRUE(build("good.fs"));
    EXPECT_EQ(kavel::isftext::uniformDeclarations(*content), "uniform float TIME;\nuniform float speed;\n");
    EXPECT_EQ(kavel::isftext::versionLine(*content), "#define isf_FragNormCoord vv_FragNormCoord\n");
    EXPECT_TRUE(renderer->renderPasses[0]->fragmentStage->sourceCode.getValue().contains(
        "uniform float speed;\n#define isf_FragNormCoord vv_FragNormCoord\nvec2 gl_FragCoord;\n"));
}

TEST_F(IsfRenderingTest, EveryPassDeclaresEveryTargetInPassOrderAndHoldsItsIndex)
{
    ASSERT_TRUE(build("render-targets.fs"));
    ASSERT_EQ(renderer->renderPasses.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const kavel::IsfRendererPass& pass = *renderer->renderPasses[i];
        EXPECT_TRUE(pass.fragmentStage->sourceCode.getValue().startsWith(
            "uniform Texture A;\nuniform Texture B;\nvec2 gl_FragCoord;"));
        EXPECT_FALSE(pass.vertexStage->sourceCode.getValue().contains("uniform Texture A;"));
        EXPECT_EQ(pass.vertexStage->PASSINDEX.getValue(), static_cast<int>(i));
        EXPECT_EQ(pass.fragmentStage->PASSINDEX.getValue(), static_cast<int>(i));
        EXPECT_EQ(pass.vertexStage->dynamicVariables, variables.get());
        EXPECT_EQ(pass.fragmentStage->dynamicVariables, variables.get());
    }
    EXPECT_EQ(renderer->outputPass.getChoiceList(), juce::StringArray({"A", "", "B"}));
    EXPECT_FALSE(renderer->qualityEditable.getValue());
}

TEST_F(IsfRenderingTest, EveryGeneratedProgramOfTheTestFilesIsValidGlsl)
{
    for (const char* name :
         {"render-coordinates.fs", "render-two-passes.fs", "render-persistent.fs", "render-later-target.fs",
          "render-output-pass.fs", "render-targets.fs", "render-date.fs", "render-one-pass.fs", "render-vertex.fs",
          "render-input-image.fs", "render-every-input.fs"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(build(name));
        for (size_t i = 0; i < renderer->renderPasses.size(); ++i)
            EXPECT_TRUE(validProgram(i)) << "pass " << i;
    }
}

TEST_F(IsfRenderingTest, VersionTwoCodeOnAVersionOneHeaderDoesNotCompile)
{
    ASSERT_TRUE(build("render-version-one.fs"));
    reports.clear();
    context->resetRenderState();
    renderer->render({8.0f, 8.0f}, 0, nullptr);
    EXPECT_TRUE(reports.joinIntoString("\n").contains("isf_FragNormCoord")) << reports.joinIntoString("\n");
    EXPECT_FALSE(validProgram(0));
}

TEST_F(IsfRenderingTest, CoordinatesCountFromTheBottomLeftInNormalisedUnitsAndPixels)
{
    for (const char* name : {"render-coordinates.fs", "render-vertex.fs"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(build(name));
        glm::ivec2 size;
        const std::vector<glm::vec4> pixels = renderFrame(1920, 1080, 0, &size);
        ASSERT_EQ(size, glm::ivec2(1920, 1080));
        ASSERT_EQ(pixels.size(), static_cast<size_t>(1920 * 1080));
        // Rows from the bottom: the top-left fragment is the last row's first.
        const glm::vec4 topLeft = pixels[static_cast<size_t>(1079 * 1920)];
        const glm::vec4 bottomRight = pixels[static_cast<size_t>(1920 - 1)];
        EXPECT_NEAR(topLeft.x, 0.0f, 1e-3f);
        EXPECT_NEAR(topLeft.y, 1.0f, 1e-3f);
        EXPECT_NEAR(bottomRight.x, 1.0f, 1e-3f);
        EXPECT_NEAR(bottomRight.y, 0.0f, 1e-3f);
        if (juce::String(name) == "render-coordinates.fs")
        {
            EXPECT_NEAR(topLeft.z, 0.5f, 0.01f);
            EXPECT_NEAR(topLeft.w, 1079.5f, 0.01f);
            EXPECT_NEAR(bottomRight.z, 1919.5f, 0.01f);
            EXPECT_NEAR(bottomRight.w, 0.5f, 0.01f);
        }
    }
}

TEST_F(IsfRenderingTest, ASecondPassReadsTheFirstPassFloatTargetOfThisFrame)
{
    ASSERT_TRUE(build("render-two-passes.fs"));
    renderer->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
    const int width = 64;
    const int height = 32;
    glm::ivec2 size;
    const std::vector<glm::vec4> pixels = renderFrame(width, height, 0, &size);
    ASSERT_EQ(size, glm::ivec2(width, height));
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    const glm::ivec2 half = renderer->renderPasses[0]->frameBuffer.getResolution();
    EXPECT_EQ(half, glm::ivec2(width / 2, height));
    // Pass 1 reads pass 0's picture of this frame: 4 x (above 1 at the right,
    // kept by the float target; filtered linearly, so the ramp itself away
    // from the edges), the width it rendered at; the texel at pixel (0, 0)
    // is the bottom-left one (4 x and 2.5 + y of its centre); the target's
    // size is the half width by the height.
    const float corner = 4.0f * 0.5f / static_cast<float>(width / 2) + 2.5f + 0.5f / static_cast<float>(height);
    for (int y = 0; y < height; y += 7)
        for (int x = 5; x < width - 1; x += 5)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const glm::vec4 seen = pixels[static_cast<size_t>(y * width + x)];
            // Linear filtering weighs texels in steps of a 256th on llvmpipe.
            EXPECT_NEAR(seen.x, (static_cast<float>(x) + 0.5f) / static_cast<float>(width), 4e-3f);
            EXPECT_NEAR(seen.y, static_cast<float>(width / 2) / 100.0f + static_cast<float>(height), 1e-5f);
            EXPECT_NEAR(seen.z, static_cast<float>(width / 2) / 100.0f, 1e-5f);
            EXPECT_NEAR(seen.w, corner, 1e-4f);
        }
    EXPECT_GT(readFloat(renderer->renderPasses[0]->frameBuffer).back().x, 1.0f);
}

TEST_F(IsfRenderingTest, APersistentBufferAddsUpFrameAfterFrameWritingOneBufferAndReadingTheOther)
{
    ASSERT_TRUE(build("render-persistent.fs"));
    renderer->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
    const int side = 8;
    kavel::IsfRendererPass& acc = *renderer->renderPasses[0];
    std::vector<glm::vec4> pixels;
    for (int64_t frame = 0; frame < 10; ++frame)
        pixels = renderFrame(side, side, frame);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    for (const glm::vec4& p : pixels)
        EXPECT_NEAR(p.x, 10.0f / 64.0f, 1e-6f);

    // Frame 10 writes the first buffer and reads the second, frame 11 the reverse.
    const int64_t secondBefore = acc.secondFrameBuffer.lastRenderedFrame;
    pixels = renderFrame(side, side, 10);
    EXPECT_EQ(acc.frameBuffer.lastRenderedFrame, 10);
    EXPECT_EQ(acc.secondFrameBuffer.lastRenderedFrame, secondBefore);
    EXPECT_NEAR(pixels[0].x, 11.0f / 64.0f, 1e-6f);
    // A second render of frame 10 writes the same buffer from the same one.
    pixels = renderFrame(side, side, 10);
    EXPECT_NEAR(pixels[0].x, 11.0f / 64.0f, 1e-6f);
    EXPECT_NEAR(readFloat(acc.frameBuffer)[0].x, 11.0f / 64.0f, 1e-6f);
    pixels = renderFrame(side, side, 11);
    EXPECT_EQ(acc.secondFrameBuffer.lastRenderedFrame, 11);
    EXPECT_NEAR(pixels[0].x, 12.0f / 64.0f, 1e-6f);
}

TEST_F(IsfRenderingTest, APassReadingALaterTargetSeesOpaqueBlack)
{
    ASSERT_TRUE(build("render-later-target.fs"));
    for (int64_t frame = 0; frame < 2; ++frame)
    {
        const std::vector<glm::vec4> pixels = renderFrame(4, 4, frame);
        ASSERT_EQ(pixels.size(), 16u);
        for (const glm::vec4& p : pixels)
            EXPECT_NEAR(glm::distance(p, glm::vec4(0.0f, 0.0f, 0.5f, 1.0f)), 0.0f, 0.01f);
    }
}

TEST_F(IsfRenderingTest, TheOutputPassEndsTheFrameAndAQualityOnlyForALastPassWithoutTarget)
{
    ASSERT_TRUE(build("render-output-pass.fs"));
    EXPECT_EQ(renderer->outputPass.getChoiceList(), juce::StringArray({"A", "B"}));
    EXPECT_FALSE(renderer->qualityEditable.getValue());
    renderer->outputPass.setValue("A", true);
    const std::vector<glm::vec4> pixels = renderFrame(4, 4, 0);
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_NEAR(glm::distance(pixels[0], glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)), 0.0f, 0.01f);
    EXPECT_EQ(renderer->renderPasses[1]->frameBuffer.lastRenderedFrame, -1);

    ASSERT_TRUE(build("render-one-pass.fs"));
    EXPECT_TRUE(renderer->qualityEditable.getValue());
    EXPECT_EQ(renderer->outputPass.getChoiceList(), juce::StringArray({""}));
    renderer->quality.multiSampling.setValue(4);
    context->resetRenderState();
    auto* output = qix::Object::castTo<kavel::Sampler2dTexture>(renderer->render({16.0f, 8.0f}, 0, nullptr));
    ASSERT_NE(output, nullptr);
    const kavel::FrameBufferRenderer& buffer = renderer->renderPasses[0]->frameBuffer;
    EXPECT_EQ(buffer.getResolution(), glm::ivec2(16, 8));
    EXPECT_EQ(buffer.parameters.multiSampling.getValue(), 4);
    ASSERT_NE(buffer.frameBuffer, nullptr);
    EXPECT_EQ(buffer.frameBuffer->getParameters().multiSampling.getValue(), 4);
    // The resolved picture: blue is the speed.
    const std::vector<offscreentest::Rgba> shown = readBack(output);
    ASSERT_EQ(shown.size(), 128u);
    EXPECT_NEAR(shown[0][2], 128, 1);
    EXPECT_EQ(shown[0][3], 255);
}

TEST_F(IsfRenderingTest, DateIsTheLocalDateAndTimeOfEveryFrame)
{
    ASSERT_TRUE(build("render-date.fs"));
    const juce::Time before = juce::Time::getCurrentTime();
    const std::vector<glm::vec4> first = renderFrame(2, 2, 0);
    ASSERT_EQ(first.size(), 4u);
    const glm::vec4 date = first[0];
    EXPECT_EQ(date.x, static_cast<float>(before.getYear()));
    EXPECT_EQ(date.y, static_cast<float>(before.getMonth()));
    EXPECT_EQ(date.z, static_cast<float>(before.getDayOfMonth()));
    const double seconds = (before.getHours() * 60.0 + before.getMinutes()) * 60.0 + before.getSeconds()
                           + before.getMilliseconds() / 1000.0;
    EXPECT_NEAR(date.w, seconds, 2.0);
    juce::Thread::sleep(20);
    const std::vector<glm::vec4> second = renderFrame(2, 2, 1);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_GT(second[0].w, date.w);
}

TEST_F(IsfRenderingTest, AFileReadingAnInputImageItIsNotGivenReadsOpaqueBlack)
{
    ASSERT_TRUE(build("render-input-image.fs"));
    renderer->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
    const std::vector<glm::vec4> pixels = renderFrame(4, 4, 0);
    ASSERT_EQ(pixels.size(), 16u);
    for (const glm::vec4& p : pixels)
        EXPECT_NEAR(glm::distance(p, glm::vec4(0.25f, 0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
}

TEST_F(IsfRenderingTest, NoContentOrNoPassRendersNothing)
{
    renderer = new kavel::IsfRenderer();
    EXPECT_EQ(renderer->render({8.0f, 8.0f}, 0, nullptr), nullptr);
    EXPECT_EQ(renderer->outputPass.getValue(), "");
    EXPECT_FALSE(renderer->qualityEditable.getValue());
    content = new kavel::IsfFileContent();
    renderer->buildPasses(context.get(), content.get(), nullptr);
    EXPECT_EQ(renderer->render({8.0f, 8.0f}, 0, nullptr), nullptr);
    EXPECT_TRUE(renderer->outputPass.getChoiceList().isEmpty());
    EXPECT_FALSE(renderer->qualityEditable.getValue());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
