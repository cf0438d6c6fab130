#include <Plugins/Tool/Function/Color/ColorFunctions.h>

#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace kavel
{
namespace
{
glm::vec4 toVector(const qix::ColorWithAlpha& c)
{
    return {static_cast<float>(c.red.getValue()), static_cast<float>(c.green.getValue()),
            static_cast<float>(c.blue.getValue()), static_cast<float>(c.alpha.getValue())};
}

glm::vec4 mixColors(const qix::ColorWithAlpha& a, const qix::ColorWithAlpha& b, double k)
{
    const glm::vec4 from = toVector(a);
    return from + (toVector(b) - from) * static_cast<float>(k);
}

void setColor(qix::ColorWithAlpha& target, const glm::vec4& c)
{
    target.setValue(c.r, c.g, c.b, std::clamp(static_cast<double>(c.a), 0.0, 1.0));
}

const ColorFunction* asColorFunction(const qix::Object& source)
{
    return qix::Object::castTo<ColorFunction>(&source);
}

bool isColorFunction(const qix::Object& source)
{
    const qix::Class* c = source.getClass();
    return c != nullptr && c->inheritsFrom(ColorFunction::getStaticClass());
}

// The colour stops, one key each in order; only the last key tells the change.
void addStops(KeyframeFunction& target, std::initializer_list<std::pair<double, const qix::ColorWithAlpha*>> stops)
{
    size_t left = stops.size();
    for (const auto& [position, color] : stops)
        target.addKeyframe(position, *color, --left == 0, true);
}

// The member is editable only while the gradient is quantized.
bool declareQuantizeDependency(const qix::Boolean& quantize, qix::VariableDependenciesDeclarator& declarator)
{
    declarator.declare(const_cast<qix::Boolean*>(&quantize));
    return quantize.getValue();
}
} // namespace

float randomOfFloat(float x)
{
    uint32_t h = std::bit_cast<uint32_t>(x);
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return std::bit_cast<float>((h & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
}

double computeBitoneCoefficient(double x, const GradientSegment& segment)
{
    const double m = segment.midPoint;
    double k = 0.0;
    if (x < m)
        k = 0.5 * x / m;
    else
        k = m < 1.0 ? 1.0 - 0.5 * (1.0 - x) / (1.0 - m) : 1.0;
    const int64_t steps = std::max<int64_t>(segment.steps, 2);
    const double s = segment.quantize ? static_cast<double>(steps) : 256.0;
    if (segment.ditherize != 0.0)
    {
        const double r = randomOfFloat(static_cast<float>(x));
        const double d = segment.quantize ? 1.0 / static_cast<double>(steps - 1) : 1.0 / 256.0;
        k += (2.0 * r - 1.0) * segment.ditherize * d;
    }
    k = std::clamp(k, 0.0, 1.0);
    if (!segment.quantize)
        return k;
    const double index = k * s;
    const double seg = std::trunc(index);
    const double smoothing = segment.smoothing;
    double c = 0.0;
    if (seg > 0.0 && index < seg + smoothing / 2.0)
        c = (index - seg) / smoothing - 0.5;
    else if (seg < s - 1.0 && index > seg + 1.0 - smoothing / 2.0)
        c = 0.5 - (seg + 1.0 - index) / smoothing;
    return std::clamp((seg + c) / (s - 1.0), 0.0, 1.0);
}

// --- uniform ---------------------------------------------------------------------------------------------

glm::vec4 UniformColorFunction::computeColor(double /*x*/) const
{
    return toVector(color);
}

void UniformColorFunction::fillKeyframes(KeyframeFunction& target) const
{
    addStops(target, {{0.0, &color}});
}

bool UniformColorFunction::canConvertFrom(const qix::Object& source) const
{
    return isColorFunction(source);
}

void UniformColorFunction::convertFrom(const qix::Object& source)
{
    if (const ColorFunction* other = asColorFunction(source))
        setColor(color, other->computeColor(0.5));
}

// --- bitone ----------------------------------------------------------------------------------------------

glm::vec4 BitoneColorFunction::computeColor(double x) const
{
    const GradientSegment segment{midPoint.getValue(), quantize.getValue(), steps.getValue(), smoothing.getValue(),
                                  ditherize.getValue()};
    return mixColors(beginColor, endColor, computeBitoneCoefficient(x, segment));
}

void BitoneColorFunction::fillKeyframes(KeyframeFunction& target) const
{
    addStops(target, {{0.0, &beginColor}, {1.0, &endColor}});
}

bool BitoneColorFunction::canConvertFrom(const qix::Object& source) const
{
    return isColorFunction(source);
}

void BitoneColorFunction::convertFrom(const qix::Object& source)
{
    const ColorFunction* other = asColorFunction(source);
    if (other == nullptr)
        return;
    setColor(beginColor, other->computeColor(0.0));
    setColor(endColor, other->computeColor(1.0));
}

bool BitoneColorFunction::declareVariableDependencies(const qix::Object* variable,
                                                      qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = ColorFunction::declareVariableDependencies(variable, declarator);
    if (variable == &steps || variable == &smoothing)
        return declareQuantizeDependency(quantize, declarator) && editable;
    return editable;
}

// --- tritone ---------------------------------------------------------------------------------------------

glm::vec4 TritoneColorFunction::computeColor(double x) const
{
    const double p = intermediatePosition.getValue();
    GradientSegment segment{midPoint1.getValue(), quantize.getValue(), steps1.getValue(), smoothing.getValue(),
                            ditherize.getValue()};
    if (x <= p)
        return mixColors(beginColor, intermediateColor, computeBitoneCoefficient(p != 0.0 ? x / p : 0.0, segment));
    segment.midPoint = midPoint2.getValue();
    segment.steps = steps2.getValue();
    return mixColors(intermediateColor, endColor,
                     computeBitoneCoefficient(p != 1.0 ? (x - p) / (1.0 - p) : 0.0, segment));
}

void TritoneColorFunction::fillKeyframes(KeyframeFunction& target) const
{
    addStops(target, {{0.0, &beginColor}, {intermediatePosition.getValue(), &intermediateColor}, {1.0, &endColor}});
}

bool TritoneColorFunction::canConvertFrom(const qix::Object& source) const
{
    return isColorFunction(source);
}

void TritoneColorFunction::convertFrom(const qix::Object& source)
{
    const ColorFunction* other = asColorFunction(source);
    if (other == nullptr)
        return;
    setColor(beginColor, other->computeColor(0.0));
    setColor(intermediateColor, other->computeColor(0.5));
    setColor(endColor, other->computeColor(1.0));
}

bool TritoneColorFunction::declareVariableDependencies(const qix::Object* variable,
                                                       qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = ColorFunction::declareVariableDependencies(variable, declarator);
    if (variable == &steps1 || variable == &steps2 || variable == &smoothing)
        return declareQuantizeDependency(quantize, declarator) && editable;
    return editable;
}

// --- quadritone ------------------------------------------------------------------------------------------

glm::vec4 QuadritoneColorFunction::computeColor(double x) const
{
    const double p1 = intermediatePosition1.getValue();
    const double p2 = intermediatePosition2.getValue();
    GradientSegment segment{0.5, quantize.getValue(), steps1.getValue(), smoothing.getValue(), ditherize.getValue()};
    if (x < p1)
        return mixColors(beginColor, intermediateColor1, computeBitoneCoefficient(p1 != 0.0 ? x / p1 : 0.0, segment));
    if (x < p2)
    {
        segment.steps = steps2.getValue();
        return mixColors(intermediateColor1, intermediateColor2,
                         computeBitoneCoefficient(p1 != p2 ? (x - p1) / (p2 - p1) : 0.0, segment));
    }
    segment.steps = steps3.getValue();
    return mixColors(intermediateColor2, endColor,
                     computeBitoneCoefficient(p2 != 1.0 ? (x - p2) / (1.0 - p2) : 0.0, segment));
}

void QuadritoneColorFunction::fillKeyframes(KeyframeFunction& target) const
{
    addStops(target, {{0.0, &beginColor},
                      {intermediatePosition1.getValue(), &intermediateColor1},
                      {intermediatePosition2.getValue(), &intermediateColor2},
                      {1.0, &endColor}});
}

bool QuadritoneColorFunction::canConvertFrom(const qix::Object& source) const
{
    return isColorFunction(source);
}

void QuadritoneColorFunction::convertFrom(const qix::Object& source)
{
    const ColorFunction* other = asColorFunction(source);
    if (other == nullptr)
        return;
    setColor(beginColor, other->computeColor(0.0));
    setColor(intermediateColor1, other->computeColor(intermediatePosition1.getValue()));
    setColor(intermediateColor2, other->computeColor(intermediatePosition2.getValue()));
    setColor(endColor, other->computeColor(1.0));
}

void QuadritoneColorFunction::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (!hasFlag(BeingAssigned))
    {
        if (variable == &intermediatePosition1)
            keepPositionsInOrder(intermediatePosition1, intermediatePosition2, true);
        else if (variable == &intermediatePosition2)
            keepPositionsInOrder(intermediatePosition2, intermediatePosition1, false);
    }
    ColorFunction::variableChanged(variable, origin);
}

void QuadritoneColorFunction::keepPositionsInOrder(qix::Percentage& moved, qix::Percentage& other, bool movedIsFirst)
{
    const double v = moved.getValue();
    if (movedIsFirst ? v <= other.getValue() : v >= other.getValue())
        return;
    // The correction is an assignment of its own: it does not correct again.
    const qix::ScopedAssignment correcting(*this);
    other.setValue(std::clamp(v, 0.0, 1.0));
}
} // namespace kavel
