// The function module's dialect sources on a real Mesa context: registered
// when the context starts under their class names, and generated, with test
// implementations of the interfaces, into a program that glslangValidator
// accepts.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/NoiseFunctionParameters.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <kglsl/ProgramSignature.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <glm/vec4.hpp>

#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const char* const functionShaderSources[] = {"FunctionShape",       "EasingFunctionShape", "Function",
                                             "SampledRealFunction", "ColorFunction",       "NoiseFunctionParameters"};

#define FUNCTION_SHADER_TEST_TYPES                                                                                     \
    "\"struct FunctionShaderTestVertexIn { vec2 position; vec4 color; };\n"                                            \
    "struct FunctionShaderTestVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class FunctionShaderTestTypes : public qix::Object
{
    QIX_CLASS(FunctionShaderTestTypes, Object,
              .attributes = {{"shaderIncludeFunctionShaderTestTypes", FUNCTION_SHADER_TEST_TYPES}})
};

// Passes the position and colour on; uv runs over the unit square.
class FunctionShaderTestVertex : public qix::Object
{
    QIX_CLASS(FunctionShaderTestVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"FunctionShaderTestTypes.kglsl\\\"\n"
                              "struct FunctionShaderTestVertex { FunctionShaderTestVertexOut "
                              "kglslMain(FunctionShaderTestVertexIn v) {\n"
                              "  FunctionShaderTestVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// An easing shape with three curves of its own, on both sides.
class FunctionShaderEasing : public kavel::EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override { return x * x; }
    double computeEaseOut(double x) const override { return 1.0 - (1.0 - x) * (1.0 - x); }
    double computeEaseInOut(double x) const override { return 0.25 + 0.5 * x; }

    QIX_CLASS(FunctionShaderEasing, EasingFunctionShape,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"EasingFunctionShape.kglsl\\\"\n"
                              "struct FunctionShaderEasing : EasingFunctionShape {\n"
                              "  float computeEaseIn(float x) { return x * x; }\n"
                              "  float computeEaseOut(float x) { return 1.0 - (1.0 - x) * (1.0 - x); }\n"
                              "  float computeEaseInOut(float x) { return 0.25 + 0.5 * x; } };\n\""}})
};

// A two-colour gradient through the shared bitone step, quantized and dithered.
class FunctionShaderGradient : public kavel::ColorFunction
{
public:
    glm::vec4 computeColor(double x) const override
    {
        const auto k = static_cast<float>(x);
        return {k, 1.0f - k, 0.0f, 1.0f};
    }
    void fillKeyframes(kavel::KeyframeFunction& /*target*/) const override {}

    QIX_CLASS(FunctionShaderGradient, ColorFunction,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ColorFunction.kglsl\\\"\n"
                              "struct FunctionShaderGradient : ColorFunction {\n"
                              "  vec4 computeColor(float x, float seed) {\n"
                              "    float k = computeBitoneCoefficient(x, seed, 0.4, true, 4, 0.5, 0.25);\n"
                              "    return vec4(k, 1.0 - k, 0.0, 1.0); } };\n\""}})
};

// Reads a shape, a sampled function, a gradient and the noise parameters.
class FunctionShaderTestStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::FunctionShape> shape;
    qix::OwnedPointer<kavel::Function> sampled;
    qix::OwnedPointer<kavel::Function> gradient;
    kavel::NoiseFunctionParameters noise;

    QIX_CLASS(FunctionShaderTestStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"FunctionShaderTestTypes.kglsl\\\"\n"
                              "#include \\\"FunctionShape.kglsl\\\"\n"
                              "#include \\\"Function.kglsl\\\"\n"
                              "#include \\\"NoiseFunctionParameters.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct FunctionShaderTestStage { FunctionShape shape; Function sampled;\n"
                              "  Function gradient; NoiseFunctionParameters noise;\n"
                              "  ColorFragmentOutputAttributes kglslMain(FunctionShaderTestVertexOut v) {\n"
                              "    float y; float d; shape.computeValueAndDerivative(v.uv.x, y, d);\n"
                              "    float s; float sd; sampled.computeScalarAndDerivative(v.uv.x * 3.0 - 0.5, s, sd);\n"
                              "    float n = float(noise.octaves) * noise.fractalize + noise.scale.x + noise.offset.y\n"
                              "      + noise.frequencyMultiplier + noise.transport + float(noise.seed)\n"
                              "      + (noise.absolute ? 1.0 : 0.0);\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    o.color0 = vec4(y + d, s + sd + sampled.computeScalar(v.uv.y), n, 1.0)\n"
                              "      + gradient.compute(v.uv.y);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(shape)}, {QIX_MEMBER(sampled)}, {QIX_MEMBER(gradient)}, {QIX_MEMBER(noise)}})
};

class FunctionShaderTestLibrary : public qix::Library
{
public:
    FunctionShaderTestLibrary()
    {
        declare<FunctionShaderTestTypes>();
        declare<FunctionShaderTestVertex>();
        declare<FunctionShaderEasing>();
        declare<FunctionShaderGradient>();
        declare<FunctionShaderTestStage>();
    }
    juce::String getName() const override { return "FunctionShaderTest"; }
};

class FunctionShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new FunctionShaderTestLibrary(); }
};
} // namespace

TEST_F(FunctionShaderTest, TheSourcesAreTheirClassesAttributesAndRegisteredUnderTheirNames)
{
    for (const char* name : functionShaderSources)
    {
        SCOPED_TRACE(name);
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr);
        const juce::String embedded = c->getTextAttribute("shaderSourceCode");
        EXPECT_TRUE(embedded.contains(juce::String(" ") + name)) << "the source declares its own struct or interface";
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "Tool/Function/" + juce::String(name) + ".kglsl");
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"), embedded.toStdString());
    }
}

TEST_F(FunctionShaderTest, TheSourcesGenerateIntoAProgramThatValidates)
{
    FunctionShaderTestVertex vertex;
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    FunctionShaderTestStage stage;
    stage.shape.set(new FunctionShaderEasing(), false);
    stage.sampled.set(new kavel::SampledRealFunction(), false);
    stage.gradient.set(new FunctionShaderGradient(), false);
    const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
    ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
    for (const char* piece : {"computeBitoneCoefficient", "computeEaseInOut", "frequencyMultiplier", "texelFetch"})
        EXPECT_TRUE(fragmentText.contains(piece)) << piece;
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
