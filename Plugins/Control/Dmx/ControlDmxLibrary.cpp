#include <Plugins/Control/Dmx/ControlDmxLibrary.h>

#include <Plugins/Control/Dmx/DmxControlDevice.h>

namespace kavel
{
ControlDmxLibrary::ControlDmxLibrary()
{
    declare<DmxControlDevice>();
}

ControlDmxLibrary::~ControlDmxLibrary()
{
    removeEverything();
}

qix::Library* createControlDmxLibrary()
{
    return new ControlDmxLibrary();
}
} // namespace kavel
