#include <Plugins/Control/VideoOutput/ControlVideoOutputLibrary.h>

#include <Plugins/Control/VideoOutput/ConfigurableVideoOutputDevice.h>
#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>

namespace kavel
{
ControlVideoOutputLibrary::ControlVideoOutputLibrary()
{
    declare<StandardVideoOutputDeviceIdentifier>();
    declare<VideoMonitorChoice>();
    declare<StandardVideoOutputDevice>();
    declare<StandardVideoOutputDeviceFactory>();
    declare<ConfigurableVideoOutputDevice>();
    declare<ConfigurableVideoOutputDeviceIdentifier>();
    declare<VideoOutputFrequencyChoice>();
    declare<VideoOutputResolutionChoice>();
    declare<VideoOutputTiming>();
    declare<VideoOutputEdidChoice>();
    declare<VideoOutputConnectorType>();
    declare<LaneCount>();
    declare<BitRate>();
    declare<ColorDepth>();
}

ControlVideoOutputLibrary::~ControlVideoOutputLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createControlVideoOutputLibrary()
{
    return new ControlVideoOutputLibrary();
}
} // namespace kavel
