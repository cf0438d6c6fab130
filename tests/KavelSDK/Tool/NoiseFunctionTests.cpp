// The noise interface and the processed noise: their declarations, a processed
// noise made while no Perlin noise is declared, and on a real Mesa context the
// interface's default bodies and the processed octave sum over test noises
// whose values are known functions of the point.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/NoiseProbeSupport.h"
#include "KavelSDK/Tool/ProcessedNoiseReference.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Tool/Function/NoiseFunctionParameters.h>
#include <KavelSDK/Tool/NoiseFunction.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <glm/vec4.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
bool loadText(qix::Object& object, const juce::String& text)
{
    qix::ExecutionContext context;
    const qix::StatePtr state = qix::State::parse(context, text, "test");
    return state != nullptr && object.loadFromState(context, *state);
}

using NoiseDeclarations = sdktest::SdkTest;

TEST_F(NoiseDeclarations, TheInterfaceAndTheProcessedNoiseCarryTheirSourcesAndItsMembersInOrder)
{
    struct SourceRow
    {
        const char* className;
        const char* origin;
        const char* declares;
    };
    const SourceRow sources[] = {
        {"NoiseFunction", "KavelSDK/Tool/NoiseFunction.kglsl", "interface NoiseFunction"},
        {"ProcessedNoiseFunction", "KavelSDK/Tool/ProcessedNoiseFunction.kglsl",
         "struct ProcessedNoiseFunction : NoiseFunction"},
    };
    for (const SourceRow& row : sources)
    {
        SCOPED_TRACE(row.className);
        const qix::Class* c = qix::findClass(row.className);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), row.origin);
        EXPECT_TRUE(c->getTextAttribute("shaderSourceCode").contains(row.declares));
    }
    const qix::Class* processed = qix::findClass("ProcessedNoiseFunction");
    sdktest::expectMemberRows(processed,
                              std::vector<sdktest::MemberRow>{{"function", "OwnedPointer(NoiseFunction)"},
                                                              {"scale", "Size3d(PositiveReal)"},
                                                              {"anchor", "Anchor3d"},
                                                              {"seed", "Seed"},
                                                              {"fractalize", "Percentage"},
                                                              {"octaves", "StrictlyPositiveInteger"},
                                                              {"frequencyMultiplier", "Percentage"},
                                                              {"absolute", "Boolean"},
                                                              {"brightness", "SignedPercentage"},
                                                              {"contrast", "SignedPercentage"},
                                                              {"gamma", "SignedPercentage"}},
                              kavel::Element::numElementVariables);
    const sdktest::MemberAttributeRow attributes[] = {
        {"ProcessedNoiseFunction", "function", "default", "=> 'PerlinNoiseFunction void"},
        {"ProcessedNoiseFunction", "scale", "default", "{linked=True}"},
        {"ProcessedNoiseFunction", "anchor", "default", "{x=0.5, y=0.5, z=0.5}"},
        {"ProcessedNoiseFunction", "seed", "default", nullptr},
        {"ProcessedNoiseFunction", "fractalize", "default", "1.0"},
        {"ProcessedNoiseFunction", "octaves", "default", "1"},
        {"ProcessedNoiseFunction", "frequencyMultiplier", "default", "0.5"},
        {"ProcessedNoiseFunction", "absolute", "default", "False"},
        {"ProcessedNoiseFunction", "brightness", "default", "0"},
        {"ProcessedNoiseFunction", "contrast", "default", "0"},
        {"ProcessedNoiseFunction", "gamma", "default", "0"},
    };
    sdktest::expectMemberAttributes(attributes);
}

