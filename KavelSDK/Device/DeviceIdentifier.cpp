#include <KavelSDK/Device/DeviceIdentifier.h>

namespace kavel
{
juce::String PositiveIntegerDeviceIdentifier::toString() const
{
    return "id " + juce::String(value.getValue());
}

juce::String BoardAndChannelDeviceIdentifier::toString() const
{
    return "Board " + juce::String(static_cast<juce::int64>(board.getValue()) + 1) + " - channel "
           + juce::String(static_cast<juce::int64>(channel.getValue()) + 1);
}
} // namespace kavel
