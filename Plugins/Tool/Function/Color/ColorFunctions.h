#pragma once

#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <Plugins/Tool/Function/Color/BitoneColorFunction.kglsl.h>
#include <Plugins/Tool/Function/Color/QuadritoneColorFunction.kglsl.h>
#include <Plugins/Tool/Function/Color/TritoneColorFunction.kglsl.h>
#include <Plugins/Tool/Function/Color/UniformColorFunction.kglsl.h>

#include <qix/values/Color.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// The settings of one segment of a gradient, between two of its colours.
struct GradientSegment
{
    double midPoint = 0.5;
    bool quantize = false;
    int64_t steps = 2;
    double smoothing = 0.0;
    double ditherize = 0.0;
};

// Where x (in [0, 1] along a segment) lies between the segment's two
// colours: half way at the mid point, in `steps` flat levels when quantized
// (their edges ramped over `smoothing` of a level), moved at random by up to
// `ditherize` of a level. The random number is the dialect's `random` of x
// in single precision, the shader's at seed 0. A mid point of 1 gives 1 at
// x = 1, and a step count below 2 counts as 2.
double computeBitoneCoefficient(double x, const GradientSegment& segment);

// The dialect's `random` of a float: in [0, 1), from the one-at-a-time hash
// of its bits.
float randomOfFloat(float x);

// One colour for every input; opaque white when new.
class UniformColorFunction : public ColorFunction
{
public:
    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};

    glm::vec4 computeColor(double x) const override;
    void fillKeyframes(KeyframeFunction& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    // The other gradient's colour at 0.5.
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(UniformColorFunction, ColorFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Color_UniformColorFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Color/UniformColorFunction.kglsl\""}},
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"},
                                                             {"oftenAnimated", "True"}}}})
};

// From `beginColor` to `endColor`.
class BitoneColorFunction : public ColorFunction
{
public:
    qix::ColorWithAlpha beginColor{0.0, 0.0, 0.0, 1.0};
    qix::ColorWithAlpha endColor{1.0, 1.0, 1.0, 1.0};
    qix::Percentage midPoint{0.5};
    qix::Boolean quantize;
    qix::StrictlyPositiveInteger steps{2};
    qix::Percentage smoothing;
    qix::Percentage ditherize;

