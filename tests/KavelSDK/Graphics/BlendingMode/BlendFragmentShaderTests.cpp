// The blend fragment shaders on a real Mesa context, through the renderer's
// vertex stage and the rendering service's shader interface: every source
// compiles as a unit, every blend shader generates a program that passes
// glslangValidator linked, and what the shaders write to a 32-bit float
// target matches the same formulas on the CPU.

#include "KavelSDK/Graphics/BlendingMode/BlendingTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Layer/FragmentModifier.h>

#include <kglsl/ProgramSignature.h>

#include <glm/vec4.hpp>

#include <functional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The coordinates the blend shader built: (d u/dx, the y column's v, u, 1).
class BlendShaderTestCoordinatesColorShader : public kavel::FragmentColorShader
{
    QIX_CLASS(BlendShaderTestCoordinatesColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"FragmentColorShader.kglsl\\\"\n"
                              "struct BlendShaderTestCoordinatesColorShader : FragmentColorShader {\n"
                              "  vec4 compute(FragmentAttributes a) {\n"
                              "    return vec4(a.coordinates[0].x, a.coordinates[1].y,\n"
                              "                a.coordinates[2].x, 1.0); } };\n\""}})
};

// Halves the colour channels.
class BlendShaderTestHalveModifier : public kavel::FragmentModifier
{
public:
    void renderBuiltinHelpers(kavel::GraphicsRenderer&, bool) override {}

    QIX_CLASS(BlendShaderTestHalveModifier, FragmentModifier,
              .attributes = {{"shaderSourceCode", "\"#include \\\"FragmentModifier.kglsl\\\"\n"
                                                  "struct BlendShaderTestHalveModifier : FragmentModifier {\n"
                                                  "  void modifyFragment(inout FragmentAttributes attributes) {\n"
                                                  "    attributes.color.rgb *= 0.5; } };\n\""}})
};

// Red from green: sees what the modifiers before it left.
class BlendShaderTestRedFromGreenModifier : public kavel::FragmentModifier
{
public:
    void renderBuiltinHelpers(kavel::GraphicsRenderer&, bool) override {}

    QIX_CLASS(BlendShaderTestRedFromGreenModifier, FragmentModifier,
              .attributes = {{"shaderSourceCode", "\"#include \\\"FragmentModifier.kglsl\\\"\n"
                                                  "struct BlendShaderTestRedFromGreenModifier : FragmentModifier {\n"
                                                  "  void modifyFragment(inout FragmentAttributes attributes) {\n"
                                                  "    attributes.color.r = attributes.color.g + 0.25; } };\n\""}})
};

// A shader technique that adds source and target, for the custom shader.
class BlendShaderTestSumTechnique : public kavel::ShaderBlendingModeTechnique
{
    QIX_CLASS(BlendShaderTestSumTechnique, ShaderBlendingModeTechnique,
              .attributes = {{"shaderSourceCode", "\"#include \\\"BlendingModeTechnique.kglsl\\\"\n"
                                                  "struct BlendShaderTestSumTechnique : BlendingModeTechnique {\n"
                                                  "  vec3 computeColor(vec3 a, float b, vec3 c, float d) {\n"
                                                  "    return vec3(0.0); }\n"
                                                  "  vec4 compute(vec2 p, vec4 target, vec4 source) {\n"
                                                  "    return target + source; } };\n\""}})
};

class BlendShaderTestLibrary : public qix::Library
{
public:
    BlendShaderTestLibrary()
    {
        declare<BlendShaderTestCoordinatesColorShader>();
        declare<BlendShaderTestHalveModifier>();
        declare<BlendShaderTestRedFromGreenModifier>();
        declare<BlendShaderTestSumTechnique>();
    }
    juce::String getName() const override { return "BlendShaderTest"; }
};

