#pragma once

#include <Plugins/Layer/Generator/BrickTexture.kglsl.h>
#include <Plugins/Layer/Generator/CheckerBoardTexture.kglsl.h>
#include <Plugins/Layer/Generator/CircularGradientTexture.kglsl.h>
#include <Plugins/Layer/Generator/DotsTexture.kglsl.h>
#include <Plugins/Layer/Generator/FunctionCurveTexture.kglsl.h>
#include <Plugins/Layer/Generator/LinearGradientTexture.kglsl.h>
#include <Plugins/Layer/Generator/RadialFunctionTexture.kglsl.h>
#include <Plugins/Layer/Generator/SoftEdgeTexture.kglsl.h>

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Shapes.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>

// The procedural textures that the gradient, pattern and function-curve
// generators show. Each one's picture is its dialect source beside it; the
// objects only hold the uniforms.
namespace kavel
{
// The class object of a single-component texture whose gradient starts from
// a colour pair of its own (T::gradientDefault) instead of black to white.
template <class T>
class OwnGradientDefaultClass : public qix::DeclaredClass<T>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<T>::declareVariables(context);
        this->setVariableAttribute("gradient", "default",
                                   this->parseDeclarationLiteral(context, T::gradientDefault, "default", "gradient"));
    }
};

// 0 inside a brick, 1 in the mortar: rows of bricks in running bond,
// smoothed over each pixel's footprint.
class BrickTexture : public SingleComponentTexture
{
public:
    static constexpr const char* gradientDefault =
        "=> 'BitoneColorFunction {beginColor={red=0.71765, green=0.08, blue=0.0, alpha=1.}, "
        "endColor={red=0.85, green=0.86, blue=0.84, alpha=1.}}";

    BrickTexture();

    Canvas2dSize brickSize;
    qix::Percentage brickRatioWidth{0.9};
    qix::Percentage brickRatioHeight{0.85};
    qix::Percentage offsetPositionX{0.1};
    qix::Percentage offsetPositionY{0.1};

    QIX_CLASS(BrickTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_BrickTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/BrickTexture.kglsl\""},
                             {"baseLookupCost", "0.9"}},
              .members = {{QIX_MEMBER(brickSize), .attributes = {{"default", "{width=0.3, height=0.15}"}}},
                          {QIX_MEMBER(brickRatioWidth), .attributes = {{"default", "0.9"}, {"advanced", "True"}}},
                          {QIX_MEMBER(brickRatioHeight), .attributes = {{"default", "0.85"}, {"advanced", "True"}}},
                          {QIX_MEMBER(offsetPositionX), .attributes = {{"default", "0.10"}}},
                          {QIX_MEMBER(offsetPositionY), .attributes = {{"default", "0.10"}}}})
};

// Tiles of two colours, the one at the origin `evenColor`, box-filtered
// over each pixel's footprint.
class CheckerBoardTexture : public LeafTexture
{
public:
    CheckerBoardTexture();

    qix::ColorWithAlpha oddColor{0.0, 0.0, 0.0, 1.0};
    qix::ColorWithAlpha evenColor{1.0, 1.0, 1.0, 1.0};
    Canvas2dSize size;

    QIX_CLASS(CheckerBoardTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_CheckerBoardTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/CheckerBoardTexture.kglsl\""},
                             {"baseLookupCost", "1.2"}},
              .members = {{QIX_MEMBER(oddColor), .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"},
                                                                {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(evenColor), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"},
                                                                 {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(size), .attributes = {{"default", "{width=0.1, height=0.1, linked=True}"},
                                                            {"oftenAnimated", "True"}}}})
};

// A field of dots from two crossed cosines, sharpened by a signed power.
class DotsTexture : public SingleComponentTexture
{
public:
    DotsTexture();

    qix::Angle angle;
    qix::SignedPercentage sharpness{0.6};
    Canvas2dPosition offset{glm::vec2(0.5f, 0.5f)};
    Canvas2dSize dotSize;

    QIX_CLASS(DotsTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_DotsTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/DotsTexture.kglsl\""},
                             {"baseLookupCost", "0.7"}},
              .members = {{QIX_MEMBER(angle)},
                          {QIX_MEMBER(sharpness), .attributes = {{"default", "0.6"}}},
                          {QIX_MEMBER(offset), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                          {QIX_MEMBER(dotSize), .attributes = {{"default", "{width=0.1, height=0.1, linked=True}"}}}})
};

