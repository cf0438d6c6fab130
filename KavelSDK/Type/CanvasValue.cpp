#include <KavelSDK/Type/CanvasValue.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/core/ScopedAssignment.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace kavel
{
namespace
{
// The unit the engine's configuration shows canvas values in.
int64_t getEngineCanvasUnit(const Engine* engine)
{
    return engine->configuration.general.currentCanvasUnit.getValue();
}

constexpr std::array<double, 14> pixelGraduations{0.01, 0.1, 1,    10,   20,   50,    100,
                                                  200,  500, 1000, 2000, 5000, 10000, 20000};
constexpr std::array<double, 15> meterGraduations{0.0001, 0.0005, 0.001, 0.005, 0.01, 0.05, 0.1, 0.5,
                                                  1,      5,      10,    50,    100,  500,  1000};

// Of every entry but the last, the one nearest to the magnitude on a
// logarithmic scale (the first on a tie); the next entry gives the subdivisions.
double pickGraduation(std::span<const double> table, double magnitude, double& subdivisions)
{
    const double target = std::log(magnitude);
    size_t best = 0;
    double bestDistance = std::abs(std::log(table[0]) - target);
    for (size_t i = 1; i + 1 < table.size(); ++i)
    {
        const double distance = std::abs(std::log(table[i]) - target);
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    subdivisions = table[best + 1] / table[best];
    return table[best];
}
} // namespace

double pickCanvasGraduation(int64_t unit, double magnitude, double& subdivisions)
{
    if (unit == CanvasUnit::meters)
        return pickGraduation(meterGraduations, magnitude, subdivisions);
    return pickGraduation(pixelGraduations, magnitude, subdivisions);
}

CanvasValue::CanvasValue(double initialValue) : UnboundedPercentage(initialValue)
{
    // The trigger is no declared member: it reports to this value alone.
    resolveTrigger.setOwner(this);
}

void CanvasValue::setValue(double fraction, bool notify)
{
    UnboundedPercentage::setValue(constrain(fraction), notify);
    resolveTrigger.cancel();
    resolveAttempts = 0;
}

void CanvasValue::setValueInUnit(double amount, int64_t unit)
{
    pendingAmount = amount;
    pendingUnit = unit;
    resolveAttempts = 0;
    resolve();
}

void CanvasValue::resolve()
{
    const float extent = getCanvasExtent(CanvasProvider::findCanvas(this), pendingUnit);
    if (extent != 0.0f)
    {
        const double fraction = pendingAmount / static_cast<double>(extent);
        Object* owner = getOwner();
        if (owner == nullptr)
        {
            setValue(fraction, true);
            return;
        }
        // The owner sees one change, not a reaction to this side alone.
        const qix::ScopedAssignment assignment(*owner);
        setValue(fraction, true);
        if (auto* size = dynamic_cast<Size2d*>(owner))
            size->updateRatio();
        return;
    }
    if (resolveAttempts < maximumResolveAttempts)
    {
        ++resolveAttempts;
        resolveTrigger.trigger();
    }
}

bool CanvasValue::getAmountInUnit(int64_t unit, double& amount) const
{
    const bool waiting = isWaiting();
    if (waiting && pendingUnit == unit)
    {
        amount = pendingAmount;
        return true;
    }
    const Canvas& canvas = CanvasProvider::findCanvas(this);
    const float extent = getCanvasExtent(canvas, unit);
    if (extent == 0.0f)
        return false;
    double fraction = getValue();
    if (waiting)
    {
        const float pendingExtent = getCanvasExtent(canvas, pendingUnit);
        if (pendingExtent == 0.0f)
            return false;
        fraction = constrain(pendingAmount / static_cast<double>(pendingExtent));
    }
    amount = fraction * static_cast<double>(extent);
    return true;
}

double CanvasValue::getResolvedValue()
{
    if (resolveTrigger.isPending())
        resolve();
    return getValue();
}

int64_t CanvasValue::getDisplayUnit() const
{
    const Engine* engine = findEngine(this);
    const int64_t unit = engine != nullptr ? getEngineCanvasUnit(engine) : static_cast<int64_t>(CanvasUnit::percents);
    return CanvasProvider::findCanvas(this).supportsUnit(unit) ? unit : static_cast<int64_t>(CanvasUnit::percents);
}

double CanvasValue::getValueInPixels()
{
    return getResolvedValue() * getCanvasExtent(CanvasProvider::findCanvas(this), CanvasUnit::pixels);
}

float CanvasValue::getDisplayExtent(int64_t& unit) const
{
    unit = getDisplayUnit();
    return getCanvasExtent(CanvasProvider::findCanvas(this), unit);
}

double CanvasValue::getResolution() const
{
    int64_t unit = CanvasUnit::percents;
    const double extent = getDisplayExtent(unit);
    if (extent == 0.0)
        return 0.0;
    return (unit == CanvasUnit::pixels ? 0.01 : 0.000001) / extent;
}

double CanvasValue::getIncrement() const
{
    int64_t unit = CanvasUnit::percents;
    const double extent = getDisplayExtent(unit);
    if (extent == 0.0)
        return 0.0;
    if (unit == CanvasUnit::pixels)
        return 1.0 / extent;
    if (unit == CanvasUnit::meters)
        return 0.01 / extent;
    return 0.1 / extent;
}

double CanvasValue::getGraduation(double magnitude, double& subdivisions) const
{
    int64_t unit = CanvasUnit::percents;
    const float extent = getDisplayExtent(unit);
    if (extent != 0.0f && (unit == CanvasUnit::pixels || unit == CanvasUnit::meters))
        return pickCanvasGraduation(unit, magnitude, subdivisions);
    return UnboundedPercentage::getGraduation(magnitude, subdivisions);
}

juce::String CanvasValue::getUnit() const
{
    switch (getDisplayUnit())
    {
        case CanvasUnit::pixels: return "px";
        case CanvasUnit::meters: return "m";
        default: return "%";
    }
}

bool CanvasValue::fromString(const juce::String& text, juce::String& /*errorText*/)
{
    juce::String amount = text.trim();
    int64_t unit = getDisplayUnit();
    if (amount.endsWith("%"))
    {
        unit = CanvasUnit::percents;
        amount = amount.dropLastCharacters(1);
    }
    else if (amount.endsWith("px"))
    {
        unit = CanvasUnit::pixels;
        amount = amount.dropLastCharacters(2);
    }
    else if (amount.endsWith("m"))
    {
        unit = CanvasUnit::meters;
        amount = amount.dropLastCharacters(1);
    }
    setValueInUnit(qix::readLeadingDouble(amount.trim()), unit);
    return true;
}

void CanvasValue::copyTo(qix::Object& target) const
{
    auto* value = dynamic_cast<CanvasValue*>(&target);
    if (value == nullptr || &target == this)
    {
        UnboundedPercentage::copyTo(target);
        return;
    }
    // A target that knows its own class keeps it: only a classless one takes this one's.
    target.getClass();
    propagateClassTo(target);
    const bool gaveUpOnUnit = resolveAttempts >= maximumResolveAttempts && pendingUnit != CanvasUnit::percents;
    if (resolveTrigger.isPending() || gaveUpOnUnit)
        value->setValueInUnit(pendingAmount, pendingUnit);
    else
        value->setValue(const_cast<CanvasValue*>(this)->getResolvedValue(), true);
}

juce::String CanvasValue::toString() const
{
    int64_t unit = CanvasUnit::percents;
    const float extent = getDisplayExtent(unit);
    return qix::formatStreamNumber(getValue() * static_cast<double>(extent));
}

void CanvasValue::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &resolveTrigger)
        resolve();
    else
        UnboundedPercentage::variableChanged(variable, origin);
}

float HorizontalCanvasValue::getCanvasExtent(const Canvas& canvas, int64_t unit) const
{
    if (unit == CanvasUnit::pixels)
        return canvas.getResolution().x;
    if (unit == CanvasUnit::meters)
        return canvas.getSize().x;
    return 100.0f;
}

double ClampedHorizontalCanvasValue::constrain(double x) const
{
    return std::clamp(x, 0.0, 1.0);
}

float VerticalCanvasValue::getCanvasExtent(const Canvas& canvas, int64_t unit) const
{
    if (unit == CanvasUnit::pixels)
        return canvas.getResolution().y;
    if (unit == CanvasUnit::meters)
        return canvas.getSize().y;
    return 100.0f;
}

double ClampedVerticalCanvasValue::constrain(double x) const
{
    return std::clamp(x, 0.0, 1.0);
}
} // namespace kavel
