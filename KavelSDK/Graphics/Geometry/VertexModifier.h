#pragma once

#include <KavelSDK/Graphics/Geometry/HomogeneousVertexModifier.kglsl.h>
#include <KavelSDK/Graphics/Geometry/RenderToUVVertexModifier.kglsl.h>
#include <KavelSDK/Graphics/Geometry/SphericalToCartesianVertexModifier.kglsl.h>
#include <KavelSDK/Graphics/Geometry/Transform2dVertexModifier.kglsl.h>
#include <KavelSDK/Graphics/Geometry/VertexAttributes.kglsl.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.kglsl.h>
#include <KavelSDK/Graphics/Transform2d.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// Carries the per-vertex record that the renderer's vertex stage fills from a
// geometry's vertex and hands to the vertex modifiers.
class VertexAttributes : public qix::Object
{
    QIX_CLASS(VertexAttributes, Object,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_VertexAttributes},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/VertexAttributes.kglsl\""}})
};

// A shader object that moves vertices in the vertex stage; its behaviour is
// all in its source, its members become the uniforms of its struct.
class VertexModifier : public qix::Object
{
    QIX_CLASS(VertexModifier, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_VertexModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/VertexModifier.kglsl\""}})
};

// Places vertices by a 4 x 4 matrix (identity when new).
class HomogeneousVertexModifier : public VertexModifier
{
public:
    graphics::Matrix4d matrix;

    QIX_CLASS(HomogeneousVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_HomogeneousVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Geometry/HomogeneousVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(matrix)}})
};

// Moves the x and y of vertices through a 2D transform, for drawing a texture
// through a non-homogeneous transform on a tessellated grid.
class Transform2dVertexModifier : public VertexModifier
{
public:
    qix::WeakPointer<Transform2d> transform;

    QIX_CLASS(Transform2dVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_Transform2dVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Geometry/Transform2dVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(transform)}})
};

// Reads x as a fraction of a turn and y as a radius, and lays the vertex in
// the XZ plane.
class SphericalToCartesianVertexModifier : public VertexModifier
{
    QIX_CLASS(SphericalToCartesianVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_SphericalToCartesianVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Geometry/SphericalToCartesianVertexModifier.kglsl\""}})
};

// Draws a geometry unwrapped into its texture space, each vertex carrying its
// world position in its colour.
class RenderToUVVertexModifier : public VertexModifier
{
    QIX_CLASS(RenderToUVVertexModifier, VertexModifier,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_Geometry_RenderToUVVertexModifier},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/RenderToUVVertexModifier.kglsl\""}})
};
} // namespace kavel
