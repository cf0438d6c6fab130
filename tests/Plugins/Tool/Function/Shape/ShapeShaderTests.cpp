// The shapes' dialect structs on a real Mesa context: each compiles into a
// program that glslangValidator accepts, and a probe stage that evaluates a
// shape at 17 points of [0, 1] gives, within single precision, the values
// of the shape's double-precision evaluate and the derivatives of its
// formulas.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Tool/Function/Shape/BasicFunctionShapes.h>
#include <Plugins/Tool/Function/Shape/EasingFunctionShapes.h>
#include <Plugins/Tool/Function/Shape/NoiseFunctionShapes.h>

#include <graphics/PixelBuffer.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <glm/vec4.hpp>

#include <algorithm>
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
// The dialect's forward-difference step.
constexpr double epsilon = 0.001;

#define SHAPE_PROBE_TYPES                                                                                              \
    "\"struct ShapeProbeVertexIn { vec2 position; vec4 color; };\n"                                                    \
    "struct ShapeProbeVertexOut { vec4 position; vec2 uv; };\n\""

class ShapeProbeTypes : public qix::Object
{
    QIX_CLASS(ShapeProbeTypes, Object, .attributes = {{"shaderIncludeShapeProbeTypes", SHAPE_PROBE_TYPES}})
};

// Passes the position on; uv runs over the unit square.
class ShapeProbeVertex : public qix::Object
{
    QIX_CLASS(ShapeProbeVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ShapeProbeTypes.kglsl\\\"\n"
                              "struct ShapeProbeVertex { ShapeProbeVertexOut kglslMain(ShapeProbeVertexIn v) {\n"
                              "  ShapeProbeVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// Pixel i of a row of 17 shows the shape's value and derivative at i / 16.
class ShapeProbeStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::FunctionShape> shape;

    QIX_CLASS(ShapeProbeStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ShapeProbeTypes.kglsl\\\"\n"
                              "#include \\\"FunctionShape.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct ShapeProbeStage { FunctionShape shape;\n"
                              "  ColorFragmentOutputAttributes kglslMain(ShapeProbeVertexOut v) {\n"
                              "    float x = floor(v.uv.x * 17.0) / 16.0;\n"
                              "    float y; float d; shape.computeValueAndDerivative(x, y, d);\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = vec4(y, d, x, 1.0);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(shape)}})
};

class ShapeProbeLibrary : public qix::Library
{
public:
    ShapeProbeLibrary()
    {
        declare<ShapeProbeTypes>();
        declare<ShapeProbeVertex>();
        declare<ShapeProbeStage>();
    }
    juce::String getName() const override { return "ShapeProbe"; }
};

// The SDK's modules and the tool plug-in on a Mesa context.
class ShapeShader : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new ShapeProbeLibrary(); }

    void addLibraries() override
    {
        SdkShaderTest::addLibraries();
        toolplugintest::addToolPlugin(qix::TopLevelLibrary::getInstance());
    }

    // The probe's row for the shape: (value, derivative, x, 1) per point.
    std::vector<glm::vec4> probe(kavel::FunctionShape* shape)
    {
        ShapeProbeVertex vertex;
        ShapeProbeStage stage;
        stage.shape.set(shape, true);
        return drawFloatTarget(vertex, stage, pointCount, 1, {1.0f, 1.0f, 1.0f, 1.0f});
    }
};

// A shape made by class name with its settings, the derivative its formulas
// give at x (y the value there), and the tolerances of the comparison.
struct ShapeProbeRow
{
    const char* className;
    const char* settings;
    std::function<double(const kavel::FunctionShape&, double x, double y)> derivative;
    double valueTolerance;
    double derivativeTolerance;
};

double read(const kavel::FunctionShape& shape, const char* member)
{
    const auto* number = dynamic_cast<const qix::Number*>(shape.getVariableByName(member));
    return number != nullptr ? number->getNumericValue() : std::nan("");
}

