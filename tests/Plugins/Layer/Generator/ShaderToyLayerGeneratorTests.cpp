// The ShaderToy generator: the inputs it sets each frame (resolution, times,
// frame, mouse, channel resolutions), the pictures of its four channels as
// its source samples them, a picture only while every channel gives one, its
// own transport, the variables its source's uniforms become, and programs
// that link as GLSL.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Layer/LayerTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/Generator/CustomShaderGenerators.h>
#include <Plugins/Layer/Generator/UniformLayerGenerator.h>

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/StateObject.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Color.h>
#include <qix/values/Number.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The layer fixture showing a ShaderToy generator of the fixture's size made
// by its class, drawn into a float target.
class ShaderToyLayerGeneratorTest : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    // The layer shows a new generator of side × side; none when the class
    // makes none.
    kavel::ShaderToyLayerGenerator* showShaderToy(const char* source = nullptr)
    {
        const qix::Ref<kavel::ShaderToyLayerGenerator> made =
            layerplugintest::makeByName<kavel::ShaderToyLayerGenerator>("ShaderToyLayerGenerator");
        kavel::ShaderToyLayerGenerator* shader = made.get();
        if (shader == nullptr)
            return nullptr;
        shader->resolution.width.setValue(side, false);
        shader->resolution.height.setValue(side, false);
        if (source != nullptr)
            shader->texture.sourceCode.setValue(source, true);
        layer->generator.set(shader, true);
        return shader;
    }

    // A uniform generator of the size and colour as channel i.
    static kavel::UniformLayerGenerator* putUniformChannel(kavel::ShaderToyLayerGenerator& shader, int i,
                                                           const glm::vec4& colour, int width = side, int height = side)
    {
        auto uniform = layerplugintest::makeByName<kavel::UniformLayerGenerator>("UniformLayerGenerator");
        if (uniform.get() == nullptr)
            return nullptr;
        uniform->resolution.width.setValue(width, false);
        uniform->resolution.height.setValue(height, false);
        if (auto* color = qix::Object::castTo<qix::ColorWithAlpha>(uniform->getVariableByName("color")))
            color->setValue(colour.r, colour.g, colour.b, colour.a);
        shader.getChannel(i).set(uniform.get(), true);
        return uniform.get();
    }

    // One frame of the layer in 32-bit floats, rows from the top.
    std::vector<glm::vec4> renderFloatLayer()
    {
        const std::vector<glm::vec4> read =
            layertest::drawFrame(gpu(), side, side, glm::vec4(0.0f),
                                 [&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, interpreter); });
        std::vector<glm::vec4> rows(read.size());
        for (size_t k = 0; k < read.size(); ++k)
            rows[k] = read[(side - 1 - k / side) * side + k % side];
        return rows;
    }

    // Whether each pixel is within the tolerance of the reference's colour
    // at its centre, in ShaderToy's pixel coordinates (from the bottom left);
    // names the first pixels that differ.
    static ::testing::AssertionResult matches(const std::vector<glm::vec4>& pixels,
                                              const std::function<glm::vec4(glm::vec2)>& reference,
                                              float tolerance = 1e-5f)
    {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        int mismatches = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const glm::vec4 expected = reference({x + 0.5f, side - (y + 0.5f)});
                const glm::vec4 seen = pixels[static_cast<size_t>(y * side + x)];
                for (int c = 0; c < 4; ++c)
                    if (!(std::abs(seen[c] - expected[c]) <= tolerance))
                    {
                        if (++mismatches <= 5)
                            result << "pixel (" << x << ", " << y << ") is (" << seen.r << ", " << seen.g << ", "
                                   << seen.b << ", " << seen.a << ") for (" << expected.r << ", " << expected.g << ", "
                                   << expected.b << ", " << expected.a << "); ";
                        break;
                    }
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " pixels differ";
    }

    static ::testing::AssertionResult allTransparent(const std::vector<glm::vec4>& pixels)
    {
        return matches(
            pixels, [](glm::vec2) { return glm::vec4(0.0f); }, 0.0f);
    }

    // The variables of the generator's source, derived on the data service
    // thread, where the program derives them.
    void deriveVariables(kavel::ShaderToyLayerGenerator& shader)
    {
        program->dataService.get()->runOnServiceThread([&] {
            if (kavel::isDataServiceThread())
                shader.dynamicVariables.updateVariables();
        });
    }

    // A channel value as the 8-bit target holds it.
    static float stored(float value) { return std::round(value * 255.0f) / 255.0f; }
};

