#include <KavelSDK/Tool/FramePerSecond.h>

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
} // namespace kavel