// The 28 modes from normal to alpha, by their class names' stems.
const char* const blendShaderTestModes[] = {
    "Normal",    "Dissolve",   "Darken",      "Multiply",    "ColorBurn",    "LinearBurn", "DarkerColor",
    "Lighten",   "Screen",     "ColorDodge",  "LinearDodge", "LighterColor", "Overlay",    "SoftLight",
    "HardLight", "VividLight", "LinearLight", "PinLight",    "HardMix",      "Difference", "Exclusion",
    "Subtract",  "Divide",     "Hue",         "Saturation",  "Color",        "Luminosity", "Alpha",
};

class BlendFragmentShaderTest : public blendingtest::BlendingTest
{
protected:
    qix::Library* createTestLibrary() override { return new BlendShaderTestLibrary(); }

    void TearDown() override
    {
        for (kavel::BlendFragmentShader* shader : {static_cast<kavel::BlendFragmentShader*>(&straight),
                                                   static_cast<kavel::BlendFragmentShader*>(&premultiplied)})
        {
            shader->fragmentModifiers.clear(false);
            shader->colorShader.set(nullptr, false);
        }
        if (context != nullptr)
            sumTechnique.release(*context);
        BlendingTest::TearDown();
    }

    // Draws the whole target with the shader, blending off, and reads it.
    std::vector<glm::vec4> drawAlone(kavel::BlendFragmentShader& shader, kavel::FragmentColorShader& colors,
                                     const glm::vec4& vertexColor, int width, int height)
    {
        graphics::GLFrameBuffer* target = makeTarget(width, height);
        if (target == nullptr)
            return {};
        fill(*target, glm::vec4(0.0f));
        shader.colorShader.set(&colors, false);
        EXPECT_TRUE(target->bind());
        context->disableBlending();
        drawQuads(shader, {wholeTarget}, {vertexColor});
        target->unbind();
        return read(*target);
    }

    kavel::StraightBlendFragmentShader straight;
    kavel::AlphaPremulBlendFragmentShader premultiplied;
    kavel::MultiplyBlendFragmentShader multiply;
    kavel::DissolveBlendFragmentShader dissolve;
    BlendShaderTestSumTechnique sumTechnique;
    BlendShaderTestCoordinatesColorShader coordinates;
    BlendShaderTestHalveModifier halve;
    BlendShaderTestRedFromGreenModifier redFromGreen;
};