TEST_F(ShaderToyLayerGeneratorTest, ItsClassesDeclareTheInputsAndTheMembersInOrder)
{
    const qix::Class* texture = qix::findClass("ShaderToyTexture");
    ASSERT_NE(texture, nullptr);
    const int first = qix::findClass("Texture")->getNumVariables();
    const sdktest::MemberRow inputs[] = {{"sourceCode", "ShaderSourceCode"},
                                         {"iResolution", "Vector3d(Real)"},
                                         {"iTime", "PositiveReal"},
                                         {"iTimeDelta", "PositiveReal"},
                                         {"iFrame", "PositiveInteger"},
                                         {"iMouse", "Vector4d"},
                                         {"iChannel0", "Sampler2d"},
                                         {"iChannel1", "Sampler2d"},
                                         {"iChannel2", "Sampler2d"},
                                         {"iChannel3", "Sampler2d"},
                                         {"iChannelResolution0", "Vector3d(Real)"},
                                         {"iChannelResolution1", "Vector3d(Real)"},
                                         {"iChannelResolution2", "Vector3d(Real)"},
                                         {"iChannelResolution3", "Vector3d(Real)"}};
    sdktest::expectMemberRows(texture, inputs, first);
    for (size_t i = 1; i < std::size(inputs); ++i)
    {
        const qix::VariableSignature* declaration = texture->findVariableDeclaration(inputs[i].name);
        ASSERT_NE(declaration, nullptr);
        EXPECT_TRUE(declaration->attributes.getBoolean("internal", false)) << inputs[i].name;
    }
    EXPECT_FALSE(texture->findVariableDeclaration("sourceCode")->attributes.getBoolean("internal", false));

    const qix::Class* generator = qix::findClass("ShaderToyLayerGenerator");
    ASSERT_NE(generator, nullptr);
    const sdktest::MemberRow members[] = {{"image", "ShaderSourceCode"},
                                          {"transport", "StandalonePlayableCueTransport"},
                                          {"mousePosition", "Canvas2dPosition"},
                                          {"mouseDown", "Boolean"},
                                          {"channel0", "OwnedPointer(LayerGenerator)"},
                                          {"channel1", "OwnedPointer(LayerGenerator)"},
                                          {"channel2", "OwnedPointer(LayerGenerator)"},
                                          {"channel3", "OwnedPointer(LayerGenerator)"},
                                          {"dynamicVariables", "CustomShaderDynamicVariableVector"}};
    sdktest::expectMemberRows(generator, members,
                              qix::findClass("ConfigurableResolutionLayerGenerator")->getNumVariables());
    const char* const channelDefault =
        "=> 'UniformLayerGenerator {color = {red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0}}";
    const sdktest::MemberAttributeRow attributes[] = {
        {"ShaderToyLayerGenerator", "transport", "default", "{length=+oo}"},
        {"ShaderToyLayerGenerator", "transport", "excludeFromPresets", "True"},
        {"ShaderToyLayerGenerator", "mousePosition", "default", "{x=0.5, y=0.5}"},
        {"ShaderToyLayerGenerator", "mouseDown", "default", "True"},
        {"ShaderToyLayerGenerator", "channel0", "default", channelDefault},
        {"ShaderToyLayerGenerator", "channel3", "default", channelDefault},
        {"ShaderToyLayerGenerator", "channel3", "displayInElementTree", "True"}};
    sdktest::expectMemberAttributes(attributes);

    // What the class makes: the default source, an endless transport, the
    // mouse pressed in the middle and four opaque black channels, the same
    // as a new generator has.
    const qix::Ref<kavel::ShaderToyLayerGenerator> made =
        layerplugintest::makeByName<kavel::ShaderToyLayerGenerator>("ShaderToyLayerGenerator");
    const qix::Ref<kavel::ShaderToyLayerGenerator> plain(new kavel::ShaderToyLayerGenerator());
    for (kavel::ShaderToyLayerGenerator* shader : {made.get(), plain.get()})
    {
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->getVariableByName("image"), &shader->texture.sourceCode);
        EXPECT_EQ(shader->texture.sourceCode.getValue(), kavel::ShaderToyLayerGenerator::defaultSource);
        EXPECT_EQ(shader->texture.sourceCode.getOwner(), shader);
        EXPECT_EQ(shader->texture.getDynamicVariables(), &shader->dynamicVariables);
        EXPECT_EQ(shader->transport.length.getValue(), kavel::CueTransport::endless);
        EXPECT_EQ(shader->mousePosition.getPoint(), glm::vec2(0.5f));
        EXPECT_TRUE(shader->mouseDown.getValue());
        for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
        {
            const auto* channel = qix::Object::castTo<kavel::UniformLayerGenerator>(shader->getChannel(i).get());
            ASSERT_NE(channel, nullptr) << i;
            const auto* color = qix::Object::castTo<qix::ColorWithAlpha>(channel->getVariableByName("color"));
            ASSERT_NE(color, nullptr);
            EXPECT_EQ(color->toString(), "000000ff") << i;
        }
    }
    EXPECT_EQ(made->texture.getLookupCost(), 5.0);
}

