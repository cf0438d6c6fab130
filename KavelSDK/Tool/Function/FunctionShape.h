#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Tool/Function/EasingFunctionShape.kglsl.h>
#include <KavelSDK/Tool/Function/FunctionShape.kglsl.h>

#include <qix/values/Number.h>

namespace kavel
{
// A real curve on [0, 1]: an easing curve, the window of a convolution, the
// base of the noise, audio and MIDI shapes.
class FunctionShape : public Element
{
public:
    virtual double evaluate(double x) const = 0;
    // The values the curve takes: [0, 1] here.
    virtual void getValueRange(double& minimum, double& maximum) const;

    // Whether the shape's class declares the curve increasing.
    bool isIncreasingFunction() const;

    QIX_CLASS(FunctionShape, Element, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_FunctionShape},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/FunctionShape.kglsl\""}})
};

class FunctionShapeClass : public qix::DeclaredClass<FunctionShape>
{
};

// An easing curve, which eases in, out, both or neither as its flags say.
class EasingFunctionShape : public FunctionShape
{
public:
    qix::Boolean easeIn{true};
    qix::Boolean easeOut{true};

    virtual double computeEaseIn(double x) const = 0;
    virtual double computeEaseOut(double x) const = 0;
    virtual double computeEaseInOut(double x) const = 0;

    // The curve of the flags set; x itself with neither.
    double evaluate(double x) const override;
    // Another easing shape gives its two flags.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(EasingFunctionShape, FunctionShape, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_EasingFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/EasingFunctionShape.kglsl\""},
                             {"increasingFunction", "True"}},
              .members = {{QIX_MEMBER(easeIn), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(easeOut), .attributes = {{"default", "True"}}}})
};

class EasingFunctionShapeClass : public qix::DeclaredClass<EasingFunctionShape>
{
};
} // namespace kavel