// Without the tool plug-in no Perlin noise is declared: the member stays
// empty, and the new noise holds the other defaults and checks and saves
// without failing hard.
TEST_F(NoiseDeclarations, WithoutThePerlinNoiseANewProcessedNoiseHoldsNoFunctionAndStillChecksAndSaves)
{
    ASSERT_EQ(qix::findClass("PerlinNoiseFunction"), nullptr);
    qix::Ref<qix::Object> made(qix::findClass("ProcessedNoiseFunction")->createObject());
    auto* processed = dynamic_cast<kavel::ProcessedNoiseFunction*>(made.get());
    ASSERT_NE(processed, nullptr);
    EXPECT_FALSE(processed->function.isSet());
    EXPECT_EQ(processed->scale.getValues(), glm::dvec3(1.0));
    EXPECT_TRUE(processed->scale.linked.getValue());
    EXPECT_EQ(glm::vec3(processed->anchor.getVector()), glm::vec3(0.5f));
    EXPECT_EQ(processed->octaves.getValue(), 1);
    EXPECT_EQ(processed->fractalize.getValue(), 1.0);
    EXPECT_EQ(processed->frequencyMultiplier.getValue(), 0.5);
    EXPECT_FALSE(processed->absolute.getValue());
    for (const qix::SignedPercentage* shaping : {&processed->brightness, &processed->contrast, &processed->gamma})
        EXPECT_EQ(shaping->getValue(), 0.0);
    qix::SuccessStatus status;
    processed->checkValidity(status);
    const qix::StatePtr state = processed->exportToState(false);
    ASSERT_NE(state, nullptr);
    qix::Ref<qix::Object> copy(qix::findClass("ProcessedNoiseFunction")->createObject());
    qix::ExecutionContext context;
    EXPECT_TRUE(copy->loadFromState(context, *state));
    EXPECT_FALSE(dynamic_cast<kavel::ProcessedNoiseFunction*>(copy.get())->function.isSet());
    // The octave sum always has an octave: a count of 0 is refused.
    loadText(*processed, "{octaves=0}");
    EXPECT_EQ(processed->octaves.getValue(), 1);
}

// A noise that knows only 3D: sin(0.3 x - 0.2 y + 0.1 z).
#define NOISE_RAMP_SOURCE                                                                                              \
    "\"#include \\\"NoiseFunction.kglsl\\\"\n"                                                                         \
    "struct NoiseRampProbe : NoiseFunction {\n"                                                                        \
    "  float compute3D(vec3 p) { return sin(0.3 * p.x - 0.2 * p.y + 0.1 * p.z); } };\n\""

float rampOf(glm::vec3 p)
{
    return std::sin(0.3f * p.x - 0.2f * p.y + 0.1f * p.z);
}

class NoiseRampProbe : public kavel::NoiseFunction
{
    QIX_CLASS(NoiseRampProbe, NoiseFunction, .attributes = {{"shaderSourceCode", NOISE_RAMP_SOURCE}})
};

// A noise of one level everywhere.
class NoiseLevelProbe : public kavel::NoiseFunction
{
public:
    qix::SignedPercentage level;

    QIX_CLASS(NoiseLevelProbe, NoiseFunction,
              .attributes = {{"shaderSourceCode", "\"#include \\\"NoiseFunction.kglsl\\\"\n"
                                                  "struct NoiseLevelProbe : NoiseFunction { float level;\n"
                                                  "  float compute3D(vec3 p) { return level; } };\n\""}},
              .members = {{QIX_MEMBER(level)}})
};

// Pixel (i, j) of 16 x 16 shows the noise's fractal sum at uv (i, j) / 16,
// with the parameters' uniforms copied into a plain struct of their type.
class NoiseSumProbeStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::NoiseFunction> noise;
    kavel::NoiseFunctionParameters parameters;

    QIX_CLASS(
        NoiseSumProbeStage, Object,
        .attributes = {{"shaderSourceCode",
                        "\"#include \\\"NoiseProbeTypes.kglsl\\\"\n"
                        "#include \\\"NoiseFunction.kglsl\\\"\n"
                        "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                        "struct NoiseSumProbeStage { NoiseFunction noise; NoiseFunctionParameters parameters;\n"
                        "  ColorFragmentOutputAttributes kglslMain(NoiseProbeVertexOut v) {\n"
                        "    vec2 uv = floor(v.uv * 16.0) / 16.0;\n"
                        "    NoiseFunctionParameters p; p.octaves = parameters.octaves;\n"
                        "    p.fractalize = parameters.fractalize; p.scale = parameters.scale;\n"
                        "    p.offset = parameters.offset; p.frequencyMultiplier = parameters.frequencyMultiplier;\n"
                        "    p.transport = parameters.transport; p.absolute = parameters.absolute;\n"
                        "    p.seed = parameters.seed;\n"
                        "    ColorFragmentOutputAttributes o;\n"
                        "    o.color0 = vec4(noise.computeNormalized2dValue(uv, p), 0.0, 0.0, 1.0);\n"
                        "    return o; } };\n\""}},
        .members = {{QIX_MEMBER(noise)}, {QIX_MEMBER(parameters)}})
};

