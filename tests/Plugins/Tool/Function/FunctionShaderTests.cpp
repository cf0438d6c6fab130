// The functions' and gradients' dialect structs on a real Mesa context: each
// compiles into a program that glslangValidator accepts, and a probe stage
// that evaluates one at 17 points into a float target gives, within single
// precision, what the processor computes, but for the differences the two
// paths are known to have.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Tool/Function/Color/ColorFunctions.h>
#include <Plugins/Tool/Function/PercentageFunctions.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Real.h>

#include <glm/vec4.hpp>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int pointCount = 17;
constexpr double epsilon = 0.001;

#define FUNCTION_PROBE_TYPES                                                                                           \
    "\"struct FunctionProbeVertexIn { vec2 position; vec4 color; };\n"                                                 \
    "struct FunctionProbeVertexOut { vec4 position; vec2 uv; };\n\""

class FunctionProbeTypes : public qix::Object
{
    QIX_CLASS(FunctionProbeTypes, Object, .attributes = {{"shaderIncludeFunctionProbeTypes", FUNCTION_PROBE_TYPES}})
};

class FunctionProbeVertex : public qix::Object
{
    QIX_CLASS(FunctionProbeVertex, Object,
              .attributes = {
                  {"shaderSourceCode",
                   "\"#include \\\"FunctionProbeTypes.kglsl\\\"\n"
                   "struct FunctionProbeVertex { FunctionProbeVertexOut kglslMain(FunctionProbeVertexIn v) {\n"
                   "  FunctionProbeVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                   "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// Pixel i of a row of 17 shows the function's value and derivative at
// begin + (end − begin) · i / 16, and that input.
class FunctionProbeScalarStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::Function> function;
    qix::Real begin;
    qix::Real end{1.0};

    QIX_CLASS(FunctionProbeScalarStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"FunctionProbeTypes.kglsl\\\"\n"
                              "#include \\\"Function.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct FunctionProbeScalarStage { Function function; float begin; float end;\n"
                              "  ColorFragmentOutputAttributes kglslMain(FunctionProbeVertexOut v) {\n"
                              "    float x = begin + (end - begin) * floor(v.uv.x * 17.0) / 16.0;\n"
                              "    float y; float d; function.computeScalarAndDerivative(x, y, d);\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = vec4(y, d, x, 1.0);\n"
                              "    return o; } };\n\""}},
              .members = {
                  {QIX_MEMBER(function)}, {QIX_MEMBER(begin)}, {QIX_MEMBER(end), .attributes = {{"default", "1.0"}}}})
};

// Pixel i of a row of 17 shows the gradient's colour at i / 16 with the seed.
class FunctionProbeColorStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::ColorFunction> gradient;
    qix::Real seed;

    QIX_CLASS(FunctionProbeColorStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"FunctionProbeTypes.kglsl\\\"\n"
                              "#include \\\"ColorFunction.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct FunctionProbeColorStage { ColorFunction gradient; float seed;\n"
                              "  ColorFragmentOutputAttributes kglslMain(FunctionProbeVertexOut v) {\n"
                              "    float x = floor(v.uv.x * 17.0) / 16.0;\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = gradient.computeColor(x, seed);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(gradient)}, {QIX_MEMBER(seed)}})
};

class FunctionProbeLibrary : public qix::Library
{
public:
    FunctionProbeLibrary()
    {
        declare<FunctionProbeTypes>();
        declare<FunctionProbeVertex>();
        declare<FunctionProbeScalarStage>();
        declare<FunctionProbeColorStage>();
    }
    juce::String getName() const override { return "FunctionProbe"; }
};

class FunctionShader : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new FunctionProbeLibrary(); }

    void addLibraries() override
    {
        SdkShaderTest::addLibraries();
        toolplugintest::addToolPlugin(qix::TopLevelLibrary::getInstance());
    }

    std::vector<glm::vec4> probeScalar(kavel::Function* function, double begin, double end)
    {
        FunctionProbeVertex vertex;
        FunctionProbeScalarStage stage;
        stage.function.set(function, true);
        stage.begin.setValue(begin);
        stage.end.setValue(end);
        return drawFloatTarget(vertex, stage, pointCount, 1, {1.0f, 1.0f, 1.0f, 1.0f});
    }

    std::vector<glm::vec4> probeColor(kavel::ColorFunction* gradient, double seed)
    {
        FunctionProbeVertex vertex;
        FunctionProbeColorStage stage;
        stage.gradient.set(gradient, true);
        stage.seed.setValue(seed);
        return drawFloatTarget(vertex, stage, pointCount, 1, {1.0f, 1.0f, 1.0f, 1.0f});
    }
};

