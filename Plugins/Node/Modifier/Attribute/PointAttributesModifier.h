#pragma once

#include <Plugins/Node/Modifier/Attribute/AttributeVertexModifier.h>
#include <Plugins/Node/Modifier/Attribute/PointAttributesVertexModifier.kglsl.h>

#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// Sets a point's colour, alpha, scale and rotation at once from functions of
// one selector value, a particle's age by default. Its default functions
// hold white, an opacity of 1, a scale of 1 and no rotation, so that a new
// modifier changes nothing; the rotation is added in "multiply" mode.
class PointAttributesVertexModifier : public AttributeVertexModifier
{
public:
    PointAttributesVertexModifier();

    qix::OwnedPointer<VertexMask> selector;
    qix::OwnedPointer<Function> opacity;
    qix::OwnedPointer<Function> color;
    qix::OwnedPointer<Function> scale;
    qix::OwnedPointer<Function> rotation;

    static constexpr const char* opacityClassExpression =
        "OwnedPointer(Function({input=Percentage,output=Percentage}))";
    static constexpr const char* colorClassExpression =
        "OwnedPointer(Function({input=Percentage,output=ColorWithAlpha}))";
    static constexpr const char* scaleClassExpression =
        "OwnedPointer(Function({input=Percentage,output=Size3d(Real)}))";
    static constexpr const char* rotationClassExpression =
        "OwnedPointer(Function({input=Percentage,output=EulerAngles}))";

    QIX_CLASS(PointAttributesVertexModifier, AttributeVertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_PointAttributesVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/PointAttributesVertexModifier.kglsl\""}},
              .members = {
                  {QIX_MEMBER(selector), .attributes = {{"default", "=> 'AgeVertexMask void"}}},
                  {QIX_MEMBER(opacity), .type = opacityClassExpression,
                   .attributes = {{"default", "=> 'KeyframeFunction({input=Percentage,output=Percentage}) {\n"
                                              "  keyframes = {=> {position=0.0, key=1.0, interpolator=\"default\"},\n"
                                              "               => {position=1.0, key=1.0, interpolator=\"default\"}}\n"
                                              "}"},
                                  {"advanced", "True"}}},
                  {QIX_MEMBER(color), .type = colorClassExpression,
                   .attributes = {{"default", "=> 'KeyframeFunction({input=Percentage,output=ColorWithAlpha}) {\n"
                                              "  keyframes = {=> {position=0.0, key={red=1.0, green=1.0, blue=1.0, "
                                              "alpha=1.0}, interpolator=\"default\"},\n"
                                              "               => {position=1.0, key={red=1.0, green=1.0, blue=1.0, "
                                              "alpha=1.0}, interpolator=\"default\"}}\n"
                                              "}"},
                                  {"advanced", "True"}}},
                  {QIX_MEMBER(scale), .type = scaleClassExpression,
                   .attributes = {{"default",
                                   "=> 'KeyframeFunction({input=Percentage,output=Size3d(Real)}) {\n"
                                   "  keyframes = {=> {position=0.0, key={x=1.0, y=1.0, z=1.0, linked=True}, "
                                   "interpolator=\"default\"},\n"
                                   "               => {position=1.0, key={x=1.0, y=1.0, z=1.0, linked=True}, "
                                   "interpolator=\"default\"}}\n"
                                   "}"},
                                  {"advanced", "True"}}},
                  {QIX_MEMBER(rotation), .type = rotationClassExpression,
                   .attributes = {{"default", "=> 'KeyframeFunction({input=Percentage,output=EulerAngles}) {\n"
                                              "  keyframes = {=> {position=0.0, key={x=0.0, y=0.0, z=0.0}, "
                                              "interpolator=\"default\"},\n"
                                              "               => {position=1.0, key={x=0.0, y=0.0, z=0.0}, "
                                              "interpolator=\"default\"}}\n"
                                              "}"},
                                  {"advanced", "True"}}}})
};

// The node modifier hosting it, whose members are the hosted object's; the
// selector is asked about the geometry before each use, and one that cannot
// read it leaves the modifier working and says why in its own status.
class PointAttributesNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(PointAttributesNodeModifier, ShaderVertexNodeModifier)
};
} // namespace kavel