class NoiseTestLibrary : public noiseprobe::NoiseProbeLibrary
{
public:
    NoiseTestLibrary()
    {
        declare<NoiseRampProbe>();
        declare<NoiseLevelProbe>();
        declare<NoiseSumProbeStage>();
    }
};

using noiseprobe::Grid;
using noiseprobe::gridSize;
using noiseprobe::NoiseProbeStage;
using noiseprobe::NoiseProbeVertex;
using noiseprobe::spreadGrid;

class NoiseShader : public noiseprobe::NoiseProbeTest
{
protected:
    qix::Library* createTestLibrary() override { return new NoiseTestLibrary(); }
};

TEST_F(NoiseShader, TheInterfaceAndTheProcessedNoiseGenerateIntoProgramsThatValidate)
{
    EXPECT_EQ(registeredSource("NoiseFunction.kglsl"),
              qix::findClass("NoiseFunction")->getTextAttribute("shaderSourceCode").toStdString());
    EXPECT_EQ(registeredSource("ProcessedNoiseFunction.kglsl"),
              qix::findClass("ProcessedNoiseFunction")->getTextAttribute("shaderSourceCode").toStdString());
    NoiseProbeVertex vertex;
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    qix::Ref<kavel::ProcessedNoiseFunction> processed(new kavel::ProcessedNoiseFunction());
    processed->function.set(new NoiseRampProbe(), true);
    for (kavel::NoiseFunction* noise : {static_cast<kavel::NoiseFunction*>(new NoiseRampProbe()),
                                        static_cast<kavel::NoiseFunction*>(processed.get())})
    {
        const qix::Ref<kavel::NoiseFunction> held(noise);
        NoiseProbeStage stage;
        stage.noise.set(noise, true);
        const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// Shading a processed noise that holds no function makes no program and
// reports the empty member, without crashing.
TEST_F(NoiseShader, AProcessedNoiseWithoutAFunctionIsNotDrawnAndDoesNotCrash)
{
    ASSERT_EQ(qix::findClass("PerlinNoiseFunction"), nullptr);
    qix::Ref<kavel::ProcessedNoiseFunction> processed(new kavel::ProcessedNoiseFunction());
    ASSERT_FALSE(processed->function.isSet());
    NoiseProbeStage stage;
    stage.noise.set(processed.get(), true);
    EXPECT_TRUE(generate(stage, kglsl::FragmentStage).isEmpty());
    EXPECT_TRUE(reports.joinIntoString("\n").contains("ProcessedNoiseFunction::function"))
        << reports.joinIntoString("\n");
}

TEST_F(NoiseShader, TheDefaultBodiesBuildTheFourDimensionalOffsetAndPlaneFormsOnThreeDimensions)
{
    qix::Ref<kavel::NoiseFunction> ramp(new NoiseRampProbe());
    const auto pixels = probe(ramp.get(), spreadGrid);
    const float tolerance = 2e-4f;
    expectChannel(
        pixels, 0, spreadGrid, [](glm::vec4 p) { return rampOf(glm::vec3(p)); }, tolerance);
    // compute4D: compute3D (x, y + w, z).
    expectChannel(
        pixels, 1, spreadGrid,
        [](glm::vec4 p) {
            return rampOf({p.x, p.y + p.w, p.z});
        },
        tolerance);
    // compute4DWithOffset (p, 2): compute4D with w + 2 x 1664.51.
    expectChannel(
        pixels, 2, spreadGrid,
        [](glm::vec4 p) {
            return rampOf({p.x, p.y + (p.w + 2.0f * 1664.51f), p.z});
        },
        tolerance);
    // compute2D (xy, layer 1, seed 2, transport w): compute3D (x, y,
    // w x 0.2 + 3 x 1664.51).
    expectChannel(
        pixels, 3, spreadGrid,
        [](glm::vec4 p) {
            return rampOf({p.x, p.y, p.w * 0.2f + 3.0f * 1664.51f});
        },
        tolerance);
}

TEST_F(NoiseShader, TheProcessedNoiseFollowsItsOctaveSumInEachEdgeCase)
{
    struct Row
    {
        const char* what;
        const char* settings;
        processednoisereference::Settings reference;
        // Besides the octave sum: the value the case is about.
        std::function<float(glm::vec4)> expected;
    };
    using Settings = processednoisereference::Settings;
    Settings scaled;
    scaled.scale = {2.0f, 0.5f, 1.5f};
    scaled.anchor = {0.25f, -0.5f, 1.0f};
    Settings flat = scaled;
    flat.scale = {0.0f, 0.5f, 1.5f};
    Settings fractal;
    fractal.octaves = 4;
    fractal.fractalize = 1.0f;
    Settings smooth = fractal;
    smooth.fractalize = 0.0f;
    Settings shaped;
    shaped.octaves = 3;
    shaped.seed = 2;
    shaped.absolute = true;
    shaped.brightness = 0.1f;
    shaped.contrast = -0.15f;
    shaped.gamma = 0.4f;
    shaped.frequencyMultiplier = 0.3f;
    const auto rampAt = [](const Settings& s) {
        return [s](glm::vec4 c) {
            const glm::vec3 q = (glm::vec3(c) - s.anchor) / s.scale + s.anchor;
            return rampOf({q.x, q.y + c.w + static_cast<float>(s.seed) * 1664.51f, q.z});
        };
    };
    const Row rows[] = {
        {"one octave and no shaping: the wrapped value at the scaled point",
         "{scale={linked=False, x=2.0, y=0.5, z=1.5}, anchor={x=0.25, y=-0.5, z=1.0}}", scaled, rampAt(scaled)},
        {"a scale side of 0 acts as 0.001",
         "{scale={linked=False, x=0.0, y=0.5, z=1.5}, anchor={x=0.25, y=-0.5, z=1.0}}", flat,
         [&](glm::vec4 c) {
             Settings s = flat;
             s.scale.x = 0.001f;
             return rampAt(s)(c);
         }},
        {"fractalize 1: the later octaves weigh almost fully", "{octaves=4, fractalize=1.0}", fractal, nullptr},
        {"fractalize 0: the later octaves weigh almost nothing", "{octaves=4, fractalize=0.0}", smooth,
         // About the first octave alone.
         [&](glm::vec4 c) {
             Settings s = smooth;
             s.octaves = 1;
             return processednoisereference::processed4D(
                 s,
                 [](glm::vec4 q) {
                     return rampOf({q.x, q.y + q.w, q.z});
                 },
                 c);
         }},
        {"absolute octaves with brightness, contrast and gamma",
         "{octaves=3, seed={value=2}, absolute=True, brightness=0.1, contrast=-0.15, gamma=0.4, "
         "frequencyMultiplier=0.3}",
         shaped, nullptr},
    };
    const Grid& grid = noiseprobe::narrowGrid;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        qix::Ref<kavel::ProcessedNoiseFunction> processed(new kavel::ProcessedNoiseFunction());
        ASSERT_TRUE(loadText(*processed, row.settings));
        processed->function.set(new NoiseRampProbe(), true);
        const Settings s = row.reference;
        const auto reference4D = [s](glm::vec4 c) {
            return processednoisereference::processed4D(
                s,
                [](glm::vec4 q) {
                    return rampOf({q.x, q.y + q.w, q.z});
                },
                c);
        };
        const auto pixels = probe(processed.get(), grid);
        expectChannel(
            pixels, 0, grid, [&](glm::vec4 p) { return reference4D(glm::vec4(glm::vec3(p), 1.0f)); }, 2e-4f);
        expectChannel(pixels, 1, grid, reference4D, 2e-4f);
        if (row.expected)
            expectChannel(pixels, 1, grid, row.expected, 2e-3f);
    }
    // The weights behind the two fractalize cases.
    EXPECT_NEAR(processednoisereference::octaveWeight(2, 4, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(processednoisereference::octaveWeight(2, 4, 0.0f), 0.0f, 1e-3f);
}

TEST_F(NoiseShader, TheFractalSumMapsToZeroOneUnlessItIsAbsolute)
{
    struct Row
    {
        const char* settings;
        float level;
        float expected;
    };
    const Row rows[] = {
        {"{absolute=False}", -1.0f, 0.0f},
        {"{absolute=False}", 1.0f, 1.0f},
        {"{absolute=False}", 0.5f, 0.75f},
        {"{absolute=True}", -0.5f, 0.5f},
        {"{absolute=True, octaves=3, fractalize=0.5}", -0.5f,
         // The weights enter twice: the raw average is level x sum(w^2) / sum(w).
         [] {
             float sw = 0.0f, sww = 0.0f;
             for (int i = 0; i < 3; ++i)
             {
                 const float w = processednoisereference::octaveWeight(i, 3, 0.5f);
                 sw += w;
                 sww += w * w;
             }
             return 0.5f * sww / sw;
         }()},
    };
    NoiseProbeVertex vertex;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(juce::String(row.settings) + " " + juce::String(row.level));
        auto* level = new NoiseLevelProbe();
        level->level.setValue(row.level);
        NoiseSumProbeStage stage;
        stage.noise.set(level, true);
        ASSERT_TRUE(loadText(stage.parameters, row.settings));
        const auto pixels = drawFloatTarget(vertex, stage, gridSize, gridSize, {1.0f, 1.0f, 1.0f, 1.0f});
        ASSERT_EQ(pixels.size(), static_cast<size_t>(gridSize * gridSize));
        for (const glm::vec4& pixel : pixels)
            EXPECT_NEAR(pixel.x, row.expected, 1e-5f);
    }
    // Over the ramp, against the sum on the processor, with scale, offset,
    // seed, transport and octaves.
    NoiseSumProbeStage stage;
    stage.noise.set(new NoiseRampProbe(), true);
    ASSERT_TRUE(loadText(stage.parameters, "{scale={linked=False, width=0.3, height=0.2}, offset={x=0.25, y=0.75}, "
                                           "seed={value=1}, octaves=3, fractalize=0.6, frequencyMultiplier=0.4}"));
    stage.parameters.transport.position.setValue(1.5);
    processednoisereference::Parameters p;
    p.scale = {0.3f, 0.2f};
    p.offset = {0.25f, 0.75f};
    p.seed = 1;
    p.octaves = 3;
    p.fractalize = 0.6f;
    p.frequencyMultiplier = 0.4f;
    p.transport = 1.5f;
    const auto pixels = drawFloatTarget(vertex, stage, gridSize, gridSize, {1.0f, 1.0f, 1.0f, 1.0f});
    ASSERT_EQ(pixels.size(), static_cast<size_t>(gridSize * gridSize));
    for (int j = 0; j < gridSize; ++j)
        for (int i = 0; i < gridSize; ++i)
        {
            const glm::vec2 uv(static_cast<float>(i) / 16.0f, static_cast<float>(j) / 16.0f);
            EXPECT_NEAR(pixels[static_cast<size_t>(j * gridSize + i)].x,
                        processednoisereference::normalized2d(p, &rampOf, uv), 2e-4f)
                << i << "," << j;
        }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