// |v|^e, or 0 below 1e-6: the superformula struct's own guard.
double robustAbsPow(double v, double e)
{
    return std::abs(v) < 1e-6 ? 0.0 : std::pow(std::abs(v), e);
}

double superFormulaDerivative(const kavel::FunctionShape& shape, double x)
{
    const double a = read(shape, "a"), b = read(shape, "b"), n1 = read(shape, "n1"), n2 = read(shape, "n2"),
                 n3 = read(shape, "n3");
    const double theta = std::numbers::pi * x;
    const double ca = std::cos(theta) / a, sb = std::sin(theta) / b;
    const double s = std::pow(std::abs(ca), n2) + std::pow(std::abs(sb), n3);
    const double ds = n2 * robustAbsPow(ca, n2 - 1.0) * (-std::sin(theta) * std::numbers::pi / a)
                      + n3 * robustAbsPow(sb, n3 - 1.0) * (std::cos(theta) * std::numbers::pi / b);
    return -std::pow(s, -1.0 / n1 - 1.0) * ds / n1;
}

double forwardDifference(const kavel::FunctionShape& shape, double x, double y)
{
    return (shape.evaluate(x + epsilon) - y) / epsilon;
}

const ShapeProbeRow analyticRows[] = {
    {"LinearRampFunctionShape", "{}", [](const auto&, double, double) { return 1.0; }, 1e-4, 1e-4},
    {"SinusFunctionShape", "{}",
     [](const auto&, double x, double) { return std::sin(2.0 * std::numbers::pi * x) * std::numbers::pi; }, 1e-4, 1e-4},
    {"SquareFunctionShape", "{}", [](const auto&, double, double) { return 0.0; }, 1e-4, 1e-4},
    {"TriangleFunctionShape", "{}", [](const auto&, double x, double) { return x < 0.5 ? 2.0 : -2.0; }, 1e-4, 1e-4},
    {"SigmoidFunctionShape", "{}",
     [](const auto& s, double, double y) { return read(s, "scaledSmoothing") * y * (1.0 - y) / read(s, "valueRange"); },
     2e-3, 1e-4},
    {"SigmoidFunctionShape", "{smoothing=0.9}",
     [](const auto& s, double, double y) { return read(s, "scaledSmoothing") * y * (1.0 - y) / read(s, "valueRange"); },
     2e-3, 1e-4},
    // A gamma above 1, so that the derivative's power of x stays defined at 0.
    {"BrightnessContrastGammaFunctionShape", "{brightness=0.1, contrast=0.2, gamma=0.2}",
     [](const auto& s, double x, double) {
         const double g = read(s, "scaledGamma");
         return read(s, "scaledContrast") * g * std::pow(x, g - 1.0);
     },
     1e-4, 1e-4},
    {"SuperFormulaFunctionShape", "{}", [](const auto& s, double x, double) { return superFormulaDerivative(s, x); },
     1e-4, 1e-4},
    {"SuperFormulaFunctionShape", "{a=1.5, b=0.8, n1=2.0, n2=3.0, n3=2.5}",
     [](const auto& s, double x, double) { return superFormulaDerivative(s, x); }, 1e-4, 1e-4},
};

// Each easing shape with its tolerances; its derivative is the forward
// difference with the dialect's step.
struct EasingProbeRow
{
    const char* className;
    double valueTolerance;
    double derivativeTolerance;
};

const EasingProbeRow easingRows[] = {{"SineFunctionShape", 1e-4, 1e-3},    {"QuadFunctionShape", 1e-4, 1e-3},
                                     {"CubicFunctionShape", 1e-4, 1e-3},   {"QuartFunctionShape", 1e-4, 1e-3},
                                     {"QuintFunctionShape", 1e-4, 1e-3},   {"ExpoFunctionShape", 2e-3, 1e-3},
                                     {"CircFunctionShape", 1e-4, 1e-3},    {"BackFunctionShape", 1e-4, 1e-3},
                                     {"ElasticFunctionShape", 2e-3, 1e-3}, {"BounceFunctionShape", 1e-4, 1e-3}};

