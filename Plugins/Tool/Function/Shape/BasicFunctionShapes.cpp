#include <Plugins/Tool/Function/Shape/BasicFunctionShapes.h>

#include <cmath>
#include <numbers>

namespace kavel
{
namespace
{
// Through the positive-real setter: a negative result is kept as 0.
void storeDerived(qix::PositiveReal& member, double value, bool notify)
{
    if (notify)
        member.setNumericValue(value);
    else
        member.setValue(value < 0.0 ? 0.0 : value, false);
}
} // namespace

double LinearRampFunctionShape::evaluate(double x) const
{
    return x;
}

double SinusFunctionShape::evaluate(double x) const
{
    return (1.0 - std::cos(2.0 * std::numbers::pi * x)) / 2.0;
}

double SquareFunctionShape::evaluate(double x) const
{
    return x < 0.5 ? 0.0 : 1.0;
}

double TriangleFunctionShape::evaluate(double x) const
{
    return x < 0.5 ? 2.0 * x : 2.0 * (1.0 - x);
}

SigmoidFunctionShape::SigmoidFunctionShape()
{
    updateDerivedMembers(false);
}

double SigmoidFunctionShape::evaluate(double x) const
{
    const double logistic = 1.0 / (1.0 + std::exp(-(x - 0.5) * scaledSmoothing.getValue()));
    return (logistic - minValue.getValue()) / valueRange.getValue();
}

void SigmoidFunctionShape::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &smoothing)
        updateDerivedMembers(true);
    FunctionShape::variableChanged(variable, origin);
}

void SigmoidFunctionShape::updateDerivedMembers(bool notify)
{
    const double steepness = std::pow(10.0, 2.0 * smoothing.getValue());
    const double lowest = 1.0 / (1.0 + std::exp(steepness / 2.0));
    storeDerived(scaledSmoothing, steepness, notify);
    storeDerived(minValue, lowest, notify);
    storeDerived(valueRange, 1.0 / (1.0 + std::exp(-steepness / 2.0)) - lowest, notify);
}

BrightnessContrastGammaFunctionShape::BrightnessContrastGammaFunctionShape()
{
    updateScaledContrast(false);
    updateScaledGamma(false);
}

double BrightnessContrastGammaFunctionShape::evaluate(double x) const
{
    return (std::pow(x, scaledGamma.getValue()) + brightness.getValue() - 0.5) * scaledContrast.getValue() + 0.5;
}

void BrightnessContrastGammaFunctionShape::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &contrast)
        updateScaledContrast(true);
    else if (variable == &gamma)
        updateScaledGamma(true);
    FunctionShape::variableChanged(variable, origin);
}

void BrightnessContrastGammaFunctionShape::updateScaledContrast(bool notify)
{
    storeDerived(scaledContrast, std::exp(5.0 * contrast.getValue()), notify);
}

void BrightnessContrastGammaFunctionShape::updateScaledGamma(bool notify)
{
    storeDerived(scaledGamma, std::exp(5.0 * gamma.getValue()), notify);
}

double SuperFormulaFunctionShape::evaluate(double x) const
{
    const double theta = std::numbers::pi * x;
    const double s = std::pow(std::abs(std::cos(theta) / a.getValue()), n2.getValue())
                     + std::pow(std::abs(std::sin(theta) / b.getValue()), n3.getValue());
    return std::pow(s, -1.0 / n1.getValue());
}
} // namespace kavel