// The distance from an ellipse's centre in the ellipse's own frame: 0 at
// the centre, 1 on the outline.
class CircularGradientTexture : public SingleComponentTexture
{
public:
    Ellipse ellipse;

    QIX_CLASS(CircularGradientTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_CircularGradientTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/CircularGradientTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(ellipse), .attributes = {{"oftenAnimated", "True"}}}})
};

// 0 on the line through the segment's begin, 1 on the line through its end,
// the lines across the segment on the displayed canvas.
class LinearGradientTexture : public SingleComponentTexture
{
public:
    LinearGradientTexture();

    Segment2d segment;

    QIX_CLASS(LinearGradientTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_LinearGradientTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/LinearGradientTexture.kglsl\""},
                             {"baseLookupCost", "0.7"}},
              .members = {{QIX_MEMBER(segment), .attributes = {{"default", "{begin={x=0.5, y=0.}, end={x=0.5, y=1.}}"},
                                                               {"oftenAnimated", "True"}}}})
};

// An S-shaped ramp along one canvas axis over an interval, opaque black to
// transparent unless the gradient says otherwise.
class SoftEdgeTexture : public SingleComponentTexture
{
public:
    static constexpr const char* gradientDefault =
        "=> 'BitoneColorFunction {beginColor={red=0., green=0., blue=0., alpha=1.}, "
        "endColor={red=0., green=0., blue=0., alpha=0.}}";

    SoftEdgeTexture();

    Placement2dOrientation orientation;
    Interval interval;
    qix::PositiveReal power{2.0};
    qix::Percentage centralBrightness{0.5};
    qix::PositiveReal gamma{2.2};

    QIX_CLASS(SoftEdgeTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_SoftEdgeTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/SoftEdgeTexture.kglsl\""},
                             {"baseLookupCost", "1.0"}},
              .members = {{QIX_MEMBER(orientation)},
                          {QIX_MEMBER(interval), .type = "Interval(Percentage)",
                           .attributes = {{"default", "{center = 0.5, size = 1.0, begin = 0.0, end = 1.0}"}}},
                          {QIX_MEMBER(power), .attributes = {{"default", "2.0"}}},
                          {QIX_MEMBER(centralBrightness), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(gamma), .attributes = {{"default", "2.2"}}}})
};

// The area between the baseline `zero` and the curve of a function of u.
class FunctionCurveTexture : public SingleComponentTexture
{
public:
    static constexpr const char* functionClassExpression =
        "OwnedPointer(Function({input=Percentage,output=Percentage}))";

    FunctionCurveTexture();

    qix::OwnedPointer<Function> function;
    qix::Percentage zero;
    qix::Real multiplier{1.0};

    QIX_CLASS(FunctionCurveTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_FunctionCurveTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/FunctionCurveTexture.kglsl\""}},
              .members = {{QIX_MEMBER(function), .type = functionClassExpression,
                           .attributes = {{"default", "=> 'ParametricScalarFunction({input=Percentage,output="
                                                      "Percentage}) {parameters={period=1.0, maximum=1.0}}"},
                                          {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(zero), .attributes = {{"default", "0.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(multiplier), .attributes = {{"default", "1.0"}, {"advanced", "True"}}}})
};

// A closed shape whose edge lies at a radius, in an ellipse's frame, that a
// function gives for the angle about `center`.
class RadialFunctionTexture : public SingleComponentTexture
{
public:
    static constexpr const char* functionClassExpression =
        "OwnedPointer(Function({input=SingleTurnAngle,output=PositiveReal}))";

    RadialFunctionTexture();

    qix::OwnedPointer<Function> function;
    Ellipse ellipse;
    Canvas2dPosition center{glm::vec2(0.5f, 0.5f)};

    QIX_CLASS(RadialFunctionTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_RadialFunctionTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/RadialFunctionTexture.kglsl\""},
                             {"baseLookupCost", "1.1"}},
              .members = {{QIX_MEMBER(function), .type = functionClassExpression,
                           .attributes = {{"default", "=> 'ParametricScalarFunction({input=SingleTurnAngle,output="
                                                      "PositiveReal}) {parameters={period=6.283185307179586, "
                                                      "maximum=1.0}}"},
                                          {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(ellipse), .attributes = {{"default", "{size={width=0.5, height=0.5}}"}}},
                          {QIX_MEMBER(center), .attributes = {{"default", "{x=0.5, y=0.5}"}}}})
};
} // namespace kavel
