#pragma once

#include <Plugins/Node/Modifier/Attribute/AttributeVertexModifier.h>
#include <Plugins/Node/Modifier/Attribute/RotateFunctionVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Attribute/RotateVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Attribute/ScaleFunctionVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Attribute/ScaleVertexModifier.kglsl.h>

#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Size3d.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// Blends one scale into the scale a renderer draws each point with.
class ScaleVertexModifier : public AttributeVertexModifier
{
public:
    ScaleVertexModifier();

    Size3d scale;

    QIX_CLASS(
        ScaleVertexModifier, AttributeVertexModifier,
        .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_ScaleVertexModifier},
                       {"shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/Attribute/ScaleVertexModifier.kglsl\""}},
        .members = {{QIX_MEMBER(scale), .type = "Size3d(Real)",
                     .attributes = {{"default", "{linked=True, x=1.0, y=1.0, z=1.0}"}, {"oftenAnimated", "True"}}}})
};

// Blends a function of a mask's value into each point's scale, the same on
// the three axes.
class ScaleFunctionVertexModifier : public AttributeVertexModifier
{
public:
    ScaleFunctionVertexModifier();

    qix::OwnedPointer<VertexMask> mask;
    qix::OwnedPointer<Function> function;

    static constexpr const char* functionClassExpression = "OwnedPointer(Function({input=Percentage,output=Real}))";

    QIX_CLASS(ScaleFunctionVertexModifier, AttributeVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_ScaleFunctionVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/ScaleFunctionVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(mask), .attributes = {{"default", "=> 'RandomVertexMask void"}}},
                          {QIX_MEMBER(function), .type = functionClassExpression,
                           .attributes = {{"default", "=> 'ParametricScalarFunction({input=Percentage,output=Real}) {\n"
                                                      "shape = => 'LinearRampFunctionShape void,\n"
                                                      "parameters = {period = 1.0, minimum = 0.0, maximum = 1.0, "
                                                      "wrapMode=\"clamp\"}\n"
                                                      "}"},
                                          {"propagateChildrenChanges", "True"}}}})
};

// Blends three angles into the rotation a renderer draws each point with;
// it adds them unless told otherwise.
class RotateVertexModifier : public AttributeVertexModifier
{
public:
    RotateVertexModifier();

    EulerAngles angles;

    // Its class gives the inherited blending mode the default "add".
    static qix::Class* createRotateVertexModifierClass();

    QIX_CLASS(RotateVertexModifier, AttributeVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_RotateVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/RotateVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(angles), .attributes = {{"oftenAnimated", "True"}}}})
};

// Blends the angle a function gives for a mask's value into each point's
// rotation, on each axis by its coefficient; a turn about z by default.
class RotateFunctionVertexModifier : public AttributeVertexModifier
{
public:
    RotateFunctionVertexModifier();

    qix::OwnedPointer<VertexMask> mask;
    qix::OwnedPointer<Function> function;
    graphics::Vector3d angleCoefficients{qix::Real::getStaticClass(), 0.0, 0.0, 1.0};

    static constexpr const char* functionClassExpression = "OwnedPointer(Function({input=Percentage,output=Angle}))";

    static qix::Class* createRotateFunctionVertexModifierClass();

    QIX_CLASS(RotateFunctionVertexModifier, AttributeVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_RotateFunctionVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/RotateFunctionVertexModifier.kglsl\""}},
              .members = {
                  {QIX_MEMBER(mask), .attributes = {{"default", "=> 'RandomVertexMask void"}}},
                  {QIX_MEMBER(function), .type = functionClassExpression,
                   .attributes = {{"default", "=> 'ParametricScalarFunction({input=Percentage,output=Angle}) {\n"
                                              "shape = => 'LinearRampFunctionShape void,\n"
                                              "parameters = {period = 1.0, minimum = 0.0, "
                                              "maximum = \"360 deg\"}\n"
                                              "}"},
                                  {"propagateChildrenChanges", "True"}}},
                  {QIX_MEMBER(angleCoefficients), .type = "Vector3d(Real)", .attributes = {{"default", "{z=1.0}"}}}})
};

// The node modifiers hosting the four above; they act on points drawn as
// shapes, whose scale and rotation the renderers read.
class ScaleNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(ScaleNodeModifier, ShaderVertexNodeModifier,
              .attributes = {{"friendlyName", "\"Point Scale\""}, {"operatorOutputType", "\"points\""}})
};

class ScaleFunctionNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(ScaleFunctionNodeModifier, ShaderVertexNodeModifier,
              .attributes = {{"friendlyName", "\"Point Scale Function\""}, {"operatorOutputType", "\"points\""}})
};

class RotateNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(RotateNodeModifier, ShaderVertexNodeModifier,
              .attributes = {{"friendlyName", "\"Point Rotate\""}, {"operatorOutputType", "\"points\""}})
};

class RotateFunctionNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(RotateFunctionNodeModifier, ShaderVertexNodeModifier,
              .attributes = {{"friendlyName", "\"Point Rotate Function\""}, {"operatorOutputType", "\"points\""}})
};
} // namespace kavel
