#include <KavelSDK/Tool/FramePerSecond.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
juce::String FramePerSecond::toString() const
{
    const double value = getValue();
    if (std::isnan(value))
        return "0.00 ms / 0";
    if (std::isinf(value))
        return value > 0.0 ? "0.00 ms / +oo" : "0.00 ms / -oo";
    const double milliseconds = value != 0.0 ? 1000.0 / value : 0.0;
    // std::round takes halves away from zero; beyond 64 bits the rate keeps
    // the shortest form of the double.
    const double rounded = std::round(value);
    const juce::String rate =
        std::abs(rounded) < 9.0e18 ? juce::String(static_cast<juce::int64>(rounded)) : juce::String(rounded);
    return juce::String(milliseconds, 2) + " ms / " + rate;
}

bool FramePerSecond::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<qix::Percentage>(&target) || qix::PositiveReal::canAssignTo(target);
}

void FramePerSecond::assignTo(qix::Object& target) const
{
    auto* percentage = castTo<qix::Percentage>(&target);
    if (percentage == nullptr)
    {
        qix::PositiveReal::assignTo(target);
        return;
    }
    const double requested = findRequestedFrameRate(this);
    const double fraction = std::clamp(getValue() / (2.0 * requested), 0.0, 1.0);
    percentage->setNumericValue(std::clamp(1.0 - fraction, 0.0, 1.0));
}
} // namespace kavel
