#include <kedid/OutputConfiguration.h>

#include <kedid/ConcreteGraphicsEnvironment.h>

namespace kedid
{
OutputConfiguration::OutputConfiguration(int32_t adapterIndex_, int32_t outputIndex_, DeviceOutput& output)
    : adapterIndex(adapterIndex_),
      outputIndex(outputIndex_),
      plugged(output.isPlugged()),
      refreshRate(output.getRefreshRate()),
      resolution(output.getResolution()),
      position(output.getPosition()),
      forcedEdid(output.hasForcedEdid()),
      connectionType(output.getConnectionType()),
      numberOfLanes(output.getNumberOfLanes()),
      bitRate(output.getBitRate()),
      outputBandwidth(output.getOutputBandwidth()),
      colorDepth(output.getColorDepth())
{
    output.getEdid(edid);
}

std::ostream& operator<<(std::ostream& stream, const OutputConfiguration& configuration)
{
    stream << "Adapter Index: " << configuration.adapterIndex << std::endl;
    stream << "Output Index: " << configuration.outputIndex << std::endl;
    stream << "Plugged: " << (configuration.plugged ? 1 : 0) << std::endl;
    stream << "Forced Edid: " << (configuration.forcedEdid ? 1 : 0) << std::endl;
    if (!configuration.plugged && !configuration.forcedEdid)
        return stream;
    stream << "Frequency: " << configuration.refreshRate << std::endl;
    stream << "Resolution: " << configuration.resolution.width << " x " << configuration.resolution.height << std::endl;
    stream << "Position: " << configuration.position.x << " : " << configuration.position.y << std::endl;
    stream << "Edid Name: " << configuration.edid.getName() << std::endl;
    stream << "Connetion Type: " << configuration.connectionType << std::endl;
    return stream;
}
} // namespace kedid
