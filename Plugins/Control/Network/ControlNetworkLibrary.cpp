#include <Plugins/Control/Network/ControlNetworkLibrary.h>

namespace kavel
{
qix::Library* createControlNetworkLibrary()
{
    return new ControlNetworkLibrary();
}
} // namespace kavel