const char* const easingSettings[] = {"{easeIn=True, easeOut=True}", "{easeIn=True, easeOut=False}",
                                      "{easeIn=False, easeOut=True}", "{easeIn=False, easeOut=False}"};

// The probe's row against the CPU: values, derivatives and the x of each point.
void expectProbe(const std::vector<glm::vec4>& pixels, const kavel::FunctionShape& shape,
                 const std::function<double(double x, double y)>& derivative, double valueTolerance,
                 double derivativeTolerance)
{
    ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i)
    {
        const double x = i / 16.0;
        const double y = shape.evaluate(x);
        ASSERT_EQ(pixels[i].z, static_cast<float>(x)) << i;
        EXPECT_NEAR(pixels[i].x, y, valueTolerance) << "value at " << x;
        const double d = derivative(x, y);
        // A step past the end of a curve defined only up to 1 is undefined
        // on both sides.
        if (std::isnan(d))
            EXPECT_TRUE(std::isnan(pixels[i].y)) << "derivative at " << x << ": " << pixels[i].y;
        else
            EXPECT_NEAR(pixels[i].y, d, derivativeTolerance * std::max(1.0, std::abs(d))) << "derivative at " << x;
    }
}

TEST_F(ShapeShader, EveryStructGeneratesIntoAProgramThatValidates)
{
    const char* const names[] = {
        "LinearRampFunctionShape",   "SinusFunctionShape",   "SquareFunctionShape",
        "TriangleFunctionShape",     "SigmoidFunctionShape", "BrightnessContrastGammaFunctionShape",
        "SuperFormulaFunctionShape", "SineFunctionShape",    "QuadFunctionShape",
        "CubicFunctionShape",        "QuartFunctionShape",   "QuintFunctionShape",
        "ExpoFunctionShape",         "CircFunctionShape",    "BackFunctionShape",
        "ElasticFunctionShape",      "BounceFunctionShape"};
    ShapeProbeVertex vertex;
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"),
                  qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        ShapeProbeStage stage;
        stage.shape.set(toolplugintest::makeByName<kavel::FunctionShape>(name).get(), true);
        ASSERT_TRUE(stage.shape.isSet());
        const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(ShapeShader, TheAnalyticStructsGiveTheValuesAndDerivativesOfTheirFormulas)
{
    for (const ShapeProbeRow& row : analyticRows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.settings);
        const auto shape = toolplugintest::makeByName<kavel::FunctionShape>(row.className);
        ASSERT_NE(shape.get(), nullptr);
        ASSERT_TRUE(toolplugintest::loadText(*shape, row.settings));
        const std::vector<glm::vec4> pixels = probe(shape.get());
        expectProbe(
            pixels, *shape, [&](double x, double y) { return row.derivative(*shape, x, y); }, row.valueTolerance,
            row.derivativeTolerance);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(ShapeShader, TheSuperFormulaDropsATermBelowOneMillionthOnTheCard)
{
    // At θ = π/2 the cosine is a rounding error: its term and its share of
    // the derivative are left out, so the slope there is that of the sine
    // term alone, 0, where the plain sum would give π.
    const auto shape = toolplugintest::makeByName<kavel::FunctionShape>("SuperFormulaFunctionShape");
    ASSERT_NE(shape.get(), nullptr);
    const std::vector<glm::vec4> pixels = probe(shape.get());
    ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount));
    EXPECT_NEAR(pixels[8].x, 1.0, 1e-6);
    EXPECT_NEAR(pixels[8].y, 0.0, 1e-4);
    EXPECT_NEAR(superFormulaDerivative(*shape, 0.5), 0.0, 1e-9);
    // Both ends keep the cosine and drop the sine.
    EXPECT_NEAR(pixels[0].x, 1.0, 1e-6);
    EXPECT_NEAR(pixels[16].x, 1.0, 1e-6);
}

