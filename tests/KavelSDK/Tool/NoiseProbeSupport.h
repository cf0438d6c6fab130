#pragma once

// A probe of noise functions on a Mesa context: a 16 x 16 float target whose
// pixel (i, j) shows the held noise at the point origin + i axisX + j axisY,
// as compute3D of its first three coordinates, compute4D, compute4DWithOffset
// with offset 2 and compute2D of its first two with layer 1, seed 2 and the
// fourth as the transport.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Tool/NoiseFunction.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace noiseprobe
{
inline constexpr int gridSize = 16;

struct Grid
{
    glm::vec4 origin;
    glm::vec4 axisX;
    glm::vec4 axisY;

    glm::vec4 at(int i, int j) const { return origin + static_cast<float>(i) * axisX + static_cast<float>(j) * axisY; }
};

// Several cells wide on every axis, away from the lattice.
inline const Grid spreadGrid{
    {0.37f, -1.21f, 2.53f, 0.71f}, {0.23f, 0.05f, 0.11f, 0.07f}, {0.03f, 0.29f, -0.13f, 0.17f}};
// The same, a tenth as wide.
inline const Grid narrowGrid{
    {0.37f, -1.21f, 2.53f, 0.71f}, {0.023f, 0.005f, 0.011f, 0.007f}, {0.003f, 0.029f, -0.013f, 0.017f}};

#define NOISE_PROBE_TYPES                                                                                              \
    "\"struct NoiseProbeVertexIn { vec2 position; vec4 color; };\n"                                                    \
    "struct NoiseProbeVertexOut { vec4 position; vec2 uv; };\n\""

class NoiseProbeTypes : public qix::Object
{
    QIX_CLASS(NoiseProbeTypes, Object, .attributes = {{"shaderIncludeNoiseProbeTypes", NOISE_PROBE_TYPES}})
};

// Passes the position on; uv runs over the unit square.
class NoiseProbeVertex : public qix::Object
{
    QIX_CLASS(NoiseProbeVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"NoiseProbeTypes.kglsl\\\"\n"
                              "struct NoiseProbeVertex { NoiseProbeVertexOut kglslMain(NoiseProbeVertexIn v) {\n"
                              "  NoiseProbeVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

class NoiseProbeStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::NoiseFunction> noise;
    graphics::Vector4d origin;
    graphics::Vector4d axisX;
    graphics::Vector4d axisY;

    QIX_CLASS(
        NoiseProbeStage, Object,
        .attributes = {{"shaderSourceCode",
                        "\"#include \\\"NoiseProbeTypes.kglsl\\\"\n"
                        "#include \\\"NoiseFunction.kglsl\\\"\n"
                        "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                        "struct NoiseProbeStage { NoiseFunction noise; vec4 origin; vec4 axisX; vec4 axisY;\n"
                        "  ColorFragmentOutputAttributes kglslMain(NoiseProbeVertexOut v) {\n"
                        "    vec2 cell = floor(v.uv * 16.0);\n"
                        "    vec4 p = origin + cell.x * axisX + cell.y * axisY;\n"
                        "    ColorFragmentOutputAttributes o;\n"
                        "    o.color0 = vec4(noise.compute3D(p.xyz), noise.compute4D(p),\n"
                        "                    noise.compute4DWithOffset(p, 2), noise.compute2D(p.xy, 1, 2, p.w));\n"
                        "    return o; } };\n\""}},
        .members = {{QIX_MEMBER(noise)}, {QIX_MEMBER(origin)}, {QIX_MEMBER(axisX)}, {QIX_MEMBER(axisY)}})
};

// The probe's classes; a test adds its own after them.
class NoiseProbeLibrary : public qix::Library
{
public:
    NoiseProbeLibrary()
    {
        declare<NoiseProbeTypes>();
        declare<NoiseProbeVertex>();
        declare<NoiseProbeStage>();
    }
    juce::String getName() const override { return "NoiseProbe"; }
};

// Each pixel's channel against the reference of its grid point; with a
// range, each value also lies in [-1, 1].
inline void expectChannel(const std::vector<glm::vec4>& pixels, int channel, const Grid& grid,
                          const std::function<float(glm::vec4)>& reference, float tolerance,
                          bool inSignedUnitRange = false)
{
    ASSERT_EQ(pixels.size(), static_cast<size_t>(gridSize * gridSize));
    int mismatches = 0;
    for (int j = 0; j < gridSize; ++j)
        for (int i = 0; i < gridSize; ++i)
        {
            const glm::vec4 p = grid.at(i, j);
            const float actual = pixels[static_cast<size_t>(j * gridSize + i)][channel];
            const float expected = reference(p);
            if (!(std::abs(actual - expected) <= tolerance) && ++mismatches <= 4)
                ADD_FAILURE() << "channel " << channel << " at " << p.x << "," << p.y << "," << p.z << "," << p.w
                              << ": " << actual << " instead of " << expected;
            if (inSignedUnitRange)
                EXPECT_TRUE(actual >= -1.0f && actual <= 1.0f) << actual;
        }
    EXPECT_EQ(mismatches, 0);
}

class NoiseProbeTest : public sdkshadertest::SdkShaderTest
{
protected:
    // The pixels of the noise over the grid, row by row; none when the
    // program could not be made.
    std::vector<glm::vec4> probe(kavel::NoiseFunction* noise, const Grid& grid)
    {
        NoiseProbeVertex vertex;
        NoiseProbeStage stage;
        stage.noise.set(noise, true);
        stage.origin.setVector(grid.origin);
        stage.axisX.setVector(grid.axisX);
        stage.axisY.setVector(grid.axisY);
        return drawFloatTarget(vertex, stage, gridSize, gridSize, {1.0f, 1.0f, 1.0f, 1.0f});
    }
};
} // namespace noiseprobe