TEST_F(BlendFragmentShaderTest, EverySourceCompilesAsAUnit)
{
    std::vector<std::string> names = {
        "ReplaceBlendingModeTechnique", "PerComponentBlendingModeTechnique", "BlendFragmentShader",
        "StraightBlendFragmentShader",  "AlphaPremulBlendFragmentShader",    "MultiplyBlendFragmentShader",
        "DissolveBlendFragmentShader",  "CustomBlendFragmentShader",         "FragmentModifier"};
    for (const char* mode : blendShaderTestModes)
        names.push_back(std::string(mode) + "BlendingModeTechnique");
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const std::string unit = name + ".kglsl";
        EXPECT_EQ(registeredSource(unit),
                  qix::findClass(juce::String(name))->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders().getCompiledUnit(unit), nullptr);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(BlendFragmentShaderTest, EachBlendShaderGeneratesALinkedProgram)
{
    kavel::BlendFragmentShader* custom = sumTechnique.getBlendFragmentShader();
    ASSERT_NE(custom, nullptr);
    for (kavel::BlendFragmentShader* shader :
         {static_cast<kavel::BlendFragmentShader*>(&straight), static_cast<kavel::BlendFragmentShader*>(&premultiplied),
          static_cast<kavel::BlendFragmentShader*>(&multiply), static_cast<kavel::BlendFragmentShader*>(&dissolve),
          custom})
    {
        SCOPED_TRACE(shader->getClass()->getName().toStdString());
        shader->colorShader.set(&vertexColors, false);
        shader->fragmentModifiers.add(&halve, false, true);
        const juce::String vertexText = generate(vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText = generate(*shader, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        bool changed = false;
        EXPECT_TRUE(context->bindShaderProgram(&vertexStage, nullptr, shader, nullptr, &globals, changed))
            << reports.joinIntoString("\n");
        shader->fragmentModifiers.clear(false);
        shader->colorShader.set(nullptr, false);
    }
    sumTechnique.end(*context);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// Each technique's program as the renderer binds it: the renderer's vertex
// stage, the technique's blend shader (its own for the native ones, the
// custom shader running its compute for the others) with a colour shader.
TEST_F(BlendFragmentShaderTest, EachTechniquesBlendProgramPassesValidationLinked)
{
    kavel::UniformFragmentColorShader uniformColor;
    for (const char* mode : blendShaderTestModes)
    {
        SCOPED_TRACE(mode);
        qix::Class* found = qix::findClass(juce::String(mode) + "BlendingModeTechnique");
        ASSERT_NE(found, nullptr);
        const qix::Ref<qix::Object> made(found->createObject());
        auto* technique = dynamic_cast<kavel::BlendingModeTechnique*>(made.get());
        ASSERT_NE(technique, nullptr);
        kavel::BlendFragmentShader* shader = technique->getBlendFragmentShader();
        ASSERT_NE(shader, nullptr);
        shader->colorShader.set(&uniformColor, false);
        const juce::String vertexText = generate(vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText = generate(*shader, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        bool changed = false;
        EXPECT_TRUE(context->bindShaderProgram(&vertexStage, nullptr, shader, nullptr, &globals, changed))
            << reports.joinIntoString("\n");
        shader->colorShader.set(nullptr, false);
        technique->end(*context);
        technique->release(*context);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(BlendFragmentShaderTest, EachShaderWritesItsColourFromTheStraightColour)
{
    struct Case
    {
        const char* what;
        kavel::BlendFragmentShader* shader;
        glm::vec4 expected;
    };
    const glm::vec4 color(0.2f, 0.6f, 1.0f, 0.5f);
    const Case cases[] = {
        {"straight: unchanged", &straight, color},
        {"premultiplied: rgb times alpha", &premultiplied, {0.1f, 0.3f, 0.5f, 0.5f}},
        {"multiply's first colour: premultiplied", &multiply, {0.1f, 0.3f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto pixels = drawAlone(*c.shader, vertexColors, color, 4, 4);
        sdkshadertest::expectPixels(
            pixels, 4, 4, [&](glm::vec2) { return c.expected; }, 1e-6f);
        c.shader->colorShader.set(nullptr, false);
    }
}

TEST_F(BlendFragmentShaderTest, TheCoordinatesTakeTheNegatedYDerivative)
{
    // u runs from 0 to 1 over 8 pixels, v over 4: d u/dx is 1/8 and the y
    // column holds -d v/dy, -1/4.
    const auto pixels = drawAlone(straight, coordinates, glm::vec4(1.0f), 8, 4);
    sdkshadertest::expectPixels(
        pixels, 8, 4, [](glm::vec2 p) { return glm::vec4(0.125f, -0.25f, p.x, 1.0f); }, 1e-5f);
}

TEST_F(BlendFragmentShaderTest, ModifiersRunAfterTheColourShaderInSelectionOrder)
{
    struct Case
    {
        const char* what;
        std::vector<kavel::FragmentModifier*> modifiers;
        glm::vec4 expected;
    };
    // The vertex colour (0.2, 0.6, 1.0, 1.0) through the colour shader, then
    // each modifier on what the one before left.
    const Case cases[] = {
        {"none", {}, {0.2f, 0.6f, 1.0f, 1.0f}},
        {"halve, then red from green", {&halve, &redFromGreen}, {0.55f, 0.3f, 0.5f, 1.0f}},
        {"red from green, then halve", {&redFromGreen, &halve}, {0.425f, 0.3f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        straight.fragmentModifiers.clear(false);
        for (kavel::FragmentModifier* modifier : c.modifiers)
            straight.fragmentModifiers.add(modifier, false, true);
        const auto pixels = drawAlone(straight, vertexColors, {0.2f, 0.6f, 1.0f, 1.0f}, 2, 2);
        sdkshadertest::expectPixels(
            pixels, 2, 2, [&](glm::vec2) { return c.expected; }, 1e-6f);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
