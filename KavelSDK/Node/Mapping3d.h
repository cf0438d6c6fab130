#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Node/Mapping3d.kglsl.h>
#include <KavelSDK/Node/UVMapping.kglsl.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace kavel
{
class GraphicsRenderer;

// How a surface point gets its texture coordinates in 3D: from the
// geometry's own coordinates or by a projection.
class Mapping3d : public Element
{
public:
    // Width and height of what the mapping covers; none in general.
    virtual glm::vec2 getSize() const { return {0.0f, 0.0f}; }
    // The mapping's outline in its local space; nothing in general.
    virtual void drawHelper(GraphicsRenderer& /*renderer*/) {}

    // The size at which mapping helpers are drawn so that they keep about
    // the same size on screen: 0.8 times the shorter local length of one
    // window unit along x and y, taken at the depth of the local origin.
    static float computeHelperSize(const glm::mat4& modelToWindow);

    QIX_CLASS(Mapping3d, Element, .abstract = true,
              .attributes = {{"nameForFriendlyNames", "\"3dMapping\""},
                             {"shaderSourceCode", shadersource::Node_Mapping3d},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/Mapping3d.kglsl\""}})
};

// The geometry's own texture coordinates.
class UVMapping : public Mapping3d
{
public:
    QIX_CLASS(UVMapping, Mapping3d,
              .attributes = {{"shaderSourceCode", shadersource::Node_UVMapping},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/UVMapping.kglsl\""},
                             {"creatableInteractively", "False"}})
};
} // namespace kavel
