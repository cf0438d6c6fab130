#include <Plugins/Control/Dmx/ControlDmxLibrary.h>

namespace kavel
{
qix::Library* createControlDmxLibrary()
{
    return new ControlDmxLibrary();
}
} // namespace kavel
