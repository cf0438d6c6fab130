#pragma once

#include <KavelSDK/Tool/Function/ColorFunction.kglsl.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <glm/vec4.hpp>

namespace kavel
{
class KeyframeFunction;

// A colour gradient: a function of a percentage to a colour with alpha. The
// gradients themselves answer `computeColor`; `compute` holds the input and
// each component of the colour within [0, 1].
class ColorFunction : public Function
{
public:
    // Red, green, blue and alpha at x, in [0, 1].
    virtual glm::vec4 computeColor(double x) const = 0;
    // Writes into target the keyframes that give this gradient.
    virtual void fillKeyframes(KeyframeFunction& target) const = 0;

    // Writes the colour into a colour with alpha, which it tells.
    bool compute(double x, qix::Object& output) const override;
    // A keyframe function of the same input class takes the gradient's keys
    // in place of its own.
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(ColorFunction, Function, .abstract = true,
              .attributes = {{"friendlyName", "\"Color Gradient\""},
                             {"shaderSourceCode", shadersource::Tool_Function_ColorFunction},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/ColorFunction.kglsl\""}})
};

// Gradients rest on the functions of percentages to colours with alpha.
class ColorFunctionClass : public qix::DeclaredClass<ColorFunction>
{
public:
    qix::Class* getBaseClass() override
    {
        return resolveClassExpression("Function({input=Percentage,output=ColorWithAlpha})");
    }
};
} // namespace kavel