template <class T>
qix::Ref<T> makeWith(const juce::String& className, const juce::String& settings)
{
    auto made = toolplugintest::makeByName<T>(className);
    EXPECT_NE(made.get(), nullptr) << className;
    if (made.get() != nullptr)
        EXPECT_TRUE(toolplugintest::loadText(*made, settings)) << settings;
    return made;
}

double shapeDerivative(const kavel::FunctionShape& shape, double f)
{
    if (shape.getClassName() == "LinearRampFunctionShape")
        return 1.0;
    if (shape.getClassName() == "SinusFunctionShape")
        return std::sin(2.0 * std::numbers::pi * f) * std::numbers::pi;
    return (shape.evaluate(f + epsilon) - shape.evaluate(f)) / epsilon;
}

// A scalar function by class name and settings over an input range, with the
// derivative the struct gives at x (none: not compared).
struct ScalarProbeRow
{
    const char* className;
    const char* settings;
    double begin;
    double end;
    std::function<double(const kavel::Function&, double x)> derivative;
};

double parametricDerivative(const kavel::Function& function, double x)
{
    const auto& f = dynamic_cast<const kavel::ParametricScalarFunction&>(function);
    double shapeInput = 0.0;
    if (!f.parameters.computeShapeInput(x, shapeInput))
        return std::nan("");
    const double s = f.shape->evaluate(shapeInput);
    const double scale = s < 0.0 || s > 1.0 ? 0.0 : f.parameters.getMaximumValue() - f.parameters.getMinimumValue();
    return scale * shapeDerivative(*f.shape.get(), shapeInput);
}

double falloffDerivative(const kavel::Function& function, double x)
{
    const auto& f = dynamic_cast<const kavel::FalloffFunction&>(function);
    const double e = f.exponent.getValue();
    if (e == 0.0)
        return 0.0;
    const double b = f.interval.getBeginValue();
    const double end = f.interval.getEndValue();
    const double k = std::clamp((end - x) / (end - b), 0.0, 1.0);
    return e * std::pow(k, e - 1.0) / (b - end);
}

const char* const parametricClass = "ParametricScalarFunction({input=Real,output=Real})";

const ScalarProbeRow scalarRows[] = {
    {parametricClass, "{parameters={period=1.0, maximum=1.0}}", -1.0, 2.0, &parametricDerivative},
    {parametricClass, "{parameters={period=1.0, maximum=1.0, wrapMode=\"clamp\"}}", -1.0, 2.0, &parametricDerivative},
    {parametricClass, "{parameters={period=1.0, maximum=1.0, wrapMode=\"mirroredRepeat\"}}", -1.0, 2.0,
     &parametricDerivative},
    {parametricClass, "{parameters={period=2.0, minimum=-1.0, maximum=3.0, phase=0.25, offset=0.1, repetitions=3}}",
     -1.0, 2.0, &parametricDerivative},
    {parametricClass, "{parameters={period=1.0, minimum=1.0, maximum=2.0, inverse=True}}", 0.0, 1.0,
     &parametricDerivative},
    {parametricClass, "{shape = => 'SinusFunctionShape void, parameters={period=1.0, minimum=-1.0, maximum=1.0}}", -1.0,
     2.0, &parametricDerivative},
    {parametricClass, "{shape = => 'SinusFunctionShape void, parameters={period=1.5, maximum=1.0, wrapMode=\"clamp\"}}",
     -1.0, 2.0, &parametricDerivative},
    {parametricClass,
     "{shape = => 'SinusFunctionShape void, parameters={period=1.0, maximum=2.0, wrapMode=\"mirroredRepeat\"}}", -1.0,
     2.0, &parametricDerivative},
    {"ColorLevelFunction", "{}", 0.0, 1.0, nullptr},
    {"ColorLevelFunction", "{inputBlack=0.2, inputWhite=0.7, inputGamma=2.0, outputBlack=0.1, outputWhite=0.9}", 0.0,
     1.0, nullptr},
    {"ColorLevelFunction", "{inputGamma=0.5}", 0.0, 1.0, nullptr},
    {"ToneBalanceFunction", "{}", 0.0, 1.0, nullptr},
    {"ToneBalanceFunction", "{shadows=0.2, midtones=0.5, highlights=0.9, exponent=2.0}", 0.0, 1.0, nullptr},
    {"FalloffFunction(Real)", "{}", -2.0, 14.0, &falloffDerivative},
    {"FalloffFunction(Real)", "{exponent=1.5, interval={center=5.0, size=6.0, begin=2.0, end=8.0}}", 0.0, 12.0,
     &falloffDerivative},
    {"FalloffFunction(Real)", "{exponent=0.0}", 0.0, 16.0, &falloffDerivative},
};

struct ColorProbeRow
{
    const char* className;
    const char* settings;
};