TEST_F(ShapeShader, TheEasingStructsFollowTheirFlagsAsTheCpuDoes)
{
    for (const EasingProbeRow& row : easingRows)
        for (const char* settings : easingSettings)
        {
            SCOPED_TRACE(juce::String(row.className) + " " + settings);
            const auto shape = toolplugintest::makeByName<kavel::EasingFunctionShape>(row.className);
            ASSERT_NE(shape.get(), nullptr);
            ASSERT_TRUE(toolplugintest::loadText(*shape, settings));
            const bool eased = shape->easeIn.getValue() || shape->easeOut.getValue();
            const std::vector<glm::vec4> pixels = probe(shape.get());
            expectProbe(
                pixels, *shape, [&](double x, double y) { return eased ? forwardDifference(*shape, x, y) : 1.0; },
                row.valueTolerance, row.derivativeTolerance);
        }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// The noise shapes have no struct of their own: the buffer shape's struct
// reads their samples from the texture made on this, the drawing, thread.
// The sampler filters without anisotropy, which llvmpipe would apply even to
// a nearest filter. Each point reads the texel it falls in or filters it with
// a neighbour, so it lies among the samples one texel step around it, as the
// CPU's line between two samples does; the repeated wrap takes 1 to the
// first sample.
TEST_F(ShapeShader, TheNoiseShapesSamplesReadBackThroughTheBufferShapeStruct)
{
    for (const char* settings : {"WhiteNoiseFunctionShape {seed={value=5}}",
                                 "NoiseFunctionShape {seed={value=2}, frequency=4.0, contrast=0.3}",
                                 "NoiseFunctionShape {type=\"perlinNoise\", seed={value=9}}"})
    {
        SCOPED_TRACE(settings);
        const juce::String text(settings);
        const auto shape =
            toolplugintest::makeByName<kavel::BufferFunctionShape>(text.upToFirstOccurrenceOf(" ", false, false));
        ASSERT_NE(shape.get(), nullptr);
        ASSERT_TRUE(toolplugintest::loadText(*shape, text.fromFirstOccurrenceOf(" ", false, false)));
        shape->refreshBuffer();
        const qix::Float32Buffer& samples = shape->getShapeValues();
        ASSERT_EQ(samples.getNumElements(), 1024u);
        qix::Float32Buffer uploaded;
        for (size_t k = 0; k < samples.getNumElements(); ++k)
            uploaded.append(samples[k]);
        qix::Ref<graphics::Pixel1dBuffer> texture = context->createFloat32Pixel1dBuffer({&uploaded}, false);
        ASSERT_NE(texture.get(), nullptr);
        shape->shapeSampler.samplingParameters.anisotropy.setValue(1, false);
        shape->shapeSampler.setPixelBuffer(texture.get(), false);

        ShapeProbeVertex vertex;
        ShapeProbeStage stage;
        stage.shape.set(shape.get(), true);
        const std::vector<glm::vec4> pixels = drawFloatTarget(vertex, stage, pointCount, 1, {1.0f, 1.0f, 1.0f, 1.0f});
        ASSERT_EQ(pixels.size(), static_cast<size_t>(pointCount)) << reports.joinIntoString("\n");
        for (int i = 0; i < pointCount; ++i)
        {
            const double x = i / 16.0;
            const int k = std::min(i * 64, 1024);
            float lowest = 1.0f, highest = 0.0f;
            for (int j = k - 1; j <= k + 1; ++j)
            {
                const float v = samples[static_cast<size_t>((j + 1024) % 1024)];
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
            EXPECT_GE(pixels[i].x, lowest - 1e-5f) << "at " << x;
            EXPECT_LE(pixels[i].x, highest + 1e-5f) << "at " << x;
            if (i < pointCount - 1)
            {
                const double y = shape->evaluate(x);
                EXPECT_LE(std::abs(pixels[i].x - y), highest - lowest + 1e-5) << "one texel step of the CPU at " << x;
            }
        }
        shape->shapeSampler.setPixelBuffer(nullptr, false);
        context->releasePixel1dBuffer(texture.get());
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
