#include <kedid/ConcreteGraphicsEnvironment.h>

namespace kedid
{
namespace
{
bool refuse(juce::String& error)
{
    error = notSupported;
    return false;
}
} // namespace

bool GraphicsCard::update(juce::String& error)
{
    return refuse(error);
}

bool GraphicsCard::applyDisplaySettings(juce::String& error)
{
    return refuse(error);
}

bool GraphicsCard::updateOutputs(juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setConnectionType(int, int, int, int, int, juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setResolution(int, int, juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setRefreshRate(float, juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setOrientation(int, juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::forceEdid(const Edid&, juce::String& error, const EmulationMode&)
{
    return refuse(error);
}

bool DeviceOutput::removeForcedEdid(juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setPrimary(juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setDisplayMode(const DisplayMode&, juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setResolutionAndRefreshRate(Resolution, float, juce::String& error)
{
    return refuse(error);
}

bool DeviceOutput::setPosition(int, int, juce::String& error)
{
    return refuse(error);
}
} // namespace kedid
