#include <Plugins/Tool/Link/Source/ToolLinkSourceLibrary.h>

#include <Plugins/Tool/Link/Source/LinkSources.h>

namespace kavel
{
ToolLinkSourceLibrary::ToolLinkSourceLibrary()
{
    declare<ParameterLinkSource>();
    declare<SinglePrecisionDeviceLinkSource>();
    declare<DoublePrecisionDeviceLinkSource>();
    declare<ClockLinkSource>();
}

ToolLinkSourceLibrary::~ToolLinkSourceLibrary()
{
    removeEverything();
}

qix::Library* createToolLinkSourceLibrary()
{
    return new ToolLinkSourceLibrary();
}
} // namespace kavel
