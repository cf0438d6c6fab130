#include <Plugins/Control/PJLink/ControlPJLinkLibrary.h>

namespace kavel
{
qix::Library* createControlPJLinkLibrary()
{
    return new ControlPJLinkLibrary();
}
} // namespace kavel
