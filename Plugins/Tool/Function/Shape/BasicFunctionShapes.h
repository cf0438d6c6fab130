#pragma once

#include <KavelSDK/Tool/Function/FunctionShape.h>

#include <Plugins/Tool/Function/Shape/BrightnessContrastGammaFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/LinearRampFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/SigmoidFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/SinusFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/SquareFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/SuperFormulaFunctionShape.kglsl.h>
#include <Plugins/Tool/Function/Shape/TriangleFunctionShape.kglsl.h>

#include <qix/values/Real.h>

namespace kavel
{
// x itself.
class LinearRampFunctionShape : public FunctionShape
{
public:
    double evaluate(double x) const override;

    QIX_CLASS(LinearRampFunctionShape, FunctionShape,
              .attributes = {
                  {"shaderSourceCode", shadersource::ToolFunction_Shape_LinearRampFunctionShape},
                  {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/LinearRampFunctionShape.kglsl\""},
                  {"increasingFunction", "True"}})
};

// One period of a cosine wave from 0 up to 1 at the middle and back to 0.
class SinusFunctionShape : public FunctionShape
{
public:
    double evaluate(double x) const override;

    QIX_CLASS(SinusFunctionShape, FunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_SinusFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/SinusFunctionShape.kglsl\""}})
};

// 0 on the first half, 1 from the middle on.
class SquareFunctionShape : public FunctionShape
{
public:
    double evaluate(double x) const override;

    QIX_CLASS(SquareFunctionShape, FunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_SquareFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/SquareFunctionShape.kglsl\""},
                             {"increasingFunction", "True"}})
};

// Straight up from 0 to 1 at the middle and straight back down.
class TriangleFunctionShape : public FunctionShape
{
public:
    double evaluate(double x) const override;

    QIX_CLASS(TriangleFunctionShape, FunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_TriangleFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/TriangleFunctionShape.kglsl\""}})
};

// A logistic curve rescaled to run from 0 at 0 through 0.5 at the middle to
// 1 at 1; the smoothing goes from almost a line to almost a step. The scaled
// steepness and the rescaling are kept in members of their own, derived from
// the smoothing whenever it changes.
class SigmoidFunctionShape : public FunctionShape
{
public:
    SigmoidFunctionShape();

    qix::Percentage smoothing{0.5};
    qix::PositiveReal scaledSmoothing;
    qix::PositiveReal minValue;
    qix::PositiveReal valueRange;

    double evaluate(double x) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(SigmoidFunctionShape, FunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_SigmoidFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Shape/SigmoidFunctionShape.kglsl\""},
                             {"increasingFunction", "True"}},
              .members = {{QIX_MEMBER(smoothing), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(scaledSmoothing), .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(minValue), .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(valueRange), .attributes = {{"internal", "True"}}}})

private:
    void updateDerivedMembers(bool notify);
};

// x raised to a gamma, moved by a brightness and spread around the middle by
// a contrast; all three at 0 leave x as it is. The exponential scales of the
// contrast and the gamma are derived members.
class BrightnessContrastGammaFunctionShape : public FunctionShape
{
public:
    BrightnessContrastGammaFunctionShape();

    qix::SignedPercentage brightness;
    qix::SignedPercentage contrast;
    qix::SignedPercentage gamma;
    qix::PositiveReal scaledContrast{1.0};
    qix::PositiveReal scaledGamma{1.0};

    double evaluate(double x) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(BrightnessContrastGammaFunctionShape, FunctionShape,
              .attributes = {{"shaderSourceCode",
                              shadersource::ToolFunction_Shape_BrightnessContrastGammaFunctionShape},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Tool/Function/Shape/BrightnessContrastGammaFunctionShape.kglsl\""}},
              .members = {{QIX_MEMBER(brightness)},
                          {QIX_MEMBER(contrast)},
                          {QIX_MEMBER(gamma)},
                          {QIX_MEMBER(scaledContrast), .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(scaledGamma), .attributes = {{"internal", "True"}}}})

private:
    void updateScaledContrast(bool notify);
    void updateScaledGamma(bool notify);
};

// Gielis's superformula over half a turn, θ = πx:
// (|cos θ / a|^n2 + |sin θ / b|^n3)^(−1/n1).
class SuperFormulaFunctionShape : public FunctionShape
{
public:
    qix::Real a{1.0};
    qix::Real b{1.0};
    qix::Real n1{1.0};
    qix::Real n2{1.0};
    qix::Real n3{1.0};

    // Without a guard: a, b or n1 at 0 gives what the arithmetic gives.
    double evaluate(double x) const override;

    QIX_CLASS(SuperFormulaFunctionShape, FunctionShape,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Shape_SuperFormulaFunctionShape},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Tool/Function/Shape/SuperFormulaFunctionShape.kglsl\""}},
              .members = {{QIX_MEMBER(a), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(b), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(n1), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(n2), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(n3), .attributes = {{"default", "1.0"}}}})
};
} // namespace kavel
