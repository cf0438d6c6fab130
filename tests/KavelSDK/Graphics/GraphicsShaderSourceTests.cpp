// The module's embedded dialect sources on a real Mesa context: registered
// when the context starts, generated into programs that glslangValidator
// accepts, drawn into a float target and compared with the formulas on the
// CPU, and never replaced by a file under the working directory.

#include "support/GlslangValidation.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/Vector.h>
#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <glm/vec4.hpp>

#include <array>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define SHADER_SOURCE_TEST_TYPES                                                                                       \
    "\"struct ShaderSourceTestVertexIn { vec2 position; vec4 color; };\n"                                              \
    "struct ShaderSourceTestVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class ShaderSourceTestTypes : public qix::Object
{
    QIX_CLASS(ShaderSourceTestTypes, Object,
              .attributes = {{"shaderIncludeShaderSourceTestTypes", SHADER_SOURCE_TEST_TYPES}})
};

// Passes the position and colour on; uv runs over the unit square.
class ShaderSourceTestVertex : public qix::Object
{
    QIX_CLASS(ShaderSourceTestVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ShaderSourceTestTypes.kglsl\\\"\n"
                              "struct ShaderSourceTestVertex { ShaderSourceTestVertexOut "
                              "kglslMain(ShaderSourceTestVertexIn v) {\n"
                              "  ShaderSourceTestVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// The fragment stage of a colour draw: the attributes from the vertex
// stage, the colour from the shader.
class ShaderSourceTestColorStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::FragmentColorShader> colorShader;

    QIX_CLASS(ShaderSourceTestColorStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ShaderSourceTestTypes.kglsl\\\"\n"
                              "#include \\\"FragmentColorShader.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct ShaderSourceTestColorStage { FragmentColorShader colorShader;\n"
                              "  ColorFragmentOutputAttributes kglslMain(ShaderSourceTestVertexOut v) {\n"
                              "    FragmentAttributes a; a.color = v.color; a.windowPosition = v.position;\n"
                              "    a.orientation = mat3(1.0);\n"
                              "    a.coordinates = mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(v.uv, 1.0));\n"
                              "    a.seed = 0.0; a.age = 0.0;\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = colorShader.compute(a); return o; } "
                              "};\n\""}},
              .members = {{QIX_MEMBER(colorShader)}})
};

// A technique whose overlap is the product of the two colours.
class ShaderSourceTestProductTechnique : public kavel::BlendingModeTechnique
{
public:
    // Only its dialect source is used here.
    void begin(graphics::GraphicsContext&, graphics::FrameBuffer*) override {}
    kavel::BlendFragmentShader* getBlendFragmentShader() override { return nullptr; }

    QIX_CLASS(ShaderSourceTestProductTechnique, BlendingModeTechnique,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"BlendingModeTechnique.kglsl\\\"\n"
                              "struct ShaderSourceTestProductTechnique : BlendingModeTechnique {\n"
                              "  vec3 computeColor(vec3 sourceColor, float sourceAlpha, vec3 targetColor, float "
                              "targetAlpha) {\n"
                              "    return sourceColor * targetColor; } };\n\""}})
};

// Blends a uniform source over a uniform target with the technique.
class ShaderSourceTestBlendStage : public qix::Object
{
public:
    graphics::Vector4d source;
    graphics::Vector4d target;
    qix::OwnedPointer<kavel::BlendingModeTechnique> technique;

    QIX_CLASS(ShaderSourceTestBlendStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ShaderSourceTestTypes.kglsl\\\"\n"
                              "#include \\\"BlendingModeTechnique.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct ShaderSourceTestBlendStage { vec4 source; vec4 target;\n"
                              "  BlendingModeTechnique technique;\n"
                              "  ColorFragmentOutputAttributes kglslMain(ShaderSourceTestVertexOut v) {\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    o.color0 = technique.compute(v.position.xy, target, source); return o; } };\n\""}},
              .members = {{QIX_MEMBER(source)}, {QIX_MEMBER(target)}, {QIX_MEMBER(technique)}})
};

class ShaderSourceTestLibrary : public qix::Library
{
public:
    ShaderSourceTestLibrary()
    {
        declare<ShaderSourceTestTypes>();
        declare<ShaderSourceTestVertex>();
        declare<ShaderSourceTestColorStage>();
        declare<ShaderSourceTestProductTechnique>();
        declare<ShaderSourceTestBlendStage>();
    }
    juce::String getName() const override { return "ShaderSourceTest"; }
};

// The sources written beside the module's classes.
const char* const shaderSourceTestClasses[] = {
    "FragmentAttributes",         "ColorFragmentOutputAttributes",      "FragmentColorShader",
    "UniformFragmentColorShader", "ColorAttributesFragmentColorShader", "BlendingModeTechnique"};

class GraphicsShaderSourceTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new ShaderSourceTestLibrary(); }

    // Draws a quad over a 4 x 4 float target with the two stages and reads
    // back the colour at its centre.
    glm::vec4 drawCentre(qix::Object& vertex, qix::Object& fragment, const std::array<float, 4>& vertexColor)
    {
        const auto pixels = drawFloatTarget(vertex, fragment, 4, 4, vertexColor);
        return pixels.size() == 16 ? pixels[2 * 4 + 2] : glm::vec4(-1.0f);
    }

    static void expectNear(const glm::vec4& actual, const glm::vec4& expected, const char* what)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " channel " << i;
    }
};

} // namespace