    glm::vec4 computeColor(double x) const override;
    void fillKeyframes(KeyframeFunction& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    // The other gradient's colours at 0 and 1.
    void convertFrom(const qix::Object& source) override;
    // The steps and the smoothing only while quantized.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(BitoneColorFunction, ColorFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Color_BitoneColorFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Color/BitoneColorFunction.kglsl\""}},
              .members = {{QIX_MEMBER(beginColor), .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"},
                                                                  {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(endColor), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"},
                                                                {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(midPoint), .attributes = {{"default", "0.5"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(quantize), .attributes = {{"default", "False"}, {"advanced", "True"}}},
                          {QIX_MEMBER(steps), .attributes = {{"default", "2"}, {"advanced", "True"}, {"minimum", "2"}}},
                          {QIX_MEMBER(smoothing), .attributes = {{"default", "0.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(ditherize), .attributes = {{"default", "0.0"}, {"advanced", "True"}}}})
};

// From `beginColor` to `intermediateColor` at `intermediatePosition`, then
// to `endColor`, each segment with its mid point and step count.
class TritoneColorFunction : public ColorFunction
{
public:
    qix::ColorWithAlpha beginColor{0.0, 0.0, 0.0, 1.0};
    qix::ColorWithAlpha intermediateColor{0.5, 0.5, 0.5, 1.0};
    qix::ColorWithAlpha endColor{1.0, 1.0, 1.0, 1.0};
    qix::Percentage intermediatePosition{0.5};
    qix::Percentage midPoint1{0.5};
    qix::Percentage midPoint2{0.5};
    qix::Boolean quantize;
    qix::StrictlyPositiveInteger steps1{2};
    qix::StrictlyPositiveInteger steps2{2};
    qix::Percentage smoothing;
    qix::Percentage ditherize;

    glm::vec4 computeColor(double x) const override;
    void fillKeyframes(KeyframeFunction& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    // The other gradient's colours at 0, 0.5 and 1.
    void convertFrom(const qix::Object& source) override;
    // The step counts and the smoothing only while quantized.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(TritoneColorFunction, ColorFunction,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Color_TritoneColorFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Color/TritoneColorFunction.kglsl\""}},
              .members = {
                  {QIX_MEMBER(beginColor),
                   .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(intermediateColor),
                   .attributes = {{"default", "{red=0.5, green=0.5, blue=0.5, alpha=1.}"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(endColor),
                   .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(intermediatePosition), .attributes = {{"default", "0.5"}}},
                  {QIX_MEMBER(midPoint1), .attributes = {{"default", "0.5"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(midPoint2), .attributes = {{"default", "0.5"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(quantize), .attributes = {{"default", "False"}, {"advanced", "True"}}},
                  {QIX_MEMBER(steps1), .attributes = {{"default", "2"}, {"advanced", "True"}, {"minimum", "2"}}},
                  {QIX_MEMBER(steps2), .attributes = {{"default", "2"}, {"advanced", "True"}, {"minimum", "2"}}},
                  {QIX_MEMBER(smoothing), .attributes = {{"default", "0.0"}, {"advanced", "True"}}},
                  {QIX_MEMBER(ditherize), .attributes = {{"default", "0.0"}, {"advanced", "True"}}}})
};

// Four colours, the two inner ones at positions kept in order
// (intermediatePosition1 ≤ intermediatePosition2 outside loading and
// assigning); every segment is half way at its middle.
class QuadritoneColorFunction : public ColorFunction
{
public:
    qix::ColorWithAlpha beginColor{0.0, 0.0, 0.0, 1.0};
    qix::ColorWithAlpha intermediateColor1{0.5, 0.5, 0.5, 1.0};
    qix::Percentage intermediatePosition1{0.333333};
    qix::ColorWithAlpha intermediateColor2{0.5, 0.5, 0.5, 1.0};
    qix::Percentage intermediatePosition2{0.666666};
    qix::ColorWithAlpha endColor{1.0, 1.0, 1.0, 1.0};
    qix::Boolean quantize;
    qix::StrictlyPositiveInteger steps1{2};
    qix::StrictlyPositiveInteger steps2{2};
    qix::StrictlyPositiveInteger steps3{2};
    qix::Percentage smoothing;
    qix::Percentage ditherize;

    glm::vec4 computeColor(double x) const override;
    void fillKeyframes(KeyframeFunction& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    // The other gradient's colours at 0, at the two positions and at 1.
    void convertFrom(const qix::Object& source) override;
    // Moves the other position when one passes it.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(
        QuadritoneColorFunction, ColorFunction,
        .attributes = {{"shaderSourceCode", shadersource::ToolFunction_Color_QuadritoneColorFunction},
                       {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/Color/QuadritoneColorFunction.kglsl\""}},
        .members = {
            {QIX_MEMBER(beginColor),
             .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"}, {"oftenAnimated", "True"}}},
            {QIX_MEMBER(intermediateColor1),
             .attributes = {{"default", "{red=0.5, green=0.5, blue=0.5, alpha=1.}"}, {"oftenAnimated", "True"}}},
            {QIX_MEMBER(intermediatePosition1), .attributes = {{"default", "0.333333"}, {"oftenAnimated", "True"}}},
            {QIX_MEMBER(intermediateColor2),
             .attributes = {{"default", "{red=0.5, green=0.5, blue=0.5, alpha=1.}"}, {"oftenAnimated", "True"}}},
            {QIX_MEMBER(intermediatePosition2), .attributes = {{"default", "0.666666"}, {"oftenAnimated", "True"}}},
            {QIX_MEMBER(endColor),
             .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}, {"oftenAnimated", "True"}}},
            {QIX_MEMBER(quantize), .attributes = {{"default", "False"}, {"advanced", "True"}}},
            {QIX_MEMBER(steps1), .attributes = {{"default", "2"}, {"advanced", "True"}, {"minimum", "2"}}},
            {QIX_MEMBER(steps2), .attributes = {{"default", "2"}, {"advanced", "True"}, {"minimum", "2"}}},
            {QIX_MEMBER(steps3), .attributes = {{"default", "2"}, {"advanced", "True"}, {"minimum", "2"}}},
            {QIX_MEMBER(smoothing), .attributes = {{"default", "0.0"}, {"advanced", "True"}}},
            {QIX_MEMBER(ditherize), .attributes = {{"default", "0.0"}, {"advanced", "True"}}}})

private:
    void keepPositionsInOrder(qix::Percentage& moved, qix::Percentage& other, bool movedIsFirst);
};
} // namespace kavel
