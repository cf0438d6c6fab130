#pragma once

#include <Plugins/Node/Modifier/Utility/ApplyNormalsVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Utility/InvertNormalsVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Utility/RecomputeNormalsGeometryShader.kglsl.h>

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <graphics/Sampler.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>

namespace kavel
{
// Flips the selected vectors of each vertex's frame where intensity times
// mask reaches one half.
class InvertNormalsVertexModifier : public VertexModifier
{
public:
    qix::Boolean invertNormals{true};
    qix::Boolean invertTangents;
    qix::Boolean invertBitangents;

    QIX_CLASS(InvertNormalsVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Utility_InvertNormalsVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Utility/InvertNormalsVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(invertNormals), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(invertTangents), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(invertBitangents), .attributes = {{"default", "False"}}}})
};

// The node modifier hosting an InvertNormalsVertexModifier, whose three
// members are its own variables.
class InvertNormalsNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(InvertNormalsNodeModifier, ShaderVertexNodeModifier)
};

// The first of the two passes that rebuild smooth normals of a geometry whose
// positions move on the graphics card: drawn over the geometry's triangles
// into a float target of outputResolution (at least three texels a distinct
// position) cleared to zero, with additive blending and a fragment stage
// writing the vertex colour, it sums the face frames per distinct position.
class RecomputeNormalsGeometryShader : public graphics::GeometryShader
{
public:
    qix::PixelSize outputResolution;
    // Gives each vertex the index of its distinct position.
    qix::WeakPointer<Geometry> geometry;

    QIX_CLASS(RecomputeNormalsGeometryShader, GeometryShader,
              .attributes = {{"inputGeometryType", "\"triangles\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", shadersource::NodeModifier_Utility_RecomputeNormalsGeometryShader},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Utility/RecomputeNormalsGeometryShader.kglsl\""}},
              .members = {{QIX_MEMBER(outputResolution)}, {QIX_MEMBER(geometry)}})
};

// The second pass: each vertex takes the sums of its distinct position from
// the first pass's texture as its frame.
class ApplyNormalsVertexModifier : public VertexModifier
{
public:
    qix::WeakPointer<Geometry> geometry;
    qix::WeakPointer<graphics::Sampler2d> normals;

    QIX_CLASS(ApplyNormalsVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Utility_ApplyNormalsVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Utility/ApplyNormalsVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(geometry)}, {QIX_MEMBER(normals)}})
};
} // namespace kavel
