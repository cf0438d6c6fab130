#include <Plugins/Tool/Function/PercentageFunctions.h>

#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <qix/core/ClassRegistry.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
const qix::AttributeDeclarations& falloffAttributes()
{
    static const qix::AttributeDeclarations attributes = {
        {"friendlyName", "\"Falloff\""},
        {"shaderSourceCode", shadersource::ToolFunction_FalloffFunction},
        {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/FalloffFunction.kglsl\""}};
    return attributes;
}

const std::vector<TypedFunctionMember>& falloffMembers()
{
    static const std::vector<TypedFunctionMember> members = {
        {.type = "PositiveReal", .name = "exponent", .attributes = {{"default", "2.0"}}},
        {.type = "Interval(input)",
         .name = "interval",
         .attributes = {{"default", "{center=5.0,size=10.0,begin=0.0,end=10.0}"}}}};
    return members;
}

qix::Object* makeFalloffFunction()
{
    return new FalloffFunction();
}

const FunctionFamilyClassGenerator::Family& falloffFamily()
{
    static const FunctionFamilyClassGenerator::Family family{"ScalarFunction({input=input,output=Percentage})",
                                                             &makeFalloffFunction,
                                                             &FalloffFunction::getStaticClass,
                                                             falloffAttributes(),
                                                             falloffMembers(),
                                                             &FalloffFunction::getTypedMember,
                                                             true};
    return family;
}
} // namespace

// --- falloff ---------------------------------------------------------------------------------------------

FalloffFunction::FalloffFunction()
{
    // Declared only by the typed classes.
    exponent.setOwner(this);
    interval.setOwner(this);
}

void FalloffFunction::setClass(qix::Class* classObject)
{
    ScalarFunction::setClass(classObject);
    qix::Class* input = getInputClass();
    if (input == nullptr)
        return;
    qix::Class* intervalClass = qix::findClass("Interval(" + input->getName() + ")");
    if (intervalClass != nullptr && interval.getClassIfKnown() != intervalClass)
        interval.setClass(intervalClass);
}

bool FalloffFunction::getInputRange(double& begin, double& end) const
{
    begin = 0.0;
    end = interval.getEndValue();
    return true;
}

bool FalloffFunction::computeScalar(double x, double& y) const
{
    const double e = exponent.getValue();
    const double end = interval.getEndValue();
    const double size = interval.getSizeValue();
    if (e == 0.0 || size == 0.0)
        y = x < end ? 1.0 : 0.0;
    else
        y = std::pow(std::clamp((end - x) / size, 0.0, 1.0), e);
    return true;
}

bool FalloffFunction::getOutputRange(double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = 1.0;
    return true;
}

bool FalloffFunction::canConvertFrom(const qix::Object& source) const
{
    return haveSameClasses(*this, source);
}

void FalloffFunction::convertFrom(const qix::Object& source)
{
    const auto* function = castTo<Function>(&source);
    double begin = 0.0;
    double end = 0.0;
    if (function != nullptr && function->getDisplayedInputRange(begin, end))
        interval.setBounds(begin, end);
}

qix::Object* FalloffFunction::getTypedMember(qix::Object& instance, int member)
{
    auto* function = dynamic_cast<FalloffFunction*>(&instance);
    if (function == nullptr)
        return nullptr;
    switch (member)
    {
        case 0: return &function->exponent;
        case 1: return &function->interval;
        default: return nullptr;
    }
}

qix::ClassGenerator* FalloffFunction::createGenerator()
{
    return new FunctionFamilyClassGenerator(falloffFamily());
}

// --- percentage functions --------------------------------------------------------------------------------

bool PercentageFunction::getInputRange(double& begin, double& end) const
{
    begin = 0.0;
    end = 1.0;
    return true;
}

bool PercentageFunction::getOutputRange(double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = 1.0;
    return true;
}

bool PercentageFunction::canConvertFrom(const qix::Object& source) const
{
    return haveSameClasses(*this, source);
}

// --- colour level ----------------------------------------------------------------------------------------

double ColorLevelFunction::exponentOfGamma(double gamma)
{
    return gamma > 1.0 ? 1.0 - gamma / 10.99 : 1.0 / gamma;
}

bool ColorLevelFunction::computeScalar(double x, double& y) const
{
    const double black = inputBlack.getValue();
    const double white = inputWhite.getValue();
    const double low = outputBlack.getValue();
    const double high = outputWhite.getValue();
    if (black == white)
    {
        y = x < white ? low : high;
        return true;
    }
    const double t = std::clamp((x - black) / (white - black), 0.0, 1.0);
    y = low + (high - low) * std::pow(t, exponentOfGamma(inputGamma.getValue()));
    return true;
}

void ColorLevelFunction::convertFrom(const qix::Object& source)
{
    const auto* function = castTo<Function>(&source);
    if (function == nullptr)
        return;
    double lo = 0.0;
    double hi = 0.0;
    if (function->getDisplayedInputRange(lo, hi))
    {
        inputBlack.setValue(std::clamp(lo, 0.0, 1.0));
        inputWhite.setValue(std::clamp(hi, 0.0, 1.0));
    }
    if (function->getOutputRange(lo, hi))
    {
        outputBlack.setValue(std::clamp(lo, 0.0, 1.0));
        outputWhite.setValue(std::clamp(hi, 0.0, 1.0));
    }
}

// --- tone balance ----------------------------------------------------------------------------------------

bool ToneBalanceFunction::computeScalar(double x, double& y) const
{
    const double e = exponent.getValue();
    const double k1 = std::pow(1.0 - x, e);
    const double k3 = std::pow(x, e);
    const double k2 = std::pow(1.0 - std::abs(2.0 * x - 1.0), e);
    const double v = midtones.getValue() * k2 + (shadows.getValue() * k1 + highlights.getValue() * k3) / (k1 + k3);
    y = std::clamp(v, 0.0, 1.0);
    return true;
}

void ToneBalanceFunction::convertFrom(const qix::Object& source)
{
    const auto* function = castTo<Function>(&source);
    if (function == nullptr)
        return;
    const auto sample = [function](double x, double otherwise) {
        double y = 0.0;
        return std::clamp(function->computeScalar(x, y) ? y : otherwise, 0.0, 1.0);
    };
    shadows.setValue(sample(0.0, 0.0));
    midtones.setValue(sample(0.5, 1.0));
    highlights.setValue(sample(1.0, 0.0));
    exponent.setValue(3.0);
}
} // namespace kavel
