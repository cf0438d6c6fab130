// The noises' dialect structs on a real Mesa context: each compiles into a
// program that glslangValidator accepts, and a probe that evaluates a noise in
// 3D and 4D over a 16 x 16 grid of points gives the values of the noise
// written again on the processor.

#include "KavelSDK/Tool/NoiseProbeSupport.h"
#include "KavelSDK/Tool/ProcessedNoiseReference.h"
#include "Plugins/Tool/Function/Noise/NoiseReference.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Tool/NoiseFunction.h>

#include <Plugins/Tool/Function/Noise/NoiseFunctions.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <glm/vec4.hpp>

#include <algorithm>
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
using noiseprobe::Grid;
using noiseprobe::gridSize;
using noiseprobe::spreadGrid;

// The SDK's modules and the tool plug-in on a Mesa context.
class NoiseShader : public noiseprobe::NoiseProbeTest
{
protected:
    qix::Library* createTestLibrary() override { return new noiseprobe::NoiseProbeLibrary(); }

    void addLibraries() override
    {
        SdkShaderTest::addLibraries();
        toolplugintest::addToolPlugin(qix::TopLevelLibrary::getInstance());
    }

    static qix::Ref<kavel::NoiseFunction> make(const char* className, const char* settings)
    {
        auto noise = toolplugintest::makeByName<kavel::NoiseFunction>(className);
        if (noise.get() != nullptr)
            EXPECT_TRUE(toolplugintest::loadText(*noise, settings)) << settings;
        return noise;
    }
};

// compute3D and compute4D over the grid against their references, each value
// in [-1, 1].
void expectGrid(const std::vector<glm::vec4>& pixels, const Grid& grid,
                const std::function<float(glm::vec3)>& reference3D, const std::function<float(glm::vec4)>& reference4D,
                float tolerance)
{
    noiseprobe::expectChannel(
        pixels, 0, grid, [&](glm::vec4 p) { return reference3D(glm::vec3(p)); }, tolerance, true);
    noiseprobe::expectChannel(pixels, 1, grid, reference4D, tolerance, true);
}

const char* const concreteNoises[] = {
    "PerlinNoiseFunction",          "SimplexNoiseFunction",     "CobblestoneVoronoiNoiseFunction",
    "ChiseledVoronoiNoiseFunction", "CellVoronoiNoiseFunction", "FracturedCellVoronoiNoiseFunction"};

