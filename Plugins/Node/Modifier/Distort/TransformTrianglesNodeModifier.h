#pragma once

#include <Plugins/Layer/Effect/EmbeddedMembersClass.h>
#include <Plugins/Node/Modifier/Distort/TransformTrianglesGeometryShader.kglsl.h>
#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>

#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/Size3d.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Number.h>

namespace kavel
{
// The geometry stage that moves each triangle in the frame of its face by
// the transform, faded in by `mask` at its corners, and extrudes it when
// asked: one triangle in, one or seven out.
class TransformTrianglesGeometryShader : public graphics::GeometryShader
{
public:
    TransformTrianglesGeometryShader();

    qix::WeakPointer<VertexMask> mask;
    Position3d anchor;
    Position3d translation;
    EulerAngles rotation;
    Size3d scale;
    qix::Boolean flatNormals{false};
    qix::Boolean extrude{false};

    QIX_CLASS(TransformTrianglesGeometryShader, GeometryShader,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_TransformTrianglesGeometryShader},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/TransformTrianglesGeometryShader.kglsl\""},
                             {"inputGeometryType", "\"triangles\""},
                             {"outputGeometryType", "\"triangles\""}},
              .members = {{QIX_MEMBER(mask)},
                          {QIX_MEMBER(anchor)},
                          {QIX_MEMBER(translation), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(rotation), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(scale), .type = "Size3d(Real)", .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(flatNormals)},
                          {QIX_MEMBER(extrude)}})
};

// The captured triangles of the shader's pass over the modifier's input.
class TransformTrianglesGeometry : public TrianglesRenderedGeometry
{
public:
    TransformTrianglesGeometry();

    TransformTrianglesGeometryShader shader;

    QIX_CLASS(TransformTrianglesGeometry, TrianglesRenderedGeometry)
};

// Moves, turns, scales and optionally extrudes every triangle of its input
// on its own, as far as its masks let it at the triangle's corners. The
// shader's members after its mask are the modifier's own; the mask is the
// modifier's, set at each application. Each application captures the
// shader's output again; a failed capture's text is the modifier's error
// until one succeeds.
class TransformTrianglesNodeModifier : public NodeModifier
{
public:
    TransformTrianglesNodeModifier();

    bool checkValidity(qix::SuccessStatus& result) override;
    Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) override;

    TransformTrianglesGeometry& getTransformedGeometry() noexcept { return transformed; }
    TransformTrianglesGeometryShader& getEmbeddedObject() noexcept { return transformed.shader; }
    const juce::String& getLastError() const noexcept { return lastError; }

    QIX_CLASS(TransformTrianglesNodeModifier, NodeModifier, .attributes = {{"geometryRequirement", "\"triangles\""}})

private:
    TransformTrianglesGeometry transformed;
    juce::String lastError;
};
} // namespace kavel
