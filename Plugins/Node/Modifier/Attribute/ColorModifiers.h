#pragma once

#include <Plugins/Node/Modifier/Attribute/AttributeVertexModifier.h>
#include <Plugins/Node/Modifier/Attribute/ColorizeFunctionVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Attribute/ColorizeTextureVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Attribute/ColorizeVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Attribute/OpacityVertexModifier.kglsl.h>

#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Color.h>

namespace kavel
{
// Tints the vertex colour by one colour.
class ColorizeVertexModifier : public AttributeVertexModifier
{
public:
    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};

    QIX_CLASS(ColorizeVertexModifier, AttributeVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_ColorizeVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/ColorizeVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=1.0, green=1.0, blue=1.0, alpha=1.0}"},
                                                             {"oftenAnimated", "True"}}}})
};

// Tints the vertex colour by a gradient's colour at a mask's value.
class ColorizeFunctionVertexModifier : public AttributeVertexModifier
{
public:
    ColorizeFunctionVertexModifier();

    qix::OwnedPointer<VertexMask> mask;
    qix::OwnedPointer<Function> gradient;

    static constexpr const char* gradientClassExpression =
        "OwnedPointer(Function({input=Percentage,output=ColorWithAlpha}))";

    QIX_CLASS(ColorizeFunctionVertexModifier, AttributeVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_ColorizeFunctionVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/ColorizeFunctionVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(mask), .attributes = {{"default", "=> 'RandomVertexMask void"}}},
                          {QIX_MEMBER(gradient), .type = gradientClassExpression,
                           .attributes = {{"default", "=> 'TritoneColorFunction void"}}}})
};

// Tints the vertex colour by a texture's colour at the place two masks give.
class ColorizeTextureVertexModifier : public TextureBasedVertexModifier
{
public:
    MaskBlendingMode blendingMode{MaskBlendingMode::multiply};

    QIX_CLASS(ColorizeTextureVertexModifier, TextureBasedVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_ColorizeTextureVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/ColorizeTextureVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(blendingMode), .attributes = {{"default", "\"multiply\""}}}})
};

// Blends a mask's value into the alpha of the vertex colour.
class OpacityVertexModifier : public AttributeVertexModifier
{
public:
    OpacityVertexModifier();

    qix::OwnedPointer<VertexMask> opacity;

    QIX_CLASS(OpacityVertexModifier, AttributeVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_OpacityVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/OpacityVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(opacity), .attributes = {{"default", "=> 'FunctionVertexMask void"}}}})
};

// The node modifiers hosting the colour modifiers above: the hosted object's
// members are theirs, after their own.
class ColorizeNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(ColorizeNodeModifier, ShaderVertexNodeModifier)
};

class ColorizeFunctionNodeModifier : public ShaderVertexNodeModifier
{
public:
    // Former documents stored the gradient as "function".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // None without a mask, or when the mask refuses the geometry.
    VertexModifier* getVertexModifier(Geometry& geometry) override;

    QIX_CLASS(ColorizeFunctionNodeModifier, ShaderVertexNodeModifier)
};

// Tints by a layer's picture read along two masks; the hosted object keeps
// its "multiply".
class ColorizeLayerNodeModifier : public LayerBasedVertexNodeModifier
{
    QIX_CLASS(ColorizeLayerNodeModifier, LayerBasedVertexNodeModifier)
};

class OpacityNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(OpacityNodeModifier, ShaderVertexNodeModifier)
};
} // namespace kavel
