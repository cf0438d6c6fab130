#pragma once

#include <Plugins/Node/Modifier/Attribute/AttributeVertexModifier.kglsl.h>

#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Layer/Mask.h>

namespace kavel
{
// A vertex modifier that blends what it computes into one attribute of the
// vertex other than its position, as far as the intensity it is given, in
// its blending mode.
class AttributeVertexModifier : public VertexModifier
{
public:
    MaskBlendingMode blendingMode{MaskBlendingMode::multiply};

    QIX_CLASS(AttributeVertexModifier, VertexModifier, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_AttributeVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/AttributeVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(blendingMode), .attributes = {{"default", "\"multiply\""}}}})
};
} // namespace kavel
