#pragma once

// Functions and shapes for the tests: each answers what its members say, so
// that a case sets the value, the failure or the colour it needs.

#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/ScalarFunction.h>

#include <qix/core/Library.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <glm/vec4.hpp>

namespace functiontest
{
// Writes slope × x into a number, or fails when told; its classes are the
// ones it is made with.
class ProbeFunction : public kavel::Function
{
public:
    ProbeFunction() = default;
    ProbeFunction(qix::Class* input, qix::Class* output) : kavel::Function(input, output) {}

    qix::Real slope{1.0};
    qix::Boolean fails;

    bool compute(double x, qix::Object& output) const override
    {
        auto* number = castTo<qix::Number>(&output);
        if (fails.getValue() || number == nullptr)
            return false;
        number->setNumericValue(slope.getValue() * x);
        return true;
    }

    QIX_CLASS(ProbeFunction, Function,
              .members = {{QIX_MEMBER(slope), .attributes = {{"default", "1.0"}}}, {QIX_MEMBER(fails)}})
};

// Answers `value` at every x, or fails when told.
class ProbeScalarFunction : public kavel::ScalarFunction
{
public:
    qix::Real value;
    qix::Boolean fails;

    bool computeScalar(double /*x*/, double& y) const override
    {
        if (fails.getValue())
            return false;
        y = value.getValue();
        return true;
    }

    QIX_CLASS(ProbeScalarFunction, ScalarFunction, .members = {{QIX_MEMBER(value)}, {QIX_MEMBER(fails)}})
};

// A gradient of one colour, out of range on purpose; it notes the x asked.
class ProbeColorFunction : public kavel::ColorFunction
{
public:
    glm::vec4 color{1.5f, -0.2f, 0.5f, 2.0f};
    mutable double lastX = -1.0;

    glm::vec4 computeColor(double x) const override
    {
        lastX = x;
        return color;
    }
    void fillKeyframes(kavel::KeyframeFunction& /*target*/) const override {}

    QIX_CLASS(ProbeColorFunction, ColorFunction)
};

// Three curves told apart by their values at a point.
class ProbeEasingShape : public kavel::EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override { return x * x; }
    double computeEaseOut(double x) const override { return 1.0 - (1.0 - x) * (1.0 - x); }
    double computeEaseInOut(double x) const override { return 0.25 + 0.5 * x; }

    QIX_CLASS(ProbeEasingShape, EasingFunctionShape)
};

class ProbeShape : public kavel::FunctionShape
{
public:
    double evaluate(double x) const override { return x; }

    QIX_CLASS(ProbeShape, FunctionShape)
};

class FunctionTestLibrary : public qix::Library
{
public:
    FunctionTestLibrary()
    {
        declare<ProbeFunction>();
        declare<ProbeScalarFunction>();
        declare<ProbeColorFunction>();
        declare<ProbeEasingShape>();
        declare<ProbeShape>();
    }
    juce::String getName() const override { return "FunctionTest"; }
};
} // namespace functiontest
