#include <KavelSDK/Device/ClockDevice.h>

#include <juce_core/juce_core.h>

#include <cmath>

namespace kavel
{
double ClockDevice::getTimeOfDay() const
{
    const double seconds = time.getValue();
    // A time too large for a date in milliseconds is no date either.
    if (std::trunc(seconds) / 3600.0 < 25.0 || !(seconds * 1000.0 < 9.0e18))
        return seconds;
    const juce::Time date(static_cast<int64_t>(seconds * 1000.0));
    return date.getHours() * 3600.0 + date.getMinutes() * 60.0 + date.getSeconds() + date.getMilliseconds() / 1000.0;
}

void ClockDevice::deinitialize()
{
    playing.setValue(false, true);
    Device::deinitialize();
}
} // namespace kavel