TEST_F(ShaderToyLayerGeneratorTest, ANewGeneratorShowsItsPixelCoordinatesWithABlueFollowingTheTime)
{
    for (double seconds : {0.0, 0.75, 4.0})
    {
        SCOPED_TRACE(seconds);
        kavel::ShaderToyLayerGenerator* shader = showShaderToy();
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->texture.sourceCode.getValue(), "void mainImage( out vec4 fragColor, in vec2 fragCoord )\n"
                                                         "{\n"
                                                         "  vec2 uv = fragCoord.xy / iResolution.xy;\n"
                                                         "  fragColor = vec4(uv,0.5+0.5*sin(iTime),1.0);\n"
                                                         "}\n");
        shader->transport.position.setValue(seconds, true);
        const float blue = 0.5f + 0.5f * std::sin(static_cast<float>(seconds));
        EXPECT_TRUE(matches(
            renderFloatLayer(), [&](glm::vec2 p) { return glm::vec4(p.x / side, p.y / side, blue, 1.0f); }, 1e-4f));
        EXPECT_EQ(shader->texture.iTime.getValue(), seconds);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, ItsInputsFollowTheResolutionTheTransportTheFrameAndTheMouse)
{
    kavel::ShaderToyLayerGenerator* shader = showShaderToy();
    ASSERT_NE(shader, nullptr);
    shader->resolution.width.setValue(1920, false);
    shader->resolution.height.setValue(1080, false);
    kavel::FrameInformation& frame = task->context.frameInformation;
    struct Case
    {
        glm::vec2 mouse;
        bool down;
        glm::dvec4 iMouse;
        double position;
        double deltaTime;
        int frameNumber;
        double iTime;
        double iTimeDelta;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, true, {960.0, 540.0, 960.0, 540.0}, 2.5, 0.04, 7, 2.5, 0.04},
        {{0.25f, 0.5f}, true, {480.0, 540.0, 480.0, 540.0}, 0.0, 0.0, 0, 0.0, 0.0},
        {{0.25f, 0.5f}, false, {480.0, 540.0, -480.0, -540.0}, 1.0, 0.5, 1, 1.0, 0.5},
        {{0.0f, 1.0f}, false, {0.0, 0.0, -0.0, -0.0}, -3.0, -0.25, 12, 0.0, 0.0},
        {{0.0f, 0.0f}, true, {0.0, 1080.0, 0.0, 1080.0}, std::numeric_limits<double>::quiet_NaN(), 0.1, 3, 0.0, 0.1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.mouse.x << ", " << c.mouse.y << (c.down ? " down" : " up"));
        shader->mousePosition.setPoint(c.mouse, true);
        shader->mouseDown.setValue(c.down, true);
        shader->transport.position.setValue(c.position, true);
        frame.deltaTime.setValue(c.deltaTime, false);
        frame.number.setValue(c.frameNumber, false);
        shader->getTexture();
        const kavel::ShaderToyTexture& texture = shader->texture;
        EXPECT_EQ(texture.iResolution.getVector(), glm::vec3(1920.0f, 1080.0f, 1.0f));
        EXPECT_EQ(texture.iTime.getValue(), c.iTime);
        EXPECT_EQ(texture.iTimeDelta.getValue(), c.iTimeDelta);
        EXPECT_EQ(texture.iFrame.getValue(), c.frameNumber);
        const double seen[] = {texture.iMouse.x.getValue(), texture.iMouse.y.getValue(), texture.iMouse.z.getValue(),
                               texture.iMouse.w.getValue()};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(seen[k], c.iMouse[k]) << k;
            EXPECT_EQ(std::signbit(seen[k]), std::signbit(c.iMouse[k])) << k << ": the sign of the button";
        }
    }
}

