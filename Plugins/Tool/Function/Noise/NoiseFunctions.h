#pragma once

#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Type/Position3d.h>

#include <Plugins/Tool/Function/Noise/CellVoronoiNoiseFunction.kglsl.h>
#include <Plugins/Tool/Function/Noise/ChiseledVoronoiNoiseFunction.kglsl.h>
#include <Plugins/Tool/Function/Noise/CobblestoneVoronoiNoiseFunction.kglsl.h>
#include <Plugins/Tool/Function/Noise/FracturedCellVoronoiNoiseFunction.kglsl.h>
#include <Plugins/Tool/Function/Noise/PerlinNoiseFunction.kglsl.h>
#include <Plugins/Tool/Function/Noise/SimplexNoiseFunction.kglsl.h>
#include <Plugins/Tool/Function/Noise/VoronoiNoiseFunction.kglsl.h>

#include <qix/values/Enumeration.h>
#include <qix/values/Real.h>

namespace kavel
{
// Classic Perlin noise in 3D and 4D, 0 at the lattice points.
class PerlinNoiseFunction : public NoiseFunction
{
public:
    QIX_CLASS(PerlinNoiseFunction, NoiseFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Noise_PerlinNoiseFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Noise/PerlinNoiseFunction.kglsl\""}})
};

// Simplex noise in 3D and 4D.
class SimplexNoiseFunction : public NoiseFunction
{
public:
    QIX_CLASS(SimplexNoiseFunction, NoiseFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Noise_SimplexNoiseFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Noise/SimplexNoiseFunction.kglsl\""}})
};

// How many cells a cellular noise searches for its two nearest points.
class VoronoiNoiseQuality : public qix::Enumeration
{
public:
    enum : int32_t
    {
        noise3DFast = 0,
        noise3DHQ = 1,
        noise4D = 2
    };

    QIX_ENUMERATION(VoronoiNoiseQuality, .elements = {{"noise3DFast", noise3DFast, "3D Noise Fast"},
                                                      {"noise3DHQ", noise3DHQ, "3D Noise HQ"},
                                                      {"noise4D", noise4D, "4D Noise"}})
};

// Cellular noise from the distances to the nearest two of the points jittered
// in the cells about a point; the kinds differ in how they combine the two.
// The animation direction is only used, and only offered, with the 3D
// searches.
class VoronoiNoiseFunction : public NoiseFunction
{
public:
    VoronoiNoiseQuality quality;
    qix::Percentage jitter{1.0};
    Direction3d animationDirection;

    VoronoiNoiseFunction();

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(VoronoiNoiseFunction, NoiseFunction, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Noise_VoronoiNoiseFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Noise/VoronoiNoiseFunction.kglsl\""}},
              .members = {{QIX_MEMBER(quality), .attributes = {{"default", "\"noise3DHQ\""}}},
                          {QIX_MEMBER(jitter), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(animationDirection), .attributes = {{"default", "{theta=0.0, phi=0.0}"}}}})
};

// F2 - F1: the borders between the cells, 0 on them.
class CobblestoneVoronoiNoiseFunction : public VoronoiNoiseFunction
{
public:
    QIX_CLASS(CobblestoneVoronoiNoiseFunction, VoronoiNoiseFunction,
              .attributes = {
                  {"shaderSourceCode", shadersource::ToolFunction_Noise_CobblestoneVoronoiNoiseFunction},
                  {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Noise/CobblestoneVoronoiNoiseFunction.kglsl\""}})
};

// F1 x F2: dark at the feature points.
class ChiseledVoronoiNoiseFunction : public VoronoiNoiseFunction
{
public:
    QIX_CLASS(ChiseledVoronoiNoiseFunction, VoronoiNoiseFunction,
              .attributes = {
                  {"shaderSourceCode", shadersource::ToolFunction_Noise_ChiseledVoronoiNoiseFunction},
                  {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Noise/ChiseledVoronoiNoiseFunction.kglsl\""}})
};

// 1 - F1: bright at the feature points.
class CellVoronoiNoiseFunction : public VoronoiNoiseFunction
{
public:
    QIX_CLASS(CellVoronoiNoiseFunction, VoronoiNoiseFunction,
              .attributes = {
                  {"shaderSourceCode", shadersource::ToolFunction_Noise_CellVoronoiNoiseFunction},
                  {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Noise/CellVoronoiNoiseFunction.kglsl\""}})
};

// 1 - F2: fractured cells.
class FracturedCellVoronoiNoiseFunction : public VoronoiNoiseFunction
{
public:
    QIX_CLASS(FracturedCellVoronoiNoiseFunction, VoronoiNoiseFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Noise_FracturedCellVoronoiNoiseFunction},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Tool/Function/Noise/FracturedCellVoronoiNoiseFunction.kglsl\""}})
};
} // namespace kavel
