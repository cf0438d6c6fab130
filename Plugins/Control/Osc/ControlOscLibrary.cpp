#include <Plugins/Control/Osc/ControlOscLibrary.h>

namespace kavel
{
qix::Library* createControlOscLibrary()
{
    return new ControlOscLibrary();
}
} // namespace kavel
