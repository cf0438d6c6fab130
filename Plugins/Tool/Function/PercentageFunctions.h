#pragma once

#include <KavelSDK/Tool/Function/ScalarFunction.h>
#include <KavelSDK/Type/Interval.h>

#include <Plugins/Tool/Function/ColorLevelFunction.kglsl.h>
#include <Plugins/Tool/Function/FalloffFunction.kglsl.h>
#include <Plugins/Tool/Function/ToneBalanceFunction.kglsl.h>

#include <qix/values/Real.h>

namespace kavel
{
// A decay from 1 to 0 across `interval` of the input, shaped by `exponent`:
// ((end − x) / size)^exponent held within [0, 1]; a step at the end for an
// exponent or a size of 0. "FalloffFunction(PositiveMeters)" makes one over
// distances.
class FalloffFunction : public ScalarFunction
{
public:
    FalloffFunction();

    qix::PositiveReal exponent{2.0};
    Interval interval;

    // Gives `interval` the interval class of the input class.
    void setClass(qix::Class* classObject) override;
    // 0 to the interval's end.
    bool getInputRange(double& begin, double& end) const override;
    qix::Object* getInputEndVariable() const override { return interval.getEnd(); }
    bool computeScalar(double x, double& y) const override;
    bool getOutputRange(double& minimum, double& maximum) const override;
    // The interval becomes another function's displayed input range.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The typed classes' own members: exponent, interval.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(FalloffFunction, ScalarFunction, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_FalloffFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/FalloffFunction.kglsl\""}},
              .templates = {{.name = "FalloffFunction", .create = &createGenerator}})
};

// A function from a percentage to a percentage, over [0, 1] both ways.
class PercentageFunction : public ScalarFunction
{
public:
    bool getInputRange(double& begin, double& end) const override;
    bool getOutputRange(double& minimum, double& maximum) const override;
    bool canConvertFrom(const qix::Object& source) const override;

    QIX_CLASS(PercentageFunction, ScalarFunction, .abstract = true)
};

class PercentageFunctionClass : public qix::DeclaredClass<PercentageFunction>
{
public:
    qix::Class* getBaseClass() override
    {
        return resolveClassExpression("ScalarFunction({input=Percentage,output=Percentage})");
    }
};

// A levels control: the input from `inputBlack` to `inputWhite` raised to
// the power the gamma gives, onto `outputBlack` to `outputWhite`.
class ColorLevelFunction : public PercentageFunction
{
public:
    qix::Percentage inputBlack;
    qix::PositiveReal inputGamma{1.0};
    qix::Percentage inputWhite{1.0};
    qix::Percentage outputBlack;
    qix::Percentage outputWhite{1.0};

    // The power of the gamma: 1 / gamma up to 1, then 1 − gamma / 10.99.
    static double exponentOfGamma(double gamma);

    bool computeScalar(double x, double& y) const override;
    // The input points from another function's displayed input range, the
    // output points from its output range.
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(ColorLevelFunction, PercentageFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_ColorLevelFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/ColorLevelFunction.kglsl\""}},
              .members = {{QIX_MEMBER(inputBlack)},
                          {QIX_MEMBER(inputGamma),
                           .attributes = {{"default", "1.0"}, {"minimum", "0.01"}, {"maximum", "9.99"}}},
                          {QIX_MEMBER(inputWhite), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(outputBlack)},
                          {QIX_MEMBER(outputWhite), .attributes = {{"default", "1.0"}}}})
};

// Shadow, midtone and highlight weights blended across the input by powers
// of `exponent`.
class ToneBalanceFunction : public PercentageFunction
{
public:
    qix::Percentage shadows;
    qix::Percentage midtones{1.0};
    qix::Percentage highlights;
    qix::PositiveReal exponent{3.0};

    bool computeScalar(double x, double& y) const override;
    // The weights from another function's values at 0, 0.5 and 1.
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(ToneBalanceFunction, PercentageFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_ToneBalanceFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/ToneBalanceFunction.kglsl\""}},
              .members = {{QIX_MEMBER(shadows), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(midtones), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(highlights), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(exponent), .attributes = {{"default", "3"}, {"minimum", "1.0"}}}})
};
} // namespace kavel
