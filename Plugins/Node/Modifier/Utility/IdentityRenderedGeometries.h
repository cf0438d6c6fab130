#pragma once

#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>
#include <Plugins/Node/Modifier/Utility/IdentityLinesRenderedGeometryShader.kglsl.h>
#include <Plugins/Node/Modifier/Utility/IdentityPointsRenderedGeometryShader.kglsl.h>
#include <Plugins/Node/Modifier/Utility/IdentityTrianglesRenderedGeometryShader.kglsl.h>

#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>

#include <graphics/ShaderSourceCode.h>

namespace kavel
{
// The pass-through geometry stages of the identity recordings: each input
// primitive emitted unchanged, as the common 18-float record.
class IdentityPointsRenderedGeometryShader : public graphics::GeometryShader
{
    QIX_CLASS(IdentityPointsRenderedGeometryShader, GeometryShader,
              .attributes = {
                  {"inputGeometryType", "\"points\""},
                  {"outputGeometryType", "\"points\""},
                  {"shaderSourceCode", shadersource::NodeModifier_Utility_IdentityPointsRenderedGeometryShader},
                  {"shaderSourceCodeOrigin",
                   "\"Plugins/Node/Modifier/Utility/IdentityPointsRenderedGeometryShader.kglsl\""}})
};

class IdentityLinesRenderedGeometryShader : public graphics::GeometryShader
{
    QIX_CLASS(IdentityLinesRenderedGeometryShader, GeometryShader,
              .attributes = {
                  {"inputGeometryType", "\"lines\""},
                  {"outputGeometryType", "\"lines\""},
                  {"shaderSourceCode", shadersource::NodeModifier_Utility_IdentityLinesRenderedGeometryShader},
                  {"shaderSourceCodeOrigin",
                   "\"Plugins/Node/Modifier/Utility/IdentityLinesRenderedGeometryShader.kglsl\""}})
};

class IdentityTrianglesRenderedGeometryShader : public graphics::GeometryShader
{
    QIX_CLASS(IdentityTrianglesRenderedGeometryShader, GeometryShader,
              .attributes = {
                  {"inputGeometryType", "\"triangles\""},
                  {"outputGeometryType", "\"triangles\""},
                  {"shaderSourceCode", shadersource::NodeModifier_Utility_IdentityTrianglesRenderedGeometryShader},
                  {"shaderSourceCodeOrigin",
                   "\"Plugins/Node/Modifier/Utility/IdentityTrianglesRenderedGeometryShader.kglsl\""}})
};

// A GPU-resident copy of the points of an input as they left its chain
// (vertex modifiers, instancing, geometry stages all applied). Its owner
// records into it with record; it then draws and samples as any captured
// points.
class IdentityPointsRenderedGeometry : public PointsRenderedGeometry
{
public:
    IdentityPointsRenderedGeometryShader recordingShader;
    // Whether the count of points is the exact one, known on the CPU; when
    // not, consumers read the count the card wrote.
    bool numPrimitivesComputed = true;

    // One pass over the input's points; on failure the geometry is empty,
    // its count known, and the message says why.
    bool record(GraphicsRenderer& renderer, Geometry& input, juce::String& message);

    bool isComputed(int32_t kind) override;

    QIX_CLASS(IdentityPointsRenderedGeometry, PointsRenderedGeometry)
};

// The same for lines, two vertices each.
class IdentityLinesRenderedGeometry : public LinesRenderedGeometry
{
public:
    IdentityLinesRenderedGeometryShader recordingShader;
    bool numPrimitivesComputed = true;

    bool record(GraphicsRenderer& renderer, Geometry& input, juce::String& message);

    // Other kinds are not computed: their count is the recorded vertices'.
    bool isComputed(int32_t kind) override;

    QIX_CLASS(IdentityLinesRenderedGeometry, LinesRenderedGeometry)
};

// The same for triangles, three vertices each.
class IdentityTrianglesRenderedGeometry : public TrianglesRenderedGeometry
{
public:
    IdentityTrianglesRenderedGeometryShader recordingShader;
    bool numPrimitivesComputed = true;

    bool record(GraphicsRenderer& renderer, Geometry& input, juce::String& message);

    bool isComputed(int32_t kind) override;

    QIX_CLASS(IdentityTrianglesRenderedGeometry, TrianglesRenderedGeometry)
};
} // namespace kavel
