#include "KavelSDK/Layer/LayerPipelineTestSupport.h"
#include "KavelSDK/Layer/LayerTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/Generator/CustomShaderGenerators.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/Graphics/CustomShaderVariables.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Number.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Two sources of one length, one digit apart.
constexpr const char* redSource = "vec4 main(vec2 uv, vec2 dx, vec2 dy) {float k = 0.0; "
                                  "return vec4(1.0 - k, k, 0.0, 1.0);}";
constexpr const char* greenSource = "vec4 main(vec2 uv, vec2 dx, vec2 dy) {float k = 1.0; "
                                    "return vec4(1.0 - k, k, 0.0, 1.0);}";

// The layer fixture showing a shader generator, drawn into a float target.
class ShaderLayerGeneratorTest : public layertest::LayerTest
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

    // The layer shows a new shader generator of the fixture's size.
    kavel::ShaderLayerGenerator* showShader()
    {
        auto* shader = layertest::put<kavel::ShaderLayerGenerator>(layer->generator);
        shader->resolution.width.setValue(side, false);
        shader->resolution.height.setValue(side, false);
        return shader;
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

    // Whether each pixel is the reference's colour at its centre (u, v), v
    // growing downward; names the first pixels that differ.
    static ::testing::AssertionResult matches(const std::vector<glm::vec4>& pixels,
                                              const std::function<glm::vec4(float, float)>& reference)
    {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        int mismatches = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const glm::vec4 expected = reference((x + 0.5f) / side, (y + 0.5f) / side);
                const glm::vec4 seen = pixels[static_cast<size_t>(y * side + x)];
                for (int c = 0; c < 4; ++c)
                    if (std::abs(seen[c] - expected[c]) > 1e-5f)
                    {
                        if (++mismatches <= 5)
                            result << "pixel (" << x << ", " << y << ") is (" << seen.r << ", " << seen.g << ", "
                                   << seen.b << ", " << seen.a << "); ";
                        break;
                    }
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " pixels differ";
    }

    static glm::vec4 solid(float r, float g, float b) { return {r, g, b, 1.0f}; }
};