TEST_F(GraphicsShaderSourceTest, TheContextRegistersEverySourceWrittenHereUnderItsClassName)
{
    for (const char* name : shaderSourceTestClasses)
    {
        SCOPED_TRACE(name);
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr);
        const juce::String embedded = c->getTextAttribute("shaderSourceCode");
        EXPECT_TRUE(embedded.contains(name)) << "the source declares the class's own struct or interface";
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "Graphics/" + juce::String(name) + ".kglsl");
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"), embedded.toStdString());
    }
    EXPECT_EQ(registeredSource("TextureFragmentColorShader.kglsl"),
              qix::findClass("TextureFragmentColorShader")->getTextAttribute("shaderSourceCode").toStdString())
        << "it samples a texture with a source of its own";
    juce::StringArray errors;
    for (const auto& line : reports)
        if (line.startsWith("error "))
            errors.add(line);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(GraphicsShaderSourceTest, ProgramsUsingEachSourcePassTheReferenceValidator)
{
    ShaderSourceTestVertex vertex;
    auto* uniform = new kavel::UniformFragmentColorShader();
    auto* attributes = new kavel::ColorAttributesFragmentColorShader();
    ShaderSourceTestColorStage withUniform, withAttributes;
    withUniform.colorShader.set(uniform, false);
    withAttributes.colorShader.set(attributes, false);
    ShaderSourceTestBlendStage blend;
    blend.technique.set(new ShaderSourceTestProductTechnique(), false);

    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    for (qix::Object* fragment : std::initializer_list<qix::Object*>{&withUniform, &withAttributes, &blend})
    {
        SCOPED_TRACE(fragment->getClassName());
        const juce::String fragmentText = generate(*fragment, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }
}

TEST_F(GraphicsShaderSourceTest, ColourShadersAndTheTechniqueDrawTheirFormulas)
{
    ShaderSourceTestVertex vertex;
    {
        ShaderSourceTestColorStage stage;
        auto* uniform = new kavel::UniformFragmentColorShader();
        uniform->color.setValue(0.25, 0.5, 0.75, 0.625);
        stage.colorShader.set(uniform, false);
        expectNear(drawCentre(vertex, stage, {0.9f, 0.9f, 0.9f, 0.9f}), {0.25f, 0.5f, 0.75f, 0.625f}, "uniform colour");
        stage.colorShader.set(new kavel::UniformFragmentColorShader(), false);
        expectNear(drawCentre(vertex, stage, {0.9f, 0.9f, 0.9f, 0.9f}), {0.0f, 0.0f, 0.0f, 1.0f},
                   "a new uniform shader: opaque black");
        stage.colorShader.set(new kavel::ColorAttributesFragmentColorShader(), false);
        expectNear(drawCentre(vertex, stage, {0.125f, 0.375f, 0.625f, 0.875f}), {0.125f, 0.375f, 0.625f, 0.875f},
                   "the attributes' colour");
    }

    struct ShaderSourceTestBlendCase
    {
        const char* what;
        glm::vec4 target, source;
    };
    const ShaderSourceTestBlendCase cases[] = {
        {"target alpha 0 gives the source", {0.3f, 0.2f, 0.1f, 0.0f}, {0.2f, 0.4f, 0.1f, 0.5f}},
        {"source alpha 0 gives the target", {0.2f, 0.3f, 0.4f, 0.6f}, {0.5f, 0.5f, 0.5f, 0.0f}},
        {"both visible", {0.3f, 0.6f, 0.2f, 0.75f}, {0.4f, 0.2f, 0.1f, 0.5f}},
        {"both opaque: no side part", {0.5f, 0.25f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.25f, 1.0f}},
    };
    ShaderSourceTestBlendStage stage;
    stage.technique.set(new ShaderSourceTestProductTechnique(), false);
    for (const auto& c : cases)
    {
        stage.source.setValues(c.source.r, c.source.g, c.source.b, c.source.a);
        stage.target.setValues(c.target.r, c.target.g, c.target.b, c.target.a);
        // The formulas on the CPU, with the product as the technique's own part.
        glm::vec4 expected;
        if (c.target.a == 0.0f)
            expected = c.source;
        else if (c.source.a == 0.0f)
            expected = c.target;
        else
        {
            const glm::vec3 s(c.source), t(c.target);
            const glm::vec3 side = s * (1.0f - c.target.a) + t * (1.0f - c.source.a);
            expected = glm::vec4(s * t + side, c.source.a + c.target.a - c.source.a * c.target.a);
        }
        expectNear(drawCentre(vertex, stage, {1.0f, 1.0f, 1.0f, 1.0f}), expected, c.what);
    }
}

TEST_F(GraphicsShaderSourceTest, AFileAtTheRelativeOriginPathChangesNoSource)
{
    qix::Class* c = qix::findClass("UniformFragmentColorShader");
    ASSERT_NE(c, nullptr);
    const juce::String embedded = c->getTextAttribute("shaderSourceCode");
    const juce::String origin = c->getTextAttribute("shaderSourceCodeOrigin");

    // A working directory holding a planted file at the origin path, and at
    // the path of the source tree's own file.
    juce::TemporaryFile folder;
    const juce::File directory = folder.getFile();
    ASSERT_TRUE(directory.createDirectory());
    const juce::String planted = "struct UniformFragmentColorShader { vec4 color; }; // planted";
    for (const juce::String& path : {origin, "KavelSDK/" + origin})
    {
        const juce::File file = directory.getChildFile(path);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(planted));
    }
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(directory.setAsCurrentWorkingDirectory());

    // The class declares its attributes again, as at start-up, and the
    // context builds its shader library again.
    c->deinitialize();
    c->initialize();
    context->initializeGlsl(program->getExecutionContext());
    previous.setAsCurrentWorkingDirectory();
    directory.deleteRecursively();

    EXPECT_EQ(c->getTextAttribute("shaderSourceCode"), embedded);
    EXPECT_EQ(registeredSource("UniformFragmentColorShader.kglsl"), embedded.toStdString());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
