#pragma once

#include <KavelSDK/Tool/Function/FunctionShape.h>

#include <Plugins/Tool/Function/Shape/SineFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/QuadFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/CubicFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/QuartFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/QuintFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/ExpoFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/CircFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/BackFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/ElasticFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/BounceFunctionShape.kglsl.h>

namespace kavel
{
// Quarter and half waves of a sine.
class SineFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(SineFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_SineFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/SineFunctionShape.kglsl\""}})
};

// Squares.
class QuadFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(QuadFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_QuadFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/QuadFunctionShape.kglsl\""}})
};

// Cubes.
class CubicFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(CubicFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_CubicFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/CubicFunctionShape.kglsl\""}})
};

// Fourth powers.
class QuartFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(QuartFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_QuartFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/QuartFunctionShape.kglsl\""}})
};

// Fifth powers.
class QuintFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(QuintFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_QuintFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/QuintFunctionShape.kglsl\""}})
};

// Powers of 2 of ten times x; exactly 0 and 1 at the ends.
class ExpoFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(ExpoFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_ExpoFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/ExpoFunctionShape.kglsl\""}})
};

// Quarter circles.
class CircFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(CircFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_CircFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/CircFunctionShape.kglsl\""}})
};

// Cubics that pull back before they start, or overshoot before they settle.
class BackFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;
    // Beyond [0, 1] on the sides that overshoot.
    void getValueRange(double& minimum, double& maximum) const override;

    QIX_CLASS(BackFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_BackFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/BackFunctionShape.kglsl\""}})
};

// Damped sine waves that swing around the start or the end.
class ElasticFunctionShape : public EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;
    // Beyond [0, 1] on the sides that overshoot.
    void getValueRange(double& minimum, double& maximum) const override;

    QIX_CLASS(ElasticFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_ElasticFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/ElasticFunctionShape.kglsl\""}})
};

// Parabolic arcs of decreasing height, as a ball bouncing to rest.
class BounceFunctionShape : public EasingFunctionShape
{
public:
    // The in and in-out curves are made of the out curve through the
    // virtual calls, so that they follow an override.
    double computeEaseIn(double x) const override;
    double computeEaseOut(double x) const override;
    double computeEaseInOut(double x) const override;

    QIX_CLASS(BounceFunctionShape, EasingFunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_BounceFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/BounceFunctionShape.kglsl\""}})
};

} // namespace kavel