TEST_F(ShaderToyLayerGeneratorTest, TheSourceReadsTheInputsItWasGivenThisFrame)
{
    kavel::ShaderToyLayerGenerator* shader =
        showShaderToy("void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                      "{\n"
                      "  fragColor = vec4(iMouse.x / iResolution.x, -iMouse.w / iResolution.y,\n"
                      "                   fract(iTime) * 0.5 + iTimeDelta + float(iFrame) / 64.0, 1.0);\n"
                      "}\n");
    ASSERT_NE(shader, nullptr);
    kavel::FrameInformation& frame = task->context.frameInformation;
    struct Case
    {
        glm::vec2 mouse;
        double seconds;
        double deltaTime;
        int frameNumber;
        float blue;
    };
    // The frame number changes every frame: each number reaches the one
    // program made for the source.
    const Case cases[] = {{{0.25f, 0.75f}, 2.25, 0.125, 4, 0.3125f},
                          {{0.5f, 0.5f}, 0.5, 0.25, 8, 0.625f},
                          {{1.0f, 0.0f}, 3.0, 0.5, 12, 0.6875f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frameNumber);
        shader->mousePosition.setPoint(c.mouse, true);
        shader->mouseDown.setValue(false, true);
        shader->transport.position.setValue(c.seconds, true);
        frame.deltaTime.setValue(c.deltaTime, false);
        frame.number.setValue(c.frameNumber, false);
        EXPECT_TRUE(matches(renderFloatLayer(),
                            [&](glm::vec2) { return glm::vec4(c.mouse.x, 1.0f - c.mouse.y, c.blue, 1.0f); }));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, ItsAlphaIsWhatTheSourceWrites)
{
    // The same colour through a shader generator of the same size and mode:
    // nothing makes the ShaderToy picture opaque.
    kavel::ShaderLayerGenerator* plain = layertest::put<kavel::ShaderLayerGenerator>(layer->generator);
    plain->resolution.width.setValue(side, false);
    plain->resolution.height.setValue(side, false);
    plain->texture.sourceCode.setValue("vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(0.2, 0.4, 0.6, 0.25);}",
                                       true);
    const std::vector<glm::vec4> reference = renderFloatLayer();
    ASSERT_FALSE(reference.empty());
    EXPECT_NEAR(reference[0].a, 0.25f, 1e-5f);

    ASSERT_NE(showShaderToy("void mainImage(out vec4 fragColor, in vec2 fragCoord) "
                            "{ fragColor = vec4(0.2, 0.4, 0.6, 0.25); }"),
              nullptr);
    EXPECT_TRUE(matches(renderFloatLayer(), [&](glm::vec2) { return reference[0]; }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, EachChannelShowsItsGeneratorsPictureUpright)
{
    // Channel i's picture read at the pixel's own place: upright, each pixel
    // the texel under it as the channel's 8-bit target keeps it (anisotropy
    // 1, so that the read is exact). Its blue tells the channel's width.
    const char* const sources[] = {
        "void mainImage(out vec4 f, in vec2 c) { f = texture(iChannel0, c / iResolution.xy); "
        "f.b = iChannelResolution[0].x / 64.0; }",
        "void mainImage(out vec4 f, in vec2 c) { f = texture(iChannel1, c / iResolution.xy); "
        "f.b = iChannelResolution[1].x / 64.0; }",
        "void mainImage(out vec4 f, in vec2 c) { f = texture(iChannel2, c / iResolution.xy); "
        "f.b = iChannelResolution[2].x / 64.0; }",
        "void mainImage(out vec4 f, in vec2 c) { f = texture(iChannel3, c / iResolution.xy); "
        "f.b = iChannelResolution[3].x / 64.0; }",
    };
    for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
    {
        SCOPED_TRACE(i);
        kavel::ShaderToyLayerGenerator* shader = showShaderToy(sources[i]);
        ASSERT_NE(shader, nullptr);
        // A shader generator's picture: red rises to the right, green
        // downwards.
        auto* picture = layertest::put<kavel::ShaderLayerGenerator>(shader->getChannel(i));
        picture->resolution.width.setValue(side, false);
        picture->resolution.height.setValue(side, false);
        for (int k = 0; k < kavel::ShaderToyLayerGenerator::numChannels; ++k)
            shader->texture.getChannel(k).samplingParameters.anisotropy.setValue(1, true);
        EXPECT_TRUE(matches(renderFloatLayer(), [&](glm::vec2 p) {
            return glm::vec4(stored(p.x / side), stored(1.0f - p.y / side), 1.0f, 1.0f);
        }));
        const graphics::SamplingParameters& sampling = shader->texture.getChannel(i).samplingParameters;
        EXPECT_TRUE(sampling.minificationFilter.getValue());
        EXPECT_TRUE(sampling.magnificationFilter.getValue());
        EXPECT_EQ(sampling.horizontalWrapMode.getValue(), graphics::TextureWrapMode::repeat);
        EXPECT_EQ(sampling.verticalWrapMode.getValue(), graphics::TextureWrapMode::repeat);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, EachChannelResolutionIsItsGeneratorsAndEveryChannelRendersAtIt)
{
    // Channels of four sizes, one colour each; the source reads each
    // channel's resolution and repeats channel 1 past its edge.
    kavel::ShaderToyLayerGenerator* shader =
        showShaderToy("void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                      "{\n"
                      "  fragColor = vec4(iChannelResolution[0].x / 64.0, iChannelResolution[1].y / 64.0,\n"
                      "                   iChannelResolution[2].x / 64.0 + texture(iChannel1, vec2(1.5, -2.5)).g,\n"
                      "                   iChannelResolution[3].y / 64.0 * iChannelResolution[3].z);\n"
                      "}\n");
    ASSERT_NE(shader, nullptr);
    const glm::ivec2 sizes[] = {{32, 16}, {8, 48}, {16, 4}, {2, 64}};
    for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
        ASSERT_NE(
            putUniformChannel(*shader, i, glm::vec4(0.0f, i == 1 ? 0.25f : 0.0f, 0.0f, 1.0f), sizes[i].x, sizes[i].y),
            nullptr);
    const std::vector<glm::vec4> pixels = renderFloatLayer();
    EXPECT_TRUE(matches(pixels, [&](glm::vec2) { return glm::vec4(0.5f, 0.75f, 0.25f + stored(0.25f), 1.0f); }));
    for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(shader->texture.getChannelResolution(i).getVector(), glm::vec3(glm::vec2(sizes[i]), 1.0f));
        EXPECT_EQ(shader->getChannelRenderer(i).getResolution(), sizes[i]);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, AnEmptyChannelShowsNothingUntilItIsSetAgain)
{
    kavel::ShaderToyLayerGenerator* shader = showShaderToy();
    ASSERT_NE(shader, nullptr);
    const auto picture = [](glm::vec2 p) { return glm::vec4(p.x / side, p.y / side, 0.5f, 1.0f); };
    EXPECT_TRUE(matches(renderFloatLayer(), picture, 1e-4f));
    for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
    {
        SCOPED_TRACE(i);
        shader->getChannel(i).set(nullptr, true);
        EXPECT_EQ(shader->getTexture(), nullptr);
        EXPECT_TRUE(allTransparent(renderFloatLayer()));
        ASSERT_NE(putUniformChannel(*shader, i, glm::vec4(1.0f)), nullptr);
        EXPECT_TRUE(matches(renderFloatLayer(), picture, 1e-4f));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, BeforeItsPreloadItHasNoTextureAndItsUnloadGivesTheFrameBuffersBack)
{
    const qix::Ref<kavel::ShaderToyLayerGenerator> alone =
        layerplugintest::makeByName<kavel::ShaderToyLayerGenerator>("ShaderToyLayerGenerator");
    ASSERT_NE(alone.get(), nullptr);
    EXPECT_EQ(alone->getTexture(), nullptr) << "no channel renderer is made before the preload";

    kavel::ShaderToyLayerGenerator* shader = showShaderToy();
    ASSERT_NE(shader, nullptr);
    const auto picture = [](glm::vec2 p) { return glm::vec4(p.x / side, p.y / side, 0.5f, 1.0f); };
    EXPECT_TRUE(matches(renderFloatLayer(), picture, 1e-4f));
    for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
    {
        SCOPED_TRACE(i);
        const kavel::FrameBufferRenderer& renderer = shader->getChannelRenderer(i);
        EXPECT_EQ(renderer.name, "ShaderToy Channel " + juce::String(i));
        EXPECT_EQ(renderer.context, &gpu());
        EXPECT_NE(renderer.frameBuffer, nullptr);
        EXPECT_TRUE(renderer.parameters.enableMipMapping.getValue());
        ASSERT_EQ(renderer.parameters.renderTargets.size(), 1);
        const auto* target =
            dynamic_cast<const graphics::ColorRenderTargetParameters*>(renderer.parameters.renderTargets[0]);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->targetType.getValue(), graphics::RenderTargetType::pixel2dBuffer);
        EXPECT_EQ(target->components.getValue(), graphics::PixelComponents::colorWithAlpha);
        EXPECT_EQ(target->type.getValue(), graphics::PixelType::clamped8Bits);
        EXPECT_TRUE(target->premultipliedAlpha.getValue());
        EXPECT_TRUE(target->bottomToTop.getValue());
        EXPECT_NE(shader->texture.getChannel(i).getPixelBuffer(), nullptr);
    }

    shader->unload(true);
    for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(shader->getChannelRenderer(i).frameBuffer, nullptr);
        EXPECT_TRUE(shader->getChannelRenderer(i).outputTextures.empty());
        EXPECT_EQ(shader->texture.getChannel(i).getPixelBuffer(), nullptr) << "the sampler keeps no buffer given back";
    }
    // Preloaded again with the next frame, a target of one colour render
    // target still.
    EXPECT_TRUE(matches(renderFloatLayer(), picture, 1e-4f));
    EXPECT_EQ(shader->getChannelRenderer(0).parameters.renderTargets.size(), 1);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, ATransportUniformGetsAnEndlessTransportThatOnlyAShaderGeneratorAnswers)
{
    // Derived on the data service thread, as each edit of the source is
    // there: the shader generator's transport is its variable's, the
    // ShaderToy generator's always its own.
    struct Case
    {
        const char* className;
        const char* source;
        bool ownTransport;
    };
    const Case cases[] = {
        {"ShaderLayerGenerator",
         "uniform float clock = StandalonePlayableCueTransport;\n"
         "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(uv, 0.0, 1.0);}",
         false},
        {"ShaderToyLayerGenerator",
         "uniform float clock = StandalonePlayableCueTransport;\n"
         "void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(1.0); }",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        struct Seen
        {
            int variables = -1;
            double length = 0.0;
            bool isStandalone = false;
            bool answersVariable = false;
            bool answersOwn = false;
            bool onDataThread = false;
        } seen;
        program->dataService.get()->runOnServiceThread([&] {
            seen.onDataThread = kavel::isDataServiceThread();
            const qix::Ref<kavel::LayerGenerator> made =
                layerplugintest::makeByName<kavel::LayerGenerator>(c.className);
            auto* source = made.get() != nullptr ? qix::Object::castTo<graphics::ShaderSourceCode>(
                               made->getVariable(made->findVariableIndex(c.ownTransport ? "image" : "texture")))
                                                 : nullptr;
            auto* variables = made.get() != nullptr ? qix::Object::castTo<kavel::CustomShaderDynamicVariableVector>(
                                  made->getVariableByName("dynamicVariables"))
                                                    : nullptr;
            if (source == nullptr || variables == nullptr)
                return;
            source->setValue(c.source, true);
            seen.variables = variables->size();
            if (seen.variables != 1)
                return;
            qix::Object* value = variables->getElement(0)->getValue();
            auto* transport = qix::Object::castTo<kavel::CueTransport>(value);
            seen.isStandalone = qix::Object::castTo<kavel::StandalonePlayableCueTransport>(value) != nullptr;
            seen.length = transport != nullptr ? transport->length.getValue() : 0.0;
            seen.answersVariable = made->findTransport() == value;
            seen.answersOwn = made->findTransport() == made->getVariableByName("transport");
        });
        ASSERT_TRUE(seen.onDataThread);
        ASSERT_EQ(seen.variables, 1);
        EXPECT_TRUE(seen.isStandalone);
        EXPECT_EQ(seen.length, 1.7976931348623157e308);
        EXPECT_EQ(seen.answersVariable, !c.ownTransport);
        EXPECT_EQ(seen.answersOwn, c.ownTransport);
    }
}

TEST_F(ShaderToyLayerGeneratorTest, ItsSourcesUniformsBecomeVariablesThatFeedThePicture)
{
    // On the data service thread, each edit derives the variables; the hash
    // is the rendering side's.
    struct Seen
    {
        std::vector<juce::String> names;
        std::vector<juce::String> glslNames;
        uint64_t sourceHash = 1;
    };
    std::vector<Seen> seen;
    const juce::String mainImage = "void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(1.0); }\n";
    const char* const uniforms[] = {"uniform float speed;\n", "uniform float speed = 2.0;\nuniform vec3 tint;\n",
                                    "uniform float rate;\n"};
    program->dataService.get()->runOnServiceThread([&] {
        const qix::Ref<kavel::ShaderToyLayerGenerator> shader =
            layerplugintest::makeByName<kavel::ShaderToyLayerGenerator>("ShaderToyLayerGenerator");
        if (shader.get() == nullptr)
            return;
        for (const char* declared : uniforms)
        {
            shader->texture.sourceCode.setValue(declared + mainImage, true);
            Seen now;
            now.sourceHash = shader->texture.sourceHash;
            for (int i = 0; i < shader->dynamicVariables.size(); ++i)
            {
                const qix::DynamicVariable* variable = shader->dynamicVariables.getElement(i);
                now.names.push_back(variable->getFriendlyName());
                juce::String glslName;
                for (const auto& [key, value] : variable->parameters.getEntries())
                    if (const auto* state = qix::Object::castTo<qix::StateObject>(value);
                        key != nullptr && key->toString() == "glslName" && state != nullptr
                        && state->getState() != nullptr)
                        glslName = state->getState()->getString();
                now.glslNames.push_back(glslName);
            }
            seen.push_back(now);
        }
    });
    ASSERT_EQ(seen.size(), std::size(uniforms));
    EXPECT_EQ(seen[0].names, (std::vector<juce::String>{"Speed"}));
    EXPECT_EQ(seen[0].glslNames, (std::vector<juce::String>{"speed"}));
    EXPECT_EQ(seen[1].names, (std::vector<juce::String>{"Speed", "Tint"}));
    EXPECT_EQ(seen[2].names, (std::vector<juce::String>{"Rate"}));
    for (const Seen& s : seen)
        EXPECT_EQ(s.sourceHash, 0u);

    // On the rendering side the variable feeds its uniform, and the source's
    // hash picks the program.
    const char* const source = "uniform float speed;\nuniform vec3 tint;\n"
                               "void mainImage(out vec4 fragColor, in vec2 fragCoord) "
                               "{ fragColor = vec4(tint * speed, 1.0); }\n";
    kavel::ShaderToyLayerGenerator* shader = showShaderToy(source);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->texture.sourceHash, static_cast<uint64_t>(juce::String(source).hashCode64()));
    deriveVariables(*shader);
    ASSERT_EQ(shader->dynamicVariables.size(), 2);
    auto* speed = qix::Object::castTo<qix::Number>(shader->dynamicVariables.getElement(0)->getValue());
    auto* tint = qix::Object::castTo<graphics::Vector3d>(shader->dynamicVariables.getElement(1)->getValue());
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(tint, nullptr);
    speed->setNumericValue(0.5);
    tint->setValues(1.0, 0.5, 0.25);
    EXPECT_TRUE(matches(renderFloatLayer(), [](glm::vec2) { return glm::vec4(0.5f, 0.25f, 0.125f, 1.0f); }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, EveryProgramOfItsTextureLinksAsGlsl)
{
    const char* const sources[] = {
        kavel::ShaderToyLayerGenerator::defaultSource,
        "uniform float speed;\n"
        "float wave(float x) { return 0.5 + 0.5 * sin(x * speed); }\n"
        "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
        "{\n"
        "  vec2 uv = fragCoord / iResolution.xy;\n"
        "  vec4 a = texture(iChannel0, uv) + texture(iChannel1, uv * iChannelResolution[1].xy / 64.0);\n"
        "  vec4 b = texture(iChannel2, iMouse.xy / iResolution.xy) * texture(iChannel3, vec2(iTimeDelta));\n"
        "  fragColor = vec4(a.rgb * b.rgb, wave(iTime + float(iFrame)) * iChannelResolution[3].z);\n"
        "}\n",
    };
    for (const char* source : sources)
    {
        SCOPED_TRACE(source);
        kavel::ShaderToyLayerGenerator* shader = showShaderToy(source);
        ASSERT_NE(shader, nullptr);
        deriveVariables(*shader);
        ASSERT_NE(shader->updateTexture(), nullptr) << "outside a frame too, once preloaded";
        kavel::TextureFragmentColorShader colour;
        colour.texture.set(&shader->texture, false);
        kavel::StraightBlendFragmentShader blend;
        blend.colorShader.set(&colour, false);
        kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
        kavel::GraphicsRendererGlobals globals;
        const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText = sdkshadertest::generateStage(gpu(), blend, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty());
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        blend.colorShader.set(nullptr, false);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderToyLayerGeneratorTest, ASourceThatDoesNotCompileDrawsNothingAndIsReported)
{
    kavel::ShaderToyLayerGenerator* shader =
        showShaderToy("void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = ; }");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(allTransparent(renderFloatLayer()));
    EXPECT_FALSE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