const ColorProbeRow colorProbeRows[] = {
    {"UniformColorFunction", "{}"},
    {"UniformColorFunction", "{color={red=0.2, green=0.4, blue=0.6, alpha=0.8}}"},
    {"BitoneColorFunction", "{}"},
    {"BitoneColorFunction", "{midPoint=0.25, endColor={red=1., green=0.5, blue=0., alpha=0.5}}"},
    {"BitoneColorFunction", "{midPoint=1.0}"},
    {"BitoneColorFunction", "{quantize=True, steps=4}"},
    {"BitoneColorFunction", "{quantize=True, steps=4, smoothing=0.5}"},
    {"BitoneColorFunction", "{ditherize=0.7}"},
    {"BitoneColorFunction", "{quantize=True, steps=3, ditherize=0.4}"},
    {"TritoneColorFunction", "{}"},
    {"TritoneColorFunction", "{intermediatePosition=0.3, midPoint1=0.3, midPoint2=0.8}"},
    {"TritoneColorFunction", "{intermediatePosition=1.0}"},
    {"TritoneColorFunction", "{quantize=True, steps1=2, steps2=3, intermediatePosition=0.4}"},
    // Exact segment inputs, so that both sides hash the same float.
    {"TritoneColorFunction", "{steps1=2, steps2=3, ditherize=0.5}"},
    {"QuadritoneColorFunction", "{}"},
    {"QuadritoneColorFunction",
     "{quantize=True, steps1=2, steps2=3, steps3=4, intermediatePosition1=0.25, intermediatePosition2=0.5}"},
    {"QuadritoneColorFunction", "{intermediatePosition1=0.5, intermediatePosition2=0.5, ditherize=0.3}"},
};

