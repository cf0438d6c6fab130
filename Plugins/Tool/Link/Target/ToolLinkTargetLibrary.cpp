#include <Plugins/Tool/Link/Target/ToolLinkTargetLibrary.h>

#include <Plugins/Tool/Link/Target/LinkTargets.h>

namespace kavel
{
ToolLinkTargetLibrary::ToolLinkTargetLibrary()
{
    declare<ParameterLinkTarget>();
    declare<SinglePrecisionDeviceLinkTarget>();
}

ToolLinkTargetLibrary::~ToolLinkTargetLibrary()
{
    // Last declared, first undeclared; each class's kept handle is cleared
    // as its class object goes.
    removeEverything();
}

qix::Library* createToolLinkTargetLibrary()
{
    return new ToolLinkTargetLibrary();
}
} // namespace kavel