TEST_F(NoiseShader, EveryStructGeneratesIntoAProgramThatValidates)
{
    noiseprobe::NoiseProbeVertex vertex;
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    for (const char* name : {"VoronoiNoiseFunction"})
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"),
                  qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
    for (const char* name : concreteNoises)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"),
                  qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        for (const char* quality : {"\"noise3DFast\"", "\"noise4D\""})
        {
            noiseprobe::NoiseProbeStage stage;
            stage.noise.set(make(name, (juce::String("{quality=") + quality + "}").toRawUTF8()).get(), true);
            ASSERT_TRUE(stage.noise.isSet());
            const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
            ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
            const auto validation =
                glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
            EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// A noise by class name and settings, with its reference in 3D and 4D.
struct NoiseRow
{
    const char* className;
    const char* settings;
    std::function<float(glm::vec3)> reference3D;
    std::function<float(glm::vec4)> reference4D;
};

using Combine = float (*)(glm::vec2);

float cobblestone(glm::vec2 f)
{
    return f.y - f.x;
}
float chiseled(glm::vec2 f)
{
    return f.x * f.y;
}
float cell(glm::vec2 f)
{
    return 1.0f - f.x;
}
float fracturedCell(glm::vec2 f)
{
    return 1.0f - f.y;
}

float toValue(float combined)
{
    return std::clamp(combined, 0.0f, 1.0f) * 2.0f - 1.0f;
}

// The direction of theta 0.6 and phi 1.1 as the direction type turns it into
// a vector.
glm::vec3 tiltedDirection()
{
    return kavel::Direction3d(0.6, 1.1).toVector();
}

// The four Voronoi kinds in the three qualities, with a jitter and a
// direction off their defaults.
std::vector<NoiseRow> voronoiRows()
{
    struct Kind
    {
        const char* className;
        Combine combine;
    };
    const Kind kinds[] = {{"CobblestoneVoronoiNoiseFunction", &cobblestone},
                          {"ChiseledVoronoiNoiseFunction", &chiseled},
                          {"CellVoronoiNoiseFunction", &cell},
                          {"FracturedCellVoronoiNoiseFunction", &fracturedCell}};
    std::vector<NoiseRow> rows;
    const float jitter = 0.9f;
    for (const Kind& kind : kinds)
    {
        const Combine combine = kind.combine;
        const glm::vec3 direction = tiltedDirection();
        auto fast = [=](glm::vec3 p) { return toValue(combine(noisereference::voronoi3DLR(p, jitter * 0.8f))); };
        auto high = [=](glm::vec3 p) { return toValue(combine(noisereference::voronoi3DHR(p, jitter))); };
        rows.push_back({kind.className,
                        "{quality=\"noise3DFast\", jitter=0.9, animationDirection={theta=0.6, phi=1.1}}", fast,
                        [=](glm::vec4 p) { return fast(glm::vec3(p) + p.w * direction); }});
        rows.push_back({kind.className, "{quality=\"noise3DHQ\", jitter=0.9, animationDirection={theta=0.6, phi=1.1}}",
                        high, [=](glm::vec4 p) { return high(glm::vec3(p) + p.w * direction); }});
        rows.push_back({kind.className, "{quality=\"noise4D\", jitter=0.9}", high,
                        [=](glm::vec4 p) { return toValue(combine(noisereference::voronoi4D(p, jitter))); }});
    }
    return rows;
}

TEST_F(NoiseShader, EachNoiseMatchesItsReferenceOverAGridIn3DAnd4D)
{
    std::vector<NoiseRow> rows = {
        {"PerlinNoiseFunction", "{}", &noisereference::perlin3, &noisereference::perlin4},
        {"SimplexNoiseFunction", "{}", &noisereference::simplex3, &noisereference::simplex4},
    };
    for (NoiseRow& row : voronoiRows())
        rows.push_back(std::move(row));
    for (const NoiseRow& row : rows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.settings);
        const auto noise = make(row.className, row.settings);
        ASSERT_NE(noise.get(), nullptr);
        expectGrid(probe(noise.get(), spreadGrid), spreadGrid, row.reference3D, row.reference4D, 1e-4f);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(NoiseShader, PerlinNoiseIsZeroAtTheLatticePointsIn3DAnd4D)
{
    const Grid lattice{{-3.0f, -2.0f, 5.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 2.0f}};
    const auto noise = make("PerlinNoiseFunction", "{}");
    const auto zero3D = [](glm::vec3) { return 0.0f; };
    const auto zero4D = [](glm::vec4) { return 0.0f; };
    expectGrid(probe(noise.get(), lattice), lattice, zero3D, zero4D, 1e-6f);
}

// With no jitter the feature points form a grid: cell noise is 1 on them,
// and the 4D search's squared distances give another value off them than the
// 3D searches' distances.
TEST_F(NoiseShader, WithoutJitterTheFeaturePointsAreTheCellCentresOrTheLatticeCorners)
{
    struct Row
    {
        const char* quality;
        // Where the feature points lie: the lattice plus this.
        float pointOffset;
        // Cell noise a quarter cell along x from a feature point.
        float quarterAway;
    };
    const Row rows[] = {{"noise3DFast", 0.0f, 0.5f}, {"noise3DHQ", 0.5f, 0.5f}, {"noise4D", 0.5f, 0.875f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.quality);
        const auto noise =
            make("CellVoronoiNoiseFunction", (juce::String("{quality=\"") + row.quality
                                              + "\", jitter=0.0, animationDirection={theta=0.0, phi=0.0}}")
                                                 .toRawUTF8());
        const float o = row.pointOffset;
        const bool in4D = std::string(row.quality) == "noise4D";
        // Feature points, in 4D with w at a centre too; the 3D qualities
        // take w 0, so that the direction moves nothing.
        const Grid points{
            {-2.0f + o, 1.0f + o, 3.0f + o, in4D ? o : 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}};
        const auto values = probe(noise.get(), points);
        ASSERT_EQ(values.size(), static_cast<size_t>(gridSize * gridSize));
        for (size_t k = 0; k < values.size(); ++k)
        {
            if (!in4D)
                EXPECT_NEAR(values[k].x, 1.0f, 1e-5f) << k;
            EXPECT_NEAR(values[k].y, 1.0f, 1e-5f) << k;
        }
        const Grid quarter{points.origin + glm::vec4(0.25f, 0.0f, 0.0f, 0.0f), points.axisX, points.axisY};
        const auto away = probe(noise.get(), quarter);
        ASSERT_EQ(away.size(), values.size());
        for (size_t k = 0; k < away.size(); ++k)
            EXPECT_NEAR(away[k].y, row.quarterAway, 1e-5f) << k;
    }
}

TEST_F(NoiseShader, TheThreeDimensionalQualitiesMoveThePatternAlongTheAnimationDirection)
{
    const glm::vec3 direction = tiltedDirection();
    for (const char* quality : {"noise3DFast", "noise3DHQ"})
    {
        SCOPED_TRACE(quality);
        const auto noise =
            make("CobblestoneVoronoiNoiseFunction",
                 (juce::String("{quality=\"") + quality + "\", animationDirection={theta=0.6, phi=1.1}}").toRawUTF8());
        const float w = 1.75f;
        const Grid moved{spreadGrid.origin + glm::vec4(w * direction, -w), spreadGrid.axisX, spreadGrid.axisY};
        const auto base = probe(noise.get(), spreadGrid);
        const auto shifted = probe(noise.get(), moved);
        ASSERT_EQ(base.size(), shifted.size());
        for (size_t k = 0; k < base.size(); ++k)
            EXPECT_NEAR(base[k].y, shifted[k].y, 1e-4f) << k;
    }
}

TEST_F(NoiseShader, CobblestoneNoiseIsMinusOneWhereTheTwoNearestPointsAreAsNear)
{
    // On the face x = 1 between two cell centres, with no jitter.
    const auto noise = make("CobblestoneVoronoiNoiseFunction", "{quality=\"noise3DHQ\", jitter=0.0}");
    const Grid face{{1.0f, 0.3f, 2.3f, 0.0f}, {0.0f, 0.0f, 0.025f, 0.0f}, {0.0f, 0.025f, 0.0f, 0.0f}};
    const auto values = probe(noise.get(), face);
    ASSERT_EQ(values.size(), static_cast<size_t>(gridSize * gridSize));
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR(values[k].x, -1.0f, 1e-5f) << k;
}

// The processed noise over a Perlin noise, with octaves, a scale with a zero
// side and its brightness, contrast and gamma, against the octave sum of the
// Perlin reference.
TEST_F(NoiseShader, AProcessedPerlinNoiseMatchesTheOctaveSumOfItsReference)
{
    struct Row
    {
        const char* settings;
        processednoisereference::Settings reference;
    };
    processednoisereference::Settings octaves;
    octaves.octaves = 4;
    octaves.fractalize = 0.7f;
    octaves.scale = {2.0f, 0.5f, 1.5f};
    octaves.seed = 3;
    processednoisereference::Settings shaped;
    shaped.scale = {1.0f, 0.0f, 1.0f};
    shaped.absolute = true;
    shaped.octaves = 2;
    shaped.brightness = 0.1f;
    shaped.contrast = -0.2f;
    shaped.gamma = 0.3f;
    const Row rows[] = {
        {"{}", {}},
        {"{octaves=4, fractalize=0.7, scale={linked=False, x=2.0, y=0.5, z=1.5}, seed={value=3}}", octaves},
        {"{scale={linked=False, x=1.0, y=0.0, z=1.0}, absolute=True, octaves=2, brightness=0.1, contrast=-0.2, "
         "gamma=0.3}",
         shaped},
    };
    const Grid& grid = noiseprobe::narrowGrid;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.settings);
        qix::Ref<kavel::ProcessedNoiseFunction> processed(new kavel::ProcessedNoiseFunction());
        ASSERT_TRUE(processed->function.isSet());
        ASSERT_TRUE(toolplugintest::loadText(*processed, row.settings));
        const processednoisereference::Settings s = row.reference;
        const auto reference4D = [s](glm::vec4 p) {
            return processednoisereference::processed4D(s, &noisereference::perlin4, p);
        };
        const auto reference3D = [reference4D](glm::vec3 p) { return reference4D(glm::vec4(p, 1.0f)); };
        expectGrid(probe(processed.get(), grid), grid, reference3D, reference4D, 1e-4f);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