TEST_F(ShaderLayerGeneratorTest, DrawsWhatItsSourceGivesAtEachPixelCentre)
{
    struct Case
    {
        const char* what;
        const char* source; // none: the generator's own
        double speed;       // set on the variable Speed when not negative
        std::function<glm::vec4(float, float)> reference;
    };
    const Case cases[] = {
        {"a new generator", nullptr, -1.0, [](float u, float v) { return solid(u, v, 1.0f); }},
        {"a constant colour", "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(0.25, 0.5, 0.75, 1.0);}", -1.0,
         [](float, float) { return glm::vec4(0.25f, 0.5f, 0.75f, 1.0f); }},
        {"a uniform fed by its variable",
         "uniform float speed;\nvec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(speed, uv.x * speed, 0.0, 1.0);}",
         0.5, [](float u, float) { return solid(0.5f, u * 0.5f, 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::ShaderLayerGenerator* shader = showShader();
        if (c.source != nullptr)
            shader->texture.sourceCode.setValue(c.source, true);
        if (c.speed >= 0.0)
        {
            shader->dynamicVariables.updateVariables();
            ASSERT_EQ(shader->dynamicVariables.size(), 1);
            auto* speed = qix::Object::castTo<qix::Number>(shader->dynamicVariables.getElement(0)->getValue());
            ASSERT_NE(speed, nullptr);
            speed->setNumericValue(c.speed);
        }
        EXPECT_TRUE(matches(renderFloatLayer(), c.reference));
        EXPECT_TRUE(reportedStartingWith("error").empty());
    }
}

TEST_F(ShaderLayerGeneratorTest, ItsSourceIsTheTexturesAndItsHashTellsTwoSourcesOfOneLengthApart)
{
    kavel::ShaderLayerGenerator* shader = showShader();
    EXPECT_EQ(shader->texture.sourceCode.getValue(), kavel::ShaderLayerGenerator::defaultSource);
    EXPECT_EQ(shader->getVariableByName("texture"), &shader->texture.sourceCode);
    EXPECT_EQ(shader->getVariableByName("dynamicVariables"), &shader->dynamicVariables);
    EXPECT_EQ(shader->texture.sourceCode.getOwner(), shader);
    EXPECT_EQ(shader->texture.getDynamicVariables(), &shader->dynamicVariables);
    EXPECT_EQ(shader->getTexture(), &shader->texture);
    EXPECT_EQ(shader->texture.resolution.width.getValue(), side);

    ASSERT_EQ(juce::String(redSource).length(), juce::String(greenSource).length());
    struct Case
    {
        const char* source;
        glm::vec4 colour;
    };
    const Case cases[] = {{redSource, solid(1.0f, 0.0f, 0.0f)}, {greenSource, solid(0.0f, 1.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        shader = showShader();
        shader->texture.sourceCode.setValue(c.source, true);
        EXPECT_EQ(shader->texture.sourceHash, static_cast<uint64_t>(juce::String(c.source).hashCode64()));
        EXPECT_TRUE(matches(renderFloatLayer(), [&](float, float) { return c.colour; }));
    }

    // Loaded over a source drawn before, as a mirrored generator is: the
    // loaded text is drawn, never the earlier text's program.
    shader = showShader();
    shader->texture.sourceCode.setValue(redSource, true);
    EXPECT_TRUE(matches(renderFloatLayer(), [&](float, float) { return solid(1.0f, 0.0f, 0.0f); }));
    ASSERT_TRUE(layerplugintest::loadText(*shader, juce::String("{texture = \"") + greenSource + "\"}"));
    EXPECT_EQ(shader->texture.sourceCode.getValue(), greenSource);
    EXPECT_EQ(shader->texture.getCustomSourceHash(), static_cast<uint64_t>(juce::String(greenSource).hashCode64()));
    EXPECT_TRUE(matches(renderFloatLayer(), [&](float, float) { return solid(0.0f, 1.0f, 0.0f); }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderLayerGeneratorTest, EveryProgramOfItsTextureLinksAsGlsl)
{
    const char* const sources[] = {kavel::ShaderLayerGenerator::defaultSource, redSource,
                                   "uniform float speed;\nuniform vec3 tint;\n"
                                   "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(tint * speed, dx.x + dy.y);}"};
    for (const char* source : sources)
    {
        SCOPED_TRACE(source);
        kavel::ShaderLayerGenerator* shader = showShader();
        shader->texture.sourceCode.setValue(source, true);
        kavel::TextureFragmentColorShader colour;
        colour.texture.set(shader->getTexture(), false);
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

// The texture's block with the position's components swapped.
constexpr const char* swappedBlock = R"(#include "LeafTexture.kglsl"
struct CustomShaderTexture : LeafTexture
{
    vec4 compute(mat3 coordinates)
    {
        vec2 uv = coordinates[2].xy / coordinates[2].z;
        return main(uv.yx, coordinates[0].xy, coordinates[1].xy);
    }
};
)";

TEST_F(ShaderLayerGeneratorTest, ANewBlockOfItsTextureClassRendersEveryTargetAgainAndDrawsTheNewBlock)
{
    showShader();
    EXPECT_TRUE(matches(renderFloatLayer(), [](float u, float v) { return solid(u, v, 1.0f); }));
    kavel::FrameBufferRenderer rendered;
    rendered.lastRenderedFrame = 7;

    qix::Class* textureClass = qix::findClass("CustomShaderTexture");
    ASSERT_NE(textureClass, nullptr);
    const qix::StatePtr original = textureClass->getAttribute("shaderSourceCode");
    ASSERT_NE(original, nullptr);
    const juce::String originalText = original->getString();
    auto apply = [&](const juce::String& block) {
        kavel::UpdateShaderSourceCodeMessage message;
        message.shaderClass.set(textureClass, false);
        message.sourceCode.setValue(block, false);
        message.apply(qix::getCurrentExecutionContext());
    };
    apply(swappedBlock);
    EXPECT_EQ(rendered.lastRenderedFrame, -1);
    EXPECT_TRUE(matches(renderFloatLayer(), [](float u, float v) { return solid(v, u, 1.0f); }));

    apply(originalText);
    EXPECT_TRUE(matches(renderFloatLayer(), [](float u, float v) { return solid(u, v, 1.0f); }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderLayerGeneratorTest, AVariableHoldingALayerGeneratorFillsATextureUniformWithItsPicture)
{
    // No uniform of an interface type is derived; a variable made by hand
    // holds a test generator, found by its name made friendly, and the field
    // takes the generator's output texture, in the chain as in the binding.
    kavel::ShaderLayerGenerator* shader = showShader();
    shader->texture.sourceCode.setValue("uniform Texture picture;\n"
                                        "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return picture.compute(mat3(vec3(dx, "
                                        "0.0), vec3(dy, 0.0), vec3(uv, 1.0))) * vec4(0.5, 1.0, 1.0, 1.0);}",
                                        true);
    qix::Class* variableClass = qix::findClass("DynamicVariable(PipelineUniformGenerator)");
    ASSERT_NE(variableClass, nullptr);
    auto* variable = qix::Object::castTo<qix::DynamicVariable>(variableClass->createObject());
    ASSERT_NE(variable, nullptr);
    shader->dynamicVariables.append(variable, false);
    const qix::Ref<layertest::PipelineUniformGenerator> picture(new layertest::PipelineUniformGenerator());
    variable->friendlyName.setValue("Picture", false);
    variable->setValueAndDefault(picture.get(), picture.get());
    auto* held = qix::Object::castTo<layertest::PipelineUniformGenerator>(variable->getValue());
    ASSERT_NE(held, nullptr);
    held->picture.color.setValue(0.25, 0.5, 0.75, 1.0);
    ASSERT_NE(held->updateTexture(), nullptr);
    EXPECT_TRUE(matches(renderFloatLayer(), [](float, float) { return glm::vec4(0.125f, 0.5f, 0.75f, 1.0f); }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderLayerGeneratorTest, OnTheDataServiceThreadEachSourceChangeDerivesItsVariablesAgain)
{
    // Each edit of the source there declares the variables again, through
    // the generator's own change and its thread check; a value set survives
    // a new initializer, which only gives the default. The rendering side's
    // hash is not computed there.
    struct Step
    {
        const char* source;
        std::vector<juce::String> names;
        double speedDefault; // the default of Speed, NaN for none
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const juce::String main = "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(uv, 0.0, 1.0);}";
    const Step steps[] = {
        {"uniform float speed;\n", {"Speed"}, 0.0},
        {"uniform float speed = 2.0;\nuniform vec3 myColor;\n", {"Speed", "My Color"}, 2.0},
        {"uniform float rate;\n", {"Rate"}, none},
    };
    struct Seen
    {
        std::vector<juce::String> names;
        double speedDefault = std::numeric_limits<double>::quiet_NaN();
        double speedValue = std::numeric_limits<double>::quiet_NaN();
        uint64_t sourceHash = 1;
    };
    std::vector<Seen> seen;
    bool onDataThread = false;
    program->dataService.get()->runOnServiceThread([&] {
        onDataThread = kavel::isDataServiceThread();
        const qix::Ref<kavel::ShaderLayerGenerator> shader =
            layerplugintest::makeByName<kavel::ShaderLayerGenerator>("ShaderLayerGenerator");
        if (shader.get() == nullptr)
            return;
        for (const Step& step : steps)
        {
            shader->texture.sourceCode.setValue(step.source + main, true);
            Seen now;
            now.sourceHash = shader->texture.sourceHash;
            for (int i = 0; i < shader->dynamicVariables.size(); ++i)
            {
                const qix::DynamicVariable* variable = shader->dynamicVariables.getElement(i);
                now.names.push_back(variable->getFriendlyName());
                if (variable->getFriendlyName() != "Speed")
                    continue;
                auto* value = qix::Object::castTo<qix::Number>(variable->getValue());
                if (const auto* initial = qix::Object::castTo<qix::Number>(variable->getDynamicDefaultValue()))
                    now.speedDefault = initial->getNumericValue();
                if (value == nullptr)
                    continue;
                now.speedValue = value->getNumericValue();
                value->setNumericValue(0.5);
            }
            seen.push_back(now);
        }
    });
    ASSERT_TRUE(onDataThread);
    ASSERT_EQ(seen.size(), std::size(steps));
    for (size_t k = 0; k < seen.size(); ++k)
    {
        SCOPED_TRACE(steps[k].source);
        EXPECT_EQ(seen[k].names, steps[k].names);
        EXPECT_EQ(seen[k].sourceHash, 0u);
        if (!std::isnan(steps[k].speedDefault))
            EXPECT_EQ(seen[k].speedDefault, steps[k].speedDefault);
    }
    EXPECT_EQ(seen[0].speedValue, 0.0);
    EXPECT_EQ(seen[1].speedValue, 0.5) << "the value set before the new initializer";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