TEST_F(FunctionShader, EveryStructGeneratesIntoAProgramThatValidates)
{
    FunctionProbeVertex vertex;
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    const auto validate = [&](qix::Object& stage) {
        const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    };
    for (const char* name : {"ConstantFunction({input=Real,output=ColorWithAlpha})", parametricClass,
                             "ColorLevelFunction", "ToneBalanceFunction", "FalloffFunction(Real)"})
    {
        SCOPED_TRACE(name);
        const juce::String plain = juce::String(name).upToFirstOccurrenceOf("(", false, false);
        EXPECT_EQ(registeredSource(plain.toStdString() + ".kglsl"),
                  qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        FunctionProbeScalarStage stage;
        stage.function.set(toolplugintest::makeByName<kavel::Function>(name).get(), true);
        ASSERT_TRUE(stage.function.isSet());
        validate(stage);
    }
    EXPECT_FALSE(registeredSource("ParametricScalarFunctionParameters.kglsl").empty());
    for (const char* name :
         {"UniformColorFunction", "BitoneColorFunction", "TritoneColorFunction", "QuadritoneColorFunction"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"),
                  qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        FunctionProbeColorStage stage;
        stage.gradient.set(toolplugintest::makeByName<kavel::ColorFunction>(name).get(), true);
        ASSERT_TRUE(stage.gradient.isSet());
        validate(stage);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(FunctionShader, TheScalarStructsGiveTheProcessorsValuesAndTheirDerivatives)
{
    for (const ScalarProbeRow& row : scalarRows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.settings);
        const auto f = makeWith<kavel::Function>(row.className, row.settings);
        ASSERT_NE(f.get(), nullptr);
        const std::vector<glm::vec4> pixels = probeScalar(f.get(), row.begin, row.end);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount)) << reports.joinIntoString("\n");
        for (int i = 0; i < pointCount; ++i)
        {
            const double x = row.begin + (row.end - row.begin) * i / 16.0;
            ASSERT_EQ(pixels[i].z, static_cast<float>(x)) << i;
            double y = 0.0;
            ASSERT_TRUE(f->computeScalar(x, y)) << x;
            EXPECT_NEAR(pixels[i].x, y, 1e-4) << "value at " << x;
            if (row.derivative)
            {
                const double d = row.derivative(*f, x);
                EXPECT_NEAR(pixels[i].y, d, 1e-4 * std::max(1.0, std::abs(d))) << "derivative at " << x;
            }
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// A number or a colour: its first component everywhere, flat.
TEST_F(FunctionShader, AConstantGivesItsValueWithADerivativeOfZero)
{
    const char* const constants[][2] = {
        {"ConstantFunction({input=Real,output=Real})", "{value=0.25}"},
        {"ConstantFunction({input=Real,output=ColorWithAlpha})", "{value={red=0.25, green=0.5, blue=0.75, alpha=1.}}"}};
    for (const auto& [className, settings] : constants)
    {
        SCOPED_TRACE(className);
        const auto constant = makeWith<kavel::Function>(className, settings);
        const std::vector<glm::vec4> pixels = probeScalar(constant.get(), -4.0, 4.0);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount)) << reports.joinIntoString("\n");
        for (const glm::vec4& p : pixels)
        {
            EXPECT_NEAR(p.x, 0.25f, 1e-6);
            EXPECT_EQ(p.y, 0.0f);
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(FunctionShader, APeriodBelowTheDialectsEpsilonGivesTheShapeZeroOnTheCard)
{
    const auto f = makeWith<kavel::ParametricScalarFunction>(parametricClass,
                                                             "{parameters={period=0.0005, minimum=2.0, maximum=3.0}}");
    const std::vector<glm::vec4> pixels = probeScalar(f.get(), 0.0, 0.001);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount)) << reports.joinIntoString("\n");
    double y = 0.0;
    ASSERT_TRUE(f->computeScalar(0.00025, y));
    EXPECT_NEAR(y, 2.5, 1e-9) << "the processor computes";
    for (const glm::vec4& p : pixels)
        EXPECT_NEAR(p.x, 2.0, 1e-6) << "the shader's shape input is 0";
    ASSERT_TRUE(toolplugintest::loadText(*f, "{parameters={inverse=True, period=0.0}}"));
    EXPECT_FALSE(f->computeScalar(0.5, y));
    for (const glm::vec4& p : probeScalar(f.get(), 0.0, 1.0))
        EXPECT_NEAR(p.x, 3.0, 1e-6) << "the maximum with inverse";
}

TEST_F(FunctionShader, TheGradientStructsGiveTheProcessorsColoursAtSeedZero)
{
    for (const ColorProbeRow& row : colorProbeRows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.settings);
        const auto f = makeWith<kavel::ColorFunction>(row.className, row.settings);
        ASSERT_NE(f.get(), nullptr);
        const std::vector<glm::vec4> pixels = probeColor(f.get(), 0.0);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount)) << reports.joinIntoString("\n");
        for (int i = 0; i < pointCount; ++i)
        {
            const glm::vec4 c = f->computeColor(i / 16.0);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(pixels[i][k], c[k], 1e-4) << "component " << k << " at " << i / 16.0;
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// Loading refuses a step count below 2; set in code, both sides read it as 2.
TEST_F(FunctionShader, AStepCountOfOneQuantizesInTwoLevelsOnTheCardToo)
{
    const auto bitone = makeWith<kavel::BitoneColorFunction>("BitoneColorFunction", "{quantize=True}");
    bitone->steps.setValue(1);
    const std::vector<glm::vec4> pixels = probeColor(bitone.get(), 0.0);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount)) << reports.joinIntoString("\n");
    for (int i = 0; i < pointCount; ++i)
    {
        const float level = i < 8 ? 0.0f : 1.0f;
        EXPECT_EQ(pixels[i], glm::vec4(level, level, level, 1.0f)) << i;
        EXPECT_EQ(bitone->computeColor(i / 16.0), pixels[i]) << i;
    }
}

TEST_F(FunctionShader, TheSeedMovesOnlyTheDitherAndATritoneAtZeroStartsOnItsIntermediateColour)
{
    const auto plain = makeWith<kavel::ColorFunction>("BitoneColorFunction", "{quantize=True, steps=5}");
    const std::vector<glm::vec4> seedZero = probeColor(plain.get(), 0.0);
    const std::vector<glm::vec4> seedSeven = probeColor(plain.get(), 7.0);
    ASSERT_EQ(seedZero.size(), static_cast<size_t>(pointCount)) << reports.joinIntoString("\n");
    for (int i = 0; i < pointCount; ++i)
        EXPECT_EQ(seedZero[i], seedSeven[i]) << i;

    const auto dithered = makeWith<kavel::ColorFunction>("BitoneColorFunction", "{ditherize=1.0}");
    const std::vector<glm::vec4> a = probeColor(dithered.get(), 0.0);
    const std::vector<glm::vec4> b = probeColor(dithered.get(), 3.0);
    ASSERT_EQ(b.size(), static_cast<size_t>(pointCount));
    int moved = 0;
    for (int i = 1; i < pointCount - 1; ++i)
        moved += a[i] != b[i] ? 1 : 0;
    EXPECT_GT(moved, 0) << "another seed, another dither";

    // At x = p the processor takes the first segment, the card the second:
    // with p = 0 that is the begin colour against the intermediate one.
    const auto tritone = makeWith<kavel::ColorFunction>("TritoneColorFunction", "{intermediatePosition=0.0}");
    const std::vector<glm::vec4> pixels = probeColor(tritone.get(), 0.0);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount));
    EXPECT_EQ(tritone->computeColor(0.0), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(pixels[0].r, 0.5f, 1e-6);
    EXPECT_NEAR(pixels[0].a, 1.0f, 1e-6);
    for (int i = 1; i < pointCount; ++i)
        EXPECT_NEAR(pixels[i].r, tritone->computeColor(i / 16.0).r, 1e-4) << i;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
