#include <Plugins/Control/Osc/ControlOscLibrary.h>

#include <Plugins/Control/Osc/OscControlDevice.h>

namespace kavel
{
ControlOscLibrary::ControlOscLibrary()
{
    declare<OscValueType>();
    declare<OscControllerIdentifier>();
    declare<OscControlDevice>();
    declare<LocalNetworkAddressDeviceIdentifier>();
    declare<PackOscControlDevice>();
    declare<PackOscControlDeviceFactory>();
}

ControlOscLibrary::~ControlOscLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createControlOscLibrary()
{
    return new ControlOscLibrary();
}
} // namespace kavel
