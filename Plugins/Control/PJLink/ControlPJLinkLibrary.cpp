#include <Plugins/Control/PJLink/ControlPJLinkLibrary.h>

#include <Plugins/Control/PJLink/PJLink.h>

namespace kavel
{
ControlPJLinkLibrary::ControlPJLinkLibrary()
{
    // Its class object carries the tool's description.
    declareClass("PJLink", PJLink::createPJLinkClass());
}

ControlPJLinkLibrary::~ControlPJLinkLibrary()
{
    removeEverything();
}

qix::Library* createControlPJLinkLibrary()
{
    return new ControlPJLinkLibrary();
}
} // namespace kavel
